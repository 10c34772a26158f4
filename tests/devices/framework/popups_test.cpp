// The device panels' port and command pop-ups as the program fills them: the toolkit's pop-up
// menu over the mouse (no cell given), chosen with scripted presses.
#include "core/seam.h"
#include "devices/framework/port_menus.h"
#include "devices/framework/register.h"
#include "devices/framework/services.h"
#include "shell/window/Menus.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

constexpr short kItemHeight = 18;

class DevicePopUpsTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterDeviceFramework();
    }
    void TearDown() override {
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // A press at `at`, a move to the middle of the row `rows` rows below the item under the
    // point, and the release there.
    static void PressAndReleaseRowsBelow(Point at, int rows) {
        double t = platform::ScriptNowMs() + 5;
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kMove;
        s.atMs = t;
        s.where = at;
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kDown;
        s.atMs = t + 5;
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kMove;
        s.atMs = t + 60;
        s.where = Point{static_cast<short>(at.v + rows * kItemHeight + 2), static_cast<short>(at.h + 10)};
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kUp;
        s.atMs = t + 100;
        platform::ScriptInput(s);
        while (!platform::MouseButtonIsDown()) {
        }
    }
    const Point at{200, 300};
};

TEST_F(DevicePopUpsTest, CommandPopUpOffersTheItemsWithTheirMarks) {
    const std::vector<std::string> items = {"Go", "-", "Stop", "(Dim"};
    struct Case {
        int rows;  // below the checked item 1
        short chosen;
    } cases[] = {{0, 1}, {2, 3}, {1, 0}, {3, 0}};  // Go, Stop, the separator, the disabled item
    for (const Case& c : cases) {
        PressAndReleaseRowsBelow(at, c.rows);
        EXPECT_EQ(DeviceMenus().CommandPopUp(items, 1, nullptr), c.chosen) << c.rows;
    }
    const platform::Menu& shown = platform::LastPopUpMenu();
    ASSERT_EQ(shown.items.size(), 4u);
    EXPECT_EQ(shown.items[0].mark, kMenuCheckMark);
    EXPECT_FALSE(shown.items[1].enabled);
    EXPECT_EQ(shown.items[3].text, "Dim");
    EXPECT_FALSE(shown.items[3].enabled);
    EXPECT_EQ(platform::LastPopUpBounds().top, at.v);
    EXPECT_EQ(platform::ListedMenu(kTemporaryPullDownMenuID), nullptr);  // disposed of
    EXPECT_EQ(DeviceMenus().CommandPopUp({}, 1, nullptr), 0);
}

TEST_F(DevicePopUpsTest, PortPopUpKeepsHeadersSeparatorsAndTheMarkedPort) {
    std::vector<PORT_MENU_ITEM> items(4);
    items[0].text = "MIDI ports";
    items[0].enabled = false;
    items[1].text = "Port A";
    items[1].reference = 0x10001;
    items[2].separator = true;
    items[3].text = "Port (B)";  // toolkit metacharacters are text here
    items[3].reference = 0x20001;
    items[3].marked = true;
    struct Case {
        int rows;  // below the marked item 4
        short chosen;
    } cases[] = {{0, 4}, {-2, 2}, {-3, 0}, {-1, 0}};
    for (const Case& c : cases) {
        PressAndReleaseRowsBelow(at, c.rows);
        EXPECT_EQ(DeviceMenus().PortPopUp(items, 4, nullptr), c.chosen) << c.rows;
    }
    const platform::Menu& shown = platform::LastPopUpMenu();
    ASSERT_EQ(shown.items.size(), 4u);
    EXPECT_EQ(shown.items[3].text, "Port (B)");
    EXPECT_EQ(shown.items[3].mark, kMenuCheckMark);
    EXPECT_EQ(shown.items[1].mark, 0);
    EXPECT_EQ(shown.items[2].text, "-");
}

}  // namespace
