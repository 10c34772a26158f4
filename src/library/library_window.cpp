// The library window's lists and controls.
#include "library/library_window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

#include "colourfx/catalogue.h"
#include "engine/media_server_device.h"
#include "layers/geometry_fx.h"
#include "library/library_seams.h"
#include "library/library_window_ui.h"
#include "library/media_library.h"
#include "library/preset_commands.h"

namespace orv {
namespace {

// Guards the row lists and gShown below. Builders gather and sort their rows in a local vector
// first and take the lock just to move it in, and readers copy out, so no other module is called
// while it is held. The mutex is not recursive: a function holding it must not call another one
// here that locks it.
std::mutex gListsLock;
std::vector<LIBRARY_FILE_ROW> FileList_LinkedList;
std::vector<int16_t> GeometryFXList_LinkedList;  // ascending ids
std::vector<int32_t> ColourFXList_LinkedList;    // ascending ids
// Indexed by window item number. Items 1, 5 and 7 start as shown, the same state that
// LibrarySelectorMessages sets for choice 0.
std::array<bool, 10> gShown = {false, true, false, false, false, true, false, true, false, false};

}  // namespace

void AddFilesToFileList() {
    std::vector<LIBRARY_FILE_ROW> rows;
    const int32_t inputs = LibraryHud().GetNumSGInput();
    for (int32_t i = 0; i < inputs; ++i) rows.push_back({0, kLibraryVideoInputs, static_cast<int16_t>(i)});
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) rows.push_back({0, kLibraryLayersAndMixes, static_cast<int16_t>(i)});
    // The layer and video input libraries are skipped because the loops above have already added
    // their rows by count; without the test an entry could be listed twice.
    for (int16_t library = 0; library < kLibraryCount; ++library)
        for (int16_t file = 0; file < kLibraryFiles; ++file)
            if (library != kLibraryLayersAndMixes && library != kLibraryVideoInputs && orvaneIIIDoesFileExist(library, file))
                rows.push_back({0, library, file});
    {
        std::lock_guard<std::mutex> g(gListsLock);
        FileList_LinkedList = std::move(rows);
    }
    // Called after the rows are in place and the lock is released, so an idle pass that sees the
    // new generation number copies the new rows and not the old ones.
    FileListChanged();
}

std::vector<LIBRARY_FILE_ROW> GetFileListRows() {
    std::lock_guard<std::mutex> g(gListsLock);
    return FileList_LinkedList;
}

int32_t AddGeometryFXToGeometryFXList() {
    std::vector<int16_t> ids;
    for (int16_t i = 0, n = GetNumGeometryPlugins(); i < n; ++i) ids.push_back(GetIndexedGeometryFXID(i));
    std::sort(ids.begin(), ids.end());
    std::lock_guard<std::mutex> g(gListsLock);
    GeometryFXList_LinkedList = std::move(ids);
    // The size is read while the guard still holds the lock, so it is the size of the list just
    // stored.
    return static_cast<int32_t>(GeometryFXList_LinkedList.size());
}

int32_t AddColourFXToColourFXList() {
    std::vector<int32_t> ids;
    for (short i = 0, n = GetNumColourShaderPlugins(); i < n; ++i) ids.push_back(GetIndexedColourFXID(i));
    std::sort(ids.begin(), ids.end());
    std::lock_guard<std::mutex> g(gListsLock);
    ColourFXList_LinkedList = std::move(ids);
    return static_cast<int32_t>(ColourFXList_LinkedList.size());
}

// With sorted ids 3, 7, 12, position 1 gives 7, and positions -1 and 3 give 0. A caller cannot
// tell that 0 from a listed id 0, so it should keep its position within the count.
int16_t FindIndexedGeometryFXIDFromSortedList(int16_t position) {
    std::lock_guard<std::mutex> g(gListsLock);
    return position >= 0 && position < static_cast<int16_t>(GeometryFXList_LinkedList.size())
               ? GeometryFXList_LinkedList[static_cast<size_t>(position)]
               : 0;
}

// The inverse of the lookup above: with ids 3, 7, 12, id 12 gives 2. An absent id gives 0, which
// is also the position of the first entry.
int16_t GetGeometryFXIDIndexFromSortedList(int16_t id) {
    std::lock_guard<std::mutex> g(gListsLock);
    const auto it = std::find(GeometryFXList_LinkedList.begin(), GeometryFXList_LinkedList.end(), id);
    return it == GeometryFXList_LinkedList.end() ? 0 : static_cast<int16_t>(it - GeometryFXList_LinkedList.begin());
}

int32_t FindIndexedColourFXIDFromSortedList(int16_t position) {
    std::lock_guard<std::mutex> g(gListsLock);
    return position >= 0 && position < static_cast<int16_t>(ColourFXList_LinkedList.size())
               ? ColourFXList_LinkedList[static_cast<size_t>(position)]
               : 0;
}

int16_t GetColourFXIDIndexFromSortedList(int32_t id) {
    std::lock_guard<std::mutex> g(gListsLock);
    const auto it = std::find(ColourFXList_LinkedList.begin(), ColourFXList_LinkedList.end(), id);
    return it == ColourFXList_LinkedList.end() ? 0 : static_cast<int16_t>(it - ColourFXList_LinkedList.begin());
}

LIBRARY_DRAG FileList_Drag(const LIBRARY_FILE_ROW& row) { return {3, row.library, row.file}; }
LIBRARY_DRAG ColourFXList_Drag(int32_t id) { return {4, id, 0}; }
LIBRARY_DRAG GeometryFXList_Drag(int16_t id) { return {5, id, 0}; }

LIBRARY_FILE_ROW_TEXT FileList_Row(const LIBRARY_FILE_ROW& row) {
    LIBRARY_FILE_ROW_TEXT t;
    // Selection wins over striping. The stripe follows the library number and not the row, so the
    // unselected files of one library share a colour and the colour changes between library 2 and
    // library 3.
    t.background = (row.flags & 1) ? 0xffcdc8c3u : (row.library % 2 != 0 ? 0xffebe6e1u : 0xffe1e6ebu);
    char text[300];
    std::snprintf(text, sizeof text, "Library    %d", row.library);
    t.libraryText = text;
    std::snprintf(text, sizeof text, "File       %d", row.file);
    t.fileText = text;
    int16_t folder = 0;
    // The folder number counts from zero and is shown from one, so folder 0 reads "1". When the
    // call answers false the box text stays empty, and FileList_Text then starts the name further
    // left.
    if (orvaneIIIFileGetWhichLibrary(&folder, row.library, row.file)) {
        std::snprintf(text, sizeof text, "%d", folder + 1);
        t.folderBox = text;
    }
    OrvIIIFindFileInOrvaneFolderIndexed(&t.name, row.library, row.file);
    GetLibraryFileMovieInfoString(&t.info, row.library, row.file);
    return t;
}

const char* LibrarySelectorChoiceName(int16_t choice) {
    static const char* const kNames[] = {"Files", "Folders", "Colour FX", "Geometry FX", "Presets"};
    return choice >= 0 && choice <= 4 ? kNames[choice] : "";
}

// Keeps the flags for IsLibraryWindowItemShown and touches no window. Choice 1 maps to item 8, so
// 8, 5 and 7 become true and 1, 2, 3 and 9 false. SelectLibraryWindowList holds matching tables
// for the real panes; change both together.
void LibrarySelectorMessages(int16_t message, int16_t choice) {
    if (message != 1 || choice < 0 || choice > 4) return;
    static const int16_t kListItem[] = {1, 8, 2, 3, 9};
    std::lock_guard<std::mutex> g(gListsLock);
    for (int16_t item : {1, 2, 3, 8, 9}) gShown[static_cast<size_t>(item)] = item == kListItem[choice];
    gShown[7] = true;
    gShown[5] = choice <= 1;  // the scan button goes with the file and folder lists
}

bool IsLibraryWindowItemShown(int16_t item) {
    std::lock_guard<std::mutex> g(gListsLock);
    return item >= 0 && item < static_cast<int16_t>(gShown.size()) && gShown[static_cast<size_t>(item)];
}

const char* LibraryScanButtonText() { return GetScanningFilesNow() ? "Scanning..." : "Scan Files..."; }

void LibraryScanButtonPress() {
    RedrawScanningButton();
    OrvaneIIIFindLibraryFiles(1, 1);
    RedrawScanningButton();
}

// The rows come before OpenLibraryWindow because it copies them into the grids, and the FX grids
// look their ids up in the sorted lists. Passing true opens the window without its
// visible-by-default flag.
void MakeOrvIIIFilelistWindow() {
    AddFilesToFileList();
    AddColourFXToColourFXList();
    AddGeometryFXToGeometryFXList();
    AddPresetFXToPresetFXList();
    LibrarySelectorMessages(1, 0);
    OpenLibraryWindow(true);
}

}  // namespace orv
