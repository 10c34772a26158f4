// Two more ways of placing a mix on its output: type 20 shows the mix on a 3D model of the model
// editor (drawn by the models library through MixModels), type 60 wraps the mix's composite
// around a disc or ring whose rings are spaced by a user curve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/render.h"

namespace orv {

struct ONE_KELMAR_SCREEN;

constexpr int kModelSlots = 20;
constexpr int kSphereSegments = 72, kSphereRings = 36;

struct ONE_MODEL_SCREEN {
    int32_t whichModel = 0;
    float xScale = 0, yScale = 0;
    float xpos = 0, ypos = 0;
    float zRotate = 0, xRotate = 0, yRotate = 0;
    float zoom = 0;
};

struct ONE_GAMMA_SHADER;
// One field, `biasCurve`: the curve record whose curve 0 spaces the rings (its table read 0..255).
struct ONE_SPHERE_SCREEN;
ONE_GAMMA_SHADER* GetSphereBiasCurve(ONE_SPHERE_SCREEN* sphere);

// What model screens ask of the 3D models above the outputs. Until the models fill these, a model
// screen draws nothing and its name reads "no model".
struct MixModelsSeam : SeamTable {
    MixModelsSeam() : SeamTable("MixModels", Subsystem::Outputs) {}
    SeamFn<const char*(int32_t model)> GetOBJModelName{this, "GetOBJModelName"};
    SeamFn<void(ONEGLOUTPUT* output, ONE_KELMAR_SCREEN* screen, int32_t model, int16_t mix)> DrawOneModelForEditorPanel{
        this, "DrawOneModelForEditorPanel"};
};
MixModelsSeam& MixModels();

ONE_MODEL_SCREEN* GetCurrentModelScreen(int16_t mix);  // null outside 0..31
const char* GetCurrentModelNameForScreen(int16_t mix);
void DrawOneModelScreenForMixWindow(ONEGLOUTPUT* output, ONE_KELMAR_SCREEN* screen, int16_t mix);

// The model menu of a model screen: "%d - %s" per model slot (number from 1 and its name), the
// current model checked; a choice sets the mix's model.
struct MODEL_MENU_ITEM {
    std::string text;
    int32_t model;
    bool checked;
};
std::vector<MODEL_MENU_ITEM> BuildModelMenu(int16_t mix);
void DoModelMenu(int16_t mix, short left, short top);

ONE_SPHERE_SCREEN* GetSphereScreenForMix(int16_t mix);  // null outside 0..31
void UpdateSphericalBiasCurve(int16_t mix);
// Radius of ring boundary k (0..36) of the mix's sphere screen.
float GetSphereRingRadius(const ONE_KELMAR_SCREEN* screen, const ONE_SPHERE_SCREEN* sphere, int k);
void doSphere(ONEGLOUTPUT* output, ONE_KELMAR_SCREEN* screen);
void DrawOneSphereScreenForMixWindow(ONEGLOUTPUT* output, ONE_KELMAR_SCREEN* screen, int16_t mix);

void SaveModelMixSettings();
void LoadModelMixSettings();
void SaveSphereMixSettings();
void LoadSphereMixSettings();

// Every record back to zero (tests).
void ResetModelSphereScreens();

}  // namespace orv
