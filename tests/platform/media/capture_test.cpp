// The movie file capture stand-in: a movie named by ORVANETZ_CAPTURE_MOVIE is listed as a capture
// device and delivers its frames in order at its own rate, from the first again after the last.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/media/capture.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv::platform::media;

class MovieFileCapture : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("ORVANETZ_CAPTURE_MOVIE"); }
    // The index of the "Movie File" device, or -1.
    static int MovieDevice(std::string* input = nullptr) {
        const std::vector<CaptureDeviceDesc> list = ListCaptureDevices();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == "Movie File") {
                if (input && !list[i].inputs.empty()) *input = list[i].inputs[0];
                return static_cast<int>(i);
            }
        return -1;
    }
    // The next frame the channel delivers (waiting for it by the clock, at most 5 s).
    static bool NextFrame(CaptureChannel& c, CaptureFrame* f) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (c.Grab(f)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    orvtest::TempDir dir;
};

TEST_F(MovieFileCapture, PlaysTheMovieInALoopAtItsOwnRate) {
    orvtest::MovieSpec spec;
    spec.frames = 6;
    spec.fps = 25;
    spec.width = 80;
    spec.height = 60;
    const auto movie = dir.path() / "clip.mov";
    std::string log;
    ASSERT_TRUE(orvtest::MakeTestMovie(movie, spec, &log)) << log;
    ::setenv("ORVANETZ_CAPTURE_MOVIE", movie.c_str(), 1);
    std::string input;
    const int device = MovieDevice(&input);
    ASSERT_GE(device, 0);
    EXPECT_EQ(input, "clip.mov");
    EXPECT_EQ(ListCaptureDevices()[static_cast<size_t>(device) - 1].name, "Generated Signal")
        << "listed after the generated signal, which keeps its place";
    std::string why;
    std::unique_ptr<CaptureChannel> c = OpenCaptureChannel(device, 0, &why);
    ASSERT_TRUE(c) << why;
    int w = 0, h = 0;
    c->sourceSize(&w, &h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
    EXPECT_EQ(c->standards(), 0u);
    EXPECT_FALSE(c->GetControl(kBrightness, nullptr));

    // Two times round: frame k of the delivery shows movie frame k mod 6, never sooner than the
    // movie's rate allows.
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 2 * spec.frames; ++k) {
        CaptureFrame f;
        ASSERT_TRUE(NextFrame(*c, &f)) << k;
        ASSERT_EQ(f.width, 80);
        ASSERT_EQ(f.height, 60);
        EXPECT_EQ(f.index, k);
        const uint8_t* p = f.pixels + (static_cast<size_t>(30) * 80 + 40) * 4;  // B G R A
        int distance = 0;
        EXPECT_EQ(orvtest::NearestFrame(p[2], p[1], p[0], spec.frames, &distance), k % spec.frames) << k;
        EXPECT_LE(distance, 14) << k;
        EXPECT_EQ(p[3], 255);
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, (2 * spec.frames - 1) / 25.0 - 0.005);

    // Frames at another size are scaled to it.
    c->SetFrameSize(40, 30);
    CaptureFrame f;
    ASSERT_TRUE(NextFrame(*c, &f));
    EXPECT_EQ(f.width, 40);
    EXPECT_EQ(f.height, 30);
}

TEST_F(MovieFileCapture, NoFileNoDeviceAndAFileThatIsNoMovieOpensNothing) {
    EXPECT_LT(MovieDevice(), 0) << "not asked for";
    ::setenv("ORVANETZ_CAPTURE_MOVIE", (dir.path() / "missing.mov").c_str(), 1);
    EXPECT_LT(MovieDevice(), 0) << "a file that is not there";
    orvtest::WriteFile(dir.path() / "bad.mov", "not a movie");
    ::setenv("ORVANETZ_CAPTURE_MOVIE", (dir.path() / "bad.mov").c_str(), 1);
    const int device = MovieDevice();
    ASSERT_GE(device, 0);
    std::string why;
    EXPECT_EQ(OpenCaptureChannel(device, 0, &why), nullptr);
    EXPECT_NE(why.find("bad.mov"), std::string::npos) << why;
}

}  // namespace
