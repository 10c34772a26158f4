// The file and folder dialogs.
#include "shell/filedialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/logs.h"
#include "platform/toolbox/toolbox.h"
#include "shell/keyboard.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"

namespace orv {

namespace {

constexpr short kFileDialogID = 261;  // OK, Cancel, the prompt, the path
// RunFileDialog returns this whenever it ends without an acceptable path: Cancel, a quit, a closed
// window, no display, or a dialog that did not load. A null reply gives -50 instead.
constexpr short kCancelled = -128;

// While set, it answers in place of the dialog, before the display is even looked at; null brings
// the dialog back.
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
    // The error_code overloads answer false for a path that can't be examined, where the plain
    // ones would throw.
    std::error_code ec;
    if (path.empty()) return false;
    switch (kind) {
    case kFileDialogOpen: return std::filesystem::is_regular_file(path, ec);
    case kFileDialogFolder: return std::filesystem::is_directory(path, ec);
    default: {
        const std::filesystem::path p(path);
        // A bare name such as "show.txt" has an empty parent, so "." is tested instead. "/shows/"
        // has no file name and is refused, as is the name of an existing folder. An existing file
        // passes, with no question about replacing it.
        return !p.filename().empty() && std::filesystem::is_directory(p.parent_path().empty() ? "." : p.parent_path(), ec) &&
               !std::filesystem::is_directory(p, ec);
    }
    }
}

// These go on from items 1 to 4 of the same dialog, so the numbers have to agree with its
// resource.
constexpr short kUpItem = 5, kOpenItem = 6, kListItem = 7;
// DrawRows and ClickInList both divide by this and both leave 2 pixels above and below the rows,
// so they must change together. A list 164 pixels high shows (164 - 4) / 16 = 10 rows.
constexpr int kRowHeight = 16;

// What the dialog browses: the folder shown, its rows, the row chosen (-1 none) and the first
// row on view.
struct BROWSER {
    std::string folder;
    std::vector<std::string> rows;
    int chosen = -1, top = 0;
    FileDialogKind kind = kFileDialogOpen;
};
// One state is shared by drawing, clicks and the dialog loop, so only one file dialog can be open
// at a time.
BROWSER gBrowser;

// The folder a typed path names: itself when it is one, else the folder that holds it.
std::string FolderOf(const std::string& path) {
    std::error_code ec;
    // Three steps down: an empty path starts in the current folder, a file gives its parent, and a
    // parent that is empty or no folder falls back to the current folder. So "/shows/a.txt" gives
    // "/shows" when that exists, and a plain "a.txt" gives the current folder.
    std::filesystem::path p = path.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(path);
    if (!std::filesystem::is_directory(p, ec)) p = p.parent_path();
    if (p.empty() || !std::filesystem::is_directory(p, ec)) p = std::filesystem::current_path(ec);
    return std::filesystem::absolute(p, ec).lexically_normal().string();
}

void DrawRows(platform::Window* w, short item);
void Redraw(DialogPtr d) {
    DrawRows(d, kListItem);
    d->Present();
}

// Besides listing the folder, this overwrites the path field and drops the choice and scroll
// position, since row numbers mean nothing in the new list.
void Browse(DialogPtr d, const std::string& folder) {
    gBrowser.folder = folder;
    gBrowser.rows = FileDialogFolderRows(folder, gBrowser.kind);
    gBrowser.chosen = -1;
    gBrowser.top = 0;
    platform::SetItemText(d, 4, folder);
    Redraw(d);
}

void DrawRows(platform::Window* w, short item) {
    const platform::DialogItem* it = w->Item(item);
    if (it == nullptr) return;
    platform::Port& port = w->GetPort();
    const platform::TbRect r = it->rect;
    port.FillRect(r, 0xFFFFFF);
    port.FrameRectColour(r, 0x808080);
    const int visible = std::max(1, (r.Height() - 4) / kRowHeight);
    // The narrower clip cuts long names off inside the frame; the caller's clip goes back at the
    // end.
    const platform::Region saved = port.Clip();
    port.SetClipRect(platform::MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
    port.SetTextFamily(platform::FindFontFamily("Sans"));
    port.SetTextSize(11);
    port.SetTextStyle(0);
    for (int k = 0; k < visible && gBrowser.top + k < static_cast<int>(gBrowser.rows.size()); ++k) {
        const int row = gBrowser.top + k;
        const short top = static_cast<short>(r.top + 2 + k * kRowHeight);
        if (row == gBrowser.chosen) port.FillRect(platform::MakeRect(r.left + 1, top, r.right - 1, top + kRowHeight), 0x3875D7);
        port.SetForeColour(row == gBrowser.chosen ? 0xFFFFFF : 0x000000);
        port.MoveTo(r.left + 6, top + kRowHeight - 4);
        port.DrawString(gBrowser.rows[static_cast<size_t>(row)]);
    }
    port.SetForeColour(0x000000);
    port.SetClip(saved);
}

// Opens the chosen row: into a folder, or puts a file's path into the path field.
void OpenChosen(DialogPtr d) {
    if (gBrowser.chosen < 0 || gBrowser.chosen >= static_cast<int>(gBrowser.rows.size())) return;
    const std::string& name = gBrowser.rows[static_cast<size_t>(gBrowser.chosen)];
    // The full path is built before Browse replaces the rows that name refers to. For a folder row
    // "sub/", parent_path only strips the trailing slash, giving the folder "sub" itself.
    const std::filesystem::path at = std::filesystem::path(gBrowser.folder) / name;
    if (!name.empty() && name.back() == '/') Browse(d, at.parent_path().lexically_normal().string());
    else platform::SetItemText(d, 4, at.lexically_normal().string());
}

// A click in the list: the row under it becomes the chosen one; a second click on the chosen row
// opens it. Near the list's top or bottom edge with more rows that way, the list moves a page.
void ClickInList(DialogPtr d) {
    const platform::DialogItem* it = d->Item(kListItem);
    if (it == nullptr) return;
    const platform::TbRect r = it->rect;
    const platform::TbPoint p = d->ToLocal(platform::MouseGlobal());
    const int visible = std::max(1, (r.Height() - 4) / kRowHeight);
    // Division truncates towards zero, so the 2 pixel margin above the rows still counts as row 0.
    const int k = (p.v - r.top - 2) / kRowHeight;
    const int count = static_cast<int>(gBrowser.rows.size());
    // A page moves one row less than fits, so one row stays in sight, and stops at the last full
    // page. With 25 rows and 10 visible, top goes 0, 9, 15, and back 15, 6, 0. The edge tests come
    // before the row test, so a click there scrolls instead of choosing.
    if (k >= visible - 1 && gBrowser.top + visible < count && p.v >= r.bottom - 6) {
        gBrowser.top = std::min(count - visible, gBrowser.top + visible - 1);
    } else if (k <= 0 && gBrowser.top > 0 && p.v <= r.top + 6) {
        gBrowser.top = std::max(0, gBrowser.top - (visible - 1));
    } else if (k >= 0 && k < visible && gBrowser.top + k < count) {
        const int row = gBrowser.top + k;
        if (row == gBrowser.chosen) {
            OpenChosen(d);
            return;
        }
        gBrowser.chosen = row;
        const std::string& name = gBrowser.rows[static_cast<size_t>(row)];
        // A folder row is only marked; the path field changes once the row is opened.
        if (name.empty() || name.back() != '/')
            platform::SetItemText(d, 4, (std::filesystem::path(gBrowser.folder) / name).lexically_normal().string());
    }
    Redraw(d);
}

short RunFileDialog(FileDialogKind kind, FILE_DIALOG_REPLY* reply) {
    if (reply == nullptr) return -50;
    reply->good = 0;
    std::string path = reply->path;
    // The event loop asks KeyChecking(2) before handing a key to DoKeyPress. This call pairs with
    // KeyChecking(1) below, so a return added in between would skip the second one.
    KeyChecking(0);
    bool chosen = false;
    if (gScript != nullptr) {
        chosen = gScript(kind, &path);
    } else if (!platform::ToolboxStarted() || platform::ToolboxBackendName() != "sdl") {
        InitPrintfDEBUG_INIT("File dialog: not available without a display (%s)\n", Prompt(kind));
    } else if (DialogPtr d = LOADDIALOG(kFileDialogID, nullptr, -1)) {
        platform::SetItemText(d, 3, Prompt(kind));
        if (platform::DialogItem* list = d->Item(kListItem); list != nullptr && list->kind == platform::ItemKind::kUser)
            list->userDraw = [](platform::Window* w, short item) { DrawRows(w, item); };
        // The kind must be set before Browse, which leaves files out of the rows when a folder is
        // wanted.
        gBrowser.kind = kind;
        Browse(d, FolderOf(path));
        // Browse has just put the folder into the path field, so a proposed file name is written
        // back over it.
        if (!path.empty() && !std::filesystem::is_directory(path)) platform::SetItemText(d, 4, path);
        d->Show();
        d->Select();
        platform::SelectEditItem(d, 4);
        for (;;) {
            const short hit = RunDialogModal(d, nullptr);
            if (hit == kUpItem) {
                Browse(d, std::filesystem::path(gBrowser.folder).parent_path().string());
                continue;
            }
            if (hit == kOpenItem) {
                // Open: the chosen row, else the folder typed into the path field.
                if (gBrowser.chosen >= 0) OpenChosen(d);
                else Browse(d, FolderOf(platform::GetItemText(d, 4)));
                continue;
            }
            if (hit == kListItem) {
                ClickInList(d);
                continue;
            }
            // OK with an unacceptable path falls through to the test below and the dialog stays
            // open with the text as typed.
            if (hit == 1) {
                path = platform::GetItemText(d, 4);
                if (Acceptable(kind, path)) {
                    chosen = true;
                    break;
                }
            }
            if (hit == 2 || platform::QuitRequested() || !platform::WindowAlive(d)) break;
        }
        // The window may already have gone during the modal wait, so it is disposed of only while
        // alive.
        if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    }
    KeyChecking(1);
    // The second check matters for a script's answer, which has not passed through the loop above.
    if (!chosen || !Acceptable(kind, path)) return kCancelled;  // the reply's path stays as it was
    reply->path = std::filesystem::absolute(path).lexically_normal().string();
    reply->good = 1;
    return 0;
}

}  // namespace

std::vector<std::string> FileDialogFolderRows(const std::string& folder, FileDialogKind kind) {
    std::vector<std::string> folders, files;
    std::error_code ec;
    // A folder that can't be read ends the loop through ec, giving an empty or shortened list and
    // no exception.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code kindError;
        // The trailing slash is how OpenChosen and ClickInList tell a folder from a file.
        if (it->is_directory(kindError)) folders.push_back(name + "/");
        else if (kind != kFileDialogFolder) files.push_back(name);
    }
    const auto byName = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // The cast is needed because tolower is undefined for negative char values.
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    };
    // Sorting the two lists apart keeps folders first: "b.txt", "A.txt" and folder "Sub" become
    // "Sub/", "A.txt", "b.txt".
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

short DoOpenDocument(FILE_DIALOG_REPLY* reply) { return RunFileDialog(kFileDialogOpen, reply); }
short DoChooseFolder(FILE_DIALOG_REPLY* reply) { return RunFileDialog(kFileDialogFolder, reply); }
short MySaveDocument(FILE_DIALOG_REPLY* reply) { return RunFileDialog(kFileDialogSave, reply); }

void SetFileDialogScript(FileDialogScript script) { gScript = script; }

void DoStandardErrorAlert(long number, const char* text) {
    if (text == nullptr) return;
    // The number goes where the text holds "%ld"; the text itself is never used as a format.
    std::string message = text;
    // Only the first "%ld" is replaced: "Error %ld" with -43 reads "Error -43". Without one the
    // number is not shown.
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
