// The shipped program on a copy of the demo folder serves the VNC preview on 127.0.0.1: after
// the preset that puts the test card on layer 3, a libvncclient viewer reads that layer's tile
// and finds the test card's picture, sampled as ffmpeg decodes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/free_port.h"
#include "support/program_run.h"
#include "support/test_support.h"
#include "vnc_viewer.h"

#ifdef ORV_HAVE_VNCCLIENT
namespace {

namespace fs = std::filesystem;

// The picture as 8-bit RGB, decoded by ffmpeg.
struct Rgb {
    int width = 0, height = 0;
    std::string pixels;
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return (static_cast<uint32_t>(static_cast<uint8_t>(pixels[i])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(pixels[i + 1])) << 8) | static_cast<uint8_t>(pixels[i + 2]);
    }
};

Rgb DecodeWithFfmpeg(const fs::path& picture, const fs::path& scratch) {
    Rgb out;
    const fs::path ppm = scratch / "picture.ppm";
    std::string log;
    if (orvtest::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", picture.string(), "-frames:v", "1", "-pix_fmt", "rgb24",
                             ppm.string()},
                            60, &log) != 0)
        return out;
    const std::string data = orvtest::ReadFile(ppm);
    int consumed = 0;
    if (std::sscanf(data.c_str(), "P6 %d %d 255%n", &out.width, &out.height, &consumed) != 2) return Rgb{};
    out.pixels = data.substr(static_cast<size_t>(consumed) + 1);
    if (out.pixels.size() != static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3) return Rgb{};
    return out;
}

// How far the tile of layer 3 is from the picture sampled at (c*W/120, r*H/80): the largest
// difference of one channel over every pixel.
int TileDistance(const orvtest::VncViewer& viewer, const Rgb& picture) {
    int worst = 0;
    for (int r = 0; r < 80; ++r)
        for (int c = 0; c < 120; ++c) {
            const uint32_t want = picture.at(c * picture.width / 120, r * picture.height / 80);
            const uint32_t got = viewer.Pixel(240 + c, r);
            for (int shift : {16, 8, 0})
                worst = std::max(worst, std::abs(static_cast<int>((want >> shift) & 255) - static_cast<int>((got >> shift) & 255)));
        }
    return worst;
}

TEST(VncProgramPeer, DemoShowsTheTestCardInTheThirdLayersTile) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    if (!fs::exists(orvtest::BinaryDir() / "demo" / "Media Library" / "001 Demo" / "002 Test card.png")) GTEST_SKIP() << "the build made no demo folder";
    if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "demo";
    fs::copy(orvtest::BinaryDir() / "demo", app, fs::copy_options::recursive);
    // The demo's VNC settings with a port of this test's own.
    const int vncPort = orvtest::FreeLoopbackPort(SOCK_STREAM);
    std::string settings = orvtest::ReadFile(app / "RerIzizi__Settings.xml");
    const std::string demoPort = "<key>vncserver/port</key>\n\t<integer>55900</integer>";
    const size_t at = settings.find(demoPort);
    ASSERT_NE(at, std::string::npos) << "the demo settings name the VNC port";
    settings.replace(at, demoPort.size(), "<key>vncserver/port</key>\n\t<integer>" + std::to_string(vncPort) + "</integer>");
    orvtest::WriteFile(app / "RerIzizi__Settings.xml", settings);
    const Rgb card = DecodeWithFfmpeg(app / "Media Library" / "001 Demo" / "002 Test card.png", dir.path());
    ASSERT_GT(card.width, 0);

    orvtest::ProgramRun run(app, {});
    const int webPort = run.WebPort();
    ASSERT_NE(webPort, 0) << run.Log();
    ASSERT_NE(run.Log().find("VNC server listening on 127.0.0.1:" + std::to_string(vncPort)), std::string::npos)
        << run.Log();
    const std::string reply = orvtest::HttpGet(webPort, "/commands/?RunPreset=3");
    ASSERT_EQ(reply.rfind("HTTP/1.0 204", 0), 0u) << reply;

    // The still is loaded by the movie thread when the render task asks for it: the viewer keeps
    // asking until the tile holds the card (or a minute has gone).
    orvtest::VncViewer viewer;
    ASSERT_TRUE(viewer.Connect(vncPort, {})) << run.Log();
    int distance = 255;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(viewer.WaitForRects(viewer.rects().size() + 3, 30)) << run.Log();
        distance = TileDistance(viewer, card);
        if (distance <= 2) break;
    }
    EXPECT_LE(distance, 2) << "the third tile is not the test card";
    // Its tiles go round the first three layers.
    const auto& rects = viewer.rects();
    for (size_t i = 1; i < rects.size(); ++i) EXPECT_EQ(rects[i].x, (rects[i - 1].x + 120) % 360) << i;
    viewer.Close();
    run.Stop();
}

}  // namespace
#endif
