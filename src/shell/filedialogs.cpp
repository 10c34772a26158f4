// The file and folder dialogs.
#include "shell/filedialogs.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/logs.h"
#include "platform/toolbox/toolbox.h"
#include "shell/keyboard.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"

namespace orv {

namespace {

constexpr short kFileDialogID = 261;  // OK, Cancel, the prompt, the path
constexpr short kCancelled = -128;

FileDialogScript gScript = nullptr;

const char* Prompt(FileDialogKind kind) {
    switch (kind) {
    case kFileDialogOpen: return "Open the file:";
    case kFileDialogFolder: return "Choose the folder:";
    default: return "Save as:";
    }
}

// Whether a chosen path fits the dialog: an existing file to open, an existing folder, or a
// file in an existing folder to save.
bool Acceptable(FileDialogKind kind, const std::string& path) {
    std::error_code ec;
    if (path.empty()) return false;
    switch (kind) {
    case kFileDialogOpen: return std::filesystem::is_regular_file(path, ec);
    case kFileDialogFolder: return std::filesystem::is_directory(path, ec);
    default: {
        const std::filesystem::path p(path);
        return !p.filename().empty() && std::filesystem::is_directory(p.parent_path().empty() ? "." : p.parent_path(), ec) &&
               !std::filesystem::is_directory(p, ec);
    }
    }
}

short RunFileDialog(FileDialogKind kind, FILE_DIALOG_REPLY* reply) {
    if (reply == nullptr) return -50;
    reply->good = 0;
    std::string path = reply->path;
    KeyChecking(0);
    bool chosen = false;
    if (gScript != nullptr) {
        chosen = gScript(kind, &path);
    } else if (!platform::ToolboxStarted() || platform::ToolboxBackendName() != "sdl") {
        InitPrintfDEBUG_INIT("File dialog: not available without a display (%s)\n", Prompt(kind));
    } else if (DialogPtr d = LOADDIALOG(kFileDialogID, nullptr, -1)) {
        platform::SetItemText(d, 3, Prompt(kind));
        platform::SetItemText(d, 4, path);
        d->Show();
        d->Select();
        platform::SelectEditItem(d, 4);
        for (;;) {
            const short hit = RunDialogModal(d, nullptr);
            if (hit == 1) {
                path = platform::GetItemText(d, 4);
                if (Acceptable(kind, path)) {
                    chosen = true;
                    break;
                }
            }
            if (hit == 2 || platform::QuitRequested() || !platform::WindowAlive(d)) break;
        }
        if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    }
    KeyChecking(1);
    if (!chosen || !Acceptable(kind, path)) return kCancelled;  // the reply's path stays as it was
    reply->path = std::filesystem::absolute(path).lexically_normal().string();
    reply->good = 1;
    return 0;
}

}  // namespace

short DoOpenDocument(FILE_DIALOG_REPLY* reply) { return RunFileDialog(kFileDialogOpen, reply); }
short DoChooseFolder(FILE_DIALOG_REPLY* reply) { return RunFileDialog(kFileDialogFolder, reply); }
short MySaveDocument(FILE_DIALOG_REPLY* reply) { return RunFileDialog(kFileDialogSave, reply); }

void SetFileDialogScript(FileDialogScript script) { gScript = script; }

void DoStandardErrorAlert(long number, const char* text) {
    if (text == nullptr) return;
    // The number goes where the text holds "%ld"; the text itself is never used as a format.
    std::string message = text;
    if (const size_t at = message.find("%ld"); at != std::string::npos)
        message.replace(at, 3, std::to_string(number));
    if (message.size() > 255) message.resize(255);
    const char* line = message.c_str();
    if (!platform::ToolboxStarted() || platform::ToolboxBackendName() != "sdl") {
        InitPrintfDEBUG_INIT("%s\n", line);
        return;
    }
    VaAlert(0, "%s", line);
}

}  // namespace orv
