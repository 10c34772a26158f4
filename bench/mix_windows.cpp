// LIBS: orv_hud_pages orv_hud_kit orv_layers orv_outputs orv_colourfx orv_library orv_engine orv_platform_gl
// Four mix windows of 320 x 240 on a 1920 x 1080 full-screen output, mixes unlocked (controls and
// frames drawn), each compositing two 1920 x 1080 layers of one static texture through the layer
// drawing: the HUD's time per frame (median, p99) next to a plain GL loop that draws the same four
// composites (an erase and two textured quads in each window's viewport), and the ratio
// (plain / the mix windows' share: the HUD frame less the same frame without them, as Screen Select
// and the overlay are always shown).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/media_server_device.h"
#include "engine/register.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "hud/kit/hud_pages_state.h"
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
constexpr int kW = 1920, kH = 1080, kWindows = 4, kLayersPerMix = 2, kFrames = 300;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}
double Percentile(std::vector<double> t, int p) {
    std::sort(t.begin(), t.end());
    return t[t.size() * static_cast<size_t>(p) / 100];
}

}  // namespace

int main() {
    using namespace orv;
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    platform::SetGlBackend(platform::GlBackend::Headless);
    RegisterEngine();
    RegisterOutputs();
    platform::SetSyntheticDisplays({{0, 0, 0, kW, kH, 60, 32, true, "mix windows"}});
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
    const GLuint texture = orvbench::MakePatternTexture(kW, kH);
    SetMaxOrvLayers(2, kWindows * kLayersPerMix);
    for (int i = 0; i < kWindows * kLayersPerMix; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        m->currentTexture = texture;
        SetLayerMovieBox(m, kW, kH);
        m->textureLoadState = kD_LOADED;
        m->parameters[7].value = 1.0f;
        m->parameters[5].value = 1.0f;
    }
    for (int16_t mix = 0; mix < kWindows; ++mix)
        for (int16_t layer = 0; layer < kWindows * kLayersPerMix; ++layer)
            SetOrvIIILayerOutputEnableFromGUI(mix, layer, layer / kLayersPerMix == mix ? 1 : 0);
    SetMixLocked(0, 0);
    SetHUDOnOff(0, 1);
    for (int i = 0; i < kWindows; ++i) {
        const int32_t id = kHudIDFirstMix + i;
        SetMultiHUDScreenOn(0, id, true);
        const CGRect r{static_cast<float>(200 + 340 * i), 100, 320, 240};
        SetHUDPresetPosition(0, id, 0xF, &r);
    }

    std::vector<double> hud, plain;
    for (int f = 0; f < kFrames + 20; ++f) {
        glViewport(0, 0, kW, kH);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = Clock::now();
        OrvaneIIIMultiHUD(o);
        glFinish();
        const auto b = Clock::now();
        if (f >= 20) hud.push_back(Micros(a, b));
    }
    for (int f = 0; f < kFrames + 20; ++f) {
        glViewport(0, 0, kW, kH);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = Clock::now();
        for (int i = 0; i < kWindows; ++i) {
            glViewport(200 + 340 * i, kH - 100 - 240, 320, 240);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-1, 1, -1, 1, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            orvbench::DrawPlainLayers(texture, kLayersPerMix, kW, kH);
        }
        glFinish();
        const auto b = Clock::now();
        if (f >= 20) plain.push_back(Micros(a, b));
    }
    // The same frame without the mix windows: what the other windows cost.
    for (int i = 0; i < kWindows; ++i) SetMultiHUDScreenOn(0, kHudIDFirstMix + i, false);
    std::vector<double> rest;
    for (int f = 0; f < kFrames + 20; ++f) {
        glViewport(0, 0, kW, kH);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = Clock::now();
        OrvaneIIIMultiHUD(o);
        glFinish();
        const auto b = Clock::now();
        if (f >= 20) rest.push_back(Micros(a, b));
    }
    const double h50 = Percentile(hud, 50) - Percentile(rest, 50), p50 = Percentile(plain, 50);
    std::printf("four 320 x 240 mix windows on 1920 x 1080, %d layers each, mixes unlocked\n", kLayersPerMix);
    std::printf("%-36s p50 %9.1f us   p99 %9.1f us\n", "HUD frame (mix windows)", Percentile(hud, 50), Percentile(hud, 99));
    std::printf("%-36s p50 %9.1f us\n", "HUD frame without the mix windows", Percentile(rest, 50));
    std::printf("%-36s p50 %9.1f us\n", "the mix windows' share", h50);
    std::printf("%-36s p50 %9.1f us   p99 %9.1f us\n", "plain GL, the four composites", p50, Percentile(plain, 99));
    std::printf("ratio plain / HUD (p50): %.2f (baseline figure 0.8)\n", h50 > 0 ? p50 / h50 : 0.0);
    SetMixLocked(0, 1);
    OrvaneIIIShutDown();
    return 0;
}
