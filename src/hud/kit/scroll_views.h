// Three small building blocks of HUD pages: a scroll view of equal rows with a vertical slider, a
// scrolling panel that stacks sections of differing height under a clip, and a labelled value
// entry (a caption with a value box or an on/off toggle).
//
// Drawing runs on the render task with a HUD window's projection set up (one unit to one pixel,
// origin bottom left). A view's first item is moved by its slider on the main thread through the
// value pointer the slider registers.
#pragma once

#include <cstdint>

#include "hud/kit/hud_tables.h"
#include "shell/window/GenDrawing.h"

namespace orv {

struct ONEGLOUTPUT;
struct GL_SCROLL_VIEW;

// Element messages: 100 draws the current item.
constexpr int32_t kScrollViewDrawElement = 100;
// The click id of every scroll view's slider.
constexpr int32_t kClickIDScrollView = 29713;

using ScrollViewElementFn = void (*)(ONEGLOUTPUT* output, GL_SCROLL_VIEW* view, int32_t message);

struct GL_SCROLL_VIEW {
    uint32_t owner[3] = {};
    uint32_t rowHeight = 15;
    uint32_t scrollerWidth = 16;
    const void* userTable = nullptr;  // the owner's element table, not read here
    uint32_t userCount = 0;
    uint32_t itemCount = 0;
    ScrollViewElementFn element = nullptr;  // null: the default element
    int32_t firstItem = 0;                  // first visible item, moved by the slider
    uint32_t reserved = 0;
    uint32_t visibleRows = 0;  // set by each draw
    CGRect frame;              // set by each draw
    CGRect content;            // frame without the slider strip, set by each draw
    float elementX = 0, elementY = 0;  // bottom left of the row being drawn
    uint32_t currentItem = 0;
    uint32_t elementHeight = 0;
    int32_t ownerValue = 0;  // for the element function (the local layer view keeps its layer here)
};

void HUDScrollViewDraw(ONEGLOUTPUT* output, GL_SCROLL_VIEW* view, CGRect frame);
void defaultDrawElement(ONEGLOUTPUT* output, GL_SCROLL_VIEW* view, int32_t message);
// A click on a scroll view's slider: handed to the scroller click tracker; the window is unused.
void HUDClickScrollView(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long value1,
                        long value2, CGRect* box);

struct SCROLLING_PANEL_DEF;
// A section draws downwards from the cursor's y and writes the height it used into the cursor's
// height.
using ScrollingSectionFn = void (*)(ONEGLOUTPUT* output, CGRect* cursor, int32_t user, int32_t extra);
using ScrollingOffsetFn = int32_t (*)(ONEGLOUTPUT* output, SCROLLING_PANEL_DEF* panel, int32_t, int32_t);

struct SCROLLING_PANEL_SECTION {
    int32_t reserved[2] = {};
    ScrollingSectionFn draw = nullptr;
    int32_t user = 0, extra = 0;
    int32_t height = 0;  // written by each draw
};

struct SCROLLING_PANEL_DEF {
    SCROLLING_PANEL_SECTION* sections = nullptr;
    uint32_t sectionCount = 0;
    ScrollingOffsetFn scroller = nullptr;  // the scroll offset, or null for none
    int32_t totalHeight = 0;               // written by each draw
};

// Draws the panel's sections in the rectangle (window-local), drawing and click boxes clipped to it.
void HUDScrollingPanel(ONEGLOUTPUT* output, SCROLLING_PANEL_DEF* panel, CGRect* rect);

constexpr int32_t kLabeledEntryValueBox = 1, kLabeledEntryToggle = 2;

struct LABELED_VALUE_ENTRY {
    const char* key = nullptr;  // the setting's slash-path name
    int32_t kind = 0;           // 1 value box, 2 on/off toggle; other kinds draw nothing
    int32_t reserved1 = 0;
    int32_t width = 0, height = 0;
    int32_t split = 0;  // kind 1: the value box's offset from the left; kind 2: the toggle's width
    int32_t reserved2[2] = {};
    int32_t font = 91;
    int32_t reserved3[2] = {};
    char label[256] = {};
    uint8_t reserved4[16] = {};
    char value[256] = {};
    int32_t clickID = 0, value1 = 0, value2 = 0;
};

// State bit 0 highlights a value box; for a toggle the low byte not 0 means on.
void DrawLabeledValueEntry(const LABELED_VALUE_ENTRY* entry, uint32_t state, int16_t x, int16_t y);

}  // namespace orv
