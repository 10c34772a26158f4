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
#include "sequencer/cuelist_window.h"
#include "sequencer/fileref.h"
#include "sequencer/queues.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/show.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/startup.h"
#include "shell/window/WindowContents.h"
#include "support/movie_players.h"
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
        ASSERT_NO_FATAL_FAILURE(orvtest::StartMoviePlayers(2));
    }
    void TearDown() override {
        orvtest::ResetMoviePlayers();
        // The cue lists' window goes with its grid's controls before the toolkit does.
        WDCloseWDWindow(GetCueListsWindowDef());
        ClearTrackListForTests();
        ClearCueQueuesForTests();
        InitDeviceList();
        UnwireProgram();
        ResetStartupStateForTests();
        ToolkitTest::TearDown();
    }
    // A 10-second movie with a text track made from subtitles: 0-4 s the link, 4-10 s plain text.
    std::string MakeLinkMovie() {
        const std::string srt = (dir.path() / "links.srt").string();
        std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:04,000\nquorla(cuelist,searchandplay,4)\n\n"
                              "2\n00:00:04,000 --> 00:00:10,000\nJust a caption\n";
        return orvtest::MakeCountingMovie(dir.path(), "links.mov", "-i '" + srt + "' -map 0 -map 1 -c:s mov_text ");
    }
    // A movie whose one text sample says "Link" and carries its own text box (the bottom-left
    // quarter of the 320 x 240 picture) and a hyperlink to show cue 4. ffmpeg writes no such
    // boxes: its sample of a 65-character subtitle is rewritten in place with one of the same size.
    std::string MakeBoxedLinkMovie() {
        if (!orvtest::HaveProgram("ffmpeg")) return "";
        const std::string filler(65, 'z');
        const std::string srt = (dir.path() / "boxed.srt").string();
        std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:10,000\n" << filler << "\n";
        const std::string path = (dir.path() / "boxed.mov").string();
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"color=c=blue:s=320x240:r=25:d=10\" -i '" + srt +
                                    "' -map 0 -map 1 -c:v mjpeg -c:s mov_text '" + path + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return "";
        std::string bytes = orvtest::ReadFile(path);
        const size_t at = bytes.find(std::string("\0A", 2) + filler);
        if (at == std::string::npos) return "";
        const std::string url = "quorla(cuelist,searchandplay,4)";
        std::string sample = std::string("\0\4Link", 6);
        auto be16 = [&](int v) { sample += static_cast<char>((v >> 8) & 0xFF); sample += static_cast<char>(v & 0xFF); };
        auto be32 = [&](int v) { be16(v >> 16); be16(v & 0xFFFF); };
        be32(16);
        sample += "tbox";
        be16(120);  // top, left, bottom, right
        be16(0);
        be16(240);
        be16(160);
        be32(8 + 4 + 1 + static_cast<int>(url.size()) + 1);
        sample += "href";
        be16(0);
        be16(4);
        sample += static_cast<char>(url.size());
        sample += url;
        sample += '\0';
        if (sample.size() != 2 + filler.size()) return "";
        bytes.replace(at, sample.size(), sample);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // The fixture show (list "1" holds show cue 4), loaded as an opened document is.
    void LoadFixtureShow() {
        const std::filesystem::path copy = dir.path() / "show-v1.show";
        std::filesystem::copy_file(orvtest::SourceDir() / "tests" / "fixtures" / "shows" / "show-v1.show", copy);
        const FILE_SPEC spec = FileSpecFromPath(copy.string());
        ASSERT_TRUE(LoadFromAppleEvent(&spec, false));  // merged: no "new show" question
    }
    static THE_SEQ_CUE Cue(short player, short command) { return orvtest::MovieCue(player, command); }
    static void Send(THE_SEQ_CUE cue) { orvtest::SendMovieCue(cue); }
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

TEST_F(MovieLinks, ALinksOwnTextBoxIsWhereItTakesClicksAndItsHyperlinkIsWhatRuns) {
    const std::string path = MakeBoxedLinkMovie();
    if (path.empty()) GTEST_SKIP() << "ffmpeg cannot make the fixture movie";
    LoadFixtureShow();
    TRACK_DEF* act = List("1");
    ASSERT_NE(act, nullptr);
    // The movie shown at half its size: the box scales with it (left 0..80, top 60..120).
    ONEMOVIE* p = MoviePlayer(0);
    p->windowFlags = 12;
    p->width = 160;
    p->height = 120;
    struct Case {
        const char* what;
        int h, v;
        bool plays;
    } cases[] = {
        {"above the text box", 40, 30, false},
        {"right of the text box", 120, 100, false},
        {"in the text box", 40, 100, true},
    };
    for (const Case& c : cases) {
        LoadAt(path, 1);
        ClickStage(c.h, c.v);
        EXPECT_EQ(act->PlayingState == kTrackPlaying, c.plays) << c.what;
        EXPECT_EQ(LastControllerClick(), 0) << c.what << ": the click was the movie's";
        ResetMovieWindowsForTests();
    }
}

}  // namespace
