// Pop-up help: shown beside its item while the pointer rests there, hidden once it leaves.
#include "shell/window/PopupHelp.h"

#include <gtest/gtest.h>

#include "core/seam.h"
#include "shell/register.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// Help text is attached to a rectangle of a dialog, and the scripted pointer then moves within and
// out of it while PopupHelpText tells what is showing. The dialog is made anew for each test, and
// the help is hidden before the dialog is disposed of.
class PopupHelp : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        CreatePaneMethods();
        d = platform::NewDialogFromTemplate(1000, true);
        ASSERT_NE(d, nullptr);
        d->Show();
    }
    void TearDown() override {
        HidePopupHelp();
        if (d && platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // The step lies 5 ms ahead on the scripted clock, so the pump is needed for the move to take
    // effect.
    void MoveTo(Point global) {
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kMove;
        s.atMs = platform::ScriptNowMs() + 5;
        s.where = global;
        platform::ScriptInput(s);
        Pump(50);
    }
    DialogPtr d = nullptr;
};

}  // namespace

TEST_F(PopupHelp, FollowsThePointerInAndOutOfItsItem) {
    platform::PortSaver keep;
    // The item and the corner are given in the current port's local coordinates, so the dialog's
    // port must be current.
    platform::SetCurrentPort(&d->GetPort());
    Rect item = platform::MakeRect(10, 10, 110, 60);
    // Points are vertical first: the corner is 4 px below the item's bottom and 4 px left of its
    // side.
    SetPopupWindowHelpMessage(&item, Point{64, 6}, "Reads time code");
    Rect shown;
    EXPECT_EQ(PopupHelpText(&shown), "Reads time code");
    const Point corner = d->ToGlobal(Point{64, 6});
    EXPECT_EQ(shown.top, corner.v);
    EXPECT_EQ(shown.left, corner.h);
    EXPECT_GT(shown.Width(), 40) << "wide enough for its text";

    MoveTo(G(d, 50, 30));
    EXPECT_EQ(PopupHelpText(), "Reads time code") << "still over the item";
    MoveTo(G(d, 200, 30));
    EXPECT_EQ(PopupHelpText(), "") << "the pointer left the item";

    // A blank text shows nothing (and hides what was shown).
    SetPopupWindowHelpMessage(&item, Point{64, 6}, "Reads");
    SetPopupWindowHelpMessage(&item, Point{64, 6}, " ");
    EXPECT_EQ(PopupHelpText(), "");
}
