/*
 * Keeps one table row per panel kind, works out how many units of each kind may run, and starts
 * the kinds that have declared themselves. A declaration stores its maximum in the row and adds a
 * node with its texts to the registry lists. Declarations must come before the preferences are
 * loaded, because an editable count is capped by a maximum that stays 0 until then. Opening the
 * panels then calls the nodes' init functions, which can ask for their unit count by code. The
 * count lives both in the row and in the editable list's node: edits write both, and saving the
 * preferences reads the node.
 */
#include "devices/framework/control_panels.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/settings.h"
#include "shell/startup.h"

namespace orv {

namespace {

// The two final zeros are the maximum and the count, so a kind reports no units until it has been
// declared and given a count.
constexpr CONTROLPANELENABLELOOKUP Row(int32_t code, int32_t device, int32_t flags, const char* key, int32_t available,
                                       int32_t defaultCount) {
    return CONTROLPANELENABLELOOKUP{code, device, flags, key, available, defaultCount, 0, 0};
}

// The enable table in its fixed order. Default counts the system leaves open are 1.
constexpr std::array<CONTROLPANELENABLELOOKUP, kControlPanelRows> kInitialTable = {{
    Row(262, 0, 0, nullptr, 0, 0),
    Row(256, 0, 0, nullptr, 0, 0),
    Row(268, 0, 0, nullptr, 0, 0),
    Row(258, 0, 0, nullptr, 0, 0),
    Row(1024, 44, 1, "wid/enable/CustomSerial", 1, 1),
    Row(259, 0, 0, nullptr, 0, 0),
    Row(271, 0, 0, nullptr, 0, 0),
    Row(4352, 0, 0, nullptr, 0, 0),
    Row(263, 0, 0, nullptr, 0, 0),
    Row(260, 2, 1, "wid/enable/MSCOutput", 1, 1),
    Row(2304, 23, 1, "wid/enable/QTMovies", 0, 8),
    Row(269, 19, 1, "wid/enable/sony9Pin", 1, 1),
    Row(272, 0, 0, nullptr, 0, 0),
    Row(273, 26, 1, "wid/enable/MidiTrigger", 1, 1),
    Row(1039, 45, 1, "wid/enable/MMC", 1, 1),
    Row(1027, 0, 0, nullptr, 0, 0),
    Row(1028, 29, 1, "wid/enable/mtc", 1, 1),
    Row(275, 0, 0, nullptr, 0, 0),
    Row(276, 34, 1, "wid/enable/LV4300", 1, 1),
    Row(1038, 0, 0, nullptr, 0, 0),
    Row(1030, 0, 0, nullptr, 0, 0),
    Row(278, 0, 0, nullptr, 0, 0),
    Row(1025, 16, 1, "wid/enable/GenMidi", 1, 1),
    Row(1031, 9, 1, "wid/enable/ektapro", 0, 1),
    Row(1032, 0, 0, nullptr, 0, 0),
    Row(4101, 0, 0, nullptr, 0, 0),
    Row(1033, 0, 0, nullptr, 0, 0),
    Row(2052, 0, 0, nullptr, 0, 0),
    Row(1036, 0, 0, nullptr, 0, 0),
    Row(1037, 0, 0, nullptr, 0, 0),
    Row(264, 0, 0, nullptr, 0, 0),
    Row(1040, 0, 0, nullptr, 0, 0),
    Row(4106, 0, 0, nullptr, 0, 0),
    Row(2053, 8, 1, "wid/enable/Router", 1, 1),
    Row(2054, 10, 1, "wid/enable/Repeater", 1, 1),
    Row(279, 27, 1, "wid/enable/MSCInput", 1, 1),
    Row(280, 48, 1, "wid/enable/smpteAudioIn", 1, 1),
    Row(1041, 0, 0, nullptr, 0, 0),
    Row(1042, 50, 1, "wid/enable/Applescript", 1, 1),
    Row(1043, 0, 0, nullptr, 0, 0),
    Row(1044, 52, 1, "wid/enable/HTTP", 0, 0),
    Row(1052, 79, 1, "wid/enable/HTTP2", 1, 1),
    Row(1045, 30, 1, "wid/enable/mtcoutput", 1, 0),
    Row(1046, 0, 0, nullptr, 0, 0),
    Row(4608, 0, 0, nullptr, 0, 0),
    Row(1047, 56, 1, "wid/enable/Kestrow", 0, 0),
    Row(1048, 0, 0, nullptr, 0, 0),
    Row(1049, 58, 1, "wid/enable/DMXInput", 1, 1),
    Row(4864, 59, 2, nullptr, 1, 1),
    Row(5120, 60, 2, nullptr, 1, 1),
    Row(5121, 61, 2, nullptr, 1, 1),
    Row(5141, 80, 1, "wid/enable/OrvaneOIB", 1, 1),
    Row(5376, 64, 1, "wid/enable/coreAudio", 0, 1),
    Row(5456, 65, 2, nullptr, 1, 1),
    Row(5138, 66, 2, nullptr, 1, 1),
    Row(1280, 67, 1, "wid/enable/Extron", 2, 2),
    Row(1328, 0, 0, nullptr, 0, 0),
    Row(5139, 71, 1, "wid/enable/TZmidiController", 1, 3),
    Row(1050, 72, 1, "wid/enable/Rilb", 0, 0),
    Row(1054, 81, 1, "wid/enable/donorText", 0, 0),
    Row(1051, 74, 1, "wid/enable/DMXOutput", 0, 4),
    Row(5140, 75, 1, "wid/enable/OSC", 1, 1),
    Row(1281, 76, 1, "wid/enable/imagePro", 1, 0),
    Row(1053, 78, 1, "wid/enable/vncserver", 0, 0),
    Row(1282, 77, 1, "wid/enable/cameraController", 1, 4),
    Row(2056, 82, 2, "wid/enable/tcpipSerialPort", 1, 5),
    Row(2057, 83, 2, "wid/enable/lundenBallon", 0, 1),
    Row(1055, 84, 2, "wid/enable/configscript", 1, 1),
    Row(1056, 85, 2, "wid/enable/aekeystext", 1, 1),
    Row(5142, 86, 2, "wid/enable/decklinkoutput", 0, 0),
    Row(2058, 87, 2, "wid/enable/zpaBalloons", 0, 0),
}};

// An index into the table, not a panel code: it points at the row with code 5120. Inserting or
// removing a row above that one means changing this number too.
constexpr int kLayerRow = 49;  // the layer device: always its maximum, never stored

// Orders nodes by title byte by byte, so capitals sort before small letters. A null title counts
// as empty. The result is reduced to -1, 0 or 1 because narrowing whatever strcmp gives to 16 bits
// could change its sign or turn it into 0.
int16_t CompareTitles(const void* a, const void* b) {
    const auto* x = static_cast<const CONTROL_PANEL_NODE*>(a);
    const auto* y = static_cast<const CONTROL_PANEL_NODE*>(b);
    const int c = std::strcmp(x->title ? x->title : "", y->title ? y->title : "");
    return static_cast<int16_t>(c > 0 ? 1 : (c < 0 ? -1 : 0));
}

int16_t NoMessages(int16_t, char*, void*) { return 0; }

// Holds each kind that was added, while the second list takes just those that are available and
// have an editable count. Both sort by title.
LINKEDLIST TheControlPanelsWindowsLinkedList{0, sizeof(CONTROL_PANEL_NODE), &CompareTitles, nullptr, &NoMessages};
LINKEDLIST EditableCountControlPanelsWindowsLinkedList{0, sizeof(CONTROL_PANEL_NODE), &CompareTitles, nullptr,
                                                       &NoMessages};

// The texts of declared kinds live as long as the registry.
std::vector<std::unique_ptr<char, void (*)(char*)>> gTexts;

// The registry keeps ownership of the copy; nodes only borrow the pointer and must not free it. A
// kind present in both lists shares the same texts.
char* KeepText(const std::string& s) {
    char* copy = mystrdupNONULL(s.c_str());
    gTexts.emplace_back(copy, [](char* p) { FreeString(p); });
    return copy;
}

// Gives a pointer into the live table, so callers change the row itself; null means the code has
// no row.
CONTROLPANELENABLELOOKUP* FindRow(short code) {
    for (auto& r : ControlPanelEnable)
        if (r.panelCode == code) return &r;
    return nullptr;
}

// Valid only for a pointer into the live table itself; a copy of a row would give a meaningless
// index.
int RowIndex(const CONTROLPANELENABLELOOKUP* r) { return static_cast<int>(r - ControlPanelEnable.data()); }

CONTROL_PANEL_NODE* FindNode(LINKEDLIST* list, short code) {
    for (LISTNODE* n = GetFirstNode(list); n != nullptr; n = GetNextNode(n)) {
        auto* node = static_cast<CONTROL_PANEL_NODE*>(n->element());
        if (node->code == code) return node;
    }
    return nullptr;
}

// Whether a kind can be enabled: the table's default, unless the main settings hold
// "wid/available/WORD" (WORD the last word of the kind's enable key), which makes a kind the
// table marks not available available (1) or takes one away (0).
int32_t KindAvailable(const CONTROLPANELENABLELOOKUP& r) {
    // A kind without a key has no word to build the setting's name from, so the table's value is
    // final.
    if (r.key == nullptr) return r.available;
    const char* word = std::strrchr(r.key, '/');
    if (word == nullptr) return r.available;
    // For example "wid/enable/QTMovies" leads to "wid/available/QTMovies". A stored 1 there
    // overrides that row's 0, and its default count of 8 then applies up to the declared maximum.
    const std::string key = std::string("wid/available/") + (word + 1);
    int32_t stored = 0;
    if (GetIntegerPreferences(20, key.c_str(), &stored)) return stored != 0 ? 1 : 0;
    return r.available;
}

// Availability comes first, so a stored count cannot enable a kind that was taken away. A fixed
// kind returns its default without a cap here; GetNumberControlPanelDevices applies the maximum
// later. An editable kind uses its stored count, or the default when none is stored, held within 0
// and the maximum: a stored 9 with a maximum of 4 gives 4, and a stored -1 gives 0.
short GetControlPanelCount(const CONTROLPANELENABLELOOKUP& r) {
    if (KindAvailable(r) == 0) return 0;
    if (r.flags & 2) return static_cast<short>(r.defaultCount);
    if (r.key == nullptr) return 0;
    int32_t v = r.defaultCount;
    int32_t stored = 0;
    if (GetIntegerPreferences(20, r.key, &stored)) v = stored;
    if (v < 0) v = 0;
    if (v > r.maximum) v = r.maximum;
    return static_cast<short>(v);
}

}  // namespace

// The working copy, whose maximums and counts change at run time; the constant table stays
// untouched so that a reset can restore it.
std::array<CONTROLPANELENABLELOOKUP, kControlPanelRows> ControlPanelEnable = kInitialTable;

void AddControlPanelAndWindow(short code, int32_t flags, int32_t available, short count, short maximum,
                              const char* description, ControlPanelInitProc init) {
    CONTROL_PANEL_NODE node{};
    node.code = code;
    node.count = count;
    node.maximum = maximum;
    node.init = init;
    // Up to six fields separated by "#" or a newline; empty fields are skipped.
    std::string text = description ? std::string(description).substr(0, 255) : std::string();
    std::vector<std::string> fields;
    std::string cur;
    for (char ch : text) {
        // Skipping an empty field moves the later ones forward: "A##B" makes B the maker, not the
        // interface. A field that must stay blank but hold its place needs at least a space.
        if (ch == '#' || ch == '\n') {
            if (!cur.empty()) fields.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) fields.push_back(cur);
    // Gives the title slot a text even when no field was found. An empty or null description
    // yields an empty title, and one made of separators alone becomes the title as it stands.
    if (fields.empty()) fields.push_back(text);
    char** slots[6] = {&node.title, &node.maker, &node.interface, &node.help, &node.fifth, &node.unitNoun};
    // Slots beyond the given fields stay null, which readers of the node must allow for; fields
    // after the sixth are dropped.
    for (size_t i = 0; i < fields.size() && i < 6; ++i) *slots[i] = KeepText(fields[i]);
    AddNode(0, 0, &TheControlPanelsWindowsLinkedList, &node);
    if (available != 0 && (flags & 1)) AddNode(0, 0, &EditableCountControlPanelsWindowsLinkedList, &node);
}

// Declare a code once: no search is made for an earlier node, so a second call would add another.
// A code without a row is ignored and answers 0. The node starts with the row's present count,
// which LoadControlPanelEnablePrefs later refreshes for editable kinds.
short RegisterControlPanel(short code, short maximum, const char* description, ControlPanelInitProc init) {
    CONTROLPANELENABLELOOKUP* r = FindRow(code);
    if (r == nullptr) return 0;
    r->maximum = maximum;
    AddControlPanelAndWindow(code, r->flags, KindAvailable(*r), r->count, maximum, description, init);
    return r->count;
}

// Caps the count on reading, since rows can hold more than the kind supports. A row count of 32
// with a declared maximum of 8 answers 8; an undeclared kind has maximum 0 and so answers 0.
short GetNumberControlPanelDevices(short code) {
    const CONTROLPANELENABLELOOKUP* r = FindRow(code);
    if (r == nullptr || r->count < 0) return 0;
    return r->count < r->maximum ? r->count : r->maximum;
}

short GetMaxControlPanelDevices(short code) {
    const CONTROLPANELENABLELOOKUP* r = FindRow(code);
    return r ? r->maximum : 0;
}

// Writes the row alone, without a range check, and leaves the node's count as it was. The answer
// tells whether the code has a row, not the new count.
short SetNumberControlPanelDevices(short code, short count) {
    CONTROLPANELENABLELOOKUP* r = FindRow(code);
    if (r == nullptr) return 0;
    r->count = count;
    return 1;
}

void LoadControlPanelEnablePrefs() {
    for (auto& r : ControlPanelEnable) {
        // This row's own default is 1, so the general path would give 1; the fixed 32 replaces it
        // and is cut to the declared maximum when read.
        if (RowIndex(&r) == kLayerRow) {
            r.count = 32;
            continue;
        }
        r.count = GetControlPanelCount(r);
    }
    // Nodes took their counts when they were declared, before this load, so the dialog would show
    // old values without this second pass.
    for (auto& r : ControlPanelEnable) {
        if (!(r.flags & 1)) continue;
        if (CONTROL_PANEL_NODE* n = FindNode(&EditableCountControlPanelsWindowsLinkedList, static_cast<short>(r.panelCode)))
            n->count = r.count;
    }
}

void SaveEditableControlPanelCounts() {
    for (const auto& r : ControlPanelEnable) {
        if (!(r.flags & 1) || r.key == nullptr) continue;
        const CONTROL_PANEL_NODE* n =
            FindNode(&EditableCountControlPanelsWindowsLinkedList, static_cast<short>(r.panelCode));
        // A kind that is unavailable or undeclared has no node here, so its stored count is left
        // alone and applies again once the kind returns.
        if (n != nullptr) SaveIntegerPreferences(20, r.key, n->count);
    }
}

// Fields are written one at a time at fixed offsets, so the 28-byte entry does not depend on the
// compiler's padding or pointer size. The caller's buffer must hold all 71 entries, 1988 bytes.
void PutControlPanelTableRecord(uint8_t* out) {
    for (const auto& r : ControlPanelEnable) {
        PutLE32(out + 0, static_cast<uint32_t>(r.panelCode));
        PutLE32(out + 4, static_cast<uint32_t>(r.device));
        PutLE32(out + 8, static_cast<uint32_t>(r.flags));
        PutLE32(out + 12, 0);  // the key's memory address in the old image: meaningless once written
        PutLE32(out + 16, static_cast<uint32_t>(r.available));
        PutLE32(out + 20, static_cast<uint32_t>(r.defaultCount));
        PutLE16(out + 24, static_cast<uint16_t>(r.maximum));
        PutLE16(out + 26, static_cast<uint16_t>(r.count));
        out += 28;
    }
}

void SaveControlPanelEnablePrefs() {
    SaveEditableControlPanelCounts();
    auto block = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(kControlPanelRows) * 28);
    PutControlPanelTableRecord(block->data());
    // The block is filled before this call because the move hands over its ownership.
    UpdateSettingsResource(std::move(block), SettingsType("clst"), 4999);
}

// Init functions run for kinds with a count of 0 too, so each has to check its own count. They
// must not reset the registry, because the loop still needs the current node to reach the next
// one.
void OpenControlPanelWindows() {
    for (LISTNODE* n = GetFirstNode(&TheControlPanelsWindowsLinkedList); n != nullptr; n = GetNextNode(n)) {
        const auto* node = static_cast<const CONTROL_PANEL_NODE*>(n->element());
        if (node->init == nullptr) continue;
        char line[300];
        // The line fits: a title has at most 255 characters, and "Open " with the final zero adds
        // 6.
        std::snprintf(line, sizeof line, "Open %s", node->title ? node->title : "");
        LogStartupStep(line);
        ShellToolkit().WaitMessage(3, line);
        node->init();
    }
    ShellToolkit().WaitMessage(6, "Opened");
}

LINKEDLIST* GetControlPanelsList() { return &TheControlPanelsWindowsLinkedList; }
LINKEDLIST* GetEditableControlPanelsList() { return &EditableCountControlPanelsWindowsLinkedList; }

// Answers 0 both for a kind that is not editable and for one now switched off.
short SetEditableControlPanelCount(short code, short count) {
    CONTROLPANELENABLELOOKUP* r = FindRow(code);
    CONTROL_PANEL_NODE* n = FindNode(&EditableCountControlPanelsWindowsLinkedList, code);
    if (r == nullptr || n == nullptr) return 0;
    // With a single unit the passed count is ignored and the node's present state is reversed,
    // which is why the dialog can simply pass 0.
    if (r->maximum == 1) count = n->count > 0 ? 0 : 1;
    if (count < 0) count = 0;
    if (count > r->maximum) count = r->maximum;
    n->count = count;
    r->count = count;
    return count;
}

short ControlPanelOnOffIcon(const CONTROL_PANEL_NODE* node) { return node && node->count > 0 ? 151 : 145; }

std::string ControlPanelCellText(const CONTROL_PANEL_NODE* node, short columnId) {
    if (node == nullptr) return {};
    char text[320] = {};
    switch (columnId) {
    case 1:
        // Stays empty for one-unit kinds and for a count of 0; the dialog may then show "On" or
        // "Off" instead. Three units with the noun "Player" read "3 Players".
        if (node->maximum >= 2 && node->count >= 1) {
            if (node->unitNoun != nullptr)
                std::snprintf(text, sizeof text, "%d %s%s", node->count, node->unitNoun, node->count == 1 ? "" : "s");
            else
                std::snprintf(text, sizeof text, "%d Device%s", node->count, node->count == 1 ? "" : "s");
        }
        return text;
    case 3: return node->title ? node->title : "";
    case 4: return node->interface ? node->interface : "";
    case 5: return node->help ? node->help : "";
    default: return {};
    }
}

// An entry's index equals the count it stands for, with "Off" at 0. The dialog relies on this when
// it marks the present count and turns the chosen entry back into a number.
std::vector<std::string> ControlPanelCountMenu(const CONTROL_PANEL_NODE* node) {
    std::vector<std::string> items{"Off"};
    if (node == nullptr) return items;
    char text[320];
    for (int n = 1; n <= node->maximum; ++n) {
        if (node->unitNoun != nullptr && n == 1)
            std::snprintf(text, sizeof text, "1 %s", node->unitNoun);
        else if (node->unitNoun != nullptr)
            std::snprintf(text, sizeof text, "%d %ss", n, node->unitNoun);
        else if (n == 1)
            std::snprintf(text, sizeof text, "1 device");
        else
            std::snprintf(text, sizeof text, "%d devices", n);
        items.emplace_back(text);
    }
    return items;
}

void ResetControlPanelRegistry() {
    // The lists are emptied before the texts are freed, so no node is left pointing at a freed
    // text.
    DeleteAllListElements(&TheControlPanelsWindowsLinkedList);
    DeleteAllListElements(&EditableCountControlPanelsWindowsLinkedList);
    gTexts.clear();
    ControlPanelEnable = kInitialTable;
}

}  // namespace orv

namespace orv {

// Two limits apply, the declared maximum and then the caller's: 32 units cut to a declared 16
// still answer 8 when the caller passes 8.
short ControlPanelInstanceCount(short code, short maximum) {
    const short n = GetNumberControlPanelDevices(code);
    return n < 0 ? 0 : (n > maximum ? maximum : n);
}

}  // namespace orv
