// LIBS: orv_layers orv_engine
// A full-size 1920x1080 layer drawn through geometry FX 75 ("aekeys") in an offscreen context,
// on a key set of 1,000 position and opacity keys, its frame stepping through the set, next to
// the same layer drawn as the plain plane (the baseline). The keys keep the layer over the whole
// output (a pixel of movement, 99 or 100 % opaque), so both fill the same pixels and the figure
// is the cost of the keyframe lookup and placement. Prints draws/s of each and the ratio
// FX 75 / plain (wanted: 0.9 or more).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/layer.h"
#include "engine/parameters.h"
#include "layers/aekeys.h"
#include "layers/planes.h"
#include "platform/gl/gl.h"
#include "plain_gl_loop.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kDraws = 200;

std::string KeysText(int keys) {
    std::string s = "Adobe After Effects 8.0 Keyframe Data\r\n\r\n\tUnits Per Second\t25\r\n\r\nTransform\tPosition\r\n"
                    "\tFrame\tX pixels\tY pixels\tZ pixels\t\r\n";
    char line[128];
    for (int f = 0; f < keys; ++f) {
        std::snprintf(line, sizeof line, "\t%d\t%d\t%d\t0\t\r\n", f, kWidth / 2 + f % 3 - 1, kHeight / 2 + f % 2);
        s += line;
    }
    s += "\r\nOpacity\r\n\tFrame\tPercent\t\r\n";
    for (int f = 0; f < keys; ++f) {
        std::snprintf(line, sizeof line, "\t%d\t%d\t\r\n", f, 99 + f % 2);
        s += line;
    }
    return s + "\r\nEnd of Keyframe Data\r\n";
}

void Frame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -static_cast<double>(kHeight) / kWidth, static_cast<double>(kHeight) / kWidth, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

template <typename F>
double Rate(F&& draw) {
    for (int i = 0; i < 10; ++i) draw(i);
    glFinish();
    const auto t0 = Clock::now();
    for (int i = 0; i < kDraws; ++i) draw(i);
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
    glViewport(0, 0, kWidth, kHeight);
    if (!SetAEKeysSetText(0, KeysText(1000), true) || !GetAEKeysSet(0) || GetAEKeysSet(0)->lastFrameIndex == 0) {
        std::fprintf(stderr, "the key set did not parse\n");
        return 1;
    }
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
    layer->layerIndex = 0;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    auto drawPlain = [&](int) {
        Frame();
        glColor4f(1, 1, 1, 1);
        DrawPlaneQuad(layer.get());
    };
    auto drawKeyed = [&](int i) {
        layer->parameters[35].value = 1;   // FX 1: key set 1
        layer->parameters[45].value = 23;  // fx 4: a 1920 by 1080 animation
        layer->parameters[46].value = 2;   // fx 5: the frame is the layer's Frame value
        SetOrvIIIParamFromController(0, 37, i % 1000);
        Frame();
        DrawAEKeysAnimateLayer(layer.get());
    };
    // Five rounds, the two taken turn about; the best round of each counts (the machine is shared).
    double plain = 0, keyed = 0;
    for (int round = 0; round < 5; ++round) {
        plain = std::max(plain, Rate(drawPlain));
        keyed = std::max(keyed, Rate(drawKeyed));
    }
    int32_t lastFrame = -1;
    GetOrvIIIParamForController(0, 37, &lastFrame, nullptr);
    std::printf("plain plane:           %.1f draws/s\n", plain);
    std::printf("(last keyed draw at frame %d)\n", lastFrame);
    std::printf("FX 75 on 1,000 keys:   %.1f draws/s\n", keyed);
    std::printf("ratio FX 75 / plain:   %.3f (baseline: the plain plane; wanted >= 0.9)\n", keyed / plain);
    return 0;
}
