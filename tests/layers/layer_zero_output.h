// The movie layer tests' output: one small offscreen output on which the layers' composite draws
// layer 0 over the whole output. The tests' executable links the outputs, the library and the
// remote library, whose registrations answer the engine as in the program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "colourfx/register.h"
#include "core/seam.h"
#include "engine/engine.h"
#include "engine/register.h"
#include "layers/register.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "engine/movie_open.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "support/test_movies.h"

namespace orvtest {

// Starts the render engine with one live layer, visible on output 0, and one full-screen 64x48
// output drawn headless by the layers' own composite, the render task run by hand on this thread.
// The program's registrations answer the engine: the colour FX, the outputs (output 0 full screen on a display
// of 64x48, its type "Mixed All Layers with FX"), the layers, the media library (the layer's
// files, from TestMediaRoot(), which this empties) and the machine settings (YUV movies off;
// SetYUVMovies changes it). Stop it with OrvaneIIIShutDown().
inline void StartLayerZeroOutput() {
    using namespace orv;
    ResetEngineState();
    SetMaxOrvLayers(2, 1);
    UseTestMediaLibrary();
    RegisterEngine();
    RegisterOutputs();
    RegisterColourFX();
    platform::SetGlBackend(platform::GlBackend::Headless);
    platform::SetSyntheticDisplays({{0, 0, 0, 64, 48, 60, 32, true, "layer zero"}});
    SetStagesToFirstTwoScreens();
    OrvaneIIIEnterFullScreen(0);
    ASSERT_EQ(GetIsOrvaneIIIFullScreen(0), 1);
    SetStageOutputType(0, 101);
    SetRenderTaskThreadEnabled(false);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    ASSERT_EQ(GetGLOutput(0)->context->width(), 64);
    ASSERT_EQ(GetGLOutput(0)->context->height(), 48);
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 1);
    ForgetMovieTextureNames();
    InstallTaskNeededSoonerCallback(false);
    ResetGeometryTable();
    RegisterLayers();
}

// Makes the movie `spec` at `path`, files it as library 1, file 1 (named "001 clip") and has
// layer 0 show it at size 1 and full intensity.
inline void ShowMovieInLayerZero(const std::filesystem::path& path, const MovieSpec& spec) {
    std::string log;
    ASSERT_TRUE(MakeTestMovie(path, spec, &log)) << log;
    FileInLibrary(1, 1, path, "clip");
    auto& p = orv::GetGLMovie(0)->parameters;
    p[28].value = 1;     // library
    p[29].value = 1;     // file
    p[7].value = 1.0f;   // intensity
    p[5].value = 1.0f;   // size
}

}  // namespace orvtest
