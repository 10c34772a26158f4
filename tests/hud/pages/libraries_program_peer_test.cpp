// The shipped program on a copy of the demo folder under an X server of the test's own: output 1
// full screen with its HUD on (web commands), a real mouse click (xdotool) on Screen Select's
// "Libraries" row opens the Libraries window on its Files tab; a click on the third file ("002
// Test card.png" of library 1) loads it into layer 1, as the web server's parameters then tell;
// on the Presets tab a click on preset 2 runs it (the rings fade in on layer 2 over 3 s). Where
// windows and cells lie is computed from the program's own window table and the pages' layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hud/kit/multi_hud.h"
#include "support/hud_program_peer.h"
#include "support/program_run.h"

namespace {

using namespace orv;
using orvtest::HudProgramPeer;

// The values a getparam request prints, one per line (empty when none came).
std::vector<double> Values(int port, const std::string& query) {
    const std::string reply = orvtest::HttpGet(port, "/getparam/?" + query);
    const size_t crlf = reply.find("\r\n\r\n"), lf = reply.find("\n\n");
    std::vector<double> values;
    if (crlf == std::string::npos && lf == std::string::npos) return values;
    const char* p = crlf != std::string::npos && crlf < lf ? reply.c_str() + crlf + 4 : reply.c_str() + lf + 2;
    for (char* end = nullptr;; p = end) {
        const double v = std::strtod(p, &end);
        if (end == p) break;
        values.push_back(v);
    }
    return values;
}

TEST(LibrariesProgramPeer, AFileClickLoadsItAndAPresetClickRunsIt) {
    if (const std::string why = HudProgramPeer::Unavailable("Media Library/001 Demo/002 Test card.png"); !why.empty())
        GTEST_SKIP() << why;
    HudProgramPeer peer;
    ASSERT_TRUE(peer.Start());
    const int port = peer.port();

    int index = -1;
    const CGRect screenSelect = HudProgramPeer::PlacedWindow(kHudIDScreenSelect, &index);
    ASSERT_GE(index, 0);
    const CGRect libraries = HudProgramPeer::PlacedWindow(kHudIDLibraries);
    // The Files page's backdrop (0x332633 at alpha 0xE5 over the black output) below the cells, once
    // the window shows (it opens with its top left corner at the output's centre).
    const float backdropX = libraries.x + 300, backdropY = libraries.y + 100;
    auto filesShown = [&] { return peer.PixelNear(backdropX, backdropY, 0x2D, 0x22, 0x2D, 8); };
    // Screen Select's rows are 25 high from (5, h - 35); the HUD shows it once on.
    const float rowX = screenSelect.x + 60, rowY = screenSelect.y + screenSelect.height - 35 - 25.0f * index + 12;
    // A click toggles the window: the row is clicked again only when the window has not shown 20 s
    // after the last click (a click on a very busy machine is now and then not seen), so that a
    // second click does not hide a window a busy program had not yet drawn.
    std::string out;
    ASSERT_TRUE(orvtest::Eventually(120, [&] {
        if (filesShown()) return true;
        peer.Click(rowX, rowY, &out);
        return orvtest::Eventually(20, filesShown);
    })) << out << "\n" << peer.Windows() << "\n" << peer.Log();

    // The third file's cell: 5 columns of (600 - 16) / 5, 5 rows of (400 - 69) / 5 from the top.
    const float cellW = (libraries.width - 16) / 5, cellH = (libraries.height - 69) / 5;
    std::vector<double> got;
    EXPECT_TRUE(orvtest::Eventually(120, [&] {  // clicked again as the row above (loading it again changes nothing)
        if (!peer.Click(libraries.x + 2.5f * cellW, libraries.y + 4 * cellH + 10, &out)) return false;
        return orvtest::Eventually(20, [&] {
            got = Values(port, "Layer/Library/1&Layer/File/1");
            return got == std::vector<double>{1.0, 2.0};
        });
    })) << (got.size() == 2 ? std::to_string(got[0]) + " " + std::to_string(got[1]) : std::string("no values"))
        << "\n" << peer.Windows();

    // The Presets tab (the fifth, 70 wide from x 30), then preset 2: the second 150-wide cell of
    // the grid's top row (the grid 68 below the window's top).
    ASSERT_TRUE(peer.Click(libraries.x + 30 + 4 * 70 + 35, libraries.y + libraries.height - 42 + 10, &out)) << out;
    auto presetsShown = [&] {  // the files' backdrop gives way to the preset cells
        return peer.FullScreenPicture() && !filesShown();
    };
    ASSERT_TRUE(orvtest::Eventually(60, presetsShown)) << peer.Log();
    ASSERT_TRUE(peer.Click(libraries.x + 150 + 75, libraries.y + libraries.height - 68 - 15, &out)) << out;
    EXPECT_TRUE(orvtest::Eventually(60, [&] {
        got = Values(port, "Layer/Int/2");
        return got.size() == 1 && got[0] > 0.999;
    })) << (got.empty() ? std::string("no value") : std::to_string(got[0])) << "\n" << peer.Log();
}

}  // namespace
