// Button spaces: the geometry of a button grid, presses with scripted input (stay-selected
// answers, double presses), drags over the cells and the chain's text element.
#include <cstring>
#include <string>
#include <vector>

#include "core/seam.h"
#include "shell/keyboard.h"
#include "shell/register.h"
#include "shell/window/ButtonSpacePanes.h"
#include "shell/window/GenDrawing.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// One user item from (10, 10) to (440, 90) holds the whole grid. Ten cells of 39 with gaps of 2
// and an offset of 1 need 409 of its 430 pixels, and the text baseline at 60 lies below the cells.
const char* kSpaceTemplate = R"(
dialog 1600 "Keys" 100 100 600 200 document
    user 10 10 440 90
end
)";

// One record for each call of the callback, kept in order of arrival in gTold.
struct Told {
    short message, row, column;
};
std::vector<Told> gTold;
// Answer to press message 3: 1 leaves the cell selected after release, 0 returns it to unselected,
// and -1 ends the press without the release message 4.
short gPressAnswer = 0;
// Answer to drop message 10: 0 refuses the drop, 1 accepts it.
short gDropAnswer = 0;
// Logs every message before answering it. For message 0 it writes the column number as the cell's
// label, so column 3 shows "3".
short Callback(short message, short, short row, short column, const BGMessage& m) {
    gTold.push_back({message, row, column});
    switch (message) {
        case 0: std::strcpy(m.label, std::to_string(column).c_str()); return 0;
        case 3: return gPressAnswer;
        case 9: return 1;
        case 10: return gDropAnswer;
        default: return 0;
    }
}

// The fixture holds the grid, its text element, the pane list and the window, and all of them must
// outlive the window that points to them. Tests change the grid first and then call Open.
class ButtonSpaceTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kSpaceTemplate, "space test");
        RegisterShell();
        // These globals outlive a fixture, so what the last test left in them is reset here.
        gTold.clear();
        gPressAnswer = 0;
        gDropAnswer = 0;
        grid.id = 7;
        grid.columns = 10;
        grid.rows = 1;
        grid.verticalOffset = 1;
        grid.horizontalOffset = 1;
        grid.horizontalGap = 2;
        grid.verticalGap = 1;
        grid.cellWidth = 39;
        grid.cellHeight = 39;
        grid.callback = Callback;
        grid.buttonTemplate.style = 2;
        // The text element hangs behind the grid in the same chain, so the one pane that points to
        // the grid's head reaches both.
        grid.head.next = &text.head;
        text.head.rect = platform::MakeRect(5, 60, 0, 0);  // baseline 60 down, 5 across
        text.text = kLabel;
    }
    void TearDown() override {
        // A test may fail before its window opens or close it itself, so only a live window is
        // disposed of, and this happens before the seams are reset.
        if (wd.dialog && platform::WindowAlive(wd.dialog)) WDDisposeWindow(&wd);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    void Open() {
        wd.dialogID = 1600;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 1;
        wd.panes = panes;
        // A failed ASSERT leaves only Open, not the test that called it.
        ASSERT_NE(WDOpenWindow(&wd), -1);
        WDDrawContents(wd.dialog);
        // Messages from the first drawing are dropped, so tests see only what their own input
        // causes.
        gTold.clear();
    }
    // Rows and columns count from 1, and the rectangle is in window coordinates, not relative to
    // the pane.
    Rect Cell(short column) {
        Rect r;
        GetButtonRect(&grid, &r, 1, column);
        return r;
    }
    // The fill inside a cell's bevel: colour 29 when drawn selected, 24 when not.
    uint32_t Fill(short column) { return wd.dialog->GetPort().PixelAt(Cell(column).left + 4, Cell(column).top + 4); }
    // Leaves out message 0, the label request, and message 1, so that the expected lists hold only
    // press and drop messages.
    std::vector<short> Messages() const {
        std::vector<short> out;
        for (const auto& t : gTold)
            if (t.message != 0 && t.message != 1) out.push_back(t.message);
        return out;
    }
    Rect PaneRect() {
        Rect r;
        WDGetDialogItemRect(wd.dialog, 1, &r);
        return r;
    }
    // Scripted input takes global points, so the local one is converted with G first.
    void Click(double atMs, Point local) { platform::ScriptClick(atMs, G(wd.dialog, local.h, local.v)); }

    static constexpr unsigned char kLabel[] = {4, 'K', 'e', 'y', 's'};
    BUTTONGRID grid;
    SPACETEXT text;
    WDLISTITEM panes[1] = {{1, 9, 0, &grid.head}};
    WINDOWDEF wd;
};

TEST_F(ButtonSpaceTest, CellsAreLaidOutFromThePaneCorner) {
    Open();
    const Rect pane = PaneRect();
    Rect c3 = Cell(3);
    c3.Offset(-pane.left, -pane.top);
    // Column 3 starts at 1 + 2 * (39 + 2) = 83 and ends at 83 + 39 = 122. The row runs from 1 to
    // 40.
    EXPECT_EQ(c3, platform::MakeRect(83, 1, 122, 40));
    // Both start at 0, which is no cell number, so a search that finds nothing cannot pass by
    // chance.
    short row = 0, column = 0;
    // The 2-pixel gap right of column 3 belongs to column 3.
    FindButton(&grid, Point{static_cast<short>(pane.top + 20), static_cast<short>(pane.left + 123)}, &row, &column);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(Fill(3), ColourCodeToRGB(24));
    // The text element stands at its offsets from the pane, whatever its own rect said.
    EXPECT_EQ(text.head.rect.bottom, 60);
    EXPECT_EQ(text.head.rect.right, 5);
    // Looks for any pixel that is not white in a strip just above the baseline, without depending
    // on the shape of the letters.
    bool ink = false;
    for (int h = pane.left + 5; h < pane.left + 40; ++h)
        for (int v = pane.top + 50; v < pane.top + 61; ++v)
            ink = ink || wd.dialog->GetPort().PixelAt(h, v) != 0xFFFFFF;
    EXPECT_TRUE(ink);
}

TEST_F(ButtonSpaceTest, PressAnswerDecidesTheStateAfterRelease) {
    Open();
    const Rect pane = PaneRect();
    gPressAnswer = 1;
    // The click lands in the gap at 123, so this also checks that a press there goes to column 3.
    Click(platform::ScriptNowMs() + 10, Point{static_cast<short>(pane.top + 20), static_cast<short>(pane.left + 123)});
    Pump();
    EXPECT_EQ(Messages(), (std::vector<short>{3, 4}));
    for (const auto& t : gTold) {
        if (t.message == 3) {
            EXPECT_EQ(t.column, 3);
        }
    }
    EXPECT_EQ(Fill(3), ColourCodeToRGB(29));

    gTold.clear();
    gPressAnswer = 0;
    Click(platform::ScriptNowMs() + 10, Point{static_cast<short>(pane.top + 20), Cell(5).left});
    Pump();
    EXPECT_EQ(Messages(), (std::vector<short>{3, 4}));
    EXPECT_EQ(Fill(5), ColourCodeToRGB(24));

    gTold.clear();
    gPressAnswer = -1;
    Click(platform::ScriptNowMs() + 10, Point{static_cast<short>(pane.top + 20), Cell(6).left});
    Pump();
    // With -1 the release message 4 is missing: the press itself ended the matter.
    EXPECT_EQ(Messages(), (std::vector<short>{3}));
}

TEST_F(ButtonSpaceTest, DoublePressWithinElevenTicks) {
    grid.flags = kBGDoublePress;
    Open();
    const Rect pane = PaneRect();
    const Point at{static_cast<short>(pane.top + 20), static_cast<short>(Cell(2).left + 5)};
    double t = platform::ScriptNowMs() + 10;
    Click(t, at);
    // Ticks are sixtieths of a second, so 5 ticks are about 83 ms, inside the limit. The pair
    // arrives as the single message 5, with no 3 or 4 before it.
    Click(t + 5 * 1000.0 / 60, at);
    Pump();
    EXPECT_EQ(Messages(), (std::vector<short>{5}));
    EXPECT_EQ(Fill(2), ColourCodeToRGB(29));

    gTold.clear();
    t = platform::ScriptNowMs() + 10;
    Click(t, at);
    // 12 ticks, 200 ms, are just too long, so the same two clicks count as separate presses.
    Click(t + 12 * 1000.0 / 60, at);
    Pump();
    EXPECT_EQ(Messages(), (std::vector<short>{3, 4, 3, 4}));
}

TEST_F(ButtonSpaceTest, DragOverCellsMovesTheDropTarget) {
    Open();
    const Rect pane = PaneRect();
    // Puts the former drawing port back when the test ends, since the next line changes it.
    platform::PortSaver keep;
    platform::SetCurrentPort(&wd.dialog->GetPort());
    DRAGRECORD drag;
    EventRecord e;
    e.message = platform::WindowMessage(wd.dialog);
    // Sends one drag stage to the middle height of a cell. The pane is called directly, with no
    // mouse input, so the test alone decides the order of the stages.
    auto over = [&](short stage, short column) {
        drag.stage = stage;
        e.where = Point{static_cast<short>(pane.top + 20), static_cast<short>(Cell(column).left + 5)};
        USReceiveDrag(&panes[0], &e, &drag);
    };
    over(kDragOver, 2);
    EXPECT_EQ(Fill(2), ColourCodeToRGB(29));
    over(kDragOver, 5);
    // Moving on to column 5 must also restore column 2; only one cell is shown as the target at a
    // time.
    EXPECT_EQ(Fill(2), ColourCodeToRGB(24));
    EXPECT_EQ(Fill(5), ColourCodeToRGB(29));
    // A refused drop forgets the target: leaving afterwards redraws nothing.
    over(kDragDropped, 5);
    EXPECT_EQ(Messages().back(), 10);
    over(kDragLeaving, 5);
    EXPECT_EQ(Fill(5), ColourCodeToRGB(29));
    // Accepted, the cell is redrawn in its own state (not selected here).
    gDropAnswer = 1;
    over(kDragDropped, 5);
    EXPECT_EQ(Fill(5), ColourCodeToRGB(24));
}

}  // namespace
