// The eleven drawers in an offscreen 256 x 256 context: pixels read back, and GL feedback for
// the exact geometry of lines and strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "plugins/soundscope/soundscope.h"
#include "support/headless_gl.h"

namespace {

using namespace soundscope;

constexpr int kSize = 256;

template <typename F>
void Feed(uint32_t frames, uint32_t channels, F f) {
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    for (uint32_t j = 0; j < frames; ++j)
        for (uint32_t c = 0; c < channels; ++c) data[j * channels + c] = f(j, c);
    VISUALFX_SOUND_BUFFER_LIST list{};
    list.count = 1;
    list.buffers[0] = {channels, static_cast<uint32_t>(data.size() * 4), data.data()};
    AdvancedSoundInput(&list);
}

// Deterministic wide-band noise in [-1, 1].
float Noise(uint64_t i) {
    uint64_t x = i * 6364136223846793005ull + 1442695040888963407ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return static_cast<float>(x % 20001) / 10000.0f - 1.0f;
}

void FillRing(uint32_t frames, uint32_t channels, float (*f)(uint64_t, uint32_t)) {
    static uint64_t at = 0;
    for (int i = 0; i < kRingSlots; ++i) {
        const uint64_t base = at;
        Feed(frames, channels, [&](uint32_t j, uint32_t c) { return f(base + j, c); });
        at += frames;
    }
}

struct Vertex {
    float x, y;
};
struct Primitive {
    GLenum kind;  // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_POINT_TOKEN
    std::vector<Vertex> v;
};

class SoundscopeGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSoundscopeForTest();
        InitialiseAdvancedSoundInput();
        ctx_ = orvtest::CurrentHeadlessGl(kSize, kSize);
        ASSERT_TRUE(ctx_);
        Clear();
    }
    void TearDown() override { ResetSoundscopeForTest(); }

    void Clear() {
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
    }

    static VISUALFX_PLUGIN_DRAW_BLOCK Block(int fx, float fx1, float fx2, uint32_t counter, float size = 1.0f) {
        VISUALFX_PLUGIN_DRAW_BLOCK b{};
        b.geometryFxId = static_cast<int16_t>(fx);
        b.fxParameters1to8[0] = fx1;
        b.fxParameters1to8[1] = fx2;
        b.layerFrameCounter = static_cast<int32_t>(counter);
        b.drawSize = b.drawAbsSize = size;
        b.drawAspectX = b.drawAspectY = 1;
        b.drawStrobeAlpha = 1;
        b.intensity = 1;
        return b;
    }
    void Draw(const VISUALFX_PLUGIN_DRAW_BLOCK& b) { DrawerForFX(b.geometryFxId)(&b); }

    std::vector<uint8_t> Pixels() const { return ctx_->ReadPixels(0, 0, kSize, kSize); }
    static const uint8_t* At(const std::vector<uint8_t>& p, int x, int y) { return &p[(static_cast<size_t>(y) * kSize + x) * 4]; }
    static bool Lit(const std::vector<uint8_t>& p, int x, int y) {
        const uint8_t* q = At(p, x, y);
        return q[0] > 40 || q[1] > 40 || q[2] > 40;
    }
    static int LitInColumns(const std::vector<uint8_t>& p, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Lit(p, x, y);
        return n;
    }

    // The primitives a draw call makes, in the layer's coordinates (the layer drawn at `size`).
    std::vector<Primitive> Feedback(const VISUALFX_PLUGIN_DRAW_BLOCK& b) {
        std::vector<GLfloat> buffer(1 << 22);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        Draw(b);
        const GLint n = glRenderMode(GL_RENDER);
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        std::vector<Primitive> out;
        const float scale = b.drawSize;
        auto vertex = [&](GLint& i) {
            const Vertex v{(buffer[i] / kSize * 2 - 1) / scale, (buffer[i + 1] / kSize * 2 - 1) / scale};
            i += 3;
            return v;
        };
        for (GLint i = 0; i < n;) {
            const GLenum token = static_cast<GLenum>(buffer[i++]);
            Primitive p{token, {}};
            if (token == GL_POLYGON_TOKEN) {
                const int count = static_cast<int>(buffer[i++]);
                for (int k = 0; k < count; ++k) p.v.push_back(vertex(i));
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                p.kind = GL_LINE_TOKEN;
                p.v.push_back(vertex(i));
                p.v.push_back(vertex(i));
            } else if (token == GL_POINT_TOKEN) {
                p.v.push_back(vertex(i));
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                ++i;
                continue;
            } else {
                ADD_FAILURE() << "feedback token " << token;
                break;
            }
            out.push_back(p);
        }
        return out;
    }

    std::unique_ptr<orv::platform::GlContext> ctx_;
};

float Loud(uint64_t j, uint32_t) { return Noise(j); }
float Silent(uint64_t, uint32_t) { return 0.0f; }

// The channel parameter: truncated toward zero, 0 to 7; anything else draws nothing.
TEST(SoundscopeChannel, FX1SelectsAChannelOrNothing) {
    const struct {
        float value;
        bool draws;
        int16_t channel;
    } cases[] = {{0.0f, true, 0},   {7.9f, true, 7},     {8.0f, false, 0}, {255.0f, false, 0},
                 {-1.0f, false, 0}, {-0.5f, false, 0},  {std::numeric_limits<float>::quiet_NaN(), false, 0},
                 {INFINITY, false, 0}, {3.5f, true, 3}};
    for (const auto& c : cases) {
        int16_t channel = -99;
        EXPECT_EQ(ChannelFromParameter(c.value, &channel), c.draws) << c.value;
        if (c.draws) {
            EXPECT_EQ(channel, c.channel) << c.value;
        }
    }
    EXPECT_FLOAT_EQ(ThicknessFromParameter(0), 0.01f);
    EXPECT_FLOAT_EQ(ThicknessFromParameter(1), 0.025625f);
    EXPECT_FLOAT_EQ(ThicknessFromParameter(1e6f), 255 * 0.015625f + 0.01f);
    EXPECT_FLOAT_EQ(ThicknessFromParameter(std::numeric_limits<float>::quiet_NaN()), 0.01f);
}

TEST(SoundscopeLevels, DecibelLevelOfABand) {
    const struct {
        float bandValue, level;
    } cases[] = {{15.5f, 1.0f}, {1000.0f, 1.0f}, {1.55f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {-3.0f, 0.0f},
                 {4.9015f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {INFINITY, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(DecibelBandLevel(c.bandValue), c.level, 1e-3) << c.bandValue;
}

TEST(SoundscopeUtilities, FastLogarithm) {
    const struct {
        float f;
        int floor;
        float approx;
    } cases[] = {{0.1f, -4, -3.4f}, {1.0f, 0, 0.0f}, {2.0f, 1, 1.0f}, {5.0f, 2, 2.25f}, {100.0f, 6, 6.5625f},
                 {0.0f, -127, -127.0f}, {-2.0f, -127, -127.0f}, {std::numeric_limits<float>::quiet_NaN(), -127, -127.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(floorOfLn2(c.f), c.floor) << c.f;
        EXPECT_NEAR(approxLn2(c.f), c.approx, 1e-6) << c.f;
    }
}

// The self-test prints its five lines once; the triangle normal is unit length, a degenerate
// triangle's stays zero.
TEST(SoundscopeUtilities, FastLogSelfTestAndNormals) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(testFastLog(), 0);
    EXPECT_EQ(testFastLog(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
    EXPECT_EQ(out.rfind("0.1:\u00a0\u00a0-4\u00a0\u00a0-3.4", 0), 0u) << out;
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    float n[3];
    calc3dNormal(triangle, n);
    EXPECT_FLOAT_EQ(std::fabs(n[2]), 1.0f);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    const float flat[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    calc3dNormal(flat, n);
    EXPECT_EQ(n[0] + n[1] + n[2], 0.0f);
}

// FX ids outside 220 to 230 and channels above 7 draw nothing; a layer without texture draws
// the textured effects without crashing.
TEST_F(SoundscopeGl, NothingDrawnOutsideTheTableOrTheChannels) {
    FillRing(512, 2, Loud);
    EXPECT_EQ(DrawerForFX(219), nullptr);
    EXPECT_EQ(DrawerForFX(231), nullptr);
    for (int fx = 220; fx <= 230; ++fx) {
        if (fx == 229) continue;  // reads no channel
        for (float fx1 : {8.0f, 255.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
            Clear();
            for (uint32_t counter = 1; counter < 4; ++counter) Draw(Block(fx, fx1, 1, counter));
            EXPECT_EQ(LitInColumns(Pixels(), 0, kSize, 0, kSize), 0) << fx << " FX 1 " << fx1;
        }
    }
    // A layer without texture (0 x 0) and absurd FX 2.
    for (int fx = 220; fx <= 230; ++fx) {
        Clear();
        VISUALFX_PLUGIN_DRAW_BLOCK b = Block(fx, 0, 1e6f, 5);
        Draw(b);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << fx;
    }
}

// Bands 0 and 31 carry no weight; after the sound stops bands fall to 0.9 of their value a frame
// and the FFT lines to half.
TEST_F(SoundscopeGl, BandsEdgesAndDecay) {
    FillRing(512, 1, Loud);
    for (uint32_t counter = 1; counter <= 40; ++counter) {
        Clear();
        Draw(Block(224, 0, 0, counter));
        Draw(Block(221, 0, 0, counter));
        Draw(Block(227, 0, 0, counter));
        Draw(Block(223, 0, 0, counter));
        Draw(Block(230, 0, 0, counter));
    }
    Clear();
    Draw(Block(224, 0, 0, 41));
    const auto p = Pixels();
    // Band b covers pixel columns 8b to 8b + 7; the bars stand on row 128.
    EXPECT_EQ(LitInColumns(p, 0, 8, 129, kSize), 0);
    EXPECT_EQ(LitInColumns(p, 248, kSize, 129, kSize), 0);
    EXPECT_GT(LitInColumns(p, 8 * 10, 8 * 10 + 8, 129, 200), 8 * 60);
    for (const float* values : {GetBandValues(), GetBlobValues(), GetVUBandLevels(), GetSineBandLevels()}) {
        EXPECT_EQ(values[0], 0.0f);
        EXPECT_EQ(values[31], 0.0f);
        EXPECT_GT(values[10], 0.0f);
    }
    EXPECT_NEAR(GetVUBandLevels()[10], 1.0f - std::pow(0.9f, 40.0f), 1e-3);

    // The sound stops.
    FillRing(512, 1, Silent);
    float bands[32], lines[kSpectrumBins];
    std::memcpy(bands, GetBandValues(), sizeof bands);
    std::memcpy(lines, GetFFTDampedOutputBuffer(0), sizeof lines);
    Draw(Block(224, 0, 0, 42));
    Draw(Block(221, 0, 0, 42));
    for (int b = 1; b < 31; ++b) EXPECT_NEAR(GetBandValues()[b], bands[b] * 0.9f, 1e-3f * bands[b]) << b;
    for (int i = 0; i < kSpectrumBins; i += 97)
        EXPECT_NEAR(GetFFTDampedOutputBuffer(0)[i], lines[i] * 0.5f, 1e-4f * lines[i] + 1e-6f) << i;
}

// Effects 227 and 228 show their slice of the layer's picture: with a 640 x 480 texture band 5
// takes columns 100 to 120, and a level of 0.25 rows 360 to 480.
TEST_F(SoundscopeGl, TexturedBarsShowTheirSliceOfThePicture) {
    // Texel (x, y) = (x / 4, y / 2, 0): the read-back colour says which texel was shown.
    std::vector<uint32_t> texels(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) texels[y * 640 + x] = 0xFF000000u | (static_cast<uint32_t>(x / 4) << 16) | (static_cast<uint32_t>(y / 2) << 8);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, 640, 480, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());

    FillRing(512, 2, Loud);
    for (uint32_t counter = 1; counter <= 120; ++counter) {
        VISUALFX_PLUGIN_DRAW_BLOCK b = Block(227, 0, 0, counter);
        b.textureWidth = 640;
        b.textureHeight = 480;
        Clear();
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
        Draw(b);
    }
    ASSERT_GT(GetVUBandLevels()[5], 0.99f);
    auto p = Pixels();
    // Band 5: pixel columns 40 to 47, texture columns 100 to 120 (red 25 to 30).
    for (int x = 40; x < 48; ++x) {
        const int red = At(p, x, 160)[0];
        EXPECT_GE(red, 25) << x;
        EXPECT_LE(red, 30) << x;
    }

    // 228 with a steady peak of 0.25: the bar reaches y = 0.25 (row 160) and shows rows 480 down
    // to 360 (green 240 down to 180).
    Feed(512, 2, [](uint32_t j, uint32_t) { return j == 7 ? 0.25f : -0.5f; });
    for (uint32_t counter = 200; counter <= 400; ++counter) {
        VISUALFX_PLUGIN_DRAW_BLOCK b = Block(228, 1, 0, counter);
        b.textureWidth = 640;
        b.textureHeight = 480;
        Clear();
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
        Draw(b);
    }
    EXPECT_NEAR(GetOneChannelLevels()[1], 0.25f, 1e-4);
    p = Pixels();
    EXPECT_TRUE(Lit(p, 128, 129));
    EXPECT_TRUE(Lit(p, 128, 158));
    EXPECT_FALSE(Lit(p, 128, 162));
    EXPECT_GE(At(p, 128, 129)[1], 236);
    EXPECT_LE(At(p, 128, 158)[1], 184);
    EXPECT_GE(At(p, 128, 158)[1], 178);
    glDeleteTextures(1, &tex);
}

// 229: one bar per input channel, at most eight; a purely negative signal gives level 0.
TEST_F(SoundscopeGl, AllChannelLevelBars) {
    const struct {
        uint32_t channels;
        float sample;
        int bars;
    } cases[] = {{2, 0.5f, 2}, {1, 0.5f, 1}, {10, 0.5f, 8}, {2, -0.5f, 0}};
    for (const auto& c : cases) {
        ResetSoundscopeForTest();
        InitialiseAdvancedSoundInput();
        const float sample = c.sample;
        // Every other channel silent, so that neighbouring bars are told apart.
        Feed(256, c.channels, [sample](uint32_t, uint32_t ch) { return ch % 2 == 0 ? sample : 0.0f; });
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
        for (uint32_t counter = 1; counter <= 100; ++counter) {
            VISUALFX_PLUGIN_DRAW_BLOCK b = Block(229, 200, 200, counter);
            b.textureWidth = 1;
            b.textureHeight = 1;
            Clear();
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
            Draw(b);
        }
        const auto p = Pixels();
        const int shown = c.bars == 0 ? static_cast<int>(c.channels) : c.bars;
        const int width = kSize / shown;
        for (int bar = 0; bar < shown; ++bar) {
            const bool loud = bar % 2 == 0 && c.sample > 0;
            const int lit = LitInColumns(p, bar * width + 1, (bar + 1) * width - 1, 130, 190);
            if (loud)
                EXPECT_EQ(lit, (width - 2) * 60) << c.channels << " channels, bar " << bar;
            else
                EXPECT_EQ(lit, 0) << c.channels << " channels, bar " << bar;
        }
        EXPECT_EQ(LitInColumns(p, 0, kSize, 194, kSize), 0) << c.channels;
    }
}

// Layers showing 223 share one set of blobs whatever channel each shows: a layer of a silent
// channel takes the loud channel's blobs down by a tenth.
float LoudLeftSilentRight(uint64_t j, uint32_t c) { return c == 0 ? Noise(j) : 0.0f; }
TEST_F(SoundscopeGl, BlobLayersShareTheirBands) {
    FillRing(512, 2, LoudLeftSilentRight);
    for (uint32_t counter = 1; counter <= 20; ++counter) Draw(Block(223, 0, 0, counter));
    const float loud = GetBlobValues()[10];
    ASSERT_GT(loud, 0.0f);
    Draw(Block(223, 1, 0, 21));
    EXPECT_NEAR(GetBlobValues()[10], loud * 0.9f, 1e-4f * loud);
}

// The envelope drawers no FX id selects: the envelope is a flat line list of 100 segments; mode 5
// draws both the band bars and the blobs, mode 6 the blobs alone; unknown modes nothing.
TEST_F(SoundscopeGl, EnvelopeDrawerModes) {
    FillRing(512, 2, Loud);
    std::vector<GLfloat> buffer(1 << 20);
    auto values = [&](float mode, uint32_t counter) {
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        VISUALFX_PLUGIN_DRAW_BLOCK b = Block(0, mode, 0, counter, 0.5f);
        EXPECT_EQ(DrawSoundEnvelope(&b), 1);
        return glRenderMode(GL_RENDER);
    };
    EXPECT_EQ(values(0, 1), 100 * 7);  // 100 lines: token and two 3-value vertices
    for (uint32_t counter = 2; counter < 30; ++counter) values(5, counter);
    EXPECT_GT(GetEnvelopeBandValues()[10], 0.0f);
    EXPECT_GT(GetEnvelopeBlobValues()[10], 0.0f);
    EXPECT_EQ(GetEnvelopeBandValues()[0], 0.0f);
    const float bands = GetEnvelopeBandValues()[10];
    values(6, 31);
    EXPECT_EQ(GetEnvelopeBandValues()[10], bands) << "mode 6 draws the blobs only";
    for (float mode : {2.0f, 8.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) EXPECT_EQ(values(mode, 40), 0) << mode;
    EXPECT_EQ(SetWhichTolvarSoundInputDevice(3), 0);
}

// 220: a 512-frame buffer makes 511 segments from x = -1 to -1 + 2 x 511 / 512; before any
// buffer nothing; a channel the input lacks is a flat line.
TEST_F(SoundscopeGl, WaveformSpansItsFrames) {
    EXPECT_TRUE(Feedback(Block(220, 0, 1, 1, 0.5f)).empty());
    Feed(512, 2, [](uint32_t j, uint32_t c) { return c == 0 ? 0.5f * std::sin(j * 0.05f) : std::numeric_limits<float>::quiet_NaN(); });
    for (int channel : {0, 1, 5}) {
        const auto prims = Feedback(Block(220, static_cast<float>(channel), 1, 2, 0.5f));
        ASSERT_FALSE(prims.empty()) << channel;
        float minX = 10, maxX = -10, maxAbsY = 0;
        for (const auto& p : prims)
            for (const auto& v : p.v) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                maxAbsY = std::max(maxAbsY, std::fabs(v.y));
            }
        const float halfWidth = (1 * 0.015625f + 0.01f) * 0.02f;
        EXPECT_NEAR(minX, -1.0f, halfWidth + 1e-3f) << channel;
        EXPECT_NEAR(maxX, -1.0f + 2.0f * 511 / 512, halfWidth + 1e-3f) << channel;
        if (channel == 0)
            EXPECT_NEAR(maxAbsY, 0.5f, 0.01f);
        else
            EXPECT_LE(maxAbsY, halfWidth + 1e-3f) << "a flat line for channel " << channel;
    }
}

// 225 and 226 on silence: a vertical line at x = 0 from -0.5 to 0.5, and a circle of radius 1.
// FX 2 = 0 draws a smooth line loop (lines), anything else a thick strip (triangles) of
// half-width (FX 2 x 0.015625 + 0.01) x 0.02.
TEST_F(SoundscopeGl, VectorscopeAndRoundSoundOnSilence) {
    EXPECT_TRUE(Feedback(Block(226, 0, 0, 1, 0.5f)).empty());
    Feed(441, 1, [](uint32_t, uint32_t) { return 0.0f; });
    {
        const auto prims = Feedback(Block(225, 0, 0, 1, 0.5f));
        ASSERT_FALSE(prims.empty());
        float minY = 10, maxY = -10;
        for (const auto& p : prims) {
            EXPECT_EQ(p.kind, static_cast<GLenum>(GL_LINE_TOKEN));
            for (const auto& v : p.v) {
                EXPECT_NEAR(v.x, 0.0f, 1e-4);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
        }
        EXPECT_NEAR(minY, -0.5f, 0.01f);
        EXPECT_NEAR(maxY, 0.5f, 0.01f);
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 1.0f);
        EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    }
    for (float fx2 : {0.0f, 1.0f}) {
        const auto prims = Feedback(Block(226, 0, fx2, 2, 0.5f));
        ASSERT_FALSE(prims.empty());
        const float halfWidth = fx2 == 0 ? 0.0f : (fx2 * 0.015625f + 0.01f) * 0.02f;
        for (const auto& p : prims) {
            EXPECT_EQ(p.kind, static_cast<GLenum>(fx2 == 0 ? GL_LINE_TOKEN : GL_POLYGON_TOKEN));
            for (const auto& v : p.v) {
                const float r = std::hypot(v.x, v.y);
                ASSERT_NEAR(r, 1.0f, halfWidth + 1e-3f) << fx2;
            }
        }
        if (fx2 != 0) {
            // Vertices lie both sides of the circle at exactly the half-width.
            float maxR = 0, minR = 10;
            for (const auto& p : prims)
                for (const auto& v : p.v) {
                    maxR = std::max(maxR, std::hypot(v.x, v.y));
                    minR = std::min(minR, std::hypot(v.x, v.y));
                }
            EXPECT_NEAR(maxR - 1.0f, halfWidth, 2e-5f);
            EXPECT_NEAR(1.0f - minR, halfWidth, 2e-5f);
        }
    }
}

// The thick vectorscope keeps 512 points, the thick round sound 1024: with 700 frames 512 and
// 700 points, with 1200 frames the round sound 1024. Counted as the strip's triangles: an open
// line of n points has n - 1 pieces, a closed one n; a strip of 4 vertices a piece.
TEST_F(SoundscopeGl, ThickLinesKeepAtMostTheirPointArrays) {
    const struct {
        uint32_t frames;
        int fx;
        uint32_t points;
        bool closed;
    } cases[] = {{700, 225, 512, false}, {700, 226, 700, true}, {1200, 226, 1024, true}, {100, 225, 100, false}};
    for (const auto& c : cases) {
        Feed(c.frames, 1, [](uint32_t j, uint32_t) { return 0.3f * Noise(j); });
        const auto prims = Feedback(Block(c.fx, 0, 3, 7, 0.3f));
        const uint32_t pieces = c.closed ? c.points : c.points - 1;
        EXPECT_EQ(prims.size(), 4 * pieces - 2) << c.fx << " with " << c.frames << " frames";
    }
}

TEST_F(SoundscopeGl, ClosedAndOpenThickLines) {
    const float square[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    auto strip = [&](uint32_t flags) {
        std::vector<GLfloat> buffer(4096);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        DrawThickLineFromPoints(flags, square, 3, 2, 1.0f);
        return glRenderMode(GL_RENDER);
    };
    const GLint closedValues = strip(1), openValues = strip(0);
    // Each triangle is 1 token + 1 count + 3 x 3 values.
    EXPECT_EQ(closedValues, (4 * 4 - 2) * 11);
    EXPECT_EQ(openValues, (4 * 3 - 2) * 11);
    EXPECT_EQ(strip(0 /* no points */) , openValues);
    std::vector<GLfloat> buffer(64);
    glFeedbackBuffer(64, GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    DrawThickLineFromPoints(1, nullptr, 3, 2, 1.0f);
    DrawThickLineFromPoints(1, square, 0, 2, 1.0f);
    DrawThickLineFromPoints(1, square, 3, 0, 1.0f);
    EXPECT_EQ(glRenderMode(GL_RENDER), 0);
}

// The view: position (0.5, 0) moves the drawing right by 0.5, unscaled.
TEST_F(SoundscopeGl, LayerPositionShiftsTheDrawing) {
    VISUALFX_PLUGIN_DRAW_BLOCK b = Block(220, 0, 0, 1);
    b.drawXPos = 0.5f;
    SetUpDefaultPerspectiveViewGeometry(&b);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const GLfloat expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
    EXPECT_EQ(GetTinyWhiteTextureID(), GetTinyWhiteTextureID());
    EXPECT_EQ(GetTinyWhiteTextureCreations(), 1u);
}

// 222: one column a frame counter, wrapping after 1024; cleared once when the layer rises from
// Intensity 0; non-finite spectrum values count as 0.
TEST_F(SoundscopeGl, WaterfallColumns) {
    FillRing(512, 1, Loud);
    VISUALFX_PLUGIN_DRAW_BLOCK b = Block(222, 0, 0, 1);
    b.intensity = 0;
    Draw(b);
    WATERFALL_CHART* chart = GetWaterfallChart(0);
    EXPECT_EQ(chart->clears, 0u);
    const struct {
        float intensity;
        uint32_t clears;
    } fades[] = {{0.5f, 1}, {0.7f, 1}, {0.3f, 1}, {1.0f, 1}, {0.0f, 1}, {0.0f, 1}, {0.2f, 2}};
    uint32_t counter = 2;
    for (const auto& f : fades) {
        b.intensity = f.intensity;
        b.layerFrameCounter = static_cast<int32_t>(counter++);
        Draw(b);
        EXPECT_EQ(chart->clears, f.clears) << f.intensity;
    }
    // The last clear put the column at 0 and wrote one.
    EXPECT_EQ(chart->column, 1);
    // Two layers with different counters add two columns; the same counter adds none.
    Draw(Block(222, 0, 0, 100));
    Draw(Block(222, 0.5f, 0, 101));
    Draw(Block(222, 0, 0, 101));
    EXPECT_EQ(chart->column, 3);
    for (uint32_t i = 0; i < 1024; ++i) Draw(Block(222, 0, 0, 200 + i));
    EXPECT_EQ(chart->column, 3);

    // A value of 12.8 in bin 100 is grey 128 in row 100 of the column written.
    std::vector<float> spectrum(kSpectrumBins, 0.0f);
    spectrum[100] = 12.8f;
    spectrum[101] = std::numeric_limits<float>::quiet_NaN();
    spectrum[102] = 1e9f;
    spectrum[103] = -5;
    chart->column = 1023;
    UpdateRowOfWaterfallChart(chart, spectrum.data(), 512);
    EXPECT_EQ(chart->column, 0);
    std::vector<uint32_t> image(1024 * 512);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, chart->textureID);
    glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.data());
    EXPECT_EQ(image[100 * 1024 + 1023], 0xFF808080u);
    EXPECT_EQ(image[101 * 1024 + 1023], 0xFF000000u);
    EXPECT_EQ(image[102 * 1024 + 1023], 0xFFFFFFFFu);
    EXPECT_EQ(image[103 * 1024 + 1023], 0xFF000000u);

    // Column 0: the older part fills the square; column 1023: the newer part does.
    for (int16_t column : {int16_t{0}, int16_t{1023}}) {
        chart->column = column;
        chart->lastFrameCounter = 5000;
        const auto prims = Feedback(Block(222, 0, 0, 5000, 1.0f));
        bool full = false;
        for (const auto& p : prims) {
            float minX = 10, maxX = -10;
            for (const auto& v : p.v) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
            }
            full = full || (std::fabs(minX + 0.5f) < 1e-3 && std::fabs(maxX - 0.5f) < 1e-3);
        }
        EXPECT_TRUE(full) << column;
    }
}

}  // namespace
