// LIBS: orv_hud_pages orv_hud_kit orv_layers orv_outputs orv_colourfx orv_library orv_engine orv_platform_gl
// The Mixes options window on a 1920 x 1080 full-screen output, editing a keystone mix with all four
// edge blends on (every section drawn: sub-mix with preview and colour FX rows, layers, keystone
// geometry, blending, four curve editors, pixel mix, render): the window's share of the HUD frame
// (the frame less the same frame without the window; median and p99) next to a plain GL loop that
// draws as many quads and lines as the window emits (counted once through GL feedback), flat
// coloured, in one batch each. The ratio plain / window is the figure; 0.8 is its target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "engine/media_server_device.h"
#include "engine/register.h"
#include "engine/render.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/mix_lock.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "layers/register.h"
#include "outputs/mix_screens.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "plain_gl_loop.h"
#include "platform/gl/gl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1920, kH = 1080, kFrames = 300, kWarm = 20;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}
double Percentile(std::vector<double> t, int p) {
    std::sort(t.begin(), t.end());
    return t[std::min(t.size() - 1, t.size() * static_cast<size_t>(p) / 100)];
}

template <typename Draw>
std::vector<double> Time(Draw draw) {
    std::vector<double> t;
    for (int f = 0; f < kFrames + kWarm; ++f) {
        glViewport(0, 0, kW, kH);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = Clock::now();
        draw();
        glFinish();
        const auto b = Clock::now();
        if (f >= kWarm) t.push_back(Micros(a, b));
    }
    return t;
}

// The polygons and line segments one HUD frame emits, through GL feedback.
void CountPrimitives(orv::ONEGLOUTPUT* o, int* polygons, int* lines) {
    std::vector<GLfloat> buffer(8 * 1024 * 1024);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    orv::OrvaneIIIMultiHUD(o);
    const GLint n = glRenderMode(GL_RENDER);
    *polygons = *lines = 0;
    for (GLint i = 0; i < n;) {
        const auto token = static_cast<GLint>(buffer[static_cast<size_t>(i)]);
        if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[static_cast<size_t>(i) + 1]);
            ++*polygons;
            i += 2 + 2 * count;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ++*lines;
            i += 5;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 3;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 2;
        } else {
            break;
        }
    }
}

}  // namespace

int main() {
    using namespace orv;
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    platform::SetGlBackend(platform::GlBackend::Headless);
    RegisterEngine();
    RegisterOutputs();
    platform::SetSyntheticDisplays({{0, 0, 0, kW, kH, 60, 32, true, "mix options"}});
    SetStagesToFirstTwoScreens();
    OrvaneIIIEnterFullScreen(0);
    SetRenderTaskThreadEnabled(false);
    if (!OrvaneIIIMain()) {
        std::fprintf(stderr, "render engine did not start: %s\n", GetRenderEngineStartupError().c_str());
        return 1;
    }
    RegisterLayers();
    RegisterHudKit();
    RegisterHudPages();
    ONEGLOUTPUT* o = GetGLOutput(0);
    o->context->MakeCurrent();
    SetMaxOrvLayers(2, 16);
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(0);
    s->drawMixCompositedLayersMode = kMixTypeKeystone;
    s->edgeBlendLeftSize = 0.125f, s->edgeBlendRightSize = 0.125f;
    s->edgeBlendTopSize = 0.1f, s->edgeBlendBottomSize = 0.2f;
    s->flags = kMixFlagEdgeBlend | kMixFlagEdgeBlendHUD;
    OpenMixEditOptions(0, 0);
    SetHUDOnOff(0, 1);
    const CGRect place{-900, -500, 400, 1000};
    SetHUDPresetPosition(0, kHudIDMixes, 0xF, &place);

    const std::vector<double> hud = Time([&] { OrvaneIIIMultiHUD(o); });
    int polygons = 0, lines = 0;
    CountPrimitives(o, &polygons, &lines);
    SetMultiHUDScreenOn(0, kHudIDMixes, false);
    int restPolygons = 0, restLines = 0;
    CountPrimitives(o, &restPolygons, &restLines);
    const std::vector<double> rest = Time([&] { OrvaneIIIMultiHUD(o); });
    const int quads = std::max(0, polygons - restPolygons), segments = std::max(0, lines - restLines);

    // The same number of quads (8 x 8, flat) and line segments, one batch each.
    const std::vector<double> plain = Time([&] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kW, 0, kH, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.2f, 0.2f, 0.6f, 1);
        glBegin(GL_QUADS);
        for (int i = 0; i < quads; ++i) {
            const auto x = static_cast<GLfloat>(20 + (i % 40) * 9), y = static_cast<GLfloat>(20 + (i / 40) * 9 % 1000);
            glVertex2f(x, y);
            glVertex2f(x + 8, y);
            glVertex2f(x + 8, y + 8);
            glVertex2f(x, y + 8);
        }
        glEnd();
        glBegin(GL_LINES);
        for (int i = 0; i < segments; ++i) {
            const auto y = static_cast<GLfloat>(20 + i % 1000);
            glVertex2f(400, y);
            glVertex2f(550, y);
        }
        glEnd();
        glDisable(GL_BLEND);
    });

    const double w50 = Percentile(hud, 50) - Percentile(rest, 50), w99 = Percentile(hud, 99) - Percentile(rest, 50);
    const double p50 = Percentile(plain, 50), p99 = Percentile(plain, 99);
    std::printf("Mixes options window 400 x 1000 on 1920 x 1080: keystone mix, four edge blends, 16 layers\n");
    std::printf("%-40s %d quads, %d line segments\n", "the window emits", quads, segments);
    std::printf("%-40s p50 %9.1f us   p99 %9.1f us\n", "HUD frame with the window", Percentile(hud, 50), Percentile(hud, 99));
    std::printf("%-40s p50 %9.1f us\n", "HUD frame without it", Percentile(rest, 50));
    std::printf("%-40s p50 %9.1f us   p99 %9.1f us\n", "the window's share (figure)", w50, w99);
    std::printf("%-40s p50 %9.1f us   p99 %9.1f us\n", "plain quads and lines (baseline)", p50, p99);
    std::printf("ratio plain / window (p99): %.2f   (p50: %.2f; target 0.8)\n", w99 > 0 ? p99 / w99 : 0.0,
                w50 > 0 ? p50 / w50 : 0.0);
    OrvaneIIIShutDown();
    return 0;
}
