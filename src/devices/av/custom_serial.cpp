#include "devices/av/custom_serial.h"
#include "devices/av/legacy_port_image.h"
#include "devices/av/cue_cells.h"
#include "devices/av/gen_serial_panel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "control/dmx_registry.h"
#include "core/lists.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "core/xmldoc.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/input.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/net/libcurl_queue.h"
#include "devices/framework/services.h"
#include "devices/framework/settings.h"
#include "sequencer/queues.h"
#include "sequencer/showfile.h"

namespace orv {

namespace {

// The output port's settings code is also the type of the older port record, so changing one must
// not silently change the other.
constexpr long kOutputPortCode = SettingsType("GenS");
constexpr long kInputPortCode = SettingsType("Geni");
constexpr long kLegacyPortsType = SettingsType("GenS");
constexpr long kLegacyPresetType = SettingsType("GnSP");
// An old port record holds the input port's image first and the output port's image at
// kLegacyPortImageSize.
constexpr size_t kLegacyPortsSize = 696;
// 528 bytes are two 8-byte option blocks, a 256-byte name and a 256-byte string (8 + 8 + 256 +
// 256).
constexpr size_t kLegacyPresetSize = 528;

// The ports and run-time state of one unit. Its name and presets live apart, in TheGenDeviceList,
// under a lock; the two atomics here are read and written without one.
struct ONEGENSERIAL {
    SERIALDEVICE inputPort{};
    SERIALDEVICE outputPort{};
    std::atomic<int16_t> lastDMXPreset{0};
    std::atomic<bool> redraw{false};
};

// The array is built at the first call and never moves, so port pointers handed out by the getters
// stay valid while the program runs.
std::array<ONEGENSERIAL, kMaxGenSerial>& Units() {
    static std::array<ONEGENSERIAL, kMaxGenSerial> units;
    return units;
}
// Zero until InitGenSerialDevice runs, and until then Unit() and PresetLocked() refuse each index.
std::atomic<short> numGenSerial{0};
int16_t gDMXUnitCount = 0;  // the DMX registry reads the count through a pointer

// The device list and its preset texts: edited on the main thread, read by every sender.
std::mutex gListMutex;
std::vector<GEN_DEVICE> TheGenDeviceList;

// One send's slices go out together.
std::mutex gSendMutex;

// The range check for units: null means no such unit, and callers test for it before touching a
// port. The count, not the array size, sets the limit, since the array has room for kMaxGenSerial.
ONEGENSERIAL* Unit(short unit) {
    if (unit < 0 || unit >= numGenSerial.load()) return nullptr;
    return &Units()[static_cast<size_t>(unit)];
}

// Maps '0'..'9', 'A'..'F' and 'a'..'f' to 0..15, so 'b' gives 11. Other characters map to 0, which
// means the table alone cannot tell a '0' from a character that is no hex digit.
std::array<uint8_t, 256> MakeAsciiToHexLookup() {
    std::array<uint8_t, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 10);
    return t;
}
const std::array<uint8_t, 256> AsciiToHexLookup = MakeAsciiToHexLookup();

// Null and empty text both become "no text". Stored names and strings pass through here, so
// SerialPresetOut can take a missing optional as "nothing to send".
std::optional<std::string> Text(const char* s) {
    if (s == nullptr || s[0] == 0) return std::nullopt;
    return std::string(s);
}

// Gives each unit a list entry and each entry at least kGenSerialPresets presets, adding "Device
// 3" and the like where entries are missing. It only grows the list, so loaded devices beyond the
// unit count are kept. The caller holds gListMutex.
void BindLocked() {
    const short units = numGenSerial.load();
    while (TheGenDeviceList.size() < static_cast<size_t>(units)) {
        GEN_DEVICE d;
        d.name = "Device " + std::to_string(TheGenDeviceList.size() + 1);
        TheGenDeviceList.push_back(std::move(d));
    }
    for (GEN_DEVICE& d : TheGenDeviceList)
        if (d.presets.size() < kGenSerialPresets) d.presets.resize(kGenSerialPresets);
}

// Call with gListMutex held, and drop the pointer before releasing it: growing or replacing the
// list moves the presets. `preset` counts from 0. The list size is checked as well as the unit
// count, as the list can be shorter while a load is under way.
GEN_PRESET* PresetLocked(short unit, int preset) {
    if (unit < 0 || unit >= numGenSerial.load() || preset < 0 || preset >= kGenSerialPresets) return nullptr;
    if (static_cast<size_t>(unit) >= TheGenDeviceList.size()) return nullptr;
    GEN_DEVICE& d = TheGenDeviceList[static_cast<size_t>(unit)];
    if (d.presets.size() <= static_cast<size_t>(preset)) return nullptr;
    return &d.presets[static_cast<size_t>(preset)];
}

// ---- Settings ------------------------------------------------------------------------------

// The whole stored text of a two-index key of the main settings, whatever its length (the
// store's own text reads cut a text at their buffer, or refuse one of 64 KB or more).
bool StoredText(const char* key, int32_t i, int32_t j, std::string* out) {
    std::string full;
    APP_PREFS_FILES* row = FindPrefsFilesFromID(kPrefsSettings);
    if (row == nullptr || !FormatPrefsKey(full, key, 2, i, j)) return false;
    // The row's lock covers the lookup and the copy, so the entry cannot change under a reader
    // that respects the lock.
    std::lock_guard<std::recursive_mutex> hold(row->lock);
    if (!row->dictionary) return false;
    const auto found = row->dictionary->find(full);
    // A value of another kind counts as not stored, which lets LoadSettings fall back to the old
    // record.
    if (found == row->dictionary->end() || !found->second.is(platform::plist::Kind::String)) return false;
    *out = found->second.text();
    return true;
}

void LoadSettings() {
    const short units = numGenSerial.load();
    for (short u = 0; u < units; ++u) {
        ONEGENSERIAL& g = Units()[static_cast<size_t>(u)];
        // The output port decides where both ports come from: if it is found under its XML code,
        // the input port is read the same way, and the old combined record is looked for only
        // otherwise.
        if (GetSerialPortFromXML(kOutputPortCode, u, &g.outputPort)) {
            GetSerialPortFromXML(kInputPortCode, u, &g.inputPort);
            CheckForCTBDeviceName(&g.outputPort, &g.inputPort);
        } else if (SettingsBlock block = LoadSettingsResource(kLegacyPortsType, static_cast<short>(2000 + u))) {
            // The size must match exactly before the two images are read at their fixed offsets;
            // another size is logged and both ports keep what they had.
            if (block->size() == kLegacyPortsSize) {
                SerialPortFromLegacyImage(block->data(), &g.inputPort);
                SerialPortFromLegacyImage(block->data() + kLegacyPortImageSize, &g.outputPort);
                CheckForCTBDeviceName(&g.outputPort, &g.inputPort);
            } else {
                printToLog(kLogWrite, kLogStartup, 0, 0,
                           "Custom Serial %d: stored port record of %zu bytes ignored (expected %zu)\n", u + 1,
                           block->size(), kLegacyPortsSize);
            }
        }
        // Each preset is gathered into locals first and put in the list in one step at the end.
        for (int p = 0; p < kGenSerialPresets; ++p) {
            std::optional<std::string> name, string;
            // The texts are read whole: one cut to a read buffer (or refused as too long for it)
            // would be saved back cut or empty at the next save, and the preset lost.
            std::string stored;
            const bool haveName = StoredText("GenSerial/name", u, p, &stored);
            if (haveName) name = Text(stored.c_str());
            const bool haveString = StoredText("GenSerial/string", u, p, &stored);
            if (haveString) string = Text(stored.c_str());
            std::optional<GEN_PRESET> legacy;
            // A stored string, even an empty one, rules out the old record, so a preset that was
            // cleared is not refilled from it. Record numbers are 2000 + unit * 100 + preset, both
            // from 0: unit 1, preset 3 is 2103.
            if (!haveString) {
                SettingsBlock block = LoadSettingsResource(kLegacyPresetType, static_cast<short>(2000 + u * 100 + p));
                if (block && block->size() == kLegacyPresetSize) {
                    const uint8_t* b = block->data();
                    GEN_PRESET l;
                    l.x = GetPresetVar(b);
                    l.y = GetPresetVar(b + 8);
                    // A 256-byte field may be full to its last byte with no terminator, so the
                    // length is bounded before the text is copied.
                    l.name = Text(std::string(reinterpret_cast<const char*>(b + 16), strnlen(reinterpret_cast<const char*>(b + 16), 256)).c_str());
                    l.string = Text(std::string(reinterpret_cast<const char*>(b + 272), strnlen(reinterpret_cast<const char*>(b + 272), 256)).c_str());
                    legacy = l;
                } else if (block) {
                    printToLog(kLogWrite, kLogStartup, 0, 0,
                               "Custom Serial %d preset %d: stored record of %zu bytes ignored (expected %zu)\n",
                               u + 1, p + 1, block->size(), kLegacyPresetSize);
                }
            }
            // Taken after the settings reads, so the settings row's lock and the list's lock are
            // not held together here.
            std::lock_guard lock(gListMutex);
            GEN_PRESET* preset = PresetLocked(u, p);
            if (preset == nullptr) continue;
            if (haveName) preset->name = name;
            if (haveString) preset->string = string;
            // The old record replaces the whole preset, including a name that was found under the
            // newer key.
            if (legacy) {
                preset->x = legacy->x;
                preset->y = legacy->y;
                preset->name = legacy->name;
                preset->string = legacy->string;
            }
        }
    }
}

// Writes ports, names and strings of the active units. LoadSettings reads them back under the same
// keys and 0-based indexes, so the two must change together.
void SaveSettings() {
    const short units = numGenSerial.load();
    for (short u = 0; u < units; ++u) {
        ONEGENSERIAL& g = Units()[static_cast<size_t>(u)];
        SaveSerialPortToXML(kOutputPortCode, u, &g.outputPort);
        SaveSerialPortToXML(kInputPortCode, u, &g.inputPort);
        for (int p = 0; p < kGenSerialPresets; ++p) {
            std::string name, string;
            {
                // The texts are copied out under the lock and saved without it, so senders do not
                // wait for the settings store. A missing text is passed on as an empty one, which
                // Text() turns back into a missing one at load.
                std::lock_guard lock(gListMutex);
                if (GEN_PRESET* preset = PresetLocked(u, p)) {
                    name = preset->name.value_or("");
                    string = preset->string.value_or("");
                }
            }
            SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, "GenSerial/name", u, p, name.c_str());
            SaveCStringWith2DKeyIndexPreferences(kPrefsSettings, "GenSerial/string", u, p, string.c_str());
        }
    }
}

// ---- XML configuration ---------------------------------------------------------------------

void WriteXMLConfiguration(APP_PREFS_FILES* row) {
    // Without an open stream there is nothing to write to, and the call does nothing.
    std::FILE* f = row ? row->writeStream : nullptr;
    if (f == nullptr) return;
    const int mode = row->escapeMode;
    std::vector<char> escaped(kXmlEscapeBufferSize);
    std::fputs("\n<customserial version=\"0.1\">\n", f);
    for (short u = 0; u < numGenSerial.load(); ++u) {
        // Works on a copy of the device, so the list is not locked while the file is written.
        std::optional<GEN_DEVICE> d = FindThisDeviceFromIndex(u);
        if (!d) continue;
        char port[256];
        GetXMLNameFromSerialPort(port, &Units()[static_cast<size_t>(u)].outputPort);
        // Copied into a string of its own because the name is escaped into the same buffer before
        // the line is printed; a bare pointer would show the name twice.
        std::string portText = EscapeXMLStringOutput(escaped.data(), port, mode);
        std::fprintf(f, "\t<device index=\"%d\" port=\"%s\" name=\"%s\">\n", u + 1, portText.c_str(),
                     EscapeXMLStringOutput(escaped.data(), d->name.value_or("").c_str(), mode));
        for (int p = 0; p < kGenSerialPresets && p < static_cast<int>(d->presets.size()); ++p) {
            const GEN_PRESET& preset = d->presets[static_cast<size_t>(p)];
            // A text too long for the document is left out (escaping it gives nothing): applying
            // the document then keeps the stored text instead of taking an empty one.
            const std::string name = preset.name.value_or("");
            const std::string nameText = EscapeXMLStringOutput(escaped.data(), name.c_str(), mode);
            if (name.empty() || !nameText.empty())
                std::fprintf(f, "\t\t<preset index=\"%d\" name=\"%s\">", p + 1, nameText.c_str());
            else
                std::fprintf(f, "\t\t<preset index=\"%d\">", p + 1);
            // A password inside an address is shown as stars; applying the page keeps the stored one.
            const std::string string = MaskURLPassword(preset.string.value_or(""));
            const char* stringText = EscapeXMLStringOutput(escaped.data(), string.c_str(), mode);
            if (string.empty() || stringText[0] != 0) std::fprintf(f, "<string>%s</string>", stringText);
            std::fputs("</preset>\n", f);
        }
        std::fputs("\t</device>\n", f);
    }
    std::fputs("</customserial>\n", f);
}

void ApplyXMLConfiguration(APP_PREFS_FILES* row) {
    // Lookups with 11 carry no buffer and only ask whether the element is there; those with 2
    // bring back a value. Without a customserial section nothing is changed.
    if (row == nullptr || !FindXMLParamVA_ARG(row, {{"prefs", 0}, {"customserial", 0}}, 11)) return;
    std::vector<char> text(kXmlMaxValueLength + 2);
    for (short u = 0; u < numGenSerial.load(); ++u) {
        // The document counts devices and presets from 1, as WriteXMLConfiguration writes them,
        // while the code counts from 0.
        const int32_t index = u + 1;
        ONEGENSERIAL& g = Units()[static_cast<size_t>(u)];
        if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", index)}, 11)) {
            // The buffer is shared by the lookups below, so it is emptied before each one to keep
            // an earlier value from being taken for this one.
            text[0] = 0;
            if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", index), {"name", 0}},
                                   2, XmlOutBuffer(text.data(), text.size())))
                SetGenSerialDeviceName(u, text.data());
            text[0] = 0;
            // An empty port is ignored and the present port stays, whereas an empty name attribute
            // clears the name.
            if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", index), {"port", 0}},
                                   2, XmlOutBuffer(text.data(), text.size())) &&
                text[0] != 0) {
                GetSerialPortFromXMLName(&g.outputPort, text.data());
                CheckForCTBDeviceName(&g.outputPort, &g.inputPort);
            }
            for (int p = 0; p < kGenSerialPresets; ++p) {
                const int32_t pi = p + 1;
                if (!FindXMLParamVA_ARG(row, {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", index),
                                              XmlByAttribute("preset", pi)},
                                        11))
                    continue;
                // The optionals keep "absent" apart from "empty": an absent attribute or element
                // leaves the stored text alone, an empty one clears it.
                std::optional<std::string> name, string;
                text[0] = 0;
                if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", index),
                                             XmlByAttribute("preset", pi), {"name", 0}},
                                       2, XmlOutBuffer(text.data(), text.size())))
                    name = std::string(text.data());
                text[0] = 0;
                if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"customserial", 0}, XmlByAttribute("device", index),
                                             XmlByAttribute("preset", pi), {"string", 0}},
                                       2, XmlOutBuffer(text.data(), text.size())))
                    string = std::string(text.data());
                std::lock_guard lock(gListMutex);
                GEN_PRESET* preset = PresetLocked(u, p);
                if (preset == nullptr) continue;
                if (name) preset->name = Text(name->c_str());
                if (string) {
                    // The old string has to be read before it is overwritten, since a password
                    // shown as stars is put back from it.
                    const std::string kept = RestoreURLPassword(*string, preset->string.value_or(""));
                    preset->string = Text(kept.c_str());
                }
            }
        }
        // Tells the panel that its texts may have changed; GetGenSerialRedrawFlag picks it up.
        g.redraw.store(true);
    }
}

// ---- Web panel -------------------------------------------------------------------------------

void WriteWebPanel(short u, std::FILE* f) {
    // A copy again: the page is built without holding the list.
    std::optional<GEN_DEVICE> d = FindThisDeviceFromIndex(u);
    if (!d || f == nullptr) return;
    auto& insert = DeviceWebPanels().InsertHTMLDeviceCommandButton;
    // The names are the user's texts: written into the page as text, never as markup.
    std::vector<char> escaped(kXmlEscapeBufferSize);
    char label[512];
    std::snprintf(label, sizeof label, "%d - %s", u + 1, EscapeXMLStringOutput(escaped.data(), d->name.value_or("").c_str(), 0));
    // The heading and the port text are sent with command 0, which SerialPresetOut drops because
    // its index would be -2.
    insert(f, label, kGenSerialDevice, u, 0, 0, 0, 5);
    char port[256];
    GetSerialDeviceText(&Units()[static_cast<size_t>(u)].outputPort, port);
    insert(f, EscapeXMLStringOutput(escaped.data(), port, 0), kGenSerialDevice, u, 0, 0, 0, 8);
    std::fputs("<p></p>\n", f);
    for (int p = 0; p < kGenSerialPresets; ++p) {
        std::string name = static_cast<size_t>(p) < d->presets.size()
                               ? d->presets[static_cast<size_t>(p)].name.value_or("")
                               : std::string();
        // Cut before escaping, so that no escape is cut in half.
        name = name.substr(0, 25);
        std::snprintf(label, sizeof label, "<b>%d</b> %s", p + 1, EscapeXMLStringOutput(escaped.data(), name.c_str(), 0));
        // `p` counts from 0, so the first button carries command 2, the number SerialPresetOut
        // turns back into index 0.
        insert(f, label, kGenSerialDevice, u, p + 2, 0, 0, 3);
    }
}

// ---- Sending ---------------------------------------------------------------------------------

// The render task's DMX sends, the tick's cues and the main thread's fader all come here.
void SendBytes(const uint8_t* bytes, size_t count, SERIALDEVICE* port) {
    // Held for all slices of one string, so bytes of two presets fired at once on different
    // threads cannot mix inside a message.
    std::lock_guard lock(gSendMutex);
    for (size_t at = 0; at < count; at += kMaxPacketData) {
        // The last slice is whatever remains; a count of 0 skips the loop and sends nothing.
        const size_t n = std::min<size_t>(kMaxPacketData, count - at);
        GeneralSerialDataOut(bytes + at, static_cast<short>(n), port);
    }
}

// ---- DMX personality -------------------------------------------------------------------------

ONEDMXINPUT_CHANNEL_DEF theGenSerialTriggerChannels[] = {{1, 0, 255, 0, "Preset", 0, 0, nullptr, 0, 0}};
// The trigger takes a single channel, whose level picks the preset in GenSerialDMXInputCommand.
const DMXINPUT_DEFS kGenSerialTriggerPersonality{kGenSerialDMXInputKey, "Custom Serial Trigger",
                                                theGenSerialTriggerChannels, 1, "serialdevice/custom"};

// `offset` is the place of the trigger channel within the 512 levels of `data`, so 511 is the last
// one accepted. The result says whether a preset was fired.
uint8_t GenSerialDMXCallback(const DMXINPUT_DEFS*, int16_t unit, int16_t offset, const uint8_t* data) {
    if (data == nullptr || offset < 0 || offset >= 512) return 0;
    return GenSerialDMXInputCommand(unit, data[offset]);
}

// ---- Serial input queue ----------------------------------------------------------------------

std::mutex gSerialInMutex;
// Set by InitSerialInBuffers; until then NextSerialInputCue hands out nothing.
bool gSerialInMade = false;
std::deque<MIDICOMMAND> SerialInBuffer;

// ---- Examples ----------------------------------------------------------------------------------

std::vector<GEN_PRESET_EXAMPLE> MakeExamples() {
    // Builds the table behind the example menu. `head` adds a row without a string, which serves
    // as a heading and cannot be chosen; `row` adds a name and its preset text. Strings use the
    // notation of CompilePresetString or are plain addresses.
    std::vector<GEN_PRESET_EXAMPLE> t;
    auto head = [&](const char* n) { t.push_back({n, std::nullopt}); };
    auto row = [&](std::string n, std::string s) { t.push_back({std::move(n), std::move(s)}); };
    head("Extron In to Out");
    // For i = 1 the text is [1b]"Q1*1!"[0d], which compiles to seven bytes: 1B, the five
    // characters Q1*1! and 0D.
    for (int i = 1; i <= 8; ++i)
        row("Extron " + std::to_string(i) + " to 1", "[1b]\"Q" + std::to_string(i) + "*1!\"[0d]");
    for (int o = 1; o <= 8; ++o)
        row("Extron 1 to " + std::to_string(o), "[1b]\"Q1*" + std::to_string(o) + "!\"[0d]");
    head("NEC projector");
    // In these six rows the last byte is the sum of the bytes before it: 02 + 16 = 18 in the
    // first, 02 + 10 = 12 in the mute row. Edit one byte and the last has to follow.
    row("Close shutter", "[021600000018]");
    row("Open Shutter", "[021700000019]");
    row("Power On", "[020000000002]");
    row("Power off", "[020100000003]");
    row("Picture mute on", "[021000000012]");
    row("Picture mute off", "[021100000013]");
    head("Leitch switcher");
    row("Source 1 to Dest 2", "\"s1;d2\"[0d]");
    row("Source 1 to Dest 3", "\"s1;d3\"[0d]");
    row("Source 2 to Dest 2", "\"s2;d2\"[0d]");
    row("Source 2 to Dest 4", "\"s2;d4\"[0d]");
    row("Source 1 to Destination 2, Destination 3, Destination 4", "\"s1;d2,d3,d4\"[0d]");
    row("Source 2 to Destination 4, Destination 5, Destination 6", "\"s2;d4,d5,d6\"[0d]");
    head("Procon Matrix");
    row("Connect Output 1 to Input 2", "[EE0102]");
    row("Connect Output 2 to Input 2", "[EE0202]");
    row("Connect Output 3 to Input 2", "[EE0302]");
    row("Connect Output 4 to Input 4", "[EE0404]");
    row("Connect Output 1 to Input 4", "[EE0104]");
    row("Connect Output 1 to Blank", "[EE0100]");
    row("Connect Output 2 to Blank", "[EE0200]");
    row("Connect Output 4 to Blank", "[EE0400]");
    head("Panasonic PT projectors");
    // Turns text into hex digits for use inside brackets, so the quotes and brackets of the
    // notation play no part. The loop variable is unsigned so that a byte above 7F still prints as
    // two digits.
    auto hex = [](const std::string& s) {
        std::string out;
        char b[3];
        for (unsigned char c : s) {
            std::snprintf(b, sizeof b, "%02X", c);
            out += b;
        }
        return out;
    };
    const char* ptNames[] = {"Lamp ON proj ", "Lamp OFF proj ", "Shutter Open proj ", "Shutter Close proj "};
    const char* ptCommands[] = {"PON", "POF", "OSH:0", "OSH:1"};
    // Four commands for projectors 1 to 4 make 16 rows. For PON and projector 1 the text AD01;PON
    // becomes [02414430313B504F4E03]: 02 in front, 03 behind.
    for (int c = 0; c < 4; ++c)
        for (int p = 1; p <= 4; ++p)
            row(ptNames[c] + std::to_string(p),
                "[02" + hex("AD0" + std::to_string(p) + ";" + ptCommands[c]) + "03]");
    head("BARCO ELM etc..");
    // Frames a command between FE and FF with a sum byte before the end. Projector 1 with 22 and
    // 42 gives 01 + 22 + 42 = 65, so the string is [FE0122420065FF]; the extra 00 of the shutter
    // form adds nothing to the sum.
    auto barco = [&](int p, int c1, int c2, bool shutter) {
        char s[40];
        const int sum = (p + c1 + c2) & 0xFF;
        if (shutter) std::snprintf(s, sizeof s, "[FE%02X%02X%02X00%02XFF]", p, c1, c2, sum);
        else std::snprintf(s, sizeof s, "[FE%02X%02X%02X%02XFF]", p, c1, c2, sum);
        return std::string(s);
    };
    for (int p = 1; p <= 4; ++p) row("Shutter Open proj " + std::to_string(p), barco(p, 0x22, 0x42, true));
    for (int p = 1; p <= 4; ++p) row("Shutter Close proj " + std::to_string(p), barco(p, 0x23, 0x42, true));
    for (int p = 1; p <= 4; ++p)
        row("IR Standby " + std::to_string(p) + "- Douse AND strike lamp - caution", barco(p, 0x30, 0x0E, false));
    head("Folsom Barco Image Pro input Select");
    const char* inputs[] = {"Input 1", "Input 2", "Input 3", "Input 4 - SDI", "Input 5 - BLACK"};
    for (int i = 1; i <= 5; ++i) row(inputs[i - 1], "\"RTE " + std::to_string(i) + "\"[0d]");
    head("Folsom Barco Matrix Pro switch");
    for (int o = 1; o <= 8; ++o)
        row("Input 1 - output " + std::to_string(o), "\"RTEMP " + std::to_string(o) + " 1\"[0d]");
    row("Test Pattern 1", "\"TPAT 1\"[0d]");
    row("Test Pattern 2", "\"TPAT 2\"[0d]");
    row("Take - switch now", "\"TAKE 1\"[0d]");
    head("Barco Encore");
    for (int i = 1; i <= 3; ++i) row("Preset " + std::to_string(i), "\"preset A " + std::to_string(i) + "\"[0d]");
    head("midi notes");
    // Two MIDI messages in one string: 90 30 40 switches note 48 (hex 30) on, 80 30 00 switches it
    // off.
    row("midi note 48 on off", "[903040803000]");
    head("http commands");
    const std::string self = "http://127.0.0.1:8080";
    row("Layer 1 intensity 50%", self + "/setparam/?Layer/Int/1=0.5");
    row("Run preset 50", self + "/commands/?RunPreset=50");
    row("Video input on", self + "/commands/?videoinputon=1");
    row("Video input off", self + "/commands/?videoinputoff=1");
    row("Quick scan files", self + "/commands/?QuickScanFiles=1");
    row("Quick scan files all machines", self + "/commands/?QuickScanFiles=1&machines=all");
    head("Panasonic projector http control");
    // The projector's password is a setting of the fixed settings, not a text of the program.
    char password[256] = {};
    GetCStringPreferences(kPrefsFixedSettings, "customserial/projectorPassword", password, sizeof password);
    char user[256] = "user1";
    GetCStringPreferences(kPrefsFixedSettings, "customserial/projectorUser", user, sizeof user);
    // The colon is left out together with an empty password, so the address then holds the user
    // name alone.
    const std::string credentials = password[0] ? std::string(user) + ":" + password : std::string(user);
    const char* keys[] = {"pow_on", "pow_off", "shutter_on", "shutter_off"};
    const char* names[] = {"lamp on", "lamp off", "shutter on", "shutter off"};
    for (int i = 0; i < 4; ++i)
        row(names[i], "http://" + credentials + "@projaddress/cgi-bin/proj_ctl.cgi?key=" + keys[i] + "&lang=e&osd=on");
    return t;
}

}  // namespace

// ---- Records ----------------------------------------------------------------------------------

void PutPresetVar(const GEN_PRESET_VAR& v, uint8_t* out) {
    // Writes one option block of 8 bytes: flags at 0, zeros at 1 to 3, low at 4 and high at 6, low
    // byte first. A low of -2 is stored as FE FF. Both the list lines and the old preset records
    // rely on this layout.
    out[0] = v.flags;
    out[1] = out[2] = out[3] = 0;
    PutLE16(out + 4, static_cast<uint16_t>(v.low));
    PutLE16(out + 6, static_cast<uint16_t>(v.high));
}
// The reverse of PutPresetVar. Bytes 1 to 3 are skipped, and the casts to int16_t bring negative
// values back.
GEN_PRESET_VAR GetPresetVar(const uint8_t* in) {
    GEN_PRESET_VAR v;
    v.flags = in[0];
    v.low = static_cast<int16_t>(GetLE16(in + 4));
    v.high = static_cast<int16_t>(GetLE16(in + 6));
    return v;
}

// ---- The preset language ----------------------------------------------------------------------

size_t CompilePresetString(const char* s, int16_t data1, int16_t data2, const char* cueText,
                           const GEN_PRESET_VAR& x, const GEN_PRESET_VAR& y, uint8_t* out) {
    // `out` must have room for kPresetCompileBufferSize bytes. The result is the number of bytes
    // written, 0 for a null string or for one with neither quotes nor brackets.
    if (s == nullptr || out == nullptr) return 0;
    // Outside: characters are dropped. Literal: between quotes, sent as they are. HexHigh and
    // HexLow: inside brackets, waiting for the first or second digit of a byte.
    enum { Outside, HexHigh, HexLow, Literal } state = Outside;
    size_t n = 0;
    uint8_t pending = 0;
    auto put = [&](uint8_t b) {
        // Bytes beyond the buffer are dropped and parsing goes on, so `n` cannot pass the limit.
        if (n < kPresetCompileBufferSize) out[n++] = b;
    };
    auto putText = [&]() {
        if (cueText == nullptr) return;
        // The cue text goes in byte by byte and is not parsed, so quotes or brackets in it have no
        // special meaning.
        for (const char* t = cueText; *t && n < kPresetCompileBufferSize; ++t) put(static_cast<uint8_t>(*t));
    };
    for (const char* p = s; *p; ++p) {
        const char c = *p;
        // Quotes and brackets are tested before the state, so they act even inside a literal and
        // cannot be sent from one. They have to be written in hex: [22], [5b] and [5d].
        if (c == '"') {
            state = state == Literal ? Outside : Literal;
            continue;
        }
        if (c == '[') {
            // Starts at a first digit whatever came before, so a half-finished byte is forgotten.
            state = HexHigh;
            continue;
        }
        if (c == ']') {
            // A single digit left over at the bracket is dropped: [1b2] yields the one byte 1B.
            state = Outside;
            continue;
        }
        const uint8_t nib = AsciiToHexLookup[static_cast<uint8_t>(c)];
        switch (state) {
            // Characters between the pieces are ignored, so blanks may separate them: "A" [0d] is
            // the same as "A"[0d].
            case Outside: break;
            case Literal: put(static_cast<uint8_t>(c)); break;
            case HexHigh:
                // N, S, X and Y are not hex digits, so they can stand among digits. N is a zero
                // digit here: [N5] gives 05.
                if (c == 'N' || c == 'n') {
                    pending = 0;
                    state = HexLow;
                } else if (c == 'S' || c == 's') {
                    // The state stays at the first digit, as the cue text is made of whole bytes.
                    putText();
                } else if (c == 'X' || c == 'x') {
                    // As a first character X is a whole byte, Data1 plus the preset's x.low,
                    // wrapped to 8 bits: 250 + 10 = 260 gives 04. Y does the same with Data2 and
                    // y.low.
                    put(static_cast<uint8_t>((data1 + x.low) & 0xFF));
                } else if (c == 'Y' || c == 'y') {
                    put(static_cast<uint8_t>((data2 + y.low) & 0xFF));
                } else {
                    pending = nib;
                    state = HexLow;
                }
                break;
            case HexLow:
                // N as the second digit is a zero: [5N] gives 50.
                if (c == 'N' || c == 'n') put(static_cast<uint8_t>(pending << 4));
                else if (c == 'S' || c == 's') putText();
                else if (c == 'X' || c == 'x') put(static_cast<uint8_t>((pending << 4) | data1));
                else if (c == 'Y' || c == 'y') put(static_cast<uint8_t>((pending << 4) | data2));
                else put(static_cast<uint8_t>((pending << 4) | nib));
                // The byte is complete, so the next character is a first digit again.
                state = HexHigh;
                break;
        }
    }
    return n;
}

// ---- Show-file lines of the device list ----------------------------------------------------------

// The device the parsed preset lines go to (an index into the list; -1 for none).
long gCurrentDevice = -1;

// "*" stands for a missing text in the lines.
const char* OrStar(const std::optional<std::string>& t) { return t && !t->empty() ? t->c_str() : "*"; }

// The fields of a line, split at commas and line ends (empty fields kept, as the lines write them).
std::vector<std::string> SplitLine(const char* text) {
    // Reads one line only: the loop stops at the first CR or LF, after adding the field in front
    // of it.
    std::vector<std::string> fields;
    std::string field;
    bool any = false;
    for (const char* p = text ? text : ""; *p != 0; ++p) {
        if (*p == ',' || *p == '\r' || *p == '\n') {
            fields.push_back(field);
            field.clear();
            any = false;
            if (*p != ',') break;
            continue;
        }
        field.push_back(*p);
        any = true;
    }
    // Text that ends without a line end adds its last field only if it holds characters:
    // "7,0,Lamp," gives three fields, while the same text with a line end gives four, the last one
    // empty.
    if (any) fields.push_back(field);
    return fields;
}

std::optional<std::string> TextField(const std::vector<std::string>& f, size_t i) {
    // A field that is missing, empty or begins with '*' reads as no text, the counterpart of
    // OrStar.
    if (i >= f.size() || f[i].empty() || f[i][0] == '*') return std::nullopt;
    return f[i];
}

// `text` must hold kListLineBufferSize characters. The order is name, string, flags, options,
// spare, and ParsePresetLine picks the fields by these positions.
void PresetLine(const GEN_PRESET& p, char* text) {
    uint8_t options[16];
    PutPresetVar(p.x, options);
    PutPresetVar(p.y, options + 8);
    char letters[33];
    for (int i = 0; i < 16; ++i) {
        // Each option byte becomes two letters from 'A' to 'P', high half first, so 1B is written
        // as BL. The letters contain no comma, which would split the field.
        letters[2 * i] = static_cast<char>('A' + (options[i] >> 4));
        letters[2 * i + 1] = static_cast<char>('A' + (options[i] & 0x0F));
    }
    letters[32] = 0;
    std::snprintf(text, kListLineBufferSize, "%s,%s,%d,%s,%s", OrStar(p.name), OrStar(p.string), p.flags, letters,
                  OrStar(p.spare));
}

GEN_PRESET ParsePresetLine(const char* text) {
    // Shorter lines are accepted: fields that are not there leave the preset's defaults, and
    // options not given are zero.
    const std::vector<std::string> f = SplitLine(text);
    GEN_PRESET p;
    p.name = TextField(f, 0);
    p.string = TextField(f, 1);
    if (f.size() > 2) p.flags = static_cast<uint16_t>(std::strtol(f[2].c_str(), nullptr, 10));
    uint8_t options[16] = {};
    if (f.size() > 3) {
        // Two letters 'A'..'P' per byte; reading stops at the first other letter.
        const std::string& l = f[3];
        // Takes letters in pairs for at most 16 bytes; a single letter at the end is ignored.
        for (size_t i = 0; i + 1 < l.size() && i / 2 < 16; i += 2) {
            const char hi = l[i], lo = l[i + 1];
            if (hi < 'A' || hi > 'P' || lo < 'A' || lo > 'P') break;
            options[i / 2] = static_cast<uint8_t>(((hi - 'A') << 4) | (lo - 'A'));
        }
    }
    p.x = GetPresetVar(options);
    p.y = GetPresetVar(options + 8);
    p.spare = TextField(f, 4);
    return p;
}

// Missing names compare as empty and so sort first. The comparison goes by bytes, which puts
// "Zoom" before "amp".
int CompareNames(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return std::strcmp(a ? a->c_str() : "", b ? b->c_str() : "");
}

// The devices themselves sit in TheGenDeviceList; the list framework reaches them through the
// GenDeviceDataToText callback named here.
LINKEDLIST TheGenDeviceListHeader{static_cast<int16_t>(kListSubLists | kListOwnerDecides), 0, nullptr, nullptr,
                                  &GenDeviceDataToText};

// ---- Start-up -----------------------------------------------------------------------------------

short MakeGenSerialControlWindow() {
    const short n = RegisterControlPanel(kGenSerialPanelKind, kMaxGenSerial,
                                         "Custom Serial# #RS232/RS422#For creating and sending custom serial strings "
                                         "to RS232/RS422 controllable devices",
                                         InitGenSerialDevice);
    // The registry is searched first, so calling this function again does not add a second DMX
    // entry for the same key and device.
    bool registered = false;
    for (const DMXINPUT_REGISTRY_ENTRY& e : GetDMXInputRegistry())
        registered = registered || (e.key == kGenSerialDMXInputKey && e.ownerDeviceType == kGenSerialDevice);
    if (!registered) {
        // Passes the address of the count, so the value InitGenSerialDevice sets there later
        // counts without registering anew.
        RegisterDMXInput(kGenSerialDMXInputKey, kGenSerialDevice, &gDMXUnitCount, GenSerialDMXCallback,
                         &kGenSerialTriggerPersonality, 1, 0);
    }
    return n;
}

void InitGenSerialDevice() {
    const short n = ControlPanelInstanceCount(kGenSerialPanelKind, kMaxGenSerial);
    // Stored before anything below runs, since BindLocked and the lookups take the number of units
    // from here.
    numGenSerial.store(n);
    gDMXUnitCount = n;
    // With no panels in use, neither the device nor its list is registered.
    if (n == 0) return;
    static bool listRegistered = false;
    if (!listRegistered) {
        // The list answers no section name, so a show file carries no custom serial devices.
        listRegistered = true;
        RegisterLoadSaveDataList(&TheGenDeviceListHeader);
    }
    for (short u = 0; u < n; ++u) {
        ONEGENSERIAL& g = Units()[static_cast<size_t>(u)];
        g.inputPort.DeviceType = 3;
        g.outputPort.DeviceType = 4;
    }
    CONTROL_DEVICE d{};
    d.ControlOut = GenSerialControlOut;
    d.CommandString = GenSerialCommandString;
    d.DeviceString = GenDeviceString;
    d.EditType = GenSerialEditType;
    d.SpecialData = GenSerialSpecialData;
    d.NewInputParse = GenNewSerialParse;
    d.DeviceMessages = GenSerialDeviceMessages;
    d.commandCount = 0;
    d.window = GenSerialWindowDef();  // one row per unit in the devices window
    RegisterDeviceWithUnits(kGenSerialDevice, &d, n);
    OpenGenSerialPanel();
    // Gives each unit its entry and presets now. LoadSettings skips a preset that has no place in
    // the list, so without this step stored texts would be lost on loading.
    TerminateDeviceListLoad();
    SetupLibCURLServer();  // the queued-HTTP worker of the "http://" presets (starts once)
}

short GetNumGenSerial() { return numGenSerial.load(); }
// The pointer leads into the fixed unit array; null for a unit out of range.
SERIALDEVICE* GetGenSerialOutputPort(short unit) {
    ONEGENSERIAL* g = Unit(unit);
    return g ? &g->outputPort : nullptr;
}
SERIALDEVICE* GetGenSerialInputPort(short unit) {
    ONEGENSERIAL* g = Unit(unit);
    return g ? &g->inputPort : nullptr;
}

// ---- The device list ------------------------------------------------------------------------------

std::optional<GEN_DEVICE> FindThisDeviceFromIndex(short unit) {
    // Returns a copy, so the caller can draw or write from it without the lock, and later edits do
    // not show in it.
    if (unit < 0 || unit >= numGenSerial.load()) return std::nullopt;
    std::lock_guard lock(gListMutex);
    if (static_cast<size_t>(unit) >= TheGenDeviceList.size()) return std::nullopt;
    return TheGenDeviceList[static_cast<size_t>(unit)];
}

bool SetGenSerialDeviceName(short unit, const char* name) {
    std::lock_guard lock(gListMutex);
    // The check is made under the lock because the list can be replaced on another thread between
    // a test and the write. A null or empty name clears the stored one.
    if (unit < 0 || unit >= numGenSerial.load() || static_cast<size_t>(unit) >= TheGenDeviceList.size()) return false;
    TheGenDeviceList[static_cast<size_t>(unit)].name = Text(name);
    return true;
}

// Replaces both texts, so a caller who wants to change one has to pass the other along. `preset`
// counts from 0, and false means nothing was changed.
bool SetGenSerialPreset(short unit, int preset, const char* name, const char* string) {
    std::lock_guard lock(gListMutex);
    GEN_PRESET* p = PresetLocked(unit, preset);
    if (p == nullptr) return false;
    p->name = Text(name);
    p->string = Text(string);
    return true;
}

// Sets the options and leaves the texts alone; SetGenSerialPreset does the opposite.
bool SetGenSerialPresetOptions(short unit, int preset, uint16_t flags, const GEN_PRESET_VAR& x,
                               const GEN_PRESET_VAR& y) {
    std::lock_guard lock(gListMutex);
    GEN_PRESET* p = PresetLocked(unit, preset);
    if (p == nullptr) return false;
    p->flags = flags;
    p->x = x;
    p->y = y;
    return true;
}

size_t GenDeviceListCount() {
    std::lock_guard lock(gListMutex);
    // Can be more than the number of units, as devices beyond it stay in the list.
    return TheGenDeviceList.size();
}

void ReplaceGenDeviceList(std::vector<GEN_DEVICE> devices) {
    {
        // The lock must end with this block: TerminateDeviceListLoad takes the same mutex, which
        // is not recursive, and would hang if it were still held.
        std::lock_guard lock(gListMutex);
        TheGenDeviceList = std::move(devices);
    }
    TerminateDeviceListLoad();
}

void TerminateDeviceListLoad() {
    std::lock_guard lock(gListMutex);
    // Called after a load or a replacement, either of which may leave too few devices or presets.
    BindLocked();
}

bool GetGenSerialRedrawFlag(short unit, bool clear) {
    ONEGENSERIAL* g = Unit(unit);
    if (g == nullptr) return false;
    // With `clear` the flag is read and reset in one atomic step, so a request set in between is
    // not lost.
    return clear ? g->redraw.exchange(false) : g->redraw.load();
}

// ---- Device operations ------------------------------------------------------------------------------

short GenSerialControlOut(THE_SEQ_CUE* cue) {
    // The result is 1 even when no preset was sent, so it does not tell whether bytes went out.
    if (cue != nullptr) SerialPresetOut(cue);
    return 1;
}

void SerialPresetOut(const THE_SEQ_CUE* cue) {
    if (cue == nullptr) return;
    const short unit = cue->DeviceID;
    // Command 2 is the first preset, index 0. Commands 0 and 1 give a negative index and are
    // dropped below.
    const int index = cue->Command - 2;
    ONEGENSERIAL* g = Unit(unit);
    if (g == nullptr || index < 0 || index >= kGenSerialPresets) return;
    std::string string;
    GEN_PRESET_VAR x, y;
    {
        // String and options are copied together, so they belong to the same state of the preset,
        // and compiling and sending run without the list's lock.
        std::lock_guard lock(gListMutex);
        GEN_PRESET* p = PresetLocked(unit, index);
        if (p == nullptr || !p->string) return;
        string = *p->string;
        x = p->x;
        y = p->y;
    }
    if (string.compare(0, 7, "http://") == 0) {
        // The address travels as written; the log shows it without user name and password.
        const std::string masked = MaskURLCredentials(string);
        printToLog(kLogWrite, kLogCommands, 0, 0, "Custom Serial %d (%d ) http %.1000s", unit + 1, index + 1,
                   masked.c_str());
        LibCURLQueueUpRequest(string.c_str());
        return;
    }
    printToLog(kLogWrite, kLogCommands, 0, 0, "Custom Serial %d -(%d ) string", unit + 1, index + 1);
    // As large as CompilePresetString requires, and on the heap to keep it off the calling
    // thread's stack.
    std::vector<uint8_t> buffer(kPresetCompileBufferSize);
    // The cue supplies the variable parts: Data1 for X, Data2 for Y and Macro2_s for S.
    const size_t n = CompilePresetString(string.c_str(), cue->Data1, cue->Data2, cue->Macro2_s, x, y, buffer.data());
    if (n > 0) SendBytes(buffer.data(), n, &g->outputPort);
}

char* GenSerialCommandString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return nullptr;
    if (cue == nullptr) {
        text[0] = 0;
        return text;
    }
    // Inside a cue-list row the four fields are drawn there.
    if (DrawGenSerialCommandCell(cue)) {
        // Null with an emptied buffer tells the caller that the cell was drawn already.
        text[0] = 0;
        return nullptr;
    }
    // Command counts from 2 and the shown number from 1, so command 4 reads "Preset 3". `text`
    // needs room for 64 characters.
    std::snprintf(text, 64, "Preset %d", cue->Command - 1);
    return text;
}

short GenSerialEditType(short kind, THE_SEQ_CUE* cue, void* rect) { return EditGenSerialCueCell(kind, cue, rect); }

char* GenDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return nullptr;
    if (DrawGenSerialDeviceCell(cue)) {
        text[0] = 0;
        return nullptr;
    }
    const int unit = cue ? cue->DeviceID : 0;
    std::snprintf(text, 64, "zCustom Serial %d", unit + 1);
    return text;
}

void* GenSerialSpecialData(short message, THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr) return nullptr;
    // The cue's special data is used as a C string that the cue owns. The reference lets the cases
    // below replace the cue's own pointer.
    char*& data = reinterpret_cast<char*&>(cue->SpecialCueData);
    switch (message) {
        // Hands out a duplicate, so the cue keeps its string.
        case 1: return data ? mystrdup(data) : nullptr;
        case 2:
            FreeString(data);
            // Cleared after freeing, so a second release does not free the same memory again.
            data = nullptr;
            return nullptr;
        case 3:
            // The old string is freed first, so `text` must not point to it. The pointer returned
            // is the cue's own string, not a duplicate for the caller to free.
            FreeString(data);
            data = mystrdup(text);
            return data;
        case 4: return data ? mystrdup(data) : nullptr;  // the caller frees the text it is given
        default: return nullptr;
    }
}

short GenNewSerialParse(PARSEMIDIIN* in) {
    if (in == nullptr) return 0;
    ONEGENSERIAL* g = Unit(in->unit);
    // Input from the unit's own port marks that port as active and nothing more; no cue is made,
    // and the result is 0 in each case.
    if (g != nullptr && ParseInputIsForThisDevice(in, &g->inputPort)) SetpDeviceActive(&g->inputPort);
    return 0;
}

short GenSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
        case kDeviceMsgLoadSettings: LoadSettings(); return 0;
        // Shutting down takes the same path as saving, so edits made since the last save are kept.
        case kDeviceMsgShutDown:
        case kDeviceMsgSaveSettings: SaveSettings(); return 0;
        case kDeviceMsgRowHeight: return GenSerialPanelHeight();
        case kDeviceMsgWebPanel:
            if (args) WriteWebPanel(args->unit, args->stream);
            return 0;
        case kDeviceMsgApplyConfig:
            if (args) ApplyXMLConfiguration(static_cast<APP_PREFS_FILES*>(args->context));
            return 0;
        case kDeviceMsgWriteConfig:
            if (args) WriteXMLConfiguration(static_cast<APP_PREFS_FILES*>(args->context));
            return 0;
        default: return 0;
    }
}

// ---- Panel and editor ----------------------------------------------------------------------------

THE_SEQ_CUE MakeGenSerialPresetCue(short unit, int preset) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kGenSerialDevice;
    cue.DeviceID = unit;
    cue.Command = static_cast<int16_t>(preset + 1);
    return cue;
}

short GenSerialPresetButtonClick(short unit, int preset, bool modifierHeld) {
    // The button number counts from 1, unlike the 0-based presets of the list functions.
    if (Unit(unit) == nullptr || preset < 1 || preset > kGenSerialPresets) return 0;
    if (modifierHeld) {
        THE_SEQ_CUE cue = MakeGenSerialPresetCue(unit, preset);
        ControlPanelButtonPressAlwaysEcho(&cue);
        return 1;
    }
    // Nothing was sent; 2 leaves the plain click to the caller, 1 means the preset was fired and 0
    // that there is no such button.
    return 2;
}

const std::vector<GEN_PRESET_EXAMPLE>& InbuiltPresetStrings() {
    // Built at the first call and kept, so a later change to the projector user or password
    // settings is not seen until the program restarts.
    static const std::vector<GEN_PRESET_EXAMPLE> table = MakeExamples();
    return table;
}

std::vector<std::string> PresetExampleMenuItems() {
    std::vector<std::string> items;
    // Headings get an item too, so an item's position equals its row in the table, which
    // ChoosePresetExample depends on.
    for (const GEN_PRESET_EXAMPLE& e : InbuiltPresetStrings()) {
        // Shortened and blanked for the menu alone: "s1;d2"[0d] shows as "s1 d2"[0d], while the
        // table keeps the real text.
        std::string s = e.string.value_or("").substr(0, 30);
        for (char& c : s)
            if (std::strchr(";\r^!</(-", c) != nullptr) c = ' ';
        char text[512];
        std::snprintf(text, sizeof text, "%s  ---   '%s'", e.name.c_str(), s.c_str());
        items.emplace_back(text);
    }
    return items;
}

// The fields are copies, so typing in the editor changes nothing in the list. For a preset that
// does not exist they stay empty.
GEN_PRESET_EDITOR OpenGenSerialPresetEditor(short unit, int preset) {
    GEN_PRESET_EDITOR e;
    e.unit = unit;
    e.preset = preset;
    std::lock_guard lock(gListMutex);
    if (GEN_PRESET* p = PresetLocked(unit, preset)) {
        e.nameField = p->name.value_or("");
        e.stringField = p->string.value_or("");
    }
    return e;
}

bool ChoosePresetExample(GEN_PRESET_EDITOR* editor, int row) {
    const auto& table = InbuiltPresetStrings();
    if (editor == nullptr || row < 0 || row >= static_cast<int>(table.size())) return false;
    const GEN_PRESET_EXAMPLE& e = table[static_cast<size_t>(row)];
    if (!e.string) return false;  // headings are disabled items
    editor->nameField = e.name;
    editor->stringField = *e.string;
    // Stored at once, without waiting for ConfirmPresetEditor, so closing the editor does not
    // bring the old texts back.
    return SetGenSerialPreset(editor->unit, editor->preset, e.name.c_str(), e.string->c_str());
}

void SendFromPresetEditor(const GEN_PRESET_EDITOR& editor) {
    {
        // The block ends the lock before the cue is pressed, because SerialPresetOut takes
        // gListMutex again and would hang if it ran on this thread.
        std::lock_guard lock(gListMutex);
        GEN_PRESET* p = PresetLocked(editor.unit, editor.preset);
        if (p == nullptr) return;
        // The cue carries just a preset number, so the edited string has to be in the list before
        // it can be sent. An edited name is not stored here.
        p->string = Text(editor.stringField.c_str());
    }
    // The editor counts presets from 0 and the cue maker from 1.
    THE_SEQ_CUE cue = MakeGenSerialPresetCue(editor.unit, editor.preset + 1);
    ControlPanelButtonPressAlwaysEcho(&cue);
}

void ConfirmPresetEditor(const GEN_PRESET_EDITOR& editor) {
    SetGenSerialPreset(editor.unit, editor.preset, editor.nameField.c_str(), editor.stringField.c_str());
}

std::vector<std::string> GenDeviceMenuItems() {
    std::vector<std::string> items;
    for (short u = 0; u < numGenSerial.load(); ++u) {
        std::optional<GEN_DEVICE> d = FindThisDeviceFromIndex(u);
        char text[300];
        // One item per unit in unit order; a unit without a name reads like "2 no name". Long
        // names are cut to fit the buffer.
        std::snprintf(text, sizeof text, "%d %s", u + 1, d && d->name ? d->name->c_str() : "no name");
        items.emplace_back(text);
    }
    return items;
}

std::vector<std::string> GenPresetMenuItems(short unit) {
    std::vector<std::string> items;
    std::optional<GEN_DEVICE> d = FindThisDeviceFromIndex(unit);
    // Unnamed presets are listed too, so an item's position gives its preset.
    for (int p = 0; p < kGenSerialPresets; ++p) {
        std::string name;
        if (d && static_cast<size_t>(p) < d->presets.size()) name = d->presets[static_cast<size_t>(p)].name.value_or("");
        char text[64];
        std::snprintf(text, sizeof text, "Preset %2d %.30s", p + 1, name.c_str());
        items.emplace_back(text);
    }
    return items;
}

uint8_t GenSerialDMXInputCommand(short unit, uint8_t level) {
    ONEGENSERIAL* g = Unit(unit);
    if (g == nullptr) return 0;
    // Levels 0 to 4 are the rest position: they fire nothing and forget the last preset, so the
    // same preset can be fired again.
    if (level < 5) {
        g->lastDMXPreset.store(0);
        return 0;
    }
    // Bands of 25 levels: 6 to 30 give preset 1, 31 to 55 preset 2 and 255 gives (249 / 25) + 1 =
    // 10. Level 5 falls in preset 1 as well, since -1 / 25 is 0.
    const int16_t preset = static_cast<int16_t>((level - 6) / 25 + 1);
    // DMX repeats its levels, so a preset fires once on entering its band; exchanging the value in
    // one step keeps two callers from both firing it.
    if (g->lastDMXPreset.exchange(preset) == preset) return 0;
    THE_SEQ_CUE cue = MakeGenSerialPresetCue(unit, preset);
    GenSerialControlOut(&cue);
    return 1;
}

// ---- Serial input queue ----------------------------------------------------------------------------

void InitSerialInBuffers() {
    std::lock_guard lock(gSerialInMutex);
    gSerialInMade = true;
    // Also drops commands still waiting, so calling this again starts with an empty queue.
    SerialInBuffer.clear();
}

int16_t NextSerialInputCue(THE_SEQ_CUE* cue, int16_t* made) {
    std::lock_guard lock(gSerialInMutex);
    // The null test comes before the removal, so a call without a cue loses no command.
    if (!gSerialInMade || SerialInBuffer.empty() || cue == nullptr) return 0;
    const MIDICOMMAND m = SerialInBuffer.front();
    SerialInBuffer.pop_front();
    *cue = THE_SEQ_CUE{};
    // The time set is that of the take-out, not of the command's arrival.
    SequencerServices().GetRealRecordTime(&cue->CueStart);
    cue->DeviceType = m.channel;
    cue->Command = m.kind;
    cue->Data1 = static_cast<int16_t>(m.data1);
    cue->Data2 = static_cast<int16_t>(m.data2);
    // `made` may be null, and it is left untouched when there is nothing to hand out.
    if (made) *made = 1;
    return 1;
}

// Serves the list framework, with `text` meaning something else for each message: a line buffer, a
// line to parse, a vector to fill, a pointer to an index or preset, or the plain number 1. Check
// the case before using it.
int16_t GenDeviceDataToText(int16_t message, char* text, void* element) {
    switch (message) {
        case kListMsgElementText:
        case kListMsgDisplayText: {
            const auto* d = static_cast<const GEN_DEVICE*>(element);
            if (d == nullptr || text == nullptr) return 0;
            if ((d->flags & 2) != 0) return 0;  // kept out of the file
            std::snprintf(text, kListLineBufferSize, "%d,%d,%s,", d->number, d->flags, OrStar(d->name));
            return 1;
        }
        case kListMsgParseElement: {
            GEN_DEVICE d;
            // Reads the line the case above writes: "3,0,Lamp," gives number 3, flags 0 and the
            // name Lamp.
            const std::vector<std::string> f = SplitLine(text);
            if (!f.empty()) d.number = static_cast<int16_t>(std::strtol(f[0].c_str(), nullptr, 10));
            if (f.size() > 1) d.flags = static_cast<uint16_t>(std::strtol(f[1].c_str(), nullptr, 10));
            d.name = TextField(f, 2);
            std::lock_guard lock(gListMutex);
            // Ordered by name; equal names keep the order they came in.
            auto at = std::find_if(TheGenDeviceList.begin(), TheGenDeviceList.end(),
                                   [&](const GEN_DEVICE& e) { return CompareNames(e.name, d.name) > 0; });
            // Worked out before the insertion, which makes the iterator invalid. The preset lines
            // that follow go to this device.
            gCurrentDevice = at - TheGenDeviceList.begin();
            TheGenDeviceList.insert(at, std::move(d));
            return 1;
        }
        case kListMsgSectionName: return 0;  // no section: the show file skips the list
        case kListMsgParseSubElement: {
            GEN_PRESET p = ParsePresetLine(text);
            std::lock_guard lock(gListMutex);
            // A preset line with no device chosen before it is refused.
            if (gCurrentDevice < 0 || static_cast<size_t>(gCurrentDevice) >= TheGenDeviceList.size()) return 0;
            TheGenDeviceList[static_cast<size_t>(gCurrentDevice)].presets.push_back(std::move(p));
            return 1;
        }
        case kListMsgSubElementText:
        case kListMsgSubDisplayText: {
            const auto* p = static_cast<const GEN_PRESET*>(element);
            if (p == nullptr || text == nullptr) return 0;
            PresetLine(*p, text);
            return 1;
        }
        case kListMsgNextSubElement: {
            // The current device's presets, copied out for the caller.
            std::lock_guard lock(gListMutex);
            if (gCurrentDevice < 0 || static_cast<size_t>(gCurrentDevice) >= TheGenDeviceList.size()) return 0;
            if (text != nullptr)
                *reinterpret_cast<std::vector<GEN_PRESET>*>(text) = TheGenDeviceList[static_cast<size_t>(gCurrentDevice)].presets;
            return 1;
        }
        case kListMsgSelectElement: {
            // The element named by its position in the list (a pointer to the index), or none.
            std::lock_guard lock(gListMutex);
            const long* index = reinterpret_cast<const long*>(text);
            // An index outside the list selects none, so later preset lines are refused instead of
            // going to the device chosen before.
            gCurrentDevice = index != nullptr && *index >= 0 && static_cast<size_t>(*index) < TheGenDeviceList.size() ? *index : -1;
            return 0;
        }
        case kListMsgDeepCopy: {
            const auto* from = reinterpret_cast<const GEN_PRESET*>(text);
            auto* to = static_cast<GEN_PRESET*>(element);
            if (from == nullptr || to == nullptr) return 0;
            *to = *from;  // the texts are the copy's own
            return 1;
        }
        case kListMsgLoadEnded: TerminateDeviceListLoad(); return 0;
        case kListMsgLoadBegins: {
            std::lock_guard lock(gListMutex);
            // Forgets the device of an earlier load, so a preset line ahead of the first device
            // line cannot be added to it.
            gCurrentDevice = -1;
            if (reinterpret_cast<intptr_t>(text) != 1) TheGenDeviceList.clear();  // 1: the load merges
            return 0;
        }
        default: return 0;
    }
}

LINKEDLIST* GetTheGenDeviceList() { return &TheGenDeviceListHeader; }

void ResetGenSerialForTests() {
    // With the count at 0 the lookups refuse each unit. The registrations, the example table and
    // the serial input queue are not reset.
    numGenSerial.store(0);
    gDMXUnitCount = 0;
    for (ONEGENSERIAL& g : Units()) {
        g.inputPort = SERIALDEVICE{};
        g.outputPort = SERIALDEVICE{};
        g.lastDMXPreset.store(0);
        g.redraw.store(false);
    }
    std::lock_guard lock(gListMutex);
    TheGenDeviceList.clear();
    gCurrentDevice = -1;
}

}  // namespace orv
