/*
 * Holds the DMX output units, moves them to and from the preferences, registers them with the
 * device framework and carries out the panel's edits. InitDMXOutputDevice sets the number of units
 * first, because the load, the save and the unit checks depend on it. Message 1 then fills the
 * units from the preferences. Panel actions check the unit, store the new value and save at once,
 * while UpdateDisplayedDMXOutput tells the panel when the on state has moved away from what it
 * last showed.
 */
#include "control/dmx_output_device.h"
#include "control/dmx_output_panel.h"

#include <cstdio>
#include <cstring>

#include "control/artnet.h"
#include "control/dmx_registry.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"

namespace orv {

std::array<DMX_OUTPUT_UNIT, kMaxDMXOutputs> TheDMXOutputs;

namespace {

// Zero until start-up has counted the panels, so until then ValidUnit refuses every unit and the
// panel actions do nothing.
std::atomic<int16_t> numDMX{0};

bool ValidUnit(int16_t unit) { return unit >= 0 && unit < numDMX.load(); }

// Switches the unit off as well, so a unit without a personality cannot stay on. The output type
// and start address are kept.
void ClearPersonality(DMX_OUTPUT_UNIT& u) {
    u.key.store(0);
    u.deviceType.store(0);
    u.unit.store(0);
    u.flags.store(0);
    u.on.store(0);
}

// Accepts 10 to 59, that is universes 0 to 49; 9 and 60 are refused.
bool ValidOutputType(int32_t type) {
    return type >= kDMXOutputArtNetBase && type < kDMXOutputArtNetBase + kDMXOutputUniverses;
}

// Works in two passes: the first reads and corrects all units in use, the second reports the
// corrected values. The locals start from the unit's present values, so a read that leaves its
// variable alone changes nothing.
void LoadDMXOutputSettings() {
    int16_t n = numDMX.load();
    for (int16_t i = 0; i < n; ++i) {
        DMX_OUTPUT_UNIT& u = TheDMXOutputs[static_cast<size_t>(i)];
        uint32_t flags = u.flags.load();
        uint8_t on = u.on.load();
        int16_t type = u.outputType.load();
        uint16_t start = u.startAddress.load();
        uint32_t key = u.key.load();
        int16_t devType = u.deviceType.load(), devUnit = u.unit.load();
        // The number after the index equals the byte width of the variable that receives the
        // value; keep the two in step if a field's type changes.
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/flags", i, 4, &flags);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/IsON", i, 1, &on);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/inputType", i, 2, &type);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/StartAddress", i, 2, &start);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/InputDeviceID", i, 4, &key);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/DevTP", i, 2, &devType);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/DevID", i, 2, &devUnit);
        // Stored values from elsewhere are kept inside what the panel can show and choose.
        if (!ValidOutputType(type)) type = kDMXOutputArtNetBase;
        // 511 is the last channel counted from 0, shown as 512; a stored 600 becomes 511.
        if (start > 511) start = 511;
        u.flags.store(flags);
        u.on.store(on ? 1 : 0);
        u.outputType.store(type);
        u.startAddress.store(start);
        u.key.store(key);
        u.deviceType.store(devType);
        u.unit.store(devUnit);
        // Must follow the stores above, which would otherwise put the unknown personality and its
        // on flag back.
        if (!CheckDMXInputTypeExists(key, devType, devUnit)) ClearPersonality(u);
    }
    for (int16_t i = 0; i < n; ++i) {
        const DMX_OUTPUT_UNIT& u = TheDMXOutputs[static_cast<size_t>(i)];
        if (u.on.load()) {
            char type[64], device[256];
            GetDMXOutputDeviceTypeString(type, i);
            GetDMXInputDeviceText(device, u.key.load(), u.deviceType.load(), u.unit.load());
            // The start address is reported as stored, counted from 0, so a 0 here is "001" on the
            // panel.
            std::printf("DMX Output %d ON: - type %s start %d - device %s\n", i + 1, type, u.startAddress.load(), device);
        } else {
            std::printf("DMX Output %d OFF\n", i + 1);
        }
    }
}

// Writes just the units in use; after going from five panels to three, this leaves the entries
// with index 3 and 4 alone.
void SaveDMXOutputSettings() {
    int16_t n = numDMX.load();
    for (int16_t i = 0; i < n; ++i) {
        const DMX_OUTPUT_UNIT& u = TheDMXOutputs[static_cast<size_t>(i)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/flags", i, static_cast<int32_t>(u.flags.load()));
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/IsON", i, u.on.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/inputType", i, u.outputType.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/StartAddress", i, u.startAddress.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/InputDeviceID", i, static_cast<int32_t>(u.key.load()));
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/DevTP", i, u.deviceType.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/DevID", i, u.unit.load());
    }
}

// Builds one of two records: the header has only texts, messages and a window, while the units
// also get callbacks that do nothing. RealTimeProcess is one of these, so no DMX work hangs on it.
CONTROL_DEVICE MakeRecord(bool master) {
    CONTROL_DEVICE d{};
    if (master) {
        d.DeviceString = DMXOutputMasterDeviceString;
        d.DeviceMessages = DMXOutputMasterDeviceMessages;
        d.commandCount = 1;
        d.window = GetDMXOutputMasterWindowDef();
    } else {
        d.CommandString = [](THE_SEQ_CUE*, char* buffer) { return buffer; };
        d.DeviceString = DMXOutputDeviceString;
        d.EditType = [](short, THE_SEQ_CUE*, void*) -> short { return 0; };
        d.NullProcess = []() -> short { return 0; };
        d.RealTimeProcess = []() -> short { return 0; };
        d.DeviceMessages = DMXOutputMessages;
        d.commandCount = 2;
        d.window = GetDMXOutputWindowDef();
    }
    return d;
}

}  // namespace

int16_t GetNumDMXOutputs() { return numDMX.load(); }

void SetNumDMXOutputsForTest(int16_t count) {
    numDMX.store(static_cast<int16_t>(LimitClamp(count, 0, kMaxDMXOutputs)));
    for (auto& u : TheDMXOutputs) {
        // ClearPersonality leaves the shown flag, output type and start address alone, so they are
        // reset separately. The loop covers all ten units, whatever the count.
        ClearPersonality(u);
        u.shownOn.store(0);
        u.outputType.store(kDMXOutputArtNetBase);
        u.startAddress.store(0);
    }
}

// ---- Start-up and device operations ------------------------------------------------------------

short MakeDMXOutputControlWindow() {
    // InitDMXOutputDevice is handed over as a callback here, not called.
    return RegisterControlPanel(kDMXOutputPanelCode, kMaxDMXOutputs, "DMX OUtput#DMX Output#DMX#For outputting DMX",
                                InitDMXOutputDevice);
}

void InitDMXOutputDevice() {
    int16_t n = static_cast<int16_t>(LimitClamp(GetNumberControlPanelDevices(kDMXOutputPanelCode), 0, kMaxDMXOutputs));
    // Stored before the devices are registered and the panels opened, since the height answer and
    // the unit checks read it. With no panels the function ends before Art-Net is started or a
    // device registered.
    numDMX.store(n);
    if (n == 0) return;
    InitialiseArtNet();
    CONTROL_DEVICE master = MakeRecord(true);
    RegisterDevice(kDMXOutputMasterDevice, &master, 1);
    CONTROL_DEVICE units = MakeRecord(false);
    RegisterDevice(kDMXOutputDevice, &units, 0);
    for (int16_t i = 0; i < n; ++i) AddDeviceControlPanel(kDMXOutputDevice, i);
    OpenDMXOutputPanels();
}

char* DMXOutputMasterDeviceString(THE_SEQ_CUE*, char* buffer) {
    // Needs room for 14 bytes, the three trailing spaces and the terminator included.
    if (buffer) std::strcpy(buffer, "DMX Output   ");
    return buffer;
}

char* DMXOutputDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    // DeviceID counts from 0, so 2 gives "DMX Output 3"; without a cue the text names unit 1. The
    // buffer must hold 64 bytes.
    if (buffer) std::snprintf(buffer, 64, "DMX Output %d", cue ? cue->DeviceID + 1 : 1);
    return buffer;
}

short DMXOutputMasterDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) { return message == 4 ? 12 : 0; }

short DMXOutputMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
    case 1:
        LoadDMXOutputSettings();
        return 0;
    case 2:
    case 5:
        // Shutting down does no more than a save; the Art-Net node is not stopped from here.
        SaveDMXOutputSettings();
        return 0;
    case 4: {
        // The unit strips share the input panel's 33-pixel picture; all but the last overlap the next.
        constexpr short kPanelPictureHeight = 33;
        short unit = args ? args->unit : 0;
        // With three units the answers are 12, 12 and 33. Missing arguments count as unit 0.
        return unit + 1 == numDMX.load() ? kPanelPictureHeight : kPanelPictureHeight - 21;
    }
    default:
        return 0;
    }
}

char* GetDMXOutputDeviceTypeString(char* buffer, int16_t unit) {
    if (!buffer) return buffer;
    // Checked against the array size, not the number in use; a unit outside it reads as "ArtNet
    // 0". A type of 13 gives "ArtNet 3".
    int32_t type = unit >= 0 && unit < kMaxDMXOutputs ? TheDMXOutputs[static_cast<size_t>(unit)].outputType.load()
                                                      : kDMXOutputArtNetBase;
    std::snprintf(buffer, 64, "ArtNet %d", type - kDMXOutputArtNetBase);
    return buffer;
}

// ---- Panel actions -----------------------------------------------------------------------------

int32_t DMXOutputSwitchClicked(int16_t unit) {
    if (!ValidUnit(unit)) return 0;
    DMX_OUTPUT_UNIT& u = TheDMXOutputs[static_cast<size_t>(unit)];
    u.on.store(u.on.load() ? 0 : 1);
    SaveDevicePreferencesNow(kDMXOutputDevice);
    // Switching off keeps the personality in the unit, so it can still be passed on here to be
    // reset. Switching on needs no reset.
    if (!u.on.load()) ResetDMXInputDeviceWhenTurnedOff(u.key.load(), u.deviceType.load(), u.unit.load());
    return 1;
}

int32_t DMXOutputStartAddressChosen(int16_t unit, int32_t shownAddress) {
    if (!ValidUnit(unit) || !TheDMXOutputs[static_cast<size_t>(unit)].on.load()) return 0;
    // Clamped before the subtraction, so 0 and 1 are both stored as 0 and 600 as 511; a plain 0 -
    // 1 would wrap in the unsigned field.
    TheDMXOutputs[static_cast<size_t>(unit)].startAddress.store(static_cast<uint16_t>(LimitClamp(shownAddress, 1, 512) - 1));
    SaveDevicePreferencesNow(kDMXOutputDevice);
    return 1;
}

// An empty menu means that the unit is not in use or is off.
std::vector<DMXOutputMenuItem> MakeDMXOutputUniverseMenu(int16_t unit) {
    std::vector<DMXOutputMenuItem> menu;
    if (!ValidUnit(unit) || !TheDMXOutputs[static_cast<size_t>(unit)].on.load()) return menu;
    SetArtNetPollNow();
    int32_t current = TheDMXOutputs[static_cast<size_t>(unit)].outputType.load();
    menu.reserve(kDMXOutputUniverses);
    for (int16_t u = 0; u < kDMXOutputUniverses; ++u) {
        // The node name is emptied for each universe, so one name cannot carry over to the next
        // line.
        char text[128], node[64] = {};
        if (ArtnetPollIsInputOutputUniverseVisible(u, 0, node))
            std::snprintf(text, sizeof text, "ArtNet %d--%s", u, node);
        else
            std::snprintf(text, sizeof text, "ArtNet %d", u);
        // Uses the same numbering as the stored type: universe 3 has the value 13, which
        // DMXOutputUniverseChosen takes back unchanged.
        int32_t value = u + kDMXOutputArtNetBase;
        menu.push_back({text, value, value == current});
    }
    return menu;
}

int32_t DMXOutputUniverseChosen(int16_t unit, int32_t value) {
    // The range is checked on the full 32-bit value, because 65546 cut down to 16 bits would pass
    // as 10.
    if (!ValidUnit(unit) || !TheDMXOutputs[static_cast<size_t>(unit)].on.load() || !ValidOutputType(value)) return 0;
    TheDMXOutputs[static_cast<size_t>(unit)].outputType.store(static_cast<int16_t>(value));
    SaveDevicePreferencesNow(kDMXOutputDevice);
    return 1;
}

std::string DMXOutputPaneText(int16_t unit, int16_t code) {
    if (!ValidUnit(unit)) return {};
    const DMX_OUTPUT_UNIT& u = TheDMXOutputs[static_cast<size_t>(unit)];
    char text[256] = {};
    // Answered before the on test, so a unit that is off still shows its number.
    if (code == 4) {
        std::snprintf(text, sizeof text, unit == 0 ? "DMX Out %d" : "%d", unit + 1);
        return text;
    }
    if (!u.on.load()) return {};
    switch (code) {
    case 1: std::snprintf(text, sizeof text, "%.3d", u.startAddress.load() + 1); break;
    case 2: GetDMXInputDeviceText(text, u.key.load(), u.deviceType.load(), u.unit.load()); break;
    case 3: GetDMXOutputDeviceTypeString(text, unit); break;
    default: break;
    }
    // An unknown code gives an empty text, as the buffer starts zeroed.
    return text;
}

// Looks at the on flag alone: a new address, universe or personality gives false. A true answer is
// given once per change, because the shown flag is updated here and the drawing is left to the
// caller.
bool UpdateDisplayedDMXOutput(int16_t unit) {
    if (!ValidUnit(unit)) return false;
    DMX_OUTPUT_UNIT& u = TheDMXOutputs[static_cast<size_t>(unit)];
    uint8_t on = u.on.load();
    if (on == u.shownOn.load()) return false;
    u.shownOn.store(on);
    return true;
}

}  // namespace orv
