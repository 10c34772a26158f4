/*
 * Supplies the answers the sequencer gets from its clock and dialog seams while no owner has
 * filled them, and holds the process's single instance of four of the seam tables. Each
 * constructor binds an entry to a default function, and callers reach the tables through the
 * accessor functions. Clock defaults hand back a zero time, and dialog defaults pick an answer
 * that lets the caller go on without a user. Nearly all of them report through one shared bit
 * mask, so a default asked on every tick does not flood the log.
 */
#include "sequencer/seams.h"

#include <atomic>

#include "sequencer/seq_log.h"
#include "sequencer/system_clock.h"

namespace orv {
namespace {

// Each default says once that its owner has not registered yet.
std::atomic<uint32_t> gSaid{0};
// fetch_or sets the bit and returns the old mask in one step, so of several threads only the first
// to arrive logs. Bit 3, for example, has mask 8: the first call finds it clear and logs, later
// ones find it set. Two defaults sharing a bit would silence each other, and a bit must stay below
// 32.
void SayOnce(int bit, const char* what) {
    const uint32_t mask = 1u << bit;
    if ((gSaid.fetch_or(mask) & mask) == 0)
        SeqLog("sequencer: %s is not available (no provider registered)", what);
}

// The caller gets a defined time even when nobody answers, so it need not clear its buffer first.
void ZeroTime(ENCODED_SMPTE_FRAME* out) {
    if (out != nullptr)
        *out = ENCODED_SMPTE_FRAME{};
}

void NoMTC(int16_t, ENCODED_SMPTE_FRAME* out) { SayOnce(0, "MIDI time code"); ZeroTime(out); }
void NoSony(int16_t, ENCODED_SMPTE_FRAME* out) { SayOnce(1, "9-pin deck time"); ZeroTime(out); }
void NoMovie(int16_t, ENCODED_SMPTE_FRAME* out) { SayOnce(2, "movie time"); ZeroTime(out); }
void NoCA(int16_t, ENCODED_SMPTE_FRAME* out) { SayOnce(3, "audio clock time"); ZeroTime(out); }
void NoLDV(int16_t, ENCODED_SMPTE_FRAME* out) { SayOnce(4, "LDV player time"); ZeroTime(out); }
void NoSMPTE(int16_t, int16_t, ENCODED_SMPTE_FRAME* out) { SayOnce(5, "SMPTE audio time"); ZeroTime(out); }
void NoLayer(int16_t, ENCODED_SMPTE_FRAME* out) { SayOnce(6, "render layer time"); ZeroTime(out); }
void NoSetMovie(int16_t, const ENCODED_SMPTE_FRAME*) { SayOnce(7, "movie locate"); }
void NoSetLDV(int16_t, const ENCODED_SMPTE_FRAME*) { SayOnce(8, "LDV locate"); }
void NoSetCA(int16_t, const ENCODED_SMPTE_FRAME*) { SayOnce(9, "audio clock locate"); }
void NoMoviePlay(int16_t, int16_t) { SayOnce(10, "movie play/stop"); }
void NoCAPlay(int16_t, int16_t) { SayOnce(11, "audio clock play/stop"); }

// 2 means close without saving, so quitting is not blocked when nobody can ask.
int NoShutDownDialogue(const char*) {
    SayOnce(12, "the quit question (the show is not saved)");
    return 2;
}
// Logged on each call, unlike the others, because the text itself is the message.
void NoStopAlert(const char* text) { SeqLog("sequencer: %s", text); }
bool NoConfirm(const char*) { SayOnce(13, "confirmation dialog (nothing deleted)"); return false; }
bool NoConfirmNewShow() { SayOnce(14, "new-show confirmation (show kept)"); return false; }
// Serves both the save and the open entry, so the two share one log line. The path stays as the
// caller set it.
bool NoChooseFile(std::string*) { SayOnce(15, "file dialog"); return false; }
// Without the dialogs a clock-source change still converts the list: the proposed base stays.
bool NoConfirmRelative() {
    SayOnce(16, "relative-times confirmation (converted without asking)");
    return true;
}
// Leaves the base untouched and answers OK, so the caller goes on with the value it proposed.
bool NoBaseTimeDialog(ENCODED_SMPTE_FRAME*) {
    SayOnce(17, "base-time dialog (the proposed base time is kept)");
    return true;
}

}  // namespace

SequencerClockSeam::SequencerClockSeam()
    : SeamTable("SequencerClock", Subsystem::Sequencer),
      GetMTCTime{this, "GetMTCTime", &NoMTC},
      GetSonyTime{this, "GetSonyTime", &NoSony},
      GetThisMovieTime{this, "GetThisMovieTime", &NoMovie},
      GetCATime{this, "GetCATime", &NoCA},
      GetLDP4300Time{this, "GetLDP4300Time", &NoLDV},
      GetSMPTEAudioTime{this, "GetSMPTEAudioTime", &NoSMPTE},
      GetOrvaneLayerTime{this, "GetOrvaneLayerTime", &NoLayer},
      SetMovieCurrentTime{this, "SetMovieCurrentTime", &NoSetMovie},
      SetLDP4300CurrentTime{this, "SetLDP4300CurrentTime", &NoSetLDV},
      SetCACurrentTime{this, "SetCACurrentTime", &NoSetCA},
      SetMoviePlayStop{this, "SetMoviePlayStop", &NoMoviePlay},
      SetCAPlayStop{this, "SetCAPlayStop", &NoCAPlay} {}

SequencerDialogSeam::SequencerDialogSeam()
    : SeamTable("SequencerDialog", Subsystem::Sequencer),
      ShutDownDialogue{this, "ShutDownDialogue", &NoShutDownDialogue},
      StopAlert{this, "StopAlert", &NoStopAlert},
      ConfirmDelete{this, "ConfirmDelete", &NoConfirm},
      ConfirmNewShow{this, "ConfirmNewShow", &NoConfirmNewShow},
      ChooseSaveFile{this, "ChooseSaveFile", &NoChooseFile},
      ChooseOpenFile{this, "ChooseOpenFile", &NoChooseFile},
      ConfirmRelativeTimes{this, "ConfirmRelativeTimes", &NoConfirmRelative},
      AbsoluteBaseTime{this, "AbsoluteBaseTime", &NoBaseTimeDialog} {}

// One instance of each table for the process; made before main, so the seam map lists them all.
namespace {
SequencerClockSeam gClockSeam;
SequencerDialogSeam gDialogSeam;
SequencerInputSeam gInputSeam;
SequencerWindowsSeam gWindowsSeam;
}  // namespace

SequencerClockSeam& ClockSeam() { return gClockSeam; }
SequencerDialogSeam& DialogSeam() { return gDialogSeam; }
SequencerInputSeam& InputSeam() { return gInputSeam; }
SequencerWindowsSeam& WindowsSeam() { return gWindowsSeam; }

// The bits in gSaid are not cleared, so a default that has already logged stays quiet after a
// reset.
void ResetSequencerSeams() {
    ClockSeam().Reset();
    DialogSeam().Reset();
    InputSeam().Reset();
    CueViewSeam().Reset();
    WindowsSeam().Reset();
    SetSequencerClockForTests({});
}

}  // namespace orv
