/*
 * Draws and operates the editor for programmable colour FX designs: a scrolling column of
 * parameters, a tone curve editor and two previews of the source layer, plain and through the
 * design. Each frame the page brings mapped parameters up to date, draws the column under
 * DesignLock, and registers click boxes whose two values name the design and the parameter or
 * slot. HUDClickProgrammableFXEdit decodes those values again, so drawing and clicking must agree
 * on their order. Changes go through the design functions or, for sliders, through a pointer
 * registered while drawing, and show up in the next frame.
 */
#include "hud/pages/fx_designer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "colourfx/catalogue.h"
#include "colourfx/designer.h"
#include "colourfx/designs.h"
#include "colourfx/gamma.h"
#include "core/util.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/scroll_views.h"
#include "hud/pages/libraries_window.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/prefsdialog.h"
#include "shell/window/ColourPicker.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Faders.h"
#include "shell/window/Menus.h"

namespace orv {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kGreen = 0x00FF00FF, kBlack = 0x000000FF, kRed = 0xFF0000FF;
// TrackPopUpMenuAt hands this back in the upper half of its result, and the kind menu's click code
// compares it before it accepts an item.
constexpr int16_t kKindMenuID = 2402;
constexpr int32_t kScrollPage = 10;
constexpr float kAreaWidth = 352;

// Per output: the scroll position, the range last drawn and the content height; the controls
// drawn in the last frame (render task writes, tests read between frames).
struct OutputPage {
    int32_t scroll = 0;
    int32_t scrollMaximum = 0;
    int32_t contentHeight = 0;
    // drawing fills up during a frame and is swapped into drawn at its end, so readers get a
    // complete list and not a half-built one.
    std::vector<DESIGNER_CONTROL> drawing, drawn;
};
std::array<OutputPage, kMultiHudOutputs> gPages;

// The running number of sliders drawn this frame (render task only).
int32_t scrollerIndex = 0;
// The output and design the page is drawing (render task only).
int16_t drawingOutput = 0;

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }
int16_t I16(float v) { return static_cast<int16_t>(v); }

// Notes a control for GetDesignerDrawnControls under the output being drawn; a null text is stored
// as an empty one. Controls that bypass Text and Pulldown have to call it themselves.
void Record(const char* text, float x, float y, float w, float h, int32_t click, int32_t v1, int32_t v2,
            uint32_t fill = 0) {
    if (!ValidOutput(drawingOutput)) return;
    gPages[static_cast<size_t>(drawingOutput)].drawing.push_back(
        DESIGNER_CONTROL{text ? text : "", CGRect{x, y, w, h}, click, v1, v2, fill});
}

// A text box, with its click box when it has a click id.
void Text(int16_t font, uint32_t flags, uint32_t textColour, uint32_t fill, uint32_t outline, const char* text,
          float x, float y, float w, float h, int32_t click = 0, int32_t v1 = 0, int32_t v2 = 0) {
    // Only the version with a click box takes whole coordinates, so clickable boxes lose their
    // fractions while plain text keeps them.
    if (click)
        DrawColouredGLTextUsingTextureClickBox(font, flags, textColour, fill, outline, text, I16(x), I16(y), I16(w),
                                               I16(h), click, v1, v2);
    else
        DrawColouredGLTextUsingTexture(font, flags, textColour, fill, outline, text, x, y, w, h);
    // The fill is noted as 0 when the flags leave the box unfilled, whatever colour was passed.
    Record(text, x, y, w, h, click, v1, v2, (flags & kGLTextFill) ? fill : 0);
}

// A pull-down, with a label of `labelWidth` left of it when there is one.
void Pulldown(const char* label, float labelWidth, const char* value, float x, float y, float w, float h,
              int32_t click, int32_t v1, int32_t v2) {
    // The label pushes the box to the right without shrinking it: "Source" at 430 with a 40 wide
    // label puts its 120 wide box from 470 to 590.
    if (label && *label) {
        Text(91, 0, kWhite, 0, 0, label, x, y, labelWidth, h);
        x += labelWidth;
    }
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(drawingOutput, value, I16(x), I16(y), I16(w), I16(h), 91,
                                                            91, click, v1, v2);
    Record(value, x, y, w, h, click, v1, v2);
}

// The HUD point (output GL coordinates) as a global point, for pop-ups and the editors.
Point GlobalAt(int16_t output, float x, float y) {
    // GL counts up from the bottom and the Toolbox down from the top, so y is turned over: on an
    // output 1080 high, y 1000 becomes v 80.
    int32_t outputHeight = 0;
    GetMultiHUDOutputSize(output, nullptr, &outputHeight);
    Point p;
    p.h = static_cast<short>(x);
    p.v = static_cast<short>(static_cast<float>(outputHeight) - y);
    return MultiHUDOutputToGlobal(output, p);
}
// An empty rectangle 5 to the right of the click, used as the anchor for a pop-up.
Rect MenuRectAt(int16_t output, float x, float y) {
    const Point g = GlobalAt(output, x, y);
    Rect r{};
    r.left = r.right = static_cast<short>(g.h + 5);
    r.top = r.bottom = g.v;
    return r;
}

// A value that no row carries gives an empty text, so the pull-down is drawn blank rather than
// with a wrong name.
const char* MenuText(AttributeKeysAccessor keys, int32_t value) {
    if (!keys) return "";
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = keys(0, &n);
    const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValue(rows, n, value);
    return row && row->menuText ? row->menuText : "";
}

// Kind 0 marks an unused slot and is answered without a lookup; a kind missing from the menu reads
// "Nothing" too.
const char* KindText(uint32_t kind) {
    if (kind == 0) return "Nothing";
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetCustomColourAtrributeKeys(0, &n);
    const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValue(rows, n, static_cast<int32_t>(kind));
    return row && row->menuText ? row->menuText : "Nothing";
}

// Called back by the scrolling panel to learn how far the column is moved for this output.
int32_t ScrollOffset(ONEGLOUTPUT* o, SCROLLING_PANEL_DEF*, int32_t, int32_t) {
    const auto output = static_cast<int16_t>(o ? o->outputIndex : 0);
    return ValidOutput(output) ? gPages[static_cast<size_t>(output)].scroll : 0;
}

void EnableCap(uint32_t cap, bool on) {
    if (!cap) return;
    if (on) glEnable(cap);
    else glDisable(cap);
}

// A layer's picture in a rectangle of the window.
void DrawLayerPicture(const ONEGLMOVIE* m, const CGRect& r) {
    // Drawing that is still queued has to go out before the texture state changes, or it would be
    // drawn with this layer's texture.
    FlushHudBatch();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m->currentTexture);
    glColor4f(1, 1, 1, 1);
    // Rectangle textures are addressed in pixels rather than 0 to 1, so the source rectangle is
    // the full texture size.
    DrawGLCGRectWithTexture(0, r, CGRect{0, 0, static_cast<float>(m->drawTextureWidth),
                                         static_cast<float>(m->drawTextureHeight)});
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

// Stacks two boxes of equal height right of the column, 10 apart, the upper one plain and the
// lower one through the design. With H 600 each is 255 high, the upper at y 269 and the lower at
// 4.
void DrawPreviews(ONEGLOUTPUT* o, float W, float H, int32_t design) {
    const auto output = static_cast<int16_t>(o->outputIndex);
    const float F = ((H - 70) - 20) / 2;
    // At W 420 or H 90 and below there is no room left, and the previews are dropped altogether.
    if (W - 420 <= 0 || F <= 0) return;
    const int32_t L = GetCurrentEditSourceLayer();
    ONEGLMOVIE* m = L < GetNumOrv3Layers() ? GetGLMovie(L) : nullptr;
    // A layer without a texture or with a zero size has no shape to fit, so its boxes keep their
    // full bounds and stay empty.
    const bool picture = m && m->currentTexture != 0 && m->drawTextureWidth > 0 && m->drawTextureHeight > 0;
    for (int box = 0; box < 2; ++box) {
        const CGRect bounds{400, (H - 66) - F * static_cast<float>(box + 1) - 10 * static_cast<float>(box + 1), W - 420, F};
        CGRect r = bounds;
        if (picture) {
            CGRect shape{0, 0, static_cast<float>(m->drawTextureWidth), static_cast<float>(m->drawTextureHeight)};
            // Shrinks or grows the picture into the box while keeping its proportions; the frame
            // then follows the picture, not the box.
            FitConstantAspectRatioToRect(1, &bounds, &shape);
            r = shape;
        }
        // The frame, then the dark blue inside it (what an empty preview shows).
        const CGRect bezel{r.x - 4, r.y - 4, r.width + 8, r.height + 8};
        DrawStretchedGLTexture(0, 0, &bezel, kWhite);
        FlushHudBatch();
        // Both texture modes go off so that the plain fill is not multiplied by a texture left
        // bound.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        DrawColouredGLCGRect(0x000019FF, r);
        if (!picture) continue;
        if (box == 0) {
            DrawLayerPicture(m, r);
            continue;
        }
        FlushHudBatch();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const uint32_t fp = GetglFragmentTextureMode();
        m->fragmentTarget = fp;
        EnableCap(fp, true);
        HudBatching unbatched(false);  // the colour FX program's own drawing
        // Designs are numbered from 0 in the editor but sit in the catalogue from
        // kFirstDesignColourFX on, hence the offset.
        LayersComposite().DoColourShader(output, m, design + kFirstDesignColourFX);
        DrawLayerPicture(m, r);
        EnableCap(fp, false);
        // Effect 0, the cleared texture units and the window state follow in this order so that
        // the design's program and textures do not carry over into the HUD drawing that comes
        // next.
        LayersComposite().DoColourShader(output, m, 0);
        DisableTextureUnitsAfterDraw(3);
        SetMultiHUDWindowGLState(output);
    }
}

// Shared by all outputs and filled in again by each draw, so totalHeight must be read right after
// the panel call, before another output uses it.
SCROLLING_PANEL_SECTION gSections[2] = {};
SCROLLING_PANEL_DEF gPanel = {};

}  // namespace

// An output out of range is answered with output 0's position, so the reference is valid, but
// writing through it then scrolls output 0.
int32_t& DesignerScrollPosition(int16_t output) {
    return gPages[static_cast<size_t>(ValidOutput(output) ? output : 0)].scroll;
}
int32_t GetDesignerScrollMaximum(int16_t output) {
    return ValidOutput(output) ? gPages[static_cast<size_t>(output)].scrollMaximum : 0;
}
int32_t GetDesignerContentHeight(int16_t output) {
    return ValidOutput(output) ? gPages[static_cast<size_t>(output)].contentHeight : 0;
}
// The reference shows a new list after the next frame's swap, so callers should not hold on to
// entries across frames.
const std::vector<DESIGNER_CONTROL>& GetDesignerDrawnControls(int16_t output) {
    return gPages[static_cast<size_t>(ValidOutput(output) ? output : 0)].drawn;
}

// Turns the Libraries window on only if it is off, then switches it to the editing tab.
void ShowProgrammableFXEditPage(int16_t output) {
    if (!ValidOutput(output)) return;
    if (!GetIsMultiHUDScreenOn(output, kHudIDLibraries)) SetMultiHUDScreenOn(output, kHudIDLibraries, true);
    ChangeVisualFXType(output, kLibrariesTabFXEdit);
}

// Draws the track, the optional arrows and the thumb, then registers the scroller. A click carries
// only ids, so the value pointer is looked up from that registration and must still be valid after
// the draw.
void DrawTripleThumbHorizontalSlider(uint32_t flags, float x, float y, float w, float h, int32_t min, int32_t max,
                                     int32_t page, int32_t* value, int16_t outputIndex, int32_t clickId,
                                     int32_t value1, int32_t) {
    if (!value) return;
    // A value of 0 is left alone (a tile value below its minimum stays 0).
    if (*value != 0) *value = std::clamp(*value, std::min(min, max), std::max(min, max));
    // With flag 1 two arrow buttons, each as wide as the slider is high, stand side by side at the
    // left and move the track over by twice that width.
    const float a = (flags & 1) ? h : 0;
    const auto owner = static_cast<uint32_t>(outputIndex);
    const CGRect track{x + 2 * a, y, w, 6};
    DrawStretchedGLTexture(3, 0, &track, kWhite);
    // The click box is 10 high around a track of 6, which makes the thin track easier to hit.
    const CGRect trackBox{x + 2 * a, y - 2, w, 10};
    AddCGRectGLClickBox(&trackBox, clickId, value1, kScrollPartHTrack);
    // A part that is being held down is drawn in a lighter tint than the rest.
    const auto tint = [&](int32_t pressed) {
        return GLScroller_GetIsPartDown(owner, clickId, pressed) ? 0x66CC7FFFu : 0x33B27FE5u;
    };
    if (flags & 1) {
        DrawTexturedGLRectWithClickBox(0, 39, I16(x), I16(y), I16(a), I16(h), tint(kScrollPressedBack), clickId, value1,
                                       kScrollPartBack);
        DrawTexturedGLRectWithClickBox(0, 40, I16(x + a), I16(y), I16(a), I16(h), tint(kScrollPressedForward), clickId,
                                       value1, kScrollPartForward);
    }
    const float u = w - 2 * a;
    const float range = static_cast<float>(max - min);
    // The position as a fraction of the range: value 102 in 0 to 255 gives 0.4. An empty range
    // gives 0 instead of dividing by zero.
    float f = range != 0 ? static_cast<float>(*value - min) / range : 0;
    const float q = range != 0 ? u / range : 0;
    // The thumb's width follows the share of the range that one page covers, but does not go below
    // 12 so that it can still be grabbed.
    float t = std::max(12.0f, q * static_cast<float>(page));
    float scale = 0;
    // scale is how far the thumb travels per step of the value. With w 150, h 10, arrows, range
    // 255 and page 0, u is 130, the thumb 12 and scale 118 / 255, about 0.46. When the page covers
    // the whole range there is nothing to scroll: the thumb fills the space and the value goes
    // back to min.
    if (range - static_cast<float>(page) > 0) {
        scale = (u - t) / (range - static_cast<float>(page));
    } else {
        t = u;
        f = 0;
        *value = min;
    }
    DrawTexturedGLRectWithClickBox(0, 82, I16(x + 2 * a + u * f + a - t / 2), I16(y - 10), I16(t), I16(h),
                                   tint(kScrollPressedThumb), clickId, value1, kScrollPartHThumb);
    PutScrollerInScrollerArrayForClick(owner, clickId, value1, flags, min, max, page, value, scale);
}

// Draws the curve tabs, the mode button, the 256 by 256 plot with its handles and the result
// strip. Everything hangs from y: the tabs lie 266 below it and the plot's origin 238 below it at
// x + 15. The caller sets aside 320 for the block, so a taller layout needs that number raised
// too.
void DrawCurvesController(int16_t output, int32_t design, float x, float y) {
    PROGRAMMABLE_SHADER_INFO* d = GetProgrammableShaderInfo(design);
    if (!d) return;
    const float y1 = y - 270, y2 = y1 - 18;
    const int16_t current = GetDesignerCurveEditType();
    const auto windowID = static_cast<int32_t>(GetHudDrawState(output).windowID);
    static const char* const kLabels[5] = {"Master", "Red", "Green", "Blue", "Alpha"};
    for (int16_t i = 0; i < 4; ++i) {
        const bool on = i == current;
        Text(91, kGLTextFill | kGLTextOutline, on ? kBlack : kGreen, on ? kGreen : kBlack, kGreen, kLabels[i],
             x + 15 + 42 * static_cast<float>(i), y1 + 4, 45, 16, kClickDesignerCurveTab, windowID, i);
    }
    // The label names the mode in force: "Use RGB" while the per-channel flag is set, "Use Master"
    // while it is not.
    const bool perChannel = (d->curveFlags & kCurvePerChannel) != 0;
    Text(91, kGLTextFill | kGLTextOutline, perChannel ? 0x33FF00FFu : 0xFF7F00FFu, perChannel ? 0x7F0000FFu : 0xFFFF00FFu,
         kGreen, perChannel ? "Use RGB" : "Use Master", x + 190, y1 + 4, 55, 16, kClickDesignerCurveMode, windowID,
         design);
    // An empty text box serves as the backdrop, 2 units larger than the plot on each side.
    Text(91, kGLTextFill | kGLTextOutline | kGLTextRaised, 0, 0x191919E5, kGreen, "", x + 13, y2 + 48, 260, 260);
    // Twelve lines need eleven gaps, so they stand 256 / 11, about 23.3, apart and the first and
    // last fall on the plot's edges.
    for (int i = 0; i < 12; ++i) {
        const float dd = static_cast<float>(i) * 256.0f / 11.0f;
        DrawColouredGLLine(0x19004C99, x + 15 + dd, y2 + 50, 0, 256);
        DrawColouredGLLine(0x004C1999, x + 15, y2 + 50 + dd, 256, 0);
    }
    // The diagonal is the curve that changes nothing, drawn as a reference for the handles.
    DrawColouredGLLine(0x7F7F7F7F, x + 15, y2 + 50, 256, 256);
    struct Dots {
        int curve;
        uint32_t colour;
    };
    // One row per tab, and -1 marks an unused place. The curve being edited comes last with high
    // alpha, so it lies on top of the other two, which are faint; the master tab shows its curve
    // alone.
    static const Dots kDots[4][3] = {{{0, 0xFFFFFFB2}, {-1, 0}, {-1, 0}},
                                     {{2, 0x00FF0026}, {3, 0x0000FF26}, {1, 0xFF0000D8}},
                                     {{1, 0xFF000026}, {3, 0x0000FF26}, {2, 0x00FF00D8}},
                                     {{1, 0xFF000026}, {2, 0x00FF0026}, {3, 0x0000FFD8}}};
    // One batch per curve: 256 dots of 2 x 2.
    for (const Dots& dots : kDots[current]) {
        if (dots.curve < 0) continue;
        FlushHudBatch();
        SetGLColourRGBA(dots.colour);
        glBegin(GL_QUADS);
        for (int p = 0; p < kDesignCurveTable; ++p) {
            // The table index runs across and the table's entry gives the height, one plot unit
            // per step.
            const float px = x + 15 + static_cast<float>(p), py = y2 + 50 + d->curveTables[dots.curve][p];
            glVertex2f(px, py);
            glVertex2f(px + 2, py);
            glVertex2f(px + 2, py + 2);
            glVertex2f(px, py + 2);
        }
        glEnd();
    }
    for (int p = 0; p < kDesignCurvePoints; ++p) {
        const SPLINE_POINT& pt = d->curvePoints[current][p];
        // The handle is 10 by 10 and centred on the point: a point at 128, 64 has its box from
        // 123, 59 inside the plot.
        const CGRect handle{x + 15 + pt.x - 5, y2 + 50 + pt.y - 5, 10, 10};
        DrawColouredGLCGRect(0x0000FFCC, handle);
        AddCGRectGLClickBox(&handle, kClickDesignerCurvePoint, design, p);
        // Handles are not drawn through Text, so they are noted here by hand.
        Record("", handle.x, handle.y, handle.width, handle.height, kClickDesignerCurvePoint, design, p);
    }
    DrawColouredGLRect(kWhite, x + 5, y2, 255, 12);
    // Without a curve texture only the white strip shows. With one, the texture is stretched from
    // its start at the left to its end at the right, which shows the colour run the curves
    // produce.
    if (d->curveTextureID != 0) {
        FlushHudBatch();
        glEnable(GL_TEXTURE_1D);
        glBindTexture(GL_TEXTURE_1D, d->curveTextureID);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord1f(0);
        glVertex2f(x + 5, y2);
        glTexCoord1f(1);
        glVertex2f(x + 260, y2);
        glTexCoord1f(1);
        glVertex2f(x + 260, y2 + 12);
        glTexCoord1f(0);
        glVertex2f(x + 5, y2 + 12);
        glEnd();
        glBindTexture(GL_TEXTURE_1D, 0);
        glDisable(GL_TEXTURE_1D);
    }
}

// Draws the row of one parameter and moves y down by what it used, so rows of different heights
// stack without a table of sizes. A reference that names no parameter or definition draws nothing
// and leaves y where it was.
void DrawParameterEdit(int16_t output, int32_t design, int32_t ref, float x, float* y) {
    if (!y) return;
    int slot = 0;
    int32_t key = 0;
    ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(design, ref);
    if (!p || !DesignerParamFromRef(ref, &slot, &key)) return;
    const SUBSHADER_PARAM_DEF* def = GetProgrammableShaderSubParamEditParam(key);
    if (!def) return;
    const bool switchable = (def->showFlags & kParamSwitchable) != 0;
    // A parameter without a switch counts as on; one with a switch follows the lowest bit of its
    // enable flags.
    const bool enabled = !switchable || (p->enableFlags & 1u);
    char name[300];
    std::snprintf(name, sizeof name, "%s%s", def->label, switchable && !enabled ? " - OFF" : "");
    // The name doubles as the on/off switch. Switched off, it gets a blue fill and " - OFF", and
    // the controls beside it are left out.
    const auto nameButton = [&] {
        Text(93, enabled ? 0u : kGLTextFill, kWhite, enabled ? 0u : 0x1919FFFFu, 0, name, x + 20, *y, 120, 16,
             kClickDesignerSwitch, design, ref);
    };
    // Types 1 and 2 get a number and a slider, 3 the channel swap menu, 5 and 6 a colour box, 7
    // and 8 the definition's own menu. Other types draw nothing and take no height.
    switch (def->editType) {
        case 1:
        case 2: {
            nameButton();
            if (enabled) {
                char number[32];
                std::snprintf(number, sizeof number, "%d", p->controllerValue);
                Text(91, kGLTextFill, kBlack, 0x39F933FF, 0, number, x + 125, *y, 35, 14, kClickDesignerNumber, design,
                     ref);
                int32_t low = 0, high = 0;
                GetSubShaderParamControllerRange(def, &low, &high);
                // Each slider needs a click id of its own, because pressed parts and registered
                // values are found by it. The ids count up in drawing order, so a slider's id can
                // change when a row above it is switched on or off.
                const int32_t id = kClickDesignerFirstSlider + scrollerIndex;
                // The click function passes on only ids up to the last slider id, so a slider
                // beyond that would be drawn but not work; it is left out.
                if (id <= kClickDesignerLastSlider)
                    DrawTripleThumbHorizontalSlider(1, x + 160, *y + 6, 150, 10, low, high, 0, &p->controllerValue,
                                                    output, id, design, 0);
                Record("slider", x + 160, *y + 6, 150, 10, id, design, ref);
                // The mapping pull-down takes a line of its own, so an enabled row is 36 high with
                // mapping shown and 18 without.
                if (GetDesignerMappingDisplayOn()) {
                    *y -= 18;
                    Pulldown("map", 30, MenuText(&GetOrvaneParameterMapKeys, p->mapTarget), x + 25, *y, 120, 16,
                             kClickDesignerMap, design, ref);
                }
                ++scrollerIndex;
            }
            *y -= 18;
            break;
        }
        case 3:
            Pulldown(def->label, 50, MenuText(&GetChannelSwapAtrributeKeys, p->controllerValue), x + 20, *y, 200, 16,
                     kClickDesignerChannelSwap, design, ref);
            *y -= 20;
            break;
        case 5:
        case 6: {
            *y -= 4;
            nameButton();
            if (enabled) {
                // Forces alpha to full so the swatch is solid whatever is stored: 0x12345600 is
                // drawn as 0x123456FF. The stored value is not changed.
                const uint32_t colour = static_cast<uint32_t>(p->controllerValue) | 0xFFu;
                Text(91, kGLTextFill | kGLTextOutline, 0, colour, kWhite, "", x + 140, *y, 50, 16, kClickDesignerColour,
                     design, ref);
            }
            *y -= 22;
            break;
        }
        case 7:
        case 8:
            // A definition without a menu has nothing to choose from, so it takes no space either.
            if (def->menuKeys) {
                nameButton();
                if (enabled)
                    Pulldown(nullptr, 0, MenuText(def->menuKeys, p->controllerValue), x + 82, *y, 200, 16,
                             kClickDesignerMenu, design, ref);
                *y -= 22;
            }
            break;
        default: break;
    }
}

// Draws the parameters that belong to the design as a whole, those whose definition has show flag
// 1. It works downwards from rect->y and reports the height it used.
void DrawFXGlobalOptionsPanel(ONEGLOUTPUT* o, CGRect* rect, int32_t, int32_t) {
    if (!o || !rect) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const int32_t design = GetCurrentEditShaderFX();
    const float x = rect->x;
    float y = rect->y;
    const CGRect band{x + 3, y - 20, rect->width - x, 32};
    DrawStretchedGLTexture(1, 0, &band, kWhite);
    Text(102, 0, kWhite, 0, 0, "Source Layer A", x + 10, y - 13, 150, 20);
    y -= 25;
    const SUBSHADER_PARAM_DEF* defs = GetSubShaderParamDefs();
    for (int i = 0; i < kNumSubShaderParamDefs; ++i) {
        if (!(defs[i].showFlags & 1u)) continue;
        // Marks the parameter with its definition's key before its row is drawn, so storage that
        // has not been used yet knows what it holds.
        if (ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(design, defs[i].key)) p->key = defs[i].key;
        DrawParameterEdit(output, design, DesignerParamRef(0, defs[i].key), x, &y);
        y -= 4;
    }
    y -= 20;
    // The panel places the next section and measures the content by this height. With no parameter
    // shown it is 25 for the heading plus 20, so 45.
    rect->height = rect->y - y;
}

// Draws each slot of the design in order: its kind menu, then the controls that kind needs. An
// unknown design leaves the height as the panel set it.
void DrawFXSubShaderOptionsPanel(ONEGLOUTPUT* o, CGRect* rect, int32_t, int32_t) {
    if (!o || !rect) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const int32_t design = GetCurrentEditShaderFX();
    PROGRAMMABLE_SHADER_INFO* d = GetProgrammableShaderInfo(design);
    if (!d) return;
    const float x = rect->x + 2;
    float y = rect->y;
    const SUBSHADER_PARAM_DEF* defs = GetSubShaderParamDefs();
    for (int slot = 0; slot < kSubShaderSlots; ++slot) {
        const ONE_SUBSHADER_SLOT& s = d->subShaders[static_cast<size_t>(slot)];
        const CGRect band{rect->x + 3, y, rect->width - rect->x, 32};
        DrawStretchedGLTexture(1, 0, &band, kWhite);
        char label[8];
        std::snprintf(label, sizeof label, "%d", slot + 1);
        // Here the slot comes first and the design second, the other way round from the parameter
        // rows; the kind menu's click code reads them in this order.
        Pulldown(label, 50, KindText(s.kind), x + 10, y + 7, 180, 17, kClickDesignerKind, slot, design);
        y -= 24;
        // A suppressed slot keeps its kind menu, so it can be changed, but shows a note in place
        // of its parameters.
        if (s.flags & kSlotSuppressed) {
            Text(102, 0, kWhite, 0, 0, "only one per design", x + 10, y + 7, 120, 20);
            y -= 32;
            continue;
        }
        // This kind is edited by curves rather than rows; 320 covers the whole block drawn by
        // DrawCurvesController.
        if (s.kind == SubShaderKind("rgbG")) {
            DrawCurvesController(output, design, x, y);
            y -= 320;
        } else if (s.kind != 0) {
            for (int i = 0; i < kNumSubShaderParamDefs; ++i) {
                // Takes only definitions with show flag 2 that belong to the slot's kind, so
                // changing the kind changes the rows in the next frame.
                if (!(defs[i].showFlags & 2u) || defs[i].kind != s.kind) continue;
                if (ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(design, DesignerParamRef(slot, defs[i].key)))
                    p->key = defs[i].key;
                DrawParameterEdit(output, design, DesignerParamRef(slot, defs[i].key), x, &y);
                y -= 2;
            }
        }
        // Added for each slot that is not suppressed; an empty slot therefore takes 24 + 22 = 46.
        y -= 22;
    }
    rect->height = rect->y - y;
}

// The page's draw function. It updates the mapped values, draws the top row, the scrolling column
// with its slider, the resize corner and the previews, and then publishes the list of drawn
// controls.
void HUDEditProgrammableColourFX(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    OutputPage& page = gPages[static_cast<size_t>(output)];
    // Set before the first control is drawn, because Text, Pulldown and Record take the output
    // from here and not from an argument.
    drawingOutput = output;
    page.drawing.clear();
    const HUD_DRAW_STATE& ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height;
    const int32_t design = GetCurrentEditShaderFX();
    const int32_t L = GetCurrentEditSourceLayer();
    // Runs before the rows are drawn, so parameters that follow the layer show this frame's
    // values.
    if (L < GetNumOrv3Layers()) UpdateAllLiveShaderMappedSubShaderParameters(0, GetGLMovie(L), design);

    // The top row.
    const float y0 = H - 60;
    {
        // Held while the names are read and drawn, because an edit on another thread could change
        // them in between.
        std::lock_guard<std::recursive_mutex> lock(DesignLock());
        const int32_t id = design + kFirstDesignColourFX;
        // The catalogue's own name: the rewritten label ("FX Design-" and the design's name)
        // would repeat the name box beside it.
        const char* catalogueName = GetColourShaderPluginGivenName(id);
        char text[64];
        std::snprintf(text, sizeof text, "%d - %.15s", id, catalogueName ? catalogueName : "");
        Pulldown(nullptr, 0, text, 5, y0, 150, 16, kClickDesignerDesignMenu, design, 0);
        const PROGRAMMABLE_SHADER_INFO* d = GetProgrammableShaderInfo(design);
        const bool named = d && d->name[0] != 0;
        Text(99, kGLTextFill, named ? 0xFFFFFFCCu : 0xFFFFFF66u, 0x000033CC, 0, named ? d->name.data() : "no name", 165,
             y0, 100, 12, kClickDesignerName, design, 0);
    }
    const bool mapping = GetDesignerMappingDisplayOn();
    Text(91, kGLTextFill | kGLTextOutline, mapping ? kBlack : kGreen, mapping ? kRed : kBlack, kGreen, "Mapping", 285,
         y0 + 2, 52, 12, kClickDesignerMapping, 0, 0);
    char source[32];
    // Shown counted from 1, while the click value L beside it counts from 0.
    std::snprintf(source, sizeof source, "Layer - %d", L + 1);
    Pulldown("Source", 40, source, 430, y0, 120, 16, kClickDesignerSourceMenu, L, 0);

    // The scrolling area: the design-wide parameters, then the slots.
    const float areaHeight = H - 70;
    if (areaHeight > 0) {
        gSections[0].draw = &DrawFXGlobalOptionsPanel;
        gSections[1].draw = &DrawFXSubShaderOptionsPanel;
        gPanel.sections = gSections;
        gPanel.sectionCount = 2;
        gPanel.scroller = &ScrollOffset;
        // Slider ids start over with each panel, so the same rows get the same ids from frame to
        // frame.
        scrollerIndex = 0;
        CGRect area{2, 4, kAreaWidth, areaHeight};
        {
            // Covers both sections, since they read and mark the design's parameters and the
            // sliders can clamp them. The lock is recursive, so design functions called inside may
            // take it again.
            std::lock_guard<std::recursive_mutex> lock(DesignLock());
            HUDScrollingPanel(o, &gPanel, &area);
        }
        page.contentHeight = gPanel.totalHeight;
        // The content starts 10 below the area's top; the last row is reached when the content's
        // bottom meets the area's bottom. The range is the area's height, not its width.
        const int32_t reach = std::max(0, page.contentHeight + 10 - static_cast<int32_t>(areaHeight));
        // With content 900 high and an area of 530, reach is 380. Clamped after drawing, because
        // the content height is known only then; when content shrinks, the corrected position
        // takes effect in the next frame.
        page.scroll = std::clamp(page.scroll, 0, reach);
        // One page is added because the slider is told a page of 10 as well: a reach of 380 is
        // passed as 390.
        page.scrollMaximum = reach + kScrollPage;
        // Below a height of about 120 the slider would be too short to use and is left out.
        if (H - 88 > 32)
            DrawGLVerticalSlider(0, 362, 16, 16, I16(H - 88), 0, page.scrollMaximum, kScrollPage, &page.scroll,
                                 static_cast<uint32_t>(output), kClickDesignerScroller, 0, 0);
    }

    DrawTexturedGLRect(0, 34, I16(W - 18), 0, 16, 16, kWhite);
    const CGRect corner{W - 20, 0, 20, 20};
    AddCGRectGLClickBox(&corner, kClickIDWindowResize, static_cast<int32_t>(ds.windowID), 0);

    DrawPreviews(o, W, H, design);
    // Publishes the finished list and keeps the old one's storage for the next frame, which clears
    // it first.
    page.drawn.swap(page.drawing);
}

// Runs the name editor in a 100 by 20 box at the given global point. True only when the editor
// ended with 1 and SetDesignName took the text; an unknown design gives false before anything
// opens.
bool EditFXDesignNameFromGLGui(int32_t design, short left, short top) {
    char current[300] = {};
    {
        // The name is copied and the lock released before the editor opens; holding it during
        // typing would stop the page from drawing.
        std::lock_guard<std::recursive_mutex> lock(DesignLock());
        const PROGRAMMABLE_SHADER_INFO* d = GetProgrammableShaderInfo(design);
        if (!d) return false;
        std::snprintf(current, sizeof current, "%s", d->name.data());
    }
    SetDialogEditFonts(4, 23, 0, 0);
    // The editor works on a heap string it may replace, so it gets a copy; an unnamed design
    // starts from null.
    char* text = current[0] ? mystrdup(current) : nullptr;
    Rect box{};
    box.left = left, box.top = top;
    box.right = static_cast<short>(left + 100), box.bottom = static_cast<short>(top + 20);
    // The callback lets the editor set the name by itself while it is open; the final text is
    // stored separately below.
    const short ok = EditNameWithUndo(&text, "FX Design Name", 0, &box,
                                      [design](const char* t) { SetDesignName(design, t); });
    bool stored = false;
    if (ok == 1 && text) stored = SetDesignName(design, text);
    // Frees whatever string the editor left, whether or not the name was taken.
    freeNULLCheck(&text);
    return stored;
}

// Carries out a click on the main thread. The meaning of value1 and value2 depends on the click
// id: parameter rows send design and reference, the kind menu slot and design, the curve tabs and
// mode button the window id and then the curve or design.
void HUDClickProgrammableFXEdit(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickID, long value1,
                                long value2, CGRect* box) {
    if (!ValidOutput(output)) return;
    float cx = 0, cy = 0;
    GetMultiHUDLastClick(output, &cx, &cy);
    const auto id = static_cast<int32_t>(clickID);
    const auto v1 = static_cast<int32_t>(value1), v2 = static_cast<int32_t>(value2);
    // Scrollers go first because their ids form a range rather than single cases; the shared
    // scroller code finds the value by id.
    if (id == kClickDesignerScroller || (id >= kClickDesignerFirstSlider && id <= kClickDesignerLastSlider)) {
        HUDClickInGLScroller(output, id, v1, v2, box, cx, cy);
        return;
    }
    switch (id) {
        case kClickDesignerCurveTab: SetDesignerCurveEditType(static_cast<int16_t>(v2)); return;
        case kClickDesignerCurveMode: ToggleDesignCurveMode(v2); return;
        // Follows the mouse until the button is released. Each move is worked out from the
        // starting point and the whole distance, so rounding does not add up. The vertical part is
        // reversed because the screen counts down: from 100, 50, a move of 10 right and 5 up gives
        // 110, 55.
        case kClickDesignerCurvePoint: {
            const int16_t curve = GetDesignerCurveEditType();
            const PROGRAMMABLE_SHADER_INFO* d = GetProgrammableShaderInfo(v1);
            if (!d || v2 < 0 || v2 >= kDesignCurvePoints) return;
            const platform::TbPoint m0 = platform::MouseGlobal();
            const int px = static_cast<int>(d->curvePoints[curve][v2].x), py = static_cast<int>(d->curvePoints[curve][v2].y);
            while (platform::MouseButtonIsDown()) {
                platform::TbEvent e;
                // A pending mouse event also ends the drag, which catches a quick release and new
                // press that the button state alone would miss.
                if (platform::TakePendingEvent((1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp), e)) break;
                const platform::TbPoint m = platform::MouseGlobal();
                MoveDesignCurvePoint(v1, curve, v2, px + (m.h - m0.h), py + (m0.v - m.v));
            }
            // Sets the point once more after the loop, so movement between the last pass and the
            // release is not lost.
            const platform::TbPoint m = platform::MouseGlobal();
            MoveDesignCurvePoint(v1, curve, v2, px + (m.h - m0.h), py + (m0.v - m.v));
            return;
        }
        case kClickDesignerColour: {
            const ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(v1, v2);
            if (!p) return;
            RGB16 rgb;
            GLUIntColourToRGB(static_cast<uint32_t>(p->controllerValue), &rgb);
            // The picker works with 8 bits per channel and RGB16 with 16, so the upper byte is
            // taken here and shifted back up afterwards: 0xAB00 becomes 0xAB and then 0xAB00
            // again.
            PICKER_COLOUR c{static_cast<uint8_t>(rgb.red >> 8), static_cast<uint8_t>(rgb.green >> 8),
                            static_cast<uint8_t>(rgb.blue >> 8)};
            if (!DoPickerColourDialog("\rPicker Colour", &c)) return;
            const RGB16 chosen{static_cast<uint16_t>(c.red << 8), static_cast<uint16_t>(c.green << 8),
                               static_cast<uint16_t>(c.blue << 8)};
            SetDesignParameterColour(v1, v2, RGBColorToGLUInt(chosen));
            return;
        }
        case kClickDesignerDesignMenu: {
            unsigned long n = 0;
            GetFXNameKeysAutoInit(2, &n);  // the names as they are now
            int value = GetCurrentEditShaderFX();
            const Rect where = MenuRectAt(output, cx, cy);
            // The range test keeps a menu value that is not a design from becoming the edited
            // design.
            if (SimpleMenuFromAttributeAutoInit(&GetFXNameKeysAutoInit, 0, &value, &where) && value >= 0 &&
                value < kNumProgrammableShaders) {
                SetCurrentEditShaderFX(value);
                SetOutputEditedColourFX(output, value + kFirstDesignColourFX);  // the marker that blinks
            }
            return;
        }
        case kClickDesignerSourceMenu: {
            int value = GetCurrentEditSourceLayer();
            const Rect where = MenuRectAt(output, cx, cy);
            if (SimpleMenuFromAttributeAutoInit(&GetSourceLayerKeysAutoInit, 0, &value, &where))
                SetCurrentEditSourceLayer(value);
            return;
        }
        case kClickDesignerMapping: ToggleDesignerMappingDisplay(); return;
        case kClickDesignerNumber: {
            const ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(v1, v2);
            if (!p) return;
            // The fader's callback is a lambda without captures, so that it can be passed as a
            // plain function; the design and reference reach it through these statics.
            static int32_t editedDesign = 0, editedRef = 0;
            editedDesign = v1;
            editedRef = v2;
            // The stored number can lie outside the fader's range, so it is brought inside before
            // the fader opens.
            int value = std::clamp(p->controllerValue, kDesignerEditMin, kDesignerEditMax);
            NewGLEditMovingFader(0, nullptr, &value, kDesignerEditMin, kDesignerEditMax,
                                 [](ONE_MOVINGFADER* f, short message) -> intptr_t {
                                     // Message 1 applies the value while the fader moves, so the
                                     // previews follow; the call after the fader closes stores the
                                     // final one.
                                     if (message == 1) SetDesignParameterControllerValue(editedDesign, editedRef, f->value);
                                     return 0;
                                 },
                                 nullptr);
            SetDesignParameterControllerValue(v1, v2, value);
            return;
        }
        case kClickDesignerKind: {
            const PROGRAMMABLE_SHADER_INFO* d = GetProgrammableShaderInfo(v2);
            if (!d || v1 < 0 || v1 >= kSubShaderSlots || !platform::ToolboxStarted()) return;
            const uint32_t current = d->subShaders[static_cast<size_t>(v1)].kind;
            platform::Menu* menu = platform::NewMenu(kKindMenuID, "");
            if (!menu) return;
            unsigned long n = 0;
            const PREFS_ATTRIBUTE_KEY_VALUE* kinds = GetCustomColourAtrributeKeys(0, &n);
            // Each item carries its kind as a reference value, so the choice does not depend on
            // the order of the rows; the kind in use is marked.
            for (unsigned long i = 0; i < n; ++i)
                AppendCMenuWithRefCon(0, menu, kinds[i].menuText, kinds[i].value,
                                      static_cast<uint32_t>(kinds[i].value) == current ? 1 : 0);
            platform::TbPoint at = platform::MouseGlobal();
            at.h = static_cast<short>(at.h + 5);
            const long chosen = platform::TrackPopUpMenuAt(*menu, at, 0);
            // The result holds the menu id in its upper 16 bits and the item in its lower 16,
            // items counting from 1. An item of 0 means nothing was chosen.
            const auto item = static_cast<short>(chosen & 0xFFFF);
            if ((chosen >> 16) == kKindMenuID && item > 0)
                SetDesignSlotKind(v2, v1, static_cast<uint32_t>(GetMenuItemRefConOf(menu, item)));
            // Comes after the item's reference value has been read, since that lives in the menu,
            // and runs whether or not something was chosen.
            platform::DisposeMenu(menu);
            return;
        }
        case kClickDesignerMap: {
            const ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(v1, v2);
            if (!p) return;
            int value = p->mapTarget;
            const Rect where = MenuRectAt(output, cx, cy);
            if (SimpleMenuFromAttributeAutoInit(&GetOrvaneParameterMapKeys, 0, &value, &where))
                SetDesignParameterMapTarget(v1, v2, value);
            return;
        }
        case kClickDesignerChannelSwap:
        case kClickDesignerMenu: {
            const ONE_MAPPED_SHADER_PARAM* p = GetDesignerParam(v1, v2);
            int slot = 0;
            int32_t key = 0;
            if (!p || !DesignerParamFromRef(v2, &slot, &key)) return;
            const SUBSHADER_PARAM_DEF* def = GetProgrammableShaderSubParamEditParam(key);
            // The channel swap has one fixed menu, while other menus come from the parameter's
            // definition. Without a definition or menu the click does nothing.
            AttributeKeysAccessor keys = id == kClickDesignerChannelSwap ? &GetChannelSwapAtrributeKeys
                                                                         : (def ? def->menuKeys : nullptr);
            if (!keys) return;
            int value = p->controllerValue;
            const Rect where = MenuRectAt(output, cx, cy);
            if (SimpleMenuFromAttributeAutoInit(keys, 0, &value, &where)) SetDesignParameterMenuValue(v1, v2, value);
            return;
        }
        case kClickDesignerSwitch: ToggleDesignParameterSwitch(v1, v2); return;
        case kClickDesignerName: {
            const Point at = GlobalAt(output, cx, cy);
            EditFXDesignNameFromGLGui(v1, at.h, at.v);
            return;
        }
        default: return;  // anything else (29818 and on included) does nothing
    }
}

}  // namespace orv
