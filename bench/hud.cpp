// LIBS: orv_hud_pages orv_hud_kit orv_engine orv_outputs orv_platform_gl
// The HUD over a 1920x1080 offscreen output: the Layers window with 8 shown layers (panels, no
// previews) and Screen Select, drawn by the window manager every frame with the interface images
// loaded from the resources; then the same window on its Transport tab (a row per layer with its
// transport buttons and position bar). Prints, for each, the HUD time per frame (median, p99)
// next to plain GL drawing the click boxes' count times four quads of 60 x 14 pixels in one batch
// and that ratio (plain / ours), kept for comparison with earlier figures; then the same quads the
// HUD frame drew, caught by GL feedback mode and drawn again in one batch, untextured and then
// textured as drawn (what was caught, its area against the window's, and how it matches the
// HUD's own frame), and the ratios same quads / HUD (goal 0.8 or more); with the same frame
// drawn with no pixels written (its GL calls and draw set-up alone); then a search over 15,000
// click boxes (median, p99).
#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "hud/pages/layers_page.h"
#include "hud/pages/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "frame_shot.h"
#include "plain_gl_loop.h"
#include "hud_images.h"
#include "same_quads.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void Report(const char* what, std::vector<double> t) {
    std::sort(t.begin(), t.end());
    std::printf("%-34s p50 %9.1f us   p99 %9.1f us\n", what, t[t.size() / 2], t[t.size() * 99 / 100]);
}

double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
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
    orvbench::UseProgramResources("hud");
    LoadGraphicsImages();
    orvbench::PrintLoadedInterfaceImages();
    SetMaxOrvLayers(2, 8);
    for (size_t i = 0; i < 8; ++i) GetHudOutputSettings(0).shownLayers[i] = 1;
    GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/layersInRow"))] = 8;
    ONEGLOUTPUT* o = GetGLOutput(0);
    o->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
    GetOrvaneIIIStage(0)->fullScreen = 1;
    SetHUDOnOff(0, 1);
    SetMultiHUDScreenOn(0, kHudIDLayers, true);

    constexpr int kFrames = 400;
    // The HUD's frames, then the baseline: as many quads as the HUD registered boxes, times four
    // (a box's fill, text and image), in one batch.
    auto measure = [&](const char* what) {
        std::vector<double> hud, plain;
        for (int f = 0; f < kFrames + 20; ++f) {
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            const auto a = Clock::now();
            OrvaneIIIMultiHUD(o);
            glFinish();
            const auto b = Clock::now();
            if (f >= 20) hud.push_back(Micros(a, b));
        }
        const int boxes = GetBuildingClickBoxCount(0);
        const int quads = std::max(boxes, 1) * 4;
        const double noPixels = orvbench::MedianFrameWithoutPixels([&] { OrvaneIIIMultiHUD(o); }, kFrames);
        orvbench::WriteFrameShot(what, [&] { OrvaneIIIMultiHUD(o); });
        glViewport(0, 0, 1920, 1080);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1920, 0, 1080, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (int f = 0; f < kFrames + 20; ++f) {
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            const auto a = Clock::now();
            glColor4ub(25, 25, 51, 216);
            glBegin(GL_QUADS);
            for (int q = 0; q < quads; ++q) {
                const float x = static_cast<float>((q * 37) % 1800), y = static_cast<float>((q * 53) % 1000);
                glVertex2f(x, y);
                glVertex2f(x + 60, y);
                glVertex2f(x + 60, y + 14);
                glVertex2f(x, y + 14);
            }
            glEnd();
            glFinish();
            const auto b = Clock::now();
            if (f >= 20) plain.push_back(Micros(a, b));
        }
        std::printf("HUD: %s, %d click boxes a frame\n", what, boxes);
        Report("HUD frame (window manager)", hud);
        std::printf("%-34s p50 %9.1f us\n", "  the same, no pixels written", noPixels);
        Report("plain GL, same quads x4, one batch", plain);
        std::printf("ratio plain / HUD (p50): %.2f\n", Median(plain) / Median(hud));
        // The same quads: the frame's own primitives, drawn again in one batch.
        const orvbench::SameQuads same = orvbench::CaptureSameQuads([&] { OrvaneIIIMultiHUD(o); }, 1920, 1080);
        const std::vector<double> sameTimes = orvbench::TimeSameQuads(same, kFrames, 20);
        Report(orvbench::SameQuadsLabel(same).c_str(), sameTimes);
        std::printf("ratio same quads / HUD (p50): %.2f (goal >= 0.8)\n", Median(sameTimes) / Median(hud));
        orvbench::ReportSameQuadsTextured(same, kFrames, 20, Median(hud));
        orvbench::PrintSameQuadsCapture(same, [&] { OrvaneIIIMultiHUD(o); });
        orvbench::WriteSameQuadsShot(what, same);
    };
    measure("Layers window, 8 panels");
    // The Transport tab: one row per layer (8 of them) with its buttons and position bar.
    GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_whichLayersHUD"))] =
        kLayersTabTransport;
    measure("Layers window, Transport tab, 8 layers");

    // 15,000 boxes on output 1, the hit at the bottom of the set (the slowest search).
    InitClickBoxDraw(1);
    SetDrawingScreenClickBoxDraw(1, 7);
    const CGRect first{0, 0, 5, 5};
    AddCGRectGLClickBox(&first, 1, 0, 0);
    for (int i = 1; i < 15000; ++i) {
        const CGRect r{static_cast<float>(100 + i % 500), static_cast<float>(100 + i / 500), 1, 1};
        AddCGRectGLClickBox(&r, 2, 0, 0);
    }
    EndClickBoxDraw(1);
    std::vector<double> search;
    Point p;
    p.h = 2, p.v = 2;
    for (int i = 0; i < 2000; ++i) {
        int32_t id = 0;
        const auto a = Clock::now();
        SearchCurrentClickBoxes(1, 7, p, &id, nullptr, nullptr, nullptr);
        const auto b = Clock::now();
        search.push_back(Micros(a, b));
    }
    Report("search over 15,000 boxes", search);
    return 0;
}
