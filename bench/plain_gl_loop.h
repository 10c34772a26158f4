// The plain GL passes the render benchmarks measure the engine against: the work any compositor
// of these layers does, drawn with the fewest GL calls.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gl/gl.h"

namespace orvbench {

// A width x height rectangle texture of a fixed pattern, in the current context.
inline GLuint MakePatternTexture(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 31);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glFinish();
    return t;
}

// The erase of the last frame (a black quad blended over the output, as the composite's trails
// erase with no trails) and `count` layers blended over the last, full size, layer i drawing the
// texture textureOf(i).
template <typename TextureOf>
void DrawPlainLayersOf(int count, TextureOf textureOf, int width, int height) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const auto w = static_cast<GLfloat>(width), h = static_cast<GLfloat>(height);
    GLuint bound = 0;
    for (int i = 0; i < count; ++i) {
        const GLuint texture = textureOf(i);
        if (i == 0 || texture != bound) glBindTexture(GL_TEXTURE_RECTANGLE_ARB, bound = texture);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, h); glVertex2f(-1, -1);
        glTexCoord2f(w, h); glVertex2f(1, -1);
        glTexCoord2f(w, 0); glVertex2f(1, 1);
        glTexCoord2f(0, 0); glVertex2f(-1, 1);
        glEnd();
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

// `count` layers of one texture.
inline void DrawPlainLayers(GLuint texture, int count, int width, int height) {
    DrawPlainLayersOf(count, [texture](int) { return texture; }, width, height);
}

// One layer of each texture, in order.
inline void DrawPlainLayers(const std::vector<GLuint>& textures, int width, int height) {
    DrawPlainLayersOf(static_cast<int>(textures.size()), [&textures](int i) { return textures[static_cast<size_t>(i)]; },
                      width, height);
}

}  // namespace orvbench

namespace orvbench {

// `count` flat quads of 60 x 14 pixels spread over a 1920 x 1080 pixel projection, in one batch:
// what a HUD window's boxes cost drawn with the fewest GL calls (the HUD benchmarks' baseline).
inline void DrawPlainQuadBatch(int count) {
    glViewport(0, 0, 1920, 1080);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1920, 0, 1080, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(25, 25, 51, 216);
    glBegin(GL_QUADS);
    for (int q = 0; q < count; ++q) {
        const float x = static_cast<float>((q * 37) % 1800), y = static_cast<float>((q * 53) % 1000);
        glVertex2f(x, y);
        glVertex2f(x + 60, y);
        glVertex2f(x + 60, y + 14);
        glVertex2f(x, y + 14);
    }
    glEnd();
    glDisable(GL_BLEND);
}

// The part of a HUD frame that is not its pixels: `frame` drawn `frames` times (after 5 unmeasured)
// with the scissor cut to one pixel, so every GL call is made and every draw set up, but next to
// nothing is rasterised; `prepare` runs unmeasured before each frame, as in the measured loop.
// The median in microseconds; what the whole frame takes above it is the pixels it writes (and
// any wait for them). A page that sets its own scissor writes its pixels here too.
template <typename Prepare, typename Frame>
double MedianFrameWithoutPixels(Prepare prepare, Frame frame, int frames) {
    std::vector<double> t;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    for (int f = 0; f < frames + 5; ++f) {
        prepare();
        glFinish();
        const auto a = std::chrono::steady_clock::now();
        frame();
        glFinish();
        if (f >= 5) t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
    }
    glDisable(GL_SCISSOR_TEST);
    std::sort(t.begin(), t.end());
    return t.empty() ? 0 : t[t.size() / 2];
}
template <typename Frame>
double MedianFrameWithoutPixels(Frame frame, int frames) {
    return MedianFrameWithoutPixels([] {}, frame, frames);
}

}  // namespace orvbench
