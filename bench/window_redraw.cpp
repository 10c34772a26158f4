// LIBS: orv_shell
// Redraw time of a window of 200 panes into its surface, and events dispatched per second
// through the pane tables. Prints each figure with its baseline and the ratio.
#include <chrono>
#include <cstdio>
#include <vector>

#include "shell/eventloop.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

// Each pane draws a filled, framed text box as most control-panel cells do.
void DrawCell(WDLISTITEM* p, DialogPtr d) {
    Rect r = WDPaneRect(d, p);
    DrawGenCGTextBox(0x1 | 0x2, "Cue 12", 16, &r, 0xFF000000, 0xFFE0E0E0, 0xFF404040);
}
long gClicks = 0;
void CountClick(WDLISTITEM*, DialogPtr, EventRecord*) { ++gClicks; }
USERCUSTOM_DEF gCell{DrawCell, CountClick, nullptr, nullptr};

}  // namespace

int main() {
    platform::ToolboxSettings s;
    s.scriptedClock = true;
    platform::InitToolbox(s);
    platform::SetToolboxLogSink([](const std::string&) {});
    std::string tpl = "dialog 3000 \"Bench\" 0 40 1000 540 document\n";
    for (int i = 0; i < 200; ++i) {
        int col = i % 20, row = i / 20;
        char line[96];
        std::snprintf(line, sizeof line, "    user %d %d %d %d\n", col * 50, row * 50, col * 50 + 48, row * 50 + 48);
        tpl += line;
    }
    tpl += "end\n";
    platform::LoadUiResourceText(tpl, "bench");
    CreatePaneMethods();
    std::vector<WDLISTITEM> panes(200);
    for (int i = 0; i < 200; ++i) panes[i] = WDLISTITEM{static_cast<short>(i + 1), 15, 0, &gCell};
    WINDOWDEF wd;
    wd.dialogID = 3000;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
    wd.panes = panes.data();
    wd.paneCount = 200;
    WDOpenWindow(&wd);

    const int redraws = 50;
    WDDrawContents(wd.dialog);
    auto t0 = Clock::now();
    for (int i = 0; i < redraws; ++i) WDDrawContents(wd.dialog);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / redraws;
    const double frameBudgetMs = 80.0;  // one interface-timer period
    std::printf("redraw of a 200-pane window: %.2f ms (baseline: one 12.5 Hz timer period, %.0f ms; ratio %.3f)\n", ms,
                frameBudgetMs, ms / frameBudgetMs);

    const int events = 200000;
    EventRecord e;
    t0 = Clock::now();
    for (int i = 0; i < events; ++i) {
        e.where = wd.dialog->ToGlobal(Point{static_cast<short>((i % 10) * 50 + 20), static_cast<short>((i % 20) * 50 + 20)});
        WDMouseClick(wd.dialog, &e);
        WDMouseMoved(wd.dialog, &e);
    }
    double sec = std::chrono::duration<double>(Clock::now() - t0).count();
    double perSecond = 2.0 * events / sec;
    const double baseline = 120.0;  // mouse events per second a pointer delivers at most
    std::printf("events dispatched through the pane tables: %.0f per second (baseline %.0f per second; ratio %.0f)\n",
                perSecond, baseline, perSecond / baseline);
    std::printf("clicks taken: %ld\n", gClicks);
    WDDisposeWindow(&wd);
    platform::ShutdownToolbox();
    return 0;
}
