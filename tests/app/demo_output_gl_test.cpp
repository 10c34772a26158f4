// The program on a copy of the demo folder, headless (offscreen GL), driven over HTTP as the README
// shows, and output 1's picture as the program writes it after every frame (read back from its
// framebuffer): preset 1 shows the counting movie's frames, an intensity of 0 takes it to black,
// and damaged or missing media leave their layer black with one log line each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/media.h"
#include "support/demo_program.h"

namespace {

namespace fs = std::filesystem;
using orv::platform::DecodedPicture;
using orv::platform::MediaFile;
using orv::platform::PixelLayout;

// Pictures are compared as a grid of 64 x 36 cell averages, which no scaling filter moves far.
constexpr int kCellsX = 64, kCellsY = 36;
using Cells = std::vector<float>;

// `pixel(x, y)` gives a pixel's red, green and blue.
template <typename Pixel>
Cells CellsOf(int width, int height, Pixel pixel) {
    Cells cells(kCellsX * kCellsY * 3, 0.0f);
    std::vector<int> count(kCellsX * kCellsY, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = (y * kCellsY / height) * kCellsX + x * kCellsX / width;
            const uint8_t* p = pixel(x, y);
            for (int i = 0; i < 3; ++i) cells[static_cast<size_t>(c * 3 + i)] += p[i];
            ++count[static_cast<size_t>(c)];
        }
    for (size_t c = 0; c < count.size(); ++c)
        for (int i = 0; i < 3; ++i) cells[c * 3 + static_cast<size_t>(i)] /= static_cast<float>(std::max(1, count[c]));
    return cells;
}

Cells CellsOf(const orvtest::CapturedPicture& p) {
    return CellsOf(p.width, p.height, [&](int x, int y) { return p.at(x, y); });
}

// Mean difference per channel, 0-255.
float Difference(const Cells& a, const Cells& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return static_cast<float>(sum / static_cast<double>(a.size()));
}

// The first `count` frames of a movie, decoded and shrunk to the output's size.
std::vector<Cells> MovieFrames(const fs::path& path, int count, int width, int height) {
    std::vector<Cells> frames;
    std::string error;
    auto file = MediaFile::Open(path.string(), &error);
    EXPECT_TRUE(file) << error;
    if (!file) return frames;
    std::vector<int64_t> times;
    EXPECT_TRUE(file->ScanPresentationTimes(0, static_cast<size_t>(count), &times));
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int64_t t : times) {
        DecodedPicture picture;
        EXPECT_TRUE(file->DecodeFrameAt(0, t, &picture));
        EXPECT_TRUE(picture.ConvertTo(PixelLayout::BGRA32, bgra.data(), width * 4, width, height));
        frames.push_back(CellsOf(width, height, [&](int x, int y) {
            static thread_local uint8_t rgb[3];
            const uint8_t* p = &bgra[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
            return rgb;
        }));
    }
    return frames;
}

uint8_t Brightest(const orvtest::CapturedPicture& p) { return p.rgb.empty() ? 0 : *std::max_element(p.rgb.begin(), p.rgb.end()); }

class DemoOutputGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    }
    // Starts the program capturing its output; the port of its web server. The HUD's overlay
    // stays off the picture (no artwork), which is compared whole.
    int Start() {
        EXPECT_TRUE(demo.StartCapturing({demo.WithoutHudArtwork()}));
        const int port = demo.WaitForWebServer();
        EXPECT_NE(port, 0) << demo.Output();
        return port;
    }
    // Sends a request; the output frame drawn last before it was sent.
    unsigned Send(int port, const std::string& path) {
        const unsigned before = orvtest::ReadCapturedPicture(demo.capture()).frame;
        const std::string reply = orvtest::HttpGet(port, path);
        EXPECT_EQ(reply.rfind("HTTP/1.0 2", 0), 0u) << path << "\n" << reply;
        return before;
    }
    fs::path Media(const std::string& name) const { return demo.app() / "Media Library" / "001 Demo" / name; }

    // Pictures from output frame `frame` on, read again until one holds `wanted`, for a minute at
    // most (a loaded machine opens movies and applies changes late): the last one read.
    template <typename Wanted>
    orvtest::CapturedPicture PictureUntil(unsigned frame, Wanted wanted) const {
        orvtest::CapturedPicture p = demo.WaitForPicture(frame);
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             p.valid() && !wanted(p) && std::chrono::steady_clock::now() < until;)
            p = demo.WaitForPicture(p.frame + 1);
        return p;
    }
    orvtest::DemoProgram demo;
};

// Preset 1 puts the counting movie on layer 1, filling the output: a few frames later output 1
// shows one of the movie's first frames (the one its time has reached), and an intensity of 0
// set over HTTP takes it to black.
TEST_F(DemoOutputGl, PresetOneShowsTheMoviesFramesAndIntensityZeroTakesThemToBlack) {
    const int port = Start();
    ASSERT_NE(port, 0);
    const orvtest::CapturedPicture first = demo.WaitForPicture(0);
    ASSERT_TRUE(first.valid()) << demo.Output();
    EXPECT_LT(Brightest(first), 8) << "the demo starts black";
    const std::vector<Cells> movie = MovieFrames(Media("000 Counter 1080p.mov"), 120, first.width, first.height);
    ASSERT_EQ(movie.size(), 120u);

    const unsigned sent = Send(port, "/commands/?RunPreset=1");
    // The movie opens on the main thread and its first frame is uploaded: a few frames pass
    // before it shows; on a loaded machine that may take a while, so the wait is by the clock.
    orvtest::CapturedPicture shown = PictureUntil(sent + 1, [](const orvtest::CapturedPicture& p) { return Brightest(p) >= 8; });
    ASSERT_TRUE(shown.valid());
    ASSERT_GE(Brightest(shown), 8) << "nothing shown a minute after the preset";
    const unsigned firstShown = shown.frame;
    for (unsigned later : {0u, 25u}) {
        SCOPED_TRACE("output frame " + std::to_string(shown.frame - sent) + " after the preset");
        if (later) shown = demo.WaitForPicture(firstShown + later);
        ASSERT_TRUE(shown.valid());
        const Cells cells = CellsOf(shown);
        std::vector<float> differences;
        for (const Cells& frame : movie) differences.push_back(Difference(cells, frame));
        const auto best = std::min_element(differences.begin(), differences.end());
        const int k = static_cast<int>(best - differences.begin());
        // The picture is that frame: close to it, and far from frames half a second away.
        EXPECT_LT(*best, 6.0f) << "nearest movie frame " << k;
        EXPECT_GT(differences[static_cast<size_t>(k < 60 ? k + 12 : k - 12)], 3 * *best + 10) << "frame " << k;
        // The movie starts at its first frame with the preset and runs at the output's rate.
        EXPECT_LE(k, static_cast<int>(shown.frame - sent) + 2) << "frame " << k;
        EXPECT_GE(k, static_cast<int>(shown.frame - firstShown) - 3) << "frame " << k;
    }

    const unsigned dark = Send(port, "/setparam/?Layer/Int/1=0");
    const orvtest::CapturedPicture black = PictureUntil(dark + 5, [](const orvtest::CapturedPicture& p) { return Brightest(p) < 8; });
    ASSERT_TRUE(black.valid());
    EXPECT_LT(Brightest(black), 8);
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

// The demo show's cue list 1, started over HTTP, makes the media server run its layer cues at
// their times: the counting movie fades in from its cue at 0 s, and the test card appears in the
// lower left corner with its cue at 8 s (fading in over a second), not before.
TEST_F(DemoOutputGl, TheShowsCueListPlaysItsMediaAtItsCuesTimes) {
    const int port = Start();
    ASSERT_NE(port, 0);
    const auto started = std::chrono::steady_clock::now();
    const unsigned sent = Send(port, "/commands/?StartPlayCueListNumber=1");
    auto latestAt = [&](double seconds) {
        std::this_thread::sleep_until(started + std::chrono::duration<double>(seconds));
        return orvtest::ReadCapturedPicture(demo.capture());
    };
    const orvtest::CapturedPicture movie = PictureUntil(sent + 40, [](const orvtest::CapturedPicture& p) { return Brightest(p) > 100; });
    ASSERT_TRUE(movie.valid());
    EXPECT_GT(Brightest(movie), 100) << "the cue at 0 s showed nothing";
    // The middle of the test card's inset: its magenta bar (192, 0, 192) over the movie.
    auto magenta = [](const orvtest::CapturedPicture& p) {
        const int x = p.width * 86 / 640, y = p.height * 308 / 360;
        const uint8_t* c = p.at(x, y);
        return std::abs(c[0] - 192) < 24 && c[1] < 40 && std::abs(c[2] - 192) < 24;
    };
    const orvtest::CapturedPicture before = latestAt(7.0);
    ASSERT_TRUE(before.valid());
    EXPECT_FALSE(magenta(before));
    const orvtest::CapturedPicture after = latestAt(9.8);
    ASSERT_TRUE(after.valid());
    EXPECT_TRUE(magenta(after)) << int(after.at(86 * after.width / 640, 308 * after.height / 360)[0]);
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Demo media deleted or cut short: the program starts and serves, each broken file is logged once
// when a preset asks for it, and its layer stays black; an intact file still shows.
TEST_F(DemoOutputGl, MissingOrDamagedMediaLeaveTheirLayerBlackWithOneLogLineEach) {
    fs::remove(Media("000 Counter 1080p.mov"));
    fs::resize_file(Media("001 Rings MJPEG.mov"), fs::file_size(Media("001 Rings MJPEG.mov")) / 2);
    fs::resize_file(Media("002 Test card.png"), 3000);
    const int port = Start();
    ASSERT_NE(port, 0);
    struct Case {
        const char* preset;
        const char* logged;
    };
    // Each preset puts one broken file on its layer; the others it fades out.
    const Case cases[] = {
        {"1", "Library file missing: \"001 Demo\" holds no file 000"},
        {"2", "001 Rings MJPEG.mov"},
        {"3", "002 Test card.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("preset ") + c.preset);
        Send(port, std::string("/commands/?RunPreset=") + c.preset);
        ASSERT_TRUE(demo.WaitForOutput(c.logged, 20))
            << orvtest::HttpGet(port, "/getparam/?Layer/Library/1&Layer/File/1&Layer/Int/1&Layer/MovieLength/1") << demo.Output();
        // Frames drawn after the layer gave up on its file.
        const unsigned now = orvtest::ReadCapturedPicture(demo.capture()).frame;
        const orvtest::CapturedPicture shown = PictureUntil(now + 5, [](const orvtest::CapturedPicture& p) { return Brightest(p) < 8; });
        ASSERT_TRUE(shown.valid());
        EXPECT_LT(Brightest(shown), 8);
    }
    for (const Case& c : cases) EXPECT_EQ(Count(demo.Output(), c.logged), 1u) << c.logged;
    EXPECT_EQ(Count(demo.Output(), "Movie not opened"), 2u) << demo.Output();
    // Preset 4's movie with sound is intact: the output shows it as it fades in.
    const unsigned sent = Send(port, "/commands/?RunPreset=4");
    EXPECT_GT(Brightest(PictureUntil(sent + 40, [](const orvtest::CapturedPicture& p) { return Brightest(p) > 100; })), 100);
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

}  // namespace
