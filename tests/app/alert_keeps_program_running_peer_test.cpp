// A stop alert raised by the idle work (an audio channel asked to load a file of a format it does
// not play) must not stop the program. Headless nobody can answer it: it is logged and answers
// its default at once. With a display it waits for the operator, and meanwhile the rest of the
// idle work (here the movie device loading a movie for the next cue) and the web commands go on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/demo_program.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMovieLoaded = "Movie 1: \"Movie player demo.mov\" loaded";
constexpr const char* kAlert = "ALERT stop - File audio type not loadable";

// The demo folder with an 8-bit mono 22.05 kHz AIFF and a list of the test's own: at 0 s a Load
// of that file into audio channel 2, at 1 s a Load of the demo movie into movie player 1.
bool PrepareDemo(orvtest::DemoProgram& demo) {
    const fs::path media = demo.app() / "Quorla Media Library";
    if (orvtest::RunProgram({"sox", "-n", "-r", "22050", "-c", "1", "-b", "8", (media / "Low 8bit.aif").string(), "synth",
                             "1", "sine", "440"},
                            30, nullptr) != 0)
        return false;
    const fs::path show = media / "Demo.show";
    std::string text = orvtest::ReadFile(show);
    const size_t keys = text.find("=Key_Patches");
    if (keys == std::string::npos) return false;
    text.insert(keys,
                "[9,Alert test,ABS,16,0,0,0,3,0:0:0:0,0:0:30:0,0:0:0:0,0\r"
                "@0,64,4,0,0,0:0:0:0,0:0:0:0,Load an 8-bit file,*,0,1,[Quorla Media Library:$0$Low 8bit.aif],0,*,*,0,0,2,0,0,"
                "0,0,0,0,0,0,0,0,0\r"
                "@0,23,6,0,0,0:0:1:0,0:0:0:0,Load the demo movie,*,0,2,[Quorla Media Library:$0$Movie player demo.mov],0,*,*,"
                "0,0,0,0,0,0,0,0,0,0,0,0,0,0\r]\r\r");
    std::ofstream(show, std::ios::binary) << text;
    return true;
}

// Waits for `text` in the start-up log's file, up to the start-up wait.
bool WaitForLog(const orvtest::DemoProgram& demo, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(orvtest::DemoProgram::kStartupWait);
    while (std::chrono::steady_clock::now() < end) {
        if (demo.StartupLog().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class AlertKeepsProgramRunningPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
        if (!orvtest::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
        ASSERT_TRUE(PrepareDemo(demo));
    }
    // Starts the list, waits for the alert, then for the movie's load: before the mend the load
    // came only when the run's time limit ended the alert's wait.
    void RunTheList(const std::string& toolbox) {
        const int web = demo.WaitForWebServer();
        ASSERT_NE(web, 0) << demo.Output();
        ASSERT_NE(orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=9").find(" 204"), std::string::npos);
        ASSERT_TRUE(WaitForLog(demo, kAlert)) << toolbox << "\n" << demo.StartupLog();
        EXPECT_TRUE(WaitForLog(demo, kMovieLoaded)) << toolbox << ": the movie was not loaded while the alert was up\n"
                                                    << demo.StartupLog();
        // The web server's commands still run: a second list starts.
        EXPECT_NE(orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=1").find(" 204"), std::string::npos);
    }
    orvtest::DemoProgram demo;
};

TEST_F(AlertKeepsProgramRunningPeer, HeadlessTheAlertAnswersAtOnce) {
    ASSERT_TRUE(demo.Start({"ORVANETZ_TOOLBOX=offscreen"}, 600));
    RunTheList("offscreen");
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

TEST_F(AlertKeepsProgramRunningPeer, WithADisplayTheAlertWaitsAndTheIdleWorkGoesOn) {
    for (const char* tool : {"Xvfb", "xwininfo"})
        if (!orvtest::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    orvtest::Xvfb x("1920x1080x24");
    ASSERT_TRUE(x.ready());
    ASSERT_TRUE(demo.Start({"DISPLAY=" + x.name(), "ORVANETZ_TOOLBOX=sdl"}, 600));
    RunTheList("sdl");
    // The alert is still up, waiting for the operator.
    const std::string windows = orvtest::ShellOutput("DISPLAY=" + x.name() + " xwininfo -root -tree 2>/dev/null");
    EXPECT_NE(windows.find("\"Stop\""), std::string::npos) << windows;
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

}  // namespace
