/*
 * Draws the Layers HUD window, works out its size and answers its clicks. MultiHUDLocalOrvane
 * paints the frame and tabs, then hands over to the drawer of the stored tab;
 * MultiHUDDrawLocalOrvane paints the layer buttons and the panels of the shown layers. Boxes drawn
 * with a click id and two numbers come back to HUDClickLayers as clickID, a and b. The tab, the
 * row length and the shown flags live in the settings of each output, while the FX switch is one
 * flag for all outputs. HUDClickLayers changes these under LockMultiHUD, as drawing reads them on
 * the render task.
 */
#include "hud/pages/layers_page.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "colourfx/options.h"
#include "core/attrkeys.h"
#include "devices/framework/net/bonjour.h"
#include "engine/layer.h"
#include "engine/layer_panel_editing.h"
#include "engine/media_server_device.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/scroll_views.h"
#include "hud/pages/layer_controllers.h"
#include "hud/pages/layer_preview.h"
#include "hud/pages/layers_tabs.h"
#include "hud/pages/transport_page.h"
#include "platform/toolbox/toolbox.h"
#include "shell/prefsdialog.h"
#include "shell/window/Menus.h"

namespace orv {
namespace {

// HUDClickLayers switches on these ids, and also on the bare numbers 1, 3 and 13568 to 13570, so a
// new id must differ from those as well.
constexpr int32_t kClickFXSwitch = 84, kClickShowLayer = 87, kClickRowMenu = 90,
                  kClickTab = 1286, kClickScroller = 29712;
// Indexed by the stored tab number, so the order must follow the kLayersTab constants 0 to 3.
constexpr const char* kTabTitles[4] = {"Layers", "Playbacks", "Transport", "Remotes"};

// Atomic because GetShowFXInLayersPreview and the drawing code read it without taking a lock
// themselves.
std::atomic<uint8_t> showFXInLayersPreview{1};

// GetLayerHUDSize turns a row length other than 8 or 12 into 0, so a new choice must be added
// there too. The entry count 3 is repeated in GetLayersHUDOptionsKeysAutoInit and in the row menu
// click.
const PREFS_ATTRIBUTE_KEY_VALUE kLayersHUDOptions[3] = {
    {"onerow", "one row", 0, 1},
    {"8", "8 layers in row", 8, 0},
    {"12", "12 layers in row", 12, 0},
};

// The extra parameters a layer's panel lists on request: 35, 36, then 44 to 76.
struct SCROLL_PARAMETER {
    int16_t parameter, zero;
};
// Built at compile time: entry i + 2 holds 44 + i, so entry 2 is parameter 44 and the last, entry
// 34, is 76. The array size 35 is the two leading entries plus the 33 of the loop, and both
// numbers must change together.
constexpr std::array<SCROLL_PARAMETER, 35> kScrollVisFXViewParams = [] {
    std::array<SCROLL_PARAMETER, 35> t{};
    t[0] = {35, 0};
    t[1] = {36, 0};
    for (int16_t i = 0; i < 33; ++i) t[static_cast<size_t>(i + 2)] = {static_cast<int16_t>(44 + i), 0};
    return t;
}();

// One view for every layer's list; the page sets its layer before each draw (render task only).
GL_SCROLL_VIEW& ExtraParameterView() {
    // Made on the first call and kept from then on. Only ownerValue is set per layer, so anything
    // else the view holds is common to the lists of all layers.
    static GL_SCROLL_VIEW view = [] {
        GL_SCROLL_VIEW v;
        v.rowHeight = 15;
        v.scrollerWidth = 16;
        v.userTable = kScrollVisFXViewParams.data();
        v.userCount = static_cast<uint32_t>(kScrollVisFXViewParams.size());
        v.itemCount = static_cast<uint32_t>(kScrollVisFXViewParams.size());
        v.element = &defaultScrollViewParameterElement;
        return v;
    }();
    return view;
}

// Hands out a reference into the stored settings, so an assignment through Tab or LayersInRow
// changes the setting itself. The index is not checked here, so the key must be one that
// HudPageSettingIndex knows.
int32_t& Setting(int16_t output, const char* key) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex(key))];
}
int32_t& Tab(int16_t output) { return Setting(output, "HUD/multiHUD_whichLayersHUD"); }
int32_t& LayersInRow(int16_t output) { return Setting(output, "HUD/layersInRow"); }

// The cap of 32 matches the 0 to 31 range that the click and element code accept for a layer.
int32_t LayerCount() { return std::clamp<int32_t>(GetNumOrv3Layers(), 0, 32); }

// Menus pop up at the click: a global point from the click in output coordinates.
Point AnchorGlobal(int16_t output, float x, float y) {
    int32_t outputHeight = 0;
    GetMultiHUDOutputSize(output, nullptr, &outputHeight);
    Point p;
    p.h = static_cast<short>(x);
    // Click y counts up from the bottom of the output while a Point counts down from the top: with
    // a height of 1080, y = 200 becomes v = 880.
    p.v = static_cast<short>(static_cast<float>(outputHeight) - y);
    return MultiHUDOutputToGlobal(output, p);
}

// The remote menu: off, the 20 remote machine slots, and whether remote settings are saved.
// "Remote Off" stops mimicking and puts every layer's parameters back; a slot starts mimicking it.
constexpr int32_t kRemoteOff = 1000, kRemoteSave = 1050, kRemoteSlot0 = 2000, kRemoteSlots = 20;

// Builds the popup afresh on each call, so the check marks show the state at that moment. A choice
// is identified by the reference number stored with the item rather than by its position, so
// separators and item order do not affect RemoteMenuChoice.
void RemoteMenu(const Point& anchor) {
    int32_t slot = -1;
    const bool mimicking = EngineControl().getIsRemoteMimicing(&slot);
    MenuHandle menu = platform::NewMenu(5000, "Remote");
    if (!menu) return;
    AppendCMenuWithRefCon(0, menu, "Remote Off", kRemoteOff, mimicking ? 0 : kMenuCheckMark);
    AppendCMenuWithRefCon(0, menu, "(-", 0, 0);
    for (int32_t i = 0; i < kRemoteSlots; ++i) {
        std::string name, address, number;
        // A slot without info strings keeps this text but remains in the menu with its own
        // reference number.
        std::string text = "no remote";
        if (EngineControl().OrvIIIGetRemoteInfoStrings(i, &name, &address, &number))
            text = "Remote " + name + " " + address;
        // Slot i is stored as 2000 + i, which RemoteMenuChoice subtracts again.
        AppendCMenuWithRefCon(0, menu, text.c_str(), kRemoteSlot0 + i, mimicking && slot == i ? kMenuCheckMark : 0);
    }
    AppendCMenuWithRefCon(0, menu, "(-", 0, 0);
    AppendCMenuWithRefCon(0, menu, "Save Remote Settings", kRemoteSave,
                          EngineControl().GetRemoteSaveSettings() ? kMenuCheckMark : 0);
    Rect where{};
    where.left = where.right = static_cast<short>(anchor.h + 10);
    where.top = where.bottom = anchor.v;
    short item = 0;
    // The item comes back counted from 0 while the reference lookup counts from 1, hence the + 1.
    // A menu closed without a choice yields reference 0, which RemoteMenuChoice ignores.
    const bool chosen = EditSimpleMenuFromHandle(menu, &item, &where) != 0;
    const long reference = chosen ? GetMenuItemRefConOf(menu, static_cast<short>(item + 1)) : 0;
    // The reference has to be read before this, because the menu's items are gone afterwards.
    platform::DisposeMenu(menu);
    RemoteMenuChoice(reference);
}

// Does not check the layer; callers loop from 0 to LayerCount() - 1, which keeps the index in
// range.
bool Shown(int16_t output, int32_t layer) {
    return GetHudOutputSettings(output).shownLayers[static_cast<size_t>(layer)] != 0;
}

}  // namespace

// References that match no branch, among them the 0 of a cancelled menu, change nothing.
void RemoteMenuChoice(long reference) {
    if (reference == kRemoteOff) {
        // Mimicking stops before the reset, because HUDRemoteOrvanes writes remote values into the
        // layers while it is on and could overwrite the parameters just reset.
        EngineControl().SetIsRemoteMimicing(false, 0);
        for (int32_t layer = 0; layer < LayerCount(); ++layer) ResetLayerParameters(0, layer);
    } else if (reference == kRemoteSave) {
        EngineControl().SetRemoteSaveSettings(!EngineControl().GetRemoteSaveSettings());
    } else if (reference >= kRemoteSlot0 && reference <= kRemoteSlot0 + 50) {
        EngineControl().SetIsRemoteMimicing(true, static_cast<int32_t>(reference - kRemoteSlot0));
    }
}

bool GetShowFXInLayersPreview() { return showFXInLayersPreview; }

// The table returned is static and must not be freed; count may be null.
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayersHUDOptionsKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = 3;
    return kLayersHUDOptions;
}

// The -1 past the end is what makes defaultScrollViewParameterElement leave such an item undrawn.
int32_t GetScrollVisFXViewParameter(uint32_t item) {
    return item < kScrollVisFXViewParams.size() ? kScrollVisFXViewParams[item].parameter : -1;
}

// Callback of the shared scroll view for one row. The row comes from currentItem and the layer
// from ownerValue, which MultiHUDDrawLocalOrvane sets just before it draws the list. The name
// takes the left 30 units, the value text the remainder.
void defaultScrollViewParameterElement(ONEGLOUTPUT*, GL_SCROLL_VIEW* view, int32_t message) {
    if (!view || message != kScrollViewDrawElement) return;
    const int32_t parameter = GetScrollVisFXViewParameter(view->currentItem);
    const int32_t layer = view->ownerValue;
    if (parameter < 0 || layer < 0 || layer >= 32) return;
    const auto x = static_cast<int16_t>(view->elementX), y = static_cast<int16_t>(view->elementY);
    const auto width = static_cast<int16_t>(view->content.width), h = static_cast<int16_t>(view->rowHeight);
    // Picks a second set of colours for both name and value, so a changed parameter stands out in
    // the list.
    const bool changed = OrvIIIGetGLParameterHasChanged(layer, parameter);
    float value = 0;
    std::string name;
    GetOrvIIIParamForCueEdit(layer, parameter, &value, &name);
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, changed ? 0x190000FF : 0xCC66B2FF,
                                           changed ? 0x52F933FF : 0x19333300, 0, name.c_str(), x, y, 30, h,
                                           kClickIDEditParameter, layer, parameter);
    char text[256] = {};
    GetOrvIIIStringForController(layer, parameter, value, text);
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextSunken, changed ? 0x000000FF : 0xB233B2FF,
                                           changed ? 0x33FF33FF : 0x19191900, 0, text, static_cast<int16_t>(x + 30), y,
                                           static_cast<int16_t>(width - 30), static_cast<int16_t>(h - 1),
                                           kClickIDEditParameter, layer, parameter);
    // A box without text over the full row, with the same layer and parameter as the two above. It
    // also covers the one unit strip that the value box, being h - 1 high, leaves free.
    DrawColouredGLTextClickBox(91, 0, 0, 0, 0, nullptr, x, y, width, h, kClickIDEditParameter, layer, parameter);
}

int32_t GetLayerHUDSize(int16_t output, int32_t* width, int32_t* height) {
    // Held by reference, so the correction below is written back to the stored setting.
    int32_t& setting = LayersInRow(output);
    if (setting != 8 && setting != 12) setting = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < LayerCount(); ++i) count += Shown(output, i) ? 1 : 0;
    // At least 1 even without layers, since the height below and the panel loops divide by it.
    const int32_t perRow = setting ? setting : std::max(LayerCount(), 1);
    // Ten shown layers at 8 per row need 8 * 170 + 65 = 1425 in width, the 65 being the button
    // strip on the left.
    if (width) *width = std::min(count, perRow) * 170 + 65;
    // Rounds up to whole rows: ten layers at 8 per row make (10 + 7) / 8 = 2 rows, so 2 * 405 + 74
    // = 884.
    if (height) *height = (count + perRow - 1) / perRow * 405 + 74;
    return perRow;
}

// Both pointers must be valid. A stored tab outside 0 to 3 leaves the sizes as the caller set
// them.
void SizeLayersWindow(int16_t output, int16_t* width, int16_t* height) {
    switch (Tab(output)) {
        case kLayersTabLayers: {
            int32_t w = 0, h = 0;
            // The minimum of 450 applies up to two shown layers in a row, as 2 * 170 + 65 is 405;
            // a third raises the width to 575. The upper limit keeps the casts to 16 bits from
            // wrapping.
            GetLayerHUDSize(output, &w, &h);
            *width = static_cast<int16_t>(std::clamp(w, 450, 32767));
            *height = static_cast<int16_t>(std::clamp(h, 450, 32767));
            break;
        }
        case kLayersTabPlaybacks: *width = 700, *height = 650; break;
        case kLayersTabTransport: *width = 770, *height = 700; break;
        case kLayersTabRemotes: *width = 1000, *height = 500; break;
        default: break;
    }
}

void MultiHUDLocalOrvane(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto w = static_cast<int16_t>(s.local.width), h = static_cast<int16_t>(s.local.height);
    // Zero filled, so the title falls back to "No Name" if no name is written into it.
    char name[64] = {};
    BonjourRemote().GetOrvaneName(name, static_cast<int>(sizeof name));
    char title[256];
    std::snprintf(title, sizeof title, "Layers : '%s'", name[0] ? name : "No Name");
    // The title text doubles as the handle for dragging the window, by its click id.
    DrawColouredGLTextUsingTextureClickBox(98, 0, 0xFFFFFFFF, 0, 0, title, 20, static_cast<int16_t>(h - 14), w, 12,
                                           kClickIDWindowDrag, kHudIDLayers, 0);
    DrawDefaultWindowCloseBox(output);
    DrawTexturedGLRect(8, 54, 2, static_cast<int16_t>(h - 42), w, 24, 0xFFFFFFB2);
    int32_t& tab = Tab(output);
    // Tabs are 120 units apart, at x = 25, 145, 265 and 385. The tab number travels as the click's
    // first value, which HUDClickLayers stores after a range check.
    for (int32_t t = 0; t < 4; ++t)
        DrawColouredGLSelectTabUsingTextureClickBox(91, t == tab ? 0x83 : 3, 0x000000FF, 0x00FF00FF, 0x00FF00FF,
                                                    kTabTitles[t], static_cast<int16_t>(25 + 120 * t),
                                                    static_cast<int16_t>(h - 44), 120, 20, 30, 5, kClickTab, t, 0);
    // A stored tab out of range is repaired here, but this pass ends with the frame alone; the
    // Layers tab is drawn from the next pass on.
    if (tab < 0 || tab > 3) {
        tab = 0;
        return;
    }
    switch (tab) {
        case kLayersTabLayers: MultiHUDDrawLocalOrvane(o); break;
        case kLayersTabPlaybacks: HUDLocalPlaybacks(o); break;
        case kLayersTabTransport: HUDLocalPlaybacks2(o); break;
        default: HUDRemoteOrvanes(o); break;
    }
}

// Draws the left strip, then goes over the shown layers three times: panels, movie previews,
// overlays. Each pass counts n afresh over shown layers only, so all three must skip the same
// layers to put a layer in the same cell. Does not test for null; MultiHUDLocalOrvane does so
// before calling.
void MultiHUDDrawLocalOrvane(ONEGLOUTPUT* o) {
    const auto output = static_cast<int16_t>(o->outputIndex);
    const HUD_DRAW_STATE& s = GetHudDrawState(output);
    const auto h = static_cast<int16_t>(s.local.height);
    DrawTexturedGLRect(0, 17, 0, 0, 65, static_cast<int16_t>(h - 45), 0xFFFFFFFF);
    const auto y0 = static_cast<int16_t>(h - 69);
    if (showFXInLayersPreview)
        DrawColouredGLTextUsingTextureClickBox(91, 3, 0x000000FF, 0xFF0000FF, 0x00FF00FF, "FX On", 2, y0, 52, 12,
                                               kClickFXSwitch, 0, 0);
    else
        DrawColouredGLTextUsingTextureClickBox(91, 3, 0x00FF00FF, 0x000000FF, 0x00FF00FF, "FX Off", 2, y0, 52, 12,
                                               kClickFXSwitch, 0, 0);
    const auto y1 = static_cast<int16_t>(y0 - 50);
    int32_t remote = 0;
    // Both forms of this button, and the info lines under it, carry click id 3, which opens the
    // remote menu.
    if (EngineControl().getIsRemoteMimicing(&remote))
        DrawColouredGLTextUsingTextureClickBox(91, 3, 0x000000FF, 0x00FF00FF, 0x00FF00FF, "Remote", 2, y1, 52, 12, 3,
                                               0, 0);
    else
        DrawColouredGLTextUsingTextureClickBox(91, 3, 0x00FF00FF, 0x000000FF, 0x00FF00FF, "Remote Off", 2, y1, 52,
                                               12, 3, 0, 0);
    // While mimicking, the remote's name, address and number under the switch.
    int32_t lastY = y1;
    std::string info[3];
    if (EngineControl().getIsRemoteMimicing(&remote) &&
        EngineControl().OrvIIIGetRemoteInfoStrings(remote, &info[0], &info[1], &info[2]))
        for (const std::string& text : info) {
            // The first line sits 20 below the switch and the next ones 13 apart, giving y1 - 20,
            // y1 - 33 and y1 - 46. The layer buttons start from lastY and so move down with them.
            lastY -= lastY == y1 ? 20 : 13;
            DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill, 0x00FF00FF, 0x000000FF, 0, text.c_str(), 2,
                                                   static_cast<int16_t>(lastY), 59, 12, 3, 0, 0);
        }
    const int32_t yL = lastY - 35, base = yL - 10;
    const int32_t layers = LayerCount();
    for (int32_t i = 0; i < layers; ++i) {
        // Up to 16 layers form one column at x = 20; more make two columns at x = 2 and 23. With
        // 32 layers, index 19 goes to x = 23 and three steps of 19 below base.
        const int32_t x = layers <= 16 ? 20 : 2 + 21 * (i / 16);
        const int32_t y = base - 19 * (i % 16);
        const bool shown = Shown(output, i);
        DrawTexturedGLRect(0, shown ? 33 : 32, static_cast<int16_t>(x), static_cast<int16_t>(y), 20, 18, 0xFFFFFFFF);
        char number[16];
        std::snprintf(number, sizeof number, "%d", i + 1);
        // The layer travels as the click's second value, which the kClickShowLayer case reads as
        // b. Labels with two digits, from index 9, start 3 units further left.
        DrawColouredGLTextUsingTextureClickBox(102, 0, shown ? 0xFF994CFF : 0x4C4C00FF, shown ? 0xFF0000FF : 0x000000FF,
                                               0x00FF00FF, number, static_cast<int16_t>(i >= 9 ? x - 3 : x),
                                               static_cast<int16_t>(y + 1), 20, 18, kClickShowLayer, 0, i);
    }
    // Placed under the longer button column, which never has more than 16 rows.
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(
        output, "Options", 2, static_cast<int16_t>(yL - 19 * std::min(layers, 16) - 14), 50, 16, 102, 91,
        kClickRowMenu, 0, 0);
    const int32_t perRow = GetLayerHUDSize(output, nullptr, nullptr);
    int32_t mimic = 0;
    const bool mimicking = EngineControl().getIsRemoteMimicing(&mimic);
    const auto& switched = GetPosSwitchedDisplayParameters();
    const auto& fixed = GetNonSwitchedParameters();
    const auto& overlay = GetVideoOverlayParameters();
    int32_t n = 0;
    for (int32_t layer = 0; layer < layers; ++layer) {
        // Skipping before n is raised closes the gaps: hidden layers take no cell.
        if (!Shown(output, layer)) continue;
        // With 8 per row the tenth shown layer has n = 9, so column 1 and row 1, which puts its
        // panel at x = 235 and y = h - 855.
        const int32_t c = n % perRow, r = n / perRow;
        const auto x = static_cast<int16_t>(65 + 170 * c), y = static_cast<int16_t>(h - 45 - 405 - 405 * r);
        // All panels are tinted while a remote is mimicked, as a sign that their values follow it.
        DrawTexturedGLRect(kImageFlagNaturalSize, 16, static_cast<int16_t>(x - 3), y, 170, 405,
                           mimicking ? 0xFF7F7FFF : 0xFFFFFFFF);
        for (const auto& row : switched) PlaybackDisplayDrawController(o, &row, layer, x, y);
        for (const auto& row : fixed) PlaybackDisplayDrawController(o, &row, layer, x, y);
        if (GetLayerExtendedHUDVisibility(layer)) {
            GL_SCROLL_VIEW& view = ExtraParameterView();
            // Must be set before the draw call, since the element callback learns the layer from
            // it alone. The area of 192 units holds about twelve of the 35 rows of 15, so the list
            // scrolls.
            view.ownerValue = layer;
            HUDScrollViewDraw(o, &view, CGRect{static_cast<float>(x), static_cast<float>(y + 196), 170, 192});
        }
        ++n;
    }
    // Without previews the window state has not been disturbed, so there is nothing to set again.
    if (n == 0) return;
    // The previews set their own viewports; the window's state is set again before the overlays.
    n = 0;
    for (int32_t layer = 0; layer < layers; ++layer) {
        if (!Shown(output, layer)) continue;
        const int32_t c = n % perRow, r = n / perRow;
        // Adds the viewport origin because previews are placed in output coordinates, whereas
        // panels and overlays are placed relative to the window.
        const CGRect rect{66.0f + 170.0f * static_cast<float>(c) + s.viewport.x,
                          13.0f + s.viewport.y + s.viewport.height - 50 - 400 - 405.0f * static_cast<float>(r), 160,
                          120};
        ShowMoviePreviewFromParameter(o, 0, layer, rect, showFXInLayersPreview);
        ++n;
    }
    SetMultiHUDWindowGLState(output);
    n = 0;
    // Overlays come after the previews so that they lie on top of the movie picture.
    for (int32_t layer = 0; layer < layers; ++layer) {
        if (!Shown(output, layer)) continue;
        const int32_t c = n % perRow, r = n / perRow;
        const auto x = static_cast<int16_t>(65 + 170 * c), y = static_cast<int16_t>(h - 50 - 405 - 405 * r);
        for (const auto& row : overlay) PlaybackDisplayDrawController(o, &row, layer, x, y);
        ++n;
    }
}

// Works in two stages. The first switch opens menus, edits parameters or passes the click on, and
// returns without reaching the lock at the end; the second only flips stored settings and runs
// under that lock.
void HUDClickLayers(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long a, long b,
                    CGRect* box) {
    if (output < 0 || output >= kMultiHudOutputs) return;
    float cx = 0, cy = 0;
    GetMultiHUDLastClick(output, &cx, &cy);
    switch (clickID) {
        case kClickScroller:
            HUDClickInGLScroller(output, static_cast<int32_t>(clickID), static_cast<int32_t>(a),
                                 static_cast<int32_t>(b), box, cx, cy);
            return;
        case kClickIDEditParameter: {
            int32_t current = 0;
            const auto layer = static_cast<int32_t>(a), parameter = static_cast<int32_t>(b);
            // The parameter is capped at INT16_MAX because the editor takes it as a short.
            if (layer < 0 || layer >= 32 || parameter < 0 || parameter > INT16_MAX) return;
            if (!GetOrvIIIParamForController(layer, parameter, &current, nullptr)) return;
            // The event may be null, which counts as no control key.
            const bool control = event && (event->modifiers & platform::kModControl);
            int32_t outputHeight = 0;
            GetMultiHUDOutputSize(output, nullptr, &outputHeight);
            Rect where{};
            // Turns the box to coordinates counted from the top: with a height of 1080, a box at y
            // = 300 and 15 high gets bottom 780 and top 765. Without a box the rectangle stays all
            // zero.
            if (box) {
                where.left = static_cast<short>(box->x);
                where.right = static_cast<short>(box->x + box->width);
                where.bottom = static_cast<short>(static_cast<float>(outputHeight) - box->y);
                where.top = static_cast<short>(where.bottom - box->height);
            }
            // The shared layer parameter editor: a scrolling number, typed with the control key.
            long value = current;
            // The parameter is written only if the editor reports a result; otherwise it keeps its
            // value.
            if (EditOrvaneIIIParameterWithMenuOrScroll(control ? 4 : 3, static_cast<short>(layer),
                                                       static_cast<short>(parameter), &value, &where))
                SetOrvIIIParamFromController(layer, parameter, static_cast<int32_t>(value));
            return;
        }
        case kClickIDLayerOptions: {
            int32_t outputHeight = 0;
            GetMultiHUDOutputSize(output, nullptr, &outputHeight);
            const Point anchor = AnchorGlobal(output, cx, cy);
            EditHUDLayerOptionsMenu(static_cast<int32_t>(a), static_cast<short>(anchor.h + 5), anchor.v);
            return;
        }
        case kClickRowMenu: {
            const Point anchor = AnchorGlobal(output, cx, cy);
            Rect where{};
            where.left = where.right = static_cast<short>(anchor.h + 5);
            where.top = where.bottom = anchor.v;
            int value = LayersInRow(output);
            // The menu works on a local copy before the lock is taken, so the lock is held just
            // for the assignment.
            if (SimpleMenuFromAttributeKeys(kLayersHUDOptions, 3, 0, &value, &where)) {
                const auto lock = LockMultiHUD();
                LayersInRow(output) = value;
            }
            return;
        }
        // Comes from the slot numbers of the Remotes tab, with the slot as a.
        case 1: EngineControl().SetRemotePreviewOrvane(static_cast<int32_t>(a)); return;
        case 3: RemoteMenu(AnchorGlobal(output, cx, cy)); return;
        case 13568:
        case 13569:
        case 13570: HUDClickPlaybackHUD(window, output, event, clickID, a, b, box); return;
        case kClickIDTransport: HUDClickTransportButton(output, event, clickID, a, b, box); return;
        case kClickIDExtendedView: ToggleLayerExtendedHUDVisibility(static_cast<int32_t>(a)); return;
        default: break;
    }
    const auto lock = LockMultiHUD();  // the render task reads these while drawing
    switch (clickID) {
        case kClickFXSwitch: showFXInLayersPreview = showFXInLayersPreview ? 0 : 1; break;
        case kClickShowLayer:
            // b is used as an array index, so a value outside 0 to 31 is dropped.
            if (b >= 0 && b < 32) {
                uint8_t& flag = GetHudOutputSettings(output).shownLayers[static_cast<size_t>(b)];
                flag = flag ? 0 : 1;
            }
            break;
        case kClickTab:
            if (a >= 0 && a <= 3) Tab(output) = static_cast<int32_t>(a);
            break;
        default: break;
    }
}

}  // namespace orv
