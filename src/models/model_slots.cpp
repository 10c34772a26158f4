/*
 * Loads the numbered OBJ models, keeps each one with its GL vertex buffer and draws a chosen one
 * as a layer's geometry. A load reads and prepares all slots on the calling thread, then either
 * swaps them in at once or parks them in gPending until ApplyPendingOBJModels runs with a GL
 * context. Drawing goes through theModels, whose plain pointers refer to models held in gStore, so
 * the two have to change together. DrawModel scales the layer and hands over to modelRedraw, which
 * picks texture, vertex program and lighting before the corners are drawn.
 */
#include "models/model_slots.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "colourfx/textures.h"
#include "core/logs.h"
#include "engine/render.h"
#include "layers/fx_support.h"
#include "layers/tunnel.h"
#include "platform/gl/gl.h"
#include "shell/message_window.h"

namespace orv {

namespace {

// A slot's model with its storage.
struct SlotStore {
    // Keeps the model alive; the slot of the same number in theModels has only the plain pointer
    // taken from it.
    GLMmodelPtr model;
    std::string line;
};

std::array<ONE_OBJ_MODEL, kNumOBJModels> theModels;
std::array<SlotStore, kNumOBJModels> gStore;
// 0 before any load, 1 from the start of a load until its models are swapped in, 2 after that. A
// parked reload therefore counts as not loaded although the old models are still drawn.
std::atomic<int32_t> modelObjectLoadState{0};
// Whether each slot has been loaded before: the first load keeps every corner's facet normal,
// later ones smooth over 90 degrees.
std::array<bool, kNumOBJModels> gLoadedOnce{};

// Slots read by a reload, waiting for the render task.
std::mutex gPendingLock;
std::array<SlotStore, kNumOBJModels> gPending;
// Set and cleared with gPendingLock held; the look at it without the lock only saves taking the
// lock on frames with nothing waiting.
std::atomic<bool> gPendingReady{false};
// 1 always parks a load for the render task, a negative value parks it only while GL is running,
// and 0 swaps on the calling thread.
std::atomic<int32_t> gDeferMode{-1};
std::mutex gSwapLock;

constexpr int kParamGeometryFx = 13, kParamFX1 = 35, kParamFX2 = 36;

void Log(const char* text) { printToLog(kLogWrite, kLogStartup, 0, 0, "%s", text); }

// Reads one slot and runs the geometry steps; the line says what happened.
SlotStore ReadSlot(int32_t n, float angle) {
    SlotStore s;
    char line[512];
    const OBJ_FILE_SPEC& spec = theIndexedOBJFiles[static_cast<size_t>(n)];
    // An empty folder marks a slot without a file. The result then has a line but no model, and
    // swapping it in clears whatever the slot held.
    if (spec.folder.empty()) {
        std::snprintf(line, sizeof line, "Model slot %d: no model file", n);
        s.line = line;
        return s;
    }
    s.model = glmReadOBJIndex(static_cast<short>(n));
    if (!s.model) {
        std::snprintf(line, sizeof line, "Model slot %d: %.200s could not be read", n, spec.name.c_str());
        s.line = line;
        return s;
    }
    GLMmodel* m = s.model.get();
    const bool hadTexCoords = m->numtexcoords != 0;
    // The steps follow on each other: glmVertexNormals works from the facet normals, so
    // glmFacetNormals has to come first. Generated texture coordinates are only for a model that
    // arrived without any.
    if (m->numvertices) {
        glmDimensions(m);
        glmUnitize(m);
        glmFacetNormals(m);
        glmVertexNormals(m, angle);
        if (!hadTexCoords) glmLinearTexture(m);
    }
    for (_GLMgroup* g = m->groups; g; g = g->next) {
        glmGroupDimensions(m, g);
        glmGroupLinearTexture(m, g);
    }
    int used = std::snprintf(line, sizeof line, "Model slot %d: %.200s, %u vertices, %u triangles, %u groups, %u materials",
                             n, m->pathname.c_str(), m->numvertices, m->numtriangles, m->numgroups, m->nummaterials);
    // snprintf returns the length the text would have had, which can exceed the buffer. The test
    // keeps both the write position and the remaining size inside it: after 150 characters, 362 of
    // the 512 are left. It is repeated below because this addition may itself have been cut.
    if (m->badIndexes && used > 0 && used < static_cast<int>(sizeof line))
        used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), ", %u indexes past their arrays set to 0",
                              m->badIndexes);
    if (m->nonFiniteNumbers && used > 0 && used < static_cast<int>(sizeof line))
        std::snprintf(line + used, sizeof line - static_cast<size_t>(used), ", %u numbers not finite set to 0",
                      m->nonFiniteNumbers);
    s.line = line;
    return s;
}

// Frees a model's GL buffers: the slot's and the model editor's per-group copies.
void DeleteModelBuffers(ONE_OBJ_MODEL& slot, GLMmodel* model) {
    if (slot.vertexBuffer) {
        const GLuint name = slot.vertexBuffer;
        glDeleteBuffers(1, &name);
    }
    slot.vertexBuffer = 0;
    slot.vertexCount = 0;
    // There is no old model on the first load or in an empty slot; the slot's own buffer has been
    // dealt with by then.
    if (!model) return;
    for (_GLMgroup* g = model->groups; g; g = g->next)
        if (g->drawBuffer) {
            const GLuint name = g->drawBuffer;
            glDeleteBuffers(1, &name);
            g->drawBuffer = 0;
        }
}

// Swaps the read slots in (a GL context current): makes each slot's vertex buffer; a slot whose
// file went away draws nothing. The old models and their buffers are freed here, after the last
// frame drew them.
void SwapIn(std::array<SlotStore, kNumOBJModels>& fresh) {
    for (int32_t n = 0; n < kNumOBJModels; ++n) {
        ONE_OBJ_MODEL& slot = theModels[static_cast<size_t>(n)];
        SlotStore& s = fresh[static_cast<size_t>(n)];
        // The old model is moved out before the store is overwritten, since its groups are still
        // needed to find their buffers. It is let go only at the end of the pass, when the slot no
        // longer points to it.
        GLMmodelPtr old = std::move(gStore[static_cast<size_t>(n)].model);
        DeleteModelBuffers(slot, old.get());
        gStore[static_cast<size_t>(n)] = std::move(s);
        slot.model = gStore[static_cast<size_t>(n)].model.get();
        if (slot.model) {
            slot.smoothingAngle = 90.0f;
            const std::vector<float> corners = glmTriangleCorners(slot.model);
            GLuint name = 0;
            glGenBuffers(1, &name);
            // Without a buffer name the slot keeps vertexBuffer 0 and vertexCount 0, which the
            // drawing code takes as nothing to draw.
            if (name) {
                glBindBuffer(GL_ARRAY_BUFFER, name);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(),
                             GL_STATIC_DRAW);
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                slot.vertexBuffer = name;
                // Counts corners, not triangles or floats: two triangles give 6.
                slot.vertexCount = static_cast<uint32_t>(corners.size() / kGLMCornerFloats);
            }
        }
        glmDelete(old);
    }
}

}  // namespace

// Serves the first load and every reload. Nothing that is being drawn changes until all slots have
// been read.
void InitialiseAndLoadOBJModels() {
    modelObjectLoadState.store(1);
    WaitMessage(3, "Finding Models...");
    SearchForOBJFiles();
    std::array<SlotStore, kNumOBJModels> fresh;
    for (int32_t n = 0; n < kNumOBJModels; ++n) {
        char text[64];
        std::snprintf(text, sizeof text, "Reading Models...\r%d\r", n);
        WaitMessage(3, text);
        const float angle = gLoadedOnce[static_cast<size_t>(n)] ? 90.0f : 0.0f;
        fresh[static_cast<size_t>(n)] = ReadSlot(n, angle);
        // Set even if the slot had no file, so a model that first appears there on a reload is
        // smoothed over 90 degrees at once.
        gLoadedOnce[static_cast<size_t>(n)] = true;
        Log(fresh[static_cast<size_t>(n)].line.c_str());
    }
    WaitMessage(6, "");
    const int32_t defer = gDeferMode.load();
    if (defer == 1 || (defer < 0 && IsRunningGL())) {
        // The render task draws the current slots: it takes these at its next frame head.
        std::lock_guard<std::mutex> lock(gPendingLock);
        // A further load before the render task gets here replaces the parked set. The flag goes
        // up after the move and under the same lock, so the render task cannot pick up a
        // half-filled array.
        gPending = std::move(fresh);
        gPendingReady.store(true);
        return;
    }
    // Makes GL calls, so on this path the calling thread needs a current context.
    SwapIn(fresh);
    modelObjectLoadState.store(2);
}

void ApplyPendingOBJModels() {
    if (!gPendingReady.load()) return;
    std::lock_guard<std::mutex> lock(gPendingLock);
    // Tests again under the lock and clears the flag in one step, so a parked set is swapped in
    // once even if two callers passed the first test.
    if (!gPendingReady.exchange(false)) return;
    // Taken while gPendingLock is held. Code that holds the lock from LockOBJModelSwap must not
    // call anything that takes either lock, or it can wait forever.
    std::lock_guard<std::mutex> swap(gSwapLock);
    // Display lists need a context: the first output's shares its objects with all the others.
    ONEGLOUTPUT* o = GetGLOutput(0);
    // The first output's context stays current afterwards, so a caller drawing to another output
    // has to select its own again. If there is none, the swap runs in whatever context is current.
    if (o && o->context) o->context->MakeCurrent();
    SwapIn(gPending);
    modelObjectLoadState.store(2);
}

// ApplyPendingOBJModels cannot free or replace a model while the returned lock lives. A caller
// that drops the result releases it immediately.
std::unique_lock<std::mutex> LockOBJModelSwap() { return std::unique_lock<std::mutex>(gSwapLock); }

// The slot's address stays the same across reloads, but its model pointer may be null and changes
// with each swap.
ONE_OBJ_MODEL* GetOBJModel(unsigned long n) {
    if (n >= static_cast<unsigned long>(kNumOBJModels)) return nullptr;
    return &theModels[n];
}

const char* GetOBJModelName(short n) {
    if (n < 0 || n >= kNumOBJModels) return "no model";
    const GLMmodel* m = theModels[static_cast<size_t>(n)].model;
    if (!m || m->pathname.empty()) return "no model";
    // Points into the model itself, so the text is good only until that model is replaced.
    return m->pathname.c_str();
}

int32_t GetNumberOBJModels() { return kNumOBJModels; }
bool GetModelObjectsLoaded() { return modelObjectLoadState.load() == 2; }
int32_t GetModelObjectLoadState() { return modelObjectLoadState.load(); }

// Reports on the models swapped in: during a parked reload it still gives the previous load's
// line.
const char* GetOBJModelLoadLine(int32_t n) {
    if (n < 0 || n >= kNumOBJModels) return "";
    return gStore[static_cast<size_t>(n)].line.c_str();
}

bool modelSetUpLightingShader(unsigned long preset) {
    struct Preset {
        GLfloat ambient[4], diffuse[4], specular[4];
        GLfloat shininess;
    };
    static const Preset kPresets[4] = {
        {{0.1f, 0.1f, 0.1f, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, 30},
        {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 30},
        {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 30},
        {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, 300},
    };
    // Any other preset returns before touching GL state, so the caller draws unlit. Preset 12
    // becomes index 2 of the table.
    if (preset < 10 || preset > 13) return false;
    const Preset& p = kPresets[preset - 10];
    static const GLfloat kPosition[4] = {10, 5, 0, 1};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    // GL transforms the position by the modelview matrix in force at this call, so the layer's
    // placement and scale act on the light as well.
    glLightfv(GL_LIGHT0, GL_POSITION, kPosition);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, p.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, p.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, p.specular);
    // GL holds the shininess to 0..128.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::fmin(p.shininess, 128.0f));
    glEnable(GL_COLOR_MATERIAL);
    return true;
}

int32_t ModelVertexProgramMode(const ONEGLMOVIE* layer) {
    // The value is limited before the cast because converting a float outside the integer's range
    // is undefined. A NaN comes out of fmin as 1e6, which matches none of the modes; 2.9 gives 2
    // and -0.5 gives 0.
    const float v = FxValue(layer, kParamFX1);
    return static_cast<int32_t>(std::trunc(std::fmax(std::fmin(v, 1e6f), -1e6f)));
}

void DrawOBJModelCorners(const ONE_OBJ_MODEL& slot, uint32_t first, uint32_t count, bool normals) {
    // Comparing count with what remains after first avoids the overflow that first + count could
    // have, and the test before it keeps the subtraction from wrapping. With 36 corners and first
    // at 30, a count of 6 draws and 7 draws nothing at all.
    if (!slot.vertexBuffer || count == 0 || first >= slot.vertexCount || count > slot.vertexCount - first) return;
    constexpr GLsizei kStride = kGLMCornerFloats * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, slot.vertexBuffer);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound these pointers are byte offsets into it: the position starts at float 0
    // of a corner, the normal at 3 and the texture coordinates at 6.
    glVertexPointer(3, GL_FLOAT, kStride, reinterpret_cast<const void*>(0));
    if (normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, kStride, reinterpret_cast<const void*>(3 * sizeof(float)));
    }
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (normals) glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // If the buffer stayed bound, later code passing ordinary memory pointers would have them read
    // as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void modelRedraw(ONEGLMOVIE* m) {
    const float fx = FxValue(m, kParamGeometryFx);
    const int32_t slot = static_cast<int32_t>(std::trunc(std::fmax(std::fmin(fx, 1e6f), -1e6f))) - kFirstModelFx;
    if (slot < 0 || slot >= kNumOBJModels) return;
    const ONE_OBJ_MODEL& model = theModels[static_cast<size_t>(slot)];
    // Leaves before any GL state changes, so an empty slot needs no cleanup.
    if (!model.vertexBuffer) return;
    // Depth left by earlier drawing would otherwise hide parts of the model once a lighting preset
    // turns the depth test on.
    glClear(GL_DEPTH_BUFFER_BIT);
    const int32_t mode = ModelVertexProgramMode(m);
    bool program = false;
    if (mode == 0) {
        EnableTarget(m->fragmentTarget, true);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
    } else if (mode == 1 || mode == 3) {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        EnableTarget(m->fragmentTarget, true);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
        if (mode == 3) glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, FxValue(m, kParamFX2), 0.5f, 0.4f, 0.2f);
        ORV_VERTEX_SHADER* shader = GetVertexShader(mode == 3 ? 1 : 0, 0);
        if (shader && shader->vertexProgram) LoadArbProgram(GL_VERTEX_PROGRAM_ARB, shader->vertexProgram, shader->vertexError);
        // Each glGetError call returns one recorded error, so the loop empties them into the log.
        // The limit of 16 ends it where GL keeps reporting an error, as it can without a valid
        // context.
        for (int guard = 0; guard < 16; ++guard) {
            const GLenum err = glGetError();
            if (err == GL_NO_ERROR) break;
            printToLog(kLogWrite, kLogGLDebug, 0, 0, "model vertex program glError 0x%x", static_cast<unsigned>(err));
        }
        program = true;
    }
    // The same parameter that feeds the vertex program in mode 3 also selects the lighting here,
    // as a byte from 10 to 13.
    const bool lit = modelSetUpLightingShader(static_cast<unsigned long>(FxByte(m, kParamFX2)));
    // The model's material colours are not drawn: the picture keeps the layer's colour and its
    // intensity (the alpha here), as on a model without a material library.
    glColor4f(1, 1, 1, m->drawStrobeAlpha);
    // Only the lighting and a vertex program read the normals; without them the draw leaves them
    // out, which spares a third of what each corner fetches.
    const bool normals = lit || program || glIsEnabled(GL_VERTEX_PROGRAM_ARB);
    DrawOBJModelCorners(model, 0, model.vertexCount, normals);
    // Switched off whether or not a preset was applied, so that the next layer starts from unlit,
    // untested drawing with its texture target enabled.
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, true);
    if (program) glDisable(GL_VERTEX_PROGRAM_ARB);
}

void DrawModel(ONEGLMOVIE* m) {
    if (!m) return;
    ApplyTexelScale(m);
    glMatrixMode(GL_MODELVIEW);
    // Multiplies onto the modelview matrix the caller has set up. Width comes from drawAbsSize and
    // the other two axes from drawSize: 2 and 2 with aspects 1.5 and 1 scale by 3, 2 and 2.
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, m->drawSize);
    modelRedraw(m);
    glMatrixMode(GL_TEXTURE);
    // Both matrices end as identity rather than as they were found, so a caller has to set up its
    // transform again before drawing more.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SetOBJModelSwapByRenderTask(int32_t mode) { gDeferMode.store(mode); }

// Changes theModels and gStore without gSwapLock, so nothing may be drawing meanwhile. The next
// load counts as the first again and keeps the facet normals.
void ResetOBJModels() {
    {
        std::lock_guard<std::mutex> lock(gPendingLock);
        for (auto& s : gPending) s = SlotStore{};
        gPendingReady.store(false);
    }
    for (auto& s : gStore) s = SlotStore{};
    for (auto& m : theModels) m = ONE_OBJ_MODEL{};
    gLoadedOnce.fill(false);
    modelObjectLoadState.store(0);
    gDeferMode.store(-1);
    ResetIndexedOBJFiles();
}

}  // namespace orv
