// LIBS: orv_layers orv_outputs
// Frames per second of the render task drawing N layers (1, 8, 32) of one static 1920x1080 texture
// into a 1920x1080 offscreen output through the layers' own composite (each layer shows the
// texture as the picture of a mix), next to a minimal loop in the same process that draws N
// textured quads of the same texture with plain GL calls on the same kind of context. Prints
// both, and the ratio (engine / plain); the engine's overhead is small when the ratio is close
// to 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/seam.h"
#include "engine/engine.h"
#include "engine/register.h"
#include "engine/texture_load.h"
#include "layers/register.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "plain_gl_loop.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kSeconds = 2.0;
GLuint gTexture = 0;
int gLayers = 1;

GLuint MakeTexture() { return orvbench::MakePatternTexture(kWidth, kHeight); }

void DrawLayers(int count) { orvbench::DrawPlainLayers(gTexture, count, kWidth, kHeight); }

double PlainLoop(platform::GlContext* ctx, int layers) {
    double fps = 0;
    std::thread([&] {
        ctx->MakeCurrent();
        glViewport(0, 0, kWidth, kHeight);
        int frames = 0;
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < kSeconds) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawLayers(layers);
            glFlush();
            glFinish();
            ++frames;
        }
        fps = frames / std::chrono::duration<double>(Clock::now() - start).count();
        platform::GlContext::ReleaseCurrent();
    }).join();
    return fps;
}

double EngineLoop(int layers) {
    // The first `layers` layers are visible on output 0, each showing the texture full size.
    for (int i = 0; i < kMaxLayers; ++i) {
        SetOrvIIILayerOutputEnableFromGUI(0, static_cast<int16_t>(i), i < layers ? 1 : 0);
        ONEGLMOVIE* m = GetGLMovie(i);
        m->parameters[28].value = 254;  // another source's picture:
        m->parameters[29].value = 60;   // mix 1
        m->parameters[5].value = 1;
        m->parameters[7].value = 1;
    }
    double fps = 0;
    std::thread([&] {
        MarkCurrentThreadAsRenderTask(true);
        int frames = 0;
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < kSeconds) {
            RenderOneFrame();
            ++frames;
        }
        fps = frames / std::chrono::duration<double>(Clock::now() - start).count();
        platform::GlContext::ReleaseCurrent();
        MarkCurrentThreadAsRenderTask(false);
    }).join();
    return fps;
}

}  // namespace

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    platform::SetGlBackend(platform::GlBackend::Headless);
    // Output 0 is a full-screen 1920x1080 offscreen output that composites the layers ("Mixed All
    // Layers with FX"); the other three outputs exist, as they always do, full screen on displays
    // of one pixel, and draw nothing. The engine, the outputs, the layers and their composite are
    // the program's own, registered as it does; the layers' picture is a fixed texture standing in for a mix.
    RegisterEngine();
    RegisterOutputs();
    RegisterLayers();
    platform::SetSyntheticDisplays({{0, 0, 0, kWidth, kHeight, 60, 32, true, "output 1"},
                                    {1, kWidth, 0, 1, 1, 60, 32, true, "output 2"},
                                    {2, kWidth + 1, 0, 1, 1, 60, 32, true, "output 3"},
                                    {3, kWidth + 2, 0, 1, 1, 60, 32, true, "output 4"}});
    SetStagesToFirstTwoScreens();
    for (int16_t o = 0; o < 4; ++o) OrvaneIIIEnterFullScreen(o);
    SetStageOutputType(0, 101);
    const SeamFiller fill(Subsystem::Test);
    fill(EngineTextureSources().GetKelmarCompositeMixPBufferImage, [](int32_t, int32_t* w, int32_t* h) -> uint32_t {
        *w = kWidth;
        *h = kHeight;
        return gTexture;
    });
    SetLoopSwapBufferPoint(1);  // finish each output after drawing it, like the plain loop
    SetRenderTaskThreadEnabled(false);
    if (!OrvaneIIIMain()) {
        std::fprintf(stderr, "render engine did not start: %s\n", GetRenderEngineStartupError().c_str());
        return 1;
    }
    GetTextureUploadContext()->MakeCurrent();
    gTexture = MakeTexture();
    platform::GlContext::ReleaseCurrent();

    std::string err;
    platform::GlDrawableDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    auto plain = platform::GlContext::Create(GetTextureUploadContext(), desc, &err);
    if (!plain) {
        std::fprintf(stderr, "no context for the plain loop: %s\n", err.c_str());
        return 1;
    }
    std::printf("render: %dx%d offscreen output, renderer: %s\n", kWidth, kHeight,
                plain->rendererName().c_str());
    // The last two columns take the layers' composite out: the render task draws the plain loop's
    // passes in its place, so their ratio is the render task's own cost (its frame steps, seams and
    // output handling) apart from the composite's drawing.
    std::printf("%8s %14s %14s %8s %18s %8s\n", "layers", "engine fps", "plain GL fps", "ratio", "task+plain fps",
                "ratio");
    for (int layers : {1, 8, 32}) {
        const double base = PlainLoop(plain.get(), layers);
        const double engine = EngineLoop(layers);
        gLayers = layers;
        const auto composite = EngineHud().glContextDrawCompositedLayers.get();
        fill(EngineHud().glContextDrawCompositedLayers, [](int32_t, ONEGLOUTPUT* o) {
            if (o->outputIndex == 0) DrawLayers(gLayers);
        });
        const double task = EngineLoop(layers);
        EngineHud().glContextDrawCompositedLayers.Fill(composite, Subsystem::Layers);
        std::printf("%8d %14.1f %14.1f %8.3f %18.1f %8.3f\n", layers, engine, base, base > 0 ? engine / base : 0.0,
                    task, base > 0 ? task / base : 0.0);
        std::fflush(stdout);
    }
    plain.reset();
    OrvaneIIIShutDown();
    return 0;
}
