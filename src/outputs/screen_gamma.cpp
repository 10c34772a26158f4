/*
 * Holds the screen gamma presets, converts them between memory and two byte layouts, and recalls
 * them onto displays. Message 1 fills the table from built-in files and then from saved settings;
 * messages 2 and 5 write the whole table back, so loading has to come first or the saved presets
 * are replaced by unloaded ones. The pop-up menu is built as items with reference numbers, and the
 * chosen reference leads to UpdateScreenGammaTable, which sets the display's ramp and notes the
 * preset on the output.
 */
#include "outputs/screen_gamma.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/folders.h"
#include "devices/framework/settings.h"
#include "outputs/stages.h"
#include "platform/display/gamma_ramp.h"
#include "platform/toolbox/toolbox.h"

namespace orv {

namespace {

std::array<SCREEN_GAMMA_TABLE, kScreenGammaPresets> screenGammaPresets;
// Last preset recalled per output; -1 means none since the start or the last reset. It is kept
// apart from the stage's currentGammaPreset.
std::array<int16_t, 4> gAppliedPreset = {-1, -1, -1, -1};

// Byte offsets in the saved record. The name takes 64 bytes and each curve 256 floats of 4 bytes,
// so green starts at 64 + 1024 = 1088. The built-in form shares the name and curve offsets.
constexpr size_t kRed = 64, kGreen = 1088, kBlue = 2112, kSampleCount = 3136, kHasData = 3176;

// Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer cast
// would.
float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
uint32_t BitsFromFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// The last byte is forced to zero because the name is later printed as a C string; a name filling
// all 64 bytes loses its last character.
void CopyName(char (&to)[64], const uint8_t* from) {
    std::memcpy(to, from, 64);
    to[63] = 0;
}

// Preset 0 reads gAMa_2000.bin. A file that cannot be opened gives an empty vector, which the size
// check in GetScreenGammaResource then turns down.
std::vector<uint8_t> ReadBuiltIn(int preset) {
    char name[32];
    std::snprintf(name, sizeof name, "gAMa_%d.bin", 2000 + preset);
    const std::filesystem::path path = std::filesystem::path(ResourcesFolder()) / "gamma" / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<uint8_t> bytes;
    char c;
    // Anything bigger than the built-in form is not one: stop reading just past it.
    while (bytes.size() <= kScreenGammaResourceSize && in.get(c)) bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

}  // namespace

// Numbers are written little-endian. The buffer starts zeroed, so the bytes between the sample
// count and the hasData flag are saved as zeros.
std::vector<uint8_t> PutScreenGammaRecord(const SCREEN_GAMMA_TABLE& t) {
    std::vector<uint8_t> out(kScreenGammaRecordSize, 0);
    std::memcpy(out.data(), t.name, 64);
    for (int k = 0; k < 256; ++k) {
        PutLE32(&out[kRed + 4 * k], BitsFromFloat(t.red[k]));
        PutLE32(&out[kGreen + 4 * k], BitsFromFloat(t.green[k]));
        PutLE32(&out[kBlue + 4 * k], BitsFromFloat(t.blue[k]));
    }
    PutLE32(&out[kSampleCount], t.sampleCount);
    out[kHasData] = t.hasData;
    return out;
}

// The size must match exactly, and it is checked before anything is written, so a refused record
// leaves the table as it was.
bool GetScreenGammaRecord(const uint8_t* bytes, size_t size, SCREEN_GAMMA_TABLE* t) {
    if (!bytes || !t || size != kScreenGammaRecordSize) return false;
    CopyName(t->name, bytes);
    for (int k = 0; k < 256; ++k) {
        t->red[k] = FloatFromBits(GetLE32(&bytes[kRed + 4 * k]));
        t->green[k] = FloatFromBits(GetLE32(&bytes[kGreen + 4 * k]));
        t->blue[k] = FloatFromBits(GetLE32(&bytes[kBlue + 4 * k]));
    }
    t->sampleCount = GetLE32(&bytes[kSampleCount]);
    t->hasData = bytes[kHasData];
    return true;
}

// Same curve offsets as the saved record, but big-endian.
bool GetScreenGammaResource(const uint8_t* bytes, size_t size, SCREEN_GAMMA_TABLE* t) {
    if (!bytes || !t || size != kScreenGammaResourceSize) return false;
    for (int k = 0; k < 256; ++k) {
        t->red[k] = FloatFromBits(GetBE32(&bytes[kRed + 4 * k]));
        t->green[k] = FloatFromBits(GetBE32(&bytes[kGreen + 4 * k]));
        t->blue[k] = FloatFromBits(GetBE32(&bytes[kBlue + 4 * k]));
    }
    // These two values are not read from the bytes: a built-in table counts as filled, with 256
    // samples.
    t->hasData = 1;
    CopyName(t->name, bytes);
    t->sampleCount = 256;
    return true;
}

void ScreenGammaPresetsMessages(int16_t message) {
    switch (message) {
        case 1:
            for (int i = 0; i < kScreenGammaPresets; ++i) {
                SCREEN_GAMMA_TABLE& t = screenGammaPresets[static_cast<size_t>(i)];
                const std::vector<uint8_t> builtIn = ReadBuiltIn(i);
                bool took = GetScreenGammaResource(builtIn.data(), builtIn.size(), &t);
                SettingsBlock saved = LoadSettingsResourceEndian(SettingsType("gAMa"), static_cast<short>(2000 + i), 0);
                // The saved record is read second so that it replaces the built-in curves; if it
                // is absent or the wrong size, the built-in ones stay.
                if (saved && GetScreenGammaRecord(saved->data(), saved->size(), &t)) took = true;
                // With neither source the curves become a straight line from 0 to 1, for example
                // 51 / 255 = 0.2 at entry 51. hasData is not set here, so a preset that was empty
                // still shows as empty in the menu.
                if (!took)
                    for (int k = 0; k < 256; ++k) t.red[k] = t.green[k] = t.blue[k] = static_cast<float>(k) / 255.0f;
            }
            return;
        case 2:
        case 5:
            for (int i = 0; i < kScreenGammaPresets; ++i) {
                // The block is handed over by move, so a fresh one is made for each preset.
                auto block = std::make_unique<std::vector<uint8_t>>(PutScreenGammaRecord(screenGammaPresets[static_cast<size_t>(i)]));
                UpdateSettingsResource(std::move(block), SettingsType("gAMa"), static_cast<short>(2000 + i));
            }
            return;
        default:
            return;
    }
}

// Only operation 3, recall, does anything.
void UpdateScreenGammaTable(int16_t operation, int16_t output, int16_t preset) {
    if (operation != 3) return;
    ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    const SCREEN_GAMMA_TABLE* t = GetScreenGammaPresetIndex(preset);
    // A preset number from a damaged settings file names no preset: nothing is recalled.
    if (!stage || !t) return;
    const uint32_t display = stage->displayID.load();
    // Display ids count from 1 with 0 for none, while the ramp call gets the id less one. Without
    // a display the choice is still recorded below.
    if (display != 0) platform::SetDisplayGammaRamp(static_cast<int>(display) - 1, t->red, t->green, t->blue, 256);
    stage->currentGammaPreset = preset;
    if (output >= 0 && output < static_cast<int16_t>(gAppliedPreset.size())) gAppliedPreset[static_cast<size_t>(output)] = preset;
}

int16_t GetAppliedGammaPreset(int16_t output) {
    if (output < 0 || output >= static_cast<int16_t>(gAppliedPreset.size())) return -1;
    return gAppliedPreset[static_cast<size_t>(output)];
}

SCREEN_GAMMA_TABLE* GetScreenGammaPresetIndex(int16_t preset) {
    if (preset < 0 || preset >= kScreenGammaPresets) return nullptr;
    return &screenGammaPresets[static_cast<size_t>(preset)];
}

// An unknown output answers 0, which is also a valid preset number; GetAppliedGammaPreset answers
// -1 instead.
int16_t GetCurrentGammaPreset(int16_t output) {
    const ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    return s ? s->currentGammaPreset : 0;
}

uint8_t GetSetPresetGammaAtStartup(int16_t output) {
    const ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    return s && s->setPresetAtStartup ? 1 : 0;
}

// The upper 16 bits of a reference tell the action and the lower 16 the preset: the fourth preset
// reads "Recall Preset 4" and carries 0x80003. An unknown output gives an empty list.
std::vector<GAMMA_MENU_ITEM> BuildGammaPresetMenu(int16_t output) {
    std::vector<GAMMA_MENU_ITEM> items;
    if (!GetOrvaneIIIStage(output)) return items;
    items.push_back({"Set Preset At Startup", 0x70000, GetSetPresetGammaAtStartup(output) != 0});
    items.push_back({"(-", 0, false});
    const int16_t current = GetCurrentGammaPreset(output);
    for (int i = 0; i < kScreenGammaPresets; ++i) {
        const SCREEN_GAMMA_TABLE& t = screenGammaPresets[static_cast<size_t>(i)];
        char text[128];
        std::snprintf(text, sizeof text, "Recall Preset %d %s", i + 1, t.hasData ? t.name : " -- Empty ");
        items.push_back({text, 0x80000 + i, i == current});
    }
    return items;
}

// Undoes the packing: 0x80003 shifted right by 16 is 8, a recall, and its low half is preset 3.
// The separator's reference 0 falls to the default and changes nothing.
void DoGammaPresetMenuChoice(int16_t output, int32_t reference) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (!s) return;
    switch (reference >> 16) {
        case 0x7: s->setPresetAtStartup ^= 1; break;
        case 0x8: UpdateScreenGammaTable(3, output, static_cast<int16_t>(reference & 0xFFFF)); break;
        default: break;
    }
}

void DoGammaPresetMenu(int16_t output, short left, short top) {
    const std::vector<GAMMA_MENU_ITEM> items = BuildGammaPresetMenu(output);
    if (items.empty()) return;
    std::vector<platform::PopUpListItem> list;
    // The list keeps the order and length of items, separator included, so the chosen position
    // indexes items directly.
    for (const GAMMA_MENU_ITEM& item : items) list.push_back({item.text, item.text != "(-", item.checked});
    const int chosen = platform::TrackPopUpList(kScreenGammaMenuID, list, left, top);
    // A negative answer means no choice, and nothing changes.
    if (chosen >= 0) DoGammaPresetMenuChoice(output, items[static_cast<size_t>(chosen)].reference);
}

// Clears only this module's tables; ramps already set on displays and the stages' own preset
// numbers stay.
void ResetScreenGammaPresets() {
    for (auto& t : screenGammaPresets) t = SCREEN_GAMMA_TABLE{};
    gAppliedPreset.fill(-1);
}

}  // namespace orv
