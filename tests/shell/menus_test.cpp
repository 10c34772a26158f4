// Menus of the toolkit: items with refcons and marks, pop-ups at a point, the pull-down value
// editor driven by its callback, simple menus from resources, and the pop-up menu panes. The
// person is the scripted timeline: a press at the field, a move to an item, a release.
#include <cstring>
#include <string>
#include <vector>

#include "core/seam.h"
#include "shell/menus.h"
#include "shell/register.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/Menus.h"
#include "shell/window/PopUpPanes.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

const char* kMenuResources = R"(
menu 300 "Speeds"
    item "Slow"
    item "Medium"
    item "Fast"
end
menu 301 "Modes"
    item "Plain"
    item "More" submenu=302
end
menu 302 "More modes"
    item "Deep"
    item "Deeper"
end
dialog 1400 "Pop-ups" 100 100 400 300 document
    user 10 10 200 30
    user 10 40 200 57
    user 10 70 200 88
end
)";

constexpr int kItemHeight = 18;

// The pull-down callback's world: what the test wants it to answer and what it was told.
struct PullDownScript {
    short count = 3;
    bool refuse = false;
    short skipIndex = -1;
    short current = 0;
    uint16_t startFlags = 0;
    std::vector<std::string> texts;  // item texts by index (default "Item N")
    const char* title = nullptr;
    bool withRefCons = false;
    // Told.
    std::vector<short> messages;
    platform::Menu shown;  // the menu as message 2 saw it
    int32_t result = 0, chosenRefCon = 0;
};
PullDownScript* gScript = nullptr;

short PullDownCallback(short message, PULLDOWNMENU* b) {
    PullDownScript& s = *gScript;
    s.messages.push_back(message);
    switch (message) {
        case 0:
            if (s.refuse) return 0;
            b->count = s.count;
            b->flags |= s.startFlags;
            return 1;
        case 4:
            if (!s.title) return 0;
            std::strcpy(b->text, s.title);
            return 1;
        case 1: {
            if (b->index == s.skipIndex) return 0;
            std::string t = b->index < static_cast<short>(s.texts.size()) ? s.texts[b->index]
                                                                          : "Item " + std::to_string(b->index);
            std::strncpy(b->text, t.c_str(), kPullDownTextSize - 1);
            if (s.withRefCons) {
                b->itemRefCon = 1000 + b->index;
                b->itemMark = b->index == 1;
            }
            return 1;
        }
        case 2:
            if (platform::Menu* m = platform::ListedMenu(kTemporaryPullDownMenuID)) s.shown = *m;
            return s.current;
        case 3:
            s.result = b->result;
            s.chosenRefCon = b->chosenRefCon;
            return 0;
        default:
            return 0;
    }
}

class MenusTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kMenuResources, "menus test");
        RegisterShell();
        gScript = &script;
    }
    void TearDown() override {
        gScript = nullptr;
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Scripts a press at `at`, moves along `path` (60 ms apart) and a release at its last point,
    // then lets the scripted clock run until the button is down.
    static void PressMoveRelease(Point at, const std::vector<Point>& path) {
        double t = platform::ScriptNowMs() + 5;
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kMove;
        s.atMs = t;
        s.where = at;
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kDown;
        s.atMs = t + 5;
        platform::ScriptInput(s);
        for (Point p : path) {
            t += 60;
            s.kind = platform::ScriptStep::kMove;
            s.atMs = t;
            s.where = p;
            platform::ScriptInput(s);
        }
        s.kind = platform::ScriptStep::kUp;
        s.atMs = t + 40;
        platform::ScriptInput(s);
        while (!platform::MouseButtonIsDown()) {
        }
    }
    // The field of the pull-down tests, in global coordinates (the scratch port has no window).
    Rect field = platform::MakeRect(50, 100, 150, 116);
    // The middle of item `item` of a menu whose top is at `top`, over the field.
    Point ItemPoint(int top, int item) const {
        return Point{static_cast<short>(top + (item - 1) * kItemHeight + kItemHeight / 2),
                     static_cast<short>(field.left + 20)};
    }
    short RunPullDown(Point releaseAt) {
        PressMoveRelease(Point{static_cast<short>(field.top + 4), static_cast<short>(field.left + 10)}, {releaseAt});
        return script.withRefCons ? FixedPullDownMenuUsingRefCon(nullptr, &field, PullDownCallback)
                                  : FixedPullDownMenu(nullptr, nullptr, &field, PullDownCallback);
    }
    static std::vector<std::string> Texts(const platform::Menu& m) {
        std::vector<std::string> out;
        for (const auto& it : m.items) out.push_back(it.text);
        return out;
    }
    PullDownScript script;
};

TEST_F(MenusTest, PullDownBuildsItemsByIndexAndReportsTheChoice) {
    // count 3 gives the items of indexes 0 to 3; the menu opens over the field, at its top-left corner.
    EXPECT_EQ(RunPullDown(ItemPoint(field.top, 2)), 1);
    EXPECT_EQ(Texts(script.shown), (std::vector<std::string>{"Item 0", "Item 1", "Item 2", "Item 3"}));
    EXPECT_EQ(platform::LastPopUpBounds().top, field.top);
    EXPECT_EQ(platform::LastPopUpBounds().left, field.left);
    EXPECT_EQ(script.result, kTemporaryPullDownMenuID * 65536 + 2);
    EXPECT_EQ(script.messages, (std::vector<short>{0, 4, 1, 5, 1, 5, 1, 5, 1, 5, 2, 3}));
    // The temporary menu is gone from the list once the call returns.
    EXPECT_EQ(platform::ListedMenu(kTemporaryPullDownMenuID), nullptr);
    // With no item marked, no item shows a check mark.
    for (const auto& it : platform::LastPopUpMenu().items) EXPECT_EQ(it.mark, 0);
}

TEST_F(MenusTest, SkippedIndexesNumberOnlyTheAddedItems) {
    script.skipIndex = 2;
    EXPECT_EQ(RunPullDown(ItemPoint(field.top, 3)), 1);
    EXPECT_EQ(Texts(script.shown), (std::vector<std::string>{"Item 0", "Item 1", "Item 3"}));
    EXPECT_EQ(script.result & 0xFFFF, 3);
}

TEST_F(MenusTest, MetacharactersAreBlankedUnlessKept) {
    script.count = 0;
    script.texts = {"a(b/c;d"};
    RunPullDown(ItemPoint(field.top, 1));
    EXPECT_EQ(Texts(script.shown), (std::vector<std::string>{"a b c d"}));
    // Kept, they act as the menu's own: "(" disables and ";" ends the item.
    script = PullDownScript{};
    script.count = 0;
    script.texts = {"(Off;rest"};
    script.startFlags = kPDKeepMetaCharacters;
    EXPECT_EQ(RunPullDown(ItemPoint(field.top, 1)), 0);
    ASSERT_EQ(script.shown.items.size(), 1u);
    EXPECT_EQ(script.shown.items[0].text, "Off");
    EXPECT_FALSE(script.shown.items[0].enabled);
}

TEST_F(MenusTest, CurrentItemIsMarkedAndPlacedUnderThePointer) {
    script.current = 2;
    // Item 2 lies at the field's top, so item 1 is one row above it.
    EXPECT_EQ(RunPullDown(ItemPoint(field.top - kItemHeight, 1)), 1);
    EXPECT_EQ(platform::LastPopUpBounds().top, field.top - kItemHeight);
    const platform::Menu& shown = platform::LastPopUpMenu();
    ASSERT_EQ(shown.items.size(), 4u);
    EXPECT_EQ(shown.items[1].mark, kMenuCheckMark);
    EXPECT_EQ(shown.items[0].mark, 0);
    EXPECT_EQ(script.result & 0xFFFF, 1);
}

TEST_F(MenusTest, RefusedDismissedAndAbandonedPullDownsApplyNothing) {
    script.refuse = true;
    EXPECT_EQ(RunPullDown(ItemPoint(field.top, 1)), 0);
    EXPECT_EQ(script.messages, (std::vector<short>{0}));
    EXPECT_FALSE(platform::MouseButtonIsDown());

    // Released away from the menu: no message 3.
    script = PullDownScript{};
    EXPECT_EQ(RunPullDown(Point{600, 700}), 0);
    EXPECT_EQ(script.messages.back(), 2);
    EXPECT_EQ(platform::ListedMenu(kTemporaryPullDownMenuID), nullptr);

    // The button already up while the items are built: the menu is abandoned after the first item.
    script = PullDownScript{};
    EXPECT_EQ(FixedPullDownMenu(nullptr, nullptr, &field, PullDownCallback), 0);
    EXPECT_EQ(script.messages, (std::vector<short>{0, 4, 1, 5}));
}

TEST_F(MenusTest, RefConVariantCarriesRefConsAndMarks) {
    script.withRefCons = true;
    script.title = "Pick (one)";
    // The title is the first item: index 2 is item 4.
    EXPECT_EQ(RunPullDown(ItemPoint(field.top, 4)), 1);
    ASSERT_EQ(script.shown.items.size(), 5u);
    EXPECT_EQ(script.shown.items[0].text, "Pick  one)");  // ")" is no metacharacter
    EXPECT_EQ(script.shown.items[0].refCon, 0);
    EXPECT_EQ(script.shown.items[2].mark, kMenuCheckMark);
    EXPECT_EQ(script.shown.items[3].mark, 0);
    EXPECT_EQ(script.chosenRefCon, 1002);
}

TEST_F(MenusTest, LongAndManyItemsAreBounded) {
    // 2,000 items of 300-byte texts: every item is taken, each cut to 255 bytes.
    script.count = 1999;
    script.texts.assign(2000, std::string(300, 'x'));
    EXPECT_EQ(RunPullDown(Point{700, 1000}), 0);
    ASSERT_EQ(script.shown.items.size(), 2000u);
    EXPECT_EQ(script.shown.items[0].text.size(), 255u);
}

TEST_F(MenusTest, Appenders) {
    platform::Menu* m = platform::NewMenu(400, "");
    AppendCMenuWithRefCon(0, m, "", 7, 1);
    AppendCMenuWithRefCon(0, m, nullptr, 8, 0);  // nothing
    AppendCMenuWithRefCon(kAppendLiteral | kAppendDisabled, m, "(a/b", 9, -1);
    const unsigned char pascal[] = {4, 'C', 'u', 'e', '!'};
    AppendMenuWithRefCon(m, pascal, 10, 0);
    AppendAfterItemCMenuWithRefCon(m, 1, "Between", 11, 1);
    AppendMenuSeparatorOrHTMLWithRefCon(0, m, nullptr);
    ASSERT_EQ(m->items.size(), 5u);
    EXPECT_EQ(m->items[0].text, " ");
    EXPECT_EQ(m->items[0].mark, kMenuCheckMark);
    EXPECT_EQ(m->items[1].text, "Between");
    EXPECT_EQ(GetMenuItemRefConOf(m, 2), 11);
    EXPECT_EQ(m->items[2].text, "(a/b");
    EXPECT_FALSE(m->items[2].enabled);
    EXPECT_EQ(GetMenuItemRefConOf(m, 3), 9);
    EXPECT_EQ(m->items[3].text, "Cue!");  // a metacharacter at the very end has nothing to act on
    EXPECT_EQ(m->items[4].text, "-");
    EXPECT_EQ(GetMenuItemRefConOf(m, 9), 0);
    platform::DisposeMenu(m);
    EXPECT_FALSE(platform::MenuAlive(m));
}

TEST_F(MenusTest, SimpleMenusStoreTheChosenIndex) {
    short value = -1;
    // Value -1 marks nothing, so the menu's top is at the field's top-left corner.
    PressMoveRelease(Point{110, 60}, {ItemPoint(field.top, 1)});
    EXPECT_EQ(EditSimpleMenu(300, &value, &field), 1);
    EXPECT_EQ(value, 0);
    for (const auto& it : platform::LastPopUpMenu().items) EXPECT_EQ(it.mark, 0);
    EXPECT_EQ(platform::ListedMenu(300), nullptr);

    // Value 2 (the third item) marks it and puts it under the pointer.
    value = 2;
    PressMoveRelease(Point{110, 60}, {Point{600, 700}});
    EXPECT_EQ(EditSimpleMenu(300, &value, &field), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(platform::LastPopUpMenu().items[2].mark, kMenuCheckMark);
    EXPECT_EQ(platform::LastPopUpBounds().top, field.top - 2 * kItemHeight);

    EXPECT_EQ(EditSimpleMenu(999, &value, &field), 0);  // no such menu
}

TEST_F(MenusTest, ChoiceInASubmenuReportsTheSubmenu) {
    MenuHandle modes = LoadListedMenu(301);
    ASSERT_NE(modes, nullptr);
    ASSERT_NE(platform::ListedMenu(302), nullptr);
    const Point at{200, 200};
    // A first, dismissed pop-up tells where the menu lies.
    PressMoveRelease(at, {Point{700, 900}});
    EXPECT_EQ(PopUpWithFont(modes, at.v, at.h, 0, 0, 9), 0);
    const Rect first = platform::LastPopUpBounds();

    // Over "More", then into the submenu that opens beside it at that item's top, then its item 2.
    const short over = static_cast<short>(first.top + kItemHeight + 9);
    PressMoveRelease(at, {Point{over, static_cast<short>(first.left + 20)},
                          Point{over, static_cast<short>(first.right + 20)},
                          Point{static_cast<short>(over + kItemHeight), static_cast<short>(first.right + 20)}});
    EXPECT_EQ(PopUpWithFont(modes, at.v, at.h, 0, 0, 9), 302 * 65536 + 2);
    EXPECT_EQ(lastMenuItemSelected, 302 * 65536 + 2);

    // Released on the item that opens the submenu: no choice.
    PressMoveRelease(at, {Point{over, static_cast<short>(first.left + 20)}});
    EXPECT_EQ(PopUpWithFont(modes, at.v, at.h, 0, 0, 9), 0);
    EXPECT_EQ(PopUpWithFont(nullptr, at.v, at.h, 0, 0, 9), 0);
}


// Pop-up panes in window 1400: a 20-px field, a 17-px field and an 18-px field.
struct PopUpTold {
    short message;
    long result;
    short code;
};
std::vector<PopUpTold> gPopUpTold;
short gPrepareAnswer = 0;
short PopUpCallback(short message, const UPUMessage& m) {
    gPopUpTold.push_back({message, m.result, m.code});
    return message == 4 ? gPrepareAnswer : 0;
}

class PopUpPaneTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        gPopUpTold.clear();
        gPrepareAnswer = 0;
        for (USERPOPUP_DEF* d : {&a, &b, &c}) {
            d->menuID = 300;
            d->callback = PopUpCallback;
        }
        a.code = 31;
        b.code = 32;
        c.code = 33;
    }
    void TearDown() override {
        if (wd.dialog && platform::WindowAlive(wd.dialog)) WDDisposeWindow(&wd);
        MenusTest::TearDown();
    }
    void Open() {
        wd.dialogID = 1400;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 3;
        wd.panes = panes;
        ASSERT_NE(WDOpenWindow(&wd), -1);
        ASSERT_NE(wd.dialog, nullptr);
        WDDrawContents(wd.dialog);
    }
    uint32_t Pixel(int h, int v) { return wd.dialog->GetPort().PixelAt(h, v); }
    // Clicks pane `item` and releases at a global point while its menu is up.
    void ClickPane(short item, Point releaseAt) {
        Rect r;
        WDGetDialogItemRect(wd.dialog, item, &r);
        PressMoveRelease(G(wd.dialog, r.left + 20, r.top + 5), {releaseAt});
        EventRecord e;
        e.what = mouseDown;
        e.where = G(wd.dialog, r.left + 20, r.top + 5);
        UPUMouseClick(&panes[item - 1], wd.dialog, &e);
    }
    USERPOPUP_DEF a, b, c;
    WDLISTITEM panes[3] = {{1, 10, 0, &a}, {2, 10, 0, &b}, {3, 10, 0, &c}};
    WINDOWDEF wd;
};

TEST_F(PopUpPaneTest, ArrowIconFollowsTheFieldHeight) {
    Open();
    ASSERT_NE(a.menu, nullptr);
    const uint32_t ink = 0x303030;
    // 17 px high: the small arrow at (top + 3, right - 15); its first row is one pixel lower.
    EXPECT_EQ(Pixel(b.rect.right - 10, b.rect.top + 4), ink);
    // 18 px high: the full arrow at (top + 5, right - 15); its bar is row 8.
    EXPECT_EQ(Pixel(c.rect.right - 10, c.rect.top + 13), ink);
    EXPECT_NE(Pixel(c.rect.right - 10, c.rect.top + 4), ink);
    // The sunken field: dark top line, filled inside, rounded frame.
    EXPECT_EQ(Pixel(c.rect.left + 40, c.rect.top + 1), ColourCodeToRGB(0));
    EXPECT_EQ(Pixel(c.rect.left + 40, c.rect.top + 8), ColourCodeToRGB(24));
}

TEST_F(PopUpPaneTest, HangingMenuBeginsBelowTheFieldWithTheCurrentItemMarked) {
    a.flags = kUPUHangBelow;
    a.current = 3;
    Open();
    const Point corner = G(wd.dialog, a.rect.left, a.rect.bottom);
    ClickPane(1, Point{static_cast<short>(corner.v + kItemHeight + 9), static_cast<short>(corner.h + 20)});
    EXPECT_EQ(platform::LastPopUpBounds().top, corner.v);
    EXPECT_EQ(platform::LastPopUpBounds().left, corner.h);
    EXPECT_EQ(platform::LastPopUpMenu().items[2].mark, kMenuCheckMark);
    // The mark is the pop-up's only: the pane's menu keeps none.
    EXPECT_EQ(a.menu->items[2].mark, 0);
    EXPECT_EQ(a.current, 2);
    ASSERT_EQ(gPopUpTold.size(), 1u);
    EXPECT_EQ(gPopUpTold[0].message, 1);
    EXPECT_EQ(gPopUpTold[0].result, 300L * 65536 + 2);
    EXPECT_EQ(gPopUpTold[0].code, 31);
}

TEST_F(PopUpPaneTest, PreparedCurrentStaysWhenNothingIsChosen) {
    a.flags = kUPUPrepareMenu;
    a.current = 2;
    gPrepareAnswer = 5;
    Open();
    ClickPane(1, Point{700, 900});
    EXPECT_EQ(platform::LastPopUpMenu().items[1].mark, kMenuCheckMark);
    EXPECT_EQ(a.current, 5);
    ASSERT_EQ(gPopUpTold.size(), 1u);
    EXPECT_EQ(gPopUpTold[0].message, 4);
}

TEST_F(PopUpPaneTest, ClickMessageAndMissingMenu) {
    a.flags = kUPUClickMessage;
    b.menuID = 999;  // no such menu: clicks are ignored
    Open();
    ClickPane(1, Point{700, 900});
    ASSERT_EQ(gPopUpTold.size(), 1u);
    EXPECT_EQ(gPopUpTold[0].message, 6);
    gPopUpTold.clear();
    EXPECT_EQ(b.menu, nullptr);
    ClickPane(2, Point{700, 900});
    EXPECT_TRUE(gPopUpTold.empty());
}

}  // namespace

namespace {

// The about box: its information (the grey box with the name, build and version lines) is part
// of the dialog's drawing, so every update of the dialog shows it; before, it was drawn once ahead
// of the modal loop and the loop's first update left a blank box.
class AboutBox : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
    }
    void TearDown() override {
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
};

TEST_F(AboutBox, ItsInformationIsDrawnWithTheDialog) {
    DialogPtr d = OpenAboutDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->Item(4), nullptr);
    const Rect r = d->Item(4)->rect;
    d->GetPort().FillRect(r, 0xFFFFFF);  // what an erase before the update leaves
    platform::DrawDialogItems(d);
    int grey = 0, white = 0;
    for (short v = r.top; v < r.bottom; ++v)
        for (short h = r.left; h < r.right; ++h) {
            const uint32_t c = d->GetPort().PixelAt(h, v) & 0xFFFFFF;
            grey += c == 0x646464;
            white += (c >> 16 & 0xFF) > 190 && (c >> 8 & 0xFF) > 190 && (c & 0xFF) > 190;
        }
    EXPECT_GT(grey, r.Width() * r.Height() / 2) << "the grey ground of the information";
    EXPECT_GT(white, 30) << "its lines of text";
    platform::DisposeToolboxWindow(d);
}

}  // namespace
