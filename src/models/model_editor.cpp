/*
 * Draws OBJ models with fixed-function OpenGL, through one of a fixed set of configurations that
 * the rest of the program edits by pointer. A draw starts at DrawOneModelForMixScreen or
 * DrawOneModelForEditorPanel, which set viewport, projection and camera; drawModelCallList2 then
 * checks the slot and drawModelByGroup walks the model's groups. A visible group gets two or three
 * passes, each bracketed by a state call with phase 0, the sending of the triangles, and a state
 * call with phase 1. The display-mode table drives those state calls and is also the menu the
 * editor shows. Controller sources are read during the draw and written back into the
 * configuration or the group.
 */
#include "models/model_editor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "colourfx/textures.h"
#include "control/modifiers.h"
#include "engine/layer.h"
#include "engine/texture_load.h"
#include "hud/kit/interface_images.h"
#include "models/model_slots.h"
#include "platform/gl/gl.h"

#include <GL/glu.h>

namespace orv {

namespace {

// The one store of configurations. Its elements never move, so pointers handed out stay valid for
// the life of the program, and an element's index is its configuration number.
std::array<ONE_MODEL_EDITOR_CONFIG, kModelEditorConfigs> theModelEditor;

// Only X matters to the lookup in this code: such rows are headings, not modes. Rows marked H are
// still found by value, which the first pass of every group relies on for mode 11.
constexpr uint32_t D = kAttrKeyDefault, H = kAttrKeyHidden, X = kAttrKeyDisabled;

// Rows: key, menu, value, flags, {cull, polygon, texture source}.
#define ROW(key, value, flags, cull, poly, source) {key, key, value, flags, {cull, poly, source, 0, 0}}
// The value is what a configuration stores; the last column is what SetupTexturePerGroup receives.
// "layer 3" has value 102 and source 3, which ends up as layer index 2; "mix 1" has value 20 and
// source 100, which becomes mix index 0. Values get stored in configurations, so renumbering a row
// changes what existing settings show.
const PREFS_ATTRIBUTE_KEY_VALUE kDisplayModes[] = {
    ROW("off", 6, 0, 0, 0, 0),
    ROW("line", 1, 0, 0, 1, 0),
    ROW("grey line", 10, 0, 0, 1, 0),
    ROW("white", 0, D, 0, 0, 0),
    ROW("red", 7, D, 0, 0, 0),
    ROW("green", 8, D, 0, 0, 0),
    ROW("blue", 9, D, 0, 0, 0),
    ROW("blueback", 11, H, 1, 0, 0),
    ROW("bluefrontback", 12, H, 2, 0, 0),
    ROW("layers", 0, X, 0, 0, 0),
    ROW("layer 1", 100, 0, 0, 0, 1),   ROW("layer 2", 101, 0, 0, 0, 2),   ROW("layer 3", 102, 0, 0, 0, 3),
    ROW("layer 4", 103, 0, 0, 0, 4),   ROW("layer 5", 104, 0, 0, 0, 5),   ROW("layer 6", 105, 0, 0, 0, 6),
    ROW("layer 7", 106, 0, 0, 0, 7),   ROW("layer 8", 107, 0, 0, 0, 8),   ROW("layer 9", 108, 0, 0, 0, 9),
    ROW("layer 10", 109, 0, 0, 0, 10), ROW("layer 11", 110, 0, 0, 0, 11), ROW("layer 12", 111, 0, 0, 0, 12),
    ROW("layer 13", 112, 0, 0, 0, 13), ROW("layer 14", 113, 0, 0, 0, 14), ROW("layer 15", 114, 0, 0, 0, 15),
    ROW("layer 16", 115, 0, 0, 0, 16), ROW("layer 17", 116, 0, 0, 0, 17), ROW("layer 18", 117, 0, 0, 0, 18),
    ROW("layer 19", 118, 0, 0, 0, 19), ROW("layer 20", 119, 0, 0, 0, 20),
    ROW("mix", 0, X, 0, 0, 0),
    ROW("mix 1", 20, 0, 0, 0, 100),  ROW("mix 2", 21, 0, 0, 0, 101),  ROW("mix 3", 22, 0, 0, 0, 102),
    ROW("mix 4", 23, 0, 0, 0, 103),  ROW("mix 5", 24, 0, 0, 0, 104),  ROW("mix 6", 25, 0, 0, 0, 105),
    ROW("mix 7", 26, 0, 0, 0, 106),  ROW("mix 8", 27, 0, 0, 0, 107),  ROW("mix 9", 28, 0, 0, 0, 108),
    ROW("mix 10", 29, 0, 0, 0, 109), ROW("mix 11", 30, 0, 0, 0, 110), ROW("mix 12", 31, 0, 0, 0, 111),
    ROW("mix 13", 32, 0, 0, 0, 112), ROW("mix 14", 33, 0, 0, 0, 113), ROW("mix 15", 34, 0, 0, 0, 114),
    ROW("mix 16", 35, 0, 0, 0, 115), ROW("mix 17", 36, 0, 0, 0, 116), ROW("mix 18", 37, 0, 0, 0, 117),
    ROW("mix 19", 38, 0, 0, 0, 118), ROW("mix 20", 39, 0, 0, 0, 119),
    ROW(" ", 0, X, 0, 0, 0),
    ROW("uv setup 1", 500, 0, 0, 0, 500),
    ROW("uv setup 2", 501, 0, 0, 0, 501),
};
#undef ROW
// Nine plain modes, twenty layers, twenty mixes, two uv setups and three headings make 54. Adding
// or dropping a row stops the build until this count is changed too.
static_assert(std::size(kDisplayModes) == 54);

// The row of a display-mode value (separators are not modes).
const PREFS_ATTRIBUTE_KEY_VALUE* ModeRow(unsigned long mode) {
    // Headings carry value 0, just as "white" does, so the flag test is what keeps a heading from
    // ever standing for mode 0, whatever the order of the rows.
    for (const auto& r : kDisplayModes)
        if (!(r.flags & X) && static_cast<unsigned long>(r.value) == mode) return &r;
    return nullptr;
}

// Source 0 means that no controller is attached and the stored value holds. A reading that is
// infinite or not a number also gives the stored value, so a broken controller freezes the camera
// instead of spoiling the matrix.
float SourceValue(int32_t source, float stored) {
    if (source == 0) return stored;
    const float v = GetOneGenControllerParamScaled(static_cast<uint32_t>(source));
    return std::isfinite(v) ? v : stored;
}

// Keeps infinities and NaN out of the matrix calls, where one bad number would make every later
// vertex of the draw useless.
float Finite(float v, float fallback = 0.0f) { return std::isfinite(v) ? v : fallback; }

// Mode colours: flat colours on the white texture.
struct ModeColour {
    // Matched against the value column of the display-mode table, not against a row position.
    int32_t value;
    float r, g, b, a;
};
// A mode listed here is drawn in a flat colour; a mode missing from it takes the texture path
// instead. A new flat mode therefore needs an entry here as well as its table row.
const ModeColour kColours[] = {
    {6, 0, 0, 0, 0},          {1, 0.05f, 1.0f, 0.1f, 1},  {10, 0.21f, 0.22f, 0.23f, 1},
    {0, 1, 1, 1, 1},          {7, 1.0f, 0.13f, 0.15f, 1}, {8, 0.05f, 0.9f, 0.05f, 1},
    {9, 0.11f, 0.12f, 0.97f, 1}, {11, 0.1f, 0.1f, 0.3f, 1}, {12, 0.1f, 0.1f, 0.3f, 1},
};

}  // namespace

// The argument is unsigned, so a negative number converted by a caller becomes huge and fails the
// same test as 20 does.
ONE_MODEL_EDITOR_CONFIG* GetModelEditorConfig(unsigned long n) {
    if (n >= static_cast<unsigned long>(kModelEditorConfigs)) return nullptr;
    return &theModelEditor[n];
}

// Compares addresses only and never reads through the pointer, so null or a foreign pointer simply
// gives -1.
int32_t GetModelEditorConfigNumber(const ONE_MODEL_EDITOR_CONFIG* config) {
    for (int32_t i = 0; i < kModelEditorConfigs; ++i)
        if (&theModelEditor[static_cast<size_t>(i)] == config) return i;
    return -1;
}

// The selector has no effect: these rows are constant and have no check marks to refresh. A null
// count is allowed.
const PREFS_ATTRIBUTE_KEY_VALUE* GetModelShaderPixelKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kDisplayModes);
    return kDisplayModes;
}

// Rebuilds each configuration at its old address, so pointers held elsewhere still point at a live
// object. Nothing is locked here, so no draw or edit may be using a configuration meanwhile.
void ResetModelEditorConfigs() {
    for (int32_t i = 0; i < kModelEditorConfigs; ++i) {
        ONE_MODEL_EDITOR_CONFIG& c = theModelEditor[static_cast<size_t>(i)];
        // The atomic member makes the struct impossible to assign, hence the destructor call and
        // the construction in the same storage.
        c.~ONE_MODEL_EDITOR_CONFIG();
        new (&c) ONE_MODEL_EDITOR_CONFIG();
        c.modelSlot = static_cast<uint32_t>(i);  // configuration n shows slot n
    }
}

namespace {
// A fresh configuration has slot 0, so without this start-up object all of them would show the
// first model. It is defined after the array in the same file, which guarantees that the array is
// constructed before the slots are written.
struct ConfigSlots {
    ConfigSlots() {
        for (int32_t i = 0; i < kModelEditorConfigs; ++i) theModelEditor[static_cast<size_t>(i)].modelSlot = static_cast<uint32_t>(i);
    }
} gConfigSlots;
}  // namespace

// Takes the first group in list order that the text search accepts, so when several names match,
// the earliest wins. An empty part is refused rather than matching everything, and `out` is left
// untouched on failure.
bool GetGroupFromModel(GLMmodel* model, const char* part, _GLMgroup** out) {
    if (!model || !part || !*part) return false;
    for (_GLMgroup* g = model->groups; g; g = g->next)
        if (FindTextNoCase(g->name.c_str(), part)) {
            if (out) *out = g;
            return true;
        }
    return false;
}

// For each of 21 steps from -10 to 10 it draws three lines: red along x and blue along z in the
// plane y = 0, green along y in the plane z = 0. Texturing is off meanwhile so that the bound
// picture can't tint the lines, and is switched on at the end whatever it was before.
void DrawOrvaneGrid() {
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glBegin(GL_LINES);
    for (int i = -10; i <= 10; ++i) {
        const float f = static_cast<float>(i);
        glColor3f(1, 0.2f, 0.2f);
        glVertex3f(-10, 0, f);
        glVertex3f(10, 0, f);
        glColor3f(0.2f, 1, 0.2f);
        glVertex3f(f, -10, 0);
        glVertex3f(f, 10, 0);
        glColor3f(0.2f, 0.2f, 1);
        glVertex3f(f, 0, -10);
        glVertex3f(f, 0, 10);
    }
    glEnd();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

// Turns a source number into a bound texture and a texture matrix that fits it. Numbers outside
// the three ranges, or a source that yields no texture, end up with the white one.
void SetupTexturePerGroup(_GLMgroup* group, unsigned long source) {
    GLuint texture = 0;
    int32_t w = 1, h = 1;
    if (source >= 1 && source <= 50) {
        // Sources count layers from 1 because 0 means no source, while layer indices start at 0.
        ONEGLMOVIE* layer = GetGLMovie(static_cast<int32_t>(source - 1));
        if (layer) texture = GetTextureIDAndTextureSizeForLayerMovie(layer, static_cast<int32_t>(source - 1), &w, &h);
    } else if (source >= 100 && source <= 150) {
        texture = EngineTextureSources().GetKelmarCompositeMixPBufferImage(static_cast<int32_t>(source - 100), &w, &h);
    } else if (source >= 500 && source <= 502) {
        // This call reports sizes as 16-bit values, so they go through locals of that type before
        // widening. Source 500 asks for image 3 and source 501 for image 4.
        int16_t sw = 1, sh = 1;
        texture = GetTextureIDAndTextureSizeForImage(static_cast<uint32_t>(source - 497), &sw, &sh);
        w = sw;
        h = sh;
    }
    // The size has to be reset along with the texture, or the matrix below would scale for a
    // picture that isn't bound.
    if (texture == 0) {
        texture = GetTinyWhiteTextureID();
        w = h = 1;
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    // Rectangle textures are addressed in texels, while the model's coordinates run from 0 to 1.
    // The texture matrix does the conversion: with a picture 1920 wide, u = 0.5 reads texel 960.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Bit 0 says that the group has its own rectangle within the picture. Its top is counted
    // downwards but v grows upwards: with h = 1080, top = 100 and height = 200 the offset is 780,
    // so v from 0 to 1 covers 780 to 980. The scale is issued last because GL applies the last
    // call first.
    if (group && (group->nameParams.flags & 1u)) {
        const GROUP_NAME_PARAMS& r = group->nameParams;
        glTranslatef(static_cast<float>(r.left), static_cast<float>(h - r.top - r.height), 0);
        glScalef(static_cast<float>(r.width), static_cast<float>(r.height), 1);
    } else {
        glScalef(static_cast<float>(w), static_cast<float>(h), 1);
    }
    glMatrixMode(GL_MODELVIEW);
}

// Phase 0 sets the state for one pass and phase 1 takes it back, so calls must come in pairs
// around the triangles. A mode without a row changes nothing in either phase.
void modelSetUpLightingShaderPixelShader(unsigned long phase, _GLMgroup* group, unsigned long mode, unsigned long) {
    const PREFS_ATTRIBUTE_KEY_VALUE* row = ModeRow(mode);
    if (!row) return;
    if (phase == 0) {
        // Only front faces are switched to lines; both outline modes cull back faces further down,
        // so no filled back faces appear among the lines.
        if (row->extra[1] == 1) {
            glPolygonMode(GL_FRONT, GL_LINE);
            glEnable(GL_LINE_SMOOTH);
            glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        } else {
            glPolygonMode(GL_FRONT, GL_FILL);
        }
        const ModeColour* colour = nullptr;
        for (const auto& c : kColours)
            if (c.value == row->value) colour = &c;
        if (colour) {
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            // Texturing stays on with a white texel, which leaves the vertex colour as it is. Flat
            // and textured modes can thus share the same drawing path.
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
            // The flat colours are drawn as the table gives them: whatever colour FX program was
            // bound last would change them, so no program target is enabled here.
            glColor4f(colour->r, colour->g, colour->b, colour->a);
        } else {
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            SetupTexturePerGroup(group, static_cast<unsigned long>(row->extra[2]));
            // White lets the picture through unchanged; a previous pass may have left any colour
            // here.
            glColor4f(1, 1, 1, 1);
        }
        glEnable(GL_DEPTH_TEST);
        // Cull 0 shows front faces, 1 shows back faces only, and any other value shows both.
        // "blueback" uses 1, so it paints just the inside of the model.
        switch (row->extra[0]) {
        case 0:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        case 1:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default: glDisable(GL_CULL_FACE); break;
        }
    } else if (phase == 1) {
        // Returns to filled polygons without depth test or culling, so that neither the next pass
        // nor the flat drawing after the model inherits the settings of this one.
        glPolygonMode(GL_FRONT, GL_FILL);
        glShadeModel(GL_FLAT);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_CULL_FACE);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_VERTEX_PROGRAM_ARB);
    }
}

// Makes the group's linear projection when one is newly chosen and returns the flips as bits: 1
// for u, 2 for v. The last mapping is remembered in the group, so the projection isn't recomputed
// on each frame.
uint32_t WrangleCustomGroupTextures(ONE_MODEL_EDITOR_CONFIG*, GLMmodel* model, _GLMgroup* group, unsigned long mapping) {
    if (!group) return 0;
    if (mapping != group->lastTextureMapping && mapping >= 10 && mapping <= 12) {
        // Mappings 10, 11 and 12 become planes 1, 2 and 3, and the plane has to be set before the
        // projection is computed.
        group->texturePlane = static_cast<int32_t>(mapping - 9);
        glmGroupLinearTexture(model, group);
    }
    group->lastTextureMapping = static_cast<uint32_t>(mapping);
    if (mapping == 50) return 1;
    if (mapping == 51) return 2;
    return 0;
}

namespace {

// The group's corners in the order and with the texture coordinates the editor sends them:
// position x, y, z and u, v per corner.
constexpr int kGroupCornerFloats = 5;

// Unrolls the indexed triangles into plain corners, five floats each, so two triangles give 30
// floats. The caller's vector is emptied first but keeps its memory.
void GroupCorners(const GLMmodel* model, const _GLMgroup* g, bool groupCoords, uint32_t flip, bool winding,
                  std::vector<float>* out) {
    out->clear();
    out->reserve(3 * g->triangles.size() * kGroupCornerFloats);
    for (size_t j = 0; j < g->triangles.size(); ++j) {
        const GLMtriangle& T = model->triangles[g->triangles[j]];
        for (int n = 0; n < 3; ++n) {
            // Reading the corners as 2, 1, 0 turns the triangle round. The texture coordinates
            // below use the same k, so each corner keeps its own.
            const int k = winding ? 2 - n : n;
            float u = 0, v = 0;
            if (groupCoords) {
                // Group coordinates are stored per corner in the group's own triangle order, not
                // per shared vertex: triangle 4, corner 1 is corner 13, at floats 26 and 27.
                u = g->groupTexCoords[2 * (3 * j + static_cast<size_t>(k))];
                v = g->groupTexCoords[2 * (3 * j + static_cast<size_t>(k)) + 1];
            } else if (!model->texcoords.empty()) {
                u = model->texcoords[2 * T.tindices[k]];
                v = model->texcoords[2 * T.tindices[k] + 1];
            }
            // Mirrors within the 0 to 1 range, so it must happen here, before the texture matrix
            // scales to texels: u = 0.25 becomes 0.75.
            if (flip & 1) u = 1 - u;
            if (flip & 2) v = 1 - v;
            const float* p = &model->vertices[3 * T.vindices[k]];
            out->insert(out->end(), {p[0], p[1], p[2], u, v});
        }
    }
}

// Sends the group's triangles. Corners as the file gives them come straight from the slot's
// vertex buffer (`slotFirst` is the group's first corner there); group projections, flips and
// reversed winding from a copy kept with the group, made again only when they change.
void SendGroupTriangles(const ONE_OBJ_MODEL* slot, uint32_t slotFirst, GLMmodel* model, _GLMgroup* g,
                        uint32_t mapping, uint32_t flip, bool winding) {
    const uint32_t corners = static_cast<uint32_t>(3 * g->triangles.size());
    if (corners == 0) return;
    // Three corners of two floats make six per triangle. If the stored projection has another
    // size, the file's coordinates are used, which keeps GroupCorners from reading past its end.
    const bool groupCoords = mapping >= 10 && mapping <= 12 && g->groupTexCoords.size() == 6 * g->triangles.size();
    if (slot && !groupCoords && flip == 0 && !winding) {
        DrawOBJModelCorners(*slot, slotFirst, corners, false);
        return;
    }
    // What the copy was made for: bit 0 group coordinates, bits 1-2 the flips, bit 3 the winding,
    // and above them the group coordinates' generation; bit 63 marks a copy as made.
    const uint64_t key = (uint64_t{1} << 63) | (groupCoords ? 1u : 0u) | (flip & 3u) << 1 | (winding ? 8u : 0u) |
                         (groupCoords ? static_cast<uint64_t>(g->groupTexCoordsGeneration) << 4 : 0u);
    // A matching key means that the buffer can be drawn as it is. For mapping 10 with generation 3
    // the low bits are 1 + 48 = 49; for a v flip with reversed winding they are 4 + 8 = 12. The
    // key doesn't follow vertex positions, so code that changes those in place has to clear it.
    if (!g->drawBuffer || g->drawBufferKey != key) {
        // Kept between calls so that rebuilding many groups reuses one allocation per thread.
        static thread_local std::vector<float> data;
        GroupCorners(model, g, groupCoords, flip, winding, &data);
        GLuint name = g->drawBuffer;
        if (!name) glGenBuffers(1, &name);
        // The key hasn't been stored yet, so the next draw tries again.
        if (!name) return;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        g->drawBuffer = name;
        g->drawBufferKey = key;
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, g->drawBuffer);
    }
    // With five floats a corner takes 20 bytes and its texture coordinates start at byte 12. While
    // a buffer is bound, the pointer arguments below are offsets into it, not addresses.
    constexpr GLsizei kStride = kGroupCornerFloats * sizeof(float);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, reinterpret_cast<const void*>(0));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Left bound, this buffer would make later code that passes real memory addresses read them as
    // offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

// Expects the panel's camera to be in the modelview matrix already. Group settings come from
// tables indexed by the group's position in the list, so the walk must not skip a count.
void drawModelByGroup(const ORV_VIEWPORT& viewport, ONE_MODEL_EDITOR_CONFIG* c, GLMmodel* model, unsigned) {
    (void)viewport;
    bool lookAt = false;
    if (c->cameraMode == kModelCameraLookAt) {
        _GLMgroup* from = nullptr;
        _GLMgroup* to = nullptr;
        // Both names have to be found; otherwise the panel's camera stays in force. When they are,
        // the matrix is cleared first, so the camera's translation and x and z turns have no
        // effect in this mode, and only the y turn is applied again.
        if (GetGroupFromModel(model, c->lookAtFrom.c_str(), &from) && GetGroupFromModel(model, c->lookAtTo.c_str(), &to)) {
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            gluLookAt(from->centre[0], from->centre[1], from->centre[2], to->centre[0], to->centre[1], to->centre[2], 0, 1, 0);
            glRotatef(Finite(c->cameraRotateY), 0, 1, 0);
            lookAt = true;
        }
    }
    if (!lookAt) glTranslatef(model->position[0], model->position[1], model->position[2]);
    // The request flag is cleared with release order after the last value is written, so a thread
    // that reads 0 with acquire order sees the complete set. This stands before the groups move,
    // so the matrices hold the camera and the model's position only.
    if (c->captureRequest.load(std::memory_order_acquire)) {
        glGetDoublev(GL_MODELVIEW_MATRIX, c->capturedModelview);
        glGetDoublev(GL_PROJECTION_MATRIX, c->capturedProjection);
        GLint vp[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, vp);
        for (int i = 0; i < 4; ++i) c->capturedViewport[i] = vp[i];
        c->captureRequest.store(0, std::memory_order_release);
    }
    // The slot's vertex buffer holds this model's corners group after group.
    const ONE_OBJ_MODEL* slot = GetOBJModel(c->modelSlot);
    // The buffer can be used only if it was built from this very model. Without it every group is
    // drawn from its own copy.
    if (slot && (slot->model != model || !slot->vertexBuffer)) slot = nullptr;
    uint32_t slotFirst = 0;
    int32_t mode = 0;
    uint32_t n = 0;
    // The first corner advances in the loop header so that hidden groups, which leave the body by
    // `continue`, are counted too. Groups of 10 and 4 triangles start at corners 0 and 30, and a
    // third at 42.
    for (_GLMgroup* g = model->groups; g; slotFirst += static_cast<uint32_t>(3 * g->triangles.size()), g = g->next, ++n) {
        const uint32_t mapping = n < kModelEditorGroups ? static_cast<uint32_t>(c->groupTextureMapping[n]) : 0;
        const uint32_t flip = WrangleCustomGroupTextures(c, model, g, mapping);
        // A group past the tables keeps the mode of the group before it.
        if (n < kModelEditorGroups) mode = c->groupDisplayMode[n];
        // Override 0 means none, so "white", whose mode is 0, can't be forced on all groups.
        const int32_t shown = c->displayOverride ? c->displayOverride : mode;
        // Stands before the hidden test and outside the group's own matrix, so the grid shows even
        // when groups are off and doesn't follow their movement.
        if (c->axisGrid) DrawOrvaneGrid();
        if (shown == 6) continue;
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        if (n < kModelEditorGroups) {
            // The first index picks the control: 0 to 2 move, 3 to 5 turn, 6 dims.
            const auto& src = c->groupSources;
            if (src[3][n] || src[4][n] || src[5][n]) {
                // Only axes with a source are read again; an axis without one keeps the angle last
                // stored in the group, which is still applied as long as another axis has a
                // source.
                for (int a = 0; a < 3; ++a)
                    if (src[static_cast<size_t>(3 + a)][n])
                        g->controllerRotate[a] = Finite(GetOneGenControllerParamScaled(static_cast<uint32_t>(src[static_cast<size_t>(3 + a)][n])));
                // Moving the centre to the origin, turning and moving back makes the group spin in
                // place. GL applies the last call first, so the listing reads backwards.
                glTranslatef(g->centre[0], g->centre[1], g->centre[2]);
                if (g->controllerRotate[0] != 0) glRotatef(g->controllerRotate[0], 1, 0, 0);
                if (g->controllerRotate[1] != 0) glRotatef(g->controllerRotate[1], 0, 1, 0);
                if (g->controllerRotate[2] != 0) glRotatef(g->controllerRotate[2], 0, 0, 1);
                glTranslatef(-g->centre[0], -g->centre[1], -g->centre[2]);
            }
            // Issued after the turn, so it acts on the vertices before it: the movement follows
            // the turned axes. With a 90 degree turn about y, a positive x movement carries the
            // group along negative z.
            for (int a = 0; a < 3; ++a) {
                if (!src[static_cast<size_t>(a)][n]) continue;
                g->controllerTranslate[a] =
                    Finite(GetOneGenControllerParamScaled(static_cast<uint32_t>(src[static_cast<size_t>(a)][n]))) * model->scale;
                glTranslatef(a == 0 ? g->controllerTranslate[0] : 0, a == 1 ? g->controllerTranslate[1] : 0,
                             a == 2 ? g->controllerTranslate[2] : 0);
            }
        }
        // 1 leaves the pass colour alone. An unusable reading also gives 1, so a broken controller
        // doesn't black out the group.
        float dim = 1.0f;
        if (n < kModelEditorGroups && c->groupSources[6][n])
            dim = std::clamp(Finite(GetOneGenControllerParamScaled(static_cast<uint32_t>(c->groupSources[6][n])), 1.0f), 0.0f, 1.0f);
        const bool winding = n < kModelEditorGroups && c->groupWinding[n] != 0;
        // The first pass paints back faces dark blue, the second draws the chosen mode, and the
        // third adds the green outline when bit 0 of the flags is set.
        const int32_t passes[3] = {11, shown, 1};
        for (int p = 0; p < 3; ++p) {
            if (p == 2 && !(c->displayFlags & 1)) break;
            modelSetUpLightingShaderPixelShader(0, g, static_cast<unsigned long>(passes[p]), 0);
            // Must follow phase 0, which sets a colour of its own. For a textured mode, 0.5 halves
            // the picture's brightness.
            if (dim != 1.0f) glColor4f(dim, dim, dim, 1);
            SendGroupTriangles(slot, slotFirst, model, g, mapping, flip, winding);
            modelSetUpLightingShaderPixelShader(1, g, static_cast<unsigned long>(passes[p]), 0);
        }
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}

// Draws nothing until the models are loaded and the slot holds one, so callers needn't check
// beforehand.
void drawModelCallList2(const ORV_VIEWPORT& viewport, ONE_MODEL_EDITOR_CONFIG* c) {
    if (!c || c->modelSlot >= static_cast<uint32_t>(kNumOBJModels) || !GetModelObjectsLoaded()) return;
    ONE_OBJ_MODEL* slot = GetOBJModel(c->modelSlot);
    if (!slot || !slot->model) return;
    drawModelByGroup(viewport, c, slot->model, GLM_TEXTURE);
}

// Works in window pixels and replaces the current projection, viewport and modelview matrices
// without saving them; a caller that goes on drawing has to set its own again.
void DrawOneModelForEditorPanel(ONE_MODEL_EDITOR_CONFIG* c, const ORV_VIEWPORT& vp) {
    if (!c) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
    // The reading is stored in the configuration, so when the source is removed the camera stays
    // where the controller left it. The same holds for the rotations and translations below.
    if (c->cameraSources[6]) c->fieldOfView = SourceValue(c->cameraSources[6], c->fieldOfView);
    // A zero or broken field of view is no projection at all.
    const float fov = std::isfinite(c->fieldOfView) && c->fieldOfView > 0.0f && c->fieldOfView < 180.0f
                          ? c->fieldOfView
                          : kDefaultModelFieldOfView;
    // An empty viewport would otherwise divide by zero.
    const double aspect = vp.height > 0 ? static_cast<double>(vp.width) / vp.height : 1.0;
    gluPerspective(fov, aspect, 0.01, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    c->cameraRotateX = SourceValue(c->cameraSources[0], c->cameraRotateX);
    c->cameraRotateY = SourceValue(c->cameraSources[1], c->cameraRotateY);
    c->cameraRotateZ = SourceValue(c->cameraSources[2], c->cameraRotateZ);
    for (int a = 0; a < 3; ++a) c->cameraTranslate[a] = SourceValue(c->cameraSources[3 + a], c->cameraTranslate[a]);
    // Seen from the vertices the order is reversed: turn about y, then x, then z, and only then
    // the shift away from the eye. The turns thus happen about the model's origin, not about the
    // camera.
    glTranslatef(Finite(c->cameraTranslate[0]), Finite(c->cameraTranslate[1]), Finite(c->cameraTranslate[2]));
    glRotatef(-Finite(c->cameraRotateZ), 0, 0, 1);
    glRotatef(-Finite(c->cameraRotateX), 1, 0, 0);
    glRotatef(-Finite(c->cameraRotateY), 0, 1, 0);
    glColor4f(1, 1, 1, 1);
    glPolygonMode(GL_FRONT, GL_FILL);
    drawModelCallList2(vp, c);
    glPolygonMode(GL_FRONT, GL_FILL);
    // Groups leave the scale of their last texture in this matrix; uncleared, it would distort the
    // next textured drawing.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// The sign is tested before the conversion to unsigned; the upper limit is left to
// GetModelEditorConfig.
void DrawOneModelForMixScreen(ONEGLOUTPUT* output, int32_t model) {
    if (!output || model < 0) return;
    ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(static_cast<unsigned long>(model));
    if (!c) return;
    const ORV_BUFFER_RECT r = output->bufferRect;
    DrawOneModelForEditorPanel(c, ORV_VIEWPORT{static_cast<float>(r.x), static_cast<float>(r.y),
                                               static_cast<float>(r.width), static_cast<float>(r.height)});
}

}  // namespace orv
