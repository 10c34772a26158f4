// The 20 model slots: slot n holds the OBJ model of index n, read at the render engine's start and
// again on the model editor's reload, and drawn by the geometry FX "Model 1" to "Model 20" (ids
// 160..179) from the slot's vertex buffer, which holds the model's triangles.
//
// A reload reads and computes on the calling thread into new slots set aside; the render task
// takes them at its next frame head (it makes their vertex buffers there), frees the old models
// after that and publishes load state 2. Readers on the render task therefore never see a model
// being freed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/layer.h"
#include "models/glm.h"

namespace orv {

constexpr int kNumOBJModels = 20;
constexpr int32_t kFirstModelFx = 160;

struct ONE_OBJ_MODEL {
    GLMmodel* model = nullptr;  // owned by the slot table
    // The model's triangles, made once per load: a GL buffer of glmTriangleCorners (position,
    // normal, texture coordinate per corner, group after group) and its corner count; 0 when none
    // has been made. A layer draws it with one call, where a display list replayed every corner.
    uint32_t vertexBuffer = 0;
    uint32_t vertexCount = 0;
    float smoothingAngle = 0.0f;
};

// Reads all 20 slots. With the render task not yet running (the engine's start, a GL context of
// the outputs current) the slots are swapped in and their lists made at once; otherwise the swap
// waits for the render task's next frame head.
void InitialiseAndLoadOBJModels();
// The render task's frame head: takes slots waiting from a reload.
void ApplyPendingOBJModels();

// Main-thread readers of the models (menus, the conversion) hold this while they read: the render
// task's swap of a reload's slots waits for them, and they for it.
std::unique_lock<std::mutex> LockOBJModelSwap();

ONE_OBJ_MODEL* GetOBJModel(unsigned long n);
const char* GetOBJModelName(short n);
int32_t GetNumberOBJModels();
bool GetModelObjectsLoaded();
int32_t GetModelObjectLoadState();

void DrawModel(ONEGLMOVIE* layer);
void modelRedraw(ONEGLMOVIE* layer);
// Fixed-function lighting of presets 10..13; false (nothing set up) for any other number.
bool modelSetUpLightingShader(unsigned long preset);

// The vertex-program mode modelRedraw takes from FX 1: 0 texture only, 1 and 3 a vertex program,
// anything else nothing enabled.
int32_t ModelVertexProgramMode(const ONEGLMOVIE* layer);

// Draws corners [first, first + count) of the slot's vertex buffer as triangles in the current
// state: positions and texture coordinates, and the normals when `normals` is set. Leaves no
// array enabled and no buffer bound.
void DrawOBJModelCorners(const ONE_OBJ_MODEL& slot, uint32_t first, uint32_t count, bool normals);

// The slot's load-log line (what the start-up log says for slot n).
const char* GetOBJModelLoadLine(int32_t n);

// Whether a load leaves the swap to the render task: -1 while the render task runs (the program),
// 1 always, 0 never (tests that step the render task by hand).
void SetOBJModelSwapByRenderTask(int32_t mode);
// Frees every slot and forgets the folder table (tests).
void ResetOBJModels();

}  // namespace orv
