#include "devices/av/script_device.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/logs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "sequencer/fileref.h"
#include "shell/filedialogs.h"
#include "shell/keyboard.h"

namespace orv {

namespace {

// The panels are not drawn yet: no row height, so the devices window shows no empty row.
constexpr short kPanelHeight = 0;
std::atomic<short> numScript{0};
std::mutex gStatusMutex;
std::string gStatus;
std::atomic<bool> gTextLogged{false};
std::atomic<bool> gResourceLogged{false};

// This system has no scripting component; the state stays "not open".
bool ScriptingComponentOpen() { return false; }

void SetStatus(const char* text) {
    std::lock_guard lock(gStatusMutex);
    gStatus = text;
}

}  // namespace

short MakeApplescriptControlWindow() {
    return RegisterControlPanel(kScriptPanelKind, 1, "Applescript#Apple#Applescript#Run applescripts from Quorla",
                                InitScriptDevice);
}

void InitScriptDevice() {
    const short n = ControlPanelInstanceCount(kScriptPanelKind, 1);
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
    RegisterDeviceWithUnits(kScriptDevice, &d, n);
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
    KeyChecking(1);
    if (status != 0 || !reply.good || reply.path.empty()) return 0;
    const FILE_SPEC chosen = FileSpecFromPath(reply.path);
    if (auto* spec = static_cast<FILE_SPEC*>(cue->SpecialCueData)) *spec = chosen;
    else cue->SpecialCueData = std::make_unique<FILE_SPEC>(chosen).release();  // the cue owns it from here on
    return 1;
}

short ScriptNullProcess() { return 0; }

short ScriptDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    return message == kDeviceMsgRowHeight ? kPanelHeight : 0;
}

void RunScriptFromText(const char* text) {
    if (!gTextLogged.exchange(true))
        printToLog(kLogWrite, kLogStartup, 0, 0, "Applescript not available: script text not run (%zu characters)\n",
                   text ? std::string(text).size() : 0);
}

void LoadRunScriptFromResource(short id) {
    if (!gResourceLogged.exchange(true))
        printToLog(kLogWrite, kLogStartup, 0, 0, "Applescript not available: script resource %d not run\n", id);
}

void ResetScriptDeviceForTests() {
    numScript.store(0);
    SetStatus("");
    gTextLogged.store(false);
    gResourceLogged.store(false);
}

}  // namespace orv
