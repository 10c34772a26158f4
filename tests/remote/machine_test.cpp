// The machine control device: settings in the preference file and the do-commands.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/xmldoc.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/settings.h"
#include "engine/engine.h"
#include "library/library_seams.h"
#include "library/media_library.h"
#include "library/media_prefs.h"
#include "library/presets.h"
#include "platform/toolbox/toolbox.h"
#include "outputs/output_device.h"
#include "pixelmap/pixel_line_device.h"
#include "pixelmap/pixel_mapping.h"
#include "remote/machine.h"
#include "remote/network_servers.h"
#include "remote/register.h"
#include "remote/remote_seams.h"
#include "remote/web_remote.h"
#include "sequencer/queues.h"
#include "shell/startup.h"
#include "support/free_port.h"
#include "support/settings_folder.h"
#include "support/startup_log.h"
#include "support/test_support.h"

#include "remote_fixture.h"

namespace {

using namespace orv;

std::vector<std::string> NewCommandLines(const std::vector<std::string>& before) {
    std::set<std::string> old(before.begin(), before.end());
    std::vector<std::string> out;
    for (const std::string& line : CopyLogLines(findLog(kLogCommands)))
        if (!old.count(line)) out.push_back(line);
    return out;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetMachineForTests();
        InitDeviceList();
        MakeOrvaneControlWindow();
        LoadControlPanelEnablePrefs();
        InitOrvaneOIBDevice();
    }
    void TearDown() override {
        orvtest::RemoveRelayRecorder();
        MachineSettings().Reset();
        MachineCommands().Reset();
        ResetMachineForTests();
        ResetStartupStateForTests();
        SetGLUpdateSpeedCode(kDefaultUpdateSpeedCode);
        ResetPreferencesStore();
    }
    orvtest::TempDir dir;
};

// Presets reach the other machines when the machine's settings say so: every preset asked for
// here is sent before its number is checked, never one that came from another machine; one from
// another machine is queued only while accepting is on.
TEST_F(Machine, PresetsTravelBetweenMachinesAsTheSettingsSay) {
    RegisterRemote();
    orvtest::InstallRelayRecorder();
    {
        std::lock_guard<std::mutex> g(orvtest::Relayed().lock);
        orvtest::Relayed().presets.clear();
    }
    ResetPresetStore();
    TheOIB.sendPresets.store(0);
    TheOIB.acceptPresets.store(0);
    PutPresetInCommandBuffer(kPresetSourceWeb, 4);  // sending off: queued here only
    TheOIB.sendPresets.store(1);
    PutPresetInCommandBuffer(kPresetSourceWeb, 5);
    PutPresetInCommandBuffer(kPresetSourceWeb, 900);
    PutPresetInCommandBufferFromIPRemote(7, 0, 0, false);  // not accepted: nothing
    TheOIB.acceptPresets.store(1);
    PutPresetInCommandBufferFromIPRemote(8, 0, 0, false);
    {
        std::lock_guard<std::mutex> g(orvtest::Relayed().lock);
        EXPECT_EQ(orvtest::Relayed().presets, (std::vector<int>{5, 900}));
    }
    EXPECT_EQ(GetPresetQueueCount(), 3);
    ResetPresetStore();
    RemoteRelay().Reset();
    LibraryRemote().Reset();
}

TEST_F(Machine, SettingsLoadAndSaveThroughThePreferenceFile) {
    ASSERT_EQ(GetNumOrvOIB(), 1);
    EXPECT_EQ(GetOrvaneName(), "");
    SetOrvaneName("Stage Left Server With A Very Long Name");  // kept to 29 characters
    TheOIB.acceptPresets.store(1);
    TheOIB.remotePreviewBroadcastMode.store(2);
    TheOIB.driverWorkAround.store(0x10001);
    EXPECT_EQ(OIBDeviceMessages(kDeviceMsgSaveSettings, nullptr), 0);
    int32_t v = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Control/AcceptPresets", 0, 4, &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/RemotePreviewBroadcast", 0, 4, &v));
    EXPECT_EQ(v, 2);
    float f = 0;
    EXPECT_TRUE(GetFloatWithKeyIndexPreferences(kPrefsSettings, "Control/test", 0, &f));
    EXPECT_FLOAT_EQ(f, 0.001f);

    ResetMachineForTests();
    InitOrvaneOIBDevice();
    RemoveSavePreferences(kPrefsSettings, "OIB/enableYUVMovies/0");
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/RemotePreviewBroadcast", 0, 3);  // out of range
    OIBDeviceMessages(kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetOrvaneName(), "Stage Left Server With A Very");
    EXPECT_TRUE(isRemotePresetAcceptEnabled());
    EXPECT_FALSE(isRemotePresetSendEnabled());
    EXPECT_TRUE(AreYUVMoviesEnabled());  // missing key: the graphics default
    EXPECT_EQ(GetATI2012BugFixOnOff(), 1);
    EXPECT_EQ(GetRemoteBroadcastMode(), 0);  // a stored 3 reads as 0...
    EXPECT_EQ(TheOIB.remotePreviewBroadcastMode.load(), 0);  // ...and is reset

    char text[64] = {};
    EXPECT_STREQ(OrvaneOIBDeviceString(nullptr, text), "  Orvane OIB");
}

TEST_F(Machine, DoCommandsRunTheirActions) {
    struct Case {
        int16_t command;
        int16_t refuse;
        bool power;  // logs that the power command is not available
    };
    const Case power[] = {{1, 0, true}, {3, 0, true}, {4, 0, true}, {1, 1, false}, {4, 1, false}};
    for (const Case& c : power) {
        TheOIB.doNotAcceptRemoteDoCommands.store(c.refuse);
        const auto before = CopyLogLines(findLog(kLogCommands));
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMachineControlDevice;
        cue.Command = c.command;
        OrvaneMachineControlUserThread(&cue);
        EXPECT_EQ(AnyContains(NewCommandLines(before), "not available on this system"), c.power) << c.command;
        EXPECT_FALSE(ApplicationQuitRequested());  // the computer commands never end the program
    }
    TheOIB.doNotAcceptRemoteDoCommands.store(0);

    THE_SEQ_CUE cue{};
    cue.DeviceType = kMachineControlDevice;
    for (int16_t c : {24, 26}) {
        cue.Command = c;
        OrvaneMachineControlUserThread(&cue);
    }
    EXPECT_TRUE(isRemotePresetAcceptEnabled());
    EXPECT_TRUE(isRemotePresetSendEnabled());
    for (int16_t c : {25, 27, 71}) {
        cue.Command = c;
        OrvaneMachineControlUserThread(&cue);
    }
    EXPECT_FALSE(isRemotePresetAcceptEnabled());
    EXPECT_FALSE(isRemotePresetSendEnabled());
    EXPECT_EQ(GetRemoteBroadcastMode(), 2);

    char text[64] = "unchanged";
    cue.Command = 1;
    EXPECT_STREQ(OrvaneMachineCommandString(&cue, text), "Shut down");
    std::strcpy(text, "unchanged");
    cue.Command = 12;
    EXPECT_STREQ(OrvaneMachineCommandString(&cue, text), "unchanged");

    cue.Command = 126;  // quit
    OrvaneMachineControlUserThread(&cue);
    EXPECT_TRUE(ApplicationQuitRequested());
}

// Hide and bring-to-front act on the program's windows: hide hides every visible window and
// remembers them; bring-to-front shows exactly those again, in their order, the frontmost in
// front. Without a window toolkit both say in the command log that there is nothing to act on.
TEST_F(Machine, HideAndBringToFrontActOnTheProgramsWindows) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMachineControlDevice;
    auto run = [&](int16_t command) {
        const auto before = CopyLogLines(findLog(kLogCommands));
        cue.Command = command;
        OrvaneMachineControlUserThread(&cue);
        return NewCommandLines(before);
    };
    ASSERT_FALSE(platform::ToolboxStarted());
    EXPECT_TRUE(AnyContains(run(128), "Hide: no windows to hide"));
    EXPECT_TRUE(AnyContains(run(127), "Bring to front: no windows to bring forward"));

    platform::ToolboxSettings settings;
    settings.backend = "offscreen";
    ASSERT_TRUE(platform::InitToolbox(settings));
    using platform::MakeRect;
    platform::Window* back = platform::NewToolboxWindow(MakeRect(10, 10, 100, 100), "back", platform::WindowStyle::kDocument, true);
    platform::Window* closed = platform::NewToolboxWindow(MakeRect(20, 20, 100, 100), "closed", platform::WindowStyle::kDocument, true);
    platform::Window* front = platform::NewToolboxWindow(MakeRect(30, 30, 100, 100), "front", platform::WindowStyle::kDocument, true);
    back->Show();
    front->Show();
    ASSERT_EQ(platform::FrontToolboxWindow(), front);

    EXPECT_TRUE(AnyContains(run(128), "Hide: 2 window(s) hidden"));
    EXPECT_FALSE(back->Visible());
    EXPECT_FALSE(front->Visible());
    EXPECT_EQ(platform::FrontToolboxWindow(), nullptr);

    EXPECT_TRUE(AnyContains(run(127), "Bring to front: 2 window(s) shown again, \"front\" in front"));
    EXPECT_TRUE(back->Visible());
    EXPECT_TRUE(front->Visible());
    EXPECT_FALSE(closed->Visible());  // a window that was not shown stays hidden
    EXPECT_EQ(platform::FrontToolboxWindow(), front);

    // Nothing hidden: the front window comes forward; a window closed while hidden is skipped.
    back->Select();
    EXPECT_TRUE(AnyContains(run(127), "0 window(s) shown again, \"back\" in front"));
    run(128);
    platform::DisposeToolboxWindow(back);
    EXPECT_TRUE(AnyContains(run(127), "1 window(s) shown again, \"front\" in front"));
    platform::ShutdownToolbox();
}

TEST_F(Machine, CuesReachTheMainThreadThroughAPoolOfFifty) {
    // 51 update-speed commands before the main thread runs: the first 50 run in order.
    for (int16_t i = 0; i < 51; ++i) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMachineControlDevice;
        cue.Command = 500;
        cue.Data1 = static_cast<int16_t>(i + 1);
        EXPECT_EQ(OrvaneMachineRealTimeControlOut(&cue), 1);
    }
    THE_SEQ_CUE other{};
    other.DeviceType = kMachineControlDevice;
    other.DeviceID = 1;  // no such unit: ignored
    other.Command = 24;
    OrvaneMachineRealTimeControlOut(&other);
    OrvaneMachineNullProcess();
    EXPECT_EQ(TheOIB.updateSpeedCode.load(), 50);
    EXPECT_EQ(TheOIB.speedChanged.load(), 1);
    EXPECT_FALSE(isRemotePresetAcceptEnabled());

    // A flood on a full pool: one line with the count when the main thread next takes the
    // pool's cues, not a line per dropped command.
    const auto before = CopyLogLines(findLog(kLogCommands));
    for (int16_t i = 0; i < 80; ++i) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMachineControlDevice;
        cue.Command = 500;
        cue.Data1 = static_cast<int16_t>(i + 1);
        OrvaneMachineRealTimeControlOut(&cue);
    }
    OrvaneMachineNullProcess();
    EXPECT_EQ(TheOIB.updateSpeedCode.load(), 50);
    std::size_t poolFull = 0;
    for (const std::string& line : NewCommandLines(before)) poolFull += line.find("pool full") != std::string::npos;
    EXPECT_EQ(poolFull, 1u);
    EXPECT_TRUE(AnyContains(NewCommandLines(before), "30 commands dropped (the first: do 500): machine command pool full"));

    // Immediate entries act on the calling thread and make no cue.
    EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(302, 1), 0);
    EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(52, 1), 0);
}


// The configuration document as the configuration scripts use it: a "prefs" element around
// what every device writes (message 8) and reads back (message 7).
long ConfigOwner(short message, APP_PREFS_FILES* row) {
    DEVICE_MESSAGE_ARGS args;
    args.context = row;
    if (message == kXmlOwnerWrite && row->writeStream) {
        // The document is the configuration's own: the devices write only their sections into
        // it, as in the configuration the web server writes.
        row->documentHeader = 0;
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n", row->writeStream);
        OIBDeviceMessages(kDeviceMsgWriteConfig, &args);
        std::fputs("</prefs>\n", row->writeStream);
    } else if (message == kXmlOwnerRead) {
        OIBDeviceMessages(kDeviceMsgApplyConfig, &args);
    }
    return 0;
}

TEST_F(Machine, ConfigurationDocumentWritesAndAppliesTheRemoteElement) {
    // The program's wiring: the media library writes its per-file settings, the exact map its
    // section (nothing while it keeps no maps), ahead of the machine's own element.
    WireProgram(WiringOptions{.startWindowToolkit = false});
    SetOrvaneName("Rig \"A\" <left>");
    TheOIB.acceptPresets.store(1);
    TheOIB.sendPresets.store(0);
    TheOIB.remotePreviewBroadcastMode.store(2);
    ASSERT_TRUE(SaveXMLPrefs(0, 0, kPrefsTestSaveXML, ConfigOwner));
    const APP_PREFS_FILES* row = GetPreferencesFile(kPrefsTestSaveXML);
    ASSERT_NE(row, nullptr);
    const std::string text = orvtest::ReadFile(row->url);
    // The media and exact-map sections come first; the name is escaped so the document stays whole.
    EXPECT_EQ(text.find("<mediaprefs version=\"0.1\">\n"), text.find("<prefs>\n") + 8) << text;
    EXPECT_NE(text.find("</mediaprefs>\n<remote name=\"Rig &quot;A&quot; &lt;left&gt;\" broadcastpreview=\"synconly\" "
                        "acceptpreset=\"ON\" sendpreset=\"OFF\" />\n"),
              std::string::npos)
        << text;

    struct Case {
        const char* element;
        int16_t mode;
        uint8_t accept, send;
    };
    const Case cases[] = {
        // A missing attribute leaves its setting; the others apply.
        {"<remote acceptpreset=\"OFF\" />", 2, 0, 1},
        {"<remote broadcastpreview=\"layerinfo\" sendpreset=\"NO\" acceptpreset=\"yes\" />", 1, 1, 0},
        {"<remote broadcastpreview=\"bogus\" />", 2, 1, 1},  // no such key: unchanged
        {"<other />", 2, 1, 1},
    };
    for (const Case& c : cases) {
        TheOIB.remotePreviewBroadcastMode.store(2);
        TheOIB.acceptPresets.store(1);
        TheOIB.sendPresets.store(1);
        orvtest::WriteFile(row->url, std::string("<?xml version=\"1.0\"?>\n<prefs>\n") + c.element + "\n</prefs>\n");
        LoadXMLPrefs(0, 0, kPrefsTestSaveXML, ConfigOwner);
        EXPECT_EQ(TheOIB.remotePreviewBroadcastMode.load(), c.mode) << c.element;
        EXPECT_EQ(TheOIB.acceptPresets.load(), c.accept) << c.element;
        EXPECT_EQ(TheOIB.sendPresets.load(), c.send) << c.element;
    }
    UnwireProgram();
    ResetAllSeams();
}

TEST_F(Machine, LoadAndSaveMessagesReachTheirParts) {
    // The program's wiring: the media library, the colour shaders, the network servers and the
    // hardware monitor take the machine's messages.
    WireProgram(WiringOptions{.startWindowToolkit = false});
    ResetMediaFilePrefs();
    ResetNetworkServersForTests();
    // The device start installed the display callback and started hardware monitoring, which
    // looks for its tool first (one that is not there starts nothing).
    SaveCStringPreferences(kPrefsSettings, "hardwareMonitorTool", "orv-no-such-monitor-tool");
    ResetMachineForTests();
    size_t before = orvtest::StartupLogCount();
    InitOrvaneOIBDevice();
    EXPECT_TRUE(IsDisplayCallbackInstalled());
    EXPECT_NE(orvtest::StartupLogSince(before).find("Hardware monitor: no \"orv-no-such-monitor-tool\" tool found"),
              std::string::npos)
        << orvtest::StartupLogSince(before);

    // Loading reads the media files' settings file and the network servers' settings.
    const APP_PREFS_FILES* media = GetPreferencesFile(kPrefsMediaFilesPrefs);
    ASSERT_NE(media, nullptr);
    orvtest::WriteFile(media->url, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n<mediaprefs version=\"0.1\">\n"
                                   "\t<media folder=\"2\" file=\"3\">\n\t\t<overide  active=\"YES\" timecode=\"1:2:3:4\" />\n"
                                   "\t</media>\n</mediaprefs>\n</prefs>\n");
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "netserver/servercount", 0, 2);
    SaveCStringWithKeyIndexPreferences(kPrefsSettings, "netserver/ipaddress", 1, "127.0.0.1:9");
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/flags", 0, 0x12);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/RemotePreviewBroadcast", 0, 1);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/doNotAcceptRemoteDoCommands", 0, 1);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Control/SendPresets", 0, 1);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/glTextureMode", 0, 2);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/enableYUVMovies", 0, 0);  // present: wins even as 0
    before = orvtest::StartupLogCount();
    EXPECT_EQ(OIBDeviceMessages(kDeviceMsgLoadSettings, nullptr), 0);
    const std::string out = orvtest::StartupLogSince(before);  // the settings dump is a start-up detail
    const MEDIA_FILE_PREFS* loaded = GetLibraryMoviePrefsForFile(0, 2, 3);
    ASSERT_NE(loaded, nullptr) << "the media files' settings were loaded";
    EXPECT_EQ(loaded->active, 1);
    EXPECT_EQ(GetNetworkServerCount(), 2) << "the network servers' settings were loaded";
    ASSERT_NE(GetNetworkServerInfo(1), nullptr);
    EXPECT_STREQ(GetNetworkServerInfo(1)->address, "127.0.0.1:9");
    const size_t first = out.find("PREFS Control/0/glMPUpdateSpeed ");
    ASSERT_NE(first, std::string::npos) << out;
    const size_t rest = out.find('\n', first) + 1;
    EXPECT_EQ(out.substr(rest, out.find("Texture Mode=Shared\n") + 20 - rest),
              "PREFS Control/0/Broadcast remote preview=layerinfo\n"
              "PREFS Control/0/doNotAcceptRemoteDoCommands=YES\n"
              "PREFS Control/0/flags=0x12\n"
              "PREFS Control/0/Accept Remote Preset Commands=NO\n"
              "PREFS Control/0/Send Remote Preset Commands=YES\n"
              "PREFS Control/0/Texture Mode=Shared\n");
    EXPECT_FALSE(AreYUVMoviesEnabled());
    EXPECT_EQ(getGLTextureMode(), 0x85BFu);
    TheOIB.textureMode.store(7);  // outside the table: taken as cached
    EXPECT_EQ(getGLTextureMode(), 0x85BEu);

    // Saving writes the media files' settings file, the colour shader choice and the network
    // servers' settings.
    std::filesystem::remove(media->url);
    SetNetworkServerCount(3);
    OIBDeviceMessages(kDeviceMsgSaveSettings, nullptr);
    EXPECT_NE(orvtest::ReadFile(media->url).find("<media folder=\"2\" file=\"3\">"), std::string::npos);
    EXPECT_NE(LoadSettingsResource(SettingsType("CLsh"), 5000), nullptr) << "the colour shader choice was saved";
    int32_t count = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "netserver/servercount", 0, 4, &count));
    EXPECT_EQ(count, 3);
    // The machine's pass steps the network servers: a server switched on is pinged.
    SetNetworkServerOn(true);
    ASSERT_TRUE(SetNetworkServerAddress(0, ("127.0.0.1:" + std::to_string(orvtest::FreeLoopbackPort(SOCK_STREAM))).c_str()));
    GetNetworkServerInfo(0)->nextPingTime = 0;
    GetNetworkServerInfo(0)->requestTime = 0;
    // The first pass starts the HTTP queue; a pass once it runs asks for the ping.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetNetworkServerInfo(0)->requestTime == 0 && std::chrono::steady_clock::now() < deadline) {
        OrvaneMachineNullProcess();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(GetNetworkServerInfo(0)->requestTime, 0u) << "a ping was asked for";
    SetNetworkServerOn(false);
    ShutdownNetworkServers();
    ResetNetworkServersForTests();
    UnwireProgram();
    ResetAllSeams();
    EXPECT_GT(OIBDeviceMessages(kDeviceMsgRowHeight, nullptr), 0);
    EXPECT_EQ(OIBDeviceMessages(9, nullptr), 0);
}

// Output-device cues (unit, command) that reach the output device.
std::vector<std::pair<int, int>>& OutputCues() {
    static std::vector<std::pair<int, int>> cues;
    return cues;
}
short RecordOutputCue(THE_SEQ_CUE* cue) {
    OutputCues().emplace_back(cue->DeviceID, cue->Command);
    return 1;
}

// Empties the cue queues and files `output` as device 62, which records the output cues it gets.
void StartWithOutputDevice(CONTROL_DEVICE* output) {
    InitProcessedCueBuffer();
    ClearCueQueuesForTests();
    output->ControlOut = RecordOutputCue;
    output->commandCount = 20;
    output->deviceNumber = kOutputDevice;
    RegisterDevice(kOutputDevice, output, 0);
}

// Runs what the real-time tick and the main thread would: the queued cues reach device 61,
// its pool runs on the "main thread", and the output cues it fires reach device 62.
void RunTickAndMainThread() {
    ReadMidiInputConvertToCues();
    OrvaneMachineNullProcess();
    ReadMidiInputConvertToCues();
}

TEST_F(Machine, DoCommandsTravelFromTheEntryToTheOutputDevice) {
    CONTROL_DEVICE output{};
    StartWithOutputDevice(&output);
    // The program's wiring: do-commands 50 to 57 reach pixel mapping.
    WireProgram(WiringOptions{.startWindowToolkit = false});

    using Cues = std::vector<std::pair<int, int>>;
    struct Case {
        int16_t command;
        int16_t refuse;
        Cues cues;
    };
    const Case cases[] = {
        {2, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {7, 0, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {8, 0, {{0, 14}}},  {9, 0, {{0, 13}}},  {10, 0, {{0, 16}}}, {11, 0, {{0, 15}}},
        {12, 0, {{0, 6}}},  {13, 0, {{0, 5}}},  {14, 0, {{1, 6}}},  {15, 0, {{1, 5}}},
        {40, 0, {{2, 6}}},  {41, 0, {{2, 5}}},  {42, 0, {{3, 6}}},  {43, 0, {{3, 5}}},
        {100, 0, {{0, 1}}}, {101, 0, {{1, 1}}}, {120, 0, {{0, 2}}}, {121, 0, {{1, 2}}},
        {12, 1, {{0, 6}}},  // refusing remote commands guards only the power commands
        {1, 1, {}},
        {999, 0, {}},
    };
    for (const Case& c : cases) {
        TheOIB.doNotAcceptRemoteDoCommands.store(c.refuse);
        OutputCues().clear();
        const auto before = CopyLogLines(findLog(kLogCommands));
        EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(c.command, 1), 1) << c.command;
        RunTickAndMainThread();
        EXPECT_EQ(OutputCues(), c.cues) << c.command;
        EXPECT_TRUE(AnyContains(NewCommandLines(before), "Command do " + std::to_string(c.command))) << c.command;
        EXPECT_FALSE(AnyContains(NewCommandLines(before), "not available")) << c.command;
    }
    TheOIB.doNotAcceptRemoteDoCommands.store(0);

    // The update speed from the entry carries no value: code 0.
    TheOIB.updateSpeedCode.store(31);
    OrvaneMachineReceivedRemoteDoCommand(500, 1);
    RunTickAndMainThread();
    EXPECT_EQ(TheOIB.updateSpeedCode.load(), 0);
    EXPECT_EQ(TheOIB.speedChanged.load(), 1);

    // Pixel-mapping commands act at once from the entry (52 switches its output on), and do
    // nothing as cues.
    ASSERT_FALSE(GetIsDotmuraOn());
    EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(52, 1), 0);
    EXPECT_TRUE(GetIsDotmuraOn());
    DotmuraRemoteCommand(3, 0);  // off again
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMachineControlDevice;
    cue.Command = 52;
    OrvaneMachineRealTimeControlOut(&cue);
    RunTickAndMainThread();
    EXPECT_FALSE(GetIsDotmuraOn());

    // Without the panel the device is not in the table: a cue for it runs nothing, the name is
    // empty, and the pixel-mapping entry still acts.
    SetOrvaneName("Left");
    ResetMachineForTests();
    ResetDeviceListForTests();
    InitDeviceList();
    RegisterDevice(kOutputDevice, &output, 0);
    SetNumberControlPanelDevices(kMachineControlPanel, 0);
    InitOrvaneOIBDevice();
    EXPECT_EQ(IsDeviceRegistered(kMachineControlDevice), 0);
    EXPECT_EQ(GetOrvaneName(), "");
    OutputCues().clear();
    cue.Command = 2;
    ProcessSequencerOutput(&cue);
    OrvaneMachineReceivedRemoteDoCommand(12, 1);
    RunTickAndMainThread();
    EXPECT_TRUE(OutputCues().empty());
    OrvaneMachineReceivedRemoteDoCommand(52, 1);
    EXPECT_TRUE(GetIsDotmuraOn());
    OrvaneMachineReceivedRemoteDoCommand(53, 1);
    EXPECT_FALSE(GetIsDotmuraOn());
    ClearCueQueuesForTests();
    UnwireProgram();
}

// Library scans as the test sees them: each scan counts itself, and while `holding` is set the
// next scan waits inside (marked as running) until released.
struct ScanGate {
    std::mutex lock;
    std::condition_variable changed;
    int scans = 0;
    bool holding = false;
    bool held = false;
};
ScanGate& Gate() {
    static ScanGate gate;
    return gate;
}

void PassScanGate() {
    ScanGate& g = Gate();
    std::unique_lock<std::mutex> l(g.lock);
    ++g.scans;
    if (!g.holding) return;
    g.held = true;
    g.changed.notify_all();
    g.changed.wait(l, [&] { return !g.holding; });
    g.held = false;
}

int Scans() {
    std::lock_guard<std::mutex> l(Gate().lock);
    return Gate().scans;
}

// A quick scan without dialog (what do-command 400 runs) on a thread of its own; answers once
// it is running and held.
std::thread StartHeldScan() {
    {
        std::lock_guard<std::mutex> l(Gate().lock);
        Gate().holding = true;
    }
    std::thread scan([] { RemoteCommandScanFiles(1, 0); });
    std::unique_lock<std::mutex> l(Gate().lock);
    Gate().changed.wait_for(l, std::chrono::seconds(10), [] { return Gate().held; });
    return scan;
}

void ReleaseScan() {
    std::lock_guard<std::mutex> l(Gate().lock);
    Gate().holding = false;
    Gate().changed.notify_all();
}

TEST_F(Machine, ScanCommandsFromTheEntryAreDroppedWhileAScanRuns) {
    orvtest::TempDir media;
    LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = media.str();
    SetLibraryScanSources(&sources);
    {
        std::lock_guard<std::mutex> l(Gate().lock);
        Gate().scans = 0;
    }
    SetLibraryScanHookForTests(PassScanGate);
    CONTROL_DEVICE output{};
    StartWithOutputDevice(&output);
    OutputCues().clear();
    const int16_t scanCommands[] = {5, 6, 400, 401};

    // While a scan runs, the scan commands are logged and dropped at the entry: 0, no cue. The
    // web's entry answers 1 all the same; other commands still travel as cues.
    std::thread scan = StartHeldScan();
    ASSERT_TRUE(GetScanningFilesNow());
    const auto before = CopyLogLines(findLog(kLogCommands));
    for (int16_t c : scanCommands) EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(c, 1), 0) << c;
    EXPECT_EQ(OrvaneRemoteCommandFromWeb(6), 1);
    EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(12, 1), 1);
    const auto lines = NewCommandLines(before);
    for (int16_t c : scanCommands) EXPECT_TRUE(AnyContains(lines, "Command do " + std::to_string(c))) << c;
    ReleaseScan();
    scan.join();
    EXPECT_FALSE(GetScanningFilesNow());
    RunTickAndMainThread();  // a cue of a dropped command would scan here
    EXPECT_EQ(Scans(), 1);
    EXPECT_EQ(OutputCues(), (std::vector<std::pair<int, int>>{{0, 6}}));

    // With no scan running, each becomes a cue that scans on the main thread.
    for (int16_t c : scanCommands) {
        const int scans = Scans();
        EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(c, 1), 1) << c;
        RunTickAndMainThread();
        EXPECT_EQ(Scans(), scans + 1) << c;
    }

    // A cue list's scan cue reaches the device while a scan runs and scans after it.
    const int scans = Scans();
    scan = StartHeldScan();
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMachineControlDevice;
    cue.Command = 5;
    ProcessSequencerOutput(&cue);
    std::thread mainThread([] { OrvaneMachineNullProcess(); });
    ReleaseScan();
    scan.join();
    mainThread.join();
    EXPECT_EQ(Scans(), scans + 2);
    ResetMediaLibrary();
    ClearCueQueuesForTests();
}

}  // namespace
