// The playback test stepped frame by frame on a library folder without files: its first step,
// the layers it takes, the DMX inputs it holds off, and what a finished and a stopped run leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "core/folders.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "hud/pages/performance_tests.h"
#include "hud/pages/register.h"
#include "hud/pages/stats_tabs.h"
#include "hud/pages/stats_worker.h"
#include "library/media_library.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "support/headless_gl.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

class PlaybackTestGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(16, 16);
        ASSERT_TRUE(ctx);
        orvtest::ResetEngineState();
        SetApplicationFolders(dir.path().string());
        ResetPerformanceTests();
        SetMaxOrvLayers(2, 8);
    }
    void TearDown() override {
        ResetPerformanceTests();
        SetCurrentLayerTest(0);
        ResetMediaLibrary();
        SetMaxOrvLayers(2, 32);
        ResetAllSeams();
    }
    std::unique_ptr<platform::GlContext> ctx;
    orvtest::TempDir dir;
};

// "Playback 12 Layers" with 8 layers in use tests 8; the DMX inputs are held from the fifth frame;
// a folder without files ends after 5 + 20 + 5 per layer + 20 + 3 frames with empty tables.
TEST_F(PlaybackTestGl, EmptyFolderRunsToItsEndAndWritesItsResults) {
    ChoosePerformanceTest(11);
    EXPECT_EQ(IsPerformanceTestRunning(), 1);
    EXPECT_EQ(GetPerformanceTestLayerCount(), 8);
    for (int f = 1; f <= 4; ++f) PerformanceTesting();
    EXPECT_FALSE(PerformanceTestHoldsDMXInputs());
    PerformanceTesting();  // frame 5
    EXPECT_TRUE(PerformanceTestHoldsDMXInputs());
    const int last = 5 + 20 + 5 * 8 + 20 + 3;  // start, layers loaded, settle, next-file step
    while (IsPerformanceTestRunning() && GetTestFrameCount() < 1000) PerformanceTesting();
    EXPECT_EQ(GetTestFrameCount(), last);
    EXPECT_FALSE(PerformanceTestHoldsDMXInputs());
    DrainStatsJobs();
    ASSERT_FALSE(GetLastTestResultsPath().empty());
    const fs::path results = GetLastTestResultsPath(), report = GetLastTestReportPath();
    EXPECT_TRUE(std::regex_match(results.filename().string(), std::regex("Test [0-9]{8}_[0-9]{4}txt\\.txt")));
    EXPECT_TRUE(std::regex_match(report.filename().string(), std::regex("Test [0-9]{8}_[0-9]{4}\\.pdf")));
    const std::string text = orvtest::ReadFile(results);
    EXPECT_EQ(text.rfind("\n\r//---------OrvaneTZ ", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("Movies sorted by frame play time"), std::string::npos);
    EXPECT_NE(text.find("\nLayer\tMeanFrameTime\tSdFrameTime\tLoadTime\tInfo\tFolder\tFile\tPlaymode"), std::string::npos);
    EXPECT_EQ(text.find("mov 1\t"), std::string::npos);
    EXPECT_TRUE(fs::exists(report));
}

// A stopped run writes nothing, gives the DMX inputs back and leaves no records for the next run.
TEST_F(PlaybackTestGl, StoppedRunLeavesNothing) {
    DoLayerPerformanceTestsForFolder(3, 2);
    for (int f = 0; f < 30; ++f) PerformanceTesting();
    EXPECT_TRUE(PerformanceTestHoldsDMXInputs());
    StopPerformanceTests();
    EXPECT_EQ(IsPerformanceTestRunning(), 0);
    EXPECT_FALSE(PerformanceTestHoldsDMXInputs());
    DrainStatsJobs();
    EXPECT_TRUE(GetLastTestResultsPath().empty());
    EXPECT_TRUE(GetLastTestRecords().empty());
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().filename().string().rfind("Test ", 0), 0u);
}

// Type "G" (layers increment count, increment file) on 4 layers over a folder of 5 files: each
// file step plays one layer more, from the first layer, and wraps after the fourth; the layers
// left out hold at their in frame (play mode 0). Each file's layers take files n, n + 1, ... of
// the folder (modulo its count).
TEST_F(PlaybackTestGl, IncrementCountTypePlaysOneMoreLayerEachFileAndWraps) {
    const fs::path library = dir.path() / "Media Library";
    for (const char* name : {"000 a.mov", "001 b.mov", "002 c.mov", "003 d.mov", "004 e.mov"}) {
        fs::create_directories(library / "003 Test");
        orvtest::WriteFile(library / "003 Test" / name, "x");  // not movies: no measuring phase
    }
    LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = library.string();
    SetLibraryScanSources(&sources);
    OrvaneIIIFindLibraryFiles(0, 0);
    ASSERT_EQ(CountLibraryFilesInThisFolder(3), 5);
    SetCurrentLayerTest(8);
    ASSERT_STREQ(GetCurrentTestFileIndexModeName_s(), "Layers increment count - Increment File");
    DoLayerPerformanceTestsForFolder(3, 4);
    ASSERT_EQ(GetPerformanceTestLayerCount(), 4);

    // A file step: 4 layers loaded 5 frames apart, 20 frames to settle, 3 to the next file, 5 to
    // its first layer (48 frames); the first layer loads at frame 25. Read each step after its
    // last layer is loaded.
    std::vector<std::string> playing, files;
    while (IsPerformanceTestRunning() && GetTestFrameCount() < 1000) {
        PerformanceTesting();
        const int f = GetTestFrameCount();
        if (f < 50 || (f - 50) % 48 != 0) continue;
        std::string modes, slots;
        for (int16_t l = 0; l < 4; ++l) {
            float mode = -1, file = -1;
            GetOrvIIIParamForCueEdit(l, 16, &mode, nullptr);
            GetOrvIIIParamForCueEdit(l, 29, &file, nullptr);
            modes += std::to_string(static_cast<int>(mode));
            slots += std::to_string(static_cast<int>(file));
        }
        playing.push_back(modes);
        files.push_back(slots);
    }
    EXPECT_EQ(playing, (std::vector<std::string>{"2000", "2200", "2220", "2222", "2000"}));
    EXPECT_EQ(files, (std::vector<std::string>{"0123", "1234", "2340", "3401", "4012"}));
    EXPECT_FALSE(PerformanceTestHoldsDMXInputs());
}

}  // namespace
