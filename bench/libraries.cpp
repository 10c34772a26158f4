// LIBS: orv_hud_pages orv_hud_kit orv_engine orv_outputs orv_layers orv_colourfx orv_library orv_remote orv_platform_gl
// The Libraries HUD window over a 1920 x 1080 offscreen output, the render engine started as the
// program starts it. First the Colour FX page (the layer drawn through 25 colour FX into its
// cells) and the Visual FX page (16 geometry FX): the HUD time per frame next to plain GL drawing
// the same layer texture as often into as many viewports and that ratio (plain / ours), kept for
// comparison with earlier figures; then the same quads the HUD frame drew, caught by GL feedback
// mode and drawn again untextured in one batch (what was caught, its area against the window's, and
// how it matches the HUD's own frame), and the ratio same quads / HUD (goal 0.8 or more); with the
// HUD frame drawn with no pixels written (its GL calls and draw set-up alone). Then the
// file page's thumbnails: uploads per second by the refresh steps (25 thumbnails of 96 x 72, made
// by a full scan of generated movies) next to a plain glTexSubImage2D loop of the same pictures,
// and the ratio (ours / plain).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/folders.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/libraries_pages.h"
#include "hud/pages/libraries_window.h"
#include "layers/geometry_fx.h"
#include "library/library_window.h"
#include "library/media_library.h"
#include "library/register.h"
#include "outputs/stages.h"
#include "frame_shot.h"
#include "plain_gl_loop.h"
#include "hud_images.h"
#include "same_quads.h"
#include "platform/gl/gl.h"
#include "remote/register.h"
#include "support/hud_gl_engine.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kW = 1920, kH = 1080;
constexpr int kFrames = 60;

double Micros(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }
double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The HUD's frame (window manager and page) against the layer's texture drawn plainly into
// `cells` viewports of the page's grid.
void MeasurePage(ONEGLOUTPUT* o, const char* what, int columns, int rows, GLuint texture) {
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
    orvbench::WriteFrameShot(what, [&] { OrvaneIIIMultiHUD(o); });
    const CGRect window = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    const float cw = (window.width - 18) / static_cast<float>(columns), ch = (window.height - 71) / static_cast<float>(rows);
    for (int f = 0; f < kFrames + 5; ++f) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto a = Clock::now();
        for (int i = 0; i < columns * rows; ++i) {
            glViewport(static_cast<GLint>(window.x + static_cast<float>(i % columns) * cw + 2),
                       static_cast<GLint>(window.y + static_cast<float>(i / columns) * ch + 2),
                       static_cast<GLsizei>(cw - 4), static_cast<GLsizei>(ch - 4));
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-1, 1, -1, 1, 5, -5);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            orvbench::DrawPlainLayers(texture, 1, kW, kH);
        }
        glFinish();
        if (f >= 5) plain.push_back(Micros(a, Clock::now()));
    }
    glViewport(0, 0, kW, kH);
    std::printf("%-28s HUD frame p50 %9.1f us   plain %d viewports p50 %9.1f us   ratio plain / HUD %.2f\n", what,
                Median(hud), columns * rows, Median(plain), Median(plain) / Median(hud));
    std::printf("  the same frame, no pixels written  HUD frame p50 %9.1f us\n", noPixels);
    // The same quads: the frame's own primitives, drawn again in one batch.
    const orvbench::SameQuads same = orvbench::CaptureSameQuads([&] { OrvaneIIIMultiHUD(o); }, kW, kH);
    std::vector<double> sameTimes = orvbench::TimeSameQuads(same, kFrames, 5);
    std::sort(sameTimes.begin(), sameTimes.end());
    std::printf("  %s  p50 %9.1f us   p99 %9.1f us\n", orvbench::SameQuadsLabel(same).c_str(),
                sameTimes[sameTimes.size() / 2], sameTimes[sameTimes.size() * 99 / 100]);
    std::printf("  ratio same quads / HUD (p50) %.2f (goal >= 0.8)\n", Median(sameTimes) / Median(hud));
    orvbench::ReportSameQuadsTextured(same, kFrames, 5, Median(hud));
    orvbench::PrintSameQuadsCapture(same, [&] { OrvaneIIIMultiHUD(o); });
    orvbench::WriteSameQuadsShot(what, same);
    glViewport(0, 0, kW, kH);
}

}  // namespace

int main() {
    platform::SetGlBackend(platform::GlBackend::Headless);
    std::string err;
    if (!platform::PrepareGlLibrary(&err)) {
        std::printf("no GL: %s\n", err.c_str());
        return 1;
    }
    // A media library of 25 generated movies, its thumbnails kept in the folder's Documents.
    const fs::path dir = fs::temp_directory_path() / ("orv-bench-libraries-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Media Library" / "001 Bench");
    SetApplicationFolders(dir.string());
    LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = (dir / "Media Library").string();
    SetLibraryScanSources(&sources);
    for (int i = 0; i < 25; ++i) {
        char command[512];
        std::snprintf(command, sizeof command,
                      "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x%06X:s=128x96:r=25 -frames:v 2 -c:v mjpeg "
                      "'%s/Media Library/001 Bench/%03d Clip.mov'",
                      (i * 0x0A1B2C) & 0xFFFFFF, dir.string().c_str(), i);
        if (std::system(command) != 0) {
            std::printf("ffmpeg could not make the library's movies\n");
            return 1;
        }
    }

    RegisterLibrary();
    RegisterRemote();
    if (const std::string why = orvtest::StartHudRenderEngine(kW, kH, "bench"); !why.empty()) {
        std::printf("%s\n", why.c_str());
        return 1;
    }
    orvbench::PrintLoadedInterfaceImages();
    AddGeometryFXToGeometryFXList();
    OrvaneIIIFindLibraryFiles(1, 0);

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
    SetHUDOnOff(0, 1);
    SetMultiHUDScreenOn(0, kHudIDLibraries, true);
    orvtest::PlaceHudWindow(kHudIDLibraries, 200, 40, kW, kH);
    glViewport(0, 0, kW, kH);
    ChangeVisualFXType(0, kLibrariesTabColourFX);
    MeasurePage(o, "Colour FX page, 25 cells", 5, 5, texture);
    ChangeVisualFXType(0, kLibrariesTabVisualFX);
    MeasurePage(o, "Visual FX page, 16 cells", 4, 4, texture);

    // Thumbnails: the page wants 25 files; each round forces them all stale and lets the refresh
    // steps upload them (one output looked at per step).
    ChangeVisualFXType(0, kLibrariesTabFiles);
    OrvaneIIIMultiHUD(o);
    constexpr int kRounds = 40;
    std::vector<const LIBRARY_THUMBNAIL*> thumbs;
    for (int16_t f = 0; f < 25; ++f)
        if (const LIBRARY_THUMBNAIL* t = GetLibraryMovieThumbnailFromFile(1, f); t && t->pixels) thumbs.push_back(t);
    const uint64_t before = GetFileTextureUploadCount();
    const auto a = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
        ForceFileTextureUpdateNow();
        for (int s = 0; s < kMultiHudOutputs; ++s) UploadFileTexturesForPreviewWindowIfRequiredMultiHUD();
    }
    GetTextureUploadContext()->MakeCurrent();
    glFinish();
    const double ours = static_cast<double>(GetFileTextureUploadCount() - before) /
                        std::chrono::duration<double>(Clock::now() - a).count();
    // Plain: the same pictures into one texture each, in the same context.
    std::vector<GLuint> plainTextures(thumbs.size());
    glGenTextures(static_cast<GLsizei>(plainTextures.size()), plainTextures.data());
    for (size_t i = 0; i < thumbs.size(); ++i) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, plainTextures[i]);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, thumbs[i]->width, thumbs[i]->height, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8, thumbs[i]->pixels);
    }
    glFinish();
    const auto b = Clock::now();
    int plainCount = 0;
    for (int r = 0; r < kRounds; ++r)
        for (size_t i = 0; i < thumbs.size(); ++i, ++plainCount) {
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, plainTextures[i]);
            glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, thumbs[i]->width, thumbs[i]->height, GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8, thumbs[i]->pixels);
        }
    glFlush();
    glFinish();
    const double plain = plainCount / std::chrono::duration<double>(Clock::now() - b).count();
    std::printf("thumbnails (%zu of %dx%d)        refresh %9.0f /s   plain glTexSubImage2D %9.0f /s   ratio ours / plain %.2f\n",
                thumbs.size(), thumbs.empty() ? 0 : thumbs[0]->width, thumbs.empty() ? 0 : thumbs[0]->height, ours,
                plain, plain > 0 ? ours / plain : 0.0);
    glDeleteTextures(static_cast<GLsizei>(plainTextures.size()), plainTextures.data());
    OrvaneIIIShutDown();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
