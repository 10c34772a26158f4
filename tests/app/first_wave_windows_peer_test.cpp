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
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Looks again every 100 ms until `done` answers true, for a minute at most (a busy machine maps
// and unmaps windows late); answers its last answer.
template <typename Done>
bool WithinAMinute(Done done) {
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until; Pause(100))
        if (done()) return true;
    return done();
}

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
    std::istringstream tree(orvtest::ShellOutput("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null"));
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
        w.viewable = orvtest::ShellOutput("DISPLAY=" + display + " xwininfo -id " + w.id + " 2>/dev/null").find("IsViewable") != std::string::npos;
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
            std::vector<std::string>{Program(), "--app-dir", app_.string(), "--run-for", "600"}, log_);
        // Started: start-up has ended (its splash is gone, the menu bar answers a click) and the
        // devices window is up. A busy machine takes tens of seconds: up to 120 s by the clock.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < until && orvtest::ReadFile(log_).find("Start-up finished") == std::string::npos)
            Pause(100);
        ASSERT_NE(orvtest::ReadFile(log_).find("Start-up finished"), std::string::npos) << Log();
        // The devices window is made again as start-up ends: up when seen three looks running.
        int seen = 0;
        for (const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(120);
             seen < 3 && std::chrono::steady_clock::now() < shown; Pause(300))
            seen = Find("Orvane Control", 640).viewable ? seen + 1 : 0;
        ASSERT_EQ(seen, 3) << Log();
    }
    void TearDown() override {
        program_.reset();
        x_.reset();
    }

    static std::string Program() { return (orvtest::BinaryDir() / "src" / "orvanetz").string(); }
    // The log's end, where what went wrong last shows.
    std::string Log() const {
        const std::string all = orvtest::ReadFile(log_);
        return all.size() > 6000 ? all.substr(all.size() - 6000) : all;
    }

    // The window of that name (and width, when given): a viewable one first. Start-up makes some
    // windows again (the devices window among them), so an unmapped one of the same name may
    // still be listed for a moment.
    XWin Find(const std::string& name, int width = 0) const {
        XWin found;
        for (const XWin& w : TopLevelWindows(x_->name()))
            if (w.name == name && (width == 0 || w.box.width == width)) {
                if (w.viewable) return w;
                if (found.id.empty()) found = w;
            }
        return found;
    }
    // The open menu: the nameless strip that is not the menu bar.
    XWin OpenMenu() const {
        for (const XWin& w : TopLevelWindows(x_->name()))
            if (w.name.empty() && w.viewable && w.box.y > 0 && w.box.height >= 18) return w;
        return {};
    }
    std::string Shot() const {
        // xwd fails now and then while a window maps: taken again.
        const std::string file = (dir_.path() / "screen.xwd").string();
        for (int attempt = 0; attempt < 5; ++attempt, Pause(200))
            if (std::system(("DISPLAY=" + x_->name() + " xwd -root -silent > " + file + " 2>/dev/null").c_str()) == 0)
                return orvtest::ReadFile(file);
        return {};
    }
    // Takes screenshots until one shows everything `holds` asks for, for a minute at most (a busy
    // machine draws a window's content a while after it maps): answers the last one taken. The
    // test then asserts on it, so a miss names what was still missing.
    std::string ShotUntil(const std::function<bool(const std::string&)>& holds) const {
        std::string shot;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);; Pause(200)) {
            shot = Shot();
            if ((!shot.empty() && holds(shot)) || std::chrono::steady_clock::now() >= until) return shot;
        }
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

    // Chooses the Window menu's items one by one until the named window is the topmost on the
    // screen (the menu is sorted by group, then name: its place is not fixed).
    XWin BringToFrontFromWindowMenu(const std::string& name) const {
        const XWin menu = PressForMenu(WindowMenuTitleX(), kBarHeight / 2);
        if (!menu.viewable) return {};
        const int items = menu.box.height / kItemHeight;
        ReleaseAt(1000, 1000);
        for (int item = 1; item <= items; ++item) {
            const XWin open = PressForMenu(WindowMenuTitleX(), kBarHeight / 2);
            if (!open.viewable) return {};
            const std::string before = TopName();
            ReleaseAt(open.box.x + 40, open.box.y + (item - 1) * kItemHeight + kItemHeight / 2);
            // A busy machine takes a while to raise the chosen window: look until another window
            // is on top, for twenty seconds at most.
            for (int look = 0; look < 133; ++look) {
                Pause(150);
                const std::string top = TopName();
                if (top == name) {
                    for (const XWin& w : TopLevelWindows(x_->name()))
                        if (w.name == name && w.viewable) return w;
                }
                if (top != before) break;
            }
        }
        return {};
    }
    // The name of the topmost named window on the screen.
    std::string TopName() const {
        for (const XWin& w : TopLevelWindows(x_->name()))
            if (!w.name.empty() && w.viewable) return w.name;
        return {};
    }
    // The Window menu's title: the fourth of the bar (after the application, File and Edit).
    int WindowMenuTitleX() const { return windowTitleX_; }

    static constexpr int kBarHeight = 22, kItemHeight = 18;
    int windowTitleX_ = 200;

    orvtest::TempDir dir_;
    fs::path app_;
    std::string log_;
    std::unique_ptr<orvtest::Xvfb> x_;
    std::unique_ptr<orvtest::ChildProgram> program_;
};

// The application menu's last item opens the dialog of the panel kinds: one check box per kind
// down the On/Off column of its list; Cancel closes it again.
TEST_F(FirstWaveWindowsPeer, ShowDeviceSetupListsThePanelKindsWithTheirCheckBoxes) {
    // Tried again while the program is still busy starting (a choice made then is lost).
    XWin dialog;
    for (int attempt = 0; attempt < 3 && !dialog.viewable; ++attempt) {
        const XWin menu = PressForMenu(20, kBarHeight / 2);
        ASSERT_TRUE(menu.viewable) << "the application menu did not open\n" << Log();
        ReleaseAt(menu.box.x + 40, menu.box.y + menu.box.height - kItemHeight / 2);
        for (int i = 0; i < 150 && !dialog.viewable; ++i, Pause(100)) dialog = Find("Show Device Setup");
    }
    ASSERT_TRUE(dialog.viewable) << Log();
    // The list (template item 4 at 10,10 to 610,390) with its On/Off column at its left.
    const Box onOff{dialog.box.x + 14, dialog.box.y + 40, 30, 340};
    // The buttons along the bottom: the OK button's frame is dark (template 520,400 to 600,424).
    const Box ok{dialog.box.x + 520, dialog.box.y + 396, 80, 32};
    const Box texts{dialog.box.x + 120, dialog.box.y + 40, 480, 300};
    // The rows are light: their texts are dark, a line of dark ink in the Name column for each kind
    // (white texts on the light grey could not be read).
    const Box names{dialog.box.x + 112, dialog.box.y + 40, 110, 340};
    // The unit counts ("1 Device", "4 Devices") between the check boxes and the Name column,
    // clear of the boxes: a run of dark text for each kind the demo turns on.
    const Box units{dialog.box.x + 40, dialog.box.y + 40, 60, 340};
    const std::string shot = ShotUntil([&](const std::string& s) {
        return DarkRuns(s, onOff, 8) >= 10 && DarkRuns(s, ok, 1) >= 2 && DistinctColours(s, texts) > 4 &&
               DarkRuns(s, names, 5) >= 10 && DarkRuns(s, units, 5) >= 8;
    });
    EXPECT_GE(DarkRuns(shot, onOff, 8), 10) << "a check box for each panel kind of the demo";
    EXPECT_GE(DarkRuns(shot, ok, 1), 2);
    EXPECT_GT(DistinctColours(shot, texts), 4) << "the rows' texts";
    EXPECT_GE(DarkRuns(shot, names, 5), 10) << "the kinds' names";
    EXPECT_GE(DarkRuns(shot, units, 5), 8) << "the unit counts";

    // Cancel (template 420,400 to 500,424) closes it.
    Xdo("mousemove " + std::to_string(dialog.box.x + 460) + " " + std::to_string(dialog.box.y + 412) + " click 1");
    bool gone = false;
    gone = WithinAMinute([&] { return !Find("Show Device Setup").viewable; });
    EXPECT_TRUE(gone) << "Cancel closes the dialog";
}

// The layer panel (its picture: a blue frame round a dark ground) lies under the devices window
// after start; chosen from the Window menu it comes to the front, whole.
TEST_F(FirstWaveWindowsPeer, LayerPanelComesToTheFrontFromTheWindowMenu) {
    const XWin panel = BringToFrontFromWindowMenu("Orvane Layers");
    ASSERT_TRUE(panel.viewable) << "no Window menu item brought the layer panel to the front\n" << Log();
    EXPECT_EQ(panel.box.width, 420);
    EXPECT_EQ(panel.box.height, 110);
    const Box leftEdge{panel.box.x, panel.box.y, 1, panel.box.height};
    const std::string shot = ShotUntil([&](const std::string& s) {
        return CountColour(s, leftEdge, 0x2B5BB5) == panel.box.height && CountColour(s, panel.box, 0x14181C) > 2000 &&
               DistinctColours(s, panel.box) > 8;
    });
    EXPECT_EQ(CountColour(shot, leftEdge, 0x2B5BB5), panel.box.height) << "the frame's left edge";
    EXPECT_GT(CountColour(shot, panel.box, 0x14181C), 2000) << "the panel's ground";
    EXPECT_GT(DistinctColours(shot, panel.box), 8) << "the page buttons, the name and the values";
}

// The DMX input panels are rows of the devices window: the header strip (dark blue, with its
// column titles) over the first slot (its light blue index row, lit lamp: the demo's slot is on).
TEST_F(FirstWaveWindowsPeer, DMXInputPanelIsARowOfTheDevicesWindow) {
    // The devices window maps once start-up has opened it: a busy machine takes a while.
    XWin devices;
    for (int i = 0; i < 200 && !devices.viewable; ++i, Pause(300)) devices = Find("Orvane Control", 640);
    ASSERT_TRUE(devices.viewable) << Log();
    // The header lies right over the slot: the first line of the slot's index row follows lines
    // of the header's ground. Answers the header's first line and the slot's (-1: not found).
    const auto headerAndSlot = [&](const std::string& shot) {
        int header = -1, slot = -1;
        for (int v = devices.box.y; v < devices.box.y + devices.box.height && slot < 0; ++v) {
            int ground = 0, index = 0;
            for (int h = devices.box.x; h < devices.box.x + 460; ++h) {
                const uint32_t c = Colour(shot, h, v);
                ground += c == 0x0B2A66;
                index += c == 0x125BFF;
            }
            if (ground > 200 && header < 0) header = v;
            if (index > 200 && header >= 0) slot = v;
        }
        return std::pair{header, slot};
    };
    // The lit lamp of the slot that is on; the header's ground is 460 x 12 less its titles, the
    // slot's index row as much.
    const auto drawn = [&](const std::string& s) {
        const auto [header, slot] = headerAndSlot(s);
        return CountColour(s, devices.box, 0x38DC50) >= 20 && CountColour(s, devices.box, 0x0B2A66) > 460 * 12 / 2 &&
               CountColour(s, devices.box, 0x125BFF) > 460 * 12 / 2 && header >= 0 && slot - header == 12;
    };
    const std::string shot = ShotUntil(drawn);
    EXPECT_GE(CountColour(shot, devices.box, 0x38DC50), 20) << "the lit lamp of the slot that is on";
    EXPECT_GT(CountColour(shot, devices.box, 0x0B2A66), 460 * 12 / 2);
    EXPECT_GT(CountColour(shot, devices.box, 0x125BFF), 460 * 12 / 2);
    const auto [header, slot] = headerAndSlot(shot);
    ASSERT_GE(header, 0);
    EXPECT_EQ(slot - header, 12) << "the slot's row starts where the 12-line header ends";
}

// A MIDI panel's port cell pops up the port menu under the mouse: "No Output" and the port kinds
// between separators; the item after the second separator is "OSX  Serial Setup ...", which opens
// the port setup dialog. The channel cell pops up "Off" and the 16 channels.
TEST_F(FirstWaveWindowsPeer, PortAndChannelCellsPopUpTheirMenus) {
    const XWin panel = BringToFrontFromWindowMenu("Midi 1");
    ASSERT_TRUE(panel.viewable) << Log();
    // The port cell: template item 1 at 34,6 to 230,26.
    XWin menu = PressForMenu(panel.box.x + 130, panel.box.y + 16);
    ASSERT_TRUE(menu.viewable) << "the port pop-up did not open";
    ASSERT_EQ(menu.box.height % kItemHeight, 0);
    const int items = menu.box.height / kItemHeight;
    EXPECT_GE(items, 7) << "no port, MIDI, serial setup, serial ports, TCP/IP ports";
    // Separators are rows without text: a line in a flat ground. A busy machine draws the menu a
    // while after it maps: the rows are read again until the texts are there.
    const auto separatorsIn = [&](const std::string& shot) {
        std::vector<int> separators;
        for (int item = 1; item <= items; ++item)
            if (DistinctColours(shot, Box{menu.box.x + 18, menu.box.y + (item - 1) * kItemHeight + 2,
                                          menu.box.width - 20, kItemHeight - 4}) <= 3)
                separators.push_back(item);
        return separators;
    };
    const std::vector<int> separators = separatorsIn(ShotUntil([&](const std::string& s) {
        const std::vector<int> found = separatorsIn(s);
        return found.size() >= 2 && found.size() < static_cast<size_t>(items) / 2 && found[0] == 2;
    }));
    ASSERT_GE(separators.size(), 2u);
    EXPECT_LT(separators.size(), static_cast<size_t>(items) / 2) << "the items' texts are drawn";
    EXPECT_EQ(separators[0], 2) << "the separator under \"No Output\"";
    // The current port (none) lies under the cell, highlighted: the menu's first row is where the
    // mouse went down.
    EXPECT_TRUE(menu.box.Contains(panel.box.x + 130, panel.box.y + 16));
    EXPECT_LT(panel.box.y + 16 - menu.box.y, kItemHeight);
    ReleaseAt(menu.box.x + 60, menu.box.y + separators[1] * kItemHeight + kItemHeight / 2);
    XWin setup;
    WithinAMinute([&] { return (setup = Find("Serial Port Setup")).viewable; });
    ASSERT_TRUE(setup.viewable) << "the serial setup item opens the port setup dialog\n" << Log();
    const std::string dialogShot = ShotUntil([&](const std::string& s) { return DistinctColours(s, setup.box) > 4; });
    EXPECT_GT(DistinctColours(dialogShot, setup.box), 4) << "the dialog is drawn";
    // Its Cancel button (template 520,354 to 600,378).
    Xdo("mousemove " + std::to_string(setup.box.x + 560) + " " + std::to_string(setup.box.y + 366) + " click 1");
    WithinAMinute([&] { return !(setup = Find("Serial Port Setup")).viewable; });
    EXPECT_FALSE(setup.viewable) << "Cancel closes the port setup dialog";

    // The channel cell: template item 20 at 274,6 to 320,26.
    menu = PressForMenu(panel.box.x + 297, panel.box.y + 16);
    ASSERT_TRUE(menu.viewable) << "the channel pop-up did not open";
    EXPECT_EQ(menu.box.height, 17 * kItemHeight) << "Off and channels 1 to 16";
    // The menu opens over the cell with the port's channel on it: the item under the pointer is
    // highlighted, its text light on the highlight, and is not read for dark text.
    const int underPointer = (panel.box.y + 16 - menu.box.y) / kItemHeight + 1;
    const auto itemsWithoutText = [&](const std::string& shot) {
        std::vector<int> withoutText;
        for (int item = 1; item <= 17; ++item)
            if (item != underPointer && DarkRuns(shot, Box{menu.box.x + 18, menu.box.y + (item - 1) * kItemHeight, menu.box.width - 20, kItemHeight}, 3) <= 0)
                withoutText.push_back(item);
        return withoutText;
    };
    const std::vector<int> withoutText =
        itemsWithoutText(ShotUntil([&](const std::string& s) { return itemsWithoutText(s).empty(); }));
    EXPECT_TRUE(withoutText.empty()) << "items without their text, the first: " << withoutText.front();
    // Let go over "Off", the channel the port has already: nothing changes.
    ReleaseAt(menu.box.x + 40, menu.box.y + kItemHeight / 2);
    bool closed = false;
    closed = WithinAMinute([&] { return !OpenMenu().viewable; });
    EXPECT_TRUE(closed) << "the pop-up goes when the button is let go";
}

}  // namespace
