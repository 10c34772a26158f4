// The HUD's two tables of rows: the pages that an output's HUD steps through (HUD_PAGE_DEF, by page
// id) and the kinds of HUD window that can open on the outputs (MULTI_HUD_SCREENS, by window id).
// The HUD kit owns both registries and walks them; the libraries that draw pages and windows add
// their rows from their register.cpp.
#pragma once

#include <cstdint>

#include "core/registry.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/WindowTypes.h"

namespace orv {

struct ONEGLOUTPUT;
struct MULTI_HUD_SCREENS;

// A HUD page or window draws over an output, and takes the clicks on its click boxes: the window,
// the output number, the mouse-down event, the click id, the box's two values and its rectangle.
using HudDrawFunction = void (*)(ONEGLOUTPUT* output);
using HudClickFunction = void (*)(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId,
                                  long value1, long value2, CGRect* box);

// One row of the page table.
struct HUD_PAGE_DEF {
    HudDrawFunction draw = nullptr;
    HudClickFunction click = nullptr;
    int32_t kind = 0;  // placement rule of the page's window
    int16_t width = 0, height = 0;
    uint32_t flags = 0;  // bit 0: disabled (page stepping skips it)
    const char* title = "";
};
constexpr uint32_t kHudPageDisabled = 0x1;

// One kind of HUD window (what the window table holds before any output shows it).
struct MULTI_HUD_SCREENS {
    HudDrawFunction draw = nullptr;
    HudClickFunction click = nullptr;
    int32_t kind = 0;  // placement rule, 1 to 8
    int16_t width = 0, height = 0;
    uint32_t flags = 0;
    const char* title = "";
    int16_t priority = 0;  // z-order group: a higher one stays above a lower one
    // The window's size on an output, set before it is placed (null: the table's size).
    void (*size)(int16_t output, int16_t* width, int16_t* height) = nullptr;
    // The draw flushes the kit's batch (FlushHudBatch) before every GL call of its own and before
    // calling drawing code that does not: the window manager lets its kit drawing be batched.
    bool batchedDrawing = false;
};

Registry<HUD_PAGE_DEF>& HudPages();
Registry<MULTI_HUD_SCREENS>& HudWindowKinds();

}  // namespace orv
