// An output showing "Mixed All Layers with FX" draws its layer through the layer's colour FX, as
// the program wires it: the picture of output 0 read back as the layer's Colour FX changes.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>

#include "outputs/output_capture.h"
#include "program_media_server.h"

namespace {

using namespace orv;

class ProgramColourFXGl : public orvtest::ProgramMediaServer {
protected:
    static constexpr int kParamColourFX = 11;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramMediaServer::SetUp());
        orvtest::MovieSpec still;
        still.frames = 1;
        still.colourOffset = 3;
        ASSERT_NO_FATAL_FAILURE(AddMovie(1, "still", still));
        ASSERT_NO_FATAL_FAILURE(StartMediaServer(1));
        SetOutputCaptureEnabled(true);
        Set(0, kParamIntensity, 1.0f);
        Set(0, kParamSize, 1.0f);
        for (int c : {8, 9, 10}) Set(0, c, 1.0f);
        Show(0, 1, 1);
    }
    void TearDown() override {
        SetOutputCaptureEnabled(false);
        ProgramMediaServer::TearDown();
    }
    // Output 0's centre pixel after the layer has been drawn with colour FX `id` a few frames.
    std::array<int, 3> CentreWith(int id) {
        Set(0, kParamColourFX, static_cast<float>(id));
        EXPECT_TRUE(RenderFrames(6, 10.0));
        ORV_OUTPUT_PICTURE picture;
        EXPECT_TRUE(GetOutputZeroPicture(&picture));
        if (picture.width <= 0) return {-1, -1, -1};
        const size_t at = (static_cast<size_t>(picture.height / 2) * static_cast<size_t>(picture.width) +
                           static_cast<size_t>(picture.width / 2)) * 4;
        return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
    }
    // The same, drawn again until `holds` accepts it, for a minute at most (a loaded machine opens
    // the movie and switches programs late): the last one drawn.
    template <typename Holds>
    std::array<int, 3> CentreUntil(int id, Holds holds) {
        std::array<int, 3> c = CentreWith(id);
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !holds(c) && std::chrono::steady_clock::now() < until;)
            c = CentreWith(id);
        return c;
    }
};

TEST_F(ProgramColourFXGl, TheLayerIsDrawnThroughItsColourFX) {
    // The movie opens on the main thread: its picture comes after a few frames (more on a
    // loaded machine).
    const std::array<int, 3> plain = CentreUntil(0, [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2] > 60; });
    ASSERT_GT(plain[0] + plain[1] + plain[2], 60) << "the movie's picture is on the output";
    const auto near = [](const std::array<int, 3>& c, const std::array<int, 3>& wanted) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(c[k] - wanted[k]) > 2) return false;
        return true;
    };
    const std::array<int, 3> invertedWanted = {255 - plain[0], 255 - plain[1], 255 - plain[2]};
    const std::array<int, 3> bgrWanted = {plain[2], plain[1], plain[0]};
    const std::array<int, 3> inverted =  // "RGB inverted colour"
        CentreUntil(10, [&](const std::array<int, 3>& c) { return near(c, invertedWanted); });
    const std::array<int, 3> bgr = CentreUntil(104, [&](const std::array<int, 3>& c) { return near(c, bgrWanted); });  // "RGB -> BGR"
    // No entry: drawn as entry 0.
    const std::array<int, 3> unknown = CentreUntil(8, [&](const std::array<int, 3>& c) { return near(c, plain); });
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(inverted[k], 255 - plain[k], 2) << k;
        EXPECT_NEAR(bgr[k], plain[2 - k], 2) << k;
        EXPECT_NEAR(unknown[k], plain[k], 2) << k;
    }
}

}  // namespace
