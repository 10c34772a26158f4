// Curved screens: a mix of type 10 placed on its output as a bicubic Bezier surface of 4 x 4
// control points, tessellated into a 30 x 30 grid and drawn as 29 x 29 textured quads carrying
// the mix's composite. 32 presets (12 built in, 20 for the user) can be recalled into a mix.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render.h"

namespace orv {

struct ONE_KELMAR_SCREEN;

constexpr int kBezierPresetCount = 32;
constexpr int kBezierGrid = 30;

struct BEZIER_POINT {
    float x = 0, y = 0, z = 0;
    int32_t whichPoint = 0;
    int32_t pointFlags = 0;  // 1 corner, 2 edge point moving with its corner, 4 inner point
    float dragStartX = 0, dragStartY = 0;
};

struct ONE_BEZIER_SCREEN {
    const char* name = nullptr;
    int16_t iPointCount = 0, jPointCount = 0;
    uint32_t presetFlags = 0;  // bit 0: user preset
    float recallScaleX = 0, recallScaleY = 0;
    BEZIER_POINT points[4][4] = {};
    std::atomic<uint8_t> tessellated{0};
    BEZIER_POINT grid[kBezierGrid][kBezierGrid] = {};
    std::atomic<int32_t> lastPresetRecalled{0};
};

ONE_BEZIER_SCREEN* GetCurrentBezierScreen(int16_t mix);  // null outside 0..31
int32_t GetLastBezierPresetRecalled(int16_t mix);
void SetBezierPointFromParameter(int16_t mix, unsigned long number, float value);
float GetBezierPointFromParameter(int16_t mix, unsigned long number);
void RecallBezierPresetToMixScreen(int16_t preset, int16_t mix);
void StoreBezierPresetFromMixScreen(int16_t preset, int16_t mix);
int GetBezierPresetCount();
const ONE_BEZIER_SCREEN* GetBezierPreset(int16_t number);
const char* GetBezierPresetName(int16_t number);
void DoBezierPB(int16_t mix);
double BezierBlend(int16_t k, double t, int16_t n);
void doBezier(ONEGLOUTPUT* output, ONE_KELMAR_SCREEN* screen);
void DrawOneBezierScreenForMixWindow(ONEGLOUTPUT* output, ONE_KELMAR_SCREEN* screen, int16_t mix);
// Mouse editing of a curved screen, driven by its window's events (main thread), points global
// with y down: 21504 drags control point `value` (row value / 4, column value mod 4; a corner
// takes the edge points of its group along), 21505 the screen centre, 21508 scales every point
// (moving down enlarges). Each change re-tessellates on the next draw.
bool BeginBezierDrag(int32_t clickId, int16_t mix, int32_t value, int h, int v);
void MoveBezierDrag(int h, int v);
void EndBezierDrag();

// The recall (21506: every preset) and store (21507: user presets only) menus of a curved
// screen: items "%d %s" with the preset number from 1 and its name, each with the preset number.
struct BEZIER_MENU_ITEM {
    std::string text;
    int16_t preset;
};
std::vector<BEZIER_MENU_ITEM> BuildBezierPresetMenu(int32_t clickId);
void DoBezierPresetMenuChoice(int32_t clickId, int16_t mix, int16_t preset);
void DoBezierPresetMenu(int32_t clickId, int16_t mix, short left, short top);

void SaveBezierMixSettings();
void LoadBezierMixSettings();
// The built-in presets again, user presets cleared, every mix zeroed (tests).
void ResetBezierScreens();

}  // namespace orv
