// The program's start-up and orderly exit: the fixed order in which every subsystem starts,
// in which the control-panel kinds are declared and in which state is saved at quit, and the
// relaunch after a restart request.
//
// The shell sits below the subsystems it starts, so it reaches each of them through a seam
// table (core/seam.h) that the subsystem fills from its register.cpp, and the panel kinds
// through a registry each library adds its kinds to. An entry nobody filled does nothing and the
// start-up seam map names it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/registry.h"
#include "core/seam.h"

namespace orv {

// ---- Seams ----------------------------------------------------------------------------------

// The parts of the window toolkit's start-up that belong to the menus and dialogs above the
// shell (the shell's own toolkit calls are direct).
struct ShellToolkitSeam : SeamTable {
    ShellToolkitSeam() : SeamTable("ShellToolkit", Subsystem::Shell) {}
    SeamFn<void(short code, const char* text)> WaitMessage{this, "WaitMessage"};  // splash / progress text
    SeamFn<void()> SetUpMenus{this, "SetUpMenus"};
    SeamFn<void()> AddAppleEvents{this, "AddAppleEvents"};
    SeamFn<void()> AppStartupLoadAppPreferencesForPreferenceDialog{this,
                                                                   "AppStartupLoadAppPreferencesForPreferenceDialog"};
    SeamFn<void()> AppStartupSaveAppPreferencesForPreferenceDialog{this,
                                                                   "AppStartupSaveAppPreferencesForPreferenceDialog"};
    SeamFn<short(short operation, short value)> SetStartupDelay{this, "SetStartupDelay"};  // seconds: 0, 10 or 30
    SeamFn<bool()> TakeStartupDelayEvent{this, "TakeStartupDelayEvent"};  // a mouse or key event ends the delay
};
ShellToolkitSeam& ShellToolkit();

// The device framework: registries, ports, settings and the real-time tick.
struct DeviceFrameworkStartupSeam : SeamTable {
    DeviceFrameworkStartupSeam() : SeamTable("DeviceFrameworkStartup", Subsystem::Shell) {}
    SeamFn<void(const char*)> SetDeviceControlWindowName{this, "SetDeviceControlWindowName"};
    SeamFn<void(const char*)> SetAppSettingsFilenameGlobal{this, "SetAppSettingsFilenameGlobal"};
    SeamFn<void(const char*)> SetAppResourceFilenameGlobal{this, "SetAppResourceFilenameGlobal"};
    SeamFn<void()> SetCurrentResourceFile{this, "SetCurrentResourceFile"};
    SeamFn<void()> InitSerialBuffers{this, "InitSerialBuffers"};
    SeamFn<void()> LoadControlPanelEnablePrefs{this, "LoadControlPanelEnablePrefs"};
    SeamFn<void()> MakeBrixCommandsWindow{this, "MakeBrixCommandsWindow"};
    SeamFn<void()> LoadSavedVariables{this, "LoadSavedVariables"};
    SeamFn<void()> StartupSerialPorts{this, "StartupSerialPorts"};
    SeamFn<void()> LoadTCPIPPrefs{this, "LoadTCPIPPrefs"};
    SeamFn<void()> StartupTCPIP{this, "StartupTCPIP"};
    SeamFn<void()> OpenControlPanelWindows{this, "OpenControlPanelWindows"};
    SeamFn<void()> GetDevicesPreferences{this, "GetDevicesPreferences"};
    SeamFn<void()> InitRealTimeProcess{this, "InitRealTimeProcess"};
    SeamFn<void()> AddAllPortsToSerialPortList{this, "AddAllPortsToSerialPortList"};
    SeamFn<void()> CloseSettingsResFile{this, "CloseSettingsResFile"};
    SeamFn<void()> StopRealTimeProcess{this, "StopRealTimeProcess"};
    SeamFn<void()> ShutDownDevices{this, "ShutDownDevices"};
    SeamFn<void()> ShutdownSocketsTCPIP{this, "ShutdownSocketsTCPIP"};
    SeamFn<void()> SaveControlPanelEnablePrefs{this, "SaveControlPanelEnablePrefs"};
    SeamFn<void()> SaveVariables{this, "SaveVariables"};
    SeamFn<void()> ShutDownSerialPorts{this, "ShutDownSerialPorts"};
    // Every device's settings into the preferences, as its shut-down saves them, without shutting
    // it down (a quit whose display went away saves what a normal quit saves).
    SeamFn<void()> SaveDevicePreferences{this, "SaveDevicePreferences"};
};
DeviceFrameworkStartupSeam& DeviceFrameworkStartup();

// Answers 1: the quit goes ahead (no show to ask about).
short QuitWithoutAsking(unsigned long saveOption);

// Cue lists, tracks and show files.
struct SequencerStartupSeam : SeamTable {
    SequencerStartupSeam() : SeamTable("SequencerStartup", Subsystem::Shell) {}
    SeamFn<void()> SetUpUTLScrollUPP{this, "SetUpUTLScrollUPP"};
    SeamFn<void()> CreateCueManagementBuffers{this, "CreateCueManagementBuffers"};
    SeamFn<void()> TSMenuCreate{this, "TSMenuCreate"};
    SeamFn<void()> LoadShowAtStartup{this, "LoadShowAtStartup"};
    SeamFn<short(unsigned long saveOption)> ShutDownTheShow{this, "ShutDownTheShow", &QuitWithoutAsking};
};
SequencerStartupSeam& SequencerStartup();

// Remote control and web server.
struct RemoteStartupSeam : SeamTable {
    RemoteStartupSeam() : SeamTable("RemoteStartup", Subsystem::Shell) {}
    SeamFn<void()> test_scripts{this, "test_scripts"};
};
RemoteStartupSeam& RemoteStartup();

// Live inputs: video, frame store and sound.
struct LiveInputStartupSeam : SeamTable {
    LiveInputStartupSeam() : SeamTable("LiveInputStartup", Subsystem::Shell) {}
    SeamFn<void()> GetAppHardwareResources{this, "GetAppHardwareResources"};
};
LiveInputStartupSeam& LiveInputStartup();

// Serial, network and AV control devices.
struct AVDeviceStartupSeam : SeamTable {
    AVDeviceStartupSeam() : SeamTable("AVDeviceStartup", Subsystem::Shell) {}
    SeamFn<void(const char* text)> RunScriptFromText{this, "RunScriptFromText"};
};
AVDeviceStartupSeam& AVDeviceStartup();

// ---- Panel kinds ------------------------------------------------------------------------------

// Every control-panel kind (and the windows made with them at start-up). Each library registers
// the maker of its own kinds from its register.cpp; the start-up calls the makers in the fixed
// order of PanelKindStartupOrder(). A maker declares its kind to the device framework's
// control-panel registry (RegisterControlPanel); the kind's init function then registers its
// device when the panels open.
enum PanelKind : long {
    kPanelMovie = 1,
    kPanelSonySerial,
    kPanelEkta,
    kPanelDMXInput,
    kPanelSG,
    kPanelOrvControl,
    kPanelOrvaneControl,
    kPanelMSCTrigger,
    kPanelCoreAudio,
    kPanelShowControl,
    kPanelPixelLine,
    kPanelMidiTrigger,
    kPanelExtron,
    kPanelGenSerial,
    kPanelOpcode,
    kPanelWebRemote,
    kPanelWebRemote2,
    kPanelStandardMidi,
    kPanelTZMidiController,
    kPanelMMC,
    kPanelMTCWriter,
    kPanelApplescript,
    kPanelDMXOutput,
    kPanelOSCController,
    kPanelRouter,
    kPanelRepeater,
    kPanelLV4300,
    kPanelAudioInput,
    kPanelSMPTEAudioIn,
    kPanelImagePro,
    kPanelCamera,
    kPanelOrvaneOIBOnly,
    kPanelVNCServerRemote,
    kPanelMCH,
    kPanelDonorTextWebRemote,
    kPanelLunden,
    kPanelWebBackupScriptRemote,
    kPanelAEKeysTextWebRemote,
    kPanelDecklinkSDKOutput,
    kPanelZPA,
    kPanelTCPIPSerial,
    // Windows made after the devices window.
    kPanelCueLists,
    kPanelTimeline,
    kPanelCapture,
    kPanelKeyboardControl,
};

using PanelKindMaker = void (*)();
struct PanelKindRow {
    PanelKindMaker make;
};
Registry<PanelKindRow>& PanelKinds();
// Answers false (and logs) when the kind has a maker already.
bool RegisterPanelKind(PanelKind kind, PanelKindMaker make, Subsystem by);

// The start-up order of the kinds: those declared together (RegisterAllControlPanelDevices),
// then the windows made after the devices window (MakeWindows).
struct PanelKindOrder {
    PanelKind kind;
    const char* name;  // the maker's name in the seam map and the start-up steps
    bool afterDevicesWindow;
};
std::span<const PanelKindOrder> PanelKindStartupOrder();
// The names of the kinds in the order that nobody registered.
std::vector<std::string> UnregisteredPanelKinds();

// ---- Start-up and shut-down -------------------------------------------------------------------

extern uint8_t gNavServicesExists;
extern uint8_t restartApplication;

// What main was given; the relaunch uses the same arguments.
struct STARTUP_OPTIONS {
    std::string appName = "OrvaneTZ";
    double runForSeconds = -1;  // < 0: until quit
    int argc = 0;
    char** argv = nullptr;
    bool registerAtExit = true;  // tests run the sequence without the atexit hook
};

// The whole life of the process after the command line was read: start-up, event loop,
// shut-down. Answers the process's exit code (0).
int RunOrvane(const STARTUP_OPTIONS& options);

short InitializeMacintosh();
void RunTheApplication();
void MakeWindows();
void RegisterAllControlPanelDevices();
void DoStartupDelay();
void ShutDownAlways();
void SetRestartApplicationFlag(unsigned char ignored);
short ShutDownApplication(unsigned long saveOption);
// The question whether to save before closing: "%s before Closing" with `what` (dialog 144).
// Save (item 1) calls save() and answers its result; Don't Save (item 2) answers 1; Cancel
// (item 3, also Escape) answers 0. 0 when the dialog cannot be loaded.
short ShutDownDialogue(const char* what, short (*save)());
// The same question answering the item chosen (1 save, 2 close without saving, 3 cancel; 3 when
// the dialog cannot be shown, so nothing is closed unasked).
int ShutDownDialogueItem(const char* what);
int CanUseNavigation();
int NavServicesAvailable();

// The log banner's lines (written by main through the start-up log).
void WriteLogBanner(const char* appName);

// Relaunch: replaces the process with /proc/self/exe and the original arguments (run after
// every file is written). Tests replace it to observe the request.
using RelaunchProc = void (*)(int argc, char** argv);
void SetRelaunchProc(RelaunchProc proc);

// Every start-up and shut-down step reports its name here before it runs (tests record the
// order; nothing else listens).
using StartupStepObserver = void (*)(const char* step);
void SetStartupStepObserver(StartupStepObserver observer);
// Writes "Start-up step NAME at T s" to the start-up log (T: seconds since start-up began, or since
// the first such line when no start-up runs). Start-up's own steps, the control panels it opens
// and the render engine's phases write one each; bench/startup reads where the time goes from them.
void LogStartupStep(const char* name);

// Asks the running event loop to end (the quit command, a termination signal). Safe from a
// signal handler.
void RequestApplicationQuit();
bool ApplicationQuitRequested();

// Whether the shut-down sequence ran already (tests), and a reset of that state (tests only).
bool ShutDownHasRun();
void ResetStartupStateForTests();

}  // namespace orv
