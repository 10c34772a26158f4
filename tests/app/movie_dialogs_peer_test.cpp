// The movie players' dialogs in the whole program on an X server of the test's own, used as a
// person uses them: in the devices window, player 1's row opens "Movie Clip", where a name is
// typed and Loop ticked (OK; opened again, the panel's clip still has Loop), and "Movie Options",
// where the movie box's left edge is set to 40, its Left box ticked and a host typed (OK); the
// settings saved at quit hold player 1's new left edge, window flag and host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/program_on_xvfb.h"
#include "support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kScreenWidth = 1024, kScreenHeight = 3600;

struct Spot {
    int x = -1, y = -1;
};

// The movie panel's time box: the first run of at least 80 pixels of its dark fill, top to bottom
// (the first is player 1's row).
Spot FindTimeBox(const std::string& shot) {
    for (int y = 0; y < kScreenHeight; ++y) {
        int run = 0;
        for (int x = 0; x < kScreenWidth; ++x) {
            run = orvtest::ScreenColour(shot, x, y) == 0x101418 ? run + 1 : 0;
            if (run == 80) return Spot{x - 79, y};
        }
    }
    return Spot{};
}

// Where a window of that name lies on the screen (xwininfo), or x = -1.
Spot WindowAt(const std::string& display, const std::string& name, const std::string& scratch) {
    Spot s;
    const std::string command = "DISPLAY=" + display + " xwininfo -name '" + name + "' > " + scratch + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return s;
    const std::string text = orvtest::ReadFile(scratch);
    auto number = [&](const char* key) {
        const size_t at = text.find(key);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(key));
    };
    s.x = number("Absolute upper-left X:");
    s.y = number("Absolute upper-left Y:");
    return s;
}

std::vector<uint8_t> Base64(const std::string& text) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else continue;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

// A saved settings record's bytes (a <data> entry under its key), empty when there is none.
std::vector<uint8_t> SavedRecord(const std::string& settings, const std::string& key) {
    const size_t at = settings.find("<key>" + key + "</key>");
    if (at == std::string::npos) return {};
    const size_t open = settings.find("<data>", at);
    const size_t close = settings.find("</data>", open);
    if (open == std::string::npos || close == std::string::npos) return {};
    return Base64(settings.substr(open + 6, close - open - 6));
}

}  // namespace

TEST(MovieDialogsPeer, TheClipAndOptionsDialogsTakeWhatIsTypedAndTickedAndTheOptionsAreSaved) {
    if (const std::string why = orvtest::WhyNoProgramOnXvfb({"Xvfb", "xwd", "xwininfo", "xdotool"}); !why.empty())
        GTEST_SKIP() << why;
    orvtest::ProgramOnXvfb program(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
    orvtest::TempDir dir;
    orvtest::DemoProgram& demo = program.demo;
    const orvtest::Xvfb& x = program.x;
    const auto settingsFile = demo.app() / "RerIzizi__Settings.xml";
    // The devices window as tall as the screen: every row is in view.
    ASSERT_TRUE(program.StoreTallDevicesWindow());
    ASSERT_TRUE(program.Start(300));

    const std::string shot = (dir.path() / "screen.xwd").string();
    const std::string info = (dir.path() / "info.txt").string();
    const std::string xdo = "DISPLAY=" + x.name() + " xdotool ";
    auto click = [&](int h, int v) {
        return std::system((xdo + "mousemove " + std::to_string(h) + " " + std::to_string(v) + " sleep 0.2 click 1").c_str());
    };
    auto type = [&](const std::string& text) { return std::system((xdo + "type --delay 40 '" + text + "'").c_str()); };
    // A button that opens the dialog, pressed again until the dialog is there (a press that
    // reaches a window before it took the focus is only the focus click); where the dialog is.
    auto openWith = [&](const char* name, const Spot& button) {
        for (auto end = Clock::now() + std::chrono::seconds(90); Clock::now() < end;) {
            if (click(button.x, button.y) != 0) break;
            for (auto soon = Clock::now() + std::chrono::seconds(4); Clock::now() < soon;) {
                const Spot s = WindowAt(x.name(), name, info);
                if (s.x >= 0) return s;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
        return Spot{};
    };
    // A button that closes the dialog, pressed again while the dialog stays (a press that reaches
    // the window before it took the focus is only the focus click); true once it is gone.
    auto closeWith = [&](const char* name, const Spot& dialog, int h, int v) {
        for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
            if (click(dialog.x + h, dialog.y + v) != 0) return false;
            for (auto soon = Clock::now() + std::chrono::seconds(3); Clock::now() < soon;) {
                if (WindowAt(x.name(), name, info).x < 0) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
        return false;
    };
    // A tick box ticked: pressed until the screen shows it ticked (its middle dark).
    auto tick = [&](const Spot& dialog, int h, int v) {
        for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
            if (program.Screenshot(shot) && orvtest::ScreenColour(orvtest::ReadFile(shot), dialog.x + h, dialog.y + v) < 0x404040u)
                return true;
            if (click(dialog.x + h, dialog.y + v) != 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
        return false;
    };
    // The row shows once the event loop has drawn the window: retaken until it is there.
    Spot time;
    program.RetakeScreenshotUntil(
        shot, 90,
        [&](const std::string& screen) {
            time = FindTimeBox(screen);
            return time.x >= 0;
        },
        300);
    ASSERT_GE(time.x, 0) << "no movie panel row on the screen\n" << demo.Output().substr(0, 4000);
    // The row's buttons, from its time box: Options to its right, Clip below its left edge.
    const Spot options{time.x + 267, time.y + 10};
    const Spot clip{time.x - 13, time.y + 40};

    // "Movie Clip": a name and Loop, OK.
    Spot d = openWith("Movie Clip", clip);
    ASSERT_GE(d.x, 0) << "the Clip button opened no dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(program.Screenshot(shot));
    EXPECT_GT(orvtest::ScreenColour(orvtest::ReadFile(shot), d.x + 20, d.y + 178), 0xC0C0C0u) << "Loop starts unticked";
    ASSERT_EQ(click(d.x + 200, d.y + 20), 0);
    ASSERT_EQ(type("Intro clip"), 0);
    ASSERT_TRUE(tick(d, 20, 178)) << "Loop";
    ASSERT_TRUE(closeWith("Movie Clip", d, 390, 287)) << "OK did not close the dialog";

    // Opened again, the panel's clip has Loop ticked.
    d = openWith("Movie Clip", clip);
    ASSERT_GE(d.x, 0);
    const bool ticked = program.RetakeScreenshotUntil(
        shot, 60, [&](const std::string& screen) { return orvtest::ScreenColour(screen, d.x + 20, d.y + 178) < 0x404040u; },
        300);
    EXPECT_TRUE(ticked) << "the clip lost its Loop";
    ASSERT_TRUE(closeWith("Movie Clip", d, 300, 287)) << "Cancel did not close the dialog";

    // "Movie Options": the left edge 40 (the first field, selected as the dialog opens) and Left.
    d = openWith("Movie Options", options);
    ASSERT_GE(d.x, 0) << "the Options button opened no dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(type("40"), 0);
    ASSERT_TRUE(tick(d, 20, 49)) << "Left";
    // A host typed into its field is taken by OK (not only by the host button).
    ASSERT_EQ(click(d.x + 320, d.y + 143), 0);
    ASSERT_EQ(type("127.0.0.1"), 0);
    ASSERT_TRUE(closeWith("Movie Options", d, 350, 267)) << "OK did not close the dialog";

    ASSERT_EQ(demo.Stop(), 0) << demo.Output().substr(0, 4000);
    const std::vector<uint8_t> record = SavedRecord(orvtest::ReadFile(settingsFile), "lssIrbMf00128");
    ASSERT_EQ(record.size(), 768u) << "player 1's settings were not saved";
    int16_t left = 0, flags = 0;
    std::memcpy(&left, record.data() + 514, 2);
    std::memcpy(&flags, record.data() + 520, 2);
    EXPECT_EQ(left, 40);
    EXPECT_EQ(flags & 1, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 534), "127.0.0.1");
}
