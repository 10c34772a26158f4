// The "Cue List Status" window: one row per cue list (open mark, number and name, cue count,
// play state and clock, current time, next cue), kept current by the cue lists' periodic work.
// Main thread only.
#pragma once

#include <string>

#include "shell/window/GridList.h"
#include "shell/window/WindowContents.h"

namespace orv {

constexpr short kSequenceListDialogID = 138;

// Column ids of a row of the window.
enum : short {
    kTrackColumnOpen = 0,
    kTrackColumnName = 1,
    kTrackColumnStatus = 2,
    kTrackColumnCount = 3,
    kTrackColumnNext = 4,
    kTrackColumnTime = 5,
};

WINDOWDEF* GetSequenceListWindowDef();
GRID_VIEW* GetSequenceListView();
// Opens (or shows again) the window where the toolkit runs and its template exists.
void OpenSequenceListWindow();
// The periodic refresh: redraws the columns whose shown values changed (at most twice a second)
// and the open marks when the current list changed.
void RefreshSequenceListWindow();
// The grid of the Status window's "Cue Lists" page (the same rows) and its refresh while the page
// shows: redraws the columns that changed since the page last refreshed.
GRID_VIEW* GetStatusCueListsView();
void RefreshStatusCueLists();
// The text of a row's cell without drawing (empty for the open mark).
std::string TrackCellText(void* list, short column);
void ResetSequenceListWindowForTests();

}  // namespace orv
