// The shipped program on a copy of the demo folder under an X server of the test's own: output 1
// full screen with its HUD on, the output device's "HUD Page -" command (7, which steps to the
// next page) pressed through the web server as a control-panel press, as a cue would send it.
// Seven steps from the first page (the disabled Art-Net inputs page skipped) bring up the colour
// FX chooser over the whole output, one more the geometry FX chooser. Each draws its layer
// buttons and cells (read back from the picture the program captures), ">>" pages on (another FX
// under the same cell) and a click on a cell sets that FX on the chooser's layer, as the web
// server's parameters then tell. Cells and buttons lie where the choosers' layout puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hud/kit/hud_tables.h"
#include "hud/pages/fx_choosers.h"
#include "support/hud_program_peer.h"
#include "support/program_run.h"

namespace {

using namespace orv;
using orvtest::HudProgramPeer;

constexpr float kW = HudProgramPeer::kScreenW, kH = HudProgramPeer::kScreenH;

// The value a getparam request prints (NaN when none came).
double Value(int port, const std::string& query) {
    const std::string reply = orvtest::HttpGet(port, "/getparam/?" + query);
    const size_t crlf = reply.find("\r\n\r\n"), lf = reply.find("\n\n");
    if (crlf == std::string::npos && lf == std::string::npos) return std::nan("");
    const char* p = crlf != std::string::npos && crlf < lf ? reply.c_str() + crlf + 4 : reply.c_str() + lf + 2;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    return end == p ? std::nan("") : v;
}

// An output-device command on output 1, pressed as the web panels' buttons press it.
bool OutputCommand(int port, int command) {
    return !orvtest::HttpGet(port, "/commands/?ControlPanel=62,0," + std::to_string(command) + ",0,0").empty();
}

const CGRect kScreen{0, 0, kW, kH};
// A point in cell j's label strip (the top 12 pixels of the cell), red while that FX is the
// layer's own.
float LabelX(int j) { return ChooserCell(kScreen, j).x + ChooserCell(kScreen, j).width - 20; }
float LabelY(int j) { return ChooserCell(kScreen, j).y + ChooserCell(kScreen, j).height - 6; }
float CellX(int j) { return ChooserCell(kScreen, j).x + ChooserCell(kScreen, j).width / 2; }
float CellY(int j) { return ChooserCell(kScreen, j).y + ChooserCell(kScreen, j).height / 2; }

struct Chooser {
    const char* name;
    const char* parameter;  // the web server's name of the FX parameter the cells set
    int layer;              // the layer (0-based) the chooser previews
};

// Clicks at (x, y) until `done` holds: a click the program has not taken yet (an X server and a
// program both busy) is made again, never one that has had its effect. The X server here has no
// window manager: the program's other windows (its menu bar, the status window) can lie over the
// full-screen output, so the output is raised first, as on a desktop a click on it would.
bool ClickUntil(HudProgramPeer& peer, float x, float y, const std::function<bool()>& done) {
    std::string out;
    return orvtest::Eventually(60, [&] {
        if (done()) return true;
        peer.Xdo({"search", "--name", "^Output 1$", "windowraise", "%@"}, &out);
        peer.Click(x, y, &out);
        return orvtest::Eventually(5, done);
    });
}

// Shown, paged and chosen as an operator does it: the chooser's own FX is cell 0's (every layer
// starts on FX 0), a click on cell 7 sets the FX there, ">>" shows other FX under cell 7 and a
// click then sets one of those.
void PageAndChoose(HudProgramPeer& peer, const Chooser& c) {
    SCOPED_TRACE(c.name);
    const int port = peer.port();
    const std::string param = std::string(c.parameter) + "/" + std::to_string(c.layer + 1);
    auto red = [&](int j) { return peer.PixelNear(LabelX(j), LabelY(j), 229, 68, 73, 40); };
    // The chosen layer's button is green; the cells' backdrop dark blue; FX 0 is current.
    const float buttonX = ChooserLayerButtonX(c.layer) + 3, buttonY = kH - 5;
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        return peer.PixelNear(buttonX, buttonY, 0, 255, 0, 40) && red(0) &&
               peer.PixelNear(ChooserCell(kScreen, 3).x + 10, ChooserCell(kScreen, 3).y + 10, 0, 0, 51, 16);
    })) << peer.Log();

    double first = 0;
    ASSERT_TRUE(ClickUntil(peer, CellX(7), CellY(7), [&] {
        first = Value(port, param);
        return first > 0;
    })) << param << " stayed " << first << "\nwindows:\n" << peer.Windows() << "\n" << peer.Log();
    ASSERT_TRUE(orvtest::Eventually(60, [&] { return red(7) && !red(0); }));

    // ">>": cell 7 now shows an FX of the next sixteen, not the layer's own.
    ASSERT_TRUE(ClickUntil(peer, kW - 25 + 11, kH - 14 + 6, [&] { return peer.FullScreenPicture() && !red(7); }));
    double second = first;
    EXPECT_TRUE(ClickUntil(peer, CellX(7), CellY(7), [&] {
        second = Value(port, param);
        return second != first && second > 0;
    })) << param << " stayed " << second << "\nwindows:\n" << peer.Windows() << "\n" << peer.Log();
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return red(7); }));
}

TEST(FxChoosersProgramPeer, HudPageStepsReachBothChoosersWhichDrawPageAndChoose) {
    if (const std::string why = HudProgramPeer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    HudProgramPeer peer;
    ASSERT_TRUE(peer.Start());
    const int port = peer.port();

    // "HUD On" (6) first, through the same queue as the steps: a page step does nothing while the
    // HUD is off. The pages on the way to the colour FX page draw no chooser.
    ASSERT_TRUE(OutputCommand(port, 6));
    for (int step = 0; step < 7; ++step) ASSERT_TRUE(OutputCommand(port, 7));
    // Layer 2's button makes layer 2 the previewed layer: its cells set layer 2's colour FX.
    ASSERT_TRUE(orvtest::Eventually(60, [&] { return peer.PixelNear(ChooserLayerButtonX(0) + 3, kH - 5, 0, 255, 0, 40); }))
        << peer.Log();
    ASSERT_TRUE(ClickUntil(peer, ChooserLayerButtonX(1) + 11, kH - 8,
                           [&] { return peer.PixelNear(ChooserLayerButtonX(1) + 3, kH - 5, 0, 255, 0, 40); }));
    PageAndChoose(peer, {"colour FX", "Layer/ColourFX", 1});
    EXPECT_EQ(Value(port, "Layer/ColourFX/1"), 0.0);

    ASSERT_TRUE(OutputCommand(port, 7));
    PageAndChoose(peer, {"geometry FX", "Layer/VisualFX", 0});
    // The colour chooser's choices are left as they were.
    EXPECT_GT(Value(port, "Layer/ColourFX/2"), 0.0);
}

}  // namespace
