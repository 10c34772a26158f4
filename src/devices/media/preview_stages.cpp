// The movie preview stages (device slot 17): numbered windows "Movie Preview n" that the movie
// players draw into, switched to full screen on a chosen display by cues or from the panel. Cues
// arrive on the real-time tick and are only queued there; the windows change on the main thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/logs.h"
#include "devices/av/cue_cells.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/settings.h"
#include "devices/media/movie_device.h"
#include "devices/media/movie_windows.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "sequencer/queues.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// One stage's window and its state. fullScreen is what the cues set and shownFullScreen what the
// panel row last drew, so the two differ until UpdateDisplayed catches up. fullScreenWindow is the
// stage's own def.dialog under a second name, not an extra window, so it is never disposed
// separately.
struct ONE_PREVIEW_STAGE {
    platform::Window* fullScreenWindow = nullptr;
    WINDOWDEF def;
    char title[32] = {};
    int16_t fullScreen = 0;
    int16_t shownFullScreen = 0;
    // Zero-based index into the list of screens; the panel shows it plus one.
    int16_t display = 0;
    uint8_t redraw = 0;
    // Taken just before the window grows to full screen; PreviewControl skips the restore when it
    // is empty.
    platform::TbRect restoreBounds;
    bool primed = false;  // the window was made black once it showed
};

// Indexed by the cue's DeviceID. Open windows refer to the def and title inside an element, and
// MoviesWindowMessages finds a stage by the address of its def, so the elements must stay where
// they are.
std::array<ONE_PREVIEW_STAGE, kMaxStages> TheStages;
std::atomic<int16_t> numPreview{0};
// Counted in InitQTPreviewDevice, so a screen attached later is not offered by the panel until
// that runs again.
int16_t maxScreens = 1;
bool separatorAdded = false;

// The queue of cues from the tick: a fixed pool of 15, unsorted.
std::mutex gPreviewMutex;
// The vectors below hold indices into this pool. An index is either free or queued, never both,
// and both lists change only under gPreviewMutex.
std::array<THE_SEQ_CUE, kPreviewBufferSize> gPreviewPool{};
std::vector<int> gPreviewFree, gPreviewQueued;

// Both lists get their full capacity here, so the push_back calls on the tick never allocate. The
// indices go in from 14 down to 0, which makes entry 0 the first one taken from the back.
void CreatePreviewBuffer() {
    std::lock_guard lock(gPreviewMutex);
    gPreviewFree.clear();
    gPreviewQueued.clear();
    gPreviewFree.reserve(kPreviewBufferSize);
    gPreviewQueued.reserve(kPreviewBufferSize);
    for (int i = kPreviewBufferSize - 1; i >= 0; --i) gPreviewFree.push_back(i);
}

// The answer is at least 1, even with no toolbox or an empty screen list, so display 0 stays a
// valid choice.
short CountGDevices() {
    if (!platform::ToolboxStarted()) return 1;
    return static_cast<short>(std::max<size_t>(1, platform::Screens().size()));
}

// Message callback shared by the stage windows. It answers 1 only when it used up a click itself,
// by closing or resizing the window; otherwise 0 leaves the event to the caller.
short MoviesWindowMessages(short message, WINDOWDEF* wd, const WDMessageArg& arg) {
    if (message == 10 && wd != nullptr && wd->dialog != nullptr) {
        // The window's contents were drawn: black, and the stage's movies on it.
        wd->dialog->GetPort().FillRect(wd->dialog->LocalBounds(), 0x000000);
        // The callback gets only the window's definition, so the stage number is recovered by
        // comparing addresses.
        for (short s = 0; s < kMaxStages; ++s)
            if (&TheStages[static_cast<size_t>(s)].def == wd) UpdateMoviesWindowsOnStage(s);
        return 0;
    }
    if (message == 1 || message == 6 || message == 7) {
        // The stage is not looked up here: every row is flagged, and UpdateDisplayed clears the
        // flag as it redraws each one.
        for (ONE_PREVIEW_STAGE& s : TheStages) s.redraw = 1;
        return 0;
    }
    if (message == 9 && arg.event != nullptr && wd != nullptr && wd->dialog != nullptr) {
        // One of the three bits in the mask is enough to turn the click into a close.
        if ((platform::KeyModifiers() & 0x1900) != 0) {
            WDCloseWDWindow(wd);
            return 1;
        }
        const platform::TbPoint local = wd->dialog->ToLocal(arg.event->where);
        const platform::TbRect bounds = wd->dialog->LocalBounds();
        // The bottom right corner serves as the grow area. With local bounds of 640 by 480
        // starting at 0, a click must lie beyond h 610 and v 450; other clicks fall through to the
        // 0 below.
        if (local.h > bounds.right - 30 && local.v > bounds.bottom - 30) {
            platform::TrackWindowGrow(wd->dialog, arg.event->where, platform::MakeRect(80, 60, 4096, 4096));
            return 1;
        }
    }
    return 0;
}

// The picture last drawn stays when the window is drawn again (an update, a resize).
void DrawStageContents(platform::Window* w, short) {
    // Installed as the draw procedure of item 1 in each stage dialog. It receives only the window,
    // so it searches for the stage that owns it. The black fill has to come before the movie
    // update, or it would cover the picture.
    if (w == nullptr) return;
    for (short s = 0; s < numPreview.load(); ++s) {
        if (TheStages[static_cast<size_t>(s)].def.dialog != w) continue;
        // A stage is black where no movie draws.
        w->GetPort().FillRect(w->LocalBounds(), 0x000000);
        UpdateMoviesWindowsOnStage(s);
    }
}


// ---- The stages' panel: one row per stage ----

enum : short { kStageNumber = 1, kStageFullScreen, kStageIndicator, kStageNumber2, kStageDisplay, kStageGround };
// The zero-based stage whose row the shared buttons draw and act on. The panel has one set of
// buttons for all rows, so this must be set before a button callback runs; SetCurrentEdit and
// UpdateDisplayed do that.
int16_t currentEdit = 0;

// def points into panes, and the panes point at elements of buttons, so neither vector may grow or
// shrink once the panel is built.
struct StagePanel {
    std::vector<BUTTON_DEF> buttons;
    std::vector<WDLISTITEM> panes;
    USERPICT_DEF ground;
    WINDOWDEF def;
};
StagePanel& PreviewPanel();

// The panel's buttons carry kUBNoErase, so the box has to clear its own background before drawing,
// or the previous text would show through.
void StageBox(Rect* r, const std::string& text, uint32_t fill) {
    if (r == nullptr) return;
    EraseCRect(r, 0, 0xFF262A30);
    DrawGenCGTextBox(0x1, text.c_str(), 31, r, 0xFFFFFFFF, fill, 0xFF7A8490);
}

// Builds the cue that would flip the stage: command 2 (off) while it is full screen, 1 (on)
// otherwise. For the third row in its window this gives DeviceID 2 and Command 1. The stage is not
// range-checked here; the caller has done it.
THE_SEQ_CUE StageCue(short stage) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kPreviewDevice;
    cue.DeviceID = stage;
    cue.Command = TheStages[static_cast<size_t>(stage)].fullScreen ? 2 : 1;
    return cue;
}

// One callback for all buttons of a row: the code tells which button, currentEdit which stage.
// Message 4 draws, 0 opens the display menu, 1 presses and 14 fills a drag with a cue.
short PreviewButtonPress(short message, short code, const UBMessage& m) {
    const short stage = currentEdit;
    if (stage < 0 || stage >= kMaxStages) return 0;
    ONE_PREVIEW_STAGE& st = TheStages[static_cast<size_t>(stage)];
    switch (message) {
        case 0:
            if (code == kStageDisplay) {
                std::vector<std::string> items;
                for (int i = 1; i <= maxScreens; ++i) items.push_back("Screen " + std::to_string(i));
                // Menu items count from 1 and displays from 0: display 1 is passed as item 2, and
                // choosing item 3 stores 2. An answer of 0 or less keeps the old display. The
                // choice is used at the next switch to full screen; a stage already full screen is
                // not moved.
                const short chosen = PopUpChoice(items, static_cast<short>(st.display + 1), m.rect);
                if (chosen > 0) st.display = static_cast<int16_t>(chosen - 1);
                return 1;
            }
            return 0;
        case 1:
            if (code == kStageFullScreen) {
                // The press does not touch the stage directly. It becomes a cue like one from a
                // list, and fullScreen changes when PreviewControl handles such a cue.
                THE_SEQ_CUE cue = StageCue(stage);
                ControlPanelButtonPress(&cue);
            }
            return 0;
        case 4:
            switch (code) {
                case kStageNumber:
                case kStageNumber2: StageBox(m.rect, std::to_string(stage + 1), 0xFF3A4048); break;
                // The label names what a press would do, in step with StageCue, while the
                // indicator's colour shows the present state.
                case kStageFullScreen: StageBox(m.rect, st.fullScreen ? "Full Screen Off" : "Full Screen On", 0xFF34506A); break;
                case kStageIndicator: StageBox(m.rect, "", st.fullScreen ? 0xFF4CFF4C : 0xFF1E3A1E); break;
                case kStageDisplay: StageBox(m.rect, "Screen " + std::to_string(st.display + 1), 0xFF34506A); break;
                default: break;
            }
            return 0;
        case 14:
            if (code != kStageFullScreen || m.drag == nullptr) return 0;
            {
                // The cue is fixed at the moment of the drag: dropped in a list, it keeps that on
                // or off command whatever the stage does later.
                THE_SEQ_CUE cue = StageCue(stage);
                SetUpDraggingTheSeqCue(m.drag, &cue);
            }
            return 1;
        default: return 0;
    }
}

// The panel's currentInstance callback: ops 2 and 3 select a row, other ops only report it. The
// unit is stored unchecked, which is why the users of currentEdit test its range.
short SetCurrentEdit(short op, short unit) {
    if (op == 2 || op == 3) currentEdit = unit;
    return currentEdit;
}

// Redraws only the parts of a row whose state differs from what was last drawn, so it can run on
// each idle pass without repainting the panel.
short UpdateDisplayed(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short stage, short) {
    if (stage < 0 || stage >= numPreview.load()) return 0;
    ONE_PREVIEW_STAGE& st = TheStages[static_cast<size_t>(stage)];
    const short saved = currentEdit;
    // The button callbacks take their stage from currentEdit, so it is switched for the redraw and
    // put back afterwards; otherwise refreshing one row would change the row being edited.
    currentEdit = stage;
    WINDOWDEF* wd = window ? window : &PreviewPanel().def;
    if (st.fullScreen != st.shownFullScreen) {
        st.shownFullScreen = st.fullScreen;
        WDRedrawWindowItemList(wd, 1, {kStageIndicator, kStageFullScreen});
    }
    if (st.redraw) {
        st.redraw = 0;
        WDRedrawWindowItemList(wd, 1, {kStageNumber2});
    }
    currentEdit = saved;
    return 0;
}

// Built once, on first use, and kept for the life of the program. The enum order matters: the
// items before kStageGround become buttons, and the ground is a picture pane.
StagePanel& PreviewPanel() {
    static StagePanel p = [] {
        StagePanel parts;
        for (short item = kStageNumber; item < kStageGround; ++item) {
            BUTTON_DEF b;
            b.code = item;
            b.callback = PreviewButtonPress;
            b.flags = kUBCustomDraw | kUBNoErase;
            if (item == kStageFullScreen) b.flags |= kUBHoverHilite | kUBDragOut;
            if (item == kStageDisplay) b.flags |= kUBHoverHilite;
            parts.buttons.push_back(b);
        }
        parts.ground = USERPICT_DEF{};
        parts.ground.picture = parts.ground.selectedPicture = 246;
        parts.ground.code = kStageGround;
        parts.panes.push_back({kStageGround, 8, 0, &parts.ground, 0, 0, 300, 32});
        // The addresses are taken only after the last button was added, because a push_back can
        // move the vector's elements. The same holds for panes.data() below.
        for (BUTTON_DEF& b : parts.buttons) parts.panes.push_back({b.code, 1, 0, &b, 0, 0, 0, 0});
        parts.def.dialogID = 246;
        parts.def.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
        parts.def.paneCount = static_cast<short>(parts.panes.size());
        parts.def.panes = parts.panes.data();
        parts.def.windowID = 2432;
        parts.def.menuGroup = 3;
        parts.def.currentInstance = SetCurrentEdit;
        parts.def.updateCallback = UpdateDisplayed;
        return parts;
    }();
    return p;
}

// Carries out a cue on the main thread. A command for the state the stage is already in does
// nothing, so a second "on" cannot overwrite restoreBounds with the full-screen size. The answer
// is 1 in every case, also for a stage out of range.
short PreviewControl(const THE_SEQ_CUE& cue) {
    const short stage = cue.DeviceID;
    if (stage < 0 || stage >= numPreview.load()) return 1;
    ONE_PREVIEW_STAGE& s = TheStages[static_cast<size_t>(stage)];
    platform::Window* w = s.def.dialog;
    if (cue.Command == 1 && !s.fullScreen) {
        s.fullScreenWindow = nullptr;
        if (w != nullptr && platform::WindowAlive(w)) {
            // Full screen: the stage's own window covers the chosen display.
            const std::vector<platform::ScreenInfo> screens = platform::Screens();
            // The main screen is the fallback when the stored display index has no entry in the
            // present screen list.
            platform::TbRect target = platform::MainScreenBounds();
            if (s.display >= 0 && static_cast<size_t>(s.display) < screens.size()) target = screens[static_cast<size_t>(s.display)].bounds;
            // Must come before the move and resize, which would replace the bounds to be
            // remembered.
            s.restoreBounds = w->GlobalBounds();
            w->MoveTo(target.left, target.top);
            w->Resize(target.Width(), target.Height());
            s.fullScreenWindow = w;
        }
        // Set even when the stage has no open window, so that the panel and the next toggle cue
        // still follow the state.
        s.fullScreen = 1;
        // Makes PreviewPanelIdle paint the window black once more at its new size, after which the
        // movies are drawn again.
        s.primed = false;
        UpdateMoviesWindowsOnStage(stage);
    } else if (cue.Command == 2 && s.fullScreen) {
        s.fullScreen = 0;
        // The window may have been closed while it was full screen; then only the state goes back.
        if (s.fullScreenWindow != nullptr && platform::WindowAlive(s.fullScreenWindow) && !s.restoreBounds.Empty()) {
            s.fullScreenWindow->MoveTo(s.restoreBounds.left, s.restoreBounds.top);
            s.fullScreenWindow->Resize(s.restoreBounds.Width(), s.restoreBounds.Height());
        }
        s.fullScreenWindow = nullptr;
        s.primed = false;
        UpdateMoviesWindowsOnStage(stage);
        WDRedrawAllWindows();
        platform::SetCursorShape(1);
    }
    return 1;
}

// Works in two ways. While a grid item is being drawn it paints the text there and returns null,
// meaning nothing is left to draw; otherwise the text is returned in the buffer. The buffer must
// hold 64 bytes, and an unknown command leaves it untouched.
char* PreviewCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue == nullptr || buffer == nullptr) return buffer;
    const char* text = cue->Command == 1 ? "Full Screen On" : cue->Command == 2 ? "Full Screen Off" : nullptr;
    if (text == nullptr) return buffer;
    std::snprintf(buffer, 64, "%s", text);
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        GenericCommandStringDraw(item, 1, 0xff000000, 0xffc8c8c8, 0, 85, text);
        return nullptr;
    }
    return buffer;
}

// Same two ways as PreviewCommandString. The number shown is the stage plus one, so DeviceID 2
// reads as 3, and a null cue counts as stage 0.
char* PreviewDeviceString(THE_SEQ_CUE* cue, char* buffer) {
    if (buffer == nullptr) return nullptr;
    std::snprintf(buffer, 64, "Movie  Preview %d", (cue ? cue->DeviceID : 0) + 1);
    if (DRAWGRIDITEM* item = GetCurrentDrawItem()) {
        GenericDeviceStringDrawWithIcon(item, 1, 0xff000000, 0xffc8c8c8, 5105, buffer);
        return nullptr;
    }
    return buffer;
}

// Requests 1 and 7 choose the stage, 2 and 8 the command. The menu lists all eight stages, not
// just the registered ones; PreviewControl ignores a cue for a stage that is not registered.
short PreviewEditType(short request, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (request == 1 || request == 7) {
        std::vector<std::string> items;
        for (int i = 1; i <= kMaxStages; ++i) items.push_back("Preview " + std::to_string(i));
        const short chosen = PopUpChoice(items, static_cast<short>(cue->DeviceID + 1), rect);
        if (chosen <= 0) return 0;
        cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 1;
    }
    if (request == 2 || request == 8) return EditCueCommand(request, cue, rect);
    return 0;
}

// Keeps each stage's display choice between runs as a two-byte setting numbered 2000 plus the
// stage. Loading relies on maxScreens being counted already.
short PreviewDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgLoadSettings:
            for (short s = 0; s < kMaxStages; ++s) {
                SettingsBlock block = LoadSettingsResource(SettingsType("qtPr"), static_cast<short>(2000 + s));
                if (!block || block->size() != 2) continue;
                int16_t v;
                std::memcpy(&v, block->data(), 2);
                // A display that no longer exists falls back to the first: a stored 2 on a system
                // with one screen becomes 0.
                TheStages[static_cast<size_t>(s)].display = (v < 0 || v >= maxScreens) ? 0 : v;
            }
            return 0;
        case kDeviceMsgShutDown:
            for (short s = 0; s < kMaxStages; ++s) {
                ONE_PREVIEW_STAGE& st = TheStages[static_cast<size_t>(s)];
                if (st.def.dialog != nullptr && platform::WindowAlive(st.def.dialog)) {
                    WDShutDownWindow(&st.def);
                    WDDisposeWindow(&st.def);
                }
                // Written for all eight stages, registered or not, so the choice of an unused
                // stage is carried over as well.
                auto block = std::make_unique<std::vector<uint8_t>>(2, 0);
                std::memcpy(block->data(), &st.display, 2);
                UpdateSettingsResource(std::move(block), SettingsType("qtPr"), static_cast<short>(2000 + s));
            }
            return 0;
        case kDeviceMsgRowHeight: {
            const platform::PictureResource* picture = platform::FindPicture(246);
            // Rows are as high as the ground picture, or 32, the height of the ground pane, when
            // the picture is missing or empty.
            return picture != nullptr && picture->height > 0 ? static_cast<short>(picture->height) : 32;
        }
        default: return 0;
    }
}

// The tick's half of the queue: it copies the cue into a pool entry and leaves the windows alone.
// The answer is always 1, so the caller cannot tell a queued cue from one that was dropped.
short PreviewRealTimeControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr || cue->DeviceID < 0 || cue->DeviceID >= kMaxStages) return 1;
    std::lock_guard lock(gPreviewMutex);
    if (gPreviewFree.empty()) return 1;  // the pool is exhausted: the cue is lost
    const int index = gPreviewFree.back();
    gPreviewFree.pop_back();
    THE_SEQ_CUE& node = gPreviewPool[static_cast<size_t>(index)];
    // Entries are reused, so the old cue is wiped first. Only the four fields below are carried
    // over; PreviewControl sees the others at their defaults.
    node = THE_SEQ_CUE{};
    node.DeviceType = cue->DeviceType;
    node.DeviceID = cue->DeviceID;
    node.Command = cue->Command;
    node.Data1 = cue->Data1;
    gPreviewQueued.push_back(index);
    return 1;
}

// The main thread's half of the queue: it handles the waiting cues in order of arrival until none
// is left.
short PreviewNullProcess() {
    for (;;) {
        THE_SEQ_CUE cue{};
        {
            std::lock_guard lock(gPreviewMutex);
            if (gPreviewQueued.empty()) break;
            const int index = gPreviewQueued.front();
            gPreviewQueued.erase(gPreviewQueued.begin());
            // The cue is copied out and its entry freed under the lock, but PreviewControl runs
            // after the lock is released, so slow window work does not hold up the tick.
            cue = gPreviewPool[static_cast<size_t>(index)];
            gPreviewFree.push_back(index);
        }
        PreviewControl(cue);
    }
    return 0;
}

}  // namespace

short MakePreviewControlWindow() {
    return RegisterControlPanel(kPreviewPanelKind, kMaxStages,
                                "Quicktime Preview#Preview#Quicktime#Preview windows for Quicktime", nullptr);
}

// Safe order matters here: the screen count and the queue must be ready before the device is
// registered, since cues may arrive from then on, and the settings are checked against the screen
// count. Without the toolbox the device still takes cues but has no windows. A repeated call keeps
// windows that are still open.
void InitQTPreviewDevice() {
    short n = ControlPanelInstanceCount(kPreviewPanelKind, kMaxStages);
    // With movie players set up but no preview panel, two stages are provided so that the movies
    // have somewhere to show.
    if (n == 0 && ControlPanelInstanceCount(kMoviePanelKind, kMaxMovies) > 0) n = 2;
    numPreview.store(n);
    if (n == 0) return;
    maxScreens = CountGDevices();
    CreatePreviewBuffer();
    CONTROL_DEVICE d{};
    d.ControlOut = PreviewRealTimeControlOut;
    d.CommandString = PreviewCommandString;
    d.DeviceString = PreviewDeviceString;
    d.EditType = PreviewEditType;
    d.NullProcess = PreviewNullProcess;
    d.DeviceMessages = PreviewDeviceMessages;
    d.commandCount = 3;
    d.window = &PreviewPanel().def;
    RegisterDeviceWithUnits(kPreviewDevice, &d, n);
    PreviewDeviceMessages(kDeviceMsgLoadSettings, nullptr);
    if (!separatorAdded) separatorAdded = true;
    if (!platform::ToolboxStarted()) return;
    if (platform::FindDialogTemplate(246) != nullptr &&
        (PreviewPanel().def.dialog == nullptr || !platform::WindowAlive(PreviewPanel().def.dialog)))
        WDOpenWindow(&PreviewPanel().def);
    for (short s = 0; s < n; ++s) {
        ONE_PREVIEW_STAGE& st = TheStages[static_cast<size_t>(s)];
        if (st.def.dialog != nullptr && platform::WindowAlive(st.def.dialog)) continue;
        // The stage's template has its window's number: 250 + stage would take the About box's 255.
        const short dialogID = static_cast<short>(2305 + s);
        // A stage without a template stays registered but has no window, and
        // GetMoviesPreviewWindowPtrForStage answers null for it.
        if (platform::FindDialogTemplate(dialogID) == nullptr) continue;
        std::snprintf(st.title, sizeof st.title, "Movie Preview %d", s + 1);
        st.def = WINDOWDEF{};
        st.def.dialogID = dialogID;
        st.def.windowID = static_cast<short>(2305 + s);
        // The definition keeps a pointer to the text, so the title lives in the stage itself
        // rather than in a local buffer.
        st.def.title = st.title;
        st.def.messages = MoviesWindowMessages;
        st.def.flags = kWDFromTemplate | kWDVisibleByDefault | kWDGrowIcon;
        st.def.menuGroup = 3;
        if (WDOpenWindow(&st.def) != 0 && st.def.dialog != nullptr) {
            if (platform::DialogItem* item = st.def.dialog->Item(1)) item->userDraw = DrawStageContents;
            st.def.dialog->GetPort().FillRect(st.def.dialog->LocalBounds(), 0x000000);
        }
    }
}

short GetNumPreviewStages() { return numPreview.load(); }

// The window is tested for being alive on each call, since it can be closed at any time; ask again
// instead of keeping the pointer.
platform::Window* GetMoviesPreviewWindowPtrForStage(short stage) {
    // Each stage hands out its own window (not the first stage's for every stage).
    if (stage < 0 || stage >= numPreview.load()) return nullptr;
    ONE_PREVIEW_STAGE& s = TheStages[static_cast<size_t>(stage)];
    if (s.fullScreen && s.fullScreenWindow != nullptr && platform::WindowAlive(s.fullScreenWindow)) return s.fullScreenWindow;
    if (s.def.dialog == nullptr || !platform::WindowAlive(s.def.dialog)) return nullptr;
    return s.def.dialog;
}

bool IsStageFullScreen(short stage) {
    return stage >= 0 && stage < kMaxStages && TheStages[static_cast<size_t>(stage)].fullScreen != 0;
}
int16_t GetStageDisplay(short stage) {
    return stage >= 0 && stage < kMaxStages ? TheStages[static_cast<size_t>(stage)].display : 0;
}

short QueuePreviewCueForTests(THE_SEQ_CUE* cue) { return PreviewRealTimeControlOut(cue); }
short RunPreviewQueueForTests() { return PreviewNullProcess(); }
char* PreviewCommandStringForTests(THE_SEQ_CUE* cue, char* text) { return PreviewCommandString(cue, text); }
char* PreviewDeviceStringForTests(THE_SEQ_CUE* cue, char* text) { return PreviewDeviceString(cue, text); }
short PreviewDeviceMessagesForTests(short message) { return PreviewDeviceMessages(message, nullptr); }

// Does the painting that has to wait until a window is visible, then refreshes the panel row in
// currentEdit.
void PreviewPanelIdle(short) {
    // A stage is black where no movie draws: once its window shows, and after it changed size.
    for (short s = 0; s < numPreview.load(); ++s) {
        ONE_PREVIEW_STAGE& st = TheStages[static_cast<size_t>(s)];
        platform::Window* w = st.def.dialog;
        // primed stays false while the window is hidden or missing, so the black fill is tried
        // again on later passes until it reaches a visible window.
        if (st.primed || w == nullptr || !platform::WindowAlive(w) || !w->Visible()) continue;
        w->GetPort().FillRect(w->LocalBounds(), 0x000000);
        UpdateMoviesWindowsOnStage(s);
        st.primed = true;
    }
    WINDOWDEF* wd = &PreviewPanel().def;
    if (wd->dialog == nullptr || !platform::WindowAlive(wd->dialog) || !wd->dialog->Visible()) return;
    // The row is drawn into the panel's own port; the saver puts the previous port back when the
    // function returns.
    platform::PortSaver keep;
    platform::SetCurrentPort(&wd->dialog->GetPort());
    UpdateDisplayed(wd, nullptr, nullptr, currentEdit, 5);
}

void ResetPreviewStagesForTests() {
    if (PreviewPanel().def.dialog != nullptr && platform::WindowAlive(PreviewPanel().def.dialog)) WDDisposeWindow(&PreviewPanel().def);
    // Cleared even when the window was already gone, so the next InitQTPreviewDevice opens the
    // panel afresh.
    PreviewPanel().def.dialog = nullptr;
    for (ONE_PREVIEW_STAGE& s : TheStages) {
        if (s.def.dialog != nullptr && platform::WindowAlive(s.def.dialog)) WDDisposeWindow(&s.def);
        s.def = WINDOWDEF{};
        s.fullScreen = s.shownFullScreen = 0;
        s.display = 0;
        s.fullScreenWindow = nullptr;
    }
    numPreview.store(0);
    CreatePreviewBuffer();
}

}  // namespace orv
