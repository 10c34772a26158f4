/*
 * Draws a layer's picture on a quadrilateral whose corners the user moves, or cut into horizontal
 * strips. DoKeystoneFX builds the quadrilateral from the layer's parameters, derives the warp
 * matrices from it and draws with both. It leaves them in a slot per layer, which GetLayerKeystone
 * hands out, so a reader sees the values of the last keystone draw. DrawThinLines keeps nothing
 * between calls.
 */
#include "layers/keystone_fx.h"

#include <array>
#include <cmath>

#include "layers/fx_support.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// Render task only: written by the keystone draw, read by the parts that show the quadrilateral.
std::array<LAYER_KEYSTONE, 32> gLayerKeystones;

LAYER_KEYSTONE& KeystoneOf(const ONEGLMOVIE* m) {
    const int32_t i = m->layerIndex;
    // An index outside 0..31 shares slot 0, so the draw still has somewhere to write;
    // GetLayerKeystone answers null for such an index instead.
    return gLayerKeystones[static_cast<size_t>(i >= 0 && i < 32 ? i : 0)];
}

// The whole picture of the layer's texture, in texels.
ORV_RECT16 PictureRect(const ONEGLMOVIE* m) {
    ORV_RECT16 r;
    r.bottom = m->drawTextureHeight;
    r.right = m->drawTextureWidth;
    return r;
}

}  // namespace

const LAYER_KEYSTONE* GetLayerKeystone(int32_t layer) {
    if (layer < 0 || layer >= 32) return nullptr;
    return &gLayerKeystones[static_cast<size_t>(layer)];
}

KEYSTONE_ARRAY LayerKeystoneQuad(const ONEGLMOVIE* m, float r, float q) {
    auto k = [m](int n) { return FxValue(m, n); };
    KEYSTONE_ARRAY a;
    // Parameters 19 to 26 are x, y pairs added to the corners of an upright rectangle. With r =
    // 0.7, q = 1 and 0.1 in parameter 19 alone, the top-left corner is (-0.6, 0.7).
    a.corner = {{{-r * q + k(19), r + k(20)}, {-r * q + k(21), -r + k(22)}, {r * q + k(23), -r + k(24)}, {r * q + k(25), r + k(26)}}};
    return a;
}

void DoKeystoneFX(ONEGLMOVIE* m) {
    LAYER_KEYSTONE& ks = KeystoneOf(m);
    const int16_t fx = m->drawFxValue;
    if (fx == 5 || fx == 9) {
        ks.keystoneQuad = LayerKeystoneQuad(m, m->drawSize, m->drawTextureAspect);
        // The matrices are derived from the corners, so they must be recomputed after each change
        // of the quadrilateral and before the draw.
        CalculatePerspectiveWarpMatrices(&ks.keystoneWarp, ks.keystoneQuad);
        if (fx == 5) {
            PerspectiveWarp(&ks.keystoneWarp, ks.keystoneQuad, PictureRect(m), 1.0f, m->drawStrobeAlpha);
            return;
        }
        // The grid is drawn with texturing off; both switches are turned on again below, so the
        // caller gets texturing back.
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        EnableTarget(m->fragmentTarget, false);
        DrawCalibratePerspectiveGrid(&ks.keystoneWarp, ks.keystoneQuad, PictureRect(m), 1.0f, m->drawStrobeAlpha);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        EnableTarget(m->fragmentTarget, true);
    } else if (fx == 6) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The area here has a fixed half-height of 0.7, whatever the layer's size and aspect;
        // position and angle go to the block inside it.
        ks.keystoneQuad = LayerKeystoneQuad(m, 0.7f, 1.0f);
        CalculatePerspectiveWarpMatrices(&ks.keystoneWarp, ks.keystoneQuad);
        // The factor is 1 / (2 pi), so an angle of 360 becomes about 57.3. A NaN or infinite
        // result is replaced by 0 in the call.
        const float angle = m->parameters[2].angle.load() * 0.1591549431f;
        DrawBlockOnCalibratePerspectiveGrid(PictureRect(m), ks.keystoneWarp, ks.keystoneQuad, std::isfinite(angle) ? angle : 0.0f,
                                            FxValue(m, 32), m->drawXPos, m->drawYPos, m->drawStrobeAlpha);
    }
}

void DrawThinLines(ONEGLMOVIE* m) {
    const float s = m->drawSize, T = m->drawTextureAspect;
    const float w = m->drawTextureWidth, h = m->drawTextureHeight;
    // The added 1 keeps the division by n below valid when the parameter is 0.
    const int32_t n = FxByte(m, 35) + 1;
    const float gap = static_cast<float>(FxByte(m, 36)) / 255.0f;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glScalef(m->drawAbsSize * m->drawAspectX, s * m->drawAspectY, 1);
    // `band` is half the height of a strip's share and `l` half of what is drawn of it. With s =
    // 1, n = 4 and gap = 0.2, band is 0.25, l is 0.2 and the centres c are -0.75, -0.25, 0.25 and
    // 0.75.
    const float band = s / static_cast<float>(n), l = band * (1.0f - gap), x = s * T;
    const bool own = m->drawFxId == 26;
    glBegin(GL_QUADS);
    for (int32_t k = 0; k < n; ++k) {
        const float c = static_cast<float>(k + 1) * 2.0f * band - band - s;
        // Without `own` each strip repeats the whole picture, squeezed to the strip's height.
        if (!own) {
            glTexCoord2f(0, 0); glVertex3f(-x, c + l, 0);
            glTexCoord2f(0, h); glVertex3f(-x, c - l, 0);
            glTexCoord2f(w, h); glVertex3f(x, c - l, 0);
            glTexCoord2f(w, 0); glVertex3f(x, c + l, 0);
        } else {
            // Each strip shows only its own part: y from -s to s becomes 0 to 1. With s = 1, n = 4
            // and no gap the first strip gets 0 to 0.25. A size of 0 would divide by zero, hence
            // the test.
            const float t1 = s != 0.0f ? (c - l + s) / (2.0f * s) : 0.0f, t2 = s != 0.0f ? (c + l + s) / (2.0f * s) : 0.0f;
            glTexCoord2f(0, t1 * h); glVertex3f(-x, c - l, 0);
            glTexCoord2f(0, t2 * h); glVertex3f(-x, c + l, 0);
            glTexCoord2f(w, t2 * h); glVertex3f(x, c + l, 0);
            glTexCoord2f(w, t1 * h); glVertex3f(x, c - l, 0);
        }
    }
    glEnd();
}

}  // namespace orv
