// LIBS: orv_sequencer orv_shell orv_devices_framework
// The Cue Lists window over a 10,000-cue list, in the grid and in the timeline: the interface
// timer's pass (p99) and a full redraw, next to a 200-pane window's redraw in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "sequencer/cuelist_window.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/register.h"
#include "sequencer/timeline.h"
#include "sequencer/tracklist.h"
#include "shell/register.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

void DrawCell(WDLISTITEM* p, DialogPtr d) {
    Rect r = WDPaneRect(d, p);
    DrawGenCGTextBox(0x1 | 0x2, "Cue 12", 16, &r, 0xFF000000, 0xFFE0E0E0, 0xFF404040);
}
USERCUSTOM_DEF gCell{DrawCell, nullptr, nullptr, nullptr};

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// The mean redraw of a window and the p99 of the timer's pass.
void Measure(const char* what, WINDOWDEF* wd) {
    std::vector<double> passes;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = Clock::now();
        CueWindowThread(0);
        passes.push_back(Ms(t0));
    }
    const int redraws = 10;
    const auto t0 = Clock::now();
    for (int i = 0; i < redraws; ++i) WDDrawContents(wd->dialog);
    const double redraw = Ms(t0) / redraws;
    const double target = 20.0;
    std::printf("%s: timer pass p99 %.3f ms (target %.0f ms; ratio %.3f), full redraw %.2f ms\n", what, P99(passes),
                target, P99(passes) / target, redraw);
}

}  // namespace

int main() {
    platform::ToolboxSettings s;
    s.scriptedClock = true;
    platform::InitToolbox(s);
    platform::SetToolboxLogSink([](const std::string&) {});
    // The build folder's copy of the interface resources, beside the bench folder.
    std::error_code ec;
    const auto ui = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "resources" / "ui";
    platform::LoadUiResources(ui.string());
    RegisterShell();
    RegisterSequencer();
    CreatePaneMethods();
    CreateCueManagementBuffers();
    MakeCueListsWindow();
    WINDOWDEF* wd = GetCueListsWindowDef();
    if (wd->dialog == nullptr) {
        std::printf("the Cue Lists window did not open (resources at %s)\n", ui.string().c_str());
        return 1;
    }
    TRACK_DEF* list = CreateTrack(0, "Bench");
    {
        SeqLock lock(SequencerMutex());
        for (int i = 0; i < 10000; ++i) {
            THE_SEQ_CUE cue{};
            cue.DeviceType = 0;
            cue.Command = 14;
            cue.CueStart = TicksToTime(i * 60L);
            AddNode(0, 1, list->Cues, &cue);
        }
    }
    ChangeToTrack(list);
    std::printf("cues in the list: %d\n", GetLinkedListElementCount(list->Cues));
    Measure("grid", wd);
    list->Flags |= kTrackShowTimeline;
    CueWindowThread(0);
    Measure("timeline", wd);

    // The plain 200-pane window of bench/window_redraw, for comparison.
    std::string tpl = "dialog 3000 \"Bench\" 0 40 1000 540 document\n";
    for (int i = 0; i < 200; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "    user %d %d %d %d\n", (i % 20) * 50, (i / 20) * 50, (i % 20) * 50 + 48,
                      (i / 20) * 50 + 48);
        tpl += line;
    }
    tpl += "end\n";
    platform::LoadUiResourceText(tpl, "bench");
    std::vector<WDLISTITEM> panes(200);
    for (int i = 0; i < 200; ++i) panes[i] = WDLISTITEM{static_cast<short>(i + 1), 15, 0, &gCell};
    WINDOWDEF plain;
    plain.dialogID = 3000;
    plain.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
    plain.panes = panes.data();
    plain.paneCount = 200;
    WDOpenWindow(&plain);
    const auto t0 = Clock::now();
    for (int i = 0; i < 10; ++i) WDDrawContents(plain.dialog);
    std::printf("200-pane window redraw: %.2f ms\n", Ms(t0) / 10);
    platform::ShutdownToolbox();
    return 0;
}
