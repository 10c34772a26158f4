// The MIDI controller device: MIDI keyboards, fader boxes and control surfaces drive the media
// server. Device 71, control-panel kind 5139 with up to 20 units. Each unit binds one MIDI input
// and one MIDI output port and a surface type from a fixed list of 16. Received MIDI is parsed
// per unit, kept as the unit's last message, turned into recordable cues of device 71 and handed
// to the surface mapping (CueFromMidiController), which changes layer parameters, runs presets
// and drives the transport. Cues of device 71 go out as MIDI bytes on the unit's output port.
//
// Settings (preference file 20): the port records under 'tZDo' (output) and 'tZDi' (input) and
// "tzMidiController/whichControllerDeviceType", each indexed by unit; read at load, saved only
// at shut-down. An older 700-byte 'TZMd' record (id 5000 + unit) is read when no port is stored.
//
// Threads: input (the play-bar tick) and output (the sequencer's output path on the same tick)
// and the real-time tick share the unit records without locks, as every device does; settings
// change on the main thread while the panels are up.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"

namespace orv {

struct WINDOWDEF;
struct PULLDOWNMENU;

constexpr short kMidiControllerDevice = 71;
constexpr short kMidiControllerPanelKind = 5139;
constexpr short kMaxMidiControllers = 20;
constexpr short kMidiControllerCommandCount = 11;
constexpr int kControllerDeviceRows = 16;
constexpr int kSurfaceLCDSize = 112;  // 2 lines of 56 characters

// Cue commands of device 71.
enum : int16_t {
    kMidiCueNote = 1,
    kMidiCueProgram = 4,
    kMidiCueControl = 7,
    kMidiCuePitch = 9,
    kMidiCueSurfaceFader = 12,
    kMidiCueSurfaceControl = 13,
    kMidiCueNoteOn = 14,
    kMidiCueNoteOff = 15,
    kMidiCueLightOn = 16,
    kMidiCueLightOff = 17,
    kMidiCueLCD = 18
};

// Surface type codes.
enum : uint32_t {
    kSurfaceNone = 0,
    kSurfaceMidiVisualFX = 32,
    kSurfaceLayerSpeed = 34,  // not in the type list: setting a type clears it, so it is set only directly
    kSurfaceModifierCC = 48,
    kSurfaceNotePresets1 = 80,
    kSurfaceNotePresets500 = 85,
    kSurfaceFaderBox = 256,
    kSurfaceAlphaTrack = 272,
    kSurfaceMackie = 512,
    kSurfaceMackieExtender = 513
};

constexpr long kSurfaceAnyChannel = 1;  // type flags bit 0: every MIDI channel, no channel setting

struct CONTROLLER_DEVICE_ROW {
    uint32_t code;
    const char* menuText;
    long flags;
};
extern const std::array<CONTROLLER_DEVICE_ROW, kControllerDeviceRows> theControllerDevices;

// The state a control surface keeps between messages; read back by the surface feedback.
struct SURFACE_STATE {
    int16_t currentLayer = 0;
    int16_t shownLayer = 0;
    int16_t page = 0;
    int16_t shownPage = 0;
    int16_t singleParameterIndex = 0;
    int16_t parameterGroup = 0;
    int16_t presetBank = 0;
    std::array<int16_t, 8> stripParameters{};
    char lcdText[kSurfaceLCDSize + 1] = {};
    char lcdTextSent[kSurfaceLCDSize + 1] = {};
    std::array<long, 8> faderValuesSent{};
    std::array<long, 8> faderTimers{};
    long selectLightTimer = 0;
    long lcdTimer = 0;
    char timecodeDigitsSent[12] = {};
    std::array<long, 8> faderBoxValuesSent{};
    std::array<long, 8> faderBoxTimers{};
    std::array<std::atomic<long>, 128> modifierValues{};  // read by the render task's modifiers
};

// The type fields are read by the render task (the MIDI input modifiers) while the main thread
// may change the type; the other fields belong to the tick that parses and sends.
struct ONEMIDICONTROLLER {
    std::atomic<uint32_t> typeCode{0};
    long shownTypeCode = -1;
    std::atomic<int16_t> typeIndex{0};
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
    int16_t lastProgram = 0;
    int16_t lastPitchBend = 8192;
    std::array<int16_t, 128> controllerValues{};
    MIDICOMMAND lastMessage{};
    MIDICOMMAND shownMessage{};
    std::atomic<long> typeFlags{0};
    SURFACE_STATE surface{};
};

// Start-up: declares panel kind 5139; its init function starts device 71 with the enabled count.
short MakeTZMidiControllerWindow();
void InitTZMidiControllers();

short GetNumMidiControllers();
ONEMIDICONTROLLER* GetMidiController(short unit);  // null outside the unit count

// The device's operations.
short TZStandardMidiOut(THE_SEQ_CUE* cue);
char* TZStandardMidiCommandString(THE_SEQ_CUE* cue, char* buffer);
char* TZStandardMidiDeviceString(THE_SEQ_CUE* cue, char* buffer);
short TZStandardMidiEditType(short field, THE_SEQ_CUE* cue, void* rect);
short TZStandardMidiInput(MIDICOMMAND* message, THE_SEQ_CUE* cue);
short TZMidiNewInputParse(PARSEMIDIIN* in);
short TZMidiTriggerRealTime();
short TZMidiMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// Surface type lookup: the first row with that code, or 0; setting a code not in the table
// (or the row-0 code) clears the type.
short DoDeviceTypeExistFindIndex(uint32_t code);
void SetCurrentDeviceForController(ONEMIDICONTROLLER* unit, uint32_t code);

// The pop-ups' choices as calls. Type list: items 0-15 are the rows; choosing item i applies row
// i's code. Unit list: "Device %d" for 1 .. the unit count.
const char* MidiControllerTypeMenuText(short item);
void ChooseMidiControllerType(short unit, short item);
short ChooseMidiControllerUnitForCue(THE_SEQ_CUE* cue, short item);
// The panel's last-message text ("Note On  Ch%d %d %d " and its kin); empty for other kinds.
void MidiControllerLastMessageText(const MIDICOMMAND* message, char* text, size_t size);

// The panel window (dialog 285): one unit at a time. It opens with the device where the window
// toolkit runs and its dialog exists; its idle update redraws what changed of the shown unit
// (activity lights, type and channel, last message) and answers 1 when anything of `unit` changed.
WINDOWDEF* GetMidiControllerWindowDef();
void OpenMidiControllerPanel();
// The idle pass: the open panel follows its controllers.
void MidiControllerPanelIdle(short flags);
short GetMidiControllerPanelHeight();
short GetMidiControllerPanelUnit();
short UpdateMidiControllerDisplayed(WINDOWDEF* wd, short unit);
void CloseMidiControllerPanelForTests();
// Pull-down callbacks (messages 0 start, 1 item text, 2 current item, 3 choice). The type list's
// value is the unit record: items 1-16 are the type rows. The unit list's value is a cue: items
// "Device 1" .. "Device n" set its DeviceID.
short TZMidiDeviceListPullDown(short message, PULLDOWNMENU* block);
short TZMidiDevicePullDown(short message, PULLDOWNMENU* block);
// The cue lists' device column: the unit pop-up over the cell; 1 when a unit was chosen.
short TZStandardMidiEditUnitField(THE_SEQ_CUE* cue, void* rect);

// Forgets every unit (tests).
void ResetMidiControllersForTests();

// ---- Surface mapping ------------------------------------------------------------------------

// Turns one received message of a unit into actions by the unit's surface type.
void CueFromMidiController(ONEMIDICONTROLLER* unit, const MIDICOMMAND* message);
// Layer speed from controller 37 (type 34). Answers 0.
short DoLayerMidiCCMessages(short channel, short kind, short data1, short data2);
// Stores a controller's value for the MIDI input modifiers (type 48); 1 when stored.
short DoMidiModifierCCMessages(ONEMIDICONTROLLER* unit, short channel, short kind, short controller, short value);
// The rotary-encoder step of a Mackie surface from its value (0 for values that are no step).
int MackieEncoderDelta(int value);

// 34 rows of (parameter number, group, short label) edited on the Mackie pages.
struct PAGE_PARAMETER_ROW {
    int16_t parameter;
    int16_t group;
    const char* label;  // null: the controller table's own name
};
constexpr int kPageParameterRows = 34;
extern const std::array<PAGE_PARAMETER_ROW, kPageParameterRows> thePageParameters;

// The surface feedback of one unit (faders, lights, timecode, LCD), run on every real-time tick,
// and its parts: the select and page lights, the timecode digits (text from digit `first`) and
// the LCD page (mode 0 composes the unit's page and sends the quarters that changed).
void DoControllerMidiRealTimeControllers(short unit);
void UpdateMackieSelectButtons(ONEMIDICONTROLLER* unit, short index);
void UpdateMackieTimecodeDigits(ONEMIDICONTROLLER* unit, short index, const char* text, short first);
void ManageMackieASCIIDisplay(short mode, ONEMIDICONTROLLER* unit, short index);

// Hands a received message to the MIDI note controllers of the input modifiers.
void SendMidiNotesToMidiControllers(short channel, short kind, short data1, short data2);

// 1/60 s ticks of the surface timers.
long SurfaceTicks();

}  // namespace orv
