/*
 * Turns what the HUD draws into things that can be clicked, and carries out clicks on its sliders.
 * A frame runs from InitClickBoxDraw through the added boxes to EndClickBoxDraw, which copies the
 * building set into the finished set that SearchCurrentClickBoxes reads under the output's lock.
 * The slider functions also draw themselves and register their range, scale and value pointer in
 * the scroller table, where HUDClickInGLScroller looks them up by owner and click id. While a
 * button is held, that handler writes the value directly, and the drawing code reads the same
 * value and the pressed part. The sub clip functions at the end change the OpenGL viewport and
 * projection, not the click clip.
 */
#include "hud/kit/click_boxes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/logs.h"
#include "core/util.h"
#include "hud/kit/gl_drawing.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"

namespace orv {
namespace {

// The building sets belong to the render task; the finished sets are copied in and searched under
// their output's lock.
struct CLICK_SCREEN {
    GL_CLICK_BOX_SET building;
    // Its valid length is finishedCount; the publishing step does not set count here.
    GL_CLICK_BOX_SET finished;
    // Guards the finished set alone; the building set is used without a lock because a single task
    // owns it.
    std::mutex finishedLock;
};
// The drawing output and the clip are shared by all outputs, so frames of two outputs must be
// built one after the other, not interleaved.
struct CLICK_STATE {
    std::array<CLICK_SCREEN, MAX_CLICK_SCREENS> screens;
    int16_t currentDrawingGLScreen = -1;  // -1: a refused output; boxes go nowhere
    CGRect clickBoxClipRect;
    bool clickBoxClipActive = false;
};
// Built on the first call, whichever thread makes it; C++ runs the initialiser of a local static
// once even when threads race. The sets hold 15000 boxes each, so they live on the heap.
CLICK_STATE& State() {
    static const std::unique_ptr<CLICK_STATE> state = std::make_unique<CLICK_STATE>();
    return *state;
}

bool ValidOutput(int16_t output, const char* call) {
    if (output >= 0 && output < MAX_CLICK_SCREENS) return true;
    printToLog(kLogWrite, kLogStartup, 0, 0, "HUD: %s refused output %d (click boxes exist for outputs 0 to 3)", call,
               output);
    return false;
}

// The rectangle with its width and height made positive.
CGRect Normalised(const CGRect& r) {
    CGRect n = r;
    // The origin moves by the negative size first, while that size is still known: y 50 with
    // height -20 becomes y 30 with height 20.
    if (n.width < 0) n.x += n.width, n.width = -n.width;
    if (n.height < 0) n.y += n.height, n.height = -n.height;
    return n;
}

// Both rectangles are copied before the result is written, so `out` may be one of the inputs, as
// in AddCGRectGLClickBox. For {10, 10, 20, 20} and {25, 0, 10, 50} the result is {25, 10, 5, 20}.
// Rectangles that merely touch count as intersecting and give a width or height of 0.
bool Intersect(const CGRect& a0, const CGRect& b0, CGRect* out) {
    const CGRect a = Normalised(a0), b = Normalised(b0);
    const float left = std::max(a.x, b.x), right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::max(a.y, b.y), top = std::min(a.y + a.height, b.y + b.height);
    if (right < left || top < bottom) return false;
    *out = CGRect{left, bottom, right - left, top - bottom};
    return true;
}

bool ContainsPoint(const CGRect& r0, float x, float y) {
    const CGRect r = Normalised(r0);
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// One lock covers the table and the pressed scroller for all outputs. Callers copy what they need
// and let go of it, so a long drag does not hold up drawing.
struct SCROLLERS {
    std::mutex lock;
    std::array<GL_SCROLLER, kMaxGLScrollers> slots{};
    GL_SCROLLER current;  // theCurrentScroller
};
SCROLLERS& Scrollers() {
    static SCROLLERS scrollers;
    return scrollers;
}

// Read and written without a lock.
std::array<HUD_DRAW_STATE, MAX_CLICK_SCREENS> gHudDrawStates;

}  // namespace

// ---- Click boxes -----------------------------------------------------------------------------

void InitClickBoxDraw(int16_t output) {
    CLICK_STATE& s = State();
    if (!ValidOutput(output, "InitClickBoxDraw")) {
        // Without this, boxes of the refused output would land in the set of the output drawn
        // before it.
        s.currentDrawingGLScreen = -1;
        return;
    }
    s.currentDrawingGLScreen = output;
    // Only the count is reset. The owner key stays from the previous frame, so the key has to be
    // set before the first box of a window is added.
    s.screens[static_cast<size_t>(output)].building.count = 0;
}

// Sets the key stamped on later boxes of `output`; it does not make that output the current one,
// which InitClickBoxDraw does.
void SetDrawingScreenClickBoxDraw(int16_t output, uint32_t ownerKey) {
    if (!ValidOutput(output, "SetDrawingScreenClickBoxDraw")) return;
    State().screens[static_cast<size_t>(output)].building.currentOwnerKey = ownerKey;
}

void AddCGRectGLClickBox(const CGRect* rect, int32_t clickID, int32_t value1, int32_t value2) {
    CLICK_STATE& s = State();
    if (clickID == 0 || !rect || s.currentDrawingGLScreen < 0) return;
    GL_CLICK_BOX_SET& set = s.screens[static_cast<size_t>(s.currentDrawingGLScreen)].building;
    if (set.count >= kMaxClickBoxes) return;
    CGRect r = *rect;
    if (s.clickBoxClipActive && !Intersect(r, s.clickBoxClipRect, &r)) return;
    // Tested after clipping, because a box that only touches the clip's edge comes back from
    // Intersect with no area. Negative sizes pass and are stored as they are; the search
    // normalises them.
    if (r.width == 0 || r.height == 0) return;
    set.boxes[static_cast<size_t>(set.count)] = GL_CLICK_BOX{set.currentOwnerKey, r, clickID, value1, value2};
    ++set.count;
}

// Leaves the output current, so boxes added after this call still enter the building set but are
// dropped by the next InitClickBoxDraw unless published again.
void EndClickBoxDraw(int16_t output) {
    if (!ValidOutput(output, "EndClickBoxDraw")) return;
    CLICK_SCREEN& screen = State().screens[static_cast<size_t>(output)];
    screen.building.finishedCount = screen.building.count;
    std::lock_guard<std::mutex> lock(screen.finishedLock);
    // Copies only the boxes in use. Older entries beyond them stay in the finished set, which is
    // why its count must change under the same lock.
    std::copy_n(screen.building.boxes.begin(), screen.building.count, screen.finished.boxes.begin());
    screen.finished.finishedCount = screen.building.count;
}

bool SearchCurrentClickBoxes(int16_t output, uint32_t ownerKey, Point point, int32_t* clickID, int32_t* value1,
                             int32_t* value2, CGRect* rect) {
    if (!ValidOutput(output, "SearchCurrentClickBoxes")) return false;
    CLICK_SCREEN& screen = State().screens[static_cast<size_t>(output)];
    const float x = point.h, y = point.v;
    std::lock_guard<std::mutex> lock(screen.finishedLock);
    // Runs from the last box to the first, so what was drawn on top wins: a slider's thumb is
    // found before the track beneath it.
    for (int32_t i = screen.finished.finishedCount - 1; i >= 0; --i) {
        const GL_CLICK_BOX& box = screen.finished.boxes[static_cast<size_t>(i)];
        if (box.ownerKey != ownerKey || !ContainsPoint(box.rect, x, y)) continue;
        if (clickID) *clickID = box.clickID;
        if (value1) *value1 = box.value1;
        if (value2) *value2 = box.value2;
        if (rect) *rect = box.rect;
        return true;
    }
    return false;
}

int32_t GetMaxClickBoxCount() { return kMaxClickBoxes; }

int32_t GetBuildingClickBoxCount(int16_t output) {
    // Checks the range itself instead of calling ValidOutput, so asking about an invalid output
    // gives 0 without a log line.
    if (output < 0 || output >= MAX_CLICK_SCREENS) return 0;
    return State().screens[static_cast<size_t>(output)].building.count;
}

// Replaces the previous clip; clips do not nest. A null pointer leaves the current clip and its
// active state alone.
void SetGLClickBoxClip(const CGRect* clip) {
    if (!clip) return;
    State().clickBoxClipRect = *clip;
    State().clickBoxClipActive = true;
}

void ResetGLClickBoxClip() { State().clickBoxClipActive = false; }

// ---- Scrollers -------------------------------------------------------------------------------

void PutScrollerInScrollerArrayForClick(uint32_t ownerKey, int32_t clickID, int32_t value1, uint32_t flags,
                                        int32_t minimum, int32_t maximum, int32_t pageSize, int32_t* value,
                                        float scale) {
    SCROLLERS& s = Scrollers();
    std::lock_guard<std::mutex> lock(s.lock);
    GL_SCROLLER* free = nullptr;
    for (GL_SCROLLER& slot : s.slots) {
        // The whole table is searched before a free slot is used; stopping at the first free one
        // could register the same scroller twice. A refresh leaves value1 as first stored.
        if (slot.clickID == clickID && slot.ownerKey == ownerKey && clickID != 0) {
            slot.flags = flags, slot.minimum = minimum, slot.maximum = maximum, slot.pageSize = pageSize;
            slot.value = value, slot.scale = scale;
            return;
        }
        if (!free && slot.clickID == 0) free = &slot;
    }
    // With all 141 slots taken the scroller is not registered: it is still drawn, but
    // HUDClickInGLScroller finds nothing and ignores its clicks.
    if (!free || clickID == 0) return;
    *free = GL_SCROLLER{ownerKey, clickID, value1, 0, value, flags, minimum, maximum, pageSize, 0, scale};
}

// The value 1 argument plays no part in the match. Null outputs are skipped, and on false nothing
// is written.
bool FindScrollerValuesForClick(uint32_t ownerKey, int32_t clickID, int32_t, uint32_t* flags, int32_t* minimum,
                                int32_t* maximum, int32_t* pageSize, float* scale, int32_t** value) {
    if (clickID == 0) return false;
    SCROLLERS& s = Scrollers();
    std::lock_guard<std::mutex> lock(s.lock);
    for (const GL_SCROLLER& slot : s.slots) {
        if (slot.clickID != clickID || slot.ownerKey != ownerKey) continue;
        if (flags) *flags = slot.flags;
        if (minimum) *minimum = slot.minimum;
        if (maximum) *maximum = slot.maximum;
        if (pageSize) *pageSize = slot.pageSize;
        if (scale) *scale = slot.scale;
        if (value) *value = slot.value;
        return true;
    }
    return false;
}

// There is one pressed scroller for the whole HUD, so a new press replaces the previous one. Part
// 0 ends the highlight.
void GLScroller_buttonFlags(uint32_t ownerKey, int32_t clickID, int32_t part) {
    SCROLLERS& s = Scrollers();
    std::lock_guard<std::mutex> lock(s.lock);
    s.current.ownerKey = ownerKey;
    s.current.clickID = clickID;
    s.current.pressedPart = part;
}

bool GLScroller_GetIsPartDown(uint32_t ownerKey, int32_t clickID, int32_t part) {
    SCROLLERS& s = Scrollers();
    std::lock_guard<std::mutex> lock(s.lock);
    // Compares for equality, not bit by bit, although the pressed values are 1, 2 and 4. Part 0 is
    // refused, since it is what a released scroller holds.
    return part != 0 && s.current.pressedPart == part && s.current.ownerKey == ownerKey &&
           s.current.clickID == clickID;
}

void ClearGLScrollers() {
    SCROLLERS& s = Scrollers();
    std::lock_guard<std::mutex> lock(s.lock);
    s.slots.fill(GL_SCROLLER{});
    s.current = GL_SCROLLER{};
}

// Works out the thumb and also corrects the caller's value. With a vertical track of 200, range 0
// to 1000, page 100 and value 300, the length is 0.2 * 100 = 20, the offset 200 * 0.3 = 60 and the
// scale 0.2, so 10 units of pointer travel move the value by 50.
GL_SLIDER_THUMB GetGLSliderThumb(bool vertical, int32_t trackLength, int32_t minimum, int32_t maximum,
                                 int32_t pageSize, int32_t* value) {
    if (*value != 0) *value = LimitClamp(*value, minimum, maximum - pageSize);
    const float T = static_cast<float>(trackLength);
    // Taken in 64 bits because maximum - minimum can exceed 32 bits.
    const int64_t range = static_cast<int64_t>(maximum) - minimum;
    GL_SLIDER_THUMB thumb;
    // Leaves scale at 0, which tells the click handler that there is nothing to drag, and keeps
    // the divisions below away from a zero range.
    if (range - pageSize <= 0 || range <= 0) {
        // Everything fits: the thumb fills the track and the view shows the start.
        thumb.length = T;
        *value = minimum;
        return thumb;
    }
    const float R = static_cast<float>(range);
    const float f = static_cast<float>(*value - static_cast<int64_t>(minimum)) / R;
    const float s = T / R;
    // At least 15 units long, so that the thumb of a very long list can still be grabbed.
    thumb.length = std::max(s * static_cast<float>(pageSize), 15.0f);
    thumb.offset = T * f;
    // The horizontal scale spreads the range - pageSize reachable positions over the travel the
    // thumb has left. With T 200, range 1000 and page 50 the thumb is widened from 10 to 15, and
    // the scale is 185 / 950 instead of 0.2.
    thumb.scale = vertical ? s : (T - thumb.length) / static_cast<float>(range - pageSize);
    return thumb;
}

// Does not return until the button is released. Range and scale are read once at the start, so
// changes made by drawing during the hold do not reach this click. The owner key is the output
// number, so a slider registered under another key is not found.
void HUDClickInGLScroller(int16_t output, int32_t clickID, int32_t value1, int32_t part, const CGRect* box,
                          float clickX, float clickY) {
    uint32_t flags = 0;
    int32_t minimum = 0, maximum = 0, page = 0;
    float scale = 0;
    int32_t* value = nullptr;
    const auto owner = static_cast<uint32_t>(output);
    if (!FindScrollerValuesForClick(owner, clickID, value1, &flags, &minimum, &maximum, &page, &scale, &value) ||
        !value || part == 2 || part == 3 || part < 0 || part > 7)
        return;
    // Saturates to 32 bits before narrowing, so a step or drag past the integer limits ends at a
    // bound instead of wrapping round.
    const auto store = [&](int64_t v) {
        *value = LimitClamp(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)), minimum, maximum - page);
    };
    // A pending mouse-down or mouse-up also ends the hold, and is taken from the queue. This
    // catches a release and new press that fall between two polls, when the button would read as
    // still down.
    const auto released = [] {
        platform::TbEvent e;
        return platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e) ||
               !platform::MouseButtonIsDown();
    };
    if (part == kScrollPartBack || part == kScrollPartForward) {
        const int32_t step = part == kScrollPartBack ? -1 : 1;
        GLScroller_buttonFlags(owner, clickID, part == kScrollPartBack ? kScrollPressedBack : kScrollPressedForward);
        // The first step is immediate; the repeat interval is counted from here.
        store(static_cast<int64_t>(*value) + step);
        uint32_t last = platform::Ticks();
        while (!released()) {
            const uint32_t now = platform::Ticks();
            if (ScrollerRepeatDue(now, last)) store(static_cast<int64_t>(*value) + step), last = now;
        }
    } else {
        GLScroller_buttonFlags(owner, clickID, kScrollPressedThumb);
        if (scale != 0 && box && (part == kScrollPartVTrack || part == kScrollPartHTrack)) {
            if (part == kScrollPartVTrack)
                store(static_cast<int64_t>((flags & 1) ? (clickY - box->y + box->height) / scale
                                                       : (box->y + box->height - clickY) / scale));
            else
                store(minimum + static_cast<int64_t>((clickX - box->x) / scale));
        }
        // Taken after any jump to the track position, so the drag goes on from the new value.
        const int32_t v0 = *value;
        const platform::TbPoint start = platform::MouseGlobal();
        while (!released()) {
            // With scale 0 the loop only waits for the release, and the division below is never
            // reached.
            if (scale == 0) continue;
            const platform::TbPoint m = platform::MouseGlobal();
            const bool vertical = part == kScrollPartVThumb || part == kScrollPartVTrack;
            // Global coordinates grow downwards.
            const double d = vertical ? ((flags & 1) ? start.v - m.v : m.v - start.v) : m.h - start.h;
            // Computed from the start of the drag each time, so rounding does not add up and
            // moving the pointer back restores the value. With scale 0.2 and 10 units of movement,
            // v0 changes by 50.
            store(v0 + static_cast<int64_t>(d / scale));
        }
    }
    GLScroller_buttonFlags(owner, clickID, 0);
}

namespace {
constexpr uint32_t kSliderOutline = 0x33B27FCC, kArrowLit = 0x66CC7FFF, kArrowTint = 0x33B27FE5;
constexpr uint32_t kThumbLit = 0x4CB2CCCC, kThumbColour = 0x3399CC7F;
constexpr int16_t kImageArrowUp = 37, kImageArrowDown = 38, kImageArrowLeft = 39, kImageArrowRight = 40;

// `part` is one of the kScrollPressed values, not the kScrollPart number stored in the click box.
uint32_t ArrowTint(uint32_t owner, int32_t clickID, int32_t part) {
    return GLScroller_GetIsPartDown(owner, clickID, part) ? kArrowLit : kArrowTint;
}
}  // namespace

void DrawGLVerticalSlider(uint32_t flags, int16_t x, int16_t y, int16_t w, int16_t h, int32_t minimum,
                          int32_t maximum, int32_t pageSize, int32_t* value, uint32_t ownerKey, int32_t clickID,
                          int32_t value1, int32_t) {
    if (!value) return;
    DrawColouredGLRectOutline(kSliderOutline, x, y, w, h);
    const int32_t swap = static_cast<int32_t>(flags & 1);
    // The last argument is the step direction: with flag 1 clear the up arrow sends 0 (back) and
    // the down arrow 1 (forward); with it set they change places.
    DrawTexturedGLRectWithClickBox(0, kImageArrowUp, x, static_cast<int16_t>(y + h - 16), 15, 16,
                                   ArrowTint(ownerKey, clickID, kScrollPressedBack), clickID, value1, swap);
    DrawTexturedGLRectWithClickBox(0, kImageArrowDown, x, y, 15, 16,
                                   ArrowTint(ownerKey, clickID, kScrollPressedForward), clickID, value1, 1 - swap);
    // The arrows take 16 units at each end, so a height of 232 leaves a track of 200.
    const CGRect track{static_cast<float>(x), static_cast<float>(y + 16), 15, static_cast<float>(h - 32)};
    AddCGRectGLClickBox(&track, clickID, value1, kScrollPartVTrack);
    const int32_t T = h - 32;
    const GL_SLIDER_THUMB t = GetGLSliderThumb(true, T, minimum, maximum, pageSize, value);
    // With flag 1 the offset counts up from the bottom of the track, otherwise down from its top,
    // using a negative height. For y 0, T 200, offset 60 and length 20 the thumb covers 76 to 96
    // or 136 to 156.
    const CGRect thumb = (flags & 1) ? CGRect{static_cast<float>(x), y + 16 + t.offset, 15, t.length}
                                     : CGRect{static_cast<float>(x), y + 16 + T - t.offset, 15, -t.length};
    DrawColouredGLCGRect(GLScroller_GetIsPartDown(ownerKey, clickID, kScrollPressedThumb) ? kThumbLit : kThumbColour,
                         thumb);
    // Must follow the track's box, or the backward search would report the track and a click on
    // the thumb would jump.
    AddCGRectGLClickBox(&thumb, clickID, value1, kScrollPartVThumb);
    // Done on every draw, so the click handler gets the range and scale of the thumb last drawn.
    PutScrollerInScrollerArrayForClick(ownerKey, clickID, value1, flags, minimum, maximum, pageSize, value, t.scale);
}

// Minimum is at the left; the flags are registered but do not alter the drawing or the direction
// of a drag.
void DrawGLHorizontalSlider(uint32_t flags, int16_t x, int16_t y, int16_t w, int16_t h, int32_t minimum,
                            int32_t maximum, int32_t pageSize, int32_t* value, uint32_t ownerKey, int32_t clickID,
                            int32_t value1, int32_t) {
    if (!value) return;
    DrawColouredGLRectOutline(kSliderOutline, x, y, w, h);
    DrawTexturedGLRectWithClickBox(0, kImageArrowLeft, x, y, 15, 16,
                                   ArrowTint(ownerKey, clickID, kScrollPressedBack), clickID, value1,
                                   kScrollPartBack);
    DrawTexturedGLRectWithClickBox(0, kImageArrowRight, static_cast<int16_t>(x + w - 15), y, 15, 16,
                                   ArrowTint(ownerKey, clickID, kScrollPressedForward), clickID, value1,
                                   kScrollPartForward);
    const CGRect track{static_cast<float>(x + 15), static_cast<float>(y), static_cast<float>(w - 30), 16};
    AddCGRectGLClickBox(&track, clickID, value1, kScrollPartHTrack);
    const GL_SLIDER_THUMB t = GetGLSliderThumb(false, w - 32, minimum, maximum, pageSize, value);
    const CGRect thumb{x + 15 + t.offset, static_cast<float>(y), t.length, 16};
    DrawColouredGLCGRect(GLScroller_GetIsPartDown(ownerKey, clickID, kScrollPressedThumb) ? kThumbLit : kThumbColour,
                         thumb);
    // Added after the track for the same reason as in the vertical slider.
    AddCGRectGLClickBox(&thumb, clickID, value1, kScrollPartHThumb);
    PutScrollerInScrollerArrayForClick(ownerKey, clickID, value1, flags, minimum, maximum, pageSize, value, t.scale);
}

// ---- HUD window boxes and the sub clip ----------------------------------------------------------

HUD_DRAW_STATE& GetHudDrawState(int16_t output) {
    if (output < 0 || output >= MAX_CLICK_SCREENS) output = 0;
    return gHudDrawStates[static_cast<size_t>(output)];
}

void DrawDefaultWindowCloseBox(int16_t output) {
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    // Sits at the top left, as y grows upwards: a window 200 high puts the box at 184 to 198.
    // Value 1 carries the window id.
    DrawTexturedGLRectWithClickBox(0, 44, 2, static_cast<int16_t>(static_cast<int>(s.local.height) - 16), 14, 14,
                                   0xFFFFFFCC, kClickIDWindowClose, static_cast<int32_t>(s.windowID), 0);
}

void DrawDefaultWindowResizeBox(int16_t output) {
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const float w = s.local.width;
    DrawTexturedGLRect(kImageFlagNaturalSize, 34, static_cast<int16_t>(w - 16), 0, 16, 16, 0xFFFFFFFF);
    // Keeps the fractional width that the image position above truncates to whole units.
    const CGRect box{w - 16, 0, 16, 16};
    AddCGRectGLClickBox(&box, kClickIDWindowResize, 0, 0);
}

void SetSubClipRect(int16_t output, const CGRect* rect) {
    if (!rect) return;
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    // Batched drawing has to go out under the old viewport and matrices, or it would appear in the
    // new clip.
    FlushHudBatch();
    glViewport(static_cast<GLint>(s.viewport.x + rect->x), static_cast<GLint>(s.viewport.y + rect->y),
               static_cast<GLsizei>(rect->width), static_cast<GLsizei>(rect->height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Uses the rectangle's own coordinates, so content keeps its place and only what lies outside
    // is cut. With scale 1, viewport x 100 and rect x 20, the GL viewport starts at 120 and a
    // vertex at x 20 still lands there.
    glOrtho(rect->x, rect->x + rect->width, rect->y, rect->y + rect->height, -1, 1);
    glScalef(s.scale, s.scale, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Goes back to the whole window, not to an earlier sub clip, so sub clips cannot be nested.
void ResetSubClipRect(int16_t output) {
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto vx = static_cast<GLint>(s.viewport.x), vy = static_cast<GLint>(s.viewport.y);
    const auto vw = static_cast<GLsizei>(s.viewport.width), vh = static_cast<GLsizei>(s.viewport.height);
    FlushHudBatch();
    glViewport(vx, vy, vw, vh);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, vw, 0, vh, -1, 1);
    glScalef(s.scale, s.scale, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace orv
