// The preset table, the request queue and running, snapshotting and clearing presets.
#include "library/presets.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "core/logs.h"
#include "core/prefs.h"
#include "engine/autofade.h"
#include "engine/controllers.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "library/cue_edit_table.h"
#include "library/cue_editor.h"
#include "library/library_seams.h"
#include "shell/keyboard.h"

namespace orv {
namespace {

// The table lives for the whole run. Its blocks are made as presets are filled, so an empty
// table takes well under a megabyte (all 64 blocks of all 800 presets would be about 197 MB).
std::array<ONEORVANE_PRESET, kNumPresets>& Table() {
    // Built on the first call, which the language makes safe when several threads arrive together,
    // and independent of the order in which other statics are set up.
    static std::array<ONEORVANE_PRESET, kNumPresets> thePresets;
    return thePresets;
}
// A record outside the table: snapshots and clears made on it through the "given" commands leave
// the stored presets alone.
ONEORVANE_PRESET gEditPreset;

// Every request goes to the tail: first in, first out.
int16_t ComparePresets(const void*, const void*) { return -1; }

// The node size must match PRESET_REQUEST, since requests are copied in and out of the nodes as
// plain records.
SLINKEDLIST SOrvaneIIIPresetCommandBuffer{sizeof(PRESET_REQUEST), kPresetQueueCapacity, ComparePresets};
// Several producers may send the first request at once: creation happens exactly once.
std::once_flag gQueueOnce;

void CreateQueue() {
    // Producers come through here before adding a node. Consumers ask IsSLinkedListInitialised
    // instead and treat a list not yet created as empty.
    std::call_once(gQueueOnce, [] { CreateSLinkedList(&SOrvaneIIIPresetCommandBuffer); });
}

// Last-run state: written by the render task, read anywhere.
std::atomic<uint32_t> gLastPresetActivated{0};  // preset in the low half, source in the high half
// Needed as a flag of its own because preset 0 from source 0 packs to 0, the same value
// gLastPresetActivated starts with.
std::atomic<bool> haveActivatedOnePreset{false};
// Guards lastPresetTimeString, which is too long to be swapped atomically like the other last-run
// values.
std::mutex gTimeStringLock;
char lastPresetTimeString[256] = {};
std::atomic<bool> startupPresetDone{false};
std::atomic<uint32_t> gLastPresetRunFrame{0};
// Set by LoadPresetsOnce. SaveAllPresets refuses to write while it is false, so an unfilled table
// can't replace the file.
std::atomic<bool> gPresetsLoaded{false};

// The accessor takes the row count from the array itself, so a new row needs no other change here.
const PREFS_ATTRIBUTE_KEY_VALUE theCueFadeTypeKeys[] = {
    {"Off", "Off", kFadeOff, kAttrKeyDefault},
    {"Snap", "Snap", kFadeSnap, 0},
    {"Fade To", "Fade To", kFadeTo, 0},
    {"Snap Fade", "Snap Fade", kFadeSnapFade, 0},
    {"Snap Wait Snap", "Snap Wait Snap", kFadeSnapWaitSnap, 0},
    {"Wait Snap", "Wait Snap", kFadeWaitSnap, 0},
    {"Sine", "Sine", kFadeSine, 0},
    {"Cosine", "Cosine", kFadeCosine, 0},
    {"Random", "Random", kFadeRandom, 0},
    {"Flip", "Flip", kFadeFlip, 0},
    {"Flicker", "Flicker", kFadeFlicker, 0},
    {"Sine Fade", "Sine Fade", kFadeSineFade, 0},
    {"Auto Fade", "Auto Fade", kFadeAuto, 0},
    {"Fade repeat", "Fade Repeat", kFadeRepeat, 0},
};
// Uses the same fade values as the long list, so a stored type means the same whichever list
// offered it.
const PREFS_ATTRIBUTE_KEY_VALUE theCueSnapFadeTypeKeys[] = {
    {"Off", "Off", kFadeOff, kAttrKeyDefault},
    {"Snap", "Snap", kFadeSnap, 0},
};

// The position is the source number, so the order must not change: preset_devices.cpp sends 7 for
// "Cue List" and 4 for "DMX Single Channel".
constexpr std::array<const char*, 9> kSourceNames = {"Midi Show Control", "Keyboard", "Mouse",
                                                     "Web",               "DMX Single Channel",
                                                     "Midi",              "Apple Event",
                                                     "Cue List",          "Remote IP"};

// Recomputes the has-data bit of a block that exists; a block never made has no data.
bool RecomputeBlock(ONE_CUE_PARAMETER_BLOCK* found) {
    if (found == nullptr) return false;
    ONE_CUE_PARAMETER_BLOCK& block = *found;
    bool any = false;
    // One entry with a fade type other than off is enough; its values don't matter, so an entry
    // that sets 0.0 still counts as data.
    for (const auto& e : block.entries)
        if (e.fadeType != 0) {
            any = true;
            break;
        }
    // The answer is kept as a bit so that the has-data queries can read it without going through
    // the entries. It goes stale when entries change and nothing recomputes it.
    if (any) block.flags |= kBlockHasData;
    else block.flags &= ~kBlockHasData;
    return any;
}

int32_t LayersInUse() {
    const int32_t n = GetNumOrv3Layers();
    // The result indexes the layer blocks, so it is held to 0..kPresetBlocks whatever the layer
    // count says.
    return n < 0 ? 0 : (n > kPresetBlocks ? kPresetBlocks : n);
}

void TimeStringNow(char* out, size_t size) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // localtime_r fills the caller's own struct, where localtime would share one between threads.
    localtime_r(&now, &t);
    // tm_mon counts from 0 and tm_year from 1900, hence the additions. A time of 9:05 and 7
    // seconds ends the string as "9h05:07 ".
    std::snprintf(out, size, "%d/%d/%4d %dh%.2d:%.2d ", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min,
                  t.tm_sec);
}

void RunPreset(int16_t preset, const ONEORVANE_PRESET& p) {
    // The number is checked even when the caller supplies the record, because it also names the
    // cue searched for below.
    if (preset < 0 || preset >= kNumPresets) return;
    const int32_t layers = LayersInUse();
    // `p` is const, so a block that was never made reads as the shared empty block and running a
    // preset allocates nothing. Layers stop at those in use, while the mixes are all recalled.
    for (int16_t layer = 0; layer < layers; ++layer) RecallCueToOrvaneIII(layer, &p.layers[static_cast<size_t>(layer)]);
    for (int16_t mix = 0; mix < kPresetBlocks; ++mix) RecallCueToOrvaneIII(mix, &p.mixes[static_cast<size_t>(mix)]);
    char text[64];
    // Preset 0 searches for "PresetToCuelist=1". The search comes after the recalls, so cues it
    // starts follow the preset's own values.
    std::snprintf(text, sizeof text, "PresetToCuelist=%d", preset + 1);
    LibrarySequencer().OrvanePresetSearchAllTracksForShowCueAndPlay(text);
}

}  // namespace

int32_t GetNumPresets() { return kNumPresets; }

ONEORVANE_PRESET* GetOrvanePreset(unsigned long preset) {
    // A negative number converted to unsigned becomes huge and is refused here as well.
    if (preset >= static_cast<unsigned long>(kNumPresets)) return nullptr;
    return &Table()[preset];
}

ONEORVANE_PRESET* GetEditPreset() { return &gEditPreset; }

bool GetOrvaneIIIPresetName(int16_t preset, char* dst) {
    // `dst` must hold 256 bytes. It is left untouched on this path, while an unnamed preset sets
    // it to an empty string, so callers should test the answer first.
    if (preset < 0 || preset >= kNumPresets || dst == nullptr) return false;
    const ONEORVANE_PRESET& p = Table()[static_cast<size_t>(preset)];
    if (!p.hasName) {
        dst[0] = 0;
        return false;
    }
    // As "%s" into 256 bytes: at most 255 characters, up to the first NUL.
    const size_t n = strnlen(p.name.c_str(), 255);
    std::memcpy(dst, p.name.c_str(), n);
    dst[n] = 0;
    return true;
}

void SetOrvaneIIIPresetName(int16_t preset, const char* name) {
    if (preset < 0 || preset >= kNumPresets) return;
    ONEORVANE_PRESET& p = Table()[static_cast<size_t>(preset)];
    // Null removes the name; an empty string still counts as a name, and GetOrvaneIIIPresetName
    // then answers true with empty text.
    p.hasName = name != nullptr;
    p.name = name ? name : "";
}

bool hasThisPresetGotAnyData(int16_t preset) {
    if (preset < 0 || preset >= kNumPresets) return false;
    // Although the reference isn't const, blocks are looked up with find, so asking about an empty
    // preset makes none.
    ONEORVANE_PRESET& p = Table()[static_cast<size_t>(preset)];
    const int32_t layers = LayersInUse();
    bool any = false;
    // The loop doesn't stop at the first hit, because it also refreshes the has-data bits that the
    // four queries below rely on. Call it after changing entries.
    for (size_t i = 0; i < kPresetBlocks; ++i) {
        // Blocks of layers beyond those in use keep their bit.
        if (static_cast<int32_t>(i) < layers) RecomputeBlock(p.layers.find(i));
        const ONE_CUE_PARAMETER_BLOCK* layer = p.layers.find(i);
        if (layer && (layer->flags & kBlockHasData)) any = true;
        if (RecomputeBlock(p.mixes.find(i))) any = true;
    }
    return any;
}

bool hasPresetLayerGotData(unsigned long preset, unsigned long layer) {
    if (preset >= static_cast<unsigned long>(kNumPresets) || layer >= static_cast<unsigned long>(LayersInUse())) return false;
    // The const reference selects the operator[] that never makes a block. The bit read is the one
    // left by the last recompute or file load.
    const ONEORVANE_PRESET& p = Table()[preset];
    return (p.layers[layer].flags & kBlockHasData) != 0;
}

bool havePresetLayersAnyData(int16_t preset) {
    if (preset < 0 || preset >= kNumPresets) return false;
    const ONEORVANE_PRESET& p = Table()[static_cast<size_t>(preset)];
    // Skips the scan for a preset that had no layer block made since it was last cleared.
    if (!p.layers.anyMade()) return false;
    const int32_t layers = LayersInUse();
    // Data in layers beyond those in use is left out of the answer, though it stays in the preset.
    for (int32_t i = 0; i < layers; ++i)
        if (const ONE_CUE_PARAMETER_BLOCK* b = p.layers.find(static_cast<size_t>(i)); b && (b->flags & kBlockHasData))
            return true;
    return false;
}

bool hasPresetMixGotData(unsigned long preset, unsigned long mix) {
    if (preset >= static_cast<unsigned long>(kNumPresets) || mix >= static_cast<unsigned long>(kPresetBlocks)) return false;
    const ONEORVANE_PRESET& p = Table()[preset];
    return (p.mixes[mix].flags & kBlockHasData) != 0;
}

bool havePresetMixesAnyData(int16_t preset) {
    if (preset < 0 || preset >= kNumPresets) return false;
    const ONEORVANE_PRESET& p = Table()[static_cast<size_t>(preset)];
    if (!p.mixes.anyMade()) return false;
    for (size_t i = 0; i < kPresetBlocks; ++i)
        if (const ONE_CUE_PARAMETER_BLOCK* b = p.mixes.find(i); b && (b->flags & kBlockHasData)) return true;
    return false;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetCueFadeTypeKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(theCueFadeTypeKeys);
    return theCueFadeTypeKeys;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetCueSnapFadeTypeKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(theCueSnapFadeTypeKeys);
    return theCueSnapFadeTypeKeys;
}

const char* GetPresetSourceString(int16_t source) {
    // The answer is a constant string, so the caller must not free it.
    if (source < 0 || source >= static_cast<int16_t>(kSourceNames.size())) return "Not known";
    return kSourceNames[static_cast<size_t>(source)];
}

bool GetLastActivatedPreset(int16_t* preset, int16_t* source) {
    // Before the first run neither output is written.
    if (!haveActivatedOnePreset.load()) return false;
    // One load fetches both halves, so the preset and source belong to the same run. 0x0004000B is
    // preset 11 from source 4.
    const uint32_t v = gLastPresetActivated.load();
    if (preset) *preset = static_cast<int16_t>(v & 0xFFFF);
    if (source) *source = static_cast<int16_t>(v >> 16);
    return true;
}

std::string GetLastPresetTimeString() {
    // The string is copied while the lock is held, so a run finishing meanwhile can't change it
    // halfway.
    std::lock_guard<std::mutex> g(gTimeStringLock);
    return lastPresetTimeString;
}

bool PutPresetInCommandBuffer(int16_t source, int16_t preset) {
    // A request that came from another machine isn't sent on again; otherwise two machines that
    // both send and accept could pass the same preset back and forth.
    if (source != kPresetSourceRemoteIP && LibraryRemote().isRemotePresetSendEnabled())
        LibraryRemote().OrvaneMachineQueueUpPresetCommand(preset, 0, 0);
    if (preset < 0 || preset >= kNumPresets) return false;
    // The list must exist before a node can be taken from it, and the first request may come from
    // any producer.
    CreateQueue();
    const PRESET_REQUEST request{preset, source};
    if (MakeFreeNodeActive(&SOrvaneIIIPresetCommandBuffer, &request) == nullptr) {
        // A refused request must not vanish without a trace.
        ORV_COMMAND_LOG("Preset %d (%d) refused: request queue full", preset + 1, source);
        return false;
    }
    return true;
}

int32_t RunPresetFromHTTP(int16_t preset) {
    // The preset only joins the queue. The answer is 0 in every case and doesn't tell whether the
    // request was accepted.
    if (preset >= 0 && preset < kNumPresets) PutPresetInCommandBuffer(kPresetSourceWeb, preset);
    return 0;
}

void PutPresetInCommandBufferFromIPRemote(long preset, long, long, bool) {
    if (!LibraryRemote().isRemotePresetAcceptEnabled()) return;
    // Checked before the cast: 65536 cut to 16 bits would be 0 and run the first preset. Numbers
    // that fit but lie outside the table are refused by PutPresetInCommandBuffer.
    if (preset < -32768 || preset > 32767) return;
    PutPresetInCommandBuffer(kPresetSourceRemoteIP, static_cast<int16_t>(preset));
}

bool RunPresetFromMSCCue(const char* cueName) {
    if (cueName == nullptr || cueName[0] == 0) return false;
    char pattern[256];
    // The brackets keep cue "1" from matching a preset named for cue "12": "[1]" isn't found in
    // "[12]".
    std::snprintf(pattern, sizeof pattern, "[%s]", cueName);
    bool any = false;
    // There is no early exit: every preset whose name holds the pattern is queued, in number
    // order, so one cue can run several.
    for (int16_t i = 0; i < kNumPresets; ++i) {
        const ONEORVANE_PRESET& p = Table()[static_cast<size_t>(i)];
        if (p.hasName && p.name.find(pattern) != std::string::npos) {
            PutPresetInCommandBuffer(kPresetSourceMSC, i);
            any = true;
        }
    }
    return any;
}

void DoStartupPreset() {
    // The exchange marks the job as done before the preference is read, so a second call does
    // nothing, even when no startup preset is set.
    if (startupPresetDone.exchange(true)) return;
    int32_t value = 0;
    // The stored number counts from 1 and 0 means none, so 1 queues preset 0 and 800 queues preset
    // 799.
    if (GetIntegerPreferences(kPrefsFixedSettings, "startup_preset", &value) && value > 0 && value <= kNumPresets)
        PutPresetInCommandBuffer(kPresetSourceCueList, static_cast<int16_t>(value - 1));
}

uint8_t OrvaneIIIPresetButtonPress(EventRecord* event) {
    if (event == nullptr || event->what != keyDown || (event->modifiers & platform::kModControl) == 0) return 0;
    // The event message holds the key code in bits 8-15 and the character below it. The key code
    // is used, so the result doesn't depend on what Control does to the character.
    const auto code = static_cast<int16_t>((event->message >> 8) & 0xFF);
    int16_t key = -1;
    if (!LibraryKeyPatch().LookupPatchNumberFromScanCode(code, &key)) return 0;
    PutPresetInCommandBuffer(kPresetSourceKeyboard, key);
    return 1;
}

void CheckForPresetCommandsMP() {
    if (!IsSLinkedListInitialised(&SOrvaneIIIPresetCommandBuffer)) return;
    PRESET_REQUEST request;
    // Empties the whole queue in one call, oldest request first, so when two waiting presets set
    // the same parameter the later one wins.
    while (TakeFirstActiveSNode(&SOrvaneIIIPresetCommandBuffer, &request)) {
        // Going through uint16_t stops a negative preset from spreading its sign bits over the
        // source half.
        gLastPresetActivated.store(static_cast<uint16_t>(request.preset) |
                                   (static_cast<uint32_t>(static_cast<uint16_t>(request.source)) << 16));
        haveActivatedOnePreset.store(true);
        ORV_COMMAND_LOG("Preset %d (%d)", request.preset + 1, request.source);
        LibraryHud().HUDPresetSetCurrentActivePreset(request.preset);
        RunOrvanePresetCommand(kPresetCmdRun, request.preset, 0, nullptr);
        // The time is formatted before the lock is taken, so readers wait no longer than the copy.
        char text[256];
        TimeStringNow(text, sizeof text);
        {
            std::lock_guard<std::mutex> g(gTimeStringLock);
            std::memcpy(lastPresetTimeString, text, sizeof text);
        }
        // Stored after the preset has run, so a reader seeing a new frame number knows the values
        // were already recalled.
        gLastPresetRunFrame.store(GetOrvaneOutputFrameCount());
    }
}

int GetPresetQueueCount() {
    if (!IsSLinkedListInitialised(&SOrvaneIIIPresetCommandBuffer)) return 0;
    return GetActiveSNodeCount(&SOrvaneIIIPresetCommandBuffer);
}

uint32_t GetLastPresetRunFrame() { return gLastPresetRunFrame.load(); }

int16_t RecallCueToOrvaneIII(int16_t target, const ONE_CUE_PARAMETER_BLOCK* block) {
    if (block == nullptr) return 0;
    // Entries go out in stored order, which for a snapshot is the editor's table order; off
    // entries are skipped. Layers and mixes pass their index the same way, so only the entry can
    // tell them apart.
    for (const auto& e : block->entries)
        if (e.fadeType != 0) SetOrvIIIParamFromCue(target, &e);
    return 0;
}

int16_t GetSnapshotCurrentOrvaneIIIValuesToCue(int16_t mode, int16_t kind, unsigned long groups, int16_t index,
                                               ONEORVANE_PRESET* record) {
    // The index is checked here, so RunOrvanePresetCommand can pass its own on unchecked for the
    // snapshot and clear commands.
    if (record == nullptr || index < 0 || index >= kPresetBlocks || (kind != kCueEditLayer && kind != kCueEditMix)) return 0;
    // Indexing the non-const record makes the block if it is missing, even when the mode is a
    // clear. The block's has-data bit isn't touched here; hasThisPresetGotAnyData brings it up to
    // date.
    ONE_CUE_PARAMETER_BLOCK& block =
        kind == kCueEditLayer ? record->layers[static_cast<size_t>(index)] : record->mixes[static_cast<size_t>(index)];
    block.entries.fill(ONEORVANEIIICUEPARAMETER{});
    // The editor's table order is the stored order, and so the order a recall applies them in.
    size_t next = 0;
    // `next` moves on only when an entry is kept. With rows A, B and C where B has no label, A
    // takes entry 0, B writes entry 1, C overwrites it, and `next` ends at 2.
    for (const ONE_CUE_EDIT_PARAMETER& row : GetCueEditParameterTable()) {
        if (row.kind != kind) continue;
        // 0 and 1 take every row; other filters only rows of their snapshot groups (layer rows have none).
        if (groups > 1 && (static_cast<unsigned long>(row.snapshotGroup) & groups) == 0) continue;
        if (next >= block.entries.size()) break;
        float value = 0.0f;
        std::string label;
        if (!GetOrvIIIParamForCueEdit(index, row.parameter, &value, &label)) break;  // unknown parameter: stop here
        ONEORVANEIIICUEPARAMETER& e = block.entries[next];
        e = ONEORVANEIIICUEPARAMETER{};
        e.parameterNumber = row.parameter;
        if (label.empty()) continue;  // a parameter the current effect does not use: the entry is reused
        switch (mode) {
        // Mode 0 stores the current value with fade type 1, which isn't off, so a recall applies
        // it.
        case 0:
            e.fadeType = 1;
            e.value = value;
            break;
        // Mode 1 keeps only fades that are running. A parameter at rest stays listed with fade
        // type 0, and a recall passes over it.
        case 1: {
            ONEORVANEIIICUEPARAMETER running{};
            GetOrvIIICurrentFadeParametersForCueEdit(index, row.parameter, &running);
            if (running.fadeType != 0) {
                e = running;
                // Set again because the copy replaced the whole entry, its number included.
                e.parameterNumber = row.parameter;
            }
            break;
        }
        default:
            break;  // clear: listed, not applied
        }
        ++next;
    }
    // A skipped parameter at the end leaves no listed entry behind.
    if (next < block.entries.size()) block.entries[next] = ONEORVANEIIICUEPARAMETER{};
    return 0;
}

void RunOrvanePresetCommand(int16_t command, int16_t preset, int16_t index, ONEORVANE_PRESET* record) {
    // Commands on a table entry need a valid number; a bad one does nothing rather than touch
    // memory outside the table.
    const bool given = command == kPresetCmdRunGiven || command == kPresetCmdSnapshotAllGiven ||
                       command == kPresetCmdSnapshotLayerGiven || command == kPresetCmdActiveSnapshotAllGiven ||
                       command == kPresetCmdActiveSnapshotLayerGiven || command == kPresetCmdClearAllGiven ||
                       command == kPresetCmdSnapshotMixGiven;
    // The "given" commands work on the caller's record and the others on the table. A null record
    // or a number outside the table ends the call below.
    ONEORVANE_PRESET* p = given ? record : GetOrvanePreset(static_cast<unsigned long>(static_cast<uint16_t>(preset)));
    if (preset < 0) p = given ? record : nullptr;
    if (p == nullptr) return;
    const int32_t layers = LayersInUse();
    switch (command) {
    case kPresetCmdRun:
    case kPresetCmdRunGiven:
        RunPreset(preset, *p);
        break;
    case kPresetCmdRunLayer:
        // Checked here because the recall indexes the block array directly, unlike the snapshot
        // function, which checks for itself.
        if (index >= 0 && index < kPresetBlocks) {
            const ONEORVANE_PRESET& run = *p;  // reading never makes a block
            RecallCueToOrvaneIII(index, &run.layers[static_cast<size_t>(index)]);
        }
        break;
    case kPresetCmdSnapshotAll:
    case kPresetCmdSnapshotAllGiven:
        // The arguments are the mode (0 values, 1 running fades, 2 clear), the kind (0 layer, 1
        // mix) and the group filter, where 0 takes every row.
        for (int16_t l = 0; l < layers; ++l) GetSnapshotCurrentOrvaneIIIValuesToCue(0, 0, 0, l, p);
        break;
    case kPresetCmdSnapshotLayer:
    case kPresetCmdSnapshotLayerGiven:
        GetSnapshotCurrentOrvaneIIIValuesToCue(0, 0, 0, index, p);
        break;
    case kPresetCmdActiveSnapshotAll:
    case kPresetCmdActiveSnapshotAllGiven:
        for (int16_t l = 0; l < layers; ++l) GetSnapshotCurrentOrvaneIIIValuesToCue(1, 0, 0, l, p);
        break;
    case kPresetCmdActiveSnapshotLayer:
    case kPresetCmdActiveSnapshotLayerGiven:
        GetSnapshotCurrentOrvaneIIIValuesToCue(1, 0, 0, index, p);
        break;
    case kPresetCmdClearAll:
    case kPresetCmdClearAllGiven:
        // Clearing empties the layers in use by listing their parameters with fade type 0. The
        // mixes and the name stay as they are.
        for (int16_t l = 0; l < layers; ++l) GetSnapshotCurrentOrvaneIIIValuesToCue(2, 0, 0, l, p);
        break;
    case kPresetCmdClearLayer:
        GetSnapshotCurrentOrvaneIIIValuesToCue(2, 0, 0, index, p);
        break;
    case kPresetCmdSnapshotMix:
    case kPresetCmdSnapshotMixGiven:
        GetSnapshotCurrentOrvaneIIIValuesToCue(0, 1, 0, index, p);
        break;
    case kPresetCmdSnapshotAllMixes:
        // Covers all mix blocks, since the number of layers in use doesn't limit the mixes.
        for (int16_t m = 0; m < kPresetBlocks; ++m) GetSnapshotCurrentOrvaneIIIValuesToCue(0, 1, 0, m, p);
        break;
    case kPresetCmdEdit:
        EditOrvanePreset(preset, index, p);
        break;
    default:
        break;
    }
}

void ResetPresetStore() {
    auto empty = [](ONEORVANE_PRESET& p) {
        p.layers.clear();
        p.mixes.clear();
        p.hasName = false;
        p.name.clear();
    };
    // This frees the blocks, so block pointers and references taken earlier must not be used
    // afterwards.
    for (ONEORVANE_PRESET& p : Table()) empty(p);
    empty(gEditPreset);
    if (IsSLinkedListInitialised(&SOrvaneIIIPresetCommandBuffer))
        while (TakeFirstActiveSNode(&SOrvaneIIIPresetCommandBuffer, nullptr)) {
        }
    haveActivatedOnePreset.store(false);
    gLastPresetActivated.store(0);
    startupPresetDone.store(false);
    gPresetsLoaded.store(false);
    std::lock_guard<std::mutex> g(gTimeStringLock);
    lastPresetTimeString[0] = 0;
}

PRESET_BLOCKS::~PRESET_BLOCKS() {
    // The container owns its blocks through raw atomic pointers; each temporary unique_ptr takes
    // one over and deletes it, and a null slot is harmless.
    for (auto& slot : blocks_) std::unique_ptr<ONE_CUE_PARAMETER_BLOCK> owned(slot.load(std::memory_order_acquire));
}

ONE_CUE_PARAMETER_BLOCK& PRESET_BLOCKS::operator[](size_t i) {
    std::atomic<ONE_CUE_PARAMETER_BLOCK*>& slot = blocks_[i];
    // The usual path: a block already made is returned without allocating. The index isn't
    // checked, so callers must keep it below kPresetBlocks.
    if (ONE_CUE_PARAMETER_BLOCK* b = slot.load(std::memory_order_acquire)) return *b;
    // Two threads may write into the same new block (the menu and a web snapshot): one block wins.
    auto fresh = std::make_unique<ONE_CUE_PARAMETER_BLOCK>();
    // Set before the block is published, so a thread that can see the block doesn't find anyMade
    // still false.
    anyMade_.store(true, std::memory_order_release);
    ONE_CUE_PARAMETER_BLOCK* expected = nullptr;
    // The winner gives its block up to the slot. The loser's exchange fails and puts the winner's
    // pointer in `expected`, and its own block is deleted with `fresh`.
    if (slot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *fresh.release();
    return *expected;
}

const ONE_CUE_PARAMETER_BLOCK& PRESET_BLOCKS::operator[](size_t i) const {
    // One constant block stands in for all missing ones, so reading costs no memory; being const,
    // it can't be filled by mistake.
    static const ONE_CUE_PARAMETER_BLOCK kEmptyBlock{};
    const ONE_CUE_PARAMETER_BLOCK* b = blocks_[i].load(std::memory_order_acquire);
    return b ? *b : kEmptyBlock;
}

int PRESET_BLOCKS::made() const {
    int n = 0;
    for (const auto& slot : blocks_)
        if (slot.load(std::memory_order_acquire)) ++n;
    return n;
}

void PRESET_BLOCKS::clear() {
    // Each slot is set to null as its block is taken out, so it never points to a deleted one.
    // Threads still holding a reference aren't waited for.
    for (auto& slot : blocks_) std::unique_ptr<ONE_CUE_PARAMETER_BLOCK> owned(slot.exchange(nullptr));
    anyMade_.store(false, std::memory_order_release);
}

void PRESET_BLOCKS::CopyFrom(const PRESET_BLOCKS& other) {
    for (size_t i = 0; i < blocks_.size(); ++i) {
        // A block that exists only here is reset and not freed, so references to it stay valid.
        // One missing on both sides stays missing.
        if (const ONE_CUE_PARAMETER_BLOCK* from = other.find(i)) (*this)[i] = *from;
        else if (ONE_CUE_PARAMETER_BLOCK* mine = find(i)) *mine = ONE_CUE_PARAMETER_BLOCK{};
    }
}

bool PresetsLoadedFromFile() { return gPresetsLoaded.load(); }

void LoadPresetsOnce() {
    // The exchange lets a single caller go on to read the file, and ResetPresetStore makes a new
    // load possible.
    if (gPresetsLoaded.exchange(true)) return;
    LoadPresetFileStreaming();
}

}  // namespace orv
