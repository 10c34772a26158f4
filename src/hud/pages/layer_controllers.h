// The controllers of a layer's panel on the Layers tab: value boxes that open the parameter
// editor, the intensity fader thumb, colour knobs, the mix routing buttons, the layer number and
// the value bars laid over the layer's preview. Each controller is a row of one of three static
// tables; one call draws a row for a layer at a panel origin and registers its click boxes.
// Render task only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orv {

struct ONEGLOUTPUT;

// Controller kinds.
enum : int32_t {
    kCtlFaderThumb = 1,
    kCtlKnob = 2,
    kCtlLabelValue = 4,
    kCtlValueBar = 5,
    kCtlMixButton = 7,
    kCtlLayerNumber = 8,
    kCtlSyncID = 9,
    kCtlPlayPosition = 10,
    kCtlVolume = 12,
    kCtlExtendedSwitch = 100,
};

// Row flags.
constexpr uint32_t kCtlArrow = 0x10;          // value boxes get the pull-down arrow
constexpr uint32_t kCtlHoverUnchanged = 0x20;  // an unchanged value bar lights under the pointer
constexpr uint32_t kCtlHideLabel = 0x100;      // kind 4: the label's room stays, the label is not drawn
constexpr uint32_t kCtlParamLabel = 0x2000;    // the label is the parameter's
constexpr uint32_t kCtlKnobLabel = 0x4000;     // a knob shows its label

// Click ids the controllers register.
constexpr int32_t kClickIDEditParameter = 80, kClickIDLayerOptions = 89, kClickIDExtendedView = 65537;

struct LAYER_CONTROLLER_ROW {
    const char* label = nullptr;
    int32_t parameter = 0;  // kind 7: the mix number
    int32_t kind = 0;
    uint32_t flags = 0;
    int32_t zero = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;  // relative to the panel origin, y up
    int16_t image1 = 0, image2 = 0;  // kind 1: the thumb; kind 7: off and on
    uint32_t colours[4] = {};
    uint32_t zero2 = 0;
};

const std::array<LAYER_CONTROLLER_ROW, 20>& GetPosSwitchedDisplayParameters();
const std::array<LAYER_CONTROLLER_ROW, 18>& GetNonSwitchedParameters();
const std::array<LAYER_CONTROLLER_ROW, 13>& GetVideoOverlayParameters();

// Draws one row for one layer; the panel origin in the window's local coordinates (y up). Click
// boxes carry (layer, parameter) unless the kind says otherwise.
void PlaybackDisplayDrawController(ONEGLOUTPUT* output, const LAYER_CONTROLLER_ROW* row, int32_t layer, int16_t x,
                                   int16_t y);

// Whether a layer's panel shows its extra-parameter list (shared by every output, not saved).
bool GetLayerExtendedHUDVisibility(int32_t layer);
void ToggleLayerExtendedHUDVisibility(int32_t layer);

// The volume caption of a layer whose movie has `tracks` sound tracks: "Vol: " without any,
// "Vol ( n tr):" with the count in two characters, a leading zero shown as a space.
void VolumeCaption(int32_t tracks, char* text, size_t size);

}  // namespace orv
