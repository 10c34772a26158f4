// Clicks, mouse moves, drags, keyboard focus and hover routed to panes through their tables.
#include <algorithm>
#include <string>

#include "shell/keyboard.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// Recorders stand in for the methods of pane types 2 and 7, and a window with three such panes is
// opened over them. Each test then sends clicks, moves, scripted drags or focus messages through
// the toolkit's dispatchers and compares what was told to whom, in order. The recorders are plain
// functions, so they share their logs through globals: gCalls for the panes, gWindowMessages for
// the window. Tests clear a log just before the step they measure.
std::vector<std::string> gCalls;
std::vector<short> gWindowMessages;
short gWindowAnswer = 0;

std::string Name(WDLISTITEM* p) { return "p" + std::to_string(p->item); }

short Click(WDLISTITEM* p, DialogPtr, EventRecord* e) {
    gCalls.push_back(Name(p) + ".click@" + std::to_string(e->where.h) + "," + std::to_string(e->where.v));
    return 0;
}
// Pane 1 asks for cursor 138. The 0 from the others leaves the choice to the dispatcher, which
// sets cursor 1.
short Moved(WDLISTITEM* p, EventRecord*) { return p->item == 1 ? 138 : 0; }
// Message 8 answers 0x0E so that a test can see the focused pane's answer come back through
// EventFocus. Message 5 adds the typed character from the low byte of the event, as in
// "p1.focus5:k".
short Focus(short m, WDLISTITEM* p, const FocusArgs& a) {
    gCalls.push_back(Name(p) + ".focus" + std::to_string(m));
    if (m == 8) return 0x0E;
    if (m == 5 && a.event) gCalls.back() += ":" + std::string(1, static_cast<char>(a.event->message & 0xFF));
    return 0;
}
short Drag(WDLISTITEM* p, EventRecord*, DRAGRECORD* d) {
    gCalls.push_back(Name(p) + ".drag" + std::to_string(d->stage));
    return 0;
}
// Message 2 gets 1 whatever the test; 9 and 12 get gWindowAnswer, which lets a test take or refuse
// a click that hit no pane.
short WindowMessages(short m, WINDOWDEF*, const WDMessageArg&) {
    gWindowMessages.push_back(m);
    return m == 2 ? 1 : (m == 9 || m == 12 ? gWindowAnswer : 0);
}

class PaneEventsTest : public orvtest::ToolkitTest {
protected:
    // Each table entry is saved before it is overwritten, and the recorders are in place before
    // the window opens. The second clearing of gWindowMessages drops what opening the window sent.
    void SetUp() override {
        ToolkitTest::SetUp();
        for (int t : {2, 7}) {
            saved[t] = PaneMethods[t];
            PaneMethods[t].MouseClick = Click;
            PaneMethods[t].MouseMoved = Moved;
            PaneMethods[t].EventFocus = Focus;
            PaneMethods[t].ReceiveDrag = Drag;
        }
        gCalls.clear();
        gWindowMessages.clear();
        gWindowAnswer = 0;
        wd.dialogID = 1000;
        wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
        wd.panes = panes;
        wd.paneCount = 3;
        wd.messages = WindowMessages;
        ASSERT_EQ(WDOpenWindow(&wd), 1);
        gWindowMessages.clear();
    }
    // The window goes first, while its panes still have the recorders. The table is shared with
    // other tests, so its entries must be put back.
    void TearDown() override {
        WDDisposeWindow(&wd);
        for (int t : {2, 7}) PaneMethods[t] = saved[t];
        ToolkitTest::TearDown();
    }
    short ClickAt(int h, int v) {
        EventRecord e;
        e.what = mouseDown;
        e.where = G(wd.dialog, h, v);
        return WDMouseClick(wd.dialog, &e);
    }
    // Indexed by pane type; only slots 2 and 7 are filled.
    MPANE_METHODS saved[19];
    // Items 1 and 2 are grid-list panes (take the focus on a click), item 3 a plain one.
    WDLISTITEM panes[3] = {{1, 2, 0, nullptr}, {2, 2, 0, nullptr}, {3, 7, 0, nullptr}};
    WINDOWDEF wd;
};

// The focus moves before the click is delivered: pane 1 gets 10 and then its click; the click on
// pane 2 first sends 11 to pane 1 and 10 to pane 2.
TEST_F(PaneEventsTest, ClicksReachTheirPaneAndMoveTheFocus) {
    EXPECT_EQ(ClickAt(20, 20), 1);
    EXPECT_EQ(ClickAt(150, 20), 1);
    EXPECT_EQ(ClickAt(20, 100), 1);  // a plain pane does not take the focus
    // The pane sees the click in the window's local coordinates.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p1.focus10", "p1.click@20,20", "p1.focus11", "p2.focus10",
                                                "p2.click@150,20", "p3.click@20,100"}));
    EXPECT_EQ(TheFocusItem, &panes[1]);
    gCalls.clear();
    EventFocus(4, FocusArgs{wd.dialog, &panes[1]});  // already focused: nothing
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(EventFocus(8), 0x0E);
    WDDrawContents(wd.dialog);  // a redraw tells the focused pane again
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p2.focus8", "p2.focus10"}));
    // Empty arguments name no pane, which takes the focus away.
    EventFocus(4, FocusArgs{});
    EXPECT_EQ(EventFocus(8), 0);  // no focus: the Edit menu gets nothing
}

TEST_F(PaneEventsTest, ClicksOnNoPaneGoToTheWindow) {
    struct Case {
        const char* name;
        int h, v;
        short answer;
        short expect;
        std::vector<short> messages;
    } cases[] = {
        {"between items, not taken", 5, 65, 0, 0, {9, 9}},
        {"between items, taken", 5, 65, 1, 1, {9}},
        {"item without a pane", 15, 196, 0, 0, {9}},
    };
    for (const auto& c : cases) {
        gWindowMessages.clear();
        gCalls.clear();
        gWindowAnswer = c.answer;
        EXPECT_EQ(ClickAt(c.h, c.v), c.expect) << c.name;
        EXPECT_EQ(gWindowMessages, c.messages) << c.name;
        EXPECT_TRUE(gCalls.empty()) << c.name;
    }
}

TEST_F(PaneEventsTest, MouseMovesChooseTheCursorOnce) {
    Pump();
    struct Step {
        int h, v;
        short cursor;
    } steps[] = {{20, 20, 138}, {150, 20, 1}, {20, 20, 138}, {5, 65, 1}};
    for (const auto& s : steps) {
        EventRecord e;
        e.what = platform::kEvMouseMoved;
        e.where = G(wd.dialog, s.h, s.v);
        DoMouseMoved(&e);
        EXPECT_EQ(TheMouse, s.cursor);
        EXPECT_EQ(platform::CurrentCursorShape(), s.cursor);
    }
    // Over the desktop the arrow is set once; a changed cursor in between shows it is not set again.
    EventRecord e;
    e.where = Point{700, 1000};
    DoMouseMoved(&e);
    // Changed behind the dispatcher's back: had the second move set the arrow again, 138 would be
    // lost.
    platform::SetCursorShape(138);
    DoMouseMoved(&e);
    EXPECT_EQ(platform::CurrentCursorShape(), 138);
}

short gHoverMessages = 0;
// Sums its arguments so that one number shows both the values and the count of calls: code 40 and
// message 2 give 42, and a repeated call would give 84.
short HoverOff(short message, short code, Rect*) {
    gHoverMessages = static_cast<short>(gHoverMessages + message + code);
    return 0;
}

TEST_F(PaneEventsTest, HoverHighlightEndsOnceOutside) {
    Rect r = platform::MakeRect(10, 10, 110, 60);
    WDSetButtonHilite(wd.dialog, HoverOff, 40, 2, &r);
    // The offset is absolute, so repeating 20 moves nothing more: the rectangle's 10 to 60 becomes
    // 30 to 80, not 50 to 100.
    WDAdjustHiliteForScrollingDevices(0, 20);
    WDAdjustHiliteForScrollingDevices(0, 20);
    EXPECT_EQ(WDHoverRect(), platform::MakeRect(10, 30, 110, 80));
    EXPECT_EQ(WDHoverState(), 2);
    EventRecord e;
    e.where = G(wd.dialog, 50, 50);
    gHoverMessages = 0;
    WDTrackButtonHilite(wd.dialog, &e);
    EXPECT_EQ(gHoverMessages, 0);
    e.where = G(wd.dialog, 50, 5);
    WDTrackButtonHilite(wd.dialog, &e);
    WDTrackButtonHilite(wd.dialog, &e);
    EXPECT_EQ(gHoverMessages, 42);
    EXPECT_EQ(WDHoverState(), 0);
}

TEST_F(PaneEventsTest, DragStagesArriveInOrder) {
    Pump();
    platform::ScriptDrag(platform::ScriptNowMs() + 10,
                         {G(wd.dialog, 20, 20), G(wd.dialog, 30, 20), G(wd.dialog, 150, 20), G(wd.dialog, 160, 25)}, 40);
    EventRecord e;
    // Takes the press off the queue by hand, so no pane gets a click and the drag starts with the
    // button down.
    while (platform::NextEvent(e, 1) && e.what != mouseDown) {
    }
    DRAGRECORD d;
    d.sourceKind = 2;
    Rect outline = platform::MakeRect(0, 0, 10, 10);
    EXPECT_EQ(WDDragObject(&d, &outline), 0);
    std::vector<std::string> drags;
    // A stage can repeat while the pointer stays in one pane, so equal neighbours are folded. What
    // remains is enter (2) and leave (3) for pane 1, then enter and drop (4) for pane 2.
    for (const auto& c : gCalls)
        if (c.find(".drag") != std::string::npos && (drags.empty() || drags.back() != c)) drags.push_back(c);
    EXPECT_EQ(drags, (std::vector<std::string>{"p1.drag2", "p1.drag3", "p2.drag2", "p2.drag4"}));
}

// Two panes that each hold a list of records; a drag moves one record from the first to the
// second.
std::vector<int> gListA, gListB;
// WDDragObject returns only after the release, so the local record and outline last through the
// whole drag, and Drop runs inside this call.
short StartDrag(WDLISTITEM* p, DialogPtr, EventRecord*) {
    if (p->item != 1 || gListA.empty()) return 0;
    DRAGRECORD d;
    d.sourceKind = 7;
    d.sourceID = 1;
    d.element = &gListA.front();
    Rect r = platform::MakeRect(0, 0, 20, 10);
    WDDragObject(&d, &r);
    return 1;
}
short Drop(WDLISTITEM* p, EventRecord*, DRAGRECORD* d) {
    if (d->stage == kDragDropped && p->item == 2 && d->sourceID == 1 && d->element) {
        // The value is copied first because element points into gListA: after the erase from {41,
        // 42} the same place would hold 42.
        int value = *static_cast<int*>(d->element);
        gListA.erase(std::find(gListA.begin(), gListA.end(), value));
        gListB.push_back(value);
    }
    return 0;
}

TEST_F(PaneEventsTest, AnInApplicationDragMovesARecordBetweenPanes) {
    panes[0].type = 7;
    panes[1].type = 7;
    PaneMethods[7].MouseClick = StartDrag;
    PaneMethods[7].ReceiveDrag = Drop;
    gListA = {41, 42};
    gListB = {};
    Pump();
    platform::ScriptDrag(platform::ScriptNowMs() + 10, {G(wd.dialog, 20, 20), G(wd.dialog, 60, 30), G(wd.dialog, 200, 30)}, 40);
    // Runs the whole gesture: the press reaches StartDrag, which tracks the drag to its drop on
    // pane 2.
    Pump();
    EXPECT_EQ(gListA, (std::vector<int>{42}));
    EXPECT_EQ(gListB, (std::vector<int>{41}));
}

TEST_F(PaneEventsTest, PanesDrawnInsideAnotherWindowsRows) {
    // Another panel's panes, searched in the host's dialog, positions already local; no focus moves.
    WINDOWDEF inner;
    inner.dialog = wd.dialog;
    inner.panes = panes;
    inner.paneCount = 3;
    EventRecord e;
    e.where = Point{20, 20};
    EXPECT_EQ(WDMaxListEditClick(wd.dialog, &inner, &e), 0);
    DRAGRECORD d;
    d.stage = kDragEntered;
    WDMaxListDrag(wd.dialog, &inner, &e, &d);
    e.where = Point{20, 150};
    // The host passes only "over"; crossing from pane 1 to pane 2 is turned into a leave for one
    // and an enter for the other.
    d.stage = kDragOver;
    WDMaxListDrag(wd.dialog, &inner, &e, &d);
    e.where = Point{65, 5};  // between items: the last pane hears that the drag left
    WDMaxListDrag(wd.dialog, &inner, &e, &d);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"p1.click@20,20", "p1.drag2", "p1.drag3", "p2.drag2", "p2.drag3"}));
    EXPECT_EQ(TheFocusItem, nullptr);
}

TEST_F(PaneEventsTest, EventsForClosedWindowsAreDropped) {
    DialogPtr d = wd.dialog;
    EventRecord upd;
    upd.what = updateEvt;
    // Built while the window is still alive; after the close, d serves only as a stale identity
    // that the dispatchers must not find.
    upd.message = platform::WindowMessage(d);
    EventFocus(4, FocusArgs{d, &panes[0]});
    WDCloseWDWindow(&wd);
    DoUpdate(&upd);  // nothing to draw into
    EventRecord key;
    key.what = keyDown;
    key.message = 'k';
    gCalls.clear();
    // The key names no pane and so would go to the focused one; closing the window must have
    // dropped that focus.
    EventFocus(5, FocusArgs{nullptr, nullptr, &key, 0});
    EXPECT_TRUE(gCalls.empty());
    EventRecord click;
    click.where = Point{150, 150};
    EXPECT_EQ(WDMouseClick(d, &click), 0);
}

}  // namespace
