// Pop-up menus answered by a person: a device's cue cells pop their menus up through the device
// framework as in the program, on an offscreen toolkit with a scripted clock, and a scripted press,
// drag and release chooses the item. Header only; for tests that link the window toolkit.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

namespace orvtest {

// The height of a pop-up menu's row on the toolkit.
inline constexpr int kPopUpMenuRow = 18;

// The press where the next pop-up opens (under the pointer at `at`, its checked item there), a drag
// `rows` rows down and the release; returns once the button is down, so that the pop-up the caller
// opens next starts from the press.
inline void ChoosePopUpRowsBelow(int rows, orv::Point at = orv::Point{300, 200}) {
    ScriptPressDragRelease(at, orv::Point{static_cast<short>(at.v + rows * kPopUpMenuRow + 2), static_cast<short>(at.h + 10)});
    while (!orv::platform::MouseButtonIsDown()) {
    }
}

// The item texts of the pop-up menu shown last.
inline std::vector<std::string> LastPopUpMenuItems() {
    std::vector<std::string> items;
    for (const auto& item : orv::platform::LastPopUpMenu().items) items.push_back(item.text);
    return items;
}

// A device fixture `Fixture` with the offscreen toolkit and the shipped interface resources around
// it, for the tests of its cue cells' menus.
template <class Fixture>
class WithPopUpMenus : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        orv::platform::ToolboxSettings s;
        s.backend = "offscreen";
        s.scriptedClock = true;
        orv::platform::InitToolbox(s);
        orv::platform::LoadUiResources((SourceDir() / "resources" / "ui").string());
    }
    void TearDown() override {
        orv::platform::ShutdownToolbox();
        Fixture::TearDown();
    }
    static void ChooseRowsBelow(int rows) { ChoosePopUpRowsBelow(rows); }
    static std::vector<std::string> Shown() { return LastPopUpMenuItems(); }
};

}  // namespace orvtest
