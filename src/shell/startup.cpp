#include "shell/startup.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/threads.h"
#include "core/util.h"
#include "platform/machine/machine.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"

namespace orv {

namespace {

constexpr const char* kBuildDate = "Dec 18 2017";

void Nothing() {}
void NoText(const char*) {}
void NoWait(short, const char*) {}
void NoCursor(short) {}
short NoDelay(short, short) { return 0; }
bool NoEvent() { return false; }
short MayQuit(unsigned long) { return 1; }

std::atomic<bool> gQuit{false};

// Without the window toolkit the program still runs and quits on time or on request.
void PlainEventLoop(double runForSeconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!gQuit.load()) {
        if (runForSeconds >= 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(runForSeconds))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void PlainQuit() { gQuit.store(true); }

std::atomic<StartupStepObserver> gObserver{nullptr};
std::atomic<bool> gShutDownDone{false};
STARTUP_OPTIONS gOptions;
bool gAtExitRegistered = false;

void DefaultRelaunch(int /*argc*/, char** argv) {
    std::fflush(nullptr);
    if (argv != nullptr) execv("/proc/self/exe", argv);
    // The relaunch is skipped silently when the program cannot be found again.
}
std::atomic<RelaunchProc> gRelaunch{&DefaultRelaunch};

void Step(const char* name) {
    if (auto o = gObserver.load()) o(name);
}

const ShellToolkitServices& Toolkit() { return gShellToolkitServices.get(); }
const DeviceFrameworkStartupServices& Framework() { return gDeviceFrameworkStartupServices.get(); }

void Wait(short code, const char* text) { Toolkit().WaitMessage(code, text); }

void LoadPrefs(int id) {
    char name[40];
    std::snprintf(name, sizeof name, "LoadPreferencesFile %d", id);
    Step(name);
    LoadPreferencesFile(id);
}

void AtExitShutDown() { ShutDownAlways(); }

long FreeMemoryBytes() { return platform::machine::AvailableMemoryBytes(); }

long SystemVersion() {
    const std::string release = platform::machine::KernelRelease();
    if (release.empty()) return 0;
    int major = 0, minor = 0, patch = 0;
    std::sscanf(release.c_str(), "%d.%d.%d", &major, &minor, &patch);
    return major * 10000L + minor * 100L + patch;
}

}  // namespace

ServiceSeam<ShellToolkitServices> gShellToolkitServices(
    "Window toolkit (splash, menus, windows, event loop)",
    ShellToolkitServices{&NoWait, &NoCursor, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing,
                         &Nothing, &NoDelay, &NoEvent, &Nothing, &PlainEventLoop, &PlainQuit});

ServiceSeam<DeviceFrameworkStartupServices> gDeviceFrameworkStartupServices(
    "Device framework", DeviceFrameworkStartupServices{&NoText, &NoText, &NoText, &Nothing, &Nothing, &Nothing,
                                                       &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing,
                                                       &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing,
                                                       &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing});

ServiceSeam<RenderEngineStartupServices> gRenderEngineStartupServices("Render engine", {&Nothing});

ServiceSeam<ControlInputStartupServices> gControlInputStartupServices(
    "Control inputs (DMX, Art-Net, MIDI controllers, OSC)", {&Nothing, &Nothing, &Nothing, &Nothing, &Nothing});

ServiceSeam<PixelMapStartupServices> gPixelMapStartupServices("Pixel mapping", {&Nothing});

ServiceSeam<SequencerStartupServices> gSequencerStartupServices(
    "Cue lists and show files", {&Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &MayQuit});

ServiceSeam<RemoteStartupServices> gRemoteStartupServices(
    "Remote control and web server", {&Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing});

ServiceSeam<LiveInputStartupServices> gLiveInputStartupServices("Live inputs",
                                                                {&Nothing, &Nothing, &Nothing, &Nothing});

ServiceSeam<MidiDeviceStartupServices> gMidiDeviceStartupServices(
    "MIDI, MSC and timecode devices", {&Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing});

ServiceSeam<AVDeviceStartupServices> gAVDeviceStartupServices(
    "Serial, network and AV control devices",
    {&Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing, &Nothing,
     &Nothing, &Nothing, &Nothing, &NoText});

ServiceSeam<MediaDeviceStartupServices> gMediaDeviceStartupServices("Movie and audio playback devices",
                                                                    {&Nothing, &Nothing});

uint8_t gNavServicesExists = 0;
uint8_t restartApplication = 0;

void SetStartupStepObserver(StartupStepObserver observer) { gObserver.store(observer); }
void SetRelaunchProc(RelaunchProc proc) { gRelaunch.store(proc ? proc : &DefaultRelaunch); }
void RequestApplicationQuit() { gQuit.store(true); }
bool ApplicationQuitRequested() { return gQuit.load(); }
bool ShutDownHasRun() { return gShutDownDone.load(); }

void ResetStartupStateForTests() {
    gShutDownDone.store(false);
    gQuit.store(false);
    restartApplication = 0;
    gNavServicesExists = 0;
}

int CanUseNavigation() { return gNavServicesExists; }
int NavServicesAvailable() { return 1; }

void WriteLogBanner(const char* appName) {
    const std::string stars(105, '*'), dashes(105, '-');
    InitPrintfDEBUG_INIT("%s\n", stars.c_str());
    InitPrintfDEBUG_INIT("%s\n", dashes.c_str());
    InitPrintfDEBUG_INIT("---------------%s  Build  %s    Free:%ld\n", appName, kBuildDate, FreeMemoryBytes());
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    InitPrintfDEBUG_INIT("---***---  %04d%02d%02d_%02d%02d\n\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                         t.tm_min);
}

int RunOrvane(const STARTUP_OPTIONS& options) {
    gOptions = options;
    Step("test_scripts");
    gRemoteStartupServices->test_scripts();
    WriteLogBanner(options.appName.c_str());
    InstallThreadReportsInLog();
    LogServicesNotInstalled();
    Step("SetDeviceControlWindowName");
    Framework().SetDeviceControlWindowName("Orvane Control");
    Framework().SetAppSettingsFilenameGlobal("RerIzizi__Settings");
    const std::string resourceFile = options.appName + ".rsrc";
    Framework().SetAppResourceFilenameGlobal(resourceFile.c_str());
    if (InitializeMacintosh() != 0) {
        SetOSVersion(SystemVersion());
        Toolkit().BringThisApplicationToTheFront();
        Step("GetAppHardwareResources");
        gLiveInputStartupServices->GetAppHardwareResources();
        Step("SetCurrentResourceFile");
        Framework().SetCurrentResourceFile();
        Wait(1, nullptr);
        RunTheApplication();
    }
    ShutDownAlways();
    return 0;
}

short InitializeMacintosh() {
    Step("InitializeMacintosh");
    Toolkit().ChangeCursor(1);
    Toolkit().SetUpModalDialogUPP();
    Toolkit().SetUpScrollUPPS();
    gSequencerStartupServices->SetUpUTLScrollUPP();
    return 1;
}

void RunTheApplication() {
    const auto& seq = gSequencerStartupServices.get();
    Toolkit().ChangeCursor(4);
    LoadPrefs(31);
    LoadPrefs(33);
    LoadPrefs(20);
    LoadPrefs(21);
    Step("AppStartupLoadAppPreferencesForPreferenceDialog");
    Toolkit().AppStartupLoadAppPreferencesForPreferenceDialog();
    Step("DoStartupDelay");
    DoStartupDelay();
    Step("TestPermissionsOnAppFolder");
    TestPermissionsOnAppFolder();
    Step("AddAppleEvents");
    Toolkit().AddAppleEvents();
    gNavServicesExists = static_cast<uint8_t>(NavServicesAvailable());
    Step("InitFloat");
    InitFloat();
    Step("CreateCueManagementBuffers");
    seq.CreateCueManagementBuffers();
    Step("SetUpMenus");
    Toolkit().SetUpMenus();
    Step("InitSerialBuffers");
    Framework().InitSerialBuffers();
    MakeWindows();
    Wait(0, "Creating Control Panels");
    Step("LoadSavedVariables");
    Framework().LoadSavedVariables();
    Wait(3, "Starting up Serial Ports");
    Step("StartupSerialPorts");
    Framework().StartupSerialPorts();
    Wait(3, "Opening Settings File");
    Step("LoadTCPIPPrefs");
    Framework().LoadTCPIPPrefs();
    Wait(3, "Creating TCPIP Ports");
    Step("StartupTCPIP");
    Framework().StartupTCPIP();
    Wait(3, "Open Settings");
    Wait(3, "Open Control panels");
    Step("OpenControlPanelWindows");
    Framework().OpenControlPanelWindows();
    Wait(3, "Gettings Prefs");
    Step("GetDevicesPreferences");
    Framework().GetDevicesPreferences();
    Step("TSMenuCreate");
    seq.TSMenuCreate();
    Step("InitRealTimeProcess");
    Framework().InitRealTimeProcess();
    Wait(3, "Opening Quorla");
    Step("AddAllPortsToSerialPortList");
    Framework().AddAllPortsToSerialPortList();
    Toolkit().ChangeCursor(1);
    Wait(3, "Opening Startup Show");
    Step("LoadShowAtStartup");
    seq.LoadShowAtStartup();
    Wait(6, nullptr);
    if (gOptions.registerAtExit && !gAtExitRegistered) {
        gAtExitRegistered = true;
        std::atexit(&AtExitShutDown);
    }
    Wait(3, "Closing Res File");
    Framework().CloseSettingsResFile();
    Wait(8, nullptr);
    Step("EventLoop");
    Toolkit().EventLoop(gOptions.runForSeconds);
    Toolkit().ChangeCursor(4);
}

void MakeWindows() {
    Step("CreatePaneMethods");
    Toolkit().CreatePaneMethods();
    Step("RegisterAllControlPanelDevices");
    RegisterAllControlPanelDevices();
    Step("LoadControlPanelEnablePrefs");
    Framework().LoadControlPanelEnablePrefs();
    Step("MakeBrixCommandsWindow");
    Framework().MakeBrixCommandsWindow();
    Step("MakeCueListsWindow");
    gSequencerStartupServices->MakeCueListsWindow();
    gSequencerStartupServices->MakeTimelineWindow();
    Step("MakeCaptureControlWindow");
    Framework().MakeCaptureControlWindow();
    Step("MakeKeyboardControlWindow");
    gSequencerStartupServices->MakeKeyboardControlWindow();
}

void RegisterAllControlPanelDevices() {
    const auto& media = gMediaDeviceStartupServices.get();
    const auto& av = gAVDeviceStartupServices.get();
    const auto& ctl = gControlInputStartupServices.get();
    const auto& live = gLiveInputStartupServices.get();
    const auto& remote = gRemoteStartupServices.get();
    const auto& midi = gMidiDeviceStartupServices.get();
    // The fixed declaration order; the registry sorts the kinds by title.
    media.MakeMovieWindow();
    av.MakeSonySerialControlWindow();
    av.MakeEktaControlWindow();
    ctl.MakeDMXInputControlWindow();
    live.MakeSGControlWindow();
    gRenderEngineStartupServices->MakeOrvControlWindow();
    remote.MakeOrvaneControlWindow();
    midi.MakeMSCTriggerControlWindow();
    media.MakeCoreAudioWindow();
    midi.MakeShowControlWindow();
    gPixelMapStartupServices->MakePixelLineControlWindow();
    midi.MakeMidiTriggerWindow();
    av.MakeExtronControlWindow();
    av.MakeGenSerialControlWindow();
    midi.MakeOpcodeControlWindow();
    av.MakeWebRemoteControlWindow();
    remote.MakeWebRemote2ControlWindow();
    midi.MakeStandardMidiWindow();
    ctl.MakeTZMidiControllerWindow();
    midi.MakeMMCControlWindow();
    midi.MakeMTCWriterControlWindow();
    av.MakeApplescriptControlWindow();
    ctl.MakeDMXOutputControlWindow();
    ctl.MakeOSCControllerWindow();
    av.MakeRouterControlWindow();
    av.MakeRepeaterControlWindow();
    av.MakeLV4300ControlWindow();
    live.MakeAudioInputControlWindow();
    midi.MakeSMPTEAudioIn();
    av.MakeImageProControlWindow();
    av.MakeCameraControlWindow();
    ctl.MakeOrvaneOIBOnlyControlWindow();
    remote.MakeVNCServerRemoteControlWindow();
    av.MakeMCHControlWindow();
    remote.MakeDonorTextWebRemoteControlWindow();
    av.MakeLundenControlWindow();
    remote.MakeWebBackupScriptRemoteControlWindow();
    remote.MakeAEKeysTextWebRemoteControlWindow();
    live.MakeDecklinkSDKOutputControlWindow();
    av.MakeZPAControlWindow();
    Framework().MakeTCPIPSerialControlWindow();
}

void DoStartupDelay() {
    const short delay = Toolkit().SetStartupDelay(1, 0);
    if (delay <= 0) return;
    const auto start = std::chrono::steady_clock::now();
    long shown = -1;
    for (;;) {
        if (Toolkit().TakeStartupDelayEvent()) return;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const long ticks = static_cast<long>(std::chrono::duration<double>(elapsed).count() * 60.0);
        if (ticks > delay * 60L) return;
        if (ticks / 60 != shown && ticks % 60 >= 1) {
            shown = ticks / 60;
            char line[64];
            std::snprintf(line, sizeof line, "Startup delay %ld secs", shown);
            Wait(3, line);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

void ShutDownAlways() {
    if (gShutDownDone.exchange(true)) return;
    Step("StopRealTimeProcess");
    Framework().StopRealTimeProcess();
    Step("WDSendShutDownMessages");
    Toolkit().WDSendShutDownMessages();
    Step("ShutDownDevices");
    Framework().ShutDownDevices();
    Step("ShutdownSocketsTCPIP");
    Framework().ShutdownSocketsTCPIP();
    Step("AppStartupSaveAppPreferencesForPreferenceDialog");
    Toolkit().AppStartupSaveAppPreferencesForPreferenceDialog();
    Step("SaveControlPanelEnablePrefs");
    Framework().SaveControlPanelEnablePrefs();
    Step("SaveVariables");
    Framework().SaveVariables();
    Step("ShutDownSerialPorts");
    Framework().ShutDownSerialPorts();
    Step("SaveAllAppXMLPreferences");
    SaveAllAppXMLPreferences();
    if (restartApplication) {
        Step("Relaunch");
        gRelaunch.load()(gOptions.argc, gOptions.argv);
    }
}

void SetRestartApplicationFlag(unsigned char /*ignored*/) {
    gAVDeviceStartupServices->RunScriptFromText("quit");
    restartApplication = 1;
    // No script engine delivers the quit here: ask the event loop to end directly.
    Toolkit().QuitEventLoop();
    RequestApplicationQuit();
}

int ShutDownDialogueItem(const char* what) {
    platform::PortSaver keep;
    DialogPtr d = LOADDIALOG(144, nullptr, -1);
    if (!d) return 3;
    platform::SetCurrentPort(&d->GetPort());
    d->appModal = true;
    d->defaultItem = 1;
    // Escape leaves the show open (item 3) rather than closing it unsaved.
    d->cancelItem = 3;
    char text[256];
    std::snprintf(text, sizeof text, "%s before Closing", what ? what : "");
    platform::SetItemText(d, 4, text);
    d->Show();
    d->Select();
    int item = 3;
    for (;;) {
        const short hit = RunDialogModal(d, nullptr);
        if (hit >= 1 && hit <= 3) {
            item = hit;
            break;
        }
        if (platform::QuitRequested() || !platform::WindowAlive(d)) break;
    }
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    return item;
}

short ShutDownDialogue(const char* what, short (*save)()) {
    if (platform::FindDialogTemplate(144) == nullptr) return 0;
    switch (ShutDownDialogueItem(what)) {
    case 1: return save ? save() : 1;
    case 2: return 1;
    default: return 0;
    }
}

short ShutDownApplication(unsigned long saveOption) { return gSequencerStartupServices->ShutDownTheShow(saveOption); }

}  // namespace orv
