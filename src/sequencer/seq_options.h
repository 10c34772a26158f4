// The sequence options dialog: one cue list's name, number, clock source and options, edited on
// working copies and applied only on OK. Main thread only (the dialog is modal).
#pragma once

#include <cstdint>

#include "sequencer/track.h"

namespace orv {

constexpr short kSequenceOptionsDialogID = 137;

// Dialog items.
enum : short {
    kSeqOptOK = 1,
    kSeqOptCancel = 2,
    kSeqOptName = 3,
    kSeqOptNumber = 4,
    kSeqOptClock = 6,
    kSeqOptPassPlay = 7,
    kSeqOptStopAtEnd = 8,
    kSeqOptScroll = 9,
    kSeqOptPlayOnLoad = 10,
    kSeqOptTimeline = 11,
};

// True where the dialog can open (the toolkit runs and its template exists).
bool SequenceOptionsDialogAvailable();
// edit 0 "New Cue List" (the list is not in the track list yet), 1 "Edit Cue List Prefs".
// 1 on OK, 0 on cancel or when the dialog cannot open.
short DoChangeSequenceDialog(short edit, TRACK_DEF* list);

// The dialog's check boxes over the working copies: message 3 toggles the item's bit (answers
// 1); 4 writes the masked bit to `state` (answers 0).
short SeqChecks(short message, short item, short* state);

// The working copies while the dialog is open (tests and the dialog's own items).
struct SEQ_OPTIONS_WORK {
    uint16_t TrackFlags = 0;
    int16_t NextCueShow = 0;
    int16_t whichClockSource = 0;
    int16_t ScrollFlags = 0;
    TRACK_DEF* pEditTrack = nullptr;
};
SEQ_OPTIONS_WORK& SequenceOptionsWork();
// Applies the working copies and the two texts to the list as OK does (an empty text gives
// none), then the clock source (edit 1: through the clock-source menu, which converts times;
// edit 0: "Internal-Relative" marks the list relative, any other source is stored).
void ApplySequenceOptions(short edit, TRACK_DEF* list, const char* name, const char* number);

}  // namespace orv
