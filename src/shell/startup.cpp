#include "shell/startup.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/settings_read.h"
#include "core/threads.h"
#include "core/util.h"
#include "platform/machine/machine.h"
#include "platform/toolbox/toolbox.h"
#include "platform/toolbox/window_places.h"
#include "shell/appleevents.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr const char* kBuildDate = "Dec 18 2017";

void OnDisplayLost();
// Set as the process loads, not only when the start-up sequence begins: the window toolkit comes
// up in the program's wiring, before it, and a display lost while it does must end the process
// the same way (without the handler Xlib's own exit() would).
[[maybe_unused]] const bool gDisplayLostHandlerSet = (platform::SetDisplayLostHandler(&OnDisplayLost), true);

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

std::atomic<StartupStepObserver> gObserver{nullptr};
std::atomic<bool> gShutDownDone{false};
std::chrono::steady_clock::time_point gStartedAt;
// Set once start-up has read every stored setting: before that, what is in memory is partly
// defaults, and writing it would replace the operator's stored settings.
std::atomic<bool> gSettingsRead{false};
STARTUP_OPTIONS gOptions;
bool gAtExitRegistered = false;

void DefaultRelaunch(int /*argc*/, char** argv) {
    std::fflush(nullptr);
    if (argv != nullptr) execv("/proc/self/exe", argv);
    // The relaunch is skipped silently when the program cannot be found again.
}
std::atomic<RelaunchProc> gRelaunch{&DefaultRelaunch};

// Each step's start goes to the start-up log (and its file) with the seconds since start-up
// began: bench/startup reads where the time goes from these lines.
void Step(const char* name) {
    LogStartupStep(name);
    if (auto o = gObserver.load()) o(name);
}

ShellToolkitSeam& Toolkit() { return ShellToolkit(); }
DeviceFrameworkStartupSeam& Framework() { return DeviceFrameworkStartup(); }

void Wait(short code, const char* text) { Toolkit().WaitMessage(code, text); }

// The shell's own window toolkit, where it runs; headless start-ups skip it.
bool WithToolkit() { return platform::ToolboxStarted(); }

void RunEventLoop(double runForSeconds) {
    if (WithToolkit())
        EventLoop(runForSeconds);
    else
        PlainEventLoop(runForSeconds);
}

void SetCursor(short id) {
    if (WithToolkit()) ChangeCursor(id);
}

ShellToolkitSeam gShellToolkit;
DeviceFrameworkStartupSeam gDeviceFrameworkStartup;
SequencerStartupSeam gSequencerStartup;
RemoteStartupSeam gRemoteStartup;
LiveInputStartupSeam gLiveInputStartup;
AVDeviceStartupSeam gAVDeviceStartup;

// The kinds in start-up order.
constexpr PanelKindOrder kPanelKindOrder[] = {
    {kPanelMovie, "MakeMovieWindow", false},
    {kPanelSonySerial, "MakeSonySerialControlWindow", false},
    {kPanelEkta, "MakeEktaControlWindow", false},
    {kPanelDMXInput, "MakeDMXInputControlWindow", false},
    {kPanelSG, "MakeSGControlWindow", false},
    {kPanelOrvControl, "MakeOrvControlWindow", false},
    {kPanelOrvaneControl, "MakeOrvaneControlWindow", false},
    {kPanelMSCTrigger, "MakeMSCTriggerControlWindow", false},
    {kPanelCoreAudio, "MakeCoreAudioWindow", false},
    {kPanelShowControl, "MakeShowControlWindow", false},
    {kPanelPixelLine, "MakePixelLineControlWindow", false},
    {kPanelMidiTrigger, "MakeMidiTriggerWindow", false},
    {kPanelExtron, "MakeExtronControlWindow", false},
    {kPanelGenSerial, "MakeGenSerialControlWindow", false},
    {kPanelOpcode, "MakeOpcodeControlWindow", false},
    {kPanelWebRemote, "MakeWebRemoteControlWindow", false},
    {kPanelWebRemote2, "MakeWebRemote2ControlWindow", false},
    {kPanelStandardMidi, "MakeStandardMidiWindow", false},
    {kPanelTZMidiController, "MakeTZMidiControllerWindow", false},
    {kPanelMMC, "MakeMMCControlWindow", false},
    {kPanelMTCWriter, "MakeMTCWriterControlWindow", false},
    {kPanelApplescript, "MakeApplescriptControlWindow", false},
    {kPanelDMXOutput, "MakeDMXOutputControlWindow", false},
    {kPanelOSCController, "MakeOSCControllerWindow", false},
    {kPanelRouter, "MakeRouterControlWindow", false},
    {kPanelRepeater, "MakeRepeaterControlWindow", false},
    {kPanelLV4300, "MakeLV4300ControlWindow", false},
    {kPanelAudioInput, "MakeAudioInputControlWindow", false},
    {kPanelSMPTEAudioIn, "MakeSMPTEAudioIn", false},
    {kPanelImagePro, "MakeImageProControlWindow", false},
    {kPanelCamera, "MakeCameraControlWindow", false},
    {kPanelOrvaneOIBOnly, "MakeOrvaneOIBOnlyControlWindow", false},
    {kPanelVNCServerRemote, "MakeVNCServerRemoteControlWindow", false},
    {kPanelMCH, "MakeMCHControlWindow", false},
    {kPanelDonorTextWebRemote, "MakeDonorTextWebRemoteControlWindow", false},
    {kPanelLunden, "MakeLundenControlWindow", false},
    {kPanelWebBackupScriptRemote, "MakeWebBackupScriptRemoteControlWindow", false},
    {kPanelAEKeysTextWebRemote, "MakeAEKeysTextWebRemoteControlWindow", false},
    {kPanelDecklinkSDKOutput, "MakeDecklinkSDKOutputControlWindow", false},
    {kPanelZPA, "MakeZPAControlWindow", false},
    {kPanelTCPIPSerial, "MakeTCPIPSerialControlWindow", false},
    {kPanelCueLists, "MakeCueListsWindow", true},
    {kPanelTimeline, "MakeTimelineWindow", true},
    {kPanelCapture, "MakeCaptureControlWindow", true},
    {kPanelKeyboardControl, "MakeKeyboardControlWindow", true},
};

std::string MissingPanelKinds() {
    std::string text;
    for (const std::string& name : UnregisteredPanelKinds()) text += (text.empty() ? "" : ", ") + name;
    return text;
}

struct PanelKindRegistry : Registry<PanelKindRow> {
    PanelKindRegistry() : Registry<PanelKindRow>("panel kinds", Subsystem::Shell) { SetMissingKeys(&MissingPanelKinds); }
};
PanelKindRegistry gPanelKinds;

// Makes the kinds of one phase in their order; a kind nobody registered is skipped.
void MakePanelKinds(bool afterDevicesWindow) {
    for (const PanelKindOrder& k : kPanelKindOrder) {
        if (k.afterDevicesWindow != afterDevicesWindow) continue;
        if (afterDevicesWindow) Step(k.name);
        if (const PanelKindRow* row = gPanelKinds.Find(k.kind)) row->make();
    }
}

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

ShellToolkitSeam& ShellToolkit() { return gShellToolkit; }
DeviceFrameworkStartupSeam& DeviceFrameworkStartup() { return gDeviceFrameworkStartup; }
SequencerStartupSeam& SequencerStartup() { return gSequencerStartup; }
RemoteStartupSeam& RemoteStartup() { return gRemoteStartup; }
LiveInputStartupSeam& LiveInputStartup() { return gLiveInputStartup; }
AVDeviceStartupSeam& AVDeviceStartup() { return gAVDeviceStartup; }

short QuitWithoutAsking(unsigned long) { return 1; }

Registry<PanelKindRow>& PanelKinds() { return gPanelKinds; }

bool RegisterPanelKind(PanelKind kind, PanelKindMaker make, Subsystem by) {
    if (make == nullptr) return false;
    return gPanelKinds.Add(kind, PanelKindRow{make}, by);
}

std::span<const PanelKindOrder> PanelKindStartupOrder() { return kPanelKindOrder; }

std::vector<std::string> UnregisteredPanelKinds() {
    std::vector<std::string> names;
    for (const PanelKindOrder& k : kPanelKindOrder)
        if (gPanelKinds.Find(k.kind) == nullptr) names.emplace_back(k.name);
    return names;
}

uint8_t gNavServicesExists = 0;
uint8_t restartApplication = 0;

void SetStartupStepObserver(StartupStepObserver observer) { gObserver.store(observer); }

void LogStartupStep(const char* name) {
    static const auto firstLine = std::chrono::steady_clock::now();
    const auto since = gStartedAt.time_since_epoch().count() != 0 ? gStartedAt : firstLine;
    StartupLogDetail("Start-up step %s at %.3f s\n", name ? name : "",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count());
}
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

// The banner heads the start-up log; standard output has the version and folder line instead.
void WriteLogBanner(const char* appName) {
    const std::string stars(105, '*'), dashes(105, '-');
    StartupLogDetail("%s\n", stars.c_str());
    StartupLogDetail("%s\n", dashes.c_str());
    StartupLogDetail("---------------%s  Build  %s    Free:%ld\n", appName, kBuildDate, FreeMemoryBytes());
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    StartupLogDetail("---***---  %04d%02d%02d_%02d%02d\n\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min);
}

int RunOrvane(const STARTUP_OPTIONS& options) {
    gStartedAt = std::chrono::steady_clock::now();
    gOptions = options;
    // The inputs hold what they receive until the start-up sequence is over.
    BeginStartUp();
    // Before any movie thread runs: what a play takes, the next gives back.
    platform::machine::KeepLargeBlocksOutOfTheHeap();
    platform::SetDisplayLostHandler(&OnDisplayLost);
    Step("test_scripts");
    RemoteStartup().test_scripts();
    WriteLogBanner(options.appName.c_str());
    InstallThreadReportsInLog();
    // Every library has registered (the program's wiring ran before the start-up sequence).
    LogSeamMap();
    Step("SetDeviceControlWindowName");
    Framework().SetDeviceControlWindowName("Orvane Control");
    Framework().SetAppSettingsFilenameGlobal("RerIzizi__Settings");
    const std::string resourceFile = options.appName + ".rsrc";
    Framework().SetAppResourceFilenameGlobal(resourceFile.c_str());
    if (InitializeMacintosh() != 0) {
        SetOSVersion(SystemVersion());
        if (WithToolkit()) BringThisApplicationToTheFront();
        Step("GetAppHardwareResources");
        LiveInputStartup().GetAppHardwareResources();
        Step("SetCurrentResourceFile");
        Framework().SetCurrentResourceFile();
        Wait(1, nullptr);
        RunTheApplication();
    }
    FinishStartUp();  // a start-up cut short holds nothing back at the shut-down
    ShutDownAlways();
    return 0;
}

short InitializeMacintosh() {
    Step("InitializeMacintosh");
    SetCursor(1);
    if (WithToolkit()) {
        SetUpModalDialogUPP();
        SetUpScrollUPPS();
    }
    SequencerStartup().SetUpUTLScrollUPP();
    return 1;
}

void RunTheApplication() {
    SequencerStartupSeam& seq = SequencerStartup();
    // Windows come and go while the devices start (panels shown, then hosted as rows of the
    // devices window by the first idle pass): the ones with no saved place take their places
    // after it (EventLoop).
    platform::HoldWindowPlaces(true);
    SetCursor(4);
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
    // From here the inputs open; commands they take wait until the devices have read their settings.
    BeginDevicesSettingsRead();
    Step("StartupTCPIP");
    Framework().StartupTCPIP();
    Wait(3, "Open Settings");
    Wait(3, "Open Control panels");
    Step("OpenControlPanelWindows");
    Framework().OpenControlPanelWindows();
    Wait(3, "Gettings Prefs");
    Step("GetDevicesPreferences");
    Framework().GetDevicesPreferences();
    EndDevicesSettingsRead();
    gSettingsRead.store(true);
    Step("TSMenuCreate");
    seq.TSMenuCreate();
    Step("InitRealTimeProcess");
    Framework().InitRealTimeProcess();
    Wait(3, "Opening Quorla");
    Step("AddAllPortsToSerialPortList");
    Framework().AddAllPortsToSerialPortList();
    SetCursor(1);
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
    InitPrintfDEBUG_INIT("Start-up finished in %.1f s: running\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - gStartedAt).count());
    // From here the inputs run what they held, in the order it came.
    FinishStartUp();
    Step("EventLoop");
    RunEventLoop(gOptions.runForSeconds);
    SetCursor(4);
}

void MakeWindows() {
    Step("CreatePaneMethods");
    if (WithToolkit()) CreatePaneMethods();
    Step("RegisterAllControlPanelDevices");
    RegisterAllControlPanelDevices();
    Step("LoadControlPanelEnablePrefs");
    Framework().LoadControlPanelEnablePrefs();
    Step("MakeBrixCommandsWindow");
    Framework().MakeBrixCommandsWindow();
    MakePanelKinds(true);
}

// The fixed declaration order; the control-panel registry sorts the kinds by title.
void RegisterAllControlPanelDevices() { MakePanelKinds(false); }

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

// The shut-down after the display went away. The thread that noticed the loss stops inside
// the display library, holding its lock, and so does any other thread that calls it afterwards;
// the normal shut-down (which closes windows and output contexts) may then never end. So the
// settings are written without drawing anything as soon as the loss is known, and a shut-down
// still unfinished five seconds after the loss ends the process with a line saying so.
namespace {
std::atomic<bool> gShutDownFinished{false};
// The quit's own saving and the ones below never overlap. Timed: a saving that is stuck behind
// the lost display must not keep the bounded exit from happening.
std::timed_mutex gSettingsSaving;

void WritePreferenceFiles() {
    for (const APP_PREFS_FILES& row : thePrefsFiles)
        if (row.fileID != 0 && !(row.flags & kPrefsFlagReadOnly)) SavePreferencesFile(row.fileID, false);
}

short SaveOneWindowPosition(WINDOWDEF* wd) { return WDSaveWindowPosition(wd, 0); }

// The settings the quit writes, without the progress window (drawing would need the display).
// Answers false, writing nothing, while start-up has not read them all yet (or while another
// saving holds the files for longer than a second).
bool SaveSettingsWithoutDisplay() {
    std::unique_lock<std::timed_mutex> lock(gSettingsSaving, std::chrono::seconds(1));
    if (!lock.owns_lock() || !gSettingsRead.load()) return false;
    Toolkit().AppStartupSaveAppPreferencesForPreferenceDialog();
    Framework().SaveControlPanelEnablePrefs();
    Framework().SaveVariables();
    WritePreferenceFiles();
    return true;
}

// What else a normal quit saves while it closes windows and shuts the devices down: the windows'
// places and every device's own settings (an output's HUD switched on in the session among them).
// Nothing here draws; the files are written again afterwards.
bool SaveWindowAndDeviceSettingsWithoutDisplay() {
    std::unique_lock<std::timed_mutex> lock(gSettingsSaving, std::chrono::seconds(1));
    if (!lock.owns_lock() || !gSettingsRead.load()) return false;
    if (WithToolkit()) WindowMenuItem(4, nullptr, &SaveOneWindowPosition);
    Framework().SaveDevicePreferences();
    WritePreferenceFiles();
    return true;
}

void OnDisplayLost() {
    InitPrintfDEBUG_INIT("The connection to the display was lost: quitting\n");
    std::thread([] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until && !gShutDownFinished.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (gShutDownFinished.load()) {
            // The quit saved everything already; what is left (closing the windows, the exit) may
            // be what ran into the lost display, and that thread never comes back. So the process
            // ends here unless it has ended by itself by then.
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::fputs("The display was lost at the end of the shut-down: leaving (settings saved)\n", stdout);
            std::fflush(nullptr);
            std::_Exit(0);
        }
        if (!SaveSettingsWithoutDisplay()) {
            InitPrintfDEBUG_INIT(
                "Start-up held up by a thread waiting on the lost display: leaving (it had not read all the "
                "settings yet, so the stored ones are kept as they were)\n");
            std::fflush(nullptr);
            std::_Exit(1);
        }
        // The stored settings are safe now. A device's own saving may wait on a lock held by a
        // thread stuck in the display library, so it runs on a thread of its own and is given
        // three seconds; the log says which of the two the files hold.
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread([done] { done->store(SaveWindowAndDeviceSettingsWithoutDisplay()); }).detach();
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done->load() && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done->load())
            InitPrintfDEBUG_INIT("Shut-down held up by a thread waiting on the lost display: leaving (settings saved)\n");
        else
            InitPrintfDEBUG_INIT(
                "Shut-down held up by a thread waiting on the lost display: leaving (settings saved, but not the "
                "windows' places and the devices' own settings: their saving did not finish)\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }).detach();
}
}  // namespace

void ShutDownAlways() {
    if (gShutDownDone.exchange(true)) return;
    if (WithToolkit() && platform::DisplayConnectionLost()) {
        InitPrintfDEBUG_INIT("The connection to the display was lost: saving the settings, then shutting down\n");
        (void)SaveSettingsWithoutDisplay();
    }
    // No command may arrive once the shut-down has begun.
    RemoveAppleEvents();
    Step("StopRealTimeProcess");
    Framework().StopRealTimeProcess();
    Step("WDSendShutDownMessages");
    if (WithToolkit()) WDSendShutDownMessages();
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
    if (WithToolkit() && platform::DisplayConnectionLost())
        (void)SaveSettingsWithoutDisplay();
    else
        SaveAllAppXMLPreferences();
    gShutDownFinished.store(true);
    if (restartApplication) {
        Step("Relaunch");
        gRelaunch.load()(gOptions.argc, gOptions.argv);
    }
}

void SetRestartApplicationFlag(unsigned char /*ignored*/) {
    AVDeviceStartup().RunScriptFromText("quit");
    restartApplication = 1;
    // No script engine delivers the quit here: ask the event loop to end directly.
    if (WithToolkit()) CarbonEventTellAppToQuit();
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

short ShutDownApplication(unsigned long saveOption) { return SequencerStartup().ShutDownTheShow(saveOption); }

}  // namespace orv
