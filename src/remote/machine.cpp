// The machine control device: settings, registration, the cue hand-off and the do-commands.
#include "remote/machine.h"

#include "remote/machine_panel.h"
#include "remote/network_servers.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/logs.h"
#include "core/pools.h"
#include "core/prefs.h"
#include "core/xmldoc.h"
#include "devices/framework/control_panels.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "library/media_library.h"
#include "library/presets.h"
#include "outputs/display_info.h"
#include "outputs/output_device.h"
#include "platform/toolbox/toolbox.h"
#include "remote/remote_seams.h"
#include "remote/web_remote.h"
#include "sequencer/queues.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

namespace orv {

// One object holds the settings for whatever unit number a message names, so the unit loops below
// read and write the same fields again and again. Almost all fields are accessed through atomic
// load and store, since commands arrive on other paths than the settings panel and the render
// code; the machine name is the exception and has its own lock.
ORVANE_OIB TheOIB;

namespace {

// Guards TheOIB.machineName, a character array that can't be read or replaced in one atomic step.
// Go through GetOrvaneName and SetOrvaneName; neither may be called with the lock held.
std::mutex gNameLock;
// At most 1, as InitOrvaneOIBDevice caps it. While it is 0 the unit loops do nothing and
// OrvaneMachineRealTimeControlOut ignores its cues.
std::atomic<int16_t> numOrvOIB{0};

// Looks at neither cue and answers -1 for any pair, so nothing inside a cue, such as its command
// number, can affect the comparison.
int16_t CompareCues(const void*, const void*) { return -1; }
// The hand-off between threads: OrvaneMachineRealTimeControlOut puts copies of cues in,
// OrvaneMachineNullProcess takes them out and runs them. A node has room for one whole
// THE_SEQ_CUE, so anything a cue points to is not carried along.
SLINKEDLIST SOrvaneMachineBuffer{sizeof(THE_SEQ_CUE), kMachineCommandPool, CompareCues};
std::once_flag gPoolOnce;

// Called both at registration and before each accepted cue is queued, so whichever comes first
// creates the list; the once-flag makes later or simultaneous calls harmless.
void CreatePool() {
    std::call_once(gPoolOnce, [] { CreateSLinkedList(&SOrvaneMachineBuffer); });
}

// Commands dropped on a full pool since the main thread last took the pool's cues: a flood of
// do-commands is reported as one line with its count, not a line per command.
std::atomic<uint32_t> gPoolFullDropped{0};
// Written by the caller that moves the dropped count from 0 to 1, so later drops in the same flood
// leave it alone.
std::atomic<int16_t> gPoolFullFirstCommand{0};

// The third column is the number kept in remotePreviewBroadcastMode and sent by commands 70 to 72.
// The row count 3 is repeated in BroadcastKey and GetRemotePreviewBroadcastAttributesKeys, and the
// highest value 2 in GetRemoteBroadcastMode: a new row means changing all of them.
const PREFS_ATTRIBUTE_KEY_VALUE theRemotePreviewBroadcastAttributes[3] = {
    {"off", "Off", 0, kAttrKeyDefault},
    {"layerinfo", "Layer Info", 1, 0},
    {"synconly", "Sync Only", 2, 0},
};

// The numbers in the third column double as indexes into textureStorageModes, so both tables must
// keep the same order and length.
const PREFS_ATTRIBUTE_KEY_VALUE theGlTextureModeAttributes[3] = {
    {"Private", "Private", 0, 0},
    {"Cached", "Cached", 1, kAttrKeyDefault},
    {"Shared", "Shared", 2, 0},
};

// OpenGL texture storage hints by texture mode.
constexpr uint32_t textureStorageModes[3] = {0x85BD, 0x85BE, 0x85BF};  // private, cached, shared

// The panel keeps this height when its picture is missing.
constexpr short kOIBPanelDefaultHeight = 100;

std::atomic<bool> gDisplayCallbackInstalled{false};

const char* BroadcastKey(int16_t mode) {
    return GetAtrributeValueStringFromValue(theRemotePreviewBroadcastAttributes, 3, mode);
}

const char* TextureModeName(int16_t mode) {
    // A stored mode outside the table counts as the table's default (cached).
    const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValue(theGlTextureModeAttributes, 3, mode);
    return row ? row->menuText : "Cached";
}

const char* OnOff(long value) { return value ? "ON" : "OFF"; }

// Message 7: the remote element of each unit in a parsed configuration document. A value that
// is missing leaves its setting as it was.
void ApplyXMLConfiguration(APP_PREFS_FILES* row, int16_t units) {
    // All units write to the same TheOIB fields, so if there were several remote elements the last
    // one holding a value would win.
    if (row == nullptr) return;
    for (int16_t unit = 0; unit < units; ++unit) {
        // The lookup fills a plain local, and the atomic is stored only when the lookup succeeds.
        // Other threads therefore never see a half-parsed or default value from a document that
        // lacks the attribute.
        int32_t mode = TheOIB.remotePreviewBroadcastMode.load();
        if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"remote", unit}, {"broadcastpreview", 0}}, 7,
                               XmlOutKeyValue(GetRemotePreviewBroadcastAttributesKeys, &mode)))
            TheOIB.remotePreviewBroadcastMode.store(static_cast<int16_t>(mode));
        // Same pattern as the mode above, with the result reduced to exactly 0 or 1 before it is
        // stored.
        uint32_t accept = TheOIB.acceptPresets.load();
        if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"remote", unit}, {"acceptpreset", 0}}, 10, XmlOutBoolean(&accept)))
            TheOIB.acceptPresets.store(accept ? 1 : 0);
        uint32_t send = TheOIB.sendPresets.load();
        if (FindXMLParamVA_ARG(row, {{"prefs", 0}, {"remote", unit}, {"sendpreset", 0}}, 10, XmlOutBoolean(&send)))
            TheOIB.sendPresets.store(send ? 1 : 0);
    }
}

// Message 8: the media and exact-map sections, then one remote element per unit.
void WriteXMLConfiguration(APP_PREFS_FILES* row, int16_t units) {
    // The two section writers get the row itself and run before the stream is looked at; only the
    // remote elements written here need writeStream.
    if (row == nullptr) return;
    MachineSettings().MediaPrefsXMLMessages(kDeviceMsgWriteConfig, row);
    MachineSettings().MixExactMapMessages(kDeviceMsgWriteConfig, row);
    std::FILE* f = row->writeStream;
    if (f == nullptr) return;
    for (int16_t unit = 0; unit < units; ++unit) {
        // The name is escaped: a quote or "<" in a machine name would otherwise break the
        // document for every reader.
        char escaped[kXmlEscapeBufferSize];
        // The attribute names must stay those that ApplyXMLConfiguration searches for, or a
        // written document would no longer restore these settings.
        std::fprintf(f, "<remote name=\"%s\" broadcastpreview=\"%s\" acceptpreset=\"%s\" sendpreset=\"%s\" />\n",
                     EscapeXMLStringOutput(escaped, GetOrvaneName().c_str(), 0),
                     BroadcastKey(TheOIB.remotePreviewBroadcastMode.load()), OnOff(TheOIB.acceptPresets.load()),
                     OnOff(TheOIB.sendPresets.load()));
    }
}

// Cached textures, triple buffering and YUV movies on. LoadUnit later replaces these with stored
// choices; for the texture mode and triple buffering they remain in force when no preference is
// stored.
void ApplyStartValues() {
    TheOIB.textureMode.store(1);
    TheOIB.tripleBuffer.store(1);
    TheOIB.yuvMovies.store(1);
}

// The local starts as the current value and is written back only when the key is found, so a
// missing preference leaves the field unchanged. The reader fills the local through a pointer, so
// size must not exceed the width of T.
template <typename T>
void Load(const char* key, int16_t unit, int size, std::atomic<T>& field) {
    T value = field.load();
    if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, unit, size, &value)) field.store(value);
}

// Every field is widened to 32 bits for saving, whatever its own width; Load gives the narrower
// size again when reading.
template <typename T>
void Save(const char* key, int16_t unit, const std::atomic<T>& field) {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, key, unit, static_cast<int32_t>(field.load()));
}

// Three steps in a fixed order: read the preferences into TheOIB, pass the speed, swap point and
// movie task type on to the render code, then log what is now in force. Logging last means the
// lines show values after defaults and fallbacks have been applied.
void LoadUnit(int16_t unit) {
    Load("Control/AcceptPresets", unit, 1, TheOIB.acceptPresets);
    Load("Control/SendPresets", unit, 1, TheOIB.sendPresets);
    Load("OIB/flags", unit, 2, TheOIB.flags);
    Load("OIB/RemotePreviewBroadcast", unit, 2, TheOIB.remotePreviewBroadcastMode);
    int16_t yuv = 0;
    // Without a stored choice the graphics card's default holds.
    if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/enableYUVMovies", unit, 2, &yuv)) TheOIB.yuvMovies.store(yuv);
    else TheOIB.yuvMovies.store(static_cast<int16_t>(GetAccelerateOnByDefault()));
    Load("OIB/doNotAcceptRemoteDoCommands", unit, 2, TheOIB.doNotAcceptRemoteDoCommands);
    Load("OIB/lowerResolutionMode", unit, 2, TheOIB.lowerResolutionMode);
    Load("OIB/glMPUpdateSpeed", unit, 2, TheOIB.updateSpeedCode);
    char name[30];
    // Goes through SetOrvaneName so that the name changes under its lock; without a stored name
    // the current one stays.
    if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "OIB/orvaneName", unit, name, sizeof name)) SetOrvaneName(name);
    Load("OIB/glTextureMode", unit, 2, TheOIB.textureMode);
    Load("OIB/glTripleBuffer", unit, 2, TheOIB.tripleBuffer);
    Load("OIB/moviesTaskType", unit, 2, TheOIB.moviesTaskType);
    Load("OIB/glLoopSwapTimePoint", unit, 2, TheOIB.swapPoint);
    Load("OIB/UseBroadcastAddress", unit, 2, TheOIB.broadcastSubnetCode);
    Load("OIB/atiBUG2012", unit, 4, TheOIB.driverWorkAround);
    // The render loop reads these through its own settings.
    SetGLUpdateSpeedCode(TheOIB.updateSpeedCode.load());
    SetLoopSwapBufferPoint(TheOIB.swapPoint.load());
    SetMoviesTaskType(TheOIB.moviesTaskType.load());

    // The speed code appears in the log only when frames are not paced by the display link;
    // otherwise just the resulting frame rate is logged.
    const int16_t code = TheOIB.updateSpeedCode.load();
    if (!UsingDisplayLinkSemaphore())
        StartupLogDetail("PREFS Control/%d/glMPUpdateSpeed %d - %.3f - Not using display link\n", unit, code,
                    static_cast<double>(getGLUpdateFramesPerSecond()));
    else
        StartupLogDetail("PREFS Control/%d/glMPUpdateSpeed %.3f - using display link\n", unit,
                    static_cast<double>(getGLUpdateFramesPerSecond()));
    StartupLogDetail("PREFS Control/%d/Broadcast remote preview=%s\n", unit, BroadcastKey(TheOIB.remotePreviewBroadcastMode.load()));
    StartupLogDetail("PREFS Control/%d/doNotAcceptRemoteDoCommands=%s\n", unit, TheOIB.doNotAcceptRemoteDoCommands.load() ? "YES" : "NO");
    // The cast to 16 bits unsigned comes first: a flags value of -1 prints as 0xffff, while
    // widening it directly would fill the upper bits with ones.
    StartupLogDetail("PREFS Control/%d/flags=0x%lx\n", unit, static_cast<unsigned long>(static_cast<uint16_t>(TheOIB.flags.load())));
    StartupLogDetail("PREFS Control/%d/Accept Remote Preset Commands=%s\n", unit, TheOIB.acceptPresets.load() ? "YES" : "NO");
    StartupLogDetail("PREFS Control/%d/Send Remote Preset Commands=%s\n", unit, TheOIB.sendPresets.load() ? "YES" : "NO");
    StartupLogDetail("PREFS Control/%d/Texture Mode=%s\n", unit, TextureModeName(TheOIB.textureMode.load()));
}

// The counterpart of LoadUnit: a key spelled differently here and there would lose its setting at
// the next start. Saving also stores the YUV choice, so from then on LoadUnit finds it and no
// longer asks for the graphics card's default.
void SaveUnit(int16_t unit) {
    Save("Control/AcceptPresets", unit, TheOIB.acceptPresets);
    Save("Control/SendPresets", unit, TheOIB.sendPresets);
    SaveFloatWithKeyIndexPreferences(kPrefsSettings, "Control/test", unit, 0.001f);
    Save("OIB/flags", unit, TheOIB.flags);
    Save("OIB/RemotePreviewBroadcast", unit, TheOIB.remotePreviewBroadcastMode);
    Save("OIB/enableYUVMovies", unit, TheOIB.yuvMovies);
    Save("OIB/doNotAcceptRemoteDoCommands", unit, TheOIB.doNotAcceptRemoteDoCommands);
    Save("OIB/lowerResolutionMode", unit, TheOIB.lowerResolutionMode);
    Save("OIB/glMPUpdateSpeed", unit, TheOIB.updateSpeedCode);
    SaveCStringWithKeyIndexPreferences(kPrefsSettings, "OIB/orvaneName", unit, GetOrvaneName().c_str());
    Save("OIB/glTextureMode", unit, TheOIB.textureMode);
    Save("OIB/glTripleBuffer", unit, TheOIB.tripleBuffer);
    Save("OIB/moviesTaskType", unit, TheOIB.moviesTaskType);
    Save("OIB/glLoopSwapTimePoint", unit, TheOIB.swapPoint);
    Save("OIB/UseBroadcastAddress", unit, TheOIB.broadcastSubnetCode);
    Save("OIB/atiBUG2012", unit, TheOIB.driverWorkAround);
}

// Output commands travel as an ordinary cue through ControlPanelButtonPress instead of a direct
// call into the output device. Fields not set here are zero.
void FireOutputCue(int16_t unit, int16_t command) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kOutputDevice;
    cue.DeviceID = unit;
    cue.Command = command;
    ControlPanelButtonPress(&cue);
}

// The power commands have no way to run on this system.
void PowerCommandNotAvailable(const char* what) {
    ORV_COMMAND_LOG("%s: not available on this system", what);
    printToLog(kLogWrite, kLogStartup, 0, 0, "%s: not available on this system", what);
}

// Hide and bring-to-front act on the program's own windows. Hiding remembers the windows it
// hid (front to back); bringing to front shows them again and brings the frontmost of them
// forward, or brings the front window forward when nothing was hidden. Main thread only, like
// every window operation. Without a window toolkit there is nothing to act on: that is logged.
std::vector<platform::Window*> gWindowsHiddenByCommand;

// The list is added to, not replaced, so hiding twice in a row keeps the windows of the first
// time: they are no longer visible and are passed over, and the second call finds nothing new.
void HideApplicationWindows() {
    if (!platform::ToolboxStarted()) {
        ORV_COMMAND_LOG("Hide: no windows to hide (no window toolkit running)");
        return;
    }
    int hidden = 0;
    for (platform::Window* w : platform::WindowsFrontToBack()) {
        // Windows that were already hidden are left out, otherwise bringing the program to front
        // would open windows the user had not been looking at.
        if (!w->Visible()) continue;
        w->Hide();
        gWindowsHiddenByCommand.push_back(w);
        ++hidden;
    }
    ORV_COMMAND_LOG("Hide: %d window(s) hidden", hidden);
}

void BringApplicationToFront() {
    if (!platform::ToolboxStarted()) {
        // Without a running toolkit the remembered pointers can't be used any more, so they are
        // forgotten.
        gWindowsHiddenByCommand.clear();
        ORV_COMMAND_LOG("Bring to front: no windows to bring forward (no window toolkit running)");
        return;
    }
    std::vector<platform::Window*> hidden;
    // Taking the list by swap empties the remembered one before any window is shown, so a later
    // call starts afresh.
    hidden.swap(gWindowsHiddenByCommand);
    platform::Window* front = nullptr;
    int shown = 0;
    // Back to front, so that the windows keep their order.
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
        // The liveness test has to come first, because a remembered window may have been closed
        // since and its pointer must not be followed. The visibility test skips windows shown
        // again by other means, and also a window that is in the list twice.
        if (!platform::WindowAlive(*it) || (*it)->Visible()) continue;
        (*it)->Show();
        // Overwritten on each pass, so it ends as the window that was frontmost. With A, B, C
        // remembered front to back, they are shown as C, B, A and front is A.
        front = *it;
        ++shown;
    }
    // Reached with null when nothing was hidden, but also when all remembered windows are closed
    // or already visible.
    if (front == nullptr) front = platform::FrontToolboxWindow();
    if (front == nullptr) {
        ORV_COMMAND_LOG("Bring to front: no window to bring forward");
        return;
    }
    front->Select();
    ORV_COMMAND_LOG("Bring to front: %d window(s) shown again, \"%s\" in front", shown, front->Title().c_str());
}

// The control panel's periodic update, as the device list runs it for the panel's row while the
// panel is shown: at most every 6 ticks.
void PanelIdle() {
    // Tick count of the last update. It is a plain static, so this function must stay on one
    // thread.
    static uint32_t last = 0;
    WINDOWDEF* wd = GetOIBWindowDef();
    if (!wd->dialog || !WDIsWindowVisible(wd->dialog)) return;
    const uint32_t now = platform::Ticks();
    // The second condition handles a tick counter that has gone back. With last at 100, a call at
    // 105 returns and one at 106 updates; a call at 3 updates at once instead of waiting for the
    // count to pass 100 again.
    if (now - last < 6 && now >= last) return;
    last = now;
    for (int16_t unit = 0; unit < numOrvOIB.load(); ++unit) UpdateDisplayed(wd, static_cast<void*>(nullptr), static_cast<void*>(nullptr), unit, 0L);
}

}  // namespace

void MachinePanelIdle(short) { PanelIdle(); }

// Registers only the panel, for one unit, and hands over InitOrvaneOIBDevice, which registers the
// device itself.
short MakeOrvaneControlWindow() {
    return RegisterControlPanel(kMachineControlPanel, 1, "Orvane Control#DMX Interface#dmx#Read dmx from usb interface",
                                InitOrvaneOIBDevice);
}

// Brings the device up in stages: unit count and command pool first, then the registration that
// makes the callbacks reachable, then the panel window, and last the start values and outside
// connections. With no panel device the function stops after storing the count, and none of this
// happens.
void InitOrvaneOIBDevice() {
    short n = GetNumberControlPanelDevices(kMachineControlPanel);
    // TheOIB exists once, so a second unit would have no settings of its own.
    if (n > 1) n = 1;
    numOrvOIB.store(n);
    if (n <= 0) return;
    CreatePool();
    // The table of callbacks through which the device is driven; members not assigned below stay
    // zero.
    CONTROL_DEVICE record{};
    record.ControlOut = OrvaneMachineRealTimeControlOut;
    record.CommandString = OrvaneMachineCommandString;
    record.DeviceString = OrvaneOIBDeviceString;
    record.EditType = OrvaneMachineEditType;
    record.NullProcess = OrvaneMachineNullProcess;
    record.DeviceMessages = OIBDeviceMessages;
    // One more than 1000, the highest command OrvaneMachineControlUserThread handles. Raise it
    // when adding a higher command.
    record.commandCount = 1001;
    record.deviceNumber = kMachineControlDevice;
    record.window = GetOIBWindowDef();
    RegisterDevice(kMachineControlDevice, &record, 0);
    for (short unit = 0; unit < n; ++unit) AddDeviceControlPanel(kMachineControlDevice, unit);
    // The panel opens where the window toolkit runs and its dialog exists; the device runs
    // either way.
    if (platform::ToolboxStarted() && platform::FindDialogTemplate(GetOIBWindowDef()->dialogID)) {
        WDOpenWindow(GetOIBWindowDef());
    }
    // Overwrites the three fields whatever they hold, so stored settings must be loaded after this
    // point.
    ApplyStartValues();
    SetUpDisplayCallback();
    MachineSettings().SetupHardwareMonitoring();
    MachineSettings().Lunden_CreateUDPSocket();
    MachineSettings().SearchForDMXAnimateFiles();
}

int16_t GetNumOrvOIB() { return numOrvOIB.load(); }

// Queues the cue and runs nothing, so it returns quickly on the caller's thread; the command
// itself runs in OrvaneMachineNullProcess. The answer is 1 even when the cue is null, names an
// unknown unit or is dropped, so callers can't learn from it whether the command was accepted.
short OrvaneMachineRealTimeControlOut(THE_SEQ_CUE* cue) {
    if (cue && cue->DeviceID >= 0 && cue->DeviceID < numOrvOIB.load()) {
        CreatePool();
        // Queuing a copy lets the caller reuse or free its cue as soon as this returns.
        THE_SEQ_CUE copy = *cue;
        // Only the numbers travel: the texts stay with the cue that owns them.
        copy.CueNumber = nullptr;
        copy.Comment = nullptr;
        // A null result means that the pool is full and the command is lost. The count rises on
        // every drop, and only the caller that saw 0 before its own addition records its command
        // number.
        if (MakeFreeNodeActive(&SOrvaneMachineBuffer, &copy) == nullptr && gPoolFullDropped.fetch_add(1) == 0)
            gPoolFullFirstCommand.store(cue->Command);
    }
    return 1;
}

// Runs the commands queued since the last pass, reports drops, then gives the network servers
// their turn. Each cue is taken out as a copy before it is run, so its node is already released
// while the command works.
short OrvaneMachineNullProcess() {
    // Until the pool exists the whole pass is skipped, including the network servers' step at the
    // end.
    if (!IsSLinkedListInitialised(&SOrvaneMachineBuffer)) return 0;
    THE_SEQ_CUE cue{};
    while (TakeFirstActiveSNode(&SOrvaneMachineBuffer, &cue)) OrvaneMachineControlUserThread(&cue);
    // Reading and clearing in one atomic step means that a drop counted meanwhile is either in
    // this report or in the next one, not lost between a read and a reset.
    if (const uint32_t dropped = gPoolFullDropped.exchange(0); dropped > 0)
        ORV_COMMAND_LOG("%u commands dropped (the first: do %d): machine command pool full", dropped,
                        static_cast<int>(gPoolFullFirstCommand.load()));
    MachineSettings().DoNetworkServerStateMachine();
    return 0;
}

// The size of the buffer is not known here: it must hold at least 13 bytes, 12 characters and the
// terminator.
char* OrvaneOIBDeviceString(THE_SEQ_CUE*, char* buffer) {
    if (buffer) std::strcpy(buffer, "  Orvane OIB");
    return buffer;
}

short OrvaneMachineEditType(short, THE_SEQ_CUE*, void*) { return 0; }

// Messages that carry data check args first; loading, saving, shutting down and the row height
// work without it. The result is a plain 0 except for the row height, where it is the height
// itself.
short OIBDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    // With a count of 0 only the per-unit loops are skipped; the calls for the whole device still
    // run.
    const int16_t n = numOrvOIB.load();
    switch (message) {
    case kDeviceMsgLoadSettings:
        for (int16_t unit = 0; unit < n; ++unit) LoadUnit(unit);
        UpdateMonitorRefreshRates();
        MachineSettings().LoadMoviePrefsXMLSettings();
        OpenBonjourPortOnOrvws();
        // The start-up preset needs the presets: read the preset file first.
        LoadPresetsOnce();
        DoStartupPreset();
        MachineSettings().LoadNetworkServerSettings();
        return 0;
    // The interface and the servers are closed first, then control falls through so that shutting
    // down also saves all settings.
    case kDeviceMsgShutDown:
        MachineCommands().CloseDMXPepperoniInterface();
        ShutdownNetworkServers();
        [[fallthrough]];
    case kDeviceMsgSaveSettings:
        MachineSettings().SaveMoviePrefsXMLSettings();
        for (int16_t unit = 0; unit < n; ++unit) SaveUnit(unit);
        MachineSettings().SaveColourShaderPrefs();
        MachineSettings().SaveNetworkServerPanelSettings();
        return 0;
    case kDeviceMsgRowHeight:
        return GetOIBPanelHeight();
    case kDeviceMsgApplyConfig:
        if (args) ApplyXMLConfiguration(static_cast<APP_PREFS_FILES*>(args->context), n);
        return 0;
    case kDeviceMsgWriteConfig:
        if (args) WriteXMLConfiguration(static_cast<APP_PREFS_FILES*>(args->context), n);
        return 0;
    case kDeviceMsgWebPanel:
        if (args && args->stream) WriteMachineWebPanel(args->unit, args->stream);
        return 0;
    default:
        return 0;
    }
}

// Returns a copy made under the lock, so the caller holds no pointer into an array that another
// thread may be rewriting.
std::string GetOrvaneName() {
    std::lock_guard<std::mutex> g(gNameLock);
    return TheOIB.machineName;
}

void SetOrvaneName(const char* name) {
    std::lock_guard<std::mutex> g(gNameLock);
    // A null name becomes empty, and a name too long for the array is cut to fit and still
    // terminated. The name is passed as an argument, not as the format, so a percent sign in it is
    // plain text.
    std::snprintf(TheOIB.machineName, sizeof TheOIB.machineName, "%s", name ? name : "");
}

// Repairs as well as reads: preferences can load any 16-bit number, and a stored 5, for example,
// is set to 0 (off) and stays so for later readers.
int16_t GetRemoteBroadcastMode() {
    int16_t mode = TheOIB.remotePreviewBroadcastMode.load();
    if (mode < 0 || mode > 2) {
        TheOIB.remotePreviewBroadcastMode.store(0);
        mode = 0;
    }
    return mode;
}

int16_t GetGLUpdateSpeedType() { return TheOIB.updateSpeedCode.load(); }
bool isRemotePresetSendEnabled() { return TheOIB.sendPresets.load() != 0; }
bool isRemotePresetAcceptEnabled() { return TheOIB.acceptPresets.load() != 0; }
// Only the low 16 bits count: 0x10001 gives 1.
int16_t GetATI2012BugFixOnOff() { return static_cast<int16_t>(TheOIB.driverWorkAround.load() & 0xFFFF); }
bool AreYUVMoviesEnabled() { return TheOIB.yuvMovies.load() != 0; }
// Only the low byte decides, so 0x0100 counts as off.
bool AreTripleMoviesEnabled() { return (TheOIB.tripleBuffer.load() & 0xFF) != 0; }
bool AreWeDroppingFrames() { return (TheOIB.frameDropping.load() & 0xFF) != 0; }
int16_t GetRemoteBroadcastAddressSubnet() { return TheOIB.broadcastSubnetCode.load(); }

// A mode outside 0 to 2 would index past the table, so it falls back to 1, cached, the same choice
// TextureModeName makes for the log.
uint32_t getGLTextureMode() {
    const int16_t mode = TheOIB.textureMode.load();
    return textureStorageModes[mode >= 0 && mode <= 2 ? mode : 1];
}

// Has the form XmlOutKeyValue expects of a key source. The table is static and belongs to this
// module, so the caller must not free it; count may be null.
const PREFS_ATTRIBUTE_KEY_VALUE* GetRemotePreviewBroadcastAttributesKeys(unsigned long, unsigned long* count) {
    if (count) *count = 3;
    return theRemotePreviewBroadcastAttributes;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetGlTextureModeAttributesKeys(unsigned long, unsigned long* count) {
    if (count) *count = 3;
    return theGlTextureModeAttributes;
}

// Also the answer to the row height message. A picture with height 0 is treated like a missing
// one, so the panel's row can't collapse.
short GetOIBPanelHeight() {
    const platform::PictureResource* picture = platform::FindPicture(kOIBPanelPicture);
    return picture && picture->height > 0 ? picture->height : kOIBPanelDefaultHeight;
}

short UpdateMonitorRefreshRates() {
    MeasureScreenRefreshRate();
    return 1;
}

void SetUpDisplayCallback() {
    // This system has no display reconfiguration notice of its own yet: installing marks the
    // callback as the one the display layer calls.
    gDisplayCallbackInstalled.exchange(true);
}

bool IsDisplayCallbackInstalled() { return gDisplayCallbackInstalled.load(); }

// Only logs the change. The casts are there because %lx expects an unsigned long, which need not
// be the same width as uint32_t.
void MyCGDisplayReconfigurationCallBack(uint32_t display, uint32_t flags, void*) {
    InitPrintfDEBUG_INIT("CG - Display changed - display %lx flags %lx\n", static_cast<unsigned long>(display),
                         static_cast<unsigned long>(flags));
}

void SaveAllOrvanePreferences() {
    SaveDevicePreferencesNow(kAllDevices);
    SaveAllAppXMLPreferences();
}

// Sorts incoming commands into three groups: some are carried out at once on the calling thread,
// some are swallowed, and the rest become a cue for this device. The answer is 1 only for the last
// group and says that the cue was handed on, not that it has run.
int16_t OrvaneMachineReceivedRemoteDoCommand(int16_t command, uint8_t value) {
    ORV_COMMAND_LOG("Command do %d", command);
    // The eight commands are numbered from 0 for the receiver: 53 is passed on as 3, together with
    // the value.
    if (command >= 50 && command <= 57) {
        MachineCommands().DotmuraRemoteCommand(static_cast<int16_t>(command - 50), value);
        return 0;
    }
    if (command == 300) {
        ResetDisplayLinkOutputCountTiming();
        return 0;
    }
    if (command == 301) {
        ResetPlaybackSMPTEFramesForMultiMachineSync();
        return 0;
    }
    if (command == 302) return 0;
    // The four commands that start a file scan are discarded while a scan is running, so that
    // repeated requests don't pile up behind it.
    if ((command == 5 || command == 6 || command == 400 || command == 401) && GetScanningFilesNow()) return 0;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMachineControlDevice;
    cue.DeviceID = 0;
    cue.Command = command;
    cue.Data2 = value;
    ControlPanelButtonPress(&cue);
    return 1;
}

// A command from a web page carries no value of its own, so 1 is sent. The answer is 1 even if the
// command was swallowed.
int16_t OrvaneRemoteCommandFromWeb(int16_t command) {
    OrvaneMachineReceivedRemoteDoCommand(command, 1);
    return 1;
}

// Carries out one command taken from the pool. Commands meant for an output only fill in
// outputCommand and outputUnit, and a single call after the switch sends them; the others act
// inside their case. Unknown numbers do nothing, and the answer is 1 in every case.
int16_t OrvaneMachineControlUserThread(const THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    const int16_t command = cue->Command;
    // Blocks just the three power commands, 1, 3 and 4; the setting has no effect on the other
    // commands here.
    const bool acceptPower = TheOIB.doNotAcceptRemoteDoCommands.load() == 0;
    // An outputCommand of 0 means nothing to send, and unit 0 is the default, so cases for the
    // first output name only the command. Command 41, for example, sends output command 5 to unit
    // 2.
    int16_t outputCommand = 0, outputUnit = 0;
    switch (command) {
    case 1: if (acceptPower) PowerCommandNotAvailable("Shut down"); break;
    case 3: if (acceptPower) PowerCommandNotAvailable("Sleep"); break;
    case 4: if (acceptPower) PowerCommandNotAvailable("Restart computer"); break;
    // Goes to four output units in turn, while commands 100 and 101 send the same output command 1
    // to unit 0 or 1 alone. Commands 7, 120 and 121 are paired the same way for output command 2.
    case 2: for (int16_t u = 0; u < 4; ++u) FireOutputCue(u, 1); break;
    case 7: for (int16_t u = 0; u < 4; ++u) FireOutputCue(u, 2); break;
    case 5: RemoteCommandScanFiles(1, 1); break;
    case 6: RemoteCommandScanFiles(0, 1); break;
    case 400: RemoteCommandScanFiles(1, 0); break;
    case 401: RemoteCommandScanFiles(0, 0); break;
    case 8: outputCommand = 14; break;
    case 9: outputCommand = 13; break;
    case 10: outputCommand = 16; break;
    case 11: outputCommand = 15; break;
    case 12: outputCommand = 6; break;
    case 13: outputCommand = 5; break;
    case 14: outputCommand = 6; outputUnit = 1; break;
    case 15: outputCommand = 5; outputUnit = 1; break;
    case 40: outputCommand = 6; outputUnit = 2; break;
    case 41: outputCommand = 5; outputUnit = 2; break;
    case 42: outputCommand = 6; outputUnit = 3; break;
    case 43: outputCommand = 5; outputUnit = 3; break;
    // The last argument is the position within the group of four: 18 gives 2, and in the next
    // group 23 gives 3.
    case 16: case 17: case 18: case 19:
        MachineCommands().KelmarScreenCommands(1, 17, static_cast<int16_t>(command - 16));
        break;
    case 20: case 21: case 22: case 23:
        MachineCommands().KelmarScreenCommands(1, 18, static_cast<int16_t>(command - 20));
        break;
    case 24: TheOIB.acceptPresets.store(1); break;
    case 25: TheOIB.acceptPresets.store(0); break;
    case 26: TheOIB.sendPresets.store(1); break;
    case 27: TheOIB.sendPresets.store(0); break;
    case 60: SaveAllOrvanePreferences(); break;
    // The command numbers don't follow the mode numbers: 70 selects 1 (layer info), 71 selects 2
    // (sync only) and 72 selects 0 (off).
    case 70: TheOIB.remotePreviewBroadcastMode.store(1); break;
    case 71: TheOIB.remotePreviewBroadcastMode.store(2); break;
    case 72: TheOIB.remotePreviewBroadcastMode.store(0); break;
    case 100: outputCommand = 1; break;
    case 101: outputCommand = 1; outputUnit = 1; break;
    case 120: outputCommand = 2; break;
    case 121: outputCommand = 2; outputUnit = 1; break;
    case 125: SetRestartApplicationFlag(1); break;
    case 126:
        // The quit script is started before the program is asked to quit, while its devices are
        // still there.
        AVDeviceStartup().RunScriptFromText("quit");
        RequestApplicationQuit();
        break;
    case 127: BringApplicationToFront(); break;
    case 128: HideApplicationWindows(); break;
    case 200: MachineCommands().RemoteVideoInputOnOff(200, 0); break;
    case 201: MachineCommands().RemoteVideoInputOnOff(201, 0); break;
    // The speed is kept in two places, TheOIB for saving and display and the render code's own
    // setting, so both must be set together, as LoadUnit does.
    case 500:
        TheOIB.updateSpeedCode.store(cue->Data1);
        SetGLUpdateSpeedCode(cue->Data1);
        TheOIB.speedChanged.store(1);
        break;
    case 1000: MachineCommands().ReloadExactMapPrefs(); break;
    default: break;
    }
    if (outputCommand != 0) FireOutputCue(outputUnit, outputCommand);
    return 1;
}

// Only command 1 has a text. For others the buffer comes back untouched, so the caller must have
// put something valid in it beforehand; it needs at least 10 bytes.
char* OrvaneMachineCommandString(THE_SEQ_CUE* cue, char* buffer) {
    if (cue && buffer && cue->Command == 1) std::strcpy(buffer, "Shut down");
    return buffer;
}

// Returns the shared state to what a test expects before registration, with the unit count at 0 so
// that cues are ignored until InitOrvaneOIBDevice runs again.
void ResetMachineForTests() {
    gWindowsHiddenByCommand.clear();
    gPoolFullDropped.store(0);
    TheOIB.flags.store(0);
    TheOIB.remotePreviewBroadcastMode.store(0);
    TheOIB.doNotAcceptRemoteDoCommands.store(0);
    TheOIB.updateSpeedCode.store(0);
    TheOIB.lowerResolutionMode.store(0);
    TheOIB.moviesTaskType.store(0);
    TheOIB.swapPoint.store(0);
    TheOIB.broadcastSubnetCode.store(0);
    TheOIB.driverWorkAround.store(0);
    TheOIB.acceptPresets.store(0);
    TheOIB.sendPresets.store(0);
    TheOIB.speedChanged.store(0);
    SetOrvaneName("");
    // Sets the texture mode, triple buffering and YUV fields, which is why they are missing from
    // the list above.
    ApplyStartValues();
    numOrvOIB.store(0);
    // The pool is emptied but kept, because its once-flag would not let CreatePool build it a
    // second time. Passing null takes the cues out without copying or running them.
    if (IsSLinkedListInitialised(&SOrvaneMachineBuffer))
        while (TakeFirstActiveSNode(&SOrvaneMachineBuffer, nullptr)) {
        }
}

}  // namespace orv
