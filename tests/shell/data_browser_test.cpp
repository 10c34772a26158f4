// Grid lists shown in a dialog's list control: columns and items made from the grid list, cell
// drawing and clicks routed to the columns' callbacks.
#include <string>
#include <vector>

#include "core/lists.h"
#include "core/seam.h"
#include "shell/register.h"
#include "shell/window/DataBrowser.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

const char* kTemplate = R"(
dialog 1800 "Prefs" 100 100 500 400 default=1
    button "OK" 300 260 380 284
    list 10 10 380 200 sig=devL id=0
end
)";

struct Row {
    int value;
};
struct Drawn {
    short column;
    int value;
    Rect cell;
};
std::vector<Drawn> gDrawn;
std::vector<std::pair<int, short>> gClicks;
const char* Cell(GRID_ITEM* item, short columnId, uint8_t*) {
    gDrawn.push_back({columnId, static_cast<Row*>(item->element)->value, item->cellRect});
    return "ignored";
}
short Click(GRID_ITEM* item, Rect*) {
    gClicks.push_back({static_cast<Row*>(item->element)->value, item->clickH});
    return 0;
}

class DataBrowserTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kTemplate, "browser test");
        RegisterShell();
        gDrawn.clear();
        gClicks.clear();
        for (int v : {10, 20, 30}) {
            Row r{v};
            AddNode(1, 0, &list, &r);
        }
        view.columns = columns;
        view.columnCount = 3;
        view.list = &list;
        view.textSize = 10;
        dialog = platform::NewDialogFromTemplate(1800, true);
    }
    void TearDown() override {
        if (dialog) platform::DisposeToolboxWindow(dialog);
        while (list.head) DeleteListNode(&list, list.head);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    LINKEDLIST list{kListUnsorted, sizeof(Row)};
    GRID_COLUMN columns[3] = {{1, 0, 8, 0, "Name", Cell, nullptr, Click},
                              {2, 0, 0, 0, "Hidden", Cell},
                              {7, 0, 5, 0, "Value", Cell, nullptr, Click}};
    GRID_VIEW view;
    DialogPtr dialog = nullptr;
};

TEST_F(DataBrowserTest, ColumnsAndItemsComeFromTheGridList) {
    EXPECT_EQ(ULMInitDataBrowserFromGridView(dialog, 0x64657643, 0, &view), kControlNotFoundErr);  // 'devC'
    ASSERT_EQ(ULMInitDataBrowserFromGridView(dialog, 0x6465764C, 0, &view), 0);
    auto* control = static_cast<DataBrowserRef>(view.dataBrowser);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->reference, &view);
    ASSERT_EQ(control->columns.size(), 3u);
    EXPECT_EQ(control->columns[0].property, 0x434C2021u);
    EXPECT_EQ(control->columns[2].property, 0x434C2027u);
    EXPECT_EQ(control->columns[0].maxWidth, 80);
    EXPECT_EQ(control->columns[0].minWidth, 80);
    EXPECT_EQ(control->columns[1].maxWidth, 0);  // a width field of 0 is a column of width 0
    EXPECT_EQ(control->columns[2].title, "Value");
    ASSERT_EQ(control->items.size(), 3u);
    EXPECT_EQ(control->items[1], list.head->next);
}

TEST_F(DataBrowserTest, CellsAndClicksReachTheColumnCallbacks) {
    ASSERT_EQ(ULMInitDataBrowserFromGridView(dialog, 0x6465764C, 0, &view), 0);
    auto* control = static_cast<DataBrowserRef>(view.dataBrowser);
    DrawDataBrowser(control);
    // Three rows of the two visible columns; the zero-width column draws nothing.
    ASSERT_EQ(gDrawn.size(), 6u);
    EXPECT_EQ(gDrawn[0].column, 1);
    EXPECT_EQ(gDrawn[0].value, 10);
    EXPECT_EQ(gDrawn[5].column, 7);
    EXPECT_EQ(gDrawn[5].value, 30);
    // The cell handed over is widened by 10 px left and 12 px right.
    EXPECT_EQ(gDrawn[0].cell.Width(), 80 + 22);
    // An unknown property draws nothing and ignores clicks.
    gDrawn.clear();
    Rect r = platform::MakeRect(0, 0, 50, 12);
    DBCustomDrawProc(control, list.head, 0x434C2020 + 99, 0, &r);
    EXPECT_TRUE(gDrawn.empty());
    EXPECT_EQ(DBCustomTracking(control, list.head, 0x434C2020 + 99, &r, Point{5, 5}, 0), 1);
    EXPECT_TRUE(gClicks.empty());

    // A click in the second row's last column: its row, and the distance from the cell's left.
    const Rect b = dialog->Item(2)->rect;
    Point at{static_cast<short>(b.top + kDataBrowserHeaderHeight + kDataBrowserRowHeight + 5),
             static_cast<short>(b.left + 1 + 80 + 7)};
    EXPECT_EQ(DataBrowserClick(control, at, 0), 1);
    ASSERT_EQ(gClicks.size(), 1u);
    EXPECT_EQ(gClicks[0].first, 20);
    EXPECT_EQ(gClicks[0].second, 7);
    EXPECT_EQ(control->selected, list.head->next);
    // Below the last row nothing is hit.
    EXPECT_EQ(DataBrowserClick(control, Point{static_cast<short>(b.bottom - 2), static_cast<short>(b.left + 5)}, 0), 0);
}

}  // namespace
