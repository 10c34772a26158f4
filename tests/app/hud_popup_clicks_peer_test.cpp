// The shipped program under an X server of the test's own, output 1 full screen with its HUD on:
// a HUD pop-up menu used with a real mouse. A person's click on a button that pops a menu up
// lasts longer than the program takes to open the menu, so the click's release comes while the
// menu is open, where the press was: the menu stays open, and a second click on an item chooses
// it. Here the Screen window's "Preset" menu: "Recall Preset 8" recalls the warm preset, whose
// red curve then shows above the blue one in the window's graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "hud/kit/multi_hud.h"
#include "support/hud_program_peer.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

using orvtest::HudProgramPeer;

constexpr int kScreenH = HudProgramPeer::kScreenH;

// A rectangle of the X screen (left, top, width, height).
struct Area {
    int left, top, width, height;
};

// Pixels of `area` on a screenshot that `match`.
int Count(const std::string& shot, Area area, const std::function<bool(const uint8_t*)>& match) {
    int n = 0;
    for (int v = area.top; v < area.top + area.height; ++v)
        for (int h = area.left; h < area.left + area.width; ++h) {
            uint8_t rgb[3];
            if (orvtest::XwdPixel(shot, h, v, rgb) && match(rgb)) ++n;
        }
    return n;
}

bool Light(const uint8_t* c) { return c[0] > 220 && c[1] > 220 && c[2] > 220; }
bool Grey(const uint8_t* c) { return c[0] > 60 && c[0] < 200 && c[2] > 60 && c[2] < 200 && std::abs(c[0] - c[2]) < 40; }
bool Red(const uint8_t* c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; }

TEST(HudPopUpClicksPeer, AClickOpensTheMenuAndASecondClickChoosesTheItem) {
    if (const std::string why = HudProgramPeer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    if (!orvtest::HaveProgram("xwd")) GTEST_SKIP() << "needs xwd";
    HudProgramPeer peer;
    ASSERT_TRUE(peer.Start());
    std::string shot, out;
    auto shows = [&](const std::function<bool()>& what) { return peer.Screenshot(&shot) && what(); };

    // Screen Select's second row ("Screen") opens the Screen window; clicked again until it shows
    // (the HUD takes clicks once the output covers the screen).
    const orv::CGRect select = HudProgramPeer::PlacedWindow(orv::kHudIDScreenSelect);
    const orv::CGRect screenWindow = HudProgramPeer::PlacedWindow(orv::kHudIDScreen);
    const int left = static_cast<int>(screenWindow.x);
    const int top = kScreenH - static_cast<int>(screenWindow.y + screenWindow.height);
    const int width = static_cast<int>(screenWindow.width);
    const Area graph{left + 5, top + static_cast<int>(screenWindow.height) - 262, 258, 258};
    const int rowH = static_cast<int>(select.x) + 42;
    const int rowV = kScreenH - static_cast<int>(select.y + select.height) + 12 + 13 + 25;
    // The window's title bar: grey across its top, right of its title.
    auto windowShown = [&] { return Count(shot, Area{left + 200, top + 1, 60, 12}, Grey) > 60 * 12 / 2; };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!shows(windowShown) && std::chrono::steady_clock::now() < until) {
        peer.Xdo({"mousemove", "--sync", std::to_string(rowH), std::to_string(rowV), "click", "1"}, &out);
        orvtest::Eventually(5, [&] { return shows(windowShown); });
    }
    ASSERT_TRUE(windowShown()) << "the Screen window did not open\n" << peer.Log();
    ASSERT_EQ(Count(shot, graph, Red), 0) << "the linear preset shows one line";

    // "Preset", at the right of the title bar: the button goes down, and it is let go only once
    // the menu shows, where it went down. The menu (a light face with 22 rows of 18, its top-left
    // at the click, moved up to lie on the screen) stays open.
    const int presetH = left + width - 30, presetV = top + 8;
    const int menuTop = std::min(presetV, kScreenH - 22 * 18);
    const Area menuFace{presetH + 30, menuTop + 4 * 18, 60, 18 * 10};
    auto menuShown = [&] { return Count(shot, menuFace, Light) > 60 * 18 * 5; };
    ASSERT_TRUE(peer.Xdo({"mousemove", "--sync", std::to_string(presetH), std::to_string(presetV), "mousedown", "1"}, &out));
    const bool opened = orvtest::Eventually(60, [&] { return shows(menuShown); });
    ASSERT_TRUE(peer.Xdo({"mouseup", "1"}, &out));
    ASSERT_TRUE(opened) << "no menu came\n" << peer.Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(shows(menuShown)) << "the menu closed at the release of the click that opened it";

    // A click on "Recall Preset 8" (the tenth row) chooses it: the menu goes, and the warm
    // preset's red curve shows.
    const int itemV = menuTop + 9 * 18 + 9;
    ASSERT_TRUE(peer.Xdo({"mousemove", "--sync", std::to_string(presetH + 60), std::to_string(itemV), "click", "1"}, &out));
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return peer.Screenshot(&shot) && Count(shot, graph, Red) > 50; }))
        << "preset 8 was not recalled\n" << peer.Log();
    EXPECT_FALSE(menuShown());
}

}  // namespace
