// The statistics HUD window ("Stats", window 12): a tab bar over six pages. The Stats tab lists
// the render timers against the frame period and the machine's facts, with the overall figures
// and the profile and log buttons below; the other tabs show a log, the hardware monitor, timer
// graphs, the playback test and one Art-Net input channel over time.
//
// Threads: the pages draw on the render task, the clicks run on the main thread; the page state
// of an output (tab, scroll positions, value mode) is single 32-bit values shared without a lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

struct ONE_TIMER_TYPE {
    const char* name;
    int16_t code;       // a timer number 0 to 145, or an information code 5000 to 5020
    uint16_t flags;     // timer rows: 0x01 value mode, 0x04 bars, 0x08 over-period colour, 0x10 peak, 0x20 splits
    int16_t minOutputs;
    int16_t minLayers;
};
constexpr int32_t kTimerTypeRows = 126;
const std::array<ONE_TIMER_TYPE, kTimerTypeRows>& TimerTypes();
// The label of the last row naming this timer, or null.
const char* TimerTypeName(int32_t timer);

// Per-output page state.
struct STATS_PAGE_STATE {
    int32_t selectedTab = 0;      // 0 to 5
    int32_t statsScroll = 0;      // row index into the timer table
    int32_t hardwareScroll = 0;
    int32_t valueMode = 0;        // 0 last time, 1 average, 2 peak, 3 rate
};
STATS_PAGE_STATE& GetStatsPageState(int16_t output);

// Click ids.
enum : int32_t {
    kClickStatsResetDrops = 2048, kClickStatsValueMode = 2049, kClickStatsFrames = 2050, kClickStatsBeam = 2051,
    kClickStatsInfo = 2052, kClickStatsLog = 2053, kClickStatsProfile = 2054, kClickStatsTab = 2055,
    kClickStatsScroller = 29704, kClickHardwareScroller = 29705
};

void HUDScreenPerformance2(ONEGLOUTPUT* output);
void HUDClickPerformance2(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                          long value2, CGRect* box);
void HUDScreenDrawStats1(ONEGLOUTPUT* output);
// The window's size on an output: wide enough for its six tabs and the graphs.
void SizeStatsWindow(int16_t output, int16_t* width, int16_t* height);

// Whether command, shift, option or control is held (the Stats tab shows its extra rows then).
bool StatsModifierHeld();
// Tests: the modifier state the page reads (-1: the real keyboard's).
void SetStatsModifierOverride(int32_t held);

// The text the Stats tab shows for an information row (codes 5000..5020).
void StatsInformationText(int16_t code, char* text, size_t size);

// Every output's page state and the cached texts back to their start (tests).
void ResetStatsPages();

}  // namespace orv
