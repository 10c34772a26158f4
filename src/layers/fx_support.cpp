/*
 * Helpers shared by the geometry effects: they read parameters with NaN and range handling, and
 * set small pieces of GL state.
 */
#include "layers/fx_support.h"

#include <cmath>

#include "platform/gl/gl.h"

namespace orv {

float FxValue(const ONEGLMOVIE* m, int n) {
    const float v = m->parameters[static_cast<size_t>(n)].value.load();
    return std::isnan(v) ? 0.0f : v;
}

int32_t FxByte(const ONEGLMOVIE* m, int n) {
    // NaN has already become 0; truncation comes before the clamp, so 254.9 gives 254 and 300
    // gives 255.
    const int32_t v = TruncToInt32(FxValue(m, n));
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

void TextureCornerWalk::TextureCoordsAntiClockwiseNext() {
    static constexpr float kCorners[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    glTexCoord2f(kCorners[corner][0] * scaleX, kCorners[corner][1] * scaleY);
    // Adding 3 modulo 4 steps back by one without going negative: from 2 the corners run 2, 1, 0,
    // 3.
    corner = (corner + 3) & 3;
}

void LayerViewportSize(const ONEGLMOVIE*, float* width, float* height) {
    // GL's own viewport: the layer record keeps the last output's, while previews and mixes draw
    // the same layer into other buffers.
    GLint vp[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, vp);
    *width = vp[2] > 0 ? static_cast<float>(vp[2]) : 1.0f;
    *height = vp[3] > 0 ? static_cast<float>(vp[3]) : 1.0f;
}

void EnableTarget(uint32_t target, bool on) {
    if (!target) return;
    if (on) glEnable(target);
    else glDisable(target);
}

void ApplyTexelScale(const ONEGLMOVIE* m) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Lets effects give coordinates from 0 to 1 where rectangle textures need texels.
    glScalef(static_cast<float>(m->drawTextureWidth), static_cast<float>(m->drawTextureHeight), 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace orv
