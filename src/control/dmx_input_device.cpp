/*
 * Runs the DMX input slots, each of which joins a DMX source and a start channel to one controlled
 * device, named by key, type and unit. InitDMXInputDevice sets the slot count, starts the sources
 * and registers the device, whose message handler loads the slots from the settings and saves them
 * again. Commands and XML import change the slots in TheDMXInputs, and the per-frame
 * ReadDMXInputAtInteruptTime reads them to pass DMX data on to the devices. The fields of a slot
 * are separate atomics: each is read whole, but a reader can meet one new field beside an old one.
 * Code that switches a slot off must store that state before it asks for the device to be reset.
 */
#include "control/dmx_input_device.h"
#include "control/oib_panel.h"

#include <cstring>
#include <deque>
#include <string>

#include "control/artnet.h"
#include "control/control_seams.h"
#include "control/dmx_input_panel.h"
#include "control/dmx_registry.h"
#include "control/usb_dmx.h"
#include "core/util.h"
#include "core/xmldoc.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/settings.h"
#include "engine/seams.h"
#include "shell/startup.h"

namespace orv {

// The array has a fixed size, so a slot's address never changes while other code reads it. Only
// the first numDMX entries are in use.
std::array<DMX_INPUT_SLOT, 200> TheDMXInputs;

namespace {

// Stays 0 until InitDMXInputDevice runs, so before that the loops below do nothing and ValidSlot
// refuses every slot.
std::atomic<int16_t> numDMX{0};


// Slot numbers come in as signed 16-bit values from cues and messages. The test for negatives
// matters because the callers cast to size_t for the index, which would turn -1 into a huge
// number.
bool ValidSlot(int16_t slot) { return slot >= 0 && slot < numDMX.load(); }

// Clears the controlled device and switches the slot off, but keeps the source and start channel,
// so the DMX side of the slot survives the loss of its device.
void ClearChoice(DMX_INPUT_SLOT& s) {
    s.key.store(0);
    s.deviceType.store(0);
    s.unit.store(0);
    s.flags.store(0);
    s.on.store(0);
}

// A saved device may not exist in this run. Call this after key, type and unit are all stored,
// since the three are checked together.
void ValidateSlot(DMX_INPUT_SLOT& s) {
    if (!CheckDMXInputTypeExists(s.key.load(), s.deviceType.load(), s.unit.load())) ClearChoice(s);
}

// Packs four characters with the first in the highest byte, so "DmXi" gives 0x446D5869. The array
// length of 5 counts the closing zero and makes the compiler reject texts of another length.
constexpr long FourCC(const char (&t)[5]) {
    return (static_cast<long>(t[0]) << 24) | (static_cast<long>(t[1]) << 16) | (static_cast<long>(t[2]) << 8) | t[3];
}

// Works in two passes: the keyed settings first, then the old records if no slot had an inputType
// key. That one key decides for the whole table, so a single slot that has it keeps the old
// records from being read for any slot.
void LoadDMXInputSettings() {
    bool anySource = false;
    int16_t n = numDMX.load();
    for (int16_t i = 0; i < n; ++i) {
        DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        // The locals start from the slot's present values, so a key that yields nothing leaves its
        // field as it was. Plain variables are needed because the settings call writes through a
        // pointer and the fields are atomics.
        int32_t source = s.source.load();
        uint16_t start = s.startChannel.load();
        uint32_t key = s.key.load();
        int16_t type = s.deviceType.load(), unit = s.unit.load();
        uint32_t flags = s.flags.load();
        uint8_t on = s.on.load();
        // The number before the pointer is the size in bytes of the variable behind it: 4 for
        // source, 2 for start, 1 for on. Change the two together.
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/inputType", i, 4, &source)) anySource = true;
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/StartAddress", i, 2, &start);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/InputDeviceID", i, 4, &key);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/DevTP", i, 2, &type);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/DevID", i, 2, &unit);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/flags", i, 4, &flags);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/IsON", i, 1, &on);
        s.source.store(source);
        s.startChannel.store(start);
        s.key.store(key);
        s.deviceType.store(type);
        s.unit.store(unit);
        s.flags.store(flags);
        s.on.store(on);
        ValidateSlot(s);
    }
    if (!anySource) {
        // Settings of older versions: one 20-byte big-endian record per slot.
        for (int16_t i = 0; i < n; ++i) {
            SettingsBlock b = LoadSettingsResourceEndian(FourCC("DmXi"), static_cast<short>(2000 + i), 0);
            // The reads below go up to byte 19, so a record of any other length is passed over,
            // and the slot keeps what the first pass gave it.
            if (!b || b->size() != 20) continue;
            const uint8_t* p = b->data();
            // The bytes 0x01 and 0xFF give 1 * 256 + 255 = 511, whatever the byte order of the
            // machine.
            auto be16 = [p](int o) { return static_cast<uint16_t>((p[o] << 8) | p[o + 1]); };
            auto be32 = [p](int o) {
                // The bytes are widened to unsigned before the shift, because a byte of 0x80 or
                // more shifted by 24 does not fit a signed int.
                return (static_cast<uint32_t>(p[o]) << 24) | (static_cast<uint32_t>(p[o + 1]) << 16) |
                       (static_cast<uint32_t>(p[o + 2]) << 8) | p[o + 3];
            };
            DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
            s.flags.store(be32(0));
            s.on.store(p[4]);
            // Going through int16_t keeps the sign: a stored 0xFFFF becomes -1 and not 65535.
            s.source.store(static_cast<int16_t>(be16(6)));
            s.startChannel.store(be16(8));
            s.key.store(be32(12));
            s.deviceType.store(static_cast<int16_t>(be16(16)));
            s.unit.store(static_cast<int16_t>(be16(18)));
            ValidateSlot(s);
        }
    }
    // Printed after both passes, so it shows the slots as they stand after validation. Slot
    // numbers count from 1 here but the start channel is printed as stored, from 0: the first slot
    // on channel 1 prints as "DMX Input 1" with "start 0".
    for (int16_t i = 0; i < n; ++i) {
        DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        if (s.on.load()) {
            char type[64], device[256];
            GetDMXInputDeviceTypeString(type, i);
            GetDMXInputDeviceText(device, s.key.load(), s.deviceType.load(), s.unit.load());
            std::printf("DMX Input %d ON: - type %s start %d - device %s\n", i + 1, type, s.startChannel.load(), device);
        } else {
            std::printf("DMX Input %d OFF\n", i + 1);
        }
    }
}

void SaveDMXInputSettings() {
    int16_t n = numDMX.load();
    // A playback test holds the inputs off while it runs: what is saved (at a quit, say) is how
    // they were before it.
    const bool heldByTest = ControlStats().PerformanceTestHoldsDMXInputs();
    for (int16_t i = 0; i < n; ++i) {
        const DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/inputType", i, s.source.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/StartAddress", i, s.startChannel.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/InputDeviceID", i, static_cast<int32_t>(s.key.load()));
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/DevTP", i, s.deviceType.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/DevID", i, s.unit.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/flags", i, static_cast<int32_t>(s.flags.load()));
        // While the test holds the inputs, on is 0 in the slots it switched off and savedOn has
        // their real state. The question is asked once before the loop, so all slots are written
        // from the same field.
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMX/IsON", i, heldByTest ? s.savedOn.load() : s.on.load());
    }
}

// Writes the controls of one slot to a web page. The number after the slot in each call is the
// command that DMXInputControl will receive: 2 switches on or off, 3 sets the start channel, 4 the
// source and 5 the device. A slot that is off gets only its title and the two buttons.
void WriteWebPanel(int16_t s, std::FILE* file) {
    if (!file || !ValidSlot(s)) return;
    const ControlWebSeam& web = ControlWeb();
    const DMX_INPUT_SLOT& slot = TheDMXInputs[static_cast<size_t>(s)];
    char title[64], division[64];
    std::snprintf(title, sizeof title, "DMX Input %d", s + 1);
    // On and Off decide whether the menus below are shown at all, so both buttons name the whole
    // panel as the division to update. The title button passes null, for none.
    std::snprintf(division, sizeof division, "panel_%d_%d", kDMXInputDevice, s);
    web.InsertHTMLDeviceCommandButton(file, title, kDMXInputDevice, s, 0, 0, 0, 5, nullptr);
    bool on = slot.on.load();
    web.InsertHTMLDeviceCommandButton(file, "On", kDMXInputDevice, s, 2, 1, on, 11, division);
    web.InsertHTMLDeviceCommandButton(file, "Off", kDMXInputDevice, s, 2, 0, !on, 11, division);
    if (!on) return;
    // Start channel menu: items "channel 1" .. "channel 512"; choosing item n stores n - 1.
    web.InsertHTMLCustomMenuPrologue(file, 0, kDMXInputDevice, s, 3, 0);
    // The value is the channel counted from 0, as the slot stores it, while the text counts from
    // 1. With a startChannel of 9, the item "channel 10" gets flag 2, the mark of the current
    // choice.
    for (int c = 1; c <= 512; ++c) {
        char text[32];
        std::snprintf(text, sizeof text, "channel %d", c);
        web.InsertHTMLCustomMenuItem(file, c - 1, 0, c - 1 == slot.startChannel.load() ? 2 : 0, text);
    }
    web.InsertHTMLCustomMenuEpilogue(file);
    web.InsertHTMLCustomMenuPrologue(file, 0, kDMXInputDevice, s, 5, 0);
    MakeDMXInputMenu(0, nullptr, file, slot.key.load(), slot.deviceType.load(), slot.unit.load());
    web.InsertHTMLCustomMenuEpilogue(file);
    web.InsertHTMLCustomMenuPrologue(file, 0, kDMXInputDevice, s, 4, 0);
    // With a null list, MakeDMXDeviceMenu writes to the page only and does not ask for an Art-Net
    // poll.
    MakeDMXDeviceMenu(0, nullptr, file, slot.source.load());
    web.InsertHTMLCustomMenuEpilogue(file);
}

// Writes one device element per slot. With documentHeader set, the prefs element is opened here
// and closed at the end, so both tests must stay alike. A slot that is off is written without its
// universe, address and controller, so reading the file back leaves those three as they are in the
// slot.
void WriteXML(APP_PREFS_FILES* row) {
    std::FILE* f = row ? row->writeStream : nullptr;
    if (!f) return;
    if (row->documentHeader) std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n", f);
    std::fputs("<dmxinput version=\"0.1\">\n", f);
    int16_t n = numDMX.load();
    for (int16_t i = 0; i < n; ++i) {
        const DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        if (s.on.load()) {
            // Turns numbers into key texts by the same tables that ReadXML searches, so the file
            // holds names and not codes: the row with value 4, for example, has the key "rodin2".
            const char* universe = GetAutoInitAtrributeValueStringFromValue(GetDMXUniverseKeysAutoInit, s.source.load());
            const char* controller = GetAutoInitAtrributeValueStringFromMultiValue(
                GetDMXInputDeviceKeysAutoInit, 7, static_cast<int32_t>(s.key.load()), s.deviceType.load(), s.unit.load());
            // Two buffers are needed because both escaped texts are used in the same fprintf call.
            char eu[kXmlEscapeBufferSize], ec[kXmlEscapeBufferSize];
            std::fprintf(f, "\t<device index=\"%d\" active=\"YES\" universe=\"%s\" address=\"%d\" controller=\"%s\" />\n",
                         i + 1, EscapeXMLStringOutput(eu, universe, 0), s.startChannel.load() + 1,
                         EscapeXMLStringOutput(ec, controller, 0));
        } else {
            std::fprintf(f, "\t<device index=\"%d\" active=\"NO\"/>\n", i + 1);
        }
    }
    std::fputs("</dmxinput>\n", f);
    if (row->documentHeader) std::fputs("</prefs>\n", f);
}

// Updates the slots that the file mentions. A slot without a device element is left alone, and so
// is a single setting whose attribute is missing.
void ReadXML(APP_PREFS_FILES* row) {
    if (!row || !FindXMLParamVA_ARG(row, {{"prefs", 0}, {"dmxinput", 0}}, 11)) return;
    std::FILE* trace = row->debugTrace ? row->writeStream : nullptr;
    int16_t n = numDMX.load();
    for (int16_t i = 0; i < n; ++i) {
        const int32_t index = i + 1;
        if (!FindXMLParamVA_ARG(row, {{"prefs", 0}, {"dmxinput", 0}, XmlByAttribute("device", index)}, 11)) continue;
        DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        // These start from the slot's own values, so the stores below can run whether or not an
        // attribute was found. The address is raised by 1 because the file counts channels from 1.
        uint32_t active = s.on.load();
        int32_t address = s.startChannel.load() + 1;
        int32_t universe = s.source.load();
        const PREFS_ATTRIBUTE_KEY_VALUE* choice = nullptr;
        bool haveActive = FindXMLParamVA_ARG(row, {{"prefs", 0}, {"dmxinput", 0}, XmlByAttribute("device", index), {"active", 0}},
                                             10, XmlOutBoolean(&active));
        bool haveAddress = FindXMLParamVA_ARG(row, {{"prefs", 0}, {"dmxinput", 0}, XmlByAttribute("device", index), {"address", 0}},
                                              4, XmlOutSigned(&address));
        bool haveUniverse = FindXMLParamVA_ARG(row, {{"prefs", 0}, {"dmxinput", 0}, XmlByAttribute("device", index), {"universe", 0}},
                                               7, XmlOutKeyValue(GetDMXUniverseKeysAutoInit, &universe));
        bool haveController = FindXMLParamVA_ARG(
            row, {{"prefs", 0}, {"dmxinput", 0}, XmlByAttribute("device", index), {"controller", 0}}, 8,
            XmlOutKeyRow(GetDMXInputDeviceKeysAutoInit, &choice));
        // An address of 600 becomes 512 and is stored as 511; an address of 0 becomes 1 and is
        // stored as 0. Without the lower limit, 0 - 1 would wrap to 65535 in the unsigned field.
        if (haveAddress) address = LimitClamp(address, 1, 512);
        s.on.store(active ? 1 : 0);
        s.startChannel.store(static_cast<uint16_t>(address - 1));
        s.source.store(universe);
        // The attribute can be present without naming a known row, so choice is tested too. The
        // three extra values are key, type and unit, in the order WriteXML passes them to its
        // lookup.
        if (haveController && choice) {
            s.key.store(static_cast<uint32_t>(choice->extra[0]));
            s.deviceType.store(static_cast<int16_t>(choice->extra[1]));
            s.unit.store(static_cast<int16_t>(choice->extra[2]));
        }
        s.changed.store(1);
        // Runs after on and the device are stored, because it reads both from the slot and resets
        // the device only if the slot is now off.
        if (haveActive) ResetDMXInputParameters(i);
        if (trace) {
            if (haveActive) std::fprintf(trace, "dmxInput/device/active/%d= %s \n", index, active ? "YES" : "NO");
            if (haveAddress) std::fprintf(trace, "dmxInput/device/channel/%d= %d \n", index, address - 1);
            if (haveUniverse) std::fprintf(trace, "dmxInput/device/universe/%d= %d \n", index, universe);
            if (haveController && choice) std::fprintf(trace, "dmxInput/device/controller/%d= %d \n", index, choice->extra[2]);
        }
    }
}

// Builds the record for the master entry or for the slots. The braces set all fields to zero
// first, so the master, for instance, is left without a ControlOut function.
CONTROL_DEVICE MakeRecord(bool master) {
    CONTROL_DEVICE d{};
    if (master) {
        d.DeviceString = DMXMasterDeviceString;
        d.DeviceMessages = DMXMasterDeviceMessages;
        d.commandCount = 1;
        d.window = GetDMXMasterWindowDef();
    } else {
        d.ControlOut = DMXInputControl;
        // Hands the buffer back unwritten, so the caller sees whatever text it held before the
        // call.
        d.CommandString = [](THE_SEQ_CUE*, char* buffer) { return buffer; };
        d.DeviceString = DMXDeviceString;
        d.EditType = [](short, THE_SEQ_CUE*, void*) -> short { return 0; };
        d.NullProcess = []() -> short { return 0; };
        d.RealTimeProcess = []() -> short { return 0; };
        d.DeviceMessages = DMXMessages;
        d.commandCount = 6;
        d.window = GetDMXInputWindowDef();
    }
    return d;
}

}  // namespace

int16_t GetNumDMXInputs() { return numDMX.load(); }
// Clears the whole array and not just the first count entries, so a later call with a larger count
// does not bring back values from an earlier test.
void SetNumDMXInputsForTest(int16_t count) {
    numDMX.store(static_cast<int16_t>(LimitClamp(count, 0, kMaxDMXInputs)));
    for (auto& s : TheDMXInputs) {
        ClearChoice(s);
        s.source.store(0);
        s.startChannel.store(0);
        s.savedOn.store(0);
        s.shownOn.store(0);
        s.changed.store(0);
    }
}

// ---- Start-up ----------------------------------------------------------------------------------

short MakeDMXInputControlWindow() {
    return RegisterControlPanel(kDMXInputPanelCode, kMaxDMXInputs, "DMX Input#DMX Input#DMX#Control", InitDMXInputDevice);
}

// Sets numDMX before anything else, since loading, panels and ValidSlot all depend on it. The
// sources are started before the devices that use them are registered. With no panels configured
// it stops early, and neither sources nor devices are set up.
void InitDMXInputDevice() {
    int16_t n = static_cast<int16_t>(LimitClamp(GetNumberControlPanelDevices(kDMXInputPanelCode), 0, kMaxDMXInputs));
    numDMX.store(n);
    if (n == 0) return;
    loadOIBBootDriver();
    InitialiseOIB();
    InitialiseArtNet();
    CONTROL_DEVICE master = MakeRecord(true);
    RegisterDevice(kDMXMasterDevice, &master, 1);
    CONTROL_DEVICE slots = MakeRecord(false);
    RegisterDevice(kDMXInputDevice, &slots, 0);
    for (int16_t i = 0; i < n; ++i) AddDeviceControlPanel(kDMXInputDevice, i);
    // A desk's timecode offsets for the SMPTE readers, when they run.
    RegisterSMPTEDMXInputWhenReadersEnabled();
    OpenDMXInputPanels();
}

// The text has 12 characters with its trailing spaces, so the buffer must hold at least 13.
char* DMXMasterDeviceString(THE_SEQ_CUE*, char* buffer) {
    if (buffer) std::strcpy(buffer, "DMX Input   ");
    return buffer;
}

// The buffer must hold 64 bytes. A DeviceID of 4 gives "DMX Input 5", and a null cue gives the
// name of the first slot.
char* DMXDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer) std::snprintf(buffer, 64, "DMX Input %d", cue ? cue->DeviceID + 1 : 1);
    return buffer;
}

// Message 4 is the one for which DMXMessages answers a panel height; 12 is also the height it
// gives to an overlapped slot panel.
short DMXMasterDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) { return message == 4 ? 12 : 0; }

// Carries out one command on the slot named by DeviceID, with the new value in Data1. It returns 1
// in every case, also for a null cue, a slot out of range or an unknown command, so the result
// does not show whether anything changed.
short DMXInputControl(THE_SEQ_CUE* cue) {
    if (!cue || !ValidSlot(cue->DeviceID)) return 1;
    int16_t i = cue->DeviceID;
    DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
    switch (cue->Command) {
    case 2:
        s.on.store(cue->Data1 != 0);
        s.changed.store(1);
        // Needs the new on value already stored: it does nothing for a slot that was just switched
        // on, and resets the device of one just switched off.
        ResetDMXInputParameters(i);
        break;
    case 3:
        // Kept inside the universe: a start channel past 511 would address no slot.
        s.startChannel.store(static_cast<uint16_t>(LimitClamp(cue->Data1, 0, 511)));
        s.changed.store(1);
        ResetDMXInputParameters(i);
        break;
    case 4:
        s.source.store(cue->Data1);
        s.changed.store(1);
        break;
    case 5: {
        uint32_t key = 0;
        int16_t type = 0;
        uint16_t unit = 0;
        // Data1 is cut to 16 bits before it is widened, so -1 is looked up as 65535 and not as
        // 4294967295. The results go to locals first, so a failed lookup leaves the slot's present
        // device untouched.
        if (GetDeviceInfoFromIndex(static_cast<uint32_t>(static_cast<uint16_t>(cue->Data1)), static_cast<uint32_t>(cue->lData5),
                                   &key, &type, &unit)) {
            s.key.store(key);
            s.deviceType.store(type);
            s.unit.store(static_cast<int16_t>(unit));
            s.changed.store(1);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

short DMXMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
    case 1:
        // The slots are filled before Art-Net starts its ports.
        LoadDMXInputSettings();
        // Opens the node's port when Art-Net is on, and makes its output routes in any case;
        // the routes then load with the device that runs the node.
        ArtNetStartupRemotePorts();
        ArtnetDeviceMessages(1);
        return 0;
    case 2:
        SaveDMXInputSettings();
        ArtnetDeviceMessages(2);
        ReleaseArtNetForDevice();  // the receive task ends with the device, unless the settings keep the node on
        return 0;
    case 5:
        // Saves as message 2 does but does not release Art-Net, so input goes on afterwards.
        SaveDMXInputSettings();
        ArtnetDeviceMessages(5);
        return 0;
    case 4: {
        // The slot panel's picture is 33 pixels high; every panel but the last overlaps the next.
        constexpr short kPanelPictureHeight = 33;
        short slot = args ? args->unit : 0;
        // With three slots, slots 0 and 1 answer 33 - 21 = 12 and slot 2 answers 33, so only the
        // last picture is seen in full. Missing args count as slot 0.
        return slot + 1 == numDMX.load() ? kPanelPictureHeight : kPanelPictureHeight - 21;
    }
    case 6:
        if (args) WriteWebPanel(args->unit, args->stream);
        return 0;
    case 7:
        // For messages 7 and 8 the context must point to an APP_PREFS_FILES, as the cast does not
        // check it. A null context is allowed, since both functions test for it.
        if (args) ReadXML(static_cast<APP_PREFS_FILES*>(args->context));
        return 0;
    case 8:
        if (args) WriteXML(static_cast<APP_PREFS_FILES*>(args->context));
        return 0;
    default:
        return 0;
    }
}

// Gives the XML code a second way to the same reader and writer, with its own message codes. The
// result is 0 even if nothing was read or written.
long DMXInputXMLMessages(short message, APP_PREFS_FILES* row) {
    if (message == kXmlOwnerRead) ReadXML(row);
    else if (message == kXmlOwnerWrite) WriteXML(row);
    return 0;
}

// ---- Per frame ---------------------------------------------------------------------------------

bool GetDMXInputControlPanelBaseChannelAndData(int16_t slot, uint16_t* start, const uint8_t** data) {
    // Returns false for a slot that is invalid or off. True does not promise data: with an unknown
    // source, or an Art-Net universe that yields none, *data is not written, so the caller must
    // set it to null beforehand. Either output pointer may be null.
    if (!ValidSlot(slot)) return false;
    const DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(slot)];
    // Relaxed loads are enough because each field is used by itself and no other memory is
    // published through it.
    if (!s.on.load(std::memory_order_relaxed)) return false;
    if (start) *start = s.startChannel.load(std::memory_order_relaxed);
    if (data) {
        int32_t source = s.source.load(std::memory_order_relaxed);
        if (source == kDMXSourceOIB) {
            *data = getDMXOIBpInputData();
        } else if (source == kDMXSourcePeperoni) {
            *data = getDMXPepperonipInputData();
        } else if (source >= kDMXSourceArtNet && source <= kDMXSourceArtNet + 256) {
            uint8_t* p = nullptr;
            // A source of kDMXSourceArtNet + 3 asks for universe 3. The local pointer keeps the
            // caller's value intact when the call fails.
            if (GetArtNetUniverseInputData(static_cast<int16_t>(source - kDMXSourceArtNet), &p)) *data = p;
        }
    }
    return true;
}

// All the sources are read and latched before the loop, so slots that share a source work from the
// same pass. Keep that order, or the first slots would be served from older data than the later
// ones.
int32_t ReadDMXInputAtInteruptTime() {
    ReadDMXInput();
    LatchUSBDMXFrames();
    LatchArtNetInput();
    int16_t n = numDMX.load();
    for (int16_t i = 0; i < n; ++i) {
        uint16_t start = 0;
        const uint8_t* data = nullptr;
        if (!GetDMXInputControlPanelBaseChannelAndData(i, &start, &data)) continue;
        const DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        // The data pointer is that of the whole universe, with the start channel passed beside it
        // and not added. It can still be null here if the source gave nothing.
        DMXInputDeviceDoInputData(s.key.load(std::memory_order_relaxed), s.deviceType.load(std::memory_order_relaxed),
                                  s.unit.load(std::memory_order_relaxed), static_cast<int16_t>(start), data);
    }
    return 0;
}

// ---- Queries -----------------------------------------------------------------------------------

bool IsDMXInputOnForThisDevice(int16_t deviceType, int16_t unit) {
    // Compares type and unit and ignores the key, while IsDMXInputOnForThisDMXDeviceType below
    // compares key and unit and ignores the type. Several slots may drive one device; the first
    // match that is on settles it.
    for (int16_t i = 0; i < numDMX.load(); ++i) {
        const DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        if (s.on.load() && s.deviceType.load() == deviceType && s.unit.load() == unit) return true;
    }
    return false;
}

bool IsDMXInputOnForThisDMXDeviceType(uint32_t key, int16_t unit) {
    for (int16_t i = 0; i < numDMX.load(); ++i) {
        const DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        if (s.on.load() && s.key.load() == key && s.unit.load() == unit) return true;
    }
    return false;
}

// Does nothing while the slot is on, so callers can run it after any change without disturbing a
// device in use.
void ResetDMXInputParameters(int16_t slot) {
    if (!ValidSlot(slot)) return;
    const DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(slot)];
    if (!s.on.load()) ResetDMXInputDeviceWhenTurnedOff(s.key.load(), s.deviceType.load(), s.unit.load());
}

// Must be paired with TurnOnAllDMXInputsSaveState. A second call in between would copy the zeros
// stored by the first into savedOn, and the earlier states would be lost.
int32_t TurnOffAllDMXInputsSaveState() {
    for (int16_t i = 0; i < numDMX.load(); ++i) {
        DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        s.savedOn.store(s.on.load());
        s.on.store(0);
        // Calls the device reset directly, for slots that were already off as well.
        ResetDMXInputDeviceWhenTurnedOff(s.key.load(), s.deviceType.load(), s.unit.load());
    }
    return 1;
}

// Copies savedOn back, so a slot that was off before the hold stays off. The devices are not reset
// here; they follow the DMX data again from the next read.
int32_t TurnOnAllDMXInputsSaveState() {
    for (int16_t i = 0; i < numDMX.load(); ++i) {
        DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(i)];
        s.on.store(s.savedOn.load());
    }
    return 1;
}

// ---- Texts and tables --------------------------------------------------------------------------

char* GetDMXInputDeviceTypeString(char* buffer, int16_t slot) {
    // Checks against the array size and not numDMX, so an unused slot can be named too. An index
    // outside the array is treated as source 0. The buffer must hold 64 bytes.
    if (!buffer) return buffer;
    int32_t source = slot >= 0 && slot < static_cast<int16_t>(TheDMXInputs.size()) ? TheDMXInputs[static_cast<size_t>(slot)].source.load() : 0;
    if (source == kDMXSourceOIB) std::strcpy(buffer, "OIB");
    else if (source == kDMXSourcePeperoni) std::strcpy(buffer, "Peperoni");
    else std::snprintf(buffer, 64, "ArtNet %d", source - kDMXSourceArtNet);
    return buffer;
}

// The table is built on the first call and kept for the life of the process, so the returned rows
// and their texts stay valid. C++ lets one thread build a static local while others wait. The
// count pointer may be null.
const PREFS_ATTRIBUTE_KEY_VALUE* GetDMXUniverseKeysAutoInit(unsigned long, unsigned long* count) {
    static const auto table = [] {
        struct Table {
            std::vector<PREFS_ATTRIBUTE_KEY_VALUE> rows;
            // The rows point into these strings. A deque does not move its elements when more are
            // added at the end, whereas a growing vector would move them and leave the pointers of
            // short texts dangling.
            std::deque<std::string> texts;
        } t;
        auto row = [](const char* key, const char* menu, int32_t value, uint32_t flags) {
            PREFS_ATTRIBUTE_KEY_VALUE r{};
            r.keyText = key;
            r.menuText = menu;
            r.value = value;
            r.flags = flags;
            return r;
        };
        t.rows.push_back(row("oib", "OIB", 0, kAttrKeyDefault));
        t.rows.push_back(row(nullptr, nullptr, 0, kAttrKeyDisabled));
        t.rows.push_back(row("rodin2", "Peperoni Rodin2 DMX In", 4, 0));
        t.rows.push_back(row(nullptr, nullptr, 0, kAttrKeyDisabled));
        // For u = 2 the key is "artnet/2", the menu text "ArtNet 2" and the value kDMXSourceArtNet
        // + 2. With the four rows above, the table has 260 rows.
        for (int u = 0; u < 256; ++u) {
            t.texts.push_back("artnet/" + std::to_string(u));
            const char* key = t.texts.back().c_str();
            t.texts.push_back("ArtNet " + std::to_string(u));
            t.rows.push_back(row(key, t.texts.back().c_str(), u + kDMXSourceArtNet, 0));
        }
        return t;
    }();
    if (count) *count = table.rows.size();
    return table.rows.data();
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetDMXChannelKeysAutoInit(unsigned long, unsigned long* count) {
    static const auto table = [] {
        struct Table {
            std::vector<PREFS_ATTRIBUTE_KEY_VALUE> rows;
            std::deque<std::string> texts;
        } t;
        // The value counts from 0 like startChannel, the text from 1: the first row is "channel -
        // 1" with value 0 and is the default. One string serves as both key and menu text.
        for (int i = 0; i < 512; ++i) {
            t.texts.push_back("channel - " + std::to_string(i + 1));
            PREFS_ATTRIBUTE_KEY_VALUE r{};
            r.keyText = t.texts.back().c_str();
            r.menuText = r.keyText;
            r.value = i;
            r.flags = i == 0 ? static_cast<decltype(r.flags)>(kAttrKeyDefault) : 0;
            t.rows.push_back(r);
        }
        return t;
    }();
    if (count) *count = table.rows.size();
    return table.rows.data();
}

// Fills a menu list, a web page or both from the same sequence of items, so the two keep the same
// order and values. Either pointer may be null.
void MakeDMXDeviceMenu(int32_t, std::vector<DMXSourceMenuItem>* menu, std::FILE* file, int32_t currentSource) {
    const ControlWebSeam& web = ControlWeb();
    auto item = [&](const char* text, int32_t value) {
        bool checked = value == currentSource;
        if (menu) menu->push_back({text, value, checked, false});
        if (file) web.InsertHTMLCustomMenuItem(file, value, 0, checked ? 2 : 0, text);
    };
    auto separator = [&] {
        if (menu) menu->push_back({"(-", 0, false, true});
        if (file) web.InsertHTMLCustomMenuItem(file, 0, 0, 1, "");
    };
    // Only the text depends on whether the OIB is open. The value is the same, so the source can
    // be chosen before the hardware is connected.
    item(IsOIBVornInterfaceOpen() ? "OIB OK" : "OIB - No OIB Found", kDMXSourceOIB);
    if (menu) SetArtNetPollNow();  // replies name the universes the next time the menu opens
    separator();
    item("Peperoni Rodin2 DMX In", kDMXSourcePeperoni);
    separator();
    for (int u = 0; u < 256; ++u) {
        char text[128], node[64] = {};
        // A visible universe 3 with the node name "desk" becomes "ArtNet 3--desk"; otherwise the
        // number stands alone. Only the text differs, so a universe that no node has reported can
        // still be selected.
        if (ArtnetPollIsInputOutputUniverseVisible(static_cast<int16_t>(u), 0, node))
            std::snprintf(text, sizeof text, "ArtNet %d--%s", u, node);
        else
            std::snprintf(text, sizeof text, "ArtNet %d", u);
        item(text, u + kDMXSourceArtNet);
    }
}

// Has the form of a WebMetaCommandHandler. The table around the controller list is written here,
// so with no web server registered the page still gets a complete table, without the list. The
// return value is 0 with or without a file.
int32_t ProcessDMXDocsCommand(const char* tag, std::FILE* file) {
    if (!file) return 0;
    WriteDMXDeviceChannelDefToHTML(file, 0, 0);
    std::fputs("<p class=\"layernumber\">Web Controllers</p><div>\n", file);
    std::fputs("<table border=1 cellspacing=0 cellpadding=0 >\n\r", file);
    std::fputs("<tr>\n\r", file);
    std::fputs("<td bgcolor=\"#e8e8e8\">\n", file);
    ControlWeb().ProcessWebControllerCommandsList(tag, file);
    std::fputs("a</td>\n\r", file);
    std::fputs("</tr>\n\r", file);
    std::fputs("</table>\n\r", file);
    std::fputs("</div>\n", file);
    return 0;
}

}  // namespace orv
