#include "sequencer/register.h"

#include "core/seam.h"
#include "devices/framework/services.h"
#include "shell/appleevents.h"
#include "shell/eventloop.h"
#include "shell/filedialogs.h"
#include "shell/menus.h"
#include "shell/prefsdialog.h"
#include "shell/startup.h"
#include "sequencer/cue_searches.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/hotkeys_window.h"
#include "sequencer/timeline.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/internal_device.h"
#include "sequencer/key_patches.h"
#include "shell/keyboard.h"
#include "shell/window/TimecodeEditors.h"
#include "sequencer/cueline.h"
#include "sequencer/fileref.h"
#include "sequencer/noteoff.h"
#include "sequencer/framework_glue.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"
#include "sequencer/seams.h"
#include "sequencer/sequence_list_window.h"
#include "sequencer/seq_log.h"
#include "sequencer/show.h"
#include "sequencer/showfile.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

void TSMenuCreateForStartup() { TSMenuCreate(); }
void LoadShowForStartup() { LoadShowAtStartup(); }
short ShutDownForQuit(unsigned long saving) { return static_cast<short>(ShutDownTheShow(static_cast<uint32_t>(saving))); }
void MakeCueListsWindowForStartup() { MakeCueListsWindow(); }
void MakeKeyboardControlWindowForStartup() {
    MakeKeyboardControlWindow();
    OpenHotKeysWindow();
}
void StepSelectedCues(const SMPTE_FIELDS* step, short add) {
    if (step != nullptr) StepSelectedCueStarts(ENCODED_SMPTE_FRAME{step->hours, step->mins, step->secs, step->frames}, add != 0);
}
short SelectedCuesChange(short change, short device, long value) {
    return SearchAllSelectedCuesCurrentSeq(change, device, value, nullptr);
}
short RegisterList(LINKEDLIST* list) { return RegisterLoadSaveDataList(list); }

// The commands of other programs (the shell's command events).
bool LoadShowFromEvent(const char* path, bool first) {
    const FILE_SPEC spec = FileSpecFromPath(path ? path : "");
    return !spec.empty() && LoadFromAppleEvent(&spec, first);
}
bool PlayShowCueFromEvent(const char* cueNumber) { return SearchAllTracksForShowCueAndPlay(cueNumber) != 0; }
bool FindSequenceFromEvent(short mode, const char* name) { return FindSequence(mode, name, nullptr) != nullptr; }
// One cue line in show-file syntax, queued for output like a remote cue. The queue holds plain
// records, so the cue goes without its texts and attached data (output uses its numbers only).
bool QueueRemoteCueFromEvent(const char* line) {
    THE_SEQ_CUE cue{};
    if (line == nullptr || !LineToCue(line, &cue)) return false;
    SeqCaptureDecodedCue(&cue);
    THE_SEQ_CUE numbers = cue;
    numbers.CueNumber = numbers.Comment = numbers.Macro_s = numbers.Macro2_s = numbers.Macro3_s = nullptr;
    numbers.SpecialCueData = nullptr;
    numbers.InputRange = nullptr;
    DeleteTheSeqCue(&cue);
    return PutCueInBrixRemoteOutputBuffer(&numbers) != 0;
}

// The selection of the list shown by the grid is the grid's; other lists keep their marks.
LISTNODE* FirstSelectedCueInView(TRACK_DEF* list) {
    if (list == nullptr || list->Cues == nullptr) return nullptr;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        if (NodeCue(n)->Flags & kCueSelected) return n;
    return nullptr;
}
int16_t VisibleRowsInView(TRACK_DEF* list) {
    GRID_VIEW* grid = GetTrackCuesList();
    if (list == nullptr || grid->list != list->Cues || grid->window == nullptr || !CueListsWindowVisible()) return 0;
    return grid->displayedRows;
}

bool ToolkitDialogs() { return platform::ToolboxStarted(); }

// The internal device's queued window and mouse commands, on the main thread. Windows are named
// by their Window-menu id; a window that does not exist, or sizes below 1, do nothing.
void RunInternalWindowCommand(const THE_SEQ_CUE& cue) {
    WINDOWDEF* window = nullptr;
    for (const WINDOW_MENU_ENTRY& e : WindowMenuEntries())
        if (e.id == cue.Data1 && e.openable && e.window != nullptr) window = e.window;
    if (window == nullptr) return;
    switch (cue.Command) {
    case 23: WDOpenWindow(window); break;  // bring forward (or reopen)
    case 24: WDCloseWDWindow(window); break;  // close (hides a window that hides on close)
    case 28:  // the mouse to a point of the window
        if (window->dialog != nullptr && platform::WindowAlive(window->dialog))
            platform::WarpMouse(window->dialog->ToGlobal(Point{cue.Data3, cue.Data2}));
        break;
    case 30: WDMoveWindow(window, cue.Data2, cue.Data3); break;
    case 31:
        if (cue.Data2 > 0 && cue.Data3 > 0) WDSizeWindow(window, cue.Data2, cue.Data3);
        break;
    default: break;  // 34 to 36 carry nothing a window could do
    }
}

bool ConfirmRelativeTimesAlert() {
    if (!ToolkitDialogs() || platform::FindDialogTemplate(3011) == nullptr) return true;
    return platform::RunAlert(3011, {}, nullptr) == 1;
}
// The delete and new-show questions. Without the toolkit nobody can answer them, and a show is
// never lost to an unanswered question: they refuse, saying so in the log.
bool ConfirmDeleteAlert(const char* text) {
    const char* question = text != nullptr ? text : "";
    if (!ToolkitDialogs() || platform::FindDialogTemplate(194) == nullptr) {
        SeqLog("sequencer: \"%s\" not asked without the window toolkit (nothing deleted)", question);
        return false;
    }
    return VaAlertCancelDelete(0, "%s", question) == 1;
}
// Stop alert 3002: item 3 makes the new show.
bool ConfirmNewShowAlert() {
    if (!ToolkitDialogs() || platform::FindDialogTemplate(3002) == nullptr) {
        SeqLog("sequencer: the new-show question is not asked without the window toolkit (show kept)");
        return false;
    }
    return platform::RunAlert(3002, {}, nullptr) == 3;
}
// Dialog 207: the base time of a list going back to absolute times.
bool AbsoluteBaseTimeDialog(ENCODED_SMPTE_FRAME* base) {
    if (base == nullptr) return false;
    if (!ToolkitDialogs() || platform::FindDialogTemplate(207) == nullptr) return true;
    DialogPtr d = LOADDIALOG(207, nullptr, -1);
    if (d == nullptr) return true;
    char text[64];
    ConvertTickCountToTimeCodeString(base, text, sizeof text);
    SetDialogCText(d, 3, text);
    d->Show();
    d->Select();
    SetDefaultEditText(d, 3);
    short item = 0;
    do {
        item = RunDialogModal(d, FilterProcUPP);
    } while (item != 1 && item != 2 && item > 0);
    bool ok = false;
    if (item == 1) {
        char typed[kDialogTextBuffer] = {};
        GetDialogCText(d, 3, false, typed);
        SMPTE_FIELDS f;
        if (ParseTypedTimecode(typed, 120, &f)) *base = ENCODED_SMPTE_FRAME{f.hours, f.mins, f.secs, f.frames};
        ok = true;
    }
    platform::DisposeToolboxWindow(d);
    return ok;
}

void FillShellSeams() {
    SeamFiller fill(Subsystem::Sequencer);
    SequencerStartupSeam& startup = SequencerStartup();
    fill(startup.CreateCueManagementBuffers, &CreateCueManagementBuffers);
    fill(startup.TSMenuCreate, &TSMenuCreateForStartup);
    fill(startup.LoadShowAtStartup, &LoadShowForStartup);
    fill(startup.ShutDownTheShow, &ShutDownForQuit);
    RegisterPanelKind(kPanelCueLists, &MakeCueListsWindowForStartup, Subsystem::Sequencer);
    fill(startup.SetUpUTLScrollUPP, &SetUpUTLScrollUPP);
    // The timeline is pane type 14 of the toolkit; its scroll bar scrolls by the pane's rules.
    RegisterPaneTypeInitialiser(14, UTLInitMethods);
    fill(ListScroll().TimelineHorizControlScroll, &UTLUCDefaultHorizScrollGlue);
    RegisterPanelKind(kPanelKeyboardControl, &MakeKeyboardControlWindowForStartup, Subsystem::Sequencer);
    // The computer keyboard fires the selected key patch's cues.
    fill(KeyHooks().QuorlaPresetButton, &KeyboardPressFromScanCode);

    // The interface timer's work.
    fill(EventLoopWork().WriteOutTicks, &WriteOutTicks);
    fill(EventLoopWork().CueWindowThread, &CueWindowThread);

    AppleEventActionsSeam& events = AppleEventActions();
    fill(events.LoadFromAppleEvent, &LoadShowFromEvent);
    fill(events.SearchAllTracksForShowCueAndPlay, &PlayShowCueFromEvent);
    fill(events.FindSequence, &FindSequenceFromEvent);
    fill(events.StopAllSequences, &StopAllSequences);
    fill(events.QueueRemoteCue, &QueueRemoteCueFromEvent);

    // The show and cue-list menu commands.
    MenuActionsSeam& menus = MenuActions();
    fill(menus.DeleteAllLists, &DeleteAllLists);
    fill(menus.LoadShow, [] { LoadShow(); });
    fill(menus.SaveShow, [] { SaveShow(); });
    fill(menus.SaveShowNow, [] { SaveShowNow(); });
    fill(menus.ExportCueListAsText, &ExportCueListAsText);
    fill(menus.MakeNewTrack, [] { MakeNewTrack(); });
    fill(menus.DeleteSequence, [](short mode) { DeleteSequence(mode); });
    fill(menus.SetTrackInsertMode, [](short mode) { SetTrackInsertMode(mode); });
    fill(AppPreferenceSetters().KeyboardOverrideMode, [](short op, long v) -> long { return KeyboardOverrideMode(op, v); });
    fill(TimecodeEditing().StepSelectedCueStarts, &StepSelectedCues);
    fill(menus.DoGotoCueDialog, [] { DoGotoCueDialog(); });
    fill(menus.RedrawWindowsWithTime, [] { WDRedrawWindow(kCueListsWindowID); });
    fill(MenuActions().CuePasteMode, [](short op, short mode) -> short { return CuePasteMode(op, mode); });
}

void FillDeviceFrameworkSeams() {
    SeamFiller fill(Subsystem::Sequencer);
    SequencerServicesSeam& services = SequencerServices();
    fill(services.PlayBarTick, &PlayBarTick);
    fill(services.GetRealRecordTime, &GetRealRecordTime);
    fill(services.GetAbsoluteTime, &GetAbsoluteTime);
    fill(services.InitInternalDevice, &InitInternalDevice);
    fill(services.SearchAllSelectedCuesCurrentSeq, &SelectedCuesChange);
    fill(services.RegisterLoadSaveDataList, &RegisterList);
    fill(services.TSMenuCreate, &TSMenuCreateForStartup);
    // The Status window's cue-list page shows the lists as the cue list status window does.
    fill(services.StatusCueListsView, &GetStatusCueListsView);
    fill(services.RefreshStatusCueLists, &RefreshStatusCueLists);
}

// The sequencer's own dialog table: the shell below it has the save-before-closing question;
// the alerts, confirmations and file choosers use the toolkit's windows where it runs.
void FillSequencerSeams() {
    SeamFiller fill(Subsystem::Sequencer);
    fill(DialogSeam().ShutDownDialogue, &ShutDownDialogueItem);
    fill(DialogSeam().StopAlert, [](const char* text) { DoStandardErrorAlert(0, text); });
    // Show files are chosen with the shell's file dialogs.
    fill(DialogSeam().ChooseSaveFile, [](std::string* path) -> bool {
        FILE_DIALOG_REPLY reply;
        reply.path = path ? *path : std::string();
        if (MySaveDocument(&reply) != 0 || !reply.good || path == nullptr) return false;
        *path = reply.path;
        return true;
    });
    fill(DialogSeam().ChooseOpenFile, [](std::string* path) -> bool {
        FILE_DIALOG_REPLY reply;
        reply.path = path ? *path : std::string();
        if (DoOpenDocument(&reply) != 0 || !reply.good || path == nullptr) return false;
        *path = reply.path;
        return true;
    });

    // The cue-list window is the view of the current list.
    SequencerCueViewSeam& view = CueViewSeam();
    fill(view.FirstSelectedCue, &FirstSelectedCueInView);
    fill(view.VisibleRows, &VisibleRowsInView);
    fill(view.RedrawView, [](TRACK_DEF* list) {
        if (list == GetCurrentCueListTrack()) UpdateCueListInWindow();
    });
    fill(view.ScrollView, [](TRACK_DEF* list, int16_t rows) {
        if (list == GetCurrentCueListTrack()) ScrollCueListInWindow(rows);
    });
    fill(view.MoveMarker, [](TRACK_DEF* list, LISTNODE* node) {
        GRID_VIEW* grid = GetTrackCuesList();
        if (list != nullptr && grid->list == list->Cues && grid->window != nullptr && CueListsWindowVisible())
            ULMMarker(grid, 1, node);
    });
    fill(view.RedrawTimeline, [](int16_t how) { RedrawTimeline(how); });

    // The relative-times question and the base-time dialog, with their real windows where the
    // toolkit runs; without it they answer as their defaults do. The delete and new-show
    // questions likewise, but headless they refuse.
    fill(DialogSeam().ConfirmRelativeTimes, &ConfirmRelativeTimesAlert);
    fill(DialogSeam().ConfirmDelete, &ConfirmDeleteAlert);
    fill(DialogSeam().ConfirmNewShow, &ConfirmNewShowAlert);
    fill(DialogSeam().AbsoluteBaseTime, &AbsoluteBaseTimeDialog);

    // The internal device's window commands name the application's windows by Window-menu id.
    fill(WindowsSeam().RunWindowCommand, &RunInternalWindowCommand);
    fill(WindowsSeam().WindowMenuText, [](int16_t id) -> std::string {
        for (const WINDOW_MENU_ENTRY& e : WindowMenuEntries())
            if (e.id == id && e.openable) return e.name.substr(0, 30);
        return std::string();
    });
}

}  // namespace

void RegisterSequencer() {
    FillDeviceFrameworkSeams();
    FillShellSeams();
    FillSequencerSeams();
}

}  // namespace orv
