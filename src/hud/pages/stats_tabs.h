// The statistics window's other tabs: Logs, Hardware, Graphs, Testing and DMX Graph, the hardware
// monitor behind the Hardware tab, the Art-Net input timing log, and the "Screen" HUD window.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/seam.h"
#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;
struct ONE_LOG;

// The time-code readers the Stats tab shows (MIDI time code 0 and 1, SMPTE audio 0 and 1); the
// MIDI devices fill them. Unfilled: "Not active".
void NotActiveReaderText(int32_t reader, char* text, int32_t size);
struct StatsClocksSeam : SeamTable {
    StatsClocksSeam() : SeamTable("StatsClocks", Subsystem::HudPages) {}
    SeamFn<void(int32_t reader, char* text, int32_t size)> GetMTCReaderText{this, "GetMTCReaderText",
                                                                            &NotActiveReaderText};
    SeamFn<void(int32_t reader, char* text, int32_t size)> GetSMPTEReaderText{this, "GetSMPTEReaderText",
                                                                              &NotActiveReaderText};
};
StatsClocksSeam& StatsClocks();

// ---- Logs tab --------------------------------------------------------------------------------
void HUDStatsLogging(ONEGLOUTPUT* output);
void HUDClickStatsHUDLog(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                         long value2, CGRect* box);
// A log's lines in a rectangle of the HUD page being drawn (list logs scroll, ring logs show the
// newest first); nothing for a null or empty log. The id form answers 1.
void drawLogInRect(int16_t output, ONE_LOG* log, const CGRect& rect);
int32_t drawLogIDInRect(int16_t output, uint32_t id, const CGRect& rect);

// ---- Hardware tab and monitor ----------------------------------------------------------------
constexpr int32_t kHardwareLines = 200;
void HUDScreenDrawHardware(ONEGLOUTPUT* output);
// Starts the monitor task when its tool is there; 0.
int32_t SetupHardwareMonitoring();
int32_t GetHWSensorCount();
// Line n (a copy), or empty for n outside 0 to 199 / not filled.
std::string GetHWSensorString(int32_t n);
// The tool the monitor runs (setting "hardwareMonitorTool", default "sensors").
void SetHardwareMonitorTool(const std::string& tool);
// The tool the Hardware tab runs: the setting when it names one, else the one set last.
std::string HardwareMonitorTool();
// One pass of the monitor task: runs the tool when due (first pass, or the tab drawn within 900
// output frames); true when it ran. Tests drive passes by hand.
bool HardwareMonitorPass(bool firstPass);
// Stops the monitor task (quit) and forgets the lines (tests).
void StopHardwareMonitoring();

// ---- Graphs, Testing, DMX Graph --------------------------------------------------------------
struct ONE_GRAPH {
    int16_t whichTimer = 0;
    int16_t timerType = 0;
    const char* name = nullptr;
    std::array<float, 512> samples{};
    int16_t index = 0;
    uint32_t lastFrame = 0;
};
ONE_GRAPH* GetPerformanceGraph(int32_t g);
void HUDScreenPerformanceGraph(ONEGLOUTPUT* output);
void HUDScreenDrawTests(ONEGLOUTPUT* output);
void HUDScreenDMXDrawTests(ONEGLOUTPUT* output);
// Click ids 2056 to 2065 of the window.
void HUDClickPerformanceTabs(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                             long value2, CGRect* box);
// The performance-test menu at the last click.
void ChooseMenuPerformanceTestAtClick(int16_t output);
// The graph value of one frame (type above 3: set to 0, value 0).
float PerformanceGraphValue(ONE_GRAPH* graph);
void SavePerformanceGraphs();
void LoadPerformanceGraphs();
// The chosen test type's play mode, file index mode and key text.
int32_t GetCurrentTestLayerPlayMode();
int32_t GetCurrentTestFileIndexMode();
const char* GetCurrentTestFileIndexModeName_s();
void SetCurrentLayerTest(int32_t value);
int32_t GetCurrentLayerTest();
// The DMX Graph's universe and channel (clamped to 0..255 and 0..511).
void SetTestUniverse(int32_t universe, int32_t channel);

// ---- Art-Net input timing --------------------------------------------------------------------
struct ONE_ARTNET_INPUT_LOG {
    uint32_t flags = 0;
    uint64_t stamp = 0;
    double lastInterval = 0, largestInterval = 0;
    uint32_t packets = 0;
    std::array<uint32_t, 200> buckets{};
    uint32_t overflow = 0;
};
void LogAndTimeArtnetInput(int32_t universe);
void ClearArtnetInputLog();
const ONE_ARTNET_INPUT_LOG* GetArtnetInputLog(int32_t universe);
// The microsecond clock the timing log reads (tests give their own; null: the real one).
void SetArtnetInputClock(uint64_t (*clock)());

// ---- Screen window ---------------------------------------------------------------------------
void HUDScreenOutputNameNumber2(ONEGLOUTPUT* output);

// Everything of these tabs back to its start (tests).
void ResetStatsTabs();

}  // namespace orv
