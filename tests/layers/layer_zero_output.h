// The movie layer tests' stand-in for the outputs subsystem: one small offscreen output whose
// composite draws layer 0 over the whole output the way output compositing sets a layer up.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "layers/register.h"
#include "engine/engine.h"
#include "engine/engine_test_support.h"
#include "engine/movie_open.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "platform/media/test_movies.h"

namespace orvtest {

// Draws layer 0, without colour FX, over the whole of output `o`.
inline void DrawLayerZero(int32_t, orv::ONEGLOUTPUT* o) {
    const int w = o->context->width(), h = o->context->height();
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double r = static_cast<double>(h) / w;
    glOrtho(-1, 1, -r, r, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    orv::ONEGLMOVIE* m = orv::GetGLMovie(0);
    m->fragmentTarget = 0;
    orv::DrawContents(m, 0, true);
}

// Starts the render engine with one live layer and one full-screen 64x48 output drawn headless,
// the render task run by hand on this thread; the layer's files come from `source` (normally over
// LibraryFiles(), which this empties). Stop it with OrvaneIIIShutDown().
inline void StartLayerZeroOutput(const orv::EngineMovieSourceSeam& source) {
    using namespace orv;
    ResetEngineState();
    SetMaxOrvLayers(2, 1);
    LibraryFiles().clear();
    RegisterEngineMovieSource(source);
    EngineOutputsSeam outputs{};
    outputs.GetIsOrvaneIIIFullScreen = [](int16_t) -> uint8_t { return 1; };
    RegisterEngineOutputs(outputs);
    EngineHudSeam hud{};
    hud.glContextDrawCompositedLayers = DrawLayerZero;
    RegisterEngineHud(hud);
    platform::SetGlBackend(platform::GlBackend::Headless);
    SetRenderTaskThreadEnabled(false);
    ORV_PORT port;
    port.bounds = ORV_RECT16{0, 0, 48, 64};
    SetOrvIIICurrentVisiblePort(0, port, nullptr);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    GetGLOutput(0)->drawMode = 5;
    ForgetMovieTextureNames();
    InstallTaskNeededSoonerCallback(false);
    ResetGeometryTable();
    RegisterLayers();
}

// Makes the movie `spec` at `path`, files it as library 1, file 1 (named "clip") and has layer 0
// show it at size 1 and full intensity.
inline void ShowMovieInLayerZero(const std::filesystem::path& path, const MovieSpec& spec) {
    std::string log;
    ASSERT_TRUE(MakeTestMovie(path, spec, &log)) << log;
    LibraryFiles()[{1, 1}] = {path.string(), "clip"};
    auto& p = orv::GetGLMovie(0)->parameters;
    p[28].value = 1;     // library
    p[29].value = 1;     // file
    p[7].value = 1.0f;   // intensity
    p[5].value = 1.0f;   // size
}

}  // namespace orvtest
