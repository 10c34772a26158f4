// The render task locked to a screen's refresh: starting the engine starts that screen's display
// link, the loop then draws once per release of the link, and shut-down stops the link with the
// task (a restart runs it again).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "outputs/register.h"
#include "engine/engine.h"
#include "outputs/display_info.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"

namespace {

using namespace orv;

// Waits (without a time limit that matters to the result) until the task has drawn `frames`
// more frames; false when it never gets there.
bool WaitForFrames(uint32_t frames) {
    const uint32_t start = GetOrvaneOutputFrameCount();
    for (int i = 0; i < 2000; ++i) {
        if (GetOrvaneOutputFrameCount() - start >= frames) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(DisplayLinkPacingGl, ALockedLoopStartsItsLinkAndDrawsOncePerRelease) {
    platform::SetGlBackend(platform::GlBackend::Headless);
    platform::SetSyntheticDisplays({{0, 0, 0, 640, 480, 60, 32, true, "a"}});
    SetStagesToFirstTwoScreens();
    ResetEngineSeams();
    RegisterOutputs();
    SetGLUpdateSpeedCode(27);  // screen 1, every third refresh: 20 frames per second
    SetRenderTaskThreadEnabled(true);

    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    ORV_DISPLAY_LINK* link = GetDisplayLinkRecord(0);
    ASSERT_NE(link->displayLink, nullptr);
    EXPECT_EQ(link->active, 1);
    EXPECT_FLOAT_EQ(getGLUpdateFramesPerSecond(), 20.0f);
    const uint64_t releasesBefore = GetDrawLoopSignalCount();
    const uint32_t framesBefore = GetOrvaneOutputFrameCount();
    EXPECT_TRUE(WaitForFrames(6));
    // Each frame waited for a release of the link (one frame may have been under way).
    const uint64_t releases = GetDrawLoopSignalCount() - releasesBefore;
    const uint32_t frames = GetOrvaneOutputFrameCount() - framesBefore;
    EXPECT_GE(releases, 5u);
    EXPECT_LE(frames, releases + 1);

    OrvaneIIIShutDown();
    EXPECT_EQ(link->active, 0);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    EXPECT_EQ(link->active, 1);
    EXPECT_TRUE(WaitForFrames(2));
    OrvaneIIIShutDown();

    SetGLUpdateSpeedCode(kDefaultUpdateSpeedCode);
    ResetEngineSeams();
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "headless"}});
    SetStagesToFirstTwoScreens();
}

// A display that tells no refresh rate (0 Hz, as virtual X servers do) still gets a frame clock:
// a loop locked to it draws.
TEST(DisplayLinkPacingGl, ADisplayOfZeroHertzStillClocksTheLoop) {
    platform::SetGlBackend(platform::GlBackend::Headless);
    platform::SetSyntheticDisplays({{0, 0, 0, 640, 480, 0, 32, true, "a"}});
    SetStagesToFirstTwoScreens();
    ResetEngineSeams();
    RegisterOutputs();
    SetGLUpdateSpeedCode(27);
    SetRenderTaskThreadEnabled(true);

    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    ORV_DISPLAY_LINK* link = GetDisplayLinkRecord(0);
    ASSERT_NE(link->displayLink, nullptr);
    EXPECT_EQ(link->created, 1);
    EXPECT_GT(link->refreshPeriod.load(), 0.0);
    const uint64_t releasesBefore = GetDrawLoopSignalCount();
    EXPECT_TRUE(WaitForFrames(3));
    EXPECT_GT(GetDrawLoopSignalCount(), releasesBefore);
    OrvaneIIIShutDown();

    SetGLUpdateSpeedCode(kDefaultUpdateSpeedCode);
    ResetEngineSeams();
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "headless"}});
    SetStagesToFirstTwoScreens();
}

}  // namespace
