// The whole start-up and shut-down of the program with the real device framework and recording
// stand-ins for the subsystems above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "devices/framework/register.h"
#include "devices/framework/tcpip_panel.h"
#include "framework_fixture.h"
#include "core/seam.h"
#include "shell/startup.h"

using namespace orv;

namespace {

std::vector<std::string> gEvents;
bool gTickRunningInLoop = false;

void Event(const std::string& e) { gEvents.push_back(e); }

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
// Kinds whose libraries the program does not have yet (the framework's tests link nothing above
// the framework, and the kinds the program's own libraries register are left out here).
using Movie = Kind<2304, 8, 23>;
using Sony = Kind<269, 20, 19>;
using Midi = Kind<1025, 10, 16>;
using TZMidi = Kind<5139, 3, 71>;
using Oib = Kind<5141, 1, 80>;
template <> const char* Movie::title = "Quicktime playback";
template <> const char* Sony::title = "Sony 9 pin";
template <> const char* Midi::title = "Midi Out Notes/Controllers";
template <> const char* TZMidi::title = "TZ Midi Controller";
template <> const char* Oib::title = "Orvane OIB";

// The kinds the engine, control, remote and sequencer register in the program.
bool RegisteredByTheProgram(PanelKind k) {
    return k == kPanelDMXInput || k == kPanelOrvControl || k == kPanelOrvaneControl || k == kPanelWebRemote2 ||
           k == kPanelCueLists;
}

const PanelKindOrder* OrderOf(long kind) {
    for (const PanelKindOrder& k : PanelKindStartupOrder())
        if (k.kind == kind) return &k;
    return nullptr;
}

template <long K>
void RecordMake() {
    Event(OrderOf(K)->name);
}

// A recorder for every kind declared with the others that has no maker yet.
template <long... K>
void RegisterRecorders(std::integer_sequence<long, K...>) {
    auto add = [](long kind, PanelKindMaker make) {
        const PanelKindOrder* k = OrderOf(kind);
        if (k == nullptr || k->afterDevicesWindow || RegisteredByTheProgram(k->kind)) return;
        if (PanelKinds().Find(kind) == nullptr) RegisterPanelKind(k->kind, make, Subsystem::Test);
    };
    (add(K, &RecordMake<K>), ...);
}

void RegisterRecordingPanelKinds() {
    RegisterPanelKind(kPanelMovie, [] { Movie::Make("MakeMovieWindow"); }, Subsystem::Test);
    RegisterPanelKind(kPanelSonySerial, [] { Sony::Make("MakeSonySerialControlWindow"); }, Subsystem::Test);
    RegisterPanelKind(kPanelStandardMidi, [] { Midi::Make("MakeStandardMidiWindow"); }, Subsystem::Test);
    RegisterPanelKind(kPanelTZMidiController, [] { TZMidi::Make("MakeTZMidiControllerWindow"); }, Subsystem::Test);
    RegisterPanelKind(kPanelOrvaneOIBOnly, [] { Oib::Make("MakeOrvaneOIBOnlyControlWindow"); }, Subsystem::Test);
    // The rest record that they were made.
    RegisterRecorders(std::make_integer_sequence<long, kPanelKeyboardControl + 1>{});
}

// The event loop is where the tick must run already.
void ObserveAndCheckTheTick(const char* step) {
    if (std::string(step) == "EventLoop") gTickRunningInLoop = IsRealTimeProcessRunning();
    Event(step);
}

class StartupOrder : public orvtest::FrameworkTest {
protected:
    void TearDown() override {
        SetStartupStepObserver(nullptr);
        ResetStartupStateForTests();
        PanelKinds().Clear();
        ResetAllSeams();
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
    gTickRunningInLoop = false;
    RegisterDeviceFramework();
    RegisterRecordingPanelKinds();
    SetStartupStepObserver(&ObserveAndCheckTheTick);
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
        "MakeMovieWindow", "MakeSonySerialControlWindow", "MakeEktaControlWindow",
        "MakeSGControlWindow", "MakeMSCTriggerControlWindow",
        "MakeCoreAudioWindow", "MakeShowControlWindow", "MakePixelLineControlWindow", "MakeMidiTriggerWindow",
        "MakeExtronControlWindow", "MakeGenSerialControlWindow", "MakeOpcodeControlWindow",
        "MakeWebRemoteControlWindow", "MakeStandardMidiWindow",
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
    // The TCP/IP port kind, declared last, is the framework's own maker (not a recorder).
    EXPECT_EQ(GetMaxControlPanelDevices(kTCPIPPanelKind), kMaxTCPIPPanels);

    // Init functions in title order (also for a kind with no units), after the ports started.
    EXPECT_EQ(Matching("init "),
              (std::vector<std::string>{"init Midi Out Notes/Controllers", "init Orvane OIB",
                                        "init Quicktime playback", "init Sony 9 pin", "init TZ Midi Controller"}));
    EXPECT_LT(IndexOf("StartupTCPIP"), IndexOf("init Midi Out Notes/Controllers"));

    // Message 1 to every registered device (slot order), then the tick, then the start-up show.
    EXPECT_EQ(Matching("message 1"),
              (std::vector<std::string>{"message 1 Midi Out Notes/Controllers", "message 1 Sony 9 pin",
                                        "message 1 TZ Midi Controller", "message 1 Orvane OIB"}));
    EXPECT_LT(IndexOf("message 1 Orvane OIB"), IndexOf("InitRealTimeProcess"));
    EXPECT_LT(IndexOf("InitRealTimeProcess"), IndexOf("LoadShowAtStartup"));
    EXPECT_LT(IndexOf("LoadShowAtStartup"), IndexOf("EventLoop"));
    EXPECT_TRUE(gTickRunningInLoop);

    // Shut-down, once, in its order; the tick stops before any device hears message 2.
    const std::vector<std::string> quit = {"StopRealTimeProcess",         "WDSendShutDownMessages",
                                           "ShutDownDevices",             "ShutdownSocketsTCPIP",
                                           "AppStartupSaveAppPreferencesForPreferenceDialog",
                                           "SaveControlPanelEnablePrefs", "SaveVariables",
                                           "ShutDownSerialPorts",         "SaveAllAppXMLPreferences"};
    std::vector<std::string> seen;
    for (size_t i = IndexOf("EventLoop") + 1; i < gEvents.size(); ++i)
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
