// What an output draws for each output type, read back from its framebuffer: a movie in layer 0,
// output 0 in its output window (not full screen), the render task run by hand.
#include <gtest/gtest.h>

#include <vector>

#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "engine/texture_load.h"
#include "hud/pages/register.h"
#include "layers/layer_zero_output.h"
#include "outputs/output_capture.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;


class OutputTypesGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
        // The HUD pages draw the layer preview grid, as the program registers them.
        RegisterHudPages();
        orvtest::MovieSpec spec;
        spec.frames = 30;
        ASSERT_NO_FATAL_FAILURE(orvtest::ShowMovieInLayerZero(dir.path() / "movie.mov", spec));
        // Back from full screen into the output window: the window shows the output too.
        OrvaneIIILeaveFullScreen(0);
        ASSERT_EQ(GetIsOrvaneIIIFullScreen(0), 0);
    }
    void TearDown() override {
        ResetAllSeams();
        SetOutputCaptureEnabled(false);
        GetOrvaneIIIStage(0)->windowVisible.store(1);
        OrvaneIIILeaveFullScreen(0);
        OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            RenderOneFrame();
            ServiceMovieTimer();
        }
    }
    std::vector<uint8_t> Centre() {
        ONEGLOUTPUT* o = GetGLOutput(0);
        o->context->MakeCurrent();
        return o->context->ReadPixels(o->context->width() / 2, o->context->height() / 2, 1, 1);
    }
    // Whether the centre shows a frame of the movie.
    bool ShowsMovie() {
        const auto px = Centre();
        int distance = 0;
        orvtest::NearestFrame(px[0], px[1], px[2], 30, &distance);
        return distance <= 14;
    }
    bool Black() {
        const auto px = Centre();
        return px[0] == 0 && px[1] == 0 && px[2] == 0;
    }
    // Whether the picture is the layer preview grid's one cell: the layer's movie, inset 5 pixels
    // from every edge of the output (black there). A whole-output picture reaches the edges.
    bool InsetCell() {
        ONEGLOUTPUT* o = GetGLOutput(0);
        o->context->MakeCurrent();
        const int w = o->context->width(), h = o->context->height();
        const auto pixels = o->context->ReadPixels(0, 0, w, h);
        const auto black = [&](int x, int y) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            return p[0] == 0 && p[1] == 0 && p[2] == 0;
        };
        int left = 0, top = 0, right = 0, bottom = 0;
        while (left < w && black(left, h / 2)) ++left;
        while (top < h && black(w / 2, h - 1 - top)) ++top;
        while (right < w && black(w - 1 - right, h / 2)) ++right;
        while (bottom < h && black(w / 2, bottom)) ++bottom;
        return left == 5 && top == 5 && right == 5 && bottom == 5 && ShowsMovie();
    }
    orvtest::TempDir dir;
};

// The movie types draw the layers over the whole output; the layer preview types draw the HUD
// pages' grid of layer cells (one layer here: one cell, inset from the output's edges, showing the
// layer's movie); "No output" draws nothing.
TEST_F(OutputTypesGl, EachOutputTypeDrawsWhatItsMenuItemSays) {
    struct Case {
        int16_t type;
        const char* shows;  // "movie", "black" or "preview"
    };
    const Case cases[] = {
        {101, "movie"}, {102, "movie"}, {103, "movie"}, {11, "preview"}, {12, "preview"}, {0, "black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SetStageOutputType(0, c.type);
        Frames(4);
        const std::string shows = c.shows;
        EXPECT_EQ(ShowsMovie(), shows != "black");
        EXPECT_EQ(Black(), shows == "black");
        EXPECT_EQ(InsetCell(), shows == "preview") << "the preview grid's cell";
    }
}

// "No output" after "Separate outputs with FX": the next frame clears the output and drops the
// preview flag too, so nothing that reads the flag still sees the old type.
TEST_F(OutputTypesGl, NoOutputAfterAPreviewTypeClearsTheOutputAndItsPreviewFlag) {
    SetStageOutputType(0, 12);
    Frames(2);
    ASSERT_TRUE(InsetCell()) << "the preview grid";
    ASSERT_EQ(GetGLOutput(0)->previewFlag.load(), 1);
    SetStageOutputType(0, 0);
    Frames(1);
    EXPECT_TRUE(Black());
    EXPECT_EQ(GetGLOutput(0)->drawMode.load(), 0);
    EXPECT_EQ(GetGLOutput(0)->previewFlag.load(), 0);
}

// An output is drawn while its window is open or it is full screen; with its window closed and
// not full screen it is only cleared.
TEST_F(OutputTypesGl, AnOutputThatIsNotSeenIsOnlyCleared) {
    SetStageOutputType(0, 101);
    Frames(4);
    ASSERT_TRUE(ShowsMovie());
    GetOrvaneIIIStage(0)->windowVisible.store(0);
    Frames(1);
    EXPECT_TRUE(Black());
    OrvaneIIIEnterFullScreen(0);
    Frames(2);
    EXPECT_TRUE(ShowsMovie());
    EXPECT_EQ(GetGLOutput(0)->context->width(), 64);  // the display's size
}

// The copy of output 0's picture that tests and the capture file read: the whole output, top row
// first, taken in the frame it was drawn.
TEST_F(OutputTypesGl, OutputZeroPictureIsCopiedBeforeItsSwap) {
    SetStageOutputType(0, 101);
    SetOutputCaptureEnabled(true);
    Frames(4);
    ORV_OUTPUT_PICTURE picture;
    ASSERT_TRUE(GetOutputZeroPicture(&picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 360);
    EXPECT_EQ(picture.frame, GetOrvaneOutputFrameCount());
    const auto px = Centre();
    const size_t at = (static_cast<size_t>(picture.height / 2 - 1) * static_cast<size_t>(picture.width) +
                       static_cast<size_t>(picture.width / 2)) * 4;
    ASSERT_LT(at + 2, picture.rgba.size());
    EXPECT_NEAR(picture.rgba[at], px[0], 2);
    EXPECT_NEAR(picture.rgba[at + 1], px[1], 2);
    EXPECT_NEAR(picture.rgba[at + 2], px[2], 2);

    const std::string file = (dir.path() / "out0.ppm").string();
    ASSERT_TRUE(WriteOutputPicturePPM(picture, file));
    const std::string bytes = orvtest::ReadFile(file);
    const std::string header = "P6\n# frame " + std::to_string(picture.frame) + "\n640 360\n255\n";
    ASSERT_EQ(bytes.compare(0, header.size(), header), 0);
    EXPECT_EQ(bytes.size(), header.size() + 640u * 360u * 3u);
}

}  // namespace
