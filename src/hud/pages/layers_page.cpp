#include "hud/pages/layers_page.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"

namespace orv {
namespace {

constexpr int32_t kClickFXSwitch = 84, kClickNothing = 85, kClickShowLayer = 87, kClickTab = 1286,
                  kClickScroller = 29712, kClickExtended = 65537;
constexpr const char* kTabTitles[4] = {"Layers", "Playbacks", "Transport", "Remotes"};

std::atomic<uint8_t> showFXInLayersPreview{1};
std::array<std::atomic<uint8_t>, 32> LocalLayerExtendedHUDVisibility{};

int32_t& Setting(int16_t output, const char* key) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex(key))];
}
int32_t& Tab(int16_t output) { return Setting(output, "HUD/multiHUD_whichLayersHUD"); }
int32_t& LayersInRow(int16_t output) { return Setting(output, "HUD/layersInRow"); }

int32_t LayerCount() { return std::clamp<int32_t>(GetNumOrv3Layers(), 0, 32); }

bool Shown(int16_t output, int32_t layer) {
    return GetHudOutputSettings(output).shownLayers[static_cast<size_t>(layer)] != 0;
}

}  // namespace

bool GetShowFXInLayersPreview() { return showFXInLayersPreview; }

int32_t GetLayerHUDSize(int16_t output, int32_t* width, int32_t* height) {
    int32_t& setting = LayersInRow(output);
    if (setting != 8 && setting != 12) setting = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < LayerCount(); ++i) count += Shown(output, i) ? 1 : 0;
    const int32_t perRow = setting ? setting : std::max(LayerCount(), 1);
    if (width) *width = std::min(count, perRow) * 170 + 65;
    if (height) *height = (count + perRow - 1) / perRow * 405 + 74;
    return perRow;
}

void SizeLayersWindow(int16_t output, int16_t* width, int16_t* height) {
    switch (Tab(output)) {
        case kLayersTabLayers: {
            int32_t w = 0, h = 0;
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
    // The machine's name comes with the remote control; until then it has none.
    char title[256];
    std::snprintf(title, sizeof title, "Layers : '%s'", "No Name");
    DrawColouredGLTextUsingTextureClickBox(98, 0, 0xFFFFFFFF, 0, 0, title, 20, static_cast<int16_t>(h - 14), w, 12,
                                           kClickIDWindowDrag, kHudIDLayers, 0);
    DrawDefaultWindowCloseBox(output);
    DrawTexturedGLRect(8, 54, 2, static_cast<int16_t>(h - 42), w, 24, 0xFFFFFFB2);
    int32_t& tab = Tab(output);
    for (int32_t t = 0; t < 4; ++t)
        DrawColouredGLSelectTabUsingTextureClickBox(91, t == tab ? 0x83 : 3, 0x000000FF, 0x00FF00FF, 0x00FF00FF,
                                                    kTabTitles[t], static_cast<int16_t>(25 + 120 * t),
                                                    static_cast<int16_t>(h - 44), 120, 20, 30, 5, kClickTab, t, 0);
    if (tab < 0 || tab > 3) {
        tab = 0;
        return;
    }
    // The Playbacks, Transport and Remotes tabs come with their pages.
    if (tab == kLayersTabLayers) MultiHUDDrawLocalOrvane(o);
}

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
    // Mimicking a remote machine comes with the remote control: shown as off.
    const auto y1 = static_cast<int16_t>(y0 - 50);
    DrawColouredGLTextUsingTextureClickBox(91, 3, 0x00FF00FF, 0x000000FF, 0x00FF00FF, "Remote Off", 2, y1, 52, 12, 3,
                                           0, 0);
    const int32_t yL = y1 - 35, base = yL - 10;
    const int32_t layers = LayerCount();
    for (int32_t i = 0; i < layers; ++i) {
        const int32_t x = layers <= 16 ? 20 : 2 + 21 * (i / 16);
        const int32_t y = base - 19 * (i % 16);
        const bool shown = Shown(output, i);
        DrawTexturedGLRect(0, shown ? 33 : 32, static_cast<int16_t>(x), static_cast<int16_t>(y), 20, 18, 0xFFFFFFFF);
        char number[16];
        std::snprintf(number, sizeof number, "%d", i + 1);
        DrawColouredGLTextUsingTextureClickBox(102, 0, shown ? 0xFF994CFF : 0x4C4C00FF, shown ? 0xFF0000FF : 0x000000FF,
                                               0x00FF00FF, number, static_cast<int16_t>(i >= 9 ? x - 3 : x),
                                               static_cast<int16_t>(y + 1), 20, 18, kClickShowLayer, 0, i);
    }
    const int32_t perRow = GetLayerHUDSize(output, nullptr, nullptr);
    int32_t n = 0;
    for (int32_t layer = 0; layer < layers; ++layer) {
        if (!Shown(output, layer)) continue;
        const int32_t c = n % perRow, r = n / perRow;
        const int32_t x = 65 + 170 * c, y = h - 45 - 405 - 405 * r;
        DrawTexturedGLRect(2, 16, static_cast<int16_t>(x - 3), static_cast<int16_t>(y), 170, 405, 0xFFFFFFFF);
        // The panel's frame and number; its controllers and preview come with the panel controllers.
        char label[16];
        std::snprintf(label, sizeof label, "%d", layer + 1);
        DrawColouredGLTextUsingTextureClickBox(91, 3, 0xFFFFFFFF, 0x19334CFF, 0x4C4C4CFF, label,
                                               static_cast<int16_t>(x), static_cast<int16_t>(y + 405 - 16), 164, 14,
                                               kClickNothing, layer, 0);
        ++n;
    }
}

void HUDClickLayers(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickID, long a, long b, CGRect* box) {
    if (output < 0 || output >= kMultiHudOutputs) return;
    if (clickID == kClickScroller) {
        float x = 0, y = 0;
        GetMultiHUDLastClick(output, &x, &y);
        HUDClickInGLScroller(output, static_cast<int32_t>(clickID), static_cast<int32_t>(a), static_cast<int32_t>(b),
                             box, x, y);
        return;
    }
    const auto lock = LockMultiHUD();  // the render task reads these while drawing
    switch (clickID) {
        case kClickFXSwitch: showFXInLayersPreview = showFXInLayersPreview ? 0 : 1; break;
        case kClickShowLayer:
            if (b >= 0 && b < 32) {
                uint8_t& flag = GetHudOutputSettings(output).shownLayers[static_cast<size_t>(b)];
                flag = flag ? 0 : 1;
            }
            break;
        case kClickTab:
            if (a >= 0 && a <= 3) Tab(output) = static_cast<int32_t>(a);
            break;
        case kClickExtended:
            if (a >= 0 && a < 32) {
                auto& flag = LocalLayerExtendedHUDVisibility[static_cast<size_t>(a)];
                flag = flag ? 0 : 1;
            }
            break;
        default: break;
    }
}

}  // namespace orv
