/*
 * Draws a layer's picture on solid shapes with fixed-function OpenGL. The usual path is to stretch
 * 0..1 texture coordinates to the picture's size through the texture matrix, scale the modelview
 * matrix by the layer's size and aspect, emit the geometry or call a display list, then put state
 * back. The last step matters because matrices, culling, lighting and polygon mode belong to the
 * GL context and would carry over into the next draw.
 */
#include "layers/shape_fx.h"

#include <cmath>
#include <cstring>

#include "engine/texture_load.h"
#include "layers/fx_support.h"
#include "layers/geometry_fx.h"
#include "layers/planes.h"
#include "layers/tunnel.h"
#include "platform/gl/gl.h"
// After our GL header, which asks for the extension prototypes.
#include <GL/glu.h>

namespace orv {
namespace {

constexpr float kPi = 3.14159265358979f;

void ScaleModelview(const ONEGLMOVIE* m) {
    glMatrixMode(GL_MODELVIEW);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, m->drawSize);
}

void IdentityIn(std::initializer_list<GLenum> modes) {
    for (GLenum mode : modes) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
}

// Light 0 at (10, 5, 0), the vertex colour feeding ambient and diffuse of both faces.
void SetUpLight() {
    // GL transforms the position by the modelview matrix current at this call, so a caller that
    // has already scaled the shape gets a light placed in that scaled space.
    static const GLfloat kPosition[4] = {10, 5, 0, 1};
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_POSITION, kPosition);
}

void AllLightingOff() {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_MATERIAL);
}

int32_t RowStyle(const ONEGLMOVIE* m) { return m->drawFxRow ? m->drawFxRow->quadricStyle : 0; }

// Texture corners from corner 3: (0, 0), (0, 1), (1, 1), (1, 0).
void FaceFromCorner3(const float (&v)[4][3]) {
    static constexpr float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int c = 0; c < 4; ++c) {
        glTexCoord2f(kCorners[c][0], kCorners[c][1]);
        glVertex3f(v[c][0], v[c][1], v[c][2]);
    }
}

void FaceWith(const float (&t)[4][2], const float (&v)[4][3]) {
    for (int c = 0; c < 4; ++c) {
        glTexCoord2f(t[c][0], t[c][1]);
        glVertex3f(v[c][0], v[c][1], v[c][2]);
    }
}

}  // namespace

void DrawSphereFX(ONEGLMOVIE* m) {
    const int16_t id = m->drawFxId;
    const float w = m->drawTextureWidth, h = m->drawTextureHeight;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Id 18 mirrors the picture: the scale acts first and the translation second, so s becomes w -
    // w * s. With w = 640, s = 0.25 samples texel 480 instead of 160.
    if (id == 18) {
        glTranslatef(w, 0, 0);
        glScalef(-w, h, 1);
    } else {
        glScalef(w, h, 1);
    }
    ScaleModelview(m);
    const bool coloured = id == 120;
    if (coloured) {
        EnableTarget(m->fragmentTarget, false);
        const ORV_VERTEX_SHADER* vs = GetVertexShader(0, 1);
        if (vs->vertexProgram) LoadArbProgram(GL_VERTEX_PROGRAM_ARB, vs->vertexProgram, nullptr);
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
    }
    // The sphere comes from a display list, so the quadric style is applied through the polygon
    // mode, and fill is put back after the call.
    switch (RowStyle(m)) {
        case kGluPoint: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
        case kGluLine: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        case kGluFill: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
        default: break;  // the silhouette style keeps the mode as it is
    }
    if (id == 13) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        SetUpLight();
        glEnable(GL_COLOR_MATERIAL);
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (const uint32_t list = GetSphereGeometryList()) glCallList(list);
    AllLightingOff();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    IdentityIn({GL_TEXTURE, GL_MODELVIEW});
    if (coloured) glDisable(GL_VERTEX_PROGRAM_ARB);
}

void DrawDiscFX(ONEGLMOVIE* m) {
    ApplyTexelScale(m);
    // y is negated because gluDisk's t grows with y: this puts t = 0 at the top for a positive
    // size.
    glScalef(m->drawAbsSize * m->drawAspectX, -m->drawSize * m->drawAspectY, m->drawSize);
    if (GLUquadric* q = gluNewQuadric()) {
        const int32_t style = RowStyle(m);
        gluQuadricDrawStyle(q, static_cast<GLenum>(style ? style : kGluFill));
        gluQuadricNormals(q, GLU_SMOOTH);
        gluQuadricTexture(q, GL_TRUE);
        // A size that is not finite becomes radius 0, which draws no disc. The modelview scale
        // already holds the size, so it counts twice: 0.5 draws a radius of 0.25 before the aspect
        // factors.
        gluDisk(q, 0.0, std::isfinite(m->drawSize) ? m->drawSize : 0.0, 60, 60);
        gluDeleteQuadric(q);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// fx1 shrinks either the radius or the height, never both. 0 gives radius 1, 64 gives 0.5 and 128
// gives 0; above that the radius is 1 again and 192 gives half-height 0.5. For fx2, 0 gives 1
// repeat, 40 gives 3 and 255 gives 16.
void MagicLanternShape(int32_t fx1, int32_t fx2, float* radius, float* halfHeight, int32_t* repeats) {
    *radius = 1;
    *halfHeight = 1;
    if (fx1 > 128) *halfHeight = static_cast<float>(fx1 - 128) / 128.0f;
    else *radius = static_cast<float>(128 - fx1) / 128.0f;
    *repeats = fx2 / 16 + 1;
}

void DrawMagicLanternFX(ONEGLMOVIE* m) {
    ApplyTexelScale(m);
    ScaleModelview(m);
    float R = 1, H = 1;
    int32_t n = 1;
    MagicLanternShape(FxByte(m, 35), FxByte(m, 36), &R, &H, &n);
    if (m->drawFxId == 21) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }
    // 200 slices of pi / 100 make the full turn, and n / 200 of the picture per slice lays it
    // round n times: n = 4 gives a step of 0.02, so 50 slices per copy.
    const float step = static_cast<float>(n) / 200.0f, alpha = kPi / 100.0f;
    float u0 = 0, u1 = step;
    glBegin(GL_QUADS);
    for (int k = 200; k >= 0; --k) {
        const float a0 = alpha * static_cast<float>(k), a1 = alpha * static_cast<float>(k + 1);
        glTexCoord2f(u1, 0); glVertex3f(R * std::sin(a0), H, R * std::cos(a0));
        glTexCoord2f(u0, 0); glVertex3f(R * std::sin(a1), H, R * std::cos(a1));
        glTexCoord2f(u0, 1); glVertex3f(R * std::sin(a1), -H, R * std::cos(a1));
        glTexCoord2f(u1, 1); glVertex3f(R * std::sin(a0), -H, R * std::cos(a0));
        u0 += step;
        // A new copy starts by resetting u, not by texture wrapping; the small tolerance catches
        // float sums that end just below 1.
        if (u0 >= 1.0f - 1e-6f) u0 = 0;
        u1 = u0 + step;
    }
    glEnd();
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void DrawCubeFX(ONEGLMOVIE* m) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    ApplyTexelScale(m);
    ScaleModelview(m);
    glBegin(GL_QUADS);
    if (m->drawFxId == 30) {
        FaceWith({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
        FaceWith({{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}});
        FaceWith({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}});
        FaceWith({{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}});
        glEnd();
        glDisable(GL_CULL_FACE);
        IdentityIn({GL_TEXTURE, GL_MODELVIEW});
        return;
    }
    const bool coloured = m->drawFxId == 32;
    static constexpr float kFaceColours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    int face = 0;
    // Advances the face even when uncoloured. It has to run once before each of the six faces, as
    // a vertex takes the colour current when it is issued.
    auto colour = [&] {
        if (coloured) glColor4f(kFaceColours[face][0], kFaceColours[face][1], kFaceColours[face][2], m->drawStrobeAlpha);
        ++face;
    };
    // These six faces are wound the opposite way to the walls of id 30, so the same back-face
    // culling keeps their other side. A face added here has to follow that winding.
    colour();
    FaceFromCorner3({{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}});  // back
    colour();
    FaceFromCorner3({{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}});  // left
    colour();
    FaceFromCorner3({{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}});  // bottom
    colour();
    FaceWith({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}});  // right
    colour();
    FaceFromCorner3({{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}});  // front
    colour();
    FaceFromCorner3({{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}});  // top
    glEnd();
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_MATERIAL);
    IdentityIn({GL_TEXTURE, GL_MODELVIEW});
}

void DrawLayersCubeFX(ONEGLMOVIE* m) {
    DrawBasicOrthogonalPlaneDoubleSided(m);
    IdentityIn({GL_TEXTURE, GL_MODELVIEW});
    AllLightingOff();
}

void DrawTeapotFX(ONEGLMOVIE* m) {
    // Depth left by earlier drawing could hide the pot. Culling alone cannot order a handle, spout
    // and body that overlap, hence the depth test.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    ApplyTexelScale(m);
    ScaleModelview(m);
    // Placed after the scale but before the rotation, so the 15 degree turn moves the pot and not
    // the light.
    SetUpLight();
    glEnable(GL_COLOR_MATERIAL);
    glRotatef(15, 1, 1, 1);
    if (const uint32_t list = GetTeapotGeometryList()) glCallList(list);
    AllLightingOff();
    glDisable(GL_DEPTH_TEST);
    IdentityIn({GL_TEXTURE, GL_MODELVIEW});
}

void DrawKaleidoscopeFX(ONEGLMOVIE* m) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 0.5, 100);
    glMatrixMode(GL_TEXTURE);
    const float S = FxValue(m, 5);
    // GL applies the rotation below first and this scale second, so the picture turns in 0..1
    // space about the corner (0, 0).
    glScalef(static_cast<float>(m->drawTextureWidth) * S, static_cast<float>(m->drawTextureHeight) * S, 1);
    const float turn = m->parameters[3].angle.load();
    glRotatef(std::isfinite(turn) ? turn : 0.0f, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    DrawTheFuckingTunnel(m);
    IdentityIn({GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW});
}

}  // namespace orv
