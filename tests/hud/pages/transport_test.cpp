// The transport commands as the program wires them (the control surfaces' seam), the loop flag,
// and a scrub of the position bar followed with scripted pointer moves.
#include <gtest/gtest.h>

#include "control/control_seams.h"
#include "engine/parameters.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "hud/pages/transport_page.h"
#include "support/engine_test_support.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;

// Starting at -1 keeps a read that writes nothing from passing for mode 0, which is a real mode in
// the steps below.
int32_t Param(int32_t layer, int32_t parameter) {
    int32_t v = -1;
    GetOrvIIIParamForController(layer, parameter, &v, nullptr);
    return v;
}
constexpr int32_t kSpeed = 1, kMode = 16, kFrame = 37;

// Layer 2 gets a movie of 100 frames with its in point at 10 and its out point at 90, so a jump to
// the in point can't be mistaken for a jump to frame 0.
class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        RegisterHudKit();
        RegisterHudPages();
        ResetTransportLoopFlags();
        GetGLMovie(2)->frameCount = 100;
        GetGLMovie(2)->loopStart = 10;
        GetGLMovie(2)->loopEnd = 90;
    }
    void TearDown() override {
        ResetTransportLoopFlags();
        GetGLMovie(2)->frameCount = 0;
        ResetAllSeams();
    }
    // Through the seam the control surfaces call.
    static void Press(int32_t command) { ControlTransport().DoTransportButtons(2, command); }
};

TEST_F(Transport, CommandsSetModeSpeedAndFrame) {
    struct Step {
        int32_t command, mode, speed;
        bool loop;
    };
    // From Stop: the flags and modes each command leaves behind, in order.
    SetOrvIIIParamFromController(2, kMode, 6);
    // Each step starts from the state the one before it left, so the order matters. Loop turns
    // mode 4 into 2 and sets the flag; reverse play then gives 3 rather than 5, and a second Loop
    // clears the flag and gives 5. Audio turns 5 into 70 and 6 into 71 and keeps the speed. The
    // unknown command 1234 changes nothing.
    const Step steps[] = {
        {kTransportPlay, 4, 0, false},          {kTransportLoop, 2, 0, true},
        {kTransportPlayReverse, 3, 0, true},    {kTransportLoop, 5, 0, false},
        {kTransportFastForward, 4, 500, false}, {kTransportPlay, 4, 0, false},
        {kTransportFastReverse, 5, 500, false}, {kTransportAudio, 70, 500, false},
        {kTransportStop, 6, 0, false},          {kTransportLoop, 6, 0, true},
        {kTransportAudio, 71, 0, true},         {kTransportShowIn, 0, 0, true},
        {kTransportShowOut, 1, 0, true},        {kTransportPlay, 2, 0, true},
        {1234, 2, 0, true},
    };
    for (const Step& s : steps) {
        Press(s.command);
        EXPECT_EQ(Param(2, kMode), s.mode) << s.command;
        EXPECT_EQ(Param(2, kSpeed), s.speed) << s.command;
        EXPECT_EQ(GetTransportLoopFlag(2), s.loop) << s.command;
    }
}

TEST_F(Transport, GoToInKeepsTheModeAndOtherLayersAreLeftAlone) {
    SetOrvIIIParamFromController(2, kMode, 2);
    SetOrvIIIParamFromController(2, kFrame, 50);
    Press(kTransportGoToIn);
    EXPECT_EQ(Param(2, kFrame), 10);
    EXPECT_EQ(Param(2, kMode), 2);
    SetOrvIIIParamFromController(2, kMode, 6);
    // The first press left the frame at 10, so it is moved away again; otherwise the second check
    // would pass without a jump.
    SetOrvIIIParamFromController(2, kFrame, 50);
    Press(kTransportGoToIn);
    EXPECT_EQ(Param(2, kFrame), 10);
    EXPECT_EQ(Param(2, kMode), 6);
    // Layers past the ones in use and negative layers: nothing.
    SetOrvIIIParamFromController(9, kMode, 6);
    // With 8 layers in use, layer 9 is out of range for the press. The limit goes back to 32
    // before layer 9's mode is read.
    SetMaxOrvLayers(2, 8);
    ControlTransport().DoTransportButtons(9, kTransportPlay);
    ControlTransport().DoTransportButtons(-1, kTransportPlay);
    SetMaxOrvLayers(2, 32);
    EXPECT_EQ(Param(9, kMode), 6);
    EXPECT_FALSE(GetTransportLoopFlag(9));
}

TEST(TransportScrub, PointerToFrame) {
    struct Case {
        int32_t x, width, frames, frame;
    };
    // Positions are relative to the bar's left edge and are held to its ends: -40 gives frame 0
    // and 900 gives 99 of 100. Halfway, 155 of 310 with 101 frames, gives 50. A movie of one frame
    // or none gives 0.
    for (const Case& c : {Case{0, 310, 100, 0}, Case{310, 310, 100, 99}, Case{155, 310, 101, 50}, Case{-40, 310, 100, 0},
                          Case{900, 310, 100, 99}, Case{200, 310, 1, 0}, Case{200, 310, 0, 0}})
        EXPECT_EQ(TransportScrubFrame(c.x, c.width, c.frames), c.frame) << c.x << " " << c.frames;
}

class TransportScrubTool : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        // The toolkit is set up before everything else and taken down last.
        ToolkitTest::SetUp();
        orvtest::ResetEngineState();
        RegisterHudKit();
        RegisterHudPages();
        GetGLMovie(0)->frameCount = 100;
        SetMultiHUDOutputSize(0, 1000, 800);
    }
    void TearDown() override {
        GetGLMovie(0)->frameCount = 0;
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
};

// The bar at x 100 to 410 of the output: a drag past both ends sets the first and last frames,
// and the release puts the playing mode back.
TEST_F(TransportScrubTool, ScrubFollowsThePointerAndRestoresTheMode) {
    SetOrvIIIParamFromController(0, kMode, 2);
    // The whole gesture is scripted before the click call, which follows the pointer itself and
    // returns only after the release.
    double t = platform::ScriptNowMs() + 5;
    platform::ScriptStep s;
    s.kind = platform::ScriptStep::kMove;
    s.atMs = t;
    // Point takes the vertical value first. 255 is the middle of the bar, 100 + 310 / 2, and 400
    // is the middle of its height, 397 + 6 / 2.
    s.where = Point{400, 255};
    platform::ScriptInput(s);
    s.kind = platform::ScriptStep::kDown;
    platform::ScriptInput(s);
    for (short h : {20, 600}) {
        s.kind = platform::ScriptStep::kMove;
        s.atMs = (t += 60);
        s.where = Point{400, h};
        platform::ScriptInput(s);
    }
    // The release keeps the last move's position, 600, which is past the bar's right end at 410.
    s.kind = platform::ScriptStep::kUp;
    s.atMs = t + 60;
    platform::ScriptInput(s);
    // The scrub must begin with the button held, so this waits for the scripted press to take
    // effect.
    while (!platform::MouseButtonIsDown()) {
    }
    // Drops the queued press, since the click is delivered by the direct call below.
    platform::FlushEvents(1u << platform::kEvMouseDown);
    CGRect bar{100, 397, 310, 6};
    HUDClickTransportButton(0, nullptr, kClickIDTransport, 0, 11, &bar);
    EXPECT_EQ(Param(0, kFrame), 99);  // released right of the bar
    EXPECT_EQ(Param(0, kMode), 2);
}

}  // namespace
