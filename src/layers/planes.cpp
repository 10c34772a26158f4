#include "layers/planes.h"

#include <GL/glu.h>

#include <atomic>
#include <cstring>

#include "core/prefs.h"
#include "engine/media_server_device.h"
#include "engine/texture_load.h"
#include "layers/seams.h"
#include "layers/teapot_shape.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

std::atomic<bool> gBlur{false};
std::atomic<uint32_t> gFragmentTarget{0};
std::atomic<uint32_t> teapotGeometryList{0}, sphereGeometryList{0}, discGeometryList{0};
constexpr int kTeapotGrid = 14;

void Enable(uint32_t target, bool on) {
    if (!target) return;
    if (on) glEnable(target);
    else glDisable(target);
}

void CubeOfLayers(ONEGLMOVIE* layer);

}  // namespace

void SetGlFragmentTextureMode(uint32_t target) { gFragmentTarget.store(target); }
uint32_t GetglFragmentTextureMode() { return gFragmentTarget.load(); }

void DrawPlaneQuad(const ONEGLMOVIE* m) {
    const float s = m->drawSize, T = m->drawTextureAspect;
    const float w = m->drawTextureWidth, h = m->drawTextureHeight;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex3f(-s * T, s, 0);
    glTexCoord2f(0, h); glVertex3f(-s * T, -s, 0);
    glTexCoord2f(w, h); glVertex3f(s * T, -s, 0);
    glTexCoord2f(w, 0); glVertex3f(s * T, s, 0);
    glEnd();
}

void DrawBasicOrthogonalPlane(ONEGLMOVIE* m) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1.0f);
    DrawPlaneQuad(m);
}

void DrawBasicOrthogonalPlanePixelZoom(ONEGLMOVIE* m) {
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    DrawBasicOrthogonalPlane(m);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void DrawPerspectivePlane(ONEGLMOVIE* m) {
    const float fx1 = m->parameters[35].value.load(), fx2 = m->parameters[36].value.load();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fx1 + 16.0, 1.0, 0.5, 1000.0);
    gluLookAt(0, 0, fx2 / 50.0 + 1.0, 0, 0, 0, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    DrawBasicOrthogonalPlane(m);
}

namespace {
// The six faces of the cube of layers, vertices at +-1, each listed from corner 3 of the picture:
// the texture corners (0, 0), (0, 1), (1, 1), (1, 0) in turn, row 0 at the top of the picture.
struct CubeFace {
    float v[4][3];
};
constexpr CubeFace kCubeBack{{{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}}};
constexpr CubeFace kCubeLeft{{{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}};
constexpr CubeFace kCubeBottom{{{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}};
constexpr CubeFace kCubeRight{{{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}};
constexpr CubeFace kCubeFront{{{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}};
constexpr CubeFace kCubeTop{{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}};
constexpr float kCornerFrom3[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Which layer shows on which faces: layer 0 back and left, 1 bottom and right, 2 front, 3 top.
struct CubeGroup {
    int32_t layer;
    const CubeFace* faces[2];
};
constexpr CubeGroup kCubeGroups[4] = {
    {0, {&kCubeBack, &kCubeLeft}}, {1, {&kCubeBottom, &kCubeRight}}, {2, {&kCubeFront, nullptr}}, {3, {&kCubeTop, nullptr}}};

// The pictures of layers 0 to 3 on the six faces of a cube, each group with its own texture and
// texel scale; with three layers or fewer the top shows layer 0.
void CubeOfLayers(ONEGLMOVIE* m) {
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, m->drawSize);
    for (const CubeGroup& g : kCubeGroups) {
        const int32_t source = g.layer == 3 && GetNumOrv3Layers() <= 3 ? 0 : g.layer;
        int32_t w = 1, h = 1;
        const uint32_t tex = GetTextureIDAndTextureSizeForLayerMovie(nullptr, source, &w, &h);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
        Enable(m->fragmentTarget, true);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glScalef(static_cast<float>(w), static_cast<float>(h), 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glBegin(GL_QUADS);
        for (const CubeFace* face : g.faces) {
            if (!face) continue;
            for (int c = 0; c < 4; ++c) {
                glTexCoord2f(kCornerFrom3[c][0], kCornerFrom3[c][1]);
                glVertex3f(face->v[c][0], face->v[c][1], face->v[c][2]);
            }
        }
        glEnd();
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
}  // namespace

void DrawBasicOrthogonalPlaneDoubleSided(ONEGLMOVIE* m) { CubeOfLayers(m); }

void DrawTestForBlurEnable(ONEGLMOVIE* m) {
    const auto& blur = LayersDrawing().DrawBlurPBufferImage;
    if (gBlur.load() && blur.filled()) blur(m);
    else DrawBasicOrthogonalPlane(m);
}

void DisableTextureUnitsAfterDraw(int16_t count) {
    const uint32_t fp = GetglFragmentTextureMode();
    for (int16_t u = 1; u <= count; ++u) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        Enable(fp, false);
    }
    glActiveTexture(GL_TEXTURE0);
}

namespace {
// Identity modelview, units 1-3 off, the opaque white texture on unit 0 with rectangle
// texturing on and the fragment-program kind off. Returns that kind, for switching it back on.
uint32_t PlainWhiteUnitZero() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    DisableTextureUnitsAfterDraw(3);
    const uint32_t fp = GetglFragmentTextureMode();
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    Enable(fp, false);
    return fp;
}
}  // namespace

void EraseScreenUsingGeometry(bool tinted, float amount) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    const uint32_t fp = PlainWhiteUnitZero();
    float alpha = amount * amount;
    if (amount < 2.0f / 255.0f) alpha = 2.0f / 255.0f;
    glColor4f(0, 0, tinted ? 0.2f : 0.0f, alpha);
    // The colour times the opaque white texel is the colour itself: the quad is drawn untextured,
    // which costs a software renderer a texture fetch less for every pixel of the output. A 3D or
    // cube texture on unit 0 would take precedence over the white one: then it draws as before.
    // A 1D or 2D texture left on by other drawing is switched off for the quad and on again.
    const bool volume = glIsEnabled(GL_TEXTURE_3D) || glIsEnabled(GL_TEXTURE_CUBE_MAP);
    const bool oneD = !volume && glIsEnabled(GL_TEXTURE_1D), twoD = !volume && glIsEnabled(GL_TEXTURE_2D);
    if (!volume) {
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        if (oneD) glDisable(GL_TEXTURE_1D);
        if (twoD) glDisable(GL_TEXTURE_2D);
    }
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-50, 50);
    glTexCoord2f(0, 1); glVertex2f(-50, -50);
    glTexCoord2f(1, 1); glVertex2f(50, -50);
    glTexCoord2f(1, 0); glVertex2f(50, 50);
    glEnd();
    if (oneD) glEnable(GL_TEXTURE_1D);
    if (twoD) glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    Enable(fp, true);
}

void EraseScreenUsingGeometryClearsShitOn10_3_5() {
    const uint32_t fp = PlainWhiteUnitZero();
    glColor4f(0, 0, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(-200, -201);
    glVertex2f(-200, -200);
    glVertex2f(-201, -201);
    glVertex2f(-201, -200);
    glEnd();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    Enable(fp, true);
}

void GenerateGeometryLists() {
    if (teapotGeometryList.load() == 0) {
        // The solid teapot of size 1, its patches cut into 14 x 14 quads each.
        const GLuint list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        DrawSolidTeapot(kTeapotGrid, 1.0f);
        glEndList();
        teapotGeometryList.store(list);
    }
    if (sphereGeometryList.load() == 0) {
        const GLuint list = glGenLists(1);
        if (GLUquadric* q = gluNewQuadric()) {
            gluQuadricNormals(q, GLU_SMOOTH);
            gluQuadricTexture(q, GL_TRUE);
            glNewList(list, GL_COMPILE);
            gluSphere(q, 1.0, 60, 60);
            glEndList();
            gluDeleteQuadric(q);
        }
        sphereGeometryList.store(list);
    }
    if (discGeometryList.load() == 0) {
        const GLuint list = glGenLists(1);
        if (GLUquadric* q = gluNewQuadric()) {
            gluQuadricNormals(q, GLU_SMOOTH);
            gluQuadricTexture(q, GL_TRUE);
            glNewList(list, GL_COMPILE);
            gluDisk(q, 0.0, 1.0, 60, 60);
            glEndList();
            gluDeleteQuadric(q);
        }
        discGeometryList.store(list);
    }
}

void ForgetGeometryLists() {
    teapotGeometryList.store(0);
    sphereGeometryList.store(0);
    discGeometryList.store(0);
}

uint32_t GetTeapotGeometryList() { return teapotGeometryList.load(); }
uint32_t GetSphereGeometryList() { return sphereGeometryList.load(); }
uint32_t GetDiscGeometryList() { return discGeometryList.load(); }

void LoadBlurModePreference() {
    // The key text of the preferences dialog's check box: "ON" or "OFF" (the default, also for a
    // missing key or a text it does not know).
    char text[16] = {0};
    const bool on =
        GetCStringPreferences(kPrefsSettings, "BlurFX/Enable", text, sizeof text - 1) && std::strcmp(text, "ON") == 0;
    BlurMode(2, on ? 1 : 0);
}

int32_t BlurMode(int32_t operation, int32_t value) {
    switch (operation) {
        case 1: return gBlur.load() ? 1 : 0;
        case 2: gBlur.store(value != 0); return value;
        case 5: return 1;
        default: return 0;
    }
}

}  // namespace orv
