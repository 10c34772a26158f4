// The "Edit Pixel Units" window in the offscreen window toolkit: the unit list as a grid whose
// cells edit their field, and the window's OK, Cancel, import, export and reset buttons, driven by
// scripted clicks and keys as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pixelmap/pixel_line_device.h"
#include "pixelmap/unit_editing.h"
#include "pixelmap/unit_window.h"
#include "pixelmap_world.h"
#include "shell/filedialogs.h"
#include "shell/menus.h"
#include "shell/window/GridList.h"
#include "support/toolkit_fixture.h"

namespace orv {
namespace {

using platform::ScriptClick;
using platform::ScriptKey;
using platform::ScriptNowMs;

// What the user does once the window is open, scripted against its laid-out grid.
std::function<void(WINDOWDEF*, GRID_VIEW*)> gUser;
void Opened(WINDOWDEF* wd, GRID_VIEW* view) {
    if (gUser) gUser(wd, view);
}

// The global point in the middle of the cell of `column` (10 .. 16) in list row `row` (from 1).
Point CellPoint(WINDOWDEF* wd, GRID_VIEW* v, int row, short column) {
    GRID_COLUMN* c = ULMSearchForColumnID(v, column);
    const short h = static_cast<short>((c->left + c->right) / 2 - v->hOffset);
    const short y = static_cast<short>(v->rowsRect.top + (row - 1) * v->lineHeight + v->lineHeight / 2);
    return wd->dialog->ToGlobal(Point{y, h});
}
Point ItemPoint(WINDOWDEF* wd, short item) {
    Rect r = wd->dialog->Item(item)->rect;
    return wd->dialog->ToGlobal(Point{static_cast<short>(r.top + 5), static_cast<short>(r.left + 5)});
}
void Type(double& at, const std::string& text) {
    for (char ch : text) ScriptKey(at += 40, static_cast<uint8_t>(ch));
}

std::string gFile;
bool AnswerWithFile(FileDialogKind, std::string* path) {
    *path = gFile;
    return true;
}

class UnitWindow : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        orvtest::StartPixelMapWorld(dir.path() / "app");
        SetEditPixelUnitsOpenedHook(&Opened);
        gFile = (dir.path() / "units.txt").string();
    }
    void TearDown() override {
        SetEditPixelUnitsOpenedHook(nullptr);
        SetFileDialogScript(nullptr);
        gUser = nullptr;
        orvtest::ClearPixelMapWorld();
        orvtest::ToolkitTest::TearDown();
    }
};

TEST_F(UnitWindow, CellEditsReachTheUnitsOnlyWhenConfirmed) {
    struct Case {
        const char* name;
        std::function<void(WINDOWDEF*, GRID_VIEW*, double&)> edit;
        short close;  // the button that ends the window
        int16_t channel, x;
        const char* unitName;
    };
    // Slot 0 starts at channel index 4 (shown 5), x 5, no name.
    const Case cases[] = {
        {"channel shown 42 is stored as 41",
         [](WINDOWDEF* wd, GRID_VIEW* v, double& at) {
             ScriptClick(at += 50, CellPoint(wd, v, 1, 13));
             ScriptKey(at += 200, 8);  // the editor's text is selected: typing replaces it
             Type(at, "42");
             ScriptKey(at += 50, 13);
         },
         kEditUnitsOK, 41, 5, ""},
        {"cancel keeps the units",
         [](WINDOWDEF* wd, GRID_VIEW* v, double& at) {
             ScriptClick(at += 50, CellPoint(wd, v, 1, 13));
             ScriptKey(at += 200, 8);
             Type(at, "42");
             ScriptKey(at += 50, 13);
         },
         kEditUnitsCancel, 4, 5, ""},
        {"an x beyond the canvas is refused",
         [](WINDOWDEF* wd, GRID_VIEW* v, double& at) {
             ScriptClick(at += 50, CellPoint(wd, v, 1, 14));
             ScriptKey(at += 200, 8);
             Type(at, "5000");
             ScriptKey(at += 50, 13);   // refused: the editor stays
             ScriptKey(at += 100, 27);  // and is cancelled
         },
         kEditUnitsOK, 4, 5, ""},
        {"x and the name",
         [](WINDOWDEF* wd, GRID_VIEW* v, double& at) {
             ScriptClick(at += 50, CellPoint(wd, v, 1, 14));
             ScriptKey(at += 200, 8);
             Type(at, "1919");
             ScriptKey(at += 50, 13);
             ScriptClick(at += 200, CellPoint(wd, v, 1, 11));
             Type(at += 200, "Stage left rail");
             ScriptKey(at += 50, 13);
         },
         kEditUnitsOK, 4, 1919, "Stage left rail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::PlaceUnit(0, 256, 5, 5, 0, 1, 4);
        gUser = [&c](WINDOWDEF* wd, GRID_VIEW* v) {
            EXPECT_EQ(v->rowCount, kPixelUnitSlots) << "one row per unit slot";
            double at = ScriptNowMs();
            c.edit(wd, v, at);
            ScriptClick(at + 300, ItemPoint(wd, c.close));
        };
        EXPECT_EQ(DoEditPixelUnits(), c.close == kEditUnitsOK);
        const ONE_EDIT_PIXELUNIT& u = TheDarerIzuza.units[0];
        EXPECT_EQ(u.startChannel, c.channel);
        EXPECT_EQ(u.xStart, c.x);
        EXPECT_STREQ(u.name, c.unitName);
        EXPECT_EQ(u.kind, 256);
        EXPECT_EQ(GetEditPixelUnitsWindowDef()->dialog, nullptr) << "the window is gone";
    }
}

TEST_F(UnitWindow, ExportResetAndImportWorkOnTheListOnly) {
    orvtest::PlaceUnit(0, 256, 5, 6, 0, 3, 9);
    std::strcpy(TheDarerIzuza.units[0].name, "rail");
    orvtest::PlaceUnit(1, 256, 20, 21, 0, 4, 10);
    SetFileDialogScript(&AnswerWithFile);

    // Export, reset the list, then cancel: the file holds the units, the live units are kept.
    gUser = [](WINDOWDEF* wd, GRID_VIEW*) {
        const double at = ScriptNowMs();
        ScriptClick(at + 50, ItemPoint(wd, kEditUnitsExport));
        ScriptClick(at + 300, ItemPoint(wd, kEditUnitsReset));
        ScriptClick(at + 600, ItemPoint(wd, kEditUnitsCancel));
    };
    EXPECT_FALSE(DoEditPixelUnits());
    const std::string exported = orvtest::ReadFile(gFile);
    EXPECT_NE(exported.find("rail"), std::string::npos) << "[" << exported.substr(0, 400) << "]";
    EXPECT_EQ(TheDarerIzuza.units[0].xStart, 5);
    EXPECT_EQ(TheDarerIzuza.units[1].startUniverse, 4);

    // Reset and confirm: every unit is emptied.
    gUser = [](WINDOWDEF* wd, GRID_VIEW*) {
        const double at = ScriptNowMs();
        ScriptClick(at + 50, ItemPoint(wd, kEditUnitsReset));
        ScriptClick(at + 300, ItemPoint(wd, kEditUnitsOK));
    };
    EXPECT_TRUE(DoEditPixelUnits());
    EXPECT_EQ(TheDarerIzuza.units[0].kind, 0);
    EXPECT_EQ(TheDarerIzuza.units[1].xStart, 0);
    EXPECT_EQ(TheDarerIzuza.units[1].unitID, 2);

    // Import the exported file and confirm: the units come back.
    gUser = [](WINDOWDEF* wd, GRID_VIEW*) {
        const double at = ScriptNowMs();
        ScriptClick(at + 50, ItemPoint(wd, kEditUnitsImport));
        ScriptClick(at + 300, ItemPoint(wd, kEditUnitsOK));
    };
    EXPECT_TRUE(DoEditPixelUnits());
    EXPECT_EQ(TheDarerIzuza.units[0].kind, 256);
    EXPECT_STREQ(TheDarerIzuza.units[0].name, "rail");
    EXPECT_EQ(TheDarerIzuza.units[0].yStart, 6);
    EXPECT_EQ(TheDarerIzuza.units[1].xStart, 20);
    EXPECT_EQ(TheDarerIzuza.units[1].startChannel, 10);
}

TEST_F(UnitWindow, TheMenuItemOpensIt) {
    int opened = 0;
    gUser = [&opened](WINDOWDEF*, GRID_VIEW*) {
        ++opened;
        ScriptKey(ScriptNowMs() + 50, 27);  // Escape cancels
    };
    const long command = MenuItemCommand(kDotmuraMenuID, 1);
    EXPECT_EQ(command, 3000) << "the pixel-mapping menu is in the bar";
    DoHandleMainApplicationMenu(kDotmuraMenuID * 65536L + 1);
    EXPECT_EQ(opened, 1) << "Edit Fixtures ... opens the editor";
}

}  // namespace
}  // namespace orv
