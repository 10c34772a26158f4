// Custom fixture kinds described in "FixtureTypes.xml": one kind per child of the root element,
// filled from the attributes of its "Fixture" element and of the "pixel" and "channel" elements
// inside it. Pixel mapping reads these files and never writes them.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/xmldoc.h"
#include "pixelmap/pixel_mapping.h"

namespace orv {

namespace {

// Bounds that keep a damaged or hostile file from asking for unbounded memory or work.
constexpr int32_t kMaxKindsPerFile = 4096;
constexpr int32_t kMaxEntriesPerKind = 65536;
constexpr int32_t kMaxKindSide = 1024;
// Each side may reach 1024, but not both: a 1024 x 1024 kind would hold 1,048,576 pixels and is
// cut to 1024 x 64 after the file is read.
constexpr int64_t kMaxKindPixels = 65536;

struct KeyRow {
    const char* text;
    int32_t value;
};
constexpr KeyRow kOutputKeys[] = {{"RGB", 1},         {"INT", 2},          {"CMY", 3},
                                  {"RGBW", 257},      {"LUNDEN_SPHERERGB", 288}, {"HALVEK_MOVEX", 304},
                                  {"HALVEK_MOVEY", 305}};
constexpr KeyRow kOrderKeys[] = {{"TOPLEFT", 0}, {"BOTTOMLEFT", 1}};
constexpr KeyRow kIconKeys[] = {{"FIRSTPIXEL", 1}};
constexpr KeyRow kChannelKeys[] = {{"RED", 10},          {"GREEN", 11},        {"BLUE", 12},        {"CYAN", 13},
                                   {"MAGENTA", 14},      {"YELLOW", 15},       {"INT", 16},         {"RED16", 20},
                                   {"GREEN16", 21},      {"BLUE16", 22},       {"RED16_MINT", 30},  {"GREEN16_MINT", 31},
                                   {"BLUE16_MINT", 32},  {"MASTER_INT", 2}};

// An unmatched key leaves the field as it was.
template <size_t N>
void MatchKey(const KeyRow (&rows)[N], const char* text, int32_t* field) {
    for (const KeyRow& r : rows)
        if (std::strcmp(r.text, text) == 0) {
            *field = r.value;
            return;
        }
}

// Text without a leading number gives 0 and anything after the digits is ignored, so "12px" is 12.
// Half the int range leaves room for small sums such as index - 1 without overflow.
int32_t ReadInteger(const char* text) {
    long v = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp(v, static_cast<long>(INT_MIN / 2), static_cast<long>(INT_MAX / 2)));
}

// The order is that of kAttributePaths: the row number found there is used directly as the
// attribute, so a new entry goes into both at the same place.
enum Attr {
    kFixture, kMenuName, kExportID, kUniqueID, kPixelWidth, kPixelHeight, kChannelCount, kChannelsPerPixel,
    kFixtureOutput, kOrientation, kChannel, kChannelIndex, kChannelFixed, kChannelOutput, kChannelStride,
    kPixel, kPixelIndex, kPixelOutput, kPixelX, kPixelY, kPixelIcon, kPixelStride,
};
constexpr const char* kAttributePaths[] = {
    "Fixture/", "Fixture/menuname", "Fixture/excelexportid", "Fixture/uniqueid", "Fixture/pixelwidth",
    "Fixture/pixelheight", "Fixture/channelcount", "Fixture/channelsperpixel", "Fixture/output",
    "Fixture/orientation", "Fixture/channel/", "Fixture/channel/index", "Fixture/channel/fixedoutput",
    "Fixture/channel/output", "Fixture/channel/stride", "Fixture/pixel/", "Fixture/pixel/index",
    "Fixture/pixel/output", "Fixture/pixel/xcoord", "Fixture/pixel/ycoord", "Fixture/pixel/orientationicon",
    "Fixture/pixel/stride",
};

// The kinds of the file being read (start-up, main thread).
struct FileParse {
    std::vector<PIXELUNIT_KIND> kinds;
    std::vector<std::array<std::string, 2>> texts;  // menu text, export id
    bool allocated = false;
    bool warned = false;
};
// Hands the current parse to the callback, which has no argument for it; null outside the walk,
// where the callback does nothing.
FileParse* gParse = nullptr;

// Turns one attribute met in the walk into a field of its kind. The element names and the
// attribute name form a path, the path picks a row of kAttributePaths, and level 1's child index
// picks the kind. Attributes whose path finds no row are ignored.
void ProcessFixtureAttributes(XML_TREE_LEVEL_PATH* state, const char* name, const char* value) {
    if (!state || !gParse || !name) return;
    const int level = state->currentLevel;
    if (level < 1 || level > 3) return;
    std::string path;
    for (int l = 1; l <= level; ++l) path += state->levels[static_cast<size_t>(l)].text + "/";
    path += name;
    int attr = -1;
    // A row matches when it begins with the whole built path, and the first such row wins, so row
    // order counts. "Fixture/pixel/" with an empty name passes over "Fixture/pixelwidth" and finds
    // the pixel element's own row.
    for (size_t i = 0; i < std::size(kAttributePaths); ++i)
        if (std::strncmp(kAttributePaths[i], path.c_str(), path.size()) == 0) {
            attr = static_cast<int>(i);
            break;
        }
    if (attr < 0) return;
    FileParse& f = *gParse;
    // Done once, at the first attribute that is recognised, from level 1's child count. With 5000
    // children the lists get 4096 slots and the slot test below drops the rest.
    if (!f.allocated) {
        const int32_t count = state->levels[1].childCount;
        if (count > kMaxKindsPerFile && !f.warned) {
            f.warned = true;
            InitPrintfDEBUG_INIT("Pixel mapping: a fixture file holds %d fixtures; only the first %d are read\n", count,
                                 kMaxKindsPerFile);
        }
        const int32_t n = std::clamp(count, 0, kMaxKindsPerFile);
        f.kinds.assign(static_cast<size_t>(n), PIXELUNIT_KIND{});
        f.texts.assign(static_cast<size_t>(n), {});
        f.allocated = true;
    }
    const int32_t slot = state->levels[1].childIndex;
    if (slot < 0 || slot >= static_cast<int32_t>(f.kinds.size())) return;
    PIXELUNIT_KIND& k = f.kinds[static_cast<size_t>(slot)];
    auto& texts = f.texts[static_cast<size_t>(slot)];
    const char* v = value ? value : "";
    const bool hasValue = value != nullptr;

    // Entries of the Fixture's pixel and channel lists.
    const int32_t entry = level >= 2 ? state->levels[2].childIndex : 0;
    const int32_t entries = level >= 2 ? std::clamp(state->levels[2].childCount, 0, kMaxEntriesPerKind) : 0;
    // Makes the list on first use, whichever attribute comes first, and gives null for an entry
    // beyond it, so the cases that write test the pointer.
    auto pixel = [&]() -> CUSTOM_PIXEL_DEF* {
        if (k.customPixels.empty()) k.customPixels.assign(static_cast<size_t>(entries), CUSTOM_PIXEL_DEF{});
        return entry >= 0 && entry < static_cast<int32_t>(k.customPixels.size()) ? &k.customPixels[size_t(entry)] : nullptr;
    };
    auto channel = [&]() -> CUSTOM_CHANNEL_DEF* {
        if (k.customChannels.empty()) k.customChannels.assign(static_cast<size_t>(entries), CUSTOM_CHANNEL_DEF{});
        return entry >= 0 && entry < static_cast<int32_t>(k.customChannels.size()) ? &k.customChannels[size_t(entry)]
                                                                                   : nullptr;
    };

    switch (attr) {
    case kMenuName:
        texts[0] = std::string(v).substr(0, 255);
        k.flags |= 1;
        break;
    case kExportID: texts[1] = std::string(v).substr(0, 49); break;
    case kUniqueID: {
        // Four characters packed most significant first; a shorter id is padded with zeros.
        const size_t length = std::strlen(v);
        // "AB" becomes 0x41420000, and characters after the fourth are ignored. The cast to
        // uint8_t keeps bytes above 0x7F from spreading sign bits over the code.
        uint32_t code = 0;
        for (size_t i = 0; i < 4; ++i) code = (code << 8) | (i < length ? static_cast<uint8_t>(v[i]) : 0u);
        k.id = static_cast<int32_t>(code);
        k.flags |= 1;
        k.directional = 1;
        break;
    }
    case kPixelWidth:
        k.width = std::clamp(ReadInteger(v), 0, kMaxKindSide);
        k.directional = 1;
        break;
    case kPixelHeight:
        k.height = std::clamp(ReadInteger(v), 0, kMaxKindSide);
        k.directional = 1;
        break;
    case kChannelCount: k.channels = ReadInteger(v); break;
    case kChannelsPerPixel: k.channelsPerPixel = std::clamp(ReadInteger(v), 0, 512); break;
    case kFixtureOutput: MatchKey(kOutputKeys, v, &k.mode); break;
    case kOrientation: MatchKey(kOrderKeys, v, &k.orderFlag); break;
    case kPixel:
        if (!hasValue) pixel();  // the list is made at the first pixel element
        break;
    case kChannel:
        if (!hasValue) channel();
        break;
    // Counts from 1: ForEachCustomPixel passes on index - 1 and skips entries whose index is 0.
    case kPixelIndex:
        if (auto* p = pixel()) p->index = ReadInteger(v);
        break;
    case kPixelOutput:
        if (auto* p = pixel()) MatchKey(kOutputKeys, v, &p->output);
        break;
    case kPixelX:
        if (auto* p = pixel()) p->xOffset = std::clamp(ReadInteger(v), -32767, 32767);
        break;
    case kPixelY:
        if (auto* p = pixel()) p->yOffset = std::clamp(ReadInteger(v), -32767, 32767);
        break;
    case kPixelIcon:
        if (auto* p = pixel()) MatchKey(kIconKeys, v, &p->firstPixel);
        break;
    case kPixelStride:
        if (auto* p = pixel()) p->stride = std::clamp(ReadInteger(v), -512, 512);
        break;
    case kChannelIndex:
        if (auto* c = channel()) c->index = std::clamp(ReadInteger(v), -512, 512);
        break;
    case kChannelFixed:
        if (auto* c = channel()) {
            c->fixedValue = std::clamp(ReadInteger(v), 0, 255);
            // No key in kChannelKeys gives type 1, so it marks a fixed value. If the element also
            // has an output with a known key, the attribute handled last decides the type.
            c->type = 1;
        }
        break;
    case kChannelOutput:
        if (auto* c = channel()) MatchKey(kChannelKeys, v, &c->type);
        break;
    case kChannelStride:
        if (auto* c = channel()) {
            c->stride = std::clamp(ReadInteger(v), -512, 512);
            // Records that a stride was given, even when it is 0.
            c->flags |= 1;
        }
        break;
    default: break;
    }
}

// Calls f(px, py, pixelNumber, isFirst) for every pixel of a custom kind placed as the unit says.
template <typename F>
void ForEachCustomPixel(const ONE_EDIT_PIXELUNIT* u, const PIXELUNIT_KIND* k, F f) {
    // A kind with a pixel list uses that list; one without is a full width x height grid. Both
    // then go through the same row order and rotation. Results can fall left of or below the start
    // position, so f has to test them against the canvas.
    const int x = u->xStart, y = u->yStart;
    const bool list = !k->customPixels.empty();
    const int64_t count = list ? static_cast<int64_t>(k->customPixels.size())
                               : static_cast<int64_t>(k->width) * static_cast<int64_t>(k->height);
    for (int64_t i = 0; i < count; ++i) {
        int ox = 0, oy = 0, number = 0;
        bool first = false;
        if (list) {
            const CUSTOM_PIXEL_DEF& p = k->customPixels[static_cast<size_t>(i)];
            if (p.index == 0) continue;
            ox = p.xOffset;
            oy = p.yOffset;
            number = p.index - 1;
            first = p.firstPixel == 1;
        } else {
            // Row by row: with width 4, pixel 6 is at column 2 of row 1. A width of 0 makes the
            // count 0, so the division is not reached.
            ox = static_cast<int>(i % k->width);
            oy = static_cast<int>(i / k->width);
            number = static_cast<int>(i);
            first = i == 0;
        }
        const int px = x + ox;
        // With orderFlag 1, row 0 lies at y and later rows at larger y. Otherwise row 0 lies at y
        // + height - 1, so with height 3 the rows 0, 1, 2 fall on y + 2, y + 1 and y.
        const int py = k->orderFlag == 1 ? y + oy : y + k->height - 1 - oy;
        const int dx = px - x, dy = py - y;
        int tx = px, ty = py;
        // Quarter turns about the start position. An offset of (2, 1) stays for orientation 1 and
        // becomes (1, -2) for 2, (-2, -1) for 3 and (-1, 2) for 0.
        switch (u->orientation) {
        case 2: tx = x + dy, ty = y - dx; break;
        case 3: tx = x - dx, ty = y - dy; break;
        case 0: tx = x - dy, ty = y + dx; break;
        default: break;  // Right leaves it
        }
        f(tx, ty, number, first);
    }
}

}  // namespace

// Walks one file with gParse pointing at a local parse, so two reads must not overlap or nest. The
// kinds are finished after the walk, when width, height and both lists are complete whatever order
// the attributes came in.
std::vector<PIXELUNIT_KIND> ReadCustomFixtureFile(int32_t prefsFile) {
    FileParse parse;
    gParse = &parse;
    LoadXMLFile(prefsFile, &ProcessFixtureAttributes);
    gParse = nullptr;
    if (APP_PREFS_FILES* row = FindPrefsFilesFromID(prefsFile)) {
        std::lock_guard<std::recursive_mutex> lock(row->lock);
        row->xmlTree.reset();  // the tree is not needed after the walk
    }
    for (size_t i = 0; i < parse.kinds.size(); ++i) {
        PIXELUNIT_KIND& k = parse.kinds[i];
        if (static_cast<int64_t>(k.width) * k.height > kMaxKindPixels) k.height = static_cast<int32_t>(kMaxKindPixels / k.width);
        k.customPixelCount = static_cast<int32_t>(k.customPixels.size());
        k.customChannelCount = static_cast<int32_t>(k.customChannels.size());
        // The strings move into a shared array before their pointers are taken: a short string can
        // keep its characters inside the object, and moving it later would leave menuText and
        // exportID dangling. Copies of the kind share the array through customTexts, which keeps
        // the pointers valid.
        auto texts = std::make_shared<std::array<std::string, 2>>(std::move(parse.texts[i]));
        k.menuText = (*texts)[0].empty() ? nullptr : (*texts)[0].c_str();
        k.exportID = (*texts)[1].empty() ? nullptr : (*texts)[1].c_str();
        k.customTexts = std::move(texts);
    }
    return std::move(parse.kinds);
}

// Sends the canvas colour under each pixel. Pixels off the canvas send nothing, and the others
// keep their numbers.
void XMLPixelUnitMessages_OutputDMX(const ONE_EDIT_PIXELUNIT* u, const PIXELUNIT_KIND* k, const PixelCanvas& canvas) {
    if (!u || !k || !canvas.pixels) return;
    ForEachCustomPixel(u, k, [&](int px, int py, int number, bool) {
        if (canvas.On(px, py)) OutputUnitPixelToDMX(u, k, static_cast<short>(number), &canvas.At(px, py));
    });
}

// Marks the canvas positions a unit covers: flag 2 for covered, flag 1 as well for the first
// pixel. Flags add up where units overlap, while unitIndex is that of the unit written last. The
// table must hold canvas width x height entries.
void XMLPixelUnitMessages_CreateDeviceLookup(const ONE_EDIT_PIXELUNIT* u, const PIXELUNIT_KIND* k, short unitIndex,
                                             DEVICE_TO_PIXEL_LOOKUP* lookup) {
    if (!u || !k || !lookup) return;
    ForEachCustomPixel(u, k, [&](int px, int py, int, bool first) {
        if (px < 0 || py < 0 || px >= kDotmuraCanvasWidth || py >= kDotmuraCanvasHeight) return;
        // Stored column by column, the same index the Dotmura FX uses to read the table.
        DEVICE_TO_PIXEL_LOOKUP& e = lookup[static_cast<size_t>(px) * kDotmuraCanvasHeight + static_cast<size_t>(py)];
        e.flags |= 2;
        if (first) e.flags |= 1;
        e.unitIndex = static_cast<uint16_t>(unitIndex);
    });
}

}  // namespace orv
