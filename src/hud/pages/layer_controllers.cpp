/*
 * Draws the controls of a single layer's display from constant tables. Each table row names a
 * parameter, a kind of control, an offset, a size and colours. PlaybackDisplayDrawController takes
 * one row, reads the parameter's value, label and changed state from the engine, and then draws by
 * kind. Most kinds also register click boxes that carry the layer and the parameter, so a click
 * can be traced back to its value. The one state kept here is a flag per layer for the extended
 * view, flipped by the toggle function and read back when its switch is drawn.
 */
#include "hud/pages/layer_controllers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/util.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"

namespace orv {
namespace {

using Row = LAYER_CONTROLLER_ROW;

// Colours are packed with red in the top byte and alpha in the lowest, so the changed text is
// opaque black on an opaque green. These take the place of a row's own colours while its parameter
// counts as changed.
constexpr uint32_t kChangedText = 0x000000FF, kChangedFill = 0x39F933FF;
constexpr int16_t kFont = 91;

// Builds a row by assigning fields by name, so the tables don't depend on the order of the fields
// in the struct. The images default to 0 because few kinds read them.
constexpr Row R(const char* label, int32_t parameter, int32_t kind, uint32_t flags, int16_t x, int16_t y, int16_t w,
                int16_t h, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int16_t image1 = 0,
                int16_t image2 = 0) {
    Row r;
    r.label = label;
    r.parameter = parameter;
    r.kind = kind;
    r.flags = flags;
    r.x = x, r.y = y, r.width = w, r.height = h;
    r.image1 = image1, r.image2 = image2;
    r.colours[0] = c1, r.colours[1] = c2, r.colours[2] = c3, r.colours[3] = c4;
    return r;
}

// The last two digits are the opacity: kNight and kDeep serve as fills and let the picture show
// through, BF being about three quarters opaque.
constexpr uint32_t kPale = 0xFFFF7FFF, kRose = 0xFF7F7FFF, kSky = 0x007FFFFF, kNight = 0x191933BF;
constexpr uint32_t kRed = 0xFF4C33FF, kBlue = 0x334CFFFF, kGreen = 0x4CFF33FF, kDeep = 0x070F07E5;

// Offsets are relative to the point given to the draw call, with y growing upwards. Parameter 13
// has two rows: its value, 142 wide from x 5, and the extended view switch, which starts at 147
// where the value ends. Rows with a null label and no kCtlParamLabel give their whole width to the
// value.
const std::array<Row, 20> kPosSwitched = {{
    R(nullptr, 13, kCtlLabelValue, 0, 5, 388, 142, 14, kPale, kRose, kNight, kNight),
    R(nullptr, 13, kCtlExtendedSwitch, 0, 147, 388, 14, 14, kPale, kRose, kNight, kNight),
    R(nullptr, 35, kCtlLabelValue, kCtlParamLabel, 5, 375, 158, 12, kSky, kPale, kNight, kNight),
    R(nullptr, 36, kCtlLabelValue, kCtlParamLabel, 5, 362, 158, 12, kSky, kPale, kNight, kNight),
    R("Trails", 38, kCtlLabelValue, 0, 5, 347, 158, 12, kSky, kPale, kNight, kNight),
    R("x", 14, kCtlLabelValue, kCtlHideLabel, 20, 328, 60, 14, kPale, kPale, kNight, kNight),
    R("y", 15, kCtlLabelValue, kCtlHideLabel, 103, 328, 60, 14, kPale, kPale, kNight, kNight),
    R("scale", 5, kCtlLabelValue, kCtlHideLabel, 20, 313, 60, 13, kPale, kPale, kNight, kNight),
    R("aspect", 32, kCtlLabelValue, kCtlHideLabel, 103, 313, 60, 13, kPale, kPale, kNight, kNight),
    R(nullptr, 2, kCtlLabelValue, kCtlHideLabel, 20, 297, 47, 13, kPale, kPale, kNight, kNight),
    R(nullptr, 3, kCtlLabelValue, kCtlHideLabel, 70, 297, 47, 13, kPale, kPale, kNight, kNight),
    R(nullptr, 4, kCtlLabelValue, kCtlHideLabel, 116, 297, 47, 13, kPale, kPale, kNight, kNight),
    R(nullptr, 19, kCtlLabelValue, kCtlHideLabel, 17, 281, 25, 11, kPale, kRed, kNight, kNight),
    R(nullptr, 20, kCtlLabelValue, kCtlHideLabel, 43, 281, 25, 11, kPale, kBlue, kNight, kNight),
    R(nullptr, 21, kCtlLabelValue, kCtlHideLabel, 17, 269, 25, 11, kPale, kRed, kNight, kNight),
    R(nullptr, 22, kCtlLabelValue, kCtlHideLabel, 43, 269, 25, 11, kPale, kBlue, kNight, kNight),
    R(nullptr, 23, kCtlLabelValue, kCtlHideLabel, 106, 269, 25, 11, kPale, kRed, kNight, kNight),
    R(nullptr, 24, kCtlLabelValue, kCtlHideLabel, 132, 269, 25, 11, kPale, kBlue, kNight, kNight),
    R(nullptr, 25, kCtlLabelValue, kCtlHideLabel, 106, 281, 25, 11, kPale, kRed, kNight, kNight),
    R(nullptr, 26, kCtlLabelValue, kCtlHideLabel, 132, 281, 25, 11, kPale, kBlue, kNight, kNight),
}};

// Row for mix button n, 0 to 11, captioned from 1. The parameter field holds the button's index,
// not an engine parameter. The draw code works out the height from that index, so changing the y
// here doesn't move the button. Image 21 is the off state and 22 the on state.
constexpr Row Mix(int32_t n) {
    constexpr const char* kLabels[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    return R(kLabels[n], n, kCtlMixButton, 0, 27, static_cast<int16_t>(367 - 20 * n), 20, 20, 0, 0, 0, 0, 21, 22);
}

// The array size must match the entries: five rows, twelve mix buttons and the strobe make 18.
// With one entry too few it would still compile and end in a default row. The fader has no size
// because its thumb is drawn at a fixed 30 x 30.
const std::array<Row, 18> kNonSwitched = {{
    R(nullptr, 11, kCtlLabelValue, kCtlArrow, 53, 248, 110, 14, kPale, kPale, kDeep, kDeep),
    R("Int", 7, kCtlFaderThumb, 0, 2, 135, 0, 0, 0, 0, 0, 0, 14),
    R("R", 8, kCtlKnob, kCtlKnobLabel, 75, 240, 85, 14, kPale, kRed, kDeep, kDeep),
    R("G", 9, kCtlKnob, kCtlKnobLabel, 75, 215, 85, 14, kPale, kGreen, kDeep, kDeep),
    R("B", 10, kCtlKnob, kCtlKnobLabel, 75, 190, 85, 14, kPale, kBlue, kDeep, kDeep),
    Mix(0), Mix(1), Mix(2), Mix(3), Mix(4), Mix(5), Mix(6), Mix(7), Mix(8), Mix(9), Mix(10), Mix(11),
    R("Strobe", 34, kCtlLabelValue, 0, 70, 140, 90, 12, kPale, kPale, kDeep, kDeep),
}};

constexpr uint32_t kBarFill = 0x001933A5;
// The bar kinds take their text colour from the first colour and their fill from the third; the
// second isn't read for them. Parameter 30 appears twice, as a value bar and as the row of the
// play position strip, which lies just below the bars for 30, 37 and 31.
const std::array<Row, 13> kVideoOverlay = {{
    R(nullptr, 28, kCtlValueBar, 0x30, 1, 124, 160, 11, 0xFFFFFFCC, kPale, kBarFill, 0),
    R(nullptr, 29, kCtlValueBar, 0x30, 1, 113, 160, 11, 0xFFFFFF99, kPale, kBarFill, 0),
    R(nullptr, 42, kCtlValueBar, 0, 1, 102, 160, 11, 0xE57F7FCC, 0xFF6666FF, 0x190033A5, 0),
    R(nullptr, 30, kCtlValueBar, 0x20, 1, 18, 45, 10, 0xFFFFFFCC, kPale, kBarFill, 0),
    R(nullptr, 31, kCtlValueBar, 0x20, 115, 18, 45, 10, 0xFFFFFFCC, kPale, kBarFill, 0),
    R(nullptr, 37, kCtlValueBar, 0x20, 45, 18, 70, 10, 0xFFFFFFCC, kPale, kBarFill, 0),
    R(nullptr, 16, kCtlValueBar, 0x30, 75, 70, 80, 12, 0xFFFFFFCC, kPale, kBarFill, 0),
    R(nullptr, 1, kCtlValueBar, 0x30, 115, 60, 45, 10, 0xFFFFFFCC, kPale, kBarFill, 0),
    R(nullptr, 41, kCtlValueBar, 0, 115, 50, 45, 10, 0xFFFFFFCC, kPale, kBarFill, 0),
    R(nullptr, 39, kCtlSyncID, 0x20, 100, 35, 60, 10, 0xFFFFFFCC, 0xFF7F19FF, kBarFill, 0),
    R(nullptr, 43, kCtlLayerNumber, 0x30, 60, 2, 45, 10, 0xFFFFFFFF, 0xFFFFFFFF, 0x3333FFFF, 0),
    R(nullptr, 30, kCtlPlayPosition, 0x20, 1, 14, 160, 3, 0xFFFFFFFF, 0xFFFFFFFF, 0x3333FFFF, 0),
    R("Vol", 40, kCtlVolume, 0x30, 85, 90, 70, 10, 0xFFFFFFCC, kPale, kBarFill, 0),
}};

// One flag per layer, not per output, so a layer opens or closes wherever it is drawn. The flags
// are atomic so that a click and a drawing pass on different threads need no lock.
std::array<std::atomic<uint8_t>, 32> gExtended{};

// Sums of int16_t values are computed as int, so coordinates are narrowed back explicitly here.
// Nothing is clamped: a sum outside the 16-bit range doesn't keep its value.
int16_t I16(int32_t v) { return static_cast<int16_t>(v); }

int16_t OutputOf(const ONEGLOUTPUT* o) { return o ? static_cast<int16_t>(o->outputIndex) : 0; }

// The value bar of kinds 5, 9 and 12: the text lit under the pointer when the row asks for it and
// the value is unchanged, the in and out markers of parameters 30 and 31.
void ValueBar(ONEGLOUTPUT* o, const Row& row, int32_t layer, bool changed, const char* text, int16_t X, int16_t Y) {
    uint32_t flags = kGLTextFill | 0x10 | ((row.flags & kCtlArrow) ? kGLTextArrow : 0);
    if ((row.flags & kCtlHoverUnchanged) && !changed) flags |= kGLTextFillAgain;
    // The click carries the layer and the parameter, which is what an edit needs to find the value
    // again.
    DrawColouredGLTextUsingTextureClickBoxMouseTest(OutputOf(o), kFont, flags, changed ? kChangedText : row.colours[0],
                                                    changed ? kChangedFill : row.colours[2], 0, text, X, Y,
                                                    row.width, row.height, kClickIDEditParameter, layer,
                                                    row.parameter);
    // Drawn after the text so that the markers lie on top of the bar, and without click boxes of
    // their own. For a bar 45 wide the out marker starts at 37 and, being 10 wide, sticks out 2
    // past the right edge.
    if (row.parameter == 30) DrawTexturedGLRect(kImageFlagNaturalSize, 24, I16(X - 1), I16(Y + 2), 10, 10, 0xFFFFFFFF);
    if (row.parameter == 31)
        DrawTexturedGLRect(kImageFlagNaturalSize, 25, I16(X + row.width - 8), I16(Y + 2), 10, 10, 0xFFFFFFFF);
}

}  // namespace

// The tables last as long as the program, so callers may keep the references and pass the address
// of a row straight to PlaybackDisplayDrawController.
const std::array<LAYER_CONTROLLER_ROW, 20>& GetPosSwitchedDisplayParameters() { return kPosSwitched; }
const std::array<LAYER_CONTROLLER_ROW, 18>& GetNonSwitchedParameters() { return kNonSwitched; }
const std::array<LAYER_CONTROLLER_ROW, 13>& GetVideoOverlayParameters() { return kVideoOverlay; }

// A layer outside 0 to 31 reads as closed instead of indexing past the array.
bool GetLayerExtendedHUDVisibility(int32_t layer) {
    return layer >= 0 && layer < 32 && gExtended[static_cast<size_t>(layer)].load() != 0;
}

// Flips the flag in one atomic step, so two toggles at the same moment cancel out rather than one
// being lost. Layers out of range are ignored.
void ToggleLayerExtendedHUDVisibility(int32_t layer) {
    if (layer >= 0 && layer < 32) gExtended[static_cast<size_t>(layer)].fetch_xor(1);
}

// Writes the caption that goes before the volume value: 2 tracks give "Vol ( 2 tr):", while none
// gives "Vol: ". The output is cut to size and stays terminated; a null buffer or zero size writes
// nothing.
void VolumeCaption(int32_t tracks, char* text, size_t size) {
    if (!text || !size) return;
    if (tracks <= 0) {
        std::snprintf(text, size, "Vol: ");
        return;
    }
    char digits[4] = {};
    qu2itoa(tracks, digits);
    std::snprintf(text, size, "Vol ( %s tr):", digits);
}

// Draws one row, so the caller walks a table and calls this for each entry. The output matters
// only to the value bars, for their test of the pointer; the other kinds ignore it.
void PlaybackDisplayDrawController(ONEGLOUTPUT* o, const LAYER_CONTROLLER_ROW* row, int32_t layer, int16_t x,
                                   int16_t y) {
    if (!row || layer < 0 || layer >= 32) return;
    float value = 0;
    std::string label;
    GetOrvIIIParamForCueEdit(layer, row->parameter, &value, &label);
    const bool changed = OrvIIIGetGLParameterHasChanged(layer, row->parameter);
    char text[256] = {};
    const auto X = I16(x + row->x), Y = I16(y + row->y);
    const auto W = row->width, H = row->height;
    // Only the fader and the knob use the clamped value, so that they stay within their travel.
    // The text controls format the value as it is.
    const float unit = std::clamp(value, 0.0f, 1.0f);
    switch (row->kind) {
        case kCtlFaderThumb: {
            // The thumb travels 100 units upwards and its click box moves with it: a value of 0.25
            // puts it 25 above the row's position.
            const auto ty = I16(Y + static_cast<int32_t>(100 * unit));
            DrawTexturedGLRectWithClickBox(kImageFlagNaturalSize, row->image1, X, ty, 30, 30,
                                           changed ? 0xFF0000FF : 0xFFFFFFFF, kClickIDEditParameter, layer,
                                           row->parameter);
            break;
        }
        // The angle runs from -115 at 0 to 175 at 1, so a value of 0.5 turns the knob to 30
        // degrees.
        case kCtlKnob: {
            // The knob image lies left of and below (X, Y); its click box covers the same square.
            DrawTexturedRotatedGLRect(kImageFlagNaturalSize, 15, X, Y, 200, 200, 290 * unit - 115, 0xFFFFFFFF);
            const CGRect box{static_cast<float>(X), static_cast<float>(Y), -30, -30};
            AddCGRectGLClickBox(&box, kClickIDEditParameter, layer, row->parameter);
            // The text comes from the engine's label for the parameter; the row's own label isn't
            // used for knobs.
            if (row->flags & kCtlKnobLabel)
                DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill | kGLTextSunken,
                                                       changed ? 0x007FB2FF : row->colours[1],
                                                       changed ? 0x33B233FF : row->colours[3], 0, label.c_str(),
                                                       I16(X + 2), I16(Y - 17), W, H, kClickIDEditParameter, layer,
                                                       row->parameter);
            break;
        }
        case kCtlLabelValue: {
            const char* caption = (row->flags & kCtlParamLabel) ? label.c_str() : row->label;
            // Reserves 5 units per character plus 5 for the caption. "aspect" takes 35 of its 60,
            // leaving 25 for the value. A caption hidden by kCtlHideLabel still keeps its space,
            // so the value doesn't move.
            const int32_t L = caption ? 5 * static_cast<int32_t>(std::strlen(caption)) + 5 : 0;
            if (caption && !(row->flags & kCtlHideLabel))
                DrawColouredGLTextUsingTextureClickBox(kFont, kGLTextFill, row->colours[1], row->colours[3], 0,
                                                       caption, X, Y, I16(L), H, kClickIDEditParameter, layer,
                                                       row->parameter);
            GetOrvIIIStringForController(layer, row->parameter, value, text);
            const uint32_t flags = kGLTextFill | kGLTextSunken | ((row->flags & kCtlArrow) ? kGLTextArrow : 0);
            DrawColouredGLTextUsingTextureClickBox(kFont, flags, changed ? kChangedText : row->colours[1],
                                                   changed ? 0x33FF33FF : row->colours[3], 0, text, I16(X + L), Y,
                                                   I16(W - L), H, kClickIDEditParameter, layer, row->parameter);
            // Covers the full row, so a click on the gap left by a hidden caption also edits the
            // parameter.
            const CGRect whole{static_cast<float>(X), static_cast<float>(Y), static_cast<float>(W),
                               static_cast<float>(H)};
            AddCGRectGLClickBox(&whole, kClickIDEditParameter, layer, row->parameter);
            break;
        }
        case kCtlValueBar:
            GetOrvIIIStringForController(layer, row->parameter, value, text);
            ValueBar(o, *row, layer, changed, text, X, Y);
            break;
        case kCtlMixButton: {
            // Here the parameter is the mix button's index, so the value, label and changed state
            // read above play no part.
            const int32_t m = row->parameter;
            if (m < 0 || m >= 12) break;
            // Starts from the caller's y, not the row's: button 0 lies at y + 247 and button 11 at
            // y + 137. Buttons are 10 apart although the image is 20 high.
            const auto Yb = I16(y + 10 * (12 - m) + 127);
            const bool on = GetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(m), static_cast<int16_t>(layer));
            const bool internal =
                GetOrvIIILayerOutputSourceIsInternal(static_cast<int16_t>(m), static_cast<int16_t>(layer));
            // The image shows whether the layer is enabled on this output; the tint shows its
            // source, untinted when internal and pale green otherwise.
            DrawTexturedGLRect(0, on ? row->image2 : row->image1, X, Yb, W, H, internal ? 0xFFFFFFFF : 0x99FFE5FF);
            DrawColouredGLTextUsingTextureClickBox(90, 0, 0x000000FF, 0, 0, row->label, X, I16(Yb + 4), 12, 12, 0,
                                                   0, 0);
            // A 10 x 10 box matches the spacing, so neighbouring buttons don't share clicks. The
            // index comes first and the layer second, the reverse of the other controls.
            const CGRect box{static_cast<float>(X), static_cast<float>(Yb), 10, 10};
            AddCGRectGLClickBox(&box, 516, m, layer);
            break;
        }
        case kCtlLayerNumber: {
            // Layers are shown counting from 1, but the click still carries the index counting
            // from 0.
            qitoa(layer + 1, text);
            const uint32_t flags = kGLTextFill | 0x10 | ((row->flags & kCtlArrow) ? kGLTextArrow : 0);
            DrawColouredGLTextUsingTextureClickBox(kFont, flags, changed ? kChangedText : row->colours[0],
                                                   changed ? kChangedFill : row->colours[2], 0, text, X, Y, W, H,
                                                   kClickIDLayerOptions, layer, row->parameter);
            break;
        }
        case kCtlSyncID: {
            // The value needs its own buffer, because snprintf must not read from the buffer it
            // writes to.
            char valueText[256] = {};
            GetOrvIIIStringForController(layer, row->parameter, value, valueText);
            std::snprintf(text, sizeof text, "SyncID: %s", valueText);
            const uint32_t flags = kGLTextFill | 0x10 | ((row->flags & kCtlArrow) ? kGLTextArrow : 0);
            DrawColouredGLTextUsingTextureClickBox(kFont, flags, changed ? kChangedText : row->colours[0],
                                                   changed ? kChangedFill : row->colours[2], 0, text, X, Y, W, H,
                                                   kClickIDEditParameter, layer, row->parameter);
            break;
        }
        case kCtlPlayPosition: {
            // The order sets what is on top: the background strip, then the loop range, then the
            // position mark.
            DrawColouredGLRect(0x1919FFB2, X, Y, W, H);
            int32_t in = 0, out = 0, position = 0;
            const int32_t n = GetOrvIIIMovieLoopPoints(layer, &in, &out);
            GetOrvIIIParamForController(layer, 37, &position, nullptr);
            // Maps frames 0 to n - 1 onto the width of the strip: with 101 frames and a width of
            // 160, frame 50 lands at 80. A single frame maps to the left end, as its range has no
            // length to scale by, and with no frames everything maps to the right end.
            const auto P = [&](int32_t v) { return n > 1 ? iRescale(v, 0, n - 1, 0, W) : (n == 1 ? 0 : W); };
            DrawColouredGLRect(0xFF190099, static_cast<float>(X + P(in)), Y, static_cast<float>(P(out) - P(in)), H);
            DrawColouredGLRect(0xFFFF00B2, static_cast<float>(X + P(position)), Y, 2, H);
            break;
        }
        case kCtlVolume: {
            // A layer without a movie counts as having no sound tracks and gets the plain caption.
            const ONEGLMOVIE* m = GetGLMovie(layer);
            char caption[32] = {};
            VolumeCaption(m ? m->soundTrackCount : 0, caption, sizeof caption);
            char valueText[256] = {};
            GetOrvIIIStringForController(layer, row->parameter, value, valueText);
            std::snprintf(text, sizeof text, "%s%s", caption, valueText);
            ValueBar(o, *row, layer, changed, text, X, Y);
            break;
        }
        case kCtlExtendedSwitch: {
            const uint32_t flags = kGLTextFill | 0x10 | ((row->flags & kCtlArrow) ? kGLTextArrow : 0);
            // Uses its own click id, so that a click here is told apart from an edit of the same
            // parameter in the row beside it.
            DrawColouredGLTextUsingTextureClickBox(kFont, flags, row->colours[0], row->colours[2], 0, "", X, Y, W, H,
                                                   kClickIDExtendedView, layer, row->parameter);
            // Reads the flag that ToggleLayerExtendedHUDVisibility flips. Open shows image 25
            // turned by -90 degrees, closed shows image 24 unturned; these are the images that
            // also mark the out and in points.
            const bool open = GetLayerExtendedHUDVisibility(layer);
            DrawTexturedRotatedGLRect(0, open ? 25 : 24, X + 12, Y + 12, 10, 10, open ? -90.0f : 0.0f, 0xFFFFFFFF);
            break;
        }
        // A row of an unknown kind draws nothing and gets no click box.
        default: break;
    }
}

}  // namespace orv
