/*
 * Runs the layer control panel: it draws one page of a layer's parameters, turns clicks into edits
 * and takes dragged library files and FX. The pane procedures learn their layer from the current
 * edit. EditOrvGui finds the clicked row, hands its value to the shared editor and writes the
 * result back to the layer. While a fader runs, GLCallBack writes the moving value too, using the
 * layer and parameter that RunFader left in file-level state. A page change takes two steps:
 * ModeButtons records the request, and UpdateDisplayedLayerPanel makes it current and redraws.
 */
#include "engine/layer_panel_editing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/layer_panel.h"
#include "engine/media_server_device.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Faders.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/Menus.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {
namespace {

LayerPanelListsSeam gLists;

constexpr short kPanelPicture = 775;
constexpr uint32_t kBlack = 1;
constexpr uint32_t kTrack = 0xFF400B0B, kTrackEdited = 0xFF64320B, kMarker = 0xFF2BFFBC;
constexpr uint32_t kCyan = 0xFF2BD0FF, kNavy = 0xFF00002D, kNavyEdited = 0xFF003C3C;

// The target of the running editor. It is set before a fader opens because GLCallBack receives
// only the fader and reads from here which layer and parameter to write. The values stay behind
// after the edit.
int16_t currentEditLayer = 0, currentEditParam = 0;
// The control to paint in its edited colours. Parameter 0 means none: rows with parameter 0 do not
// go through DrawParameter, so a layer of 0 left here cannot be mistaken for an edit on layer 0.
int16_t currentMouseDownEditParam = 0, currentMouseDownClickLayer = 0;

// SetCurrentEdit reads with 1 and sets with 2, as UpdateDisplayedLayerPanel uses it. The pane
// procedures get no layer argument and depend on this value.
int16_t Layer() { return SetCurrentEdit(1, 0); }

Rect R(short top, short left, short bottom, short right) { return Rect{top, left, bottom, right}; }

// Rows are in panel coordinates: the panel's top-left corner is the window's origin.
Rect RowRect(const ORV_GUI_ROW& row) {
    return R(row.top, row.left, static_cast<short>(row.top + row.height), static_cast<short>(row.left + row.width));
}

void Fill(Rect r, uint32_t colour) { EraseCRect(&r, 0, colour); }

void Box(uint32_t flags, const char* text, Rect r, uint32_t textColour, uint32_t fill, uint32_t frame = kBlack) {
    DrawGenCGTextBox(flags, text, 16, &r, textColour, fill, frame);
}

// The marker position of `value` (internal scale) of `parameter` across left..right.
short MapAcross(int32_t parameter, float value, short left, short right) {
    const ONE_CONTROLLER_DEF* c = GetControllerFromParameter(parameter);
    const float lo = c ? c->internalMin : 0.0f, hi = c ? c->internalMax : 1.0f;
    // An empty range would divide by zero and a reversed one would turn the marker round, so both
    // pin it to the left end.
    if (hi <= lo) return left;
    // A value outside the range stops at the end of the track. With a range of 0 to 200, value 50
    // and a track from 100 to 180, t is 0.25 and the marker lands at 120.
    const float t = std::clamp((value - lo) / (hi - lo), 0.0f, 1.0f);
    return static_cast<short>(left + t * static_cast<float>(right - left));
}

// Fetches the value and its label, has the value formatted as text, then picks a look by parameter
// number. The row rectangle is an anchor rather than a bound: sliders put their number in the 30
// pixels to its right and the default boxes put their label in the 60 pixels to its left, so a new
// row must leave that room.
void DrawParameter(int16_t layer, const ORV_GUI_ROW& row, Rect r) {
    float value = 0;
    std::string label;
    // A parameter that yields no value leaves its row as the background that EditOrvGui has just
    // cleared.
    if (!GetOrvIIIParamForCueEdit(layer, row.parameter, &value, &label)) return;
    char text[256] = {};
    GetOrvIIIStringForController(layer, row.parameter, value, text);
    // Both must match, because the same parameter number occurs on the other layers too.
    const bool edited = currentMouseDownEditParam == row.parameter && currentMouseDownClickLayer == layer;
    auto pick = [&](uint32_t normal, uint32_t editedFill) { return edited ? editedFill : normal; };
    switch (row.parameter) {
    case 28: Box(0x1, text, r, 0xFFD33E3E, pick(0xFF1E0000, 0xFF323200)); break;
    case 29: Box(0x1, text, r, 0xFF2BD0FF, pick(0xFF00002D, 0xFF003C3C)); break;
    case 16: Box(0x3, text, r, kBlack, pick(0xFF2BB55B, 0xFF50D296), 0xFF2BFF5B); break;
    case 11:
    case 13: Box(0x3, text, r, kBlack, pick(0xFF2BB55B, 0xFF50D25B), 0xFF2BFF5B); break;
    case 1: Box(0x3, text, r, 0xFF2BFF5B, pick(0xFF142B14, 0xFF646414)); break;
    case 40: {
        Rect labelBox = r, valueBox = r;
        labelBox.right = static_cast<short>(r.left + 20);
        valueBox.left = labelBox.right;
        Box(0x1, row.label ? row.label : "", labelBox, kCyan, kNavy);
        Box(0x3, text, valueBox, 0xFF2BFF5B, pick(0xFF142B14, 0xFF646414));
        break;
    }
    case 37: Box(0x3, text, r, 0xFF2BDC5B, 0xFF001400, 0xFF2B2B5B); break;
    case 30:
    case 31: Box(0x3, text, r, kBlack, pick(0xFF2BDC5B, 0xFFDCDC5B), 0xFF2BFF5B); break;
    // Horizontal sliders. For a row from 10 to 110 the label covers 10 to 37, the track 40 to 110
    // and the number 110 to 140, outside the row.
    case 2: case 3: case 4: case 5: case 14: case 15: {
        Rect labelBox = r;
        labelBox.right = static_cast<short>(r.left + 27);
        Box(0x1, row.label ? row.label : "", labelBox, kCyan, pick(kNavy, kNavyEdited));
        const Rect track = R(static_cast<short>(r.top + 4), static_cast<short>(r.left + 30), static_cast<short>(r.bottom - 5), r.right);
        Fill(track, pick(kTrack, kTrackEdited));
        const short x = MapAcross(row.parameter, value, track.left, track.right);
        // The marker is three pixels wide around x, so at either end it reaches slightly past the
        // track.
        Fill(R(static_cast<short>(track.top + 1), static_cast<short>(x - 1), static_cast<short>(track.bottom - 1),
               static_cast<short>(x + 2)), kMarker);
        Box(0x1, text, R(r.top, r.right, r.bottom, static_cast<short>(r.right + 30)), kCyan, pick(kNavy, kNavyEdited));
        break;
    }
    case 7: {
        const Rect bar = R(r.top, r.left, r.bottom, static_cast<short>(r.left + 5));
        Fill(bar, pick(kTrack, kTrackEdited));
        const ONE_CONTROLLER_DEF* c = GetControllerFromParameter(7);
        const float lo = c ? c->internalMin : 0.0f, hi = c ? c->internalMax : 1.0f;
        const float t = hi > lo ? std::clamp((value - lo) / (hi - lo), 0.0f, 1.0f) : 0.0f;
        // Vertical coordinates grow downwards, so the level is measured up from the bottom: a bar
        // from 100 to 200 with t at 0.25 puts the marker at 175.
        const short y = static_cast<short>(bar.bottom - t * static_cast<float>(bar.bottom - bar.top));
        Fill(R(static_cast<short>(y - 1), bar.left, static_cast<short>(y + 2), bar.right), kMarker);
        Box(0x1, "Int", R(static_cast<short>(r.bottom - 24), static_cast<short>(r.left + 6), static_cast<short>(r.bottom - 12),
                          static_cast<short>(r.left + 30)), kCyan, pick(kNavy, kNavyEdited));
        Box(0x1, text, R(static_cast<short>(r.bottom - 12), static_cast<short>(r.left + 6), r.bottom, static_cast<short>(r.left + 30)),
            kCyan, pick(0xFF2D002D, 0xFF500050));
        break;
    }
    case 33:
        Box(0x1, "Smooth", R(r.top, r.left, static_cast<short>(r.top + 12), r.right), kCyan, kNavy);
        Box(0x1, text, R(static_cast<short>(r.top + 12), r.left, static_cast<short>(r.top + 24), r.right), kCyan,
            pick(0xFF2D002D, 0xFF500050));
        break;
    // The keystone coordinates are plain handles without text; the quad from DrawKeystone shows
    // their effect.
    case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: Fill(r, pick(kCyan, kNavyEdited)); break;
    default:  // value boxes: the label to the left, the value in the row
        Box(0x1, label.c_str(), R(r.top, static_cast<short>(r.left - 60), r.bottom, r.left), 0xFF2B5BB5, 0xFF180000);
        Box(0x1, text, r, kCyan, pick(kNavy, kNavyEdited));
        break;
    }
}

void DrawPositionBar(int16_t layer, Rect r) {
    Fill(r, kTrack);
    const ONEGLMOVIE* m = GetGLMovie(layer);
    const int32_t n = m ? m->frameCount.load() : 0;
    // Also keeps the division by n - 1 below from dividing by zero.
    if (n <= 1) return;
    int32_t in = 0, out = 0;
    GetOrvIIIMovieLoopPoints(layer, &in, &out);
    auto at = [&](int32_t frame) {
        // Frames are clamped to the movie, then scaled so that the last one meets the right edge:
        // with 101 frames and a bar 200 wide, frame 50 falls 100 pixels from the left. The product
        // is taken in 64 bits because a long movie's frame number times the width could overflow
        // 32.
        return static_cast<short>(r.left + static_cast<int64_t>(std::clamp(frame, 0, n - 1)) * (r.right - r.left) / (n - 1));
    };
    Fill(R(r.top, at(in), r.bottom, at(out)), 0xFF0A0A2D);
    int32_t current = 0;
    GetOrvIIIParamForController(layer, 37, &current, nullptr);
    const short x = at(current);
    DrawStraightLine(x, r.top, 0, 4, kCyan);
}

void DrawInformation(int16_t layer, Rect r) {
    char text[512] = {};
    if (GetGLMovieInfoString(layer, text) && text[0]) Box(0x1, text, r, 0xFF227FB0, 0xFF0A182D);
}

void DrawKeystone(int16_t layer, Rect r) {
    Fill(r, kTrack);
    const KEYSTONE_QUAD q = LayerPanelKeystoneQuad(layer, r);
    for (int k = 0; k < 4; ++k) {
        // The modulo closes the outline by joining corner 3 back to corner 0.
        const int n = (k + 1) % 4;
        DrawStraightLine2(q.h[k], q.v[k], q.h[n], q.v[n], kCyan);
    }
}

// Pops a list up over `at`; the chosen item (from 1) or 0.
short PopList(const std::vector<std::string>& items, int16_t openAt, const Rect& at) {
    // The menu needs global coordinates, which come from the window that owns the current port.
    // Having no live window, or nothing to list, counts as no choice.
    platform::Window* w = platform::CurrentPort() ? platform::CurrentPort()->Owner() : nullptr;
    if (w == nullptr || !platform::WindowAlive(w) || items.empty()) return 0;
    platform::Menu menu;
    menu.id = kTemporaryPullDownMenuID;
    for (size_t i = 0; i < items.size(); ++i) {
        platform::MenuItemDef d;
        // A "(-" entry becomes a disabled divider but still takes up a position, so the chosen
        // number goes on matching the caller's parallel list of values.
        const bool separator = items[i] == "(-";
        d.text = separator ? std::string(1, '-') : items[i];
        d.enabled = !separator;
        d.mark = static_cast<int16_t>(i + 1) == openAt ? platform::kCheckMark : 0;
        menu.items.push_back(d);
    }
    const long chosen = platform::TrackPopUpMenu(menu, w->ToGlobal(Point{at.top, at.left}), openAt);
    // The menu id is in the high word and the item in the low word, so item 3 comes back as (id <<
    // 16) | 3 and yields 3. A result without this id is treated as no choice.
    return (chosen >> 16) == menu.id ? static_cast<short>(chosen & 0xFFFF) : 0;
}

// Gives the editing limits in controller scale. A parameter without a controller gets -100 to 100,
// and the query uses layer 0 whichever layer is being edited.
void ControllerRange(short parameter, int* minimum, int* maximum) {
    int32_t lo = -100, hi = 100;
    if (GetControllerFromParameter(parameter) != nullptr) GetOrvIIIParamControllerMinMax(0, static_cast<uint32_t>(parameter), &lo, &hi);
    *minimum = lo;
    *maximum = hi;
}

// The target must be stored before the fader starts, since GLCallBack relies on it during the
// drag. The fader works on an int copy, and the final position reaches *value only once the call
// returns. The result is 0 whatever happened, so callers look at *value instead.
short RunFader(short mode, short layer, Rect* rect, short parameter, long* value) {
    int lo = 0, hi = 0;
    ControllerRange(parameter, &lo, &hi);
    currentEditParam = parameter;
    currentEditLayer = layer;
    int target = static_cast<int>(*value);
    NewGLEditMovingFader(mode, rect, &target, lo, hi, GLCallBack, nullptr);
    *value = target;
    return 0;
}

// The panel's buttons.
BUTTON_DEF Button(short code, UBCallback callback, uint32_t flags) {
    BUTTON_DEF b;
    b.code = code;
    b.callback = callback;
    b.flags = flags;
    return b;
}

// The page buttons ask ModeButtons whether they are selected, so the highlight follows the panel's
// page and not the last click.
BUTTON_DEF PageButton(short code, const char* text) {
    BUTTON_DEF b = Button(code, ModeButtons, kUBAskSelected | kUBCentred);
    b.text = text;
    b.font = 16;
    return b;
}

// gPanes points at these entries by index, so reordering them means changing the indices there as
// well: 0 is the area, 1 to 4 the pages, 5 the preview and 6 the name.
std::array<BUTTON_DEF, 7> gButtons = {
    Button(20, EditOrvGui, kUBCustomDraw | kUBNoErase | kUBDragOut),
    PageButton(10, "F"), PageButton(11, "P"), PageButton(12, "C"), PageButton(13, "X"),
    Button(16, ShowPreviewButton, kUBCustomDraw | kUBNoErase),
    Button(2, LayerNameMessages, kUBCustomDraw | kUBNoErase),
};

USERPICT_DEF MakePanelPicture() {
    USERPICT_DEF d;
    d.picture = d.selectedPicture = kPanelPicture;
    d.code = 8;
    return d;
}
USERPICT_DEF gPanelPicture = MakePanelPicture();

// Drawn in this order: the picture, the area over it, then the small panes. The dialog's items
// put the small panes first, so that a click reaches them before the area around them.
std::array<WDLISTITEM, 8> gPanes = {{
    {8, 8, 0, &gPanelPicture, 0, 0, 0, 0},
    {7, 1, 0, &gButtons[0], 0, 0, 0, 0},
    {1, 1, 0, &gButtons[1], 0, 0, 0, 0},
    {2, 1, 0, &gButtons[2], 0, 0, 0, 0},
    {3, 1, 0, &gButtons[3], 0, 0, 0, 0},
    {4, 1, 0, &gButtons[4], 0, 0, 0, 0},
    {5, 1, 0, &gButtons[5], 0, 0, 0, 0},
    {6, 1, 0, &gButtons[6], 0, 0, 0, 0},
}};

// Dialog items of the panes by button code.
short ItemOfCode(short code) {
    // These numbers repeat the first column of gPanes and must change with it: code 20 is item 7
    // because the row numbered 7 there points to gButtons[0]. An unknown code gives 0.
    switch (code) {
    case 20: return 7;
    case 10: return 1;
    case 11: return 2;
    case 12: return 3;
    case 13: return 4;
    case 16: return 5;
    case 2: return 6;
    default: return 0;
    }
}

}  // namespace

LayerPanelListsSeam& LayerPanelLists() { return gLists; }
// Lends the static table itself, not a copy, so the caller must not free it and any change shows
// everywhere.
WDLISTITEM* LayerPanelPanes() { return gPanes.data(); }
short LayerPanelPaneCount() { return static_cast<short>(gPanes.size()); }
int16_t GetCurrentMouseDownEditParam() { return currentMouseDownEditParam; }
int16_t GetCurrentMouseDownClickLayer() { return currentMouseDownClickLayer; }

// Builds the outline from a resting rectangle 20 pixels inside the box, moving each corner by its
// two parameters. Without a movie both values count as 0.
KEYSTONE_QUAD LayerPanelKeystoneQuad(int32_t layer, const Rect& box) {
    KEYSTONE_QUAD q{};
    const Rect rest = R(static_cast<short>(box.top + 20), static_cast<short>(box.left + 20), static_cast<short>(box.bottom - 20),
                        static_cast<short>(box.right - 20));
    // The range of parameter 19 serves for all eight coordinates, so the quad is true to scale
    // only while they share it.
    const ONE_CONTROLLER_DEF* c = GetControllerFromParameter(19);
    const float lo = c ? c->internalMin : -1.0f, hi = c ? c->internalMax : 1.0f;
    // Spreads the range over -20 to 20 pixels, which matches the inset, so values within range
    // stay inside the box. With -1 to 1, a value of 0.5 gives -20 + 1.5 * 40 / 2 = 10. Values are
    // not clamped here.
    auto shift = [&](float v) {
        return hi > lo ? static_cast<short>(-20.0f + (v - lo) * 40.0f / (hi - lo)) : short{0};
    };
    // The corners run top left, bottom left, bottom right, top right. DrawKeystone joins
    // neighbours in this order, so another order could cross the lines.
    const short baseH[4] = {rest.left, rest.left, rest.right, rest.right};
    const short baseV[4] = {rest.top, rest.bottom, rest.bottom, rest.top};
    const ONEGLMOVIE* m = GetGLMovie(layer);
    for (int k = 0; k < 4; ++k) {
        // Parameters come in pairs from 19, horizontal then vertical: corner 2 reads 23 and 24.
        const float x = m ? m->parameters[static_cast<size_t>(19 + 2 * k)].value.load() : 0.0f;
        const float y = m ? m->parameters[static_cast<size_t>(20 + 2 * k)].value.load() : 0.0f;
        q.h[k] = static_cast<short>(baseH[k] + shift(x));
        // Subtracted, so that a larger value moves the corner up.
        q.v[k] = static_cast<short>(baseV[k] - shift(y));
    }
    return q;
}

// Fills the items and their ids in step, so that item i of the menu can be turned back into an id.
// Parameters 11 and 200 get the colour list and any other number the geometry list. An FX without
// a name still appears, with its number alone.
FX_PULLDOWN FXPullDown(int32_t parameter, int32_t current) {
    FX_PULLDOWN list;
    const bool colour = parameter == 11 || parameter == 200;
    const std::vector<int32_t> ids = colour ? gLists.SortedColourFXIds() : gLists.SortedGeometryFXIds();
    char text[300];
    for (size_t i = 0; i < ids.size(); ++i) {
        const char* name = colour ? EngineParamText().GetColourShaderPluginName(ids[i])
                                  : EngineParamText().GetGeometryPluginName(static_cast<int16_t>(ids[i]));
        std::snprintf(text, sizeof text, colour ? "%d %s" : "%d - %s", ids[i], name ? name : "");
        list.items.push_back(text);
        list.values.push_back(ids[i]);
        // Positions count from 1. When the current id is not in the list openAt stays 0 and no
        // item gets the check mark.
        if (ids[i] == current) list.openAt = static_cast<int16_t>(i + 1);
    }
    return list;
}

// Parameters with a fixed set of choices are handled first, so they open a list whatever the mode;
// the mode matters only for the rest. The caller writes *value to the layer when the result is not
// 0.
short EditOrvaneIIIParameterWithMenuOrScroll(short mode, short layer, short parameter, long* value, Rect* rect) {
    if (value == nullptr || rect == nullptr) return 0;
    currentEditLayer = layer;
    switch (parameter) {
    case 11:
    case 200:
    case 13: {
        const FX_PULLDOWN list = FXPullDown(parameter, static_cast<int32_t>(*value));
        const short chosen = PopList(list.items, list.openAt, *rect);
        // Closing the list without a choice leaves *value alone and returns 0, which stops the
        // caller from writing. The upper check keeps the index below inside the values.
        if (chosen <= 0 || chosen > static_cast<short>(list.values.size())) return 0;
        *value = list.values[static_cast<size_t>(chosen - 1)];
        return 3;
    }
    case 16:
    case 28:
    case 29:
    case 39: {
        const LAYER_PANEL_LIST list = LayerPanelList(layer, parameter);
        const short chosen = PopList(list.items, list.openAt, *rect);
        if (chosen <= 0 || chosen > static_cast<short>(list.values.size())) return 0;
        *value = list.values[static_cast<size_t>(chosen - 1)];
        return parameter == 28 ? 3 : 1;
    }
    default: break;
    }
    switch (mode) {
    case 1: {
        static constexpr short kScrolling[] = {1, 7, 8, 9, 10, 30, 31, 32, 33, 34, 35, 36, 38, 40};
        // The keystone handles are tested first, then the numbers listed above; whatever remains
        // is treated as a slider.
        if (parameter >= 19 && parameter <= 26) EditOrvaneIIIParameterClickFaderInGLWindow(layer, rect, parameter, value);
        else if (std::find(std::begin(kScrolling), std::end(kScrolling), parameter) != std::end(kScrolling))
            EditOrvaneIIIParameterScrollingNumber(layer, rect, parameter, value);
        else
            EditOrvaneIIIParameterClickSliderInGLWindow(layer, rect, parameter, value);
        // Reported as a change even if the drag ended where it began, so EditOrvGui writes the
        // value once more.
        return 1;
    }
    case 2: {
        // Unlike the other modes, this one compares before and after, so an untouched number
        // returns 0.
        const long before = *value;
        if (LayerPanelLists().EditOrvaneIIIParameterScrollingNumberCueEditWindow.filled())
            LayerPanelLists().EditOrvaneIIIParameterScrollingNumberCueEditWindow(layer, rect, parameter, value);
        else
            EditOrvaneIIIParameterScrollingNumber(layer, rect, parameter, value);
        return *value != before ? 1 : 0;
    }
    case 3: EditOrvaneIIIParameterScrollingNumber(layer, rect, parameter, value); return 1;
    case 4: EditOrvaneIIParameterInteger(layer, rect, parameter, value); return 1;
    default: return 0;
    }
}

short EditOrvaneIIIParameterClickSliderInGLWindow(short layer, Rect* rect, short parameter, long* value) {
    return RunFader(1, layer, rect, parameter, value);
}
short EditOrvaneIIIParameterClickFaderInGLWindow(short layer, Rect* rect, short parameter, long* value) {
    return RunFader(2, layer, rect, parameter, value);
}
short EditOrvaneIIIParameterScrollingNumber(short layer, Rect* rect, short parameter, long* value) {
    return RunFader(2, layer, rect, parameter, value);
}

// Edits a copy, so a cancelled or rejected entry leaves *value as it was.
short EditOrvaneIIParameterInteger(short layer, Rect* rect, short parameter, long* value) {
    int lo = 0, hi = 0;
    ControllerRange(parameter, &lo, &hi);
    currentEditParam = parameter;
    currentEditLayer = layer;
    SetDFont(16);
    long typed = *value;
    // The limits are checked again on the result: with 0 to 100, a typed 150 is dropped and not
    // pulled back to 100.
    if (EditNumberWithLimits(0, &typed, rect, lo, hi) && typed >= lo && typed <= hi) *value = typed;
    return 0;
}

// Makes the layer follow the drag live. ApplUpdate runs for any message, even with a null fader,
// while only messages 1 and 2 write a value. Which parameter is written depends on RunFader having
// set the current edit fields.
intptr_t GLCallBack(ONE_MOVINGFADER* fader, short message) {
    ApplUpdate(1);
    if (fader != nullptr && (message == 1 || message == 2))
        // The fader's own value: the windowless fader writes its target only when the drag ends.
        SetOrvIIIParamFromController(currentEditLayer, currentEditParam, fader->value);
    return 0;
}

namespace {

// The kinds of the library window's drags and their payload: kind (16 bits), then two 32-bit
// numbers (library and file, or the FX number).
enum : int16_t { kDragLibraryFile = 3, kDragColourFX = 4, kDragGeometryFX = 5 };

// Unpacks the kind from offset 0 and the numbers from offsets 4 and 8; bytes 2 and 3 are skipped.
// Copying with memcpy avoids any demand on the payload's alignment. A null drag gives 0, which is
// none of the kinds above, and leaves the outputs untouched, so callers should set them first.
int16_t DraggedKind(const DRAGRECORD* drag, int32_t* first = nullptr, int32_t* second = nullptr) {
    if (drag == nullptr) return 0;
    int16_t kind = 0;
    std::memcpy(&kind, drag->payload.data(), sizeof kind);
    if (first) std::memcpy(first, drag->payload.data() + 4, sizeof *first);
    if (second) std::memcpy(second, drag->payload.data() + 8, sizeof *second);
    return kind;
}

}  // namespace

// The area's procedure: 4 draws, 0 is a click, 3 erases, and 12 to 14 handle drags. The layer is
// looked up again on each call, because one procedure serves the panels of different layers.
short EditOrvGui(short message, short, const UBMessage& m) {
    const int16_t layer = Layer();
    const ORV_LAYER_PANEL* panel = GetOrvLayerPanel(layer);
    // A drag over the area (12, 13) comes without a rectangle.
    if (panel == nullptr || (m.rect == nullptr && message != 12 && message != 13 && message != 14)) return 0;
    const int16_t page = panel->currentDisplayMode;
    switch (message) {
    case 4: {
        Rect area = *m.rect;
        // The cleared area starts 10 pixels down and 5 in, which leaves that border of the panel
        // picture visible.
        area.top = static_cast<short>(area.top + 10);
        area.left = static_cast<short>(area.left + 5);
        Fill(area, kBlack);
        SetDFont(16);
        for (const ORV_GUI_ROW& row : OrvGuiRows()) {
            if (row.page != page) continue;
            const Rect r = RowRect(row);
            // A parameter number takes precedence; the row's kind counts only when the parameter
            // is 0.
            if (row.parameter != 0) DrawParameter(layer, row, r);
            else if (row.kind == 1) DrawPositionBar(layer, r);
            else if (row.kind == 2) DrawKeystone(layer, r);
            else if (row.kind == 3) DrawInformation(layer, r);
        }
        return 0;
    }
    case 0: {
        const int index = OrvGuiRowAt(page, m.where.h, m.where.v);  // panel coordinates
        if (index >= 0) {
            const ORV_GUI_ROW& row = OrvGuiRows()[static_cast<size_t>(index)];
            // Set before the editor opens, so that redraws during the drag show this control in
            // its edited colours.
            currentMouseDownEditParam = row.parameter;
            currentMouseDownClickLayer = layer;
            int32_t current = 0;
            GetOrvIIIParamForController(layer, row.parameter, &current, nullptr);
            long value = current;
            Rect r = RowRect(row);
            // The editor works on a local copy. A result of 0, such as a list closed without a
            // choice, must not write, or the old value would be set again.
            if (EditOrvaneIIIParameterWithMenuOrScroll(1, layer, row.parameter, &value, &r) != 0)
                SetOrvIIIParamFromController(layer, row.parameter, static_cast<int32_t>(value));
        }
        // Cleared after any click, hit or miss, so that the next redraw returns to the normal
        // colours.
        currentMouseDownEditParam = 0;
        currentMouseDownClickLayer = 0;
        return 0;
    }
    case 3: Fill(*m.rect, m.selected ? 0xFF170B0B : kBlack); return 0;
    case 12: return DraggedKind(m.drag) == kDragLibraryFile ? 1 : 0;
    case 13: {
        // A library file sets the library before the file; an FX row sets the layer's FX.
        int32_t first = 0, second = 0;
        const int16_t kind = DraggedKind(m.drag, &first, &second);
        switch (kind) {
        case kDragLibraryFile:
            SetOrvIIIParamFromController(layer, 28, first);
            SetOrvIIIParamFromController(layer, 29, second);
            return 1;
        case kDragColourFX: SetOrvIIIParamFromController(layer, 11, first); return 1;
        case kDragGeometryFX: SetOrvIIIParamFromController(layer, 13, first); return 1;
        default: return 0;
        }
    }
    case 14: {
        // Dragged out of the area: a cue of the media-server device that selects this layer.
        if (m.drag == nullptr || !LayerPanelLists().SetUpDraggingTheSeqCue.filled()) return 0;
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMediaServerDevice;
        cue.DeviceID = layer;
        cue.Command = 1;
        LayerPanelLists().SetUpDraggingTheSeqCue(m.drag, &cue);
        return 1;
    }
    default: return 0;
    }
}

// A click only records the wanted page, and UpdateDisplayedLayerPanel switches later. Message 5
// compares with the current page, so the highlight moves together with the page contents. The
// pages are single bits: codes 10, 11, 12 and 13 give 1, 2, 4 and 8.
short ModeButtons(short message, short code, const UBMessage&) {
    ORV_LAYER_PANEL* panel = GetOrvLayerPanel(Layer());
    if (panel == nullptr || code < 10 || code > 13) return 0;
    const int16_t page = static_cast<int16_t>(1 << (code - 10));
    if (message == 0) panel->requestedDisplayMode = page;
    if (message == 5) return panel->currentDisplayMode == page;
    return 0;
}

short ShowPreviewButton(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr) return 0;
    Rect r = *m.rect;
    r.left = static_cast<short>(r.left + 3);
    Rect clip = r;
    // The panel picture goes down first, so the old preview is covered even when no new one is
    // drawn over it.
    GenDrawPicture(kPanelPicture, 0, &r, &clip);
    const int16_t layer = Layer();
    int32_t library = 0, file = 0;
    GetOrvIIIParamForController(layer, 28, &library, nullptr);
    GetOrvIIIParamForController(layer, 29, &file, nullptr);
    gLists.DrawMovieFilePicturePreview(static_cast<int16_t>(library), static_cast<int16_t>(file), &r);
    return 0;
}

short LayerNameMessages(short message, short, const UBMessage& m) {
    const int16_t layer = Layer();
    ORV_LAYER_PANEL* panel = GetOrvLayerPanel(layer);
    if (panel == nullptr || m.rect == nullptr) return 0;
    if (message == 0) {
        // The editor takes a pointer to this heap copy and may change it, so the panel's own
        // buffer is written only afterwards. Whatever the pointer holds on return is released
        // below.
        char* name = strdup(panel->displayedName);
        Rect r = *m.rect;
        SetDFont(23);
        // Undo puts the layer's name back (the layer by number: its record lives for the run).
        EditNameWithUndo(&name, "Undo Layer Name", 0, &r, [layer](const char* text) {
            if (ORV_LAYER_PANEL* p = GetOrvLayerPanel(layer)) {
                std::snprintf(p->displayedName, sizeof p->displayedName, "%.255s", text);
                SaveDevicePreferencesNow(kMediaServerDevice);
            }
        });
        // The precision keeps at most 255 characters, and snprintf also stops at the size of the
        // buffer.
        if (name != nullptr) std::snprintf(panel->displayedName, sizeof panel->displayedName, "%.255s", name);
        std::free(name);
        SaveDevicePreferencesNow(kMediaServerDevice);  // also when nothing changed
        return 0;
    }
    if (message == 4) {
        Rect r = *m.rect;
        Rect clip = r;
        GenDrawPicture(kPanelPicture, 0, &r, &clip);
        r.top = static_cast<short>(r.top + 15);
        r.left = static_cast<short>(r.left + 1);
        char text[64];
        // Only the first 13 characters are drawn. An empty name falls back to the layer's number
        // counted from 1, so layer 0 shows "Layer 1".
        if (panel->displayedName[0]) std::snprintf(text, sizeof text, "%.13s", panel->displayedName);
        else std::snprintf(text, sizeof text, "Layer %d", layer + 1);
        SetDFont(68);
        DrawGenText(0, text, &r, 0xFF6295AA, 0xFF6295AA, 0, 0);
    }
    return 0;
}

short UpdateDisplayedLayerPanel(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short instance, short) {
    ORV_LAYER_PANEL* panel = GetOrvLayerPanel(instance);
    if (panel == nullptr || window == nullptr || window->dialog == nullptr) return 0;
    // The pane procedures find their layer through the current edit, so it points at this panel
    // during the redraws and is put back at the end. A return added in between must restore it
    // too, or later clicks would edit the wrong layer.
    const int16_t saved = Layer();
    SetCurrentEdit(2, instance);
    if (panel->currentDisplayMode != panel->requestedDisplayMode) {
        // Must come before the redraw, because both the page buttons and the area read the current
        // page.
        panel->currentDisplayMode = panel->requestedDisplayMode;
        WDRedrawWindowItemList(window, 1, {ItemOfCode(10), ItemOfCode(11), ItemOfCode(12), ItemOfCode(13), ItemOfCode(20)});
    }
    int32_t library = 0, file = 0;
    GetOrvIIIParamForController(instance, 28, &library, nullptr);
    GetOrvIIIParamForController(instance, 29, &file, nullptr);
    // The preview is redrawn only when the library or file differs from the last one shown,
    // whereas the area below is redrawn on every update to follow live values.
    if (library != panel->displayedLibrary || file != panel->displayedFile) {
        panel->displayedLibrary = library;
        panel->displayedFile = file;
        WDRedrawWindowItemList(window, 1, {ItemOfCode(16)});
    }
    WDRedrawWindowItemList(window, 1, {ItemOfCode(20)});
    SetCurrentEdit(2, saved);
    return 0;
}

}  // namespace orv
