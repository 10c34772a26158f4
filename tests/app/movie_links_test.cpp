// Links in movies, with the program's own wiring: a movie whose text track holds a "quorla(" link
// plays the show cue it names when the link is clicked in the movie's stage window, while that
// text is on screen; a click elsewhere or at another time runs nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/media/movie_device.h"
#include "devices/media/movie_windows.h"
#include "platform/media/media.h"
#include "sequencer/fileref.h"
#include "sequencer/queues.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/show.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/startup.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

class MovieLinks : public orvtest::ToolkitTest {
protected:
    MovieLinks() { screenHeight = 1080; }
    void SetUp() override {
        ToolkitTest::SetUp();
        ResetStartupStateForTests();
        ASSERT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
        InitDeviceList();
        const PanelKindRow* cueLists = PanelKinds().Find(kPanelCueLists);
        ASSERT_NE(cueLists, nullptr);
        cueLists->make();
        // Two movie players, as the demo folder enables them.
        const PanelKindRow* movies = PanelKinds().Find(kPanelMovie);
        ASSERT_NE(movies, nullptr);
        movies->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kMoviePanelKind, 2), 1);
        InitMoviesDevice();
        ASSERT_EQ(GetNumMovies(), 2);
    }
    void TearDown() override {
        ResetMoviesForTests(0);
        ResetPreviewStagesForTests();
        ResetMoviePanelForTests();
        ResetMovieWindowsForTests();
        ClearTrackListForTests();
        ClearCueQueuesForTests();
        InitDeviceList();
        UnwireProgram();
        ResetStartupStateForTests();
        ToolkitTest::TearDown();
    }
    // A 10-second movie with a text track made from subtitles: 0-4 s the link, 4-10 s plain text.
    std::string MakeLinkMovie() {
        if (!orvtest::HaveProgram("ffmpeg")) return "";
        const std::string srt = (dir.path() / "links.srt").string();
        std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:04,000\nquorla(cuelist,searchandplay,4)\n\n"
                              "2\n00:00:04,000 --> 00:00:10,000\nJust a caption\n";
        const std::string path = (dir.path() / "links.mov").string();
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"nullsrc=s=320x240:r=25:d=10,format=rgb24,"
                                    "geq=r='mod(N\\,256)':g=0:b=128\" -i '" + srt +
                                    "' -map 0 -map 1 -c:v qtrle -c:s mov_text -movie_timescale 600 '" + path +
                                    "' > /dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? path : "";
    }
    // The fixture show (list "1" holds show cue 4), loaded as an opened document is.
    void LoadFixtureShow() {
        const std::filesystem::path copy = dir.path() / "show-v1.show";
        std::filesystem::copy_file(orvtest::SourceDir() / "tests" / "fixtures" / "shows" / "show-v1.show", copy);
        const FILE_SPEC spec = FileSpecFromPath(copy.string());
        ASSERT_TRUE(LoadFromAppleEvent(&spec, false));  // merged: no "new show" question
    }
    static THE_SEQ_CUE Cue(short player, short command) {
        THE_SEQ_CUE c{};
        c.DeviceType = kMovieDevice;
        c.DeviceID = player;
        c.Command = command;
        return c;
    }
    static void Send(THE_SEQ_CUE cue) {
        MoviesRealTimeControlOut(&cue);
        xUpdateAnyMovies();
    }
    // Loads the movie into player 1 (stage 1) and goes to `seconds`.
    static void LoadAt(const std::string& path, int seconds) {
        FILE_SPEC spec = FileSpecFromPath(path);
        THE_SEQ_CUE load = Cue(0, 6);
        load.SpecialCueData = &spec;
        Send(load);
        THE_SEQ_CUE go = Cue(0, 7);
        go.CueEnd = ENCODED_SMPTE_FRAME{0, 0, static_cast<uint8_t>(seconds), 0};
        Send(go);
    }
    // A click in stage 1's window at (h, v), through the program's event dispatch.
    void ClickStage(int h, int v) {
        platform::Window* w = GetMoviesPreviewWindowPtrForStage(0);
        ASSERT_NE(w, nullptr);
        w->Select();
        const Point at = w->ToGlobal(Point{static_cast<short>(v), static_cast<short>(h)});
        orvtest::ScriptPressDragRelease(at, at);
        Pump();
    }
    static TRACK_DEF* List(const char* number) { return FindSequence(0, number, nullptr); }
};

TEST(MovieTextTracks, ATextTrackGivesItsSamplesWithTheirSpans) {
    orvtest::TempDir dir;
    if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
    const std::string srt = (dir.path() / "t.srt").string();
    std::ofstream(srt) << "1\n00:00:01,000 --> 00:00:02,500\nquorla(cuelist,searchandplay,Intro)\n";
    const std::string path = (dir.path() / "t.mov").string();
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i color=c=blue:s=64x48:r=25:d=3 -i '" + srt +
                           "' -map 0 -map 1 -c:v mjpeg -c:s mov_text '" + path + "' > /dev/null 2>&1")
                              .c_str()),
              0);
    std::string error;
    auto file = platform::MediaFile::Open(path, &error);
    ASSERT_NE(file, nullptr) << error;
    int text = -1;
    for (const platform::MediaTrackInfo& t : file->tracks())
        if (t.kind == platform::MediaTrackKind::Text) text = t.index;
    ASSERT_GE(text, 0) << "the subtitle stream is a text track";
    std::vector<platform::MediaTextSample> samples;
    ASSERT_TRUE(file->ReadTextSamples(text, 100, &samples));
    // The muxer may add an empty sample for the gap before the first text.
    std::erase_if(samples, [](const platform::MediaTextSample& s) { return s.text.empty(); });
    ASSERT_EQ(samples.size(), 1u);
    const platform::MediaTrackInfo& t = file->tracks()[static_cast<size_t>(text)];
    EXPECT_EQ(samples[0].text, "quorla(cuelist,searchandplay,Intro)");
    EXPECT_NEAR(static_cast<double>(samples[0].pts) * t.timeBaseNum / t.timeBaseDen, 1.0, 0.01);
    EXPECT_NEAR(static_cast<double>(samples[0].duration) * t.timeBaseNum / t.timeBaseDen, 1.5, 0.01);
    // A video track is no text track.
    EXPECT_FALSE(file->ReadTextSamples(0, 100, &samples));
}

TEST_F(MovieLinks, AClickOnALinkInTheStagePlaysTheShowCueItNames) {
    const std::string path = MakeLinkMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    LoadFixtureShow();
    TRACK_DEF* act = List("1");
    ASSERT_NE(act, nullptr);
    ASSERT_NE(act->PlayingState, kTrackPlaying);

    struct Case {
        const char* what;
        int seconds, h, v;
        bool plays;
    } cases[] = {
        {"outside the movie's box", 1, 400, 20, false},
        {"on the caption that is no link", 6, 100, 100, false},
        {"on the link while it shows", 1, 100, 100, true},
    };
    for (const Case& c : cases) {
        LoadAt(path, c.seconds);
        ClickStage(c.h, c.v);
        EXPECT_EQ(act->PlayingState == kTrackPlaying, c.plays) << c.what;
        EXPECT_EQ(LastControllerClick(), c.h < 320 ? 0 : -1) << c.what;
        ResetMovieWindowsForTests();
    }
    EXPECT_EQ(GetCurrentCueListTrack(), act);
}

}  // namespace
