// The video-input options list: its rows for a running channel and the actions of their clicks.
#include <gtest/gtest.h>

#include "liveinput/video_options.h"
#include "video_world.h"

namespace orv {
namespace {

namespace media = platform::media;

// Takes the first row with this click id. A negative v2 matches any value2, otherwise value2 must
// match too, since several rows can share one click id. The result points into the block, so it is
// valid only as long as that block, and is null when no row matches.
const SG_OPTION_ITEM* Find(const SG_OPTION_BLOCK& b, int32_t id, int32_t v2 = -1) {
    for (const auto& it : b.items)
        if (it.clickId == id && (v2 < 0 || it.value2 == v2)) return &it;
    return nullptr;
}

TEST(VideoOptions, InfoRowRates) {
    // The rate is 16.16 fixed point: 0x1D is 29 and 0xF851 / 65536 is 0.97. 41472000 bytes a
    // second shows as 41.5 in units of a million.
    EXPECT_EQ(SGInfoRowText("720x576", 0x42475241, 0x001DF851, 41472000), "720x576  BGRA 29.97 fps 41.5MBps");
    // A zero fraction is padded with a space, not a zero, hence "25. 0".
    EXPECT_EQ(SGInfoRowText("720x576", 0x42475241, 25u << 16, 0), "720x576  BGRA 25. 0 fps 0.0MBps");
}

TEST(VideoOptions, RowsAndActionsOfARunningChannel) {
    auto dev = orvtest::ScriptedDevice("Cam", 720, 576, {"A", "B"});
    dev.standards = 0x3;  // NTSC and PAL
    dev.controlReadable[media::kSharpness] = false;
    media::SetCaptureDevicesForTest({dev});
    orvtest::VideoWorld world(1);
    orvtest::VideoWorld::UseDevice(0, 0, "Cam", "A");
    ASSERT_EQ(VideoInputOnOff(0, true), 0);
    MULTI_CHANNEL_INPUT& c = GetSGInputPanel(0)->capture.channels[0];
    // About half of 65535, which the brightness row shows as 50%.
    SGVDSetControl(&c, 0, 32768);

    float height = 0;
    auto blocks = BuildSGOptionsPanel(0, 600, 270, &height);
    // One block for each channel, running or not.
    ASSERT_EQ(blocks.size(), 20u);
    const SG_OPTION_BLOCK& b = blocks[0];
    EXPECT_TRUE(b.active);
    EXPECT_EQ(b.items[1].text, "1 Cam - A");
    const SG_OPTION_ITEM* pal = Find(b, 16395, 1);
    const SG_OPTION_ITEM* ntsc = Find(b, 16395, 3);
    ASSERT_TRUE(pal && ntsc);
    EXPECT_EQ(ntsc->x - pal->x, 45);
    EXPECT_EQ(Find(b, 16395, 2), nullptr);  // no SECAM
    ASSERT_NE(Find(b, 16398), nullptr);
    EXPECT_EQ(Find(b, 16398)->text, "Bright 50%");
    EXPECT_EQ(Find(b, 16402), nullptr);  // no sharpness on this source
    EXPECT_EQ(Find(b, 16403), nullptr);  // crop off: no crop rows
    EXPECT_EQ(blocks[1].items[1].text, "2 Video Input Off");
    EXPECT_GT(height, 0);

    EXPECT_TRUE(HUDClickVideoInputOption(16395, 0, 3, 0));
    EXPECT_EQ(c.format, 3);
    HUDClickVideoInputOption(16398, 0, 0, 65535);
    EXPECT_EQ(c.currentControls[0], 65535);
    // The temporary panel lives until this statement ends, so the row pointer may be read here but
    // not kept.
    EXPECT_EQ(Find(BuildSGOptionsPanel(0, 600, 270, nullptr)[0], 16398)->text, "Bright 100%");

    SetVideoCropInputOn(0, 1);
    // Offsets may be negative, while a negative crop leaves the crop at 0.
    HUDClickVideoInputOption(16404, 0, 4, -2000);
    HUDClickVideoInputOption(16403, 0, 0, -50);
    HUDClickVideoInputOption(16403, 0, 9, 100);  // no such field
    EXPECT_EQ(c.leftOffset, -2000);
    EXPECT_EQ(c.topCrop, 0);
    // The rows are a snapshot, so the panel is built again to see the crop rows. This invalidates
    // b, pal and ntsc.
    blocks = BuildSGOptionsPanel(0, 600, 270, nullptr);
    ASSERT_NE(Find(blocks[0], 16404, 4), nullptr);
    EXPECT_EQ(Find(blocks[0], 16404, 4)->text, "Left -2000");

    // True reports that the click changed the flags.
    EXPECT_TRUE(HUDClickVideoInputOption(16397, 0, 0, 1));
    EXPECT_EQ(c.bufferFlags & 0x11, 0x11);
    EXPECT_FALSE(HUDClickVideoInputOption(16397, 0, 0, 1));  // unchanged: no restart
    EXPECT_FALSE(HUDClickVideoInputOption(16397, 99, 0, 1));  // no such channel
}

}  // namespace
}  // namespace orv
