// The whole start-up and shut-down of the program with the real device framework and recording
// stand-ins for the subsystems above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/framework/register.h"
#include "framework_fixture.h"
#include "shell/startup.h"

using namespace orv;

namespace {

std::vector<std::string> gEvents;
bool gTickRunningInLoop = false;

void Event(const std::string& e) { gEvents.push_back(e); }
void Observe(const char* step) { Event(step); }

// A device kind: declares its panel, and its init registers device `device` when enabled.
template <short Code, short Max, short Device>
struct Kind {
    static const char* title;
    static char* Name(THE_SEQ_CUE*, char*) { return const_cast<char*>(title); }
    static short Messages(short m, const DEVICE_MESSAGE_ARGS*) {
        Event("message " + std::to_string(m) + " " + title);
        return 0;
    }
    static void Init() {
        Event(std::string("init ") + title);
        if (GetNumberControlPanelDevices(Code) <= 0) return;
        CONTROL_DEVICE r{};
        r.DeviceString = &Name;
        r.DeviceMessages = &Messages;
        RegisterDevice(Device, &r, 1);
    }
    static void Make(const char* makeName) {
        Event(makeName);
        RegisterControlPanel(Code, Max, title, &Init);
    }
};
using Movie = Kind<2304, 8, 23>;
using Sony = Kind<269, 20, 19>;
using Dmx = Kind<1049, 150, 58>;
using Control = Kind<5121, 1, 61>;
using Midi = Kind<1025, 10, 16>;
template <> const char* Movie::title = "Quicktime playback";
template <> const char* Sony::title = "Sony 9 pin";
template <> const char* Dmx::title = "DMX Input";
template <> const char* Control::title = "Orvane Control";
template <> const char* Midi::title = "Midi Out Notes/Controllers";

#define RECORD(name) [] { Event(#name); }

void InstallRecordingSubsystems() {
    gMediaDeviceStartupServices.Install({[] { Movie::Make("MakeMovieWindow"); }, RECORD(MakeCoreAudioWindow)});
    gAVDeviceStartupServices.Install({[] { Sony::Make("MakeSonySerialControlWindow"); }, RECORD(MakeEktaControlWindow),
                                      RECORD(MakeExtronControlWindow), RECORD(MakeGenSerialControlWindow),
                                      RECORD(MakeWebRemoteControlWindow), RECORD(MakeApplescriptControlWindow),
                                      RECORD(MakeRouterControlWindow), RECORD(MakeRepeaterControlWindow),
                                      RECORD(MakeLV4300ControlWindow), RECORD(MakeImageProControlWindow),
                                      RECORD(MakeCameraControlWindow), RECORD(MakeMCHControlWindow),
                                      RECORD(MakeLundenControlWindow), RECORD(MakeZPAControlWindow), nullptr});
    gControlInputStartupServices.Install({[] { Dmx::Make("MakeDMXInputControlWindow"); },
                                          RECORD(MakeTZMidiControllerWindow), RECORD(MakeDMXOutputControlWindow),
                                          RECORD(MakeOSCControllerWindow), RECORD(MakeOrvaneOIBOnlyControlWindow)});
    gLiveInputStartupServices.Install({RECORD(GetAppHardwareResources), RECORD(MakeSGControlWindow),
                                       RECORD(MakeAudioInputControlWindow),
                                       RECORD(MakeDecklinkSDKOutputControlWindow)});
    gRenderEngineStartupServices.Install({RECORD(MakeOrvControlWindow)});
    gRemoteStartupServices.Install({RECORD(test_scripts), [] { Control::Make("MakeOrvaneControlWindow"); },
                                    RECORD(MakeWebRemote2ControlWindow), RECORD(MakeVNCServerRemoteControlWindow),
                                    RECORD(MakeDonorTextWebRemoteControlWindow),
                                    RECORD(MakeWebBackupScriptRemoteControlWindow),
                                    RECORD(MakeAEKeysTextWebRemoteControlWindow)});
    gMidiDeviceStartupServices.Install({RECORD(MakeMSCTriggerControlWindow), RECORD(MakeShowControlWindow),
                                        RECORD(MakeMidiTriggerWindow), RECORD(MakeOpcodeControlWindow),
                                        [] { Midi::Make("MakeStandardMidiWindow"); }, RECORD(MakeMMCControlWindow),
                                        RECORD(MakeMTCWriterControlWindow), RECORD(MakeSMPTEAudioIn)});
    gPixelMapStartupServices.Install({RECORD(MakePixelLineControlWindow)});
    SequencerStartupServices seq{};
    seq.LoadShowAtStartup = RECORD(LoadShowAtStartup);
    gSequencerStartupServices.Install(seq);
    ShellToolkitServices tk{};
    tk.EventLoop = [](double) {
        gTickRunningInLoop = IsRealTimeProcessRunning();
        Event("event loop");
    };
    gShellToolkitServices.Install(tk);
}

class StartupOrder : public orvtest::FrameworkTest {
protected:
    void TearDown() override {
        SetStartupStepObserver(nullptr);
        ResetStartupStateForTests();
        for (auto* reset : {+[] { gMediaDeviceStartupServices.Reset(); }, +[] { gAVDeviceStartupServices.Reset(); },
                            +[] { gControlInputStartupServices.Reset(); }, +[] { gLiveInputStartupServices.Reset(); },
                            +[] { gRenderEngineStartupServices.Reset(); }, +[] { gRemoteStartupServices.Reset(); },
                            +[] { gMidiDeviceStartupServices.Reset(); }, +[] { gPixelMapStartupServices.Reset(); },
                            +[] { gSequencerStartupServices.Reset(); }, +[] { gShellToolkitServices.Reset(); },
                            +[] { gDeviceFrameworkStartupServices.Reset(); }})
            reset();
        FrameworkTest::TearDown();
    }
};

size_t IndexOf(const std::string& e) {
    auto it = std::find(gEvents.begin(), gEvents.end(), e);
    EXPECT_NE(it, gEvents.end()) << e;
    return static_cast<size_t>(it - gEvents.begin());
}

std::vector<std::string> Matching(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : gEvents)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

TEST_F(StartupOrder, StartsAndStopsInTheFixedOrder) {
    gEvents.clear();
    RegisterDeviceFramework();
    InstallRecordingSubsystems();
    SetStartupStepObserver(&Observe);
    STARTUP_OPTIONS options;
    options.registerAtExit = false;
    options.runForSeconds = 0;
    EXPECT_EQ(RunOrvane(options), 0);

    // Preference files first, in their order.
    EXPECT_EQ(Matching("LoadPreferencesFile"),
              (std::vector<std::string>{"LoadPreferencesFile 31", "LoadPreferencesFile 33", "LoadPreferencesFile 20",
                                        "LoadPreferencesFile 21"}));
    EXPECT_LT(IndexOf("LoadPreferencesFile 21"), IndexOf("RegisterAllControlPanelDevices"));

    // Panel kinds declared in the fixed order.
    const std::vector<std::string> makes = {
        "MakeMovieWindow", "MakeSonySerialControlWindow", "MakeEktaControlWindow", "MakeDMXInputControlWindow",
        "MakeSGControlWindow", "MakeOrvControlWindow", "MakeOrvaneControlWindow", "MakeMSCTriggerControlWindow",
        "MakeCoreAudioWindow", "MakeShowControlWindow", "MakePixelLineControlWindow", "MakeMidiTriggerWindow",
        "MakeExtronControlWindow", "MakeGenSerialControlWindow", "MakeOpcodeControlWindow",
        "MakeWebRemoteControlWindow", "MakeWebRemote2ControlWindow", "MakeStandardMidiWindow",
        "MakeTZMidiControllerWindow", "MakeMMCControlWindow", "MakeMTCWriterControlWindow",
        "MakeApplescriptControlWindow", "MakeDMXOutputControlWindow", "MakeOSCControllerWindow",
        "MakeRouterControlWindow", "MakeRepeaterControlWindow", "MakeLV4300ControlWindow",
        "MakeAudioInputControlWindow", "MakeSMPTEAudioIn", "MakeImageProControlWindow", "MakeCameraControlWindow",
        "MakeOrvaneOIBOnlyControlWindow", "MakeVNCServerRemoteControlWindow", "MakeMCHControlWindow",
        "MakeDonorTextWebRemoteControlWindow", "MakeLundenControlWindow", "MakeWebBackupScriptRemoteControlWindow",
        "MakeAEKeysTextWebRemoteControlWindow", "MakeDecklinkSDKOutputControlWindow", "MakeZPAControlWindow"};
    const std::vector<std::string> declared(gEvents.begin() + static_cast<long>(IndexOf("RegisterAllControlPanelDevices")) + 1,
                                            gEvents.begin() + static_cast<long>(IndexOf("LoadControlPanelEnablePrefs")));
    EXPECT_EQ(declared, makes);

    // Init functions in title order (also for a kind with no units), after the ports started.
    EXPECT_EQ(Matching("init "),
              (std::vector<std::string>{"init DMX Input", "init Midi Out Notes/Controllers", "init Orvane Control",
                                        "init Quicktime playback", "init Sony 9 pin"}));
    EXPECT_LT(IndexOf("StartupTCPIP"), IndexOf("init DMX Input"));

    // Message 1 to every registered device (slot order), then the tick, then the start-up show.
    EXPECT_EQ(Matching("message 1"),
              (std::vector<std::string>{"message 1 Midi Out Notes/Controllers", "message 1 Sony 9 pin",
                                        "message 1 DMX Input", "message 1 Orvane Control"}));
    EXPECT_LT(IndexOf("message 1 Orvane Control"), IndexOf("InitRealTimeProcess"));
    EXPECT_LT(IndexOf("InitRealTimeProcess"), IndexOf("LoadShowAtStartup"));
    EXPECT_LT(IndexOf("LoadShowAtStartup"), IndexOf("event loop"));
    EXPECT_TRUE(gTickRunningInLoop);

    // Shut-down, once, in its order; the tick stops before any device hears message 2.
    const std::vector<std::string> quit = {"StopRealTimeProcess",         "WDSendShutDownMessages",
                                           "ShutDownDevices",             "ShutdownSocketsTCPIP",
                                           "AppStartupSaveAppPreferencesForPreferenceDialog",
                                           "SaveControlPanelEnablePrefs", "SaveVariables",
                                           "ShutDownSerialPorts",         "SaveAllAppXMLPreferences"};
    std::vector<std::string> seen;
    for (size_t i = IndexOf("event loop") + 1; i < gEvents.size(); ++i)
        if (gEvents[i].rfind("message", 0) != 0) seen.push_back(gEvents[i]);
    EXPECT_EQ(seen, quit);
    EXPECT_EQ(Matching("message 2").size(), 4u);
    EXPECT_GT(IndexOf("message 2 Sony 9 pin"), IndexOf("ShutDownDevices"));
    EXPECT_FALSE(IsRealTimeProcessRunning());

    const size_t before = gEvents.size();
    ShutDownAlways();  // the atexit hook's second call
    EXPECT_EQ(gEvents.size(), before);

    // The enable counts and the settings were written back.
    const auto settings = dir_.path() / "RerIzizi__Settings.xml";
    ASSERT_TRUE(std::filesystem::exists(settings));
    const std::string text = orvtest::ReadFile(settings);
    EXPECT_NE(text.find("wid/enable/GenMidi"), std::string::npos);
    EXPECT_NE(text.find("lssIclst04999"), std::string::npos);
}

}  // namespace
