/*
 * Keeps four options for each of up to 32 layers in atomics shared between threads, and moves them
 * between the pop-up menu, the settings file and the per-layer getters. Building the menu turns
 * the stored values into checked rows with reference numbers; the chosen reference goes to
 * DoLayerOptionsMenuChoice, which changes one option or resets the layer. Smoothing times are
 * stored and saved in hundredths and become seconds only in the getters. Loading and saving go by
 * the current layer count, so that count has to be in place first.
 */
#include "colourfx/options.h"

#include <array>
#include <atomic>

#include "core/prefs.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/play_modes.h"
#include "platform/toolbox/toolbox.h"

namespace orv {

namespace {

constexpr int kLayerCapacity = 32;

// Each option is one 32-bit value: the menu and the settings write them on the main thread,
// the DMX input and the render task read them.
struct ONE_LAYER_OPTIONS {
    std::atomic<float> intensitySmoothness{0};     // hundredths of a second: 0, 10, 30, 60
    std::atomic<float> movementSmoothness{0};      // hundredths of a second: 0, 5, 20, 40
    std::atomic<int32_t> movementSmoothFlags{0};   // kSmoothKeystone | kSmoothAspect
    std::atomic<int32_t> playSpeedOveride{0};      // a play-speed override row's value, 0..500
};

std::array<ONE_LAYER_OPTIONS, kLayerCapacity> LayerOptions;

// Answers null outside 0..31; callers turn that into 0, an empty menu or no action.
ONE_LAYER_OPTIONS* Options(int32_t layer) {
    return layer >= 0 && layer < kLayerCapacity ? &LayerOptions[static_cast<size_t>(layer)] : nullptr;
}

// Menu references index these steps, so their order has to follow the rows 1000..1003 and
// 2000..2003, and their values the comparisons in BuildLayerOptionsMenu, or the check mark goes
// missing or lands on the wrong row.
constexpr float kIntensitySteps[4] = {0, 10, 30, 60};
constexpr float kMovementSteps[4] = {0, 5, 20, 40};

int16_t LayerCount() {
    const int16_t n = GetNumOrv3Layers();
    return n < 0 ? 0 : n > kLayerCapacity ? kLayerCapacity : n;
}

}  // namespace

float GetLayerIntensitySmoothness(int32_t layer) {
    const ONE_LAYER_OPTIONS* o = Options(layer);
    return o ? o->intensitySmoothness.load() * 0.01f : 0.0f;
}

float GetLayerMovementOverideSmoothness(int32_t layer) {
    const ONE_LAYER_OPTIONS* o = Options(layer);
    return o ? o->movementSmoothness.load() * 0.01f : 0.0f;
}

int32_t GetLayerMovementSmoothnessEnables(int32_t layer) {
    const ONE_LAYER_OPTIONS* o = Options(layer);
    return o ? o->movementSmoothFlags.load() : 0;
}

int32_t GetLayerPlaySpeedOveride(int32_t layer) {
    const ONE_LAYER_OPTIONS* o = Options(layer);
    return o ? o->playSpeedOveride.load() : 0;
}

std::vector<LAYER_OPTIONS_MENU_ITEM> BuildLayerOptionsMenu(int32_t layer) {
    std::vector<LAYER_OPTIONS_MENU_ITEM> items;
    const ONE_LAYER_OPTIONS* o = Options(layer);
    if (!o) return items;
    // Each option is read once, so the rows of a group are compared with the same value. The steps
    // are small whole numbers, which a float holds exactly, so == is enough; a loaded value such
    // as 15 checks no row.
    const float intensity = o->intensitySmoothness.load();
    const float movement = o->movementSmoothness.load();
    const int32_t flags = o->movementSmoothFlags.load();
    const int32_t speed = o->playSpeedOveride.load();
    items = {
        {"(  Layer Reset", 1000, false},
        {" Reset to open white", 500, false},
        {" Reset to open white fade out", 501, false},
        {" Reset to black", 502, false},
        {"(  DMX Intensity Smoothness", 1000, false},
        {" OFF", 1000, intensity == 0},
        {" LOW", 1001, intensity == 10},
        {" MEDIUM", 1002, intensity == 30},
        {" HIGH", 1003, intensity == 60},
        {"( DMX Visual Smoothness - Enable ", 0, false},
        {"xy - scale - rotate xyz", 0, true},
        {"Keystone", 1004, (flags & kSmoothKeystone) != 0},
        {"Aspect ratio", 1005, (flags & kSmoothAspect) != 0},
        {"( DMX Visual Smoothness - Overide", 0, false},
        {" OFF", 2000, movement == 0},
        {" LOW", 2001, movement == 5},
        {" MEDIUM", 2002, movement == 20},
        {" HIGH", 2003, movement == 40},
        {"( Movie playspeed ranges - Overide", 0, false},
    };
    // A null row ends the table. Codes are shifted by 3000 to keep them apart from the other
    // references: code 100 becomes 3100, and the choice takes the 3000 off again, accepting codes
    // 0 to 500.
    for (int32_t i = 0;; ++i) {
        const ONE_PLAY_SPEED_TABLE* row = GetPlayspeedOverideIndex(i);
        if (!row) break;
        items.push_back({row->name ? row->name : "", row->code + 3000, row->code == speed});
    }
    return items;
}

// The reference picks the option by its range and the value by its offset: 1002 stores
// kIntensitySteps[2], which is 30. The two switches flip their own bit in one atomic step and
// leave the other alone. A reference in no range, such as 0, changes nothing.
void DoLayerOptionsMenuChoice(int32_t layer, int32_t r) {
    ONE_LAYER_OPTIONS* o = Options(layer);
    if (!o) return;
    if (r >= 500 && r <= 502) ResetLayerParameters(r - 500, layer);
    else if (r >= 1000 && r <= 1003) o->intensitySmoothness.store(kIntensitySteps[r - 1000]);
    else if (r == 1004) o->movementSmoothFlags.fetch_xor(kSmoothKeystone);
    else if (r == 1005) o->movementSmoothFlags.fetch_xor(kSmoothAspect);
    else if (r >= 2000 && r <= 2003) o->movementSmoothness.store(kMovementSteps[r - 2000]);
    else if (r >= 3000 && r <= 3500) o->playSpeedOveride.store(r - 3000);
}

void EditHUDLayerOptionsMenu(int32_t layer, short left, short top) {
    const std::vector<LAYER_OPTIONS_MENU_ITEM> items = BuildLayerOptionsMenu(layer);
    if (items.empty()) return;
    std::vector<platform::PopUpListItem> list;
    // A text starting "(" is a line or a title that cannot be chosen.
    for (const LAYER_OPTIONS_MENU_ITEM& item : items)
        list.push_back({item.text, item.text.empty() || item.text[0] != '(', item.checked});
    const int chosen = platform::TrackPopUpList(kLayerOptionsMenuID, list, left, top);
    // The answer is a position in the list, which was filled one for one from items, so it indexes
    // items too. A negative answer leaves the layer unchanged.
    if (chosen >= 0) DoLayerOptionsMenuChoice(layer, items[static_cast<size_t>(chosen)].reference);
}

int16_t LoadLayerOptionSettings() {
    const int16_t count = LayerCount();
    for (int16_t layer = 0; layer < count; ++layer) {
        ONE_LAYER_OPTIONS& o = LayerOptions[static_cast<size_t>(layer)];
        // Shared by both float keys, but stored only after a read that succeeded, so a missing key
        // cannot pick up the value of the one before.
        float f = 0;
        if (GetFloatWithKeyIndexPreferences(kPrefsSettings, "Layer/smoothIntensity", layer, &f)) o.intensitySmoothness.store(f);
        if (GetFloatWithKeyIndexPreferences(kPrefsSettings, "Layer/smoothMovement", layer, &f)) o.movementSmoothness.store(f);
        int32_t v = 0;
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Layer/movementSmoothFlags", layer, 4, &v))
            o.movementSmoothFlags.store(v);
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Layer/playspeedoveride", layer, 4, &v))
            o.playSpeedOveride.store(v);
    }
    return count;
}

int16_t SaveLayerOptionSettings() {
    const int16_t count = LayerCount();
    for (int16_t layer = 0; layer < count; ++layer) {
        const ONE_LAYER_OPTIONS& o = LayerOptions[static_cast<size_t>(layer)];
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "Layer/smoothIntensity", layer, o.intensitySmoothness.load());
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "Layer/smoothMovement", layer, o.movementSmoothness.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Layer/movementSmoothFlags", layer, o.movementSmoothFlags.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Layer/playspeedoveride", layer, o.playSpeedOveride.load());
    }
    return count;
}

// Clears all 32 slots, whatever the current layer count is.
void ResetLayerOptions() {
    for (ONE_LAYER_OPTIONS& o : LayerOptions) {
        o.intensitySmoothness.store(0);
        o.movementSmoothness.store(0);
        o.movementSmoothFlags.store(0);
        o.playSpeedOveride.store(0);
    }
}

}  // namespace orv
