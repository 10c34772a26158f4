// Presets: 800 stored states of every layer and mix, and the one queue through which every
// input (keyboard, HUD, cue lists, DMX, MIDI, OSC, the web server, other machines) asks for one
// to run. The render task drains the queue once per frame, between two frames.
//
// Threads: the request queue takes requests from any number of threads and is drained by the
// render task alone (a pool list with its own short lock; nothing allocates after creation).
// The preset table is plain memory edited on the main thread and read by the render task.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/attrkeys.h"
#include "core/pools.h"
#include "engine/cue_parameter.h"
#include "shell/window/WindowTypes.h"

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

// The 32 layer or 32 mix blocks of one preset. Most presets of a show fill a few layers, so a
// block takes memory only when something is written to it: the writable form of `[i]` makes an
// empty block on first use, the read-only form and `find` never make one, and reading a block
// that was never made sees an empty block. A block, once made, lives as long as its preset
// (copying a preset overwrites contents, an absent source block empties the target's), so the
// render task running a preset never meets a block freed under it by the main thread.
class PRESET_BLOCKS {
public:
    PRESET_BLOCKS() = default;
    PRESET_BLOCKS(const PRESET_BLOCKS& other) { CopyFrom(other); }
    PRESET_BLOCKS& operator=(const PRESET_BLOCKS& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~PRESET_BLOCKS();

    // Block i (0-31) to write into: made empty on first use.
    ONE_CUE_PARAMETER_BLOCK& operator[](size_t i);
    // Block i to read: the empty block when it was never made.
    const ONE_CUE_PARAMETER_BLOCK& operator[](size_t i) const;
    // Block i when it was made, else null (also for i outside 0-31): walks that must not make blocks.
    ONE_CUE_PARAMETER_BLOCK* find(size_t i) { return i < blocks_.size() ? blocks_[i].load(std::memory_order_acquire) : nullptr; }
    const ONE_CUE_PARAMETER_BLOCK* find(size_t i) const {
        return i < blocks_.size() ? blocks_[i].load(std::memory_order_acquire) : nullptr;
    }
    static constexpr size_t size() { return kPresetBlocks; }
    // False while no block has been made: a walk for data may stop at once (most of 800 presets
    // hold none, and the walk of each block of each preset showed in every presets page).
    bool anyMade() const { return anyMade_.load(std::memory_order_acquire); }
    // Blocks made so far (statistics, tests).
    int made() const;
    // Frees every block: only while no other thread can read the preset (tests).
    void clear();

private:
    void CopyFrom(const PRESET_BLOCKS& other);
    std::atomic<bool> anyMade_{false};  // set before a block is put in its slot
    std::array<std::atomic<ONE_CUE_PARAMETER_BLOCK*>, kPresetBlocks> blocks_{};
};

struct ONEORVANE_PRESET {
    PRESET_BLOCKS layers;
    PRESET_BLOCKS mixes;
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
// The preset key hook: a key-down with the control key held whose key is a key-patch key N queues
// preset N (source 1) and consumes the key (true); every other event is left alone (false).
uint8_t OrvaneIIIPresetButtonPress(EventRecord* event);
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

// ---- fade types ----
// The fade types as menus and the editor name them, in menu order: "Off" (the default) 0,
// "Snap" 1, "Fade To" 2, "Snap Fade" 3, "Snap Wait Snap" 20, "Wait Snap" 21, "Sine" 4,
// "Cosine" 5, "Random" 6, "Flip" 7, "Flicker" 8, "Sine Fade" 30, "Auto Fade" 52, "Fade Repeat"
// 100 (stored as "Fade repeat").
const PREFS_ATTRIBUTE_KEY_VALUE* GetCueFadeTypeKeysAutoInit(unsigned long selector, unsigned long* count);
// The two fade types of parameters that can only snap: "Off" 0 and "Snap" 1.
const PREFS_ATTRIBUTE_KEY_VALUE* GetCueSnapFadeTypeKeysAutoInit(unsigned long selector, unsigned long* count);

// ---- the cue editor ----
// Opens the cue editor on preset `preset` (shown as preset + 1) at layer `layer` (0-31) with the
// record it edits: builds the layer cue that names them and runs EditOrvaneIIICue(3, cue).
// Layer 32 and above answer false at once.
bool EditOrvanePreset(int16_t preset, int16_t layer, ONEORVANE_PRESET* record);

// ---- preset file ----
void GetPreferencesFromXML(int32_t file);
// Reads the preset file from the disk piece by piece into the table (a show's 800 presets never
// sit in memory as a parsed tree), leaving the store's dictionary of the file empty for saves.
// False when there is no file or it cannot be read (logged, the table unchanged).
bool LoadPresetFileStreaming();
void SavePreferencesToXML(int32_t file);
int16_t LoadCueParameterFromXML(int32_t file, ONEORVANEIIICUEPARAMETER* entry, const char* prefix, int16_t parameter);
void SaveCueParameterToXML(int32_t file, const ONEORVANEIIICUEPARAMETER* entry, const char* prefix, int16_t parameter);
void SaveAllPresets();
int32_t SavePresetMode(int16_t operation, long value);
void LoadPresetFile(long set);
int32_t SavePresetFile(long set);
// The preset file menu: "none" (shown "Off", 0, the default), "load file 1" 10, a disabled
// separator 1000, "save file 1" 50.
const PREFS_ATTRIBUTE_KEY_VALUE* GetPresetFileMenuKeysAutoInit(unsigned long flags, unsigned long* count);
void DoPresetFileMenu(long choice);
// Loads file 10 into the table once (the first fill of the preset list); later calls do nothing.
void LoadPresetsOnce();
bool PresetsLoadedFromFile();

}  // namespace orv
