// The lock and layout pop-up of a mix window: it switches the mixes lock (one flag for every mix
// window, kept with the mix screens: GetMixLocked / SetMixLocked), opens the Mixes options window
// for that mix and applies the stored window layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/window/WindowTypes.h"

namespace orv {

// One stored mix window layout: flags 1 set width and height, 2 set x and y; "(-" a separator.
struct MIX_WINDOW_LAYOUT {
    const char* text;
    uint32_t flags;
    int16_t x, y, width, height;
};
const std::vector<MIX_WINDOW_LAYOUT>& GetMixWindowLayouts();

// The pop-up's items in order ("(-" separators), each with whether it is marked.
struct MIX_LOCK_ITEM {
    std::string text;
    bool marked = false;
};
std::vector<MIX_LOCK_ITEM> MixLockMenuItems();
// What choosing item `item` (0-based, as MixLockMenuItems lists them) does for mix window
// `window` on `output`.
void DoMixLockMenuChoice(int16_t output, int32_t window, int32_t item);
// The pop-up at a global point; runs the choice. Main thread.
void DoMixLockMenu(int16_t output, int32_t window, Point at);

// The Mixes options window (288) on the output, for mix `mix`.
void OpenMixEditOptions(int16_t output, int32_t mix);
// The mix the Mixes options window edits: one for every output (0 until one is chosen), so every
// output showing the window shows the same mix. A number outside 0..31 is refused with a log line
// and the edited mix stays. The output record is not used.
struct ONEGLOUTPUT;
void SetCurrentEditMixOptions(ONEGLOUTPUT* output, long mix);
int32_t GetMixEditOptionsMix(int16_t output = 0);

// No mix chosen on any output (tests).
void ResetMixLock();

}  // namespace orv
