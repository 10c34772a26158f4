// A headless window toolkit for tests: offscreen windows, scripted input on a scripted clock,
// the shipped interface resources plus the small test templates below.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/folders.h"
#include "core/prefs.h"
#include "shell/eventloop.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace orvtest {

// Dialog 1000: a window with several panes; 1001: a small plain dialog with an edit field.
inline const char* kTestTemplates = R"(
dialog 1000 "Panes" 100 100 400 300 document
    user 10 10 110 60
    user 120 10 290 60
    user 10 70 290 190
    scrollbar "" 274 70 290 190
    user 10 195 60 200
end
dialog 1001 "Ask" 300 300 500 400 default=1 cancel=2
    button "OK" 110 60 190 84
    button "Cancel" 10 60 90 84
    edit "" 10 10 190 26
end
)";

// Scripted input: a press at `press`, a drag to `release` and the release there (how an item of a
// pop-up menu is chosen), starting `afterMs` from now on the scripted clock.
inline void ScriptPressDragRelease(orv::Point press, orv::Point release, double afterMs = 5) {
    const double t = orv::platform::ScriptNowMs() + afterMs;
    orv::platform::ScriptStep s;
    s.kind = orv::platform::ScriptStep::kMove;
    s.atMs = t;
    s.where = press;
    orv::platform::ScriptInput(s);
    s.kind = orv::platform::ScriptStep::kDown;
    s.atMs = t + 5;
    orv::platform::ScriptInput(s);
    s.kind = orv::platform::ScriptStep::kMove;
    s.atMs = t + 80;
    s.where = release;
    orv::platform::ScriptInput(s);
    s.kind = orv::platform::ScriptStep::kUp;
    s.atMs = t + 140;
    orv::platform::ScriptInput(s);
}

class ToolkitTest : public ::testing::Test {
protected:
    // The offscreen main screen; a fixture of windows that open where the shipped templates
    // place them on the 1920 x 1080 screen they are laid out for sets it in its constructor.
    int screenWidth = 1024, screenHeight = 768;
    void SetUp() override {
        orv::platform::ToolboxSettings s;
        s.backend = "offscreen";
        s.scriptedClock = true;
        s.screenWidth = screenWidth;
        s.screenHeight = screenHeight;
        orv::platform::InitToolbox(s);
        orv::platform::SetToolboxLogSink([this](const std::string& l) { logLines.push_back(l); });
        orv::platform::LoadUiResources((SourceDir() / "resources" / "ui").string());
        orv::platform::LoadUiResourceText(kTestTemplates, "test");
        orv::WDForgetAllWindows();
        orv::CreatePaneMethods();
        orv::SetUpModalDialogUPP();
        orv::SetUpScrollUPPS();
        UseFreshSettingsFolder(dir.path(), SourceDir() / "resources");
        orv::inBackground = 0;
    }
    void TearDown() override {
        orv::ResetPreferencesStore();
        orv::WDForgetAllWindows();
        orv::platform::ShutdownToolbox();
    }
    // Global point of a window's local point.
    static orv::Point G(orv::DialogPtr d, int h, int v) {
        return d->ToGlobal(orv::Point{static_cast<short>(v), static_cast<short>(h)});
    }
    // Global point at the middle of dialog item `item`.
    static orv::Point Middle(orv::DialogPtr d, const orv::platform::DialogItem& item) {
        return G(d, (item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2);
    }
    // A click (press and release) at the middle of dialog item `item`, its events dispatched; false
    // when the dialog has no such item.
    static bool ClickItem(orv::DialogPtr d, short item) {
        const orv::platform::DialogItem* it = d->Item(item);
        if (it == nullptr) return false;
        ScriptPressDragRelease(Middle(d, *it), Middle(d, *it));
        Pump();
        return true;
    }
    // Dispatches every event until the script has run out and the queue is empty.
    static void Pump(double extraMs = 200) {
        double end = orv::platform::ScriptNowMs() + extraMs;
        orv::platform::TbEvent e;
        while (!orv::platform::ScriptDone() || orv::platform::ScriptNowMs() < end) {
            if (orv::platform::NextEvent(e, 1)) orv::DispatchApplicationEvent(&e);
        }
        while (orv::platform::NextEvent(e, 0)) orv::DispatchApplicationEvent(&e);
    }
    TempDir dir;
    std::vector<std::string> logLines;
};

}  // namespace orvtest
