// The custom serial panel in the shipped program under an X server of the test's own: the demo's
// unit 1 is a row of the devices window (tall enough for every row) whose preset button "Extron 1
// to 1" is found on a screenshot by its frame; a shift-click on it sends the preset through the
// next tick to the socat pair the unit is bound to ("orv-serial"), where the far end reads
// 1B 51 31 2A 31 21 0D; a plain click opens the preset editor on it instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/program_on_xvfb.h"
#include "support/socat_pair.h"
#include "support/test_support.h"

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 3600;

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
        out += b;
    }
    return out;
}

bool PresetFrameAt(const std::string& shot, int h, int v) {
    uint8_t rgb[3] = {};
    return orvtest::XwdPixel(shot, h, v, rgb) && std::abs(rgb[0] - 0x6F) <= 2 && std::abs(rgb[1] - 0xA8) <= 2 &&
           std::abs(rgb[2] - 0xDC) <= 2;
}

// The top-left of a named preset button (its frame is 0x6FA8DC and about 86 pixels wide), top to
// bottom, left to right, inside the devices window's column.
bool FindPresetFrame(const std::string& shot, int* x, int* y) {
    for (int v = 0; v < kScreenHeight; ++v)
        for (int h = 0; h < 640; ++h) {
            if (!PresetFrameAt(shot, h, v)) continue;
            int run = 0;
            while (h + run < 640 && PresetFrameAt(shot, h + run, v)) ++run;
            if (run >= 70 && run <= 90) {
                *x = h;
                *y = v;
                return true;
            }
            h += run;
        }
    return false;
}

// The share of the preset editor's place on the screen (its template puts it at 300, 200, 560 x
// 244) whose pixels differ between two screenshots.
double ChangedInEditorPlace(const std::string& before, const std::string& after) {
    long changed = 0, all = 0;
    for (int v = 200; v < 444; v += 2)
        for (int h = 300; h < 860; h += 2) {
            uint8_t a[3] = {}, b[3] = {};
            if (!orvtest::XwdPixel(before, h, v, a) || !orvtest::XwdPixel(after, h, v, b)) return 0;
            ++all;
            changed += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    return all > 0 ? static_cast<double>(changed) / static_cast<double>(all) : 0;
}

TEST(CustomSerialPanelPeer, AShiftClickOnThePresetButtonSendsItAndAPlainClickOpensTheEditor) {
    if (const std::string why = orvtest::WhyNoProgramOnXvfb({"socat", "Xvfb", "xwd", "xdotool"}); !why.empty())
        GTEST_SKIP() << why;
    orvtest::ProgramOnXvfb program(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
    ASSERT_TRUE(program.x.ready());
    orvtest::TempDir dir;
    orvtest::SocatPair pair(dir.path(), "orv-serial", "peer");
    ASSERT_TRUE(pair.ok());
    const int far = orvtest::SocatPair::OpenFarEnd(pair.b());
    ASSERT_GE(far, 0);

    orvtest::DemoProgram& demo = program.demo;
    // The devices window as tall as the screen: every row is in view.
    ASSERT_TRUE(program.StoreTallDevicesWindow());
    ASSERT_TRUE(program.Start(300, {"ORVANETZ_SERIAL_PORTS=" + pair.a()}));

    const std::string shot = (dir.path() / "screen.xwd").string();
    // The row is drawn once the event loop has drawn the window: retake until the button shows.
    int h = -1, v = -1;
    program.RetakeScreenshotUntil(
        shot, 90,
        [&](const std::string& screen) {
            if (FindPresetFrame(screen, &h, &v)) return true;
            h = v = -1;
            return false;
        },
        300);
    ASSERT_GE(h, 0) << "no preset button on the screen\n" << demo.Output().substr(0, 4000);

    const std::string at = std::to_string(h + 14) + " " + std::to_string(v + 10);
    const std::string xdo = "DISPLAY=" + program.x.name() + " xdotool ";
    // Held around the click as a person holds it (the window toolkit reads the keys' state when it
    // takes the press and the release).
    ASSERT_EQ(std::system((xdo + "mousemove " + at +
                           " sleep 0.2 keydown shift sleep 0.3 mousedown 1 sleep 0.2 mouseup 1 sleep 0.3 keyup shift")
                              .c_str()),
              0);
    EXPECT_EQ(Hex(orvtest::SocatPair::ReadFor(far, 7, 15000)), "1b 51 31 2a 31 21 0d") << demo.Output().substr(0, 4000);

    // A plain click opens the editor over its place (and sends nothing); Escape cancels it.
    ASSERT_TRUE(program.Screenshot(shot));
    const std::string before = orvtest::ReadFile(shot);
    ASSERT_EQ(std::system((xdo + "mousemove " + at + " click 1").c_str()), 0);
    const bool shown = program.RetakeScreenshotUntil(
        shot, 60, [&](const std::string& screen) { return ChangedInEditorPlace(before, screen) > 0.3; }, 300);
    EXPECT_TRUE(shown) << "the preset editor did not open";
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 1, 500), "");
    std::system((xdo + "key Escape").c_str());
    ::close(far);
    EXPECT_EQ(demo.Stop(), 0);
}

}  // namespace
