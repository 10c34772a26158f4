// The movie layer tests' output: one small offscreen output on which the layers' composite draws
// layer 0 over the whole output.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/seam.h"
#include "engine/engine.h"
#include "engine/register.h"
#include "layers/register.h"
#include "support/engine_test_support.h"
#include "engine/movie_open.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "support/test_movies.h"

namespace orvtest {

// Starts the render engine with one live layer, visible on output 0, and one full-screen 64x48
// output drawn headless by the layers' own composite (the registration of the layers fills it),
// the render task run by hand on this thread. The layer's files come from LibraryFiles(), which
// this empties, with the YUV setting `yuv` (null: off). Stop it with OrvaneIIIShutDown().
inline void StartLayerZeroOutput(int32_t (*yuv)() = nullptr) {
    using namespace orv;
    ResetEngineState();
    SetMaxOrvLayers(2, 1);
    LibraryFiles().clear();
    FillTestMovieSource(yuv);
    // The outputs, which say whether an output shows, sit above the layers: a stand-in keeps
    // output 0 showing as a full-screen output does.
    SeamFiller(Subsystem::Test)(EngineOutputs().GetIsOrvaneIIIFullScreen, [](int16_t) -> uint8_t { return 1; });
    RegisterEngine();
    platform::SetGlBackend(platform::GlBackend::Headless);
    SetRenderTaskThreadEnabled(false);
    ORV_PORT port;
    port.bounds = ORV_RECT16{0, 0, 48, 64};
    SetOrvIIICurrentVisiblePort(0, port, nullptr);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    // Output type "Mixed All Layers with FX", as the outputs set it up from the output's type.
    GetGLOutput(0)->drawMode = 5;
    GetGLOutput(0)->previewFlag = 1;
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 1);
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
