#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "app/wiring.h"
#include "core/logs.h"
#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "engine/movie_direct_reader.h"
#include "engine/movie_open.h"
#include "engine/seams.h"
#include "engine/texture_load.h"
#include "liveinput/render_timers.h"
#include "support/test_movies.h"
#include "support/startup_log.h"

namespace {

using namespace orv;

bool LogHas(const std::string& text) { return !orvtest::StartupLogLinesWith(text.c_str()).empty(); }

class MovieOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        orvtest::UseTestMediaLibrary();
    }
    void TearDown() override {
        for (int i = 0; i < 4; ++i) DisposeLayerMovie(GetGLMovie(i));
        orvtest::LeaveTestMediaLibrary();
    }
    // Makes a movie, files it as library 1, file `file` under `name`.
    void Make(int file, const orvtest::MovieSpec& spec, const std::string& name) {
        const auto path = dir.path() / (std::to_string(file) + ".mov");
        std::string log;
        ASSERT_TRUE(orvtest::MakeTestMovie(path, spec, &log)) << log;
        orvtest::FileInLibrary(1, file, path.string(), name);
    }
    // Decodes frame k of layer 0 into its image and gives the centre colour's nearest frame.
    int DrawAndName(int k, int frames = 40) {
        EXPECT_TRUE(DrawMovieFrameNow(0, k));
        const ORV_IMAGE_BUFFER* img = GetGLMovie(0)->imageBuffer;
        const uint8_t* p = img->pixels + (img->height / 2) * img->rowBytes + (img->width / 2) * 4;
        int d = 0;
        const int f = orvtest::NearestFrame(p[2], p[1], p[0], frames, &d);
        EXPECT_LE(d, 12);
        return f;
    }
    orvtest::TempDir dir;
};

TEST(MovieNameTags, SizeAndAspectTags) {
    struct Case {
        const char* name;
        bool read;
        int w, h;
    };
    for (const Case& c : {Case{"001 Clip [SIZE 1024x768].mov", true, 1024, 768}, Case{"clip [size640x480]", true, 640, 480},
                          Case{"clip [SIZE5x5]", false, 0, 0}, Case{"clip [SIZE3000x480]", false, 0, 0},
                          Case{"clip [SIZE10x2048]", true, 10, 2048}, Case{"clip [SIZE 800]", false, 0, 0},
                          Case{"clip", false, 0, 0}}) {
        int w = 0, h = 0;
        EXPECT_EQ(ReadMovieSizeTag(c.name, &w, &h), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(w, c.w) << c.name;
            EXPECT_EQ(h, c.h) << c.name;
        }
    }
    float a = 0;
    EXPECT_TRUE(ReadMovieAspectTag("x [asp=1.5]", &a));
    EXPECT_FLOAT_EQ(a, 1.5f);
    EXPECT_FALSE(ReadMovieAspectTag("x [ASP=]", &a));
}

TEST(MovieNameTags, SizeAcceptRule) {
    struct Case {
        int w, h;
        bool ok;
    };
    for (const Case& c : {Case{4096, 2160, true}, Case{4480, 2600, true}, Case{5000, 2400, false}, Case{6000, 1000, true},
                          Case{16384, 720, false}, Case{16384, 16, true}, Case{0, 10, false}})
        EXPECT_EQ(IsMovieSizeAccepted(c.w, c.h), c.ok) << c.w << "x" << c.h;
}

TEST(MovieNameTags, PixelFormatByCodec) {
    auto code = [](const char* t) {
        return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(t[3]));
    };
    for (const char* yuv : {"avc1", "jpeg", "apcn", "dvc ", "2vuy", "yuvs"})
        EXPECT_EQ(PixelFormatForCodec(code(yuv)), kPixelFormat2vuy) << yuv;
    EXPECT_EQ(PixelFormatForCodec(platform::FourCC("png ")), kPixelFormatARGB32);
    EXPECT_EQ(PixelFormatForCodec(platform::FourCC("ap4h")), kPixelFormatARGB32);
}

// Constant and variable frame rates give the time of every frame; the table is 64-bit.
TEST_F(MovieOpenTest, FrameTimeTables) {
    orvtest::MovieSpec cfr;
    Make(1, cfr, "cfr");
    orvtest::MovieSpec vfr;
    vfr.variableRate = true;
    Make(2, vfr, "vfr");
    ONEGLMOVIE* m = GetGLMovie(0);
    ASSERT_TRUE(GetMovieOrvIII(m, 1, 1, 0));
    EXPECT_EQ(m->frameCount.load(), 30);
    EXPECT_EQ(m->frameDuration, 1);
    EXPECT_EQ(m->movieTime.scale, 30);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(m->frameTimes[k], k);
    EXPECT_EQ(DrawAndName(17), 17);
    ASSERT_TRUE(GetMovieOrvIII(m, 1, 2, 0));
    EXPECT_EQ(m->frameCount.load(), 30);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(m->frameTimes[k], k < 10 ? 2 * k : k + 10) << k;
    static_assert(sizeof(*m->frameTimes) == 8);
    EXPECT_EQ(DrawAndName(9), 9);
    EXPECT_EQ(DrawAndName(10), 10);
    EXPECT_EQ(DrawAndName(29), 29);
}

// The layer's movie decodes ahead of the frame asked for. Whatever the order of the requests
// (forward, steps over frames, the same frame again, jumps back and far ahead, the wrap to frame
// 0, a time that is no frame's own), each gives the frame asked for; in both pixel layouts, at a
// variable frame rate.
TEST_F(MovieOpenTest, FramesAheadFollowAnyOrderOfRequests) {
    for (const char* codec : {"h264", "mjpeg"}) {
        for (int32_t yuv : {0, 2}) {
            SCOPED_TRACE(std::string(codec) + (yuv ? " yuv" : " bgra"));
            orvtest::SetYUVMovies(static_cast<int16_t>(yuv));
            orvtest::MovieSpec spec;
            spec.codec = codec;
            spec.frames = 40;
            spec.variableRate = true;  // frames 0..9 last two ticks: there are times between frames
            Make(1, spec, codec);
            ONEGLMOVIE* m = GetGLMovie(0);
            ASSERT_TRUE(GetMovieOrvIII(m, 1, 1, 0));
            const ORV_IMAGE_BUFFER* img = m->imageBuffer;
            auto centre = [&] {
                const uint8_t* p = img->pixels + (img->height / 2) * img->rowBytes + (img->width / 2) * (yuv ? 2 : 4);
                if (!yuv) return orvtest::NearestFrame(p[2], p[1], p[0], 40);
                const int u = p[0] - 128, y = (p[1] - 16) * 298, v = p[2] - 128;
                return orvtest::NearestFrame((y + 409 * v + 128) >> 8, (y - 100 * u - 208 * v + 128) >> 8,
                                             (y + 516 * u + 128) >> 8, 40);
            };
            for (int k : {0, 0, 1, 2, 3, 5, 8, 8, 9, 30, 29, 39, 0, 1, 20, 13, 14, 38, 39, 0}) {
                ASSERT_TRUE(DrawMovieFrameNow(0, k)) << "frame " << k;
                EXPECT_EQ(centre(), k);
            }
            // A time between two frames' times shows the frame before it.
            m->movie->requestedTime = m->frameTimes[6] + 1;
            m->movie->requestedIndex = -1;
            m->movie->drawPending = true;
            ASSERT_GT(m->frameTimes[7], m->frameTimes[6] + 1);
            ASSERT_TRUE(OrvMovieTaskForLayer(0));
            EXPECT_EQ(centre(), 6);
            // Closing the movie gives the image its own memory back.
            DisposeLayerMovie(m);
            EXPECT_EQ(img->pixels, GetLayerImageBuffer(0)->pixels);
        }
    }
}

TEST_F(MovieOpenTest, TracksTimecodeAndTwoVideoStreams) {
    orvtest::MovieSpec tc;
    tc.timecode = true;
    tc.audio = true;
    Make(1, tc, "tc");
    orvtest::MovieSpec two;
    two.secondVideo = true;
    Make(2, two, "two");
    ONEGLMOVIE* m = GetGLMovie(0);
    // The program's wiring: the audio timecode reader hears of the timecode movie.
    WireProgram(WiringOptions{.startWindowToolkit = false});
    ASSERT_TRUE(GetMovieOrvIII(m, 1, 1, 0));
    EXPECT_EQ(m->hasTimecode, 1);
    EXPECT_EQ(m->startTimecode[0], 1);
    EXPECT_EQ(m->startTimecode[1], 0);
    EXPECT_EQ(m->soundTrackCount, 1);
    EXPECT_EQ(m->mediaType, platform::FourCC("vide"));
    // The last video track is the one played: its frame k has colour k + 7.
    ASSERT_TRUE(GetMovieOrvIII(m, 1, 2, 0));
    EXPECT_EQ(m->hasTimecode, 0);
    EXPECT_EQ(m->movie->videoTrack, 1);
    EXPECT_EQ(DrawAndName(0), 7);
    EXPECT_EQ(DrawAndName(5), 12);
    ResetAllSeams();
}

TEST_F(MovieOpenTest, PixelFormatFollowsTheYuvSettingAndFrameCount) {
    orvtest::MovieSpec mj;
    Make(1, mj, "mjpeg");
    orvtest::MovieSpec png;
    png.codec = "png";
    png.frames = 3;
    Make(2, png, "png");
    orvtest::MovieSpec still;
    still.frames = 1;
    Make(3, still, "still");
    orvtest::MovieSpec yuvs;  // stored as Y U Y V: kept so wherever a YUV image is chosen
    yuvs.codec = "yuvs";
    Make(4, yuvs, "yuvs");
    struct Case {
        int yuv, file;
        uint32_t format;
    };
    for (const Case& c : {Case{0, 1, kPixelFormatARGB32}, Case{1, 1, kPixelFormat2vuy}, Case{1, 2, kPixelFormatARGB32},
                          Case{1, 3, kPixelFormatARGB32}, Case{2, 2, kPixelFormat2vuy}, Case{2, 3, kPixelFormat2vuy},
                          Case{0, 4, kPixelFormatARGB32}, Case{1, 4, kPixelFormatYuvs}, Case{2, 4, kPixelFormatYuvs}}) {
        orvtest::SetYUVMovies(static_cast<int16_t>(c.yuv));
        ONEGLMOVIE* m = GetGLMovie(0);
        ASSERT_TRUE(GetMovieOrvIII(m, 1, static_cast<int16_t>(c.file), 0));
        EXPECT_EQ(static_cast<uint32_t>(m->pixelFormat), c.format) << "setting " << c.yuv << " file " << c.file;
        EXPECT_EQ(m->imageBuffer->pixelFormat, c.format);
        EXPECT_EQ(m->imageBuffer->rowBytes, c.format == kPixelFormatARGB32 ? 256 : 128);
    }
}

// The movies task by the engine's type: "nil" serves every open movie, "forwards" and
// "palindrome" go layer by layer in their direction past the direct reader's layers, and a type
// the settings do not know serves none. The order shows in the layers' frame uploads.
TEST_F(MovieOpenTest, MoviesTaskTypes) {
    orvtest::MovieSpec spec;
    spec.frames = 10;
    Make(1, spec, "clip");
    SetMaxOrvLayers(2, 3);
    for (int16_t i = 0; i < 3; ++i) ASSERT_TRUE(GetMovieOrvIII(GetGLMovie(i), 1, 1, i));
    // The program's render timers, on a clock that counts its readings: the layers' upload
    // timers that started, in the order of their start stamps.
    WireProgram(WiringOptions{.startWindowToolkit = false});
    static uint64_t ticks = 0;
    SetRenderTimerClock([]() -> uint64_t { return ++ticks; });
    auto uploadOrder = [] {
        std::vector<std::pair<uint64_t, int>> started;
        for (int layer = 0; layer < kMaxLayers; ++layer)
            if (const ONE_GL_TIMER* t = GetRenderTimer(static_cast<int16_t>(kTimerFrameUpload + layer)); t && t->started)
                started.emplace_back(t->startStamp, layer);
        std::sort(started.begin(), started.end());
        std::vector<int> order;
        for (const auto& s : started) order.push_back(s.second);
        return order;
    };
    struct Case {
        int32_t type;
        std::vector<int> order;
    };
    for (const Case& c : {Case{0, {0, 1, 2}}, Case{1, {0, 2}}, Case{2, {2, 0}}, Case{3, {}}, Case{-1, {}}}) {
        SCOPED_TRACE(c.type);
        for (int i = 0; i < 3; ++i) {
            ONEGLMOVIE* m = GetGLMovie(i);
            m->needsTextureSetUp = 0;
            m->directFrameLoading = i == 1 ? 1 : 0;  // layer 1 as the direct reader's
            ASSERT_TRUE(SeekLayerMovie(i, 4, m->frameTimes[4]));
        }
        SetMoviesTaskType(c.type);
        ResetRenderTimers();
        orvaneIIITimerMoviesTask();
        EXPECT_EQ(uploadOrder(), c.order);
        // With no task the frames stay asked for; the next good type serves them.
        EXPECT_EQ(GetGLMovie(0)->movie->drawPending, c.order.empty());
    }
    EXPECT_TRUE(LogHas("movies task type -1 unknown"));
    SetMoviesTaskType(0);
    SetRenderTimerClock(nullptr);
    ResetRenderTimers();
    ResetAllSeams();
    for (int i = 0; i < 3; ++i) GetGLMovie(i)->directFrameLoading = 0;
}

TEST_F(MovieOpenTest, SizeTagResamples) {
    orvtest::MovieSpec s;
    s.frames = 3;
    Make(1, s, "clip [size 32x20].mov");
    Make(2, s, "clip [SIZE5x5].mov");
    ONEGLMOVIE* m = GetGLMovie(0);
    ASSERT_TRUE(GetMovieOrvIII(m, 1, 1, 0));
    EXPECT_EQ(m->movieWidth, 32);
    EXPECT_EQ(m->movieHeight, 20);
    EXPECT_EQ(m->movieBox.right, 32);
    EXPECT_EQ(m->imageBuffer->width, 32);
    EXPECT_EQ(DrawAndName(2), 2);
    ASSERT_TRUE(GetMovieOrvIII(m, 1, 2, 0));
    EXPECT_EQ(m->movieWidth, 64);
}

// "[ASP=a]" draws the picture at 640a x 480a from the image's top-left corner: smaller pictures
// leave black beside and below them, larger ones are cut; the image keeps the movie's size. The
// fixture's frames are four coloured quarters (red, green / blue, white), so where each quarter
// lands shows both the scale and the cut. The same holds in 4:2:2 YUV images and for frames that
// the direct file reader decodes.
TEST_F(MovieOpenTest, AspectTagPlacesThePictureInTheImage) {
    const auto raw = dir.path() / "quarters.rgb";
    {
        std::string frame(64 * 48 * 3, '\0');
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool right = x >= 32, low = y >= 24;
                const uint8_t rgb[4][3] = {{220, 40, 40}, {40, 220, 40}, {40, 40, 220}, {230, 230, 230}};
                const uint8_t* c = rgb[(low ? 2 : 0) + (right ? 1 : 0)];
                for (int k = 0; k < 3; ++k) frame[static_cast<size_t>((y * 64 + x) * 3 + k)] = static_cast<char>(c[k]);
            }
        orvtest::WriteFile(raw, frame + frame + frame);
    }
    const auto movie = dir.path() / "quarters.mov";
    std::string out;
    ASSERT_EQ(orvtest::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                                   "64x48", "-r", "30", "-i", raw.string(), "-c:v", "mjpeg", "-q:v", "2", movie.string()},
                                  60, &out),
              0)
        << out;
    // The colour at an image pixel (row 0 at the top): r, g, b, w, k (black) or '?'.
    auto colourAt = [](const ORV_IMAGE_BUFFER* img, int x, int y) {
        const uint8_t* row = img->pixels + static_cast<size_t>(y) * static_cast<size_t>(img->rowBytes);
        int r, g, b;
        if (img->pixelFormat == kPixelFormat2vuy) {
            const int pair = (x & ~1) * 2;
            const int u = row[pair] - 128, v = row[pair + 2] - 128, l = (row[x * 2 + 1] - 16) * 298;
            r = (l + 409 * v) >> 8;
            g = (l - 100 * u - 208 * v) >> 8;
            b = (l + 516 * u) >> 8;
        } else {
            b = row[x * 4];
            g = row[x * 4 + 1];
            r = row[x * 4 + 2];
        }
        const bool R = r > 128, G = g > 128, B = b > 128;
        if (R && G && B) return 'w';
        if (R && !G && !B) return 'r';
        if (!R && G && !B) return 'g';
        if (!R && !G && B) return 'b';
        if (r < 24 && g < 24 && b < 24) return 'k';
        return '?';
    };
    struct Probe {
        int x, y;
        char colour;
    };
    struct Case {
        const char* name;
        bool yuv, direct;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        // 32 x 24: the whole picture at half size, black around it.
        {"clip [ASP=0.05].mov", false, false, {{8, 6, 'r'}, {24, 6, 'g'}, {8, 18, 'b'}, {24, 18, 'w'}, {48, 12, 'k'}, {16, 36, 'k'}, {60, 44, 'k'}}},
        {"clip [ASP=0.05].mov", true, false, {{8, 6, 'r'}, {24, 6, 'g'}, {8, 18, 'b'}, {24, 18, 'w'}, {48, 12, 'k'}, {16, 36, 'k'}}},
        {"clip [ASP=0.05].mov", false, true, {{8, 6, 'r'}, {24, 18, 'w'}, {48, 12, 'k'}, {16, 36, 'k'}}},
        // 64 x 48: the image exactly.
        {"clip [asp=0.1].mov", false, false, {{16, 12, 'r'}, {48, 12, 'g'}, {16, 36, 'b'}, {48, 36, 'w'}}},
        // 128 x 96: only the red quarter falls inside the image.
        {"clip [ASP=0.2].mov", false, false, {{4, 4, 'r'}, {60, 4, 'r'}, {4, 44, 'r'}, {60, 44, 'r'}}},
        // 96 x 72: the image shows the top-left 43 x 32 of the picture, one and a half times as large.
        {"clip [ASP=0.15].mov", false, false, {{20, 20, 'r'}, {58, 20, 'g'}, {20, 42, 'b'}, {58, 42, 'w'}}},
        // No area at all: nothing of the picture.
        {"clip [ASP=0].mov", false, false, {{32, 24, 'k'}, {2, 2, 'k'}}},
        {"clip [ASP=-1].mov", false, false, {{32, 24, 'k'}}},
        // Not a number: the tag is ignored (and said so).
        {"clip [ASP=nan].mov", false, false, {{16, 12, 'r'}, {48, 36, 'w'}}},
        // With a size tag the image is 32 x 24 and the 64 x 48 picture is cut to its red quarter.
        {"clip [SIZE32x24] [ASP=0.1].mov", false, false, {{4, 4, 'r'}, {28, 20, 'r'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.yuv ? " yuv" : "") + (c.direct ? " direct" : ""));
        orvtest::FileInLibrary(1, 1, movie.string(), c.name);
        orvtest::SetYUVMovies(static_cast<int16_t>(c.yuv ? 2 : 0));
        if (c.direct) {
            SetDirectFrameLoading(2);
            SetDirectFrameLoadingFrames(2);
        }
        ONEGLMOVIE* m = GetGLMovie(0);
        ASSERT_TRUE(GetMovieOrvIII(m, 1, 1, 0));
        const ORV_IMAGE_BUFFER* img = m->imageBuffer;
        ASSERT_NE(img, nullptr);
        std::memset(img->pixels, 0x77, static_cast<size_t>(img->rowBytes) * static_cast<size_t>(img->height));
        if (c.direct) {
            ASSERT_EQ(m->directFrameLoading, 1);
            m->parameters[37].value = 1.0f;
            DodgyMoviesTask();
            SetDirectFrameLoadingFrames(0);
            ResetDirectMovies();
            SetDirectFrameLoading(0);
        } else {
            ASSERT_TRUE(DrawMovieFrameNow(0, 1));
        }
        EXPECT_EQ(img->pixelFormat, c.yuv ? kPixelFormat2vuy : kPixelFormatARGB32);
        for (const Probe& p : c.probes) EXPECT_EQ(colourAt(img, p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
    }
    EXPECT_TRUE(LogHas("Movie aspect tag ignored (not a number): 001 clip [ASP=nan].mov"));
    // The layer keeps the movie's own size whatever the tag.
    orvtest::FileInLibrary(1, 1, movie.string(), "clip [ASP=3].mov");
    ONEGLMOVIE* m = GetGLMovie(0);
    ASSERT_TRUE(GetMovieOrvIII(m, 1, 1, 0));
    EXPECT_EQ(m->movieWidth, 64);
    EXPECT_EQ(m->movieHeight, 48);
    EXPECT_EQ(m->movieBox.right, 64);
    EXPECT_EQ(m->movieBox.bottom, 48);
    EXPECT_EQ(m->movie->drawWidth, 1920);
    EXPECT_EQ(m->movie->drawHeight, 1440);
}

TEST_F(MovieOpenTest, BadMoviesAreRefusedAndTheLayerKeepsNoMovie) {
    orvtest::MovieSpec good;
    Make(1, good, "good");
    const std::string bytes = orvtest::ReadFile(orvtest::LibraryFilePath(1, 1));
    // Truncated.
    orvtest::WriteFile(dir.path() / "t.mov", bytes.substr(0, bytes.size() / 2));
    orvtest::FileInLibrary(1, 2, (dir.path() / "t.mov").string(), "truncated");
    // Unknown codec: the sample description names a codec nobody decodes.
    std::string unknown = bytes;
    const size_t at = unknown.find("jpeg");
    ASSERT_NE(at, std::string::npos);
    std::memcpy(&unknown[at], "zzzz", 4);
    orvtest::WriteFile(dir.path() / "u.mov", unknown);
    orvtest::FileInLibrary(1, 3, (dir.path() / "u.mov").string(), "unknown");
    // Sound only.
    std::string out;
    ASSERT_EQ(orvtest::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=8000",
                                   "-t", "0.5", "-c:a", "pcm_s16le", (dir.path() / "a.mov").string()},
                                  60, &out),
              0)
        << out;
    orvtest::FileInLibrary(1, 4, (dir.path() / "a.mov").string(), "sound only");
    // A frame 16k wide.
    orvtest::MovieSpec wide;
    wide.frames = 1;
    wide.width = 16384;
    wide.height = 720;
    Make(5, wide, "wide");
    // A movie written with no frames at all.
    ASSERT_EQ(orvtest::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48",
                                   "-frames:v", "0", "-c:v", "mjpeg", (dir.path() / "z.mov").string()},
                                  60, &out),
              0)
        << out;
    orvtest::FileInLibrary(1, 8, (dir.path() / "z.mov").string(), "zero frames");
    // The movie atom first, and the file cut short inside the pictures after it.
    ASSERT_EQ(orvtest::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", orvtest::LibraryFilePath(1, 1), "-c", "copy",
                                   "-movflags", "+faststart", (dir.path() / "f.mov").string()},
                                  60, &out),
              0)
        << out;
    const std::string fast = orvtest::ReadFile(dir.path() / "f.mov");
    orvtest::WriteFile(dir.path() / "fc.mov", fast.substr(0, fast.size() * 3 / 5));
    orvtest::FileInLibrary(1, 9, (dir.path() / "fc.mov").string(), "cut short");
    // Atom sizes past the end of the file and past their container.
    auto setSize = [](std::string s, const char* type, uint32_t size) {
        const size_t at = s.find(type) - 4;
        for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
        return s;
    };
    orvtest::WriteFile(dir.path() / "m1.mov", setSize(bytes, "moov", 0x7FFFFFF0));
    orvtest::FileInLibrary(1, 10, (dir.path() / "m1.mov").string(), "movie atom too large");
    orvtest::WriteFile(dir.path() / "m2.mov", setSize(bytes, "trak", 0x7FFFFFF0));
    orvtest::FileInLibrary(1, 11, (dir.path() / "m2.mov").string(), "track atom too large");
    orvtest::WriteFile(dir.path() / "m3.mov", setSize(fast, "mdat", 0x7FFFFFF0));
    orvtest::FileInLibrary(1, 12, (dir.path() / "m3.mov").string(), "picture data too large");
    // Not a movie, and a library entry without a file.
    orvtest::WriteFile(dir.path() / "x.mov", "not a movie");
    orvtest::FileInLibrary(1, 6, (dir.path() / "x.mov").string(), "text");
    struct Case {
        int file;
        const char* log;
        const char* log2 = "";
    };
    for (const Case& c : {Case{2, "truncated"}, Case{3, "unknown codec 'zzzz'"}, Case{4, "no video track"},
                          Case{5, "frame too large 16384x720"}, Case{6, "text"}, Case{7, ""}, Case{8, "zero frames"},
                          Case{9, "runs past the end of the file): 009 cut short"},
                          Case{10, "runs past the end of the file): 010 movie atom too large", "atom 'moov' at "},
                          Case{11, "runs past its container 'moov'): 011 track atom too large", "atom 'trak' at "},
                          Case{12, "runs past the end of the file): 012 picture data too large", "atom 'mdat' at "}}) {
        SCOPED_TRACE(c.file);
        ONEGLMOVIE* m = GetGLMovie(0);
        ASSERT_TRUE(GetMovieOrvIII(m, 1, 1, 0));
        EXPECT_FALSE(GetMovieOrvIII(m, 1, static_cast<int16_t>(c.file), 0));
        EXPECT_EQ(m->movie, nullptr);
        EXPECT_EQ(m->frameCount.load(), 0);
        if (*c.log) {
            EXPECT_TRUE(LogHas(c.log)) << c.log;
        }
        if (*c.log2) {
            EXPECT_TRUE(LogHas(c.log2)) << c.log2;
        }
    }
}

TEST_F(MovieOpenTest, DirectReadingServesTheLayerWhenSwitchedOn) {
    orvtest::MovieSpec s;
    Make(1, s, "m");
    SetDirectFrameLoading(4);
    SetDirectFrameLoadingFrames(4);
    ONEGLMOVIE* m = GetGLMovie(0);
    ASSERT_TRUE(GetMovieOrvIII(m, 1, 1, 0));
    EXPECT_EQ(m->directFrameLoading, 1);
    m->parameters[37].value = 21.0f;
    DodgyMoviesTask();
    const uint8_t* p = m->imageBuffer->pixels + 24 * m->imageBuffer->rowBytes + 32 * 4;
    EXPECT_EQ(orvtest::NearestFrame(p[2], p[1], p[0], 30), 21);
    SetDirectFrameLoadingFrames(0);
    ResetDirectMovies();
}

}  // namespace
