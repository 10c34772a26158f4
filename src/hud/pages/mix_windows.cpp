/*
 * Draws the mix windows of the HUD, one for each of the 32 mixes, and handles the clicks made in
 * them and in the windows that share their click function. Each draw renders the mix by its screen
 * type under saved GL and output state, records the centre of the window's viewport, then lays the
 * editing controls over it while the mixes are unlocked. Those controls register click boxes whose
 * ids come back to HUDClickMixes, which passes them through a range table to a handler. Drags run
 * modally there, following the mouse until release and writing offsets and sizes to the pixel map,
 * which the next draw reads back. The pixel-mix switch and the stored centres are atomics because
 * drawing and clicking run on different threads.
 */
#include "hud/pages/mix_windows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/mix_lock.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/scroll_views.h"
#include "hud/pages/layer_preview.h"
#include "hud/pages/mix_options.h"
#include "hud/pages/page_seams.h"
#include "layers/draw_contents.h"
#include "models/exactmap/exactmap.h"
#include "models/exactmap/exactmap_editor.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_screens.h"
#include "outputs/model_sphere_screens.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/DialogItems.h"

namespace orv {
namespace {

constexpr int32_t kMixes = 32;

std::atomic<uint8_t> showDotlineMixArea{0};
// Centre of the viewport in which each mix was last drawn, so a mix that has not been drawn since
// the last reset reads 0,0.
std::array<std::atomic<int16_t>, kMixes> x_DotmuraCentre{}, y_DotmuraCentre{};

// Indexed by the background colour number. Entry 0 matches the draw function's test that paints no
// background for 0.
constexpr std::array<const char*, 9> bgColour_s = {"Transparent", "Black", "Red",     "Green", "Blue",
                                                   "White",       "Cyan",  "Magenta", "Yellow"};
// Pixel mixes past the sixth repeat the table.
constexpr std::array<uint32_t, 6> pixelMixColourTable = {0x334CE533, 0x4CE53333, 0xE7FD3333,
                                                         0xCCE53333, 0x4CCCE533, 0xE54CCC33};

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }
// Clamps before the cast, because converting a float outside the 16-bit range is undefined;
// fractions are cut toward zero, so 301.9 gives 301.
int16_t I16(float v) { return static_cast<int16_t>(std::clamp<float>(v, INT16_MIN, INT16_MAX)); }
bool Locked() { return GetMixLocked() != 0; }

// Follows the mouse from the press until the button is released; `step` gets the motion so far.
template <typename Step>
void TrackMouse(Step step) {
    // Steps receive the whole motion since this point, not the change since the last call, so a
    // step must add it to values read before tracking began. Adding it to the current value would
    // count the motion again on each pass.
    const platform::TbPoint start = platform::MouseGlobal();
    while (platform::MouseButtonIsDown()) {
        const platform::TbPoint m = platform::MouseGlobal();
        step(m.h - start.h, m.v - start.v);
        platform::TbEvent e;
        // A release gives one last step at the place where the button came up, which may lie past
        // the last polled position. A new press also ends the drag, without a step.
        if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) {
            if (e.what == platform::kEvMouseUp) step(e.where.h - start.h, e.where.v - start.v);
            return;
        }
    }
    // The button can come up between two polls, ending the loop with the release still queued.
    // Taking it here applies the final position and keeps the event from reaching later code.
    platform::TbEvent e;
    if (platform::TakePendingEvent(1u << platform::kEvMouseUp, e)) step(e.where.h - start.h, e.where.v - start.v);
}

void DoMultiHUDPixMixDrag(int16_t pixelMix) {
    int16_t sx = 0, sy = 0, w = 0, h = 0;
    // The start offsets are read once, since the motion is measured from the press.
    HudPagesPixelMap().GetOffsetsFromImageCentre(pixelMix, &sx, &sy, &w, &h);
    TrackMouse([&](int32_t dx, int32_t dy) {
        int16_t x = 0, y = 0;
        PixMixDragOffsets(sx, sy, dx, dy, &x, &y);
        HudPagesPixelMap().SetOffsetsFromImageCentre(pixelMix, x, y, 0, 0);
    });
}

void DoMultiHUDPixMixResize(int16_t pixelMix) {
    int16_t x = 0, y = 0, sw = 0, sh = 0;
    HudPagesPixelMap().GetOffsetsFromImageCentre(pixelMix, &x, &y, &sw, &sh);
    int32_t maxW = 0, maxH = 0;
    // The size limit is taken once at the press and holds for the whole drag.
    HudPagesPixelMap().GetLargestPixelMixReadSize(&maxW, &maxH);
    TrackMouse([&](int32_t dx, int32_t dy) {
        int16_t w = 0, h = 0;
        PixMixResizeSize(sw, sh, dx, dy, maxW, maxH, &w, &h);
        // The offset goes back unchanged, so the area keeps its centre and grows on both sides: 20
        // pixels to the right widens it by 20 but moves the right edge by 10.
        HudPagesPixelMap().SetOffsetsFromImageCentre(pixelMix, x, y, w, h);
    });
}

// A mix screen editor's drag: begun at the press, moved with the mouse, ended at the release.
void ForwardScreenDrag(int32_t clickID, int16_t mix, int32_t value, bool bezier) {
    const platform::TbPoint p = platform::MouseGlobal();
    const bool begun = bezier ? BeginBezierDrag(clickID, mix, value, p.h, p.v) : BeginKelmarDrag(clickID, mix, p.h, p.v);
    // A refused begin leaves nothing to move or end, so the matching end call is skipped too.
    if (!begun) return;
    // The editors take global positions, so the motion is added back onto the press point.
    TrackMouse([&](int32_t dx, int32_t dy) {
        if (bezier) MoveBezierDrag(p.h + dx, p.v + dy);
        else MoveKelmarDrag(p.h + dx, p.v + dy);
    });
    if (bezier) EndBezierDrag();
    else EndKelmarDrag();
}

// Draws mix m by its screen type into the window's viewport: the screen drawings lay the mix
// out over the output's buffer rectangle, which is the window's while they draw.
void DrawMixByType(ONEGLOUTPUT* o, ONE_KELMAR_SCREEN* s, int16_t m, const CGRect& vp) {
    const int32_t type = s->drawMixCompositedLayersMode.load();
    // These four fields of the output are borrowed for the drawing and put back after the switch.
    // A new case must leave by break, since a return would keep the window's rectangle in the
    // output.
    const int32_t savedMode = o->drawMode.load();
    const uint8_t savedPreview = o->previewFlag.load();
    const ORV_BUFFER_RECT savedBuffer = o->bufferRect;
    const ORV_VIEWPORT savedViewport = o->viewport;
    o->bufferRect = ORV_BUFFER_RECT{static_cast<int32_t>(vp.x), static_cast<int32_t>(vp.y),
                                    static_cast<int32_t>(vp.width), static_cast<int32_t>(vp.height)};
    o->viewport = ORV_VIEWPORT{vp.x, vp.y, vp.width, vp.height};
    switch (type) {
        case kMixTypeKeystone:
        case kMixTypeLockedToCorners: DrawOneScreenForMixWindow(o, s, m); break;
        case kMixTypeCurved: DrawOneBezierScreenForMixWindow(o, s, m); break;
        case kMixTypeModel: DrawOneModelScreenForMixWindow(o, s, m); break;
        case kMixTypeExactMap: DrawOneExactMapScreenForMixWindow(static_cast<int16_t>(o->outputIndex), m, s); break;
        case kMixTypeSphere: DrawOneSphereScreenForMixWindow(o, s, m); break;
        // Types 0 and 1 draw the composited layers of this mix, while 30 and above draw a preview
        // chosen by the type number. A type not listed in the switch draws nothing.
        case 0: case 1: case 30: case 31: case 40: case 50:
            o->drawMode = 9;
            o->previewFlag = 1;
            if (type >= 30) glContextDrawNLayerPreview(o, type, 1, 0);
            else glContextDrawCompositedLayers(m, o);
            break;
        default: break;
    }
    o->drawMode = savedMode;
    o->previewFlag = savedPreview;
    o->bufferRect = savedBuffer;
    o->viewport = savedViewport;
}

}  // namespace

bool GetShowPixelmixArea() { return showDotlineMixArea.load() != 0; }
void HUDMixScreenToggleDotlineMixArea() { showDotlineMixArea = showDotlineMixArea.load() ? 0 : 1; }

// A mix outside 0 to 31 leaves x and y untouched, so callers must set them beforehand.
void GetDotmuraCompositedCentre(int16_t mix, int32_t* x, int32_t* y) {
    if (mix < 0 || mix >= kMixes) return;
    if (x) *x = x_DotmuraCentre[static_cast<size_t>(mix)].load();
    if (y) *y = y_DotmuraCentre[static_cast<size_t>(mix)].load();
}

// The position returned is the centre of the area, not a corner. With a stored centre of 160,120
// and an offset of 20,-10 it gives 180,110.
void GetMixWindowPixelMixArea(int16_t pixelMix, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    int16_t ox = 0, oy = 0, w = 0, h = 0;
    HudPagesPixelMap().GetOffsetsFromImageCentre(pixelMix, &ox, &oy, &w, &h);
    int32_t cx = 0, cy = 0;
    GetDotmuraCompositedCentre(pixelMix, &cx, &cy);
    if (x) *x = cx + ox;
    if (y) *y = cy + oy;
    if (width) *width = w;
    if (height) *height = h;
}

// The bounds test keeps an index outside 0 to 8 from reaching the table.
const char* GetMixBGColourString(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(bgColour_s.size()) ? bgColour_s[static_cast<size_t>(index)] : "";
}

// Mouse coordinates grow downwards and the offsets upwards, hence the minus on y: from 100, a move
// 30 down gives 70. Both are held in -500 to 500, so a move of 600 from 0 stops at 500.
void PixMixDragOffsets(int16_t startX, int16_t startY, int32_t dx, int32_t dy, int16_t* x, int16_t* y) {
    if (x) *x = static_cast<int16_t>(std::clamp(startX + dx, -500, 500));
    if (y) *y = static_cast<int16_t>(std::clamp(startY - dy, -500, 500));
}

void PixMixResizeSize(int16_t startW, int16_t startH, int32_t dx, int32_t dy, int32_t maxW, int32_t maxH, int16_t* w,
                      int16_t* h) {
    // The inner clamp keeps the upper limit at 10 or more, since std::clamp needs its bounds in
    // order, and at 32767 or less so the cast fits. A limit of 0 therefore gives a width of 10,
    // and a start of 100 dragged 95 to the left also stops at 10.
    if (w) *w = static_cast<int16_t>(std::clamp(startW + dx, 10, std::clamp(maxW, 10, 32767)));
    if (h) *h = static_cast<int16_t>(std::clamp(startH + dy, 10, std::clamp(maxH, 10, 32767)));
}

void ResetMixWindows() {
    showDotlineMixArea = 0;
    for (auto& c : x_DotmuraCentre) c = 0;
    for (auto& c : y_DotmuraCentre) c = 0;
}

void glContextDotmuraDrawCompositedLayers(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const auto windowID = static_cast<int32_t>(ds.windowID);
    // The window id carries the mix: ids count up from kHudIDFirstMix, and the result is checked
    // against the 32 mixes before it is used as an index.
    const int32_t mixNumber = windowID - kHudIDFirstMix;
    const float W = ds.local.width, H = ds.local.height;
    // Windows past the 32 mixes have no mix behind them: their frame only.
    ONE_KELMAR_SCREEN* s = mixNumber >= 0 && mixNumber < kMixes ? GetKelmarScreen(static_cast<int16_t>(mixNumber))
                                                                : nullptr;
    if (!s) return;
    const auto m = static_cast<int16_t>(mixNumber);
    const bool active = HudPagesPixelMap().GetIsDotlineMixActive(m);
    const bool positionLocked = GetMixPositionLock(m) != 0;
    bool editing = false, controls = false;
    if (!Locked()) {
        // The toolbox keeps the held modifier keys for the main thread only; the render task
        // draws the controls whenever the mixes are unlocked.
        controls = true;
        // A mix with its position locked gets no drag box over its whole area, though its other
        // controls are still drawn.
        if (!positionLocked) {
            const CGRect all{0, 0, W, H};
            AddCGRectGLClickBox(&all, kClickIDWindowDrag, windowID, 0);
        }
        editing = true;
    }
    const int32_t bg = s->drawMixBGColour.load();
    if (bg != 0) DrawColouredGLRect(GetMixBackgroundColour(static_cast<int16_t>(bg)), 0, 0, W - 1, H - 1);
    // Set before DrawMixByType, so the screen drawing sees the lock state of this frame.
    if (Locked()) s->flags &= ~kMixFlagShowOutline;
    else s->flags |= kMixFlagShowOutline;
    const CGRect vp = ds.viewport;
    // The screen drawings (the model editor's above all) change state the window's own drawing
    // relies on: everything they touch is put back.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // glPushAttrib saves the matrix mode but not the matrices themselves, so each stack is pushed
    // separately.
    for (const GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(mode);
        glPushMatrix();
    }
    DrawMixByType(o, s, m, vp);
    // Must run before glPopAttrib, which brings back the earlier matrix mode. Each push above
    // needs its pop here, or the stacks would fill up over successive draws.
    for (const GLenum mode : {GL_TEXTURE, GL_MODELVIEW, GL_PROJECTION}) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    glPopClientAttrib();
    glPopAttrib();
    // Includes the viewport's origin, unlike cx and cy below, which are local to the window: a
    // viewport 320 wide at x 200 stores 360, while the local centre is 160.
    x_DotmuraCentre[static_cast<size_t>(m)] = static_cast<int16_t>(vp.x + vp.width / 2);
    y_DotmuraCentre[static_cast<size_t>(m)] = static_cast<int16_t>(vp.y + vp.height / 2);
    // The window's own state again, whatever the screen drew with.
    SetMultiHUDWindowGLState(output);
    int16_t ax = 0, ay = 0, aw = 0, ah = 0;
    // The area shows only when it is switched on and this mix has an active pixel mix.
    const bool area = GetShowPixelmixArea() && active;
    if (area) {
        HudPagesPixelMap().GetOffsetsFromImageCentre(m, &ax, &ay, &aw, &ah);
        const auto cx = static_cast<int32_t>(static_cast<float>(ax) + vp.width / 2);
        const auto cy = static_cast<int32_t>(static_cast<float>(ay) + vp.height / 2);
        // Mix index 7 takes entry 1, as 7 % 6 is 1.
        const uint32_t fill = pixelMixColourTable[static_cast<size_t>(m) % pixelMixColourTable.size()];
        DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextOutline, 0, fill, 0x7F7F7FFF, "",
                                               static_cast<int16_t>(cx - aw / 2), static_cast<int16_t>(cy - ah / 2), aw,
                                               ah, kClickPixelMixDrag, m, 0);
        if (!positionLocked) {
            // The resize handle sits at the lower right corner, because y grows upwards here; this
            // is why dragging right and down enlarges the area.
            DrawTexturedGLRect(0, 34, static_cast<int16_t>(cx + aw / 2 - 14), static_cast<int16_t>(cy - ah / 2 - 1), 10,
                               10, 0xFFFFFFFF);
            DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, 0, 0x3366FFE5, 0, "",
                                                   static_cast<int16_t>(cx + aw / 2 - 10),
                                                   static_cast<int16_t>(cy - ah / 2), 10, 10, kClickPixelMixResize, m, 0);
        }
        // From here ax and ay hold the lower left corner instead of the offset, for the readout
        // below. In a 320 by 240 viewport, offset 20,-10 and size 64 by 48 give a centre of
        // 180,110 and a corner of 148,86.
        ax = static_cast<int16_t>(cx - aw / 2), ay = static_cast<int16_t>(cy - ah / 2);
    }
    if (editing && controls) {
        if (!positionLocked)
            DrawTexturedGLRectWithClickBox(0, 34, I16(W - 18), 0, 16, 16, 0xFFFFFFFF, kClickMixWindowResize, m, 0);
        char text[48];
        // The label counts from 1, while the click box carries the index from 0.
        std::snprintf(text, sizeof text, "Mix %d Options ...", m + 1);
        DrawColouredGLTextUsingTextureClickBox(100, 0x43, 0xFFFFFFFF, 0x0000007F, 0x00FF00FF, text, 50, I16(H - 18), 120,
                                               16, kClickMixOptions, m, 0);
        if (area) {
            std::snprintf(text, sizeof text, "pix xy (%ld,%ld)", static_cast<long>(ax), static_cast<long>(ay));
            DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, 0xFFFFFFFF, 0x33CC33FF, 0, text, 10, I16(H - 110),
                                                   88, 14, kClickIDWindowDrag, windowID, 0);
            std::snprintf(text, sizeof text, "pix size (%ld,%ld)", static_cast<long>(aw), static_cast<long>(ah));
            DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, 0xFFFFFFFF, 0x33CC19FF, 0, text, 10, I16(H - 130),
                                                   88, 14, kClickIDWindowDrag, windowID, 0);
        }
        DrawDefaultWindowCloseBox(output);
        DrawTexturedGLRectWithClickBox(0, 59, I16(W - 19), I16(H - 16), 14, 14, 0xFFFFFFFF, kClickMixLock, m, 0);
        DrawColouredGLRectOutline(0xFF3333FF, 1, 1, W - 3, H - 3);
        DrawColouredGLRectOutline(0x33FF33FF, 2, 2, W - 5, H - 5);
        DrawColouredGLRectOutline(0x333319FF, 3, 3, W - 7, H - 7);
    }
    if (editing) DrawColouredGLRectOutline(0xFFFFFFFF, 0, 0, W - 1, H - 1);
}

namespace {

Point MenuPoint(int16_t output) { return MultiHUDLastClickToGlobal(output, 5); }

// Value 1 is a mix; past the 16-bit range it names none.
int16_t MixOf(long value1) { return static_cast<int16_t>(value1 >= 0 && value1 < kMixes ? value1 : -1); }

// The mix windows' own controls: the pixel-mix area, the lock, the options button.
void ClickMixWindow(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickID, long value1, long, CGRect*) {
    const int16_t mix = MixOf(value1);
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(mix);
    switch (clickID) {
        case kClickPixelMixArea:
            if (!Locked()) HUDMixScreenToggleDotlineMixArea();
            return;
        case kClickPixelMixDrag:
            if (!Locked() && s) DoMultiHUDPixMixDrag(mix);
            return;
        case kClickPixelMixResize:
            if (!Locked() && s) DoMultiHUDPixMixResize(mix);
            return;
        case kClickMixLock: {
            const bool lock = !Locked();
            SetMixLocked(0, lock ? 1 : 0);
            // Locking also hides the pixel-mix area, so it stays hidden after unlocking until it
            // is switched on again.
            if (lock) showDotlineMixArea = 0;
            return;
        }
        // Not tested against the lock, so the options can be opened while the mixes are locked.
        case kClickMixOptions: OpenMixEditOptions(output, mix); return;
        default: return;
    }
}

// The keystone screen's label and corners, moved while the mixes are unlocked.
void ClickKelmar(MULTI_HUD_SCREENS*, int16_t, EventRecord*, long clickID, long value1, long value2, CGRect*) {
    // This id falls inside the table's range for these handlers but starts no drag.
    if (clickID == kClickMixLabel + 1) return;
    if (!Locked()) ForwardScreenDrag(static_cast<int32_t>(clickID), MixOf(value1), static_cast<int32_t>(value2), false);
}

void ClickBezier(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickID, long value1, long value2, CGRect*) {
    // The table row reaches past the last id handled here, so higher ones are dropped before they
    // could start a drag.
    if (Locked() || clickID > kClickBezierScale) return;
    const auto id = static_cast<int32_t>(clickID);
    // Storing and recalling presets open a menu at the click; the remaining ids are drags.
    if (id == kClickBezierRecall || id == kClickBezierStore) {
        const Point at = MenuPoint(output);
        DoBezierPresetMenu(id, MixOf(value1), at.h, at.v);
    } else {
        ForwardScreenDrag(id, MixOf(value1), static_cast<int32_t>(value2), true);
    }
}

// The click id is ignored: the three ids of its table row open the same menu.
void ClickModel(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long, long value1, long, CGRect*) {
    if (Locked()) return;
    const Point at = MenuPoint(output);
    DoModelMenu(MixOf(value1), at.h, at.v);
}

// Who takes which click ids, first match wins; ids no row names do nothing.
struct MIX_CLICK_RANGE {
    // Both ends are inclusive.
    int32_t first, last;
    HudClickFunction handler;
};
// A new id must fall inside a row to be delivered, and a row that overlaps an earlier one gets
// only the ids the earlier one leaves.
constexpr MIX_CLICK_RANGE kMixClickRanges[] = {
    {kClickPixelMixArea, kClickMixLock, &ClickMixWindow},
    {kClickMixOptions, kClickMixOptions, &ClickMixWindow},
    {524, 573, &HUDClickMixOptions},
    {kClickMixLabel, kClickMixCorner1 + 3, &ClickKelmar},
    {kClickBezierPoint, 21509, &ClickBezier},
    {kClickModelMenu, kClickModelMenu + 2, &ClickModel},
    {21760, 21893, &HUDClickExactMap},
    {kClickIDScrollView, kClickMixOptionsScroll, &HUDClickScrollView},
};

}  // namespace

void HUDClickMixes(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long value1,
                   long value2, CGRect* box) {
    if (!ValidOutput(output)) return;
    for (const MIX_CLICK_RANGE& r : kMixClickRanges)
        if (clickID >= r.first && clickID <= r.last) {
            r.handler(window, output, event, clickID, value1, value2, box);
            return;
        }
}

// Describes the window to the HUD: its draw and click functions and a size of 320 by 240. Fields
// not set here keep the defaults of MULTI_HUD_SCREENS.
MULTI_HUD_SCREENS MixWindowKind() {
    MULTI_HUD_SCREENS row;
    row.draw = &glContextDotmuraDrawCompositedLayers;
    row.click = &HUDClickMixes;
    row.kind = 8;
    row.width = 320;
    row.height = 240;
    row.priority = 4;
    return row;
}

}  // namespace orv
