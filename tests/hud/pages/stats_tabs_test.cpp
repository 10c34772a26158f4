// The statistics window's other tabs and what feeds them: the Logs tab's buttons, the hardware
// monitor with a script standing in for its tool, the graph settings kept with the HUD settings,
// and the Art-Net input timing log on an injected clock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/prefs_hooks.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "hud/pages/stats_tabs.h"
#include "hud/pages/stats_window.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

constexpr int kW = 1024, kH = 768;

class StatsTabsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        ResetStatsPages();
        ResetStatsTabs();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kW, kH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDStats, true);
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetGLOutput(0)->frameCounter = 0;
        GetOrvaneIIIStage(0)->fullScreen = 0;
        theShownLogID = kLogStartup;
        ResetStatsPages();
        ResetStatsTabs();
        ResetMultiHUD();
        ResetHUDPages();
        ResetAllSeams();
    }
    int32_t& Tab() {
        return GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_whichStatsHUD"))];
    }
    void Draw() {
        glViewport(0, 0, kW, kH);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        window = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDStats))->out[0].drawn;
    }
    int32_t BoxAt(float x, float y, int32_t* value = nullptr) {
        Point p;
        p.h = static_cast<short>(x);
        p.v = static_cast<short>(y);
        int32_t id = 0, a = 0, b = 0;
        CGRect r;
        if (!SearchCurrentClickBoxes(0, kHudIDStats, p, &id, &a, &b, &r)) return 0;
        if (value) *value = a;
        return id;
    }
    bool AnyBox(int32_t wanted) {
        for (float y = 1; y < window.height; y += 3)
            for (float x = 1; x < window.width; x += 3)
                if (BoxAt(x, y) == wanted) return true;
        return false;
    }
    std::unique_ptr<platform::GlContext> ctx;
    CGRect window;
};

// A log without the clear flag has no Clear button and its "write" 70 px further left; the on/off
// button clicked twice leaves the log as it was.
TEST_F(StatsTabsGl, LogsTabButtonsFollowTheLogsFlags) {
    Tab() = 1;
    struct Case {
        uint32_t id;
        bool clearable;
        float writeX;
    };
    for (const Case& c : {Case{kLogStartup, false, 325}, Case{kLogSMPTE, true, 395}}) {
        theShownLogID = c.id;
        Draw();
        const float H = window.height;
        EXPECT_EQ(BoxAt(c.writeX + 5, H - 64 + 5), 2071) << c.id;
        EXPECT_EQ(BoxAt(255 + 5, H - 64 + 5) == 2069, c.clearable) << c.id;
        const bool off = IsLogOff(c.id);
        ASSERT_TRUE(MultiHUDClickAt(0, window.x + 185 + 5, window.y + H - 64 + 5, 0));
        EXPECT_NE(IsLogOff(c.id), off);
        Draw();
        ASSERT_TRUE(MultiHUDClickAt(0, window.x + 185 + 5, window.y + H - 64 + 5, 0));
        EXPECT_EQ(IsLogOff(c.id), off);
    }
    // A ring log of many records draws without a scroller, a list log with one.
    for (int i = 0; i < 300; ++i) printToLog(kLogWrite, kLogSMPTE, 0, 0, "line %d\x01\x7f", i);
    theShownLogID = kLogSMPTE;
    Draw();
    EXPECT_FALSE(AnyBox(2067));
    theShownLogID = kLogStartup;
    for (int i = 0; i < 100; ++i) printToLog(kLogWrite, kLogStartup, 0, 0, "start-up line %d", i);
    Draw();
    EXPECT_TRUE(AnyBox(2067));
}

// Without its tool the Hardware tab shows its notice and no scroller; a tool printing 250 lines
// leaves the stamp and its first 199; the monitor runs the tool only while the tab is looked at.
TEST_F(StatsTabsGl, HardwareMonitorWithAScriptForItsTool) {
    Tab() = 3;
    SetHardwareMonitorTool("orv-no-such-sensors-tool");
    EXPECT_EQ(SetupHardwareMonitoring(), 0);
    Draw();
    EXPECT_EQ(GetHWSensorCount(), 0);
    EXPECT_FALSE(AnyBox(kClickHardwareScroller));

    orvtest::TempDir dir;
    const fs::path tool = dir.path() / "fake-sensors";
    {
        std::ofstream s(tool);
        s << "#!/bin/sh\nfor i in $(seq 1 250); do echo \"sensor $i: +4${i}.0 C\"; done\nprintf 'bin\\001ary\\n'\n";
    }
    ::chmod(tool.c_str(), 0755);
    SetHardwareMonitorTool(tool.string());
    GetGLOutput(0)->frameCounter = 5000;
    // Never looked at: only the first pass runs the tool.
    EXPECT_FALSE(HardwareMonitorPass(false));
    EXPECT_TRUE(HardwareMonitorPass(true));
    ASSERT_EQ(GetHWSensorCount(), kHardwareLines);
    EXPECT_NE(GetHWSensorString(0).find('.'), std::string::npos) << GetHWSensorString(0);  // "d.m.y hhm:s"
    EXPECT_EQ(GetHWSensorString(1), "sensor 1: +41.0 C");
    EXPECT_EQ(GetHWSensorString(199), "sensor 199: +4199.0 C");
    EXPECT_EQ(GetHWSensorString(200), "");
    // GetHWSensorCount above was a look at the tab: the next pass runs; 900 frames later it does not.
    EXPECT_TRUE(HardwareMonitorPass(false));
    GetGLOutput(0)->frameCounter = 5000 + 900;
    EXPECT_FALSE(HardwareMonitorPass(false));
    // The tab drawn again: the next pass runs; the list scrolls.
    Draw();
    EXPECT_TRUE(HardwareMonitorPass(false));
    EXPECT_TRUE(AnyBox(kClickHardwareScroller));
}

uint64_t gArtnetNow = 0;
uint64_t ArtnetClock() { return gArtnetNow; }

// Universe 0's first packet only stamps; intervals by whole milliseconds, 200 ms and more to the
// overflow; other universes measure from the last universe-0 packet; out-of-range universes are
// refused; clearing keeps the overflow counts.
TEST(ArtnetInputTiming, IntervalsBucketsAndOverflow) {
    ResetStatsTabs();
    SetArtnetInputClock(&ArtnetClock);
    gArtnetNow = 1'000'000;
    LogAndTimeArtnetInput(2);  // before any universe-0 packet: only counted
    EXPECT_EQ(GetArtnetInputLog(2)->packets, 1u);
    EXPECT_EQ(GetArtnetInputLog(2)->lastInterval, 0);
    LogAndTimeArtnetInput(0);
    const ONE_ARTNET_INPUT_LOG* u0 = GetArtnetInputLog(0);
    EXPECT_EQ(u0->packets, 1u);
    EXPECT_EQ(u0->flags & 1u, 1u);
    EXPECT_EQ(u0->lastInterval, 0);
    gArtnetNow += 199'900;
    LogAndTimeArtnetInput(0);
    EXPECT_EQ(u0->buckets[199], 1u);
    gArtnetNow += 200'000;
    LogAndTimeArtnetInput(0);
    EXPECT_EQ(u0->overflow, 1u);
    EXPECT_EQ(u0->largestInterval, 200'000);
    gArtnetNow += 5'500;
    LogAndTimeArtnetInput(3);
    EXPECT_EQ(GetArtnetInputLog(3)->buckets[5], 1u);
    for (int32_t bad : {4, 255, -1}) LogAndTimeArtnetInput(bad);
    EXPECT_EQ(GetArtnetInputLog(4), nullptr);
    ClearArtnetInputLog();
    EXPECT_EQ(u0->packets, 0u);
    EXPECT_EQ(u0->buckets[199], 0u);
    EXPECT_EQ(u0->overflow, 1u);
    ResetStatsTabs();
}

// The graphs' timers and types and the test type are kept with the HUD settings; a stored timer
// outside the table reads as timer 0 and a stored type outside 0..3 gives 0 once, then type 0.
TEST(PerformanceGraphSettings, RoundTripAndBadStoredValues) {
    orvtest::TempDir dir;
    orvtest::UseFreshSettingsFolder(dir.path(), dir.path() / "res");
    ResetStatsTabs();
    RegisterHudKit();
    RegisterHudPages();
    for (int32_t g = 0; g < 4; ++g) {
        GetPerformanceGraph(g)->whichTimer = static_cast<int16_t>(10 + g);
        GetPerformanceGraph(g)->timerType = static_cast<int16_t>(g);
    }
    SetCurrentLayerTest(8);
    MultiHUDPersistentPrefs(2);
    ResetStatsTabs();
    MultiHUDPersistentPrefs(1);
    for (int32_t g = 0; g < 4; ++g) {
        EXPECT_EQ(GetPerformanceGraph(g)->whichTimer, 10 + g);
        EXPECT_EQ(GetPerformanceGraph(g)->timerType, g);
    }
    EXPECT_EQ(GetCurrentLayerTest(), 8);
    EXPECT_STREQ(GetCurrentTestFileIndexModeName_s(), "Layers increment count - Increment File");
    EXPECT_EQ(GetCurrentTestLayerPlayMode(), 3);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "graph/whichTimer", 1, 9999);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "graph/timerType", 2, 7);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tests/currentLayerTest", 0, 3);
    LoadPerformanceGraphs();
    EXPECT_EQ(GetPerformanceGraph(1)->whichTimer, 0);
    EXPECT_EQ(PerformanceGraphValue(GetPerformanceGraph(2)), 0.0f);
    EXPECT_EQ(GetPerformanceGraph(2)->timerType, 0);
    EXPECT_EQ(GetCurrentLayerTest(), 0);  // a separator's value: the first row
    ResetStatsTabs();
    ResetPreferencesStore();
    PrefsShell().Reset();
    ResetAllSeams();
}

}  // namespace
