// LIBS: orv_outputs
// Frames per second of the render task drawing N layers (1, 8, 32) of one static 1920x1080 texture
// into a 1920x1080 offscreen output, next to a minimal loop in the same process that draws the
// same N textured quads with plain GL calls on the same kind of context. Prints both, and the
// ratio (engine / plain); the engine's overhead is small when the ratio is close to 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "platform/gl/gl.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kSeconds = 2.0;
GLuint gTexture = 0;
int gLayers = 1;

GLuint MakeTexture() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 31);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glFinish();
    return t;
}

// The same quads in both loops: each layer blended over the last at half intensity.
void DrawLayers(int count) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, gTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int i = 0; i < count; ++i) {
        glColor4f(1, 1, 1, 0.5f);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(-1, -1);
        glTexCoord2f(1, 0); glVertex2f(1, -1);
        glTexCoord2f(1, 1); glVertex2f(1, 1);
        glTexCoord2f(0, 1); glVertex2f(-1, 1);
        glEnd();
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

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
    gLayers = layers;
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
    // Output 0 is a full-screen 1920x1080 offscreen output that composites the layers; the other
    // three outputs exist, as they always do, and draw nothing.
    EngineOutputsSeam outputs{};
    outputs.GetIsOrvaneIIIFullScreen = [](int16_t o) -> uint8_t { return o == 0; };
    outputs.GetOrvaneIIIPreviewWindowPtrForStage = [](int16_t o) {
        ORV_PORT p;
        p.bounds = o == 0 ? ORV_RECT16{0, 0, kHeight, kWidth} : ORV_RECT16{0, 0, 1, 1};
        return p;
    };
    outputs.drawingLayersEnables = [](ONEGLOUTPUT* o) { o->drawMode = o->outputIndex == 0 ? 5 : 0; };
    outputs.DumpOpenGLInfo = [] {};
    outputs.SetupPBufferTest = [] {};
    outputs.OrvaneVCheckUndrawnMixes = [](ONEGLOUTPUT*) {};
    outputs.UpdateOrvVMixFades = [] {};
    RegisterEngineOutputs(outputs);
    EngineHudSeam hud{};
    hud.glContextDrawCompositedLayers = [](int32_t, ONEGLOUTPUT*) { DrawLayers(gLayers); };
    hud.OrvaneIIIHUD = [](ONEGLOUTPUT*) {};
    RegisterEngineHud(hud);
    EngineControlSeam control{};
    control.CheckForPresetCommandsMP = [] {};
    control.ReadDMXInputAtInteruptTime = [] {};
    control.DoLayerAutoFadeFX = [] {};
    control.ArtNetPollDevices = [] {};
    control.ControllerModifiers = [] {};
    control.DoDarerIzuza = [] {};
    control.OrvVDoOutputRemoteBroadcast = [] {};
    control.OrvaneIIIFindLibraryFiles = [] {};
    RegisterEngineControl(control);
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
    std::printf("%8s %14s %14s %8s\n", "layers", "engine fps", "plain GL fps", "ratio");
    for (int layers : {1, 8, 32}) {
        const double base = PlainLoop(plain.get(), layers);
        const double engine = EngineLoop(layers);
        std::printf("%8d %14.1f %14.1f %8.3f\n", layers, engine, base, base > 0 ? engine / base : 0.0);
        std::fflush(stdout);
    }
    plain.reset();
    OrvaneIIIShutDown();
    return 0;
}
