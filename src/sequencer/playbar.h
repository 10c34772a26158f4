// The play bar: the 25 ms play-bar tick, the shared clocks, the clock sources of the cue lists
// and the play-bar buttons.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sequencer/track.h"

namespace orv {

// Clock sources
enum : int16_t {
    kClockInternal = 0,
    kClockShared = 1,
    kClockTimeOfDay = 3,
    kClockRelative = 4,
    kClockDayOfWeek = 6,
    kClockCD = 50,
    kClockSonyLDP = 80,
    kClockSony9Pin = 100,
    kClockLDV = 150,
    kClockMovie = 200,
    kClockMTC = 250,
    kClockAudio = 300,
    kClockSMPTE = 400,
    kClockSMPTENoOffset = 402,
    kClockLayer = 500,
    kClockEnd = 600,
};

// The shared clock record of the play bar.
struct PLAYBAR_CLOCKS {
    ENCODED_SMPTE_FRAME absolute{};
    std::array<ENCODED_SMPTE_FRAME, 5> mtc{};
    ENCODED_SMPTE_FRAME timeOfDay{};
    ENCODED_SMPTE_FRAME shared{};
    std::array<ENCODED_SMPTE_FRAME, 8> movie{};
    std::array<ENCODED_SMPTE_FRAME, 8> sonyLDP{};
    std::array<ENCODED_SMPTE_FRAME, 20> sony9Pin{};
    std::array<ENCODED_SMPTE_FRAME, 20> ldv{};
    std::array<ENCODED_SMPTE_FRAME, 32> audio{};
    std::array<ENCODED_SMPTE_FRAME, 4> smpte{};  // 400, 401, then 402, 403
    std::array<ENCODED_SMPTE_FRAME, 32> layer{};
    std::array<int16_t, 8> movieFetched{};
    std::array<int16_t, 8> sonyLDPFetched{};
    std::array<int16_t, 20> ldvFetched{};
    std::array<int16_t, 5> mtcFetched{};
    std::array<int16_t, 20> sony9PinFetched{};
    std::array<int16_t, 32> audioFetched{};
    std::array<int16_t, 4> smpteFetched{};
    std::array<int32_t, 32> layerFetched{};
    int16_t sharedPlayState = 0;
    int16_t dayOfWeek = 1;
};

// Ticks
void PlayBarTick();
void UpdateAbsoluteClock();
void WriteOutTicks();
void PlayBarTickNotRealTime();

// Clocks of the lists
void AdjustInternalRealTimeClocks(int16_t first, TRACK_DEF* list);
void AdjustOtherClocks(int16_t first, TRACK_DEF* list);

// Times and state
int16_t GetTrackPlayingState(const TRACK_DEF* list);
int16_t SetTrackPlayingState(TRACK_DEF* list, int16_t state);
int16_t SetPlayStopLocked(TRACK_DEF* list, int16_t state);
ENCODED_SMPTE_FRAME* GetEditableCurrentTime(TRACK_DEF* list);
void SetEditableCurrentTime(TRACK_DEF* list, const ENCODED_SMPTE_FRAME* time);
ENCODED_SMPTE_FRAME* GetTrackCurrentTime(TRACK_DEF* list);
void GetDisplayTime(ENCODED_SMPTE_FRAME* out);
void GetRealRecordTime(ENCODED_SMPTE_FRAME* out);
void GetTimeOfDay(ENCODED_SMPTE_FRAME* out);
void GetAbsoluteTime(ENCODED_SMPTE_FRAME* out);
// Sets the time-of-day clock from the system clock now.
void SetTimeOfDayFromSystem();

// Clock-source menu model
struct CLOCK_LOOKUP {
    int16_t source = kClockEnd;
    std::string name;
    int16_t menuItem = 0;
};
// A menu item of the clock-source menu: its text ("(-" is a separator) and its source.
struct ClockMenuItem {
    std::string text;
    int16_t source = -1;  // -1 for a separator
};
void InitClockLookup();
// Rebuilds the menu model and ClockLookup from the registered devices; answers the items.
const std::vector<ClockMenuItem>& SetupClockSourceMenu();
const std::vector<ClockMenuItem>& TSMenuCreate();
const std::vector<ClockMenuItem>& GetTimeSourceMenu();
const char* GetClockStatusString(int16_t source);
int16_t GetClockModeFromMenuItem(int16_t item);
int16_t GetMenuItemFromClockSource(int16_t source);
int16_t GetRealClockSourceTrack(const TRACK_DEF* list);
int16_t GetRealClockSourceCurrentTrack();
int16_t GetMenuItemFromTrackClockMode(const TRACK_DEF* list);
int ChangeTrackClockSourceFromMenu(TRACK_DEF* list, int16_t item);

// The clock-source pop-up of the cue-list window: 1 choose a menu item for the current list;
// 3 answers the current list's item; 4 rebuilds the menu and marks the current list's source;
// 5 writes the current list's source name into `text` ("Not loaded" when unknown).
int16_t SetClockMode(int16_t message, int16_t value, char* text, std::size_t size);
// Rebuilds the menu and marks the item of the current list's clock source.
void EnableSequenceMenus();
// The menu item marked by the last EnableSequenceMenus (0 none).
int16_t GetCheckedClockMenuItem();

// Play bar
int PlayBarButtonPress(int16_t code);

// The whole shared record, for tests and the status pages (a copy taken under the lock).
PLAYBAR_CLOCKS GetPlayBarClocks();
// Tests: zero the shared clocks, or set them.
void ResetPlayBarForTests();
void SetPlayBarClocksForTests(const PLAYBAR_CLOCKS& clocks);

}  // namespace orv
