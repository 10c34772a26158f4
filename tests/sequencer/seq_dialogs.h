// The program's own alerts for sequencer tests: a headless window toolkit and the sequencer's
// real registration, so that a show command asks with its real alert and a scripted click
// answers it in the user's place.
#pragma once

#include "core/seam.h"
#include "sequencer/register.h"
#include "support/toolkit_fixture.h"

namespace seqtest {

class ProgramDialogs : private orvtest::ToolkitTest {
public:
    ProgramDialogs() {
        ToolkitTest::SetUp();
        orv::RegisterSequencer();
    }
    ~ProgramDialogs() override {
        orv::ResetAllSeams();
        ToolkitTest::TearDown();
    }
    ProgramDialogs(const ProgramDialogs&) = delete;
    ProgramDialogs& operator=(const ProgramDialogs&) = delete;

    // Clicks item `item` of the alert of template `id` that the next command shows.
    static void Answer(short id, short item) {
        const orv::platform::DialogTemplate* t = orv::platform::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr) << "template " << id;
        const orv::Rect r = t->items[item - 1].rect;
        orv::platform::ScriptClick(orv::platform::ScriptNowMs() + 50,
                                   orv::Point{static_cast<short>(t->bounds.top + r.top + 5),
                                              static_cast<short>(t->bounds.left + r.left + 5)});
    }
    // Whether the alert is gone once answered.
    static bool NoWindowLeft() { return orv::platform::WindowsFrontToBack().empty(); }

private:
    void TestBody() override {}
};

}  // namespace seqtest
