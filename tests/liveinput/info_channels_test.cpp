// What the layers' info pages read of the capture channels through the program's registration:
// whether video input is on, the active channel count, and each channel's source kind and
// grabbed-frame count.
#include <gtest/gtest.h>

#include "layers/info_fx.h"
#include "video_world.h"

namespace orv {
namespace {

using orvtest::VideoWorld;

TEST(InfoChannels, PagesSeeTheActiveCaptureChannels) {
    VideoWorld world(1);
    ASSERT_EQ(GetNumSGInput(), 1);
    SetMaxActiveVideoInputs(2, 3);
    MULTI_CHANNEL_INPUT& c0 = GetSGInputPanel(0)->capture.channels[0];
    c0.sourceKind = kSourceGrabber;
    c0.frameCount = 12345;
    GetSGInputPanel(0)->capture.channels[2].sourceKind = kSourceCopy;

    EXPECT_FALSE(LayersInfo().GetIsVideoInputOn(0));
    SetVideoInputOn(0, 1);
    EXPECT_TRUE(LayersInfo().GetIsVideoInputOn(0));
    EXPECT_FALSE(LayersInfo().GetIsVideoInputOn(5));  // no such input
    EXPECT_EQ(LayersInfo().GetTotalActiveSGMultiChannelInputs(), 3);

    struct Case {
        int32_t k;
        bool found;
        int32_t kind;
        uint32_t frames;
    };
    for (const Case& c : {Case{0, true, kSourceGrabber, 12345}, Case{1, true, kSourceOff, 0}, Case{2, true, kSourceCopy, 0},
                          Case{3, false, -1, 7}, Case{-1, false, -1, 7}}) {
        int32_t kind = -1;
        uint32_t frames = 7;
        EXPECT_EQ(LayersInfo().GetSGMultiChannelCounts(c.k, &kind, &frames), c.found) << c.k;
        EXPECT_EQ(kind, c.kind) << c.k;
        EXPECT_EQ(frames, c.frames) << c.k;
    }
    SetVideoInputOn(0, 0);
}

}  // namespace
}  // namespace orv
