/*
 * Connects the remote-control subsystem to the rest of the program by handing its functions to
 * tables that other subsystems call through. RegisterRemote adds the idle rows and a frame step,
 * runs one fill function per neighbouring area, then adds the web command rows and the default
 * meta commands. Some entries take a function's address directly; others take a small lambda that
 * adapts arguments or results. Control comes back later through the tables: a preset from the
 * library goes through QueuePresetForOthers to the relay entry, which FillIPRemoteSeams points at
 * the IP remote's queue.
 */
#include "remote/register.h"
#include "remote/server_panel.h"

#include <cstdio>
#include <string>

#include "colourfx/designs.h"
#include "control/control_seams.h"
#include "control/usb_dmx.h"
#include "core/util.h"
#include "core/seam.h"
#include "devices/framework/net/bonjour.h"
#include "devices/framework/services.h"
#include "engine/movie_open.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "layers/text_drawing.h"
#include "library/library_seams.h"
#include "outputs/output_device.h"
#include "remote/aekeys_text.h"
#include "remote/commands.h"
#include "remote/config_scripts.h"
#include "remote/credits_text.h"
#include "remote/donor_text.h"
#include "remote/file_editors.h"
#include "remote/ip_remote.h"
#include "remote/machine.h"
#include "remote/network_servers.h"
#include "remote/params_web.h"
#include "remote/remote_seams.h"
#include "remote/script_hooks.h"
#include "remote/status_pages.h"
#include "remote/web_files.h"
#include "remote/web_panels.h"
#include "remote/vnc_server.h"
#include "remote/web_remote.h"
#include "shell/eventloop.h"
#include "shell/menus.h"
#include "shell/startup.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Menus.h"
#include "platform/toolbox/toolbox.h"

namespace orv {
namespace {

// These wrappers share one shape, no arguments and no result, and FillShellSeams registers the
// address of each under its panel kind. A new panel needs both a wrapper here and a
// RegisterPanelKind call there.
void MakeMachinePanel() { MakeOrvaneControlWindow(); }
void MakeWebPanel() { MakeWebRemote2ControlWindow(); }
void MakeBackupScriptPanel() { MakeWebBackupScriptRemoteControlWindow(); }
void MakeAEKeysTextPanel() { MakeAEKeysTextWebRemoteControlWindow(); }
void MakeDonorTextPanel() { donor::MakeDonorTextWebRemoteControlWindow(); }
void MakeVNCPanel() { MakeVNCServerRemoteControlWindow(); }
// The relay entry is looked up at each call, not at registration. That is why FillLibrarySeams can
// hand this function out before FillIPRemoteSeams has filled the relay. It does not consult
// isRemotePresetSendEnabled; that switch is a separate entry of the library's table.
void QueuePresetForOthers(int32_t preset, int32_t v2, int32_t v3) {
    RemoteRelay().OrvaneMachineQueueUpPresetCommand(preset, v2, v3);
}

void MachineNameForDiscovery(char* text, int size) {
    // A null buffer or a size of zero or less leaves the caller's memory untouched. Otherwise the
    // name is cut to fit and terminated: with size 16 at most 15 bytes of it are kept.
    if (text && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", GetOrvaneName().c_str());
}

// The web server's command rows, in the order they are tried and listed. Keys leave room
// between rows for commands of later libraries.
constexpr HTTP_INPUT_COMMANDS kRemoteCommandRows[] = {
    {"ping", nullptr, 37, 0, nullptr},
    {"?FullScanFiles=", ProcessRemoteOutputWindowCommands, 10, 1, "1"},
    {"?QuickScanFiles=", ProcessRemoteOutputWindowCommands, 9, 1, "1"},
    {"?restartcomputer=", ProcessRemoteOutputWindowCommands, 11, 1, "1"},
    {"?shutdowncomputer=", ProcessRemoteOutputWindowCommands, 12, 1, "1"},
    {"?saveallprefs=", ProcessRemoteOutputWindowCommands, 60, 1, "1"},
    {"?sleepcomputer=", ProcessRemoteOutputWindowCommands, 13, 1, "1"},
    {"?CreateSystemProfile=", ProcessRemoteCreateSystemProfileCommand, 0, 0, nullptr},
    {"?doTop=", ProcessRemoteCreateSystemTopCommand, 0, 0, nullptr},
    {"?gotofullscreen1=", ProcessRemoteOutputWindowCommands, 1, 1, "1"},
    {"?gotofullscreen2=", ProcessRemoteOutputWindowCommands, 2, 1, "1"},
    {"?exitfullscreen1=", ProcessRemoteOutputWindowCommands, 3, 1, "1"},
    {"?exitfullscreen2=", ProcessRemoteOutputWindowCommands, 4, 1, "1"},
    {"?HUDOn1=", ProcessRemoteOutputWindowCommands, 5, 1, "1"},
    {"?HUDOff1=", ProcessRemoteOutputWindowCommands, 6, 1, "1"},
    {"?HUDOn2=", ProcessRemoteOutputWindowCommands, 7, 1, "1"},
    {"?HUDOff2=", ProcessRemoteOutputWindowCommands, 8, 1, "1"},
    {"?quitapp=", ProcessRemoteOutputWindowCommands, 31, 1, "1"},
    {"?restartapp=", ProcessRemoteOutputWindowCommands, 32, 1, "1"},
    {"?hideapp=", ProcessRemoteOutputWindowCommands, 33, 0, nullptr},
    {"?activateapp=", ProcessRemoteOutputWindowCommands, 34, 0, nullptr},
    {"?RunPreset=", ProcessRemoteOutputWindowCommands, 14, 1, "1"},
    {"?FindPlayShowCue=", ProcessRemoteOutputWindowCommands, 15, 1, "1"},
    {"?StopAllCuelists=", ProcessRemoteOutputWindowCommands, 16, 0, nullptr},
    {"?StartPlayCueListNumber=", ProcessRemoteOutputWindowCommands, 17, 0, nullptr},
    {"?StopPlayCueListNumber=", ProcessRemoteOutputWindowCommands, 18, 0, nullptr},
    {"?GotoNextCue=", ProcessRemoteOutputWindowCommands, 19, 1, "1"},
    {"?OpenCueList=", ProcessRemoteOutputWindowCommands, 20, 0, nullptr},
    {"?GetCurrentCueNumber", ProcessRemoteOutputWindowCommands, 21, 0, nullptr},
    {"?GetUptime", nullptr, 22, 0, nullptr},
    {"?GetPerformance", nullptr, 27, 0, nullptr},
    {"?GetCurrentLayer=", nullptr, 23, 0, nullptr},
    {"?GetLayerJSON=", nullptr, 24, 0, nullptr},
    {"?GetMixJSON=", nullptr, 25, 0, nullptr},
    {"?GetControlJSON=", nullptr, 26, 0, nullptr},
    {"?LayerDisplay=", ProcessRemoteOutputWindowCommands, 28, 0, nullptr},
    {"?videoinputon=", ProcessRemoteOutputWindowCommands, 50, 1, "1"},
    {"?videoinputoff=", ProcessRemoteOutputWindowCommands, 51, 1, "1"},
    {"?ControlPanel=", ProcessRemoteOutputWindowCommands, 30, 0, nullptr},
    {"?updateDiv=", ProcessRemoteOutputWindowCommands, 35, 0, nullptr},
    {"?doconfigscript=", nullptr, 36, 0, nullptr},
    {"?SyncNowA=", ProcessRemoteOutputWindowCommands, 100, 0, nullptr},
    {"?SyncNowB=", ProcessRemoteOutputWindowCommands, 101, 0, nullptr},
    {"?SyncNowC=", ProcessRemoteOutputWindowCommands, 102, 0, nullptr},
    {"test_ko_tasks", nullptr, 201, 0, nullptr},
    {"test_ko_task_reply", nullptr, 202, 0, nullptr},
    {"?SimpleStats", nullptr, 200, 1, nullptr},
    {"filelist.xml", nullptr, 300, 1, nullptr},
    {"config.xml", nullptr, 302, 1, nullptr},
    {"visfxprefs.xml", nullptr, 301, 0, nullptr},
    {"?dotmuraOn=", ProcessRemoteOutputWindowCommands, 401, 1, "1"},
    {"?dotmuraOff=", ProcessRemoteOutputWindowCommands, 400, 1, "1"},
    {"?dotmuraDMXOn=", ProcessRemoteOutputWindowCommands, 402, 1, "1"},
    {"?dotmuraDMXOff=", ProcessRemoteOutputWindowCommands, 403, 1, "1"},
    {"?dotmuraBlackoutOn=", ProcessRemoteOutputWindowCommands, 404, 1, "1"},
    {"?dotmuraBlackoutOff=", ProcessRemoteOutputWindowCommands, 405, 1, "1"},
    {"?snapshotpreset=", nullptr, 70, 0, nullptr},
};

// Keys come from a row's position, so "ping" gets 10 and "?FullScanFiles=" 20, and a later library
// could use 15 to stand between them. Inserting a row in the middle of the table moves the key of
// every row after it.
constexpr long kCommandRowKeyStep = 10;

void FillShellSeams() {
    SeamFiller fill(Subsystem::Remote);
    fill(MenuActions().SaveAllOrvanePreferences, &SaveAllOrvanePreferences);
    // The lambda fixes the entry's shape to one page argument and no result, whatever else
    // OpenUpOrvws may take or return.
    fill(MenuActions().OpenUpOrvws, [](const char* page) { OpenUpOrvws(page); });
    RegisterPanelKind(kPanelOrvaneControl, &MakeMachinePanel, Subsystem::Remote);
    RegisterPanelKind(kPanelWebRemote2, &MakeWebPanel, Subsystem::Remote);
    RegisterPanelKind(kPanelWebBackupScriptRemote, &MakeBackupScriptPanel, Subsystem::Remote);
    RegisterPanelKind(kPanelAEKeysTextWebRemote, &MakeAEKeysTextPanel, Subsystem::Remote);
    RegisterPanelKind(kPanelDonorTextWebRemote, &MakeDonorTextPanel, Subsystem::Remote);
    // The start-up self-test of the script engine (one fixed snippet).
    fill(RemoteStartup().test_scripts, [] { test_scripts(); });
    RegisterPanelKind(kPanelVNCServerRemote, &MakeVNCPanel, Subsystem::Remote);
    // The same function also fills the entry of this name in ControlWeb, so a change to its
    // parameters or its HTML reaches both the menus and the control inputs' panels.
    fill(MenuHtml().InsertHTMLCustomMenuItem, &InsertHTMLCustomMenuItem);
}

void FillDeviceFrameworkSeams() {
    SeamFiller fill(Subsystem::Remote);
    // The discovery code receives a function that copies the name into its buffer, so it gets the
    // name as it is at the time of the call and holds no pointer into this subsystem's string.
    fill(BonjourRemote().GetOrvaneName, &MachineNameForDiscovery);
}

void FillLibrarySeams() {
    SeamFiller fill(Subsystem::Remote);
    fill(LibraryRemote().isRemotePresetSendEnabled, &isRemotePresetSendEnabled);
    fill(LibraryRemote().isRemotePresetAcceptEnabled, &isRemotePresetAcceptEnabled);
    // Goes through the wrapper and so through the relay table, rather than straight to the IP
    // remote's queue: whatever fills the relay entry also receives the library's presets.
    fill(LibraryRemote().OrvaneMachineQueueUpPresetCommand, &QueuePresetForOthers);
    // Keyframe text files dropped beside the program are read again after every library scan.
    fill(LibraryRemote().LoadAllAEKeysFiles, &LoadAllAEKeysFiles);
}

// The web server writes the control inputs' web panels and runs their template tags.
void FillControlSeams() {
    SeamFiller fill(Subsystem::Remote);
    // Forwards the three arguments unchanged; the lambda gives the entry a plain three-argument
    // call with no result.
    fill(ControlWeb().AddWebMetaCommand, [](const char* tag, WebMetaCommandHandler handler, int32_t flags) {
        AddWebMetaCommand(tag, handler, flags);
    });
    fill(ControlWeb().InsertHTMLCustomMenuPrologue,
         [](std::FILE* file, int32_t flags, int32_t device, int32_t unit, int32_t command, int32_t extra) {
             // The table's entry has six parameters and the function eight, so the last two are
             // passed as null for callers that come through this table.
             InsertHTMLCustomMenuPrologue(file, flags, device, unit, command, extra, nullptr, nullptr);
         });
    fill(ControlWeb().InsertHTMLCustomMenuItem, &InsertHTMLCustomMenuItem);
    fill(ControlWeb().InsertHTMLCustomMenuEpilogue, &InsertHTMLCustomMenuEpilogue);
    // Two tables have an entry called InsertHTMLDeviceCommandButton, and they get different
    // functions: the control inputs' panels use the variant with the update div, the device panels
    // on the next line the plain one. Keep the pairing when editing either line.
    fill(ControlWeb().InsertHTMLDeviceCommandButton, &InsertHTMLDeviceCommandButtonWithUpdateDiv);
    fill(DeviceWebPanels().InsertHTMLDeviceCommandButton, &InsertHTMLDeviceCommandButton);
    fill(ControlWeb().ProcessWebControllerCommandsList, &ProcessWebControllerCommandsList);
    // The entry and the function differ in name here: the entry ends in Keys, the function in
    // KeyTexts.
    fill(ControlWeb().WriteInlineJavascriptPreferenceKeys, &WriteInlineJavascriptPreferenceKeyTexts);
}

// The machine control panel's name editor: the toolkit's in-place editor over the name button.
bool EditMachineName(char* text, int32_t size, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    // Without a started toolkit there is nothing to edit in, so the call reports no change and
    // leaves text as it was.
    if (!text || size <= 0 || !platform::ToolboxStarted()) return false;
    // The editor takes the address of the pointer, so it works on a heap copy and may put another
    // string in its place. The caller's fixed buffer must not be passed directly.
    char* edited = mystrdupNONULL(text);
    // Rect takes top, left, bottom, right, while the parameters arrive as left, top, right,
    // bottom. Both orders are four int16_t values, so the compiler would not notice a swap.
    Rect rect{top, left, bottom, right};
    SetDialogEditFonts(4, 23, 0, 0);
    EditNameWithUndo(&edited, "Name", 3, &rect);
    // The result is copied before the heap string is released, because the comparison and the
    // write below still need it. A null result counts as an empty name.
    const std::string after = edited ? edited : "";
    freeNULLCheck(&edited);
    // True means that the text differs, not merely that the editor was closed: confirming "Stage"
    // unchanged returns false and the buffer is not written.
    if (after == text) return false;
    // A name longer than the buffer is cut to size minus one bytes and still terminated.
    std::snprintf(text, static_cast<size_t>(size), "%s", after.c_str());
    return true;
}

// The network servers are loaded, saved and pinged with the machine control device.
void FillRemoteSeams() {
    SeamFiller fill(Subsystem::Remote);
    // These three fill part of the machine settings table; its other entries, such as the media
    // and exact-map settings, are not filled in this function.
    fill(MachineSettings().LoadNetworkServerSettings, &LoadNetworkServerSettings);
    fill(MachineSettings().SaveNetworkServerPanelSettings, &SaveNetworkServerPanelSettings);
    fill(MachineSettings().DoNetworkServerStateMachine, &DoNetworkServerStateMachine);
    // The programmable colour FX designs: the web page posts and reads their document.
    fill(RemoteForms().ProcessVisFXPrefsPostInput, [](const char* form, std::FILE* reply, int32_t length, const char* body) {
        // The form owner's contract is an int32_t result, so success and failure are turned into 1
        // and 0 here.
        return ProcessVisFXPrefsPostInput(form, reply, length, body) ? 1 : 0;
    });
    fill(RemoteForms().WriteProgrammableShaderToFileStream, &WriteProgrammableShaderToFileStream);
    // The user texts the web page posts ("/forms/visfxTextInput/N") are the layers' visual-FX texts.
    fill(RemoteForms().SetVisFXTextString, [](int16_t index, const char* text) { SetVisFXTextString(index, text); });
    // The 256 user texts that geometry FX 97 draws: their editor page and its two forms.
    fill(RemoteForms().ProcessCreditsTextPostInputMulti, &ProcessCreditsTextPostInputMulti);
    fill(RemoteForms().ProcessCreditsTextPostInput, &ProcessCreditsTextPostInput);
    // Pages and forms sit in separate tables. A text editor needs both: with only the page filled
    // it would be shown, but its save would find no owner.
    fill(RemotePages().ProcessRemoteCreditsTextCommand, &ProcessRemoteCreditsTextCommand);
    // Configuration scripts, keyframe texts and the setting-file editors: pages and forms.
    fill(RemotePages().ProcessRemoteMainBackupCommand, &ProcessRemoteMainBackupCommand);
    fill(RemoteForms().ProcessMainTextPostInput, &ProcessMainTextPostInput);
    fill(RemotePages().ProcessRemoteAEKeysCommand, &ProcessRemoteAEKeysCommand);
    fill(RemoteForms().ProcessAEKeysTextPostInput, &ProcessAEKeysTextPostInput);
    fill(RemotePages().ProcessRemoteFixturesCommand, &ProcessRemoteFixturesCommand);
    fill(RemotePages().ProcessRemoteScriptsCommand, &ProcessRemoteScriptsCommand);
    fill(RemotePages().ProcessRemoteExactMapCommand, &ProcessRemoteExactMapCommand);
    // The three file editors each pair a page entry above with a form entry here: fixtures,
    // scripts and exact map. The page functions take a tag and the page stream, the form functions
    // the posted body and its length.
    fill(RemoteForms().ProcessFixturesPostInputToFile, &ProcessFixturesPostInputToFile);
    fill(RemoteForms().ProcessScriptRemotePostInputToFile, &ProcessScriptRemotePostInputToFile);
    fill(RemoteForms().ProcessExactMapPostInputToFile, &ProcessExactMapPostInputToFile);
    // The donor text: its page and the form that stores the text and sets its layers up again.
    fill(RemotePages().ProcessRemoteDonorCommand, &donor::ProcessRemoteDonorCommand);
    fill(RemoteForms().ProcessDonorTextPostInput, &donor::ProcessDonorTextPostInput);
    // The machine control panel edits the name in place and shows the USB DMX box's state.
    fill(MachinePanel().EditNameWithUndo, &EditMachineName);
    // The entry returns int16_t, so the open state is normalised to exactly 1 or 0.
    fill(MachinePanel().IsOIBVornInterfaceOpen, [] { return static_cast<int16_t>(IsOIBVornInterfaceOpen() ? 1 : 0); });
}

void AddCommandRows() {
    Registry<HTTP_INPUT_COMMANDS>& rows = HttpCommandRows();
    long key = 0;
    // Many rows share ProcessRemoteOutputWindowCommands and differ in their number, so "?quitapp="
    // carries 31 and "?restartapp=" 32. The numbers do not follow the table order: "?dotmuraOn="
    // is 401 and the row after it 400. Renumbering a row changes which command it carries, while
    // moving it changes its place in the matching order.
    for (const HTTP_INPUT_COMMANDS& row : kRemoteCommandRows) {
        // The key advances before the test and for skipped rows too. The first row therefore gets
        // 10 rather than 0, and on a repeated registration each row is checked against the same
        // key as before.
        key += kCommandRowKeyStep;
        // Registering again (tests that build their world anew) keeps the rows already there.
        if (rows.Find(key) == nullptr) rows.Add(key, row, Subsystem::Remote);
    }
}

// The output device's block of the web control page.
void FillOutputsSeams() {
    SeamFiller fill(Subsystem::Remote);
    fill(OutputDeviceServices().WriteOutputWebPanel, &WriteOutputWebPanel);
}

// The machine settings the engine reads when it opens a movie.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::Remote);
    // The setting is loaded when the engine asks, not captured at registration, so a change made
    // while the program runs is seen at the next call.
    fill(EngineMovieSource().YUVMovieSetting, [] { return static_cast<int32_t>(TheOIB.yuvMovies.load()); });
}

// The IP remote between machines: the render task opens its port and broadcasts every frame;
// the relayed do-commands and presets are queued for it; the engine reads the remote machine
// slots for mimicking, frame sync by sync id and the HUD's remote page; the layer device loads
// and saves the remembered machine.
void FillIPRemoteSeams() {
    SeamFiller fill(Subsystem::Remote);
    fill(EngineStartup().OrvIIIStartupRemoteGLPort, &OrvIIIStartupRemoteGLPort);
    // The broadcast is a frame step in its own phase, not a table entry. The commands and presets
    // queued through the two relay entries below wait for it.
    AddFrameStep(FramePhase::RemoteBroadcast, [] { OrvVDoOutputRemoteBroadcast(); }, Subsystem::Remote);
    fill(RemoteRelay().OrvaneMachineQueueUpOutputCommand, [](int16_t command) { OrvaneMachineQueueUpOutputCommand(command); });
    // This is where the path from QueuePresetForOthers ends: the preset and its two extra values
    // are passed on in the same order.
    fill(RemoteRelay().OrvaneMachineQueueUpPresetCommand,
         [](int32_t preset, int32_t a, int32_t b) { OrvaneMachineQueueUpPresetCommand(preset, a, b); });
    // A reference, so the fills below write into the engine's own table and not into a copy.
    EngineControlSeam& control = EngineControl();
    fill(control.getIsRemoteMimicing, &getIsRemoteMimicing);
    fill(control.OrvIIIGetRemoteGLParameter, &OrvIIIGetRemoteGLParameter);
    fill(control.SetRemotePreviewOrvane, &SetRemotePreviewOrvane);
    fill(control.SetIsRemoteMimicing, [](bool on, int32_t slot) { SetIsRemoteMimicing(on, slot); });
    fill(control.GetRemoteSaveSettings, &GetRemoteSaveSettings);
    fill(control.SetRemoteSaveSettings, &SetRemoteSaveSettings);
    fill(control.OrvIIIGetRemoteInfoStrings, &OrvIIIGetRemoteInfoStrings);
    fill(control.OrvIIIGetIsRemoteActive, &OrvIIIGetIsRemoteActive);
    fill(control.OrvIIIGetRemoteGLDeviceStrings, &OrvIIIGetRemoteGLDeviceStrings);
    // The entry's name says sync id and the function's says remote active; the pairing is what
    // provides the frame sync by sync id, so do not match these lines by name alone.
    fill(control.DoFindSyncIDInputFrame, &OrvVGetMostRecentGetIsRemoteActive);
    fill(EngineMediaServer().LoadOrvanneRemoteIPPrefs, &LoadOrvanneRemoteIPPrefs);
    fill(EngineMediaServer().SaveOrvanneRemoteIPPrefs, &SaveOrvanneRemoteIPPrefs);
}

}  // namespace

void RegisterRemote() {
    // The numbers 0 to 5 tell this subsystem's idle rows apart; give a new row the next free one.
    AddIdlePassRow(Subsystem::Remote, 0, &WebRemotePanelIdle);
    AddIdlePassRow(Subsystem::Remote, 1, &MachinePanelIdle);
    AddIdlePassRow(Subsystem::Remote, 2, &ConfigScriptsIdle);
    AddIdlePassRow(Subsystem::Remote, 3, &IPRemoteIdle);
    AddIdlePassRow(Subsystem::Remote, 4, &vnc::VNCServerPanelIdle);
    AddIdlePassRow(Subsystem::Remote, 5, &ServerPanelsIdle);
    // The per-frame script hook (it does nothing: no script runs per frame).
    AddFrameStep(FramePhase::RealTimeScript, &RealTimeJavascript, Subsystem::Remote);
    // The fill functions only store functions and call none of them, so none relies on an entry
    // that another has filled.
    FillEngineSeams();
    FillOutputsSeams();
    FillShellSeams();
    FillDeviceFrameworkSeams();
    FillLibrarySeams();
    FillControlSeams();
    FillRemoteSeams();
    FillIPRemoteSeams();
    AddCommandRows();
    AddDefaultMetaCommands();
}

}  // namespace orv
