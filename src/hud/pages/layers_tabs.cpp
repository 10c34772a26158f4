/*
 * Draws the contents of the Playbacks and Remotes tabs. HUDLocalPlaybacks prints one table line
 * per layer from kPlaybackColumns and tiles the movie previews under it. HUDRemoteOrvanes lists
 * ten remote slots and then one column per layer from kLocalDisplayParameters; while a remote is
 * mimicked, that same loop also writes the remote values into the local layers. Value boxes carry
 * the layer and parameter and slot numbers carry the slot, for the window's click handler.
 * PlaybackPreviewTile and RemoteSlotRow hold pure layout arithmetic and touch no state.
 */
#include "hud/pages/layers_tabs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/media_server_device.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/layer_preview.h"

namespace orv {
namespace {

// The numbers must agree with the click handler of the window: HUDClickLayers takes 1 as the
// choice of a remote slot.
constexpr int32_t kClickEditParameter = 80, kClickChooseRemote = 1;
// Bits for PLAYBACK_COLUMN::flags: the first turns off the highlight of changed values, the second
// prints the value as a whole number instead of asking for the parameter's own text.
constexpr uint32_t kNeverChanged = 0x1, kPlainInteger = 0x2;

// One table column. A width of 0 leaves out the label or the value and takes no room, so most
// columns show a value alone.
struct PLAYBACK_COLUMN {
    int32_t parameter;
    uint32_t labelColour, valueColour, fill;
    int16_t labelWidth, valueWidth;
    uint32_t flags;
};

// Columns run from left to right in this order, each starting where the last one ended: 28 at x =
// 5, 29 at 30, 37 at 160. Inserting or widening one moves those after it.
constexpr std::array<PLAYBACK_COLUMN, 9> kPlaybackColumns = {{
    {28, 0xFFE57FFF, 0xCCFF7FFF, 0x337F66FF, 0, 25, kPlainInteger},
    {29, 0xFFFF7FFF, 0xFFFF7FFF, 0x336666FF, 0, 130, 0},
    {37, 0xFFFF7FFF, 0xFFFF7FFF, 0x333366FF, 0, 72, 0},
    {16, 0xFFFF7FFF, 0xFFFF7FFF, 0x331919FF, 0, 80, 0},
    {30, 0x7F3333FF, 0xFFFF7FFF, 0x33334CFF, 15, 40, 0},
    {31, 0x337F33FF, 0xFFFF7FFF, 0x33334CFF, 15, 40, 0},
    {1, 0xFFFF7FFF, 0xFFFF7FFF, 0x331919FF, 0, 30, 0},
    {41, 0xFFFF7FFF, 0xFFFF7FFF, 0x191919FF, 22, 30, kNeverChanged},
    {42, 0xFFFF7FFF, 0xFFFF7FFF, 0x331919FF, 0, 235, 0},
}};

// The parameters the Remotes tab lists per layer, with their value text colour and fill.
struct REMOTE_ROW {
    int32_t parameter;
    uint32_t textColour, fill;
};
constexpr uint32_t kRemoteText = 0xFFFF7FFF;
// Listed from top to bottom as drawn. Neighbouring rows share a fill, which sets the groups apart;
// at 9 units a row, the full list takes 306 units of height.
constexpr std::array<REMOTE_ROW, 34> kLocalDisplayParameters = {{
    {28, 0xCCFF7FFF, 0xCC1919FF},  {29, kRemoteText, 0xCC1919FF}, {37, kRemoteText, 0xCC1919FF},
    {16, kRemoteText, 0xCC1919FF}, {30, kRemoteText, 0xCC1919FF}, {31, kRemoteText, 0xCC1919FF},
    {1, kRemoteText, 0xCC1919FF},  {41, kRemoteText, 0xCC1919FF}, {7, kRemoteText, 0x336666FF},
    {11, kRemoteText, 0x336666FF}, {8, kRemoteText, 0x336666FF},  {9, kRemoteText, 0x336666FF},
    {10, kRemoteText, 0x336666FF}, {38, kRemoteText, 0x336666FF}, {34, kRemoteText, 0x336666FF},
    {14, kRemoteText, 0x331919FF}, {15, kRemoteText, 0x331919FF}, {5, kRemoteText, 0x331919FF},
    {32, kRemoteText, 0x331919FF}, {2, kRemoteText, 0x331919FF},  {3, kRemoteText, 0x331919FF},
    {4, kRemoteText, 0x331919FF},  {33, kRemoteText, 0x331919FF}, {13, kRemoteText, 0x33334CFF},
    {35, kRemoteText, 0x33334CFF}, {36, kRemoteText, 0x33334CFF}, {19, kRemoteText, 0x33334CFF},
    {20, kRemoteText, 0x33334CFF}, {21, kRemoteText, 0x33334CFF}, {22, kRemoteText, 0x33334CFF},
    {23, kRemoteText, 0x33334CFF}, {24, kRemoteText, 0x33334CFF}, {25, kRemoteText, 0x33334CFF},
    {26, kRemoteText, 0x33334CFF},
}};

int32_t LayerCount() { return std::clamp<int32_t>(GetNumOrv3Layers(), 0, 32); }

// Limits instead of wrapping, so a coordinate too large for 16 bits stays on its own side.
int16_t S16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// A fill darkened by 0x19 in each of red, green and blue (never below 0).
uint32_t Darker(uint32_t rgba) {
    // Starts with the lowest byte, the alpha, which is kept as it is.
    uint32_t out = rgba & 0xFF;
    for (int shift : {8, 16, 24}) {
        // 0x33334CFF becomes 0x1A1A33FF, and 0xCC1919FF becomes 0xB30000FF because a part of 0x19
        // or less ends at 0.
        const uint32_t c = (rgba >> shift) & 0xFF;
        out |= (c > 0x19 ? c - 0x19 : 0) << shift;
    }
    return out;
}

}  // namespace

// Places previews six to a row, downwards from the table. For a width of 700, d is 692 / 6 = 115
// and the height 86, so layer 7 gets column 1, row 1: x = 115, y = tableBottom - 162, width 113.
PLAYBACK_TILE PlaybackPreviewTile(int32_t windowWidth, int32_t tableBottom, int32_t layer) {
    const int32_t d = std::max(windowWidth - 8, 0) / 6;
    const auto e = static_cast<int32_t>(static_cast<float>(d) * 0.75f);
    const int32_t column = layer % 6, row = layer / 6;
    return {column * d, tableBottom - e * (row + 1) + 10, d - 2, e};
}

// Slots 0 to 4 fill the left column and 5 to 9 the right one. Slot 7 is third in the right column,
// at x = 350 and y = windowHeight - 75.
REMOTE_SLOT_ROW RemoteSlotRow(int32_t windowHeight, int32_t slot) {
    const int32_t y0 = windowHeight - 55;
    return {slot < 5 ? 5 : 350, y0 - 10 * (slot % 5)};
}

void HUDLocalPlaybacks(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto W = static_cast<int32_t>(s.local.width), H = static_cast<int32_t>(s.local.height);
    const int32_t layers = LayerCount();
    for (int32_t n = 0; n < layers; ++n) {
        // Lines are 18 apart and 16 high, which leaves a gap of 2. In a window 650 high the first
        // is at 587 and the second at 569.
        const int32_t y = H - 63 - 18 * n;
        int32_t x = 5;
        for (const PLAYBACK_COLUMN& c : kPlaybackColumns) {
            float value = 0;
            std::string label;
            GetOrvIIIParamForCueEdit(n, c.parameter, &value, &label);
            if (label.empty()) continue;  // a parameter this layer does not use takes no room
            if (c.labelWidth > 0) {
                DrawColouredGLTextUsingTexture(95, kGLTextFill, c.labelColour, c.fill, 0, label.c_str(),
                                               static_cast<float>(x), static_cast<float>(y),
                                               static_cast<float>(c.labelWidth), 16);
                x += c.labelWidth;
            }
            if (c.valueWidth > 0) {
                char text[256] = {};
                // The cast cuts off the fraction, so 7.9 is printed as 7.
                if (c.flags & kPlainInteger) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
                else GetOrvIIIStringForController(n, c.parameter, value, text);
                // The flag is tested first, so a column marked kNeverChanged is not looked up at
                // all.
                const bool changed = !(c.flags & kNeverChanged) && OrvIIIGetGLParameterHasChanged(n, c.parameter);
                DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, changed ? 0x000000FF : c.valueColour,
                                                       changed ? 0x39F933FF : c.fill, 0, text, S16(x), S16(y),
                                                       c.valueWidth, 16, kClickEditParameter, n, c.parameter);
                x += c.valueWidth;
            }
        }
    }
    // The previews set their own viewports; the window's state is set again afterwards.
    const int32_t tableBottom = H - 63 - 18 * layers;
    for (int32_t n = 0; n < layers; ++n) {
        const PLAYBACK_TILE t = PlaybackPreviewTile(W, tableBottom, n);
        // The tile is relative to the window, while the preview needs output coordinates, hence
        // the viewport origin.
        const CGRect rect{static_cast<float>(t.x) + s.viewport.x, static_cast<float>(t.y) + s.viewport.y,
                          static_cast<float>(t.width), static_cast<float>(t.height)};
        // The last argument is a fixed 1 here; the Layers tab passes its FX switch instead.
        ShowMoviePreviewFromParameter(o, 0, n, rect, 1);
    }
    if (layers > 0) SetMultiHUDWindowGLState(output);
}

void HUDRemoteOrvanes(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto W = static_cast<int32_t>(s.local.width), H = static_cast<int32_t>(s.local.height);
    const int32_t y0 = H - 55;
    DrawColouredGLRect(0x4C1919D8, 5, static_cast<float>(y0 - 41), static_cast<float>(W), 52);
    // Starts at 0, so slot 0 is the one shown if the call leaves it untouched.
    int32_t chosen = 0;
    const bool mimicking = EngineControl().getIsRemoteMimicing(&chosen);
    for (int32_t slot = 0; slot < 10; ++slot) {
        const REMOTE_SLOT_ROW r = RemoteSlotRow(H, slot);
        char number[16];
        std::snprintf(number, sizeof number, "%d.", slot + 1);
        // Shows the slot counted from 1 but sends it counted from 0. The number is drawn even for
        // a slot without device strings, so it can still be clicked.
        DrawColouredGLTextUsingTextureClickBox(91, slot == chosen ? kGLTextFill : 0, 0xFFFFCCFF, 0xFF3333FF, 0, number,
                                               S16(r.x + 5), S16(r.y), 20, 12, kClickChooseRemote, slot, 0);
        std::string name, address, frames;
        if (EngineControl().OrvIIIGetRemoteGLDeviceStrings(static_cast<int16_t>(slot == 0 ? 0 : 1), &name, &address,
                                                           &frames)) {
            DrawColouredGLTextUsingTexture(91, kGLTextFill, 0xFFFFCCFF, 0x993333FF, 0, name.c_str(),
                                           static_cast<float>(r.x + 35), static_cast<float>(r.y), 100, 12);
            DrawColouredGLTextUsingTexture(91, kGLTextFill, 0x001919FF, 0xFF7F33FF, 0, frames.c_str(),
                                           static_cast<float>(r.x + 135), static_cast<float>(r.y), 80, 12);
            DrawColouredGLTextUsingTexture(91, kGLTextFill, 0xFFFFCCFF, 0xFF3333FF, 0, address.c_str(),
                                           static_cast<float>(r.x + 215), static_cast<float>(r.y), 90, 12);
        }
    }
    // Decides only whether values are printed; labels are drawn either way.
    const bool active = EngineControl().OrvIIIGetIsRemoteActive(chosen);
    const int32_t layers = LayerCount();
    for (int32_t n = 0; n < layers; ++n) {
        // Each layer has a column 80 units wide: index 2 starts at x = 165, with its label at 167
        // and its value at 203.
        const int32_t x = 5 + 80 * n;
        int32_t y = y0 - 75;
        for (const REMOTE_ROW& row : kLocalDisplayParameters) {
            float local = 0;
            std::string label;
            GetOrvIIIParamForCueEdit(n, row.parameter, &local, &label);
            // Skips before y moves, so a parameter without a label leaves no empty row.
            if (label.empty()) continue;
            float v = 0;
            const bool changed = EngineControl().OrvIIIGetRemoteGLParameter(chosen, n, row.parameter, &v);
            DrawColouredGLTextUsingTexture(91, kGLTextFill, row.textColour, row.fill, 0, label.c_str(),
                                           static_cast<float>(x + 2), static_cast<float>(y), 34, 10);
            // Mimicking is a side effect of drawing here: each pass copies the value just read
            // into the same parameter of the local layer, for labelled parameters in the list
            // only. Removing a row from the table therefore also ends its copying in this loop.
            if (mimicking) SetOrvIIParamFromRemoteInput(n, row.parameter, v);
            if (active) {
                char text[256] = {};
                GetOrvIIIStringForController(n, row.parameter, v, text);
                // Uses the row's fill darkened, so the value stands apart from its label; a
                // changed value gets a fixed fill instead.
                DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, changed ? 0x000000FF : row.textColour,
                                                       changed ? 0x337F33FF : Darker(row.fill), 0, text, S16(x + 38),
                                                       S16(y), 42, 10, kClickEditParameter, n, row.parameter);
            }
            y -= 9;
        }
    }
}

}  // namespace orv
