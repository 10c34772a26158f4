// The layer DMX personalities: the 40-slot main layer layout, the volume, extended visual-FX and
// colour-FX parameter layouts, intensity only and the extended in/out frames. One unit is one
// layer.
#include <cstring>

#include "control/control_seams.h"
#include "control/dmx_registry.h"
#include "control/modifiers.h"
#include "core/util.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"

namespace orv {

namespace {

// A ranges row: key text, menu text and the DMX value range (extra values 2 and 3).
constexpr PREFS_ATTRIBUTE_KEY_VALUE Range(const char* key, const char* menu, int32_t low, int32_t high,
                                          uint32_t flags = 0) {
    // Value-initialised, so the fields not set below are zero, among them extra[0]. The low and
    // high bounds are both inclusive; equal bounds describe a single value.
    PREFS_ATTRIBUTE_KEY_VALUE r{};
    r.keyText = key;
    r.menuText = menu;
    r.flags = flags;
    r.extra[1] = low;
    r.extra[2] = high;
    return r;
}

// The four bands cover an 8-bit slot without gap or overlap: 0, then 1 to 253, then 254, then 255.
const PREFS_ATTRIBUTE_KEY_VALUE kLibraryKeys[] = {
    Range("inbuilt  ", "inbuilt ", 0, 0), Range("user folders 1-> 253  ", "user folders 1-> 253 ", 1, 253),
    Range("Use mix/Layer  ", "Use mix/Layer ", 254, 254), Range("Video Input", "Video Input", 255, 255)};
const PREFS_ATTRIBUTE_KEY_VALUE kInFrameKeys[] = {Range("frame", "frame", 0, 65535)};
// The 16-bit range is split around its middle, 32768. A desk sending 128 in the high slot and 0 in
// the low one gives 128 * 256 + 0 = 32768, the centre row.
const PREFS_ATTRIBUTE_KEY_VALUE kRotateKeys[] = {Range("offset -720 -> 0 ", "offset", 0, 32767),
                                                 Range("offset center 0", "offset", 32768, 32768),
                                                 Range("offset 0 -> 720", "offset", 32769, 65535)};
const PREFS_ATTRIBUTE_KEY_VALUE kScaleKeys[] = {Range("offset -8 -> 0 ", "offset", 0, 32767),
                                                Range("offset center 0", "offset", 32768, 32768),
                                                Range("offset 0 -> 8", "offset", 32769, 65535)};
const PREFS_ATTRIBUTE_KEY_VALUE kFadeKeys[] = {Range("fade", "fade 0 - 100%", 0, 255)};
// The 8-bit form of the same split, with 128 as the neutral value and 127 or 128 steps on either
// side.
const PREFS_ATTRIBUTE_KEY_VALUE kKeystoneKeys[] = {Range("offset -ve  ", "offset", 0, 127),
                                                   Range("offset default 0", "offset", 128, 128),
                                                   Range("offset + ve", "offset", 129, 255)};
// Both bounds are 0, so the HTML channel list prints this as the single value 0 and not as a
// range. Flag 0x8 does not hide it there; rows with 0x10 are the ones left out.
const PREFS_ATTRIBUTE_KEY_VALUE kFX8Keys[] = {Range("Reserved", "Reserved", 0, 0, 0x8)};
const PREFS_ATTRIBUTE_KEY_VALUE kFX16Keys[] = {Range("Reserved", "Reserved", 0, 0, 0x8)};
const PREFS_ATTRIBUTE_KEY_VALUE kExtendedFrameKeys[] = {
    Range("0  ", "0 - no offset ", 0, 0), Range("1->255 + 65536 frames etc  ", "1-> 255 + 65536 frames etc ", 1, 255)};
// Unlike Range, this fills value and extra[0] and leaves extra[1] and extra[2] at zero, so these
// rows carry no DMX range. One text serves as both key and menu text.
PREFS_ATTRIBUTE_KEY_VALUE MixKeyRow(const char* text, int32_t value, int32_t extra1) {
    PREFS_ATTRIBUTE_KEY_VALUE r{};
    r.keyText = text;
    r.menuText = text;
    r.value = value;
    r.flags = 0x20;
    r.extra[0] = extra1;
    return r;
}
const PREFS_ATTRIBUTE_KEY_VALUE kMixParameterKeys[] = {MixKeyRow("none", 0, 0), MixKeyRow("top", 1, 100)};

// The row count is deduced from the array itself, so a row added to a table needs no count changed
// elsewhere. A null count is allowed when the caller wants just the rows.
template <size_t N>
const PREFS_ATTRIBUTE_KEY_VALUE* Table(const PREFS_ATTRIBUTE_KEY_VALUE (&t)[N], unsigned long* count) {
    if (count) *count = N;
    return t;
}

}  // namespace

// These getters share one signature so that their addresses can stand in the keys column of the
// channel tables below. The first argument is ignored, and the rows returned have static storage,
// so callers may keep the pointer but must not free it.
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerLibraryKeysAutoInit(unsigned long, unsigned long* c) { return Table(kLibraryKeys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerInFrameKeysAutoInit(unsigned long, unsigned long* c) { return Table(kInFrameKeys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerRotateKeysAutoInit(unsigned long, unsigned long* c) { return Table(kRotateKeys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerScaleKeysAutoInit(unsigned long, unsigned long* c) { return Table(kScaleKeys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerFadeKeysAutoInit(unsigned long, unsigned long* c) { return Table(kFadeKeys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayer8BitKeystoneKeysAutoInit(unsigned long, unsigned long* c) { return Table(kKeystoneKeys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerFX8bitKeysAutoInit(unsigned long, unsigned long* c) { return Table(kFX8Keys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerFX16bitKeysAutoInit(unsigned long, unsigned long* c) { return Table(kFX16Keys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetExtendedFrameKeysAutoInit(unsigned long, unsigned long* c) { return Table(kExtendedFrameKeys, c); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetMixParameterChannelKeysAutoInit(unsigned long, unsigned long* c) { return Table(kMixParameterKeys, c); }

namespace {

using CD = ONEDMXINPUT_CHANNEL_DEF;

// Row order is the slot order on the wire: inserting, removing or moving a row shifts every later
// channel and breaks existing desk patches. The first number is the parameter that is set, the
// next two its minimum and maximum. Of the 32 rows, 8 have bit 0x1 and take two slots (the two
// frames, three rotations, scale and two positions), so the layout needs 24 + 8 * 2 = 40 slots.
CD layerDefs[] = {
    {28, 0, 256, 0, "Library", 0x4020, 0, GetLayerLibraryKeysAutoInit, 0, 0},
    {29, 0, 256, 0, "File", 0x4020, 0, nullptr, 0, 0},
    {30, 0, 65535, 0, "In frame", 0x4001, 0, GetLayerInFrameKeysAutoInit, 0, 0},
    {31, 0, 65535, 0, "Out frame", 0x4001, 0, GetLayerInFrameKeysAutoInit, 0, 0},
    {16, 0, 255, 0, "Play Mode", 0x4020, 0, nullptr, 0, 0},
    {1, 0, 255, 0, "Play Speed", 0x4000, 0, nullptr, 0, 0},
    {3, -6400, 6400, 0, "X <> rotate", 0x9, 0, GetLayerRotateKeysAutoInit, 0, 0},
    {4, -6400, 6400, 0, "Y <> rotate", 0x9, 0, GetLayerRotateKeysAutoInit, 0, 0},
    {2, -6400, 6400, 0, "Z<> rotate", 0x9, 0, GetLayerRotateKeysAutoInit, 0, 0},
    {5, 0, 65535, 0, "Scale", 0x801, 0, GetLayerScaleKeysAutoInit, 0, 0},
    {14, -300, 300, 0, "X Position", 0x9, 0, nullptr, 0, 0},
    {15, -300, 300, 0, "Y Position", 0x9, 0, nullptr, 0, 0},
    {32, 0, 255, 0, "Aspect ratio", 0x4000, 0, nullptr, 0, 0},
    {33, 0, 255, 0, "Movement Smooth", 0x4000, 0, nullptr, 0, 0},
    {7, 0, 256, 0, "Intensity", 0xB000, 0, GetLayerFadeKeysAutoInit, 0, 0},
    {8, 0, 255, 0, "Red", 0x700, 0, GetLayerFadeKeysAutoInit, 0, 0},
    {9, 0, 255, 0, "Green", 0x700, 0, GetLayerFadeKeysAutoInit, 0, 0},
    {10, 0, 255, 0, "Blue", 0x700, 0, GetLayerFadeKeysAutoInit, 0, 0},
    {34, 0, 256, 0, "Strobe", 0x4100, 0, nullptr, 0, 0},
    {38, 0, 256, 0, "Trails", 0x4100, 0, nullptr, 0, 0},
    {11, 0, 255, 0, "Color FX", 0x10100, 0, nullptr, 0, 0},
    {13, 0, 255, 0, "Visual FX", 0x14120, 0, nullptr, 0, 0},
    {35, 0, 255, 0, "visfx Param 1", 0x4120, 0, GetLayerFadeKeysAutoInit, 0, 0},
    {36, 0, 255, 0, "visfx Param 2", 0x4120, 0, GetLayerFadeKeysAutoInit, 0, 0},
    {19, -127, 128, 0, "Key x1", 0x4100, 0, GetLayer8BitKeystoneKeysAutoInit, 0, 0},
    {20, -127, 128, 0, "Key y1", 0x4100, 0, GetLayer8BitKeystoneKeysAutoInit, 0, 0},
    {21, -127, 128, 0, "Key x2", 0x4100, 0, GetLayer8BitKeystoneKeysAutoInit, 0, 0},
    {22, -127, 128, 0, "Key y2", 0x4100, 0, GetLayer8BitKeystoneKeysAutoInit, 0, 0},
    {23, -127, 128, 0, "Key x3", 0x4100, 0, GetLayer8BitKeystoneKeysAutoInit, 0, 0},
    {24, -127, 128, 0, "Key y3", 0x4100, 0, GetLayer8BitKeystoneKeysAutoInit, 0, 0},
    {25, -127, 128, 0, "Key x4", 0x4100, 0, GetLayer8BitKeystoneKeysAutoInit, 0, 0},
    {26, -127, 128, 0, "Key y4", 0x4100, 0, GetLayer8BitKeystoneKeysAutoInit, 0, 0},
};

// A layout of its own, so volume can be patched at an address apart from the main layer channels.
CD volumeDefs[] = {{40, 0, 255, 0, "Vol", 0x4020, 0, nullptr, 0, 0}};

// P8 and P16 differ in the maximum, 255 against 65535, and in flag 0x1, which P16 sets for a
// channel of two slots. The two must agree, or the stated range would not fit the width read.
#define P8(p, label, keys) {p, 0, 255, 0, label, 0, 0, keys, 0, 0}
#define P16(p, label, keys) {p, 0, 65535, 0, label, 0x1, 0, keys, 0, 0}
// Label and parameter run in step: the label number is the parameter less 41, from 44 as "param 3"
// to 61 as "param 20". Eight single slots and ten double ones make 8 + 20 = 28 slots.
CD visFXDefs[] = {
    P8(44, "param 3", GetLayerFX8bitKeysAutoInit),    P8(45, "param 4", GetLayerFX8bitKeysAutoInit),
    P8(46, "param 5", GetLayerFX8bitKeysAutoInit),    P8(47, "param 6", GetLayerFX8bitKeysAutoInit),
    P8(48, "param 7", GetLayerFX8bitKeysAutoInit),    P8(49, "param 8", GetLayerFX8bitKeysAutoInit),
    P8(50, "param 9", GetLayerFX8bitKeysAutoInit),    P8(51, "param 10", GetLayerFX8bitKeysAutoInit),
    P16(52, "param 11", GetLayerFX16bitKeysAutoInit), P16(53, "param 12", GetLayerFX16bitKeysAutoInit),
    P16(54, "param 13", GetLayerFX16bitKeysAutoInit), P16(55, "param 14", GetLayerFX16bitKeysAutoInit),
    P16(56, "param 15", GetLayerFX16bitKeysAutoInit), P16(57, "param 16", GetLayerFX16bitKeysAutoInit),
    P16(58, "param 17", GetLayerFX16bitKeysAutoInit), P16(59, "param 18", GetLayerFX16bitKeysAutoInit),
    P16(60, "param 19", GetLayerFX16bitKeysAutoInit), P16(61, "param 20", GetLayerFX16bitKeysAutoInit),
};
// Here the label number is the parameter less 58, from 62 as "param 4" to 78 as "param 20". Seven
// single slots and ten double ones make 7 + 20 = 27 slots.
CD colFXDefs[] = {
    P8(62, "param 4", GetLayerFX8bitKeysAutoInit),    P8(63, "param 5", GetLayerFX8bitKeysAutoInit),
    P8(64, "param 6", GetLayerFX8bitKeysAutoInit),    P8(65, "param 7", GetLayerFX8bitKeysAutoInit),
    P8(66, "param 8", GetLayerFX8bitKeysAutoInit),    P8(67, "param 9", GetLayerFX8bitKeysAutoInit),
    P8(68, "param 10", GetLayerFX8bitKeysAutoInit),   P16(69, "param 11", GetLayerFX16bitKeysAutoInit),
    P16(70, "param 12", GetLayerFX16bitKeysAutoInit), P16(71, "param 13", GetLayerFX16bitKeysAutoInit),
    P16(72, "param 14", GetLayerFX16bitKeysAutoInit), P16(73, "param 15", GetLayerFX16bitKeysAutoInit),
    P16(74, "param 16", GetLayerFX16bitKeysAutoInit), P16(75, "param 17", GetLayerFX16bitKeysAutoInit),
    P16(76, "param 18", GetLayerFX16bitKeysAutoInit), P16(77, "param 19", GetLayerFX16bitKeysAutoInit),
    P16(78, "param 20", GetLayerFX16bitKeysAutoInit),
};
#undef P8
#undef P16
// Same parameter, range and flags as the Intensity row of layerDefs, so a layer driven through
// both layouts has parameter 7 written by each of them in turn.
CD intensityDefs[] = {{7, 0, 256, 0, "Int", 0xB000, 0, nullptr, 0, 0}};
// Two single slots that set parameters 80 and 81, apart from the 16-bit frame channels 30 and 31
// of the main layout.
CD extendedFrameDefs[] = {{80, 0, 255, 0, "Inframe -extend", 0, 0, GetExtendedFrameKeysAutoInit, 0, 0},
                          {81, 0, 255, 0, "Outframe -extend", 0, 0, GetExtendedFrameKeysAutoInit, 0, 0}};

// The channel arrays behind these descriptors are not const, since the decoder stores the latest
// value in each row. The last member is the path from which the registry makes key texts such as
// "orvv4/layer/1"; where it is null, no key texts are made.
const DMXINPUT_DEFS kLayerPersonality{50, "Orvane v4--Layer ", layerDefs, std::size(layerDefs), "orvv4/layer"};
const DMXINPUT_DEFS kVolumePersonality{55, "Orvane v4--Layer  vol", volumeDefs, std::size(volumeDefs),
                                       "orvv4/layer/volume"};
const DMXINPUT_DEFS kVisFXPersonality{56, "Orvane 4 - extended vis fx params ", visFXDefs, std::size(visFXDefs),
                                      "orvv4/layer/visfx"};
const DMXINPUT_DEFS kColFXPersonality{56, "Orvane 4 - extended col fx params ", colFXDefs, std::size(colFXDefs),
                                      "orvv4/layer/colfx"};
const DMXINPUT_DEFS kIntensityPersonality{56, "Orvane 5 - layer intensity ", intensityDefs, std::size(intensityDefs),
                                          nullptr};
const DMXINPUT_DEFS kExtendedFramePersonality{61, "Orvane 5 - extended inout frame ", extendedFrameDefs,
                                              std::size(extendedFrameDefs), nullptr};

}  // namespace

// The cases are the keys used in RegisterOrvaneIIIDMXInput, so a new personality needs an entry in
// both places. An unknown key gives null.
const DMXINPUT_DEFS* GetLayerPersonality(uint32_t key) {
    switch (key) {
    case 50: return &kLayerPersonality;
    case 55: return &kVolumePersonality;
    case 56: return &kVisFXPersonality;
    case 57: return &kColFXPersonality;
    case 60: return &kIntensityPersonality;
    case 61: return &kExtendedFramePersonality;
    default: return nullptr;
    }
}

// Decodes one layer's slots from a DMX frame by walking the channel table in order. The registry
// calls it through DMXInputDeviceDoInputData, with offset as the zero-based position of the first
// slot in data, which must hold 512 bytes. The result is 0 whether or not values were applied, so
// it does not tell success from refusal.
uint8_t OrvaneIIIDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t layer, int16_t offset, const uint8_t* data) {
    if (!defs || !data || layer < 0 || layer >= GetNumOrv3Layers() || offset < 0) return 0;
    int position = offset;
    for (uint32_t i = 0; i < defs->count; ++i) {
        // The table is shared by all layers, hence the non-const reference: currentValue ends up
        // with the value of whichever layer was decoded last.
        ONEDMXINPUT_CHANNEL_DEF& d = defs->defs[i];
        bool wide = d.flags & kDMXChannel16Bit;
        int width = wide ? 2 : 1;
        // A layout that runs past the end of the 512-slot frame stops at the last whole channel.
        if (position + width > 512) break;
        // A 16-bit channel comes high slot first: 1 followed by 2 gives 1 * 256 + 2 = 258.
        int32_t value = wide ? data[position] * 256 + data[position + 1] : data[position];
        // Advances before the test for parameter 0, so a row without a parameter still uses up its
        // slots and the rows after it stay aligned.
        position += width;
        if (d.parameter == 0) continue;
        // The source range is that of one slot, 0 to 255, and the row's own minimum and maximum
        // are the target. Without the flag the raw value goes through, so the table's limits are
        // not applied here.
        if (d.flags & kDMXChannelRescale) value = iRescale(value, 0, 255, d.minimum, d.maximum);
        // Relaxed order is enough because the number stands alone: nothing else is published along
        // with it.
        d.currentValue.store(value, std::memory_order_relaxed);
        if (!(d.flags & kDMXChannelNoSlot)) SetOrvIIIParamFromDMXInput(layer, d.parameter, wide, value);
    }
    return 0;
}

// Writes two named key lists into a web page as inline script: the layer parameters first, then
// the mix parameters. The arrays built here hold just pointers to the tables' texts, so nothing is
// copied until the writer runs.
int32_t ProcessDMXInputMetaCommand(const char*, std::FILE* file) {
    unsigned long count = 0;
    // The layer parameters a desk can drive are those of the MIDI input modifiers.
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMidiModifierParameterChannelKeysAutoInit(0, &count);
    std::vector<const char*> keys;
    for (unsigned long i = 0; i < count; ++i) keys.push_back(rows[i].keyText);
    ControlWeb().WriteInlineJavascriptPreferenceKeys(file, "TestLayerParameterKeys", keys.data(),
                                                     static_cast<int32_t>(keys.size()));
    // The vector is reused, so without this the layer keys would turn up again at the head of the
    // mix list.
    keys.clear();
    rows = GetMixParameterChannelKeysAutoInit(0, &count);
    for (unsigned long i = 0; i < count; ++i) keys.push_back(rows[i].keyText);
    ControlWeb().WriteInlineJavascriptPreferenceKeys(file, "TestMixParameterKeys", keys.data(),
                                                     static_cast<int32_t>(keys.size()));
    return 0;
}

void RegisterOrvaneIIIDMXInput() {
    // Once per run, whichever start-up path (the layer panel or the DMX input panel) asks first.
    for (const auto& e : GetDMXInputRegistry())
        if (e.key == 50 && e.callback == OrvaneIIIDMXInputCommand) return;
    // A pointer to the layer count, not its value: the registry reads through it on each use, so
    // it must stay valid for the whole run and a changed count is seen without registering again.
    const int16_t* layers = GetpOrv3Layers();
    // The first argument is the personality key, the second the owning device type, which is 60
    // for layers throughout. The key 60 used further down is a separate number that merely has the
    // same value. The order of these calls is the order of the input menu.
    RegisterDMXInput(50, 60, layers, OrvaneIIIDMXInputCommand, &kLayerPersonality, 1, 0);
    RegisterDMXInput(55, 60, layers, OrvaneIIIDMXInputCommand, &kVolumePersonality, 1, 0);
    RegisterDMXInput(56, 60, layers, OrvaneIIIDMXInputCommand, &kVisFXPersonality, 1, 0);
    RegisterDMXInput(57, 60, layers, OrvaneIIIDMXInputCommand, &kColFXPersonality, 1, 0);
    RegisterDMXInput(60, 60, layers, OrvaneIIIDMXInputCommand, &kIntensityPersonality, 1, 0);
    RegisterDMXInput(61, 60, layers, OrvaneIIIDMXInputCommand, &kExtendedFramePersonality, 1, 0);
    // Stands behind the same guard as the layer entries, so the mix input and the web command are
    // also added once. Being registered last, the mix follows the layer personalities in the
    // menus.
    ControlMix().RegisterMixDMXInput();
    ControlWeb().AddWebMetaCommand("$TZDI", ProcessDMXInputMetaCommand, 0);
}

}  // namespace orv
