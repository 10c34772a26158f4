/*
 * Builds two lists of colour FX entries once, on first use, and answers lookups in the list in use
 * by position or by id. Position 0 holds id 0 in both lists and is the fallback for an id that is
 * not found. The list positions also index the GL program names, of which each slot has its own
 * set. SetUpArbProgramsPreContext must name a slot's programs before GetLoadedColourProgramID can
 * load an entry's text into one, which it does on the first request. The choice of list is kept
 * twice, as the value in use and as the value to store in the settings.
 */
#include "colourfx/catalogue.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "colourfx/arb_programs.h"
#include "colourfx/designs.h"
#include "colourfx/editors.h"
#include "colourfx/gamma.h"
#include "core/logs.h"
#include "devices/framework/settings.h"
#include "engine/layer.h"
#include "layers/planes.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// The options callbacks open the editors (their answer widened to the callback's type).
long OpenColourKeyEditor(int16_t output, long id) { return EditColourKeyParameters(output, id); }
long OpenGammaCurveEditor(int16_t output, long id) { return EditGammaShaderParameters(output, id); }
long OpenDesigner(int16_t output, long id) { return EditProgrammableFXParameters(output, id); }

// Short names that keep the table rows below readable. A marks an entry whose text is loaded as an
// ARB program: GetLoadedColourProgramID tests it before loading, and the ATI list is made by
// clearing it.
constexpr uint32_t A = kColourFXArbProgram;
constexpr uint32_t K = kColourFXKeys;
constexpr uint32_t M = kColourFXMaskAlpha;
constexpr uint32_t B = kColourFXBetweenLayers;
// Both are non-null, so GetColourShaderPluginFlagsLabels hands them on as given. Only a null label
// is replaced there by Red, Green or Blue.
const char* const kDash = "-";
const char* const kEmpty = "";

// The labels callback's texts need a layer's colour FX id.
int32_t LayerColourFX(const ONEGLMOVIE* layer) {
    // -1 stands for no layer or an unusable value; no entry has that id, so lookups with it end at
    // the fallback entry.
    if (!layer) return -1;
    const float v = layer->parameters[11].value.load();
    // The test v == v rejects NaN, and the bounds keep the cast inside the range of int32_t,
    // outside which converting a float is undefined. A value of 141.0 gives 141.
    return (v == v && v > -1e9f && v < 1e9f) ? static_cast<int32_t>(v) : -1;
}

// The index of a 0..1 parameter scaled to 0..255 (truncated; NaN counts as 0).
int32_t ByteOf(float v) {
    // Written as a negated comparison so that NaN, zero and negative values all take this exit.
    if (!(v > 0)) return 0;
    // Caps the value before it is scaled, so that the product below fits an int32_t. In the usual
    // range 0.01 gives 2.55 and so 2, and 1.0 gives 255.
    if (v >= 1e6f) return 1000000;
    return static_cast<int32_t>(v * 255.0f);
}

// One row of the fixed table. A label left out stays null, which later reads as the default
// channel name, so leaving it out is not the same as giving kDash or kEmpty.
struct ArbRow {
    int32_t id;
    const char* name;
    uint32_t flags;
    const char* l1 = nullptr;
    const char* l2 = nullptr;
    const char* l3 = nullptr;
};

// The entries point at the name buffers inside this same object, so a copied or moved Catalogue
// would hold names that belong to the old one. TheCatalogue keeps a single instance in place for
// that reason.
struct Catalogue {
    std::array<COLOUR_SHADER_ENTRY, kNumArbColourShaders> arb{};
    std::array<COLOUR_SHADER_ENTRY, kNumAtiColourShaders> ati{};
    // The names, writable: entries with a labels callback may rewrite theirs.
    std::array<std::array<char, 256>, kNumArbColourShaders> arbNames{};
    std::array<std::array<char, 256>, kNumAtiColourShaders> atiNames{};
    // The ARB entries' names as the catalogue gives them, before any rewriting.
    std::array<std::array<char, 256>, kNumArbColourShaders> arbGivenNames{};
    Catalogue();
};

// Maps an id to its program text. Several ids can share one text, as 50 and 52 do, and the grouped
// alpha ids index a small array, so 45 picks alphaAs[1]. An id with no text gives null, which
// GetLoadedColourProgramID takes as nothing to load.
const char* ProgramOf(int32_t id) {
    const ARB_COLOUR_PROGRAMS& p = ArbColourPrograms();
    switch (id) {
        case 0: return p.rgb;
        case 1: return p.highContrast;
        case 2: return p.vHighContrast;
        case 10: return p.invert;
        case 11: return p.invertHi;
        case 12: return p.invertVHi;
        case 14: return p.invertCMY;
        case 15: return p.invertCMYHi;
        case 16: return p.invertCMYVHi;
        case 20: return p.blackWhite;
        case 21: return p.bwVariable;
        case 22: return p.bwVHi;
        case 23: return p.bwVariableVHi;
        case 24: return p.invertBW;
        case 30: return p.mask;
        case 31: return p.invertMask1;
        case 32: return p.invertMask2;
        case 35: return p.maskFade;
        case 36: return p.invertMask1Fade;
        case 37: return p.invertMask2Fade;
        case 6: return p.keyColour;
        case 7: return p.keyColourInv;
        case 3: return p.keyBlacks;
        case 4: return p.keyWhites;
        case 44: case 45: case 46: return p.alphaAs[id - 44];
        case 40: case 41: case 42: return p.alphaInvAs[id - 40];
        case 43: return p.alphaInvColour;
        case 47: return p.alphaColour;
        case 50: case 52: return p.lookup1D;
        case 51: return p.lookup2D;
        case 60: return p.gammaBW;
        case 61: return p.gammaColour;
        case 62: case 63: case 65: return p.tableChannels;
        case 70: return p.yuv;
        case 71: case 72: return p.saturation;
        case 5: return p.hueSatContrast;
        case 100: return p.tint;
        case 101: return p.tintInverse;
        case 73: return p.solarise;
        case 74: return p.solariseInvert;
        case 103: return p.gbr;
        case 104: return p.bgr;
        case 105: return p.grb;
        case 102: return p.fadeToHue;
        case 106: return p.fadeToNoise;
        case 140: return p.keyedMatte;
        case 141: return p.lumKey;
        case 130: case 132: return p.tile;
        case 131: return p.pixelate;
        case 133: return p.asciiArt;
        case 125: return p.kernelBlur;
        case 126: return p.kernelEdges;
        case 120: return p.rgb3D;
        case 121: return p.keyBlacks3D;
        default: break;
    }
    // The long runs of ids share one text each. The FX designs (150 to 199) and the RGB user
    // presets (200 to 219) therefore start from the same program, and the HSC presets from
    // another.
    if (id >= 80 && id <= 93) return p.layerBlend;
    if (id >= 150 && id <= 219) return p.gammaRGB;
    if (id >= 220 && id <= 239) return p.gammaHSC;
    return nullptr;
}

// Fills the ARB list first, since the ATI list is copied from it. The order of the put calls fixes
// each entry's position, which is also the index of its program object in every slot.
Catalogue::Catalogue() {
    static const ArbRow kFixed[] = {
        {0, "RGB -  arb ", A}, {1, "RGB high Contrast", A}, {2, "RGB v high Contrast", A},
        {10, "RGB inverted colour", A}, {11, "RGB Invert hi-Con", A}, {12, "RGB Invert vhi-Con", A},
        {14, "RGB inverted colour-CMY", A}, {15, "RGB Invert hi-Con-CMY", A}, {16, "RGB Invert vhi-Con-CMY", A},
        {20, "black white", A, kDash, kDash, kDash},
        {21, "BW - Variable", A | K, "Red%", "Green%", "Blue%"},
        {22, "BW vhi contrast", A | K, kDash, kDash, kDash},
        {23, "BW - variable vhicon", A | K, "Red%", "Green%", "Blue%"},
        {24, "invert BW", A | K, "Red%", "Green%", "Blue%"},
        {30, "mask", A | K | M, "Mask%", kEmpty, kEmpty},
        {31, "invert mask 1", A | K | M},
        {32, "invert mask 2", A | K | M, "Softness", kEmpty, kEmpty},
        {35, "mask - fading", A | K, "Mask%", kEmpty, kEmpty},
        {36, "invert mask 1 fade", A | K},
        {37, "invert mask 2 fade", A | K, "Softness", kEmpty, kEmpty},
        {6, "transparent - colour", A | K, "Hue", "gain", "hardness"},
        {7, "transparent - inverted - colour", A | K, "Hue", "gain", "hardness"},
        {3, "transparent - blacks", A | K}, {4, "transparent - whites", A | K},
        {44, "Alpha - as red", A, kDash, kDash, kDash}, {45, "Alpha - as green", A, kDash, kDash, kDash},
        {46, "Alpha - as blue", A, kDash, kDash, kDash}, {40, "Alpha invert- as red", A, kDash, kDash, kDash},
        {41, "Alpha invert - as green", A, kDash, kDash, kDash},
        {42, "Alpha invert- as blue", A, kDash, kDash, kDash},
        {43, "Alpha invert- as colour", A, "Red", "Green", "Blue"},
        {47, "Alpha - as colour", A, "Red", "Green", "Blue"},
        {50, "lookup 1 - colour wheel", A}, {51, "lookup 2 - false colour", A},
        {52, "lookup 3 - tint solarize highlights", A},
        {60, "Gamma bw", A, "bw gamma", kDash, kDash},
        {61, "Gamma colour", A, "Gamma", kEmpty, kEmpty},
        {62, "Gamma colour- separate channels", A, "Red Gamma", "Green Gamma", "Blue Gamma"},
        {63, "Gain colour- separate channels", A, "Red Gain", "Green Gain", "Blue Gain"},
        {65, "Quantise colour- separate channels", A, "Red Quantise", "Green Quantise", "Blue Quantise"},
        {70, "Convert to YUV", A},
        {71, "Saturation", A, "Saturation", kEmpty, kEmpty},
        {72, "Mega Saturation", A, "Saturation", kEmpty, kEmpty},
        {5, "HueSatContrast", A, "Hue", "Saturation", "Contrast"},
        {80, "RGB Layer Blend 1", A | B}, {81, "RGB Layer Blend 2", A | B}, {82, "RGB Layer Blend 3", A | B},
        {83, "RGB Layer Blend 4", A | B}, {84, "RGB Layer Blend 5", A | B},
        {85, "RGB Layer Blend 6 - Add", A | B}, {86, "RGB Layer Blend 7 - Subtract", A | B},
        {87, "RGB Layer Blend 8", A | B}, {88, "RGB Layer Blend 9", A | B},
        {89, "RGB Layer Blend 10 - Maximum", A | B}, {90, "RGB Layer Blend 11 - Add 2", A | B},
        {91, "RGB Layer Blend 12 - Inverse Add 2", A | B}, {92, "RGB Layer Blend 13 - multiply", A | B},
        {93, "RGB Layer Blend 14 - Inverse multiply", A | B},
        {100, "Tint", A, "Red Tint", "Green Tint", "Blue Tint"},
        {101, "Tint Inverse", A, "Red Tint", "Green Tint", "Blue Tint"},
        {73, "Solarise", A, kEmpty, kEmpty, kEmpty}, {74, "Solarise- Invert", A, kEmpty, kEmpty, kEmpty},
        {103, "RGB -> GBR", A}, {104, "RGB -> BGR", A}, {105, "RGB -> GRB", A},
        {102, "Fade to hue", A, "Fade%", "Hue", kEmpty},
        {106, "Fade to noise", A, "Fade%", "Hue", "modulate"},
        {140, "ABC Keyed Matte ", A}, {141, "AB Luminance key ", A},
        {130, "ASCII - Art ", A}, {131, "quantise -xy ", A}, {132, "ASCII - Art 3 ", A},
        {133, "quantise 2 -xy ", A},
        {125, "Kernel 1", A, "param 1", "param 2", "param 3"},
        {126, "Kernel 2", A, "param 1", "param 2", "param 3"},
        {120, "RGB 3D -  arb ", A}, {121, "transparent 3D - blacks", A | K},
    };
    // The whole list must come to kNumArbColourShaders: 77 fixed rows, 50 designs and two sets of
    // 20 presets make 167. put writes at pos without a bounds check, so a new row or loop count
    // needs that constant changed with it.
    static_assert(std::size(kFixed) == 77, "positions 0..76 are the fixed built-in entries");
    size_t pos = 0;
    auto put = [&](int32_t id, const std::string& name, uint32_t flags, const char* l1, const char* l2,
                   const char* l3) {
        // Appends one entry at pos. The name is written twice: the first copy is the one a labels
        // callback may overwrite, the second stays as given for GetColourShaderPluginGivenName.
        COLOUR_SHADER_ENTRY& e = arb[pos];
        std::snprintf(arbNames[pos].data(), arbNames[pos].size(), "%s", name.c_str());
        std::snprintf(arbGivenNames[pos].data(), arbGivenNames[pos].size(), "%s", name.c_str());
        e.id = id;
        e.plugin = {flags, arbNames[pos].data(), ProgramOf(id), l1, l2, l3};
        // Having an options callback is also what makes HasColourShaderInfoDialog answer true for
        // an id.
        if (id == 6 || id == 7) e.plugin.optionsCallback = &OpenColourKeyEditor;
        if (id == 125 || (id >= 131 && id <= 133) || id == 140 || id == 141)
            e.plugin.labelsCallback = &GetTestColourPluginExtendedParameterNameLabels;
        if (id == 141) e.plugin.helpCallback = &WriteColFXMask141HTML;
        if (id >= 200 && id <= 239) e.plugin.optionsCallback = &OpenGammaCurveEditor;
        if (id >= kFirstDesignColourFX && id < kFirstDesignColourFX + kNumProgrammableShaders) {
            // The designs name their rows after themselves.
            e.plugin.labelsCallback = &GetFXDesignerPluginExtendedParameterNameLabels;
            e.plugin.helpCallback = &WriteFXDesignerHTML;
            e.plugin.optionsCallback = &OpenDesigner;
        }
        ++pos;
    };
    for (const ArbRow& r : kFixed) put(r.id, r.name, r.flags, r.l1, r.l2, r.l3);
    // Ids run from 150 to 199 and the wording of the name changes with the number: 3 gives "FX
    // Design - 3", 8 gives "FX Design 8" with id 157, and 11 gives "FX Designer - 11".
    for (int n = 1; n <= 50; ++n) {
        const std::string name = n <= 3    ? "FX Design - " + std::to_string(n)
                                 : n <= 10 ? "FX Design " + std::to_string(n)
                                           : "FX Designer - " + std::to_string(n);
        put(149 + n, name, A, "Red", "Green", "Blue");
    }
    for (int n = 1; n <= 20; ++n) put(199 + n, "RGB - user preset " + std::to_string(n), A, "Red", "Green", "Blue");
    for (int n = 1; n <= 20; ++n) put(219 + n, "HSC - user preset " + std::to_string(n), A, "Hue", "Sat", "Contrast");

    // The ATI list: the ARB namesakes' flags less the program bit and their labels, no callbacks,
    // and no program text (the text shader language is not available here).
    static const int32_t kAtiIds[kNumAtiColourShaders] = {
        0,  1,  2,  10, 11, 12, 14, 15, 16, 20, 21, 22, 23, 24, 13, 30, 31, 32, 35, 36, 37, 3,
        4,  44, 45, 46, 40, 41, 42, 43, 47, 50, 51, 52, 60, 61, 62, 63, 65, 70, 71, 72, 80, 81,
        82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 100, 101, 73, 74, 103, 104, 105, 102};
    for (size_t i = 0; i < ati.size(); ++i) {
        const int32_t id = kAtiIds[i];
        COLOUR_SHADER_ENTRY& e = ati[i];
        e.id = id;
        const char* name = nullptr;
        // Only the names that differ from the ARB entry's are listed, along with id 13, which has
        // no ARB entry to take one from. A null name is filled in from the twin below.
        switch (id) {
            case 0: name = "RGB  -  ati "; break;
            case 22: name = "BW vhi constrast"; break;
            case 87: name = "RGB Layer Blend 8 - "; break;
            case 88: name = "RGB Layer Blend 9 - "; break;
            case 92: name = "RGB Layer Blend 13 - Multiply"; break;
            case 93: name = "RGB Layer Blend 14 - Inverse Multiply"; break;
            case 13: name = "invert whatever"; break;
            default: break;
        }
        const COLOUR_SHADER_ENTRY* arbTwin = nullptr;
        for (const COLOUR_SHADER_ENTRY& a : arb)
            if (a.id == id) { arbTwin = &a; break; }
        if (arbTwin) {
            // Copies the whole row, then clears what depends on the ARB program. The label
            // pointers can be shared because they point at string literals.
            e.plugin = arbTwin->plugin;
            e.plugin.flags &= ~kColourFXArbProgram;
            e.plugin.program = nullptr;
            e.plugin.optionsCallback = nullptr;
            e.plugin.labelsCallback = nullptr;
            e.plugin.helpCallback = nullptr;
            if (!name) name = arbTwin->plugin.name;
        } else {
            // Reached for id 13, the one id of this list that the ARB list lacks.
            e.plugin = {K, "", nullptr, "Red%", "Green%", "Blue%"};
        }
        std::snprintf(atiNames[i].data(), atiNames[i].size(), "%s", name ? name : "");
        // Replaces the pointer copied from the twin, so that a callback rewriting an ARB name
        // leaves the ATI name alone.
        e.plugin.name = atiNames[i].data();
    }
}

Catalogue& TheCatalogue() {
    // Built on the first call; the language makes other threads wait until the constructor is
    // done.
    static Catalogue c;
    return c;
}

// The list in use and the list to store are separate. Every store to the first in this file is the
// ARB target, while the second can hold either, so changing the saved choice does not switch
// lists.
std::atomic<int32_t> currentShaderVersion{kArbFragmentProgram};
std::atomic<int32_t> saveShaderVersion{kArbFragmentProgram};
std::atomic<bool> gPrefsLoaded{false};
constexpr long kCLshType = SettingsType("CLsh");
constexpr short kCLshID = 5000;

// colourPrograms: 5 slots x 256 program names, and where each last load failed.
std::array<std::array<std::atomic<uint32_t>, 256>, kColourProgramSlots> colourPrograms{};
// Zero until the slot's first set-up, which writes -1; a load then stores the position the GL
// reports.
std::array<std::array<int32_t, 256>, kColourProgramSlots> gErrorPositions{};
// Whether a slot's program object holds its entry's text yet: the texts are loaded when an entry
// is first drawn in the slot's context, not all at set-up (the GL keeps a compiled form of
// each, over a megabyte apiece on a software renderer, and a show uses a few of the entries).
std::array<std::array<std::atomic<uint8_t>, 256>, kColourProgramSlots> gProgramLoaded{};


// Never null: an unknown id yields the entry at position 0. A caller that must tell the two apart
// compares the entry's id with the one it asked for.
const COLOUR_SHADER_ENTRY* EntryOf(long id) {
    const COLOUR_SHADER_ENTRY* list = GetColourShadersList();
    return &list[GetColourFXIDIndex(id)];
}

}  // namespace

int32_t GetColourShaderVersionInUse() { return currentShaderVersion.load(); }

// Changes only the value SaveColourShaderPrefs will write. Anything other than the two known
// targets is ignored, so the stored choice stays valid.
void SetglFragmentTextureMode(int mode) {
    if (mode == kArbFragmentProgram || mode == kAtiTextFragmentShader) saveShaderVersion.store(mode);
}

int32_t GetSavedglFragmentTextureMode() { return saveShaderVersion.load(); }

void LoadColourShadersPrefs() {
    // The exchange sets the flag and reads the old value in one step, so of several callers only
    // one goes on to read the settings.
    if (gPrefsLoaded.exchange(true)) return;
    SettingsBlock block = LoadSettingsResource(kCLshType, kCLshID);
    // Only a block of exactly four bytes counts; otherwise both versions keep the values they
    // have.
    if (block && block->size() == 4) {
        const uint8_t* b = block->data();
        // The bytes are stored most significant first, whatever the machine's own order: 00 00 88
        // 04 reads as 0x8804. SaveColourShaderPrefs writes them in the same order.
        int32_t v = static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) |
                                         uint32_t(b[3]));
        // An unknown number falls back to the ARB list, and the next save then writes that in its
        // place.
        if (v != kArbFragmentProgram && v != kAtiTextFragmentShader) v = kArbFragmentProgram;
        saveShaderVersion.store(v);
        // The text shader language is not offered by the GL here: the choice stays stored for
        // the file's sake, and the ARB list draws.
        if (v == kAtiTextFragmentShader)
            InitPrintfDEBUG_INIT(
                "colour FX: the stored choice of text fragment shaders is not available; "
                "the fragment program list is used\n");
        currentShaderVersion.store(kArbFragmentProgram);
    }
    // Runs even when nothing was stored. The name differs only in one capital from
    // SetglFragmentTextureMode above, which is another function and merely sets the choice to
    // save.
    SetGlFragmentTextureMode(static_cast<uint32_t>(currentShaderVersion.load()));
}

void SaveColourShaderPrefs() {
    const uint32_t v = static_cast<uint32_t>(saveShaderVersion.load());
    auto block = std::make_unique<std::vector<uint8_t>>(
        std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    UpdateSettingsResource(std::move(block), kCLshType, kCLshID);
}

// Puts both versions back to their defaults as well as clearing the flag, since a load that finds
// no valid block would otherwise leave the earlier choice standing.
void ForgetColourShadersPrefs() {
    gPrefsLoaded.store(false);
    currentShaderVersion.store(kArbFragmentProgram);
    saveShaderVersion.store(kArbFragmentProgram);
}

const COLOUR_SHADER_ENTRY* GetColourShadersList() {
    Catalogue& c = TheCatalogue();
    return currentShaderVersion.load() == kArbFragmentProgram ? c.arb.data() : c.ati.data();
}

short GetNumColourShaderPlugins() {
    return currentShaderVersion.load() == kArbFragmentProgram ? kNumArbColourShaders : kNumAtiColourShaders;
}

// A position outside the list answers 0, which is itself a valid id, so the result does not show
// that the position was wrong.
int32_t GetIndexedColourFXID(short position) {
    if (position < 0 || position >= GetNumColourShaderPlugins()) return 0;
    return GetColourShadersList()[position].id;
}

// A linear search whose answer of 0 means either the first entry or not found. EntryOf relies on
// this to always have an entry to return.
short GetColourFXIDIndex(long id) {
    const COLOUR_SHADER_ENTRY* list = GetColourShadersList();
    const short n = GetNumColourShaderPlugins();
    for (short i = 0; i < n; ++i)
        if (list[i].id == id) return i;
    return 0;
}

const char* GetColourShaderPluginName(long id) {
    const COLOUR_SHADER_ENTRY* e = EntryOf(id);
    if (e->plugin.labelsCallback) {
        // A scratch layer whose colour FX is this entry's id lets the callback name it.
        thread_local std::unique_ptr<ONEGLMOVIE> scratch = std::make_unique<ONEGLMOVIE>();
        // Stores the found entry's id rather than the argument, so an unknown id is named as the
        // fallback entry. The scratch layer is per thread, so callers on different threads do not
        // overwrite each other's parameter.
        scratch->parameters[11].value.store(static_cast<float>(e->id));
        // The callback writes straight into the entry's own name buffer, so the new name stays in
        // the catalogue. The cast is valid because each name points into a writable array of 256
        // bytes. The callback is given no length and must stay within that, terminator included.
        e->plugin.labelsCallback(500, scratch.get(), const_cast<char*>(e->plugin.name), 0);
    }
    return e->plugin.name;
}

// Searches the ARB list even if the other one is in use.
const char* GetColourShaderPluginGivenName(long id) {
    const Catalogue& c = TheCatalogue();
    for (size_t i = 0; i < c.arb.size(); ++i)
        if (c.arb[i].id == id) return c.arbGivenNames[i].data();
    return GetColourShaderPluginName(id);
}

// Searches the list itself instead of using EntryOf, so an unknown id answers false whatever the
// fallback entry carries.
bool HasColourShaderInfoDialog(long id) {
    const COLOUR_SHADER_ENTRY* list = GetColourShadersList();
    const short n = GetNumColourShaderPlugins();
    for (short i = 0; i < n; ++i)
        if (list[i].id == id) return list[i].plugin.optionsCallback != nullptr;
    return false;
}

// Only the low byte of the callback's answer is passed on, so an answer of 256 would come out as
// 0. An unknown id, or one without a callback, also gives 0.
uint8_t DoPluginColourFXInfoDialog(short output, long id) {
    const COLOUR_SHADER_ENTRY* list = GetColourShadersList();
    const short n = GetNumColourShaderPlugins();
    for (short i = 0; i < n; ++i)
        if (list[i].id == id)
            return list[i].plugin.optionsCallback
                       ? static_cast<uint8_t>(list[i].plugin.optionsCallback(output, id) & 0xff)
                       : 0;
    return 0;
}

long GetColourPluginExtendedParameterNameLabels(short selector, ONEGLMOVIE* layer, char* text, long extra) {
    if (!layer) return 0;
    const COLOUR_SHADER_ENTRY* e = EntryOf(LayerColourFX(layer));
    // The id is compared again because EntryOf falls back to position 0; without this a layer with
    // an unknown id could get the labels of that entry.
    if (e->id == LayerColourFX(layer) && e->plugin.labelsCallback) e->plugin.labelsCallback(selector, layer, text, extra);
    return 0;
}

// Each output pointer may be null. Id 31, whose row gives no labels, comes back with Red, Green
// and Blue. The returned entry is the fallback one when the id is unknown.
const COLOUR_SHADER_ENTRY* GetColourShaderPluginFlagsLabels(long id, uint32_t* flags, const char** label1,
                                                             const char** label2, const char** label3) {
    const COLOUR_SHADER_ENTRY* e = EntryOf(id);
    if (flags) *flags = e->plugin.flags;
    if (label1) *label1 = e->plugin.label1 ? e->plugin.label1 : "Red";
    if (label2) *label2 = e->plugin.label2 ? e->plugin.label2 : "Green";
    if (label3) *label3 = e->plugin.label3 ? e->plugin.label3 : "Blue";
    return e;
}

uint32_t GetColourProgramID(short slot, short position) {
    // The bound is the width of the table, not the length of the list. Positions past the list
    // answer 0 unless RenewColourProgramID has put an object there.
    if (slot < 0 || slot >= kColourProgramSlots || position < 0 || position >= 256) return 0;
    return colourPrograms[slot][position].load();
}

uint32_t GetLoadedColourProgramID(short slot, short position) {
    if (slot < 0 || slot >= kColourProgramSlots || position < 0 || position >= 256) return 0;
    const GLuint name = colourPrograms[slot][position].load();
    // A zero name means the slot has not been set up. It returns before the flag is set, so a call
    // after set-up still loads the text.
    if (name == 0 || gProgramLoaded[slot][position].load() != 0) return name;
    // Marked before the load is tried, so a text that fails is not sent to the GL again at every
    // draw. The next set-up of the slot clears the mark.
    gProgramLoaded[slot][position].store(1);
    if (position >= GetNumColourShaderPlugins()) return name;
    const COLOUR_SHADER_PLUGIN& p = GetColourShadersList()[position].plugin;
    // Text shaders are not offered here: their entries keep empty program objects.
    if (!(p.flags & kColourFXArbProgram) || !p.program) return name;
    // The load has to bind the program, so the caller's binding is read here and put back at the
    // end.
    GLint bound = 0;
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, name);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(p.program)),
                       p.program);
    GLint pos = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &pos);
    // Kept for GetColourProgramErrorPosition; the GL reports -1 when the text was accepted.
    gErrorPositions[slot][position] = pos;
    ReportProgramErrors(GL_FRAGMENT_PROGRAM_ARB, __FILE__, __LINE__);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(bound));
    return name;
}

// The new object is left bound so that the caller can load its own text at once. Unlike
// GetLoadedColourProgramID, this does not restore the earlier binding.
uint32_t RenewColourProgramID(short slot, short position) {
    if (slot < 0 || slot >= kColourProgramSlots || position < 0 || position >= 256) return 0;
    GLuint old = colourPrograms[slot][position].load();
    if (old != 0) glDeleteProgramsARB(1, &old);
    GLuint name = 0;
    glGenProgramsARB(1, &name);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, name);
    colourPrograms[slot][position].store(name);
    // Its text is the caller's: never replaced by the entry's own.
    gProgramLoaded[slot][position].store(1);
    return name;
}

// Judged by the first entry's flag, which is set in the ARB list and cleared in the ATI one.
int32_t GetDefaultTextureProgramTargetType() {
    return (GetColourShadersList()[0].plugin.flags & kColourFXArbProgram) ? kArbFragmentProgram
                                                                           : kAtiTextFragmentShader;
}

int32_t GetColourProgramErrorPosition(short slot, short position) {
    if (slot < 0 || slot >= kColourProgramSlots || position < 0 || position >= 256) return -1;
    return gErrorPositions[slot][position];
}

long GetEditedGammaShaderColourFX(int16_t output) { return GetOutputEditedColourFX(output); }

// Writes a label for selectors 103 to 106 of the ids it handles and otherwise leaves text as it
// was, so the caller's text stands. No length is passed: the longest label, "comp mode-inv lum
// key", needs 22 bytes with its terminator.
void GetTestColourPluginExtendedParameterNameLabels(int16_t selector, ONEGLMOVIE* layer, char* text, long) {
    if (!layer || !text) return;
    const int32_t id = LayerColourFX(layer);
    auto put = [text](const std::string& s) { std::memcpy(text, s.c_str(), s.size() + 1); };
    if (id == 125) {
        if (selector == 103) put("test 1");
        else if (selector == 104) put("test 2");
    } else if (id == 140) {
        if (selector == 103) put("FX Mix %");
        else if (selector == 104) put("A Layer");
        else if (selector == 105) put("B Layer");
        else if (selector == 106) put("threshold");
    } else if (id == 141) {
        if (selector == 103) put("FX Mix %");
        else if (selector == 104) put("B Layer");
        else if (selector == 105) {
            static const char* const kModes[] = {"lum key", "inv lum key", "multply", "screen"};
            int32_t mode = ByteOf(layer->parameters[64].value.load());
            // The parameter's scaled value is the mode itself, so only the very start of its range
            // picks a mode: 0.01 gives mode 2, while 0.02 gives 5 and goes back to mode 0.
            if (mode >= 4) mode = 0;
            put(std::string("comp mode-") + kModes[mode]);
        } else if (selector == 106) {
            static const char* const kClips[] = {"no clip", "clip to A"};
            int32_t clip = ByteOf(layer->parameters[65].value.load());
            // Here a large value stays at the last choice instead of going back to the first: 0.5
            // scales to 127 and shows as "clip to A".
            if (clip >= 2) clip = 1;
            put(std::string("mask clip-") + kClips[clip]);
        }
    }
}

int WriteColFXMask141HTML(unsigned long message, std::FILE* file, unsigned long) {
    // Only message 5 is answered. The return of 1 does not depend on the file, so a caller can
    // pass null to ask whether there is help to write.
    if (message != 5) return 0;
    if (file) std::fputs("<a href=\"Scripts/pdfdocs/maskfx141.pdf\">mask fx 141 pdf </a>", file);
    return 1;
}

void SetUpArbProgramsPreContext(short slot) {
    // Comes before the slot check and the list queries, so the list's length is settled before any
    // names are made.
    LoadColourShadersPrefs();
    if (slot < 0 || slot > 4) return;
    const COLOUR_SHADER_ENTRY* list = GetColourShadersList();
    const short n = GetNumColourShaderPlugins();
    auto& programs = colourPrograms[slot];
    // The names are made in one batch, so the first one tells whether the slot has them. A
    // repeated set-up keeps the existing objects and only resets their state.
    if (programs[0].load() == 0) {
        std::array<GLuint, 256> names{};
        glGenProgramsARB(n, names.data());
        for (short i = 0; i < n; ++i) programs[i].store(names[i]);
    }
    // The entries' texts load when first drawn (GetLoadedColourProgramID); a set-up again makes
    // them load anew.
    for (short i = 0; i < n; ++i) {
        gErrorPositions[slot][i] = -1;
        gProgramLoaded[slot][i].store(0);
    }
    (void)list;
    // The slot's objects hold the start-up texts again: custom definitions and designs load anew.
    for (int n = 0; n < GetMaxGammaShaders(); ++n)
        if (ONE_GAMMA_SHADER* r = GetGammaShaderInfo(static_cast<unsigned>(n))) r->programLoaded[static_cast<size_t>(slot)].store(0);
    ForgetDesignPrograms(slot);
}

// Does nothing unless an error is pending, and that may come from an earlier GL call than the
// load. Since SHADER_LOG discards its arguments, the lasting effect is that the pending errors are
// cleared.
void ReportProgramErrors(uint32_t target, const char* file, unsigned line) {
    GLenum err = glGetError();
    if (err == GL_NO_ERROR) return;
    GLint native = 0;
    glGetProgramivARB(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
    SHADER_LOG("arb program native :%s\n", native ? "YES" : "NO");
    GLint pos = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &pos);
    SHADER_LOG("arb program error: %s pos%d\n", glGetString(GL_PROGRAM_ERROR_STRING_ARB), pos);
    // The first pass handles the error already fetched above, and each pass then fetches the next.
    // The guard ends the loop after 64 passes in case glGetError keeps returning an error, as it
    // may without a current context.
    for (int guard = 0; err != GL_NO_ERROR && guard < 64; ++guard) {
        SHADER_LOG("glError: %s caught at %s:%u\n", "", file, line);
        err = glGetError();
    }
}

}  // namespace orv
