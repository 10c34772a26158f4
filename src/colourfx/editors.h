// The editors of two kinds of colour FX: the colour keys (ids 6 and 7) and the user gamma
// presets (ids 200..239). Both are dialog pages of the HUD on the output whose colour FX chooser
// was clicked; their pages are drawn by the HUD. This is what the pages do when clicked: opening
// and closing, choosing the curve shown, switching between the master and the channel curves,
// dragging a curve point and choosing the preset's shader type. A point drag is event-driven:
// the HUD starts it on the mouse-down over a handle, moves it with each mouse position and ends
// it on the mouse-up.
#pragma once

#include <cstdint>

#include "colourfx/gamma.h"
#include "core/seam.h"

namespace orv {

constexpr int16_t kGammaCurveEditorPage = 256;
constexpr int16_t kColourKeyEditorPage = 257;

// Click ids of the two pages.
constexpr int32_t kClickCloseColourFXEditor = 260;
constexpr int32_t kClickGammaCurveTab = 261;
constexpr int32_t kClickGammaUseRGB = 262;
constexpr int32_t kClickGammaCurvePoint = 12296;
constexpr int32_t kClickColourKeyParameter = 13312;
constexpr int32_t kClickGammaShaderType = 196609;

// What the editors call in the HUD above them.
struct ColourFXHudSeam : SeamTable {
    ColourFXHudSeam() : SeamTable("ColourFXHud", Subsystem::ColourFx) {}
    // Opens a dialog page of the HUD on an output.
    SeamFn<void(int16_t output, int16_t page)> HUD_InsertDialog{this, "HUD_InsertDialog"};
    // Shows the programmable design editor (the Libraries window's "FX Edit" tab) on an output.
    SeamFn<void(int16_t output)> ShowProgrammableFXEditPage{this, "ShowProgrammableFXEditPage"};
};
ColourFXHudSeam& ColourFXHud();

// Options callbacks of the catalogue: note the id as the output's edited colour FX and open the
// editor page on that output. Both answer 0.
uint8_t EditColourKeyParameters(int16_t output, long id);
uint8_t EditGammaShaderParameters(int16_t output, long id);
// Options callback of the programmable designs (ids 150..199): notes the id as the output's
// edited colour FX, makes its design the designer's and shows the designer on that output.
// Answers 0; other ids change nothing (one log line).
uint8_t EditProgrammableFXParameters(int16_t output, long id);
// The close box and "Close" button of either page: the output edits nothing any more.
void CloseColourFXEditor(int16_t output);

// The curve the gamma editor shows and edits, shared by all outputs: 0 master, 1 red, 2 green,
// 3 blue. Values outside 0..3 are refused.
int16_t GetCurrentCurveEditType();
void SetCurrentCurveEditType(int16_t curve);

// "Use RGB" / "Use Master": flips between the channel curves and the master curve in the edited
// preset's texture. False when the output edits no preset.
bool ToggleGammaUseRGB(int16_t output);

// Limits a point of a curve to stay one short of its neighbours' x and inside 0..255 (y inside
// 0..255); whole numbers.
void LimitGammaCurvePoint(const ONE_GAMMA_SHADER* record, int curve, int point, float* x, float* y);
// A drag of point `point` of the current curve of the output's edited preset, from the mouse
// position (h, v) in window pixels with y downwards. Moving stores the limited point and
// rebuilds the preset textures when it changed; false when nothing was changed or no drag runs.
bool BeginGammaPointDrag(int16_t output, int point, int h, int v);
bool MoveGammaPointDrag(int h, int v);
void EndGammaPointDrag();

// The FX type menu's choice: the preset's new shader type. The program-loaded marks are cleared
// even when the type is the same, so every context loads the program again on its next use.
bool ChooseGammaShaderType(int16_t output, int32_t shaderType);

// The colour key page's parameter buttons (the first layer's colour FX parameters 1 to 3, layer
// parameters 8, 9 and 10): the value the HUD's menu-or-scroll editor starts from, in controller
// scale, and the value it ends with. False for any other parameter or a layer that does not exist.
bool GetColourKeyParameterForEdit(int32_t layer, int32_t parameter, int32_t* controllerValue);
bool SetColourKeyParameterFromEdit(int32_t layer, int32_t parameter, int32_t controllerValue);

// Forgets the drag and the tab (tests).
void ResetColourFXEditors();

}  // namespace orv
