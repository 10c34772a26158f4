// The full-output FX choosers and the remote layer previews on a full-screen 800 x 600 offscreen
// output, the render task run by hand on this thread, through the program's registrations. Every
// layer shows a 1 x 1 texture of its own colour. The HUD's "Colour FX" and "Geometry FX" pages
// draw the choosers over the whole output; their cells and buttons take the HUD's own clicks. A
// remote machine's layer (a machine the IP remote hears) is drawn as a white shape with the
// remote's values, a value that is not a number dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "colourfx/catalogue.h"
#include "colourfx/register.h"
#include "core/folders.h"
#include "core/seam.h"
#include "engine/engine.h"
#include "engine/media_server_device.h"
#include "engine/register.h"
#include "engine/seams.h"
#include "engine/texture_load.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/fx_choosers.h"
#include "hud/pages/layer_preview.h"
#include "hud/pages/register.h"
#include "layers/geometry_fx.h"
#include "layers/register.h"
#include "library/library_window.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "remote/ip_remote.h"
#include "support/engine_test_support.h"
#include "support/remote_machine.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr int kW = 800, kH = 600;

struct Rgb {
    int r, g, b;
};
Rgb LayerColour(int layer) { return {200 - 20 * layer, 60 + 10 * layer, 30 + 40 * layer}; }
bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3; }
std::string Str(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

TEST(FXChoosers, PagesCellsAndLayerButtons) {
    // The page shown is the stored field modulo the page count, never negative.
    struct Case {
        int32_t field, count, page;
    };
    for (const Case c : {Case{0, 167, 0}, Case{10, 167, 10}, Case{11, 167, 0}, Case{255, 167, 2}, Case{-1, 167, 10},
                         Case{100000, 64, 0}, Case{-5, 64, 0}, Case{3, 0, 0}})
        EXPECT_EQ(ChooserPage(c.field, c.count), c.page) << c.field << " of " << c.count;
    // Cells of (viewport / 4) x ((viewport - 15) / 4), the first at the top left.
    const CGRect vp{10, 20, 600, 615};
    const CGRect first = ChooserCell(vp, 0), last = ChooserCell(vp, 15);
    EXPECT_EQ(first.width, 150);
    EXPECT_EQ(first.height, 150);
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, 20 + 450);
    EXPECT_EQ(last.x, 10 + 450);
    EXPECT_EQ(last.y, 20);
    // 32 layer buttons, 22 wide, 25 apart from x 130: the last ends at x 927.
    EXPECT_EQ(ChooserLayerButtonX(31) + 22, 927);
}

// The other machines this one hears, as the program's IP remote keeps them: slots 0 to 3 each send
// the local layers' values, slot 2 an intensity and a position that are not numbers, slot 3 a
// position of 0.5.
void HearRemoteMachines() {
    for (uint8_t who = 1; who <= 4; ++who)
        orvtest::HearRemoteLayers(who, 0, 4, [who](int layer, int parameter) {
            if (who == 3 && (parameter == 7 || parameter == 14)) return std::nanf("");
            if (who == 4 && parameter == 14) return 0.5f;
            return GetGLMovieStorage(layer)->parameters[static_cast<size_t>(parameter)].value.load();
        });
}

class FXChoosersGl : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        // The application folder first: the library's scan writes its list beside it.
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        orvtest::UseTestMediaLibrary();
        // The program's own wiring; the IP remote keeps the slots of the machines it hears.
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ResetIPRemoteForTests();
        orvtest::ListenToLoopbackRemotes();
        platform::SetGlBackend(platform::GlBackend::Headless);
        platform::SetSyntheticDisplays({{0, 0, 0, kW, kH, 60, 32, true, "choosers"}});
        SetStagesToFirstTwoScreens();
        OrvaneIIIEnterFullScreen(0);
        ASSERT_EQ(GetIsOrvaneIIIFullScreen(0), 1);
        SetRenderTaskThreadEnabled(false);
        ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
        AddColourFXToColourFXList();
        ResetMultiHUD();
        ResetHUDPages();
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
            m->parameters[7].value = 1.0f;
            m->parameters[5].value = 1.0f;
        }
        SetMaxOrvLayers(2, 4);
        SetHUDOnOff(0, 1);
        HearRemoteMachines();
        ASSERT_TRUE(OrvIIIGetIsRemoteActive(3));
    }
    void TearDown() override {
        Setting("HUD/multiHUDColourFXPage") = 0;
        Setting("HUD/colourFXPreviewLayer") = 0;
        Setting("HUD/geometryFXPreviewLayer") = 0;
        ResetMultiHUD();
        ResetHUDPages();
        if (o && o->context) {
            o->context->MakeCurrent();
            glDeleteTextures(4, textures.data());
        }
        OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
        ResetIPRemoteForTests();
        UnwireProgram();
        ResetAllSeams();
        SetApplicationFolders("");
    }
    static int32_t& Setting(const char* key) {
        return GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex(key))];
    }
    void Frame() {
        RenderOneFrame();
        o->context->MakeCurrent();
        glFinish();
        pixels = o->context->ReadPixels(0, 0, kW, kH);
    }
    Rgb At(float x, float y) const {
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    ONEGLOUTPUT* o = nullptr;
    std::vector<GLuint> textures;
    std::vector<uint8_t> pixels;
    orvtest::TempDir dir;
};

TEST_F(FXChoosersGl, TheColourFXPageShowsTheChosenLayerThroughEveryFXAndTakesClicks) {
    // Colour FX 10 inverts the picture; show its page with layer 3 chosen.
    // The page is the stored page moved on by the HUD page's sub-page (the output's cues step it).
    const int32_t position = GetColourFXIDIndexFromSortedList(10);
    ASSERT_GE(position, 0);
    Setting("HUD/multiHUDColourFXPage") = position / 16 - 1;
    Setting("HUD/colourFXPreviewLayer") = 2;
    SetHUDScreenAndSubPage(0, 14, 1, true);
    Frame();
    const CGRect cell = ChooserCell(CGRect{0, 0, kW, kH}, position % 16);
    const Rgb c = LayerColour(2);
    // Read near the cell's right edge: in the program the HUD's menu window lies over the left
    // of the output.
    const Rgb seen = At(cell.x + cell.width - 20, cell.y + cell.height / 2);
    EXPECT_TRUE(Near(seen, Rgb{255 - c.r, 255 - c.g, 255 - c.b})) << Str(seen);
    // A cell's click gives layer 3 its colour FX (the top right cell of the first page: the
    // overlay window lies over the bottom left of the output and takes the clicks there).
    Setting("HUD/multiHUDColourFXPage") = 0;
    SetHUDScreenAndSubPage(0, 14, 0, true);
    Frame();
    const CGRect topRight = ChooserCell(CGRect{0, 0, kW, kH}, 3);
    const int32_t id = FindIndexedColourFXIDFromSortedList(3);
    ASSERT_TRUE(MultiHUDClickAt(0, topRight.x + topRight.width / 2, topRight.y + topRight.height / 2, 0));
    EXPECT_EQ(GetGLMovie(2)->parameters[11].value.load(), static_cast<float>(id));
    EXPECT_EQ(GetGLMovie(0)->parameters[11].value.load(), 0.0f);
    // A layer button chooses the previewed layer.
    ASSERT_TRUE(MultiHUDClickAt(0, ChooserLayerButtonX(1) + 10, kH - 14 + 6, 0));
    EXPECT_EQ(Setting("HUD/colourFXPreviewLayer"), 1);
}

TEST_F(FXChoosersGl, AChooserLayerThatNamesNoLayerDrawsTheBackdropsOnly) {
    for (const int32_t layer : {40, -5, 100000}) {
        SCOPED_TRACE(layer);
        Setting("HUD/colourFXPreviewLayer") = layer;
        Setting("HUD/geometryFXPreviewLayer") = layer;
        for (const int32_t page : {14, 16}) {
            SetHUDScreenAndSubPage(0, page, 0, true);
            Frame();
            const CGRect cell = ChooserCell(CGRect{0, 0, kW, kH}, 3);
            const Rgb c = At(cell.x + cell.width / 2, cell.y + cell.height / 2);
            EXPECT_TRUE(Near(c, Rgb{0, 0, 51})) << Str(c) << " on page " << page;
        }
    }
}

TEST_F(FXChoosersGl, TheGeometryFXPageLeavesTheLiveLayersGeometryAlone) {
    GetGLMovie(0)->parameters[13].value = 3.0f;
    SetHUDScreenAndSubPage(0, 16, 0, true);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(GetGLMovie(0)->parameters[13].value.load(), 3.0f);
    // Every cell shows layer 1's colour somewhere (each geometry FX draws the layer's picture).
    const CGRect cell = ChooserCell(CGRect{0, 0, kW, kH}, 0);
    int coloured = 0;
    for (float y = cell.y; y < cell.y + cell.height; y += 4)
        for (float x = cell.x; x < cell.x + cell.width; x += 4) coloured += Near(At(x, y), LayerColour(0)) ? 1 : 0;
    EXPECT_GT(coloured, 20);
}

TEST_F(FXChoosersGl, ARemoteLayerIsAWhiteShapeWithTheRemotesValues) {
    o->context->MakeCurrent();
    const CGRect rect{100, 100, 300, 200};
    const auto draw = [&](int32_t machine) {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ShowMoviePreviewFromParameter(o, machine, 0, rect, 0);
        glFinish();
        return o->context->ReadPixels(0, 0, kW, kH);
    };
    // Slot 1's layer 1 (machine 2): a white shape in the middle of the rectangle.
    pixels = draw(2);
    const std::vector<uint8_t> clean = pixels;
    const Rgb centre = At(250, 200);
    EXPECT_GT(centre.r + centre.g + centre.b, 720) << Str(centre);
    EXPECT_TRUE(Near(At(50, 50), Rgb{0, 0, 0})) << "nothing outside the rectangle";
    // Slot 2's values that are not numbers are dropped: the same picture.
    pixels = draw(3);
    int differ = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) differ += pixels[i] != clean[i] || pixels[i + 2] != clean[i + 2];
    EXPECT_EQ(differ, 0);
    // Drawn through the layer's FX, slot 3's position moves its picture away from slot 1's.
    const auto drawWithFX = [&](int32_t machine) {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ShowMoviePreviewFromParameter(o, machine, 0, rect, 1);
        glFinish();
        return o->context->ReadPixels(0, 0, kW, kH);
    };
    const std::vector<uint8_t> atHome = drawWithFX(2);
    pixels = drawWithFX(4);
    differ = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) differ += pixels[i] != atHome[i] || pixels[i + 2] != atHome[i + 2];
    EXPECT_GT(differ, 100) << "the remote's position is taken";
    // The values a remote preview takes: numbers held to the parameter's range, nothing else.
    struct Case {
        int32_t parameter;
        float in;
        bool taken;
        float out;
    };
    for (const Case c : {Case{7, 5.0f, true, 1.0f}, Case{7, std::nanf(""), false, 0}, Case{14, 1e30f, true, 20.0f},
                         Case{14, -INFINITY, true, -20.0f}, Case{5, 0.5f, true, 0.5f}}) {
        float v = c.in;
        EXPECT_EQ(SanitiseRemoteParameter(c.parameter, &v), c.taken) << c.parameter << " " << c.in;
        if (c.taken) {
            EXPECT_EQ(v, c.out) << c.parameter << " " << c.in;
        }
    }
    // The local layer keeps its own values.
    EXPECT_EQ(GetGLMovie(0)->parameters[7].value.load(), 1.0f);
    EXPECT_EQ(GetGLMovie(0)->parameters[14].value.load(), 0.0f);
}

}  // namespace
