// Seams through which the sequencer reaches subsystems above it (timecode readers, media
// players, render layers, the serial device kinds) and the window toolkit's dialogs. Each is a
// seam table (core/seam.h): the owning subsystem fills its entries from its register.cpp; until
// then an entry runs its default, and the clock and dialog defaults say once in the start-up log
// that nothing answers them.
#pragma once

#include <cstdint>
#include <string>

#include "core/seam.h"
#include "devices/framework/timecode.h"

namespace orv {

struct THE_SEQ_CUE;
struct TRACK_DEF;
struct LISTNODE;

// External clocks of the play bar, asked once per play-bar tick per slot.
struct SequencerClockSeam : SeamTable {
    SequencerClockSeam();
    // MIDI time code reader n (sources 250..), 9-pin deck n (100..), movie player n (200..),
    // audio clock n (300..), LDV player n (150..), render layer n (500..).
    SeamFn<void(int16_t n, ENCODED_SMPTE_FRAME* out)> GetMTCTime;
    SeamFn<void(int16_t n, ENCODED_SMPTE_FRAME* out)> GetSonyTime;
    SeamFn<void(int16_t n, ENCODED_SMPTE_FRAME* out)> GetThisMovieTime;
    SeamFn<void(int16_t n, ENCODED_SMPTE_FRAME* out)> GetCATime;
    SeamFn<void(int16_t n, ENCODED_SMPTE_FRAME* out)> GetLDP4300Time;
    // mode 1 with the offset, 2 without; channel 0 left, 1 right.
    SeamFn<void(int16_t mode, int16_t channel, ENCODED_SMPTE_FRAME* out)> GetSMPTEAudioTime;
    SeamFn<void(int16_t n, ENCODED_SMPTE_FRAME* out)> GetOrvaneLayerTime;
    // Locates and play/stop of clock devices whose time a list may set.
    SeamFn<void(int16_t n, const ENCODED_SMPTE_FRAME* t)> SetMovieCurrentTime;
    SeamFn<void(int16_t n, const ENCODED_SMPTE_FRAME* t)> SetLDP4300CurrentTime;
    SeamFn<void(int16_t n, const ENCODED_SMPTE_FRAME* t)> SetCACurrentTime;
    SeamFn<void(int16_t n, int16_t state)> SetMoviePlayStop;
    SeamFn<void(int16_t n, int16_t state)> SetCAPlayStop;
    // Asks for a movie and loads its sound envelope into the list's Envelope and EnvelopeCount
    // (true when loaded): the timeline's sound button.
    SeamFn<bool(TRACK_DEF* list)> LoadMovieEnvelopeIntoTrack{this, "LoadMovieEnvelopeIntoTrack"};
    // Instance counts offered in the clock-source menu (0 until their owner fills them).
    SeamFn<int16_t()> GetNumOpcode{this, "GetNumOpcode"};
    SeamFn<int16_t()> GetNumSony{this, "GetNumSony"};
    SeamFn<int16_t()> GetNumMovies{this, "GetNumMovies"};
    SeamFn<int16_t()> GetNumCA{this, "GetNumCA"};
    SeamFn<int16_t()> GetNumLDVs{this, "GetNumLDVs"};
    SeamFn<int16_t()> GetNumOrv3Layers{this, "GetNumOrv3Layers"};
};

// Dialogs and alerts of the window toolkit used by show loading and saving.
struct SequencerDialogSeam : SeamTable {
    SequencerDialogSeam();
    // The quit question: "%s before Closing" with `text`. 1 save, 2 close without saving,
    // 3 cancel.
    SeamFn<int(const char* text)> ShutDownDialogue;
    // A stop alert with an already formatted text.
    SeamFn<void(const char* text)> StopAlert;
    // Confirmation with Delete and Cancel: true for Delete.
    SeamFn<bool(const char* text)> ConfirmDelete;
    // Confirms the new-show command (true: go on).
    SeamFn<bool()> ConfirmNewShow;
    // The save dialog: `path` holds the initial choice and receives the chosen file path.
    SeamFn<bool(std::string* path)> ChooseSaveFile;
    // The open dialog.
    SeamFn<bool(std::string* path)> ChooseOpenFile;
    // Alert 3011: converting a list to relative times (true: go on).
    SeamFn<bool()> ConfirmRelativeTimes;
    // Dialog 207: the base time of a list going back to absolute times, proposed in `base` and
    // edited there (true: OK).
    SeamFn<bool(ENCODED_SMPTE_FRAME* base)> AbsoluteBaseTime;
};

// Serial input turned into cues by the serial device kinds: answers 0 when no message waits,
// else 1 with `*made` non-zero when the message made a cue.
struct SequencerInputSeam : SeamTable {
    SequencerInputSeam() : SeamTable("SequencerInput", Subsystem::Sequencer) {}
    SeamFn<int16_t(THE_SEQ_CUE* cue, int16_t* made)> NextSerialInputCue{this, "NextSerialInputCue"};
};

// Where the selection of a cue list's view stands: the cue-list window answers it once it
// exists; until then the cues' own selection marks are the selection.
struct SequencerCueViewSeam : SeamTable {
    SequencerCueViewSeam();
    SeamFn<LISTNODE*(TRACK_DEF* list)> FirstSelectedCue;
    // The rows the list's view shows (0 while no view is open: nothing is scrolled).
    SeamFn<int16_t(TRACK_DEF* list)> VisibleRows{this, "VisibleRows"};
    // Redraws the whole view of the list (its top row may have moved).
    SeamFn<void(TRACK_DEF* list)> RedrawView{this, "RedrawView"};
    // Scrolls the view down by `rows` rows (its top row has already moved by as many).
    SeamFn<void(TRACK_DEF* list, int16_t rows)> ScrollView{this, "ScrollView"};
    // Moves the view's list marker to `node`.
    SeamFn<void(TRACK_DEF* list, LISTNODE* node)> MoveMarker{this, "MoveMarker"};
    // Redraws the timeline pane when its window is visible.
    SeamFn<void(int16_t how)> RedrawTimeline{this, "RedrawTimeline"};
};

// The windows the internal device's window commands name: the application's windows by their
// Window-menu id. Until the application answers, no window is enabled and a window command does
// nothing.
struct SequencerWindowsSeam : SeamTable {
    SequencerWindowsSeam() : SeamTable("SequencerWindows", Subsystem::Sequencer) {}
    // The Window-menu text of window `id`; empty when there is no such window.
    SeamFn<std::string(int16_t id)> WindowMenuText{this, "WindowMenuText"};
    // Carries out a queued window or mouse-position command (23, 24, 28, 30, 31, 34 to 36) on the
    // main thread.
    SeamFn<void(const THE_SEQ_CUE& cue)> RunWindowCommand{this, "RunWindowCommand"};
};

SequencerClockSeam& ClockSeam();
SequencerWindowsSeam& WindowsSeam();
SequencerDialogSeam& DialogSeam();
SequencerInputSeam& InputSeam();
SequencerCueViewSeam& CueViewSeam();

// Every sequencer seam back to its defaults (tests).
void ResetSequencerSeams();

}  // namespace orv
