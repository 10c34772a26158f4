/*
 * Turns clicks and mouse moves on the HUD's colour FX pages into changes of gamma presets and
 * layer parameters. Opening an editor stores the id as the output's edited colour FX, and the
 * gamma calls find their preset again through that id, so they do nothing until it is set. A point
 * drag keeps one shared state: its start is captured once, each move is worked out from that
 * start, then limited, stored and baked into the textures.
 */
#include "colourfx/editors.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "colourfx/designer.h"
#include "core/logs.h"
#include "engine/layer.h"
#include "engine/parameters.h"

namespace orv {

namespace {

ColourFXHudSeam gColourFXHud;

std::atomic<int16_t> currentCurveEditType{0};

// The running point drag (main thread only).
struct GammaPointDrag {
    bool active = false;
    int16_t output = 0;
    int point = 0;
    int curve = 0;
    float xs = 0, ys = 0;  // the point where the drag began
    int hs = 0, vs = 0;    // the mouse position where it began
};
GammaPointDrag gDrag;

float Whole(float v) { return std::trunc(v); }

}  // namespace

ColourFXHudSeam& ColourFXHud() { return gColourFXHud; }

uint8_t EditColourKeyParameters(int16_t output, long id) {
    SetOutputEditedColourFX(output, static_cast<int32_t>(id));
    ColourFXHud().HUD_InsertDialog(output, kColourKeyEditorPage);
    return 0;
}

uint8_t EditGammaShaderParameters(int16_t output, long id) {
    SetOutputEditedColourFX(output, static_cast<int32_t>(id));
    ColourFXHud().HUD_InsertDialog(output, kGammaCurveEditorPage);
    return 0;
}

uint8_t EditProgrammableFXParameters(int16_t output, long id) {
    if (id < kFirstDesignColourFX || id >= kFirstDesignColourFX + kNumProgrammableShaders) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "FX designer - colour FX %ld is not a design", id);
        return 0;
    }
    SetOutputEditedColourFX(output, static_cast<int32_t>(id));
    SetCurrentEditShaderFX(static_cast<int32_t>(id - kFirstDesignColourFX));
    ColourFXHud().ShowProgrammableFXEditPage(output);
    return 0;
}

void CloseColourFXEditor(int16_t output) {
    // Must end here: moves look the preset up by output, so a drag left running could write into
    // the next preset opened there. Another output's drag goes on.
    if (gDrag.active && gDrag.output == output) EndGammaPointDrag();
    SetOutputEditedColourFX(output, 0);
}

int16_t GetCurrentCurveEditType() { return currentCurveEditType.load(); }

void SetCurrentCurveEditType(int16_t curve) {
    // Index 4, the alpha curve, is refused too. BeginGammaPointDrag indexes the points with this
    // value unchecked.
    if (curve >= 0 && curve <= 3) currentCurveEditType.store(curve);
}

bool ToggleGammaUseRGB(int16_t output) {
    ONE_GAMMA_SHADER* record = GetCurrentGammaShaderEdit(output, nullptr);
    if (!record) return false;
    record->cFlags ^= kGammaSeparateRGB;
    // The flag decides which tables fill the texels, so flipping it shows only after a rebuild.
    UpdatePresetGammaTextures();
    return true;
}

void LimitGammaCurvePoint(const ONE_GAMMA_SHADER* record, int curve, int point, float* x, float* y) {
    if (!record || curve < 0 || curve >= kGammaCurveCount || point < 0 || point >= kGammaCurvePoints || !x || !y) return;
    const SPLINE_POINT* p = record->points[curve];
    float lo = 0, hi = 255;
    // Keeps x strictly rising, without which SplineCurve falls back to the identity. With the
    // default points, point 1 lies between 0 and 200, so its x may run from 1 to 199.
    if (point > 0) lo = Whole(p[point - 1].x) + 1;
    if (point < kGammaCurvePoints - 1) hi = Whole(p[point + 1].x) - 1;
    float vx = std::isfinite(*x) ? Whole(*x) : p[point].x;
    float vy = std::isfinite(*y) ? Whole(*y) : p[point].y;
    if (vx < lo) vx = lo;
    if (vx > hi) vx = hi;
    vx = vx < 0 ? 0 : vx > 255 ? 255 : vx;
    vy = vy < 0 ? 0 : vy > 255 ? 255 : vy;
    *x = vx;
    *y = vy;
}

bool BeginGammaPointDrag(int16_t output, int point, int h, int v) {
    // Cleared before the checks, so a refused start also stops an earlier drag.
    gDrag.active = false;
    ONE_GAMMA_SHADER* record = GetCurrentGammaShaderEdit(output, nullptr);
    if (!record || point < 0 || point >= kGammaCurvePoints) return false;
    gDrag.active = true;
    gDrag.output = output;
    gDrag.point = point;
    // Kept for the whole drag: choosing another curve midway does not redirect it.
    gDrag.curve = GetCurrentCurveEditType();
    gDrag.xs = record->points[gDrag.curve][point].x;
    gDrag.ys = record->points[gDrag.curve][point].y;
    gDrag.hs = h;
    gDrag.vs = v;
    return true;
}

bool MoveGammaPointDrag(int h, int v) {
    if (!gDrag.active) return false;
    ONE_GAMMA_SHADER* record = GetCurrentGammaShaderEdit(gDrag.output, nullptr);
    if (!record) {
        gDrag.active = false;
        return false;
    }
    // Screen y grows downwards, curve y upwards.
    float x = gDrag.xs + static_cast<float>(h - gDrag.hs);
    // Measured from the start, not the last move, so limiting never accumulates. With ys 50 and vs
    // 300, a mouse at v 290 gives y 60.
    float y = gDrag.ys + static_cast<float>(gDrag.vs - v);
    LimitGammaCurvePoint(record, gDrag.curve, gDrag.point, &x, &y);
    const SPLINE_POINT& stored = record->points[gDrag.curve][gDrag.point];
    // Compared after limiting, so pushing against a neighbour does not rebuild all the presets'
    // textures each time.
    if (x == stored.x && y == stored.y) return false;
    SetGammaCurvePoint(record, gDrag.curve, gDrag.point, x, y);
    UpdatePresetGammaTextures();
    return true;
}

void EndGammaPointDrag() { gDrag.active = false; }

bool ChooseGammaShaderType(int16_t output, int32_t shaderType) {
    ONE_GAMMA_SHADER* record = GetCurrentGammaShaderEdit(output, nullptr);
    if (!record) return false;
    record->shaderType = shaderType;
    // The texels do not depend on the type, so no texture rebuild is needed.
    for (auto& loaded : record->programLoaded) loaded.store(0);
    return true;
}

namespace {
bool IsColourKeyParameter(int32_t layer, int32_t parameter) {
    return parameter >= 8 && parameter <= 10 && GetGLMovie(layer) != nullptr;
}
}  // namespace

// A refused parameter leaves *controllerValue untouched.
bool GetColourKeyParameterForEdit(int32_t layer, int32_t parameter, int32_t* controllerValue) {
    if (!IsColourKeyParameter(layer, parameter)) return false;
    return GetOrvIIIParamForController(layer, parameter, controllerValue, nullptr);
}

bool SetColourKeyParameterFromEdit(int32_t layer, int32_t parameter, int32_t controllerValue) {
    if (!IsColourKeyParameter(layer, parameter)) return false;
    SetOrvIIIParamFromController(layer, parameter, controllerValue);
    return true;
}

void ResetColourFXEditors() {
    // The outputs' edited ids stay set; ResetGammaShaders clears those.
    gDrag = GammaPointDrag{};
    currentCurveEditType.store(0);
}

}  // namespace orv
