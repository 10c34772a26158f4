// The shipped program on a copy of the demo folder under an X server of the test's own: output 1
// full screen with its HUD on and layer 1 given design 150 (web commands); a real mouse (xdotool)
// opens the Libraries window from Screen Select, its "Colour FX" tab, scrolls to design 150's cell
// and clicks its corner marker, which opens the designer ("FX Edit") on design 150; it scrolls
// the designer to slot 1, chooses "RGB curves" from the slot's pop-up menu and names the design
// "Warm" in the name box's editor. The design document the web server serves then holds both.
// Every click waits for what it needs to be drawn, read from the picture the program captures;
// where windows and controls lie is computed from the program's own window table and the pages'
// layouts (the designer's is checked by FXDesignerGl).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hud/kit/click_boxes.h"
#include "hud/kit/multi_hud.h"
#include "support/hud_program_peer.h"
#include "support/program_run.h"

namespace {

using namespace orv;
using orvtest::HudProgramPeer;

constexpr int kScreenH = HudProgramPeer::kScreenH;

TEST(FXDesignerProgramPeer, AMarkerOpensTheDesignerWhereSlotOneAndTheNameAreEdited) {
    if (const std::string why = HudProgramPeer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    HudProgramPeer peer;
    ASSERT_TRUE(peer.Start());
    const int port = peer.port();
    const auto Designs = [port] { return orvtest::HttpGet(port, "/commands/visfxprefs.xml"); };
    const auto pixel = [&](float glX, float glY, int c[3]) { return peer.Pixel(glX, glY, c); };
    const auto X = HudProgramPeer::X;
    const auto Y = HudProgramPeer::Y;
    EXPECT_FALSE(orvtest::HttpGet(port, "/setparam/?Layer/ColourFX/1=150").empty());

    int index = -1;
    const CGRect screenSelect = HudProgramPeer::PlacedWindow(kHudIDScreenSelect, &index);
    ASSERT_GE(index, 0);
    const CGRect lib = HudProgramPeer::PlacedWindow(kHudIDLibraries);
    const float W = lib.width, H = lib.height;
    std::string out;

    // 1. Screen Select's "Libraries" row opens the window on its Files tab (the files' backdrop).
    const auto filesShown = [&] { return peer.PixelNear(lib.x + 300, lib.y + 100, 0x2D, 0x22, 0x2D, 8); };
    const float rowX = screenSelect.x + 60, rowY = screenSelect.y + screenSelect.height - 35 - 25.0f * index + 12;
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        if (filesShown()) return true;
        peer.Click(rowX, rowY, &out);
        return orvtest::Eventually(5, filesShown);
    })) << out << "\n" << peer.Log();

    // 2. The "Colour FX" tab (the second, 70 wide from x 30): cells on a dark blue ground.
    const float cw = (W - 18) / 5, ch = (H - 71) / 5;
    const auto cellGround = [&](float gx, float gy) {
        int c[3];
        return pixel(gx, gy, c) && c[0] < 20 && c[1] < 20 && c[2] > 35 && c[2] < 70;
    };
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        if (cellGround(lib.x + 40, lib.y + 4 * ch + 30)) return true;
        peer.Click(lib.x + 30 + 70 + 35, lib.y + H - 42 + 10, &out);
        return orvtest::Eventually(5, [&] { return cellGround(lib.x + 40, lib.y + 4 * ch + 30); });
    })) << out << "\n" << peer.Log();

    // 3. The grid's scroll bar to row 15: the 77 built-in effects come first in id order, so
    // design 150 is the third cell of that row. A click on the track sets the first row.
    const int32_t rows = 167 / 5 + 1, firstRow = 15, column = 2;
    const int32_t track = static_cast<int32_t>(H - 79) - 32;
    int32_t value = 0;
    const float scale = GetGLSliderThumb(true, track, 0, rows, 5, &value).scale;
    ASSERT_GT(scale, 0);
    const float trackTop = lib.y + 30 + static_cast<float>(track);
    const float markerX = lib.x + static_cast<float>(column) * cw + 2 + 9, markerY = lib.y + 4 * ch + 2 + 9;
    // The marker: a blue box where the cell of an effect without options is plain ground.
    const auto markerShown = [&] {
        int c[3];
        return pixel(markerX - 6, markerY - 6, c) && c[2] > 120 && c[0] > 20 && c[0] < 80;
    };
    ASSERT_FALSE(markerShown()) << "the first row's third effect has no options";
    ASSERT_TRUE(peer.Click(lib.x + W - 19 + 7, trackTop - (static_cast<float>(firstRow) + 0.5f) * scale, &out)) << out;
    ASSERT_TRUE(orvtest::Eventually(60, markerShown)) << peer.Log();

    // 4. The marker opens the designer on design 150: the name box ("no name") on the top row.
    const float nameX = lib.x + 165 + 50, nameY = lib.y + H - 60 + 6;
    const auto designerShown = [&] {
        int c[3];
        return pixel(nameX + 20, nameY, c) && c[0] < 30 && c[1] < 30 && c[2] > 40 && c[2] < 90;
    };
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        if (designerShown()) return true;
        if (markerShown()) peer.Click(markerX, markerY, &out);
        return orvtest::Eventually(5, designerShown);
    })) << out << "\n" << peer.Log();

    // 5. The designer's scroll bar so that slot 1's pull-down (439 below the content's top, which
    // is 10 below the area's) stands in the middle of the area.
    const float areaHeight = H - 70;
    const int32_t content = 899, reach = content + 10 - static_cast<int32_t>(areaHeight);
    const int32_t wanted = static_cast<int32_t>(439 + 10 - 7 - areaHeight / 2);
    const int32_t designerTrack = static_cast<int32_t>(H - 88) - 32;
    value = 0;
    const float designerScale = GetGLSliderThumb(true, designerTrack, 0, reach + 10, 10, &value).scale;
    ASSERT_GT(designerScale, 0);
    ASSERT_TRUE(peer.Click(lib.x + 362 + 7,
                         lib.y + 32 + static_cast<float>(designerTrack) - (static_cast<float>(wanted) + 0.5f) * designerScale,
                         &out))
        << out;
    // Where the pull-down is for the scroll value the click gave (whole units of the scale).
    const int32_t scrolled = wanted;
    const float kindX = lib.x + 64 + 90, kindY = lib.y + H - 66 - 10 - 439 + 7 + 8 + static_cast<float>(scrolled);
    const auto pulldownShown = [&] {  // the pull-down's black fill, where a name button is blue
        int c[3];
        return pixel(kindX - 40, kindY, c) && c[0] < 20 && c[1] < 20 && c[2] < 20;
    };
    ASSERT_TRUE(orvtest::Eventually(60, pulldownShown)) << peer.Log();

    // 6. "RGB curves", the kinds menu's fifth item: pressed on the pull-down, released on the item.
    // The menu opens 5 right of the pointer, 18 pixels an item, moved up to stay on the screen.
    const float menuTop = std::min<float>(kScreenH - kindY, kScreenH - 24 * 18);  // X coordinates
    const float itemV = menuTop + 4 * 18 + 9;
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        if (Designs().find("fx=\"rgbcurves\"") != std::string::npos) return true;
        peer.Xdo({"mousemove", "--sync", X(kindX), Y(kindY), "mousedown", "1"}, &out);
        peer.Xdo({"sleep", "0.5", "mousemove", "--sync", X(kindX + 35), std::to_string(static_cast<int>(itemV)), "sleep",
                "0.3", "mouseup", "1"},
            &out);
        return orvtest::Eventually(5, [&] { return Designs().find("fx=\"rgbcurves\"") != std::string::npos; });
    })) << out << "\n" << peer.Log();

    // 7. The name box opens the name editor at the pointer: "Warm" and Return.
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        if (Designs().find("name=\"Warm\"") != std::string::npos) return true;
        peer.Click(nameX, nameY, &out);
        // (xdotool's "type" takes every word after it as text: Return is a call of its own.)
        peer.Xdo({"sleep", "1", "type", "--delay", "60", "Warm"}, &out);
        peer.Xdo({"key", "Return"}, &out);
        return orvtest::Eventually(5, [&] { return Designs().find("name=\"Warm\"") != std::string::npos; });
    })) << out << "\n" << peer.Log();

    const std::string designs = Designs();
    const size_t first = designs.find("<visfx index=\"1\"");
    ASSERT_NE(first, std::string::npos) << designs;
    EXPECT_EQ(designs.find("name=\"Warm\"", first), designs.find("name=", first)) << "design 150 is named";
    const size_t next = designs.find("<visfx index=\"2\"");
    const size_t stack = designs.find("<fxstack index=\"1\" fx=\"rgbcurves\">", first);
    EXPECT_LT(stack, next) << "slot 1 of design 150";
}

}  // namespace
