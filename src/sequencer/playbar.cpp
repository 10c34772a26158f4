// The play bar: the play-bar tick, shared clocks, list clocks, clock sources and buttons.
#include "sequencer/playbar.h"

#include <cstdio>

#include "core/reentry.h"
#include "sequencer/framework_glue.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/seams.h"
#include "sequencer/system_clock.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

// Shared by the tick and its callers under SequencerMutex. Functions that hold the lock call
// others that take it again, so that mutex has to allow nested locking by one thread.
PLAYBAR_CLOCKS ThisPlayBar;
uint32_t gLastTimeOfDaySetting = 0;
// Tells "never read" apart from a reading made when the tick count was 0.
bool gTimeOfDayEverSet = false;
uint32_t gLastNotRealTime = 0;

// Maps sources to names and menu item numbers. Separators appear only in gClockMenu, so the two
// vectors do not share indexes.
std::vector<CLOCK_LOOKUP> ClockLookup;
std::vector<ClockMenuItem> gClockMenu;

constexpr ENCODED_SMPTE_FRAME kZero{};

// Device slots of the clock devices.
constexpr int16_t kDeviceMTCReader = 29;
constexpr int16_t kDeviceSony9Pin = 19;
constexpr int16_t kDeviceMovie = 23;
constexpr int16_t kDeviceCD = 18;
constexpr int16_t kDeviceAudio = 63;
constexpr int16_t kDeviceSonyLDP = 24;
constexpr int16_t kDeviceLDV = 34;
constexpr int16_t kDeviceSMPTE = 48;
constexpr int16_t kDeviceLayer = 60;

bool InRange(int16_t s, int lo, int hi) { return s >= lo && s <= hi; }

// Fetches slot n of a group once per tick and copies it into the list's time.
template <typename Fetch, std::size_t N, typename F>
void FollowSlot(std::array<ENCODED_SMPTE_FRAME, N>& slots, std::array<F, N>& fetched, int n,
                TRACK_DEF* list, const Fetch& fetch) {
    // The source ranges in AdjustOtherClocks are wider than the slot arrays: movie source 215
    // gives n = 15, but there are only 8 movie slots.
    if (n < 0 || static_cast<std::size_t>(n) >= N) {
        list->CurrentTime = kZero;  // a source beyond the slots reports no time
        return;
    }
    // Several lists may follow the same device. The first one in a round fetches the time and the
    // others copy it, so they all show the same reading.
    if (fetched[static_cast<std::size_t>(n)] == 0) {
        fetch(static_cast<int16_t>(n), &slots[static_cast<std::size_t>(n)]);
        fetched[static_cast<std::size_t>(n)] = 1;
    }
    list->CurrentTime = slots[static_cast<std::size_t>(n)];
}

// Copies the slot as it stands, without asking a device; a number outside the array gives zero
// time.
template <std::size_t N>
void FollowUnfetched(std::array<ENCODED_SMPTE_FRAME, N>& slots, int n, TRACK_DEF* list) {
    list->CurrentTime = (n >= 0 && static_cast<std::size_t>(n) < N) ? slots[static_cast<std::size_t>(n)] : kZero;
}

// Only the flags are cleared. The slots keep their last times until a list that follows them
// causes a new fetch.
void ClearFetched() {
    ThisPlayBar.movieFetched.fill(0);
    ThisPlayBar.sonyLDPFetched.fill(0);
    ThisPlayBar.ldvFetched.fill(0);
    ThisPlayBar.mtcFetched.fill(0);
    ThisPlayBar.sony9PinFetched.fill(0);
    ThisPlayBar.audioFetched.fill(0);
    ThisPlayBar.smpteFetched.fill(0);
    ThisPlayBar.layerFetched.fill(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ticks

void PlayBarTick() {
    // The clock moves first, so the steps below work with this tick's time.
    UpdateAbsoluteClock();
    ReadMidiInputConvertToCues();
    CueListMessagesFromNonInterupt();
    ChaseSequenceList();
    // Read after the cue steps: a note of no length started earlier in this tick has an off time
    // equal to `now`, and the strict comparison in CheckNoteOffList holds it until the next tick.
    ENCODED_SMPTE_FRAME now{};
    GetAbsoluteTime(&now);
    CheckNoteOffList(&now);
    DeviceRealTimeProcess();
    SeqPollSerialPorts();
}

namespace {
// Adds ticks with carries into seconds, minutes and hours, hours not capped: the absolute
// clock is the time base of pending note-offs, and a clock that stopped after 300 hours of
// running would leave every later note sounding.
void AdvanceUncapped(ENCODED_SMPTE_FRAME* t, int ticks) {
    int64_t total = TimeToTicks(*t) + ticks;
    // The largest time whose hours fit in 16 bits, 32767:59:59 and 119 ticks, at 120 ticks a
    // second. Beyond it the clock stands still instead of wrapping to negative hours.
    constexpr int64_t kMaxTicks = (int64_t{32767} * 3600 + 59 * 60 + 59) * 120 + 119;
    if (total > kMaxTicks)
        total = kMaxTicks;
    *t = TicksToTime(total);
}
}  // namespace

void UpdateAbsoluteClock() {
    SeqLock lock(SequencerMutex());
    // Three units of 1/120 second make the 25 ms of one tick.
    AdjustMTC(&ThisPlayBar.timeOfDay, 120, 3);
    // The time of day never reads 24 hours, whichever list follows it; passing midnight moves
    // the day of the week on (Saturday to Sunday).
    if (ThisPlayBar.timeOfDay.hours >= 24) {
        // Days are numbered 1 to 7. From day 7 at 24 hours: (6 + 1) % 7 is 0, and adding 1 gives
        // day 1. The extra + 7 and % 7 keep the result in range even if the stored day was below
        // 1. This has to come before the hours are reduced, since it counts days from them.
        ThisPlayBar.dayOfWeek = static_cast<int16_t>(
            ((ThisPlayBar.dayOfWeek - 1 + ThisPlayBar.timeOfDay.hours / 24) % 7 + 7) % 7 + 1);
        ThisPlayBar.timeOfDay.hours = static_cast<int16_t>(ThisPlayBar.timeOfDay.hours % 24);
    }
    // Not wrapped at midnight, so off times set before midnight still compare correctly after it.
    AdvanceUncapped(&ThisPlayBar.absolute, 3);
}

void WriteOutTicks() {
    // Runs on every call, while the network work behind the next call is limited by the tick
    // count.
    DeviceNullProcess();
    PlayBarTickNotRealTime();
}

void PlayBarTickNotRealTime() {
    // Shared by all calls, so a call that arrives while SeqTCPIPIdle is still running returns at
    // the guard.
    static bool busy = false;
    NoReentry guard(busy);
    if (!guard.Entered()) return;
    const uint32_t now = SystemClock().TickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFE to 3 is 5, so
    // the work runs.
    if (now - gLastNotRealTime > 3) {
        gLastNotRealTime = now;
        SeqTCPIPIdle();
    }
}

// ---------------------------------------------------------------------------------------------
// List clocks

void SetTimeOfDayFromSystem() {
    SeqLock lock(SequencerMutex());
    int16_t h = 0, m = 0, s = 0, dow = 1;
    SystemClock().GetTime(&h, &m, &s, &dow);
    // The fraction of the second starts at 0, as the system clock is read only to whole seconds.
    ThisPlayBar.timeOfDay = ENCODED_SMPTE_FRAME{static_cast<int16_t>(h % 24), m, s, 0};
    ThisPlayBar.dayOfWeek = dow;
    // Noting the moment of the reading holds off the next one in AdjustInternalRealTimeClocks.
    gLastTimeOfDaySetting = SystemClock().TickCount();
    gTimeOfDayEverSet = true;
}

void AdjustInternalRealTimeClocks(int16_t, TRACK_DEF* list) {
    if (list == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    const int16_t source = GetRealClockSourceTrack(list);
    // These lists count for themselves, in the same 3/120 second steps as the shared clocks.
    if (source == kClockInternal || source == kClockRelative) {
        AdjustMTC(&list->CurrentTime, 120, 3);
        return;
    }
    if (source != kClockTimeOfDay && source != kClockDayOfWeek)
        return;
    // The clock runs on its own steps and is corrected from the system only while its seconds read
    // 0. That lasts for many ticks, so the 900-count gap keeps it from being read again on each of
    // them.
    if (ThisPlayBar.timeOfDay.secs == 0 &&
        (!gTimeOfDayEverSet || SystemClock().TickCount() - gLastTimeOfDaySetting > 900))
        SetTimeOfDayFromSystem();
    list->CurrentTime = ThisPlayBar.timeOfDay;
    // The day is folded into the hours of the list's copy only; the shared time of day stays below
    // 24. Day 3 at 14:00 becomes 2 * 24 + 14 = 62 hours.
    if (source == kClockDayOfWeek)
        list->CurrentTime.hours =
            static_cast<int16_t>(list->CurrentTime.hours + (ThisPlayBar.dayOfWeek - 1) * 24);
}

void AdjustOtherClocks(int16_t first, TRACK_DEF* list) {
    SeqLock lock(SequencerMutex());
    // A nonzero `first` opens a new round, and it does so even when no list is given.
    if (first != 0)
        ClearFetched();
    if (list == nullptr)
        return;
    const int16_t s = list->ClockSource;
    const SequencerClockSeam& seam = ClockSeam();
    // A relative list keeps its own time, whatever source it has stored;
    // AdjustInternalRealTimeClocks advances it.
    if (GetIsTrackRelative(list))
        return;
    if (InRange(s, 200, 248)) {
        // The distance from the group's base is the slot number, so source 203 follows movie slot
        // 3.
        FollowSlot(ThisPlayBar.movie, ThisPlayBar.movieFetched, s - 200, list, seam.GetThisMovieTime);
    } else if (InRange(s, 50, 78)) {
        // No device reports a disc time: the list keeps its own time.
    } else if (InRange(s, 80, 98)) {
        FollowUnfetched(ThisPlayBar.sonyLDP, s - 80, list);
    } else if (InRange(s, 150, 198)) {
        FollowSlot(ThisPlayBar.ldv, ThisPlayBar.ldvFetched, s - 150, list, seam.GetLDP4300Time);
    } else if (InRange(s, 250, 298)) {
        FollowSlot(ThisPlayBar.mtc, ThisPlayBar.mtcFetched, s - 250, list, seam.GetMTCTime);
    } else if (InRange(s, 100, 148)) {
        FollowSlot(ThisPlayBar.sony9Pin, ThisPlayBar.sony9PinFetched, s - 100, list, seam.GetSonyTime);
    } else if (InRange(s, 300, 348)) {
        FollowSlot(ThisPlayBar.audio, ThisPlayBar.audioFetched, s - 300, list, seam.GetCATime);
    } else if (InRange(s, 400, 401)) {
        const int16_t ch = static_cast<int16_t>(s - 400);
        FollowSlot(ThisPlayBar.smpte, ThisPlayBar.smpteFetched, ch, list,
                   [&](int16_t c, ENCODED_SMPTE_FRAME* out) { seam.GetSMPTEAudioTime(1, c, out); });
    } else if (InRange(s, 402, 403)) {
        const int16_t ch = static_cast<int16_t>(s - 402);
        // Slots 2 and 3 keep these readings apart from those of 400 and 401. Source 403 gives ch 1
        // and slot 3, and the lambda takes the 2 off again to ask for channel 1.
        FollowSlot(ThisPlayBar.smpte, ThisPlayBar.smpteFetched, ch + 2, list,
                   [&](int16_t c, ENCODED_SMPTE_FRAME* out) { seam.GetSMPTEAudioTime(2, static_cast<int16_t>(c - 2), out); });
    } else if (InRange(s, 500, 599)) {
        FollowSlot(ThisPlayBar.layer, ThisPlayBar.layerFetched, s - 500, list, seam.GetOrvaneLayerTime);
    } else if (s == kClockShared) {
        // Copied from the shared clock without a fetch, so every list on it shows the same time.
        list->CurrentTime = ThisPlayBar.shared;
    }
}

// ---------------------------------------------------------------------------------------------
// Times and state

int16_t GetTrackPlayingState(const TRACK_DEF* list) {
    if (list == nullptr)
        return 0;
    SeqLock lock(SequencerMutex());
    // Lists on the shared clock answer one common state instead of their own field, unless they
    // run on relative times.
    if (list->ClockSource == kClockShared && !GetIsTrackRelative(list))
        return ThisPlayBar.sharedPlayState;
    return list->PlayingState;
}

int16_t SetTrackPlayingState(TRACK_DEF* list, int16_t state) {
    if (list == nullptr)
        return 0;
    SeqLock lock(SequencerMutex());
    // With this flag set, the device behind the list's clock is told before the list's own state
    // changes.
    if ((list->Flags & kTrackPassPlayToClock) != 0)
        SetPlayStopLocked(list, state);
    list->PlayingState = state;
    return 0;
}

// Takes no lock itself; SetTrackPlayingState calls it with the lock held. Only movie and audio
// sources have a device to tell, and the answer is 1 in every case.
int16_t SetPlayStopLocked(TRACK_DEF* list, int16_t state) {
    if (list == nullptr)
        return 1;
    const int16_t s = list->ClockSource;
    if (InRange(s, 200, 248))
        ClockSeam().SetMoviePlayStop(static_cast<int16_t>(s - 200), state);
    else if (InRange(s, 300, 348))
        ClockSeam().SetCAPlayStop(static_cast<int16_t>(s - 300), state);
    return 1;
}

// The result points into live state, either the list or ThisPlayBar, and no lock is taken here, so
// hold SequencerMutex while using it. Null means the time cannot be edited, as with relative
// lists, time of day or MIDI time code.
ENCODED_SMPTE_FRAME* GetEditableCurrentTime(TRACK_DEF* list) {
    if (list == nullptr)
        return nullptr;
    const int16_t s = list->ClockSource;
    if (GetIsTrackRelative(list))
        return nullptr;
    if (s == kClockInternal)
        return &list->CurrentTime;
    if (s == kClockShared)
        return &ThisPlayBar.shared;
    // The second test matches the size of the slot array: source 207 is the last movie with a
    // slot, and 208 falls through to null.
    if (InRange(s, 200, 248) && s - 200 < 8)
        return &ThisPlayBar.movie[static_cast<std::size_t>(s - 200)];
    if (InRange(s, 50, 78))
        return &list->CurrentTime;  // no slot of its own: the list's time
    if (InRange(s, 80, 98) && s - 80 < 8)
        return &ThisPlayBar.sonyLDP[static_cast<std::size_t>(s - 80)];
    if (InRange(s, 150, 198) && s - 150 < 20)
        return &ThisPlayBar.ldv[static_cast<std::size_t>(s - 150)];
    if (InRange(s, 300, 348) && s - 300 < 32)
        return &ThisPlayBar.audio[static_cast<std::size_t>(s - 300)];
    return nullptr;
}

void SetEditableCurrentTime(TRACK_DEF* list, const ENCODED_SMPTE_FRAME* time) {
    if (list == nullptr || time == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    const int16_t s = list->ClockSource;
    if (s == kClockInternal || InRange(s, 50, 78)) {
        // Sources that none of these branches names, such as time of day, leave the call without
        // effect.
        list->CurrentTime = *time;
    } else if (s == kClockShared) {
        ThisPlayBar.shared = *time;
        // The list shows the new time at once; other lists on the shared clock take it over when
        // AdjustOtherClocks next reaches them.
        list->CurrentTime = *time;
    } else if (InRange(s, 200, 248)) {
        list->CurrentTime = *time;
        // The device is given the new time as well, because the list's copy is overwritten by the
        // device's reading at the next fetch.
        ClockSeam().SetMovieCurrentTime(static_cast<int16_t>(s - 200), time);
    } else if (InRange(s, 150, 198)) {
        list->CurrentTime = *time;
        ClockSeam().SetLDP4300CurrentTime(static_cast<int16_t>(s - 150), time);
    } else if (InRange(s, 300, 348)) {
        list->CurrentTime = *time;
        ClockSeam().SetCACurrentTime(static_cast<int16_t>(s - 300), time);
    }
}

ENCODED_SMPTE_FRAME* GetTrackCurrentTime(TRACK_DEF* list) {
    if (list == nullptr)
        return nullptr;
    // Unlike GetEditableCurrentTime, this answers a pointer for every non-null list, whether or
    // not its time can be edited.
    return list->ClockSource == kClockShared ? &ThisPlayBar.shared : &list->CurrentTime;
}

void GetDisplayTime(ENCODED_SMPTE_FRAME* out) { GetRealRecordTime(out); }

void GetRealRecordTime(ENCODED_SMPTE_FRAME* out) {
    if (out == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    // With no current list `*out` is left untouched, so the caller should set it beforehand.
    if (TRACK_DEF* list = GetCurrentCueListTrack())
        *out = list->CurrentTime;
}

void GetTimeOfDay(ENCODED_SMPTE_FRAME* out) {
    if (out == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    *out = ThisPlayBar.timeOfDay;
}

void GetAbsoluteTime(ENCODED_SMPTE_FRAME* out) {
    if (out == nullptr)
        return;
    SeqLock lock(SequencerMutex());
    *out = ThisPlayBar.absolute;
}

PLAYBAR_CLOCKS GetPlayBarClocks() {
    SeqLock lock(SequencerMutex());
    return ThisPlayBar;
}

void SetPlayBarClocksForTests(const PLAYBAR_CLOCKS& clocks) {
    SeqLock lock(SequencerMutex());
    ThisPlayBar = clocks;
}

void ResetPlayBarForTests() {
    SeqLock lock(SequencerMutex());
    ThisPlayBar = PLAYBAR_CLOCKS{};
    gLastTimeOfDaySetting = 0;
    // With the seconds back at 0 and this flag cleared, the next list that follows the time of day
    // reads the system clock again.
    gTimeOfDayEverSet = false;
}

// ---------------------------------------------------------------------------------------------
// Clock-source menu

void InitClockLookup() {
    // Replaces the whole table. The item numbers stay 0 until SetupClockSourceMenu assigns them.
    ClockLookup = {{kClockInternal, "Internal", 0},
                   {kClockRelative, "Internal-Relative", 0},
                   {kClockTimeOfDay, "Time of Day", 0},
                   {kClockDayOfWeek, "Day Of Week", 0}};
}

const std::vector<ClockMenuItem>& SetupClockSourceMenu() {
    SeqLock lock(SequencerMutex());
    InitClockLookup();
    gClockMenu.clear();
    for (auto& e : ClockLookup) {
        gClockMenu.push_back({e.name, e.source});
        // Item numbers start at 1, since the size is taken after the item is added: "Internal" is
        // 1 and "Day Of Week" is 4. That leaves 0 to mean no item.
        e.menuItem = static_cast<int16_t>(gClockMenu.size());
    }
    const SequencerClockSeam& seam = ClockSeam();
    auto group = [&](int16_t device, int count, int16_t base, auto name) {
        if (IsDeviceRegistered(device) == 0)
            return;
        // The separator takes up an item number although it gets no table row. After the four
        // fixed items, the first group's separator is 5 and its first clock is 6.
        gClockMenu.push_back({"(-", -1});
        // Stops adding clocks once the table holds 199 rows, however many the device reports.
        for (int n = 0; n < count && ClockLookup.size() < 199; ++n) {
            const std::string text = name(n);
            const auto source = static_cast<int16_t>(base + n);
            gClockMenu.push_back({text, source});
            ClockLookup.push_back({source, text, static_cast<int16_t>(gClockMenu.size())});
        }
    };
    auto numbered = [](const char* format) {
        // Only the pointer to the format is captured, which holds because the callers pass string
        // literals. The shown number is n + 1, so source 200 reads "Movie 1 Time".
        return [format](int n) {
            char text[64];
            std::snprintf(text, sizeof text, format, n + 1);
            return std::string(text);
        };
    };
    group(kDeviceMTCReader, seam.GetNumOpcode(), kClockMTC, numbered("Midi Time Code %d"));
    group(kDeviceSony9Pin, seam.GetNumSony(), kClockSony9Pin, numbered("Sony 9pin %d"));
    group(kDeviceMovie, seam.GetNumMovies(), kClockMovie, numbered("Movie %d Time"));
    // With a count of 0, a registered CD device adds a separator and no clocks.
    group(kDeviceCD, 0, kClockCD, numbered("CDRom %d"));
    group(kDeviceAudio, seam.GetNumCA(), kClockAudio, numbered("Audio Clock %d"));
    // The count is fixed at 8, the number of sonyLDP slots, and is not asked from the seam.
    group(kDeviceSonyLDP, 8, kClockSonyLDP, numbered("Sony LDP %d"));
    group(kDeviceLDV, seam.GetNumLDVs(), kClockLDV, numbered("Pioneer LDV %d"));
    if (IsDeviceRegistered(kDeviceSMPTE) != 0) {
        gClockMenu.push_back({"(-", -1});
        const char* texts[4] = {"SMPTE Audio L", "SMPTE Audio R", "SMPTE Audio L no Offset",
                                "SMPTE Audio R no Offset"};
        // The order of the texts has to follow sources 400 to 403, because the index gives both.
        for (int i = 0; i < 4; ++i) {
            gClockMenu.push_back({texts[i], static_cast<int16_t>(kClockSMPTE + i)});
            ClockLookup.push_back({static_cast<int16_t>(kClockSMPTE + i), texts[i],
                                   static_cast<int16_t>(gClockMenu.size())});
        }
    }
    group(kDeviceLayer, seam.GetNumOrv3Layers(), kClockLayer, numbered("Orvane Layer %d"));
    // Closes the table. The lookups stop at this row or skip it, so its item number 0 never counts
    // as a match.
    ClockLookup.push_back({kClockEnd, "", 0});
    // A reference to the shared vector, not a copy: the next rebuild replaces the items it shows.
    return gClockMenu;
}

const std::vector<ClockMenuItem>& TSMenuCreate() {
    SetTimeOfDayFromSystem();
    return SetupClockSourceMenu();
}

const std::vector<ClockMenuItem>& GetTimeSourceMenu() { return gClockMenu; }

const char* GetClockStatusString(int16_t source) {
    SeqLock lock(SequencerMutex());
    // Before the menu has been built, only the four fixed sources can be named.
    if (ClockLookup.empty())
        InitClockLookup();
    for (const auto& e : ClockLookup) {
        if (e.source == kClockEnd)
            break;
        // The pointer belongs to the table row, so it must not be kept across a rebuild of the
        // table.
        if (e.source == source)
            return e.name.c_str();
    }
    return "Not available";
}

int16_t GetClockModeFromMenuItem(int16_t item) {
    SeqLock lock(SequencerMutex());
    for (const auto& e : ClockLookup)
        if (e.source != kClockEnd && e.menuItem == item)
            return e.source;
    // 0 is also the value of kClockInternal, so an item number without a row, such as that of a
    // separator, reads as the internal clock.
    return 0;
}

int16_t GetMenuItemFromClockSource(int16_t source) {
    SeqLock lock(SequencerMutex());
    for (const auto& e : ClockLookup)
        if (e.source != kClockEnd && e.source == source)
            return e.menuItem;
    // Here 0 means that the source has no menu item.
    return 0;
}

int16_t GetRealClockSourceTrack(const TRACK_DEF* list) {
    if (list == nullptr)
        return 0;
    // Relative is a mode of the list, not a value stored in ClockSource, so it is reported ahead
    // of the stored source.
    return GetIsTrackRelative(list) ? static_cast<int16_t>(kClockRelative) : list->ClockSource;
}

int16_t GetRealClockSourceCurrentTrack() { return GetRealClockSourceTrack(GetCurrentCueListTrack()); }

int16_t GetMenuItemFromTrackClockMode(const TRACK_DEF* list) {
    return GetMenuItemFromClockSource(GetRealClockSourceTrack(list));
}

int ChangeTrackClockSourceFromMenu(TRACK_DEF* list, int16_t item) {
    if (list == nullptr)
        return 0;
    SeqLock lock(SequencerMutex());
    const int16_t c = GetClockModeFromMenuItem(item);
    // The cue times are converted only when the list changes between the two modes; choosing
    // relative again leaves them as they are.
    if (c == kClockRelative && !GetIsTrackRelative(list))
        ConvertCueListToRelativeTimes(list);
    else if (c != kClockRelative && GetIsTrackRelative(list))
        ConvertCueListToAbsoluteTimes(list);
    // Choosing relative keeps the stored source, so it is still there while the list runs on its
    // own time.
    if (c != kClockRelative)
        list->ClockSource = c;
    return 0;
}

namespace {
int16_t gCheckedItem = 0;
}

void EnableSequenceMenus() {
    // The rebuild comes first because item numbers depend on which devices are registered at the
    // moment.
    SetupClockSourceMenu();
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = GetCurrentCueListTrack();
    gCheckedItem = list != nullptr ? GetMenuItemFromClockSource(list->ClockSource) : 0;
}

int16_t GetCheckedClockMenuItem() {
    SeqLock lock(SequencerMutex());
    return gCheckedItem;
}

int16_t SetClockMode(int16_t message, int16_t value, char* text, std::size_t size) {
    switch (message) {
        case 1:
            ChangeTrackClockSourceFromMenu(GetCurrentCueListTrack(), value);
            return 0;
        case 3:
            return GetMenuItemFromTrackClockMode(GetCurrentCueListTrack());
        case 4:
            EnableSequenceMenus();
            return 0;
        case 5: {
            if (text == nullptr || size == 0)
                return 0;
            // Written first and replaced only on a match; snprintf cuts a long name to `size` and
            // still ends it with a null.
            std::snprintf(text, size, "Not loaded");
            const int16_t source = GetRealClockSourceCurrentTrack();
            SeqLock lock(SequencerMutex());
            for (const auto& e : ClockLookup) {
                if (e.source == kClockEnd)
                    break;
                if (e.source == source) {
                    std::snprintf(text, size, "%s", e.name.c_str());
                    break;
                }
            }
            return 0;
        }
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Play bar

int PlayBarButtonPress(int16_t code) {
    // Held for the whole press, so the tick cannot change the list between a test of its state and
    // the action that follows.
    SeqLock lock(SequencerMutex());
    TRACK_DEF* list = GetCurrentCueListTrack();
    if (list == nullptr)
        return 0;
    switch (code) {
        case 0:
        case 20:
            SetTrackPlayingState(list, kTrackStopped);
            break;
        case 1:
            StepSequence(list, 1, nullptr);
            break;
        case 2:
            StepSequence(list, 9, nullptr);
            break;
        case 3:
            // Pressing play on a list that already plays makes an extra step first; from any other
            // state it only starts the list.
            if (GetTrackPlayingState(list) == kTrackPlaying)
                StepSequence(list, 3, nullptr);
            SetTrackPlayingState(list, kTrackPlaying);
            break;
        case 4:
        case 19:
            SetTrackPlayingState(list, kTrackRecording);
            break;
        case 9:
            StepSequence(list, 6, nullptr);
            break;
        case 13:
            // The step is made only for a list whose time can be edited; for others the button
            // does nothing.
            if (GetEditableCurrentTime(list) != nullptr)
                StepSequence(list, 8, nullptr);
            break;
        case 18:
        case 21:
            StepSequence(list, 3, nullptr);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace orv
