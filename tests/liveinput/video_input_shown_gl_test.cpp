// A capture channel makes frames only while something shows it, through the program's registration
// of the live inputs and the engine's layer texture load: with nothing showing it the idle passes
// make no frames; a layer set to the channel (library 255) asks for its picture as it draws and the
// frames start; a layer on a copy of the channel starts the channel too; once nothing asks any
// more the frames stop again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/layer.h"
#include "engine/texture_load.h"
#include "liveinput/video_input.h"
#include "platform/gl/gl.h"
#include "video_world.h"

namespace orv {
namespace {

constexpr int kLibrary = 28, kFile = 29;

class VideoInputShownGl : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetGlBackend(platform::GlBackend::Headless);
        platform::GlDrawableDesc desc;
        desc.width = 64;
        desc.height = 48;
        std::string err;
        context = platform::GlContext::Create(nullptr, desc, &err);
        ASSERT_TRUE(context) << err;
        ASSERT_TRUE(context->MakeCurrent());
        platform::media::SetCaptureDevicesForTest({orvtest::ScriptedDevice("Cam", 64, 48)});  // frame colours
        world = std::make_unique<orvtest::VideoWorld>(1);
        orvtest::VideoWorld::UseDevice(0, 0, "Cam", "In");
        SetVideoInputOn(0, 1);
        ASSERT_EQ(VideoInputOnOff(0, true), 0);
    }
    void TearDown() override {
        for (int l = 0; l < 4; ++l)
            for (int p : {kLibrary, kFile}) GetGLMovie(l)->parameters[static_cast<size_t>(p)].value = 0;
        world.reset();
        platform::GlContext::ReleaseCurrent();
    }
    static int32_t Frames() { return GetSGInputPanel(0)->capture.channels[0].frameCount; }
    // The 5 ms idle step of the video inputs, `n` times.
    static void Passes(int n) {
        for (int k = 0; k < n; ++k) VideoInputNullProcess(0);
    }
    // Layer `l` draws: its texture as the engine loads it (0 without one).
    static uint32_t Draw(int l, int32_t* w = nullptr, int32_t* h = nullptr) {
        int32_t tw = 0, th = 0;
        const uint32_t t = GetTextureIDAndTextureSizeForLayerMovie(GetGLMovie(l), l, &tw, &th);
        if (w) *w = tw;
        if (h) *h = th;
        return t;
    }
    static void ShowOnLayer(int l, int channel) {
        GetGLMovie(l)->parameters[kLibrary].value = 255;
        GetGLMovie(l)->parameters[kFile].value = static_cast<float>(channel);
    }
    // The red of the texture's middle texel.
    static int MiddleRed(uint32_t texture, int32_t w, int32_t h) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        std::vector<uint8_t> all(static_cast<size_t>(w * h * 4));
        glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
        return all[(static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4];
    }

    std::unique_ptr<platform::GlContext> context;
    std::unique_ptr<orvtest::VideoWorld> world;
};

TEST_F(VideoInputShownGl, FramesOnlyWhileALayerShowsTheChannel) {
    Passes(5);
    EXPECT_EQ(Frames(), 0) << "nothing shows the channel: no frames";
    EXPECT_EQ(GetVideoInputBuffer(0)->pictureSerial, 0u);
    EXPECT_FALSE(VideoInputChannelShown(0));

    // A layer on another source asks for nothing.
    GetGLMovie(2)->parameters[kLibrary].value = 1;
    Draw(2);
    Passes(2);
    EXPECT_EQ(Frames(), 0);

    // The layer set to the channel: its first draw finds no picture yet, the next pass makes one.
    ShowOnLayer(2, 0);
    EXPECT_EQ(Draw(2), 0u);
    EXPECT_TRUE(VideoInputChannelShown(0));
    Passes(1);
    EXPECT_EQ(Frames(), 1);
    int32_t w = 0, h = 0;
    uint32_t t = Draw(2, &w, &h);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(MiddleRed(t, w, h), 0) << "frame 0";
    Passes(2);
    t = Draw(2, &w, &h);
    EXPECT_EQ(Frames(), 3);
    EXPECT_EQ(MiddleRed(t, w, h), 2) << "frame 2: the frames of the passes reach the layer";

    // The layer goes to another source: once nothing has asked for a while, the passes make no
    // frames (polled: the wait is the channel's hold after the last draw).
    GetGLMovie(2)->parameters[kLibrary].value = 1;
    Draw(2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (VideoInputChannelShown(0) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(VideoInputChannelShown(0));
    const int32_t stopped = Frames();
    Passes(5);
    EXPECT_EQ(Frames(), stopped) << "shown by nothing again: no frames";

    // A layer on a copy of the channel (channel 3 copies channel 0) starts the channel again.
    MULTI_CHANNEL_INPUT& copy = GetSGInputPanel(0)->capture.channels[3];
    copy.sourceKind = kSourceCopy;
    copy.copiedChannel = 0;
    ShowOnLayer(3, 3);
    Draw(3);
    Passes(2);
    EXPECT_EQ(Frames(), stopped + 2);
    t = Draw(3, &w, &h);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(MiddleRed(t, w, h), stopped + 1) << "the copy shows the channel's newest frame";
}

}  // namespace
}  // namespace orv
