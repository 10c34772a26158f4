// What an output draws for each output type, read back from its framebuffer: a movie in layer 0,
// output 0 in its output window (not full screen), the render task run by hand.
#include <gtest/gtest.h>

#include <vector>

#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "engine/texture_load.h"
#include "layers/layer_zero_output.h"
#include "outputs/output_capture.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;

struct PreviewCall {
    int32_t count, start, flag;
};
std::vector<PreviewCall> gPreviewCalls;

class OutputTypesGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
        // The N-layer preview grid is drawn by the HUD pages, which the program does not fill yet:
        // the test stands in for it with a plain blue clear and notes how it was asked.
        gPreviewCalls.clear();
        SeamFiller(Subsystem::Test)(EngineHud().glContextDrawNLayerPreview,
                                    [](ONEGLOUTPUT*, int32_t count, int32_t start, int32_t flag) {
                                        gPreviewCalls.push_back({count, start, flag});
                                        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
                                        glClear(GL_COLOR_BUFFER_BIT);
                                    });
        orvtest::MovieSpec spec;
        spec.frames = 30;
        ASSERT_NO_FATAL_FAILURE(orvtest::ShowMovieInLayerZero(dir.path() / "movie.mov", spec));
        // Back from full screen into the output window: the window shows the output too.
        OrvaneIIILeaveFullScreen(0);
        ASSERT_EQ(GetIsOrvaneIIIFullScreen(0), 0);
    }
    void TearDown() override {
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
    bool Blue() {
        const auto px = Centre();
        return px[0] == 0 && px[1] == 0 && px[2] == 255;
    }
    orvtest::TempDir dir;
};

TEST_F(OutputTypesGl, EachOutputTypeDrawsWhatItsMenuItemSays) {
    struct Case {
        int16_t type;
        const char* shows;  // "movie", "black" or "preview"
        int32_t previewCount, previewFlag;
    };
    const Case cases[] = {
        {101, "movie", 0, 0}, {102, "movie", 0, 0}, {103, "movie", 0, 0},
        {11, "preview", 31, 0}, {12, "preview", 30, 1}, {0, "black", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SetStageOutputType(0, c.type);
        gPreviewCalls.clear();
        Frames(4);
        const std::string shows = c.shows;
        EXPECT_EQ(ShowsMovie(), shows == "movie");
        EXPECT_EQ(Black(), shows == "black");
        EXPECT_EQ(Blue(), shows == "preview");
        if (shows == "preview") {
            ASSERT_FALSE(gPreviewCalls.empty());
            EXPECT_EQ(gPreviewCalls.back().count, c.previewCount);
            EXPECT_EQ(gPreviewCalls.back().start, 0);
            EXPECT_EQ(gPreviewCalls.back().flag, c.previewFlag);
        } else {
            EXPECT_TRUE(gPreviewCalls.empty());
        }
    }
}

// "No output" after "Separate outputs with FX": the next frame clears the output and drops the
// preview flag too, so nothing that reads the flag still sees the old type.
TEST_F(OutputTypesGl, NoOutputAfterAPreviewTypeClearsTheOutputAndItsPreviewFlag) {
    SetStageOutputType(0, 12);
    Frames(2);
    ASSERT_TRUE(Blue());
    ASSERT_EQ(GetGLOutput(0)->previewFlag.load(), 1);
    SetStageOutputType(0, 0);
    gPreviewCalls.clear();
    Frames(1);
    EXPECT_TRUE(Black());
    EXPECT_TRUE(gPreviewCalls.empty());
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
