// The HUD windows in the program's wiring: the overlay of an output running in a window draws the
// two render-load bars from the render timers (the frame head and the movies task, in per cent of
// the frame period), and the switch of the timers' event queue answers a click on the HUD.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "core/registry.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_tables.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/multi_hud.h"
#include "liveinput/render_timers.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/media/encode.h"
#include "support/test_support.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

constexpr int kW = 640, kH = 480;

// Every reading of the clock is 1505 microseconds after the one before: each start-stop pair of a
// timer measures 1505.
uint64_t gNow = 0;
uint64_t SteppingClock() { return gNow += 1505; }

class HudWindowsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        ResetMultiHUD();
        ResetHUDPages();
        ResetRenderTimers();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kW, kH};
        GetGLOutput(0)->framePeriod = 1000;  // microseconds
    }
    void TearDown() override {
        UnloadGraphicsImages();
        SetRenderTimerClock(nullptr);
        ResetRenderTimers();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetGLOutput(0)->framePeriod = 0;
        GetOrvaneIIIStage(0)->fullScreen = 0;
        ResetMultiHUD();
        ResetHUDPages();
        ctx.reset();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    // A picture file of one colour as an interface image of the resources folder.
    void WriteImage(const std::filesystem::path& folder, int16_t image, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgb;
        for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
        std::string err;
        ASSERT_TRUE(platform::WriteStillImagePNG((folder / GetGLImageTexture(image).name).string(), rgb.data(), w * 3,
                                                 w, h, &err))
            << err;
    }
    std::array<uint8_t, 3> Pixel(int x, int y) {
        glFinish();
        auto p = ctx->ReadPixels(x, y, 1, 1);
        return {p[0], p[1], p[2]};
    }
    orvtest::TempDir dir_;
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(HudWindowsGl, WindowedOutputShowsTheRenderLoadBars) {
    const std::filesystem::path folder = std::filesystem::path(dir_.str()) / "images";
    std::filesystem::create_directories(folder);
    WriteImage(folder, 9, 8, 13, 255, 255, 255);  // the bar
    LoadGraphicsImagesFrom(folder.string());
    ASSERT_NE(GetTextureIDAndTextureSizeForImage(9, nullptr, nullptr), 0u);

    // Both timers take 1505 of a 1000 microsecond frame, long enough for the smoothed time to
    // settle: a load of 150.5 per cent, a bar of 150 pixels (truncated).
    SetRenderTimerClock(&SteppingClock);
    for (int i = 0; i < 300; ++i)
        for (int16_t timer : {kTimerFrameHead, kTimerMoviesTask}) {
            EngineStats().glPerformance(kPerfStart, timer);
            EngineStats().glPerformance(kPerfStop, timer);
        }
    EXPECT_NEAR(EngineStats().glPerformanceGetOverall(0, true), 150.5f, 0.01f);
    EXPECT_NEAR(EngineStats().glPerformanceGetOverall(1, true), 150.5f, 0.01f);

    GetOrvaneIIIStage(0)->fullScreen = 0;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    OrvaneIIIMultiHUD(GetGLOutput(0));
    // The overlay sits at the bottom centre: (102, -5) on a 640 x 480 output. The bars start at
    // 60 in it and are 150 wide: the frame head's white at y 19, the movies task's magenta at 5;
    // the label boxes end at 65, over the bars' first pixels.
    const int left = (kW - 436) / 2 + 60, top = -5 + 19 + 6, bottom = -5 + 5 + 6;
    EXPECT_EQ(Pixel(left + 100, top), (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(Pixel(left + 149, top), (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(Pixel(left + 152, top), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(Pixel(left + 149, bottom), (std::array<uint8_t, 3>{255, 0, 255}));
    EXPECT_EQ(Pixel(left + 152, bottom), (std::array<uint8_t, 3>{0, 0, 0}));
}

// A page that draws a box with click id 256 over its whole window. The statistics page, which
// carries that button, is not built yet: the test gives the Stats window this page.
void QueueSwitchPage(ONEGLOUTPUT* o) {
    const HUD_DRAW_STATE& s = GetHudDrawState(static_cast<int16_t>(o->outputIndex));
    DrawColouredGLTextClickBox(91, 0, 0, 0, 0, nullptr, 0, 0, static_cast<int16_t>(s.local.width),
                               static_cast<int16_t>(s.local.height - 16), 256, 0, 0);
}

TEST_F(HudWindowsGl, TheTimersQueueSwitchAnswersItsClick) {
    if (HudWindowKinds().Find(kHudIDStats)) GTEST_SKIP() << "the Stats window has its own page now";
    MULTI_HUD_SCREENS stats;
    stats.draw = &QueueSwitchPage;
    ASSERT_TRUE(HudWindowKinds().Add(kHudIDStats, stats, Subsystem::Test));
    GetOrvaneIIIStage(0)->fullScreen = 1;
    SetHUDOnOff(0, 1);
    SetMultiHUDScreenOn(0, kHudIDStats, true);
    OrvaneIIIMultiHUD(GetGLOutput(0));
    const CGRect r = GetMultiHUDRow(0)->out[0].drawn;
    ASSERT_GT(r.width, 0);
    const bool before = EngineStats().glPerformanceGetQueueOnOff();
    ASSERT_TRUE(MultiHUDClickAt(0, r.x + r.width / 2, r.y + r.height / 2, 0));
    EXPECT_NE(EngineStats().glPerformanceGetQueueOnOff(), before);
    ASSERT_TRUE(MultiHUDClickAt(0, r.x + r.width / 2, r.y + r.height / 2, 0));
    EXPECT_EQ(EngineStats().glPerformanceGetQueueOnOff(), before);
    SetHUDOnOff(0, 0);
}

}  // namespace
