/*
 * Turns Stop, Play and Locate cues into MIDI Machine Control SysEx messages and sends them out of
 * the port of the unit the cue names. Start-up prepares the unit table and then publishes its
 * count. Drawing, settings, the panel and sending reach the table within that count, so a settings
 * load before start-up would find no units. A panel button builds the same kind of cue as a cue
 * list and hands it to the control-panel press instead of sending bytes itself.
 */
#include "devices/midi/mmc_device.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/settings.h"
#include "devices/midi/midi_cue_rows.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/msc_messages.h"
#include "sequencer/queues.h"

namespace orv {
namespace {

// The output port's key and the older record's type are the same code, but they go to different
// lookups: this one to the port settings, the other to LoadSettingsResource.
constexpr long kOutputPortCode = SettingsType("mmCC");
constexpr long kInputPortCode = SettingsType("mmCi");
constexpr long kLegacyRecordType = SettingsType("mmCC");
constexpr size_t kLegacyRecordSize = 700;
constexpr short kPanelHeight = 60;

// The ID and both ports are saved with the settings. locateTime lives in memory only, so it starts
// at zero in a new run.
struct ONE_MMC {
    int16_t deviceID = 0;
    ENCODED_SMPTE_FRAME locateTime{};
    SERIALDEVICE input{};
    SERIALDEVICE output{};
};

std::array<ONE_MMC, kMaxMMCDevices> TheMMC;
std::atomic<short> numMMC{0};

// Takes a unit index, not an MMC device ID. With 3 units, 0 to 2 give a record, while -1 and 3
// give null, which callers treat as "do nothing".
ONE_MMC* Unit(short unit) {
    if (unit < 0 || unit >= numMMC.load()) return nullptr;
    return &TheMMC[static_cast<size_t>(unit)];
}

// The output port decides the source: when its binding is found, the older record is not opened. A
// missing record is no failure.
void LoadSettings() {
    bool failed = false;
    for (short n = 0; n < numMMC.load(); ++n) {
        ONE_MMC& d = TheMMC[static_cast<size_t>(n)];
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "mmc/DeviceID", n, 2, &d.deviceID);
        const bool found = GetSerialPortFromXML(kOutputPortCode, n, &d.output);
        GetSerialPortFromXML(kInputPortCode, n, &d.input);
        if (found) {
            CheckForCTBDeviceName(&d.output, &d.input);
            continue;
        }
        // The older record: the device ID at its start (its port images are not read).
        if (SettingsBlock block = LoadSettingsResource(kLegacyRecordType, static_cast<short>(2000 + n))) {
            // A record of another size is not read, because its layout is unknown. The loop goes
            // on with the next unit, and the failure is reported once after the loop.
            if (block->size() != kLegacyRecordSize) {
                failed = true;
                continue;
            }
            const uint8_t* b = block->data();
            // The ID is stored low byte first: bytes 05 00 give 5.
            d.deviceID = static_cast<int16_t>(b[0] | (b[1] << 8));
        }
    }
    if (failed) SettingsNotLoaded("Midi Machine Control");
}

void SaveSettings() {
    for (short n = 0; n < numMMC.load(); ++n) {
        ONE_MMC& d = TheMMC[static_cast<size_t>(n)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "mmc/DeviceID", n, d.deviceID);
        SaveSerialPortToXML(kOutputPortCode, n, &d.output);
        SaveSerialPortToXML(kInputPortCode, n, &d.input);
    }
}

}  // namespace

// The frame is a universal real-time SysEx: F0 7F, the device ID, 06 for an MMC command, the
// command and F7. Stop for ID 0 is F0 7F 00 06 01 F7. An unknown command gives an empty vector,
// which MMCMidiOut does not send.
std::vector<uint8_t> BuildMMCMessage(int16_t deviceID, const THE_SEQ_CUE& cue) {
    const uint8_t id = static_cast<uint8_t>(deviceID & 0xFF);
    switch (cue.Command) {
        case kMMCStop: return {0xF0, 0x7F, id, 0x06, 0x01, 0xF7};
        case kMMCPlay: return {0xF0, 0x7F, id, 0x06, 0x02, 0xF7};
        case kMMCLocate: {
            unsigned char t[5];
            MakeShowControlTime(&cue.CueEnd, t);
            // After 44 comes the count of the bytes that follow before F7: 01, four time bytes and
            // the closing 00 make 06. The fifth byte of t is not sent, since the subframe place is
            // fixed at 0.
            return {0xF0, 0x7F, id, 0x06, 0x44, 0x06, 0x01, t[0], t[1], t[2], t[3], 0x00, 0xF7};
        }
        default: return {};
    }
}

// The cue's DeviceID picks the unit, and that unit's own deviceID goes into the message. The
// answer is 1 even when nothing was sent.
short MMCMidiOut(THE_SEQ_CUE* cue) {
    ONE_MMC* d = cue != nullptr ? Unit(cue->DeviceID) : nullptr;
    if (d == nullptr) return 1;
    const std::vector<uint8_t> bytes = BuildMMCMessage(d->deviceID, *cue);
    if (!bytes.empty()) GeneralSerialDataOut(bytes.data(), static_cast<short>(bytes.size()), &d->output);
    return 1;
}

// A row's command cell: the name in a 55-pixel column (a click there chooses the command), a
// Locate's time from 57 pixels on (a click past 54 pixels edits it).
constexpr short kRowName = 55;
constexpr short kRowTime = 57;

// Works in two ways: while a row is being drawn it paints the cell and returns null, otherwise it
// returns the name. That name is a string literal, not a copy in buffer, so the caller must not
// write to it.
char* MMCCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr) return buffer;
    const char* name = nullptr;
    switch (cue->Command) {
        case kMMCStop: name = "Stop"; break;
        case kMMCPlay: name = "Play"; break;
        case kMMCLocate: name = "Locate"; break;
        default: return buffer;
    }
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        MidiRowField(item, 0, kRowName, name, kMidiRowNameColour);
        if (cue->Command == kMMCLocate) MidiRowField(item, kRowTime, 0, MidiRowTime(cue->CueEnd), kMidiRowDataColour, true);
        return nullptr;
    }
    return const_cast<char*>(name);
}

char* MMCDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return buffer;
    // Units count from 0 but are shown from 1, so DeviceID 0 reads "MMC 1 ". The buffer must hold
    // 32 bytes, and it is filled in the drawing case too, as the source of the painted text.
    std::snprintf(buffer, 32, "MMC %d ", (cue ? cue->DeviceID : 0) + 1);
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        MidiRowField(item, 0, 0, buffer, kMidiRowNameColour, true);
        return nullptr;
    }
    return buffer;
}

short MMCSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MidiPanelRowHeight(kMMCPanelDialog, kPanelHeight);
        default: return 0;
    }
}

void SetMMCDeviceID(short unit, int16_t id) {
    // MIDI data bytes have 7 bits, hence 0 to 127. An ID of 128 leaves the old one in place.
    if (ONE_MMC* d = Unit(unit); d != nullptr && id >= 0 && id <= 127) d->deviceID = id;
}

int16_t GetMMCDeviceID(short unit) {
    ONE_MMC* d = Unit(unit);
    return d ? d->deviceID : -1;
}

SERIALDEVICE* GetMMCOutputPort(short unit) {
    ONE_MMC* d = Unit(unit);
    return d ? &d->output : nullptr;
}

SERIALDEVICE* GetMMCInputPort(short unit) {
    ONE_MMC* d = Unit(unit);
    return d ? &d->input : nullptr;
}

ENCODED_SMPTE_FRAME GetMMCLocateTime(short unit) {
    ONE_MMC* d = Unit(unit);
    return d ? d->locateTime : ENCODED_SMPTE_FRAME{};
}

THE_SEQ_CUE MakeMMCPanelCue(short unit, int16_t command) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMMCDevice;
    cue.DeviceID = unit;
    cue.Command = command;
    return cue;
}

// A Locate without a time returns before anything is stored, so the previous locate time survives
// a cancelled edit and no cue is fired.
void PressMMCButton(short unit, int16_t command, const ENCODED_SMPTE_FRAME* locateTime) {
    ONE_MMC* d = Unit(unit);
    if (d == nullptr) return;
    THE_SEQ_CUE cue = MakeMMCPanelCue(unit, command);
    if (command == kMMCLocate) {
        if (locateTime == nullptr) return;  // the time editor was cancelled
        d->locateTime = *locateTime;
        cue.CueEnd = d->locateTime;
    }
    ControlPanelButtonPress(&cue);
}

short GetNumMMC() { return numMMC.load(); }

void InitMMCDevice() {
    const short n = ControlPanelInstanceCount(kMMCPanelKind, kMaxMMCDevices);
    if (n == 0) return;
    for (short unit = 0; unit < n; ++unit) {
        ONE_MMC& d = TheMMC[static_cast<size_t>(unit)];
        d.input.DeviceType = 3;
        d.output.DeviceType = 4;
    }
    // The count is stored after the port types are set and before the panels open, because Unit()
    // answers null for these units until then.
    numMMC.store(n);
    CONTROL_DEVICE record{};
    record.ControlOut = MMCMidiOut;
    record.CommandString = MMCCommandString;
    record.DeviceString = MMCDeviceString;
    record.EditType = EditMMCCueCell;
    record.DeviceMessages = MMCSerialDeviceMessages;
    record.window = MidiPanelRowWindow(kMMCPanelDialog);  // its rows in the devices window
    record.commandCount = 4;
    RegisterDeviceWithUnits(kMMCDevice, &record, n);
    OpenMMCPanels(n);
}

short MakeMMCControlWindow() {
    return RegisterControlPanel(kMMCPanelKind, kMaxMMCDevices, "Midi Machine Control# #Midi#MMC tape machine interfacing",
                                InitMMCDevice);
}

void ResetMMCDevicesForTests(short count) {
    // The whole table is cleared, not just the units in use, but the ports keep their bindings.
    // The count is then clamped: -1 gives 0 and 99 gives kMaxMMCDevices.
    for (ONE_MMC& d : TheMMC) {
        d.deviceID = 0;
        d.locateTime = ENCODED_SMPTE_FRAME{};
    }
    numMMC.store(count < 0 ? 0 : (count > kMaxMMCDevices ? kMaxMMCDevices : count));
}

}  // namespace orv
