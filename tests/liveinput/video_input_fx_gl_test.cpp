// The input colour FX of the video-input buffers through the program's registration (live inputs
// and colour FX): with video input 1's input FX switch on and a colour FX chosen for a channel,
// the buffer's texture is the captured picture drawn through that FX into the buffer's offscreen
// image; with the switch off or FX 0 it is the captured picture itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colourfx/register.h"
#include "engine/seams.h"
#include "liveinput/video_input.h"
#include "platform/gl/gl.h"
#include "video_world.h"

namespace orv {
namespace {

class VideoInputFXGl : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetGlBackend(platform::GlBackend::Headless);
        platform::GlDrawableDesc desc;
        desc.width = 64;
        desc.height = 48;
        std::string err;
        upload = platform::GlContext::Create(nullptr, desc, &err);
        ASSERT_TRUE(upload) << err;
        output = platform::GlContext::Create(upload.get(), desc, &err);
        ASSERT_TRUE(output) << err;
        world = std::make_unique<orvtest::VideoWorld>(1);
        RegisterColourFX();
        // As the render start does: the colour FX programs in the upload context (slot 2).
        ASSERT_TRUE(upload->MakeCurrent());
        EngineStartup().SetUpColourShaders();
        EngineStartup().SetUpArbProgramsPreContext(2);
        ASSERT_TRUE(output->MakeCurrent());
    }
    void TearDown() override {
        world.reset();
        platform::GlContext::ReleaseCurrent();
    }
    // A w x h frame of one BGRA colour handed over into buffer 0.
    static void Frame(uint8_t b, uint8_t g, uint8_t r, int w = 32, int h = 24) {
        std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < px.size(); i += 4) px[i] = b, px[i + 1] = g, px[i + 2] = r, px[i + 3] = 255;
        SetUppBufferMultiChanVideoInputTexture(0, px.data(), 0x42475241 /* BGRA */, static_cast<int16_t>(w),
                                               static_cast<int16_t>(h), 0);
    }
    // The middle texel of the buffer's texture as the layers get it (r, g, b).
    static std::vector<int> Texel(int32_t* w = nullptr, int32_t* h = nullptr) {
        int32_t tw = 0, th = 0;
        const uint32_t t = GetVideoInputpBufferIDSize(0, &tw, &th);
        EXPECT_NE(t, 0u);
        if (w) *w = tw;
        if (h) *h = th;
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
        GLint texW = 0, texH = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &texW);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_HEIGHT, &texH);
        std::vector<uint8_t> all(static_cast<size_t>(texW * texH * 4));
        glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
        const size_t at = (static_cast<size_t>(th / 2) * static_cast<size_t>(texW) + static_cast<size_t>(tw / 2)) * 4;
        return {all[at], all[at + 1], all[at + 2]};
    }
    static MULTI_CHANNEL_INPUT& Channel() { return GetSGInputPanel(0)->capture.channels[0]; }

    std::unique_ptr<platform::GlContext> upload, output;
    std::unique_ptr<orvtest::VideoWorld> world;
};

TEST_F(VideoInputFXGl, TheChannelsColourFXReachesTheBufferOnlyWithTheSwitchOn) {
    Channel().inputFX[0] = 100;  // tint by the three colour values
    Channel().inputFX[1] = 255;
    Channel().inputFX[2] = 128;
    Channel().inputFX[3] = 0;
    Frame(255, 255, 255);
    EXPECT_EQ(Texel(), (std::vector<int>{255, 255, 255})) << "switch off: the picture as captured";

    SetVideoInputFXOn(0, 1);
    int32_t w = 0, h = 0;
    const std::vector<int> tinted = Texel(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    EXPECT_NEAR(tinted[0], 255, 2);
    EXPECT_NEAR(tinted[1], 128, 2);
    EXPECT_NEAR(tinted[2], 0, 2);

    // A new picture and new colour values are drawn again; FX 0 hands out the captured picture.
    Channel().inputFX[2] = 255;
    Frame(255, 255, 255);
    const std::vector<int> yellow = Texel();
    EXPECT_NEAR(yellow[1], 255, 2);
    EXPECT_NEAR(yellow[2], 0, 2);
    Channel().inputFX[0] = 0;
    EXPECT_EQ(Texel(), (std::vector<int>{255, 255, 255}));
}

}  // namespace
}  // namespace orv
