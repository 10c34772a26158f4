// The automatic performance tests: the layer playback test (test 1) plays every file of a library
// folder on a chosen number of layers while the render timers measure them, then writes a
// results text and a three-page report beside the application; the visual-FX test (test 2) steps
// the geometry FX of four layers through all values. PerformanceTesting is the render task's
// per-frame step (the timing log first, then the running test).
//
// Threads: the steps run on the render task; the menu and buttons (main thread) start and stop
// tests through atomics. The results are written by the statistics worker, never on the render
// task.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct ONE_FILE_STATS {
    uint8_t used = 0;
    int16_t layer = 0;      // from 1
    int16_t fileOrder = 0;
    int16_t library = 0, file = 0;
    float meanFrameTime = 0, deviation = 0, loadTime = 0;  // ms
    float totalRate = 0;
    uint32_t sizeKB = 0, frameSize = 0, frames = 0;
    uint32_t framesCounted = 0, framesDropped = 0;
    int16_t width = 0, height = 0, quality = 0;
    char codecType[5] = {};
    std::string libraryText, fileText, playModeText, speedText, fpsText, description, codecName;
};

// The per-frame step (render task).
void PerformanceTesting();
int16_t IsPerformanceTestRunning();
// The layers the test (last) set up plays on.
int16_t GetPerformanceTestLayerCount();
// Whether the playback test has switched the DMX inputs off (from its start to its end or stop).
bool PerformanceTestHoldsDMXInputs();
void SetPerformanceTest(int16_t test);
void DoLayerPerformanceTestsForFolder(int16_t folder, int16_t layers);
void StopPerformanceTests();
// The performance-test menu's choice by reference value (0..11 playback on value + 1 layers,
// 14 visual FX, 12 all timings to the results file).
void ChoosePerformanceTest(int32_t reference);
void WriteAllTimingsToFile();
// The files of the last finished run (empty when none yet); the worker may still be writing.
std::string GetLastTestResultsPath();
std::string GetLastTestReportPath();
// The records of the last finished run, and of the run now (tests, the report pages).
const std::vector<ONE_FILE_STATS>& GetLastTestRecords();
int32_t GetTestFrameCount();
// The file slot of the n-th file (n mod count) of a folder; 0 when none.
int16_t FindNthFileInFolderWithModulus(int16_t folder, int32_t n);
// Every test state back to its start (tests).
void ResetPerformanceTests();

// The report: the three pages of a test's records, drawn by the report writer.
struct TEST_REPORT_DATA {
    std::vector<ONE_FILE_STATS> records;
    int32_t layerCount = 0;
    int32_t maxFileFolderIndex = 0;
    int32_t totalPlayed = 0, totalDropped = 0;
    std::string testTypeName;
    std::string glVendor, glRenderer;
};
void SortFileStats(std::vector<ONE_FILE_STATS>* records, int32_t page);

}  // namespace orv
