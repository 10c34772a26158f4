// LIBS: orv_layers orv_outputs orv_colourfx
// Frames per second of the render task composing N layers (1, 8, 32) of one static 1920x1080
// texture into a 1920x1080 mix buffer with four edge blends (the mix in "active mixes" mode, no
// output drawing), next to a plain GL loop in the same process that draws the same quads (the
// erase, the layers, the darkening quad and four ramps) into a framebuffer object of the same
// size. Prints both and the ratio (engine / plain). Then the draw rate of a curved and a sphere
// screen of that mix next to one textured quad of it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "colourfx/gamma.h"
#include "core/seam.h"
#include "engine/engine.h"
#include "engine/register.h"
#include "engine/texture_load.h"
#include "layers/register.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_screens.h"
#include "outputs/model_sphere_screens.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "plain_gl_loop.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int16_t kMix = 1;
// Shortest wall time of each timed loop. Three layer counts, each run once through the engine and
// once through plain GL, make about 12 seconds of measuring.
constexpr double kSeconds = 2.0;
// Zero until main has started the engine and made the pattern. The picture callback reads it at
// call time, so the callback can be installed first.
GLuint gTexture = 0;

// Builds 256 black texels whose alpha climbs from 0 to 255, so blending one over the picture only
// darkens it: coordinate 0 leaves a pixel alone, 0.5 picks texel 128 (about half dark) and 1 gives
// black. The minifying filter has to be set because GL's default one expects mipmaps, and a
// texture with level 0 alone would then count as incomplete.
GLuint MakeRamp() {
    uint8_t texels[256 * 4];
    for (int k = 0; k < 256; ++k) texels[k * 4] = texels[k * 4 + 1] = texels[k * 4 + 2] = 0, texels[k * 4 + 3] = uint8_t(k);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_1D, t);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    return t;
}

// The first two corners get the black end of the ramp and the last two the clear end, so callers
// pass the outer edge first. Blending must already be on. The colour is opaque so that, under GL's
// default modulate mode, the texture alone decides the alpha.
void Ramp(GLuint ramp, float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, ramp);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord1f(1), glVertex2f(x0, y0);
    glTexCoord1f(1), glVertex2f(x1, y1);
    glTexCoord1f(0), glVertex2f(x2, y2);
    glTexCoord1f(0), glVertex2f(x3, y3);
    glEnd();
    glDisable(GL_TEXTURE_1D);
}

// Runs on a thread of its own because a GL context is current per thread; the join makes it safe
// for the lambda to hold references to locals and for fps to be read afterwards. The framebuffer
// object is made inside the thread, after MakeCurrent, since such objects belong to one context
// even where textures are shared.
double PlainLoop(platform::GlContext* ctx, int layers) {
    double fps = 0;
    std::thread([&] {
        ctx->MakeCurrent();
        GLuint target = 0, fbo = 0;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, target);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, target, 0);
        const GLuint ramp = MakeRamp();
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Half the view's height in units where x runs from -1 to 1: 1080 / 1920 = 0.5625. One
        // unit is then 960 pixels along both axes.
        const float a = static_cast<float>(kHeight) / kWidth;
        glOrtho(-1, 1, -a, a, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        int frames = 0;
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < kSeconds) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            orvbench::DrawPlainLayers(gTexture, layers, kWidth, kHeight);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Black at alpha 0.1 keeps nine tenths of each colour, so 200 becomes 180. This is the
            // counterpart of the mix's mixRawIntensity of 0.1 set in main.
            glColor4f(0, 0, 0, 0.1f);
            glBegin(GL_QUADS);
            // Far larger than the view on purpose: clipping cuts it to exactly the whole buffer.
            glVertex2f(-50, -50), glVertex2f(50, -50), glVertex2f(50, 50), glVertex2f(-50, 50);
            glEnd();
            // Left, right, top and bottom in turn. The side ramps are 0.2 units wide, 192 pixels
            // or a tenth of the width, and their ends at 30 and -30 are clipped; the other two are
            // 0.1 units high, 96 pixels.
            Ramp(ramp, -1, 30, -1, -30, -0.8f, -30, -0.8f, 30);
            Ramp(ramp, 1, 30, 1, -30, 0.8f, -30, 0.8f, 30);
            Ramp(ramp, 1, a, -1, a, -1, a - 0.1f, 1, a - 0.1f);
            Ramp(ramp, 1, -a, -1, -a, -1, 0.1f - a, 1, 0.1f - a);
            glDisable(GL_BLEND);
            glFlush();
            // Waits for the GPU, so that a counted frame is a finished one and not merely a queue
            // of commands.
            glFinish();
            ++frames;
        }
        // Divides by the time really elapsed, as the last frame usually ends somewhat after
        // kSeconds.
        fps = frames / std::chrono::duration<double>(Clock::now() - start).count();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &target);
        // A context can be current on only one thread at a time, so it is let go here for the next
        // call's new thread.
        platform::GlContext::ReleaseCurrent();
    }).join();
    return fps;
}

// Switches the first `layers` layers on and the rest off, so nothing remains from the previous
// count: with 8, layers 0 to 7 are on. The new thread then takes the render task's place and calls
// RenderOneFrame itself, which works because main disabled the engine's own render thread.
double EngineLoop(int layers) {
    for (int i = 0; i < kMaxLayers; ++i) {
        SetOrvIIILayerOutputEnableFromGUI(kMix, static_cast<int16_t>(i), i < layers ? 1 : 0);
        ONEGLMOVIE* m = GetGLMovie(i);
        m->parameters[28].value = 254;  // another source's picture: the stand-in texture
        m->parameters[29].value = 65;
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
            glFinish();
            ++frames;
        }
        fps = frames / std::chrono::duration<double>(Clock::now() - start).count();
        platform::GlContext::ReleaseCurrent();
        MarkCurrentThreadAsRenderTask(false);
    }).join();
    return fps;
}

// Draws per second of `draw` on output 0's context.
template <typename F>
double ScreenRate(F&& draw) {
    double rate = 0;
    std::thread([&] {
        // Output 0's context must not be current elsewhere; the loops run before this one release
        // theirs before their threads end.
        GetGLOutput(0)->context->MakeCurrent();
        // One untimed draw, finished before the clock starts, keeps first-use setup out of the
        // rate.
        draw();
        glFinish();
        int n = 0;
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < 1.0) {
            draw();
            glFinish();
            ++n;
        }
        rate = n / std::chrono::duration<double>(Clock::now() - start).count();
        platform::GlContext::ReleaseCurrent();
    }).join();
    return rate;
}

}  // namespace

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    platform::SetGlBackend(platform::GlBackend::Headless);
    RegisterEngine();
    RegisterOutputs();
    RegisterLayers();
    // Output 0 draws nothing ("No output"); the mix is drawn by the active-mixes check of each
    // output frame. The layers' picture is one fixed texture standing in for a source.
    platform::SetSyntheticDisplays({{0, 0, 0, 64, 64, 60, 32, true, "output 1"},
                                    {1, 64, 0, 1, 1, 60, 32, true, "output 2"},
                                    {2, 65, 0, 1, 1, 60, 32, true, "output 3"},
                                    {3, 66, 0, 1, 1, 60, 32, true, "output 4"}});
    SetStagesToFirstTwoScreens();
    for (int16_t o = 0; o < 4; ++o) OrvaneIIIEnterFullScreen(o);
    SetStageOutputType(0, 0);
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(kMix);
    s->mixRenderBufferSize = 21;  // 1920 x 1080
    s->mixOffscreenRendering = kMixRenderActiveMixes;
    s->flags = kMixFlagEdgeBlend;
    s->edgeBlendLeftSize = s->edgeBlendRightSize = s->edgeBlendTopSize = s->edgeBlendBottomSize = 0.1f;
    s->mixRawIntensity = 0.1f;
    const SeamFiller fill(Subsystem::Test);
    // Two kinds of answer: for kMix the mix's own composite, with its 16-bit sizes widened through
    // temporaries, and for any other number the fixed pattern at 1920 x 1080.
    fill(EngineTextureSources().GetKelmarCompositeMixPBufferImage, [](int32_t mix, int32_t* w, int32_t* h) -> uint32_t {
        if (mix == kMix) {
            int16_t mw = 0, mh = 0;
            const uint32_t t = GetKelmarCompositeMixPBufferImage(kMix, &mw, &mh);
            *w = mw, *h = mh;
            return t;
        }
        *w = kWidth;
        *h = kHeight;
        return gTexture;
    });
    SetLoopSwapBufferPoint(1);
    // Has to come before OrvaneIIIMain, so that EngineLoop alone decides when frames are rendered.
    SetRenderTaskThreadEnabled(false);
    if (!OrvaneIIIMain()) {
        std::fprintf(stderr, "render engine did not start: %s\n", GetRenderEngineStartupError().c_str());
        return 1;
    }
    GetTextureUploadContext()->MakeCurrent();
    gTexture = orvbench::MakePatternTexture(kWidth, kHeight);
    InitialiseGammaBlendArrays();
    SetUpEdgeBlendGammaTextures();
    // Leaves the main thread without a current context before the measuring threads begin.
    platform::GlContext::ReleaseCurrent();

    std::string err;
    platform::GlDrawableDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    // The plain loop binds gTexture, which was made in the upload context. That name reaches the
    // same picture only if the two contexts share objects, hence the upload context as first
    // argument.
    auto plain = platform::GlContext::Create(GetTextureUploadContext(), desc, &err);
    if (!plain) {
        std::fprintf(stderr, "no GL context for the plain loop: %s\n", err.c_str());
        return 1;
    }
    std::printf("mix composite of N 1920x1080 layers with four edge blends into a 1920x1080 buffer\n");
    std::printf("%8s %14s %14s %8s\n", "layers", "engine fps", "plain GL fps", "ratio");
    for (int layers : {1, 8, 32}) {
        const double engine = EngineLoop(layers);
        const double base = PlainLoop(plain.get(), layers);
        // Above 1 the engine is the faster: 90 fps against 120 prints 0.75. A zero base prints
        // 0.00 instead of dividing.
        std::printf("%8d %14.1f %14.1f %8.2f\n", layers, engine, base, base > 0 ? engine / base : 0.0);
    }
    // Screens of the composite on output 0: curved (841 quads) and sphere (2592 quads) against one quad.
    for (int i = 0; i < kMaxLayers; ++i) SetOrvIIILayerOutputEnableFromGUI(kMix, static_cast<int16_t>(i), i < 1 ? 1 : 0);
    RecallBezierPresetToMixScreen(2, kMix);
    LoadSphereMixSettings();
    ONEGLOUTPUT* o = GetGLOutput(0);
    const double quad = ScreenRate([&] {
        int16_t w = 0, h = 0;
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        // This call also fills w and h, so it must precede the corners below: rectangle textures
        // are addressed in texels, not from 0 to 1.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetKelmarCompositeMixPBufferImage(kMix, &w, &h));
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-1, -1);
        glTexCoord2f(w, 0), glVertex2f(1, -1);
        glTexCoord2f(w, h), glVertex2f(1, 1);
        glTexCoord2f(0, h), glVertex2f(-1, 1);
        glEnd();
    });
    const double curved = ScreenRate([&] { DrawOneBezierScreenForMixWindow(o, s, kMix); });
    const double sphere = ScreenRate([&] { DrawOneSphereScreenForMixWindow(o, s, kMix); });
    std::printf("screens per second: one quad %.1f, curved %.1f (%.2f), sphere %.1f (%.2f)\n", quad, curved,
                quad > 0 ? curved / quad : 0.0, sphere, quad > 0 ? sphere / quad : 0.0);
    OrvaneIIIShutDown();
    return 0;
}
