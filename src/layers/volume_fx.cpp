/*
 * Shows a picture or a volume texture as small squares or as slices, using fixed-function OpenGL.
 * The two Dotmura effects set a camera and their matrices, then replay a grid of 20736 squares
 * from one shared cache of eight display lists. The marble effect binds a volume and leaves the
 * drawing to the plane routine, which reads from the GL enable state whether there is a volume to
 * slice. Each effect ends by enabling the layer's own texture target again, and the cache has no
 * lock, so the calls belong on one thread with the GL context current.
 */
#include "layers/volume_fx.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "engine/texture_load.h"
#include "layers/fx_support.h"
#include "platform/gl/gl.h"
// After our GL header, which asks for the extension prototypes.
#include <GL/glu.h>

namespace orv {
namespace {

LayersImagesSeam gLayersImages;

// The grids are compiled into display lists, one per effect and FX 1 / FX 2 pair, so that layers
// showing the effect with different values each replay their own (a few lists, the least recently
// used one replaced). Render task only.
struct DotmuraList {
    int32_t effect = 0, fx1 = -1, fx2 = -1;
    // 0 marks a slot without a list, which works because glGenLists returns 0 just on failure.
    uint32_t list = 0;
    uint64_t lastUse = 0;
};
std::array<DotmuraList, 8> gDotmuraLists;
// Counts grid draws; the slot with the smallest lastUse is the one unused for longest.
uint64_t gDotmuraClock = 0;
uint32_t gDotmuraBuilds = 0;

// The calls run x, y, z, so a vertex is turned about z first and about x last.
void Rotations(const ONEGLMOVIE* m, bool x, bool y, bool z) {
    if (x) glRotatef(-m->parameters[3].angle.load(), 1, 0, 0);
    if (y) glRotatef(-m->parameters[4].angle.load(), 0, 1, 0);
    if (z) glRotatef(-m->parameters[2].angle.load(), 0, 0, 1);
}

void DotmuraProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(16, 1, 0.5, 1000);
    // The camera is multiplied into the projection matrix, so the effects can load identity into
    // the modelview matrix without losing it. With the eye 1 unit away and a 16 degree angle,
    // about 0.28 units are visible in height at z = 0.
    gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
}

// Replays the list of (effect, FX 1, FX 2), building it (and drawing it while it is built) first
// when there is none.
template <typename Emit>
void DotmuraGrid(int32_t effect, int32_t fx1, int32_t fx2, Emit emit) {
    ++gDotmuraClock;
    DotmuraList* slot = nullptr;
    for (DotmuraList& l : gDotmuraLists)
        if (l.list && l.effect == effect && l.fx1 == fx1 && l.fx2 == fx2) slot = &l;
    if (slot) {
        slot->lastUse = gDotmuraClock;
        // Colour, matrices and texture binding are set by the caller outside the list, so they can
        // change from frame to frame without a rebuild.
        glCallList(slot->list);
        return;
    }
    // A slot that was never filled has lastUse 0, so no filled slot displaces it once it is
    // picked. With eight lists held, the one with the smallest lastUse goes.
    slot = &gDotmuraLists[0];
    for (DotmuraList& l : gDotmuraLists)
        if (!l.list || l.lastUse < slot->lastUse) slot = &l;
    if (slot->list) glDeleteLists(slot->list, 1);
    *slot = DotmuraList{effect, fx1, fx2, glGenLists(1), gDotmuraClock};
    // Without a list name the grid is drawn directly; the slot stays empty, so a later call tries
    // again.
    if (!slot->list) {
        emit();
        return;
    }
    ++gDotmuraBuilds;
    glNewList(slot->list, GL_COMPILE_AND_EXECUTE);
    emit();
    glEndList();
}

// The 6 x 288 x 12 squares, each with one texture coordinate.
template <typename Coord>
void Squares(float w, float h, Coord coord) {
    glBegin(GL_QUADS);
    for (int k = 0; k < 6; ++k) {
        // Depth layers lie 1/48 apart going away from the eye; the sixth is at about -0.104.
        const float z = -static_cast<float>(k) / 48.0f;
        for (int r = 0; r < 288; ++r)
            for (int c = 0; c < 12; ++c) {
                // Row 0 is the top one: r = 0 gives y of about 0.497 and r = 287 gives -0.5.
                const float x = static_cast<float>(c) / 12.0f - 0.5f, y = static_cast<float>(287 - r) / 288.0f - 0.5f;
                // Set once before the four corners; the current coordinate holds for all of them,
                // so the square shows a single sample of the texture.
                coord(c, r, k);
                glVertex3f(x, y, z);
                glVertex3f(x + w, y, z);
                glVertex3f(x + w, y + h, z);
                glVertex3f(x, y + h, z);
            }
    }
    glEnd();
}

}  // namespace

LayersImagesSeam& LayersImages() { return gLayersImages; }

uint32_t GetDotmuraListBuilds() { return gDotmuraBuilds; }

// Clears the slots without glDeleteLists, since the names mean nothing once their context is gone
// and could belong to other lists in a new one.
void ForgetDotmuraLists() { gDotmuraLists.fill(DotmuraList{}); }

int32_t MarbleImageForFX(float fx1) {
    static constexpr std::array<int32_t, 5> kImages = {28, 28, 29, 30, 31};
    // NaN and infinities become -1 and so fall back to image 28. Fractions are cut: 3.9 picks
    // entry 3, image 30.
    const int32_t v = TruncToInt32(std::isfinite(fx1) ? fx1 : -1.0f);
    return v >= 0 && v < 5 ? kImages[static_cast<size_t>(v)] : 28;
}

void Draw3dDotmura(ONEGLMOVIE* m) {
    DotmuraProjection();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    Rotations(m, true, true, true);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, true);
    glColor4f(1, 1, 1, m->drawStrobeAlpha);
    const int32_t fx1 = FxByte(m, 35), fx2 = FxByte(m, 36);
    // FX 1 is the square's side in thousandths: 4 gives 0.004, and 0 gives squares without area.
    const float q = static_cast<float>(fx1) * 0.001f;
    // The effect number keeps this grid apart from that of effect 132, which shares the cache and
    // may have the same FX pair.
    DotmuraGrid(131, fx1, fx2, [q] {
        // Rectangle textures are addressed in texels, not 0 to 1: depth layer 5, column 11 reads
        // at 211.
        Squares(q, q, [](int c, int r, int k) { glTexCoord2f(static_cast<float>(c + 40 * k), static_cast<float>(r)); });
    });
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, true);
}

void Draw3dDotmura3dTexture(ONEGLMOVIE* m) {
    DotmuraProjection();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The y rotation turns the texture coordinates and not the grid, so the volume moves through
    // squares that stay in place; Rotations is therefore called without y below.
    glRotatef(-m->parameters[4].angle.load(), 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    Rotations(m, true, false, true);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1);
    const uint32_t volume = gLayersImages.GetInterfaceImage3DTexture(31);
    if (volume) {
        glEnable(GL_TEXTURE_3D);
        EnableTarget(m->fragmentTarget, false);
        glBindTexture(GL_TEXTURE_3D, volume);
        glColor4f(1, 1, 1, m->drawStrobeAlpha);
        DotmuraGrid(132, FxByte(m, 35), FxByte(m, 36), [] {
            // A quarter of the 1/12 column step and of the 1/288 row step, which leaves gaps
            // between the squares.
            Squares(1.0f / 48.0f, 1.0f / 1152.0f, [](int c, int r, int k) {
                glTexCoord3f(static_cast<float>(c) / 12.0f, static_cast<float>(r) / 288.0f, static_cast<float>(k) / 6.0f);
            });
        });
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_3D);
    EnableTarget(m->fragmentTarget, true);
}

void QV2008DrawBasicOrthogonal3DPlane(ONEGLMOVIE* m) {
    float vpW = 1, vpH = 1;
    LayerViewportSize(m, &vpW, &vpH);
    // Both half sizes are divided by the width, which keeps the slices' proportions. At a width of
    // 1920 they are 0.0375 and 0.16875.
    const float a = 72.0f / vpW, b = 324.0f / vpW;
    auto fx = [m](int n) { return static_cast<float>(FxByte(m, n)); };
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Read from the last call up: a coordinate is offset, scaled, then rotated about the centre of
    // the volume, so the offset grows with the scale. 127 is neutral for offset and angle, 100 for
    // scale; an offset value of 137 moves by 0.1.
    glTranslatef(0.5f, 0.5f, 0.5f);
    glRotatef(-(fx(49) - 127), 1, 0, 0);
    glRotatef(-(fx(50) - 127), 0, 1, 0);
    glRotatef(-(fx(51) - 127), 0, 0, 1);
    glTranslatef(-0.5f, -0.5f, -0.5f);
    glScalef(fx(46) * 0.01f, fx(47) * 0.01f, fx(48) * 0.01f);
    glTranslatef((fx(36) - 127) * 0.01f, (fx(44) - 127) * 0.01f, (fx(45) - 127) * 0.01f);
    glMatrixMode(GL_MODELVIEW);
    auto slices = [a, b](bool outline) {
        for (int k = 0; k < 6; ++k) {
            // Slices stand side by side, the first centred on the layer position and the sixth
            // ending at 11a, while r steps from 0 to 1 through the volume.
            const float left = -a + 2.0f * a * static_cast<float>(k), right = left + 2.0f * a, r = static_cast<float>(k) / 5.0f;
            glBegin(outline ? GL_LINE_LOOP : GL_QUADS);
            if (outline) glTexCoord2f(0, 0);
            if (!outline) glTexCoord3f(0, 0, r);
            glVertex2f(left, b);
            if (!outline) glTexCoord3f(0, 1, r);
            glVertex2f(left, -b);
            if (!outline) glTexCoord3f(1, 1, r);
            glVertex2f(right, -b);
            if (!outline) glTexCoord3f(1, 0, r);
            glVertex2f(right, b);
            glEnd();
        }
    };
    // The caller signals a bound volume by leaving GL_TEXTURE_3D enabled.
    if (glIsEnabled(GL_TEXTURE_3D)) slices(false);
    // The finite test keeps a NaN or infinite FX 1 from counting as 0, whatever byte it converts
    // to.
    if (FxByte(m, 35) == 0 && std::isfinite(FxValue(m, 35))) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_TEXTURE_3D);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        EnableTarget(m->fragmentTarget, false);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
        glColor4f(1, 1, 1, m->drawStrobeAlpha);
        slices(true);
    }
}

void QV2008DrawMarble3dTexture(ONEGLMOVIE* m) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    const uint32_t volume = gLayersImages.GetInterfaceImage3DTexture(MarbleImageForFX(FxValue(m, 35)));
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    // A missing volume draws no slices (only the outlines of FX 1 = 0).
    if (volume) {
        glBindTexture(GL_TEXTURE_3D, volume);
        glEnable(GL_TEXTURE_3D);
        // Wrap modes belong to the bound texture object, so the bind must come first. Clamping
        // repeats the edge texels where offset or rotation leads outside the volume, instead of
        // tiling it.
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    QV2008DrawBasicOrthogonal3DPlane(m);
    glDisable(GL_TEXTURE_3D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, true);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

int32_t GetDotmura3dExtendedInformation(int16_t selector, ONEGLMOVIE*, char* text, char*) {
    if (text && selector == 5) std::snprintf(text, 64, "pixel size");
    return 0;
}

int32_t QV2008GetDotmura3d_TextureExperiments_ExtendedInformation(int16_t selector, ONEGLMOVIE*, char* text, char*) {
    static constexpr const char* kLabels[] = {"which image", "x pos",   "y pos",   "z pos", "x scale",
                                              "y scale",     "z scale", "x rot",   "y rot", "z rot"};
    if (!text) return 0;
    if (selector == 5) std::snprintf(text, 64, "%s", kLabels[0]);
    else if (selector == 6) std::snprintf(text, 64, "%s", kLabels[1]);
    else if (selector >= 13 && selector <= 20) std::snprintf(text, 64, "%s", kLabels[selector - 11]);
    return 0;
}

}  // namespace orv
