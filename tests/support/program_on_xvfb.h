// The shipped program on a copy of the demo folder with its windows on an X server of the test's
// own, seen through xwd screenshots of the whole screen. Header only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_program.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace orvtest {

// Why a test of the shipped program on an X server cannot run here: a tool it needs is not
// installed, or the build made no demo folder (sanitizer builds). Empty when it can run.
inline std::string WhyNoProgramOnXvfb(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (!HaveProgram(tool)) return std::string(tool) + " is not installed";
    if (!HaveBuiltDemoFolder()) return "the build made no demo folder (sanitizer build)";
    return "";
}

// The colour of pixel (h, v) of an xwd screenshot as 0xRRGGBB; `none` where it has no such pixel.
inline uint32_t ScreenColour(const std::string& shot, int h, int v, uint32_t none = 0xFFFFFFFF) {
    uint8_t rgb[3] = {};
    if (!XwdPixel(shot, h, v, rgb)) return none;
    return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

class ProgramOnXvfb {
public:
    // An X server with one screen of `screen` ("1600x1000x24") and a fresh copy of the demo folder;
    // `demo.app()` may be changed before Start.
    explicit ProgramOnXvfb(const std::string& screen) : x(screen) {}

    // Starts the program on the X server through SDL (extra environment entries "NAME=value") and
    // waits by its log until start-up has finished; a failure says why, with the start of the log.
    ::testing::AssertionResult Start(double runFor, const std::vector<std::string>& environment = {}) {
        if (!x.ready()) return ::testing::AssertionFailure() << "the X server did not start";
        std::vector<std::string> all = {"DISPLAY=" + x.name(), "ORVANETZ_TOOLBOX=sdl", "SDL_VIDEODRIVER=x11"};
        all.insert(all.end(), environment.begin(), environment.end());
        if (!demo.Start(all, runFor)) return ::testing::AssertionFailure() << "the program could not be started";
        if (!demo.WaitForOutput("Start-up finished in "))
            return ::testing::AssertionFailure() << "start-up did not finish\n"
                                                 << demo.Output().substr(0, 4000) << "\n" << demo.Stacks();
        return ::testing::AssertionSuccess();
    }

    // The show the demo opens at start, replaced by `text` (a show file's bytes).
    void WriteShow(const std::string& text) const {
        std::ofstream(demo.app() / "Quorla Media Library" / "Demo.show", std::ios::binary | std::ios::trunc) << text;
    }

    // Stores a devices window as tall as a 3600-pixel screen (640 wide, at the left edge) in the
    // demo's settings, so that every device's row is in view; false when the settings hold no
    // dictionary to add it to.
    bool StoreTallDevicesWindow() const {
        const std::filesystem::path settings = demo.app() / "RerIzizi__Settings.xml";
        std::string text = ReadFile(settings);
        const size_t end = text.rfind("</dict>");
        if (end == std::string::npos) return false;
        text.insert(end, "\t<key>AppWindows/WDFlags/2050</key><integer>64</integer>\n"
                         "\t<key>AppWindows/top/2050</key><integer>40</integer>\n"
                         "\t<key>AppWindows/bottom/2050</key><integer>3580</integer>\n"
                         "\t<key>AppWindows/left/2050</key><integer>0</integer>\n"
                         "\t<key>AppWindows/right/2050</key><integer>640</integer>\n");
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
        return true;
    }

    // A screenshot of the whole screen into `file`; false when xwd could not take it (a window
    // mapped or unmapped while the root is read fails it).
    bool Screenshot(const std::string& file) const {
        return RunProgram({"xwd", "-root", "-silent", "-display", x.name(), "-out", file}, 20) == 0;
    }

    // Screenshots into `file`, retaken every `pauseMs` until `holds` (given the screenshot's bytes)
    // answers true or `seconds` have passed: a busy machine draws its windows late. True when one
    // held; whatever `holds` noted of the last one is what the caller judges.
    template <class Holds>
    bool RetakeScreenshotUntil(const std::string& file, double seconds, Holds&& holds, int pauseMs = 250) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Screenshot(file) && holds(ReadFile(file))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        return false;
    }

    Xvfb x;
    DemoProgram demo;
};

}  // namespace orvtest
