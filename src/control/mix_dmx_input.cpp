/*
 * Turns blocks of received DMX slots into settings of one mix. Static tables pair DMX ranges with
 * values and describe nine layouts, which RegisterMixDMXInput hands to the DMX registry with their
 * callbacks. A callback checks its arguments, then WalkChannels steps through the block, builds a
 * number from the slots and passes it to SetMixFromChannelValue for a layer or to
 * SetMixParamFromDMXInput for a mix parameter. The channel definitions are shared, writable state,
 * because the walk records received values in them. Their array order fixes the slot order, so
 * moving an entry changes the layout.
 */
#include "control/mix_dmx_input.h"

#include <iterator>

#include "core/util.h"
#include "engine/media_server_device.h"
#include "engine/seams.h"

namespace orv {

namespace {

// Marks a row that leaves the setting alone. SetMixParamFromDMXInput tests it where it looks a
// value up in the rows; its other conversions decide by the number itself.
constexpr uint32_t kNoChange = 0x8;

// A key row: key text, menu text, value and the DMX range (extra values 2 and 3).
constexpr PREFS_ATTRIBUTE_KEY_VALUE Row(const char* key, const char* menu, int32_t value, int32_t low, int32_t high,
                                        uint32_t flags = 0) {
    // The DMX range goes to extra[1] and extra[2], both ends inclusive, where
    // SetMixParamFromDMXInput looks for it; extra[0] stays 0.
    PREFS_ATTRIBUTE_KEY_VALUE r{};
    r.keyText = key;
    r.menuText = menu;
    r.value = value;
    r.flags = flags;
    r.extra[1] = low;
    r.extra[2] = high;
    return r;
}

// The length comes from the array's type, so a row added to a table reaches the callers without a
// separate count to maintain. A null count is allowed.
template <size_t N>
const PREFS_ATTRIBUTE_KEY_VALUE* Table(const PREFS_ATTRIBUTE_KEY_VALUE (&t)[N], unsigned long* count) {
    if (count) *count = N;
    return t;
}

// These ranges must match theLayerSelectModes, which does the actual choosing for layers; the
// values in these rows take no part in it.
const PREFS_ATTRIBUTE_KEY_VALUE kLayerSelect[] = {Row("No Change", "No Change", 0, 0, 9, kNoChange),
                                                  Row("Layer Off", "Layer Off", 0, 10, 128),
                                                  Row("Layer On", "Layer On", 1, 129, 255)};
// Values above 15 lie in no row, so the lookup finds nothing and the mix keeps its state, just as
// it does for 0 to 5.
const PREFS_ATTRIBUTE_KEY_VALUE kEnable[] = {Row("No Change", "No Change", 0, 0, 5, kNoChange),
                                             Row("Mix Off", "Mix Off", 0, 6, 10), Row("Mix On", "Mix On", 1, 11, 15)};
const PREFS_ATTRIBUTE_KEY_VALUE kEdgeBlend[] = {Row("No Change", "No Change", 0, 0, 5, kNoChange),
                                                Row("Edge blend Off", "Edge blend Off", 0, 6, 10),
                                                Row("Edge Blend On", "Edge Blend On", 1, 11, 15)};
const PREFS_ATTRIBUTE_KEY_VALUE kEdgeBlendHUD[] = {Row("No Change", "No Change", 0, 0, 5, kNoChange),
                                                   Row("Edge blend HUD Off", "Edge blend HUD Off", 0, 6, 10),
                                                   Row("Edge Blend HUD On", "Edge Blend HUD On", 1, 11, 15)};
const PREFS_ATTRIBUTE_KEY_VALUE kPosition[] = {Row("No Change", "No Change", 0, 0, 0, kNoChange),
                                               Row("Position", "Position", 0, 1, 30000)};
const PREFS_ATTRIBUTE_KEY_VALUE kSize[] = {Row("No Change", "No Change", 0, 0, 0, kNoChange), Row("size", "size", 0, 1, 65535)};
// The middle row follows the 16-bit conversion, where 32767 comes out as -32767 + 32767 = 0.
const PREFS_ATTRIBUTE_KEY_VALUE kKeystone[] = {
    Row("No Change", "No Change", 0, 0, 0, kNoChange), Row("offset -ve  ", "offset", 0, 1, 32766),
    Row("offset default 0", "offset", 0, 32767, 32767), Row("offset + ve", "offset", 0, 32768, 65535)};
const PREFS_ATTRIBUTE_KEY_VALUE kBezier[] = {
    Row("No Change", "No Change", 0, 0, 0, kNoChange), Row("offset -ve  ", "offset", 0, 1, 32767),
    Row("offset default 0", "offset", 0, 32768, 32768), Row("offset + ve", "offset", 0, 32769, 65535)};
// The rows describe the scale, but the number is computed in SetMixParamFromDMXInput, so a new
// output range there has to be repeated in the text here.
const PREFS_ATTRIBUTE_KEY_VALUE kOffset[] = {
    Row("No Change", "No Change", 0, 0, 0, kNoChange), Row("offset -12 -> 0 ", "offset -12 -> 0 ", 0, 1, 32767),
    Row("offset center 0", "offset center 0", 0, 32768, 32768), Row("offset 0 -> 12", "offset 0 -> 12", 0, 32769, 65535)};
const PREFS_ATTRIBUTE_KEY_VALUE kScale[] = {
    Row("No Change", "No Change", 0, 0, 0, kNoChange), Row("offset -8 -> 0 ", "offset -8 -> 0 ", 0, 1, 32767),
    Row("offset center 0", "offset center 0", 0, 32768, 32768), Row("offset 0 -> 8", "offset 0 -> 8", 0, 32769, 65535)};
const PREFS_ATTRIBUTE_KEY_VALUE kRotate[] = {
    Row("No Change", "No Change", 0, 0, 0, kNoChange), Row("offset -720 -> 0 ", "offset -720 -> 0 ", 0, 1, 32767),
    Row("offset center 0", "offset center 0", 0, 32768, 32768), Row("offset 0 -> 720", "offset 0 -> 720", 0, 32769, 65535)};
// With 0 kept for no change, 1 to 5001 leaves 5000 steps, so one step is a thousandth of the
// aspect value.
const PREFS_ATTRIBUTE_KEY_VALUE kAspect[] = {Row("No Change", "No Change", 0, 0, 0, kNoChange),
                                             Row("Aspect 0 to 5", "Aspect 0 to 5", 0, 1, 5001)};
const PREFS_ATTRIBUTE_KEY_VALUE kBlends[] = {Row("No Change", "No Change", 0, 0, 0, kNoChange),
                                             Row("Blend 0% to 50%", "Blend 0% to 50%", 0, 1, 5001)};
const PREFS_ATTRIBUTE_KEY_VALUE kFadeOut[] = {Row("fade  out", "fade out 0 - 100%", 0, 0, 255)};
const PREFS_ATTRIBUTE_KEY_VALUE kTransparency[] = {Row("No Change", "full", 0, 0, 0, kNoChange),
                                                   Row("fade  out", "transparency 0 - 100%", 0, 0, 255)};
const PREFS_ATTRIBUTE_KEY_VALUE kColFX[] = {Row("fade  out", "Col FX", 0, 0, 255)};
const PREFS_ATTRIBUTE_KEY_VALUE kColFXParam[] = {Row("fade  out", "Col FX param 0-100%", 0, 0, 255)};
const PREFS_ATTRIBUTE_KEY_VALUE kGammaX[] = {Row("point x", "blend gamma point 0 - 255", 0, 0, 255)};
const PREFS_ATTRIBUTE_KEY_VALUE kGammaY[] = {Row("point y", "blend gamma point 0 - 255", 0, 0, 255)};
const PREFS_ATTRIBUTE_KEY_VALUE kReserved[] = {Row("Reserved", "Reserved", 0, 0, 0, kNoChange)};
// The mix types with their DMX ranges (rows without a range never match).
const PREFS_ATTRIBUTE_KEY_VALUE kMixTypes[] = {
    Row("Flat constant aspect ratio", "Flat constant aspect ratio", 0, 5, 10),
    Row("no change", "no change", 0, 0, 4, kNoChange),
    Row("Flat - locked to corners", "Flat - locked to corners", 3, 11, 15),
    Row("Keystone", "Keystone", 2, 16, 20),
    Row("Curved screen", "Curved screen", 10, 21, 25),
    Row("Model screen", "Model screen", 20, 26, 30),
    Row("Spherical screen", "Spherical screen", 60, 31, 35),
    Row("Layer Preview with FX", "Layer Preview with FX", 30, 41, 45),
};

// Makes the row getter that a channel definition stores as a function pointer. The first argument
// is ignored and the rows are static, so the result stays valid and is not freed.
#define KEYS(name, table) \
    const PREFS_ATTRIBUTE_KEY_VALUE* name(unsigned long, unsigned long* c) { return Table(table, c); }
KEYS(GetLayerSelectKeysAutoInit, kLayerSelect)
KEYS(GetMixEnableKeysAutoInit, kEnable)
KEYS(GetMixEdgeBlendKeysAutoInit, kEdgeBlend)
KEYS(GetMixEdgeBlendHUDKeysAutoInit, kEdgeBlendHUD)
KEYS(GetMixPositionKeysAutoInit, kPosition)
KEYS(GetMixSizeKeysAutoInit, kSize)
KEYS(GetMixKeystoneKeysAutoInit, kKeystone)
KEYS(GetMixBezierKeysAutoInit, kBezier)
KEYS(GetMixxyOffsetKeysAutoInit, kOffset)
KEYS(GetMixScaleKeysAutoInit, kScale)
KEYS(GetMixRotateKeysAutoInit, kRotate)
KEYS(GetMixAspectKeysAutoInit, kAspect)
KEYS(GetMixBlendsKeysAutoInit, kBlends)
KEYS(GetMixFadeOutKeysAutoInit, kFadeOut)
KEYS(GetMixTransparencyKeysAutoInit, kTransparency)
KEYS(GetMixColFXKeysAutoInit, kColFX)
KEYS(GetMixColFXParamKeysAutoInit, kColFXParam)
KEYS(GetMixBlendGammaXParamKeysAutoInit, kGammaX)
KEYS(GetMixBlendGammaYParamKeysAutoInit, kGammaY)
KEYS(GetMixReserved8bitParamKeysAutoInit, kReserved)
KEYS(GetMixTypeDMXKeysAutoInit, kMixTypes)
#undef KEYS

using CD = ONEDMXINPUT_CHANNEL_DEF;
#define C8(p, label, keys) {p, 0, 255, 0, label, 0, 0, keys, 0, 0}
#define C16(p, label, keys) {p, 0, 65535, 0, label, 0x1, 0, keys, 0, 0}
// Parameter 0 makes WalkChannels pass over the channel while still counting its slots, so the
// channels behind it keep their places.
#define RES8 C8(0, "Reserved", GetMixReserved8bitParamKeysAutoInit)
#define RES16 C16(0, "Reserved", GetMixReserved8bitParamKeysAutoInit)

// Parameter 1 merely keeps WalkChannels from skipping these channels. The layer number is the
// index in this array: "Layer 1" has index 0 and drives layer 0, so the order must not change.
CD selectDefs[] = {
#define L(n) C8(1, "Layer " #n, GetLayerSelectKeysAutoInit)
    L(1),  L(2),  L(3),  L(4),  L(5),  L(6),  L(7),  L(8),  L(9),  L(10), L(11), L(12), L(13), L(14), L(15), L(16),
    L(17), L(18), L(19), L(20), L(21), L(22), L(23), L(24), L(25), L(26), L(27), L(28), L(29), L(30), L(31), L(32),
#undef L
};

#define K8(p, label) {p, -127, 128, 0, label, 0x4100, 0, GetMixKeystoneKeysAutoInit, 0, 0}
CD keystoneDefs[] = {K8(104, "Keyx1"), K8(105, "Keyy1"), K8(106, "Keyx2"), K8(107, "Keyy2"),
                     K8(108, "Keyx3"), K8(109, "Keyy3"), K8(110, "Keyx4"), K8(111, "Keyy4")};
#undef K8

// The place in the array decides which slots a channel reads, the parameter number decides what it
// sets, and the two do not run in step: the blends come as 117, 116, 118, 115. Removing a reserved
// entry would shift the channels after it.
CD typeDefs[] = {
    C8(120, "Mix Screen 1 Enable", GetMixEnableKeysAutoInit),
    C8(121, "Mix Screen 2 Enable", GetMixEnableKeysAutoInit),
    C8(112, "Mix Type", GetMixTypeDMXKeysAutoInit),
    C16(100, "Mix Screen 1 Top", GetMixPositionKeysAutoInit),
    C16(101, "Mix Screen 1 Left", GetMixPositionKeysAutoInit),
    C16(102, "Mix Screen 1 Width", GetMixSizeKeysAutoInit),
    C16(103, "Mix Screen 1 Height", GetMixSizeKeysAutoInit),
    C16(122, "Mix Screen 2 Top", GetMixPositionKeysAutoInit),
    C16(123, "Mix Screen 2 Left", GetMixPositionKeysAutoInit),
    RES16,
    RES16,
    C16(104, "Key x1", GetMixKeystoneKeysAutoInit),
    C16(105, "Key y1", GetMixKeystoneKeysAutoInit),
    C16(106, "Key x2", GetMixKeystoneKeysAutoInit),
    C16(107, "Key y2", GetMixKeystoneKeysAutoInit),
    C16(108, "Key x3", GetMixKeystoneKeysAutoInit),
    C16(109, "Key y3", GetMixKeystoneKeysAutoInit),
    C16(110, "Key x4", GetMixKeystoneKeysAutoInit),
    C16(111, "Key y4", GetMixKeystoneKeysAutoInit),
    C16(113, "Mix x offset", GetMixxyOffsetKeysAutoInit),
    C16(114, "Mix y offset", GetMixxyOffsetKeysAutoInit),
    C8(194, "Edge blend onoff", GetMixEdgeBlendKeysAutoInit),
    C8(195, "Edge Blend HUD On Off", GetMixEdgeBlendHUDKeysAutoInit),
    RES8,
    RES8,
    RES8,
    RES8,
    RES8,
    C8(199, "Fade out", GetMixFadeOutKeysAutoInit),
    C16(117, "Blend Top", GetMixBlendsKeysAutoInit),
    C16(116, "Blend Left", GetMixBlendsKeysAutoInit),
    C16(118, "Blend Bottom", GetMixBlendsKeysAutoInit),
    C16(115, "Blend Right", GetMixBlendsKeysAutoInit),
    C16(196, "Mix scale", GetMixScaleKeysAutoInit),
    C16(197, "Mix aspect", GetMixAspectKeysAutoInit),
    C16(198, "Mix Rotate", GetMixRotateKeysAutoInit),
    RES16,
};

#define B16(p, label) C16(p, label, GetMixBezierKeysAutoInit)
// The points run from row 4 back to row 1, so the parameters come as 154 to 161, 146 to 153, 138
// to 145 and 130 to 137. Sorting them by number would give the slots to other points.
CD bezierDefs[] = {
    B16(154, "x41"), B16(155, "y41"), B16(156, "x42"), B16(157, "y42"), B16(158, "x43"), B16(159, "y43"),
    B16(160, "x44"), B16(161, "y44"), B16(146, "x31"), B16(147, "y31"), B16(148, "x32"), B16(149, "y32"),
    B16(150, "x33"), B16(151, "y33"), B16(152, "x34"), B16(153, "y34"), B16(138, "x21"), B16(139, "y21"),
    B16(140, "x22"), B16(141, "y22"), B16(142, "x23"), B16(143, "y23"), B16(144, "x24"), B16(145, "y24"),
    B16(130, "x11"), B16(131, "y11"), B16(132, "x12"), B16(133, "y12"), B16(134, "x13"), B16(135, "y13"),
    B16(136, "x14"), B16(137, "y14"),
};
#undef B16

#define GX(p, label) C8(p, label, GetMixBlendGammaXParamKeysAutoInit)
#define GY(p, label) C8(p, label, GetMixBlendGammaYParamKeysAutoInit)
// Lays out one edge as four points, x before y, on parameters base to base + 7. The base must be
// 162 plus a multiple of 8, because MixBlendDMXInputCommand divides to find the edge: 175 gives 13
// / 8 = 1, the right edge.
#define EDGE(base, name)                                                                                      \
    GX(base, name " x1"), GY(base + 1, name " y1"), GX(base + 2, name " x2"), GY(base + 3, name " y2"),     \
        GX(base + 4, name " x3"), GY(base + 5, name " y3"), GX(base + 6, name " x4"), GY(base + 7, name " y4")
CD gammaDefs[] = {EDGE(162, "left"), EDGE(170, "right"), EDGE(178, "top"), EDGE(186, "bottom")};
#undef EDGE
#undef GX
#undef GY

CD colFXDefs[] = {
    C8(199, "Fade out", GetMixFadeOutKeysAutoInit),      C8(211, "Transparency", GetMixTransparencyKeysAutoInit),
    RES8,                                                C8(200, "Col FX", GetMixColFXKeysAutoInit),
    C8(201, "col fx 1", GetMixColFXParamKeysAutoInit),   C8(202, "col fx 2", GetMixColFXParamKeysAutoInit),
    C8(203, "col fx 3", GetMixColFXParamKeysAutoInit),   C8(204, "col fx 4", GetMixColFXParamKeysAutoInit),
    C8(205, "col fx 5", GetMixColFXParamKeysAutoInit),
};
CD fadeDefs[] = {C8(199, "Fade out", GetMixFadeOutKeysAutoInit)};
// WalkChannels reads the limits 0 and 4000 only for a channel flagged for rescaling.
// SetMixParamFromDMXInput converts 113 and 114 over 0 to 65535 whatever stands here.
CD positionDefs[] = {{113, 0, 4000, 0, "Mix x offset", 0x1, 0, GetMixxyOffsetKeysAutoInit, 0, 0},
                     {114, 0, 4000, 0, "Mix y offset", 0x1, 0, GetMixxyOffsetKeysAutoInit, 0, 0}};
CD enableDefs[] = {C8(120, "Mix Screen 1 Enable", GetMixEnableKeysAutoInit),
                   C8(121, "Mix Screen 2 Enable", GetMixEnableKeysAutoInit), RES8, RES8, RES8, RES8};
#undef C8
#undef C16
#undef RES8
#undef RES16

// The leading number is also the key in GetMixPersonality and in RegisterMixDMXInput, so the three
// places have to agree. The channel count follows the array by itself.
const DMXINPUT_DEFS kSelect{102, "Mix -Layer Select", selectDefs, std::size(selectDefs), "orvv4/mix/layerselect"};
const DMXINPUT_DEFS kKeystone8{103, "Mix - Keystone 8bit", keystoneDefs, std::size(keystoneDefs), "orvv4/mix/keystone8"};
const DMXINPUT_DEFS kType{104, "Mix - Type", typeDefs, std::size(typeDefs), "orvv4/mix/type"};
const DMXINPUT_DEFS kCurve{105, "Mix - Curve Points", bezierDefs, std::size(bezierDefs), "orvv4/mix/curve"};
const DMXINPUT_DEFS kGamma{106, "Mix - edge Gamma ", gammaDefs, std::size(gammaDefs), "orvv4/mix/edgegamma"};
const DMXINPUT_DEFS kColFXPersonality{107, "Mix - Colour FX", colFXDefs, std::size(colFXDefs), "orvv4/mix/colfx"};
const DMXINPUT_DEFS kFade{108, "Mix - Fade Only ", fadeDefs, std::size(fadeDefs), "orvv4/mix/fade"};
const DMXINPUT_DEFS kPositionPersonality{109, "Mix - Position Only", positionDefs, std::size(positionDefs),
                                        "orvv4/mix/position"};
const DMXINPUT_DEFS kEnablePersonality{300, "Mix - screen enable ", enableDefs, std::size(enableDefs),
                                       "orvv4/mix/enable"};

// The layer select modes by DMX range.
struct SelectMode {
    uint16_t low, high;
    int16_t mode;
};
// The ranges cover 0 to 255 without gap or overlap, so a byte selects exactly one mode: 128 gives
// 2 and 129 gives 3.
constexpr SelectMode theLayerSelectModes[] = {{0, 9, 1}, {10, 128, 2}, {129, 255, 3}};

// Walks a personality's block: for each applied channel calls apply(channel, value). A layout
// that runs past the 512-slot frame stops at the last whole channel.
template <typename Apply>
void WalkChannels(const DMXINPUT_DEFS* defs, int16_t firstSlot, const uint8_t* slots, bool store, Apply&& apply) {
    int position = firstSlot;
    for (uint32_t i = 0; i < defs->count; ++i) {
        ONEDMXINPUT_CHANNEL_DEF& d = defs->defs[i];
        const bool wide = (d.flags & kDMXChannel16Bit) != 0;
        const int width = wide ? 2 : 1;
        // The whole channel is tested before it is read. At position 511 an 8-bit channel still
        // fits, since 511 + 1 = 512, while a 16-bit one would reach 513 and ends the walk.
        if (position + width > 512) break;
        // The high byte comes first: slots holding 1 and 2 give 1 * 256 + 2 = 258.
        int32_t value = wide ? slots[position] * 256 + slots[position + 1] : slots[position];
        // The position moves on before the skips below, so reserved and unapplied channels still
        // use up their slots and the later ones stay aligned.
        position += width;
        if (d.parameter == 0) continue;
        if (d.flags & kDMXChannelRescale) value = iRescale(value, 0, 255, d.minimum, d.maximum);
        // The definitions belong to the layout and not to a mix, so this holds the value from the
        // block walked last. Relaxed order makes the number itself atomic but orders no other
        // memory.
        if (store) d.currentValue.store(value, std::memory_order_relaxed);
        // This test follows the store, so such a channel still records what it received although
        // nothing is applied.
        if (d.flags & kDMXChannelNoSlot) continue;
        apply(i, d, value);
    }
}

// Entry check shared by the three callbacks. firstSlot counts from 0, and slots must point to a
// full frame of 512 bytes, because WalkChannels bounds its reads by that number and is given no
// length. The mix is held to kMaxMixes, not to the number of mixes in use.
bool Usable(const DMXINPUT_DEFS* defs, int16_t mix, int16_t firstSlot, const uint8_t* slots) {
    return defs && slots && mix >= 0 && mix < kMaxMixes && firstSlot >= 0 && firstSlot < 512;
}

// Maps a..b linearly onto c..d. It does not clamp, so a v outside a..b lands outside c..d, and a
// must differ from b.
double Rescale(double v, double a, double b, double c, double d) { return c + (d - c) * (v - a) / (b - a); }

}  // namespace

void SetMixFromChannelValue(int16_t mix, int16_t layer, uint16_t value) {
    // The layout has 32 channels however many layers there are; those beyond the layer count are
    // dropped here.
    if (layer < 0 || layer >= GetNumOrv3Layers()) return;
    for (const SelectMode& m : theLayerSelectModes)
        if (value >= m.low && value <= m.high) return SetOrvIIILayerOutputEnableFromDMX(mix, layer, m.mode);
}

// One switch converts by parameter number. A case either returns, which leaves the mix untouched,
// or sets out and goes on to the single call at the end. Several cases treat 0 as no change, so a
// channel resting at 0 does not disturb the mix.
void SetMixParamFromDMXInput(const ONEDMXINPUT_CHANNEL_DEF* channel, uint32_t mix, uint32_t parameter, int32_t value) {
    // The mix is unsigned here, so a negative number cast by a caller becomes very large and fails
    // the same test.
    if (!channel || mix >= static_cast<uint32_t>(kMaxMixes)) return;
    const double v = value;
    const bool wide = (channel->flags & kDMXChannel16Bit) != 0;
    double out = 0;
    switch (parameter) {
        case 100: case 101: case 122: case 123:
            // Because 0 is kept for no change, positions are sent one too high: 1 gives 0 and
            // 29999 gives 29998.
            if (value < 1 || value > 29999) return;
            out = v - 1;
            break;
        case 102: case 103: case 124: case 125:
            if (value == 0) return;
            out = v;
            break;
        case 104: case 105: case 106: case 107: case 108: case 109: case 110: case 111:
            // The channel's width picks the scale, and the results differ in size: 127 in 8 bits
            // and 32767 in 16 bits both give 0, but the upper ends are 128 and 32768.
            out = wide ? Rescale(v, 0, 65535, -32767, 32768) : Rescale(v, 0, 255, -127, 128);
            break;
        case 112: case 120: case 121: case 194: case 195: case 212: case 213: case 222: case 223: {
            if (!channel->keys) return;
            unsigned long count = 0;
            const PREFS_ATTRIBUTE_KEY_VALUE* rows = channel->keys(0, &count);
            // The first row whose range holds the value wins. For the mix type, 18 lies in 16 to
            // 20 and gives 2, 3 hits the no-change row, and 38 falls between 35 and 41 where no
            // row matches. The last two both leave the mix as it is.
            const PREFS_ATTRIBUTE_KEY_VALUE* hit = nullptr;
            for (unsigned long i = 0; i < count && !hit; ++i)
                if (value >= rows[i].extra[1] && value <= rows[i].extra[2]) hit = &rows[i];
            if (!hit || (hit->flags & kNoChange)) return;
            out = hit->value;
            break;
        }
        case 113: case 114:
            if (value == 0) return;
            // The centre is 32768, which gives about 0.0002, and 65535 gives 12.
            out = Rescale(v, 0, 65535, -12, 12);
            break;
        case 115: case 116: case 117: case 118:
            if (value == 0) return;
            // The scale starts at 1 because 0 is taken: 1 gives 0, 2501 gives 0.25 and 5001 gives
            // 0.5.
            out = Rescale(v, 1, 5001, 0, 0.5);
            break;
        case 196:
            if (value == 0) return;
            out = Rescale(v, 0, 65535, -8, 8);
            break;
        case 197:
            if (value == 0) return;
            // For example, 1001 gives 5 * 1000 / 5000 = 1.
            out = Rescale(v, 1, 5001, 0, 5);
            break;
        case 198:
            if (value == 0) return;
            // Starting at 1 puts the centre exactly on 32768: 32767 / 65534 is one half, so the
            // angle is -720 + 1440 / 2 = 0.
            out = Rescale(v, 1, 65535, -720, 720);
            break;
        // Here 0 is a real value and is set as 0; 51 gives 0.2 and 255 gives 1.
        case 199: out = Rescale(v, 0, 255, 0, 1); break;
        case 200: out = v; break;
        case 201: case 202: case 203: case 204: case 205: case 206: case 207: case 208: case 209: case 210:
            out = wide ? Rescale(v, 0, 65535, 0, 1) : Rescale(v, 0, 255, 0, 1);
            break;
        case 211:
            if (value == 0) return;
            // With 0 taken for no change, 128 is the exact middle: 127 / 254 = 0.5.
            out = Rescale(v, 1, 255, 0, 1);
            break;
        default:
            if (parameter >= 130 && parameter <= 161) {
                if (value == 0) return;
                out = Rescale(v, 0, 65535, -32767, 32768);
            } else if (parameter >= 162 && parameter <= 193) {
                // Edge gamma bytes go through unchanged, 0 included, because
                // MixBlendDMXInputCommand has already decided for the whole edge before it calls.
                out = v;
            } else {
                return;
            }
            break;
    }
    EngineOutputs().SetOrvIIIMixParameterValues(static_cast<int32_t>(mix), static_cast<int32_t>(parameter),
                                                static_cast<float>(out));
}

// The channel index serves as the layer number, so defs must list the layers in order. The result
// is 0 whether or not the arguments pass the check.
uint8_t MixSelectDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t mix, int16_t firstSlot, const uint8_t* slots) {
    if (!Usable(defs, mix, firstSlot, slots)) return 0;
    WalkChannels(defs, firstSlot, slots, true, [&](uint32_t i, const ONEDMXINPUT_CHANNEL_DEF&, int32_t value) {
        SetMixFromChannelValue(mix, static_cast<int16_t>(i), static_cast<uint16_t>(value));
    });
    return 0;
}

// General callback, registered for seven of the nine layouts. Channels are applied one by one by
// their parameter number, so one that means no change does not hold back the rest.
uint8_t MixShapeDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t mix, int16_t firstSlot, const uint8_t* slots) {
    if (!Usable(defs, mix, firstSlot, slots)) return 0;
    WalkChannels(defs, firstSlot, slots, true, [&](uint32_t, const ONEDMXINPUT_CHANNEL_DEF& d, int32_t value) {
        SetMixParamFromDMXInput(&d, static_cast<uint32_t>(mix), static_cast<uint32_t>(d.parameter), value);
    });
    return 0;
}

// A gamma channel cannot tell by itself whether its 0 is a coordinate or an idle slot, so the
// block is walked twice: first to find the edges in use, then to set them. One non-zero value is
// enough to send the whole edge, zeros included.
uint8_t MixBlendDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t mix, int16_t firstSlot, const uint8_t* slots) {
    if (!Usable(defs, mix, firstSlot, slots)) return 0;
    // An edge whose eight channels are all 0 keeps its curve.
    bool edgeSent[4] = {};
    WalkChannels(defs, firstSlot, slots, false, [&](uint32_t, const ONEDMXINPUT_CHANNEL_DEF& d, int32_t value) {
        // This holds for parameters from 162 up. Integer division rounds toward zero, so 155 to
        // 161 would also come out as edge 0.
        const int edge = (d.parameter - 162) / 8;
        if (value != 0 && edge >= 0 && edge < 4) edgeSent[edge] = true;
    });
    // This pass stores the received values for the skipped edges too, since WalkChannels does so
    // before it calls the lambda.
    WalkChannels(defs, firstSlot, slots, true, [&](uint32_t, const ONEDMXINPUT_CHANNEL_DEF& d, int32_t value) {
        const int edge = (d.parameter - 162) / 8;
        if (edge >= 0 && edge < 4 && edgeSent[edge])
            SetMixParamFromDMXInput(&d, static_cast<uint32_t>(mix), static_cast<uint32_t>(d.parameter), value);
    });
    return 0;
}

// The layouts are static objects, so the pointer stays valid while the program runs and the caller
// must not free it.
const DMXINPUT_DEFS* GetMixPersonality(uint32_t key) {
    switch (key) {
        case 102: return &kSelect;
        case 103: return &kKeystone8;
        case 104: return &kType;
        case 105: return &kCurve;
        case 106: return &kGamma;
        case 107: return &kColFXPersonality;
        case 108: return &kFade;
        case 109: return &kPositionPersonality;
        case 300: return &kEnablePersonality;
        default: return nullptr;
    }
}

void RegisterMixDMXInput() {
    // The nine entries are registered together below, so finding the first one stands for the
    // whole set and a second call adds nothing.
    for (const auto& e : GetDMXInputRegistry())
        if (e.key == 102 && e.callback == MixSelectDMXInputCommand) return;
    const int16_t* mixes = GetpNumMixes();
    RegisterDMXInput(102, 60, mixes, MixSelectDMXInputCommand, &kSelect, 1, 0);
    RegisterDMXInput(103, 60, mixes, MixShapeDMXInputCommand, &kKeystone8, 1, 0);
    RegisterDMXInput(104, 60, mixes, MixShapeDMXInputCommand, &kType, 1, 0);
    RegisterDMXInput(105, 60, mixes, MixShapeDMXInputCommand, &kCurve, 1, 0);
    // The gamma layout needs the two-pass callback; with the general one, an idle edge would have
    // its curve set to zeros.
    RegisterDMXInput(106, 60, mixes, MixBlendDMXInputCommand, &kGamma, 1, 0);
    RegisterDMXInput(107, 60, mixes, MixShapeDMXInputCommand, &kColFXPersonality, 1, 0);
    RegisterDMXInput(108, 60, mixes, MixShapeDMXInputCommand, &kFade, 1, 0);
    RegisterDMXInput(109, 60, mixes, MixShapeDMXInputCommand, &kPositionPersonality, 1, 0);
    RegisterDMXInput(300, 60, mixes, MixShapeDMXInputCommand, &kEnablePersonality, 1, 0);
}

}  // namespace orv
