/*
 * Draws the tabbed Libraries window and routes its clicks. The main draw function puts up the
 * title, tabs and tool band, then hands the rest to the page named by the output's stored tab
 * number; the colour FX grid and the preset grid are drawn here, the others by their own modules.
 * Pages register click boxes as they draw, and the click function sends an id to its owner by
 * range, trying the special ranges first and leaving the remainder to the FX designer. Tab,
 * preview layer and scroll rows are per-output settings, changed from click handlers under the HUD
 * lock and read again at the next draw.
 */
#include "hud/pages/libraries_window.h"

#include <algorithm>
#include <array>
#include <cmath>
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
#include "hud/pages/fx_designer.h"
#include "hud/pages/libraries_pages.h"
#include "hud/pages/screen_select.h"
#include "hud/pages/tile_labels.h"
#include "layers/draw_contents.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "library/library_window.h"
#include "library/presets.h"
#include "models/exactmap/exactmap_editor.h"
#include "models/model_editor_controls.h"
#include "platform/gl/gl.h"
#include "remote/network_servers_panel.h"
#include "shell/prefsdialog.h"

namespace orv {
namespace {

constexpr int16_t kTitleFont = 98, kTabFont = 91, kLabelFont = 93;
constexpr uint32_t kBandTint = 0xFFFFFFB2;
constexpr int16_t kBandImage = 54, kResizeImage = 34;
constexpr uint32_t kColourFXBackdrop = 0x3F3F3FE5;
// The tabs stand side by side from x = 30, so eight of them end at 30 + 8 * 70 = 590, inside the
// window's starting width of 600. Another tab would need narrower ones or a wider window.
constexpr int32_t kTabWidth = 70, kTabHeight = 20, kFirstTabX = 30;
// Chooser rows step round 0..255.
constexpr int32_t kChooserRowWrap = 256;
// Layer parameters the cells set.
constexpr int32_t kParamColourFX = 11;
// Click ids of other pages that this window's click function passes on.
constexpr int32_t kFirstNetworkServerClick = 22320, kLastNetworkServerClick = 22328;
// Both ends of the range belong to it. The preset page's own click ids, defined further down, must
// stay inside these numbers or their clicks would fall through to the designer.
constexpr int32_t kFirstPresetClick = 12292, kLastPresetClick = 12295, kPresetLockClick = 29708;
// Scrollers drawn by pages of this window. The first two belong to the Visual FX and file pages,
// whose click function does not take them, and 29706 is the preset page's.
constexpr int32_t kOtherScrollers[] = {29702, 29703, 29706, 29711};

// A tab's place in the row and its number are separate: the number is what gets stored and what
// the page switch compares, so the row can be reordered without changing stored choices.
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
    {"Models", kLibrariesTabModels},
    {"Exact Map", kLibrariesTabExactMap},
}};

// A reference into the output's settings: assigning to it changes the setting. Check the output
// number first, and pass a key that HudPageSettingIndex knows, since its result is used directly
// as an index.
int32_t& PageSetting(int16_t output, const char* key) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex(key))];
}
int32_t& TabSetting(int16_t output) { return PageSetting(output, "HUD/multiHUD_whichLibrariesHUD"); }
int32_t& PreviewLayerSetting(int16_t output) { return PageSetting(output, "HUD/colourFXPreviewLayer"); }
int32_t& ColourFXRowSetting(int16_t output) { return PageSetting(output, "HUD/multiHUDColourFXPage"); }

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }

int16_t I16(float v) { return static_cast<int16_t>(v); }

void EnableCap(uint32_t cap, bool on) {
    // 0 stands for no capability; passing it to GL would raise an error.
    if (!cap) return;
    if (on) glEnable(cap);
    else glDisable(cap);
}

// The rectangle of cell i of the colour FX grid in window coordinates: column i mod 5, row i / 5
// counted from the top, the grid standing on the window's bottom edge.
CGRect ColourFXCell(const HUD_DRAW_STATE& ds, int32_t i) {
    // 18 pixels on the right stay free for the slider and 71 at the top for the title, tabs and
    // tool row. A viewport 600 wide gives cells of (600 - 18) / 5 = 116.4.
    const float w = (ds.viewport.width - 18) / kColourFXColumns;
    const float h = (ds.viewport.height - 71) / kColourFXRows;
    const int32_t column = i % kColourFXColumns, row = kColourFXRows - 1 - i / kColourFXColumns;
    return CGRect{static_cast<float>(column) * w, static_cast<float>(row) * h, w, h};
}

// The window's own GL state again after cells drew with their own viewports and programs.
void RestoreWindowState(int16_t output) {
    // Queued drawing goes out before the state it relies on is changed.
    FlushHudBatch();
    DisableTextureUnitsAfterDraw(3);  // the lookup textures of the colour FX
    EnableCap(GetglFragmentTextureMode(), false);
    SetMultiHUDWindowGLState(output);
}

void DrawResizeCorner(float W) {
    DrawTexturedGLRectWithClickBox(0, kResizeImage, I16(W - 14), 0, 14, 14, 0xFFFFFFFF, kClickIDWindowResize, 0, 0);
}

// The HUD point (output GL coordinates) as a global point for pop-up menus.
Rect MenuRectAt(int16_t output, float x, float y) {
    const Point g = MultiHUDPointToGlobal(output, x, y);
    Rect r{};
    // No width or height: the rectangle just marks a point, 5 pixels right of the click, for the
    // menu to open at.
    r.left = r.right = static_cast<short>(g.h + 5);
    r.top = r.bottom = g.v;
    return r;
}

// "<<" / ">>": one row back or on, round 0..255.
void StepChooserRow(int32_t& row, int32_t step) {
    // The remainder keeps the sign of its left side, so 256 is added and the remainder taken
    // again: from row 0 a step of -1 gives -1, then 255.
    row = ((row + step) % kChooserRowWrap + kChooserRowWrap) % kChooserRowWrap;
}

void DrawServersPage(int16_t output, float W, float H) {
    // A 4-pixel margin on the left, right and bottom. In a window 400 high the panel is 326 high
    // and ends at 330, which is H - 70, the lower edge of the tool band.
    DrawNetworkServersPanel(output, 4, 4, W - 8, H - 74);
}

}  // namespace

// An output number out of range reads as 0 in these three, without touching the settings.
int32_t GetLibrariesTab(int16_t output) { return ValidOutput(output) ? TabSetting(output) : 0; }
int32_t GetColourFXPreviewLayer(int16_t output) { return ValidOutput(output) ? PreviewLayerSetting(output) : 0; }
int32_t GetColourFXPageRow(int16_t output) { return ValidOutput(output) ? ColourFXRowSetting(output) : 0; }

// The number is stored unchecked; a number that no page has is replaced with the Files tab when
// the window is next drawn. The return value is the number passed in, even when the output was
// refused.
int16_t ChangeVisualFXType(int16_t output, int32_t tab) {
    if (ValidOutput(output)) {
        const auto lock = LockMultiHUD();
        TabSetting(output) = tab;
    }
    return static_cast<int16_t>(tab);
}

// Turns a place in the sorted chooser into an effect id, since the two differ. A position outside
// the list gives 0; the grid tests the position itself first and so does not depend on that.
int32_t ColourFXChooserID(int32_t position) {
    if (position < 0 || position >= GetNumColourShaderPlugins()) return 0;
    return FindIndexedColourFXIDFromSortedList(static_cast<int16_t>(position));
}

void drawLibraryScreenSwitches(ONEGLOUTPUT* o) {
    // Only a null output is caught here; glContextDrawFXPreview checks the output number before it
    // calls.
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
        DrawColouredGLSelectTabUsingTextureClickBox(kTabFont, selected ? 0x83u : 0x3u, selected ? 0xFFFFFFFF : 0xE5E5E5FF,
                                                    selected ? 0x4C4C99FF : 0x262633FF, 0x7F7F7FFF, tab.label, x,
                                                    I16(H - 42), kTabWidth, kTabHeight, 4, 5, kClickLibrariesTab,
                                                    tab.number, 0);
        // Files starts at 30, Colour FX at 100 and the last tab at 30 + 7 * 70 = 520.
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
    // The lowered number is written back to the setting: layer 6 with four layers becomes 3 and
    // stays 3 if layers are added later. With no layers the result is -1, raised to 0 below, and
    // the layer pointer stays null because 0 < 0 fails.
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
    // Bit 4 of the frame counter changes every 16 frames: off for frames 0 to 15, on for 16 to 31.
    // It blinks the marker of the effect being edited in the designer.
    const bool blinkOn = (o->frameCounter.load() & 16) != 0;
    const int32_t current = layer ? TruncToInt32(layer->parameters[kParamColourFX].value.load()) : -1;
    const uint32_t fp = GetglFragmentTextureMode();
    for (int32_t i = 0; i < kColourFXColumns * kColourFXRows; ++i) {
        const CGRect local = ColourFXCell(ds, i);
        // The local rectangle serves the click boxes; this one, with the viewport's origin added,
        // serves glViewport and the label, which work in output coordinates.
        CGRect cell{ds.viewport.x + local.x, ds.viewport.y + local.y, local.width, local.height};
        const auto vx = static_cast<GLint>(cell.x + 2), vy = static_cast<GLint>(cell.y + 2);
        const auto vw = static_cast<GLsizei>(cell.width - 4), vh = static_cast<GLsizei>(cell.height - 4);
        // Once the margins have used up the cell there is nothing to draw, and the ratio below
        // would divide by zero or glViewport be given a negative size.
        if (vw <= 0 || vh <= 0) continue;
        FlushHudBatch();
        glViewport(vx, vy, vw, vh);
        // The visible height is scaled by the cell's shape, x from -1 to 1 and y from -r to r, so
        // the layer is not stretched.
        const double r = static_cast<double>(vh) / vw;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -r, r, 5, -5);
        glScalef(ds.scale, ds.scale, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        {
            HudBatching unbatched(false);  // drawing of other parts of the program
            // Comes before the test for an empty place, so cells past the last effect are cleared
            // too.
            EraseScreenUsingGeometry(true, 1.0f);
        }

        const int32_t position = firstRow * kColourFXColumns + i;
        // The row buttons wrap at 256 whatever the number of effects, so a row past the end is
        // normal and shows empty cells.
        if (position < 0 || position >= count || !layer) continue;
        const int32_t id = ColourFXChooserID(position);
        AddCGRectGLClickBox(&local, kClickColourFXCell, id, L);
        // Lies inside the cell's own box and opens the effect's options instead of choosing the
        // effect.
        const CGRect corner{local.x + 2, local.y + 2, kColourFXOptionsBox, kColourFXOptionsBox};
        AddCGRectGLClickBox(&corner, kClickColourFXCellOptions, id, L);
        FlushHudBatch();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Here the live layer record is drawn, not a copy as on the Visual FX page: the effect is
        // passed to DoColourShader as an argument, so this function need not write the layer's
        // colour FX parameter.
        layer->fragmentTarget = fp;
        EnableCap(fp, true);
        {
            HudBatching unbatched(false);
            LayersComposite().DoColourShader(output, layer, id);
            DrawContents(layer, static_cast<int16_t>(L), true);
        }
        uint32_t flags = 0;
        if (id == current) flags |= kTileLabelSelected;
        if (HasColourShaderInfoDialog(id)) flags |= kTileLabelMarker;
        // Lit in addition to the other flags, so an edited effect that is also the layer's current
        // one keeps its selected look while the marker blinks.
        if (id == edited && blinkOn) flags |= kTileLabelMarkerLit;
        // Sends out whatever is still queued before the texture mode it was queued under is
        // switched off.
        FlushHudBatch();
        EnableCap(fp, false);
        OrvaneIIIFXDebugScreen2(o, flags, id, GetColourShaderPluginName(id), &cell);
    }
    FlushHudBatch();
    if (layer) {
        HudBatching unbatched(false);
        // Effect 0 is chosen last, so the final cell's effect does not remain the chosen one for
        // the drawing that follows.
        LayersComposite().DoColourShader(output, layer, 0);
    }
    // Has to come before the slider and the resize corner: they are placed in window coordinates
    // and would otherwise land inside the last cell's viewport.
    RestoreWindowState(output);

    int32_t& row = ColourFXRowSetting(output);
    // One row beyond the whole division, so the last, part-filled row can be reached: 23 effects
    // give 23 / 5 + 1 = 5 rows.
    DrawGLVerticalSlider(0, I16(W - 19), 14, 16, I16(y0 - 16), 0, count / kColourFXColumns + 1, kColourFXRows, &row,
                         static_cast<uint32_t>(output), kClickColourFXScroller, 0, 0);
    DrawResizeCorner(W);
}

namespace {

// A character's place is the preset's index, counted from 0: index 0 shows "1", index 9 "0", index
// 10 "Q". The 40 characters cover presets 1 to 40.
constexpr char kPresetKeyLookup[] = "1234567890QWERTYUIOPASDFGHJKL;ZXCVBNM,./";
constexpr int32_t kPresetCellWidth = 150, kPresetCellHeight = 100;
// Apart from the scroller, these ids must match the ranges near the top of the file, by which the
// click function finds the preset handler; the scroller's id must be among kOtherScrollers.
constexpr int32_t kClickRunPreset = 12292, kClickPresetLayers = 12293, kClickPresetMixes = 12294,
                  kClickPresetName = 12295, kClickPresetLock = 29708, kClickPresetScroller = 29706;

// The part of `r` inside `clip`; false when nothing is.
bool ClipRect(const CGRect& r, const CGRect& clip, CGRect* out) {
    const float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
    const float x1 = std::min(r.x + r.width, clip.x + clip.width), y1 = std::min(r.y + r.height, clip.y + clip.height);
    // Rectangles that merely touch count as having nothing in common, and `out` is then left as it
    // was.
    if (!(x1 > x0 && y1 > y0)) return false;
    *out = CGRect{x0, y0, x1 - x0, y1 - y0};
    return true;
}

// One strip of a cell: the button, then the numbers (1-based) of the entries that hold data, each
// in a box 7 wide (12 from 10 on) while the strip has room.
void DrawPresetStrip(const CGRect& area, float x, float y, uint32_t flags, uint32_t fill, int32_t clickID, int32_t preset,
                     bool any, int32_t count, bool (*has)(unsigned long, unsigned long), uint32_t numberFill) {
    const CGRect button{x + 6, y, 135, 17};
    DrawColouredGLTextUsingTexture(kTabFont, flags, 0xFFFFFFCC, fill, 0, "", button.x, button.y, button.width,
                                   button.height);
    CGRect clipped;
    // Click id 0 means a strip that cannot be clicked, as when editing is locked. The box is cut
    // to the grid because the GL scissor trims pixels, not click boxes.
    if (clickID != 0 && ClipRect(button, area, &clipped)) AddCGRectGLClickBox(&clipped, clickID, preset, 0);
    // Spares asking about each entry when the preset is already known to hold nothing of this
    // kind.
    if (!any) return;
    int32_t used = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!has(static_cast<unsigned long>(preset), static_cast<unsigned long>(k))) continue;
        const int32_t box = k + 1 < 10 ? 7 : 12;
        // The rest is dropped without a sign once the strip is full. With data in every entry, 1
        // to 9 take 9 * 7 = 63 and 10 to 15 another 6 * 12 = 72, in all 135; 16 would reach 147
        // and ends the loop.
        if (used + box >= 139) break;
        char text[8];
        std::snprintf(text, sizeof text, "%d", k + 1);
        DrawColouredGLTextUsingTexture(kTabFont, 9, 0x000000FF, numberFill, 0, text, x + 7 + static_cast<float>(used),
                                       y + 1, static_cast<float>(box - 1), 12);
        used += box;
    }
}

}  // namespace

void glContextDrawPresetsMultiHUD(ONEGLOUTPUT* o) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height;
    const float x0 = 5, y0 = H - 66;
    const bool locked = GetEditPresetLock();

    // The last preset run and where it came from, lit while it is fresh.
    int16_t last = -1, source = 0;
    const bool ran = GetLastActivatedPreset(&last, &source);
    // Called before the active preset is read, so a change it makes already counts in this frame.
    DoActiveHUDPresetMono();
    const int16_t active = GetHUDPresetActive();

    // The edit lock: the button and its icon.
    DrawColouredGLTextUsingTextureClickBox(kTabFont, locked ? kGLTextRaised | kGLTextFill | kGLTextOutline
                                                            : kGLTextSunken | kGLTextFill | kGLTextOutline,
                                           locked ? 0x4C7FFFFF : 0xCCCCCCFF, locked ? 0x193333FF : 0x4C4CFFFF,
                                           0x337F00FF, "Edit", I16(x0), I16(y0 - 1), 46, 16, kClickPresetLock, 0, 0);
    // The icon lies on the button and carries the same click id, so a click on either reaches the
    // lock.
    DrawTexturedGLRectWithClickBox(0, locked ? 58 : 59, I16(x0 + 28), I16(y0 - 1), 16, 16, 0xFFFFFFCC,
                                   kClickPresetLock, 0, 0);
    // Nothing is shown until a preset has been run; `last` starts at -1 and counts from 0, while
    // the number on screen counts from 1.
    if (ran && last >= 0) {
        const bool lit = active == last;
        char number[16], name[256] = {};
        std::snprintf(number, sizeof number, "%d", last + 1);
        GetOrvaneIIIPresetName(last, name);
        DrawColouredGLTextUsingTexture(102, 0, 0xFFFFFF99, 0, 0, "Last Preset", 110, y0, 70, 14);
        DrawColouredGLTextUsingTexture(kTabFont, kGLTextFill, 0x00004CFF, 0xFFFFFF99, 0, GetPresetSourceString(source),
                                       180, y0, 80, 14);
        const uint32_t text = lit ? 0x000000E5 : 0xFFFFFF99, fill = lit ? 0x00FF4CFF : 0x00004CFF;
        DrawColouredGLTextUsingTexture(95, kGLTextFill, text, fill, 0, number, 265, y0, 50, 14);
        DrawColouredGLTextUsingTexture(100, kGLTextFill, text, fill, 0, name, 320, y0, 180, 14);
    }

    // The grid: as many 150 by 100 cells as fit, from the row the scroller shows.
    const CGRect area{0, 0, W - 16, H - 68};
    // Leaves before the scissor is switched on; a negative scissor size would be a GL error.
    if (area.width <= 0 || area.height <= 0) return;
    // Adding 0.7 before cutting gives a column once about 0.3 of it fits. A window 600 wide has
    // 584 / 150 + 0.7 = 4.59, so 4 columns, the last one cut at the edge. The lower limit of 1
    // also keeps the division by `columns` below from being by zero.
    const int32_t columns = std::clamp(static_cast<int32_t>(area.width / kPresetCellWidth + 0.7f), 1, 10);
    const int32_t rows = std::clamp(static_cast<int32_t>(area.height / kPresetCellHeight + 0.7f), 1, 1000);
    const int32_t gridRows = kNumPresets / columns + 1;
    int32_t& firstRow = PageSetting(output, "HUD/multiHUDLibrary_presetsPage");
    // Written back, because a wider window has more columns and so fewer rows, and the stored row
    // could lie past the end.
    firstRow = std::clamp(firstRow, 0, gridRows);
    DrawGLVerticalSlider(0, I16(W - 16), 14, 14, I16(area.height - 14), 0, gridRows, columns, &firstRow,
                         static_cast<uint32_t>(output), kClickPresetScroller, 0, 0);
    DrawResizeCorner(W);

    // Cells are cut at the grid's edges: the pixels by the scissor, the click boxes by hand.
    FlushHudBatch();
    glEnable(GL_SCISSOR_TEST);
    // glScissor counts from the output's corner, not the window's, so the viewport's origin is
    // added.
    glScissor(static_cast<GLint>(ds.viewport.x + area.x), static_cast<GLint>(ds.viewport.y + area.y),
              static_cast<GLsizei>(area.width), static_cast<GLsizei>(area.height));
    const int32_t first = firstRow * columns;
    const int32_t layers = GetNumOrv3Layers();
    const uint32_t editFlags = locked ? kGLTextFill : kGLTextFill | kGLTextArrow | kGLTextRaised;
    for (int32_t k = 0; k < columns * rows; ++k) {
        const int32_t p = first + k;
        // The scroller can show the grid's last, part-filled row, so the cells may run out before
        // the visible places do.
        if (p >= kNumPresets) break;
        const auto preset = static_cast<int16_t>(p);
        const float cx = static_cast<float>((k % columns) * kPresetCellWidth);
        // Rows are counted down from the grid's top edge. With 4 columns and a grid 332 high, k =
        // 0 stands at y = 232, and k = 5 at x = 150, y = 332 - 100 - 100 = 132.
        const float cy = area.height - kPresetCellHeight - static_cast<float>((k / columns) * kPresetCellHeight);
        // Whole pixels, as the grid's height can have a fraction.
        const CGRect cell{std::floor(cx), std::floor(cy), kPresetCellWidth, kPresetCellHeight};
        CGRect shown;
        // A cell wholly outside the grid is passed over before the preset is asked for its data
        // and name.
        if (!ClipRect(cell, area, &shown)) continue;
        const bool layerData = havePresetLayersAnyData(preset), mixData = havePresetMixesAnyData(preset);
        const bool lit = p == active;
        // The active preset's tint wins over the others, even when the preset holds no data.
        const uint32_t tint = lit ? 0x669A7ECC : (layerData || mixData) ? 0xFFFFFFCC : 0x7F7F99B2;
        DrawTexturedGLRectWithClickBoxGUIClip(8, 55, &cell, &area, tint, kClickRunPreset, p, 0);

        char text[256];
        std::snprintf(text, sizeof text, "%d", p + 1);
        DrawColouredGLTextUsingTexture(kTabFont, kGLTextFill, 0xFFFFFF99, 0x00004CFF, 0, text, cell.x + 10,
                                       cell.y + 60, 30, 12);
        // sizeof counts the closing zero, hence the -1; presets from the 41st on get no key
        // caption.
        if (p < static_cast<int32_t>(sizeof kPresetKeyLookup) - 1) {
            std::snprintf(text, sizeof text, "ctrl + %c", kPresetKeyLookup[p]);
            DrawColouredGLTextUsingTexture(kTitleFont, kGLTextFill, 0x000000FF, layerData ? 0xFFFFFFCC : 0xFFFFFF66, 0,
                                           text, cell.x + 60, cell.y + 60, 50, 12);
        }
        char name[256] = {};
        // A preset whose stored name is blank is treated like one without a name and shows the
        // faint "no name".
        const bool named = GetOrvaneIIIPresetName(preset, name) && name[0];
        const CGRect nameBox{cell.x + 6, cell.y + 35, 135, 15};
        DrawColouredGLTextUsingTexture(99, editFlags, named ? 0xFFFFFFCC : 0xFFFFFF66, 0x00004C7F, 0,
                                       named ? name : "no name", nameBox.x, nameBox.y, nameBox.width, nameBox.height);
        CGRect clipped;
        // The edit lock takes the click boxes off the name and the two strips. The cell's own box
        // stays, so presets can still be run while locked.
        if (!locked && ClipRect(nameBox, area, &clipped)) AddCGRectGLClickBox(&clipped, kClickPresetName, p, 0);
        DrawPresetStrip(area, cell.x, cell.y + 17, editFlags, 0x336699CC, locked ? 0 : kClickPresetLayers, p,
                        layerData, layers, &hasPresetLayerGotData, 0xFF0000CC);
        DrawPresetStrip(area, cell.x, cell.y + 1, editFlags, 0x339966CC, locked ? 0 : kClickPresetMixes, p, mixData,
                        32, &hasPresetMixGotData, 0x99E500CC);
    }
    // Must precede switching the scissor off, or queued text from the cut cells would be drawn
    // past the grid's edges.
    FlushHudBatch();
    glDisable(GL_SCISSOR_TEST);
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
    // The tool row sits 7 pixels above the lower edge of the band at H - 70. The file page draws
    // its band at y0 - 7 and counts on this distance.
    const float x0 = 2, y0 = H - 63;
    int32_t& tab = TabSetting(output);
    // This window's own pages batch their kit drawing; the pages of other parts of the program
    // (and the file thumbnails) draw unbatched.
    const bool ownPage = tab == kLibrariesTabColourFX || tab == kLibrariesTabPresets ||
                         tab == kLibrariesTabVisualFX || tab == kLibrariesTabFXEdit;
    // Holds until the function returns. It can keep batching on or turn it off, but does not turn
    // it on when it was off already.
    HudBatching batching(ownPage && HudBatchingOn());
    switch (tab) {
        case kLibrariesTabColourFX: glContextDrawColourFXPreviewMultiHUD(o, x0, y0); break;
        case kLibrariesTabServers: DrawServersPage(output, W, H); break;
        case kLibrariesTabPresets: glContextDrawPresetsMultiHUD(o); break;
        case kLibrariesTabModels: DrawModelEditorPage(o, W, H); break;
        case kLibrariesTabExactMap: DrawExactMapPage(o, W, H); break;
        case kLibrariesTabVisualFX: glContextDrawGeometryFXPreviewMultiHUD(o); break;
        case kLibrariesTabFXEdit: HUDEditProgrammableColourFX(o); break;
        case kLibrariesTabFiles: glContextDrawFilePreviewMultiHUD(o, x0, y0); break;
        default: tab = kLibrariesTabFiles; break;  // a bad stored choice: nothing this frame, then Files
    }
}

// Ids are tested range by range and the first owner ends the search, so a new id must not fall
// into a range tested earlier. The file pages' handler says by its return value whether the id was
// its own; the designer gets what nobody else took.
void HUDClickColourFileGeometry(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID,
                                long value1, long value2, CGRect* box) {
    if (!ValidOutput(output)) return;
    float cx = 0, cy = 0;
    // The click's position in the HUD, needed by the scrollers and as the place to open the layer
    // menu.
    GetMultiHUDLastClick(output, &cx, &cy);
    const auto id = static_cast<int32_t>(clickID);
    if (id >= kFirstNetworkServerClick && id <= kLastNetworkServerClick) {
        HUDClickNetworkServers(window, output, event, clickID, value1, value2, box);
        return;
    }
    // The exact-map editor's block (with its one spare id) and the model editor's.
    if (id >= kFirstExactMapClick && id <= kFirstExactMapClick + 133) {
        HUDClickExactMap(window, output, event, clickID, value1, value2, box);
        return;
    }
    if (id >= kFirstModelEditorClick && id <= kLastModelEditorClick) {
        HUDClickModelEditor(window, output, event, clickID, value1, value2, box);
        return;
    }
    // The file and Visual FX pages (with the file boxes) and the geometry FX chooser's buttons.
    if (HUDClickLibrariesFilePages(window, output, event, clickID, value1, value2, box)) return;
    if ((id >= kFirstPresetClick && id <= kLastPresetClick) || id == kPresetLockClick) {
        HUDClickKeyboardPresets(window, output, event, clickID, value1, value2, box);
        return;
    }
    if (id == kClickColourFXScroller || std::find(std::begin(kOtherScrollers), std::end(kOtherScrollers), id) !=
                                            std::end(kOtherScrollers)) {
        // The scrollers share one handler, which is told which one was hit by its id and how far
        // along by the box and the click's position.
        HUDClickInGLScroller(output, id, static_cast<int32_t>(value1), static_cast<int32_t>(value2), box, cx, cy);
        return;
    }
    switch (id) {
        case kClickLibrariesTab: ChangeVisualFXType(output, static_cast<int32_t>(value1)); return;
        case kClickColourFXPreviewLayerButton: {
            const auto lock = LockMultiHUD();
            // Just the lower limit is applied here; the colour FX page brings a number that is too
            // high down to the last layer when it next draws.
            PreviewLayerSetting(output) = std::max<int32_t>(0, static_cast<int32_t>(value1));
            return;
        }
        case kClickColourFXPreviewLayerMenu: {
            int value = static_cast<int>(value1);
            const Rect where = MenuRectAt(output, cx, cy);
            // Nothing changes when the menu is left without a choice. The lock is taken after it
            // closes, so it is not held while the menu is open.
            if (SimpleMenuFromAttributeAutoInit(&GetSourceLayerKeysAutoInit, 0, &value, &where)) {
                const auto lock = LockMultiHUD();
                PreviewLayerSetting(output) = std::max(0, value);
            }
            return;
        }
        case kClickColourFXCell:
            // value2 is the layer the grid was showing and value1 the effect id, as stored in the
            // cell's click box.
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
        default:
            // Everything else is the designer's (which ignores what it does not know).
            HUDClickProgrammableFXEdit(window, output, event, clickID, value1, value2, box);
            return;
    }
}

MULTI_HUD_SCREENS LibrariesWindowKind() {
    // The row is returned by value, so the caller owns its copy. Fields not set here keep the
    // struct's defaults.
    MULTI_HUD_SCREENS row;
    row.draw = &glContextDrawFXPreview;
    row.click = &HUDClickColourFileGeometry;
    row.kind = 6;
    row.width = 600;
    row.height = 400;
    row.title = "Libraries";
    // Batching is on for the window as a whole; glContextDrawFXPreview turns it off for pages that
    // draw unbatched.
    row.batchedDrawing = true;
    row.priority = 2;
    return row;
}

}  // namespace orv
