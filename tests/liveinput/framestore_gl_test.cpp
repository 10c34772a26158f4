// The frame store's pictures: a record control layer on a video input copies the input's newest
// picture into the entry under its head, and a playback layer with FX 1 = 8 shows two entries side
// by side, the right one a frame later.
#include <gtest/gtest.h>

#include <string>

#include "liveinput/framestore.h"
#include "platform/gl/gl.h"
#include "video_world.h"

namespace orv {
namespace {

constexpr int kGeo = 13, kMode = 16, kIn = 30, kOut = 31, kFX1 = 35, kFrame = 37;

struct Pixel {
    uint8_t r, g, b;
};

Pixel EntryCentre(const FRAMESTORE_ENTRY* e) {
    uint8_t px[4] = {};
    glBindFramebuffer(GL_FRAMEBUFFER, e->framebuffer);
    glReadPixels(e->width / 2, e->height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
}

TEST(FrameStoreGl, RecordsVideoPicturesAndPlaysThemBackTiled) {
    std::string error;
    platform::GlDrawableDesc desc;
    desc.width = desc.height = 64;
    auto context = platform::GlContext::Create(nullptr, desc, &error);
    if (!context) GTEST_SKIP() << "no GL context: " << error;
    ASSERT_TRUE(context->MakeCurrent());
    ResetFrameStoreForTest();
    platform::media::SetCaptureDevicesForTest({orvtest::ScriptedDevice("Cam", 64, 48)});
    {
        orvtest::VideoWorld world(1);
        orvtest::VideoWorld::UseDevice(0, 0, "Cam", "In");
        SetVideoInputOn(0, 1);
        ASSERT_EQ(VideoInputOnOff(0, true), 0);
        FrameStoreMode(2, 1);
        InitializeVideoInputRecordPBuffers();
        for (int l = 0; l < 2; ++l)
            for (auto& p : GetGLMovie(l)->parameters) p.value = 0;
        ONEGLMOVIE* control = GetGLMovie(0);
        control->parameters[kGeo].value = 88;
        control->parameters[kMode].value = 2;
        control->drawStrobeAlpha = 1.0f;

        DrawVideoInputRecordControl(control);  // no picture yet; the control layer shows the channel from now on
        EXPECT_EQ(control->parameters[kFrame].value.load(), 0.0f);
        VideoInputNullProcess(0);  // frame 0: red 0, green 255
        DrawVideoInputRecordControl(control);
        DrawVideoInputRecordControl(control);  // no new picture: nothing recorded
        EXPECT_EQ(control->parameters[kFrame].value.load(), 1.0f);
        VideoInputNullProcess(0);  // frame 1
        DrawVideoInputRecordControl(control);
        ASSERT_EQ(control->parameters[kFrame].value.load(), 2.0f);
        const Pixel e1 = EntryCentre(GetVideoInputRecordFrame(1)), e2 = EntryCentre(GetVideoInputRecordFrame(2));
        EXPECT_EQ(e1.r, 0);
        EXPECT_EQ(e1.g, 255);
        EXPECT_EQ(e2.r, 1);
        EXPECT_EQ(e2.g, 254);
        EXPECT_EQ(GetVideoInputRecordFrame(1)->recordedBy, 1);

        // Two tiles following the head (2) in the window 1..2: the left shows 1, the right 2.
        ONEGLMOVIE* play = GetGLMovie(1);
        play->parameters[kGeo].value = 80;
        play->parameters[kFX1].value = 8;
        play->parameters[kMode].value = 2;
        play->parameters[kIn].value = 1;
        play->parameters[kOut].value = 2;
        play->drawSize = play->drawAbsSize = 0.5f;
        play->drawAspectX = play->drawAspectY = 1.0f;
        glBindFramebuffer(GL_FRAMEBUFFER, context->drawFramebuffer());
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glColor4f(1, 1, 1, 1);
        DrawVideoInputRecordPlayback(play);
        glFinish();
        const auto left = context->ReadPixels(24, 32, 1, 1), right = context->ReadPixels(40, 32, 1, 1);
        const auto outside = context->ReadPixels(4, 4, 1, 1);
        EXPECT_EQ(left[0], 0);
        EXPECT_EQ(left[1], 255);
        EXPECT_EQ(right[0], 1);
        EXPECT_EQ(right[1], 254);
        EXPECT_EQ(outside[1], 0);
        EXPECT_EQ(play->parameters[kFrame].value.load(), 2.0f);
        EXPECT_EQ(GetVideoInputRecordFrame(2)->shownAt[1], GetOrvaneOutputFrameCount());
        VideoInputOnOff(0, false);
    }
    ResetFrameStoreForTest();
    platform::GlContext::ReleaseCurrent();
}

}  // namespace
}  // namespace orv
