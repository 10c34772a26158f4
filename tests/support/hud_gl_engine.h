// The render engine started as the program starts it over one full-screen offscreen output (the
// HUD registered before the start, so that the start finds its entries), the render task run by
// hand on the calling thread, with the layers and the colour FX registered, and the colour FX
// lists filled as the layer device's start fills them: the ground of
// the HUD page tests and benchmarks that draw the Libraries window. Header only (the benchmarks
// use it too); it needs the engine, outputs, layers, colour FX, library and HUD libraries.
#pragma once

#include <string>

#include "colourfx/register.h"
#include "engine/register.h"
#include "engine/render.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "layers/geometry_fx.h"
#include "layers/register.h"
#include "library/library_window.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"

namespace orvtest {

// Starts the engine on a headless output of `width` x `height` named `name`; "" when it runs,
// else what went wrong.
inline std::string StartHudRenderEngine(int width, int height, const char* name) {
    using namespace orv;
    RegisterEngine();
    RegisterOutputs();
    RegisterColourFX();
    RegisterHudKit();
    RegisterHudPages();
    platform::SetGlBackend(platform::GlBackend::Headless);
    platform::SetSyntheticDisplays({{0, 0, 0, width, height, 60, 32, true, name}});
    SetStagesToFirstTwoScreens();
    OrvaneIIIEnterFullScreen(0);
    if (GetIsOrvaneIIIFullScreen(0) != 1) return "output 1 did not go full screen";
    SetRenderTaskThreadEnabled(false);
    if (OrvaneIIIMain() != 1) return "render engine: " + GetRenderEngineStartupError();
    ResetGeometryTable();
    RegisterLayers();
    AddColourFXToColourFXList();
    return "";
}

// Moves HUD window `id` on output 1 so that its top left corner stands `left`, `top` from the
// output's top left (a window opens with that corner at the output's centre).
inline void PlaceHudWindow(int32_t id, int left, int top, int outputWidth, int outputHeight) {
    using namespace orv;
    auto lock = LockMultiHUD();
    MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(id));
    row->out[0].x = static_cast<int16_t>(left - outputWidth / 2);
    row->out[0].y = static_cast<int16_t>(top - outputHeight / 2);
}

}  // namespace orvtest
