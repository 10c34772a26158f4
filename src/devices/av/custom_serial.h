// The custom serial device (device slot 44, panel kind 1024): up to 50 units, each bound to one
// user device description of ten string presets. A cue names a unit and a preset; firing it
// compiles the preset string into bytes for the unit's output port (serial, IP or MIDI) or, for
// an "http://" preset, queues an HTTP GET of the address. Cue values x and y and a cue text are
// substituted into the bytes where the preset asks for them.
//
// Threads: settings, editing and the panel on the main thread; sending on the real-time tick
// (cue lists, panel presses), the render task (the DMX personality) and the main thread (live
// value faders). Preset texts are read under a lock and compiled into a buffer of the call;
// the slices of one send go to the port together, never interleaved with another send.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kGenSerialDevice = 44;
constexpr short kGenSerialPanelKind = 1024;
constexpr short kMaxGenSerial = 50;
constexpr int kGenSerialPresets = 10;
constexpr size_t kPresetCompileBufferSize = 32768;
constexpr uint32_t kGenSerialDMXInputKey = 110;

// How a cue value x or y is edited, shown and offset (8 bytes as stored).
struct GEN_PRESET_VAR {
    uint8_t flags = 0;  // bit 0 used; bits 1-4 editor kind; bits 5-7 display mode
    int16_t low = 0;
    int16_t high = 0;
};
void PutPresetVar(const GEN_PRESET_VAR& v, uint8_t* out);  // 8 bytes
GEN_PRESET_VAR GetPresetVar(const uint8_t* in);            // 8 bytes

struct GEN_PRESET {
    uint16_t flags = 0;  // bit 1: the preset uses the cue text ("s")
    std::optional<std::string> name;
    std::optional<std::string> string;
    std::optional<std::string> spare;
    GEN_PRESET_VAR x, y;
};

struct GEN_DEVICE {
    std::optional<std::string> name;
    int16_t number = 0;
    uint16_t flags = 0;
    std::vector<GEN_PRESET> presets;
};

// Compiles a preset string into at most kPresetCompileBufferSize bytes of `out`; answers the
// count. `cueText` may be null.
size_t CompilePresetString(const char* preset, int16_t data1, int16_t data2, const char* cueText,
                           const GEN_PRESET_VAR& x, const GEN_PRESET_VAR& y, uint8_t* out);

// Start-up: the panel kind's declaration and its init function.
short MakeGenSerialControlWindow();
void InitGenSerialDevice();

short GetNumGenSerial();
SERIALDEVICE* GetGenSerialOutputPort(short unit);  // null outside the unit count
SERIALDEVICE* GetGenSerialInputPort(short unit);

// The device list: a copy of one device or preset (null/empty when out of range) and edits.
std::optional<GEN_DEVICE> FindThisDeviceFromIndex(short unit);
bool SetGenSerialDeviceName(short unit, const char* name);
bool SetGenSerialPreset(short unit, int preset, const char* name, const char* string);
bool SetGenSerialPresetOptions(short unit, int preset, uint16_t flags, const GEN_PRESET_VAR& x,
                               const GEN_PRESET_VAR& y);
size_t GenDeviceListCount();
// Replaces the whole list (the show-file loader's and the tests' way in) and binds it to units.
void ReplaceGenDeviceList(std::vector<GEN_DEVICE> devices);
void TerminateDeviceListLoad();
bool GetGenSerialRedrawFlag(short unit, bool clear);

// Device operations.
short GenSerialControlOut(THE_SEQ_CUE* cue);
void SerialPresetOut(const THE_SEQ_CUE* cue);
char* GenSerialCommandString(THE_SEQ_CUE* cue, char* text);
char* GenDeviceString(THE_SEQ_CUE* cue, char* text);
// The cue-list cells: kinds 1 and 7 the unit menu, 2 and 8 the preset menu; 4 when edited.
short GenSerialEditType(short kind, THE_SEQ_CUE* cue, void* rect);
void* GenSerialSpecialData(short message, THE_SEQ_CUE* cue, char* text);
short GenNewSerialParse(PARSEMIDIIN* in);
short GenSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// The panel's preset buttons: a released click with a modifier (command, shift, option or
// control) fires the preset as a control-panel press; a plain one opens the preset editor.
// Answers 1 when it fired, 2 when it opened the editor, 0 for nothing.
short GenSerialPresetButtonClick(short unit, int preset, bool modifierHeld);
// The cue a preset button stands for (also what a drag out of it carries).
THE_SEQ_CUE MakeGenSerialPresetCue(short unit, int preset);

// The preset editor's model (the dialog shows it): the example rows, and the editor's actions.
struct GEN_PRESET_EXAMPLE {
    std::string name;
    std::optional<std::string> string;  // none: a group heading
};
const std::vector<GEN_PRESET_EXAMPLE>& InbuiltPresetStrings();
// The example pop-up's item texts: "%s  ---   '%.30s'" with ; \r ^ ! < / ( - made blanks.
std::vector<std::string> PresetExampleMenuItems();
struct GEN_PRESET_EDITOR {
    short unit = 0;
    int preset = 0;
    std::string nameField;
    std::string stringField;
};
GEN_PRESET_EDITOR OpenGenSerialPresetEditor(short unit, int preset);
// Choosing an example replaces the preset's name and string at once (and the fields).
bool ChoosePresetExample(GEN_PRESET_EDITOR* editor, int row);
// Send: the string field replaces the preset string and the preset is fired.
void SendFromPresetEditor(const GEN_PRESET_EDITOR& editor);
// OK: both fields replace the preset's name and string.
void ConfirmPresetEditor(const GEN_PRESET_EDITOR& editor);

// The cue-list menus of the unit and preset fields.
std::vector<std::string> GenDeviceMenuItems();
std::vector<std::string> GenPresetMenuItems(short unit);

// The DMX personality (key 110): 1 when it fired a preset.
uint8_t GenSerialDMXInputCommand(short unit, uint8_t level);

// Serial input queued for cues: made at start-up, drained by the play bar (nothing fills it).
void InitSerialInBuffers();
int16_t NextSerialInputCue(THE_SEQ_CUE* cue, int16_t* made);

// The device list's show-file lines (the list messages): 1 and 2 a device's line
// "number,flags,name," (0 for a device kept out of the file), 3 parses one into a new device
// (inserted by name, made current), 5 parses a preset line onto the current device, 6 and 7 a
// preset's line "name,string,flags,<32 letters of its options>,spare", 9 copies the current
// device's presets into the std::vector<GEN_PRESET> at `text`, 10 makes the device at the index
// `text` points to current, 11 copies preset `text` into `element`, 13 binds the list to the
// units, 14 empties the list unless `text` is 1 (a merge). The list has no show-file section.
struct LINKEDLIST;
int16_t GenDeviceDataToText(int16_t message, char* text, void* element);
LINKEDLIST* GetTheGenDeviceList();

// Tests: forgets the units and the list.
void ResetGenSerialForTests();

}  // namespace orv
