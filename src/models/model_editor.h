// The model editor's configurations and their drawing: configuration n shows model slot n through
// a camera (translation, rotation, field of view, or a look-at between two groups) with, per OBJ
// group, a display mode (flat colours, outlines, the picture of a layer, a mix or an interface
// image), a texture mapping, a winding flag and general-controller sources that move, turn and dim
// the group live. Mix screens of the model type draw their configuration, and so does the editor's
// live preview; the model-to-exact-map conversion reads the matrices a draw captures.
//
// Drawing runs on the render task; the editor's clicks write the configurations on the main thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/attrkeys.h"
#include "engine/render.h"
#include "models/glm.h"

namespace orv {

constexpr int kModelEditorConfigs = 20;
constexpr int kModelEditorGroups = 1024;
constexpr int32_t kModelCameraNormal = 0, kModelCameraLookAt = 20;
constexpr float kDefaultModelFieldOfView = 45.0f;
constexpr float kDefaultModelCameraZ = -5.0f;

struct ONE_MODEL_EDITOR_CONFIG {
    uint32_t modelSlot = 0;
    // The camera starts back from the unitized model, which then fills most of the view.
    float cameraTranslate[3] = {0, 0, kDefaultModelCameraZ};
    float fieldOfView = kDefaultModelFieldOfView;
    float cameraRotateZ = 0, cameraRotateX = 0, cameraRotateY = 0;
    int32_t axisGrid = 0;
    std::array<int32_t, kModelEditorGroups> groupDisplayMode{};
    std::array<int32_t, kModelEditorGroups> groupTextureMapping{};
    std::array<int32_t, kModelEditorGroups> groupWinding{};
    // Translation x, y, z, rotation x, y, z and brightness sources per group.
    std::array<std::array<int32_t, kModelEditorGroups>, 7> groupSources{};
    int32_t cameraMode = kModelCameraNormal;
    // Rotation x, y, z, translation x, y, z and field of view.
    int32_t cameraSources[7] = {0, 0, 0, 0, 0, 0, 0};
    std::string lookAtFrom, lookAtTo;
    std::atomic<uint8_t> captureRequest{0};
    double capturedProjection[16] = {};
    double capturedModelview[16] = {};
    int32_t capturedViewport[4] = {0, 0, 0, 0};
    int32_t displayOverride = 0;
    int32_t displayFlags = 0;  // bit 0: a green outline pass over every drawn group
};

// Configuration n (0..19), null otherwise.
ONE_MODEL_EDITOR_CONFIG* GetModelEditorConfig(unsigned long n);
// The configuration's number, or -1 for a pointer that is none of them.
int32_t GetModelEditorConfigNumber(const ONE_MODEL_EDITOR_CONFIG* config);

// Draws the configuration into the viewport (GL window coordinates) of the current context.
void DrawOneModelForEditorPanel(ONE_MODEL_EDITOR_CONFIG* config, const ORV_VIEWPORT& viewport);
// The mix screens' form: configuration `model` into the output's buffer.
void DrawOneModelForMixScreen(ONEGLOUTPUT* output, int32_t model);
void drawModelCallList2(const ORV_VIEWPORT& viewport, ONE_MODEL_EDITOR_CONFIG* config);
void drawModelByGroup(const ORV_VIEWPORT& viewport, ONE_MODEL_EDITOR_CONFIG* config, GLMmodel* model, unsigned flags);
void modelSetUpLightingShaderPixelShader(unsigned long phase, _GLMgroup* group, unsigned long mode, unsigned long unused);
void SetupTexturePerGroup(_GLMgroup* group, unsigned long source);
uint32_t WrangleCustomGroupTextures(ONE_MODEL_EDITOR_CONFIG* config, GLMmodel* model, _GLMgroup* group, unsigned long mapping);
bool GetGroupFromModel(GLMmodel* model, const char* part, _GLMgroup** out);
void DrawOrvaneGrid();

// The display-mode table: key (and menu text), value, cull (extra 0), polygon (extra 1), texture
// source (extra 2).
const PREFS_ATTRIBUTE_KEY_VALUE* GetModelShaderPixelKeysAutoInit(unsigned long selector, unsigned long* count);

// Every configuration back to its start (tests).
void ResetModelEditorConfigs();

}  // namespace orv
