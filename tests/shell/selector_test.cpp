// Selector panes: the hit test of the tab row, selection by sweeping the held pointer, double
// clicks, the drawing order that puts the selected tab on top, and the tab colours on screen.
#include <cstring>
#include <string>
#include <vector>

#include "core/seam.h"
#include "shell/register.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SelectorPanes.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// The pane is 30 pixels high, from 10 to 40, which is why TabMiddle adds 15 to its top.
const char* kSelectorTemplate = R"(
dialog 1500 "Tabs" 100 100 800 200 document
    user 10 10 760 40
end
)";

struct Told {
    short message, tab, selected;
};
// The callback is a plain function without access to the fixture, so its record lives here and
// SetUp must clear it for each test.
std::vector<Told> gTold;
short gDoubleClickAnswer = 0;
// Records the call before answering it. Message 2 wants a label written into m.text, message 3
// gets the answer the test has chosen, and the rest get 0, which also serves as the tab count when
// a test asks for that.
short Callback(short message, const USelMessage& m) {
    gTold.push_back({message, m.tab, m.selected});
    if (message == 2) std::strcpy(m.text, ("Page " + std::to_string(m.tab)).c_str());
    return message == 3 ? gDoubleClickAnswer : 0;
}

class SelectorTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kSelectorTemplate, "selector test");
        RegisterShell();
        gTold.clear();
        gDoubleClickAnswer = 0;
        sel.margin = 40;
        sel.tabWidth = 100;
        sel.count = 5;
        sel.callback = Callback;
        sel.flags = kUSelAskLabels;
    }
    void TearDown() override {
        if (wd.dialog && platform::WindowAlive(wd.dialog)) WDDisposeWindow(&wd);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Set sel.selected beforehand if the first drawing should show it. The messages of opening and
    // of that drawing are dropped at the end, so a test sees just what follows.
    void Open() {
        wd.dialogID = 1500;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 1;
        wd.panes = panes;
        ASSERT_NE(WDOpenWindow(&wd), -1);
        WDDrawContents(wd.dialog);
        gTold.clear();
    }
    // The middle of tab `tab` in window coordinates.
    Point TabMiddle(int tab) const {
        // Tabs count from 0 here and lie 118 pixels apart, with 59 as half a step: tab 2 is at 40
        // + 236 + 59 = 335 from the pane's left. Call it after Open, when the pane has its place.
        return Point{static_cast<short>(sel.rect.top + 15), static_cast<short>(sel.rect.left + sel.margin + tab * 118 + 59)};
    }
    // Keeps the order of arrival, so a comparison with the result checks sequence and repeats as
    // well as which tabs were named.
    std::vector<short> Told(short message) const {
        std::vector<short> out;
        for (const auto& t : gTold)
            if (t.message == message) out.push_back(t.tab);
        return out;
    }
    // The pane list and the window definition hold pointers to these members, so they belong to
    // the fixture and last until TearDown has disposed of the window.
    USERSELECTOR_DEF sel;
    WDLISTITEM panes[1] = {{1, 16, 0, &sel}};
    WINDOWDEF wd;
};

TEST_F(SelectorTest, HitTestCoversTheTabRow) {
    Open();
    const short L = sel.rect.left, v = static_cast<short>(sel.rect.top + 5);
    struct Case {
        int dh;
        short tab;
    };
    // Hits count from 1, with 0 for none, while the callback counts tabs from 0. The first tab
    // takes offsets 37 to 154, starting 3 pixels before the margin, and the next begins at 155;
    // offset 640 would be a sixth tab, beyond the count of 5.
    for (const Case& c : {Case{36, 0}, Case{37, 1}, Case{37 + 117, 1}, Case{37 + 118, 2}, Case{40 + 118 * 4 + 50, 5},
                          Case{40 + 118 * 5 + 10, 0}, Case{40 + 118 * 6 + 3, 0}})
        EXPECT_EQ(GetSelectorRect(&sel, Point{v, static_cast<short>(L + c.dh)}), c.tab) << c.dh;
    EXPECT_EQ(GetSelectorRect(&sel, Point{static_cast<short>(sel.rect.bottom + 1), static_cast<short>(L + 100)}), 0);
    // The count may come from the callback.
    sel.flags |= kUSelAskCount;
    // The callback answers 0 to the question, so a point that hit a tab with the fixed count of 5
    // now hits none.
    EXPECT_EQ(GetSelectorRect(&sel, Point{v, static_cast<short>(L + 100)}), 0);
}

TEST_F(SelectorTest, SelectedTabIsDrawnLastAndDark) {
    sel.selected = 2;
    Open();
    // Open has cleared the record of its own drawing, so draw once more to fill it.
    WDDrawContents(wd.dialog);
    std::vector<std::pair<short, short>> drawn;
    for (const auto& t : gTold)
        if (t.message == 6) drawn.push_back({t.tab, t.selected});
    // Tabs left of the selected one come from the left, those right of it from the far end
    // inwards, then the selected one: 0, 1, then 4, 3, then 2.
    EXPECT_EQ(drawn, (std::vector<std::pair<short, short>>{{0, 0}, {1, 0}, {4, 0}, {3, 0}, {2, 1}}));
    EXPECT_EQ(Told(2), (std::vector<short>{0, 1, 4, 3, 2}));
    platform::Port& port = wd.dialog->GetPort();
    Point mid = TabMiddle(2), other = TabMiddle(4);
    // Tabs are 16 pixels high, standing on the pane's bottom.
    const int v = sel.rect.bottom - 5;
    EXPECT_EQ(port.PixelAt(mid.h - 45, v), ColourCodeToRGB(0xFF273A6B));
    EXPECT_EQ(port.PixelAt(other.h - 45, v), ColourCodeToRGB(0xFFD4DAF5));
    // Two pixels above the top of a 16-pixel tab, the dark colour must not appear.
    EXPECT_NE(port.PixelAt(mid.h, sel.rect.bottom - 18), ColourCodeToRGB(0xFF273A6B));
}

TEST_F(SelectorTest, SweepingTheHeldPointerSelectsEachTabOnce) {
    Open();
    double t = platform::ScriptNowMs() + 10;
    std::vector<Point> path;
    for (int tab = 0; tab <= 3; ++tab) {
        Point p = G(wd.dialog, TabMiddle(tab).h, TabMiddle(tab).v);
        // Each position is entered twice, so that a pointer resting on a tab would show up as a
        // repeated selection.
        path.push_back(p);
        path.push_back(p);
    }
    platform::ScriptStep s;
    s.kind = platform::ScriptStep::kDown;
    s.atMs = t;
    s.where = path.front();
    platform::ScriptInput(s);
    platform::ScriptDrag(t + 20, path, 40);
    s.kind = platform::ScriptStep::kUp;
    // Eight points 40 ms apart put the release at t + 360, after the drag has ended.
    s.atMs = t + 20 + 40 * path.size() + 20;
    s.where = path.back();
    platform::ScriptInput(s);
    Pump();
    // Tab 0, where the pointer goes down, brings no selection message, and neither do the doubled
    // points.
    EXPECT_EQ(Told(1), (std::vector<short>{1, 2, 3}));
    EXPECT_EQ(sel.selected, 3);
}

TEST_F(SelectorTest, DoubleClickReportsTheSelectedTab) {
    gDoubleClickAnswer = 1;
    Open();
    Point first = G(wd.dialog, TabMiddle(1).h, TabMiddle(1).v);
    double t = platform::ScriptNowMs() + 10;
    platform::ScriptClick(t, first);
    // 150 ms later and 2 pixels away still makes a double click: message 3 arrives and no second
    // message 1.
    platform::ScriptClick(t + 150, Point{static_cast<short>(first.v + 2), static_cast<short>(first.h + 2)});
    Pump();
    EXPECT_EQ(Told(1), (std::vector<short>{1}));
    EXPECT_EQ(Told(3), (std::vector<short>{1}));
    // The double click redrew the tabs.
    EXPECT_FALSE(Told(6).empty());

    // A second click too late, or too far away, is a click of its own.
    gTold.clear();
    // A pause of a second keeps the next click from pairing with the earlier ones.
    t = platform::ScriptNowMs() + 1000;
    Point third = G(wd.dialog, TabMiddle(3).h, TabMiddle(3).v);
    platform::ScriptClick(t, third);
    // The interval is the same 150 ms as before, so it is the distance of 118 pixels that makes
    // this a separate click, which selects tab 4.
    platform::ScriptClick(t + 150, G(wd.dialog, TabMiddle(4).h, TabMiddle(4).v));
    Pump();
    EXPECT_EQ(Told(1), (std::vector<short>{3, 4}));
    EXPECT_TRUE(Told(3).empty());
}

}  // namespace
