// Layer options: how incoming control values reach a layer rather than what it shows. A DMX
// smoothing time for its intensity, a switch set and override time for smoothing its visual
// parameters, and an override of its play-speed range. The parameter input and the play-speed
// timing read them every frame; the layer's pop-up menu in the HUD changes them (with three ways
// to reset the layer); they are stored in the settings file (20) with the mix settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

constexpr short kLayerOptionsMenuID = 2400;

// Movement smoothing enables.
constexpr int32_t kSmoothKeystone = 1;
constexpr int32_t kSmoothAspect = 2;

// Getters (seconds for the smoothness times); 0 for a layer outside 0..31.
float GetLayerIntensitySmoothness(int32_t layer);
float GetLayerMovementOverideSmoothness(int32_t layer);
int32_t GetLayerMovementSmoothnessEnables(int32_t layer);
int32_t GetLayerPlaySpeedOveride(int32_t layer);

// One item of the layer's options menu: its text (a text starting "(" is a disabled heading),
// its reference value and whether it shows a check mark.
struct LAYER_OPTIONS_MENU_ITEM {
    std::string text;
    int32_t reference = 0;
    bool checked = false;
};
// The menu as it is shown for a layer now.
std::vector<LAYER_OPTIONS_MENU_ITEM> BuildLayerOptionsMenu(int32_t layer);
// Acts on the reference value of a chosen item (0: nothing).
void DoLayerOptionsMenuChoice(int32_t layer, int32_t reference);
// Pops the menu up with its top-left corner at a global point and acts on the choice.
void EditHUDLayerOptionsMenu(int32_t layer, short left, short top);

// The settings of layers 0 .. count - 1 (the current layer count, which both answer). A key
// missing from the file leaves that option as it was.
int16_t LoadLayerOptionSettings();
int16_t SaveLayerOptionSettings();

// All options back to 0 (tests building their world anew).
void ResetLayerOptions();

}  // namespace orv
