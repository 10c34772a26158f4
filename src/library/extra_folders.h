// The 50 extra library folders: folders the user chooses (media drives and the like) that the
// scan reads after the application's high-priority folder and before its low-priority folder and
// the main library, so a lower-numbered entry wins a library and file slot over a higher one.
//
// Each entry has a stored path, an enable word (bit 0 enabled, bit 1 saved or edited), a resolved
// flag and the number of files the last scan took from it. They are stored with the layer
// device's settings ("Library/Folder" and "Library/Enable", indexed 0 to 49).
//
// Threads: everything on the main thread except SetOrvVLibraryFolderParameterValues, which only
// records a request that the main thread applies in its idle processing.
#pragma once

#include <cstdint>
#include <string>

#include "core/attrkeys.h"

namespace orv {

constexpr int16_t kExtraLibraryFolders = 50;
constexpr int32_t kFolderEnableParameter = 350;  // "Folder/Enable", instance = entry

int16_t GetNumSecondaryLibraryFolders();
// The folder an enabled entry points at (empty when its path did not resolve); null for a
// disabled entry or a number outside 0 to 49.
const std::string* GetSecondLibraryFolder(int16_t entry);
void SetSecondLibraryFolderFileCount(int16_t entry, int32_t count);
// 1 loads and resolves every entry, 2 and 5 save them; others do nothing. Answers 0.
int16_t SecondaryLibrariesMessages(int16_t message);
// Remote control: parameter 350 of entry `entry` requests it on (value not 0) or off.
void SetOrvVLibraryFolderParameterValues(int32_t entry, int32_t parameter, float value);
// Applies pending remote requests; a change runs one quick scan with the progress window.
void SecondaryLibrariesCheckForRemoteEnables();

// The enable menu: "Enable" 1, "Disable" 2, a separator, "Clear file path" 50.
const PREFS_ATTRIBUTE_KEY_VALUE* GetLibraryEnableKeysAutoInit(int32_t flags, int32_t* count);

// What the library window's folder list shows and does. Rows are the entries 0 to 49.
struct EXTRA_FOLDER_STATE {
    bool enabled = false, resolved = false, saved = false;
    int32_t fileCount = 0;
    std::string path;      // as stored (at most 2047 characters)
    std::string location;  // the folder it resolved to; empty when it did not
};
EXTRA_FOLDER_STATE GetExtraFolderState(int16_t entry);
// Column 1: the path, or the entry number ("%3d") without one; column 2: "%3d On" or "%3d Off",
// the file count and "Not Found" for a stored path that did not resolve.
std::string FolderList_Text(int16_t entry, int16_t column);
// Column 1's action with the folder the chooser gave (empty: cancelled). Stores it, saves the
// layer device's settings and runs a quick scan. Answers 8 (the grid's redraw result).
int16_t SelectLibraryFolder(int16_t entry, const std::string& chosen);
// Column 2's action with the enable menu's pick (its value; 0: nothing picked). Answers 8.
int16_t EnableLibraryFolder(int16_t entry, int32_t pick);

// Every entry empty, never saved (tests).
void ResetExtraLibraryFolders();

}  // namespace orv
