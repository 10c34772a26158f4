// A key of the show's key patch held down on a real keyboard: the shipped program on an X server
// of its own through SDL, xdotool pressing the key and letting it go two seconds later, long
// enough for the X server's own autorepeat and the toolbox's held-key repeats. The key's cue runs
// a preset, and the commands log's file lists every run ("Preset N (7)"): one hold, one run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/program_on_xvfb.h"
#include "support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// R runs preset 3 and T preset 4 (the keys of the second row, after the demo's Q, W and E).
constexpr const char* kHeldKey = "r";
constexpr const char* kRunsOfHeldKey = "Preset 3 (7)";
constexpr const char* kMarkerKey = "t";
constexpr const char* kRunsOfMarkerKey = "Preset 4 (7)";

// The demo show with two more keys in its key patch, as the show file keeps them (CR line ends).
bool AddPresetKeys(const orvtest::ProgramOnXvfb& program) {
    const auto show = program.demo.app() / "Quorla Media Library" / "Demo.show";
    std::string text = orvtest::ReadFile(show);
    const size_t section = text.find("=Key_Patches\r");
    const size_t end = section == std::string::npos ? section : text.find("\r]", section);
    if (end == std::string::npos) return false;
    text.insert(end,
                "\r@013,0,68,1,2,0,0:0:0:0,0:0:0:0,Preset three,1,0,*,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0"
                "\r@014,0,68,1,3,0,0:0:0:0,0:0:0:0,Preset four,1,0,*,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    orvtest::WriteFile(show, text);
    return true;
}

class HeldKeysPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = orvtest::WhyNoProgramOnXvfb({"Xvfb", "xdotool"}); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(AddPresetKeys(program));
        ASSERT_TRUE(program.Start(300));
        // The first windows take the focus in turn as they open; keys go to the program once the
        // focus has come to rest on one of its windows.
        std::string focus, last;
        auto since = Clock::now();
        for (const auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
            focus = Xdo("getwindowfocus");
            if (focus != last) {
                last = focus;
                since = Clock::now();
            } else if (!focus.empty() && Clock::now() - since > std::chrono::milliseconds(1500)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(Marker()) << "a tap of the marker key ran no preset\n" << Tail();
    }

    // xdotool on the program's display; what it printed.
    std::string Xdo(const std::string& args) const {
        return orvtest::ShellOutput("DISPLAY=" + program.x.name() + " xdotool " + args + " 2>/dev/null");
    }
    // The runs of `what` in the commands log's file.
    int Runs(const char* what) const {
        const std::string log = orvtest::ReadFile(program.demo.app() / "Library" / "Logs" / "commands.log");
        int n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }
    // Taps the marker key and waits until its preset has run: keys are taken in order, so every
    // key event before the tap has been handled. Tapped again now and then while nothing came (a
    // tap during a focus change may reach no window).
    bool Marker() const {
        const int before = Runs(kRunsOfMarkerKey);
        for (const auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
            Xdo(std::string("key ") + kMarkerKey);
            for (const auto soon = Clock::now() + std::chrono::seconds(5); Clock::now() < soon;) {
                if (Runs(kRunsOfMarkerKey) > before) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return false;
    }
    std::string Tail() const {
        const std::string out = program.demo.Output();
        return out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    }

    orvtest::ProgramOnXvfb program{"1600x1000x24"};
};

TEST_F(HeldKeysPeer, AKeyHeldForTwoSecondsFiresItsCueOnce) {
    ASSERT_EQ(Runs(kRunsOfHeldKey), 0);
    Xdo(std::string("keydown ") + kHeldKey);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the key is held
    Xdo(std::string("keyup ") + kHeldKey);
    ASSERT_TRUE(Marker()) << Tail();
    EXPECT_EQ(Runs(kRunsOfHeldKey), 1) << orvtest::ReadFile(program.demo.app() / "Library" / "Logs" / "commands.log");

    // Pressed again after the release, it fires again.
    Xdo(std::string("key ") + kHeldKey);
    ASSERT_TRUE(Marker()) << Tail();
    EXPECT_EQ(Runs(kRunsOfHeldKey), 2);
}

// The presets keyboard's "ctrl + KEY" on a PC keyboard: Super is the Control key (Ctrl is the
// Command key of the menus). R is the keyboard's 14th key.
TEST_F(HeldKeysPeer, SuperAndAKeyRunsThatKeysPreset) {
    constexpr const char* kRunOfSuperR = "Preset 14 (1)";  // source 1: the keyboard
    ASSERT_EQ(Runs(kRunOfSuperR), 0);
    Xdo("key super+r");
    ASSERT_TRUE(Marker()) << Tail();
    EXPECT_EQ(Runs(kRunOfSuperR), 1) << orvtest::ReadFile(program.demo.app() / "Library" / "Logs" / "commands.log");
    // Ctrl+R is a menu key, never a preset.
    Xdo("key ctrl+r");
    ASSERT_TRUE(Marker()) << Tail();
    EXPECT_EQ(Runs(kRunOfSuperR), 1);
}

// The keyboard focus moving between the program's own windows while the key is held (a window the
// cue opens takes it, or the user clicks another window) is no release: SDL lets go of every held
// key when a window loses the focus and presses them again when the next window gets it, and
// neither may reach the toolbox as a key-up and a fresh key-down.
TEST_F(HeldKeysPeer, AKeyHeldWhileTheFocusMovesBetweenTheProgramsWindowsFiresItsCueOnce) {
    const std::string focused = Xdo("getwindowfocus");
    std::string other = Xdo("search --onlyvisible --name '^Hot keys$'");
    if (other == focused) other = Xdo("search --onlyvisible --name '^Orvane Control$'");
    ASSERT_FALSE(other.empty());
    ASSERT_NE(other, focused);
    auto id = [](std::string s) { return s.substr(0, s.find('\n')); };
    Xdo(std::string("keydown ") + kHeldKey);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Xdo("windowfocus --sync " + id(other));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Xdo("windowfocus --sync " + id(focused));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Xdo(std::string("keyup ") + kHeldKey);
    ASSERT_TRUE(Marker()) << Tail();
    EXPECT_EQ(Runs(kRunsOfHeldKey), 1) << orvtest::ReadFile(program.demo.app() / "Library" / "Logs" / "commands.log");
}

}  // namespace
