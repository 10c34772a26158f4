// Asking the user for files and folders: open a file, choose a folder, choose where to save. One
// dialog of the toolkit with the path in an edit field; the reply carries `good` (1 when the user
// chose) and the full path. Where nobody can answer (no display), the dialogs answer Cancel at
// once and say so in the log, so a headless program never waits on a dialog.
#pragma once

#include <string>
#include <vector>

namespace orv {

struct FILE_DIALOG_REPLY {
    unsigned char good = 0;
    std::string path;  // on entry the starting place (and suggested name); the choice on return
};

enum FileDialogKind { kFileDialogOpen, kFileDialogFolder, kFileDialogSave };

// The rows the file dialog lists for a folder: its folders (names ending in "/") then, unless a
// folder is being chosen, its files; each group sorted without regard to case, hidden entries
// (names starting with ".") left out. Empty for a folder that cannot be read.
std::vector<std::string> FileDialogFolderRows(const std::string& folder, FileDialogKind kind);
short DoOpenDocument(FILE_DIALOG_REPLY* reply);
short DoChooseFolder(FILE_DIALOG_REPLY* reply);
short MySaveDocument(FILE_DIALOG_REPLY* reply);
// Shows a stop alert with `text` (formatted with `number` where it holds "%ld").
void DoStandardErrorAlert(long number, const char* text);

// What the next dialogs answer instead of waiting for the user (tests, scripted runs): the
// script gets the kind and the proposed path, and answers true with the chosen path or false
// for Cancel. Null puts the user back.
using FileDialogScript = bool (*)(FileDialogKind kind, std::string* path);
void SetFileDialogScript(FileDialogScript script);

}  // namespace orv
