/*
 * Draws one layer through sixteen effects at a time in a four by four grid, under a title row of
 * layer buttons and paging buttons. Both choosers run through DrawChooser; a ChooserKind row
 * supplies the setting keys and click ids that differ. The previewed layer and the page come from
 * the output's stored settings, and nothing here writes them: the buttons only register click
 * boxes. Each cell sets its own viewport and matrices, so the window's GL state has to be put back
 * before anything more is drawn in window coordinates.
 */
#include "hud/pages/fx_choosers.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "colourfx/catalogue.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/layer_preview.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/tile_labels.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "library/library_window.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// Tied to the four by four layout of ChooserCell; changing one without the other would misplace
// cells or skip effects.
constexpr int32_t kCellsPerPage = 16;
// Places of the two effect numbers in a layer's parameters array.
constexpr int32_t kParamColourFX = 11, kParamGeometryFX = 13;

bool ValidOutput(int16_t output) { return output >= 0 && output < kMultiHudOutputs; }
// Clamped first, because converting a float outside the int16_t range is undefined in C++; 40000
// becomes 32767.
int16_t I16(float v) { return static_cast<int16_t>(std::clamp<float>(v, INT16_MIN, INT16_MAX)); }

// Returns a reference into the output's stored page settings. The output must have been checked
// with ValidOutput beforehand.
int32_t& Setting(int16_t output, const char* key) {
    return GetHudOutputSettings(output).pages[static_cast<size_t>(HudPageSettingIndex(key))];
}

// A cap of 0 means there is no texture mode to switch; passing 0 on to glEnable would raise a GL
// error.
void EnableCap(uint32_t cap, bool on) {
    if (!cap) return;
    if (on) glEnable(cap);
    else glDisable(cap);
}

// Everything that differs between the two choosers as plain data; geometry also picks the drawing
// branch in DrawChooser.
struct ChooserKind {
    bool geometry;
    const char* layerKey;
    const char* pageKey;
    int32_t layerClick, cellClick, backClick, forwardClick;
};
constexpr ChooserKind kColour{false, "HUD/colourFXPreviewLayer", "HUD/multiHUDColourFXPage",
                              kClickColourFXPreviewLayerButton, kClickColourFXCell, kClickColourFXPageBack,
                              kClickColourFXPageForward};
constexpr ChooserKind kGeometry{true, "HUD/geometryFXPreviewLayer", "HUD/multiHUDGeometryFXPage",
                                kClickGeometryChooserLayer, kClickGeometryChooserCell, kClickGeometryChooserBack,
                                kClickGeometryChooserForward};

// `pageStep`: pages on from the stored page (the HUD page's sub-page, which the output cues step).
void DrawChooser(ONEGLOUTPUT* o, const ChooserKind& k, int32_t pageStep) {
    if (!o) return;
    const auto output = static_cast<int16_t>(o->outputIndex);
    if (!ValidOutput(output)) return;
    const HUD_DRAW_STATE ds = GetHudDrawState(output);
    const float W = ds.local.width, H = ds.local.height;
    const auto windowID = static_cast<int32_t>(ds.windowID);
    const CGRect band{20, H - 14, W, 12};
    AddCGRectGLClickBox(&band, kClickIDWindowDrag, windowID, 0);
    const CGRect title{20, H - 14, 80, 12};
    AddCGRectGLClickBox(&title, kClickLibrariesTab, kLibrariesTabFiles, 0);
    DrawDefaultWindowCloseBox(output);

    // A chooser layer that names no layer (the count dropped) draws the backdrops only.
    const int32_t layers = std::clamp<int32_t>(GetNumOrv3Layers(), 0, 32);
    const int32_t L = Setting(output, k.layerKey);
    ONEGLMOVIE* live = L >= 0 && L < layers ? GetGLMovie(L) : nullptr;
    // Allocated once and shared by all outputs, so two choosers must not draw at the same time.
    // The geometry chooser puts each cell's effect number into this copy, which keeps the live
    // layer's own geometry setting untouched.
    static std::unique_ptr<ONEGLMOVIE> copy = std::make_unique<ONEGLMOVIE>();
    if (live && k.geometry) CopyLayerForPreview(*live, copy.get());

    char text[16];
    for (int32_t i = 0; i < layers; ++i) {
        std::snprintf(text, sizeof text, "%d", i + 1);
        const bool chosen = i == L;
        DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextOutline, chosen ? 0x000000FF : 0x00FF00FF,
                                               chosen ? 0x00FF00FF : 0x000000FF, 0x00FF00FF, text,
                                               I16(ChooserLayerButtonX(i)), I16(H - 14), 22, 12, k.layerClick, i, 0);
    }
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextOutline, 0x00FF00FF, 0x000000FF, 0x00FF00FF, "<<",
                                           I16(W - 50), I16(H - 14), 22, 12, k.backClick, 0, 0);
    DrawColouredGLTextUsingTextureClickBox(91, kGLTextFill | kGLTextOutline, 0x00FF00FF, 0x000000FF, 0x00FF00FF, ">>",
                                           I16(W - 25), I16(H - 14), 22, 12, k.forwardClick, 0, 0);

    const int32_t count = k.geometry ? GetNumGeometryPlugins() : GetNumColourShaderPlugins();
    // The step is added before wrapping, so cues can run past the last page: stored page 2, step 3
    // and 40 effects give 5 mod 3, page 2.
    const int32_t P = ChooserPage(Setting(output, k.pageKey) + pageStep, count);
    const uint32_t fp = GetglFragmentTextureMode();
    const CGRect vp = ds.viewport;
    for (int32_t j = 0; j < kCellsPerPage; ++j) {
        const CGRect cell = ChooserCell(vp, j);
        const auto vw = static_cast<GLsizei>(cell.width), vh = static_cast<GLsizei>(cell.height);
        // A window too small for whole-pixel cells draws none, which also keeps the division below
        // from dividing by zero.
        if (vw <= 0 || vh <= 0) continue;
        glViewport(static_cast<GLint>(cell.x), static_cast<GLint>(cell.y), vw, vh);
        const double r = static_cast<double>(vh) / vw;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Spans -1 to 1 across and -r to r upwards, so a unit is equally long both ways: a cell of
        // 150 by 75 has r 0.5 and the picture is not stretched.
        glOrtho(-1, 1, -r, r, 5, -5);
        glScalef(ds.scale, ds.scale, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        EraseScreenUsingGeometry(true, 1.0f);
        const int32_t position = P * kCellsPerPage + j;
        // Tested after the erase, so cells past the last effect still get their backdrop instead
        // of showing what was there before.
        if (position >= count || !live) continue;
        // The grid runs through the sorted list, and the position is turned into the effect's id
        // here. The click box carries the id, so a click does not depend on the sort order.
        const int32_t id = k.geometry ? FindIndexedGeometryFXIDFromSortedList(static_cast<int16_t>(position))
                                      : FindIndexedColourFXIDFromSortedList(static_cast<int16_t>(position));
        // Click boxes are relative to the window while cells are in output pixels: a cell at x 350
        // in a viewport starting at 200 registers at 150.
        const CGRect local{cell.x - vp.x, cell.y - vp.y, cell.width, cell.height};
        AddCGRectGLClickBox(&local, k.cellClick, id, L);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        bool current;
        const char* name;
        if (k.geometry) {
            current = TruncToInt32(live->parameters[kParamGeometryFX].value.load()) == id;
            copy->parameters[kParamGeometryFX].value.store(static_cast<float>(id));
            copy->fragmentTarget = fp;
            EnableCap(fp, true);
            // The copy keeps the layer's own colour FX, so each geometry is shown with the colours
            // the layer has now.
            LayersComposite().DoColourShader(output, copy.get(),
                                             TruncToInt32(copy->parameters[kParamColourFX].value.load()));
            DrawContents(copy.get(), static_cast<int16_t>(L), true);
            name = GetGeometryPluginName(0, static_cast<int16_t>(id));
        } else {
            current = TruncToInt32(live->parameters[kParamColourFX].value.load()) == id;
            // The live layer can be drawn directly here: the cell's effect is passed to
            // DoColourShader as an argument, and the layer's colour FX parameter is only read.
            live->fragmentTarget = fp;
            EnableCap(fp, true);
            LayersComposite().DoColourShader(output, live, id);
            DrawContents(live, static_cast<int16_t>(L), true);
            name = GetColourShaderPluginName(id);
        }
        EnableCap(fp, false);
        CGRect label = cell;
        OrvaneIIIFXDebugScreen(o, id, name ? name : "", current, &label);
    }
    DisableTextureUnitsAfterDraw(3);
    EnableCap(fp, false);
    // The cells leave their own viewport and matrices behind; without this the resize corner would
    // land inside the last cell.
    SetMultiHUDWindowGLState(output);
    DrawTexturedGLRectWithClickBox(0, 34, I16(W - 18), 0, 16, 16, 0xFFFFFFFF, 0, 0, 0);
    const CGRect corner{W - 20, 0, 20, 20};
    AddCGRectGLClickBox(&corner, kClickIDWindowResize, 0, 0);
}

}  // namespace

// There is one more page than full pages, so 16 effects give 2 pages, the second empty, and even a
// count of 0 leaves a divisor of 1. Adding pages before the second remainder lifts negative
// fields: -1 with 40 effects gives page 2 of 0 to 2.
int32_t ChooserPage(int32_t field, int32_t fxCount) {
    const int32_t pages = std::max(0, fxCount) / kCellsPerPage + 1;
    return ((field % pages) + pages) % pages;
}

// The top 15 units stay free for the title row, and rows are flipped because GL counts upwards. In
// a 600 by 615 viewport at the origin, cell 6 is column 2, second row from the top, so it sits at
// x 300, y 300.
CGRect ChooserCell(const CGRect& vp, int32_t j) {
    const float w = vp.width / 4, h = (vp.height - 15) / 4;
    const int32_t column = j % 4, rowFromTop = j / 4;
    return CGRect{vp.x + static_cast<float>(column) * w, vp.y + static_cast<float>(3 - rowFromTop) * h, w, h};
}

float ChooserLayerButtonX(int32_t layer) { return 130.0f + 25.0f * static_cast<float>(layer); }

// Drawn over a whole output there is no HUD sub-page, so the stored page is shown as it is.
void glContextDrawColourFXPreview(ONEGLOUTPUT* o) { DrawChooser(o, kColour, 0); }
void glContextDrawGeometryFXPreview(ONEGLOUTPUT* o) { DrawChooser(o, kGeometry, 0); }

namespace {
// A null output yields 0 here and is then turned away by DrawChooser itself.
int32_t SubPage(const ONEGLOUTPUT* o) { return o ? GetHUDSubPage(static_cast<int16_t>(o->outputIndex)) : 0; }
void ColourFXChooserAsPage(ONEGLOUTPUT* o) { DrawChooser(o, kColour, SubPage(o)); }
void GeometryFXChooserAsPage(ONEGLOUTPUT* o) { DrawChooser(o, kGeometry, SubPage(o)); }
}  // namespace
void glContextDrawFilePreview(ONEGLOUTPUT*) {}

HUD_PAGE_DEF ColourFXChooserPage() {
    HUD_PAGE_DEF row;
    row.draw = &ColourFXChooserAsPage;
    row.click = &HUDClickColourFileGeometry;
    row.kind = 1, row.width = 600, row.height = 600, row.title = "Colour FX";
    return row;
}
// Starts from the colour row to inherit its click function, kind and 600 by 600 size; a change to
// that row carries over to this one and to the geometry row.
HUD_PAGE_DEF FileLibrariesPage() {
    HUD_PAGE_DEF row = ColourFXChooserPage();
    row.draw = &glContextDrawFilePreview;
    row.title = "File Libraries";
    return row;
}
HUD_PAGE_DEF GeometryFXChooserPage() {
    HUD_PAGE_DEF row = ColourFXChooserPage();
    row.draw = &GeometryFXChooserAsPage;
    row.title = "Geometry FX";
    return row;
}

}  // namespace orv
