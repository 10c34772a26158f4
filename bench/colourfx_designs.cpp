// LIBS: orv_colourfx orv_engine orv_layers
// Programmable colour FX designs on a 1920x1080 layer in one offscreen context. Prints the CPU
// time of one DoColourShader call for a 10-slot design (target 50 us or less), the draw rate of
// a 3-slot single-texel design next to built-in entry 0, drawn in turns, with their ratio
// (target 0.8 or more),
// and the time to generate and load the largest design the program text allows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "colourfx/apply.h"
#include "colourfx/catalogue.h"
#include "colourfx/designs.h"
#include "colourfx/textures.h"
#include "engine/layer.h"
#include "platform/gl/gl.h"
#include "plain_gl_loop.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTurns = 12;

void Quad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(kWidth, 0); glVertex2f(1, -1);
    glTexCoord2f(kWidth, kHeight); glVertex2f(1, 1);
    glTexCoord2f(0, kHeight); glVertex2f(-1, 1);
    glEnd();
}

void Chain(PROGRAMMABLE_SHADER_INFO* d, std::initializer_list<const char*> kinds) {
    *d = PROGRAMMABLE_SHADER_INFO{};
    int k = 0;
    for (const char* c : kinds) {
        const char code[5] = {c[0], c[1], c[2], c[3], 0};
        d->subShaders[static_cast<size_t>(k)].kind = SubShaderKind(code);
        for (int p = 0; p < kSubShaderParams; ++p)
            ShaderParamSetDefaultControllerValues(&d->subShaders[static_cast<size_t>(k)].params[static_cast<size_t>(p)], false, p);
        ++k;
    }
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
    BuildDesignToneTexturesNow();
    const GLuint texture = orvbench::MakePatternTexture(kWidth, kHeight);
    auto layer = std::make_unique<ONEGLMOVIE>();
    layer->currentTexture = texture;
    layer->drawTextureWidth = kWidth;
    layer->drawTextureHeight = kHeight;
    glViewport(0, 0, kWidth, kHeight);

    // 1. CPU per call, 10 slots.
    PROGRAMMABLE_SHADER_INFO* ten = GetProgrammableShaderInfo(0);
    Chain(ten, {"dRGB", "HSBr", "Satr", "qClr", "gCol", "cbAL", "tkCA", "trAN", "duoT", "iRGB"});
    for (int j = 0; j < 17; ++j) ten->globalParams[static_cast<size_t>(j)].enableFlags = 1;
    DoColourShader(0, layer.get(), 150);  // generates and loads once
    auto t0 = Clock::now();
    for (int k = 0; k < 2000; ++k) DoColourShader(0, layer.get(), 150);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / 2000.0;
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    std::printf("10-slot design: %.2f us CPU per DoColourShader call (target <= 50)\n", us);

    // 2. A 3-slot single-texel design next to entry 0.
    Chain(GetProgrammableShaderInfo(1), {"dRGB", "cbAL", "gCol"});
    // In turns of 10 draws each, the median turn of each: on a shared machine two rates taken one
    // after the other see different loads, and the ratio then shows the load, not the designs.
    auto turn = [&](long id) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 10; ++i) {
            DoColourShader(0, layer.get(), id);
            glColor4f(1, 1, 1, 1);
            Quad();
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
        }
        glFinish();
        return 10 / std::chrono::duration<double>(Clock::now() - t0).count();
    };
    turn(0);  // the first draws compile the programs
    turn(151);
    std::vector<double> entryTurns, designTurns;
    for (int k = 0; k < kTurns; ++k) {
        entryTurns.push_back(turn(0));
        designTurns.push_back(turn(151));
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double entry0 = median(entryTurns);
    const double design = median(designTurns);
    std::printf("entry 0: %.1f draws/s; 3-slot design: %.1f draws/s; ratio %.3f (target >= 0.8)\n", entry0, design,
                design / entry0);

    // 3. Generating and loading the largest accepted design.
    PROGRAMMABLE_SHADER_INFO* big = GetProgrammableShaderInfo(2);
    // The longest chain of the longest block, with every design-wide stage, that still fits.
    for (int slots = kSubShaderSlots; slots > 0; --slots) {
        *big = PROGRAMMABLE_SHADER_INFO{};
        for (int k = 0; k < slots; ++k) big->subShaders[static_cast<size_t>(k)].kind = SubShaderKind("kyLM");
        for (int j = 0; j < 17; ++j) big->globalParams[static_cast<size_t>(j)].enableFlags = 1;
        SetupShaderDisplayMasterEnables(big);
        AssignSubShaderResources(big);
        std::string text(kProgramTextSize, '\0');
        if (GenerateShaderString(big, text.data())) break;
    }
    DoColourShader(0, layer.get(), 152);
    glFinish();
    t0 = Clock::now();
    constexpr int kLoads = 50;
    for (int k = 0; k < kLoads; ++k) {
        ForgetDesignPrograms(0);
        DoColourShader(0, layer.get(), 152);
    }
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kLoads;
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    std::printf("largest design (%zu bytes of program): %.3f ms to generate and load\n",
                std::string(big->programText.data()).size(), ms);
    return 0;
}
