// The script device (device slot 50, panel kind 1042, one unit). Its cues name a compiled script
// file for the system's scripting component. No scripting component exists on this system: the
// device registers, its status reads "Applescript not available", its cues queue nothing and the
// script services (running source text) log once and run nothing. The retired web remote panel
// kind (1044) shares the file: it is never available and registers nothing.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"

namespace orv {

constexpr short kScriptDevice = 50;
constexpr short kScriptPanelKind = 1042;
constexpr short kWebRemotePanelKind = 1044;

short MakeApplescriptControlWindow();
void InitScriptDevice();
short MakeWebRemoteControlWindow();
void InitWebRemoteDevice();

short GetNumScript();
std::string GetScriptStatusText();
// Cues waiting for the main loop (always 0 without a scripting component).
int GetQueuedScriptCues();

short ScriptRealtimeControl(THE_SEQ_CUE* cue);
char* ScriptCommandString(THE_SEQ_CUE* cue, char* text);
char* ScriptDeviceString(THE_SEQ_CUE* cue, char* text);
void* ScriptSpecialData(short message, THE_SEQ_CUE* cue, char* text);
// The command cell of a Command 1 cue (kinds 2 and 8) asks for the script file: 4 when asked.
short ScriptEditType(short kind, THE_SEQ_CUE* cue, void* rect);
// The open-file dialog; the chosen file becomes the cue's script. 1 when a file was chosen.
short EditLoadScriptInCue(THE_SEQ_CUE* cue);
short ScriptNullProcess();
short ScriptDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// The script services of the shell and the machine control.
void RunScriptFromText(const char* text);
void LoadRunScriptFromResource(short id);

void ResetScriptDeviceForTests();

}  // namespace orv
