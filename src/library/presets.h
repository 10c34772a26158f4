// Presets: 800 stored states of every layer and mix, and the one queue through which every
// input (keyboard, HUD, cue lists, DMX, MIDI, OSC, the web server, other machines) asks for one
// to run. The render task drains the queue once per frame, between two frames.
//
// Threads: the request queue takes requests from any number of threads and is drained by the
// render task alone (a pool list with its own short lock; nothing allocates after creation).
// The preset table is plain memory edited on the main thread and read by the render task.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/pools.h"
#include "engine/cue_parameter.h"

namespace orv {

constexpr int kNumPresets = 800;
constexpr int kCueBlockEntries = 120;
constexpr int kPresetBlocks = 32;
constexpr int kPresetQueueCapacity = 250;

// One layer's or one mix's entries: flags (bit 0 has-data), two reserved words, 120 entries.
struct ONE_CUE_PARAMETER_BLOCK {
    uint32_t flags = 0;
    uint32_t reserved[2] = {0, 0};
    std::array<ONEORVANEIIICUEPARAMETER, kCueBlockEntries> entries{};
};
static_assert(sizeof(ONE_CUE_PARAMETER_BLOCK) == 3852, "a cue parameter block is 3,852 bytes");

constexpr uint32_t kBlockHasData = 1;

struct ONEORVANE_PRESET {
    std::array<ONE_CUE_PARAMETER_BLOCK, kPresetBlocks> layers{};
    std::array<ONE_CUE_PARAMETER_BLOCK, kPresetBlocks> mixes{};
    bool hasName = false;  // false: no name (distinct from an empty name)
    std::string name;
};

// Where a request came from.
enum : int16_t {
    kPresetSourceMSC = 0,
    kPresetSourceKeyboard = 1,
    kPresetSourceMouse = 2,
    kPresetSourceWeb = 3,
    kPresetSourceDMX = 4,
    kPresetSourceMidi = 5,
    kPresetSourceAppleEvent = 6,
    kPresetSourceCueList = 7,
    kPresetSourceRemoteIP = 8,
    kPresetSourceOSC = 9
};

// One queued request.
struct PRESET_REQUEST {
    int16_t preset = 0;
    int16_t source = 0;
};

// Commands of RunOrvanePresetCommand.
enum : int16_t {
    kPresetCmdRun = 1,
    kPresetCmdRunGiven = 2,
    kPresetCmdEdit = 3,
    kPresetCmdSnapshotAll = 5,
    kPresetCmdSnapshotAllGiven = 6,
    kPresetCmdSnapshotLayer = 20,
    kPresetCmdSnapshotLayerGiven = 21,
    kPresetCmdActiveSnapshotAll = 30,
    kPresetCmdActiveSnapshotAllGiven = 31,
    kPresetCmdActiveSnapshotLayer = 32,
    kPresetCmdActiveSnapshotLayerGiven = 33,
    kPresetCmdRunLayer = 40,
    kPresetCmdClearAll = 50,
    kPresetCmdClearLayer = 60,
    kPresetCmdClearAllGiven = 61,
    kPresetCmdSnapshotMix = 100,
    kPresetCmdSnapshotMixGiven = 101,
    kPresetCmdSnapshotAllMixes = 102
};

// ---- table and block queries ----
int32_t GetNumPresets();
ONEORVANE_PRESET* GetOrvanePreset(unsigned long preset);
ONEORVANE_PRESET* GetEditPreset();
// Copies the name (at most 255 bytes) into dst; see the header comment of each case in the source.
bool GetOrvaneIIIPresetName(int16_t preset, char* dst);
void SetOrvaneIIIPresetName(int16_t preset, const char* name);  // null: no name
bool hasThisPresetGotAnyData(int16_t preset);
bool hasPresetLayerGotData(unsigned long preset, unsigned long layer);
bool havePresetLayersAnyData(int16_t preset);
bool hasPresetMixGotData(unsigned long preset, unsigned long mix);
bool havePresetMixesAnyData(int16_t preset);
const char* GetPresetSourceString(int16_t source);
bool GetLastActivatedPreset(int16_t* preset, int16_t* source);
std::string GetLastPresetTimeString();

// ---- requests ----
// Queues a request. False when the number is out of range or the queue is full (the second
// case is logged: a refused request is never silent).
bool PutPresetInCommandBuffer(int16_t source, int16_t preset);
int32_t RunPresetFromHTTP(int16_t preset);
void PutPresetInCommandBufferFromIPRemote(long preset, long, long, bool);
bool RunPresetFromMSCCue(const char* cueName);
void DoStartupPreset();
// The render task's drain, once per frame.
void CheckForPresetCommandsMP();
// Requests waiting (tests, statistics).
int GetPresetQueueCount();
// Frame count of the render task when the last request ran (benchmarks).
uint32_t GetLastPresetRunFrame();

// ---- blocks and commands ----
int16_t RecallCueToOrvaneIII(int16_t target, const ONE_CUE_PARAMETER_BLOCK* block);
int16_t GetSnapshotCurrentOrvaneIIIValuesToCue(int16_t mode, int16_t kind, unsigned long groups, int16_t index,
                                               ONEORVANE_PRESET* record);
void RunOrvanePresetCommand(int16_t command, int16_t preset, int16_t index, ONEORVANE_PRESET* record);

// Fresh state: every preset empty and unnamed, queue empty, nothing run (tests).
void ResetPresetStore();

// ---- preset file ----
void GetPreferencesFromXML(int32_t file);
void SavePreferencesToXML(int32_t file);
int16_t LoadCueParameterFromXML(int32_t file, ONEORVANEIIICUEPARAMETER* entry, const char* prefix, int16_t parameter);
void SaveCueParameterToXML(int32_t file, const ONEORVANEIIICUEPARAMETER* entry, const char* prefix, int16_t parameter);
void SaveAllPresets();
int32_t SavePresetMode(int16_t operation, long value);
void LoadPresetFile(long set);
int32_t SavePresetFile(long set);
void DoPresetFileMenu(long choice);
// Loads file 10 into the table once (the first fill of the preset list); later calls do nothing.
void LoadPresetsOnce();
bool PresetsLoadedFromFile();

}  // namespace orv
