// LIBS: orv_soundscope_core orv_platform_gl
// The sound-visualiser plug-in's costs, each next to its baseline:
//  - one channel's analysis (gather of the newest 4096 frames, window, FFT, magnitudes) against
//    the bare FFTW execute of 4096 points, the two timed in turns (ratio aim: at most 1.5);
//  - the eleven drawers, one layer each, on a 1920 x 1080 offscreen output against
//    DrawPlainLayers of 11 layers (ratio aim: at most 3);
//  - the sound-thread copy of one 512-frame stereo buffer against memcpy of its bytes (ratio
//    aim: at most 2).
// Prints each figure, its baseline and the ratio. Run from the build folder:
// bench/bench_soundscope
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "plain_gl_loop.h"
#include "plugins/soundscope/soundscope.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 1.5;

// Microseconds per call of `f`, run for about kSeconds.
template <typename F>
double MicrosecondsPer(F f) {
    for (int i = 0; i < 20; ++i) f();
    long n = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < kSeconds) {
        for (int i = 0; i < 50; ++i) f();
        n += 50;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return elapsed * 1e6 / static_cast<double>(n);
}

// Microseconds per call of `a` and of `b`, run in turns of 50 calls each for about 2 x kSeconds;
// each figure is the median of its turns. A figure of a few microseconds and its baseline, each
// timed alone, would see whatever else the (shared) machine did at the time; in turns both see
// the same load, and the median leaves out the turns a preemption fell into.
template <typename A, typename B>
std::pair<double, double> MicrosecondsPerInTurns(A a, B b) {
    for (int i = 0; i < 20; ++i) {
        a();
        b();
    }
    std::vector<double> ta, tb;
    const auto start = Clock::now();
    const auto turn = [](auto& f) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 50; ++i) f();
        return std::chrono::duration<double>(Clock::now() - t0).count() * 1e6 / 50.0;
    };
    while (std::chrono::duration<double>(Clock::now() - start).count() < 2 * kSeconds) {
        ta.push_back(turn(a));
        tb.push_back(turn(b));
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {median(ta), median(tb)};
}

void Report(const char* what, double figure, const char* baselineName, double baseline, double aim) {
    std::printf("%-44s %10.3f us   %-28s %10.3f us   ratio %6.3f (aim <= %.1f)\n", what, figure, baselineName, baseline,
                baseline > 0 ? figure / baseline : 0.0, aim);
}

}  // namespace

int main() {
    using namespace soundscope;
    ResetSoundscopeForTest();
    InitialiseAdvancedSoundInput();

    // A 512-frame stereo buffer of a tone.
    std::vector<float> stereo(512 * 2);
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
    VISUALFX_SOUND_BUFFER_LIST list{};
    list.count = 1;
    list.buffers[0] = {2, static_cast<uint32_t>(stereo.size() * 4), stereo.data()};
    for (int i = 0; i < kRingSlots; ++i) AdvancedSoundInput(&list);

    // Analysis against the bare FFTW execute of the same size.
    uint32_t counter = 1;
    float* in = fftwf_alloc_real(kFFTSize);
    fftwf_complex* out = fftwf_alloc_complex(kFFTSize / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFFTSize, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < kFFTSize; ++i) in[i] = std::sin(0.01f * static_cast<float>(i));
    const auto [analysis, bare] =
        MicrosecondsPerInTurns([&] { DoFFTOnSoundBuffers(++counter, 0); }, [&] { fftwf_execute(plan); });
    Report("channel analysis (gather, window, FFT, mag.)", analysis, "FFTW execute, 4096 points", bare, 1.5);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);

    // The sound-thread copy against memcpy of the buffer's bytes.
    std::vector<float> target(stereo.size());
    const double copy = MicrosecondsPer([&] { AdvancedSoundInput(&list); });
    const double plainCopy = MicrosecondsPer([&] {
        std::memcpy(target.data(), stereo.data(), stereo.size() * 4);
        asm volatile("" : : "r"(target.data()) : "memory");
    });
    Report("sound-thread copy, 512 stereo frames", copy, "memcpy of its 4096 bytes", plainCopy, 2.0);
    // The copy writes a different slot each time (the ring's 80 slots, 320 KB): the same memcpy
    // into 80 rotating buffers shows how much of the difference is the memory, not the code.
    std::vector<float> rotating(static_cast<size_t>(kRingSlots) * kSlotFloats);
    size_t slot = 0;
    const double rotatingCopy = MicrosecondsPer([&] {
        slot = (slot + 1) % kRingSlots;
        std::memcpy(rotating.data() + slot * kSlotFloats, stereo.data(), stereo.size() * 4);
        asm volatile("" : : "r"(rotating.data()) : "memory");
    });
    Report("sound-thread copy, 512 stereo frames", copy, "memcpy into 80 rotating slots", rotatingCopy, 2.0);

    // The eleven drawers against eleven plain textured layers, 1920 x 1080 offscreen.
    orv::platform::SetGlBackend(orv::platform::GlBackend::Headless);
    orv::platform::GlDrawableDesc desc;
    desc.width = 1920;
    desc.height = 1080;
    std::string err;
    auto ctx = orv::platform::GlContext::Create(nullptr, desc, &err);
    if (!ctx || !ctx->MakeCurrent()) {
        std::fprintf(stderr, "no offscreen GL context: %s\n", err.c_str());
        return 1;
    }
    std::printf("renderer: %s\n", ctx->rendererName().c_str());
    glViewport(0, 0, 1920, 1080);
    const GLuint texture = orvbench::MakePatternTexture(1920, 1080);
    VISUALFX_PLUGIN_DRAW_BLOCK block{};
    block.drawSize = block.drawAbsSize = 1;
    block.drawAspectX = block.drawAspectY = 1;
    block.drawStrobeAlpha = 1;
    block.intensity = 1;
    block.textureWidth = 1920;
    block.textureHeight = 1080;
    block.fxParameters1to8[1] = 2;
    uint32_t frame = 1;
    const double drawers = MicrosecondsPer([&] {
        ++frame;
        for (int fx = 220; fx <= 230; ++fx) {
            // Feed the input as the sound thread would between frames.
            AdvancedSoundInput(&list);
            block.geometryFxId = static_cast<int16_t>(fx);
            block.layerFrameCounter = static_cast<int32_t>(frame);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
            glColor4f(1, 1, 1, 1);
            DrawerForFX(fx)(&block);
        }
        glFinish();
    });
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const double plainLayers = MicrosecondsPer([&] {
        orvbench::DrawPlainLayers(texture, 11, 1920, 1080);
        glFinish();
    });
    Report("eleven drawers, 1920 x 1080", drawers, "DrawPlainLayers, 11 layers", plainLayers, 3.0);
    return 0;
}
