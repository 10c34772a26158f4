// A first start on a fresh copy of the demo folder, under an X server of the test's own at
// 1920 x 1080: every window the program shows lies on the screen below the menu bar, the main
// windows and the server panels cover none of one another, and no movie preview lies under
// output 1's GL window. At one spot over the devices window
// "Backup Scripts", "AE Keys Text", "VNC Server" and "Web Remote 2" hid its machine panel, and
// "Movie Preview 1" opened under "Output 1".
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_program.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

struct Shown {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    bool Meets(const Shown& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// The program's viewable top-level windows, but its menu bar.
std::vector<Shown> ShownWindows(const std::string& display) {
    std::vector<Shown> out;
    std::istringstream tree(orvtest::ShellOutput("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null"));
    for (std::string line; std::getline(tree, line);) {
        const size_t id = line.find("0x");
        if (id == std::string::npos || line.find("\"orvanetz\")") == std::string::npos) continue;
        const size_t q1 = line.find('"', id), q2 = line.find("\": (", id);
        if (q1 == std::string::npos || q2 == std::string::npos || q2 <= q1) continue;  // no name: the menu bar
        Shown w;
        w.name = line.substr(q1 + 1, q2 - q1 - 1);
        const std::string tail = line.substr(line.rfind(')') + 1);
        int rx = 0, ry = 0;
        if (std::sscanf(tail.c_str(), " %dx%d%d%d %d%d", &w.width, &w.height, &rx, &ry, &w.x, &w.y) < 6) continue;
        const std::string idText = line.substr(id, line.find(' ', id) - id);
        if (orvtest::ShellOutput("DISPLAY=" + display + " xwininfo -id " + idText + " 2>/dev/null").find("IsViewable") ==
            std::string::npos)
            continue;
        if (w.width <= 1 || w.height <= 1) continue;
        out.push_back(w);
    }
    return out;
}

TEST(FirstStartPlacesPeer, ThePanelsAndPreviewsTakeFreePlacesBelowTheMenuBar) {
    for (const char* tool : {"Xvfb", "xwininfo"})
        if (!orvtest::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::Xvfb x("1920x1080x24");
    ASSERT_TRUE(x.ready());
    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.Start({"DISPLAY=" + x.name(), "ORVANETZ_TOOLBOX=sdl"}, 600));
    // Start-up's steps are in the start-up log's file, not on standard output: a start-up that
    // never ends shows there where it stopped.
    ASSERT_NE(demo.WaitForWebServer(), 0) << demo.Output() << "\n--- start-up log ---\n" << demo.StartupLog();
    // The windows take their places after the first idle pass; a busy machine maps them late.
    const auto find = [](const std::vector<Shown>& all, const std::string& name) -> const Shown* {
        for (const Shown& w : all)
            if (w.name == name) return &w;
        return nullptr;
    };
    const std::vector<std::string> panels = {"Backup Scripts", "AE Keys Text", "VNC Server", "Web Remote 2"};
    const std::vector<std::string> main = {"Orvane Control", "Status",        "Hot keys",    "Cue List Status",
                                           "Orvane Layers",  "Sound Input",   "Video Input", "Output 1"};
    std::vector<Shown> shown;
    const auto placed = [&] {
        const Shown* devices = find(shown, "Orvane Control");
        const Shown* keys = find(shown, "AE Keys Text");
        return devices && keys && find(shown, "Movie Preview 1") && find(shown, "Output 1") && !devices->Meets(*keys);
    };
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(500))) {
        shown = ShownWindows(x.name());
        if (placed()) break;
    }
    std::string list;
    for (const Shown& w : shown)
        list += w.name + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
                std::to_string(w.y) + "\n";
    ASSERT_TRUE(placed()) << list;
    for (const Shown& w : shown) {
        EXPECT_GE(w.y, 22) << w.name << " lies under the menu bar\n" << list;
        EXPECT_GE(w.x, 0) << w.name;
        EXPECT_LE(w.x + w.width, 1920) << w.name;
        EXPECT_LE(w.y + w.height, 1080) << w.name;
    }
    // The panels that opened on one spot over the devices window: each at a place of its own,
    // over none of the main windows.
    std::vector<const Shown*> checked;
    for (const std::string& name : main)
        if (const Shown* w = find(shown, name)) checked.push_back(w);
    const size_t mainCount = checked.size();
    for (const std::string& name : panels)
        if (const Shown* w = find(shown, name)) checked.push_back(w);
    EXPECT_GE(mainCount, 7u) << list;
    for (size_t i = 0; i < checked.size(); ++i)
        for (size_t j = i + 1; j < checked.size(); ++j)
            EXPECT_FALSE(checked[i]->Meets(*checked[j])) << checked[i]->name << " and " << checked[j]->name << "\n" << list;
    // The movie previews are not under an output's picture.
    for (const char* preview : {"Movie Preview 1", "Movie Preview 2"}) {
        if (const Shown* w = find(shown, preview)) {
            EXPECT_FALSE(w->Meets(*find(shown, "Output 1"))) << preview << "\n" << list;
        }
    }
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

}  // namespace
