// Progress bar panes: the bar drawn into an offscreen window and read back pixel by pixel, the
// peak hold on the scripted clock, and dragging a clickable bar with scripted input.
#include <vector>

#include "core/seam.h"
#include "shell/register.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/ProgressBarPanes.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// Dialog 1300: a bar with a 50-px inner height and one with a 100-px inner height.
const char* kBarTemplate = R"(
dialog 1300 "Meters" 100 100 300 300 document
    user 10 10 30 62
    user 40 10 60 112
end
)";

struct Message {
    short message, code, value;
};
std::vector<Message> gMessages;
WINDOWDEF* gCloseOnFirstValue = nullptr;
short Callback(short message, short code, short value) {
    gMessages.push_back({message, code, value});
    if (message == 2 && gCloseOnFirstValue) {
        WDCloseWDWindow(gCloseOnFirstValue);
        gCloseOnFirstValue = nullptr;
    }
    return 0;
}

class ProgressBarTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kBarTemplate, "bar test");
        RegisterShell();
        gMessages.clear();
        gCloseOnFirstValue = nullptr;
        for (USERPROGRESS_DEF* d : {&small, &tall}) {
            d->flags = kUPBShowValue;
            d->minimum = 0;
            d->maximum = 100;
            d->threshold1 = d->threshold2 = 100;  // one zone unless a test says otherwise
            d->zoneColours[0] = 5;
            d->zoneColours[1] = 6;
            d->zoneColours[2] = 7;
        }
        small.code = 21;
        tall.code = 22;
        zone1 = ColourCodeToRGB(5);
        zone2 = ColourCodeToRGB(6);
        zone3 = ColourCodeToRGB(7);
        empty = ColourCodeToRGB(3);
        ASSERT_NE(zone1, zone2);
        ASSERT_NE(zone2, zone3);
        ASSERT_NE(zone1, zone3);
        ASSERT_NE(empty, zone1);
    }
    void TearDown() override {
        if (wd.dialog && platform::WindowAlive(wd.dialog)) WDDisposeWindow(&wd);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    void Open() {
        wd.dialogID = 1300;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 2;
        wd.panes = panes;
        ASSERT_NE(WDOpenWindow(&wd), -1);
        ASSERT_NE(wd.dialog, nullptr);
        WDDrawContents(wd.dialog);
    }
    // Redraws one bar's value as its owner does between full draws.
    void Update(USERPROGRESS_DEF& d, short value) {
        d.value = value;
        platform::PortSaver keep;
        platform::SetCurrentPort(&wd.dialog->GetPort());
        UPBXDrawBarValue(&d, 0);
    }
    uint32_t Pixel(int h, int v) { return wd.dialog->GetPort().PixelAt(h, v); }
    // The pixel row of a bar at `length` pixels above its inner bottom (1 is the lowest row).
    uint32_t At(const USERPROGRESS_DEF& d, int length) {
        return Pixel((d.inner.left + d.inner.right) / 2, d.inner.bottom - length);
    }

    USERPROGRESS_DEF small, tall;
    WDLISTITEM panes[2] = {{1, 13, 0, &small}, {2, 13, 0, &tall}};
    WINDOWDEF wd;
    uint32_t zone1 = 0, zone2 = 0, zone3 = 0, empty = 0;
};

TEST_F(ProgressBarTest, PaintsHalfThenErasesOnlyTheTop) {
    small.value = 50;
    Open();
    EXPECT_EQ(small.inner, platform::MakeRect(11, 11, 29, 61));
    EXPECT_EQ(Pixel(10, 30), ColourCodeToRGB(1));  // the frame
    EXPECT_EQ(small.drawnLength, 25);
    EXPECT_EQ(At(small, 1), zone1);
    EXPECT_EQ(At(small, 25), zone1);
    EXPECT_EQ(At(small, 26), empty);

    // A marker in the part that stays lit shows that later draws paint only the difference.
    wd.dialog->GetPort().FillRect(platform::MakeRect(11, 60, 29, 61), 0x123456);
    Update(small, 40);
    EXPECT_EQ(small.drawnLength, 20);
    for (int n = 21; n <= 25; ++n) EXPECT_EQ(At(small, n), empty) << n;
    EXPECT_EQ(At(small, 20), zone1);
    Update(small, 60);
    EXPECT_EQ(At(small, 30), zone1);
    EXPECT_EQ(At(small, 31), empty);
    EXPECT_EQ(At(small, 1), 0x123456u);
    // A value beyond the range fills the box and no further: the frame is untouched.
    Update(small, 300);
    EXPECT_EQ(At(small, 50), zone1);
    EXPECT_EQ(Pixel(20, 10), ColourCodeToRGB(1));
}

TEST_F(ProgressBarTest, ThreeZonesAndAnEmptyRange) {
    tall.threshold1 = 60;
    tall.threshold2 = 80;
    tall.value = 100;
    small.minimum = small.maximum = 7;  // no range: an empty framed box
    small.value = 7;
    Open();
    EXPECT_EQ(tall.threshold1Length, 60);
    EXPECT_EQ(tall.threshold2Length, 80);
    struct Case {
        int length;
        uint32_t* colour;
    };
    for (const Case& c : {Case{1, &zone1}, Case{60, &zone1}, Case{61, &zone2}, Case{80, &zone2}, Case{81, &zone3},
                          Case{100, &zone3}})
        EXPECT_EQ(At(tall, c.length), *c.colour) << c.length;
    for (int n : {1, 25, 50}) EXPECT_EQ(At(small, n), empty) << n;
    EXPECT_EQ(small.drawnLength, 0);

    // Growing from inside zone 2 into zone 3 paints both zones' parts in their own colours.
    Update(tall, 70);
    EXPECT_EQ(At(tall, 71), empty);
    Update(tall, 90);
    EXPECT_EQ(At(tall, 75), zone2);
    EXPECT_EQ(At(tall, 85), zone3);
    EXPECT_EQ(At(tall, 91), empty);
}

TEST_F(ProgressBarTest, HorizontalBarsFillFromTheLeft) {
    small.flags |= kUPBHorizontal | kUPBClickable;
    small.value = 50;
    small.callback = Callback;
    Open();
    // Inner box (11, 11) - (29, 61): 18 px across, half of it lit.
    EXPECT_EQ(small.drawnLength, 9);
    EXPECT_EQ(Pixel(11, 30), zone1);
    EXPECT_EQ(Pixel(19, 30), zone1);
    EXPECT_EQ(Pixel(20, 30), empty);
    // Dragging measures the pointer across too.
    platform::ScriptDrag(platform::ScriptNowMs() + 10, {G(wd.dialog, 15, 30), G(wd.dialog, 20, 30)});
    Pump();
    EXPECT_EQ(small.threshold1, 100 * (20 - 11) / 18);
}

TEST_F(ProgressBarTest, PeakFallsAHoldTimeAfterTheLastReset) {
    tall.flags |= kUPBPeakHold;
    tall.holdTime = 60;
    platform::AdvanceScriptClock(5000);
    tall.value = 50;
    Open();  // the first draw resets the peak: the hold starts now
    EXPECT_EQ(tall.peakValue, 50);
    const uint32_t reset = tall.peakTime;
    EXPECT_EQ(At(tall, 50), zone1);

    platform::AdvanceScriptClock(30 * 1000.0 / 60);
    Update(tall, 90);  // a new peak: the hold still runs from the reset
    EXPECT_EQ(tall.peakTime, reset);
    platform::AdvanceScriptClock(20 * 1000.0 / 60);
    Update(tall, 10);
    EXPECT_EQ(tall.peakValue, 90);
    EXPECT_EQ(At(tall, 90), zone1);  // the peak line
    EXPECT_EQ(At(tall, 89), empty);
    EXPECT_EQ(At(tall, 11), empty);

    platform::AdvanceScriptClock(12 * 1000.0 / 60);  // 62 ticks after the reset, 32 after the peak
    Update(tall, 10);
    EXPECT_EQ(tall.peakValue, 10);
    EXPECT_EQ(tall.peakLength, 10);
    EXPECT_GT(tall.peakTime, reset);
    EXPECT_EQ(At(tall, 90), empty);  // the old line is gone
    EXPECT_EQ(At(tall, 10), zone1);
}

TEST_F(ProgressBarTest, DraggingSetsTheThresholdWithinTheRange) {
    tall.flags |= kUPBClickable;
    tall.minimum = 10;
    tall.maximum = 110;
    tall.callback = Callback;
    Open();
    // Pane 2 spans (40, 10) - (60, 112): inner bottom 111, inner top 11.
    const short h = 50;
    platform::ScriptDrag(platform::ScriptNowMs() + 10,
                         {G(wd.dialog, h, 60), G(wd.dialog, h, 100), G(wd.dialog, h, 130)});
    Pump();
    EXPECT_EQ(tall.threshold1, 10);  // below the inner bottom: the minimum
    ASSERT_GE(gMessages.size(), 3u);
    EXPECT_EQ(gMessages.front().message, 1);
    EXPECT_EQ(gMessages.front().code, 22);
    EXPECT_EQ(gMessages.back().message, 3);
    std::vector<short> values;
    for (const Message& m : gMessages)
        if (m.message == 2) values.push_back(m.value);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 10 + 100 * (111 - 60) / 100);
    EXPECT_EQ(values.back(), 10);

    gMessages.clear();
    platform::ScriptDrag(platform::ScriptNowMs() + 10, {G(wd.dialog, h, 50), G(wd.dialog, h, 0)});
    Pump();
    EXPECT_EQ(tall.threshold1, 110);  // above the inner top: the maximum
    EXPECT_EQ(gMessages.back().message, 3);
}

TEST_F(ProgressBarTest, DraggingTheThumbMovesItsMarker) {
    tall.flags |= kUPBClickable | kUPBThumb;
    tall.callback = Callback;
    Open();
    // Thumb positions run over 100 - 6 px; the marker is 4 px high and 1 px in from the sides.
    platform::ScriptDrag(platform::ScriptNowMs() + 10, {G(wd.dialog, 50, 100), G(wd.dialog, 50, 61)});
    Pump();
    EXPECT_EQ(tall.thumbValue, 50);
    EXPECT_EQ(tall.thumbPosition, 47);
    for (int n = 49; n <= 52; ++n) EXPECT_EQ(At(tall, n), ColourCodeToRGB(18)) << n;
    EXPECT_NE(At(tall, 48), ColourCodeToRGB(18));
    EXPECT_NE(At(tall, 53), ColourCodeToRGB(18));
    EXPECT_NE(Pixel(tall.inner.left, tall.inner.bottom - 50), ColourCodeToRGB(18));
    // The old marker is erased when the thumb moves.
    gMessages.clear();
    platform::ScriptDrag(platform::ScriptNowMs() + 10, {G(wd.dialog, 50, 100), G(wd.dialog, 50, 111)});
    Pump();
    EXPECT_EQ(tall.thumbValue, 0);
    EXPECT_NE(At(tall, 50), ColourCodeToRGB(18));
    EXPECT_EQ(At(tall, 2), ColourCodeToRGB(18));
    EXPECT_EQ(tall.threshold1, 100);  // the thumb, not the threshold, follows the pointer
}

TEST_F(ProgressBarTest, ClicksNeedTheClickableFlagAndSurviveTheWindowClosing) {
    small.callback = Callback;
    Open();
    platform::ScriptClick(platform::ScriptNowMs() + 10, G(wd.dialog, 20, 30));
    Pump();
    EXPECT_TRUE(gMessages.empty());

    small.flags |= kUPBClickable;
    gCloseOnFirstValue = &wd;
    platform::ScriptDrag(platform::ScriptNowMs() + 10, {G(wd.dialog, 20, 30), G(wd.dialog, 20, 40)});
    Pump();
    ASSERT_GE(gMessages.size(), 2u);
    EXPECT_EQ(gMessages[0].message, 1);
    EXPECT_EQ(gMessages[1].message, 2);
    EXPECT_EQ(gMessages.back().message, 2);  // no release message to a closed window
}

}  // namespace
