#include "hud/pages/libraries_window.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "colourfx/catalogue.h"
#include "colourfx/designs.h"
#include "colourfx/gamma.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/gl_widgets.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/screen_select.h"
#include "hud/pages/tile_labels.h"
#include "layers/draw_contents.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "library/library_window.h"
#include "platform/gl/gl.h"
#include "remote/network_servers_panel.h"
#include "shell/prefsdialog.h"

namespace orv {
namespace {

constexpr int16_t kTitleFont = 98, kTabFont = 91, kLabelFont = 93;
constexpr uint32_t kBandTint = 0xFFFFFFB2;
constexpr int16_t kBandImage = 54, kResizeImage = 34;
constexpr uint32_t kColourFXBackdrop = 0x3F3F3FE5;
constexpr int32_t kTabWidth = 80, kTabHeight = 20, kFirstTabX = 30;
// Chooser rows step round 0..255.
constexpr int32_t kChooserRowWrap = 256;
// Layer parameters the cells set.
constexpr int32_t kParamColourFX = 11;
// Click ids of other pages that this window's click function passes on.
constexpr int32_t kFirstNetworkServerClick = 22320, kLastNetworkServerClick = 22328;
constexpr int32_t kFirstPresetClick = 12292, kLastPresetClick = 12295, kPresetLockClick = 29708;
constexpr int32_t kOtherScrollers[] = {29702, 29703, 29706, 29711};

struct Tab {
    const char* label;
    int32_t number;
};
// Left to right; "FX Edit" sits before "Presets", the network servers last.
constexpr std::array<Tab, kLibrariesTabCount> kTabs = {{
    {"Files", kLibrariesTabFiles},
    {"Colour FX", kLibrariesTabColourFX},
    {"Visual FX", kLibrariesTabVisualFX},
    {"FX Edit", kLibrariesTabFXEdit},
    {"Presets", kLibrariesTabPresets},
    {"Servers", kLibrariesTabServers},
}};

int32_t& PageSetting(int16_t output, const char* key) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex(key))];
}
int32_t& TabSetting(int16_t output) { return PageSetting(output, "HUD/multiHUD_whichLibrariesHUD"); }
int32_t& PreviewLayerSetting(int16_t output) { return PageSetting(output, "HUD/colourFXPreviewLayer"); }
int32_t& ColourFXRowSetting(int16_t output) { return PageSetting(output, "HUD/multiHUDColourFXPage"); }

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }

int16_t I16(float v) { return static_cast<int16_t>(v); }

void EnableCap(uint32_t cap, bool on) {
    if (!cap) return;
    if (on) glEnable(cap);
    else glDisable(cap);
}

// The rectangle of cell i of the colour FX grid in window coordinates: column i mod 5, row i / 5
// counted from the top, the grid standing on the window's bottom edge.
CGRect ColourFXCell(const HUD_DRAW_STATE& ds, int32_t i) {
    const float w = (ds.viewport.width - 18) / kColourFXColumns;
    const float h = (ds.viewport.height - 71) / kColourFXRows;
    const int32_t column = i % kColourFXColumns, row = kColourFXRows - 1 - i / kColourFXColumns;
    return CGRect{static_cast<float>(column) * w, static_cast<float>(row) * h, w, h};
}

// The window's own GL state again after cells drew with their own viewports and programs.
void RestoreWindowState(int16_t output) {
    DisableTextureUnitsAfterDraw(3);  // the lookup textures of the colour FX
    EnableCap(GetglFragmentTextureMode(), false);
    SetMultiHUDWindowGLState(output);
}

void DrawResizeCorner(float W) {
    DrawTexturedGLRectWithClickBox(0, kResizeImage, I16(W - 14), 0, 14, 14, 0xFFFFFFFF, kClickIDWindowResize, 0, 0);
}

// The HUD point (output GL coordinates) as a global point for pop-up menus.
Rect MenuRectAt(int16_t output, float x, float y) {
    int32_t outputHeight = 0;
    GetMultiHUDOutputSize(output, nullptr, &outputHeight);
    Point p;
    p.h = static_cast<short>(x);
    p.v = static_cast<short>(static_cast<float>(outputHeight) - y);
    const Point g = MultiHUDOutputToGlobal(output, p);
    Rect r{};
    r.left = r.right = static_cast<short>(g.h + 5);
    r.top = r.bottom = g.v;
    return r;
}

// "<<" / ">>": one row back or on, round 0..255.
void StepChooserRow(int32_t& row, int32_t step) {
    row = ((row + step) % kChooserRowWrap + kChooserRowWrap) % kChooserRowWrap;
}

void DrawServersPage(int16_t output, float W, float H) {
    DrawNetworkServersPanel(output, 4, 4, W - 8, H - 74);
}

}  // namespace

int32_t GetLibrariesTab(int16_t output) { return ValidOutput(output) ? TabSetting(output) : 0; }
int32_t GetColourFXPreviewLayer(int16_t output) { return ValidOutput(output) ? PreviewLayerSetting(output) : 0; }
int32_t GetColourFXPageRow(int16_t output) { return ValidOutput(output) ? ColourFXRowSetting(output) : 0; }

int16_t ChangeVisualFXType(int16_t output, int32_t tab) {
    if (ValidOutput(output)) {
        const auto lock = LockMultiHUD();
        TabSetting(output) = tab;
    }
    return static_cast<int16_t>(tab);
}

int32_t ColourFXChooserID(int32_t position) {
    if (position < 0 || position >= GetNumColourShaderPlugins()) return 0;
    return FindIndexedColourFXIDFromSortedList(static_cast<int16_t>(position));
}

void drawLibraryScreenSwitches(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const HUD_DRAW_STATE& ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height;
    const auto windowID = static_cast<int32_t>(ds.windowID);
    const CGRect drag{20, H - 16, W, 12};
    AddCGRectGLClickBox(&drag, kClickIDWindowDrag, windowID, 0);
    DrawTexturedGLRect(0, kBandImage, 2, I16(H - 42), I16(W), 24, kBandTint);
    DrawColouredGLTextUsingTextureClickBox(kTitleFont, 0, 0xFFFFFFFF, 0, 0, "Libraries", 20, I16(H - 14), I16(W), 12,
                                           kClickIDWindowDrag, windowID, 0);
    const int32_t current = TabSetting(output);
    int16_t x = kFirstTabX;
    for (const Tab& tab : kTabs) {
        const bool selected = tab.number == current;
        DrawColouredGLSelectTabUsingTextureClickBox(kTabFont, selected ? 0x83u : 0x3u, selected ? 0xFFFFFFFF : 0xB2B2B2FF,
                                                    selected ? 0x4C4C99FF : 0x262633FF, 0x7F7F7FFF, tab.label, x,
                                                    I16(H - 42), kTabWidth, kTabHeight, 10, 5, kClickLibrariesTab,
                                                    tab.number, 0);
        x = static_cast<int16_t>(x + kTabWidth);
    }
}

void glContextDrawColourFXPreviewMultiHUD(ONEGLOUTPUT* o, float x0, float y0) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const float W = ds.local.width;

    // The preview layer follows the layer count down; no layers, no pictures.
    int32_t& previewLayer = PreviewLayerSetting(output);
    const int32_t layers = GetNumOrv3Layers();
    previewLayer = std::min(previewLayer, layers - 1);
    if (previewLayer < 0) previewLayer = 0;
    const int32_t L = previewLayer;
    ONEGLMOVIE* layer = L < layers ? GetGLMovie(L) : nullptr;

    char text[32];
    std::snprintf(text, sizeof text, "Layer - %d", L + 1);
    // The caption's box fits "Preview" in the interface's character grid; the pull-down keeps the
    // 140 pixels of both.
    DrawColouredGLTextUsingTexture(kLabelFont, 0, 0xFFFFFFFF, 0, 0, "Preview", x0, y0 - 2, 46, 14);
    DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(output, text, I16(x0 + 46), I16(y0 - 2), 94, 14, kTabFont,
                                                            kTabFont, kClickColourFXPreviewLayerMenu, L, 0);
    DrawColouredGLRect(kColourFXBackdrop, 0, 0, ds.viewport.width - 18, ds.viewport.height - 71);

    const int32_t count = GetNumColourShaderPlugins();
    const int32_t firstRow = ColourFXRowSetting(output);
    const int32_t edited = GetOutputEditedColourFX(output);
    const bool blinkOn = (o->frameCounter.load() & 16) != 0;
    const int32_t current = layer ? TruncToInt32(layer->parameters[kParamColourFX].value.load()) : -1;
    const uint32_t fp = GetglFragmentTextureMode();
    for (int32_t i = 0; i < kColourFXColumns * kColourFXRows; ++i) {
        const CGRect local = ColourFXCell(ds, i);
        CGRect cell{ds.viewport.x + local.x, ds.viewport.y + local.y, local.width, local.height};
        const auto vx = static_cast<GLint>(cell.x + 2), vy = static_cast<GLint>(cell.y + 2);
        const auto vw = static_cast<GLsizei>(cell.width - 4), vh = static_cast<GLsizei>(cell.height - 4);
        if (vw <= 0 || vh <= 0) continue;
        glViewport(vx, vy, vw, vh);
        const double r = static_cast<double>(vh) / vw;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -r, r, 5, -5);
        glScalef(ds.scale, ds.scale, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        EraseScreenUsingGeometry(true, 1.0f);

        const int32_t position = firstRow * kColourFXColumns + i;
        if (position < 0 || position >= count || !layer) continue;
        const int32_t id = ColourFXChooserID(position);
        AddCGRectGLClickBox(&local, kClickColourFXCell, id, L);
        const CGRect corner{local.x + 2, local.y + 2, kColourFXOptionsBox, kColourFXOptionsBox};
        AddCGRectGLClickBox(&corner, kClickColourFXCellOptions, id, L);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        layer->fragmentTarget = fp;
        EnableCap(fp, true);
        LayersComposite().DoColourShader(output, layer, id);
        DrawContents(layer, static_cast<int16_t>(L), true);
        uint32_t flags = 0;
        if (id == current) flags |= kTileLabelSelected;
        if (HasColourShaderInfoDialog(id)) flags |= kTileLabelMarker;
        if (id == edited && blinkOn) flags |= kTileLabelMarkerLit;
        EnableCap(fp, false);
        OrvaneIIIFXDebugScreen2(o, flags, id, GetColourShaderPluginName(id), &cell);
    }
    if (layer) LayersComposite().DoColourShader(output, layer, 0);
    RestoreWindowState(output);

    int32_t& row = ColourFXRowSetting(output);
    DrawGLVerticalSlider(0, I16(W - 19), 14, 16, I16(y0 - 16), 0, count / kColourFXColumns + 1, kColourFXRows, &row,
                         static_cast<uint32_t>(output), kClickColourFXScroller, 0, 0);
    DrawResizeCorner(W);
}

void glContextDrawFXPreview(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE& ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height;
    drawLibraryScreenSwitches(o);
    DrawDefaultWindowCloseBox(output);
    DrawTexturedGLRect(0, kBandImage, 2, I16(H - 70), I16(W), 28, kBandTint);
    const float x0 = 2, y0 = H - 63;
    int32_t& tab = TabSetting(output);
    switch (tab) {
        case kLibrariesTabColourFX: glContextDrawColourFXPreviewMultiHUD(o, x0, y0); break;
        case kLibrariesTabServers: DrawServersPage(output, W, H); break;
        case kLibrariesTabFiles:
        case kLibrariesTabVisualFX:
        case kLibrariesTabPresets:
        case kLibrariesTabFXEdit: DrawResizeCorner(W); break;
        default: tab = kLibrariesTabFiles; break;  // a bad stored choice: nothing this frame, then Files
    }
}

void HUDClickColourFileGeometry(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID,
                                long value1, long value2, CGRect* box) {
    if (!ValidOutput(output)) return;
    float cx = 0, cy = 0;
    GetMultiHUDLastClick(output, &cx, &cy);
    const auto id = static_cast<int32_t>(clickID);
    if (id >= kFirstNetworkServerClick && id <= kLastNetworkServerClick) {
        HUDClickNetworkServers(window, output, event, clickID, value1, value2, box);
        return;
    }
    if ((id >= kFirstPresetClick && id <= kLastPresetClick) || id == kPresetLockClick) {
        HUDClickKeyboardPresets(window, output, event, clickID, value1, value2, box);
        return;
    }
    if (id == kClickColourFXScroller || std::find(std::begin(kOtherScrollers), std::end(kOtherScrollers), id) !=
                                            std::end(kOtherScrollers)) {
        HUDClickInGLScroller(output, id, static_cast<int32_t>(value1), static_cast<int32_t>(value2), box, cx, cy);
        return;
    }
    switch (id) {
        case kClickLibrariesTab: ChangeVisualFXType(output, static_cast<int32_t>(value1)); return;
        case kClickColourFXPreviewLayerButton: {
            const auto lock = LockMultiHUD();
            PreviewLayerSetting(output) = std::max<int32_t>(0, static_cast<int32_t>(value1));
            return;
        }
        case kClickColourFXPreviewLayerMenu: {
            int value = static_cast<int>(value1);
            const Rect where = MenuRectAt(output, cx, cy);
            if (SimpleMenuFromAttributeAutoInit(&GetSourceLayerKeysAutoInit, 0, &value, &where)) {
                const auto lock = LockMultiHUD();
                PreviewLayerSetting(output) = std::max(0, value);
            }
            return;
        }
        case kClickColourFXCell:
            SetOrvIIIParamFromController(static_cast<int32_t>(value2), kParamColourFX, static_cast<int32_t>(value1));
            return;
        case kClickColourFXPageBack:
        case kClickColourFXPageForward: {
            const auto lock = LockMultiHUD();
            StepChooserRow(ColourFXRowSetting(output), id == kClickColourFXPageBack ? -1 : 1);
            return;
        }
        case kClickColourFXCellOptions:
            DoPluginColourFXInfoDialog(output, value1);
            return;
        default: return;  // the pages not drawn yet take no clicks
    }
}

MULTI_HUD_SCREENS LibrariesWindowKind() {
    MULTI_HUD_SCREENS row;
    row.draw = &glContextDrawFXPreview;
    row.click = &HUDClickColourFileGeometry;
    row.kind = 6;
    row.width = 600;
    row.height = 400;
    row.title = "Libraries";
    row.priority = 2;
    return row;
}

}  // namespace orv
