/*
 * Sends cues as MIDI Show Control messages and turns received ones back into cues. Outgoing cues
 * are matched to an instance by MSC device ID, whose command format and output port are then used.
 * Incoming bytes collect in the instance's ring until a complete SysEx command is copied out and
 * decoded. Two numberings run side by side: the unit, an index into the table, and the MSC device
 * ID, which the user can change and which cues store. Start-up must create the rings before it
 * publishes the instance count, since that count opens the table to the other functions.
 */
#include "devices/midi/midi_panels.h"
#include "devices/midi/msc_device.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lists.h"
#include "core/prefs.h"
#include "core/util.h"
#include "core/xmldoc.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/input.h"
#include "devices/framework/services.h"
#include "devices/framework/settings.h"
#include "devices/midi/midi_cue_rows.h"
#include "devices/midi/msc_messages.h"
#include "sequencer/queues.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"

namespace orv {

namespace {

constexpr long kOutputPortCode = SettingsType("mScO");
constexpr long kInputPortCode = SettingsType("mSci");
constexpr long kLegacyRecordType = SettingsType("mScD");
// The layout is two 348-byte port images (696 bytes), the ID at 696, the format at 698 and a
// 30-byte name at 700. That ends at byte 730; the last two bytes are not read.
constexpr size_t kLegacyRecordSize = 732;
constexpr short kPanelHeight = 120;  // the height of the panel's picture pane

std::array<ONE_MSC_DEVICE, kMaxMSCDevices> TheMSCDevices{};
std::atomic<short> numMSCDevices{0};

// The argument is a table index. To get from an MSC device ID to an instance, use the searches in
// FindOutputDeviceFromIDAndCommandFormat and FindMSCDeviceString.
ONE_MSC_DEVICE* Unit(short unit) {
    if (unit < 0 || unit >= numMSCDevices.load()) return nullptr;
    return &TheMSCDevices[static_cast<size_t>(unit)];
}

// Joins two bytes, low one first, whatever the machine's byte order or the pointer's alignment: 34
// 12 gives 0x1234.
int16_t ReadLE16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The older settings record of an instance, read only when no port binding is stored. False
// when a record is there with another size than its own (the instance keeps its defaults).
// The two 348-byte port images at its start are not read: the ports stay off until chosen.
bool LoadLegacyRecord(short n, ONE_MSC_DEVICE& d) {
    SettingsBlock block = LoadSettingsResource(kLegacyRecordType, static_cast<short>(2000 + n));
    // No record at all counts as success: the instance keeps what LoadSettings has already put
    // there.
    if (!block) return true;
    if (block->size() != kLegacyRecordSize) return false;
    const uint8_t* b = block->data();
    d.deviceID = ReadLE16(b + 696);
    d.commandFormat = ReadLE16(b + 698);
    std::memcpy(d.name, b + 700, sizeof d.name);
    // The stored name may fill all 30 bytes, so the last one is forced to 0 before the name is
    // used as a C string.
    d.name[sizeof d.name - 1] = 0;
    return true;
}

void LoadSettings() {
    bool failed = false;
    for (short n = 0; n < numMSCDevices.load(); ++n) {
        ONE_MSC_DEVICE& d = TheMSCDevices[static_cast<size_t>(n)];
        // Defaults go in first, then the preferences. An older record comes last and replaces the
        // ID, format and name read before it.
        d.deviceID = 0;
        d.commandFormat = 127;
        bool found = GetSerialPortFromXML(kOutputPortCode, n, &d.outputPort);
        GetSerialPortFromXML(kInputPortCode, n, &d.inputPort);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "msc/deviceID", n, 2, &d.deviceID);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "msc/commandFormat", n, 2, &d.commandFormat);
        GetCStringWithKeyIndexPreferences(kPrefsSettings, "msc/deviceName", n, d.name, sizeof d.name);
        d.name[sizeof d.name - 1] = 0;
        if (found) CheckForCTBDeviceName(&d.outputPort, &d.inputPort);
        else if (!LoadLegacyRecord(n, d)) failed = true;
    }
    // One message covers however many instances failed; the others have still been loaded.
    if (failed) SettingsNotLoaded("Midi show control Options");
}

void SaveSettings() {
    for (short n = 0; n < numMSCDevices.load(); ++n) {
        ONE_MSC_DEVICE& d = TheMSCDevices[static_cast<size_t>(n)];
        SaveSerialPortToXML(kOutputPortCode, n, &d.outputPort);
        SaveSerialPortToXML(kInputPortCode, n, &d.inputPort);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "msc/deviceID", n, d.deviceID);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "msc/commandFormat", n, d.commandFormat);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "msc/deviceName", n, d.name);
    }
}

// MSC cues have no sub-command text, so the caller's buffer goes back as it came.
char* SubCommandString(THE_SEQ_CUE*, char* buffer) { return buffer; }

// One element per instance inside "prefs"; attributes only where the document has them.
void ApplyXMLConfiguration(APP_PREFS_FILES* row) {
    // Leaves every instance as it is when the document has no midishowcontrol element.
    if (row == nullptr || !FindXMLParamVA_ARG(row, {{"prefs", 0}, {"midishowcontrol", 0}}, 11)) return;
    for (short n = 0; n < numMSCDevices.load(); ++n) {
        // Elements count from 1 and units from 0, so unit 0 reads index 1. WriteXMLConfiguration
        // uses the same shift, and the two must stay in step.
        const int32_t index = n + 1;
        ONE_MSC_DEVICE& d = TheMSCDevices[static_cast<size_t>(n)];
        int32_t value = 0;
        // The mask folds the number into the 7 bits a MIDI data byte can carry: 130 becomes 2. If
        // the attribute is absent, the ID is not touched.
        if (FindXMLParamVA_ARG(row, {{"prefs", 0}, XmlByAttribute("midishowcontrol", index), {"mscid", 0}}, 4,
                               XmlOutSigned(&value)))
            d.deviceID = static_cast<int16_t>(value & 0x7F);
        if (FindXMLParamVA_ARG(row, {{"prefs", 0}, XmlByAttribute("midishowcontrol", index), {"msctype", 0}}, 4,
                               XmlOutSigned(&value)))
            d.commandFormat = static_cast<int16_t>(value & 0x7F);
        char text[256] = {};
        if (FindXMLParamVA_ARG(row, {{"prefs", 0}, XmlByAttribute("midishowcontrol", index), {"port", 0}}, 2,
                               XmlOutBuffer(text, sizeof text))) {
            GetSerialPortFromXMLName(&d.outputPort, text);
            CheckForCTBDeviceName(&d.outputPort, &d.inputPort);
        }
        // The name is read into a local buffer first, so the current name is replaced only when
        // the attribute is found.
        char name[sizeof d.name] = {};
        if (FindXMLParamVA_ARG(row, {{"prefs", 0}, XmlByAttribute("midishowcontrol", index), {"name", 0}}, 2,
                               XmlOutBuffer(name, sizeof name)))
            std::snprintf(d.name, sizeof d.name, "%s", name);
    }
}

void WriteXMLConfiguration(APP_PREFS_FILES* row) {
    std::FILE* f = row ? row->writeStream : nullptr;
    if (f == nullptr) return;
    // The prolog and root tag are written under the same flag as the closing tag at the end. Both
    // tests must agree, or the root element would be left unbalanced.
    if (row->documentHeader) std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n", f);
    for (short n = 0; n < numMSCDevices.load(); ++n) {
        const ONE_MSC_DEVICE& d = TheMSCDevices[static_cast<size_t>(n)];
        char name[kXmlEscapeBufferSize];
        char port[256];
        // The name is free text, so it is escaped: a quote or an ampersand in it would otherwise
        // break the attribute.
        std::fprintf(f, "<midishowcontrol index=\"%d\" mscid=\"%d\" msctype=\"%d\" name=\"%s\" port=\"%s\" />\n", n + 1,
                     d.deviceID, d.commandFormat, EscapeXMLStringOutput(name, d.name, 0),
                     GetXMLNameFromSerialPort(port, &d.outputPort));
    }
    if (row->documentHeader) std::fputs("</prefs>\n", f);
}

// Registers the device with the instance count as it stands at this moment, so numMSCDevices must
// already be stored.
void InitMSCDevice() {
    CONTROL_DEVICE d{};
    d.ControlOut = MidiShowControlOut;
    d.CommandString = MidiShowCommandString;
    d.SubCommandString = SubCommandString;
    d.DeviceString = MSCDeviceString;
    d.EditType = MidiShowControlEditType;
    d.SpecialData = MSCSpecialData;
    d.InputProcess = MidiShowControlInput;
    d.NewInputParse = MidiShowControlInputParse;
    d.DeviceMessages = MSCDeviceMessages;
    d.window = MidiPanelRowWindow(kMSCPanelDialog);  // its rows in the devices window
    d.commandCount = kMSCCommandCount;
    RegisterDeviceWithUnits(kMSCDevice, &d, numMSCDevices.load());
}

// Visits the cues of each track in the track list, passing over tracks without a cue list. The
// next node is read after the visit, so a visitor may change a cue but must not remove its node.
void ForEveryCue(void (*visit)(THE_SEQ_CUE*, short, short), short from, short to) {
    LINKEDLIST* tracks = GetTheTrackList();
    if (tracks == nullptr) return;
    for (LISTNODE* t = tracks->head; t != nullptr; t = t->next) {
        TRACK_DEF* track = NodeTrack(t);
        if (track == nullptr || track->Cues == nullptr) continue;
        for (LISTNODE* c = track->Cues->head; c != nullptr; c = c->next) visit(NodeCue(c), from, to);
    }
}

// The device type is tested along with the number, because DeviceID means something else for other
// devices: for an MMC cue it is a unit index.
void ChangeMSCDeviceNumbers(THE_SEQ_CUE* cue, short from, short to) {
    if (cue != nullptr && cue->DeviceType == kMSCDevice && cue->DeviceID == from) cue->DeviceID = to;
}

}  // namespace

// ---- Start-up --------------------------------------------------------------------------------

short MakeShowControlWindow() {
    return RegisterControlPanel(kMSCPanelKind, kMaxMSCDevices,
                                "Midi show Control# #Midi#For sending midi show control commands to device that "
                                "respond to midi show control. This includes lighting sound and video devices",
                                OpenShowControlPanels);
}

void OpenShowControlPanels() {
    const short n = ControlPanelInstanceCount(kMSCPanelKind, kMaxMSCDevices);
    if (n == 0) return;
    InitCommandFormatTable();
    for (short unit = 0; unit < n; ++unit) {
        ONE_MSC_DEVICE& d = TheMSCDevices[static_cast<size_t>(unit)];
        // A ring that already exists marks an instance set up earlier. Skipping it keeps its
        // format and ports and avoids allocating a second ring over the first.
        if (d.sysexBuffer.start == nullptr) {
            d.commandFormat = 127;
            d.inputPort.DeviceType = 3;
            d.outputPort.DeviceType = 4;
            InitSysexBuffer(&d.sysexBuffer, kMSCSysexRing);
        }
    }
    // Stored once the rings exist, so Unit() does not hand out a new instance without one, and
    // before InitMSCDevice, which registers this count.
    numMSCDevices.store(n);
    InitMSCDevice();
    OpenMSCPanels(n);
}

short GetNumMSCDevices() { return numMSCDevices.load(); }
// The pointer leads into the static table: the caller does not free it, and changes through it act
// on the live instance.
ONE_MSC_DEVICE* GetMSCDevice(short unit) { return Unit(unit); }
SERIALDEVICE* GetMSCInputDevice(short unit) {
    ONE_MSC_DEVICE* d = Unit(unit);
    return d ? &d->inputPort : nullptr;
}
// Gives -1 for an unknown unit, which cannot be mistaken for an ID from 0 to 127.
short GetMSCInputDeviceID(short unit) {
    ONE_MSC_DEVICE* d = Unit(unit);
    return d ? d->deviceID : -1;
}
SYSEXINBUFFER* GetMSCInputSysexBuffer(short unit) {
    ONE_MSC_DEVICE* d = Unit(unit);
    return d ? &d->sysexBuffer : nullptr;
}

// ---- Sending ---------------------------------------------------------------------------------

SERIALDEVICE* FindOutputDeviceFromIDAndCommandFormat(const THE_SEQ_CUE* cue, short* format) {
    // Searches in unit order, so if units 1 and 4 both have ID 5, unit 1 sends. The format comes
    // from the same instance as the port and is written only on a match. The cue must not be null.
    for (short unit = 0; unit < numMSCDevices.load(); ++unit) {
        ONE_MSC_DEVICE& d = TheMSCDevices[static_cast<size_t>(unit)];
        if (d.deviceID != cue->DeviceID) continue;
        *format = d.commandFormat;
        return &d.outputPort;
    }
    return nullptr;
}

// The format sent is the instance's current one, not the copy in the cue's Data1. A cue whose ID
// matches no instance is dropped, and the answer is still 1.
short MidiShowControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    short format = 127;
    SERIALDEVICE* port = FindOutputDeviceFromIDAndCommandFormat(cue, &format);
    if (port == nullptr) return 1;
    std::vector<uint8_t> message = BuildMSCMessage(*cue, format);
    if (!message.empty()) GeneralSerialDataOut(message.data(), static_cast<short>(message.size()), port);
    return 1;
}

// ---- Receiving -------------------------------------------------------------------------------

short MidiShowControlInputParse(PARSEMIDIIN* in) {
    // Here the unit is the table index carried by the parser state. SysEx bytes go into this
    // instance's ring, the one MidiShowControlInput later reads from.
    ONE_MSC_DEVICE* d = Unit(in->unit);
    if (d == nullptr) return 0;
    ParseMidiByteForBinding(in, &d->inputPort, kMSCDevice, &d->sysexBuffer);
    return 0;
}

short MidiShowControlInput(MIDICOMMAND* cmd, THE_SEQ_CUE* cue) {
    if (cmd == nullptr || cue == nullptr || cmd->kind != kMidiSysEx) return 0;
    ONE_MSC_DEVICE* d = Unit(cmd->unit);
    if (d == nullptr || d->sysexBuffer.start == nullptr) return 0;
    long count = cmd->data1;
    // Accepts lengths from 5 to 132, and the upper end is the size of the array below: 132 - 5 =
    // 127 passes, 133 is refused. Changing one limit means changing the other.
    if (count - 5 < 0 || count - 5 > 127) return 0;
    // The message leaves the ring here, so completion is free of the ring's window.
    uint8_t bytes[132];
    unsigned char* p = cmd->sysexStart;
    for (long i = 0; i < count; ++i) {
        bytes[i] = *p;
        // The step goes through the ring's own function because a message can run past the end of
        // the ring and continue at its start; a plain increment would leave the buffer.
        p = GetNextByteFromSysExBuffer(&d->sysexBuffer, p);
    }
    // The instance's ID is handed over for the decoding. On 0 the message is not taken, so neither
    // the cue's start time nor the port's activity is set.
    if (MSCCueFromSysEx(bytes, count, d->deviceID, cmd->unit, cue) == 0) return 0;
    cue->CueStart = cmd->recordTime;
    SetpDeviceActive(&d->inputPort);
    return 1;
}

// ---- Texts and editing -----------------------------------------------------------------------

// The command cell of a row: the name in its first 55 pixels, where a click chooses the
// command; the data after it, where a click opens the command's data editor.
constexpr short kMSCNameWidth = 55;
// The device cell of a row: the "MSC" label, then the ID and the instance's name.
constexpr short kMSCLabelWidth = 30;

char* MidiShowCommandString(THE_SEQ_CUE* cue, char* buffer) {
    const char* name = cue ? MSCCommandName(cue->Command) : nullptr;
    if (name == nullptr) return buffer;  // not a command: not listed in the command menu either
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        MidiRowField(item, 0, kMSCNameWidth, name, kMidiRowNameColour);
        // Commands without data give an empty text, and then the space after the name is left
        // unpainted.
        const std::string data = MSCCommandDataText(cue);
        if (!data.empty()) MidiRowField(item, kMSCNameWidth, 0, data, kMidiRowDataColour, true);
        return nullptr;
    }
    return const_cast<char*>(name);
}

// Returns the first instance's own name buffer, not a copy, so the text changes when the instance
// is renamed. Null means that no instance has this ID, which differs from an empty name.
const char* FindMSCDeviceString(short id) {
    for (short unit = 0; unit < numMSCDevices.load(); ++unit)
        if (TheMSCDevices[static_cast<size_t>(unit)].deviceID == id) return TheMSCDevices[static_cast<size_t>(unit)].name;
    return nullptr;
}

char* MSCDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return nullptr;
    // A null cue is shown as ID 0. Outside drawing, ID 5 named "Desk" gives "MSC ID  5 :  Desk" in
    // a buffer of at least 64 bytes; while a row is drawn, the buffer is not written.
    short id = cue ? cue->DeviceID : 0;
    const char* name = FindMSCDeviceString(id);
    if (DRAWGRIDITEM* item = MidiRowBeingDrawn()) {
        char text[64];
        std::snprintf(text, sizeof text, "ID%3d :  %.30s", id, name ? name : "no Output");
        MidiRowLabel(item, 0, kMSCLabelWidth, "MSC");
        MidiRowField(item, kMSCLabelWidth + 2, 0, text, kMidiRowNameColour, true);
        return nullptr;
    }
    std::snprintf(buffer, 64, "MSC ID%3d :  %.30s", id, name ? name : "no Output");
    return buffer;
}

short MidiShowControlEditType(short message, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    // Messages 4 and 5 are answered from the cue alone and do not use rect. For 5 the answer is 1
    // for Timed Go and Set, otherwise 0.
    switch (message) {
        case 4:
            MidiShowControlPostParseProcess(cue);
            return 0;
        case 5:
            return (cue->Command == kMSCTimedGo || cue->Command == kMSCSet) ? 1 : 0;
        default:
            // The device pop-up, the command pop-up and the data editors of the cell.
            return EditMSCCueCell(message, cue, rect);
    }
}

short MSCDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
        case kDeviceMsgApplyConfig:
            if (args) ApplyXMLConfiguration(static_cast<APP_PREFS_FILES*>(args->context));
            return 0;
        case kDeviceMsgWriteConfig:
            if (args) WriteXMLConfiguration(static_cast<APP_PREFS_FILES*>(args->context));
            return 0;
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return MidiPanelRowHeight(kMSCPanelDialog, kPanelHeight);
        default: return 0;
    }
}

// The cue receives the instance's MSC ID, not its unit, plus the format in Data1. With allSelected
// this cue is changed first, then the ID alone is passed on for the other selected cues.
short ChooseMSCDeviceForCue(THE_SEQ_CUE* cue, short unit, bool allSelected) {
    ONE_MSC_DEVICE* d = Unit(unit);
    if (d == nullptr || cue == nullptr) return 0;
    cue->DeviceID = d->deviceID;
    cue->Data1 = d->commandFormat;
    if (!allSelected) return 4;
    SequencerServices().SearchAllSelectedCuesCurrentSeq(1, kMSCDevice, d->deviceID);
    return 256;
}

void ApplyMSCCueDialog(THE_SEQ_CUE* cue, const char* numberField, const char* listField, const char* pathField) {
    std::vector<std::string> parts;
    std::string current;
    // The loop also handles the terminating 0, so the last part is stored before it ends. Empty
    // parts are dropped: "5//2" splits like "5/2" into number 5 and list 2, with the path taken
    // from pathField. Parts after the third are ignored.
    for (const char* c = numberField ? numberField : ""; ; ++c) {
        if (*c == 0 || *c == ' ' || *c == '/' || *c == ',' || *c == '\n' || *c == '\r') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
            if (*c == 0) break;
        } else {
            current.push_back(*c);
        }
    }
    std::string number = parts.size() > 0 ? parts[0] : "";
    std::string list = parts.size() > 1 ? parts[1] : (listField ? listField : "");
    std::string path = parts.size() > 2 ? parts[2] : (pathField ? pathField : "");
    MakeCueListPath(&cue->Macro_s, number.c_str(), list.c_str(), path.c_str());
}

bool ApplyMSCSetDialog(THE_SEQ_CUE* cue, long control, long value) {
    // 16383 is the largest number two 7-bit data bytes can hold (128 * 128 - 1).
    if (control < 0 || control > 16383 || value < 0 || value > 16383) return false;
    char text[40];
    // The pair is passed on as text: control 10 and value 200 become "[10$200]". A null answer
    // from MSCSpecialData is reported as false.
    std::snprintf(text, sizeof text, "[%ld$%ld]", control, value);
    return MSCSpecialData(3, cue, text) != nullptr;
}

void ChooseMSCCommandFormat(short unit, short menuItem) {
    if (ONE_MSC_DEVICE* d = Unit(unit)) d->commandFormat = CommandFormatMenuLookup(menuItem);
}

void SetMSCDeviceName(short unit, const char* name) {
    // The limit of 26 counts the terminator, which leaves 25 characters although the field is
    // larger. A null name clears it.
    if (ONE_MSC_DEVICE* d = Unit(unit)) std::snprintf(d->name, 26, "%s", name ? name : "");
}

void RenumberMSCDevice(short unit, short newID, int mode) {
    ONE_MSC_DEVICE* d = Unit(unit);
    if (d == nullptr || newID == d->deviceID || mode == 0) return;
    // The cues are moved while the instance still holds the old ID, which is what they are
    // compared with. Going from 3 to 7, MSC cues with ID 3 become 7 and only then does the
    // instance follow; the other order would search for 7.
    if (mode == 1) ForEveryCue(ChangeMSCDeviceNumbers, d->deviceID, newID);
    d->deviceID = newID;
}

// The cue starts zeroed, so it has no cue text or Set data. An unknown unit leaves its ID and
// format at 0.
THE_SEQ_CUE MakeMSCPanelCue(short unit, short command) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMSCDevice;
    if (ONE_MSC_DEVICE* d = Unit(unit)) {
        cue.DeviceID = d->deviceID;
        cue.Data1 = d->commandFormat;
    }
    cue.Command = command;
    return cue;
}

void PressMSCButton(short unit, short command) {
    THE_SEQ_CUE cue = MakeMSCPanelCue(unit, command);
    ControlPanelButtonPress(&cue);
}

std::string MSCCommandDataText(const THE_SEQ_CUE* cue) {
    if (cue == nullptr) return {};
    char text[64];
    // An empty text counts as missing here, but for a list command just below only a null one
    // does, so an empty list text is shown as empty.
    if (IsMSCCueCommand(cue->Command)) return (cue->Macro_s && *cue->Macro_s) ? cue->Macro_s : "no Cue";
    if (IsMSCListCommand(cue->Command)) return cue->Macro_s ? cue->Macro_s : "no Q_list";
    if (cue->Command == kMSCSet) {
        const auto* set = static_cast<const MSC_SETPARAMETER*>(cue->SpecialCueData);
        if (set == nullptr) return "no Set";
        std::snprintf(text, sizeof text, "%d,%d", set->control, set->value);
        return text;
    }
    if (cue->Command == kMSCFire) {
        std::snprintf(text, sizeof text, "%d", cue->Data2);
        return text;
    }
    return {};
}

// Items follow unit order, so an item's position is the unit that ChooseMSCDeviceForCue expects.
std::vector<std::string> MSCDevicePopUpItems() {
    std::vector<std::string> items;
    for (short unit = 0; unit < numMSCDevices.load(); ++unit) {
        const ONE_MSC_DEVICE& d = TheMSCDevices[static_cast<size_t>(unit)];
        char text[64];
        std::snprintf(text, sizeof text, "MSC ID:%d %-30s", d.deviceID, d.name);
        items.push_back(text);
    }
    return items;
}

void ResetMSCDevicesForTests() {
    numMSCDevices.store(0);
    for (ONE_MSC_DEVICE& d : TheMSCDevices) {
        // The ring is carried across the reset because its memory is allocated; clearing it would
        // lose the block. OpenShowControlPanels skips instances that have a ring, so the format
        // and port types it would set are restored here.
        SYSEXINBUFFER ring = d.sysexBuffer;
        d = ONE_MSC_DEVICE{};
        d.sysexBuffer = ring;
        d.commandFormat = 127;
        d.inputPort.DeviceType = 3;
        d.outputPort.DeviceType = 4;
    }
}

}  // namespace orv
