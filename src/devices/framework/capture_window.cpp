// The "Status" window of the capture monitor: the captured records, newest at the bottom, and the
// buttons that switch capture and its options; a selector below turns the window to the cue-list
// page or to the port status page (every IP and serial port with its live state).
#include <chrono>
#include <cstdio>
#include <cstring>

#include "devices/framework/capture.h"
#include "devices/framework/device_table.h"
#include "devices/framework/net/port_setup_dialog.h"
#include "devices/framework/services.h"
#include "devices/framework/timecode.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/SelectorPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr short kCaptureDialog = 129;
constexpr short kListItem = 4;
constexpr short kLineHeight = 14;
constexpr short kCueListsItem = 5;
constexpr short kPortStatusItem = 6;
constexpr short kSelectorItem = 13;

WINDOWDEF CaptureWindowDef;
std::chrono::steady_clock::time_point gLastRefresh, gLastStatusPass, gLastCueListsPass;
short captureWindowMode = 0;

const char* const kPageLabels[] = {"Capture", "Cue Lists", "Serial Ports"};

short CaptureSelectorMessages(short message, const USelMessage& m);

USERSELECTOR_DEF MakeSelector() {
    USERSELECTOR_DEF s;
    s.flags = kUSelAskLabels;
    s.margin = 4;
    s.tabWidth = 90;
    s.count = 3;
    s.callback = CaptureSelectorMessages;
    return s;
}
USERSELECTOR_DEF theCaptureSelector = MakeSelector();

WDLISTITEM gCapturePanes[3] = {
    {kSelectorItem, 16, 0, &theCaptureSelector, 0, 0, 0, 0},
    {kPortStatusItem, 2, 0x30, nullptr, 0, 0, 0, 0},
    {kCueListsItem, 2, 0x30, nullptr, 0, 0, 0, 0},  // the sequencer's grid, when it has one
};

bool HasCueListsPage() { return CaptureWindowDef.paneCount > 2 && gCapturePanes[2].data != nullptr; }

bool WindowShown() {
    return CaptureWindowDef.dialog != nullptr && platform::WindowAlive(CaptureWindowDef.dialog) &&
           CaptureWindowDef.dialog->Visible();
}

// The buttons' titles say what they switch and whether it is on.
void ShowButtons(DialogPtr d) {
    const CAPTURE_STATE s = GetCaptureState();
    struct Row {
        short item;
        const char* title;
        bool on;
    };
    const Row rows[] = {{1, "Input", s.input != 0},        {7, "Output", s.output != 0},
                        {8, "Cues In", (s.options & kCaptureOptDecoded) != 0},
                        {10, "Bytes In", (s.options & kCaptureOptBytesIn) != 0},
                        {9, "Cues Out", (s.options & kCaptureOptCuesOut) != 0},
                        {11, "Bytes Out", (s.options & kCaptureOptBytesOut) != 0}};
    for (const Row& r : rows)
        if (platform::DialogItem* item = d->Item(r.item); item && item->control)
            platform::SetControlValue32(item->control, r.on ? 1 : 0);
}

// The rows that fit, the newest last: number, source, time, device text, command text.
void DrawRows(DialogPtr d) {
    platform::DialogItem* area = d->Item(kListItem);
    if (area == nullptr || captureWindowMode != 0) return;
    Rect r = area->rect;
    EraseCRect(&r, 0, 0xFFD7D7D7);
    SetDFont(16);
    const auto& records = CapturedCues();
    const int fit = std::max(0, r.Height() / kLineHeight);
    const size_t first = records.size() > static_cast<size_t>(fit) ? records.size() - static_cast<size_t>(fit) : 0;
    short top = r.top;
    for (size_t i = first; i < records.size(); ++i) {
        THE_SEQ_CUE cue = records[i];
        char source[32] = "", time[40] = "", device[256] = "", command[256] = "";
        CaptureSourceLabel(&cue, source, sizeof source);
        ConvertTickCountToTimeCodeString(&cue.CueStart, time);
        GetDeviceString(&cue, device);
        GetCommandString(&cue, command);
        char line[700];
        std::snprintf(line, sizeof line, "%4zu  %-10s %s  %-10s %s", i + 1, source, time, device, command);
        Rect text{static_cast<short>(top + kLineHeight - 3), static_cast<short>(r.left + 4),
                  static_cast<short>(top + kLineHeight), r.right};
        DrawGenText(0, line, &text, cue.DeviceType == kCaptureDevice ? 61 : 63, 1, 0, 0);
        top = static_cast<short>(top + kLineHeight);
    }
}

short WindowMessages(short message, WINDOWDEF*, const WDMessageArg& arg) {
    switch (message) {
    case 3: SaveCaptureOptions(); break;
    case 5: LoadCaptureOptions(); break;
    case 9:
        if (arg.event != nullptr && CaptureWindowDef.dialog != nullptr) {
            const platform::TbPoint local = CaptureWindowDef.dialog->ToLocal(arg.event->where);
            const short item = CaptureWindowDef.dialog->ItemAt(local);
            if (item == 1 || item == 2 || (item >= 7 && item <= 11)) CaptureButtonPress(item);
            RefreshCaptureWindow(true);
        }
        break;
    case 10: RefreshCaptureWindow(true); break;
    default: break;
    }
    return 0;
}

// Shows the page of tab `tab`: 0 the captured records, 1 the cue-list page, 2 the port status.
void ShowCapturePage(short tab) {
    DialogPtr d = CaptureWindowDef.dialog;
    if (d == nullptr || !platform::WindowAlive(d)) return;
    captureWindowMode = tab;
    // The records' area is drawn by the window itself, only on the capture page.
    WDItemMove(d, tab == 2 ? 2 : 3, {kPortStatusItem});
    if (HasCueListsPage()) WDItemMove(d, tab == 1 ? 2 : 3, {kCueListsItem});
    WDWindowRedraw(&CaptureWindowDef);
}

short CaptureSelectorMessages(short message, const USelMessage& m) {
    if (m.tab < 0 || m.tab > 2) return 0;
    if (message == 1) ShowCapturePage(m.tab);
    if (message == 2 && m.text != nullptr) std::snprintf(m.text, 256, "%s", kPageLabels[m.tab]);
    return 0;
}

}  // namespace

void CaptureWindowIdle() {
    if (captureWindowMode == 1 && HasCueListsPage() && WindowShown()) {
        const auto t = std::chrono::steady_clock::now();
        if (t - gLastCueListsPass < std::chrono::milliseconds(250)) return;  // 15 ticks
        gLastCueListsPass = t;
        platform::PortSaver keep;
        platform::SetCurrentPort(&CaptureWindowDef.dialog->GetPort());
        SequencerServices().RefreshStatusCueLists();
        CaptureWindowDef.dialog->Present();
        return;
    }
    if (captureWindowMode != 2 || !WindowShown()) return;
    const auto t = std::chrono::steady_clock::now();
    if (t - gLastStatusPass < std::chrono::milliseconds(250)) return;  // 15 ticks
    gLastStatusPass = t;
    platform::PortSaver keep;
    platform::SetCurrentPort(&CaptureWindowDef.dialog->GetPort());
    GRID_ITEM item;
    ULMSearchLinkedList(PortViewForStatus(), &item, 5, &UpdateDisplayedSerialPorts);
    CaptureWindowDef.dialog->Present();
}

short GetCaptureWindowMode() { return captureWindowMode; }
void SetCaptureWindowMode(short tab) {
    if (tab < 0 || tab > 2) return;
    theCaptureSelector.selected = tab;
    ShowCapturePage(tab);
}

void RefreshCaptureWindow(bool now) {
    if (!WindowShown()) return;
    const auto t = std::chrono::steady_clock::now();
    if (!now && t - gLastRefresh < std::chrono::milliseconds(250)) return;  // 15 ticks
    gLastRefresh = t;
    DialogPtr d = CaptureWindowDef.dialog;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    ShowButtons(d);
    platform::DrawDialogItems(d);
    DrawRows(d);
    d->Present();
}

void OpenCaptureWindow() {
    if (!platform::ToolboxStarted()) return;
    CaptureWindowDef.dialogID = kCaptureDialog;
    CaptureWindowDef.flags = kWDPaneWindow | kWDFromTemplate | kWDVisibleByDefault | kWDHideOnClose;
    gCapturePanes[1].data = PortViewForStatus();
    gCapturePanes[2].data = SequencerServices().StatusCueListsView();
    CaptureWindowDef.panes = gCapturePanes;
    CaptureWindowDef.paneCount = gCapturePanes[2].data != nullptr ? 3 : 2;
    CaptureWindowDef.title = "Status";
    CaptureWindowDef.messages = &WindowMessages;
    CaptureWindowDef.windowID = 129;
    CaptureWindowDef.menuGroup = 2;
    CaptureWindowDef.minSize[0] = 150;
    CaptureWindowDef.minSize[1] = 150;
    CaptureWindowDef.maxSize[0] = 1000;
    CaptureWindowDef.maxSize[1] = 800;
    WDOpenWindow(&CaptureWindowDef);
    // The capture page shows first.
    captureWindowMode = 0;
    theCaptureSelector.selected = 0;
    if (CaptureWindowDef.dialog != nullptr) {
        WDItemMove(CaptureWindowDef.dialog, 3, {kPortStatusItem});
        if (HasCueListsPage()) WDItemMove(CaptureWindowDef.dialog, 3, {kCueListsItem});
    }
    RefreshCaptureWindow(true);
}


}  // namespace orv
