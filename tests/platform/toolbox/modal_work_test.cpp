// What goes on while a modal dialog waits: alerts that nobody can answer end at once with their
// default item, and timers keep firing in a modal wait that another timer's callback opened,
// none of them inside itself unless it was made to nest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/modal_work.h"
#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"

using namespace orv::platform;

namespace {

class ModalWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ToolboxSettings s;
        s.scriptedClock = true;
        ASSERT_TRUE(InitToolbox(s));
        SetToolboxLogSink([](const std::string&) {});
        LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string());
        LoadUiResourceText(R"(
dialog 2000 "Two buttons" 100 100 300 200 default=1 cancel=2
    button "OK" 110 60 190 84
    button "Cancel" 10 60 90 84
end
)", "test");
    }
    void TearDown() override { ShutdownToolbox(); }
};

// Headless (offscreen, no scripted input left) an alert answers its default item at once; while
// input is still to come, it waits for it as before. A dialog that is no alert still waits.
TEST_F(ModalWorkTest, AnAlertNobodyCanAnswerAnswersItsDefaultAtOnce) {
    EXPECT_FALSE(OperatorCanAnswer());
    double start = ScriptNowMs();
    EXPECT_EQ(RunAlert(3020, {"Disk full", "", "", ""}), 1);
    EXPECT_LT(ScriptNowMs() - start, 100) << "no wait";
    EXPECT_TRUE(WindowsFrontToBack().empty()) << "the alert is gone";

    Window* alert = NewDialogFromTemplate(2000, true);
    ASSERT_NE(alert, nullptr);
    MarkAsAlert(alert);
    alert->Show();
    start = ScriptNowMs();
    EXPECT_EQ(RunModalDialog(alert, nullptr), 1);
    EXPECT_LT(ScriptNowMs() - start, 100);

    // Escape scripted two seconds ahead: someone can still answer, so the alert waits for it.
    ScriptKey(ScriptNowMs() + 2000, kChEscape);
    EXPECT_TRUE(OperatorCanAnswer());
    start = ScriptNowMs();
    EXPECT_EQ(RunModalDialog(alert, nullptr), 2);
    EXPECT_GE(ScriptNowMs() - start, 2000);
    DisposeToolboxWindow(alert);

    // Not an alert: the wait goes on until the application's time limit, as it always did.
    Window* plain = NewDialogFromTemplate(2000, true);
    plain->Show();
    SetApplicationTimeLimit(3);
    start = ScriptNowMs();
    EXPECT_EQ(RunModalDialog(plain, nullptr), 2);
    EXPECT_GE(ScriptNowMs() - start, 3000);
    DisposeToolboxWindow(plain);
}

// A timer whose callback opens a modal dialog: the other timers go on firing inside it, the
// nesting one inside itself too, and a plain one never inside itself.
TEST_F(ModalWorkTest, TimersGoOnInsideAModalWaitATimerOpened) {
    int opener = 0, other = 0, nesting = 0, nestingDepth = 0, deepest = 0;
    short answer = 0;
    double modalStart = 0, modalEnd = 0;
    int otherBefore = 0, otherAfter = 0, nestingBefore = 0, nestingAfter = 0;
    const int openerTimer = AddTimer(0.1, 0.1, [&] {
        if (++opener > 1) return;  // one dialog, from the first firing
        Window* d = NewDialogFromTemplate(2000, true);
        d->Show();
        ScriptKey(ScriptNowMs() + 1000, kChReturn);
        otherBefore = other;
        nestingBefore = nesting;
        modalStart = ScriptNowMs();
        answer = RunModalDialog(d, nullptr);
        modalEnd = ScriptNowMs();
        otherAfter = other;
        nestingAfter = nesting;
        DisposeToolboxWindow(d);
    });
    AddTimer(0.05, 0.05, [&] { ++other; });
    const int nestingTimer = AddNestingTimer(0.08, 0.08, [&] {
        ++nesting;
        deepest = std::max(deepest, ++nestingDepth);
        if (nesting == 3) {  // its own modal wait, inside which it fires again
            Window* d = NewDialogFromTemplate(2000, true);
            d->Show();
            ScriptKey(ScriptNowMs() + 300, kChReturn);
            RunModalDialog(d, nullptr);
            DisposeToolboxWindow(d);
        }
        --nestingDepth;
    });
    TbEvent e;
    while (ScriptNowMs() < 3000) NextEvent(e, 6);
    EXPECT_EQ(answer, 1);
    EXPECT_GE(modalEnd - modalStart, 1000);
    EXPECT_GE(otherAfter - otherBefore, 15) << "the other timer fired inside the dialog (every 50 ms for a second)";
    EXPECT_GE(nestingAfter - nestingBefore, 8);
    EXPECT_EQ(deepest, 2) << "the nesting timer ran inside its own wait";
    EXPECT_GT(opener, 1) << "the opener fired again after its dialog ended";
    RemoveTimer(openerTimer);
    RemoveTimer(nestingTimer);
}

// A timer that removes itself (or another) from its own callback, inside a nested wait, leaves
// the list sound.
TEST_F(ModalWorkTest, TimersRemovedFromTheirCallbacksInsideAWaitStayRemoved) {
    int a = 0, b = 0;
    int idB = 0;
    const int idA = AddTimer(0.05, 0.05, [&] {
        ++a;
        RemoveTimer(idB);
        Window* d = NewDialogFromTemplate(2000, true);
        d->Show();
        ScriptKey(ScriptNowMs() + 200, kChReturn);
        RunModalDialog(d, nullptr);
        DisposeToolboxWindow(d);
    });
    idB = AddTimer(0.01, 0.01, [&] { ++b; });
    TbEvent e;
    while (ScriptNowMs() < 300) NextEvent(e, 6);
    RemoveTimer(idA);
    const int bAtRemoval = b;
    while (ScriptNowMs() < 1000) NextEvent(e, 6);
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, bAtRemoval);
}

}  // namespace
