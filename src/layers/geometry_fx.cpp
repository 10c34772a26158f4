/*
 * Builds and serves the table that ties a geometry FX id to its texts and its draw function.
 * Static initialisation copies the constant rows into one array; SetUpGeometryLookup then appends
 * plug-in rows, gives registered drawers to built-in rows without one, and resolves each id from 0
 * to 255 to a row pointer. A layer's FX value goes through that lookup, while the name and label
 * queries search the counted rows in order. The rows, their count and the lookup are shared
 * without a lock, so drawers must be registered and the setup finished before another task reads
 * them.
 */
#include "layers/geometry_fx.h"

#include <atomic>
#include <cstring>

#include "core/registry.h"
#include "engine/visualfx_host.h"
#include "layers/planes.h"

namespace orv {
namespace {

// The flags combine as bits: T | K is 1 | 4 = 5, which GetGeometryPluginName answers as "Test" for
// selector 9 and "Keystone" for selector 11.
constexpr uint32_t T = kGeoFlagTest, N = kGeoFlagNoImage, K = kGeoFlagKeystone, S = kGeoFlagShutter;

// The part of a row that can be constant data. A null label makes the label query fall back to "fx
// 1" or "fx 2", and a null draw leaves the place open for a registered drawer.
struct BuiltInRow {
    int32_t fxId;
    const char* name;
    const char* label1;
    const char* label2;
    uint32_t flags;
    int32_t style;
    void (*draw)(ONEGLMOVIE*);
};

// The built-in rows in table order. Rows drawn by other parts of the program get their function
// when those parts add their rows (GeometryDrawRows); the plane rows are drawn here.
constexpr std::array<BuiltInRow, 42> kHead = {{
    {0, "Movie- Non-infinite", nullptr, nullptr, 0, 0, DrawBasicOrthogonalPlane},
    {19, "Movie- Non-infinite-double sided", "backside layer", nullptr, 0, 0, DrawBasicOrthogonalPlaneDoubleSided},
    {8, "Movie- Non-infinite- PixelZoom", nullptr, nullptr, 0, 0, DrawBasicOrthogonalPlanePixelZoom},
    {3, "Movie - perspective ", "Field Of View", "Camera", T, 0, DrawPerspectivePlane},
    {25, "Split into Lines 1 - horiz ", "Line Count", "Spacing", T, 0, nullptr},
    {26, "Split into Lines 2 - horiz ", "Line Count", "Spacing", T, 0, nullptr},
    {104, "layer test 1 ", "layer", nullptr, T, 0, nullptr},
    {105, "mix test 1 ", "mix", nullptr, T, 0, nullptr},
    {152, "blur test 1 ", "blur", "blur+", T, 0, DrawTestForBlurEnable},
    {2, "Unity scale", nullptr, nullptr, 0, 0, nullptr},
    {7, "Unity scale - scalable", nullptr, nullptr, 0, 0, nullptr},
    {4, "Fill screen", nullptr, nullptr, 0, 0, nullptr},
    {10, "Sphere filled", nullptr, nullptr, 0, kGluFill, nullptr},
    {18, "Sphere filled - correct texture", nullptr, nullptr, 0, kGluFill, nullptr},
    {11, "Sphere wireframe", nullptr, nullptr, 0, kGluLine, nullptr},
    {12, "Sphere points", nullptr, nullptr, 0, kGluPoint, nullptr},
    {13, "Sphere lit", nullptr, nullptr, 0, kGluSilhouette, nullptr},
    {24, "Magic Lattern 2", "Aspect Ratio", "Movie Count", 0, kGluFill, nullptr},
    {21, "Magic Lattern 1 -- no backfaces", "Aspect Ratio", "Movie Count", 0, kGluFill, nullptr},
    {100, "Teapot", nullptr, nullptr, 0, kGluFill, nullptr},
    {5, "Keystone 1", nullptr, nullptr, K, 0, nullptr},
    {9, "Setup Keystone 1", nullptr, nullptr, K, 0, nullptr},
    {6, "Keystone 2 - Rotatable", nullptr, nullptr, T | K, 0, nullptr},
    {1, "Infinite plane - black borders", nullptr, nullptr, 0, 0, nullptr},
    {14, "disc filled", nullptr, nullptr, 0, kGluFill, nullptr},
    {15, "disc wireframe", nullptr, nullptr, 0, kGluLine, nullptr},
    {16, "disc points", nullptr, nullptr, 0, kGluPoint, nullptr},
    {17, "disc silhouette", nullptr, nullptr, 0, kGluSilhouette, nullptr},
    {30, "cube 4 sides", nullptr, nullptr, 0, 0, nullptr},
    {20, "Kaleidoscope", nullptr, nullptr, 0, 0, nullptr},
    {33, "4 layers - on - cube", nullptr, nullptr, T, 0, nullptr},
    {31, "cube 6 sides", nullptr, nullptr, 0, 0, nullptr},
    {32, "cube 6 colour", nullptr, nullptr, 0, 0, nullptr},
    {40, "Tile 1", "X tile", "Y tile", 0, 0, nullptr},
    {45, "Random Flicker ", nullptr, nullptr, 0, 0, nullptr},
    {46, "Random Colour Flicker ", nullptr, nullptr, 0, 0, nullptr},
    {41, "Tile 4 - Random Colour", "X tile", "Y tile", 0, 0, nullptr},
    {42, "Tile 5  cons", "X tile", "Y tile", 0, 0, nullptr},
    {43, "Tile 6- Random colour", "X tile", "Y tile", 0, 0, nullptr},
    {44, "Tile 7- Random frame", "X tile", "Y tile", 0, 0, nullptr},
    {22, "Stretch 1", "Start", "Stretch", 0, 0, nullptr},
    {60, "Rectangle - shuttered - crop top bottom", "", "", N | S, 0, nullptr},
}};
// The last entry only marks a place and FillBuiltIns leaves it out, so a new row belongs above it.
// Copied into the table it would be a second row with id 0.
constexpr std::array<BuiltInRow, 8> kMiddle = {{
    {61, "Rectangle grad colour - shuttered - crop top bottom", "Top Hue", "Botton Hue", N | S, 0, nullptr},
    {70, "Shutter - shuttered - black", nullptr, nullptr, N | S, 0, nullptr},
    {71, "Shutter - shuttered - colour", nullptr, nullptr, N | S, 0, nullptr},
    {72, "Iris - shutter - black", "Softness", nullptr, N | S, 0, nullptr},
    {62, "n-sided shape - shuttered - black", "Side count", nullptr, N | S, 0, nullptr},
    {91, "Autofade test", "layer A", "layer B", T | N, 0, nullptr},
    {123, "Spectrograph", "WaveForm", nullptr, T, 0, nullptr},
    {0, nullptr, nullptr, nullptr, 0, 0, nullptr},  // the eight sound-intensity rows go here
}};
// Index c becomes FX id 110 + c, so the order is bound to the ids: the fourth name gets id 113.
constexpr std::array<const char*, 8> kSoundNames = {"Sound Intensity ch1", "Sound Intensity ch2", "Sound Intensity ch3",
                                                    "Sound Intensity ch4", "Sound Intensity ch5", "Sound Intensity ch6",
                                                    "Sound Intensity ch7", "Sound Intensity ch8"};
// These land at rows 57 to 72, after 42 + 7 + 8 others. The ids need not rise, since searches
// compare them row by row; the position decides the list order and which of two rows with the same
// id is found first.
constexpr std::array<BuiltInRow, 16> kTail = {{
    {126, "Midigraph 3", "channel", "decay", T, 0, nullptr},
    {125, "Midi Controller", "param", "controller", T, 0, nullptr},
    {127, "GC Controller", "param", "controller", T, 0, nullptr},
    {120, "Coloured Sphere", nullptr, nullptr, T | N, 0, nullptr},
    {130, "Dotmura out", "background", "distance", T, 0, nullptr},
    {136, "ML movement", "ID", "scale", T, 0, nullptr},
    {133, "marble test ", nullptr, nullptr, T, 0, nullptr},
    {131, "Dotmura 3D out", nullptr, nullptr, T, 0, nullptr},
    {132, "Dotmura 3D texture test", nullptr, nullptr, T, 0, nullptr},
    {80, "Framestore - playback", "x tile", "y tile", T, 0, nullptr},
    {88, "Framestore Record - Control", "source", nullptr, T | N, 0, nullptr},
    {95, "System Text", "type", nullptr, T | N, 0, nullptr},
    {96, "Info help", "type", nullptr, T | N, 0, nullptr},
    {97, "User Text", "index", nullptr, T | N, 0, nullptr},
    {109, "test charts", "index", nullptr, T | N, 0, nullptr},
    {75, "aekeys", nullptr, nullptr, T | N, 0, nullptr},
}};
// Index m becomes FX id 160 + m, so the twenty names take ids 160 to 179.
constexpr std::array<const char*, 20> kModelNames = {
    "Model 1",  "Model 2",  "Model 3",  "Model 4",  "Model 5",  "Model 6",  "Model 7",  "Model 8",  "Model 9",  "Model 10",
    "Model 11", "Model 12", "Model 13", "Model 14", "Model 15", "Model 16", "Model 17", "Model 18", "Model 19", "Model 20"};
// 42 + 7 + 8 + 16 + 1 + 20 = 94. The declared array sizes are what counts here: a size larger than
// the number of rows typed would add zero-filled rows with id 0.
static_assert(kHead.size() + (kMiddle.size() - 1) + kSoundNames.size() + kTail.size() + 1 + kModelNames.size() ==
              kBuiltInGeometryRows);

// Lookup entries point straight into this array, so it has to keep its storage; a container that
// reallocates would leave them dangling.
std::array<ONE_ORVANE_GENPLUGIN, kGeometryRows> theGeometryPlugins;
// The index after the last used row. 0 means that no count has been made, and GetGeometryPluginDef
// then answers null.
int16_t theGeometryPluginsCount = 0;
std::array<const ONE_ORVANE_GENPLUGIN*, 256> geometryLookupTable{};
// Indexed by FX id, not by list position. These rows are outside theGeometryPluginsCount, so the
// index and name queries do not reach them.
std::array<ONE_ORVANE_GENPLUGIN, 256> theUnlistedRows{};
Registry<GeometryDrawRow> gGeometryDrawRows("geometry FX draw functions", Subsystem::Layers);

// Members without a counterpart in the constant data, such as the plug-in pointer and the dialog
// and help functions, keep their null defaults.
ONE_ORVANE_GENPLUGIN Row(const BuiltInRow& r) {
    ONE_ORVANE_GENPLUGIN p;
    p.magic = kGeometryRowBuiltIn;
    p.flags = r.flags;
    p.drawFunction = r.draw;
    p.name = r.name;
    p.label1 = r.label1;
    p.label2 = r.label2;
    p.fxId = r.fxId;
    p.quadricStyle = r.style;
    return p;
}

// Clears all 256 rows first, which also drops any plug-in rows, then writes the groups one after
// the other. The running index gives rows 0 to 41, 42 to 48, 49 to 56, 57 to 72, 73 and 74 to 93.
void FillBuiltIns() {
    theGeometryPlugins.fill(ONE_ORVANE_GENPLUGIN{});
    size_t i = 0;
    for (const auto& r : kHead) theGeometryPlugins[i++] = Row(r);
    for (size_t k = 0; k + 1 < kMiddle.size(); ++k) theGeometryPlugins[i++] = Row(kMiddle[k]);
    for (size_t c = 0; c < kSoundNames.size(); ++c)
        theGeometryPlugins[i++] = Row({static_cast<int32_t>(110 + c), kSoundNames[c], "Parameter", "Frequency", T, 0, nullptr});
    for (const auto& r : kTail) theGeometryPlugins[i++] = Row(r);
    theGeometryPlugins[i++] = Row({23, "Panorama slices", "X slices", "", 0, 0, nullptr});
    for (size_t m = 0; m < kModelNames.size(); ++m)
        theGeometryPlugins[i++] = Row({static_cast<int32_t>(160 + m), kModelNames[m], "", "", T, 0, nullptr});
}

// Runs during static initialisation, so the rows have content before the setup is called. It has
// to stay below theGeometryPlugins, because objects of one source file are initialised in the
// order of their definitions.
const bool gFilled = [] {
    FillBuiltIns();
    return true;
}();

// Takes the last row with a non-zero magic, so an empty row in between is still counted and the
// next free position always lies behind the used ones.
void CountRows() {
    theGeometryPluginsCount = 0;
    for (int i = 0; i < kGeometryRows; ++i)
        if (theGeometryPlugins[static_cast<size_t>(i)].magic != 0) theGeometryPluginsCount = static_cast<int16_t>(i + 1);
}

// Writes the full 64 bytes of `out`, so a smaller buffer would be overrun. At most 63 characters
// are copied into the cleared buffer, which keeps the text terminated; a null text gives an empty
// one.
void CopyText(char* out, const char* text) {
    if (!out) return;
    const char* from = text ? text : "";
    std::memset(out, 0, 64);
    std::memcpy(out, from, strnlen(from, 63));
}

bool AskPlugin(const ONE_ORVANE_GENPLUGIN* row, uint8_t* block) {
    return row->plugin && GetVisualFXPluginParameterInfo(row->plugin, block);
}

// Copies the bytes instead of writing through a float pointer, which would break the aliasing
// rules for a byte buffer.
void PutFloat(uint8_t* at, float v) { std::memcpy(at, &v, 4); }

}  // namespace

Registry<GeometryDrawRow>& GeometryDrawRows() { return gGeometryDrawRows; }

// Counts first because the stored count can be stale, for example 0 after a reset. The new row can
// be found by its id at once, but the lookup knows it only after the next SetUpGeometryLookup.
bool AddGeometryPluginRow(const ONE_ORVANE_GENPLUGIN& row) {
    CountRows();
    if (theGeometryPluginsCount >= kGeometryRows) return false;
    theGeometryPlugins[static_cast<size_t>(theGeometryPluginsCount)] = row;
    // Set after the copy, so a caller's zero magic cannot leave the row uncounted and have the
    // next call overwrite it.
    theGeometryPlugins[static_cast<size_t>(theGeometryPluginsCount)].magic = kGeometryRowPlugin;
    CountRows();
    return true;
}

// The zero count makes GetGeometryPluginDef answer null until rows are counted again, while
// GetGeometryLookup falls back to row 0 on the cleared entries.
void ResetGeometryTable() {
    FillBuiltIns();
    theGeometryPluginsCount = 0;
    geometryLookupTable.fill(nullptr);
}

int16_t AddExternalGeometryPluginToList(int16_t j) {
    for (int i = 0; i < GetNumExternalPlugins(); ++i) {
        const ONE_EXTERNAL_PLUGIN* p = GetExternalPlugin(i);
        // A definition list has no length: it ends at the first entry with another magic, and a
        // null list is skipped. The check on j stops at the table's 256 rows and drops the
        // remaining definitions.
        for (const VISUALFX_PLUGIN_DEF* d = p->definitions; d && d->magic == VISUALFX_DEF_MAGIC && j < kGeometryRows; ++d) {
            ONE_ORVANE_GENPLUGIN& r = theGeometryPlugins[static_cast<size_t>(j)];
            // Clears members that a definition does not supply, such as the extended information
            // and help functions.
            r = ONE_ORVANE_GENPLUGIN{};
            r.magic = d->magic;
            r.flags = d->flags;
            r.fxId = r.fxIdCopy = d->fxId;
            r.pluginCode = d->pluginCode;
            // The row keeps pointers to the texts, not copies, so the plug-in's definitions must
            // outlive the table.
            r.name = d->name;
            r.label1 = d->label1;
            r.label2 = d->label2;
            r.dateText = d->dateText;
            r.makerText = d->makerText;
            r.noticeText = d->noticeText;
            r.plugin = p;
            r.drawFunction = [](ONEGLMOVIE* layer) { (void)RunRealPlugin(layer); };
            // Captures nothing, as a plain function pointer requires; the row passed in tells
            // which plug-in to open.
            r.optionsDialogFunction = [](const ONE_ORVANE_GENPLUGIN* row, uint32_t code, int16_t output) {
                return OpenVisualFXPluginUserInfo(row->plugin, code, output);
            };
            ++j;
        }
    }
    return j;
}

// The order matters: plug-in rows have to be in place before the count, and the count and drawers
// before the lookup is resolved.
void SetUpGeometryLookup() {
    (void)gFilled;
    FindAllOrvaneGeometryPlugin();
    CountRows();
    CountRows();
    // Only a table of exactly 94 rows takes the definitions, so a repeated setup does not append
    // the same plug-ins twice.
    if (theGeometryPluginsCount == kBuiltInGeometryRows) AddExternalGeometryPluginToList(theGeometryPluginsCount);
    // Drawers that other parts registered fill the built-in rows that lack their own.
    for (int i = 0; i < kBuiltInGeometryRows; ++i) {
        ONE_ORVANE_GENPLUGIN& r = theGeometryPlugins[static_cast<size_t>(i)];
        if (r.magic != kGeometryRowBuiltIn || r.fxId < 0 || r.fxId > 255) continue;
        const GeometryDrawRow* reg = gGeometryDrawRows.Find(r.fxId);
        if (!reg) continue;
        // The row's own drawer wins over a registered one, but registered information and help
        // functions replace the row's.
        if (reg->draw && !r.drawFunction) r.drawFunction = reg->draw;
        if (reg->extended) r.extendedInformationFunction = reg->extended;
        if (reg->html) r.htmlHelpFunction = reg->html;
    }
    CountRows();
    geometryLookupTable.fill(nullptr);
    // The first row with the id wins, so a built-in row hides a plug-in row that uses the same id.
    for (int id = 0; id < 256; ++id)
        for (int i = 0; i < theGeometryPluginsCount; ++i) {
            const ONE_ORVANE_GENPLUGIN& r = theGeometryPlugins[static_cast<size_t>(i)];
            if (r.magic != 0 && r.fxId == id) {
                geometryLookupTable[static_cast<size_t>(id)] = &r;
                break;
            }
        }
    // An id without a row of the table but with a registered drawer (the donor text's FX) draws
    // through a row of its own that the FX lists do not show.
    for (int id = 0; id < 256; ++id) {
        if (geometryLookupTable[static_cast<size_t>(id)]) continue;
        const GeometryDrawRow* reg = gGeometryDrawRows.Find(id);
        if (!reg || !reg->draw) continue;
        ONE_ORVANE_GENPLUGIN& r = theUnlistedRows[static_cast<size_t>(id)];
        // Starts from a copy of row 0 so that its magic and other members are valid, then replaces
        // what differs. Here null registered functions are copied too, as there is no earlier row
        // to keep them from.
        r = theGeometryPlugins[0];
        r.fxId = id;
        r.name = "unlisted";
        r.drawFunction = reg->draw;
        r.extendedInformationFunction = reg->extended;
        r.htmlHelpFunction = reg->html;
        geometryLookupTable[static_cast<size_t>(id)] = &r;
    }
    // Done last, because the loop above recognises ids without a row by their null entry.
    for (auto& e : geometryLookupTable)
        if (!e) e = &theGeometryPlugins[0];
}

int16_t GetNumGeometryPlugins() { return theGeometryPluginsCount; }

int16_t GetIndexedGeometryFXID(int16_t index) {
    if (index < 0 || index >= theGeometryPluginsCount) return 0;
    return static_cast<int16_t>(theGeometryPlugins[static_cast<size_t>(index)].fxId);
}

// An unknown id answers 0, the same as the id of row 0, so the result cannot tell the two apart.
int16_t GetGeometryFXIDIndex(int16_t fxId) {
    for (int i = 0; i < theGeometryPluginsCount; ++i)
        if (theGeometryPlugins[static_cast<size_t>(i)].fxId == fxId) return static_cast<int16_t>(i);
    return 0;
}

// Searches the listed rows only. An id that draws through theUnlistedRows gives row 0 here, but
// its own row in GetGeometryLookup.
const ONE_ORVANE_GENPLUGIN* GetGeometryPluginDef(int16_t fxId) {
    if (theGeometryPluginsCount == 0) return nullptr;
    return &theGeometryPlugins[static_cast<size_t>(GetGeometryFXIDIndex(fxId))];
}

const ONE_ORVANE_GENPLUGIN* GetGeometryLookup(int32_t fxValue) {
    if (fxValue < 0 || fxValue > 255 || !geometryLookupTable[static_cast<size_t>(fxValue)]) return &theGeometryPlugins[0];
    return geometryLookupTable[static_cast<size_t>(fxValue)];
}

// Bounded by the table's capacity, not by the count, so a row behind the last used one comes back
// with magic 0.
const ONE_ORVANE_GENPLUGIN* GetGeometryRow(int32_t index) {
    if (index < 0 || index >= kGeometryRows) return nullptr;
    return &theGeometryPlugins[static_cast<size_t>(index)];
}

// Selectors 0 to 4 turn a missing text into an empty one; 9 to 12 answer null when the flag is not
// set. A caller has to expect null either way, since other selectors give it too.
const char* GetGeometryPluginName(int16_t selector, int16_t fxId) {
    const ONE_ORVANE_GENPLUGIN* r = GetGeometryPluginDef(fxId);
    if (!r) return nullptr;
    auto text = [](const char* t) { return t ? t : ""; };
    switch (selector) {
        case 0: return text(r->name);
        case 1: return text(r->extraText);
        case 2: return text(r->dateText);
        case 3: return text(r->makerText);
        case 4: return text(r->noticeText);
        case 9: return (r->flags & kGeoFlagTest) ? "Test" : nullptr;
        case 10: return (r->flags & kGeoFlagNoImage) ? "No Image" : nullptr;
        case 11: return (r->flags & kGeoFlagKeystone) ? "Keystone" : nullptr;
        case 12: return (r->flags & kGeoFlagShutter) ? "Shutter" : nullptr;
        default: return nullptr;
    }
}

// Each call fills at most the one buffer that its selector names. Selectors 5 and 6 always write a
// label, while 7 and 8 leave the buffer untouched when there is no plug-in or it gives no text.
void GetGeometryPluginParameterNameLabels(int16_t selector, int16_t fxId, float fx1, float fx2, char* label1Out,
                                          char* valueText1Out, char* label2Out, char* valueText2Out) {
    const ONE_ORVANE_GENPLUGIN* r = GetGeometryPluginDef(fxId);
    if (!r) return;
    std::array<uint8_t, 2696> block{};
    // Puts the FX id at byte 4 and the two FX values at bytes 8 and 12, then lets the plug-in
    // write its texts into the same block.
    auto ask = [&]() -> bool {
        block.fill(0);
        const int16_t id = fxId;
        std::memcpy(&block[4], &id, 2);
        PutFloat(&block[8], fx1);
        PutFloat(&block[12], fx2);
        return AskPlugin(r, block.data());
    };
    auto answer = [&](size_t at) { return reinterpret_cast<const char*>(&block[at]); };
    switch (selector) {
        case 5:
        case 6: {
            const char* label = selector == 5 ? r->label1 : r->label2;
            char* out = selector == 5 ? label1Out : label2Out;
            const char* fallback = selector == 5 ? "fx 1" : "fx 2";
            // The table's label comes first, then the plug-in's answer, then the fixed text. The
            // plug-in is not asked when the row already has a label.
            if (label) CopyText(out, label);
            else if (r->plugin && ask() && block[selector == 5 ? 96 : 146] != 0) {
                // The text fields lie 50 bytes apart (96 and 146), so byte 49 is the last of each.
                // Ending the text there keeps the copy from running into the next field.
                block[(selector == 5 ? 96 : 146) + 49] = 0;
                CopyText(out, answer(selector == 5 ? 96 : 146));
            } else
                CopyText(out, fallback);
            break;
        }
        case 7:
        case 8:
            if (r->plugin && ask()) {
                const size_t at = selector == 7 ? 1396 : 1446;
                block[at + 49] = 0;
                if (block[at] != 0) CopyText(selector == 7 ? valueText1Out : valueText2Out, answer(at));
            }
            break;
        default: break;
    }
}

bool HasGeometryPluginExtendedParameterNameLabels(int16_t fxId) {
    const ONE_ORVANE_GENPLUGIN* r = GetGeometryPluginDef(fxId);
    return r && r->extendedInformationFunction;
}

void GetGeometryPluginExtendedParameterNameLabels(int16_t selector, ONEGLMOVIE* layer, char* textOut, char* extraOut) {
    if (!layer) return;
    const ONE_ORVANE_GENPLUGIN* r = GetGeometryLookup(TruncToInt32(layer->parameters[13].value.load()));
    // Selectors 5 and 6 plus 13 to 30 make twenty labels, and 7 and 8 plus 31 to 48 the twenty
    // matching values. A row's own information function is called for labels only.
    const bool label = selector == 5 || selector == 6 || (selector >= 13 && selector <= 30);
    const bool value = selector == 7 || selector == 8 || (selector >= 31 && selector <= 48);
    if (label && r->extendedInformationFunction) {
        r->extendedInformationFunction(selector, layer, textOut, extraOut);
        return;
    }
    if ((label || value) && r->plugin) {
        std::array<uint8_t, 2696> block{};
        const int16_t id = static_cast<int16_t>(r->fxId);
        std::memcpy(&block[4], &id, 2);
        static constexpr std::array<int, 20> kFx = {35, 36, 44, 45, 46, 47, 48, 49, 50, 51,
                                                     52, 53, 54, 55, 56, 57, 58, 59, 60, 61};
        for (size_t i = 0; i < kFx.size(); ++i)
            PutFloat(&block[8 + 4 * i], layer->parameters[static_cast<size_t>(kFx[i])].value.load());
        (void)AskPlugin(r, block.data());
    }
}

bool HasPluginFXUserInfoDialog(int16_t fxId) {
    const ONE_ORVANE_GENPLUGIN* r = GetGeometryLookup(fxId);
    return r->optionsDialogFunction != nullptr;
}

// Uses the lookup like HasPluginFXUserInfoDialog, so both agree on the row. False can mean that
// there is no dialog or that the dialog function itself answered false.
bool DoPluginFXUserInfoDialog(int16_t outputIndex, int16_t fxId) {
    const ONE_ORVANE_GENPLUGIN* r = GetGeometryLookup(fxId);
    if (!r->optionsDialogFunction) return false;
    return r->optionsDialogFunction(r, r->pluginCode, outputIndex);
}

}  // namespace orv
