// The "Show Device Setup" dialog on a headless toolkit: the editable kinds in title order, a
// click in the On/Off cell toggles a one-unit kind, and the result codes of OK, Cancel and
// "Apply Now".
#include "devices/framework/control_panels_dialog.h"

#include <string>

#include "core/lists.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/register.h"
#include "shell/register.h"
#include "shell/window/GridList.h"
#include "shell/window/PopupHelp.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptClick;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

class ShowDeviceSetup : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        RegisterDeviceFramework();
        ResetControlPanelRegistry();
        LoadPreferencesFile(20);
        RegisterControlPanel(1028, 5, "Midi Time Code Reader#Midi#MTC#Reads time code# #reader", nullptr);
        RegisterControlPanel(260, 20, "Midi show Control#Midi#MSC", nullptr);
        RegisterControlPanel(1045, 1, "Midi Time Code Writer#Midi#MTC", nullptr);
        LoadControlPanelEnablePrefs();
    }
    void TearDown() override {
        ResetControlPanelRegistry();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    static Point ItemPoint(short item, short dx = 5, short dy = 5) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(kShowDeviceSetupDialog);
        const Rect r = t->items[static_cast<size_t>(item - 1)].rect;
        return Point{static_cast<short>(t->bounds.top + r.top + dy), static_cast<short>(t->bounds.left + r.left + dx)};
    }
    // The On/Off cell of list row `row` (from 1).
    static Point OnOffCell(short row) {
        const GRID_VIEW* v = GetPreferencesView();
        const short line = v->lineHeight > 0 ? v->lineHeight : 17;
        return ItemPoint(4, 8, static_cast<short>(v->titleHeight + line * (row - 1) + line / 2));
    }
    static std::vector<std::string> Titles() {
        std::vector<std::string> out;
        for (LISTNODE* n = GetFirstNode(GetEditableControlPanelsList()); n; n = GetNextNode(n))
            out.push_back(static_cast<CONTROL_PANEL_NODE*>(n->element())->title);
        return out;
    }
};

}  // namespace

TEST_F(ShowDeviceSetup, ResultCodesOfTheButtonsAndKeys) {
    struct Case {
        const char* name;
        short item;   // 0: the Escape key
        short result;
    } cases[] = {{"cancel without a click", 3, 0}, {"escape", 0, 0}, {"ok", 1, 1}, {"apply now", 8, 2}};
    for (const Case& c : cases) {
        if (c.item == 0) ScriptKey(ScriptNowMs() + 200, 27);
        else ScriptClick(ScriptNowMs() + 200, ItemPoint(c.item));
        EXPECT_EQ(ControlPanelsEnable(), c.result) << c.name;
    }
}

TEST_F(ShowDeviceSetup, OnOffClickTogglesAOneUnitKindAndCancelKeepsTheClickResult) {
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Midi Time Code Reader", "Midi Time Code Writer", "Midi show Control"}));
    ASSERT_EQ(GetNumberControlPanelDevices(1045), 0);
    ScriptKey(ScriptNowMs() + 200, 27);
    ControlPanelsEnable();  // lays the list out
    ScriptClick(ScriptNowMs() + 200, OnOffCell(2));  // the writer: one unit
    ScriptClick(ScriptNowMs() + 600, ItemPoint(3));  // Cancel
    EXPECT_EQ(ControlPanelsEnable(), 1) << "a click happened";
    EXPECT_EQ(GetNumberControlPanelDevices(1045), 1) << "the table changes at once";
    ScriptClick(ScriptNowMs() + 200, OnOffCell(2));
    ScriptClick(ScriptNowMs() + 600, ItemPoint(1));
    EXPECT_EQ(ControlPanelsEnable(), 1);
    EXPECT_EQ(GetNumberControlPanelDevices(1045), 0);
}

// The help of a list cell under the pointer: what the On/Off column does, else the kind's own
// text; a kind without one shows none.
TEST_F(ShowDeviceSetup, CellHelpSaysWhatTheCellIsFor) {
    GRID_VIEW* v = GetPreferencesView();
    ASSERT_NE(v->columns, nullptr);
    auto node = [](const char* title) -> void* {
        for (LISTNODE* n = GetFirstNode(GetEditableControlPanelsList()); n; n = GetNextNode(n))
            if (std::string(static_cast<CONTROL_PANEL_NODE*>(n->element())->title) == title) return n->element();
        return nullptr;
    };
    struct Case {
        const char* kind;
        short column;  // index in the view
        const char* help;
    } cases[] = {
        {"Midi Time Code Reader", 0, "Turns control panel on and off"},
        {"Midi Time Code Reader", 1, "Reads time code"},  // its fifth field is blank: the help text
        {"Midi show Control", 3, ""},
    };
    Rect cell = platform::MakeRect(10, 40, 100, 57);
    for (const Case& c : cases) {
        GRID_ITEM item;
        item.element = node(c.kind);
        ASSERT_NE(item.element, nullptr) << c.kind;
        item.column = &v->columns[c.column];
        ASSERT_NE(item.column->mouseMoved, nullptr);
        item.column->mouseMoved(&item, &cell);
        EXPECT_EQ(PopupHelpText(), c.help) << c.kind << " column " << c.column;
    }
    HidePopupHelp();
}


// A cell's text stops at its column's edge: a kind's long name drawn into a narrow Name cell of
// the preferences' list leaves the next column (right of the cell) untouched.
TEST_F(ShowDeviceSetup, CellTextsStayInsideTheirColumn) {
    RegisterControlPanel(5139, 1, "Midi Out Notes/Controllers with a long name#Midi#Out", nullptr);
    LoadControlPanelEnablePrefs();
    GRID_VIEW* v = GetPreferencesView();
    void* element = nullptr;
    for (LISTNODE* n = GetFirstNode(GetEditableControlPanelsList()); n; n = GetNextNode(n))
        if (std::string(static_cast<CONTROL_PANEL_NODE*>(n->element())->title).rfind("Midi Out", 0) == 0) element = n->element();
    ASSERT_NE(element, nullptr);
    platform::Port port(300, 40);
    port.FillRect(port.Bounds(), 0xE0E0E0);
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    GRID_ITEM item;
    item.element = element;
    item.column = &v->columns[1];
    item.cellRect = platform::MakeRect(40, 10, 140, 27);  // the list widens it by 10 and 12: text from 50 to 128
    v->columns[1].cell(&item, 3, nullptr);
    int inside = 0, beyond = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint32_t c = port.PixelAt(x, y);
            if (((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 150) (x < 140 ? inside : beyond)++;
        }
    EXPECT_GT(inside, 20) << "the name is drawn";
    EXPECT_EQ(beyond, 0) << "nothing of it past the cell";
}
