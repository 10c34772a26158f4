// Button panes: styles drawn offscreen and probed, the click protocol under scripted input,
// hover messages and label texts.
#include <string>
#include <vector>

#include "core/seam.h"
#include "shell/eventloop.h"
#include "shell/keyboard.h"
#include "shell/register.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// Dialog 1310: four buttons in two rows.
const char* kButtonTemplate = R"(
dialog 1310 "Buttons" 100 100 300 200 document
    user 10 10 90 40
    user 100 10 180 40
    user 10 50 90 80
    user 100 50 180 80
end
picture 1320 200 100
    fill 0xFF0000 0 0 60 100
    fill 0x00FF00 60 0 200 100
end
picture 1321 80 30
    fill 0x0000FF 0 0 80 30
end
icon 300 10 10
    fill 0xFFFF00 0 0 10 10
end
icon 301 10 10
    fill 0xFF00FF 0 0 10 10
end
)";

// Every message the buttons send, in order. It is global because the callback is a plain function
// with no access to the fixture; SetUp and Open empty it.
std::vector<short> gMessages;
// Answer to press message 0. With 0 the press is tracked and ends in message 1, with 2 it is
// tracked but message 1 is left out, and with 3 nothing follows the press.
short gAnswerTo0 = 0;
short gAnswerTo14 = 0;
// Answer to both drag messages, 12 and 13: 0 refuses the drag, 1 accepts it.
short gAcceptDrags = 0;
bool gTrackHilite = false;
// When set, the window to close at the first idle message, that is while the mouse button is still
// down.
WINDOWDEF* gCloseWhileHeld = nullptr;
// Logs first and acts afterwards, so a message is recorded even when handling it closes the
// window.
short Callback(short message, short code, const UBMessage& m) {
    gMessages.push_back(message);
    if (message == 2 && gCloseWhileHeld) {
        WDCloseWDWindow(gCloseWhileHeld);
        // Cleared at once so that the window is closed only one time.
        gCloseWhileHeld = nullptr;
    }
    // Passes the hover messages 15 and 16, and message 4, on to the toolkit's own hover frame, but
    // only for the test that asks for it.
    if (gTrackHilite && (message == 15 || message == 16 || message == 4)) UBTrackHilite(1, message, code, m.rect);
    if (message == 0) return gAnswerTo0;
    if (message == 14) return gAnswerTo14;
    if (message == 12 || message == 13) return gAcceptDrags;
    return 0;
}

// The messages without the idle message 2, which comes as often as the tracking loop polls.
std::vector<short> WithoutIdle() {
    std::vector<short> out;
    for (short m : gMessages)
        if (m != 2) out.push_back(m);
    return out;
}

// Four buttons share one callback and one window. A test sets styles, flags and texts, calls Open,
// then plays input with Drag or calls the drawing and drag functions directly, and checks
// gMessages and single pixels.
class ButtonTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kButtonTemplate, "button test");
        RegisterShell();
        gMessages.clear();
        gAnswerTo0 = gAnswerTo14 = gAcceptDrags = 0;
        gTrackHilite = false;
        gCloseWhileHeld = nullptr;
        for (short i = 0; i < 4; ++i) {
            buttons[i].code = static_cast<short>(i + 1);
            buttons[i].callback = Callback;
            // The same plain style for each button, so a test only names the ones that differ.
            buttons[i].style = 2;
        }
    }
    void TearDown() override {
        // One test closes the window itself, so disposing depends on the window still being alive.
        if (wd.dialog && platform::WindowAlive(wd.dialog)) WDDisposeWindow(&wd);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    void Open() {
        wd.dialogID = 1310;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 4;
        wd.panes = panes;
        ASSERT_NE(WDOpenWindow(&wd), -1);
        ASSERT_NE(wd.dialog, nullptr);
        WDDrawContents(wd.dialog);
        // Forgets what opening and the first drawing sent, so expected lists begin with the test's
        // own input.
        gMessages.clear();
    }
    uint32_t Pixel(int h, int v) { return wd.dialog->GetPort().PixelAt(h, v); }
    // A press, moves and a release along local (h, v) points.
    struct HV {
        int h, v;
    };
    // Presses at the first point, moves through the others 30 ms apart and releases at the last
    // one. With three points that is a press at 10 ms, moves at 40 and 70 and the release at 100,
    // counted from now. The path needs at least one point.
    void Drag(std::vector<HV> local, uint16_t modifiers = 0) {
        std::vector<Point> path;
        for (HV p : local) path.push_back(G(wd.dialog, p.h, p.v));
        double at = platform::ScriptNowMs() + 10;
        platform::ScriptInput({platform::ScriptStep::kDown, at, path.front(), 0, platform::kNoKeyCode, modifiers});
        for (std::size_t i = 1; i < path.size(); ++i)
            platform::ScriptInput({platform::ScriptStep::kMove, at + 30.0 * i, path[i], 0, platform::kNoKeyCode, modifiers});
        platform::ScriptInput({platform::ScriptStep::kUp, at + 30.0 * path.size(), path.back(), 0, platform::kNoKeyCode, modifiers});
        // Nothing reaches the buttons until the scripted steps are pumped; when Drag returns, the
        // click is over.
        Pump();
    }

    BUTTON_DEF buttons[4];
    // Item numbers start at 1 while the array starts at 0: buttons[0] is item 1 of the template.
    WDLISTITEM panes[4] = {{1, 1, 0, &buttons[0]}, {2, 1, 0, &buttons[1]}, {3, 1, 0, &buttons[2]}, {4, 1, 0, &buttons[3]}};
    WINDOWDEF wd;
};

TEST_F(ButtonTest, StylesDrawTheirShapeInBothStates) {
    buttons[0].style = 2;
    buttons[1].style = 2;
    buttons[1].flags = kUBSelected;
    buttons[2].style = 4;
    buttons[3].style = 3;
    buttons[3].flags = kUBSelected;
    Open();
    // The buttons were given no rectangle; opening the window takes it from the template item.
    EXPECT_EQ(buttons[0].rect, platform::MakeRect(10, 10, 90, 40));
    EXPECT_EQ(buttons[0].homeRect, buttons[0].rect);
    // Style 2: frame 1, light line 0 at top + 1, fill 24 (29 selected), dark line 29 at bottom - 2.
    EXPECT_EQ(Pixel(50, 10), ColourCodeToRGB(1));
    EXPECT_EQ(Pixel(50, 11), ColourCodeToRGB(0));
    EXPECT_EQ(Pixel(50, 20), ColourCodeToRGB(24));
    EXPECT_EQ(Pixel(50, 38), ColourCodeToRGB(29));
    EXPECT_EQ(Pixel(140, 20), ColourCodeToRGB(29));
    // The label background follows the fill: colour 29, because this button is selected.
    EXPECT_EQ(buttons[1].labelBackground, 29u);
    // Style 4: filled with colour 1.
    EXPECT_EQ(Pixel(50, 60), ColourCodeToRGB(1));
    EXPECT_EQ(buttons[2].labelBackground, 3u);
    // Style 3 selected: the inside is hilited, the frame stays.
    EXPECT_EQ(Pixel(100, 60), ColourCodeToRGB(1));
    EXPECT_NE(Pixel(140, 65), ColourCodeToRGB(0));

    // Redrawn in the other state through the forced-state entry device panels use.
    platform::SetCurrentPort(&wd.dialog->GetPort());
    // Takes the state as an argument, so the button can be drawn selected without touching its
    // flag. It draws into the current port, which is why that is set first.
    UBXDrawSelect(&buttons[0], 1);
    EXPECT_EQ(Pixel(50, 20), ColourCodeToRGB(29));
    UBXDrawSelect(&buttons[0], 0);
    EXPECT_EQ(Pixel(50, 20), ColourCodeToRGB(24));
    // Style 9 is a rounded box whose fill changes with the state.
    buttons[0].style = 9;
    UBXDrawSelect(&buttons[0], 0);
    // Only a change of colour is required here, not a certain one.
    uint32_t off = Pixel(50, 25);
    UBXDrawSelect(&buttons[0], 1);
    EXPECT_NE(Pixel(50, 25), off);
}

TEST_F(ButtonTest, PictureAndIconStyles) {
    buttons[0].style = 6;  // shows its part of a window-sized picture
    buttons[0].pictureB = 1320;
    buttons[1].style = 7;  // anchored picture, not drawn unselected while the window draws
    buttons[1].pictureA = 1321;
    buttons[1].pictureB = 1321;
    buttons[2].style = 5;
    buttons[2].pictureA = 300;
    buttons[2].selectedIconA = 301;
    buttons[3].style = 7;
    buttons[3].flags = kUBSelected;
    buttons[3].pictureA = 1321;
    Open();
    // The picture turns from red to green at 60, within the button's span of 10 to 90, so both
    // colours must show in it.
    EXPECT_EQ(Pixel(20, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(80, 20), 0x00FF00u);
    EXPECT_EQ(Pixel(140, 25), ColourCodeToRGB(0));  // unselected style 7 in the Draw pass
    // The selected button of the same style does show its blue picture in the Draw pass.
    EXPECT_EQ(Pixel(140, 65), 0x0000FFu);
    EXPECT_EQ(Pixel(50, 65), 0xFFFF00u);            // style 5: icon A fills the button
    // The test never sets this flag on the button; it is there once the window has been opened and
    // drawn.
    EXPECT_TRUE(buttons[2].flags & kUBBicSelected);

    platform::SetCurrentPort(&wd.dialog->GetPort());
    UBXDrawSelect(&buttons[1], 0);  // outside the Draw pass the unselected picture shows
    EXPECT_EQ(Pixel(140, 25), 0x0000FFu);
    UBXDrawSelect(&buttons[2], 1);
    // Forced to selected, the button changes from icon 300, yellow, to icon 301, magenta.
    EXPECT_EQ(Pixel(50, 65), 0xFF00FFu);
}

TEST_F(ButtonTest, ClickMessagesFollowTheAnswerToThePress) {
    Open();
    struct Case {
        const char* name;
        short answer;
        std::vector<short> messages;
    } cases[] = {
        {"tracked and completed", 0, {0, 1}},
        {"handled by the press", 3, {0}},
        {"tracked without the final message", 2, {0}},
    };
    for (const Case& c : cases) {
        gMessages.clear();
        gAnswerTo0 = c.answer;
        // The whole path stays inside the first button, so the answer alone decides which messages
        // follow.
        Drag({{20, 20}, {30, 25}, {40, 25}});
        EXPECT_EQ(WithoutIdle(), c.messages) << c.name;
        // An answer with the low bit set, here 3, stops tracking at once, so not even idle
        // messages may appear. Without that bit the unfiltered list must hold some.
        if (c.answer & 1) EXPECT_EQ(gMessages, c.messages) << c.name;
        else EXPECT_NE(gMessages, WithoutIdle()) << c.name << ": idle messages while held";
    }
}

// The script still has moves and a release left when the window goes away. None of them may cause
// a message, and the toggle must not flip.
TEST_F(ButtonTest, AWindowClosedWhileHeldEndsTheClick) {
    buttons[0].flags = kUBToggle;
    Open();
    gCloseWhileHeld = &wd;
    Drag({{20, 20}, {30, 20}, {40, 20}});
    EXPECT_EQ(gMessages, (std::vector<short>{0, 2}));
    // The button belongs to the fixture, not to the window, so it can still be read after the
    // window is closed.
    EXPECT_EQ(buttons[0].flags & kUBSelected, 0u);
}

TEST_F(ButtonTest, TogglesFlipOnlyWhenReleasedInside) {
    buttons[0].flags = kUBToggle;
    Open();
    // The point (200, 100) lies outside all four buttons.
    Drag({{20, 20}, {200, 100}});  // released outside
    EXPECT_EQ(WithoutIdle(), (std::vector<short>{0}));
    EXPECT_EQ(buttons[0].flags & kUBSelected, 0u);
    EXPECT_EQ(Pixel(50, 20), ColourCodeToRGB(24));  // drawn unselected again

    gMessages.clear();
    Drag({{20, 20}, {25, 20}});
    // Message 7 comes between the press and the final message 1, and only when the toggle really
    // flips; the release outside sent neither.
    EXPECT_EQ(WithoutIdle(), (std::vector<short>{0, 7, 1}));
    EXPECT_EQ(buttons[0].flags & kUBSelected, kUBSelected);
    EXPECT_EQ(Pixel(50, 20), ColourCodeToRGB(29));
}

TEST_F(ButtonTest, LeavingThePressedButtonAsksForADrag) {
    buttons[0].flags = kUBDragOut;
    buttons[1].flags = kUBDragWithModifier;
    Open();
    // The pointer leaves the button and comes back before the release. Once the drag has been
    // asked for with 14, the return does not turn it into a click, so message 1 is missing.
    Drag({{20, 20}, {20, 60}, {20, 20}});
    EXPECT_EQ(WithoutIdle(), (std::vector<short>{0, 14}));

    gMessages.clear();
    Drag({{110, 20}, {110, 60}}, platform::kModCommand);  // no press message with Command held
    EXPECT_EQ(WithoutIdle(), (std::vector<short>{14}));

    gMessages.clear();
    // The same kind of path as above, out and back in, completes normally here because no drag was
    // started.
    Drag({{110, 20}, {110, 60}, {110, 20}});  // without the modifier it is an ordinary button
    EXPECT_EQ(WithoutIdle(), (std::vector<short>{0, 1}));

    gMessages.clear();
    // Set while the window is open: the flag is looked at when the press comes, and an inert
    // button sends nothing at all.
    buttons[2].flags = kUBInert;
    Drag({{20, 60}, {25, 60}});
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(ButtonTest, AnAcceptedDragShowsTheButtonAsTheDropTarget) {
    Open();
    EventRecord e;
    e.message = platform::WindowMessage(wd.dialog);
    DRAGRECORD drag;
    struct Step {
        short stage;
        short expectedMessage;
        // A colour code, not an RGB value: 29 is the selected fill and 24 the plain one. Stage 2
        // selects the button, while stages 3 and 4 put its plain face back; only stage 4 sends 13
        // instead of 12.
        uint32_t fill;
    } steps[] = {{2, 12, 29}, {2, 12, 29}, {3, 12, 24}, {2, 12, 29}, {4, 13, 24}};
    // A button that refuses keeps its face.
    drag.stage = 2;
    UBReceiveDrag(&panes[0], &e, &drag);
    EXPECT_EQ(Pixel(50, 20), ColourCodeToRGB(24));
    gAcceptDrags = 1;
    for (const Step& s : steps) {
        gMessages.clear();
        drag.stage = s.stage;
        UBReceiveDrag(&panes[0], &e, &drag);
        EXPECT_EQ(gMessages, (std::vector<short>{s.expectedMessage})) << s.stage;
        EXPECT_EQ(Pixel(50, 20), ColourCodeToRGB(s.fill)) << s.stage;
    }
}

TEST_F(ButtonTest, HoverSendsEnterAndLeave) {
    buttons[0].flags = kUBHoverHilite;
    gTrackHilite = true;
    Open();
    // Empties the update region, so that whatever is in it later was put there by the hover code.
    wd.dialog->ValidateAll();
    std::vector<uint32_t> before;
    // Samples the top and bottom rows of the button, 10 and 39, where the hover frame is drawn.
    for (int h = 10; h < 90; ++h) before.push_back(Pixel(h, 10)), before.push_back(Pixel(h, 39));
    auto edgeChanged = [&] {
        std::vector<uint32_t> now;
        for (int h = 10; h < 90; ++h) now.push_back(Pixel(h, 10)), now.push_back(Pixel(h, 39));
        return now != before;
    };
    // Leaving without having entered changes nothing.
    Rect r = buttons[0].rect;
    platform::SetCurrentPort(&wd.dialog->GetPort());
    // Message 16, the leaving one, is sent without an earlier 15. The update region must stay
    // empty, so no needless redraw is asked for.
    UBTrackHilite(1, 16, 1, &r);
    EXPECT_TRUE(wd.dialog->UpdateRegion().Empty());

    EventRecord e;
    e.what = platform::kEvMouseMoved;
    e.where = G(wd.dialog, 30, 20);
    DoMouseMoved(&e);
    // Entering sends 15 just once; the move out of the button below adds 16.
    EXPECT_EQ(gMessages, (std::vector<short>{15}));
    EXPECT_TRUE(edgeChanged());  // the hover frame
    e.where = G(wd.dialog, 200, 120);
    DoMouseMoved(&e);
    EXPECT_EQ(gMessages, (std::vector<short>{15, 16}));
    EXPECT_FALSE(wd.dialog->UpdateRegion().Empty());  // the frame is redrawn with the next update
}

// A "#" or a carriage return splits a text into label and help. Without either the whole text is
// the label, and with a leading "#" the label is empty.
TEST_F(ButtonTest, LabelAndHelpTexts) {
    struct Case {
        const char* text;
        const char* label;
        const char* help;
    } cases[] = {
        {"#Stop playback", "", "Stop playback"},
        {"Go#Starts the cue", "Go", "Starts the cue"},
        {"Two\rlines", "Two", "lines"},
        {"Plain", "Plain", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UBLabelText(c.text), c.label) << c.text;
        EXPECT_EQ(UBHelpText(c.text), c.help) << c.text;
    }
    // A null text counts as empty, so buttons without a text need no special case.
    EXPECT_EQ(UBLabelText(nullptr), "");

    // A labelled button draws text; a help-only text leaves the face plain.
    buttons[0].text = "#Stop playback";
    buttons[1].text = "Stop";
    buttons[0].flags = buttons[1].flags = kUBCentred;
    Open();
    // Counts the pixels inside the button that do not have the plain fill. The margins, 3 pixels
    // at the sides and 4 at the top, keep the frame and the bevel lines out of the count, so a
    // plain face gives exactly 0.
    auto dark = [&](int left) {
        int n = 0;
        for (int h = left + 3; h < left + 77; ++h)
            for (int v = 14; v < 37; ++v)
                if (Pixel(h, v) != ColourCodeToRGB(24)) ++n;
        return n;
    };
    EXPECT_EQ(dark(10), 0);
    EXPECT_GT(dark(100), 0);
}

}  // namespace
