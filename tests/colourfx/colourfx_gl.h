// The GL world of the colour FX pixel tests: an upload context and two output contexts sharing
// its names, made once for the whole run (program names stay valid in their share group) and set
// up as the engine's start does: the upload context's program slot, then each output's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/layer.h"
#include "platform/gl/gl.h"

namespace orvtest {

struct ColourFXContexts {
    orv::platform::GlContext* upload = nullptr;
    orv::platform::GlContext* output0 = nullptr;
    orv::platform::GlContext* output1 = nullptr;
};

// The contexts (64 x 48 drawables), or null members with `error` set when none can be made.
ColourFXContexts SharedColourFXContexts(std::string* error);

// A w x h picture on `layer` (nearest filtering, rectangle texture `tex`), texel (x, y) from `texel`.
template <typename F>
void LayerPicture(orv::ONEGLMOVIE* layer, GLuint tex, int w, int h, F texel) {
    std::string t(static_cast<size_t>(w * h * 4), '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<uint8_t, 4> c = texel(x, y);
            for (int i = 0; i < 4; ++i) t[static_cast<size_t>((y * w + x) * 4 + i)] = static_cast<char>(c[i]);
        }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    layer->currentTexture = tex;
    layer->drawTextureWidth = static_cast<int16_t>(w);
    layer->drawTextureHeight = static_cast<int16_t>(h);
}

}  // namespace orvtest
