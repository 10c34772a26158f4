// The shipped program on a copy of the demo application folder, with a movie in its media
// library: layer 2 plays it and output 1 shows it, read back from the capture file the program
// writes (headless) and from a screenshot of an X server of the test's own (real windows).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/test_movies.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

bool Get(int port, const std::string& path) { return !orvtest::HttpGet(port, path).empty(); }

// A copy of the demo folder whose media library holds the colour movie as library 1, file 1.
fs::path MakeDemoWithMovie(const fs::path& root) {
    const fs::path app = root / "demo";
    fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
    const fs::path library = app / "Media Library" / "001 Library";
    fs::create_directories(library);
    orvtest::MovieSpec spec;
    spec.width = 160;
    spec.height = 90;
    std::string log;
    EXPECT_TRUE(orvtest::MakeTestMovie(library / "001 colours.mov", spec, &log)) << log;
    return app;
}

// Layer 2 plays the movie over the whole output; layer 3 (also on output 1 in the demo) is
// switched off so that it does not cover it.
void PlayMovieInLayerTwo(int port) {
    for (const char* set : {"Layer/Int/3=0", "Layer/Library/2=1", "Layer/File/2=1", "Layer/Size/2=1", "Layer/Int/2=1"})
        EXPECT_TRUE(Get(port, std::string("/setparam/?") + set)) << set;
}

bool IsMovieColour(int r, int g, int b) {
    int distance = 0;
    orvtest::NearestFrame(r, g, b, 30, &distance);
    return distance <= 14;
}

// The centre pixel of the capture file.
bool CapturedCentre(const fs::path& file, int rgb[3], int* width = nullptr) {
    orvtest::CapturedPicture picture;
    if (!orvtest::ReadCapturedPicture(file, &picture)) return false;
    if (width) *width = picture.width;
    return picture.Pixel(picture.width / 2, picture.height / 2, rgb);
}

TEST(OutputZeroProgramSlow, HeadlessOutputOneShowsTheLayersMovieAndGoesBlackWhenItFades) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    orvtest::TempDir dir;
    const fs::path app = MakeDemoWithMovie(dir.path());
    const fs::path capture = dir.path() / "output1.ppm";
    orvtest::ProgramRun run(app, {{"DISPLAY", ""}, {"ORVANETZ_TOOLBOX", "offscreen"}, {"ORVANETZ_GL_BACKEND", "headless"},
                      {"ORVANETZ_OUTPUT_CAPTURE", capture.string()}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    // The settings report is a start-up detail: it is in the start-up log's file.
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return run.StartupLog().find("outputType=\"Mixed All Layers\"") != std::string::npos; }))
        << run.StartupLog();
    PlayMovieInLayerTwo(port);
    int rgb[3] = {0, 0, 0}, width = 0;
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return CapturedCentre(capture, rgb, &width) && IsMovieColour(rgb[0], rgb[1], rgb[2]); }))
        << rgb[0] << "," << rgb[1] << "," << rgb[2] << "\n" << run.Log();
    EXPECT_EQ(width, 640);
    // A new copy with each frame.
    orvtest::CapturedPicture first, later;
    ASSERT_TRUE(orvtest::ReadCapturedPicture(capture, &first));
    EXPECT_TRUE(orvtest::Eventually(60, [&] {
        return orvtest::ReadCapturedPicture(capture, &later) && later.frame > first.frame;
    })) << first.frame;
    // The layer faded out: the output goes black.
    EXPECT_TRUE(Get(port, "/setparam/?Layer/Int/2=0"));
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return CapturedCentre(capture, rgb) && rgb[0] + rgb[1] + rgb[2] == 0; }))
        << rgb[0] << "," << rgb[1] << "," << rgb[2];
}

TEST(OutputZeroProgramSlow, UnderXTheOutputWindowShowsTheMovieAndFullScreenCoversTheScreen) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xwd")) GTEST_SKIP() << "needs Xvfb and xwd";
    orvtest::Xvfb x("1024x768x24");
    ASSERT_TRUE(x.ready());
    orvtest::TempDir dir;
    const fs::path app = MakeDemoWithMovie(dir.path());
    orvtest::ProgramRun run(app, {{"DISPLAY", x.name()}, {"ORVANETZ_TOOLBOX", "sdl"}, {"SDL_VIDEODRIVER", "x11"},
                      {"ORVANETZ_GL_BACKEND", "window"}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    PlayMovieInLayerTwo(port);
    const std::string shot = (dir.path() / "screen.xwd").string();
    uint8_t inside[3] = {0, 0, 0}, outside[3] = {0, 0, 0};
    auto screenshot = [&] {
        if (orvtest::RunProgram({"xwd", "-root", "-silent", "-display", x.name(), "-out", shot}, 20) != 0) return false;
        const std::string data = orvtest::ReadFile(shot);
        // The output window (640 x 360 at the screen's top-left) and a point beyond it.
        return orvtest::XwdPixel(data, 320, 180, inside) && orvtest::XwdPixel(data, 900, 700, outside);
    };
    // The program's control windows open on this screen too and may cover the output window
    // at first: full screen comes first, then the window it goes back to is checked.
    // Full screen from the web: the output covers the whole screen.
    EXPECT_TRUE(Get(port, "/commands/?gotofullscreen1=1"));
    EXPECT_TRUE(orvtest::Eventually(60, [&] {
        return screenshot() && IsMovieColour(inside[0], inside[1], inside[2]) && IsMovieColour(outside[0], outside[1], outside[2]);
    })) << int(outside[0]) << "," << int(outside[1]) << "," << int(outside[2]) << "\n" << run.Log();

    // And back into its window, in front: the movie inside it, nothing of it beyond.
    EXPECT_TRUE(Get(port, "/commands/?exitfullscreen1=1"));
    EXPECT_TRUE(orvtest::Eventually(60, [&] {
        return screenshot() && IsMovieColour(inside[0], inside[1], inside[2]) && !IsMovieColour(outside[0], outside[1], outside[2]);
    })) << int(inside[0]) << "," << int(inside[1]) << "," << int(inside[2]) << " / " << int(outside[0]) << ","
        << int(outside[1]) << "," << int(outside[2]);
}

// Mix 2 composes layer 2 offscreen ("active mixes", set in the settings file as a saved show
// would) and layer 1 shows it ("Use Mix 2") on output 1; a left edge blend set from the web
// darkens the left quarter of the output, is saved with the settings and comes back at the next
// start.
void ShowMixTwoThroughLayerOne(int port) {
    for (const char* set : {"Layer/Int/3=0", "Layer/Library/2=1", "Layer/File/2=1", "Layer/Size/2=1", "Layer/Int/2=1",
                            "Layer/Library/1=254", "Layer/File/1=61", "Layer/Size/1=1", "Layer/Int/1=1",
                            "Layer/mixSelect/1/1=1", "Layer/mixSelect/2/1=0", "Layer/mixSelect/3/1=0",
                            "Layer/mixSelect/2/2=1", "Layer/mixSelect/1/2=0"})
        EXPECT_TRUE(Get(port, std::string("/setparam/?") + set)) << set;
}

// Brightness (sum of the channels) of a pixel of the row through the middle, at a fraction of the width.
int RowBrightness(const orvtest::CapturedPicture& p, double fraction) {
    int rgb[3] = {0, 0, 0};
    p.Pixel(static_cast<int>(fraction * p.width), p.height / 2, rgb);
    return rgb[0] + rgb[1] + rgb[2];
}

// The movie's frames are plain colours: without a blend the middle row is even; with a left blend
// of a quarter the row darkens towards the left edge (as far as the mix's edge curve says) and the
// rest is untouched.
bool LeftQuarterRamps(const orvtest::CapturedPicture& p) {
    const int centre = RowBrightness(p, 0.5);
    if (centre < 60 || RowBrightness(p, 0.4) != centre) return false;
    const int edge = RowBrightness(p, 0.01), middle = RowBrightness(p, 0.125), beyond = RowBrightness(p, 0.3);
    return edge * 10 < centre * 6 && edge < middle && middle + 6 < centre && std::abs(beyond - centre) <= 6;
}
bool RowIsEven(const orvtest::CapturedPicture& p) {
    const int centre = RowBrightness(p, 0.5);
    return centre >= 60 && std::abs(RowBrightness(p, 0.01) - centre) <= 6 && std::abs(RowBrightness(p, 0.125) - centre) <= 6;
}

// The demo with the movie, whose settings make mix 2 an "active mixes" mix, as a saved show would.
fs::path MakeDemoWithActiveMixTwo(const fs::path& root) {
    const fs::path app = MakeDemoWithMovie(root);
    const fs::path settings = app / "RerIzizi__Settings.xml";
    std::string text = orvtest::ReadFile(settings);
    const size_t end = text.rfind("</dict>");
    EXPECT_NE(end, std::string::npos);
    if (end != std::string::npos)
        text.insert(end, "\t<key>mix/top/0/1</key>\n\t<integer>200</integer>\n"
                         "\t<key>mix/mixOffscreenRendering/0/1</key>\n\t<integer>10</integer>\n");
    orvtest::WriteFile(settings, text);
    return app;
}

std::vector<std::pair<std::string, std::string>> HeadlessWithCapture(const fs::path& capture) {
    return {{"DISPLAY", ""}, {"ORVANETZ_TOOLBOX", "offscreen"}, {"ORVANETZ_GL_BACKEND", "headless"},
            {"ORVANETZ_OUTPUT_CAPTURE", capture.string()}};
}

// The layers are set as soon as the web server opens, which is before the devices have read their
// settings: the requests wait for that read, so the layers it loads do not overwrite them.
TEST(MixEdgeBlendProgramSlow, ALeftBlendSetFromTheWebDarkensTheLeftQuarterAndSurvivesARestart) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    orvtest::TempDir dir;
    const fs::path app = MakeDemoWithActiveMixTwo(dir.path());
    const fs::path capture = dir.path() / "output1.ppm";
    const auto env = HeadlessWithCapture(capture);
    orvtest::CapturedPicture p;
    {
        orvtest::ProgramRun run(app, env);
        const int port = run.WebPort();
        ASSERT_GT(port, 0) << run.Log();
        ShowMixTwoThroughLayerOne(port);
        EXPECT_TRUE(orvtest::Eventually(60, [&] { return orvtest::ReadCapturedPicture(capture, &p) && RowIsEven(p); }))
            << RowBrightness(p, 0.01) << " " << RowBrightness(p, 0.5) << "\n" << run.Log();
        EXPECT_TRUE(Get(port, "/setparam/?Mix/edgeFadeEnable/2=1&Mix/edgeBlendLeftSize/2=0.25"));
        EXPECT_TRUE(orvtest::Eventually(60, [&] { return orvtest::ReadCapturedPicture(capture, &p) && LeftQuarterRamps(p); }))
            << RowBrightness(p, 0.01) << " " << RowBrightness(p, 0.125) << " " << RowBrightness(p, 0.3) << " "
            << RowBrightness(p, 0.5) << "\n" << run.Log();
        // Turning the blends off evens the row again.
        EXPECT_TRUE(Get(port, "/setparam/?Mix/edgeFadeEnable/2=0"));
        EXPECT_TRUE(orvtest::Eventually(60, [&] { return orvtest::ReadCapturedPicture(capture, &p) && RowIsEven(p); }));
        EXPECT_TRUE(Get(port, "/setparam/?Mix/edgeFadeEnable/2=1"));
        EXPECT_TRUE(Get(port, "/commands/?saveallprefs=1"));
        EXPECT_TRUE(orvtest::Eventually(60, [&] {
            const std::string saved = orvtest::ReadFile(app / "RerIzizi__Settings.xml");
            const size_t key = saved.find("<key>mix/edgeBlendLeftSize/0/1</key>");
            return key != std::string::npos && saved.find("<real>0.25</real>", key) == saved.find("<real>", key);
        }));
    }
    fs::remove(capture);
    fs::remove(app / "run.log");  // the first run's port must not be read for the second
    // The next start reads the blend back: only the layers are set again.
    orvtest::ProgramRun run(app, env);
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    ASSERT_NO_FATAL_FAILURE(ShowMixTwoThroughLayerOne(port)) << run.Log();
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return orvtest::ReadCapturedPicture(capture, &p) && LeftQuarterRamps(p); }))
        << RowBrightness(p, 0.01) << " " << RowBrightness(p, 0.125) << " " << RowBrightness(p, 0.5) << "\n" << run.Log();
}


// The left edge's curve made flat at full opacity: the blend zone goes black where the straight
// default curve ramps it (layer 1 shows the 4:3 mix cropped to the 16:9 output, so the zone ends at
// about a sixth of the output's width). The curve is saved with the colour presets and, after a
// restart, is the one the blend draws, not the default the edge textures are first made with.
bool LeftEdgeIsBlack(const orvtest::CapturedPicture& p) {
    const int centre = RowBrightness(p, 0.5);
    return centre >= 60 && RowBrightness(p, 0.01) * 10 < centre && RowBrightness(p, 0.125) * 10 < centre &&
           std::abs(RowBrightness(p, 0.3) - centre) <= 6;
}

TEST(MixEdgeBlendProgramSlow, AnEdgeCurveSetFromTheWebIsDrawnAndStillDrawnAfterARestart) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    orvtest::TempDir dir;
    const fs::path app = MakeDemoWithActiveMixTwo(dir.path());
    const fs::path capture = dir.path() / "output1.ppm";
    const auto env = HeadlessWithCapture(capture);
    orvtest::CapturedPicture p;
    auto row = [&] {
        return std::to_string(RowBrightness(p, 0.01)) + " " + std::to_string(RowBrightness(p, 0.125)) + " " +
               std::to_string(RowBrightness(p, 0.2)) + " " + std::to_string(RowBrightness(p, 0.5));
    };
    {
        orvtest::ProgramRun run(app, env);
        const int port = run.WebPort();
        ASSERT_GT(port, 0) << run.Log();
        ShowMixTwoThroughLayerOne(port);
        EXPECT_TRUE(Get(port, "/setparam/?Mix/edgeFadeEnable/2=1&Mix/edgeBlendLeftSize/2=0.25"));
        EXPECT_TRUE(orvtest::Eventually(60, [&] { return orvtest::ReadCapturedPicture(capture, &p) && LeftQuarterRamps(p); }))
            << row() << "\n" << run.Log();
        EXPECT_TRUE(Get(port, "/setparam/?Mix/GammaLeft/1/y/2=255&Mix/GammaLeft/2/y/2=255&Mix/GammaLeft/3/y/2=255"));
        EXPECT_TRUE(orvtest::Eventually(60, [&] { return orvtest::ReadCapturedPicture(capture, &p) && LeftEdgeIsBlack(p); }))
            << row() << "\n" << run.Log();
        EXPECT_TRUE(Get(port, "/commands/?saveallprefs=1"));
        EXPECT_TRUE(orvtest::Eventually(60, [&] {
            return orvtest::ReadFile(app / "RerIzizi__Settings.xml").find("<key>mix/edgeBlendLeftSize/0/1</key>") !=
                   std::string::npos;
        }));
    }
    fs::remove(capture);
    fs::remove(app / "run.log");
    orvtest::ProgramRun run(app, env);
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    ASSERT_NO_FATAL_FAILURE(ShowMixTwoThroughLayerOne(port)) << run.Log();
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return orvtest::ReadCapturedPicture(capture, &p) && LeftEdgeIsBlack(p); }))
        << row() << "\n" << run.Log();
}


// Under X, full screen on a 1024 x 768 screen: the blend's ramp is in the screenshot of the
// middle row (dark at the left border, lighter inwards, the rest even).
TEST(MixEdgeBlendProgramSlow, UnderXTheFullScreenOutputShowsTheBlendsRamp) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xwd")) GTEST_SKIP() << "needs Xvfb and xwd";
    orvtest::Xvfb x("1024x768x24");
    ASSERT_TRUE(x.ready());
    orvtest::TempDir dir;
    const fs::path app = MakeDemoWithActiveMixTwo(dir.path());
    orvtest::ProgramRun run(app, {{"DISPLAY", x.name()}, {"ORVANETZ_TOOLBOX", "sdl"}, {"SDL_VIDEODRIVER", "x11"},
                                  {"ORVANETZ_GL_BACKEND", "window"}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    ShowMixTwoThroughLayerOne(port);
    EXPECT_TRUE(Get(port, "/setparam/?Mix/edgeFadeEnable/2=1&Mix/edgeBlendLeftSize/2=0.25"));
    EXPECT_TRUE(Get(port, "/commands/?gotofullscreen1=1"));
    const std::string shot = (dir.path() / "screen.xwd").string();
    int row[5] = {0, 0, 0, 0, 0};
    const double at[5] = {0.01, 0.05, 0.1, 0.3, 0.5};
    auto ramps = [&] {
        if (orvtest::RunProgram({"xwd", "-root", "-silent", "-display", x.name(), "-out", shot}, 20) != 0) return false;
        const std::string data = orvtest::ReadFile(shot);
        for (int i = 0; i < 5; ++i) {
            uint8_t rgb[3] = {0, 0, 0};
            if (!orvtest::XwdPixel(data, static_cast<int>(at[i] * 1024), 384, rgb)) return false;
            row[i] = rgb[0] + rgb[1] + rgb[2];
        }
        const int centre = row[4];
        return centre >= 60 && row[0] * 10 < centre * 6 && row[0] < row[2] && row[2] + 6 < centre &&
               std::abs(row[3] - centre) <= 6;
    };
    EXPECT_TRUE(orvtest::Eventually(60, ramps)) << row[0] << " " << row[1] << " " << row[2] << " " << row[3] << " "
                                                << row[4] << "\n" << run.Log();
}

}  // namespace
