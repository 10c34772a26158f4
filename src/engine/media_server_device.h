// The media server as device 60 of the device table: its per-layer panel records and settings,
// the layer-output enable matrix (which layers are drawn into which mix, and whether DMX has
// taken a switch over), the solo layer and the capacity preferences (layer and mix counts).
//
// Threads: the matrix, the DMX-controlled flags, the solo layer and the layer count are atomics:
// the main thread, the web server and DMX input write them while the render task reads them.
#pragma once

#include <cstdint>

namespace orv {

struct DEVICE_MESSAGE_ARGS;
struct THE_SEQ_CUE;

constexpr int16_t kMediaServerDevice = 60;
constexpr int16_t kMediaServerPanelKind = 5120;

struct ORV_LAYER_PANEL {
    int16_t currentDisplayMode = 1;
    int16_t requestedDisplayMode = 1;
    int16_t layerOn = 0;
    int32_t oldOutput1Select = 0;
    int32_t oldOutput2Select = 0;
    int32_t dmxControlled[32] = {};
    int32_t displayedFile = -1, displayedLibrary = -1;
    int32_t syncID = 0;
    char displayedName[256] = {};
};

// The panel record of a layer (0..31), or null.
ORV_LAYER_PANEL* GetOrvLayerPanel(int32_t layer);

// Layer-output enable matrix; rows outside 0..31 read as off and take no writes.
bool GetOrvIIILayerOutputEnableFromGUI(int16_t row, int16_t layer);
int32_t SetOrvIIILayerOutputEnable(int16_t row, int16_t layer, uint32_t op);
void SetOrvIIILayerOutputEnableFromGUI(int16_t row, int16_t layer, uint32_t op);
void SetOrvIIILayerOutputEnableFromRemote(int16_t row, int16_t layer, uint32_t op);
void SetOrvIIILayerOutputEnableFromDMX(int16_t row, int16_t layer, int16_t value);
bool GetOrvIIILayerOutputSourceIsInternal(int16_t row, int16_t layer);
bool GetLayerVisibilityFromGUI(int16_t row, int16_t layer);
int16_t SetLayerVisibilityFromGUI(int16_t ignored, int16_t layer, uint32_t op);
void SetSoloChannel(int16_t layerPlusOne);
int16_t GetSoloChannel();

// The older stored form: two per-layer output selects and 32 sub-mix layer masks.
void SetOrvIIIOldSchoolLayerOutputEnableFromPrefs(uint32_t kind, int16_t subMix, int16_t layer, uint32_t value);
uint32_t GetOrvIIIOldSchoolSubMixMask(int16_t subMix);
void LoadOldLayerSelectPrefsIntoNewOnes();
void SaveOldLayerSelectPrefsFromNewOnes();

// Capacities.
int16_t GetNumOrv3Layers();
int16_t SetMaxOrvLayers(uint32_t op, int32_t value);
int16_t SetMaxOrvMixes(uint32_t op, int32_t value);
int16_t SetMaxDMXInputs(uint32_t op, int32_t value);
int16_t* GetpOrv3Layers();
int16_t* GetpNumMixes();
int16_t GetNumOrvInstances();
void SetNumOrvInstances(int16_t count);

void ResetCurrentOrvaneControlPanelDisplayedFiles();
int16_t SetCurrentEdit(int16_t op, int16_t value);

// The start-up list of playable movie codecs on standard output ("Have AIC", "Have Prores", then
// one heading per component kind with what is installed under it).
void PrintQuicktimeComponentsList();
void FindQuicktimeComponent(const char* label, uint32_t type);

// Start-up file flip of layer 0 while the settings load.
void RunDummyCueToFlipFileAtStartupForGL_10_8_glitch();

// Device 60.
short OrvMessages(short message, const DEVICE_MESSAGE_ARGS* args);
char* OrvDeviceString(THE_SEQ_CUE* cue, char* text);
short OrvaneVInputNullProcess();
// The layer panel window (one for every layer; the layer handled is the current edit).
struct WINDOWDEF;
WINDOWDEF* GetOrvWindowDef();
// The idle pass: the shown layer's page, preview and values stay current while the panel is open.
void LayerPanelIdle(short flags);
// Height of a layer panel (device message 4): its background picture's height.
short GetOrvPanelHeight();
// Declares the media server's panel kind (5120, up to 32 layer panels) with the control-panel
// registry, and its DMX input personalities.
void MakeOrvControlWindow();
// Registers device 60's method record with the device table (the start does it before the
// render engine starts, so settings and cues reach the device even without a GL context).
void RegisterOrvDevice();
// The panel kind's start function: starts the media server when at least one instance is enabled.
void InitOrvDevice();
// The same with its outcome: false (device 60 not registered) when no instance is enabled or the
// render engine cannot start.
bool StartOrvDevice();

}  // namespace orv
