/*
 * Routes video sources to destinations on matrix switchers by comparing what is wanted with what
 * was last sent. Cues, the panel and the DMX input only write a wanted source per destination;
 * ExtronRealTimeProcess later has ExtronDataOut turn the differences into the bytes of the unit's
 * protocol and write them to its output port. A type id picks the row of SwitcherModels() that
 * gives a unit its source and destination counts and its protocol. InitExtronDevice has to set the
 * unit count first, because units beyond it are refused. Settings are loaded and saved when the
 * matching device messages arrive.
 */
#include "devices/av/video_switcher.h"
#include "devices/av/av_panels.h"
#include "devices/av/legacy_port_image.h"
#include "devices/av/cue_cells.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "control/dmx_registry.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/settings.h"

namespace orv {

namespace {

constexpr long kOutputPortCode = SettingsType("exTO");
constexpr long kInputPortCode = SettingsType("exTi");
constexpr long kLegacyType = SettingsType("exTR");
// The older record is taken only at exactly this size, since its fields are read at fixed offsets:
// the type at 0, the input port at 4, the output port at 352.
constexpr size_t kLegacySize = 780;

// State of one switcher. Sources count from 1 and arrays are indexed by destination from 0; a 0 in
// wanted or sent means nothing was routed yet. The starting counts, protocol and name are those of
// the table row with type id 0.
struct ONEEXTRON {
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
    std::array<std::atomic<int16_t>, kSwitcherDestinations> sent{};
    std::array<std::atomic<int16_t>, kSwitcherDestinations> wanted{};
    std::array<int16_t, kSwitcherDestinations> shown{};
    std::atomic<int16_t> typeId{0};
    std::atomic<int16_t> destinations{16};
    std::atomic<int16_t> sources{32};
    std::atomic<int16_t> protocol{1};
    const char* name = "Leitch 32 x 16";
};

// The units are built on first use and never move, so pointers to their ports stay valid for the
// whole run.
std::array<ONEEXTRON, kMaxExtron>& TheExtrons() {
    static std::array<ONEEXTRON, kMaxExtron> units;
    return units;
}
int16_t numExtron = 0;  // read by the DMX registry through its address
std::atomic<short> gNumExtron{0};
int16_t DumpDiv = 0;  // tick only

// The limit is the number of enabled units, not kMaxExtron, so callers must handle null even for
// an index the array could hold.
ONEEXTRON* Unit(short unit) {
    if (unit < 0 || unit >= gNumExtron.load()) return nullptr;
    return &TheExtrons()[static_cast<size_t>(unit)];
}

// Copies the table row into the unit, which spares the sender and the DMX input a table search.
// With an unknown type id nothing is written and the former model's values stay.
void SetupSwitcherType(ONEEXTRON& e) {
    const int16_t id = e.typeId.load();
    for (const SWITCHER_MODEL& m : SwitcherModels()) {
        if (m.typeId != id) continue;
        e.destinations.store(m.destinations);
        e.sources.store(m.sources);
        e.protocol.store(m.protocol);
        e.name = m.name;
        return;
    }
}

// The stored output port alone decides where a unit's settings come from: if it is found, the
// older record is not looked at, even when the input port or the type was missing.
void LoadSettings() {
    for (short u = 0; u < gNumExtron.load(); ++u) {
        ONEEXTRON& e = TheExtrons()[static_cast<size_t>(u)];
        const bool found = GetSerialPortFromXML(kOutputPortCode, u, &e.outputPort);
        GetSerialPortFromXML(kInputPortCode, u, &e.inputPort);
        int16_t type = e.typeId.load();
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "VideoSwitcher/switcherType", u, 2, &type);
        e.typeId.store(type);
        if (found) {
            CheckForCTBDeviceName(&e.outputPort, &e.inputPort);
        } else if (SettingsBlock block = LoadSettingsResource(kLegacyType, static_cast<short>(5000 + u))) {
            if (block->size() == kLegacySize) {
                // The type in the older record replaces the one read from the preferences above.
                // The input port's image comes before the output port's in this record.
                e.typeId.store(static_cast<int16_t>(GetLE16(block->data())));
                SerialPortFromLegacyImage(block->data() + 4, &e.inputPort);
                SerialPortFromLegacyImage(block->data() + 352, &e.outputPort);
                CheckForCTBDeviceName(&e.outputPort, &e.inputPort);
            } else {
                printToLog(kLogWrite, kLogStartup, 0, 0,
                           "Video Switcher %d: stored record of %zu bytes ignored (expected %zu)\n", u + 1,
                           block->size(), kLegacySize);
            }
        }
        // Has to come last, because either source may have changed the type id.
        SetupSwitcherType(e);
    }
}

void SaveSettings() {
    for (short u = 0; u < gNumExtron.load(); ++u) {
        ONEEXTRON& e = TheExtrons()[static_cast<size_t>(u)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "VideoSwitcher/switcherType", u, e.typeId.load());
        SaveSerialPortToXML(kOutputPortCode, u, &e.outputPort);
        SaveSerialPortToXML(kInputPortCode, u, &e.inputPort);
    }
}

// ---- DMX personality -------------------------------------------------------------------------

#define ORV_DEST(n) {n, 0, 255, 0, "Dest " #n, 0x4020, 0, nullptr, 0, 0}
// The table is not const because SwitcherDMXInputCommand writes each channel's current value into
// it; the table is shared, so with several units it holds the values of the last one handled.
ONEDMXINPUT_CHANNEL_DEF theSwitcherTriggerChannels[kSwitcherDestinations] = {
    ORV_DEST(1),  ORV_DEST(2),  ORV_DEST(3),  ORV_DEST(4),  ORV_DEST(5),  ORV_DEST(6),  ORV_DEST(7),  ORV_DEST(8),
    ORV_DEST(9),  ORV_DEST(10), ORV_DEST(11), ORV_DEST(12), ORV_DEST(13), ORV_DEST(14), ORV_DEST(15), ORV_DEST(16)};
#undef ORV_DEST
// Static, because the registry is given its address and it must outlive the registration.
const DMXINPUT_DEFS& SwitcherPersonality() {
    static const DMXINPUT_DEFS d{kSwitcherDMXInputKey, "Video Switcher", theSwitcherTriggerChannels, kSwitcherDestinations,
                                 "serialdevice/videoswitcher"};
    return d;
}

// Turns desk levels into wanted sources, five levels per source: (level - 6) / 5 gives 1 for
// levels 11 to 15, and 32 for 166 to 170. Returns 1 only when at least one wanted source changed.
// Nothing is sent from here; the tick's sender picks the change up.
uint8_t SwitcherDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t unit, int16_t offset, const uint8_t* data) {
    ONEEXTRON* e = Unit(unit);
    if (e == nullptr || defs == nullptr || data == nullptr || offset < 0) return 0;
    uint8_t changed = 0;
    const int16_t destinations = e->destinations.load();
    const int16_t sources = e->sources.load();
    int position = offset;
    for (uint32_t i = 0; i < defs->count && static_cast<int>(i) < destinations; ++i) {
        ONEDMXINPUT_CHANNEL_DEF& c = defs->defs[i];
        const bool wide = c.flags & kDMXChannel16Bit;
        if (position + (wide ? 2 : 1) > 512 || offset + static_cast<int>(i) >= 512) break;  // short universe
        int32_t value = wide ? data[position] * 256 + data[position + 1] : data[position];
        position += wide ? 2 : 1;
        if (c.flags & kDMXChannelRescale) value = iRescale(value, 0, 255, c.minimum, c.maximum);
        c.currentValue.store(value, std::memory_order_relaxed);
        // Such a channel still gets its current value stored above, but routes nothing.
        if (c.flags & kDMXChannelNoSlot) continue;
        const int level = data[offset + static_cast<int>(i)];
        // Levels 0 to 5 stop here and 6 to 10 give source 0, which the test below refuses, so a
        // fader pulled down keeps the last route.
        if (level < 6) continue;
        const int16_t source = static_cast<int16_t>((level - 6) / 5);
        // The comparison is with the wanted source, not the previous level, so a held fader
        // reports one change, yet takes the destination back on the next call after a cue or the
        // panel chose otherwise.
        if (source >= 1 && source <= sources && e->wanted[i].load() != source) {
            e->wanted[i].store(source);
            changed = 1;
        }
    }
    return changed;
}

}  // namespace

// Rows are found by type id, so their order is free, but the ids are written to the settings and
// must keep their meaning. In each row the sources come before the destinations, as in the names.
const std::vector<SWITCHER_MODEL>& SwitcherModels() {
    static const std::vector<SWITCHER_MODEL> t = {
        {0, "Leitch 32 x 16", 32, 16, 1}, {5, "Leitch 16 x 8", 16, 8, 1},  {6, "Leitch 8 x 8", 8, 8, 1},
        {7, "Leitch 8 x 4", 8, 4, 1},     {8, "Leitch 8 x 2", 8, 2, 1},    {9, "Leitch 8 x 1", 8, 1, 1},
        {20, "Barco 8 x 8", 8, 8, 2},     {22, "Barco 8 x 1", 8, 1, 2},    {21, "Barco 4 x 1", 4, 1, 2},
        {84, "Kramer 16 x 16", 16, 16, 3}, {80, "Kramer 8 x 8", 8, 8, 3},  {81, "Kramer 8 x 2", 8, 2, 3},
        {82, "Kramer 8 x 1", 8, 1, 3},    {83, "Kramer 4 x 4", 4, 4, 3},   {100, "Extron 8 x 8", 8, 8, 4},
        {101, "Extron 8 x 2", 8, 2, 4},   {102, "Extron 8 x 1", 8, 1, 4},  {120, "Procon 8 x 8", 8, 8, 5},
        {160, "Gefen 16 x 16", 16, 16, 7},
    };
    return t;
}

// Source 3 to destination 2 gives "s3;d2" and a carriage return in protocol 1, and the bytes 01 83
// 82 81 in protocol 3. Protocols 5 and 7 put the destination first: EE 02 03 and "r 2 3".
std::string SwitcherCrosspoint(int protocol, int s, int d) {
    char b[256];
    switch (protocol) {
        case 1: std::snprintf(b, sizeof b, "s%d;d%d\r", s, d); return b;
        case 2:
        case 4: std::snprintf(b, sizeof b, "\x1bQ%d*%d!\r", s, d); return b;
        case 3: return std::string{'\x01', static_cast<char>(0x80 + s), static_cast<char>(0x80 + d), '\x81'};
        case 5: return std::string{'\xEE', static_cast<char>(d), static_cast<char>(s)};
        case 7: std::snprintf(b, sizeof b, "r %d %d\r", d, s); return b;
        default: return "";
    }
}

short MakeExtronControlWindow() {
    const short n = RegisterControlPanel(kExtronPanelKind, kMaxExtron,
                                         "Video Switcher#Video#RS232#For controlling video switchers", InitExtronDevice);
    bool registered = false;
    // The registry is searched first so that calling this again does not register the personality
    // twice.
    for (const DMXINPUT_REGISTRY_ENTRY& e : GetDMXInputRegistry())
        registered = registered || (e.key == kSwitcherDMXInputKey && e.ownerDeviceType == kExtronDevice);
    if (!registered)
        RegisterDMXInput(kSwitcherDMXInputKey, kExtronDevice, &numExtron, SwitcherDMXInputCommand, &SwitcherPersonality(),
                         1, 0);
    return n;
}

void InitExtronDevice() {
    const short n = ControlPanelInstanceCount(kExtronPanelKind, kMaxExtron);
    // Both counts are set before the early return, so with no panel enabled Unit() refuses every
    // index.
    numExtron = n;
    gNumExtron.store(n);
    if (n == 0) return;
    CONTROL_DEVICE d{};
    d.ControlOut = ExtronControlOut;
    d.CommandString = ExtronCommandString;
    d.DeviceString = ExtronDeviceString;
    d.EditType = ExtronEditType;
    d.RealTimeProcess = ExtronRealTimeProcess;
    d.DeviceMessages = ExtronMessages;
    d.commandCount = 2;
    for (short u = 0; u < n; ++u) {
        ONEEXTRON& e = TheExtrons()[static_cast<size_t>(u)];
        e.outputPort.DeviceType = 4;
        e.inputPort.DeviceType = 3;
        // Gives a unit whose type id is in no table row these counts; for a known type the call
        // below overwrites them.
        e.destinations.store(16);
        e.sources.store(32);
        SetupSwitcherType(e);
    }
    d.window = ExtronWindowDef();
    RegisterDeviceWithUnits(kExtronDevice, &d, n);
    OpenAVPanel(ExtronWindowDef());
}

short GetNumExtron() { return gNumExtron.load(); }
SERIALDEVICE* GetExtronOutputPort(short unit) {
    ONEEXTRON* e = Unit(unit);
    return e ? &e->outputPort : nullptr;
}
SERIALDEVICE* GetExtronInputPort(short unit) {
    ONEEXTRON* e = Unit(unit);
    return e ? &e->inputPort : nullptr;
}
void SetSwitcherType(short unit, int16_t typeId) {
    if (ONEEXTRON* e = Unit(unit)) {
        e->typeId.store(typeId);
        SetupSwitcherType(*e);
    }
}
int16_t GetSwitcherDestinations(short unit) {
    ONEEXTRON* e = Unit(unit);
    return e ? e->destinations.load() : 0;
}
int16_t GetSwitcherSources(short unit) {
    ONEEXTRON* e = Unit(unit);
    return e ? e->sources.load() : 0;
}
int16_t GetSwitcherTypeId(short unit) {
    ONEEXTRON* e = Unit(unit);
    return e ? e->typeId.load() : 0;
}
const char* GetSwitcherModelName(short unit) {
    ONEEXTRON* e = Unit(unit);
    if (e == nullptr) return "";
    // A type id in no row keeps the model it had: the table's first row until one is applied.
    for (const SWITCHER_MODEL& m : SwitcherModels())
        if (m.typeId == e->typeId.load()) return m.name;
    return e->name;
}
// The 0 for a bad unit or destination cannot be told from a destination that has no source yet.
int16_t GetWantedSource(short unit, int destination) {
    ONEEXTRON* e = Unit(unit);
    if (e == nullptr || destination < 0 || destination >= kSwitcherDestinations) return 0;
    return e->wanted[static_cast<size_t>(destination)].load();
}

// Data1 is the destination from 0 and Data2 the source from 1. The source is stored without a
// range check, because ExtronDataOut skips sources the model does not have.
short ExtronControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr || cue->Command != 1) return 1;
    ONEEXTRON* e = Unit(cue->DeviceID);
    if (e == nullptr || cue->Data1 < 0 || cue->Data1 >= kSwitcherDestinations) return 1;
    e->wanted[static_cast<size_t>(cue->Data1)].store(cue->Data2);
    return 1;
}

// Several choices made before the next sending pass collapse into the last one, as only the stored
// value is compared.
void SetExtronDestinationSource(short unit, int destination, int16_t source) {
    ONEEXTRON* e = Unit(unit);
    if (e == nullptr || destination < 0 || destination >= kSwitcherDestinations) return;
    e->wanted[static_cast<size_t>(destination)].store(source);
}

short ExtronRealTimeProcess() {
    if (++DumpDiv < 5) return 0;
    DumpDiv = 0;
    for (short u = 0; u < gNumExtron.load(); ++u) ExtronDataOut(u, 1, 0);
    return 0;
}

// Collects the changed crosspoints of one unit into a single write. A protocol outside the
// supported ones returns before anything is marked as sent, so those changes stay pending until a
// supported type is set.
short ExtronDataOut(short unit, short mode, short) {
    ONEEXTRON* e = Unit(unit);
    if (e == nullptr || mode != 1) return 1;
    const int16_t protocol = e->protocol.load();
    if (protocol < 1 || protocol > 7 || protocol == 6) return 1;
    const int16_t destinations = std::min<int16_t>(e->destinations.load(), kSwitcherDestinations);
    const int16_t sources = e->sources.load();
    std::string text;
    for (int i = 0; i < destinations; ++i) {
        const int16_t wanted = e->wanted[static_cast<size_t>(i)].load();
        if (wanted == e->sent[static_cast<size_t>(i)].load()) continue;
        // Marked before the range check, so a source out of range is dealt with once and not on
        // every pass. After 3, then 0, then 3 again, the 0 sends nothing but the second 3 is sent
        // anew.
        e->sent[static_cast<size_t>(i)].store(wanted);
        if (wanted >= 1 && wanted <= sources) text += SwitcherCrosspoint(protocol, wanted, i + 1);
    }
    if (!text.empty()) GeneralSerialDataOut(text.data(), static_cast<short>(text.size()), &e->outputPort);
    return 1;
}

// The buffer must hold 64 bytes. Data1 is shown one higher and Data2 as it is, so 0 and 5 read
// "Dest 1 Source 5". For other commands the text is left as it was.
char* ExtronCommandString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr || cue == nullptr || cue->Command != 1) return text;
    std::snprintf(text, 64, "Dest %d Source %d", cue->Data1 + 1, cue->Data2);
    return text;
}

char* ExtronDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return nullptr;
    std::snprintf(text, 64, "Video Switcher %d", (cue ? cue->DeviceID : 0) + 1);
    return text;
}

// Kinds 1 and 7 choose the unit, 2 and 8 the routing. Menu answers count from 1, and 0 or less
// leaves the cue's value alone. The routing branch returns 1 even when both menus were dismissed.
short ExtronEditType(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (kind == 1 || kind == 7) {
        const short chosen = PopUpChoice(NumberedItems("Switcher", gNumExtron.load()), static_cast<short>(cue->DeviceID + 1), rect);
        if (chosen <= 0) return 0;
        cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 1;
    }
    if ((kind == 2 || kind == 8) && cue->Command == 1) {
        // The destination, then the source among the unit's sources.
        const short dest = PopUpChoice(NumberedItems("Dest", kSwitcherDestinations), static_cast<short>(cue->Data1 + 1), rect);
        if (dest > 0) cue->Data1 = static_cast<int16_t>(dest - 1);
        ONEEXTRON* e = Unit(cue->DeviceID);
        // The first menu offers all 16 destinations whatever the model, so the source is asked for
        // only when the unit has the chosen one.
        if (e != nullptr && cue->Data1 < e->destinations.load()) {
            const short source = PopUpChoice(NumberedItems("Source", e->sources.load()), cue->Data2, rect);
            if (source > 0) cue->Data2 = source;
        }
        return 1;
    }
    return 0;
}

short ExtronMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        case kDeviceMsgShutDown: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return AVPanelRowHeight(kExtronPanelDialog);
        default: return 0;
    }
}

// Type id 0 is set before SetupSwitcherType, which brings the counts, protocol and name back to
// the first table row.
void ResetExtronForTests() {
    gNumExtron.store(0);
    numExtron = 0;
    DumpDiv = 0;
    for (ONEEXTRON& e : TheExtrons()) {
        e.outputPort = SERIALDEVICE{};
        e.inputPort = SERIALDEVICE{};
        for (auto& s : e.sent) s.store(0);
        for (auto& s : e.wanted) s.store(0);
        e.typeId.store(0);
        SetupSwitcherType(e);
    }
}

}  // namespace orv
