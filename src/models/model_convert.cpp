/*
 * Projects a model's triangles through matrices captured during drawing and writes them as
 * elements of one exact map. One entry point raises a flag in the configuration, polls until it
 * drops, then converts under the model swap lock. The other does the conversion from whatever
 * matrices the configuration holds, so a caller using it directly needs a capture made beforehand.
 * Both report to the log.
 */
#include "models/model_convert.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "core/logs.h"
#include "models/exactmap/exactmap.h"
#include "models/model_slots.h"
#include "platform/gl/gl.h"

#include <GL/glu.h>

namespace orv {

namespace {

constexpr float kOutputWidth = 1920.0f, kOutputHeight = 1080.0f;

void Log(const char* text) { printToLog(kLogWrite, kLogStartup, 0, 0, "%s", text); }

}  // namespace

int32_t ConvertModelToExactMapFromCapture(ONE_MODEL_EDITOR_CONFIG* c) {
    ONE_EXACTMAP_CONFIG* map = GetExactMapConfig(kConvertedExactMap);
    if (!c || !map) return 0;
    // Emptied before the model is looked up, so a slot without a model returns 0 with the map
    // already cleared.
    for (auto& e : map->elements) e = ONE_EXACTMAP_ELEMENT{};
    ONE_OBJ_MODEL* slot = GetOBJModel(c->modelSlot);
    GLMmodel* model = slot ? slot->model : nullptr;
    if (!model) return 0;
    // The captured viewport is the panel or output that drew the model: its window positions are
    // mapped onto the 1920 x 1080 output the exact maps describe.
    const double vx = c->capturedViewport[0], vy = c->capturedViewport[1];
    const double vw = c->capturedViewport[2], vh = c->capturedViewport[3];
    int32_t made = 0, skipped = 0;
    for (_GLMgroup* g = model->groups; g; g = g->next) {
        int32_t top = 0, left = 0, width = 1920, height = 1080;
        if (g->nameParams.flags & 1u) {
            top = g->nameParams.top;
            left = g->nameParams.left;
            width = g->nameParams.width;
            height = g->nameParams.height;
        }
        for (size_t j = 0; j < g->triangles.size(); ++j) {
            // Goes on instead of leaving the loop, so that skipped ends as the full count for the
            // log line below.
            if (made >= kExactMapElements) {
                ++skipped;
                continue;
            }
            const GLMtriangle& T = model->triangles[g->triangles[j]];
            ONE_EXACTMAP_ELEMENT& e = map->elements[static_cast<size_t>(made++)];
            // j restarts in each group, so names repeat across groups.
            e.name = "tri " + std::to_string(j + 1);
            e.kind = kExactMapTriangle;
            e.inUse = 1;
            e.pointCount = 3;
            for (int k = 0; k < 3; ++k) {
                float u = 0, v = 0;
                // Index 0 is valid here and reads the zero element, giving the rectangle's top
                // left corner.
                if (!model->texcoords.empty()) {
                    u = model->texcoords[2 * T.tindices[k]];
                    v = model->texcoords[2 * T.tindices[k] + 1];
                }
                ONE_EXACTMAP_POINT& p = e.points[static_cast<size_t>(k)];
                // With left 100 and width 200, u = 0.5 gives 200; the fraction is cut off, not
                // rounded.
                p.sourceX = std::trunc(u * static_cast<float>(width) + static_cast<float>(left));
                p.sourceY = std::trunc(v * static_cast<float>(height) + static_cast<float>(top));
                const float* vert = &model->vertices[3 * T.vindices[k]];
                GLdouble wx = 0, wy = 0, wz = 0;
                if (gluProject(vert[0], vert[1], vert[2], c->capturedModelview, c->capturedProjection,
                               c->capturedViewport, &wx, &wy, &wz) != GL_TRUE) {
                    wx = wy = 0;
                }
                if (vw > 0 && vh > 0) {
                    // With a viewport at x 100 and 960 wide, window x 580 becomes 480 / 960 * 1920
                    // = 960.
                    wx = (wx - vx) / vw * kOutputWidth;
                    wy = (wy - vy) / vh * kOutputHeight;
                }
                p.outputX = static_cast<float>(wx);
                // Window y grows upward from the bottom, so it is flipped: 270 becomes 810.
                p.outputY = kOutputHeight - static_cast<float>(wy);
            }
        }
    }
    if (made > 0) JoinPointsWithSamePosition(map);
    char line[160];
    std::snprintf(line, sizeof line, "Model %u converted into exact map 20: %d triangles", c->modelSlot + 1, made);
    Log(line);
    if (skipped) {
        std::snprintf(line, sizeof line, "Model %u: %d triangles past the exact map's 1000 elements left out",
                      c->modelSlot + 1, skipped);
        Log(line);
    }
    return made;
}

bool ConvertModelToExactMap(ONE_MODEL_EDITOR_CONFIG* c, int32_t waitMs) {
    if (!c) return false;
    c->captureRequest.store(1, std::memory_order_release);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The flag is tested before the deadline, so a wait of 0 still accepts a request already
    // answered.
    while (c->captureRequest.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= end) {
            // Withdraws the request, so a later draw does not find it still pending.
            c->captureRequest.store(0);
            Log("model not drawn");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Taken only after the wait, and held to the return because the conversion follows raw
    // pointers into the slot's model.
    const auto lock = LockOBJModelSwap();
    ConvertModelToExactMapFromCapture(c);
    return true;
}

}  // namespace orv
