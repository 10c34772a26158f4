// A cue list of the start-up show, played through the web server, has the media server run its
// cues: output 0's picture changes at each cue's time.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "devices/framework/realtime.h"
#include "outputs/output_capture.h"
#include "program_media_server.h"
#include "remote/http_server.h"
#include "sequencer/fileref.h"
#include "sequencer/showfile.h"
#include "sequencer/tracklist.h"
#include "support/free_port.h"
#include "support/program_run.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

class ProgramCueListPictureGl : public orvtest::ProgramMediaServer {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramMediaServer::SetUp());
        // Movie 1's frames have the colours of frames 5.., movie 2's of frames 40..: the first
        // frame of each names its movie.
        orvtest::MovieSpec a;
        a.frames = 10;
        a.colourOffset = 5;
        orvtest::MovieSpec b = a;
        b.colourOffset = 40;
        ASSERT_NO_FATAL_FAILURE(AddMovie(1, "a", a));
        ASSERT_NO_FATAL_FAILURE(AddMovie(2, "b", b));
        // The start-up order of the program: the media server (device 60 enters the device table),
        // then the show, whose layer cues take their blocks through device 60.
        ASSERT_NO_FATAL_FAILURE(StartMediaServer(1));
        // The show of the start-up: the fixture, named in the settings as a saved show is.
        const auto show = dir.path() / "Documents" / "layer-cues.show";
        std::filesystem::create_directories(show.parent_path());
        std::filesystem::copy_file(orvtest::SourceDir() / "tests" / "fixtures" / "shows" / "layer-cues.show", show);
        SaveCStringPreferences(kPrefsSettings, "Show/Name", FSSpecToString(FileSpecFromPath(show.string())).c_str());
        ClearTrackListForTests();
        ClearLoadSaveListForTests();
        RegisterLoadSaveDataList(GetTheTrackList());  // as the cue-list window's start does
        SequencerStartup().LoadShowAtStartup();
        ASSERT_EQ(GetLinkedListElementCount(GetTheTrackList()), 1) << "the show's cue list";
        SetOutputCaptureEnabled(true);
        DeviceFrameworkStartup().InitRealTimeProcess();  // the play bar's tick
        WEB_SERVER_SETTINGS web;
        web.bindAddress = 0x7F000001u;
        web.firstPort = orvtest::FreeLoopbackPort(SOCK_STREAM);
        web.portCount = 1;
        SetWebServerSettings(web);
        SetupWebServer2(0);
        for (int i = 0; i < 400 && GetWebServerPort() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(GetWebServerPort(), 0);
    }
    void TearDown() override {
        StopWebServer();
        StopRealTimeProcess();
        SetOutputCaptureEnabled(false);
        ProgramMediaServer::TearDown();
        ClearTrackListForTests();
        ClearLoadSaveListForTests();
    }
    // The movie frame output 0's centre shows (-1 for none), with the output frame it was drawn in.
    static int CentreFrame(uint32_t* frame = nullptr) {
        ORV_OUTPUT_PICTURE picture;
        if (!GetOutputZeroPicture(&picture) || picture.width <= 0) return -1;
        const size_t at = (static_cast<size_t>(picture.height / 2) * static_cast<size_t>(picture.width) +
                           static_cast<size_t>(picture.width / 2)) * 4;
        int distance = 0;
        const int k = orvtest::NearestFrame(picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2], 60, &distance);
        if (frame) *frame = picture.frame;
        return distance <= 14 ? k : -1;
    }
    // Waits for output 0 to show frame `k` of the colours; the time it was first seen.
    static bool WaitFor(int k, Clock::time_point until, Clock::time_point* seen) {
        while (Clock::now() < until) {
            if (CentreFrame() == k) {
                *seen = Clock::now();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_F(ProgramCueListPictureGl, PlayingTheListFromTheWebChangesTheOutputAtEachCuesTime) {
    ASSERT_TRUE(RenderFrames(3, 20.0));
    EXPECT_EQ(CentreFrame(), -1) << "nothing on layer 1 before the list plays";
    const std::string reply = orvtest::HttpGet(GetWebServerPort(), "/commands/?StartPlayCueListNumber=1");
    const auto start = Clock::now();
    ASSERT_EQ(reply.rfind("HTTP/1.0 2", 0), 0u) << reply;
    // Cue 1 at 0.5 s puts movie 1 on layer 1; cue 2 at 1.5 s switches it to movie 2. A cue's
    // picture comes a few frames after its time (the render task takes the set-up, the movie
    // thread opens and uploads the movie); never before it.
    Clock::time_point first{}, second{};
    ASSERT_TRUE(WaitFor(5, start + std::chrono::seconds(10), &first)) << "movie 1 on the output";
    ASSERT_TRUE(WaitFor(40, start + std::chrono::seconds(15), &second)) << "movie 2 on the output";
    const double t1 = std::chrono::duration<double>(first - start).count();
    const double t2 = std::chrono::duration<double>(second - start).count();
    EXPECT_GE(t1, 0.45) << "cue 1 is due at 0.5 s";
    EXPECT_GE(t2, 1.45) << "cue 2 is due at 1.5 s";
    // The gap between the two pictures is the gap between the cues, within a few frames.
    EXPECT_NEAR(t2 - t1, 1.0, 0.4);
}

}  // namespace
