#include "sequencer/seams.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "sequencer/seq_log.h"
#include "shell/legacy_service_seam.h"

namespace orv {
namespace {

// Each default says once that its owner has not registered yet.
std::atomic<uint32_t> gSaid{0};
void SayOnce(int bit, const char* what) {
    const uint32_t mask = 1u << bit;
    if ((gSaid.fetch_or(mask) & mask) == 0)
        SeqLog("sequencer: %s is not available (no provider registered)", what);
}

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
int16_t NoCount() { return 0; }

void SystemGetTime(int16_t* hours, int16_t* mins, int16_t* secs, int16_t* dayOfWeek) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    *hours = static_cast<int16_t>(local.tm_hour);
    *mins = static_cast<int16_t>(local.tm_min);
    *secs = static_cast<int16_t>(local.tm_sec);
    *dayOfWeek = static_cast<int16_t>(local.tm_wday + 1);
}

uint32_t SystemTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 60 + ts.tv_nsec / (1000000000 / 60));
}

int NoShutDownDialogue(const char*) {
    SayOnce(12, "the quit question (the show is not saved)");
    return 2;
}
void NoStopAlert(const char* text) { SeqLog("sequencer: %s", text); }
bool NoConfirm(const char*) { SayOnce(13, "confirmation dialog (nothing deleted)"); return false; }
bool NoConfirmNewShow() { SayOnce(14, "new-show confirmation (show kept)"); return false; }
bool NoChooseFile(std::string*) { SayOnce(15, "file dialog"); return false; }

int16_t NoSerialInput(THE_SEQ_CUE*, int16_t*) { return 0; }
constexpr SequencerInputSeam kDefaultInputSeam{NoSerialInput};

constexpr SequencerClockSeam kDefaultClockSeam{NoMTC,      NoSony,      NoMovie,  NoCA,    NoLDV,
                                               NoSMPTE,    NoLayer,     NoSetMovie, NoSetLDV, NoSetCA,
                                               NoMoviePlay, NoCAPlay,   NoCount,  NoCount, NoCount,
                                               NoCount,    NoCount,     NoCount};
constexpr SequencerSystemClock kDefaultSystemClock{SystemGetTime, SystemTickCount};
constexpr SequencerDialogSeam kDefaultDialogSeam{NoShutDownDialogue, NoStopAlert, NoConfirm,
                                                 NoConfirmNewShow,   NoChooseFile, NoChooseFile};

}  // namespace

ServiceSeam<SequencerClockSeam> gSequencerClockSeam("sequencer clock sources", kDefaultClockSeam);
ServiceSeam<SequencerSystemClock> gSequencerSystemClock("sequencer wall clock", kDefaultSystemClock);
ServiceSeam<SequencerDialogSeam> gSequencerDialogSeam("sequencer dialogs", kDefaultDialogSeam);
ServiceSeam<SequencerInputSeam> gSequencerInputSeam("sequencer serial input", kDefaultInputSeam);

namespace {

// Several subsystems fill one seam (the MIDI devices the time code clocks, the media devices
// the movie and audio clocks): an install keeps what others installed before and replaces
// only the entries it gives.
template <typename T>
void Merge(ServiceSeam<T>& seam, const T& table) {
    using Fn = void (*)();
    static_assert(sizeof(T) % sizeof(Fn) == 0, "a seam holds function pointers only");
    T merged = seam.get();
    auto* dst = reinterpret_cast<Fn*>(&merged);
    const auto* src = reinterpret_cast<const Fn*>(&table);
    for (std::size_t i = 0; i < sizeof(T) / sizeof(Fn); ++i)
        if (src[i] != nullptr)
            dst[i] = src[i];
    seam.Install(merged);
}

}  // namespace

void SetSequencerClockSeam(const SequencerClockSeam& seam) { Merge(gSequencerClockSeam, seam); }
void SetSequencerSystemClock(const SequencerSystemClock& clock) { Merge(gSequencerSystemClock, clock); }
void SetSequencerDialogSeam(const SequencerDialogSeam& seam) { Merge(gSequencerDialogSeam, seam); }
void SetSequencerInputSeam(const SequencerInputSeam& seam) { Merge(gSequencerInputSeam, seam); }

void ResetSequencerSeams() {
    gSequencerClockSeam.Reset();
    gSequencerSystemClock.Reset();
    gSequencerDialogSeam.Reset();
    gSequencerInputSeam.Reset();
}

const SequencerClockSeam& ClockSeam() { return gSequencerClockSeam.get(); }
const SequencerSystemClock& SystemClock() { return gSequencerSystemClock.get(); }
const SequencerDialogSeam& DialogSeam() { return gSequencerDialogSeam.get(); }
const SequencerInputSeam& InputSeam() { return gSequencerInputSeam.get(); }

}  // namespace orv
