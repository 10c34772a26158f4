/*
 * Keeps the list of DMX input personalities and routes incoming data, menus, key texts and the
 * HTML channel listing through it. Owners add entries with RegisterDMXInput; later calls find an
 * entry by its key and use its callback, its channel table and its pointer to the unit count.
 * Menus refer to entries by position in the list, and the key table is built once from the list as
 * it stands, so registration has to be finished before either is used. The list and the key table
 * are shared without a lock.
 */
#include "control/dmx_registry.h"

#include <cstring>
#include <deque>
#include <memory>

#include "control/control_seams.h"
#include "core/util.h"
#include "devices/framework/device_table.h"
#include "engine/layer.h"

namespace orv {

namespace {

constexpr int16_t kLayerDeviceType = 60;

// A function-local static is made on first use, so entries can be registered even while other
// files' globals are being initialised.
std::vector<DMXINPUT_REGISTRY_ENTRY>& TheDMXInputLinkedList() {
    static std::vector<DMXINPUT_REGISTRY_ENTRY> list;
    return list;
}

// The key table, built on first use and kept (its texts live in keyTexts).
struct KeyTable {
    std::vector<PREFS_ATTRIBUTE_KEY_VALUE> rows;
    // A deque keeps its elements in place when it grows at the end. The rows hold c_str() pointers
    // into these strings, which a growing vector could move and leave dangling.
    std::deque<std::string> keyTexts;
    bool built = false;
};
KeyTable& TheKeyTable() {
    static KeyTable t;
    return t;
}

// The first match wins: with a key registered twice, the later entry still shows in menus but is
// not reached by key. The pointer holds until the list next changes.
const DMXINPUT_REGISTRY_ENTRY* FindEntry(uint32_t key) {
    for (const auto& e : TheDMXInputLinkedList())
        if (e.key == key) return &e;
    return nullptr;
}

// Read through the pointer on each call, so a change in the number of units is seen at once. No
// pointer counts as no units.
int16_t Units(const DMXINPUT_REGISTRY_ENTRY& e) { return e.unitCount ? *e.unitCount : 0; }

}  // namespace

const std::vector<DMXINPUT_REGISTRY_ENTRY>& GetDMXInputRegistry() { return TheDMXInputLinkedList(); }

// Rows and texts go together, since the rows point into the texts. Pointers obtained earlier from
// the registry or the key table are invalid after this.
void ResetDMXInputRegistryForTest() {
    TheDMXInputLinkedList().clear();
    KeyTable& t = TheKeyTable();
    t.rows.clear();
    t.keyTexts.clear();
    t.built = false;
}

int16_t CountDMXChannelInChannelDef(const DMXINPUT_DEFS* defs) {
    if (!defs || !defs->defs) return 0;
    int n = 0;
    for (uint32_t i = 0; i < defs->count; ++i) {
        uint32_t f = defs->defs[i].flags;
        // Such a channel takes no slot, so it adds nothing to the count shown in the menus.
        if (f & kDMXChannelNoSlot) continue;
        n += (f & kDMXChannel16Bit) ? 2 : 1;
    }
    return static_cast<int16_t>(n);
}

// Stores the pointers as given, so the unit count and channel table must outlive the registry.
// Answers 1 when added and 0 when memory ran out.
int16_t RegisterDMXInput(uint32_t key, int16_t ownerDeviceType, const int16_t* unitCount, DMXInputCallback callback,
                         const DMXINPUT_DEFS* defs, int16_t flag, uint32_t extra) {
    DMXINPUT_REGISTRY_ENTRY e;
    e.key = key;
    e.ownerDeviceType = ownerDeviceType;
    e.unitCount = unitCount;
    e.callback = callback;
    e.defs = defs;
    e.flag = flag;
    e.extra = extra;
    // Counted once here, so later changes to the channel flags would not show in the device text.
    e.channelCount = CountDMXChannelInChannelDef(defs);
    try {
        TheDMXInputLinkedList().push_back(e);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// The unit is passed on unchecked; the callback has to test its range, as OrvaneIIIDMXInputCommand
// does.
uint8_t DMXInputDeviceDoInputData(uint32_t key, int16_t, int16_t unit, int16_t offset, const uint8_t* data) {
    if (!data) return 0;
    const DMXINPUT_REGISTRY_ENTRY* e = FindEntry(key);
    if (!e || !e->callback) return 0;
    return static_cast<uint8_t>(e->callback(e->defs, unit, offset, data) & 0xFF);
}

// The buffer must hold 256 bytes. Units are counted from 0 inside and shown from 1, so unit 0
// reads as 1.
char* GetDMXInputDeviceText(char* buffer, uint32_t key, int16_t, int16_t unit) {
    if (!buffer) return buffer;
    const DMXINPUT_REGISTRY_ENTRY* e = FindEntry(key);
    if (!e || !e->defs) {
        std::snprintf(buffer, 256, "No device selected");
    } else {
        std::snprintf(buffer, 256, "%s %d -%dch", e->defs->name, unit + 1, e->channelCount);
    }
    return buffer;
}

// Only layer inputs have something to put back, and an unregistered key resets nothing. The device
// type tested is the caller's, not the entry's.
int16_t ResetDMXInputDeviceWhenTurnedOff(uint32_t key, int16_t ownerDeviceType, int16_t unit) {
    for (const auto& e : TheDMXInputLinkedList()) {
        if (e.key != key) continue;
        if (ownerDeviceType == kLayerDeviceType) ResetLayerParameters(0, unit);
    }
    return 0;
}

bool CheckDMXInputTypeExists(uint32_t key, int16_t, int16_t unit) {
    const DMXINPUT_REGISTRY_ENTRY* e = FindEntry(key);
    return e && unit >= 0 && unit < Units(*e);
}

int16_t GetDeviceInfoFromIndex(uint32_t key, uint32_t unit, uint32_t* outKey, int16_t* outDeviceType,
                               uint16_t* outUnit) {
    const DMXINPUT_REGISTRY_ENTRY* e = FindEntry(key);
    if (!e || !IsDeviceRegistered(static_cast<short>(e->ownerDeviceType))) return 0;
    // The count is raised to at least 0 before the cast, as a negative one would turn into a huge
    // unsigned limit and let any unit through.
    if (unit >= static_cast<uint32_t>(std::max<int16_t>(Units(*e), 0))) return 0;
    if (outKey) *outKey = e->key;
    if (outDeviceType) *outDeviceType = static_cast<int16_t>(e->ownerDeviceType);
    if (outUnit) *outUnit = static_cast<uint16_t>(unit);
    return 1;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetDMXInputDeviceKeysAutoInit(unsigned long, unsigned long* count) {
    KeyTable& t = TheKeyTable();
    if (!t.built) {
        const auto& list = TheDMXInputLinkedList();
        size_t rows = 0;
        // One row per unit plus a separator between entries but not after the last: entries of 2
        // and 3 units need 2 + 1 + 3 = 6 rows.
        for (size_t i = 0; i < list.size(); ++i) rows += static_cast<size_t>(std::max<int16_t>(Units(list[i]), 0)) + (i + 1 < list.size() ? 1 : 0);
        try {
            t.rows.assign(rows, PREFS_ATTRIBUTE_KEY_VALUE{});
        } catch (const std::bad_alloc&) {
            // The table stays unbuilt, so the next call tries again; count is left untouched.
            return nullptr;
        }
        size_t r = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const DMXINPUT_REGISTRY_ENTRY& e = list[i];
            if (e.defs && e.defs->path) {
                for (int16_t u = 0; u < Units(e); ++u) {
                    char text[300];
                    std::snprintf(text, sizeof text, "%s/%d", e.defs->path, u + 1);
                    t.keyTexts.emplace_back(text);
                    PREFS_ATTRIBUTE_KEY_VALUE& row = t.rows[r++];
                    row.keyText = t.keyTexts.back().c_str();
                    row.menuText = row.keyText;
                    row.extra[0] = static_cast<int32_t>(e.key);
                    row.extra[1] = e.ownerDeviceType;
                    // The three extras identify the input without parsing its text: key, device
                    // type and zero-based unit. Unit 0 of the main layer layout is "orvv4/layer/1"
                    // with 50, 60 and 0.
                    row.extra[2] = u;
                }
            }
            if (i + 1 < list.size()) ++r;  // separator row
        }
        t.built = true;
    }
    if (count) *count = t.rows.size();
    return t.rows.data();
}

// Fills the native menu, the HTML menu or both, depending on which pointers are given. Native
// items carry the list position, HTML items the key itself.
void MakeDMXInputMenu(int32_t, std::vector<DMXInputMenuItem>* menu, std::FILE* file, uint32_t currentKey, int16_t,
                      int16_t currentUnit) {
    const auto& list = TheDMXInputLinkedList();
    for (size_t i = 0; i < list.size(); ++i) {
        const DMXINPUT_REGISTRY_ENTRY& e = list[i];
        for (int16_t u = 0; u < Units(e); ++u) {
            char text[256];
            GetDMXInputDeviceText(text, e.key, static_cast<int16_t>(e.ownerDeviceType), u);
            bool marked = e.key == currentKey && u == currentUnit;
            if (menu) menu->push_back({text, static_cast<int32_t>(i), u, marked, true});
            if (file) ControlWeb().InsertHTMLCustomMenuItem(file, static_cast<int32_t>(e.key), u, marked ? 2 : 0, text);
        }
        if (i + 1 < list.size()) {
            if (menu) menu->push_back({"(-", -1, 0, false, false});
            if (file) ControlWeb().InsertHTMLCustomMenuItem(file, 0, 0, 1, "");
        }
    }
}

bool ChooseDMXInputMenuItem(const DMXInputMenuItem& item, uint32_t* key, int16_t* deviceType, uint16_t* unit) {
    const auto& list = TheDMXInputLinkedList();
    // Separators carry -1 and so fail here, as does a position past the end. Nothing is written
    // unless all checks pass.
    if (item.refCon < 0 || static_cast<size_t>(item.refCon) >= list.size() || !key || !deviceType || !unit) return false;
    const DMXINPUT_REGISTRY_ENTRY& e = list[static_cast<size_t>(item.refCon)];
    // The outputs are also inputs: they hold the previous choice, which has to be read before it
    // is overwritten.
    int16_t previousType = *deviceType;
    uint16_t previousUnit = *unit;
    *key = e.key;
    *deviceType = static_cast<int16_t>(e.ownerDeviceType);
    *unit = static_cast<uint16_t>(item.commandId);
    // The layer that loses its input is reset so that it does not keep the last DMX values.
    // Another personality on the same layer number resets nothing.
    if (previousType == kLayerDeviceType && previousUnit != *unit) ResetLayerParameters(0, previousUnit);
    return true;
}

void WriteDMXDeviceChannelDefToHTML(std::FILE* file, int32_t, int32_t) {
    if (!file) return;
    int n = 0;
    for (const auto& e : TheDMXInputLinkedList()) {
        // Counts entries without a channel table too, so the number in the link id stays the
        // entry's position in the registry.
        ++n;
        const DMXINPUT_DEFS* d = e.defs;
        if (!d) continue;
        std::fprintf(file, "<p class=\"layernumber\" id=\"dmxDeviceLink%d\" >%s </p>\n", n, d->name);
        std::fputs("<table border=1 cellspacing=0 cellpadding=0 >\n\r", file);
        std::fputs("<tr>\n\r", file);
        std::fputs("<td width=120 bgcolor=\"#e8e8e8\" valign=top>\n", file);
        std::fputs("</td>\n", file);
        std::fputs("<td width=300 bgcolor=\"#e8e8e8\" valign=center>\n", file);
        int c = 1;
        for (uint32_t i = 0; i < d->count; ++i) {
            const ONEDMXINPUT_CHANNEL_DEF& def = d->defs[i];
            bool wide = def.flags & kDMXChannel16Bit;
            std::fprintf(file, "<p>Ch%d - %s  - %s</p>\n\r", c, def.label, wide ? "16bit" : "8bit");
            // Channel numbers are slot numbers from 1: "In frame" is Ch3 and takes slots 3 and 4,
            // so "Out frame" is Ch5.
            c += wide ? 2 : 1;
            unsigned long count = 0;
            const PREFS_ATTRIBUTE_KEY_VALUE* rows = def.keys ? def.keys(0, &count) : nullptr;
            if (rows && count) {
                std::fputs("<ul> ", file);
                for (unsigned long r = 0; r < count; ++r) {
                    if (rows[r].flags & 0x10) continue;
                    // Equal bounds print as one number, such as 255 for "Video Input"; otherwise
                    // as a range, such as 1 to 253.
                    if (rows[r].extra[1] == rows[r].extra[2])
                        std::fprintf(file, "<li><i>%s </i>%d</li>", rows[r].keyText, rows[r].extra[1]);
                    else
                        std::fprintf(file, "<li><i>%s </i>%d to %d</li>", rows[r].keyText, rows[r].extra[1], rows[r].extra[2]);
                }
                std::fputs("</ul> ", file);
            }
        }
        std::fputs("</td>\n\r", file);
        std::fputs("</tr>\n\r", file);
        std::fputs("</table>\n\r", file);
    }
}

}  // namespace orv
