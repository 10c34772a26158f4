// LIBS: orv_layers orv_engine
// Geometry FX costs in one 1920x1080 offscreen context: a full-size layer through "Keystone 1"
// (its 400 warp quads) next to the plain plane (ratio keystone / plain); "Dotmura 3D out"
// replayed from its list next to the same grid rebuilt every frame; and the CPU time of laying
// out and drawing a screenful of system text (with a stand-in glyph grid).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/layer.h"
#include "layers/keystone_fx.h"
#include "layers/planes.h"
#include "layers/text_drawing.h"
#include "layers/volume_fx.h"
#include "platform/gl/gl.h"
#include "plain_gl_loop.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kDraws = 60;

// Draws per second over 60 timed calls. The call before the clock starts is untimed, so first-use
// work such as building a display list stays out of the figure. glFinish before the clock empties
// the queue, and the one after the loop makes the time cover finished drawing, not just queued
// commands.
template <typename F>
double Rate(F&& draw) {
    draw();
    glFinish();
    const auto t0 = Clock::now();
    for (int i = 0; i < kDraws; ++i) draw();
    glFinish();
    return kDraws / std::chrono::duration<double>(Clock::now() - t0).count();
}

// Resets both matrices before a draw, so nothing a previous draw left in them carries over. The
// vertical range is 1080 / 1920 = 0.5625 either side of zero, which makes one unit 960 pixels on
// both axes.
void Frame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -static_cast<double>(kHeight) / kWidth, static_cast<double>(kHeight) / kWidth, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

GLuint gGlyphs = 0;
bool Glyphs(int32_t, FONT_GLYPH_GRID* f) {
    f->texture = gGlyphs;
    f->glyphCount = 96;
    f->columns = 16;
    f->cellWidth = 16;
    f->cellHeight = 32;
    f->advance.fill(12);
    return true;
}

}  // namespace

int main() {
    platform::SetGlBackend(platform::GlBackend::Headless);
    std::string err;
    platform::GlDrawableDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    auto ctx = platform::GlContext::Create(nullptr, desc, &err);
    if (!ctx || !ctx->MakeCurrent()) {
        std::fprintf(stderr, "no GL context: %s\n", err.c_str());
        return 1;
    }
    glViewport(0, 0, kWidth, kHeight);
    const GLuint texture = orvbench::MakePatternTexture(kWidth, kHeight);
    auto layer = std::make_unique<ONEGLMOVIE>();
    layer->currentTexture = texture;
    layer->drawTextureWidth = kWidth;
    layer->drawTextureHeight = kHeight;
    layer->drawTextureAspect = static_cast<float>(kWidth) / kHeight;
    layer->drawSize = layer->drawAbsSize = 1;
    layer->drawAspectX = layer->drawAspectY = 1;
    layer->drawStrobeAlpha = 1;
    layer->fragmentTarget = 0;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);

    const double plain = Rate([&] {
        Frame();
        DrawPlaneQuad(layer.get());
    });
    // Set only after the plain plane has been timed; Rate runs its callback at once, so the plain
    // figure never sees this value.
    layer->drawFxValue = 5;
    const double keystone = Rate([&] {
        Frame();
        DoKeystoneFX(layer.get());
    });
    // These are rates, not times, so a ratio below 1 means the keystone draw is the slower one.
    std::printf("plain plane:  %.1f draws/s\n", plain);
    std::printf("Keystone 1:   %.1f draws/s  ratio %.3f (baseline: the plain plane; target >= 0.9)\n", keystone,
                keystone / plain);

    layer->parameters[35].value = 5;  // small squares: the geometry, not the fill, is measured
    const double replayed = Rate([&] {
        Frame();
        Draw3dDotmura(layer.get());
    });
    // Dropping the lists inside the callback makes every timed draw build its grid again; in the
    // replayed case only Rate's untimed first draw has to.
    const double rebuilt = Rate([&] {
        ForgetDotmuraLists();
        Frame();
        Draw3dDotmura(layer.get());
    });
    std::printf("Dotmura 3D out replayed: %.1f draws/s, rebuilt every frame: %.1f draws/s, ratio %.2f\n", replayed, rebuilt,
                replayed / rebuilt);

    // Every texel is opaque white, so each glyph cell is a solid block and the choice of letters
    // does not alter the picture.
    std::vector<uint8_t> white(256 * 192 * 4, 255);
    glGenTextures(1, &gGlyphs);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, gGlyphs);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 256, 192, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    LayersText().GetFontGlyphGrid.Fill(&Glyphs, Subsystem::Test);
    std::string screen;
    for (int line = 0; line < 20; ++line) screen += std::string(40, static_cast<char>('A' + line)) + "\n";
    ONE_GLTEXT_BLOCK block;
    constexpr int kTexts = 200;
    Frame();
    const auto t0 = Clock::now();
    // Set-up is repeated for each text so that layout is timed along with drawing. There is no
    // untimed first draw here, so any first-use cost is spread over the 200 texts.
    for (int i = 0; i < kTexts; ++i) {
        SetupGLTextBlock(&block, 107, 0, 0.05f, 0, 0xFFFFFFFF, 0, 0);
        DrawCompositedTextIntoLayer(&block, -1, 0.5f, screen.c_str());
    }
    // Inside the timed span, so the figure also covers completing the queued drawing.
    glFinish();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kTexts;
    std::printf("a screenful of text (20 lines of 40 glyphs): %.1f us a draw\n", us);
    return 0;
}
