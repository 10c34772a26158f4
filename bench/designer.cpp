// LIBS: orv_hud_pages orv_hud_kit orv_engine orv_outputs orv_layers orv_colourfx orv_library orv_platform_gl
// The designer ("FX Edit" tab of the Libraries HUD window) over a 1920 x 1080 offscreen output, the
// render engine started as the program starts it, a design with ten filled slots and "Mapping" on:
// the HUD time per frame next to a quad per control the page drew and the two previews' textures
// drawn in one batch, and that ratio plain / HUD, kept for comparison with earlier figures; then
// the same quads the HUD frame drew, caught by GL feedback mode and drawn again untextured in one
// batch (what was caught, its area against the window's, and how it matches the HUD's own frame),
// and the ratio same quads / HUD (target at least 0.8); and the HUD frame with no pixels written
// (its GL calls and draw set-up alone), and the page without its previews (against its own same
// quads too). Then one tone-curve point step: the point moved and the tone textures of all 50
// designs rebuilt (target 20 ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "colourfx/designer.h"
#include "colourfx/designs.h"
#include "colourfx/editors.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/fx_designer.h"
#include "hud/pages/libraries_window.h"
#include "layers/geometry_fx.h"
#include "library/library_window.h"
#include "outputs/stages.h"
#include "frame_shot.h"
#include "plain_gl_loop.h"
#include "hud_images.h"
#include "same_quads.h"
#include "support/hud_gl_engine.h"
#include "platform/gl/gl.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kW = 1920, kH = 1080;
constexpr int kFrames = 60;

double Micros(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }
double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    platform::SetGlBackend(platform::GlBackend::Headless);
    std::string err;
    if (!platform::PrepareGlLibrary(&err)) {
        std::printf("no GL: %s\n", err.c_str());
        return 1;
    }
    orvbench::UseProgramResources("designer");
    if (const std::string why = orvtest::StartHudRenderEngine(kW, kH, "bench"); !why.empty()) {
        std::printf("%s\n", why.c_str());
        return 1;
    }
    orvbench::PrintLoadedInterfaceImages();

    ONEGLOUTPUT* o = GetGLOutput(0);
    o->context->MakeCurrent();
    const GLuint texture = orvbench::MakePatternTexture(kW, kH);
    SetMaxOrvLayers(2, 4);
    ONEGLMOVIE* m = GetGLMovie(0);
    m->currentTexture = texture;
    SetLayerMovieBox(m, kW, kH);
    m->textureLoadState = kD_LOADED;
    m->parameters[7].value = 1.0f;
    m->parameters[5].value = 1.0f;

    // Design 150 with ten slots (the tone curves first) and "Mapping" on, the window tall enough
    // to show most of it.
    const char* kinds[] = {"rgbG", "dRGB", "HSBr", "trAN", "blr3", "kyLM", "AScA", "grVG", "nos1", "gCol"};
    for (int k = 0; k < kSubShaderSlots; ++k) {
        const char* c = kinds[k];
        SetDesignSlotKind(0, k, SubShaderKind({c[0], c[1], c[2], c[3], 0}));
    }
    ToggleDesignerMappingDisplay();
    SetHUDOnOff(0, 1);
    EditProgrammableFXParameters(0, 150);
    {
        auto lock = LockMultiHUD();
        MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries));
        row->width = 900;
        row->height = 1000;
    }
    orvtest::PlaceHudWindow(kHudIDLibraries, 200, 40, kW, kH);
    glViewport(0, 0, kW, kH);

    std::vector<double> hud, plain;
    for (int f = 0; f < kFrames + 5; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = Clock::now();
        OrvaneIIIMultiHUD(o);
        glFinish();
        if (f >= 5) hud.push_back(Micros(a, Clock::now()));
    }
    const double noPixels = orvbench::MedianFrameWithoutPixels([&] { OrvaneIIIMultiHUD(o); }, kFrames);
    orvbench::WriteFrameShot("FX Edit", [&] { OrvaneIIIMultiHUD(o); });
    const std::vector<DESIGNER_CONTROL> controls = GetDesignerDrawnControls(0);
    const CGRect window = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    // The same quads in one batch: a filled quad per control, then the two previews textured.
    for (int f = 0; f < kFrames + 5; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = Clock::now();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kW, 0, kH, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(0.2f, 0.3f, 0.8f, 1);
        glBegin(GL_QUADS);
        for (const DESIGNER_CONTROL& c : controls) {
            const float x = window.x + c.box.x, y = window.y + c.box.y;
            glVertex2f(x, y);
            glVertex2f(x + c.box.width, y);
            glVertex2f(x + c.box.width, y + c.box.height);
            glVertex2f(x, y + c.box.height);
        }
        glEnd();
        glFinish();
        const auto b = Clock::now();
        for (int p = 0; p < 2; ++p) {
            glViewport(static_cast<GLint>(window.x + 400), static_cast<GLint>(window.y + 20 + p * 450), 480, 420);
            orvbench::DrawPlainLayers(texture, 1, kW, kH);
        }
        glViewport(0, 0, kW, kH);
        glFinish();
        if (f >= 5) plain.push_back(Micros(a, b) + Micros(b, Clock::now()));
    }
    std::printf("FX Edit, 10 slots, Mapping on (%zu controls)   HUD frame p50 %9.1f us   plain one batch p50 %9.1f us   "
                "ratio plain / HUD %.2f (target >= 0.8)\n",
                controls.size(), Median(hud), Median(plain), Median(plain) / Median(hud));
    std::printf("  the same frame, no pixels written            HUD frame p50 %9.1f us\n", noPixels);
    // The same quads: the frame's own primitives, drawn again in one batch.
    const orvbench::SameQuads same = orvbench::CaptureSameQuads([&] { OrvaneIIIMultiHUD(o); }, kW, kH);
    std::vector<double> sameTimes = orvbench::TimeSameQuads(same, kFrames, 5);
    std::sort(sameTimes.begin(), sameTimes.end());
    std::printf("  %s  p50 %9.1f us   p99 %9.1f us\n", orvbench::SameQuadsLabel(same).c_str(),
                sameTimes[sameTimes.size() / 2], sameTimes[sameTimes.size() * 99 / 100]);
    std::printf("  ratio same quads / HUD (p50) %.2f (target >= 0.8)\n", Median(sameTimes) / Median(hud));
    orvbench::ReportSameQuadsTextured(same, kFrames, 5, Median(hud));
    orvbench::PrintSameQuadsCapture(same, [&] { OrvaneIIIMultiHUD(o); });
    orvbench::WriteSameQuadsShot("FX Edit", same);
    glViewport(0, 0, kW, kH);

    // The same page with a source layer that has no picture: the controls alone (the previews'
    // share is the design's ten-block program run over the lower preview).
    SetCurrentEditSourceLayer(3);
    std::vector<double> bare;
    for (int f = 0; f < kFrames + 5; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = Clock::now();
        OrvaneIIIMultiHUD(o);
        glFinish();
        if (f >= 5) bare.push_back(Micros(a, Clock::now()));
    }
    orvbench::WriteFrameShot("FX Edit without previews", [&] { OrvaneIIIMultiHUD(o); });
    std::printf("  the same without previews                     HUD frame p50 %9.1f us   ratio plain / HUD %.2f\n",
                Median(bare), Median(plain) / Median(bare));
    const orvbench::SameQuads sameBare = orvbench::CaptureSameQuads([&] { OrvaneIIIMultiHUD(o); }, kW, kH);
    const std::vector<double> sameBareTimes = orvbench::TimeSameQuads(sameBare, kFrames, 5);
    std::printf("    %s  p50 %9.1f us   ratio same quads / HUD (p50) %.2f\n", orvbench::SameQuadsLabel(sameBare).c_str(),
                Median(sameBareTimes), Median(sameBareTimes) / Median(bare));
    orvbench::ReportSameQuadsTextured(sameBare, kFrames, 5, Median(bare));
    orvbench::WriteSameQuadsShot("FX Edit without previews", sameBare);
    glViewport(0, 0, kW, kH);

    // One curve-point step: the point moves and the render task's step rebuilds the tone
    // textures of all 50 designs.
    std::vector<double> steps;
    for (int i = 0; i < 40; ++i) {
        glFinish();
        const auto a = Clock::now();
        MoveDesignCurvePoint(0, 0, 1, 40 + (i % 20), 60 + (i % 30));
        CheckForUpdatedProgrammableShaders();
        glFinish();
        steps.push_back(Micros(a, Clock::now()) / 1000.0);
    }
    const double step = Median(steps);
    std::printf("curve point step (50 designs' tone textures)   p50 %.2f ms   baseline 20 ms   ratio baseline / ours %.2f\n",
                step, 20.0 / step);
    glDeleteTextures(1, &texture);
    OrvaneIIIShutDown();
    return 0;
}
