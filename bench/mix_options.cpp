// LIBS: orv_hud_pages orv_hud_kit orv_layers orv_outputs orv_colourfx orv_library orv_engine orv_platform_gl
// The Mixes options window on a 1920 x 1080 full-screen output, editing a keystone mix with all four
// edge blends on (every section drawn: sub-mix with preview and colour FX rows, layers, keystone
// geometry, blending, four curve editors, pixel mix, render): the HUD frame's time (median and
// p99) next to a plain GL loop that draws the same quads, triangles and lines (captured once through
// GL feedback), textured and blended, in one batch each. The ratio plain / HUD at p99 is compared
// with its target, 0.8.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "engine/media_server_device.h"
#include "engine/register.h"
#include "engine/render.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/interface_images.h"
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
#include "support/one_pixel_view.h"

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

// The polygons and line segments one HUD frame emits, in window coordinates, through GL feedback.
struct PRIMITIVES {
    std::vector<GLfloat> quads, triangles, lines;  // x, y per vertex
};
PRIMITIVES CapturePrimitives(orv::ONEGLOUTPUT* o) {
    std::vector<GLfloat> buffer(8 * 1024 * 1024);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    orv::OrvaneIIIMultiHUD(o);
    const GLint n = glRenderMode(GL_RENDER);
    PRIMITIVES p;
    const auto at = [&](GLint i) { return buffer[static_cast<size_t>(i)]; };
    for (GLint i = 0; i < n;) {
        const auto token = static_cast<GLint>(at(i));
        if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(at(i + 1));
            std::vector<GLfloat>& to = count == 4 ? p.quads : p.triangles;
            if (count == 4) {
                for (GLint k = 0; k < 8; ++k) to.push_back(at(i + 2 + k));
            } else {
                for (GLint k = 1; k + 1 < count; ++k) {  // a fan of triangles
                    to.insert(to.end(), {at(i + 2), at(i + 3), at(i + 2 + 2 * k), at(i + 3 + 2 * k),
                                         at(i + 4 + 2 * k), at(i + 5 + 2 * k)});
                }
            }
            i += 2 + 2 * count;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            for (GLint k = 1; k <= 4; ++k) p.lines.push_back(at(i + k));
            i += 5;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 3;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 2;
        } else {
            std::fprintf(stderr, "feedback: unknown token %d at %d of %d\n", static_cast<int>(token), static_cast<int>(i),
                         static_cast<int>(n));
            break;
        }
    }
    return p;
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
    // The interface images and fonts, as the program has them by the time it draws its HUD.
    LoadGraphicsImages();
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
    const PRIMITIVES frame = CapturePrimitives(o);
    const GLuint texture = orvbench::MakePatternTexture(512, 512);
    // The same quads, triangles and lines, textured from a pattern and blended as the HUD's are,
    // one batch each.
    const std::vector<double> plain = Time([&] {
        orvtest::SetOnePixelBlendedView(kW, kH);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        glColor4f(1, 1, 1, 0.9f);
        glBegin(GL_QUADS);
        for (size_t i = 0; i + 1 < frame.quads.size(); i += 2) {
            glTexCoord2f(std::fmod(frame.quads[i], 512.0f), std::fmod(frame.quads[i + 1], 512.0f));
            glVertex2f(frame.quads[i], frame.quads[i + 1]);
        }
        glEnd();
        glBegin(GL_TRIANGLES);
        for (size_t i = 0; i + 1 < frame.triangles.size(); i += 2) glVertex2f(frame.triangles[i], frame.triangles[i + 1]);
        glEnd();
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glBegin(GL_LINES);
        for (size_t i = 0; i + 1 < frame.lines.size(); i += 2) glVertex2f(frame.lines[i], frame.lines[i + 1]);
        glEnd();
        glDisable(GL_BLEND);
    });
    SetMultiHUDScreenOn(0, kHudIDMixes, false);
    const std::vector<double> rest = Time([&] { OrvaneIIIMultiHUD(o); });

    const double h50 = Percentile(hud, 50), h99 = Percentile(hud, 99);
    const double p50 = Percentile(plain, 50), p99 = Percentile(plain, 99);
    std::printf("Mixes options window 400 x 1000 on 1920 x 1080: keystone mix, four edge blends, 16 layers\n");
    std::printf("%-44s %zu quads, %zu triangles, %zu lines\n", "the HUD frame emits", frame.quads.size() / 8,
                frame.triangles.size() / 6, frame.lines.size() / 4);
    std::printf("%-44s p50 %9.1f us   p99 %9.1f us\n", "HUD frame with the window (figure)", h50, h99);
    std::printf("%-44s p50 %9.1f us   p99 %9.1f us\n", "the same primitives, one batch each (baseline)", p50, p99);
    std::printf("%-44s p50 %9.1f us\n", "HUD frame without the window", Percentile(rest, 50));
    std::printf("ratio baseline / HUD (p99): %.2f   (p50: %.2f; target 0.8)\n", h99 > 0 ? p99 / h99 : 0.0,
                h50 > 0 ? p50 / h50 : 0.0);
    OrvaneIIIShutDown();
    return 0;
}
