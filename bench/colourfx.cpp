// LIBS: orv_colourfx orv_engine orv_layers
// A 1920x1080 layer drawn through each colour FX of the catalogue next to the same quad drawn
// without a program, in the same offscreen context. The plain quad is measured right before and
// right after each entry and the entry is compared with the mean of the two, so a machine whose
// load changes during the run does not show up as a difference between entries. Prints, per
// entry, both draw rates and the ratio (with program / without), and the CPU time of one
// DoColourShader call.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "colourfx/apply.h"
#include "colourfx/catalogue.h"
#include "colourfx/textures.h"
#include "engine/layer.h"
#include "platform/gl/gl.h"
#include "plain_gl_loop.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kDraws = 60;

void Quad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(kWidth, 0); glVertex2f(1, -1);
    glTexCoord2f(kWidth, kHeight); glVertex2f(1, 1);
    glTexCoord2f(0, kHeight); glVertex2f(-1, 1);
    glEnd();
}

// Draws per second of `draw`, measured over kDraws draws after one to warm up.
template <typename F>
double Rate(F&& draw) {
    draw();
    glFinish();
    const auto t0 = Clock::now();
    for (int i = 0; i < kDraws; ++i) draw();
    glFinish();
    return kDraws / std::chrono::duration<double>(Clock::now() - t0).count();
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
    SetUpColourShaders();
    SetUpArbProgramsPreContext(0);
    const GLuint texture = orvbench::MakePatternTexture(kWidth, kHeight);
    auto layer = std::make_unique<ONEGLMOVIE>();
    layer->currentTexture = texture;
    layer->drawTextureWidth = kWidth;
    layer->drawTextureHeight = kHeight;
    for (int p : {8, 9, 10, 62, 63, 64, 65}) layer->parameters[p].value = 0.5f;
    glViewport(0, 0, kWidth, kHeight);
    auto plainQuad = [&] {
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        glColor4f(1, 1, 1, 1);
        Quad();
    };
    double plainBefore = Rate(plainQuad);
    std::printf("%-5s %-40s %12s %14s %8s %10s\n", "id", "name", "draws/s", "plain draws/s", "ratio", "CPU us");
    for (short i = 0; i < GetNumColourShaderPlugins(); ++i) {
        const long id = GetIndexedColourFXID(i);
        const double rate = Rate([&] {
            DoColourShader(0, layer.get(), id);
            glColor4f(1, 1, 1, 1);
            Quad();
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
        });
        // CPU time of the call alone.
        const auto t0 = Clock::now();
        for (int k = 0; k < 1000; ++k) DoColourShader(0, layer.get(), id);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / 1000.0;
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glFinish();
        const double plainAfter = Rate(plainQuad);
        const double plain = (plainBefore + plainAfter) / 2;
        std::printf("%-5ld %-40s %12.1f %14.1f %8.3f %10.2f\n", id, GetColourShaderPluginName(id), rate, plain,
                    rate / plain, us);
        plainBefore = plainAfter;
    }
    return 0;
}
