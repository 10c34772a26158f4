// The output windows' definitions and messages, and the output-type and screen-mode menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/engine.h"
#include "hud/kit/register.h"
#include "outputs/output_window.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"

namespace {

using namespace orv;

TEST(OutputWindows, EachOutputHasItsOwnDefinitionForTheLifeOfTheProcess) {
    for (int16_t n = 0; n < 4; ++n) {
        WINDOWDEF* wd = GetOrvaneIIIOutputWindowDef(n);
        ASSERT_NE(wd, nullptr);
        EXPECT_EQ(wd, GetOrvaneIIIOutputWindowDef(n));
        EXPECT_EQ(wd->dialogID, 250 + n);
        EXPECT_EQ(wd->windowID, 5123 + n);
        EXPECT_EQ(std::string(wd->title), "Output " + std::to_string(n + 1));
        EXPECT_EQ(wd->flags, 0x2405A8u);
        EXPECT_EQ(wd->messages, &OrvaneIIIPreviewWindowMessages);
        ASSERT_EQ(wd->paneCount, 1);
        EXPECT_EQ(wd->panes[0].type, 4);
        EXPECT_EQ(wd->minSize[0], 300);
        EXPECT_EQ(wd->maxSize[1], 3000);
    }
    EXPECT_EQ(GetOrvaneIIIOutputWindowDef(-1), nullptr);
    EXPECT_EQ(GetOrvaneIIIOutputWindowDef(4), nullptr);
}

// The messages mark every stage's show button; a click in an output's window goes to the outputs'
// HUD (the HUD kit, registered as in the program, takes it and answers 1), unless a modifier key
// is held, which closes the window instead.
TEST(OutputWindows, MessagesMarkTheShowButtonsAndPassPointerEventsToTheOutputsHud) {
    RegisterHudKit();
    for (short message : {1, 6, 7}) {
        for (int16_t o = 0; o < 4; ++o) GetOrvaneIIIStage(o)->showButtonDirty = 0;
        EXPECT_EQ(OrvaneIIIPreviewWindowMessages(message, GetOrvaneIIIOutputWindowDef(2), {}), 0);
        for (int16_t o = 0; o < 4; ++o) EXPECT_EQ(GetOrvaneIIIStage(o)->showButtonDirty, 1) << message << " " << o;
    }
    EventRecord click{};
    click.what = platform::kEvMouseDown;
    EXPECT_EQ(OrvaneIIIPreviewWindowMessages(9, GetOrvaneIIIOutputWindowDef(2), {&click, 0}), 1) << "the HUD took it";
    EXPECT_EQ(OrvaneIIIPreviewWindowMessages(12, GetOrvaneIIIOutputWindowDef(3), {&click, 0}), 0);
    // A click with a modifier key closes the window instead; it never reaches the HUD.
    for (uint16_t mods : {platform::kModCommand, platform::kModOption, platform::kModControl}) {
        click.modifiers = mods;
        EXPECT_EQ(OrvaneIIIPreviewWindowMessages(9, GetOrvaneIIIOutputWindowDef(1), {&click, 0}), 0);
    }
    EXPECT_EQ(OrvaneIIIPreviewWindowMessages(9, nullptr, {}), 0);
    EXPECT_EQ(OrvaneIIIPreviewWindowMessages(3, GetOrvaneIIIOutputWindowDef(0), {&click, 0}), 0);
    ResetAllSeams();
}

TEST(OutputMenus, TheOutputTypeMenuFollowsTheOutputTableAndTakesOnlyItemRows) {
    const platform::Menu menu = BuildOrvIIIStageOptionsMenu(101);
    EXPECT_EQ(menu.id, kStageMenuID);
    std::vector<std::string> texts;
    std::vector<int> marked;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        texts.push_back(menu.items[i].text);
        if (menu.items[i].mark) marked.push_back(static_cast<int>(i + 1));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"No output", "Separate outputs No FX", "Separate outputs with FX", "-",
                                               "Mixed All Layers with FX", "-", "Widescreen Layers Left",
                                               "Widescreen Layers Right"}));
    EXPECT_EQ(marked, std::vector<int>{5});
    EXPECT_TRUE(BuildOrvIIIStageOptionsMenu(55).items[0].mark == 0);  // a type not in the table: nothing checked

    struct Case {
        long choice;
        bool taken;
        int16_t value;
    };
    const long id = static_cast<long>(kStageMenuID) << 16;
    const Case cases[] = {{id | 1, true, 0},   {id | 3, true, 12},  {id | 5, true, 101}, {id | 8, true, 103},
                          {id | 4, false, 77}, {id | 6, false, 77}, {id | 9, false, 77}, {0, false, 77},
                          {id, false, 77}};
    for (const Case& c : cases) {
        int16_t value = 77;
        EXPECT_EQ(TakeOrvIIIStageOptionsChoice(c.choice, &value), c.taken) << c.choice;
        EXPECT_EQ(value, c.value) << c.choice;
    }
}

// The stages on the first two screens; the first one stores 1280x720 at 50 Hz, 32 bits, as its mode.
ONEORV3STAGE* FirstStageStoring720p50() {
    SetStagesToFirstTwoScreens();
    ONEORV3STAGE* s = GetOrvaneIIIStage(0);
    s->modeWidth = 1280;
    s->modeHeight = 720;
    s->modeRefreshHz = 50;
    s->modeBitsPerPixel = 32;
    return s;
}

class OutputMenusOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ToolboxSettings s;
        ASSERT_TRUE(platform::InitToolbox(s));
    }
    void TearDown() override {
        platform::ShutdownToolbox();
        platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "headless"}});
        SetStagesToFirstTwoScreens();
        SetStageOutputType(0, 0);
    }
    // Presses the button at the pop-up point, drags to item `item` of a pop-up whose top-left is
    // (h, v) and lets go there.
    static void ScriptChoice(platform::TbPoint topLeft, int item) {
        const double t = platform::ScriptNowMs();
        platform::ScriptStep down;
        down.kind = platform::ScriptStep::kDown;
        down.atMs = t + 1;
        down.where = {static_cast<int16_t>(topLeft.v + 2), static_cast<int16_t>(topLeft.h + 20)};
        platform::ScriptInput(down);
        platform::ScriptDrag(t + 20, {down.where, {static_cast<int16_t>(topLeft.v + (item - 1) * 18 + 9),
                                                   static_cast<int16_t>(topLeft.h + 20)}});
        platform::ScriptStep up;
        up.kind = platform::ScriptStep::kUp;
        up.atMs = t + 120;
        up.where = {static_cast<int16_t>(topLeft.v + (item - 1) * 18 + 9), static_cast<int16_t>(topLeft.h + 20)};
        platform::ScriptInput(up);
    }
};

TEST_F(OutputMenusOnScreen, ChoosingAnOutputTypeHandsItToTheRenderEngine) {
    SetStageOutputType(0, 0);
    const Rect field{100, 60, 118, 200};  // top, left, bottom, right: pops up at (v 100, h 200)
    ScriptChoice({100, 200}, 7);
    DoStageOptionsMenu(0, field);
    EXPECT_EQ(GetOrvaneIIIStage(0)->outputType.load(), 102);
    EXPECT_EQ(GetGLOutput(0)->stageOption.load(), 102);
    // Let go on a separator: nothing changes.
    ScriptChoice({100, 200}, 4);
    DoStageOptionsMenu(0, field);
    EXPECT_EQ(GetOrvaneIIIStage(0)->outputType.load(), 102);
}

TEST_F(OutputMenusOnScreen, ScreenModesListTheBoundDisplaysModeAt32Bits) {
    platform::SetSyntheticDisplays({{0, 0, 0, 1280, 720, 50, 32, true, "a"}, {1, 1280, 0, 800, 600, 60, 16, true, "b"}});
    ONEORV3STAGE* s = FirstStageStoring720p50();
    short selected = -1;
    platform::Menu menu = BuildOrvIIIAvailableScreenModesMenu(0, &selected);
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0].text, "Display 1 1280x720 50Hz");
    EXPECT_EQ(selected, 1);
    s->modeRefreshHz = 60;  // the stored mode is not the display's: listed, not selected
    menu = BuildOrvIIIAvailableScreenModesMenu(0, &selected);
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(BuildOrvIIIAvailableScreenModesMenu(1, &selected).items.empty());  // 16 bits per pixel
    EXPECT_TRUE(BuildOrvIIIAvailableScreenModesMenu(3, &selected).items.empty());  // no display
    short selection = 0;
    EXPECT_FALSE(ChooseOrvIIIAvailableScreenModes(1, &selection, Rect{0, 0, 10, 10}));
}

TEST_F(OutputMenusOnScreen, ScreenModesListEveryModeTheDisplayOffersAt32Bits) {
    platform::GlDisplayInfo display{0, 0, 0, 1920, 1080, 60, 32, true, "a"};
    display.modes = {{1920, 1080, 60, 32}, {1280, 720, 50, 32}, {1280, 720, 60, 16}, {1024, 768, 60, 32}};
    platform::SetSyntheticDisplays({display, {1, 1920, 0, 800, 600, 60, 32, true, "b"}});
    FirstStageStoring720p50();
    short selected = -1;
    const platform::Menu menu = BuildOrvIIIAvailableScreenModesMenu(0, &selected);
    std::vector<std::string> texts;
    for (const auto& item : menu.items) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Display 1 1920x1080 60Hz", "Display 1 1280x720 50Hz",
                                               "Display 1 1024x768 60Hz"}))
        << "the 16-bit mode is left out";
    EXPECT_EQ(selected, 2) << "the output's own mode is checked";
}

}  // namespace
