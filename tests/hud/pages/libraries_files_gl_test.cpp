// The Files and Visual FX pages of the Libraries HUD window on a full-screen 1024 x 768 offscreen
// output, the render task run by hand on this thread, through the program's registrations. The
// media library holds small generated movies (each one solid colour) and a file no movie reader
// opens; clicks go through the HUD's own click entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "colourfx/register.h"
#include "core/folders.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/register.h"
#include "engine/texture_load.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/file_box.h"
#include "hud/pages/libraries_pages.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/register.h"
#include "layers/geometry_fx.h"
#include "layers/register.h"
#include "library/library_window.h"
#include "library/media_prefs.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "support/test_movies.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

constexpr int kW = 1024, kH = 768;
constexpr int16_t kWindowW = 860, kWindowH = 700;

struct Rgb {
    int r, g, b;
};
bool Near(Rgb a, orvtest::Rgb b, int d = 12) {
    return std::abs(a.r - b.r) <= d && std::abs(a.g - b.g) <= d && std::abs(a.b - b.b) <= d;
}
std::string Str(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// The files: library 1 files 0 to 2 and library 3 file 255 are movies of one colour each (frame 0
// of its own colour); library 2 file 5 is a file no reader opens (no thumbnail).
struct Filed {
    int16_t library, file;
    int colour;  // -1: no thumbnail
};
const std::array<Filed, 5> kFiles = {{{1, 0, 5}, {1, 1, 10}, {1, 2, 20}, {2, 5, -1}, {3, 255, 30}}};

class LibrariesFilesGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg for the library's movies";
        orvtest::ResetEngineState();
        // The scan keeps the thumbnails in the application folder's Documents folder.
        SetApplicationFolders(appDir.str());
        orvtest::UseTestMediaLibrary();
        RegisterEngine();
        RegisterOutputs();
        RegisterColourFX();
        RegisterHudKit();
        RegisterHudPages();
        ForgetFilePreviewTextures();
        platform::SetGlBackend(platform::GlBackend::Headless);
        platform::SetSyntheticDisplays({{0, 0, 0, kW, kH, 60, 32, true, "libraries"}});
        SetStagesToFirstTwoScreens();
        OrvaneIIIEnterFullScreen(0);
        ASSERT_EQ(GetIsOrvaneIIIFullScreen(0), 1);
        SetRenderTaskThreadEnabled(false);
        ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
        ResetGeometryTable();
        RegisterLayers();
        AddGeometryFXToGeometryFXList();
        ResetMultiHUD();
        ResetHUDPages();
        ResetMediaFilePrefs();
        for (const Filed& f : kFiles) {
            const fs::path file = appDir.path() / ("f" + std::to_string(f.library) + "_" + std::to_string(f.file));
            if (f.colour < 0) {
                std::ofstream(file.string() + ".mov") << "not a movie";
                orvtest::FileInLibrary(f.library, f.file, file.string() + ".mov", "Broken");
                continue;
            }
            orvtest::MovieSpec spec;
            spec.frames = 2;
            spec.colourOffset = f.colour;
            std::string log;
            ASSERT_TRUE(orvtest::MakeTestMovie(file.string() + ".mov", spec, &log)) << log;
            orvtest::FileInLibrary(f.library, f.file, file.string() + ".mov", "Movie");
        }
        o = GetGLOutput(0);
        o->context->MakeCurrent();
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLibraries, true);
        ChangeVisualFXType(0, kLibrariesTabFiles);
        auto lock = LockMultiHUD();
        MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries));
        row->width = kWindowW;
        row->height = kWindowH;
        row->out[0].x = static_cast<int16_t>(140 - kW / 2);  // right of Screen Select
        row->out[0].y = static_cast<int16_t>(40 - kH / 2);
    }
    void TearDown() override {
        if (!o) return;
        ChangeVisualFXType(0, kLibrariesTabFiles);
        Setting("HUD/multiHUDFilePreviewPage_ContinuousList") = 0;
        Setting("HUD/multiHUDGeometryFXPage") = 0;
        Setting("HUD/geometryFXPreviewLayer") = 0;
        Setting("HUD/filePreviewLayer") = 0;
        ResetMultiHUD();
        ResetHUDPages();
        ResetMediaFilePrefs();
        o->context->MakeCurrent();
        UnloadGraphicsImages();  // their textures go with the engine's contexts
        OrvaneIIIShutDown();
        ForgetFilePreviewTextures();
        orvtest::LeaveTestMediaLibrary();
        SetApplicationFolders("");
    }
    static int32_t& Setting(const char* key) {
        return GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex(key))];
    }
    void Frame() {
        RenderOneFrame();
        o->context->MakeCurrent();
        glFinish();
        pixels = o->context->ReadPixels(0, 0, kW, kH);
        window = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    }
    // One refresh step for each output, as the movie timer makes them; the uploads they made.
    uint64_t RefreshAllOutputs() {
        const uint64_t before = GetFileTextureUploadCount();
        for (int i = 0; i < kMultiHudOutputs; ++i) UploadFileTexturesForPreviewWindowIfRequiredMultiHUD();
        o->context->MakeCurrent();
        return GetFileTextureUploadCount() - before;
    }
    Rgb At(float x, float y) const {
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Cell s of the file page in output coordinates.
    CGRect FileCell(int s) const {
        const float w = (window.width - 16) / kFileColumns, h = (window.height - 69) / kFileRows;
        return CGRect{window.x + static_cast<float>(s % kFileColumns) * w,
                      window.y + static_cast<float>(kFileRows - 1 - s / kFileColumns) * h, w, h};
    }
    // The texel bytes of a thumbnail texture, in the upload's own format.
    std::vector<uint8_t> Texels(uint32_t texture, int w, int h) {
        std::vector<uint8_t> out(static_cast<size_t>(w * h * 4));
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, out.data());
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        return out;
    }

    orvtest::TempDir appDir;
    ONEGLOUTPUT* o = nullptr;
    std::vector<uint8_t> pixels;
    CGRect window;
};

// The cells take the existing files in library order (file 255 included); the render task only
// marks them, the refresh uploads the 5 changed textures once; a file without a thumbnail gets the
// placeholder texel; the thumbnails then show in their cells.
TEST_F(LibrariesFilesGl, CellsFollowTheLibraryAndTheRefreshUploadsOnlyChangedThumbnails) {
    const uint64_t before = GetFileTextureUploadCount();
    Frame();
    EXPECT_EQ(GetFileTextureUploadCount(), before) << "the render task uploads nothing";
    ASSERT_EQ(window.width, kWindowW);
    EXPECT_EQ(GetFileTextureCount(0), 25);
    EXPECT_TRUE(GetFileTexturesStale(0));
    for (size_t s = 0; s < kFiles.size(); ++s) {
        const FILE_PREVIEW_TEXTURE_STATE t = GetFilePreviewTexture(0, static_cast<int32_t>(s));
        EXPECT_NE(t.texture, 0u);
        EXPECT_EQ(t.wantedLibrary, kFiles[s].library) << s;
        EXPECT_EQ(t.wantedFile, kFiles[s].file) << s;
    }
    EXPECT_EQ(GetFilePreviewTexture(0, 5).wantedLibrary, -1) << "cells past the files want nothing";

    EXPECT_EQ(RefreshAllOutputs(), kFiles.size());
    EXPECT_FALSE(GetFileTexturesStale(0));
    EXPECT_EQ(GetFilePreviewTexture(0, 4).uploadedFile, 255);
    EXPECT_EQ(Texels(GetFilePreviewTexture(0, 3).texture, 1, 1), (std::vector<uint8_t>{0x80, 0x23, 0x54, 0x45}));
    Frame();
    EXPECT_EQ(RefreshAllOutputs(), 0u) << "nothing changed";

    // Below the file box's lines, the thumbnail (the movie's first frame) fills the cell's middle.
    for (size_t s : {size_t{0}, size_t{2}, size_t{4}}) {
        const CGRect c = FileCell(static_cast<int>(s));
        const Rgb seen = At(c.x + c.width / 2, c.y + 20);
        EXPECT_TRUE(Near(seen, orvtest::FrameColour(kFiles[s].colour))) << s << ": " << Str(seen);
    }
}

// Before its texture is uploaded every cell shows the placeholder texel, and a file without a
// thumbnail keeps it after the refresh: the placeholder colour over a square fitted into the
// cell's middle (never another texture standing in for the cell's own).
TEST_F(LibrariesFilesGl, CellsShowThePlaceholderInAFittedSquareUntilTheirThumbnail) {
    Frame();
    const CGRect c0 = FileCell(0), c3 = FileCell(3);
    const Rgb waiting = At(c0.x + c0.width / 2, c0.y + c0.height / 2);
    const Rgb waitingNoThumbnail = At(c3.x + c3.width / 2, c3.y + c3.height / 2);
    ASSERT_EQ(RefreshAllOutputs(), kFiles.size());
    Frame();
    // The file without a thumbnail: the uploaded 1 x 1 placeholder, the same colour as before.
    const Rgb placeholder = At(c3.x + c3.width / 2, c3.y + c3.height / 2);
    const orvtest::Rgb expected{placeholder.r, placeholder.g, placeholder.b};
    EXPECT_TRUE(Near(waiting, expected, 3)) << Str(waiting) << " vs " << Str(placeholder);
    EXPECT_TRUE(Near(waitingNoThumbnail, expected, 3)) << Str(waitingNoThumbnail) << " vs " << Str(placeholder);
    // Half the texel's colour (0x23, 0x54, 0x45 at alpha 0x80) over the cell below it.
    EXPECT_GT(placeholder.g, placeholder.r + 10) << Str(placeholder);
    EXPECT_GT(placeholder.g, 30) << Str(placeholder);
    // A square: as high as the inset cell, centred across it.
    const float side = std::min(c3.width, c3.height) - 8;
    ASSERT_LT(side + 12, c3.width - 8) << "the cell is wider than high";
    // Looked at below the file box's lines.
    const float mid = c3.x + c3.width / 2, midY = c3.y + 20;
    for (float dx : {-side / 2 + 2, side / 2 - 3})
        EXPECT_TRUE(Near(At(mid + dx, midY), expected, 3)) << dx << ": " << Str(At(mid + dx, midY));
    for (float dx : {-side / 2 - 4, side / 2 + 4})
        EXPECT_FALSE(Near(At(mid + dx, midY), expected, 3)) << dx << ": " << Str(At(mid + dx, midY));
    // The thumbnails replace it once uploaded.
    EXPECT_TRUE(Near(At(c0.x + c0.width / 2, c0.y + 20), orvtest::FrameColour(kFiles[0].colour)));
}

// A click on a cell loads the file into the page's layer (Library, then File); with a modifier
// key held it loads nothing (it opens the movie export dialog instead).
TEST_F(LibrariesFilesGl, ACellClickLoadsItsFileIntoThePagesLayer) {
    Setting("HUD/filePreviewLayer") = 1;
    Frame();
    const CGRect c = FileCell(2);
    ASSERT_TRUE(MultiHUDClickAt(0, c.x + c.width / 2, c.y + 20, 0x1000));
    EXPECT_EQ(GetGLMovie(1)->parameters[29].value.load(), 0.0f);
    ASSERT_TRUE(MultiHUDClickAt(0, c.x + c.width / 2, c.y + 20, 0));
    EXPECT_EQ(GetGLMovie(1)->parameters[28].value.load(), 1.0f);
    EXPECT_EQ(GetGLMovie(1)->parameters[29].value.load(), 2.0f);
    EXPECT_EQ(GetGLMovie(0)->parameters[29].value.load(), 0.0f);
    const CGRect last = FileCell(4);
    ASSERT_TRUE(MultiHUDClickAt(0, last.x + last.width / 2, last.y + 20, 0));
    EXPECT_EQ(GetGLMovie(1)->parameters[28].value.load(), 3.0f);
    EXPECT_EQ(GetGLMovie(1)->parameters[29].value.load(), 255.0f);
}

// Scrolled past the files the cells stay empty and nothing is uploaded; a rescan while the page is
// hidden marks the output, which refreshes once the page shows again.
TEST_F(LibrariesFilesGl, EmptyRowsUploadNothingAndAHiddenRescanRefreshesWhenShown) {
    Frame();
    ASSERT_EQ(RefreshAllOutputs(), kFiles.size());
    Setting("HUD/multiHUDFilePreviewPage_ContinuousList") = 1;
    Frame();
    EXPECT_FALSE(GetFileTexturesStale(0));
    EXPECT_EQ(RefreshAllOutputs(), 0u);
    Setting("HUD/multiHUDFilePreviewPage_ContinuousList") = 0;

    SetMultiHUDScreenOn(0, kHudIDLibraries, false);
    orvtest::ScanTestMediaLibrary();
    EXPECT_TRUE(GetFileTexturesStale(0));
    EXPECT_EQ(GetFilePreviewTexture(0, 0).uploadedLibrary, -1);
    EXPECT_EQ(RefreshAllOutputs(), 0u) << "a hidden page is not refreshed";
    SetMultiHUDScreenOn(0, kHudIDLibraries, true);
    Frame();
    EXPECT_EQ(RefreshAllOutputs(), kFiles.size());
}

// The Visual FX page draws a copy of its layer through 16 geometry FX: the live layer keeps its
// own FX; a cell click gives the layer the cell's FX; the chooser's row steps wrap round 0..255.
TEST_F(LibrariesFilesGl, VisualFXCellsLeaveTheLiveLayerAloneAndClicksChoose) {
    ChangeVisualFXType(0, kLibrariesTabVisualFX);
    ONEGLMOVIE* live = GetGLMovie(0);
    live->parameters[13].value.store(5.0f);
    const float vpW = live->vpW;
    Frame();
    EXPECT_EQ(live->parameters[13].value.load(), 5.0f);
    EXPECT_EQ(live->vpW, vpW);
    const float w = (window.width - 18) / kGeometryFXColumns, h = (window.height - 71) / kGeometryFXRows;
    // Cell 2 (top row, third column) shows the FX at list position 2.
    const int16_t id = FindIndexedGeometryFXIDFromSortedList(2);
    ASSERT_TRUE(MultiHUDClickAt(0, window.x + 2.5f * w, window.y + 3.5f * h, 0));
    EXPECT_EQ(live->parameters[13].value.load(), static_cast<float>(id));

    struct Case {
        long click;
        int32_t from, to;
    };
    for (const Case& c : {Case{kClickGeometryFXPageBack, 0, 255}, Case{kClickGeometryFXPageForward, 255, 0},
                          Case{kClickGeometryFXPageForward, 3, 4}}) {
        Setting("HUD/multiHUDGeometryFXPage") = c.from;
        HUDClickColourFileGeometry(nullptr, 0, nullptr, c.click, 0, 0, nullptr);
        EXPECT_EQ(Setting("HUD/multiHUDGeometryFXPage"), c.to) << c.click << " from " << c.from;
    }
    // A row past the list shows empty cells and draws nothing of the layer.
    Setting("HUD/multiHUDGeometryFXPage") = 255;
    Frame();
    EXPECT_EQ(live->parameters[13].value.load(), static_cast<float>(id));
    // A preview layer beyond the layers is no crash: the cells stay empty.
    Setting("HUD/geometryFXPreviewLayer") = 40;
    Setting("HUD/multiHUDGeometryFXPage") = 0;
    Frame();
}

// Removing a file's own start time makes the layers reload, as setting one does; setting one on a
// file without settings makes them.
TEST_F(LibrariesFilesGl, SettingOrRemovingAFileTimecodeReloadsTheLayers) {
    EXPECT_EQ(GetLibraryMoviePrefsForFile(0, 1, 1), nullptr);
    GetGLMovie(0)->loadedMovieKey.store(7);
    ASSERT_TRUE(SetOwnFileTimecode(1, 1, 10, 0, 0, 0));
    ASSERT_NE(GetLibraryMoviePrefsForFile(0, 1, 1), nullptr);
    EXPECT_EQ(GetLibraryMoviePrefsForFile(0, 1, 1)->active, 1);
    EXPECT_EQ(GetGLMovie(0)->loadedMovieKey.load(), -1);
    GetGLMovie(0)->loadedMovieKey.store(7);
    ASSERT_TRUE(RemoveOwnFileTimecode(1, 1));
    EXPECT_EQ(GetLibraryMoviePrefsForFile(0, 1, 1)->active, 0);
    EXPECT_EQ(GetGLMovie(0)->loadedMovieKey.load(), -1) << "the layers reload after a removal too";
}

}  // namespace

namespace {

// The file box offers a timecode button only for a file the library catalogues: "no tc" until the
// file has its own start time, then that time and "--". The caller's rectangle is cut to whole
// pixels.
TEST_F(LibrariesFilesGl, TheFileBoxOffersTimecodeButtonsForCataloguedFilesOnly) {
    struct Case {
        int16_t library, file;
        bool ownTime;
        int16_t boxes;
    };
    for (const Case& c : {Case{7, 7, false, 0}, Case{1, 0, false, 1}, Case{1, 0, true, 2}}) {
        SCOPED_TRACE(std::to_string(c.library) + "/" + std::to_string(c.file));
        if (c.ownTime) {
            ASSERT_TRUE(SetOwnFileTimecode(1, 0, 10, 0, 0, 0));
        }
        InitClickBoxDraw(0);
        SetDrawingScreenClickBoxDraw(0, kHudIDLibraries);
        CGRect r{10.7f, 20.2f, 150.9f, 80.5f};
        OrvaneIIIFileScreenMultiHUD(o, 0, c.library, c.file, &r);
        EXPECT_EQ(GetBuildingClickBoxCount(0), c.boxes);
        EndClickBoxDraw(0);
        EXPECT_EQ(r.x, 10.0f);
        EXPECT_EQ(r.y, 20.0f);
        EXPECT_EQ(r.width, 150.0f);
        EXPECT_EQ(r.height, 80.0f);
    }
}

TEST(FileBoxText, TimecodeLinesNameTheirFlags) {
    struct Case {
        int h, m, s, f, fps;
        uint32_t flags;
        const char* text;
    };
    for (const Case& c : {Case{10, 0, 0, 0, 25, 0, "10:00:00:00 25FPS "}, Case{1, 2, 3, 4, 30, 1, "01:02:03:04 30FPS DF:"},
                          Case{23, 59, 59, 29, 30, 15, "23:59:59:29 30FPS DF:24hr:-hr:counter"}}) {
        EXPECT_EQ(FileBoxTimecodeText(c.h, c.m, c.s, c.f, c.fps, c.flags), c.text);
    }
}

}  // namespace
