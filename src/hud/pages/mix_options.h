// The Mixes options window (HUD window 288): one mix at a time, the edited mix shared by every
// output, with a strip of the 32 mixes and a scrolling column of seven sections: the sub-mix
// (window places, locks, type, preview, placement, colour FX, blend mode), the layers composed
// into it, the type's own geometry (keystone, curved screen, model, exact map, sphere), the edge
// blending switches, the four edge blends with their tone curves, the pixel mix read from it and
// its offscreen buffer.
//
// Sections draw on the render task, downwards from their rectangle's top, and report the height
// they used; their clicks (ids 524 to 573) come through the mix windows' click function on the
// main thread, where menus, number dialogs and mouse drags run modally.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

// Click ids of the window's own controls.
enum : int32_t {
    kClickMixType = 524,
    kClickMixSelect = 525,
    kClickMixEdgeFade = 526,
    kClickMixBlendHUD = 527,
    kClickMixBGColour = 530,
    kClickKeystoneBGColour = 531,
    kClickMixWindowTop = 532,
    kClickMixTransparency = 550,
    kClickMixEdgeSize = 551,
    kClickMixBlendMode = 552,
    kClickMixBufferSize = 553,
    kClickMixOffscreen = 554,
    kClickMixBufferWidth = 555,
    kClickMixBufferHeight = 556,
    kClickKeystoneResetPoints = 557,
    kClickKeystoneResetGeometry = 558,
    kClickKeystoneRotate = 559,
    kClickMixCentreX = 561,
    kClickMixCentreY = 562,
    kClickKeystoneAspect = 564,
    kClickKeystoneScale = 565,
    kClickEdgeCurvePoint = 566,
    kClickEdgeCurvePreset = 567,
    kClickMixDMXControl = 568,
    kClickSphereInner = 571,
    kClickSphereOuter = 572,
    kClickSphereBiasPoint = 573,
    kClickMixOptionsScroll = 29714,
};

// The window: its drawing function, its row, the scroll position of an output (pixels).
void HUDEditMixOptions(ONEGLOUTPUT* output);
MULTI_HUD_SCREENS MixesOptionsWindowKind();
int32_t* MixOptionsScrollPosition(int16_t output);
// The sections' total height at the last draw on the output, and the scroll range it gave.
int32_t GetMixOptionsContentHeight();
int32_t GetMixOptionsScrollRange(int16_t output);

// The strip and the seven sections; each sets rect->height to the height it used.
void DrawMixSelect(ONEGLOUTPUT* output, CGRect* rect);
void DrawMixOptionsPanel(ONEGLOUTPUT* output, CGRect* rect, int32_t a, int32_t b);
void DrawLayerSelect(ONEGLOUTPUT* output, CGRect* rect, int32_t a, int32_t b);
void DrawMixTypeOptions(ONEGLOUTPUT* output, CGRect* rect, int32_t a, int32_t b);
void DrawBlendingOptions(ONEGLOUTPUT* output, CGRect* rect, int32_t a, int32_t b);
void DrawBlendEdgeOptions(ONEGLOUTPUT* output, CGRect* rect, int32_t a, int32_t b);
void DrawMixDotlineOptions(ONEGLOUTPUT* output, CGRect* rect, int32_t a, int32_t b);
void DrawRenderOptions(ONEGLOUTPUT* output, CGRect* rect, int32_t a, int32_t b);
void DrawGammaEdit(ONEGLOUTPUT* output, CGRect* rect, uint32_t edge);

// The window's clicks 524 to 573 (those the HUD framework does not take). Main thread.
void HUDClickMixOptions(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long value1,
                        long value2, CGRect* box);

// One entry of a pop-up: its text, whether it is a separator line, whether it is checked, and the
// value choosing it stores.
struct MIX_MENU_ITEM {
    std::string text;
    bool separator = false;
    bool checked = false;
    int32_t value = 0;
};
// The mix type menu: rows left out of the menu are not in it, separator rows become lines, the
// current type checked.
std::vector<MIX_MENU_ITEM> MixTypeMenuItems(int32_t currentType);
// The offset menu: "Custom ..." first (checked when no stored choice equals the offset exactly),
// then "Offset %.3f" for each stored offset; values are indexes into the stored offsets, -1 custom.
std::vector<MIX_MENU_ITEM> MixOffsetMenuItems(float current);
// A typed offset is taken only in -20..20; a typed blend percentage only in 0..99.99 (NaN and the
// infinities never).
bool MixOffsetCustomAccepted(float value);
bool BlendPercentCustomAccepted(float value);
// The edge size menu: "OFF", "BLEND %2.2f%%" per stored size, "Custom ..." last, checked as the
// edge's size says; the marked item's index in *marked.
std::vector<std::string> EdgeBlendMenuItems(float current, int32_t* marked);
// The button of an edge: "Blend %s %2.2f%%" for a size above 0, else "Blend %s OFF".
std::string EdgeBlendButtonText(int32_t edge, float size);
// The render section's size line of a mix: "Current Resolution %dx%d" when its buffer size is a row
// of the size table (*editable true: the size controls are shown), else "Fixed Resolution %dx%d"
// with the 0 x 0 the lookup leaves.
std::string MixRenderResolutionText(int16_t mix, bool* editable, int* width = nullptr, int* height = nullptr);
// The nine background colour names, the current one checked.
std::vector<MIX_MENU_ITEM> MixBGColourMenuItems(int32_t current);

// The vertical drags of the type section: the field's value after the mouse moved `dv` pixels
// down (negative: up) from where it was pressed, for click id 559, 561, 562, 564, 565, 571 or 572.
float MixFieldDragValue(int32_t clickID, float start, int32_t dv);
// One step of a curve point drag (edge blend or sphere bias curve, point p of four): the point's
// start (px, py) moved by the mouse (dh right, dv down), kept one unit clear of its neighbours'
// x and inside 0..255.
void CurvePointDragStep(const SPLINE_POINT points[4], int32_t p, int32_t px, int32_t py, int32_t dh, int32_t dv,
                        int32_t* nx, int32_t* ny);

// The number dialogs "mix offset" and "edit blend percent": run with a value, they answer 1 and
// the typed value when it was confirmed within range (a value out of range or no number keeps the
// dialog open, with one log line), 0 when cancelled. The value persists between openings.
short RunMixOffsetDialog(float* value);
short RunBlendPercentDialog(float* value);

}  // namespace orv
