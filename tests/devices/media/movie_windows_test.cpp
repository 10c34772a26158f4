// The movie players in their stage windows (offscreen toolkit): two stages open as "Movie Preview
// 1" and "2", a movie draws into its own stage's window (frame n of the fixture has red n mod 256
// and blue 128), clicks in the bottom-right corner stay the window's, and the players' panel row.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/media/movie_device.h"
#include "devices/media/movie_windows.h"
#include "devices/media/register.h"
#include "shell/register.h"
#include "shell/startup.h"
#include "sequencer/queues.h"
#include "shell/window/WindowContents.h"
#include "support/movie_players.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

class MovieWindows : public orvtest::ToolkitTest {
protected:
    MovieWindows() { screenHeight = 1080; }
    void SetUp() override {
        ToolkitTest::SetUp();
        orvtest::RegisterMediaDevicesAsTheProgramDoes();
        ASSERT_NO_FATAL_FAILURE(orvtest::StartMoviePlayers(2));
    }
    void TearDown() override {
        orvtest::ResetMoviePlayers();
        orvtest::UnregisterMediaDevices();
        ToolkitTest::TearDown();
    }
    std::string MakeMovie() { return orvtest::MakeCountingMovie(dir.path(), "m.mov"); }
    static void Send(THE_SEQ_CUE cue) { orvtest::SendMovieCue(cue); }
    static THE_SEQ_CUE Cue(short player, short command) { return orvtest::MovieCue(player, command); }
    // Loads the movie into `player` on `stage` and waits until a picture reached the window.
    bool LoadAndShow(short player, short stage, const std::string& path) {
        MoviePlayer(player)->stage = stage;
        FILE_SPEC spec = FileSpecFromPath(path);
        THE_SEQ_CUE load = Cue(player, 6);
        load.SpecialCueData = &spec;
        Send(load);
        THE_SEQ_CUE go = Cue(player, 7);
        go.CueEnd = ENCODED_SMPTE_FRAME{0, 0, 2, 0};  // frame 50
        Send(go);
        MOVIE_TIMEBASE_VIEW v;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            xUpdateAnyMovies();
            if (GetMovieTimeBaseView(player, &v) && v.lastPictureTime == 1200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(MovieWindows, EachMovieDrawsIntoItsOwnStagesWindow) {
    platform::Window* first = GetMoviesPreviewWindowPtrForStage(0);
    platform::Window* second = GetMoviesPreviewWindowPtrForStage(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Title(), "Movie Preview 1");
    EXPECT_EQ(second->Title(), "Movie Preview 2");
    EXPECT_EQ(GetMoviesPreviewWindowPtrForStage(2), nullptr);

    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    ASSERT_TRUE(LoadAndShow(1, 1, path));
    const uint32_t shown = second->GetPort().PixelAt(100, 100);
    EXPECT_NEAR(static_cast<int>(shown >> 16), 50, 3) << std::hex << shown;  // frame 50's red
    EXPECT_NEAR(static_cast<int>(shown & 0xFF), 128, 3) << std::hex << shown;
    const uint32_t other = first->GetPort().PixelAt(100, 100);
    EXPECT_NE(other & 0xFF, shown & 0xFF) << "player 2's movie drew into stage 1's window";
}

TEST_F(MovieWindows, TheBottomRightCornerStaysTheWindows) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    ONEMOVIE* p = MoviePlayer(0);
    p->windowFlags = 0;
    ASSERT_TRUE(LoadAndShow(0, 0, path));
    platform::Window* w = GetMoviesPreviewWindowPtrForStage(0);
    ASSERT_NE(w, nullptr);
    const platform::TbRect bounds = w->LocalBounds();
    struct Case {
        int h, v;
        uint8_t taken;
    } cases[] = {
        {bounds.right - 5, bounds.bottom - 5, 0},    // the 16 x 16 corner
        {bounds.right - 15, bounds.bottom - 15, 0},
        {bounds.right - 17, bounds.bottom - 5, 1},   // beside it, in the movie
        {100, 20, 1},
    };
    for (const Case& c : cases) {
        platform::TbEvent e;
        e.what = platform::kEvMouseDown;
        e.where = w->ToGlobal(platform::TbPoint{static_cast<short>(c.v), static_cast<short>(c.h)});
        EXPECT_EQ(IsQuickTimeEvent(&e), c.taken) << c.h << "," << c.v;
    }
    EXPECT_EQ(LastControllerClick(), 0);
}

TEST_F(MovieWindows, ThePanelRowShowsThePlayer) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    ASSERT_TRUE(LoadAndShow(0, 0, path));
    WINDOWDEF* wd = MovieWindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    MoviePanelUnit(2, 0);
    WDRedrawAllWindows();
    Pump();
    platform::Port& port = wd->dialog->GetPort();
    if (const char* keep = std::getenv("ORV_KEEP_PANEL_PNG")) port.SavePng(keep);
    // The ground's colour, and the name box drawn over it.
    EXPECT_EQ(port.PixelAt(2, 62), 0x262A30u);
    EXPECT_NE(port.PixelAt(100, 16), 0x262A30u);
}

// The time slider scrubs while it is held: each move of the held mouse sends the player to the
// time under it, so the player ends where the mouse was let go, not where it was pressed.
TEST_F(MovieWindows, TheTimeSliderScrubsWhileHeld) {
    const std::string path = MakeMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    ASSERT_TRUE(LoadAndShow(0, 0, path));
    WINDOWDEF* wd = MovieWindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    MoviePanelUnit(2, 0);
    WDRedrawAllWindows();
    Pump();
    const platform::DialogItem* slider = wd->dialog->Item(20);
    ASSERT_NE(slider, nullptr);
    const int left = slider->rect.left, w = slider->rect.right - slider->rect.left - 8;
    const int v = (slider->rect.top + slider->rect.bottom) / 2;
    ASSERT_GT(w, 40);
    ReadMidiInputConvertToCues();  // nothing queued before the press

    double at = platform::ScriptNowMs() + 5;
    platform::ScriptStep step;
    auto script = [&](platform::ScriptStep::Kind kind, int x) {
        step.kind = kind;
        step.atMs = at;
        step.where = G(wd->dialog, left + x, v);
        platform::ScriptInput(step);
        at += 40;
    };
    script(platform::ScriptStep::kMove, w / 10);
    script(platform::ScriptStep::kDown, w / 10);
    for (int x : {w / 4, w / 2, w * 3 / 4}) script(platform::ScriptStep::kMove, x);
    script(platform::ScriptStep::kUp, w * 3 / 4);
    Pump();
    // The Gotos the slider queued reach the player as the play-bar tick hands them on.
    ReadMidiInputConvertToCues();
    xUpdateAnyMovies();
    MOVIE_TIMEBASE_VIEW view;
    ASSERT_TRUE(GetMovieTimeBaseView(0, &view));
    ASSERT_GT(view.scale, 0);
    const double seconds = static_cast<double>(view.time) / static_cast<double>(view.scale);
    const double released = 10.0 * (w * 3 / 4) / w;
    EXPECT_NEAR(seconds, released, 0.2) << "pressed at " << 10.0 * (w / 10) / w << " s";
}

}  // namespace
