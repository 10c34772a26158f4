// The Colour FX page of the Libraries HUD window on a full-screen 800 x 600 offscreen output, the
// render task run by hand on this thread, through the program's registrations. Every layer shows
// a 1 x 1 texture of its own colour, so each cell's picture tells which layer it shows and what
// the cell's colour FX did to it. Clicks go through the HUD's own click entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "colourfx/catalogue.h"
#include "colourfx/editors.h"
#include "colourfx/gamma.h"
#include "engine/engine.h"
#include "engine/media_server_device.h"
#include "engine/texture_load.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/libraries_window.h"
#include "layers/geometry_fx.h"
#include "library/library_window.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "support/engine_test_support.h"
#include "support/hud_gl_engine.h"

namespace {

using namespace orv;

constexpr int kW = 800, kH = 600;

struct Rgb {
    int r, g, b;
};
Rgb LayerColour(int layer) { return {200 - 20 * layer, 60 + 10 * layer, 30 + 40 * layer}; }
Rgb Inverted(Rgb c) { return {255 - c.r, 255 - c.g, 255 - c.b}; }
bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3; }
std::string Str(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

class LibrariesColourFXGl : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        orvtest::UseTestMediaLibrary();
        ASSERT_EQ(orvtest::StartHudRenderEngine(kW, kH, "libraries"), "");
        ResetMultiHUD();
        ResetHUDPages();
        ResetColourFXEditors();
        o = GetGLOutput(0);
        o->context->MakeCurrent();
        textures.resize(4);
        glGenTextures(4, textures.data());
        for (int i = 0; i < 4; ++i) {
            const Rgb c = LayerColour(i);
            const uint8_t texel[4] = {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), 255};
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, textures[static_cast<size_t>(i)]);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            ONEGLMOVIE* m = GetGLMovie(i);
            m->currentTexture = textures[static_cast<size_t>(i)];
            SetLayerMovieBox(m, 1, 1);
            m->textureLoadState = kD_LOADED;
            m->parameters[7].value = 1.0f;  // intensity
            m->parameters[5].value = 1.0f;  // size
        }
        SetMaxOrvLayers(2, 4);
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLibraries, true);
        ChangeVisualFXType(0, kLibrariesTabColourFX);
        // Up to 20 pixels from the output's top, right of Screen Select: the whole grid on the output.
        orvtest::PlaceHudWindow(kHudIDLibraries, 180, 20, kW, kH);
    }
    void TearDown() override {
        CloseColourFXEditor(0);
        ChangeVisualFXType(0, kLibrariesTabFiles);
        Row() = 0;
        PreviewLayer() = 0;
        ResetMultiHUD();
        ResetHUDPages();
        if (o && o->context) {
            o->context->MakeCurrent();
            glDeleteTextures(4, textures.data());
        }
        OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
    }
    static int32_t& Row() {
        return GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUDColourFXPage"))];
    }
    static int32_t& PreviewLayer() {
        return GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/colourFXPreviewLayer"))];
    }
    void Frame() {
        RenderOneFrame();
        o->context->MakeCurrent();
        glFinish();
        pixels = o->context->ReadPixels(0, 0, kW, kH);
        window = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    }
    Rgb At(float x, float y) const {
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Shows the row that holds colour FX `id`; answers the cell's rectangle in output coordinates.
    CGRect ShowCellOf(int32_t id) {
        const int32_t position = GetColourFXIDIndexFromSortedList(id);
        EXPECT_EQ(FindIndexedColourFXIDFromSortedList(static_cast<int16_t>(position)), id);
        Row() = position / kColourFXColumns;
        Frame();
        const int32_t i = position % kColourFXColumns;
        const float w = (window.width - 18) / kColourFXColumns, h = (window.height - 71) / kColourFXRows;
        return CGRect{window.x + static_cast<float>(i) * w, window.y + 4 * h, w, h};
    }
    static float MidX(const CGRect& r) { return r.x + r.width / 2; }
    static float MidY(const CGRect& r) { return r.y + r.height / 2; }
    bool Listed(int32_t id) {
        std::vector<int32_t> ids(64);
        ids.resize(static_cast<size_t>(GetMultiHUDWindowListIDs(ids.data(), 64)));
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    ONEGLOUTPUT* o = nullptr;
    std::vector<GLuint> textures;
    std::vector<uint8_t> pixels;
    CGRect window;
};

// Each cell draws the preview layer live through its own colour FX, whatever the layer's own.
TEST_F(LibrariesColourFXGl, CellsShowThePreviewLayerThroughTheirColourFX) {
    GetGLMovie(0)->parameters[11].value = 10.0f;  // the layer's own FX does not leak into other cells
    struct Case {
        int32_t id;
        bool inverts;
    };
    const Case cases[] = {{0, false}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("colour FX " + std::to_string(c.id));
        const CGRect cell = ShowCellOf(c.id);
        ASSERT_GT(window.width, 500);
        const Rgb seen = At(MidX(cell), MidY(cell));
        const Rgb want = c.inverts ? Inverted(LayerColour(0)) : LayerColour(0);
        EXPECT_TRUE(Near(seen, want)) << Str(seen);
    }
}

// The preview layer chosen for the page follows the layer count down, and the cells show it.
TEST_F(LibrariesColourFXGl, PreviewLayerFollowsTheLayerCountDown) {
    PreviewLayer() = 3;
    CGRect cell = ShowCellOf(10);
    EXPECT_TRUE(Near(At(MidX(cell), MidY(cell)), Inverted(LayerColour(3)))) << Str(At(MidX(cell), MidY(cell)));
    SetMaxOrvLayers(2, 2);
    cell = ShowCellOf(10);
    EXPECT_EQ(GetColourFXPreviewLayer(0), 1);
    EXPECT_TRUE(Near(At(MidX(cell), MidY(cell)), Inverted(LayerColour(1)))) << Str(At(MidX(cell), MidY(cell)));
    // A click on a cell gives the preview layer (not layer 0) that colour FX.
    ASSERT_TRUE(MultiHUDClickAt(0, MidX(cell), MidY(cell), 0));
    EXPECT_EQ(GetGLMovie(1)->parameters[11].value.load(), 10.0f);
    EXPECT_EQ(GetGLMovie(0)->parameters[11].value.load(), 0.0f);
}

// A click on a cell chooses its colour FX for the layer; a click on the marker in the cell's
// corner opens the FX's editor on this output (and leaves the layer's FX alone); FX without an
// editor open nothing.
TEST_F(LibrariesColourFXGl, CellClicksChooseAndCornerClicksOpenTheEditors) {
    CGRect cell = ShowCellOf(10);
    ASSERT_TRUE(MultiHUDClickAt(0, MidX(cell), MidY(cell), 0));
    EXPECT_EQ(GetGLMovie(0)->parameters[11].value.load(), 10.0f);

    struct Case {
        int32_t id;
        int32_t page;  // 0: no editor
    };
    const Case cases[] = {{1, 0}, {203, kGammaCurveEditorPage}, {6, kColourKeyEditorPage}, {7, kColourKeyEditorPage}};
    for (const Case& c : cases) {
        SCOPED_TRACE("colour FX " + std::to_string(c.id));
        EXPECT_EQ(HasColourShaderInfoDialog(c.id), c.page != 0);
        cell = ShowCellOf(c.id);
        ASSERT_TRUE(MultiHUDClickAt(0, cell.x + 2 + kColourFXOptionsBox / 2, cell.y + 2 + kColourFXOptionsBox / 2, 0));
        EXPECT_EQ(GetGLMovie(0)->parameters[11].value.load(), 10.0f);
        if (c.page == 0) {
            EXPECT_FALSE(Listed(kGammaCurveEditorPage));
            EXPECT_FALSE(Listed(kColourKeyEditorPage));
            EXPECT_EQ(GetOutputEditedColourFX(0), 0);
            continue;
        }
        EXPECT_TRUE(Listed(c.page));
        EXPECT_EQ(GetOutputEditedColourFX(0), c.id);
        // The editor is drawn over the output on the next frame.
        Frame();
        for (int32_t row = 0; row < kMultiHudDialogRows; ++row)
            if (const MULTI_HUD_WINDOW* d = GetMultiHUDDialogRow(row); d && d->id == c.page) {
                EXPECT_GT(d->out[0].drawn.width, 300);
            }
        HUD_RemoveDialog(0, c.page);
        CloseColourFXEditor(0);
    }
}

// The tab bar switches the pages; a stored choice no tab has shows nothing for a frame, then Files.
TEST_F(LibrariesColourFXGl, TabsSwitchPagesAndABadChoiceFallsBackToFiles) {
    ChangeVisualFXType(0, kLibrariesTabFiles);
    Frame();
    // Tabs left to right: Files, Colour FX, Visual FX, FX Edit, Presets, Servers, Models, Exact Map;
    // 70 wide from x 30.
    const struct {
        int slot;
        int32_t tab;
    } tabs[] = {{1, kLibrariesTabColourFX}, {3, kLibrariesTabFXEdit}, {4, kLibrariesTabPresets},
                {5, kLibrariesTabServers}, {6, kLibrariesTabModels}, {7, kLibrariesTabExactMap},
                {0, kLibrariesTabFiles}};
    for (const auto& t : tabs) {
        ASSERT_TRUE(MultiHUDClickAt(0, window.x + 30 + 70 * t.slot + 35, window.y + window.height - 42 + 10, 0));
        EXPECT_EQ(GetLibrariesTab(0), t.tab) << t.slot;
        Frame();
    }
    for (int32_t bad : {-1, 8, 1000}) {
        ChangeVisualFXType(0, bad);
        Frame();
        EXPECT_EQ(GetLibrariesTab(0), kLibrariesTabFiles) << bad;
    }
}

// A full-screen output has no window of the toolkit: a mouse-down on the desktop over it is a
// click on its HUD, at the point the display shows (global y downwards, HUD y upwards).
TEST_F(LibrariesColourFXGl, ADesktopClickOverTheFullScreenOutputReachesItsHUD) {
    ChangeVisualFXType(0, kLibrariesTabFiles);
    Frame();
    EventRecord e;
    e.what = mouseDown;
    e.where.h = static_cast<short>(window.x + 30 + 2 * 70 + 35);                    // "Visual FX"
    e.where.v = static_cast<short>(kH - (window.y + window.height - 42 + 10));
    EXPECT_EQ(DoMouseDown(&e, nullptr, platform::kPartDesktop), 1);
    EXPECT_EQ(GetLibrariesTab(0), kLibrariesTabVisualFX);
    // Off the output's display the click is nobody's.
    e.where.h = static_cast<short>(kW + 10);
    EXPECT_EQ(DoMouseDown(&e, nullptr, platform::kPartDesktop), 0);
}

// The colour key editor opened from the chooser shows the first layer as it is (upper frame) and
// keyed by colour FX 6 with the layer's own hue, gain and hardness (lower frame, over the frame's
// brown fill): a red picture keyed on red disappears, a blue one stays.
TEST_F(LibrariesColourFXGl, ColourKeyEditorShowsTheFirstLayerPlainAndKeyed) {
    ONEGLMOVIE* m = GetGLMovie(0);
    m->parameters[8].value = 0.0f;   // hue: the wheel's first entry, red
    m->parameters[9].value = 0.2f;   // gain
    m->parameters[10].value = 0.0f;  // hardness
    const CGRect cell = ShowCellOf(6);
    ASSERT_TRUE(MultiHUDClickAt(0, cell.x + 2 + kColourFXOptionsBox / 2, cell.y + 2 + kColourFXOptionsBox / 2, 0));
    ASSERT_TRUE(Listed(kColourKeyEditorPage));
    {
        auto lock = LockMultiHUD();
        for (int32_t row = 0; row < kMultiHudDialogRows; ++row)
            if (MULTI_HUD_WINDOW* d = GetMultiHUDDialogRow(row); d && d->id == kColourKeyEditorPage) {
                d->out[0].x = static_cast<int16_t>(20 - kW / 2);
                d->out[0].y = static_cast<int16_t>(20 - kH / 2);
            }
    }
    struct Case {
        Rgb texel;
        Rgb upper, lower;
    };
    const Rgb brown{0x7F, 0x33, 0x00};
    const Case cases[] = {
        {{255, 0, 0}, {255, 0, 0}, brown},
        {{0, 0, 255}, {0, 0, 255}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.texel));
        o->context->MakeCurrent();
        const uint8_t texel[4] = {static_cast<uint8_t>(c.texel.r), static_cast<uint8_t>(c.texel.g),
                                  static_cast<uint8_t>(c.texel.b), 255};
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, textures[0]);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        Frame();
        CGRect at{};
        for (int32_t row = 0; row < kMultiHudDialogRows; ++row)
            if (const MULTI_HUD_WINDOW* d = GetMultiHUDDialogRow(row); d && d->id == kColourKeyEditorPage)
                at = d->out[0].drawn;
        ASSERT_GT(at.width, 600);
        const Rgb upper = At(at.x + 262, at.y + 360), lower = At(at.x + 262, at.y + 119);
        EXPECT_TRUE(Near(upper, c.upper)) << Str(upper);
        EXPECT_TRUE(Near(lower, c.lower)) << Str(lower);
    }
}

}  // namespace
