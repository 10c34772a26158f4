// Seams through which the sequencer reaches subsystems above it (timecode readers, media
// players, render layers, the window toolkit's dialogs) and the clocks it reads. Each seam is a
// struct of function pointers; the defaults do nothing, and the first call of a default says so
// once in the start-up log. The owning subsystem fills its seam in when it registers; an install
// replaces only the entries it gives, so several subsystems can share one seam.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/timecode.h"

namespace orv {

struct THE_SEQ_CUE;
struct TRACK_DEF;

// External clocks of the play bar, asked once per play-bar tick per slot.
struct SequencerClockSeam {
    // MIDI time code reader n (sources 250..), 9-pin deck n (100..), movie player n (200..),
    // audio clock n (300..), LDV player n (150..), render layer n (500..).
    void (*GetMTCTime)(int16_t n, ENCODED_SMPTE_FRAME* out);
    void (*GetSonyTime)(int16_t n, ENCODED_SMPTE_FRAME* out);
    void (*GetThisMovieTime)(int16_t n, ENCODED_SMPTE_FRAME* out);
    void (*GetCATime)(int16_t n, ENCODED_SMPTE_FRAME* out);
    void (*GetLDP4300Time)(int16_t n, ENCODED_SMPTE_FRAME* out);
    // mode 1 with the offset, 2 without; channel 0 left, 1 right.
    void (*GetSMPTEAudioTime)(int16_t mode, int16_t channel, ENCODED_SMPTE_FRAME* out);
    void (*GetOrvaneLayerTime)(int16_t n, ENCODED_SMPTE_FRAME* out);
    // Locates and play/stop of clock devices whose time a list may set.
    void (*SetMovieCurrentTime)(int16_t n, const ENCODED_SMPTE_FRAME* t);
    void (*SetLDP4300CurrentTime)(int16_t n, const ENCODED_SMPTE_FRAME* t);
    void (*SetCACurrentTime)(int16_t n, const ENCODED_SMPTE_FRAME* t);
    void (*SetMoviePlayStop)(int16_t n, int16_t state);
    void (*SetCAPlayStop)(int16_t n, int16_t state);
    // Instance counts offered in the clock-source menu.
    int16_t (*GetNumOpcode)();
    int16_t (*GetNumSony)();
    int16_t (*GetNumMovies)();
    int16_t (*GetNumCA)();
    int16_t (*GetNumLDVs)();
    int16_t (*GetNumOrv3Layers)();
};

// The machine's wall clock and the system tick counter (1/60 s), replaceable by tests.
struct SequencerSystemClock {
    // Local time of day and the day of week (1 Sunday .. 7 Saturday).
    void (*GetTime)(int16_t* hours, int16_t* mins, int16_t* secs, int16_t* dayOfWeek);
    // System ticks of 1/60 s since an arbitrary start.
    uint32_t (*TickCount)();
};

// Dialogs and alerts of the window toolkit used by show loading and saving.
struct SequencerDialogSeam {
    // The quit question: "%s before Closing" with `text`. 1 save, 2 close without saving,
    // 3 cancel.
    int (*ShutDownDialogue)(const char* text);
    // A stop alert with an already formatted text.
    void (*StopAlert)(const char* text);
    // Confirmation with Delete and Cancel: true for Delete.
    bool (*ConfirmDelete)(const char* text);
    // Confirms the new-show command (true: go on).
    bool (*ConfirmNewShow)();
    // The save dialog: `path` holds the initial choice and receives the chosen file path.
    bool (*ChooseSaveFile)(std::string* path);
    // The open dialog.
    bool (*ChooseOpenFile)(std::string* path);
};

// Serial input turned into cues by the serial device kinds: answers 0 when no message waits,
// else 1 with `*made` non-zero when the message made a cue.
struct SequencerInputSeam {
    int16_t (*NextSerialInputCue)(THE_SEQ_CUE* cue, int16_t* made);
};

const SequencerInputSeam& InputSeam();
void SetSequencerClockSeam(const SequencerClockSeam& seam);
void SetSequencerInputSeam(const SequencerInputSeam& seam);
void SetSequencerSystemClock(const SequencerSystemClock& clock);
void SetSequencerDialogSeam(const SequencerDialogSeam& seam);
// Back to the defaults (tests).
void ResetSequencerSeams();

const SequencerClockSeam& ClockSeam();
const SequencerSystemClock& SystemClock();
const SequencerDialogSeam& DialogSeam();

}  // namespace orv
