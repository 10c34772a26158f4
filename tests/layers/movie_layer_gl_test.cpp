// A movie of the media library played in layer 0 and drawn onto an offscreen output: the whole
// road from the file through decoding, the texture rotation and the layer drawing, read back as
// pixels, on an output that the layers' own composite draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/logs.h"
#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "engine/movie_atoms.h"
#include "engine/movie_open.h"
#include "engine/texture_load.h"
#include "layers/layer_zero_output.h"
#include "support/test_movies.h"
#include "support/startup_log.h"

namespace {

using namespace orv;

class MovieLayerGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
    }
    void TearDown() override {
        OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
    }
    void Param(int p, float v) { GetGLMovie(0)->parameters[static_cast<size_t>(p)].value = v; }
    // One render frame, then the movie timer's work on this thread.
    void Frame() {
        RenderOneFrame();
        ServiceMovieTimer();
    }
    std::vector<uint8_t> Read(int x, int y, int w = 1, int h = 1) {
        ONEGLOUTPUT* o = GetGLOutput(0);
        o->context->MakeCurrent();
        return o->context->ReadPixels(x, y, w, h);
    }
    int CentreFrame(int* distance) {
        ONEGLOUTPUT* o = GetGLOutput(0);
        auto px = Read(o->context->width() / 2, o->context->height() / 2);
        return orvtest::NearestFrame(px[0], px[1], px[2], 30, distance);
    }
    void LoadMovie(const orvtest::MovieSpec& spec) {
        ASSERT_NO_FATAL_FAILURE(orvtest::ShowMovieInLayerZero(dir.path() / "movie.mov", spec));
    }
    orvtest::TempDir dir;
};

// Looping forward: each render frame shows the next frame's colour; frame 29 wraps to 0.
TEST_F(MovieLayerGl, LoopingForwardShowsFrameAfterFrame) {
    for (const char* codec : {"mjpeg", "h264"}) {
        SCOPED_TRACE(codec);
        orvtest::MovieSpec spec;
        spec.codec = codec;
        LoadMovie(spec);
        Param(16, 2);  // "PLLoopFW"
        GetGLMovie(0)->loadedMovieKey = -1;
        std::vector<int> shown;
        for (int i = 0; i < 36; ++i) {
            Frame();
            int d = 0;
            shown.push_back(CentreFrame(&d));
            if (i >= 2) {  // the first frames come before the load
                EXPECT_LE(d, 14) << "render frame " << i;
            }
        }
        ASSERT_EQ(GetGLMovie(0)->frameCount.load(), 30);
        int steps = 0;
        for (size_t i = 4; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 30) << "render frame " << i;
            if (shown[i] == 0 && shown[i - 1] == 29) ++steps;
        }
        EXPECT_EQ(steps, 1) << "frame 29 wraps to 0 once in 36 frames";
    }
}

TEST_F(MovieLayerGl, InPointModeShowsItsInPoint) {
    orvtest::MovieSpec spec;
    LoadMovie(spec);
    Param(16, 0);  // "InFrame"
    Param(30, 12);
    for (int i = 0; i < 6; ++i) Frame();
    int d = 0;
    EXPECT_EQ(CentreFrame(&d), 12);
    EXPECT_LE(d, 12);
}

// The same frames uploaded as 4:2:2 YUV and as BGRA show the same colours.
TEST_F(MovieLayerGl, YuvAndBgraUploadsShowTheSameColours) {
    orvtest::MovieSpec spec;
    LoadMovie(spec);
    Param(16, 0);
    std::map<int, std::vector<uint8_t>> seen[2];
    for (int yuv : {0, 2}) {
        orvtest::SetYUVMovies(static_cast<int16_t>(yuv));
        GetGLMovie(0)->loadedMovieKey = -1;
        for (int inPoint : {3, 20}) {
            Param(30, static_cast<float>(inPoint));
            for (int i = 0; i < 5; ++i) Frame();
            EXPECT_EQ(static_cast<uint32_t>(GetGLMovie(0)->pixelFormat), yuv ? kPixelFormat2vuy : kPixelFormatARGB32);
            seen[yuv ? 1 : 0][inPoint] = Read(32, 24);
        }
    }
    for (int inPoint : {3, 20}) {
        const auto& a = seen[0][inPoint];
        const auto& b = seen[1][inPoint];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[static_cast<size_t>(c)], b[static_cast<size_t>(c)], 8) << inPoint;
        int d = 0;
        EXPECT_EQ(orvtest::NearestFrame(b[0], b[1], b[2], 30, &d), inPoint);
    }
}

// An uncompressed Y U Y V movie: with YUV movies on (and forced) its image keeps that byte order
// and goes up as such; the colours on the output are the frames' own, as with YUV movies off.
TEST_F(MovieLayerGl, YuvsMovieKeepsItsByteOrderAndItsColours) {
    orvtest::MovieSpec spec;
    spec.codec = "yuvs";
    LoadMovie(spec);
    Param(16, 0);
    for (int yuv : {0, 1, 2}) {
        SCOPED_TRACE(yuv);
        orvtest::SetYUVMovies(static_cast<int16_t>(yuv));
        GetGLMovie(0)->loadedMovieKey = -1;
        for (int inPoint : {3, 20}) {
            Param(30, static_cast<float>(inPoint));
            for (int i = 0; i < 5; ++i) Frame();
            ASSERT_EQ(GetGLMovie(0)->codecType, platform::FourCC("yuvs"));
            const ORV_IMAGE_BUFFER* img = GetGLMovie(0)->imageBuffer;
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(static_cast<uint32_t>(GetGLMovie(0)->pixelFormat), yuv ? kPixelFormatYuvs : kPixelFormatARGB32);
            EXPECT_EQ(img->pixelFormat, yuv ? kPixelFormatYuvs : kPixelFormatARGB32);
            if (yuv) {
                // Luma first: the frame's luma (video range) at the even bytes.
                const orvtest::Rgb c = orvtest::FrameColour(inPoint);
                const int luma = 16 + (66 * c.r + 129 * c.g + 25 * c.b + 128) / 256;
                EXPECT_NEAR(img->pixels[img->rowBytes * 10 + 20], luma, 4);
            }
            auto px = Read(32, 24);
            int d = 0;
            EXPECT_EQ(orvtest::NearestFrame(px[0], px[1], px[2], 30, &d), inPoint);
            EXPECT_LE(d, 12);
        }
    }
}

// Changing the file reopens the movie; writing the same library and file again does not; a live
// input (library 255) shows the placeholder, and coming back reopens the movie.
TEST_F(MovieLayerGl, FileChangesAndLiveInput) {
    orvtest::MovieSpec spec;
    LoadMovie(spec);
    spec.colourOffset = 7;
    const auto second = dir.path() / "second.mov";
    ASSERT_TRUE(orvtest::MakeTestMovie(second, spec));
    orvtest::FileInLibrary(1, 2, second, "clip");
    Param(16, 0);
    Param(30, 0);
    for (int i = 0; i < 4; ++i) Frame();
    const ORV_MOVIE* first = GetGLMovie(0)->movie;
    ASSERT_NE(first, nullptr);
    Param(29, 1);  // the same again
    Frame();
    EXPECT_EQ(GetGLMovie(0)->movie, first);
    Param(29, 2);
    for (int i = 0; i < 4; ++i) Frame();
    int d = 0;
    EXPECT_EQ(CentreFrame(&d), 7);  // frame 0 of the second movie
    EXPECT_EQ(GetGLMovie(0)->loadedMovieKey.load(), (1 << 16) | 2);
    Param(28, 255);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(GetGLMovie(0)->textureLoadState.load(), kBlack);
    auto px = Read(32, 24);
    EXPECT_LE(px[0] + px[1] + px[2], 3);
    Param(28, 1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(CentreFrame(&d), 7);
}

// Pictures that cannot be decoded (the last five of an otherwise sound file are wiped) do not stop
// the layer: it shows the last picture it could over them, comes round to frame 0 again, and
// no upload is left pending for the render task to wait on.
TEST_F(MovieLayerGl, UndecodableFramesDoNotStopTheLayer) {
    orvtest::MovieSpec spec;
    LoadMovie(spec);
    {
        const std::string path = orvtest::LibraryFilePath(1, 1);
        std::string bytes = orvtest::ReadFile(path);
        MOVIE_FILE_SOURCE src;
        src.SetMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        MOVIE_SAMPLE_TABLES t;
        ASSERT_TRUE(LoadMovieSampleTables(src, &t, nullptr));
        std::string wiped = bytes;
        for (uint32_t k = 25; k < 30; ++k) {
            uint64_t offset = 0;
            uint32_t size = 0;
            ASSERT_TRUE(GetMovieSampleOffset(t, k, &offset, &size));
            std::fill_n(wiped.begin() + static_cast<std::ptrdiff_t>(offset), size, '\0');
        }
        orvtest::WriteFile(path, wiped);
    }
    Param(16, 2);  // "PLLoopFW"
    std::vector<int> shown;
    for (int i = 0; i < 40; ++i) {
        Frame();
        int d = 0;
        shown.push_back(CentreFrame(&d));
    }
    ASSERT_EQ(GetGLMovie(0)->frameCount.load(), 30);
    bool reached24 = false, cameRound = false;
    for (size_t i = 4; i < shown.size(); ++i) {
        EXPECT_LT(shown[i], 25) << "render frame " << i;
        if (shown[i] == 24) reached24 = true;
        if (reached24 && shown[i] == 3 && shown[i - 1] == 2) cameRound = true;
    }
    EXPECT_TRUE(reached24);
    EXPECT_TRUE(cameRound) << "the layer plays on after the damaged frames";
    const int32_t state = GetGLMovie(0)->textureLoadState.load();
    EXPECT_FALSE(state == kA_LOADING || state == kB_LOADING || state == kC_LOADING) << loadState_s[static_cast<size_t>(state)];
    EXPECT_FALSE(orvtest::StartupLogLinesWith("could not be decoded: 001 clip").empty());
}

// Bad files leave the layer black and the render frames keep coming.
TEST_F(MovieLayerGl, RefusedMovieShowsBlack) {
    orvtest::WriteFile(dir.path() / "bad.mov", "not a movie");
    orvtest::FileInLibrary(1, 2, dir.path() / "bad.mov", "clip");
    Param(28, 1);
    Param(29, 2);
    Param(7, 1.0f);
    Param(5, 1.0f);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(GetGLMovie(0)->movie, nullptr);
    EXPECT_EQ(GetGLMovie(0)->textureLoadState.load(), kBlack);
    auto px = Read(32, 24);
    EXPECT_LE(px[0] + px[1] + px[2], 3);
}

}  // namespace
