// The device table: 89 slots, one per device kind, indexed by the device number every cue
// carries. A slot holds the kind's method record of thirteen operations; an empty slot answers
// through defaults. Every cue reaches its device through ProcessSequencerOutput.
//
// Threads: registration, messages and shut-down run on the main thread; dispatch
// (ProcessSequencerOutput, DeviceRealTimeProcess) also runs on the real-time tick, and the
// input fan-out on the port threads. Those readers never see the main thread's working table:
// every change publishes a fresh immutable copy (a snapshot, together with the list of
// control-panel instances), and a reader keeps the copy it took until it is done. A device is
// sent its shut-down message only after no reader can still be calling it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "devices/framework/cue.h"

namespace orv {

struct WINDOWDEF;
struct MIDICOMMAND;
struct PARSEMIDIIN;

constexpr int kDeviceSlots = 89;
constexpr short kLastDevice = 88;
constexpr short kAllDevices = -999;

// Device messages.
enum : short {
    kDeviceMsgLoadSettings = 1,
    kDeviceMsgShutDown = 2,
    kDeviceMsgRowHeight = 4,
    kDeviceMsgSaveSettings = 5,
    kDeviceMsgWebPanel = 6,
    kDeviceMsgApplyConfig = 7,
    kDeviceMsgWriteConfig = 8,
    kDeviceMsgConfigLine = 9
};

// The further arguments of a device message: message 4 the unit; 6 the unit and the page
// stream; 7 to 9 the configuration-script context.
struct DEVICE_MESSAGE_ARGS {
    short unit = 0;
    std::FILE* stream = nullptr;
    void* context = nullptr;
};

struct CONTROL_DEVICE {
    short (*ControlOut)(THE_SEQ_CUE*);
    char* (*CommandString)(THE_SEQ_CUE*, char* buffer);
    char* (*SubCommandString)(THE_SEQ_CUE*, char* buffer);
    char* (*DeviceString)(THE_SEQ_CUE*, char* buffer);
    short (*EditType)(short kind, THE_SEQ_CUE*, void* rect);  // rect: the cell being edited
    // The cue's attached block: 1 a new copy (the copied cue owns it), 2 release it, 3 set it
    // from its text, 4 its text. Message 4 answers a text allocated for this call (or null) that
    // the caller frees with FreeString; never a buffer the device keeps.
    void* (*SpecialData)(short message, THE_SEQ_CUE*, char* text);
    void (*AutoLocate)(short mode);
    short (*InputProcess)(MIDICOMMAND*, THE_SEQ_CUE* out);
    short (*InputParse)(PARSEMIDIIN*);
    short (*NewInputParse)(PARSEMIDIIN*);
    short (*NullProcess)();
    short (*RealTimeProcess)();
    short (*DeviceMessages)(short message, const DEVICE_MESSAGE_ARGS* args);
    short commandCount;  // command types are 1 .. count-1
    short deviceNumber;
    short flags;         // bit 0: registered
    short unit;
    WINDOWDEF* window;
};

// Defaults of an empty slot.
short DefaultDeviceOutput(THE_SEQ_CUE*);
char* DefaultCommandString(THE_SEQ_CUE*, char* buffer);
char* DefaultSubCommandString(THE_SEQ_CUE*, char* buffer);
char* DefaultDeviceString(THE_SEQ_CUE*, char* buffer);
short DefaultEditType(short, THE_SEQ_CUE*, void*);
void* DefaultSpecialData(short, THE_SEQ_CUE*, char*);
short DefaultInputProcess(MIDICOMMAND*, THE_SEQ_CUE*);
short DefaultInputParse(PARSEMIDIIN*);

// Makes the table (or empties it again): every slot unregistered, answering through the defaults.
void InitDeviceList();
bool IsDeviceListPresent();
// Puts the defaults into one slot's thirteen operations; the flags and the other attributes stay.
void ClearDevices(short device);
void RegisterDevice(short device, const CONTROL_DEVICE* record, uint8_t alsoAddUnit);
void AddDeviceControlPanel(short device, short unit);
// Registers a device kind and one control panel for each of its `count` units.
void RegisterDeviceWithUnits(short device, const CONTROL_DEVICE* record, short count);
short IsDeviceRegistered(short device);

char* GetCommandString(THE_SEQ_CUE* cue, char* buffer);
char* GetSubTypeString(THE_SEQ_CUE* cue, char* buffer);
char* GetDeviceString(THE_SEQ_CUE* cue, char* buffer);
short GetEditType(short kind, THE_SEQ_CUE* cue, void* rect);
void* CueDataSpecialMessages(short message, THE_SEQ_CUE* cue, char* text);

short ProcessSequencerOutput(THE_SEQ_CUE* cue);
short DeviceNullProcess();
short DeviceRealTimeProcess();
void DeviceAutoLocate(short mode);

void GetDevicesPreferences();
void SaveDevicePreferencesNow(short device);
void ShutDownDevices();

// Sends a message to every registered device kind (configuration scripts, messages 7 to 9).
void SendDeviceKindsMessage(short message, void* context);
// Sends a message to one device; 0 when it is not registered or has no message operation.
short SendDeviceMessage(short device, short message, const DEVICE_MESSAGE_ARGS* args);

// The main thread's view of one slot (null outside 0..88 or before InitDeviceList).
const CONTROL_DEVICE* GetDeviceSlot(short device);

// Cues that dispatch refused, by reason (they are counted, never silently lost).
struct DISPATCH_COUNTS {
    uint64_t disabled = 0;
    uint64_t outOfRange = 0;
    uint64_t dispatched = 0;
};
DISPATCH_COUNTS GetDispatchCounts();
void ResetDispatchCounts();

// --- Snapshots for the threads that read the table -------------------------------------------

// One control-panel instance as the input fan-out sees it.
struct DEVICE_INSTANCE_REF {
    short device;
    short unit;
};

struct DEVICE_TABLE_SNAPSHOT {
    CONTROL_DEVICE slots[kDeviceSlots];
    std::vector<DEVICE_INSTANCE_REF> instances;  // in the instance list's order
    std::vector<DEVICE_INSTANCE_REF> kinds;      // the device-kind list's order (the kind entry's unit)
    bool present = false;
};

// The table as published last; held by the caller until it is done with it.
std::shared_ptr<const DEVICE_TABLE_SNAPSHOT> GetDeviceTableSnapshot();
// Publishes the main thread's working table and the given instance order and device-kind order
// (device lists).
void PublishDeviceInstances(std::vector<DEVICE_INSTANCE_REF> instances, std::vector<DEVICE_INSTANCE_REF> kinds = {});
// Waits until no reader holds a snapshot older than the current one; a wait longer than 2 s
// is written to the start-up log (when it begins and when it ends).
void WaitForDeviceTableReaders();

// Forgets the table entirely (tests).
void ResetDeviceListForTests();

}  // namespace orv
