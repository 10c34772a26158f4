// LIBS: orv_hud_pages orv_hud_kit orv_engine orv_outputs orv_liveinput orv_platform_gl
// The Stats window over a 1920x1080 offscreen output with 32 layers in use: its Stats tab (the
// timer rows with their bars, the machine's facts and the buttons), then its Graphs tab (four
// timer graphs), drawn by the window manager every frame while the render timers run. Prints,
// for each, the HUD time per frame (median, p99) next to plain GL drawing as many quads of 60 x 14
// pixels as the window's click boxes times four in one batch and that ratio plain / HUD, kept for
// comparison with earlier figures; then the same quads the HUD frame drew, caught by GL feedback
// mode and drawn again untextured in one batch (what was caught, its area against the window's,
// and how it matches the HUD's own frame), and the ratio same quads / HUD (goal: 0.8 or more);
// with the same frame drawn with no pixels written (its GL calls and draw set-up alone).
// ORV_BENCH_SHOT=PREFIX also writes each tab's frame as PREFIX<tab>.ppm, to see what was measured.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "liveinput/render_timers.h"
#include "outputs/stages.h"
#include "plain_gl_loop.h"
#include "hud_images.h"
#include "same_quads.h"
#include "platform/gl/gl.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

double Percentile(std::vector<double> t, int percent) {
    std::sort(t.begin(), t.end());
    return t[t.size() * static_cast<size_t>(percent) / 100];
}

}  // namespace

int main() {
    using namespace orv;
    platform::SetGlBackend(platform::GlBackend::Headless);
    std::string err;
    platform::GlDrawableDesc desc;
    desc.width = 1920;
    desc.height = 1080;
    auto ctx = platform::GlContext::Create(nullptr, desc, &err);
    if (!ctx || !ctx->MakeCurrent()) {
        std::printf("no GL context: %s\n", err.c_str());
        return 1;
    }
    RegisterHudKit();
    RegisterHudPages();
    orvbench::UseProgramResources("stats-hud");
    LoadGraphicsImages();
    orvbench::PrintLoadedInterfaceImages();
    SetMaxOrvLayers(2, 32);
    ONEGLOUTPUT* o = GetGLOutput(0);
    o->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
    GetOrvaneIIIStage(0)->fullScreen = 1;
    SetHUDOnOff(0, 1);
    SetMultiHUDScreenOn(0, kHudIDStats, true);

    constexpr int kFrames = 400;
    auto measure = [&](const char* what) {
        std::vector<double> hud, plain;
        for (int f = 0; f < kFrames + 20; ++f) {
            // The timers the rows show, started and stopped as a frame's render would.
            for (int16_t t = 0; t < 64; ++t) glPerformance(0, t);
            for (int16_t t = 0; t < 64; ++t) glPerformance(1, t);
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            const auto a = Clock::now();
            OrvaneIIIMultiHUD(o);
            glFinish();
            const auto b = Clock::now();
            if (f >= 20) hud.push_back(Micros(a, b));
        }
        const int boxes = GetBuildingClickBoxCount(0);
        const double noPixels = orvbench::MedianFrameWithoutPixels(
            [] {
                for (int16_t t = 0; t < 64; ++t) glPerformance(0, t);
                for (int16_t t = 0; t < 64; ++t) glPerformance(1, t);
            },
            [&] { OrvaneIIIMultiHUD(o); }, kFrames);
        if (std::getenv("ORV_BENCH_SHOT")) {
            std::vector<unsigned char> px(1920 * 1080 * 3);
            glClear(GL_COLOR_BUFFER_BIT);
            OrvaneIIIMultiHUD(o);
            glReadPixels(0, 0, 1920, 1080, GL_RGB, GL_UNSIGNED_BYTE, px.data());
            std::string name = std::string(std::getenv("ORV_BENCH_SHOT")) + what + ".ppm";
            FILE* f = std::fopen(name.c_str(), "wb");
            std::fprintf(f, "P6 1920 1080 255\n");
            for (int r = 1079; r >= 0; --r) std::fwrite(px.data() + r * 1920 * 3, 1, 1920 * 3, f);
            std::fclose(f);
        }
        for (int f = 0; f < kFrames + 20; ++f) {
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            const auto a = Clock::now();
            orvbench::DrawPlainQuadBatch(std::max(boxes, 1) * 4);
            glFinish();
            const auto b = Clock::now();
            if (f >= 20) plain.push_back(Micros(a, b));
        }
        std::printf("Stats window, %s, 32 layers: %d click boxes a frame\n", what, boxes);
        std::printf("  HUD frame (window manager)          p50 %9.1f us   p99 %9.1f us\n", Percentile(hud, 50),
                    Percentile(hud, 99));
        std::printf("    the same, no pixels written       p50 %9.1f us\n", noPixels);
        std::printf("  baseline, plain GL quads x4, batch  p50 %9.1f us   p99 %9.1f us\n", Percentile(plain, 50),
                    Percentile(plain, 99));
        std::printf("  ratio plain / HUD: p50 %.2f, p99 %.2f (goal >= 0.8)\n", Percentile(plain, 50) / Percentile(hud, 50),
                    Percentile(plain, 99) / Percentile(hud, 99));
        // The same quads: the frame's own primitives, drawn again in one batch.
        auto timers = [] {
            for (int16_t t = 0; t < 64; ++t) glPerformance(0, t);
            for (int16_t t = 0; t < 64; ++t) glPerformance(1, t);
        };
        timers();
        const orvbench::SameQuads same = orvbench::CaptureSameQuads([&] { OrvaneIIIMultiHUD(o); }, 1920, 1080);
        const std::vector<double> sameTimes = orvbench::TimeSameQuads(same, kFrames, 20);
        std::printf("  %s  p50 %9.1f us   p99 %9.1f us\n", orvbench::SameQuadsLabel(same).c_str(),
                    Percentile(sameTimes, 50), Percentile(sameTimes, 99));
        std::printf("  ratio same quads / HUD: p50 %.2f, p99 %.2f (goal >= 0.8)\n",
                    Percentile(sameTimes, 50) / Percentile(hud, 50), Percentile(sameTimes, 99) / Percentile(hud, 99));
        orvbench::ReportSameQuadsTextured(same, kFrames, 20, Percentile(hud, 50));
        timers();
        orvbench::PrintSameQuadsCapture(same, [&] { OrvaneIIIMultiHUD(o); });
        orvbench::WriteSameQuadsShot(what, same);
    };
    int32_t& tab = GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_whichStatsHUD"))];
    tab = 0;
    measure("Stats tab");
    tab = 2;
    measure("Graphs tab");
    return 0;
}
