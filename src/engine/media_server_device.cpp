/*
 * Holds the state of the media server's layers and connects it to the device table, the
 * control-panel registry and the preferences. Start-up runs from the registry's start function
 * through the instance count and the device registration to the render engine; device messages
 * load and save the settings. The enable matrix is the live state, and the per-layer selects and
 * sub-mix masks are its stored form: a load copies them into the matrix, and a save refills them
 * from it before writing. Switching by hand, by remote or by DMX ends in one setter, while a
 * separate flag tells whether DMX holds the cell.
 */
#include "engine/media_server_device.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "engine/cue_parameter.h"
#include "engine/event_timers.h"
#include "engine/layer.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "platform/toolbox/redraw_when_seen.h"
#include "platform/toolbox/toolbox.h"
#include "engine/layer_panel_editing.h"
#include "shell/eventloop.h"
#include "shell/window/WindowContents.h"

namespace orv {
namespace {

std::array<ORV_LAYER_PANEL, kMaxLayers> TheOrv;
// Indexed [row][layer]. Rows 0 and 1 correspond to the two old output selects, and row r + 2 to
// old sub-mix mask r, so sub-mix 0 lives in row 2.
std::array<std::array<std::atomic<uint8_t>, kMaxLayers>, 32> gEnableMatrix{};
// Nonzero while DMX holds the switch. This is ownership only: the on or off state stays in
// gEnableMatrix and survives a change of owner.
std::array<std::array<std::atomic<uint8_t>, kMaxLayers>, 32> gDmxControlled{};
std::array<std::atomic<uint32_t>, 32> gOldSubMixMasks{};
std::atomic<int16_t> soloChannel{0};
// Separate from numOrv: this count limits which layers a remote caller may switch, while numOrv
// says how many panel records the start, load and save loops visit.
std::atomic<int32_t> gCurrentLayerCount{32};
std::atomic<int32_t> gCurrentMixCount{32};
int16_t numOrv = 0;
int16_t numMixes = 32;
std::atomic<int16_t> currentEdit{0};

// The layer panel's background picture gives the panel its height; without the picture the panel
// keeps the height of its four display-mode buttons and the preview.
constexpr short kOrvPanelPicture = 775;
constexpr short kOrvPanelDefaultHeight = 120;

// The layer panel window: dialog 263 with the four page buttons, the file preview, the name, the
// drawing-and-editing area and the panel picture (layer_panel_editing.cpp). One window serves
// every layer; the instance being handled is the current edit.

WINDOWDEF MakeOrvWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = 263;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDHideOnClose | kWDVisibleByDefault;
    wd.paneCount = LayerPanelPaneCount();
    wd.panes = LayerPanelPanes();
    wd.currentInstance = SetCurrentEdit;
    wd.updateCallback = UpdateDisplayedLayerPanel;
    return wd;
}

// Built during static initialisation, so the pane functions it calls must not depend on globals of
// other source files, which may not be constructed yet.
WINDOWDEF OrvWindowDef = MakeOrvWindowDef();

bool RowLayerOk(int16_t row, int16_t layer) { return row >= 0 && row < 32 && layer >= 0 && layer < kMaxLayers; }

}  // namespace

ORV_LAYER_PANEL* GetOrvLayerPanel(int32_t layer) {
    if (layer < 0 || layer >= kMaxLayers) return nullptr;
    return &TheOrv[static_cast<size_t>(layer)];
}

bool GetOrvIIILayerOutputEnableFromGUI(int16_t row, int16_t layer) {
    if (!RowLayerOk(row, layer)) return false;
    return gEnableMatrix[static_cast<size_t>(row)][static_cast<size_t>(layer)].load() != 0;
}

// Op 0 clears, 1 sets and 2 flips; the result is the state after the call. Another op or a cell
// out of range changes nothing and returns 0, the same as off. The DMX flag is not touched, so
// callers that change the owner write it themselves.
int32_t SetOrvIIILayerOutputEnable(int16_t row, int16_t layer, uint32_t op) {
    if (!RowLayerOk(row, layer)) return 0;
    auto& cell = gEnableMatrix[static_cast<size_t>(row)][static_cast<size_t>(layer)];
    switch (op) {
        case 0: cell.store(0); return 0;
        case 1: cell.store(1); return 1;
        // fetch_xor returns the value before the flip, so the second xor gives the new one: a cell
        // at 1 becomes 0 and 1 ^ 1 returns 0. A separate load and store could lose a flip made by
        // another thread in between.
        case 2: return cell.fetch_xor(1) ^ 1;
        default: return 0;
    }
}

void SetOrvIIILayerOutputEnableFromGUI(int16_t row, int16_t layer, uint32_t op) {
    if (!RowLayerOk(row, layer)) return;
    // Cleared whatever op is, so even an op that the setter ignores takes the switch back from
    // DMX.
    gDmxControlled[static_cast<size_t>(row)][static_cast<size_t>(layer)].store(0);
    SetOrvIIILayerOutputEnable(row, layer, op);
}

void SetOrvIIILayerOutputEnableFromRemote(int16_t row, int16_t layer, uint32_t op) {
    // Tests the configured layer count, not the size of the matrix: with 8 layers configured, a
    // remote write to layer 8 is dropped although a cell for it exists.
    if (row < 0 || row >= 32 || layer < 0 || layer >= GetNumOrv3Layers()) return;
    SetOrvIIILayerOutputEnableFromGUI(row, layer, op);
}

// Value 1 gives the switch back and keeps its state, 2 takes it over and turns it off, 3 takes it
// over and turns it on. Other values leave flag and cell alone.
void SetOrvIIILayerOutputEnableFromDMX(int16_t row, int16_t layer, int16_t value) {
    if (!RowLayerOk(row, layer)) return;
    auto& flag = gDmxControlled[static_cast<size_t>(row)][static_cast<size_t>(layer)];
    switch (value) {
        case 1: flag.store(0); break;
        case 2: flag.store(1); SetOrvIIILayerOutputEnable(row, layer, 0); break;
        case 3: flag.store(1); SetOrvIIILayerOutputEnable(row, layer, 1); break;
        default: break;
    }
}

bool GetOrvIIILayerOutputSourceIsInternal(int16_t row, int16_t layer) {
    if (!RowLayerOk(row, layer)) return true;
    return gDmxControlled[static_cast<size_t>(row)][static_cast<size_t>(layer)].load() == 0;
}

bool GetLayerVisibilityFromGUI(int16_t row, int16_t layer) {
    // Loaded once, so the test and the comparison see the same value. Solo is the layer plus one,
    // with 0 for none: solo 3 shows layer 2 alone in each row. The matrix is not changed and
    // counts again when solo returns to 0.
    const int16_t solo = soloChannel.load();
    if (solo > 0) return layer == solo - 1;
    return GetOrvIIILayerOutputEnableFromGUI(row, layer);
}

// Works on the panel's layerOn, not on the matrix that GetLayerVisibilityFromGUI reads. It returns
// the state after the call, or 0 for a layer without a panel; an unknown op just reads.
int16_t SetLayerVisibilityFromGUI(int16_t, int16_t layer, uint32_t op) {
    ORV_LAYER_PANEL* p = GetOrvLayerPanel(layer);
    if (!p) return 0;
    switch (op) {
        case 0: p->layerOn = 0; break;
        case 1: p->layerOn = 1; break;
        case 2: p->layerOn = p->layerOn ? 0 : 1; break;
        default: break;
    }
    return p->layerOn;
}

// A number outside 0..32 becomes 0 and so ends the solo.
void SetSoloChannel(int16_t layerPlusOne) { soloChannel.store(layerPlusOne < 0 || layerPlusOne > 32 ? 0 : layerPlusOne); }
int16_t GetSoloChannel() { return soloChannel.load(); }

// Kinds 0 and 1 set a layer's output selects and ignore subMix; kind 2 sets a sub-mix mask and
// ignores layer. The matrix does not change until LoadOldLayerSelectPrefsIntoNewOnes runs.
void SetOrvIIIOldSchoolLayerOutputEnableFromPrefs(uint32_t kind, int16_t subMix, int16_t layer, uint32_t value) {
    switch (kind) {
        case 0:
            if (ORV_LAYER_PANEL* p = GetOrvLayerPanel(layer)) p->oldOutput1Select = static_cast<int32_t>(value);
            break;
        case 1:
            if (ORV_LAYER_PANEL* p = GetOrvLayerPanel(layer)) p->oldOutput2Select = static_cast<int32_t>(value);
            break;
        case 2:
            if (subMix >= 0 && subMix < 32) gOldSubMixMasks[static_cast<size_t>(subMix)].store(value);
            break;
        default: break;
    }
}

uint32_t GetOrvIIIOldSchoolSubMixMask(int16_t subMix) {
    return (subMix >= 0 && subMix < 32) ? gOldSubMixMasks[static_cast<size_t>(subMix)].load() : 0;
}

void LoadOldLayerSelectPrefsIntoNewOnes() {
    for (int16_t k = 0; k < kMaxLayers; ++k) {
        SetOrvIIILayerOutputEnable(0, k, TheOrv[static_cast<size_t>(k)].oldOutput1Select != 0 ? 1 : 0);
        SetOrvIIILayerOutputEnable(1, k, TheOrv[static_cast<size_t>(k)].oldOutput2Select != 0 ? 1 : 0);
    }
    for (int16_t r = 0; r < 32; ++r) {
        const uint32_t mask = gOldSubMixMasks[static_cast<size_t>(r)].load();
        // Bit k of mask r stands for layer k in row r + 2: mask 0 with value 5 turns on layers 0
        // and 2 in row 2. A clear bit writes nothing, so a cell that is already on stays on.
        for (int16_t k = 0; k < kMaxLayers; ++k)
            if (mask & (1u << k)) SetOrvIIILayerOutputEnable(static_cast<int16_t>(r + 2), k, 1);
    }
}

// Has to run before the stored form is written to the preferences, because switch changes go to
// the matrix alone.
void SaveOldLayerSelectPrefsFromNewOnes() {
    for (int16_t k = 0; k < kMaxLayers; ++k) {
        TheOrv[static_cast<size_t>(k)].oldOutput1Select = GetOrvIIILayerOutputEnableFromGUI(0, k) ? 1 : 0;
        TheOrv[static_cast<size_t>(k)].oldOutput2Select = GetOrvIIILayerOutputEnableFromGUI(1, k) ? 1 : 0;
    }
    for (int16_t r = 0; r < 32; ++r) {
        uint32_t mask = 0;
        for (int16_t k = 0; k < kMaxLayers; ++k)
            if (GetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(r + 2), k)) mask |= 1u << k;
        gOldSubMixMasks[static_cast<size_t>(r)].store(mask);
    }
}

int16_t GetNumOrv3Layers() { return SetMaxOrvLayers(1, 0); }

// Ops 2 and 3 store the value as given; op 1 clamps it on reading and op 4 returns it unclamped.
// After storing 100, op 4 gives 100 and op 1 gives kMaxLayers, so use op 1 for a count that bounds
// an index.
int16_t SetMaxOrvLayers(uint32_t op, int32_t value) {
    switch (op) {
        case 1: {
            const int32_t n = gCurrentLayerCount.load();
            return static_cast<int16_t>(n < 0 ? 0 : n > kMaxLayers ? kMaxLayers : n);
        }
        case 2:
        case 3: gCurrentLayerCount.store(value); return static_cast<int16_t>(value);
        case 4: return static_cast<int16_t>(gCurrentLayerCount.load());
        case 5: return 1;
        case 7:
        case 8: return kMaxLayers;
        default: return 0;
    }
}

int16_t SetMaxOrvMixes(uint32_t op, int32_t value) {
    switch (op) {
        case 1: {
            const int32_t n = gCurrentMixCount.load();
            return static_cast<int16_t>(n < 0 ? 0 : n > kMaxMixes ? kMaxMixes : n);
        }
        case 2:
        case 3: gCurrentMixCount.store(value); return static_cast<int16_t>(value);
        case 4: return static_cast<int16_t>(gCurrentMixCount.load());
        case 5: return 1;
        case 7:
        case 8: return kMaxMixes;
        default: return 0;
    }
}

// The op numbers do not carry over from the two functions above: here op 4 writes the count to the
// control-panel registry and returns 1 on success, while ops 2 and 3 hand the value back and store
// nothing.
int16_t SetMaxDMXInputs(uint32_t op, int32_t value) {
    constexpr int16_t kDMXInputPanelKind = 1049;
    switch (op) {
        case 1: return GetNumberControlPanelDevices(kDMXInputPanelKind);
        case 4: return SetNumberControlPanelDevices(kDMXInputPanelKind, static_cast<int16_t>(value)) ? 1 : 0;
        case 5: return 1;
        case 8: return GetMaxControlPanelDevices(kDMXInputPanelKind);
        case 2:
        case 3: return static_cast<int16_t>(value);
        default: return 0;
    }
}

// A write through this pointer skips the clamp in SetNumOrvInstances. The writer must stay within
// 0..kMaxLayers, because loops here index TheOrv up to this count.
int16_t* GetpOrv3Layers() { return &numOrv; }
int16_t* GetpNumMixes() { return &numMixes; }
int16_t GetNumOrvInstances() { return numOrv; }
void SetNumOrvInstances(int16_t count) { numOrv = count < 0 ? 0 : count > kMaxLayers ? kMaxLayers : count; }

void ResetCurrentOrvaneControlPanelDisplayedFiles() {
    for (auto& p : TheOrv) p.displayedFile = p.displayedLibrary = -1;
}

int16_t SetCurrentEdit(int16_t op, int16_t value) {
    switch (op) {
        case 1:
        case 4: return currentEdit.load();
        case 2:
        case 3: currentEdit.store(value); return 0;
        default: return 0;
    }
}

void RunDummyCueToFlipFileAtStartupForGL_10_8_glitch() {
    // Layer 0 opens a movie and changes it while the settings load: four snaps of library 0 with
    // files 1, 0, 1 and 0.
    for (int32_t file : {1, 0, 1, 0}) {
        ONEORVANEIIICUEPARAMETER library, clip;
        library.parameterNumber = 28;
        library.fadeType = 1;
        library.value = 0.0f;
        clip.parameterNumber = 29;
        clip.fadeType = 1;
        clip.value = static_cast<float>(file);
        SetOrvIIIParamFromCue(0, &library);
        SetOrvIIIParamFromCue(0, &clip);
    }
}

// Message 1 loads the settings, 5 saves them, 2 shuts the engine down and then saves, and 4
// returns the panel height. Other messages return 0, as a finished load or save does.
short OrvMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case 1: {
            for (int16_t i = 0; i < numOrv; ++i) {
                ORV_LAYER_PANEL& p = TheOrv[static_cast<size_t>(i)];
                GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerIsOn", i, 2, &p.layerOn);
                GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/currentDisplayMode", i, 2, &p.currentDisplayMode);
                GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerSyncID", i, 4, &p.syncID);
                GetCStringWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/displayedName_s", i, p.displayedName,
                                                  sizeof p.displayedName);
                SetOrvIIIParamFromController(i, 39, p.syncID);
            }
            for (int16_t i = 0; i < numOrv; ++i) {
                // Fresh zeros for each layer, so a read that stores nothing means off and not the
                // previous layer's value.
                int32_t v1 = 0, v2 = 0;
                GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerOutputEnable1", i, 4, &v1);
                GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerOutputEnable2", i, 4, &v2);
                SetOrvIIIOldSchoolLayerOutputEnableFromPrefs(0, 0, i, static_cast<uint32_t>(v1));
                SetOrvIIIOldSchoolLayerOutputEnableFromPrefs(1, 0, i, static_cast<uint32_t>(v2));
            }
            for (int16_t r = 0; r < 32; ++r) {
                int32_t mask = 0;
                GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Mix/subMixOutputEnable", r, 4, &mask);
                SetOrvIIIOldSchoolLayerOutputEnableFromPrefs(2, r, 0, static_cast<uint32_t>(mask));
            }
            LoadOldLayerSelectPrefsIntoNewOnes();
            EngineMediaServer().LoadOrvanneRemoteIPPrefs();
            RunDummyCueToFlipFileAtStartupForGL_10_8_glitch();
            EngineMediaServer().CreditsTextMessages(1);
            return 0;
        }
        case 2:
            OrvaneIIIShutDown();
            [[fallthrough]];
        case 5: {
            const EngineMediaServerSeam& around = EngineMediaServer();
            around.SecondaryLibrariesMessages(5);
            around.SaveOrvanneRemoteIPPrefs();
            around.CreditsTextMessages(5);
            around.SaveAllPresets();
            for (int16_t i = 0; i < numOrv; ++i) {
                ORV_LAYER_PANEL& p = TheOrv[static_cast<size_t>(i)];
                int32_t id = p.syncID;
                // The sync ID may have changed since the load, so the parameter's present value
                // replaces the record's copy. If the query fails, the record's own ID is saved.
                if (GetOrvIIIParamForController(i, 39, &id, nullptr)) p.syncID = id;
                SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerIsOn", i, p.layerOn);
                SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/currentDisplayMode", i, p.currentDisplayMode);
                SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerSyncID", i, p.syncID);
                SaveCStringWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/displayedName_s", i, p.displayedName);
            }
            SaveOldLayerSelectPrefsFromNewOnes();
            for (int16_t i = 0; i < numOrv; ++i) {
                SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerOutputEnable1", i,
                                                   TheOrv[static_cast<size_t>(i)].oldOutput1Select);
                SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerOutputEnable2", i,
                                                   TheOrv[static_cast<size_t>(i)].oldOutput2Select);
            }
            for (int16_t r = 0; r < 32; ++r)
                SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Mix/subMixOutputEnable", r,
                                                   static_cast<int32_t>(GetOrvIIIOldSchoolSubMixMask(r)));
            return 0;
        }
        case 4:
            return GetOrvPanelHeight();
        default:
            return 0;
    }
}

void LayerPanelIdle(short) {
    // Hosted in the devices window the panel is a hidden drawing surface: drawn when its row is
    // drawn (or its picture read), not on every pass.
    static const char kPanel = 0;
    if (OrvWindowDef.dialog != nullptr)
        platform::RedrawWhenSeen(OrvWindowDef.dialog, &kPanel, [] {
            // This may run later than the idle pass that asked for it, so the dialog is tested
            // again. currentEdit is read here too, which makes the panel show the layer that is
            // current when it is drawn.
            if (OrvWindowDef.dialog != nullptr) UpdateDisplayedLayerPanel(&OrvWindowDef, nullptr, nullptr, currentEdit.load(), 5);
        });
}

WINDOWDEF* GetOrvWindowDef() { return &OrvWindowDef; }

short GetOrvPanelHeight() {
    const platform::PictureResource* picture = platform::FindPicture(kOrvPanelPicture);
    // A missing picture and one without a height both give the default of 120.
    return picture && picture->height > 0 ? picture->height : kOrvPanelDefaultHeight;
}

char* OrvDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (!text) return text;
    // The buffer must hold 64 bytes. Device IDs count from 0 and the label from 1: DeviceID 2
    // reads "Orvane Layers 3", and no cue at all reads as 1.
    std::snprintf(text, 64, "Orvane Layers %d", cue ? cue->DeviceID + 1 : 1);
    return text;
}

short OrvaneVInputNullProcess() {
    EngineMediaServer().SecondaryLibrariesCheckForRemoteEnables();
    return 0;
}

namespace {
// The layer cue: the presets give its block of parameter entries its meaning.
short OrvLayerCueControlOut(THE_SEQ_CUE* cue) { return EngineMediaServer().OrvaneIIICueListControlOut(cue); }
char* OrvLayerCueCommandString(THE_SEQ_CUE* cue, char* text) {
    return EngineMediaServer().OrvaneIIICueListCommandString(cue, text);
}
short OrvLayerCueEditType(short kind, THE_SEQ_CUE* cue, void* cell) {
    return EngineMediaServer().OrvaneIIICueListEditType(kind, cue, cell);
}
void* OrvLayerCueSpecialData(short message, THE_SEQ_CUE* cue, char* text) {
    return EngineMediaServer().OrvaneIIICueListSpecialData(message, cue, text);
}
}  // namespace

void RegisterOrvDevice() {
    CONTROL_DEVICE record{};
    record.ControlOut = OrvLayerCueControlOut;
    record.CommandString = OrvLayerCueCommandString;
    record.DeviceString = OrvDeviceString;
    record.EditType = OrvLayerCueEditType;
    record.SpecialData = OrvLayerCueSpecialData;
    record.NullProcess = OrvaneVInputNullProcess;
    record.DeviceMessages = OrvMessages;
    record.commandCount = 2;
    record.deviceNumber = kMediaServerDevice;
    record.unit = 0;
    record.window = &OrvWindowDef;
    RegisterDevice(kMediaServerDevice, &record, 0);
}

void MakeOrvControlWindow() {
    RegisterControlPanel(kMediaServerPanelKind, kMaxLayers, "Video Processing#Quicktime#Video#Orvane", InitOrvDevice);
    EngineControl().RegisterOrvaneIIIDMXInput();
    EngineControl().RegisterOrvaneIIIPresetTriggerDMXInput();
}

void InitOrvDevice() { StartOrvDevice(); }

bool StartOrvDevice() {
    SetNumOrvInstances(GetNumberControlPanelDevices(kMediaServerPanelKind));
    if (numOrv <= 0) return false;
    for (int16_t i = 0; i < numOrv; ++i) {
        // Set before the device is registered, so a display mode that message 1 loads from the
        // preferences replaces this default and is not overwritten by it.
        TheOrv[static_cast<size_t>(i)].currentDisplayMode = 1;
        TheOrv[static_cast<size_t>(i)].requestedDisplayMode = 1;
    }
    const EngineMediaServerSeam& around = EngineMediaServer();
    OrvaneIIIStartupMessage("Open Keys");
    OrvaneIIIStartupMessage("Enter Movies");
    around.DoEnterMovies();
    OrvaneIIIStartupMessage("Init Preview");
    around.InitOrvaneIIIPreviewDevice();
    around.SecondaryLibrariesMessages(1);
    around.InitRenderTimers();
    OrvaneIIIStartupMessage("Register Device");
    // The device is in the table before the engine starts, so its settings load and save (and
    // cues reach it) even when no GL context can be made.
    RegisterOrvDevice();
    around.RegisterOrvIIIPresetDevice();
    around.SetUpGeometryLookup();
    PrintQuicktimeComponentsList();
    around.MakeOrvIIIFilelistWindow();
    around.LoadKelmarSettings();
    OrvaneIIIStartupMessage("Orvane Main Start");
    // On failure the device stays registered, so its settings still load and save, but the panels,
    // the window and the movie timers below are not set up.
    if (!OrvaneIIIMain()) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Orvane Main End - render engine not started");
        return false;
    }
    OrvaneIIIStartupMessage("Orvane Main End");
    // One panel per layer in the devices window when the fixed settings ask for layer panels.
    uint8_t layerPanels = 0;
    if (GetBooleanPreferences(kPrefsFixedSettings, "v3LayerControlPanel", &layerPanels) && layerPanels)
        for (int16_t i = 0; i < numOrv; ++i) AddDeviceControlPanel(kMediaServerDevice, i);
    // The panel window opens where its dialog exists; a missing template is not worth a modal
    // alert in the middle of start-up (no panel shows, the layers run as before).
    if (platform::ToolboxStarted() && platform::FindDialogTemplate(OrvWindowDef.dialogID)) {
        WDOpenWindow(&OrvWindowDef);
    }
    // The movie timers: on the movie thread, with or without the window toolkit.
    InstallOrvaneIIIMovieTimers();
    return true;
}

}  // namespace orv
