// The output device (device 62): outputs driven like any other show-control device. A cue names
// an output by its unit (0..3) and a command (full screen on and off, the HUD's switch and pages,
// the mixes' edge-blend guides, the mix lock). Cues may arrive on any thread; they wait in a queue
// of ten and are carried out on the main thread. The device also loads and saves each output's
// settings ("TheOutputState/..." keys of the settings file, with the older 'ovPr' and 'ovSS'
// records as a fallback) and hands the output type to the render engine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/seam.h"
#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"

namespace orv {

constexpr short kOutputDevice = 62;
constexpr short kOutputDeviceCommandCount = 21;  // commands 0 to 20
constexpr int kOutputCueQueueSize = 10;

// What the output device calls in parts of the system above the outputs or not built yet: the
// HUD's switch and pages and its stored settings, the mixes' edge-blend commands and lock, the
// colour FX and screen gamma settings, and the output's web panel. Until a part fills its
// entries they do nothing (the start-up seam map names them).
struct OutputDeviceSeam : SeamTable {
    OutputDeviceSeam() : SeamTable("OutputDevice", Subsystem::Outputs) {}
    SeamFn<void(int16_t output, uint8_t on)> SetHUDOnOff{this, "SetHUDOnOff"};
    SeamFn<uint8_t(int16_t output)> GetOrvaneHUDScreen{this, "GetOrvaneHUDScreen"};
    SeamFn<void(int16_t output, int16_t by)> ScrollHUDSubPage{this, "ScrollHUDSubPage"};
    SeamFn<void(int16_t output, int16_t by)> ScrollHUDPage{this, "ScrollHUDPage"};
    SeamFn<void(int16_t message)> MultiHUDPersistentPrefs{this, "MultiHUDPersistentPrefs"};
    SeamFn<void(int16_t mix, uint8_t locked)> SetMixLocked{this, "SetMixLocked"};
    SeamFn<void(int16_t mode, int16_t command, int16_t output)> KelmarScreenCommands{this, "KelmarScreenCommands"};
    SeamFn<void(int16_t message)> ColourShaderPreferencesMessages{this, "ColourShaderPreferencesMessages"};
    // The 20 screen gamma presets: 1 load, 5 save; and applying one to an output's display.
    SeamFn<void(int16_t message)> ScreenGammaPresetsMessages{this, "ScreenGammaPresetsMessages"};
    SeamFn<void(int16_t operation, int16_t output, int16_t preset)> UpdateScreenGammaTable{
        this, "UpdateScreenGammaTable"};
    // Shows (1) or hides (0) the mouse pointer (the window toolkit's pointer visibility).
    SeamFn<void(uint8_t visible)> ShowOutputCursor{this, "ShowOutputCursor"};
    // The output's block of the web control page (its information, the full-screen and HUD buttons).
    SeamFn<void(int16_t output, std::FILE* page)> WriteOutputWebPanel{this, "WriteOutputWebPanel"};
};
OutputDeviceSeam& OutputDeviceServices();

// Device start-up (from the media-server device's start): the cue queue, the device record, one
// control panel per output, the outputs bound to their displays.
void InitOrvaneIIIPreviewDevice();

// The device record's operations.
short PreviewRealTimeControlOut(THE_SEQ_CUE* cue);
short PreviewNullProcess();
char* PreviewCommandString(THE_SEQ_CUE* cue, char* buffer);
char* PreviewDeviceString(THE_SEQ_CUE* cue, char* buffer);
short PreviewEditType(short column, THE_SEQ_CUE* cue, void* rect);
short PreviewDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// Carries out one cue at once (main thread). Returns 1.
short PreviewControl(const THE_SEQ_CUE* cue);

// The settings of one output: load (with the older records as fallback) and save.
void LoadOutputSettings(int16_t output);
void SaveOutputSettings(int16_t output);

// The older records, as stored: 'ovPr' 20000 + output (136 bytes) and 'ovSS' 2000 + output (4).
constexpr short kOutputRecordID = 20000;
constexpr short kOutputGammaRecordID = 2000;
constexpr size_t kOutputRecordSize = 136;
constexpr size_t kOutputGammaRecordSize = 4;

// Whether the device last showed the mouse pointer (1, the start) or hid it (0).
uint8_t GetOutputCursorVisible();

// Cues waiting in the queue (tests).
int GetQueuedOutputCueCount();
// Empties the queue (tests that build their world anew).
void ClearOutputCueQueue();

}  // namespace orv
