/*
 * Keeps the state of the exact maps in file-level variables and offers the functions that look it
 * up and change it. Configurations and examples are allocated when first asked for, and callers
 * then work on the records through plain pointers. Element operations take a configuration pointer
 * and slot numbers, while joined points are found by searching a whole configuration for a name.
 * The value tables serve the menus and fix which number each element field stores for a choice.
 * ResetExactMaps frees the configurations, so no pointer to one may be kept across it.
 */
#include "models/exactmap/exactmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/xmldoc.h"
#include "models/glm.h"
#include "shell/menus.h"

namespace orv {

namespace {

// The configurations are large (1000 elements of 10 points each): made on first use.
std::unique_ptr<std::array<ONE_EXACTMAP_CONFIG, kExactMapConfigs>> theExactMapScreens;
std::unique_ptr<std::array<ONE_EXACTMAP_CONFIG, kExactMapConfigs>> theExamplesExactMapScreens;
// Default entries put each mix on configuration 0 with screen space 0 until a choice is made.
std::array<ONE_EXACTMAP_MIX, kExactMapMixes> theExactMapMix;
std::array<ONE_EXACTMAP_CONTROLLER, kExactMapControllerSlots> theExactMapFXController;
bool showExactMapLibraryMapping = false;
// Bits 1, 2 and 4 stand for preview outlines, names and corners, so the start value 7 shows all
// three.
uint32_t showExactMapPreviewOptions = 7;
// 100 is the value of "mix1" in SourceImageTable (99 + 1).
int32_t exactMapGetUsingPreviewSource = 100;
std::atomic<bool> reloadButtonIsDown{false};
int32_t currentEditExactMap = 0;
uint8_t usingExactMapPreviewScreenSpace = 0;

bool ValidIndex(int32_t i) { return i >= 0 && i < kExactMapElements; }

// Compares whole texts: with equal lengths, a match found at the very first character must cover
// everything. The length test keeps "1_1" from matching "1_12". An empty join name matches
// nothing, so unjoined points are never moved as a group.
bool SameName(const std::string& a, const char* b) {
    if (!b || a.empty() || a.size() != std::strlen(b)) return false;
    return FindTextNoCase(a.c_str(), b) == a.c_str();
}

constexpr uint32_t D = kAttrKeyDefault;

const PREFS_ATTRIBUTE_KEY_VALUE kOnOff[] = {{"ON", "ON", 1, 0}, {"OFF", "OFF", 0, 0}};
const PREFS_ATTRIBUTE_KEY_VALUE kMixFX[] = {{"ON", "ON", 1, 0}, {"OFF", "OFF", 0, 0}};
const PREFS_ATTRIBUTE_KEY_VALUE kPerspective[] = {{"flat", "flat", 0, 0}, {"perspective", "perspective", 1, 0}};
// The first text is the key and the second is what the menu shows, so the stored key "OFF" appears
// as "fit to rect".
const PREFS_ATTRIBUTE_KEY_VALUE kAspect[] = {{"OFF", "fit to rect", 0, 0}, {"ON", "preserve aspect ratio", 1, 0}};
// Rows stand in menu order, not value order: the first row has value 1 and the last has 0. Use the
// value field, not the row index.
const PREFS_ATTRIBUTE_KEY_VALUE kIntensity[] = {{"MAP", "use map", 1, 0}, {"MIX", "use mix", 2, 0}, {"OFF", "OFF", 0, 0}};
const PREFS_ATTRIBUTE_KEY_VALUE kOrientation[] = {{"OFF", "OFF", 0, 0},       {"FLIPX", "flip x", 1, 0},
                                                  {"FLIPY", "flip y", 2, 0},   {"90", "90 CW", 3, 0},
                                                  {"180", "180 CW", 4, 0},     {"270", "270 CW", 5, 0}};
const PREFS_ATTRIBUTE_KEY_VALUE kScreenSpace[] = {{"Screen", "Screen", 0, 0}, {"texture", "texture", 1, 0}};

// Takes the row count from the array's type, so adding a row needs no second change. A null count
// is allowed.
template <size_t N>
const PREFS_ATTRIBUTE_KEY_VALUE* Table(const PREFS_ATTRIBUTE_KEY_VALUE (&rows)[N], unsigned long* count) {
    if (count) *count = N;
    return rows;
}

// Tables built once, their texts kept beside them.
struct BuiltTable {
    // The rows point into these strings, so the vector must not grow or change once the pointers
    // are taken. Moving the whole table is harmless, because a moved vector keeps its buffer and
    // the strings stay where they are.
    std::vector<std::string> texts;
    std::vector<PREFS_ATTRIBUTE_KEY_VALUE> rows;
};

const BuiltTable& SourceImageTable() {
    static const BuiltTable table = [] {
        BuiltTable t;
        // 1 current source + 32 mixes + 32 layers + 20 video inputs = 85.
        t.texts.reserve(85);
        auto add = [&](std::string name, int32_t value, uint32_t flags) {
            t.texts.push_back(std::move(name));
            PREFS_ATTRIBUTE_KEY_VALUE row;
            row.value = value;
            row.flags = flags;
            row.extra[0] = row.extra[1] = value;
            t.rows.push_back(row);
        };
        add("current source", 0, D);
        // Mix 1 becomes 100 and mix 32 becomes 131, which keeps them clear of the layers 1..32.
        for (int i = 1; i <= 32; ++i) add("mix" + std::to_string(i), 99 + i, i == 1 ? D : 0);
        for (int i = 1; i <= 32; ++i) add("layer" + std::to_string(i), i, i == 1 ? D : 0);
        for (int i = 1; i <= 20; ++i) add("videoinput" + std::to_string(i), 199 + i, i == 1 ? D : 0);
        // The pointers are taken in a last pass, when no more texts are added that could move the
        // strings.
        for (size_t i = 0; i < t.rows.size(); ++i) t.rows[i].keyText = t.rows[i].menuText = t.texts[i].c_str();
        return t;
    }();
    return table;
}

// Values a point coordinate or setting can be bound to: 0 for none, 130..161 for the x and y
// entries of a four by four grid, and 2000..2099 for gc1..gc100.
const BuiltTable& ExactMixControllerTable() {
    static const BuiltTable table = [] {
        BuiltTable t;
        // 1 "none" + 32 grid entries + 1 empty row + 100 gc entries = 134.
        t.texts.reserve(134);
        std::vector<std::pair<int32_t, uint32_t>> values;
        auto add = [&](std::string key, int32_t value, uint32_t flags) {
            t.texts.push_back(std::move(key));
            values.push_back({value, flags});
        };
        add("none", 0, D);
        // x and y alternate, so each grid position takes two numbers: x11 is 130, y11 is 131, x12
        // is 132, and x23 is 130 + 2 * 6 = 142. The last, y44, is 161.
        int32_t v = 130;
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j) {
                add("x" + std::to_string(i) + std::to_string(j), v++, 0);
                add("y" + std::to_string(i) + std::to_string(j), v++, 0);
            }
        // The empty row carries value 0 like "none"; its disabled flag is what sets it apart.
        add("", 0, kAttrKeyDisabled);
        for (int i = 1; i <= 100; ++i) add("gc" + std::to_string(i), 1999 + i, 0);
        for (size_t i = 0; i < t.texts.size(); ++i) {
            PREFS_ATTRIBUTE_KEY_VALUE row;
            row.keyText = t.texts[i].c_str();
            // Only the first row shows a menu text different from its key: the key stays "none"
            // while the menu reads "Off".
            row.menuText = i == 0 ? "Off" : t.texts[i].c_str();
            row.value = values[i].first;
            row.flags = values[i].second;
            t.rows.push_back(row);
        }
        return t;
    }();
    return table;
}

void MakeConfigs() {
    if (!theExactMapScreens) theExactMapScreens = std::make_unique<std::array<ONE_EXACTMAP_CONFIG, kExactMapConfigs>>();
}

}  // namespace

// Linear search in which the first row with the id wins, so a duplicate further down is never
// reached. `count` must not exceed the table's length; a null table counts as having no match.
const PARAM_LOOKUP* findParamLookupFromID(const PARAM_LOOKUP* table, uint32_t count, uint32_t id) {
    if (!table) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}
// Answers integer1. A result of 0 may mean a missing id as well as a stored 0; use
// findParamLookupFromID to tell them apart.
uint32_t finduParamFromID(const PARAM_LOOKUP* t, uint32_t count, uint32_t id) {
    const PARAM_LOOKUP* r = findParamLookupFromID(t, count, id);
    return r ? r->integer1 : 0;
}
void* findsParamFromID(const PARAM_LOOKUP* t, uint32_t count, uint32_t id) {
    const PARAM_LOOKUP* r = findParamLookupFromID(t, count, id);
    return r ? r->secondValue : nullptr;
}
// The counterpart for integer2, with the same double meaning of 0.
uint32_t finduParamValueFromID(const PARAM_LOOKUP* t, uint32_t count, uint32_t id) {
    const PARAM_LOOKUP* r = findParamLookupFromID(t, count, id);
    return r ? r->integer2 : 0;
}

// The number is checked before anything is allocated, so a bad one costs no memory. Later calls
// give the same address until ResetExactMaps. The first call allocates without a lock and
// therefore belongs on the main thread.
ONE_EXACTMAP_CONFIG* GetExactMapConfig(int32_t n) {
    if (n < 0 || n >= kExactMapConfigs) return nullptr;
    MakeConfigs();
    return &(*theExactMapScreens)[static_cast<size_t>(n)];
}

ONE_EXACTMAP_CONFIG* GetExactMapExamplesConfig(int32_t n) {
    if (n < 0 || n >= kExactMapConfigs) return nullptr;
    if (!theExamplesExactMapScreens)
        theExamplesExactMapScreens = std::make_unique<std::array<ONE_EXACTMAP_CONFIG, kExactMapConfigs>>();
    return &(*theExamplesExactMapScreens)[static_cast<size_t>(n)];
}

ONE_EXACTMAP_MIX* GetExactMapConfigForMix(int32_t mix) {
    if (mix < 0 || mix >= kExactMapMixes) return nullptr;
    return &theExactMapMix[static_cast<size_t>(mix)];
}

uint32_t GetExactMapPreviewOptions() { return showExactMapPreviewOptions; }
uint32_t SetExactMapPreviewOptions(uint32_t bits) { return showExactMapPreviewOptions = bits; }
bool GetExactMapMappingOn() { return showExactMapLibraryMapping; }
bool SetExactMapMappingOn(bool on) { return showExactMapLibraryMapping = on; }
int32_t GetExactMapGetUsingPreviewImage() { return exactMapGetUsingPreviewSource; }
int32_t SetExactMapGetUsingPreviewImage(int32_t value) { return exactMapGetUsingPreviewSource = value; }
bool SetReloadButtonDown(bool down) {
    reloadButtonIsDown.store(down);
    return down;
}
bool GetReloadButtonDown() { return reloadButtonIsDown.load(); }
int32_t SetCurrentEditExactMap(int32_t n) { return currentEditExactMap = n; }
int32_t GetCurrentEditExactMap() { return currentEditExactMap; }
uint8_t SetExactMapGetUsingPreviewScreenSpace(uint8_t flag) { return usingExactMapPreviewScreenSpace = flag; }
uint8_t GetExactMapGetUsingPreviewScreenSpace() { return usingExactMapPreviewScreenSpace; }

// Each value is stored before its changed flag. With the default atomic ordering, a reader that
// finds the flag set also finds this value or a newer one; swapping the two stores would lose
// that. Parameters other than 400 and 401 do nothing.
void SetExactMapControllerFXFromParameter(int32_t slot, int32_t parameter, float value) {
    const int16_t s = static_cast<int16_t>(slot);
    if (s < 0 || s >= kExactMapControllerSlots) return;
    ONE_EXACTMAP_CONTROLLER& c = theExactMapFXController[static_cast<size_t>(s)];
    if (parameter == 400) {
        const double v = value;
        // Converting a float outside the range of int32_t is undefined, so the limits are tested
        // first, in double, which holds 2147483647 exactly. Not-a-number gives 0, 3.9 gives 3 and
        // 1e12 gives 2147483647.
        c.source.store(!(v == v) ? 0 : v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v));
        c.sourceChanged.store(1);
    } else if (parameter == 401) {
        c.intensity.store(value);
        c.intensityChanged.store(1);
    }
}

const ONE_EXACTMAP_CONTROLLER* GetExactMapController(int32_t slot) {
    if (slot < 0 || slot >= kExactMapControllerSlots) return nullptr;
    return &theExactMapFXController[static_cast<size_t>(slot)];
}

// Only the texts leave the source slot. Its numbers, inUse among them, are merely copied, so the
// slot still counts as in use until it is overwritten or reset.
void CopyOneMapFromIndexToIndex(ONE_EXACTMAP_CONFIG* from, ONE_EXACTMAP_CONFIG* to, int32_t fromIndex, int32_t toIndex) {
    if (!from || !to || !ValidIndex(fromIndex) || !ValidIndex(toIndex)) return;
    // Moving a record onto itself could lose its texts, so that case stops here.
    if (from == to && fromIndex == toIndex) return;
    // The texts move with the record: the source slot no longer owns them.
    to->elements[static_cast<size_t>(toIndex)] = std::move(from->elements[static_cast<size_t>(fromIndex)]);
}

// Makes a full copy with texts of its own, so later edits of one slot don't show in the other.
void DuplicateOneExactMapElement(ONE_EXACTMAP_CONFIG* from, int32_t fromIndex, ONE_EXACTMAP_CONFIG* to, int32_t toIndex) {
    if (!from || !to || !ValidIndex(fromIndex) || !ValidIndex(toIndex)) return;
    to->elements[static_cast<size_t>(toIndex)] = from->elements[static_cast<size_t>(fromIndex)];
}

// Clears the texts and nothing else: inUse, kind and coordinates stay. To free a slot, use
// DeleteMapsFromExactMap.
void DeleteOneExactMapElement(ONE_EXACTMAP_CONFIG* config, int32_t index) {
    if (!config || !ValidIndex(index)) return;
    ONE_EXACTMAP_ELEMENT& e = config->elements[static_cast<size_t>(index)];
    e.name.clear();
    e.secondText.clear();
    e.thirdText.clear();
    for (auto& p : e.points) p.joinName.clear();
}

// Mode 1 removes one slot and closes the gap, so the slot numbers of all later elements drop by
// one. Mode 10 resets every slot in use and ignores the index. Join names travel with their
// elements and are not renumbered.
void DeleteMapsFromExactMap(ONE_EXACTMAP_CONFIG* config, int32_t mode, int32_t index) {
    if (!config) return;
    if (mode == 1) {
        if (!ValidIndex(index)) return;
        // Runs upwards so that each record is read before it is overwritten. Deleting slot 5 moves
        // 6 to 5, 7 to 6 and so on up to 999 to 998.
        for (int32_t i = index; i < kExactMapElements - 1; ++i)
            config->elements[static_cast<size_t>(i)] = std::move(config->elements[static_cast<size_t>(i + 1)]);
        // After the shift the last slot still holds the numbers of the record moved to 998, inUse
        // included; without this reset it would appear as a second element.
        config->elements[kExactMapElements - 1] = ONE_EXACTMAP_ELEMENT{};
    } else if (mode == 10) {
        for (auto& e : config->elements)
            if (e.inUse) e = ONE_EXACTMAP_ELEMENT{};
    }
}

// Builds a ready element from a menu kind: 51..55 select the shapes below and any other number, 50
// included, gives a line. Both levels start at 1, the top of the range that ExactMapLevelDragValue
// allows.
ONE_EXACTMAP_ELEMENT MakeNewExactMapElement(int32_t kind) {
    ONE_EXACTMAP_ELEMENT e;
    e.inUse = 1;
    e.level1 = e.level2 = 1.0f;
    // Fills the points in the order given and sets pointCount to match. The list must not hold
    // more than kExactMapPoints entries. With sourceSame false the source positions stay 0.
    auto out = [&](std::initializer_list<std::pair<float, float>> pts, bool sourceSame) {
        int k = 0;
        for (const auto& [x, y] : pts) {
            e.points[static_cast<size_t>(k)].outputX = x;
            e.points[static_cast<size_t>(k)].outputY = y;
            if (sourceSame) {
                e.points[static_cast<size_t>(k)].sourceX = x;
                e.points[static_cast<size_t>(k)].sourceY = y;
            }
            ++k;
        }
        e.pointCount = k;
    };
    switch (kind) {
    case 51:
        e.kind = kExactMapTriangle;
        out({{100, 100}, {200, 100}, {100, 200}}, true);
        break;
    case 52:
        e.kind = kExactMap2dRect;
        // A plain rectangle is kept as two opposite corners, hence two points and not four.
        out({{100, 100}, {200, 200}}, false);
        break;
    case 53:
        e.kind = kExactMap2dRectRotatable;
        out({{100, 100}, {200, 200}}, false);
        e.integerSetting = 32;
        break;
    case 54:
        e.kind = kExactMapKeystone;
        // The four corners run around the shape, (100,100), (200,100), (200,200), (100,200),
        // rather than row by row.
        out({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, false);
        break;
    case 55:
        e.kind = kExactMapWarp;
        out({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true);
        break;
    default:
        e.kind = kExactMapLine;
        out({{100, 100}, {200, 200}}, true);
        break;
    }
    return e;
}

// Mode 1 inserts behind `index` and moves later elements up one slot. Mode 2 ignores the index and
// fills the first unused slot, changing nothing if all 1000 are taken.
void InsertOneMapFromExactMap(ONE_EXACTMAP_CONFIG* config, int32_t mode, int32_t index, int32_t kind) {
    if (!config) return;
    if (mode == 1) {
        // There is no slot after the last one; and a negative index names no slot.
        if (index < 0 || index >= kExactMapElements - 1) return;
        // Slot 999 is overwritten: its texts are freed with it.
        for (int32_t i = kExactMapElements - 1; i > index + 1; --i)
            config->elements[static_cast<size_t>(i)] = std::move(config->elements[static_cast<size_t>(i - 1)]);
        // For index 3 the loop has moved 998 to 999 down to 4 to 5, which leaves slot 4 free for
        // the new element.
        config->elements[static_cast<size_t>(index + 1)] = MakeNewExactMapElement(kind);
    } else if (mode == 2) {
        for (auto& e : config->elements)
            if (!e.inUse) {
                e = MakeNewExactMapElement(kind);
                return;
            }
    }
}

// Replaces the configuration's elements instead of adding to them: all slots are emptied, then all
// 1000 are copied from the example. The configuration keeps its own name and output steps.
void AddMapFromExampleExactMap(int32_t configNumber, int32_t, int32_t example) {
    ONE_EXACTMAP_CONFIG* config = GetExactMapConfig(configNumber);
    ONE_EXACTMAP_CONFIG* from = GetExactMapExamplesConfig(example);
    // Both numbers are checked before the deletion, so a wrong example number leaves the
    // configuration untouched.
    if (!config || !from) return;
    DeleteMapsFromExactMap(config, 10, 0);
    for (int32_t i = 0; i < kExactMapElements; ++i) DuplicateOneExactMapElement(from, i, config, i);
}

// Works on every point carrying the join name: mode 1 remembers the positions, mode 2 places the
// points at the remembered position plus (x, y), and mode 3 puts them all on (x, y). Mode 1 must
// come before a run of mode 2. Since mode 2 counts from the saved position, calls don't add up:
// saved at 100, offsets 5 and then 8 end at 108, not 113.
void exactMapMovePoints(int32_t mode, int32_t configNumber, const char* name, float x, float y) {
    ONE_EXACTMAP_CONFIG* config = GetExactMapConfig(configNumber);
    if (!config || !name || mode < 1 || mode > 3) return;
    for (auto& e : config->elements) {
        if (!e.inUse) continue;
        for (auto& p : e.points) {
            if (!SameName(p.joinName, name)) continue;
            if (mode == 1) {
                p.savedX = p.outputX;
                p.savedY = p.outputY;
            } else if (mode == 2) {
                p.outputX = p.savedX + x;
                p.outputY = p.savedY + y;
            } else {
                p.outputX = x;
                p.outputY = y;
            }
        }
    }
}

// Gives each unnamed point the name "element_point", counted from 1, and passes it on to unnamed
// points at exactly the same output position. If point 2 of element 1 and point 1 of element 2
// both lie unnamed on (200,100), both become "1_2" and then move together. The comparison has no
// tolerance.
void JoinPointsWithSamePosition(ONE_EXACTMAP_CONFIG* config) {
    if (!config) return;
    // The in-use elements, so that the inner search does not walk 1000 slots each time.
    std::vector<ONE_EXACTMAP_ELEMENT*> used;
    for (auto& e : config->elements)
        if (e.inUse) used.push_back(&e);
    for (int32_t i = 0; i < kExactMapElements; ++i) {
        ONE_EXACTMAP_ELEMENT& e = config->elements[static_cast<size_t>(i)];
        // pointCount is a plain number anyone can write, so it is clamped to 0..10 before it
        // serves as an array limit.
        const int32_t count = std::min(std::max(e.pointCount, 0), kExactMapPoints);
        for (int32_t j = 0; j < count; ++j) {
            ONE_EXACTMAP_POINT& p = e.points[static_cast<size_t>(j)];
            char name[32];
            std::snprintf(name, sizeof name, "%d_%d", i + 1, j + 1);
            if (p.joinName.empty()) p.joinName = name;
            for (ONE_EXACTMAP_ELEMENT* other : used)
                for (int32_t k = 0; k < std::min(std::max(other->pointCount, 0), kExactMapPoints); ++k)
                    if (ONE_EXACTMAP_POINT& q = other->points[static_cast<size_t>(k)];
                        q.joinName.empty() && q.outputX == p.outputX && q.outputY == p.outputY) q.joinName = name;
        }
    }
}

int32_t CountExactMapElementsInUse(const ONE_EXACTMAP_CONFIG* config) {
    int32_t n = 0;
    if (config)
        for (const auto& e : config->elements) n += e.inUse != 0;
    return n;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapOnOffKeysAutoInit(unsigned long, unsigned long* c) { return Table(kOnOff, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapMixFXKeysAutoInit(unsigned long, unsigned long* c) { return Table(kMixFX, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapPerspectiveKeysAutoInit(unsigned long, unsigned long* c) {
    return Table(kPerspective, c);
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapAspectRatioCropKeysAutoInit(unsigned long, unsigned long* c) {
    return Table(kAspect, c);
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapIntensityModeKeysAutoInit(unsigned long, unsigned long* c) {
    return Table(kIntensity, c);
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapRectOrientationKeysAutoInit(unsigned long, unsigned long* c) {
    return Table(kOrientation, c);
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetMixScreenSpaceKeysAutoInit(unsigned long, unsigned long* c) {
    return Table(kScreenSpace, c);
}
// The selector is ignored here as in the other tables of this group; the rows never change after
// they are built.
const PREFS_ATTRIBUTE_KEY_VALUE* GetSourceImageKeysAutoInit(unsigned long, unsigned long* c) {
    const BuiltTable& t = SourceImageTable();
    if (c) *c = t.rows.size();
    return t.rows.data();
}
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMixControllerKeysAutoInit(unsigned long, unsigned long* c) {
    const BuiltTable& t = ExactMixControllerTable();
    if (c) *c = t.rows.size();
    return t.rows.data();
}

void DrawOneExactMapScreenForMixWindow(int16_t, int16_t, void*) {}

long MixExactMapMessages(short, APP_PREFS_FILES*) { return 0; }

void ReloadExactMapPrefs() {
    // The exact-map settings file has no row in the preference table: there is nothing to read.
    constexpr APP_PREFS_INDEX kExactMapPrefsFile = 23;
    if (!FindPrefsFilesFromID(kExactMapPrefsFile)) return;
    LoadXMLPrefs(0, 0, kExactMapPrefsFile, &MixExactMapMessages);
}

// The exact-map editing page the web server has ("orvws/exactmap.html" does not exist there).
void EditXMLInBrowser() { MenuActions().OpenUpOrvws("orvws/exactmap_edit.html"); }

void ResetExactMaps() {
    theExactMapScreens.reset();
    theExamplesExactMapScreens.reset();
    theExactMapMix.fill(ONE_EXACTMAP_MIX{});
    // Atomics can't be copied, so this array can't be filled like the mix entries; each member is
    // stored on its own.
    for (auto& c : theExactMapFXController) {
        c.source.store(0);
        c.sourceChanged.store(0);
        c.intensity.store(0.0f);
        c.intensityChanged.store(0);
    }
    // These values repeat the initial values at the declarations; change both together.
    showExactMapLibraryMapping = false;
    showExactMapPreviewOptions = 7;
    exactMapGetUsingPreviewSource = 100;
    reloadButtonIsDown.store(false);
    currentEditExactMap = 0;
    usingExactMapPreviewScreenSpace = 0;
}

}  // namespace orv
