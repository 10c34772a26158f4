/*
 * Draws list and panel pieces inside a HUD window and passes slider clicks on. Drawing works
 * downwards from the top edge in y-up coordinates, and state is left in the caller's structures: a
 * scroll view carries its current row to the element function, and a panel keeps the heights its
 * sections reported. Clip rectangles are set for an output before the callbacks run and reset
 * after them. The slider is given the address of the view's first item, so a view has to outlive
 * the draw that registered it.
 */
#include "hud/kit/scroll_views.h"

#include <cstdio>

#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/multi_hud.h"

namespace orv {
namespace {

// Truncates toward zero: 12.9 gives 12 and -0.5 gives 0.
int16_t I16(float v) { return static_cast<int16_t>(static_cast<int32_t>(v)); }

// A null output counts as output 0, so the clip calls still get a valid index.
int16_t OutputOf(const ONEGLOUTPUT* o) { return o ? static_cast<int16_t>(o->outputIndex) : 0; }

}  // namespace

void HUDScrollViewDraw(ONEGLOUTPUT* o, GL_SCROLL_VIEW* view, CGRect frame) {
    if (!view) return;
    const int16_t output = OutputOf(o);
    view->frame = frame;
    // Whole rows only: a height of 100 with 15-unit rows gives 6. A row height of 0 gives 0 here
    // and also keeps the loop below from running.
    view->visibleRows =
        view->rowHeight ? static_cast<uint32_t>(frame.height > 0 ? frame.height / static_cast<float>(view->rowHeight) : 0)
                        : 0;
    DrawColouredGLCGRect(0x333319F7, frame);
    view->content = CGRect{frame.x, frame.y, frame.width - static_cast<float>(view->scrollerWidth), frame.height};
    SetSubClipRect(output, &view->content);
    const float top = view->content.y + view->content.height, bottom = view->content.y;
    view->elementY = top;
    const ScrollViewElementFn element = view->element ? view->element : &defaultDrawElement;
    // Row 0 stands for the item before the first and is never drawn; a row is drawn only while its
    // bottom edge lies strictly above the content's bottom edge.
    for (uint32_t k = 0; k <= view->visibleRows && view->rowHeight; ++k) {
        view->elementX = view->content.x;
        // Computed in 64 bits so that neither a first item of 0 minus 1 nor a large item count
        // wraps before the range test.
        const int64_t item = static_cast<int64_t>(view->firstItem) + static_cast<int64_t>(k) - 1;
        view->elementHeight = view->rowHeight;
        if (item >= view->firstItem && item >= 0 && item < static_cast<int64_t>(view->itemCount)) {
            view->currentItem = static_cast<uint32_t>(item);
            element(o, view, kScrollViewDrawElement);
        }
        // Stepping down after the skipped row 0 puts elementY on the bottom edge of the first
        // item. With the top at 100 and 15-unit rows, the first item draws at 85 and the next at
        // 70.
        view->elementY -= static_cast<float>(view->rowHeight);
        if (view->elementY <= bottom) break;
    }
    // The slider strip lies to the right of the content rectangle, so the clip has to go before
    // the slider is drawn.
    ResetSubClipRect(output);
    DrawGLVerticalSlider(0, I16(frame.x + frame.width - static_cast<float>(view->scrollerWidth)), I16(frame.y),
                         static_cast<int16_t>(view->scrollerWidth), I16(frame.height), 0,
                         static_cast<int16_t>(view->itemCount), static_cast<int16_t>(view->visibleRows),
                         &view->firstItem, static_cast<uint32_t>(output), kClickIDScrollView, 0, 0);
}

void defaultDrawElement(ONEGLOUTPUT*, GL_SCROLL_VIEW* view, int32_t message) {
    if (!view || message != kScrollViewDrawElement) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(view->currentItem));
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextSunken, 0x000000FF, 0x39F933FF, 0, text,
                                           I16(view->elementX), I16(view->elementY), I16(view->content.width),
                                           static_cast<int16_t>(view->rowHeight), 0, 0, 0);
}

// The position comes from the output's stored last click, not from the event.
void HUDClickScrollView(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickID, long value1, long value2,
                        CGRect* box) {
    if (output < 0 || output >= kMultiHudOutputs) return;
    float x = 0, y = 0;
    GetMultiHUDLastClick(output, &x, &y);
    HUDClickInGLScroller(output, static_cast<int32_t>(clickID), static_cast<int32_t>(value1),
                         static_cast<int32_t>(value2), box, x, y);
}

void HUDScrollingPanel(ONEGLOUTPUT* o, SCROLLING_PANEL_DEF* panel, CGRect* rect) {
    if (!panel || !rect) return;
    const int16_t output = OutputOf(o);
    SetSubClipRect(output, rect);
    SetGLClickBoxClip(rect);
    // Called before the sections draw, so a scroller that reads totalHeight sees the previous
    // draw's sum.
    const int32_t offset = panel->scroller ? panel->scroller(o, panel, 0, 0) : 0;
    // Starts 10 below the top edge; a positive offset moves the sections up. With y 0, height 200
    // and offset 0 the first section starts at 190, and if it reports 50 the next starts at 140.
    CGRect cursor{rect->x, rect->y + rect->height - 10 + static_cast<float>(offset), rect->width, rect->height};
    int32_t total = 0;
    for (uint32_t i = 0; i < panel->sectionCount && panel->sections; ++i) {
        SCROLLING_PANEL_SECTION& s = panel->sections[i];
        // A skipped section takes no space and keeps its old height.
        if (!s.draw) continue;
        // Each section is handed the height the one before it reported (the rectangle's for the
        // first); every section writes its own.
        s.draw(o, &cursor, s.user, s.extra);
        // The fraction is dropped before the cursor moves, so a reported 20.5 advances it by 20.
        s.height = static_cast<int32_t>(cursor.height);
        total += s.height;
        cursor.y -= static_cast<float>(s.height);
        panel->totalHeight = total;
    }
    ResetSubClipRect(output);
    ResetGLClickBoxClip();
}

void DrawLabeledValueEntry(const LABELED_VALUE_ENTRY* e, uint32_t state, int16_t x, int16_t y) {
    if (!e) return;
    const auto w = static_cast<int16_t>(e->width), h = static_cast<int16_t>(e->height);
    const auto font = static_cast<int16_t>(e->font);
    switch (e->kind) {
        case kLabeledEntryValueBox: {
            DrawColouredGLTextUsingTextureClickBox(font, kGLTextFill | kGLTextOutline, 0x000000FF, 0x384791D8,
                                                   0x757A4FFF, e->label, x, y, w, h, e->clickID, e->value1,
                                                   e->value2);
            // Only bit 0 counts here, so a state of 2 leaves the box unlit, while the toggle below
            // takes the same 2 as on.
            const bool lit = (state & 1) != 0;
            // Drawn after the caption, which spans the full width, so it covers the caption's
            // right part: width 200 and split 120 put an 80-wide box at x + 120. Both carry the
            // same click id and values.
            DrawColouredGLTextUsingTextureClickBox(font, kGLTextFill, lit ? 0x191926E5 : 0x30FF14FF,
                                                   lit ? 0x30FF14FF : 0x56AA266B, 0, e->value,
                                                   static_cast<int16_t>(x + e->split), y,
                                                   static_cast<int16_t>(e->width - e->split), h, e->clickID,
                                                   e->value1, e->value2);
            break;
        }
        case kLabeledEntryToggle: {
            DrawColouredGLTextUsingTextureClickBox(font, kGLTextFill | kGLTextOutline, 0x000000FF, 0x384791BF,
                                                   0x757A4FFF, e->label, x, y, w, h, e->clickID, e->value1,
                                                   e->value2);
            const bool on = (state & 0xFF) != 0;
            // Here split is measured from the right edge: width 200 and split 30 put the image at
            // x + 170.
            DrawTexturedGLRectWithClickBox(on ? kImageFlagLowerHalf : kImageFlagUpperHalf, 62,
                                           static_cast<int16_t>(x + e->width - e->split),
                                           static_cast<int16_t>(y + 1), static_cast<int16_t>(e->split), h,
                                           0xFFFFFFCC, e->clickID, e->value1, e->value2);
            break;
        }
        default: break;
    }
}

}  // namespace orv
