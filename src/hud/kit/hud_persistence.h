// The HUD windows' places, sizes and visibility per output, the Layers page's shown layers and the
// pages' per-output settings: saved into the settings preferences and loaded back (falling back to
// the older per-row keys, then to the older 100-byte window blocks), after which the window list
// is rebuilt. Main thread, from the output device's settings messages.
#pragma once

#include <array>
#include <cstdint>

#include "core/seam.h"

namespace orv {

constexpr int32_t kHudPageSettingCount = 18;

// Per output: the Layers page's shown-layer flags and the pages' settings, in the order of their
// keys ("HUD/multiHUD_whichLibrariesHUD" to "HUD/layersInRow").
struct HUD_OUTPUT_SETTINGS {
    std::array<uint8_t, 32> shownLayers{};
    std::array<int32_t, kHudPageSettingCount> pages{};
};
HUD_OUTPUT_SETTINGS& GetHudOutputSettings(int16_t output);
// The index of a page setting by its key, -1 for none.
int32_t HudPageSettingIndex(const char* key);

// The statistics window's graph and test choices (the statistics pages fill them) and the inputs
// window's chosen tab (the control inputs fill them), saved and loaded with the window settings.
struct HudStatsPrefsSeam : SeamTable {
    HudStatsPrefsSeam() : SeamTable("HudStatsPrefs", Subsystem::HudKit) {}
    SeamFn<void()> SavePerformanceGraphs{this, "SavePerformanceGraphs"};
    SeamFn<void()> LoadPerformanceGraphs{this, "LoadPerformanceGraphs"};
    SeamFn<void()> SaveInputsPrefs{this, "SaveInputsPrefs"};
    SeamFn<int16_t()> LoadInputsPrefs{this, "LoadInputsPrefs"};
};
HudStatsPrefsSeam& HudStatsPrefs();

// 1 loads, 2 and 5 save; other messages do nothing. Answers 0.
int16_t MultiHUDPersistentPrefs(int16_t message);

// The 100-byte block of older versions for a window: visible at byte 0, big-endian x, y, width and
// height at 10, 12, 14 and 16.
std::array<uint8_t, 100> MakeHudWindowBlock(uint8_t visible, int16_t x, int16_t y, int16_t w, int16_t h);

}  // namespace orv
