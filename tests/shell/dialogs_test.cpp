// Alerts, modal filters, dialog keys, typed-text rules and the movable-modal loop.
#include "core/logs.h"
#include "shell/keyboard.h"
#include "shell/window/Alerts.h"
#include "support/toolkit_fixture.h"
#include "support/startup_log.h"

using namespace orv;
using platform::ScriptClick;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

// The tests queue keys and clicks on the script clock before they call the alert or loop that
// blocks, so the input is already waiting when that call starts to read events. Queued afterwards,
// it would come too late to end the wait.
class DialogsTest : public orvtest::ToolkitTest {
protected:
    static bool StartupLogHas(const std::string& text) { return !orvtest::StartupLogLinesWith(text.c_str()).empty(); }
    // The global point of an item of the front dialog of template `id`.
    static Point ItemPoint(short id, short item) {
        // The rectangle comes from the template and not from a live window, since the click is
        // scripted before the alert has opened. The template must exist, as the result is used
        // unchecked.
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        Rect r = t->items[item - 1].rect;
        // Item rectangles are relative to the dialog, so its top and left are added, and 5 more
        // pixels put the point inside the item. Point takes the vertical coordinate first.
        return Point{static_cast<short>(t->bounds.top + r.top + 5), static_cast<short>(t->bounds.left + r.left + 5)};
    }
};

TEST_F(DialogsTest, ConfirmationKeysAndButtons) {
    struct Case {
        const char* name;
        // A function and not a fixed time, because each case reads the clock only when its turn
        // comes, after earlier alerts have moved it on.
        std::function<void()> script;
        short expect;
    } cases[] = {
        {"escape", [] { ScriptKey(ScriptNowMs() + 50, 27); }, 0},
        {"command-period", [] { ScriptKey(ScriptNowMs() + 50, '.', cmdKey); }, 0},
        {"return", [] { ScriptKey(ScriptNowMs() + 50, 13); }, 0},
        {"enter", [] { ScriptKey(ScriptNowMs() + 50, 3); }, 0},
        {"click cancel", [] { ScriptClick(ScriptNowMs() + 50, ItemPoint(194, 1)); }, 0},
        {"click delete", [] { ScriptClick(ScriptNowMs() + 50, ItemPoint(194, 2)); }, 1},
        {"swallowed keys, then delete", [] {
             // The '$' arrives 50 ms before the click, so a result of 1 shows that the alert
             // stayed open through the key.
             ScriptKey(ScriptNowMs() + 50, '$');
             ScriptClick(ScriptNowMs() + 100, ItemPoint(194, 2));
         }, 1},
    };
    for (const auto& c : cases) {
        c.script();
        EXPECT_EQ(VaAlertCancelDelete(0, "Delete %d cues?", 3), c.expect) << c.name;
        // Each alert must have removed its window, whichever way it ended.
        EXPECT_TRUE(platform::WindowsFrontToBack().empty()) << c.name;
    }
    EXPECT_TRUE(StartupLogHas("Delete 3 cues?"));
}

TEST_F(DialogsTest, InformationAlertWaitsForOkOrClosesItselfAfterFiveSeconds) {
    ScriptKey(ScriptNowMs() + 3000, 'x');  // other keys do not end it
    ScriptKey(ScriptNowMs() + 4000, 13);
    double start = ScriptNowMs();
    VaAlert(0, "%s", "Hello");
    // The 'x' is due at 3000 ms and Return at 4000, so an elapsed time near 4000 proves that only
    // Return ended the alert.
    EXPECT_NEAR(ScriptNowMs() - start, 4000, 50);
    // Input still to come (a key a minute on): someone could answer, so the alert waits.
    ScriptKey(ScriptNowMs() + 60000, 'x');
    start = ScriptNowMs();
    // With 1 as first argument the alert ends by itself after about five seconds; the first call,
    // with 0, waited for its key.
    VaAlert(1, "Self-closing %d", 5);
    EXPECT_GT(ScriptNowMs() - start, 5000);
    EXPECT_LT(ScriptNowMs() - start, 5200);
    ScriptClick(ScriptNowMs() + 100, ItemPoint(140, 1));
    start = ScriptNowMs();
    VaAlert(1, "Pressed early");
    EXPECT_LT(ScriptNowMs() - start, 500);
}

TEST_F(DialogsTest, MessagesAreCutAt255AndAssertionsFormatted) {
    ScriptKey(ScriptNowMs() + 50, 13);
    std::string longText(300, 'a');
    VaAlert(0, "%s", longText.c_str());
    EXPECT_TRUE(StartupLogHas("ALERT note - " + std::string(255, 'a')));
    // This second check is what proves the cut: an uncut text of 300 would also contain the 255
    // characters looked for above.
    EXPECT_FALSE(StartupLogHas(std::string(256, 'a')));
    ScriptKey(ScriptNowMs() + 50, 13);
    ShowAssertWithStopAlert("src/x/y.cpp", 12);
    EXPECT_TRUE(StartupLogHas("src/x/y.cpp:12: failed assertion\r"));
}

TEST_F(DialogsTest, AMissingDialogGivesTheStopAlert) {
    // The stop alert for the missing dialog waits for an answer, so the key has to be queued
    // before the load is tried.
    ScriptKey(ScriptNowMs() + 50, 13);
    EXPECT_EQ(LOADDIALOG(31555, nullptr, -1), nullptr);
    EXPECT_TRUE(StartupLogHas("Cant Load Dialog 31555 ResError-192"));
    ScriptKey(ScriptNowMs() + 50, 13);
    EXPECT_EQ(NewVaStopAlert(0, "Port %s busy", "A"), 1);
    EXPECT_TRUE(StartupLogHas("Port A busy"));
}

TEST_F(DialogsTest, DialogKeyMap) {
    platform::Window* d = platform::NewDialogFromTemplate(1001, true);
    // Handled and item are separate results: '$', '*' and ',' are handled with item 0, so they are
    // swallowed without pressing a button, while 'a' and command-q are left to the caller.
    struct Case {
        uint8_t ch;
        uint16_t mods;
        bool handled;
        short item;
    } cases[] = {
        {13, 0, true, 1}, {3, 0, true, 1}, {27, 0, true, 2}, {'.', cmdKey, true, 2}, {'q', cmdKey, false, 0},
        {'$', 0, true, 0}, {'*', 0, true, 0}, {',', 0, true, 0}, {'a', 0, false, 0}, {28, 0, false, 0},
    };
    for (const auto& c : cases) {
        EventRecord e;
        e.what = keyDown;
        e.message = c.ch;
        e.modifiers = c.mods;
        // Reset for each key, so that an item left untouched reads as 0 and not as the previous
        // case's button.
        short item = 0;
        EXPECT_EQ(DoDialogKeyPress(d, &e, &item), c.handled) << int(c.ch);
        EXPECT_EQ(item, c.item) << int(c.ch);
    }
    platform::DisposeToolboxWindow(d);
}

TEST_F(DialogsTest, TypedTextRules) {
    NUMTEXTDEF plainNumber;
    plainNumber.rule.kind = kNumberTextRule;
    plainNumber.rule.item = 3;
    NUMTEXTDEF dotted;
    dotted.rule.kind = kNumberTextRule;
    dotted.rule.item = 3;
    dotted.flags = 1 | 2;
    plainNumber.rule.next = &dotted.rule;  // only the first rule for an item applies
    platform::Window* d = platform::NewDialogFromTemplate(1001, true);
    InstallCustomTextHandler(0, d, &plainNumber.rule);
    EXPECT_EQ(plainNumber.rule.attachMark, kTextRuleAttachMark);
    // Attaching the chain marks the rule but must leave its kind and item as they were set.
    EXPECT_EQ(plainNumber.rule.kind, kNumberTextRule);
    EXPECT_EQ(plainNumber.rule.item, 3);
    struct Case {
        short ch;
        short rejected;
    } cases[] = {{'7', 0}, {'0', 0}, {'.', 1}, {' ', 1}, {'a', 1}, {'-', 1}};
    for (const auto& c : cases) EXPECT_EQ(DoCustomDialogText(d, c.ch), c.rejected) << char(c.ch);
    // Called directly with the second rule, whose flags admit '.' and the space; through the chain
    // above both were rejected, because the plain rule for item 3 comes first.
    EXPECT_EQ(DoNumberText(d, &dotted, '.'), 0);
    EXPECT_EQ(DoNumberText(d, &dotted, ' '), 0);
    // Typed through the filter: letters are swallowed, digits typed; arrows are never filtered.
    ScriptKey(ScriptNowMs() + 10, 'x');
    ScriptKey(ScriptNowMs() + 40, '4');
    ScriptKey(ScriptNowMs() + 70, 13);
    d->Show();
    short item = 0;
    // The loop ends at Return, which gives item 1. Had the filter let the 'x' through, the text
    // below would not be "4" alone.
    while ((item = RunDialogModal(d, FilterProcUPP)) != 1) {
    }
    EXPECT_EQ(platform::GetItemText(d, 3), "4");
    // A rule for another item has no effect; auto-key repeats are not examined.
    plainNumber.rule.item = 2;
    // Both rules have to move. If only the first did, the search would go on to this one, which
    // would still apply to item 3.
    dotted.rule.item = 2;
    EXPECT_EQ(DoCustomDialogText(d, 'a'), 0);
    EventRecord rep;
    rep.what = autoKey;
    rep.message = 'z';
    short it = 0;
    EXPECT_FALSE(FilterProc(d, &rep, &it));
    platform::DisposeToolboxWindow(d);

    // On a toolkit window the chain is kept in its record.
    WINDOWDEF wd;
    wd.dialogID = 1001;
    wd.flags = kWDPlainDialog;
    WDOpenWindow(&wd);
    NUMTEXTDEF onWindow;
    onWindow.rule.kind = kNumberTextRule;
    onWindow.rule.item = 3;
    InstallCustomTextHandler(1, wd.dialog, &onWindow.rule);
    // With a null rule the call hands back the installed chain. It is the same address, so the
    // rule must outlive its use by the window.
    EXPECT_EQ(WDCustomTextHandler(1, wd.dialog, nullptr), &onWindow.rule);
    // Unlike the plain dialog above, a toolkit window leaves the mark at 0.
    EXPECT_EQ(onWindow.rule.attachMark, 0);
    EXPECT_EQ(DoCustomDialogText(wd.dialog, 'q'), 1);
    WDCloseWDWindow(&wd);
}

TEST_F(DialogsTest, FiltersOnClicksOutsideAndTimeouts) {
    platform::Window* other = platform::NewToolboxWindow(platform::MakeRect(10, 500, 100, 600), "o",
                                                         platform::WindowStyle::kDocument, false);
    other->Show();
    struct Case {
        ModalFilterProc filter;
        short expect;
    } cases[] = {{FilterProcWithClickReturn, 1}, {FilterProcGiveMeMouseClicksOutsideDialog, -5}};
    for (const auto& c : cases) {
        platform::Window* d = platform::NewDialogFromTemplate(1001, true);
        d->Show();
        // Vertical 550, horizontal 50: inside the other window, which spans 500 to 600 down and 10
        // to 100 across. One filter turns this click into item 1, the other into -5.
        ScriptClick(ScriptNowMs() + 50, Point{550, 50});
        // Updates of other windows end a wait with item 0; callers wait again.
        short item = 0;
        while ((item = RunDialogModal(d, c.filter)) == 0) {
        }
        EXPECT_EQ(item, c.expect);
        platform::DisposeToolboxWindow(d);
    }
    platform::Window* d = platform::NewDialogFromTemplate(1001, true);
    // Starts the five-second count from the present clock time. The event below is a blank one, so
    // only elapsed time can end the dialog: 4900 ms is too early, 4900 + 200 = 5100 ms is past the
    // limit.
    ResetModalDialogTickCountForDispose();
    EventRecord null;
    short item = 0;
    platform::AdvanceScriptClock(4900);
    EXPECT_FALSE(FilterProcWith5SecondDispose(d, &null, &item));
    platform::AdvanceScriptClock(200);
    EXPECT_TRUE(FilterProcWith5SecondDispose(d, &null, &item));
    EXPECT_EQ(item, 1);
    platform::DisposeToolboxWindow(d);
}

TEST_F(DialogsTest, MovableModalLoopRefreshesAndTakesInjectedPresses) {
    platform::Window* d = platform::NewDialogFromTemplate(1001, true);
    d->Show();
    int refreshes = 0;
    double start = ScriptNowMs();
    short item = 0;
    while (ScriptNowMs() - start < 1000) {
        ASSERT_TRUE(MovableModalDialog(d, nullptr, &item));
        // Item -10 is the idle refresh. Five to seven of them in 1000 ms means one about every 143
        // to 200 ms.
        if (item == -10) ++refreshes;
    }
    EXPECT_GE(refreshes, 5);
    EXPECT_LE(refreshes, 7);
    // The injected press comes back as the item of the very next call, with no key or click
    // scripted.
    MovableModalDialogMakeKeypress(2);
    MovableModalDialog(d, nullptr, &item);
    EXPECT_EQ(item, 2);
    ScriptKey(ScriptNowMs() + 20, 13);
    // The body has to run first, since item still holds 2 from the injected press and a plain
    // while loop would stop at once. Refreshes that come before the key at 20 ms are skipped.
    do {
        MovableModalDialog(d, nullptr, &item);
    } while (item == -10);
    EXPECT_EQ(item, 1);
    platform::DisposeToolboxWindow(d);
}

}  // namespace
