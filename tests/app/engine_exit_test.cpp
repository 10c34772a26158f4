// exit() while the media server draws. The GL driver's own exit handlers run before the
// destructors of the engine's statics, and a context destroyed after them (or a render task still
// running into them) ends the process with an abort or a wait that never ends. The engine's exit
// hook stops the render task and destroys its contexts first, so the process ends with the status
// exit() was given.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "engine/media_server_device.h"
#include "engine/render.h"
#include "platform/threads/threads.h"
#include "program_media_server.h"

namespace {

using namespace orv;

// FX 1 and 2, then fx 3 to fx 20.
constexpr int kParamGeometryFX = 13, kParamFX1 = 35, kParamFX2 = 36, kParamFX3 = 44, kParamFX20 = 61;

class EngineExitGl : public orvtest::ProgramMediaServer {
protected:
    void TearDown() override {
        SetRenderClock(nullptr);
        ProgramMediaServer::TearDown();
    }
};

// The real clock, except that once told to, the render task calls exit() from inside its frame
// loop (only the render task sleeps on the engine's clock), as a library's fatal error would.
class ExitingClock final : public platform::TickClock {
public:
    platform::MonoNanos Now() override { return platform::SystemMonotonicClock().Now(); }
    bool SleepUntil(platform::MonoNanos deadline) override {
        if (exitNow.load()) std::exit(8);
        return platform::SystemMonotonicClock().SleepUntil(deadline);
    }
    void Wake() override {}
    std::atomic<bool> exitNow{false};
};

TEST_F(EngineExitGl, ExitWhileTheRenderTaskDrawsEndsWithTheGivenStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartMediaServer(2);
            if (!IsRunningGL()) std::_Exit(3);
            // Both layers on geometry FX with their parameters at the ends of their ranges, as a
            // burst of out-of-range remote values leaves them.
            for (int layer = 0; layer < 2; ++layer) {
                Set(layer, kParamIntensity, 1.0f);
                Set(layer, kParamGeometryFX, static_cast<float>(40 + layer));
                Set(layer, kParamFX1, 1e9f);
                Set(layer, kParamFX2, -1e9f);
                for (int p = kParamFX3; p <= kParamFX20; ++p) Set(layer, p, 1e9f);
            }
            if (!RenderFrames(3, 60.0)) std::_Exit(4);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

// exit() on the render task itself, with the quit's shut-down in the exit hooks (as the program
// registers it): the shut-down cannot wait for the task it runs on, so it leaves the task and its
// contexts to the end of the process instead of ending it with an abort.
TEST_F(EngineExitGl, ExitOnTheRenderTaskEndsWithTheGivenStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ExitingClock clock;
            SetRenderClock(&clock);
            StartMediaServer(1);
            if (!IsRunningGL()) std::_Exit(3);
            std::atexit([] { SendDeviceMessage(kMediaServerDevice, 2, nullptr); });
            if (!RenderFrames(3, 60.0)) std::_Exit(4);
            clock.exitNow.store(true);
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(8), "");
}

}  // namespace
