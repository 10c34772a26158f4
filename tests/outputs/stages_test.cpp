/*
 * Checks how displays are bound to the four outputs, how full screen and output type decide where
 * an output's window is, and how display refreshes pace the render task. Most tests install a list
 * of synthetic displays and then call SetStagesToFirstTwoScreens, because a new list reaches the
 * outputs through that call. The bindings, speed code and refresh sources are state shared by the
 * whole program, so a test that changes them has to put them back. Refresh measurement takes its
 * beam position and clock from replaceable functions, which lets exact periods be tested without a
 * monitor.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "outputs/register.h"
#include "engine/engine.h"
#include "outputs/display_info.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"

namespace {

using namespace orv;
using platform::GlDisplayInfo;

// Runs on the headless GL backend and returns the outputs to a single 1920x1080 display after a
// test, so the tests can run in any order.
class OutputStages : public ::testing::Test {
protected:
    void SetUp() override { platform::SetGlBackend(platform::GlBackend::Headless); }
    void TearDown() override {
        // The order matters: the display list and display indices are restored first, and the
        // rebinding comes last because it reads both.
        platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "headless"}});
        for (int16_t o = 0; o < 4; ++o) {
            OrvaneIIILeaveFullScreen(o);
            GetOrvaneIIIStage(o)->useDisplayIndex = 0;
        }
        SetStagesToFirstTwoScreens();
    }
};

TEST_F(OutputStages, OutputsBindToAcceleratedDisplaysInOrder) {
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "a"}});
    SetStagesToFirstTwoScreens();
    EXPECT_EQ(GetOrvaneIIIStageCount(), 1);
    EXPECT_EQ(GetOrvaneIIIStage(1)->hasDisplay, 0);
    // Output 2 has no display of its own, so asking for its ID gives the main display's.
    EXPECT_EQ(GetDisplayIDForStage(2), GetDisplayIDForStage(0));  // the main display
    EXPECT_TRUE(GetOrvaneIIIStage(0)->isFirstDisplay);

    // A display with no usable renderer is skipped; the next one takes the next output.
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "a"},
                                    {1, 1920, 0, 1280, 720, 50, 32, false, "b"},
                                    {2, 3200, 0, 1024, 768, 75, 32, true, "c"}});
    SetStagesToFirstTwoScreens();
    EXPECT_EQ(GetOrvaneIIIStageCount(), 2);
    // A display's ID here is its place in the list plus one. With "b" skipped, output 1 gets "c"
    // at place 2, whose ID is 3.
    EXPECT_EQ(GetDisplayIDForStage(1), 3u);
    int32_t w = 0, h = 0, hz = 0, bpp = 0;
    EXPECT_EQ(GetStageScreenParameters(1, &w, &h, &hz, &bpp), 1);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(hz, 75);
    // An output that doesn't exist is reported by a result of 0.
    EXPECT_EQ(GetStageScreenParameters(7, &w, &h, &hz, &bpp), 0);

    // With more than two displays, outputs 0 and 1 may pick their display by index.
    platform::SetSyntheticDisplays({{0, 0, 0, 800, 600, 60, 32, true, "a"},
                                    {1, 800, 0, 800, 600, 60, 32, true, "b"},
                                    {2, 1600, 0, 800, 600, 60, 32, true, "c"}});
    // The index must be set before the rebinding that reads it. Output 1 asks for place 2 and gets
    // ID 3; output 2 gets the same display, so two outputs can share one.
    GetOrvaneIIIStage(1)->useDisplayIndex = 2;
    SetStagesToFirstTwoScreens();
    EXPECT_EQ(GetDisplayIDForStage(1), 3u);
    EXPECT_EQ(GetDisplayIDForStage(2), 3u);
}

TEST_F(OutputStages, FullScreenTogglesOnlyWhereItApplies) {
    SetStagesToFirstTwoScreens();
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(0), 0);
    OrvaneIIIEnterFullScreen(0);
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(0), 1);
    OrvaneIIIEnterFullScreen(0);  // twice: no change
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(0), 1);
    ORV_PORT port = GetOrvaneIIIPreviewWindowPtrForStage(0);
    EXPECT_TRUE(port.fullScreen);
    EXPECT_EQ(port.screen, 0);
    // Full screen takes its bounds from the display, not from the size of the output's window.
    EXPECT_EQ(port.bounds.right, 1920);
    EXPECT_EQ(port.bounds.bottom, 1080);
    OrvaneIIIEnterFullScreen(3);  // no display
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(3), 0);
    OrvaneIIILeaveFullScreen(0);
    // Leaving a second time must be as harmless as entering twice.
    OrvaneIIILeaveFullScreen(0);
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(0), 0);
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(9), 0);
    // An output number out of range falls back to a port titled "Output 1", so callers get a
    // readable title and not a null.
    EXPECT_STREQ(GetOrvaneIIIPreviewWindowPtrForStage(9).title, "Output 1");
}

// With real windows, an output's window is on the first screen when its type shows something and
// out of sight for "No output"; full screen it covers its display whatever the type.
TEST_F(OutputStages, AnOutputWindowIsShownOnlyForATypeThatShowsSomething) {
    platform::SetGlBackend(platform::GlBackend::Window);
    SetStageOutputType(1, 0);
    // Screen -1 means the window is out of sight; type 0 is "No output".
    EXPECT_EQ(GetOrvaneIIIPreviewWindowPtrForStage(1).screen, -1);
    SetStageOutputType(1, 11);
    EXPECT_EQ(GetOrvaneIIIPreviewWindowPtrForStage(1).screen, 0);
    EXPECT_FALSE(GetOrvaneIIIPreviewWindowPtrForStage(1).fullScreen);
    SetStageOutputType(1, 0);
    platform::SetGlBackend(platform::GlBackend::Headless);
    SetStagesToFirstTwoScreens();
    OrvaneIIIEnterFullScreen(0);
    // The type is cleared after full screen is entered, and the window must stay on its display
    // all the same.
    SetStageOutputType(0, 0);
    EXPECT_TRUE(GetOrvaneIIIPreviewWindowPtrForStage(0).fullScreen);
    EXPECT_EQ(GetOrvaneIIIPreviewWindowPtrForStage(0).screen, 0);
}

TEST_F(OutputStages, OutputTypeTexts) {
    SetStageOutputType(0, 0);
    EXPECT_STREQ(GetFullScreenOutputTypeText(0), "No output");
    SetStageOutputType(0, 101);
    EXPECT_STREQ(GetFullScreenOutputTypeText(0), "Mixed All Layers with FX");
    // The type is also handed to the GL output's stageOption, so the text and the value there must
    // agree.
    EXPECT_EQ(GetGLOutput(0)->stageOption.load(), 101);
    // A type without a text gives "N/A", the same as an output number out of range.
    SetStageOutputType(0, 55);
    EXPECT_STREQ(GetFullScreenOutputTypeText(0), "N/A");
    EXPECT_STREQ(GetFullScreenOutputTypeText(-1), "N/A");
    SetStageOutputType(0, 0);
}

// Calls the display link callback by hand, as if refreshes arrived, and notes which of them raise
// the draw loop's signal count.
TEST_F(OutputStages, DisplayLinkReleasesTheRenderTaskEveryNthRefresh) {
    RegisterOutputs();
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "a"}});
    SetStagesToFirstTwoScreens();
    ORV_DISPLAY_LINK* link = GetDisplayLinkRecord(0);
    link->outputIndex = 0;
    // Stands for a 60 Hz display; the frame rates checked at the end are derived from it.
    link->refreshPeriod = 1.0 / 60.0;
    struct Case {
        int32_t code;
        std::vector<int> releasedOn;  // refreshes 1..9
    };
    // Code 31 releases on each refresh, 28 on every second and 27 on every third, while 32 and 39
    // leave the render task alone.
    const Case cases[] = {{31, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {28, {2, 4, 6, 8}}, {27, {3, 6, 9}}, {32, {}}, {39, {}}};
    for (const Case& c : cases) {
        SetGLUpdateSpeedCode(c.code);
        // The divisor works on this running count, so it restarts for each case; otherwise the
        // refreshes of the case before would shift the pattern.
        link->refreshCount = 0;
        std::vector<int> released;
        for (int refresh = 1; refresh <= 9; ++refresh) {
            const uint64_t before = GetDrawLoopSignalCount();
            DisplayLinkOutputCallback(link);
            if (GetDrawLoopSignalCount() != before) released.push_back(refresh);
        }
        EXPECT_EQ(released, c.releasedOn) << c.code;
    }
    SetGLUpdateSpeedCode(28);
    // Code 28 releases on every second refresh, so 60 Hz gives 60 / 2 = 30 frames a second.
    EXPECT_FLOAT_EQ(getGLUpdateFramesPerSecond(), 30.0f);
    EXPECT_FLOAT_EQ(GetDisplayLinkRefreshRate(0, 1), 30.0f);
    EXPECT_FLOAT_EQ(GetDisplayLinkRefreshRate(5, 1), 0.0f);
    // Clears the known refresh, after which the rate of output 0 drops to 0.
    ResetDisplayLinkDisplayedRefresh();
    EXPECT_FLOAT_EQ(GetDisplayLinkRefreshRate(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(getGLUpdateFramesPerSecond(), 25.0f);  // no refresh known: 25
    SetGLUpdateSpeedCode(kDefaultUpdateSpeedCode);
    ResetEngineSeams();
}

TEST(RefreshMeasurement, MeanOfQualifyingStampPairs) {
    uint64_t stamps[30];
    for (int i = 0; i < 30; ++i) stamps[i] = 1000000 + static_cast<uint64_t>(i) * 16667;
    EXPECT_DOUBLE_EQ(MeanRefreshPeriodFromStamps(stamps, 30), 16667.0);
    // Moving stamps 10 to 29 by the same amount widens just the gap between 9 and 10, to 33000.
    // Counting that gap would pull the mean up to about 17230.
    for (int i = 10; i < 30; ++i) stamps[i] += 16333;  // one missed refresh: that pair is left out
    EXPECT_DOUBLE_EQ(MeanRefreshPeriodFromStamps(stamps, 30), 16667.0);
    // With no pair that qualifies the mean must be 0, not a division by zero.
    uint64_t none[30] = {};
    EXPECT_DOUBLE_EQ(MeanRefreshPeriodFromStamps(none, 30), 0.0);
    // A display that always reports beam position 0 gives 0 after four zero readings.
    static int zeroReads = 0;
    SetRefreshMeasurementSources([](uint32_t) -> int32_t { ++zeroReads; return 0; }, nullptr);
    EXPECT_DOUBLE_EQ(MeasureScreenRefreshFrameRate(0), 0.0);
    EXPECT_EQ(zeroReads, 4);
    // A beam that passes lines 10..20 every 16,667 microseconds measures that period.
    static uint64_t now = 0;
    SetRefreshMeasurementSources(
        [](uint32_t) -> int32_t {
            now += 7;
            return static_cast<int32_t>((now % 16667) / 10) + 1;
        },
        []() -> uint64_t { return now += 7; });
    // The tolerance of 10 leaves room for the 7-microsecond steps in which time advances.
    EXPECT_NEAR(MeasureScreenRefreshFrameRate(0), 16667.0, 10.0);
    // Null takes the replacement functions out again, so that later measurements don't run on this
    // test's clock.
    SetRefreshMeasurementSources(nullptr, nullptr);
}

// The render task reads the beam of each output's display at the head of every frame and keeps
// the four positions for the performance pages; an unbound output reads the main display.
TEST_F(OutputStages, EachFrameKeepsTheBeamPositionOfEveryOutputsDisplay) {
    ResetEngineSeams();
    RegisterOutputs();
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "a"}, {1, 1920, 0, 1280, 720, 50, 32, true, "b"}});
    SetStagesToFirstTwoScreens();
    static int32_t sweep = 0;  // the scan line moves on between frames
    // The value tells both display and frame: ID 2 in the second frame reads 202.
    SetRefreshMeasurementSources([](uint32_t display) -> int32_t { return static_cast<int32_t>(display) * 100 + sweep; },
                                 nullptr);
    for (sweep = 1; sweep <= 2; ++sweep) {
        RenderOneFrame();
        // Outputs 2 and 3 have no display and so follow the main one, ID 1.
        const int32_t expected[] = {100 + sweep, 200 + sweep, 100 + sweep, 100 + sweep};
        for (int32_t o = 0; o < 4; ++o) EXPECT_EQ(GetOutputBeamPosition(o), expected[o]) << "output " << o;
    }
    EXPECT_EQ(GetOutputBeamPosition(-1), 0);
    EXPECT_EQ(GetOutputBeamPosition(4), 0);
    SetRefreshMeasurementSources(nullptr, nullptr);
    // Another frame is needed, because the positions are kept until the next one replaces them:
    // output 1 goes from 202 to 0.
    RenderOneFrame();
    EXPECT_EQ(GetOutputBeamPosition(1), 0);  // a display that tells none
    ResetEngineSeams();
}

TEST(RendererDefaults, LastMatchingCardNameWins) {
    EXPECT_EQ(AccelerateDefaultForRenderer("ATI Radeon 9000", 1), 0);
    // This name contains the one above, which gave 0, and the added 9600 turns the answer back to
    // 1. The search must therefore go on after its first match.
    EXPECT_EQ(AccelerateDefaultForRenderer("ATI Radeon 9000 9600", 1), 1);
    EXPECT_EQ(AccelerateDefaultForRenderer("llvmpipe (LLVM 15.0.6, 256 bits)", 1), 1);
    // A name that matches no card returns the default passed in, here 0 and above 1.
    EXPECT_EQ(AccelerateDefaultForRenderer("llvmpipe", 0), 0);
}

}  // namespace

#include "core/logs.h"

namespace {

TEST_F(OutputStages, ScreenInformationLogsEveryDisplay) {
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "a"}, {1, 1920, 0, 1280, 720, 50, 32, true, "b"}});
    EXPECT_EQ(ShowScreenInformation(), 0);
    std::vector<std::string> expected = {"CG --- Main display bounds 0.0 0.0 1920.0 1080.0",
                                         "CG --- Display 1 bounds 1920.0 0.0 1280.0 720.0 refresh 50Hz",
                                         "CG --- Display 1 bounds size 1280 720 32 bitsPerPixel",
                                         "AGL -- 2 graphics devices found", "AGL -- 2 renderers found"};
    const auto lines = CopyLogLines(findLog(kLogStartup));
    for (const auto& want : expected) {
        bool found = false;
        // Looks for the wanted text anywhere within a line, so neither the order of the lines nor
        // text around them matters.
        for (const auto& l : lines) found |= l.find(want) != std::string::npos;
        EXPECT_TRUE(found) << want;
    }
}

}  // namespace

namespace {

TEST_F(OutputStages, DisplayLookupsAndWindowsCoveredByAFullScreenOutput) {
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "a"}, {1, 1920, 0, 1280, 720, 50, 32, true, "b"}});
    SetStagesToFirstTwoScreens();
    EXPECT_EQ(CountOrvaneIIIGDevices(), 2);
    ASSERT_NE(GetNthOrvaneIIIGDevice(1), nullptr);
    EXPECT_EQ(GetNthOrvaneIIIGDevice(1)->width, 1280);
    EXPECT_EQ(GetNthOrvaneIIIGDevice(2), nullptr);
    EXPECT_EQ(GetNthOrvaneIIIGDevice(-1), nullptr);
    EXPECT_EQ(GetOrvaneIIIGDeviceIndexFromCGDisplayID(2), 1);
    // An unknown display ID falls back to index 0, the main display, whereas the lookup by index
    // above returns null when out of range.
    EXPECT_EQ(GetOrvaneIIIGDeviceIndexFromCGDisplayID(77), 0);
    // This rectangle spans 2000 to 2400 across, wholly on display "b", which covers 1920 to 3200.
    // The next one starts at 1800 and so keeps 120 pixels on the first display.
    const ORV_RECT16 onSecond{100, 2000, 300, 2400};  // top, left, bottom, right
    const ORV_RECT16 across{100, 1800, 300, 2400};
    EXPECT_TRUE(OrvaneDeviceWindowVisible(onSecond));
    OrvaneIIIEnterFullScreen(1);
    EXPECT_FALSE(OrvaneDeviceWindowVisible(onSecond));
    // A window counts as hidden only when the full-screen output covers it whole; the part on the
    // first display is still in view.
    EXPECT_TRUE(OrvaneDeviceWindowVisible(across));
    OrvaneIIILeaveFullScreen(1);
    EXPECT_TRUE(OrvaneDeviceWindowVisible(onSecond));
}

}  // namespace
