// The mixes lock and the lock pop-up of a mix window, through the kit's registration: the lock
// moves the mix windows in the window order and is what the output panel reads, the options item
// opens the Mixes window for that mix, and the stored layouts set only the fields they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/seam.h"
#include "hud/kit/mix_lock.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "outputs/mix_screens.h"
#include "outputs/output_panel_buttons.h"

namespace {

using namespace orv;

class MixLock : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMultiHUD();
        ResetMixLock();
        RegisterHudKit();
    }
    void TearDown() override {
        SetMixLocked(0, 0);
        ResetAllSeams();
        ResetMixLock();
        ResetMultiHUD();
    }
    // The menu item with this text (its index is what a choice passes on).
    static int32_t Item(const std::string& text) {
        const std::vector<MIX_LOCK_ITEM> items = MixLockMenuItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == text) return static_cast<int32_t>(i);
        ADD_FAILURE() << "no item " << text;
        return -1;
    }
    static bool Marked(const std::string& text) { return MixLockMenuItems()[static_cast<size_t>(Item(text))].marked; }
};

TEST_F(MixLock, LockMovesTheMixWindowsAndIsWhatThePanelShows) {
    const int32_t mix = kHudIDFirstMix + 4;
    DoMixLockMenuChoice(0, mix, Item("Unlock Mixes"));
    EXPECT_EQ(OutputPanelActions().GetIsMixLocked(0), 0);
    EXPECT_TRUE(Marked("Unlock Mixes"));
    EXPECT_FALSE(Marked("Lock Mixes"));
    EXPECT_EQ(GetMultiHUDRow(5 + 4)->priority, 2);  // among the ordinary windows
    DoMixLockMenuChoice(0, mix, Item("Lock Mixes"));
    EXPECT_EQ(OutputPanelActions().GetIsMixLocked(0), 1);
    EXPECT_TRUE(Marked("Lock Mixes"));
    EXPECT_EQ(GetMultiHUDRow(5 + 4)->priority, 4);  // above them, under Screen Select
    // The output device's own lock cue goes the same way.
    SetMixLocked(0, 0);
    EXPECT_EQ(OutputPanelActions().GetIsMixLocked(0), 0);
    EXPECT_EQ(GetMultiHUDRow(5)->priority, 2);
}

// Each start begins with the mixes locked: the panel, the pop-up and the Screen Select icons
// read it before anyone has touched the lock.
TEST_F(MixLock, EveryStartBeginsLocked) {
    ResetKelmarScreens();
    EXPECT_EQ(OutputPanelActions().GetIsMixLocked(0), 1);
    EXPECT_TRUE(Marked("Lock Mixes"));
    EXPECT_FALSE(Marked("Unlock Mixes"));
}

TEST_F(MixLock, OptionsOpenTheMixesWindowForThatMixOnThatOutput) {
    DoMixLockMenuChoice(2, kHudIDFirstMix + 6, Item("Mix Options ..."));
    EXPECT_TRUE(GetIsMultiHUDScreenOn(2, kHudIDMixes));
    EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDMixes));
    EXPECT_EQ(GetMixEditOptionsMix(2), 6);
}

// Each layout sets the fields its flags name and leaves the others as they were.
TEST_F(MixLock, LayoutsSetOnlyTheirFields) {
    struct Case {
        const char* text;
        float x, y, width, height;
    };
    const Case cases[] = {
        {"size mix to 640 x 480", 33, 44, 640, 480},          // size only: the place stays
        {"size mix to 1920 x 1200", 33, 44, 1920, 1200},
        {"move mix to top left - 0, 0", 0, 0, 320, 240},      // place only: the size stays
        {"Single Screen 1024x768", 0, 0, 1024, 768},
        {"Dual Head 1600x600 Right", 800, 0, 800, 600},
        {"Triple Head 3072x768 Centre", 1024, 0, 1024, 768},
        {"Velmo-01 2048x1536 Bottom Right", 1024, 768, 1024, 768},
    };
    const int32_t window = kHudIDFirstMix + 1;
    for (const Case& c : cases) {
        ResetMultiHUD();
        const CGRect start{33, 44, 320, 240};
        SetHUDPresetPosition(1, window, 0xF, &start);
        DoMixLockMenuChoice(1, window, Item(c.text));
        CGRect r{};
        GetHUDPosition(1, window, &r);
        EXPECT_EQ(r.x, c.x) << c.text;
        EXPECT_EQ(r.y, c.y) << c.text;
        EXPECT_EQ(r.width, c.width) << c.text;
        EXPECT_EQ(r.height, c.height) << c.text;
        CGRect other{};
        GetHUDPosition(0, window, &other);
        EXPECT_EQ(other.x, 0) << c.text;  // the other outputs keep their places
    }
    // Separators and items past the end change nothing.
    ResetMultiHUD();
    const CGRect start{33, 44, 320, 240};
    SetHUDPresetPosition(1, window, 0xF, &start);
    for (int32_t item : {2, 4, 7, 1000, -1}) DoMixLockMenuChoice(1, window, item);
    CGRect r{};
    GetHUDPosition(1, window, &r);
    EXPECT_EQ(r.x, 33);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(MixLockMenuItems().size(), 5u + 51u);
}

}  // namespace
