// The program's start-up and orderly exit: the fixed order in which every subsystem starts,
// in which the control-panel kinds are declared and in which state is saved at quit, and the
// relaunch after a restart request.
//
// The shell sits below the subsystems it starts, so it reaches each of them through a seam
// (shell/seam.h) that the subsystem fills in when the program registers it (src/app/main.cpp).
// A seam nobody filled in does nothing and the start-up log says so once.
#pragma once

#include <cstdint>
#include <string>

#include "shell/seam.h"

namespace orv {

// ---- Seams ----------------------------------------------------------------------------------

// Window toolkit services used during start-up and quit.
struct ShellToolkitServices {
    void (*WaitMessage)(short code, const char* text);  // splash / progress text
    void (*ChangeCursor)(short cursor);
    void (*SetUpModalDialogUPP)();
    void (*SetUpScrollUPPS)();
    void (*BringThisApplicationToTheFront)();
    void (*CreatePaneMethods)();
    void (*SetUpMenus)();
    void (*AddAppleEvents)();
    void (*AppStartupLoadAppPreferencesForPreferenceDialog)();
    void (*AppStartupSaveAppPreferencesForPreferenceDialog)();
    short (*SetStartupDelay)(short operation, short value);  // seconds: 0, 10 or 30
    bool (*TakeStartupDelayEvent)();                         // a mouse or key event ends the delay
    void (*WDSendShutDownMessages)();
    // Runs the event loop until quit (or for `runForSeconds` when that is 0 or more).
    void (*EventLoop)(double runForSeconds);
    void (*QuitEventLoop)();
};
extern ServiceSeam<ShellToolkitServices> gShellToolkitServices;

// The device framework: registries, ports, settings and the real-time tick.
struct DeviceFrameworkStartupServices {
    void (*SetDeviceControlWindowName)(const char*);
    void (*SetAppSettingsFilenameGlobal)(const char*);
    void (*SetAppResourceFilenameGlobal)(const char*);
    void (*SetCurrentResourceFile)();
    void (*InitSerialBuffers)();
    void (*LoadControlPanelEnablePrefs)();
    void (*MakeBrixCommandsWindow)();
    void (*MakeCaptureControlWindow)();
    void (*MakeTCPIPSerialControlWindow)();
    void (*LoadSavedVariables)();
    void (*StartupSerialPorts)();
    void (*LoadTCPIPPrefs)();
    void (*StartupTCPIP)();
    void (*OpenControlPanelWindows)();
    void (*GetDevicesPreferences)();
    void (*InitRealTimeProcess)();
    void (*AddAllPortsToSerialPortList)();
    void (*CloseSettingsResFile)();
    void (*StopRealTimeProcess)();
    void (*ShutDownDevices)();
    void (*ShutdownSocketsTCPIP)();
    void (*SaveControlPanelEnablePrefs)();
    void (*SaveVariables)();
    void (*ShutDownSerialPorts)();
};
extern ServiceSeam<DeviceFrameworkStartupServices> gDeviceFrameworkStartupServices;

// Render engine core.
struct RenderEngineStartupServices {
    void (*MakeOrvControlWindow)();
};
extern ServiceSeam<RenderEngineStartupServices> gRenderEngineStartupServices;

// Control inputs: DMX, Art-Net, MIDI controllers and OSC.
struct ControlInputStartupServices {
    void (*MakeDMXInputControlWindow)();
    void (*MakeTZMidiControllerWindow)();
    void (*MakeDMXOutputControlWindow)();
    void (*MakeOSCControllerWindow)();
    void (*MakeOrvaneOIBOnlyControlWindow)();
};
extern ServiceSeam<ControlInputStartupServices> gControlInputStartupServices;

// Pixel mapping.
struct PixelMapStartupServices {
    void (*MakePixelLineControlWindow)();
};
extern ServiceSeam<PixelMapStartupServices> gPixelMapStartupServices;

// Cue lists, tracks and show files.
struct SequencerStartupServices {
    void (*SetUpUTLScrollUPP)();
    void (*CreateCueManagementBuffers)();
    void (*MakeCueListsWindow)();
    void (*MakeTimelineWindow)();
    void (*MakeKeyboardControlWindow)();
    void (*TSMenuCreate)();
    void (*LoadShowAtStartup)();
    short (*ShutDownTheShow)(unsigned long saveOption);
};
extern ServiceSeam<SequencerStartupServices> gSequencerStartupServices;

// Remote control and web server.
struct RemoteStartupServices {
    void (*test_scripts)();
    void (*MakeOrvaneControlWindow)();
    void (*MakeWebRemote2ControlWindow)();
    void (*MakeVNCServerRemoteControlWindow)();
    void (*MakeDonorTextWebRemoteControlWindow)();
    void (*MakeWebBackupScriptRemoteControlWindow)();
    void (*MakeAEKeysTextWebRemoteControlWindow)();
};
extern ServiceSeam<RemoteStartupServices> gRemoteStartupServices;

// Live inputs: video, frame store and sound.
struct LiveInputStartupServices {
    void (*GetAppHardwareResources)();
    void (*MakeSGControlWindow)();
    void (*MakeAudioInputControlWindow)();
    void (*MakeDecklinkSDKOutputControlWindow)();
};
extern ServiceSeam<LiveInputStartupServices> gLiveInputStartupServices;

// MIDI, MSC and timecode devices.
struct MidiDeviceStartupServices {
    void (*MakeMSCTriggerControlWindow)();
    void (*MakeShowControlWindow)();
    void (*MakeMidiTriggerWindow)();
    void (*MakeOpcodeControlWindow)();
    void (*MakeStandardMidiWindow)();
    void (*MakeMMCControlWindow)();
    void (*MakeMTCWriterControlWindow)();
    void (*MakeSMPTEAudioIn)();
};
extern ServiceSeam<MidiDeviceStartupServices> gMidiDeviceStartupServices;

// Serial, network and AV control devices.
struct AVDeviceStartupServices {
    void (*MakeSonySerialControlWindow)();
    void (*MakeEktaControlWindow)();
    void (*MakeExtronControlWindow)();
    void (*MakeGenSerialControlWindow)();
    void (*MakeWebRemoteControlWindow)();
    void (*MakeApplescriptControlWindow)();
    void (*MakeRouterControlWindow)();
    void (*MakeRepeaterControlWindow)();
    void (*MakeLV4300ControlWindow)();
    void (*MakeImageProControlWindow)();
    void (*MakeCameraControlWindow)();
    void (*MakeMCHControlWindow)();
    void (*MakeLundenControlWindow)();
    void (*MakeZPAControlWindow)();
    void (*RunScriptFromText)(const char* text);
};
extern ServiceSeam<AVDeviceStartupServices> gAVDeviceStartupServices;

// Sequencer media devices: movies and audio playback.
struct MediaDeviceStartupServices {
    void (*MakeMovieWindow)();
    void (*MakeCoreAudioWindow)();
};
extern ServiceSeam<MediaDeviceStartupServices> gMediaDeviceStartupServices;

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

// Asks the running event loop to end (the quit command, a termination signal). Safe from a
// signal handler.
void RequestApplicationQuit();
bool ApplicationQuitRequested();

// Whether the shut-down sequence ran already (tests), and a reset of that state (tests only).
bool ShutDownHasRun();
void ResetStartupStateForTests();

}  // namespace orv
