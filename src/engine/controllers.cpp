/*
 * Builds the table of parameter rows once and answers lookups into it by number, by path name and
 * by row index. BuildTable fills the rows through Builder, in an order that fixes each row's
 * index, and keeps the generated texts in NameStore so that the rows can hold plain pointers. Two
 * indexes are made from the finished table: gLookup, an array from number to row, and gPathNames,
 * a character tree of the path names. Each is built under its own once_flag and only read
 * afterwards, so lookups need no lock. The default and range getters go through
 * GetControllerFromParameter.
 */
#include "engine/controllers.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace orv {
namespace {

// Texts of the generated family rows live here for the life of the program.
std::deque<std::string>& NameStore() {
    // A deque, because push_back leaves the existing strings where they are. A growing vector
    // would move them, and pointers handed out by Keep could dangle, above all for short texts
    // stored inside the string object.
    static std::deque<std::string> store;
    return store;
}

// Returns a pointer that stays good as long as the store does. Equal texts are not shared, and
// there is no lock: the calls come from BuildTable, which runs once inside the initialisation of a
// static.
const char* Keep(const std::string& s) {
    NameStore().push_back(s);
    return NameStore().back().c_str();
}

// snprintf ignores arguments that a format does not use, so one signature serves all the patterns;
// letters for %c pass as int. Text beyond 95 characters would be cut.
std::string Fmt(const char* format, int a, int b = 0, int c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// Appends rows in call order, with n as the index of the next one. The table needs exactly
// kNumControllers calls of Add: fewer would leave default rows with parameter number 0 at the end.
struct Builder {
    std::array<ONE_CONTROLLER_DEF, kNumControllers> rows{};
    int n = 0;
    void Add(int param, int kind, int flags, int group, const char* shortName, const char* longName,
             const char* path, int cmin, int cmax, float imin, float imax, int def) {
        // at() throws on a row too many instead of writing past the array.
        ONE_CONTROLLER_DEF& r = rows.at(static_cast<size_t>(n++));
        r.flags = flags;
        r.kind = kind;
        r.parameterNumber = param;
        r.shortName = shortName;
        r.longName = longName;
        r.pathName = path;
        r.groupBits = group;
        r.defaultControllerValue = def;
        r.controllerMin = cmin;
        r.controllerMax = cmax;
        r.internalMin = imin;
        r.internalMax = imax;
    }
};

// The order of the Add calls is the row order that GetOrvaneControllerFromIndex exposes, so moving
// or inserting a call shifts the index of the rows after it. A new row also means raising
// kNumControllers. The numeric arguments at the end are the controller range, the internal range
// and the default in controller scale.
std::array<ONE_CONTROLLER_DEF, kNumControllers> BuildTable() {
    Builder b;
    constexpr int L = kControllerKindLayer, M = kControllerKindMix;
    b.Add(28, L, 0x11, 0x1, "Library", "Library", "Layer/Library", 0, 255, 0, 255, 0);
    b.Add(29, L, 0x11, 0x1, "File", "File", "Layer/File", 0, 255, 0, 255, 0);
    b.Add(7, L, 0x10, 0x4, "Int", "Intensity", "Layer/Int", 0, 255, 0, 1, 255);
    b.Add(38, L, 0x11, 0x4, "Trails", "Trails", "Layer/Trails", 0, 255, 0, 1, 0);
    b.Add(30, L, 0x11, 0x1, "In", "In", "Layer/Inpoint", 0, 864000, 0, 864000, 0);
    b.Add(31, L, 0x11, 0x1, "Out", "Out", "Layer/Outpoint", 0, 864000, 0, 864000, 0);
    b.Add(80, L, 0, 0, "None", "None", "None", 0, 255, 0, 255, 0);
    b.Add(81, L, 0, 0, "None", "None", "None", 0, 255, 0, 255, 0);
    b.Add(37, L, 0x1, 0x1, "Frame", "Frame", "Layer/CurrentFrame", 0, 864000, 0, 864000, 0);
    b.Add(16, L, 0x11, 0x1, "|>", "Play Mode", "Layer/Playmode", 0, 255, 0, 255, 0);
    b.Add(1, L, 0x11, 0x1, "Speed", "Playback Speed", "Layer/Playspeed", 0, 255, 0, 255, 0);
    b.Add(2, L, 0x10, 0x2, "Rot Z", "Z Rotation", "Layer/ZRotate", -1440, 1440, -1440, 1440, 0);
    b.Add(3, L, 0x10, 0x2, "Rot X", "X Rotation", "Layer/XRotate", -1440, 1440, -1440, 1440, 0);
    b.Add(4, L, 0x10, 0x2, "Rot Y", "Y Rotation", "Layer/YRotate", -1440, 1440, -1440, 1440, 0);
    b.Add(11, L, 0x11, 0x4, "PixelFX", "Colour FX", "Layer/ColourFX", 0, 255, 0, 255, 0);
    b.Add(8, L, 0x10, 0x4, "Hue", "Red", "Layer/ColFXparam/1", 0, 255, 0, 1, 255);
    b.Add(9, L, 0x10, 0x4, "Sat", "Green", "Layer/ColFXparam/2", 0, 255, 0, 1, 255);
    b.Add(10, L, 0x10, 0x4, "Light", "Blue", "Layer/ColFXparam/3", 0, 255, 0, 1, 255);
    for (int k = 4; k <= 10; ++k) {
        const char* name = Keep(Fmt("col %d", k));
        // The number follows from the family index: col 4 is 62 and col 10 is 68. Flags 0x30 are
        // preset-listed plus extended.
        b.Add(58 + k, L, 0x30, 0x4, name, name, Keep(Fmt("Layer/ColFXparam/%d", k)), 0, 255, 0, 1, 255);
    }
    // These take numbers 69 to 78. Their controller range is wider, 0 to 65535, and their default
    // is 0 instead of 255, while the internal range stays 0 to 1.
    for (int k = 11; k <= 20; ++k) {
        const char* name = Keep(Fmt("col %d", k));
        b.Add(58 + k, L, 0x30, 0x4, name, name, Keep(Fmt("Layer/ColFXparam/%d", k)), 0, 65535, 0, 1, 0);
    }
    b.Add(13, L, 0x11, 0x8, "Geom FX", "Geometry FX", "Layer/VisualFX", 0, 255, 0, 255, 0);
    b.Add(32, L, 0x10, 0x8, "Aspect", "Aspect", "Layer/Aspect", 0, 255, 0, 255, 0);
    b.Add(35, L, 0x11, 0x8, "FX 1", "FX 1", "Layer/VisualFXparam/1", 0, 255, 0, 255, 0);
    b.Add(36, L, 0x11, 0x8, "FX 2", "FX 2", "Layer/VisualFXparam/2", 0, 255, 0, 255, 0);
    for (int k = 3; k <= 10; ++k) {
        const char* name = Keep(Fmt("fx %d", k));
        // fx 3 to fx 10 take 44 to 51 and the next loop takes 52 to 61, ending just before col 4
        // at 62. FX 1 and FX 2 have separate rows at 35 and 36, without the extended flag.
        b.Add(41 + k, L, 0x30, 0x8, name, name, Keep(Fmt("Layer/VisualFXparam/%d", k)), 0, 255, 0, 255, 0);
    }
    for (int k = 11; k <= 20; ++k) {
        const char* name = Keep(Fmt("fx %d", k));
        b.Add(41 + k, L, 0x30, 0x8, name, name, Keep(Fmt("Layer/VisualFXparam/%d", k)), 0, 65535, 0, 65535, 0);
    }
    // Both ranges are centred on zero with 250 controller units to one internal unit, so in
    // proportion the default of 160 stands for 0.64.
    b.Add(5, L, 0x10, 0x2, "Size", "Layer Size", "Layer/Size", -2000, 2000, -8, 8, 160);
    b.Add(14, L, 0x10, 0x2, "x pos", "x pos", "Layer/xpos", -8000, 8000, -20, 20, 0);
    b.Add(15, L, 0x10, 0x2, "y pos", "y pos", "Layer/ypos", -8000, 8000, -20, 20, 0);
    for (int corner = 1; corner <= 4; ++corner) {
        for (int axis = 0; axis < 2; ++axis) {
            const char a = axis == 0 ? 'x' : 'y';
            // Two numbers per corner, x before y: x1 is 19, y1 is 20 and y4 is 19 + 6 + 1 = 26.
            b.Add(19 + (corner - 1) * 2 + axis, L, 0x10, 0x8, Keep(Fmt("Key %c%d", a, corner)),
                  Keep(Fmt("Corner %c%d", a, corner)), Keep(Fmt("Layer/key%c%d", a, corner)), -100, 100, -0.5f,
                  0.5f, 0);
        }
    }
    b.Add(34, L, 0x11, 0x4, "Strobe", "Strobe", "Layer/strobe", 0, 255, 0, 255, 0);
    // Flags 0x19 include kControllerFlagNoDefault, so GetOrvIIIParamDefaultControlValue answers
    // false for this row and does not hand out its 0.
    b.Add(39, L, 0x19, 0x1, "SyncID", "SyncID", "Layer/syncid", 0, 40, 0, 40, 0);
    b.Add(33, L, 0x11, 0x2, "Smooth", "Smooth", "Layer/smooth", 0, 255, 0, 255, 0);
    b.Add(41, L, 0, 0, "fps", "fps", "Layer/fps", 0, 255, 0, 255, 0);
    b.Add(79, L, 0x1, 0, "Length", "Length", "Layer/MovieLength", 0, 65535, 0, 65535, 0);
    b.Add(42, L, 0, 0, "info", "info", "Layer/info1", 0, 255, 0, 255, 0);
    b.Add(40, L, 0x11, 0x1, "Vol", "Volume", "Layer/volume", 0, 255, 0, 255, 255);
    b.Add(18, L, 0x10, 0x8, "Mix Select", "Mix Select", "Layer/mixSelect", 0, 65535, 0, 65535, 0);
    b.Add(17, L, 0x10, 0x8, "Mix Select Enable", "Mix Select Enable", "Layer/mixSelectEnable", 0, 65535, 0, 65535,
          0);
    // A table and not a formula, because the numbers do not run on from screen to screen: 103 is
    // followed by 122, and 125 by 214.
    const int screenParams[4][4] = {{100, 101, 102, 103}, {122, 123, 124, 125}, {214, 215, 216, 217},
                                    {218, 219, 220, 221}};
    const char* edges[4] = {"Top", "Left", "Width", "Height"};
    for (int s = 0; s < 4; ++s) {
        for (int e = 0; e < 4; ++e) {
            const char* name = Keep("Mix Screen" + std::to_string(s + 1) + " " + edges[e]);
            const char* path = Keep("Mix/Screen" + std::to_string(s + 1) + edges[e]);
            // Top and Left may be negative, while Width and Height start at 0. The defaults give a
            // 320 by 240 screen at 0, 0.
            const int cmin = e < 2 ? -4000 : 0;
            const int def = e == 2 ? 320 : e == 3 ? 240 : 0;
            b.Add(screenParams[s][e], M, 0x11, 0x10, name, name, path, cmin, 4000, static_cast<float>(cmin), 4000,
                  def);
        }
    }
    for (int corner = 1; corner <= 4; ++corner) {
        for (int axis = 0; axis < 2; ++axis) {
            const char a = axis == 0 ? 'x' : 'y';
            // Laid out like the layer corners but from 104, so y4 is 104 + 6 + 1 = 111, just below
            // Mix Type at 112.
            b.Add(104 + (corner - 1) * 2 + axis, M, 0x10, 0x10, Keep(Fmt("Mix Key %c%d", a, corner)),
                  Keep(Fmt("Corner %c%d", a, corner)), Keep(Fmt("mix/%c%d", a, corner)), -2000, 2000, -2000, 2000, 0);
        }
    }
    b.Add(112, M, 0x10, 0x10, "Mix Type", "Mix Type", "Mix/Type", 0, 255, 0, 255, 0);
    // In proportion the default of 250 is 1.0 on the internal scale, and so is the aspect default
    // of 100 in the next row.
    b.Add(196, M, 0x10, 0x10, "Size", "Mix Scale", "Mix/RawScale", -2000, 2000, -8, 8, 250);
    b.Add(197, M, 0x10, 0x10, "Aspect", "Mix Aspect ratio", "Mix/RawAspectRatio", 0, 500, 0, 5, 100);
    b.Add(198, M, 0x10, 0x10, "Rotate", "Mix Rotate", "Mix/RawRotate", -7200, 7200, -720, 720, 0);
    b.Add(113, M, 0x10, 0x10, "Mix X Offset", "Mix X Offset", "Mix/mixXOffsetPosition", -1200, 1200, -12, 12, 0);
    b.Add(114, M, 0x10, 0x10, "Mix Y Offset", "Mix Y Offset", "Mix/mixYOffsetPosition", -1200, 1200, -12, 12, 0);
    b.Add(200, M, 0x11, 0x10, "Mix ColFX", "Mix ColFX", "Mix/ColourFX", 0, 255, 0, 255, 0);
    b.Add(201, M, 0x10, 0x10, "Hue", "Red", "Mix/ColFXparam/1", 0, 255, 0, 1, 255);
    b.Add(202, M, 0x10, 0x10, "Sat", "Green", "Mix/ColFXparam/2", 0, 255, 0, 1, 255);
    b.Add(203, M, 0x10, 0x10, "Light", "Blue", "Mix/ColFXparam/3", 0, 255, 0, 1, 255);
    b.Add(204, M, 0x10, 0x10, "Col 4", "Col 4", "Mix/ColFXparam/4", 0, 255, 0, 1, 255);
    b.Add(205, M, 0x10, 0x10, "Col 5", "Col 5", "Mix/ColFXparam/5", 0, 255, 0, 1, 255);
    b.Add(199, M, 0x10, 0x10, "Int", "Intensity", "Mix/RawIntensity", 0, 255, 0, 1, 0);
    b.Add(211, M, 0x10, 0x10, "Trans", "Transparency", "Mix/RawTransparency", 0, 255, 0, 1, 255);
    b.Add(116, M, 0x10, 0x10, "Mix Blend Left", "Mix Blend Left", "Mix/edgeBlendLeftSize", 0, 500, 0, 0.5f, 0);
    b.Add(115, M, 0x10, 0x10, "Mix Blend Right", "Mix Blend Right", "Mix/edgeBlendRightSize", 0, 500, 0, 0.5f, 0);
    b.Add(117, M, 0x10, 0x10, "Mix Blend Top", "Mix Blend Top", "Mix/edgeBlendTopSize", 0, 500, 0, 0.5f, 0);
    b.Add(118, M, 0x10, 0x10, "Mix Blend Bottom", "Mix Blend Bottom", "Mix/edgeBlendBottomSize", 0, 500, 0, 0.5f, 0);
    b.Add(119, M, 0x10, 0x10, "Mix Curved Shape Preset", "Mix Curved Shape Preset", "Mix/mixCurvedShapePreset", 0,
          100, 0, 100, 0);
    const int enableParams[4] = {120, 121, 212, 213};
    for (int s = 0; s < 4; ++s) {
        const char* name = Keep(Fmt("Mix Screen %d Enable", s + 1));
        b.Add(enableParams[s], M, 0x10, 0x10, name, name, Keep(Fmt("Mix/mixScreen%dEnable", s + 1)), 0, 1, 0, 1, 0);
    }
    b.Add(194, M, 0x10, 0x10, "Mix Edge Fade Enable", "Mix Edge Fade Enable", "Mix/edgeFadeEnable", 0, 1, 0, 1, 0);
    b.Add(195, M, 0x10, 0x10, "Mix Edge Fade HUD Enable", "Mix Edge Fade HUD Enable", "Mix/edgeFadeHUDEnable", 0, 1,
          0, 1, 0);
    for (int c = 1; c <= 4; ++c) {
        for (int p = 1; p <= 4; ++p) {
            for (int axis = 0; axis < 2; ++axis) {
                const char* name = Keep(Fmt("Curve %d,%d %c", c, p, axis == 0 ? 'X' : 'Y'));
                const char* path = Keep(Fmt("Mix/CurvePoint/%d/%d/%c", c, p, axis == 0 ? 'x' : 'y'));
                // Eight numbers per curve and two per point: curve 2, point 3, Y is 130 + 8 + 4 +
                // 1 = 143. The block covers 130 to 161.
                b.Add(130 + 8 * (c - 1) + 2 * (p - 1) + axis, M, 0x10, 0x10, name, name, path, -2000, 2000, -2000,
                      2000, 0);
            }
        }
    }
    const char* sides[4] = {"Left", "Right", "Top", "Bottom"};
    const int pointDefaults[4] = {0, 50, 200, 255};
    for (int s = 0; s < 4; ++s) {
        for (int p = 1; p <= 4; ++p) {
            for (int axis = 0; axis < 2; ++axis) {
                // Eight numbers per side and two per point, from 162 right after the curve points
                // up to 193. The next number, 194, belongs to Mix Edge Fade Enable.
                const int param = 162 + 8 * s + 2 * (p - 1) + axis;
                const char* name = Keep("Gamma " + std::string(sides[s]) + " " + std::to_string(p) + " " +
                                        (axis == 0 ? "X" : "Y"));
                const char* path = Keep("Mix/Gamma" + std::string(sides[s]) + "/" + std::to_string(p) + "/" +
                                        (axis == 0 ? "x" : "y"));
                // The group bit changes within a side: Right 3 X is 162 + 8 + 4 = 174 and in the
                // mix group, Right 3 Y is 175 and in the FX group. X and Y of a point share one
                // default.
                b.Add(param, M, 0x10, param <= 174 ? 0x10 : 0x8, name, name, path, 0, 256, 0, 256,
                      pointDefaults[p - 1]);
            }
        }
    }
    constexpr int V = kControllerKindVideoInput;
    b.Add(300, V, 0x10, 0, "On Off", "On Off", "VideoInput/Onoff", 0, 256, 0, 256, 255);
    b.Add(301, V, 0x11, 0, "videoinput ColFX", "videoinput ColFX", "VideoInput/ColourFX", 0, 255, 0, 255, 0);
    b.Add(302, V, 0x10, 0, "Hue", "Red", "VideoInput/ColFXparam/1", 0, 255, 0, 1, 255);
    b.Add(303, V, 0x10, 0, "Sat", "Green", "VideoInput/ColFXparam/2", 0, 255, 0, 1, 255);
    b.Add(304, V, 0x10, 0, "Light", "Blue", "VideoInput/ColFXparam/3", 0, 255, 0, 1, 255);
    b.Add(350, kControllerKindFolder, 0x10, 0, "On Off", "On Off", "Folder/Enable", 0, 1, 0, 1, 0);
    b.Add(400, kControllerKindExactMap, 0x10, 0, "Source", "Source", "ExactMapControl/Source", 0, 255, 0, 255, 255);
    b.Add(401, kControllerKindExactMap, 0x10, 0, "Intensity", "Intensity", "ExactMapControl/Intensity", 0, 255, 0, 1,
          0);
    // The rows are copied out, but their text pointers stay valid because they point at literals
    // or into NameStore.
    return b.rows;
}

const std::array<ONE_CONTROLLER_DEF, kNumControllers>& theControllers() {
    // The first call builds the table; threads arriving meanwhile wait for the static's
    // initialisation, so BuildTable cannot run twice.
    static const std::array<ONE_CONTROLLER_DEF, kNumControllers> table = BuildTable();
    return table;
}

// Number -> row index + 1 (0 = no row). Built once; read-only afterwards.
std::array<int16_t, 1000> gLookup{};
std::once_flag gLookupOnce;
// Set once the lookup is built: the parameter lookups of every page cell and cue test only this.
std::atomic<bool> gLookupBuilt{false};

// The path names as a tree of lower-case characters, built once. Walking a text's characters
// down from the root passes every path name the text starts with, the longest last, so the
// lookup of a web request item reads each of its characters once instead of comparing it with
// every row of the table.
struct PATH_NAME_NODE {
    char c = 0;
    int16_t row = -1;          // the first row (in table order) whose path name ends here
    // Links are indexes into gPathNames, with -1 for none, because the vector may move its nodes
    // as it grows and pointers would break.
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
};
std::vector<PATH_NAME_NODE> gPathNames;  // node 0 is the root
std::once_flag gPathNamesOnce;

// Changes A to Z alone, whatever the locale. The tree and the searched text must both pass through
// it, or names would not meet.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Siblings are in no useful order, so the chain is walked. No two of them carry the same
// character, because BuildPathNameTree adds a node only after this has returned -1.
int32_t ChildOf(int32_t node, char c) {
    for (int32_t child = gPathNames[static_cast<size_t>(node)].firstChild; child >= 0;
         child = gPathNames[static_cast<size_t>(child)].nextSibling)
        if (gPathNames[static_cast<size_t>(child)].c == c) return child;
    return -1;
}

void BuildPathNameTree() {
    gPathNames.assign(1, PATH_NAME_NODE{});
    const auto& table = theControllers();
    for (int i = 0; i < kNumControllers; ++i) {
        const char* path = table[static_cast<size_t>(i)].pathName;
        // An empty path name would end at the root and claim a row there, which would say that it
        // starts every text.
        if (!path || !*path) continue;
        int32_t node = 0;
        for (const char* p = path; *p; ++p) {
            const char c = LowerAscii(*p);
            int32_t child = ChildOf(node, c);
            if (child < 0) {
                child = static_cast<int32_t>(gPathNames.size());
                PATH_NAME_NODE n;
                n.c = c;
                // The new node goes to the front of its parent's chain, so it takes the old
                // firstChild before that is overwritten. The parent is then reached by index
                // again, since push_back may have moved it.
                n.nextSibling = gPathNames[static_cast<size_t>(node)].firstChild;
                gPathNames.push_back(n);
                gPathNames[static_cast<size_t>(node)].firstChild = child;
            }
            node = child;
        }
        // Names equal but for case: the first row in table order keeps the place.
        if (gPathNames[static_cast<size_t>(node)].row < 0) gPathNames[static_cast<size_t>(node)].row = static_cast<int16_t>(i);
    }
}

}  // namespace

const std::array<ONE_CONTROLLER_DEF, kNumControllers>& GetControllerTable() { return theControllers(); }

void SetUpParameterToControllerLookup() {
    // The acquire load pairs with the release store that ends the build: a thread that sees true
    // also sees the whole of gLookup and can skip call_once.
    if (gLookupBuilt.load(std::memory_order_acquire)) return;
    std::call_once(gLookupOnce, [] {
        const auto& table = theControllers();
        // Runs from the last row to the first, so if two rows shared a number the earlier one
        // would be written last and win. Storing i + 1 leaves 0, the array's initial value, to
        // mean no row.
        for (int i = kNumControllers - 1; i >= 0; --i) {
            const int p = table[static_cast<size_t>(i)].parameterNumber;
            if (p >= 0 && p < 1000) gLookup[static_cast<size_t>(p)] = static_cast<int16_t>(i + 1);
        }
        gLookupBuilt.store(true, std::memory_order_release);
    });
}

const ONE_CONTROLLER_DEF* GetControllerFromParameter(uint32_t number) {
    // A negative number converted to uint32_t becomes huge and is turned away here too.
    if (number >= 1000) return nullptr;
    SetUpParameterToControllerLookup();
    const int16_t row = gLookup[number];
    return row > 0 ? &theControllers()[static_cast<size_t>(row - 1)] : nullptr;
}

const ONE_CONTROLLER_DEF* GetControllerFromXMLName(const char* text) {
    SetUpParameterToControllerLookup();
    std::call_once(gPathNamesOnce, BuildPathNameTree);
    if (!text) return nullptr;
    // Longest match wins; among names equal but for case, the first row in table order.
    int32_t best = -1;
    int32_t node = 0;
    // For "Layer/VisualFXparam/12=200" the walk passes the row of parameter 35 at "1", then that
    // of 53 at "12", finds no child for "=" and stops with 53. The name need not end at a
    // separator: "Layer/Intro" gives the "Layer/Int" row. An empty text leaves best at -1.
    for (const char* p = text; *p; ++p) {
        node = ChildOf(node, LowerAscii(*p));
        if (node < 0) break;
        if (gPathNames[static_cast<size_t>(node)].row >= 0) best = gPathNames[static_cast<size_t>(node)].row;
    }
    return best >= 0 ? &theControllers()[static_cast<size_t>(best)] : nullptr;
}

const ONE_CONTROLLER_DEF* GetOrvaneControllerFromIndex(int32_t row) {
    if (row < 0 || row >= kNumControllers) return nullptr;
    return &theControllers()[static_cast<size_t>(row)];
}

// Goes by address, so it needs a pointer into the table itself; a copy of a row gives -1.
int32_t GetOrvaneControllerIndex(const ONE_CONTROLLER_DEF* row) {
    const auto& table = theControllers();
    if (!row || row < table.data() || row >= table.data() + kNumControllers) return -1;
    return static_cast<int32_t>(row - table.data());
}

// With a null value the call just tells whether the parameter has a default.
bool GetOrvIIIParamDefaultControlValue(uint32_t number, int32_t* value) {
    const ONE_CONTROLLER_DEF* row = GetControllerFromParameter(number);
    if (!row || (row->flags & kControllerFlagNoDefault)) return false;
    if (value) *value = row->defaultControllerValue;
    return true;
}

// Without a row the outputs keep what they held, so a caller that needs a fallback sets it first.
void GetOrvIIIParamControllerMinMax(int32_t, uint32_t number, int32_t* min, int32_t* max) {
    const ONE_CONTROLLER_DEF* row = GetControllerFromParameter(number);
    if (!row) return;
    if (min) *min = row->controllerMin;
    if (max) *max = row->controllerMax;
}

// The same row on the other scale: parameter 197 gives 0 and 5 here, and 0 and 500 from
// GetOrvIIIParamControllerMinMax.
void GetOrvIIIParamInternalMinMax(int32_t, uint32_t number, float* min, float* max) {
    const ONE_CONTROLLER_DEF* row = GetControllerFromParameter(number);
    if (!row) return;
    if (min) *min = row->internalMin;
    if (max) *max = row->internalMax;
}

}  // namespace orv
