// The statistics window through the program's registration: the uptime text, the Stats tab's rows,
// bars and buttons read back from the drawn window and its click boxes, and the timing log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/folders.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "hud/pages/stats_tabs.h"
#include "hud/pages/stats_window.h"
#include "hud/pages/stats_worker.h"
#include "hud/pages/timing_log.h"
#include "hud/pages/uptime.h"
#include "liveinput/render_timers.h"
#include "outputs/display_info.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "remote/remote_seams.h"
#include "support/engine_test_support.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

double gNowSeconds = 0, gStartSeconds = 0;
double NowClock() { return gNowSeconds; }
double StartClock() { return gStartSeconds; }

// The uptime text on an injected clock, with and without the prefix, and cut to its buffer.
TEST(UptimeText, FormatsByRangeAndBuffer) {
    struct Case {
        double seconds;
        bool prefix;
        int16_t size;
        const char* expected;
    };
    const Case cases[] = {
        {59, false, 64, "59 secs"},         {60, false, 64, "1m 0s"},
        {3599, false, 64, "59m 59s"},       {3600, false, 64, "1h 0m 0s"},
        {3 * 86400 + 2, false, 64, "72h 0m 2s"}, {5, true, 64, "Uptime 5 secs"},
        {5, true, 8, "Uptime "},            {70.5, false, 64, "1m 10s"},
    };
    gStartSeconds = 1000.4;
    SetUptimeClocks(&NowClock, &StartClock);
    for (const Case& c : cases) {
        gNowSeconds = gStartSeconds + c.seconds;
        char text[64];
        std::memset(text, 'x', sizeof text);
        GetUptimeString(text, c.size, c.prefix);
        EXPECT_STREQ(text, c.expected) << c.seconds;
    }
    // The web server's answers read the same text through the program's registration.
    RegisterHudPages();
    gNowSeconds = gStartSeconds + 65;
    char text[64] = {};
    RemoteStatus().GetUptimeString(text, sizeof text);
    EXPECT_STREQ(text, "1m 5s");
    SetUptimeClocks(nullptr, nullptr);
    ResetAllSeams();
}

uint64_t gTimerNow = 0;
uint64_t TimerClock() { return gTimerNow; }

// One measured time for a timer, in microseconds.
void Measure(int16_t timer, uint64_t micros) {
    glPerformance(0, timer);
    gTimerNow += micros;
    glPerformance(1, timer);
}

constexpr int kW = 1024, kH = 768;

class StatsWindowGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        orvtest::ResetEngineState();
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        ResetStatsPages();
        ResetRenderTimers();
        SetRenderTimerClock(&TimerClock);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kW, kH};
        GetGLOutput(0)->framePeriod = 40000;
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDStats, true);
        SetMaxOrvLayers(2, 1);
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetGLOutput(0)->framePeriod = 0;
        GetOrvaneIIIStage(0)->fullScreen = 0;
        ResetStatsPages();
        ResetMultiHUD();
        ResetHUDPages();
        SetRenderTimerClock(nullptr);
        ResetRenderTimers();
        SetMaxOrvLayers(2, 32);
        ResetAllSeams();
    }
    void Draw() {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        window = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDStats))->out[0].drawn;
    }
    uint32_t At(float x, float y) {
        auto p = ctx->ReadPixels(static_cast<int>(window.x + x), static_cast<int>(window.y + y), 1, 1);
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
               0xFF;
    }
    // The click box under a window-local point: id, value 1 and its rectangle.
    bool Box(float x, float y, int32_t* id, int32_t* value = nullptr, CGRect* rect = nullptr) {
        Point p;
        p.h = static_cast<short>(x);
        p.v = static_cast<short>(y);
        int32_t a = 0, b = 0;
        CGRect r;
        if (!SearchCurrentClickBoxes(0, kHudIDStats, p, id, &a, &b, &r)) return false;
        if (value) *value = a;
        if (rect) *rect = r;
        return true;
    }
    // The codes of the rows drawn, top to bottom (timer rows by their value box, information
    // rows by their text box).
    struct Row {
        int32_t code;
        float y;
    };
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        for (float y = window.height - 56 + 6; y > 0; y -= 14) {
            int32_t id = 0, code = 0;
            CGRect r;
            if (Box(5 + 85 + 5, y, &id, &code, &r) && id == kClickStatsValueMode) rows.push_back({code, r.y});
            else if (Box(5 + 90 + 5, y, &id, &code, &r) && id == kClickStatsInfo) rows.push_back({code, r.y});
        }
        return rows;
    }
    // Every row by scrolling through the list a page at a time.
    std::vector<int32_t> AllRows() {
        std::vector<int32_t> all;
        int32_t& scroll = GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_StatsScroller"))];
        for (scroll = 0;; ) {
            Draw();
            const std::vector<Row> rows = Rows();
            if (rows.empty()) break;
            const int32_t before = scroll;
            for (const Row& r : rows) all.push_back(r.code);
            scroll += static_cast<int32_t>(rows.size());
            Draw();
            if (scroll == before || Rows().empty()) break;
            // The scroller holds the last page: stop once a page comes back shorter than asked.
            if (scroll != before + static_cast<int32_t>(rows.size())) {
                // Clamped: the rows from `before + rows.size()` are the tail of this page.
                const std::vector<Row> tail = Rows();
                const size_t skip = static_cast<size_t>(before + static_cast<int32_t>(rows.size()) - scroll);
                for (size_t i = skip; i < tail.size(); ++i) all.push_back(tail[i].code);
                break;
            }
        }
        return all;
    }
    std::unique_ptr<platform::GlContext> ctx;
    CGRect window;
};

// With one output and one layer only the rows for what is there are listed, and the scroller
// holds exactly those rows.
TEST_F(StatsWindowGl, OneOutputOneLayerListsOnlyItsRows) {
    const std::vector<int32_t> all = AllRows();
    auto has = [&](int32_t code) { return std::find(all.begin(), all.end(), code) != all.end(); };
    for (int32_t absent : {5011, 5012, 2, 3, 4, 9, 10, 17, 18, 27, 63, 95}) EXPECT_FALSE(has(absent)) << absent;
    for (int32_t present : {5000, 5001, 5009, 5010, 0, 1, 7, 8, 13, 14, 15, 16, 26, 62, 94, 5016, 5019}) EXPECT_TRUE(has(present)) << present;
    // 126 rows less 2 screens, 3 outputs, 2 HUDs, 2 swaps and 31 + 31 + 15 layer rows.
    EXPECT_EQ(all.size(), 126u - 2 - 3 - 2 - 2 - 31 - 31 - 15);
    // The first page starts with the table's first row; rows are 14 apart.
    GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_StatsScroller"))] = 0;
    Draw();
    const std::vector<Row> rows = Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, 5001);
    EXPECT_EQ(rows[0].y - rows[1].y, 14);
}

// A display that tells no refresh rate, and a renderer whose driver tells no video memory, read
// "unknown" on the Stats tab rather than a 0 that looks measured.
TEST_F(StatsWindowGl, RatesAndMemoryTheSystemDoesNotTellReadUnknown) {
    ONEORV3STAGE* stage = GetOrvaneIIIStage(0);
    const int32_t hzBefore = stage->modeRefreshHz;
    stage->modeWidth = 1280;
    stage->modeHeight = 720;
    stage->modeBitsPerPixel = 32;
    char text[256] = {};
    stage->modeRefreshHz = 0;
    StatsInformationText(5009, text, sizeof text);
    EXPECT_STREQ(text, "1280x720 unknown Hz 32Bit");
    stage->modeRefreshHz = 50;
    StatsInformationText(5009, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("1280x720 50Hz(", 0), 0u) << text;
    stage->modeRefreshHz = hzBefore;

    // The headless renderer (EGL) offers no memory query.
    DumpOpenGLInfo();
    ASSERT_FALSE(IsTotalGraphicsMemoryKnown());
    StatsInformationText(5007, text, sizeof text);
    EXPECT_NE(std::string(text).find(" unknown vram"), std::string::npos) << text;
    EXPECT_EQ(std::string(text).find("0MB"), std::string::npos) << text;
}

// Four clicks on a value box bring the value mode back; in peak mode a row without a peak shows
// 0 (no bar); a bar stops at 195 px; an average equal to the frame period is over budget.
TEST_F(StatsWindowGl, ValueModesBarsAndBudgetColour) {
    // "Remote" (timer 25) has no bars of its own: one bar of the shown value.
    Measure(25, 50000);
    // "MVC" (timer 21) averages exactly the frame period.
    for (int i = 0; i < 400; ++i) Measure(21, 40000);
    GetGLOutput(0)->framePeriod = glPerformanceGetTime(21);
    // "Artnet Input" (timer 133) at 300 ms: its bars end at 195 px.
    Measure(133, 300000);
    int32_t& scroll = GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_StatsScroller"))];
    scroll = 14;  // "Draw MP" and the timer rows after it
    Draw();
    auto rowY = [&](int32_t code) {
        for (const Row& r : Rows())
            if (r.code == code) return r.y;
        ADD_FAILURE() << "row " << code << " not drawn";
        return -1000.0f;
    };
    const float bx = 5 + 122;
    const float remote = rowY(25), mvc = rowY(21), artnet = rowY(133);
    EXPECT_EQ(At(bx + 49, remote + 4), 0x33994CFFu);  // 50 ms: the bar ends at 50 px
    EXPECT_NE(At(bx + 51, remote + 4), 0x33994CFFu);
    EXPECT_EQ(At(bx + 10, mvc + 7), 0x9919E5FFu);     // the average bar, over budget
    GetGLOutput(0)->framePeriod += 1;
    Draw();
    EXPECT_EQ(At(bx + 10, mvc + 7), 0x99194CFFu);     // under the period: the ordinary colour
    EXPECT_EQ(At(bx + 194, artnet + 4), 0x33994CFFu);  // the last time, capped (no budget flag here)
    EXPECT_NE(At(bx + 196, artnet + 4), 0x33994CFFu);
    // Value mode by clicks on a value box: 1, 2 (peak), 3, then back to 0.
    for (int click = 1; click <= 4; ++click) {
        ASSERT_TRUE(MultiHUDClickAt(0, window.x + 5 + 85 + 5, window.y + remote + 5, 0));
        EXPECT_EQ(GetStatsPageState(0).valueMode, click % 4);
        if (click == 2) {
            Draw();
            EXPECT_NE(At(bx + 10, remote + 4), 0x33994CFFu) << "peak mode: no peak on this row, no bar";
        }
        Draw();
    }
    EXPECT_EQ(At(bx + 10, remote + 4), 0x33994CFFu);
}

// The modifier rows follow the keyboard as the program reads it: a modifier key pressed alone
// shows them on the next frame, with no mouse move, and letting it go hides them again (the
// whole-program test sees the same on the screen).
TEST_F(StatsWindowGl, AModifierKeyAloneShowsAndHidesTheModifierRows) {
    platform::ToolboxSettings settings;
    settings.backend = "offscreen";
    settings.scriptedClock = true;
    ASSERT_TRUE(platform::InitToolbox(settings));
    struct Stop {
        ~Stop() { platform::ShutdownToolbox(); }
    } stop;
    SetStatsModifierOverride(-1);
    auto framesBox = [&](CGRect* at) {
        for (float y = 1; y < window.height; y += 2)
            for (float x = 6; x < 200; x += 4) {
                int32_t id = 0;
                CGRect r;
                if (Box(x, y, &id, nullptr, &r) && id == kClickStatsFrames) {
                    *at = r;
                    return true;
                }
            }
        return false;
    };
    auto press = [](platform::ScriptStep::Kind kind, uint16_t modifiers) {
        platform::ScriptStep st;
        st.kind = kind;  // no character: the modifier key alone
        st.atMs = platform::ScriptNowMs() + 5;
        st.modifiers = modifiers;
        platform::ScriptInput(st);
        platform::AdvanceScriptClock(10);
    };
    CGRect frames;
    Draw();
    EXPECT_FALSE(framesBox(&frames));
    for (uint16_t modifier : {platform::kModShift, platform::kModOption, platform::kModCommand, platform::kModControl}) {
        press(platform::ScriptStep::kKeyDown, modifier);
        Draw();
        ASSERT_TRUE(framesBox(&frames)) << modifier;
        press(platform::ScriptStep::kKeyUp, 0);
        Draw();
        EXPECT_FALSE(framesBox(&frames)) << modifier;
    }
}

// "Frames", the beam rows and "Start Log" only while a modifier key is held; "Make Profile" is
// always there and inside the window; a tab value past the last shows nothing for a frame.
TEST_F(StatsWindowGl, ModifierRowsAndTheLowerBlockStayInside) {
    auto find = [&](int32_t wanted, CGRect* at) {
        for (float y = 1; y < window.height; y += 2)
            for (float x = 6; x < 200; x += 4) {
                int32_t id = 0;
                CGRect r;
                if (Box(x, y, &id, nullptr, &r) && id == wanted) {
                    *at = r;
                    return true;
                }
            }
        return false;
    };
    CGRect r;
    SetStatsModifierOverride(0);
    Draw();
    ASSERT_TRUE(find(kClickStatsProfile, &r));
    EXPECT_GE(r.y, 0);
    EXPECT_FALSE(find(kClickStatsFrames, &r));
    EXPECT_FALSE(find(kClickStatsLog, &r));
    EXPECT_FALSE(find(kClickStatsBeam, &r));
    SetStatsModifierOverride(1);
    Draw();
    ASSERT_TRUE(find(kClickStatsProfile, &r));
    EXPECT_GE(r.y, 0) << "Make Profile lies inside the window";
    ASSERT_TRUE(find(kClickStatsFrames, &r));
    EXPECT_GE(r.y, 0);
    EXPECT_TRUE(find(kClickStatsBeam, &r));
    ASSERT_TRUE(find(kClickStatsLog, &r));
    // "Start Log" switches the timing log on.
    ASSERT_TRUE(MultiHUDClickAt(0, window.x + r.x + 5, window.y + r.y + 5, 0));
    EXPECT_TRUE(LogPerformanceFileOnOff(1, false));
    LogPerformanceFileOnOff(2, false);
    // The list never reaches into the lower block.
    for (const Row& row : Rows()) EXPECT_GT(row.y, 170) << row.code;
    // Tab 6: nothing of a tab for one frame, then the Stats tab.
    int32_t& tab = GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_whichStatsHUD"))];
    tab = 6;
    Draw();
    EXPECT_FALSE(find(kClickStatsProfile, &r));
    EXPECT_EQ(tab, 0);
    Draw();
    EXPECT_TRUE(find(kClickStatsProfile, &r));
    // The tabs are all on the window and pick their page.
    ASSERT_GE(window.width, 20 + 6 * 80);
    ASSERT_TRUE(MultiHUDClickAt(0, window.x + 20 + 80 * 5 + 40, window.y + window.height - 40 + 10, 0));
    EXPECT_EQ(tab, 5);
}

class TimingLog : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("orv_timing_log_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        SetApplicationFolders(folder.string());
        ResetTimingLog();
    }
    void TearDown() override {
        ResetTimingLog();
        std::filesystem::remove_all(folder);
    }
    std::vector<std::string> Lines() {
        DrainStatsJobs();
        std::ifstream in(folder / "LogPerformanceFile.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::filesystem::path folder;
};

// 250 frames of logging give the header and 200 lines, then logging is off; a shorter second run
// leaves only its own lines in the file; the rows stay in memory for the graph.
TEST_F(TimingLog, TwoHundredLinesThenOffAndASecondRunReplacesTheFile) {
    LogPerformanceFileOnOff(2, true);
    for (int i = 0; i < 250; ++i) DoLogFile();
    EXPECT_FALSE(LogPerformanceFileOnOff(1, false));
    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind("\r//---------OrvaneTZ ", 0), 0u) << lines[1];
    ASSERT_EQ(lines.size(), 202u);
    EXPECT_EQ(lines[2].rfind("LOG 0 (", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("#0-a("), std::string::npos);
    EXPECT_NE(lines[2].find("#13-a("), std::string::npos);
    EXPECT_EQ(lines[201].rfind("LOG 199 (", 0), 0u);
    EXPECT_EQ(GetSavedLogFileCount(), 200);
    LogPerformanceFileOnOff(2, true);
    for (int i = 0; i < 11; ++i) DoLogFile();  // opened on the first frame, then 10 lines
    LogPerformanceFileOnOff(2, false);
    DoLogFile();
    lines = Lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[11].rfind("LOG 9 (", 0), 0u);
    EXPECT_EQ(GetSavedLogFileCount(), 10);
}

// A folder that cannot take the file: one message, logging stays wanted, no retry, no file.
TEST_F(TimingLog, UnwritableFolderIsTriedOnce) {
    SetApplicationFolders((folder / "missing" / "deeper").string());
    LogPerformanceFileOnOff(2, true);
    for (int i = 0; i < 5; ++i) DoLogFile();
    DrainStatsJobs();
    for (int i = 0; i < 5; ++i) DoLogFile();
    DrainStatsJobs();
    EXPECT_TRUE(LogPerformanceFileOnOff(1, false));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
