// The programmable colour FX designer: the "FX Edit" tab of the Libraries HUD window. The top row
// chooses the design, its name, the "Mapping" switch and the source layer; a scrolling area holds
// the design-wide parameters and the ten sub-shader slots (kind pull-down, then the kind's
// parameter rows, or the tone-curve controller for "RGB curves"); beside it the source layer is
// shown plain and through the design. The page draws on the render task; its clicks reach
// HUDClickProgrammableFXEdit on the main thread through the window's click function, and what
// they change in a design is colourfx/designer.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

// Click ids of the page.
enum : int32_t {
    kClickDesignerCurveTab = 261,
    kClickDesignerCurveMode = 262,
    kClickDesignerScroller = 29716,
    kClickDesignerFirstSlider = 29717,
    kClickDesignerLastSlider = 29817,
    kClickDesignerColour = 29859,
    kClickDesignerDesignMenu = 29860,
    kClickDesignerSourceMenu = 29861,
    kClickDesignerMapping = 29862,
    kClickDesignerNumber = 0x30000,
    kClickDesignerKind = 0x30001,
    kClickDesignerMap = 0x30002,
    kClickDesignerChannelSwap = 0x30003,
    kClickDesignerCurvePoint = 0x30004,
    kClickDesignerMenu = 0x30005,
    kClickDesignerSwitch = 0x30006,
    kClickDesignerName = 0x30007,
};

// The page (the window's tab strip and frame are the window's own).
void HUDEditProgrammableColourFX(ONEGLOUTPUT* output);
void HUDClickProgrammableFXEdit(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID,
                                long value1, long value2, CGRect* box);
// Opens the Libraries window on the output (when it is not shown) at the "FX Edit" tab.
void ShowProgrammableFXEditPage(int16_t output);

// Sub-panels of the scrolling area: draw downwards from rect->y and set rect->height to the height used.
void DrawFXGlobalOptionsPanel(ONEGLOUTPUT* output, CGRect* rect, int32_t, int32_t);
void DrawFXSubShaderOptionsPanel(ONEGLOUTPUT* output, CGRect* rect, int32_t, int32_t);
// One parameter row at x, *y; lowers *y by the row's height.
void DrawParameterEdit(int16_t output, int32_t design, int32_t paramRef, float x, float* y);
// The tone-curve controller of the design, its area's top left at (x, y).
void DrawCurvesController(int16_t output, int32_t design, float x, float y);
// A horizontal slider bound to *value (flags bit 0: the two arrow buttons at its left end).
void DrawTripleThumbHorizontalSlider(uint32_t flags, float x, float y, float w, float h, int32_t min, int32_t max,
                                     int32_t page, int32_t* value, int16_t outputIndex, int32_t clickId,
                                     int32_t value1, int32_t value2);
// The name editor over a 100 x 20 field at a global point.
bool EditFXDesignNameFromGLGui(int32_t design, short left, short top);

// The designer's scroll position on an output (pixels), and its range as last drawn.
int32_t& DesignerScrollPosition(int16_t output);
int32_t GetDesignerScrollMaximum(int16_t output);
// The total height of the scrolling area's two sub-panels, as last drawn.
int32_t GetDesignerContentHeight(int16_t output);

// What the page drew in its last frame on an output, control by control (window coordinates,
// before the scrolling area's clip): the text shown, its box and its click id and values.
struct DESIGNER_CONTROL {
    std::string text;
    CGRect box{};
    int32_t clickID = 0, value1 = 0, value2 = 0;
    uint32_t fill = 0;
};
const std::vector<DESIGNER_CONTROL>& GetDesignerDrawnControls(int16_t output);

}  // namespace orv
