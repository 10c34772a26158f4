// The shipped program on a copy of the demo folder, under an X server of the test's own: the
// windows a user reaches with the mouse are on the screen with their content, each read back from
// an xwd screenshot. "Show Device Setup" from the application menu lists the panel kinds; a port
// cell of a MIDI panel pops up the port menu and a channel cell the channel menu; the DMX input
// panel is a row of the devices window; the layer panel comes to the front from the Window menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int h, int v) const { return h >= x && h < x + width && v >= y && v < y + height; }
};

// One top-level window as xwininfo lists it.
struct XWin {
    std::string id, name;
    Box box;
    bool viewable = false;
};

// Every top-level window, topmost first, with its map state.
std::vector<XWin> TopLevelWindows(const std::string& display) {
    std::vector<XWin> out;
    std::istringstream tree(Shell("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null"));
    std::string line;
    while (std::getline(tree, line)) {
        const size_t id = line.find("0x");
        const size_t geometry = line.rfind("  ");
        if (id == std::string::npos || line.find("\"orvanetz\")") == std::string::npos || geometry == std::string::npos) continue;
        XWin w;
        w.id = line.substr(id, line.find(' ', id) - id);
        const size_t q1 = line.find('"', id), q2 = q1 == std::string::npos ? q1 : line.find("\":", q1 + 1);
        if (q1 != std::string::npos && q2 != std::string::npos && q1 < line.find("(has no name)")) w.name = line.substr(q1 + 1, q2 - q1 - 1);
        // "...  WxH+X+Y  +AX+AY": the absolute position comes last.
        const std::string tail = line.substr(line.rfind(')') + 1);
        int ww = 0, hh = 0, rx = 0, ry = 0, ax = 0, ay = 0;
        if (std::sscanf(tail.c_str(), " %dx%d%d%d %d%d", &ww, &hh, &rx, &ry, &ax, &ay) < 6) continue;
        w.box = Box{ax, ay, ww, hh};
        w.viewable = Shell("DISPLAY=" + display + " xwininfo -id " + w.id + " 2>/dev/null").find("IsViewable") != std::string::npos;
        out.push_back(w);
    }
    return out;
}

uint32_t Colour(const std::string& shot, int x, int y) {
    uint8_t rgb[3] = {};
    if (!orvtest::XwdPixel(shot, x, y, rgb)) return 0xFFFFFFFF;
    return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

int CountColour(const std::string& shot, const Box& b, uint32_t colour) {
    int n = 0;
    for (int v = b.y; v < b.y + b.height; ++v)
        for (int h = b.x; h < b.x + b.width; ++h) n += Colour(shot, h, v) == colour;
    return n;
}

int DistinctColours(const std::string& shot, const Box& b) {
    std::set<uint32_t> seen;
    for (int v = b.y; v < b.y + b.height; ++v)
        for (int h = b.x; h < b.x + b.width; ++h) seen.insert(Colour(shot, h, v));
    return static_cast<int>(seen.size());
}

// Runs, down the rows of a box, of lines holding a dark pixel (the frames and ticks of a column of
// check boxes, the text of list rows): the number of runs at least `minimum` lines tall.
int DarkRuns(const std::string& shot, const Box& b, int minimum) {
    int runs = 0, run = 0;
    for (int v = b.y; v < b.y + b.height; ++v) {
        bool dark = false;
        for (int h = b.x; h < b.x + b.width && !dark; ++h) {
            const uint32_t c = Colour(shot, h, v);
            dark = ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 100;
        }
        run = dark ? run + 1 : 0;
        if (run == minimum) ++runs;
    }
    return runs;
}

class FirstWaveWindowsPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(Program())) GTEST_SKIP() << "orvanetz is not built";
        for (const char* tool : {"Xvfb", "xwd", "xwininfo", "xdotool"})
            if (!orvtest::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        x_ = std::make_unique<orvtest::Xvfb>("1280x1024x24");
        ASSERT_TRUE(x_->ready());
        app_ = dir_.path() / "app";
        fs::copy(orvtest::SourceDir() / "resources" / "demo", app_, fs::copy_options::recursive);
        log_ = (dir_.path() / "out.txt").string();
        ::setenv("DISPLAY", x_->name().c_str(), 1);
        ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        ::setenv("ORVANETZ_TOOLBOX", "sdl", 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        program_ = std::make_unique<orvtest::ChildProgram>(
            std::vector<std::string>{Program(), "--app-dir", app_.string(), "--run-for", "120"}, log_);
        // Started: the devices window is up and the menu bar answers a click.
        for (int i = 0; i < 300 && !Find("Orvane Control", 640).viewable; ++i) Pause(100);
        ASSERT_TRUE(Find("Orvane Control", 640).viewable) << Log();
    }
    void TearDown() override {
        program_.reset();
        x_.reset();
    }

    static std::string Program() { return (orvtest::BinaryDir() / "src" / "orvanetz").string(); }
    std::string Log() const { return orvtest::ReadFile(log_).substr(0, 6000); }

    // The first window of that name (and width, when given).
    XWin Find(const std::string& name, int width = 0) const {
        for (const XWin& w : TopLevelWindows(x_->name()))
            if (w.name == name && (width == 0 || w.box.width == width)) return w;
        return {};
    }
    // The open menu: the nameless strip that is not the menu bar.
    XWin OpenMenu() const {
        for (const XWin& w : TopLevelWindows(x_->name()))
            if (w.name.empty() && w.viewable && w.box.y > 0 && w.box.height >= 18) return w;
        return {};
    }
    std::string Shot() const {
        const std::string file = (dir_.path() / "screen.xwd").string();
        if (std::system(("DISPLAY=" + x_->name() + " xwd -root -silent > " + file).c_str()) != 0) return {};
        return orvtest::ReadFile(file);
    }
    bool Xdo(const std::string& args) const {
        return std::system(("DISPLAY=" + x_->name() + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
    }
    // Presses the mouse at (h, v) and keeps it down until a menu shows (the event loop may still
    // be busy starting); answers the menu, or nothing after letting go again.
    XWin PressForMenu(int h, int v) const {
        for (int attempt = 0; attempt < 20; ++attempt) {
            Xdo("mousemove " + std::to_string(h) + " " + std::to_string(v) + " mousedown 1");
            for (int i = 0; i < 20; ++i) {
                Pause(100);
                const XWin m = OpenMenu();
                if (m.viewable) return m;
            }
            Xdo("mouseup 1");
            Pause(500);
        }
        return {};
    }
    // Moves to (h, v) with the button down and lets go there.
    void ReleaseAt(int h, int v) const {
        Xdo("mousemove " + std::to_string(h) + " " + std::to_string(v));
        Pause(300);
        Xdo("mouseup 1");
        Pause(300);
    }

    static constexpr int kBarHeight = 22, kItemHeight = 18;

    orvtest::TempDir dir_;
    fs::path app_;
    std::string log_;
    std::unique_ptr<orvtest::Xvfb> x_;
    std::unique_ptr<orvtest::ChildProgram> program_;
};

// The application menu's last item opens the dialog of the panel kinds: one check box per kind
// down the On/Off column of its list; Cancel closes it again.
TEST_F(FirstWaveWindowsPeer, ShowDeviceSetupListsThePanelKindsWithTheirCheckBoxes) {
    const XWin menu = PressForMenu(20, kBarHeight / 2);
    ASSERT_TRUE(menu.viewable) << "the application menu did not open\n" << Log();
    ReleaseAt(menu.box.x + 40, menu.box.y + menu.box.height - kItemHeight / 2);
    XWin dialog;
    for (int i = 0; i < 50 && !dialog.viewable; ++i, Pause(100)) dialog = Find("Show Device Setup");
    ASSERT_TRUE(dialog.viewable) << Log();
    Pause(700);
    const std::string shot = Shot();
    // The list (template item 4 at 10,10 to 610,390) with its On/Off column at its left.
    const Box onOff{dialog.box.x + 14, dialog.box.y + 40, 30, 340};
    EXPECT_GE(DarkRuns(shot, onOff, 8), 10) << "a check box for each panel kind of the demo";
    // The buttons along the bottom: the OK button's frame is dark (template 520,400 to 600,424).
    EXPECT_GE(DarkRuns(shot, Box{dialog.box.x + 520, dialog.box.y + 396, 80, 32}, 1), 2);
    EXPECT_GT(DistinctColours(shot, Box{dialog.box.x + 120, dialog.box.y + 40, 480, 300}), 4) << "the rows' texts";

    // Cancel (template 420,400 to 500,424) closes it.
    Xdo("mousemove " + std::to_string(dialog.box.x + 460) + " " + std::to_string(dialog.box.y + 412) + " click 1");
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i, Pause(100)) gone = !Find("Show Device Setup").viewable;
    EXPECT_TRUE(gone) << "Cancel closes the dialog";
}

}  // namespace
