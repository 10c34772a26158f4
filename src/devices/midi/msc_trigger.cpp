#include "devices/midi/midi_panels.h"
#include "devices/midi/msc_trigger.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/settings.h"
#include "devices/midi/msc_messages.h"
#include "library/presets.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/tracklist.h"

namespace orv {

namespace {

constexpr long kOutputPortCode = SettingsType("mSTO");
constexpr long kInputPortCode = SettingsType("mSTI");
constexpr long kLegacyRecordType = SettingsType("mScT");
constexpr size_t kLegacyRecordSize = 748;
constexpr short kPanelHeight = 46;  // the height of the panel's picture pane
constexpr long kSysexRing = 2000;
constexpr size_t kFindText = 512;
constexpr size_t kLinkLength = 40;

struct ONE_MSC_TRIGGER {
    std::atomic<int16_t> deviceID{0};
    SYSEXINBUFFER sysexBuffer{};
    SERIALDEVICE inputPort{};
    SERIALDEVICE outputPort{};
    std::mutex lock;  // the link and the last GO: written on the tick and the main thread
    std::string linkSeq;
    std::string lastCue;
    std::string lastTime;
    short found = 0;
    bool changed = false;
};

std::array<ONE_MSC_TRIGGER, kMaxMSCTriggers> TheMSCTrigger;
std::atomic<short> numTrigger{0};

ONE_MSC_TRIGGER* Unit(short unit) {
    if (unit < 0 || unit >= numTrigger.load()) return nullptr;
    return &TheMSCTrigger[static_cast<size_t>(unit)];
}

// The older settings record: the device ID and the linked list's number text. Its two port
// images are not read (the ports stay off until chosen).
void LoadLegacyRecord(short n, ONE_MSC_TRIGGER& t) {
    SettingsBlock block = LoadSettingsResource(kLegacyRecordType, static_cast<short>(2000 + n));
    if (!block || block->size() != kLegacyRecordSize) return;
    const uint8_t* b = block->data();
    t.deviceID.store(static_cast<int16_t>((b[696] | (b[697] << 8)) & 0x7F));
    std::lock_guard<std::mutex> hold(t.lock);
    t.linkSeq.assign(reinterpret_cast<const char*>(b + 698), strnlen(reinterpret_cast<const char*>(b + 698), 50));
}

void LoadSettings() {
    for (short n = 0; n < numTrigger.load(); ++n) {
        ONE_MSC_TRIGGER& t = TheMSCTrigger[static_cast<size_t>(n)];
        const bool found = GetSerialPortFromXML(kOutputPortCode, n, &t.outputPort);
        GetSerialPortFromXML(kInputPortCode, n, &t.inputPort);
        int16_t id = t.deviceID.load();
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "mscTrigger/deviceID", n, 2, &id))
            t.deviceID.store(static_cast<int16_t>(id & 0x7F));
        char link[256] = {};
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "mscTrigger/linkSeq", n, link, sizeof link)) {
            std::lock_guard<std::mutex> hold(t.lock);
            t.linkSeq = link;
        }
        t.outputPort.flags |= kBindingIsInput;
        if (found) CheckForCTBDeviceName(&t.outputPort, &t.inputPort);
        else LoadLegacyRecord(n, t);
    }
}

void SaveSettings() {
    for (short n = 0; n < numTrigger.load(); ++n) {
        ONE_MSC_TRIGGER& t = TheMSCTrigger[static_cast<size_t>(n)];
        SaveSerialPortToXML(kOutputPortCode, n, &t.outputPort);
        SaveSerialPortToXML(kInputPortCode, n, &t.inputPort);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "mscTrigger/deviceID", n, t.deviceID.load());
        std::string link;
        {
            std::lock_guard<std::mutex> hold(t.lock);
            link = t.linkSeq;
        }
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "mscTrigger/linkSeq", n, link.c_str());
    }
}

}  // namespace

// ---- Start-up --------------------------------------------------------------------------------

short MakeMSCTriggerControlWindow() {
    return RegisterControlPanel(kMSCTriggerPanelKind, kMaxMSCTriggers,
                                "Midi show Control trigger # #Midi#Trigger cue lists from midi show control",
                                InitTriggerDevice);
}

void InitTriggerDevice() {
    const short n = ControlPanelInstanceCount(kMSCTriggerPanelKind, kMaxMSCTriggers);
    if (n == 0) return;
    for (short unit = 0; unit < n; ++unit) {
        ONE_MSC_TRIGGER& t = TheMSCTrigger[static_cast<size_t>(unit)];
        if (t.sysexBuffer.start == nullptr) InitSysexBuffer(&t.sysexBuffer, kSysexRing);
        t.inputPort.DeviceType = 3;
        t.outputPort.DeviceType = 4;
        t.outputPort.flags |= kBindingIsInput;  // the port pop-up's off entry reads "No Input"
    }
    numTrigger.store(n);
    CONTROL_DEVICE record{};
    record.DeviceString = TriggerDeviceString;
    record.InputProcess = MidiShowControlTriggerInput;
    record.NewInputParse = MidiShowControlTriggerParse;
    record.DeviceMessages = TriggerSerialDeviceMessages;
    record.window = MidiPanelRowWindow(kMSCTriggerPanelDialog);  // its rows in the devices window
    record.commandCount = 0;
    RegisterDeviceWithUnits(kMSCTriggerDevice, &record, n);
    OpenMSCTriggerPanels(n);
}

short GetNumMidiShowControlTrigger() { return numTrigger.load(); }

// ---- Receiving -------------------------------------------------------------------------------

short MidiShowControlTriggerParse(PARSEMIDIIN* in) {
    ONE_MSC_TRIGGER* t = in != nullptr ? Unit(in->unit) : nullptr;
    if (t == nullptr) return 0;
    ParseMidiByteForBinding(in, &t->inputPort, kMSCTriggerDevice, &t->sysexBuffer);
    return 0;
}

short MidiShowControlTriggerInput(MIDICOMMAND* cmd, THE_SEQ_CUE*) {
    if (cmd == nullptr || cmd->kind != kMidiSysEx) return 0;
    ONE_MSC_TRIGGER* t = Unit(cmd->unit);
    if (t == nullptr || t->sysexBuffer.start == nullptr) return 0;
    const long count = cmd->data1;
    const long n = count - 5;
    if (n < 0 || n > 127) return 0;
    // The message leaves the ring at once: what follows never reads bytes that newer SysEx
    // may have overwritten.
    uint8_t bytes[132];
    unsigned char* p = cmd->sysexStart;
    for (long i = 0; i < count; ++i) {
        bytes[i] = *p;
        p = GetNextByteFromSysExBuffer(&t->sysexBuffer, p);
    }
    if (bytes[2] != 0x02 || bytes[3] < 1 || bytes[3] > 127) return 0;
    if (bytes[1] == t->deviceID.load() && bytes[4] == kMSCGo && n > 0)
        CheckForNewMSCLXLinking(bytes + 5, cmd->unit, n);
    SetpDeviceActive(&t->inputPort);
    return 0;
}

short CheckForNewMSCLXLinking(const uint8_t* data, short unit, long count) {
    ONE_MSC_TRIGGER* t = Unit(unit);
    if (t == nullptr || data == nullptr) return 0;
    char Find_s[kFindText];
    size_t used = 0;
    for (long i = 0; i < count && used < kFindText - 1; ++i) {
        if (data[i] == 0xF7) break;
        Find_s[used++] = data[i] == 0 ? ':' : static_cast<char>(data[i]);
    }
    Find_s[used] = 0;
    if (used == 0) {
        std::lock_guard<std::mutex> hold(t->lock);
        t->changed = true;
        return 0;
    }
    short found = 0;
    if (unit == 0) {
        found = RunPresetFromMSCCue(Find_s) ? 1 : 0;
    } else {
        std::string link;
        {
            std::lock_guard<std::mutex> hold(t->lock);
            link = t->linkSeq;
        }
        // No link finds nothing (an empty number text names no list).
        if (!link.empty()) found = FindLXCue(1, nullptr, Find_s, link.c_str()) != 0 ? 1 : 0;
    }
    char now[64];
    GetDateTimeStringNowMP(now, sizeof now, 2);
    std::lock_guard<std::mutex> hold(t->lock);
    t->lastCue = Find_s;
    t->found = found;
    t->lastTime = now;
    t->changed = true;
    return found;
}

// ---- Messages and texts ----------------------------------------------------------------------

short TriggerSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MidiPanelRowHeight(kMSCTriggerPanelDialog, kPanelHeight);
        default: return 0;
    }
}

char* TriggerDeviceString(THE_SEQ_CUE*, char* buffer) {
    if (buffer != nullptr) std::strcpy(buffer, "MSC Trigger");
    return buffer;
}

bool GetLasMSCInputTriggerInfo(unsigned n, MSC_TRIGGER_INFO* out) {
    if (n >= static_cast<unsigned>(numTrigger.load())) return false;
    ONE_MSC_TRIGGER& t = TheMSCTrigger[n];
    if (out != nullptr) {
        std::lock_guard<std::mutex> hold(t.lock);
        out->found = t.found;
        out->cue = t.lastCue;
        out->time = t.lastTime;
    }
    return true;
}

void FormatMSCInputTriggers(bool detail, char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    text[0] = 0;
    size_t used = 0;
    for (unsigned n = 0; n < static_cast<unsigned>(numTrigger.load()); ++n) {
        MSC_TRIGGER_INFO info;
        if (!GetLasMSCInputTriggerInfo(n, &info)) break;
        char line[600];
        if (info.cue.empty())
            std::snprintf(line, sizeof line, "MSC%u - no cue\n", n + 1);
        else if (detail)
            std::snprintf(line, sizeof line, "MSC%u - %s - %s - %s\n", n + 1, info.cue.c_str(),
                          info.found ? (n == 0 ? "Preset" : "Found cue") : "Not found", info.time.c_str());
        else
            std::snprintf(line, sizeof line, "%s\n", info.cue.c_str());
        const size_t len = std::strlen(line);
        if (used + len >= size) break;
        std::memcpy(text + used, line, len + 1);
        used += len;
    }
}

// ---- The panel's choices ---------------------------------------------------------------------

int16_t GetMSCTriggerDeviceID(short unit) {
    ONE_MSC_TRIGGER* t = Unit(unit);
    return t ? t->deviceID.load() : 0;
}

void SetMSCTriggerDeviceID(short unit, int16_t id) {
    if (ONE_MSC_TRIGGER* t = Unit(unit); t != nullptr && id >= 0 && id <= 127) t->deviceID.store(id);
}

bool SetMSCTriggerLink(short unit, const char* listNumber) {
    ONE_MSC_TRIGGER* t = Unit(unit);
    if (t == nullptr || unit == 0 || listNumber == nullptr) return false;
    if (FindSequence(5, listNumber, nullptr) == nullptr) return false;
    std::lock_guard<std::mutex> hold(t->lock);
    t->linkSeq.assign(listNumber, strnlen(listNumber, kLinkLength));
    return true;
}

std::string GetMSCTriggerLink(short unit) {
    ONE_MSC_TRIGGER* t = Unit(unit);
    if (t == nullptr) return {};
    std::lock_guard<std::mutex> hold(t->lock);
    return t->linkSeq;
}

std::string MSCTriggerLinkText(short unit) {
    if (unit == 0) return "Preset";
    std::string link = GetMSCTriggerLink(unit);
    if (link.empty()) return "no Cue List";
    return link.substr(0, 50);
}

SERIALDEVICE* GetMSCTriggerInputPort(short unit) {
    ONE_MSC_TRIGGER* t = Unit(unit);
    return t ? &t->inputPort : nullptr;
}

SERIALDEVICE* GetMSCTriggerOutputPort(short unit) {
    ONE_MSC_TRIGGER* t = Unit(unit);
    return t ? &t->outputPort : nullptr;
}

bool TakeMSCTriggerChanged(short unit) {
    ONE_MSC_TRIGGER* t = Unit(unit);
    if (t == nullptr) return false;
    std::lock_guard<std::mutex> hold(t->lock);
    const bool was = t->changed;
    t->changed = false;
    return was;
}

void ResetMSCTriggersForTests() {
    numTrigger.store(0);
    for (ONE_MSC_TRIGGER& t : TheMSCTrigger) {
        t.deviceID.store(0);
        t.inputPort = SERIALDEVICE{};
        t.outputPort = SERIALDEVICE{};
        std::lock_guard<std::mutex> hold(t.lock);
        t.linkSeq.clear();
        t.lastCue.clear();
        t.lastTime.clear();
        t.found = 0;
        t.changed = false;
    }
}

}  // namespace orv
