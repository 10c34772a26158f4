// Screen gamma presets: 20 named colour transfer tables shared by all outputs, recalled onto an
// output's display (its CRTC gamma ramp under X; headless only the output's current preset
// changes). Built-in presets are 3180-byte big-endian files "gAMa_<2000 + n>.bin" in the
// resources folder's "gamma" folder; saved presets are 7488-byte records 'gAMa' 2000 + n of the
// settings file, which replace the built-in ones. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

constexpr int kScreenGammaPresets = 20;
constexpr size_t kScreenGammaRecordSize = 7488;
constexpr size_t kScreenGammaResourceSize = 3180;
constexpr short kScreenGammaMenuID = 2336;

struct SCREEN_GAMMA_TABLE {
    char name[64] = {};
    float red[256] = {};
    float green[256] = {};
    float blue[256] = {};
    uint32_t sampleCount = 0;
    uint8_t hasData = 0;
};

// The stored form: 7488 bytes, little-endian.
std::vector<uint8_t> PutScreenGammaRecord(const SCREEN_GAMMA_TABLE& table);
bool GetScreenGammaRecord(const uint8_t* bytes, size_t size, SCREEN_GAMMA_TABLE* table);
// The built-in form: 3180 bytes, big-endian; false (table untouched) for any other size.
bool GetScreenGammaResource(const uint8_t* bytes, size_t size, SCREEN_GAMMA_TABLE* table);

// 1 loads the presets, 2 and 5 save them; others do nothing.
void ScreenGammaPresetsMessages(int16_t message);
// Operation 3 recalls `preset` onto the output's display; presets outside 0..19 are ignored.
void UpdateScreenGammaTable(int16_t operation, int16_t output, int16_t preset);
// The preset last recalled onto the output's display in this run; -1 before any recall.
int16_t GetAppliedGammaPreset(int16_t output);
SCREEN_GAMMA_TABLE* GetScreenGammaPresetIndex(int16_t preset);
int16_t GetCurrentGammaPreset(int16_t output);
uint8_t GetSetPresetGammaAtStartup(int16_t output);

struct GAMMA_MENU_ITEM {
    std::string text;  // "(-" for the separator
    int32_t reference = 0;
    bool checked = false;
};
std::vector<GAMMA_MENU_ITEM> BuildGammaPresetMenu(int16_t output);
void DoGammaPresetMenuChoice(int16_t output, int32_t reference);
// Pops the menu up at a global point and acts on the choice.
void DoGammaPresetMenu(int16_t output, short left, short top);

// Presets back to zero and no recall made (tests).
void ResetScreenGammaPresets();

}  // namespace orv
