/*
 * Provides a device whose cues can be dragged, shown and given a script file, while playing them
 * runs nothing. MakeApplescriptControlWindow registers the panel with InitScriptDevice as its
 * start function, which reads the unit count, registers the callbacks and opens the panel window
 * where it can. Editing a cue stores the chosen file in its SpecialCueData, and the command text
 * is read back from there. The status text is shared under a mutex; SetStatus also raises a flag,
 * which the panel's periodic update takes to redraw the status line.
 */
#include "devices/av/script_device.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/logs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/devices_window.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "sequencer/fileref.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/filedialogs.h"
#include "shell/keyboard.h"

namespace orv {

namespace {

constexpr short kScriptPanelDialog = 243;
constexpr short kScriptPanelPicture = 243;
// Equals the height of the ground picture's pane below, so the row keeps its size when the picture
// is absent or has no height.
constexpr short kFallbackPanelHeight = 30;
constexpr uint32_t kBackground = 0xFF262A30;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kBoxFill = 0xFF3A4048;
constexpr uint32_t kButtonFrame = 0xFFE0B050;
std::atomic<short> numScript{0};
std::atomic<bool> gStatusChanged{false};
std::mutex gStatusMutex;
std::string gStatus;
std::atomic<bool> gTextLogged{false};
std::atomic<bool> gResourceLogged{false};

// This system has no scripting component; the state stays "not open".
bool ScriptingComponentOpen() { return false; }

// The text is stored before the flag is raised, so an update that sees the flag also finds the new
// text.
void SetStatus(const char* text) {
    std::lock_guard lock(gStatusMutex);
    gStatus = text;
    gStatusChanged.store(true);
}

// ---- Panel: the cue button and the status line ---------------------------------------------------

// The cue button: dragged into a cue list it is a script cue without a file (the file is chosen
// in the cue's command cell); a click does nothing.
short ScriptButtonPress(short message, short, const UBMessage& m) {
    switch (message) {
        case 4:
            if (m.rect == nullptr) return 0;
            EraseCRect(m.rect, 0, kBackground);
            DrawGenCGTextBox(0x7, "Script cue", 31, m.rect, kText, kBackground, kButtonFrame);
            return 0;
        case 14: {
            if (m.drag == nullptr) return 0;
            // No file is set in SpecialCueData here, which ScriptCommandString shows as "No
            // script" until one is chosen.
            THE_SEQ_CUE cue{};
            cue.DeviceType = kScriptDevice;
            cue.DeviceID = 0;
            cue.Command = 1;
            SetUpDraggingTheSeqCue(m.drag, &cue);
            return 1;
        }
        case 15:
        case 16: return UBTrackHilite(1, message, 50, m.rect);
        default: return 0;
    }
}

short ScriptMessages(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr) return 0;
    EraseCRect(m.rect, 0, kBackground);
    // Framed on the ground: the devices window carries the colour seen most in a panel's right half
    // across the rest of the row, and that must stay the ground.
    DrawGenCGTextBox(0x7, GetScriptStatusText().c_str(), 31, m.rect, kText, kBackground, kBoxFill);
    return 0;
}

// Panes made here are flagged as drawing and erasing for themselves, so a callback has to fill its
// whole rectangle on message 4.
BUTTON_DEF ScriptPane(short code, UBCallback callback, uint32_t extra) {
    BUTTON_DEF b;
    b.code = code;
    b.callback = callback;
    b.flags = kUBCustomDraw | kUBNoErase | extra;
    return b;
}
std::array<BUTTON_DEF, 2> gScriptButtons = {ScriptPane(1, ScriptButtonPress, kUBDragOut | kUBHoverHilite),
                                            ScriptPane(2, ScriptMessages, 0)};
USERPICT_DEF MakeScriptPict() {
    USERPICT_DEF d;
    d.picture = d.selectedPicture = kScriptPanelPicture;
    d.code = 3;
    return d;
}
USERPICT_DEF TheScriptPict = MakeScriptPict();
// The entries point at the static objects above, which have to live as long as the window does.
// The first number of an entry is the pane's code, and 2 is the one UpdateDisplayed redraws.
std::array<WDLISTITEM, 3> gScriptPanes = {{
    {3, 8, 0, &TheScriptPict, 0, 0, 452, 30},
    {1, 1, 0, &gScriptButtons[0], 0, 0, 0, 0},
    {2, 1, 0, &gScriptButtons[1], 0, 0, 0, 0},
}};

// One unit only: the instance is always 0.
short CurrentScriptUnit(short, short) { return 0; }

// The idle update: the status line when its text changed.
short UpdateDisplayed(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short, short) {
    // The exchange reads and clears the flag in one step, before the redraw. A status set in the
    // meantime raises it again and is drawn at the next update, so no change is lost.
    if (gStatusChanged.exchange(false)) WDRedrawWindowItemList(window, 1, {2});
    return 0;
}

WINDOWDEF MakeScriptWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kScriptPanelDialog;
    wd.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    wd.paneCount = static_cast<short>(gScriptPanes.size());
    wd.panes = gScriptPanes.data();
    wd.windowID = 2052;
    wd.menuGroup = 3;
    wd.currentInstance = CurrentScriptUnit;
    wd.updateCallback = UpdateDisplayed;
    return wd;
}
// The device table is given this object's address, so a reset assigns a fresh value to it and the
// address stays good.
WINDOWDEF ScriptWindowDef = MakeScriptWindowDef();

short ScriptPanelHeight() {
    const platform::PictureResource* picture = platform::FindPicture(kScriptPanelPicture);
    return picture != nullptr && picture->height > 0 ? static_cast<short>(picture->height) : kFallbackPanelHeight;
}

}  // namespace

short MakeApplescriptControlWindow() {
    return RegisterControlPanel(kScriptPanelKind, 1, "Applescript#Apple#Applescript#Run applescripts from Quorla",
                                InitScriptDevice);
}

void InitScriptDevice() {
    const short n = ControlPanelInstanceCount(kScriptPanelKind, 1);
    // Stored before the early return, so GetNumScript answers 0 and not an older count when there
    // is no unit.
    numScript.store(n);
    if (n == 0) return;
    CONTROL_DEVICE d{};
    d.ControlOut = ScriptRealtimeControl;
    d.CommandString = ScriptCommandString;
    d.DeviceString = ScriptDeviceString;
    d.SpecialData = ScriptSpecialData;
    d.EditType = ScriptEditType;
    d.NullProcess = ScriptNullProcess;
    d.DeviceMessages = ScriptDeviceMessages;
    d.commandCount = 2;
    d.window = &ScriptWindowDef;  // its row in the devices window
    RegisterDeviceWithUnits(kScriptDevice, &d, n);
    // The device is already registered at this point, so its cues can be shown and edited even
    // when no window can be opened.
    if (platform::ToolboxStarted() && platform::FindDialogTemplate(kScriptPanelDialog) != nullptr)
        WDOpenWindow(&ScriptWindowDef);
    if (ScriptingComponentOpen()) {
        SetStatus("Scripting Loaded");
    } else {
        SetStatus("Applescript not available");
        printToLog(kLogWrite, kLogStartup, 0, 0, "Applescript not available: script cues run nothing\n");
    }
}

short MakeWebRemoteControlWindow() {
    return RegisterControlPanel(kWebRemotePanelKind, 1, "Web Remote/http server#www#http#Control Brix from a web page by http get",
                                InitWebRemoteDevice);
}

// The retired web remote: never available, so its count stays 0 and nothing is registered.
void InitWebRemoteDevice() { (void)GetNumberControlPanelDevices(kWebRemotePanelKind); }

short GetNumScript() { return numScript.load(); }
std::string GetScriptStatusText() {
    // The caller gets a copy made under the lock, so a later SetStatus cannot change the text
    // while it is being drawn.
    std::lock_guard lock(gStatusMutex);
    return gStatus;
}
int GetQueuedScriptCues() { return 0; }

short ScriptRealtimeControl(THE_SEQ_CUE* cue) {
    // Without a scripting component nothing is queued.
    if (cue == nullptr || cue->Command != 1 || !ScriptingComponentOpen()) return 1;
    return 1;
}

char* ScriptCommandString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr || cue == nullptr || cue->Command != 1) return text;
    const auto* spec = static_cast<const FILE_SPEC*>(cue->SpecialCueData);
    // The 63 characters allowed by the format and the terminator fill 64 bytes exactly, which is
    // the room text must have. A name of 70 characters loses its last 7.
    std::snprintf(text, 64, "%.63s", spec && !spec->name.empty() ? spec->name.c_str() : "No script");
    return text;
}

char* ScriptDeviceString(THE_SEQ_CUE*, char* text) {
    if (text) std::snprintf(text, 64, "z Applescript");
    return text;
}

void* ScriptSpecialData(short message, THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr || cue->Command != 1) return nullptr;
    void* result = FileNameToSpecialCueData(message, cue, text);
    // The device table hands message 4's text to the caller, who frees it.
    if (message == 4) return result ? mystrdup(static_cast<const char*>(result)) : nullptr;
    return result;
}

short ScriptEditType(short kind, THE_SEQ_CUE* cue, void*) {
    if (cue == nullptr || cue->Command != 1 || (kind != 2 && kind != 8)) return 0;
    // The dialog's result is not looked at: 4 is returned after a cancel too, with the cue left as
    // it was.
    EditLoadScriptInCue(cue);
    return 4;
}

short EditLoadScriptInCue(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 0;
    FILE_DIALOG_REPLY reply;
    if (const auto* spec = static_cast<const FILE_SPEC*>(cue->SpecialCueData); spec != nullptr && !spec->empty())
        reply.path = spec->path();
    // Typing in the file dialog must not reach the application's key commands.
    KeyChecking(0);
    const short status = DoOpenDocument(&reply);
    // Key checking comes back on right after the dialog and ahead of the tests below, so a cancel
    // cannot leave the key commands switched off.
    KeyChecking(1);
    if (status != 0 || !reply.good || reply.path.empty()) return 0;
    const FILE_SPEC chosen = FileSpecFromPath(reply.path);
    // An existing FILE_SPEC is overwritten in place, so the cue's pointer stays the same and there
    // is no old block to free. Only a cue without one gets a new allocation.
    if (auto* spec = static_cast<FILE_SPEC*>(cue->SpecialCueData)) *spec = chosen;
    else cue->SpecialCueData = std::make_unique<FILE_SPEC>(chosen).release();  // the cue owns it from here on
    return 1;
}

short ScriptNullProcess() { return 0; }

short ScriptDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    return message == kDeviceMsgRowHeight ? ScriptPanelHeight() : 0;
}

void RunScriptFromText(const char* text) {
    // The exchange answers the old value, so just the first call logs, even when several threads
    // call at once. A null text is reported as 0 characters.
    if (!gTextLogged.exchange(true))
        printToLog(kLogWrite, kLogStartup, 0, 0, "Applescript not available: script text not run (%zu characters)\n",
                   text ? std::string(text).size() : 0);
}

void LoadRunScriptFromResource(short id) {
    if (!gResourceLogged.exchange(true))
        printToLog(kLogWrite, kLogStartup, 0, 0, "Applescript not available: script resource %d not run\n", id);
}

void ResetScriptDeviceForTests() {
    // The window goes first, while the definition still holds its dialog pointer. The assignment
    // below would lose that pointer and leave the window with no owner.
    if (ScriptWindowDef.dialog != nullptr) WDDisposeWindow(&ScriptWindowDef);
    ScriptWindowDef = MakeScriptWindowDef();
    numScript.store(0);
    SetStatus("");
    gTextLogged.store(false);
    gResourceLogged.store(false);
}

}  // namespace orv
