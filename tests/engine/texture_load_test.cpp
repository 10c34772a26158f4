#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "engine/movie_open.h"
#include "engine/texture_load.h"
#include "layers/layer_zero_output.h"
#include "liveinput/register.h"
#include "liveinput/video_input.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_screens.h"

namespace {

using namespace orv;

class TextureLoadStates : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        SetMaxOrvLayers(2, 1);
        m = GetGLMovie(0);
        m->textureA = 11;
        m->textureB = 12;
        m->textureC = 13;
        m->currentTexture = 0;
        m->waitedFrames = 0;
        m->stillLoadingCount = 0;
        m->playingWithAudio = 0;
    }
    void TearDown() override { SetMaxOrvLayers(2, 32); }
    ONEGLMOVIE* m = nullptr;
};

// The rotation at the start of each render frame, row by row. A frame still loading keeps the
// previous texture on screen and counts a waited frame.
TEST_F(TextureLoadStates, RotationTable) {
    struct Row {
        int32_t state;
        uint32_t shown;
        int32_t next;
        int32_t waited;
    };
    for (const Row& r : {Row{kA_LOADING, 13, kA_LOADING, 1}, Row{kA_LOADED, 11, kB_LOAD, 0}, Row{kB_LOADING, 11, kB_LOADING, 1},
                         Row{kB_LOADED, 12, kC_LOAD, 0}, Row{kC_LOADING, 12, kC_LOADING, 1}, Row{kC_LOADED, 13, kA_LOAD, 0},
                         Row{kA_LOAD, 99, kA_LOAD, 0}, Row{kB_LOCKEDUPLOAD, 99, kB_LOCKEDUPLOAD, 0},
                         Row{kD_LOADED, 99, kD_LOADED, 0}}) {
        SCOPED_TRACE(loadState_s[static_cast<size_t>(r.state)]);
        m->currentTexture = 99;
        m->waitedFrames = 0;
        m->textureLoadState = r.state;
        EXPECT_FALSE(TextureDoubleBufferFlags(1));
        EXPECT_EQ(m->currentTexture, r.shown);
        EXPECT_EQ(m->textureLoadState.load(), r.next);
        EXPECT_EQ(m->waitedFrames.load(), r.waited);
    }
}

TEST_F(TextureLoadStates, PendingUploadsAndThePreviousTexture) {
    for (int32_t s = 0; s < 18; ++s) {
        m->textureLoadState = s;
        EXPECT_EQ(TextureDoubleBufferFlags(3), s == kA_LOADING || s == kB_LOADING || s == kC_LOADING) << loadState_s[static_cast<size_t>(s)];
        EXPECT_FALSE(TextureDoubleBufferFlags(2));
    }
    m->currentTexture = 12;
    EXPECT_EQ(GetLastLoadedMovieTexture(m), 11u);
    m->currentTexture = 11;
    EXPECT_EQ(GetLastLoadedMovieTexture(m), 13u);
    m->currentTexture = 13;
    EXPECT_EQ(GetLastLoadedMovieTexture(m), 12u);
}

// A late frame: requested into B, not drawn before the next two rotations. A stays on screen and
// both frames are counted; once the upload lands, B is shown at the next rotation.
TEST_F(TextureLoadStates, LateDecodeKeepsThePreviousTexture) {
    m->textureLoadState = kA_LOADED;
    TextureDoubleBufferFlags(1);
    EXPECT_EQ(m->currentTexture, 11u);
    EXPECT_EQ(m->textureLoadState.load(), kB_LOAD);
    m->textureLoadState = kB_LOADING;  // the movie thread asked for the next frame
    TextureDoubleBufferFlags(1);
    TextureDoubleBufferFlags(1);
    EXPECT_EQ(m->currentTexture, 11u);
    EXPECT_EQ(m->waitedFrames.load(), 2);
    m->textureLoadState = kB_LOADED;  // the upload finished
    TextureDoubleBufferFlags(1);
    EXPECT_EQ(m->currentTexture, 12u);
    EXPECT_EQ(m->textureLoadState.load(), kC_LOAD);
}

TEST_F(TextureLoadStates, FrameRequestsAndSoundModes) {
    // A one-frame movie never asks for frames.
    m->frameCount = 1;
    m->textureLoadState = kA_LOAD;
    UpdateTheCurrentFrame(m);
    EXPECT_EQ(m->textureLoadState.load(), kA_LOAD);
    // A frame not yet drawn is counted at every tick.
    m->frameCount = 30;
    m->textureLoadState = kC_LOADING;
    UpdateTheCurrentFrame(m);
    UpdateTheCurrentFrame(m);
    EXPECT_EQ(m->stillLoadingCount, 2);
    // With sound the frames come unasked: a LOAD state becomes LOADING before the upload.
    m->textureLoadState = kB_LOAD;
    EXPECT_FALSE(UpdateBuffersWhenPlayingAudio(m));
    EXPECT_EQ(m->textureLoadState.load(), kB_LOAD);
    m->playingWithAudio = 1;
    EXPECT_TRUE(UpdateBuffersWhenPlayingAudio(m));
    EXPECT_EQ(m->textureLoadState.load(), kB_LOADING);
}

// Where a layer's picture comes from: another layer, a composited mix or a live input, as the
// program's outputs and live inputs hand them over: the render engine runs headless with mix 0
// drawn into an offscreen buffer of 100 x 50, and live input 3 holds a 720 x 576 picture.
TEST(TextureSourcesGl, AnotherLayerAMixOrALiveInput) {
    ResetKelmarScreens();
    ONE_KELMAR_SCREEN* screen = GetKelmarScreen(0);
    screen->mixRenderBufferSize = 300;
    screen->mixRenderPBufferWidth = 100;
    screen->mixRenderPBufferHeight = 50;
    screen->mixOffscreenRendering = kMixRenderActiveMixes;
    ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
    RegisterLiveInput();
    // Layer 0 is on mix 0: the frames draw the mix into its buffer.
    RenderOneFrame();
    RenderOneFrame();
    GetGLOutput(0)->context->MakeCurrent();
    int16_t mixWidth = 0, mixHeight = 0;
    const uint32_t mixTexture = GetKelmarCompositeMixPBufferImage(0, &mixWidth, &mixHeight);
    ASSERT_NE(mixTexture, 0u);
    // A picture of a capture channel, as the channel hands its frames to its buffer.
    const std::vector<uint8_t> frame(static_cast<size_t>(720) * 576 * 4, 128);
    SetUppBufferMultiChanVideoInputTexture(3, frame.data(), 32, 720, 576, 0);
    int32_t inputWidth = 0, inputHeight = 0;
    const uint32_t inputTexture = GetVideoInputpBufferIDSize(3, &inputWidth, &inputHeight);
    ASSERT_NE(inputTexture, 0u);

    SetMaxOrvLayers(2, 8);
    ONEGLMOVIE* m = GetGLMovie(0);
    ONEGLMOVIE* four = GetGLMovie(4);
    four->currentTexture = 44;
    SetLayerMovieBox(four, 640, 480);
    auto set = [m](int p, float v) { m->parameters[static_cast<size_t>(p)].value = v; };
    set(28, 254);
    set(29, 4);
    int32_t w = 0, h = 0;
    EXPECT_EQ(GetTextureIDAndTextureSizeForLayerMovie(m, 0, &w, &h), 44u);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    set(29, 60);  // mix 1's picture (mix 0)
    EXPECT_EQ(GetTextureIDAndTextureSizeForLayerMovie(m, 0, &w, &h), mixTexture);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    set(29, 59);  // no such source: the layer keeps what it had
    EXPECT_EQ(GetTextureIDAndTextureSizeForLayerMovie(m, 0, &w, &h), mixTexture);
    set(28, 255);
    set(29, 3);
    EXPECT_EQ(GetTextureIDAndTextureSizeForLayerMovie(m, 0, &w, &h), inputTexture);
    EXPECT_EQ(w, inputWidth);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(GetTextureIDAndTextureSizeForLayerMovie(nullptr, 40, &w, &h), 0u);
    set(28, 0);
    set(29, 0);
    four->currentTexture = 0;
    OrvaneIIIShutDown();
    orvtest::LeaveTestMediaLibrary();
    ResetKelmarScreens();
    SetMaxOrvLayers(2, 32);
    ResetAllSeams();
}

TEST(TextureFormats, PixelFormatCodes) {
    // The two 4:2:2 YUV formats differ only in where the luma sits in each 16-bit unit.
    constexpr GLenum kYCbCr = 0x8757, kShort88 = 0x85BA, kShort88Rev = 0x85BB;
    struct Row {
        uint32_t code;
        GLint internal;
        GLenum format, type;
    };
    for (const Row& r : {Row{32, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE}, Row{40, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
                         Row{platform::FourCC("2vuy"), kYCbCr, kYCbCr, kShort88},
                         Row{platform::FourCC("yuvs"), kYCbCr, kYCbCr, kShort88Rev}}) {
        SCOPED_TRACE(r.code);
        GLint internal = 0;
        GLenum format = 0, type = 0;
        EXPECT_TRUE(GetGLMovieTextureAttributes(r.code, &internal, &format, &type));
        EXPECT_EQ(internal, r.internal);
        EXPECT_EQ(format, r.format);
        EXPECT_EQ(type, r.type);
    }
    GLint internal = 7;
    GLenum format = 0, type = 0;
    EXPECT_FALSE(GetGLMovieTextureAttributes(platform::FourCC("zzzz"), &internal, &format, &type));
    EXPECT_EQ(internal, 7);
}

}  // namespace
