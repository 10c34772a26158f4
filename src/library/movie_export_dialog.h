// The movie export dialog: one library file or a range of library folders, the export settings
// row, the output index and the three options; OK runs the conversion. Selections and options
// last for the process; the settings row starts at the default row each time.
// Main thread only; the dialog is modal.
#pragma once

#include <cstdint>

#include "shell/window/WindowContents.h"

namespace orv {

// Runs the dialog for a library file, then the conversion asked for. False when the dialog could
// not be shown (no window toolkit or template) or was cancelled.
bool ExportMoviesDialog(int16_t library, int16_t file);
// The dialog again for the last source.
bool ExportMoviesDialogUseCurrentFolder();

// What the dialog keeps between runs.
struct MOVIE_EXPORT_DIALOG_STATE {
    int16_t sourceLibrary = 0, sourceFile = 0, destFile = 0;
    int16_t sourceFolderStart = 0, sourceFolderEnd = 0;
    int16_t whichTab = 0;
    int16_t differentDestination = 0, forceConvertEvenIfSameType = 0;
    int16_t moveOriginalFiles = 1, scanFilesAfterConvert = 1;
    int16_t chosenItem = 0;  // the settings pop-up's item at the end of the last run
};
const MOVIE_EXPORT_DIALOG_STATE& GetMovieExportDialogState();
// While the dialog runs (tests): its window.
WINDOWDEF* GetExportMoviesWindowDef();
// Tests: the state as at start.
void ResetMovieExportDialogState();

}  // namespace orv
