// A Mackie surface's strip select and transport buttons in the program's wiring: the control
// inputs read the surface on the MIDI loopback and the HUD's transport commands move the selected
// layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/wiring.h"
#include "control/midi_controller.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "engine/layer.h"
#include "engine/parameters.h"
#include "hud/pages/transport_page.h"
#include "shell/startup.h"
#include "support/engine_test_support.h"
#include "support/midi_loopback_device.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace midi = orv::platform::midi;

// kSpeed, kMode and kFrame are parameter numbers for the layer calls below. kStop is a value of
// the mode parameter, not a parameter number.
constexpr int32_t kSpeed = 1, kMode = 16, kFrame = 37;
constexpr int32_t kStop = 6;

// A read that leaves v alone returns -1, which no step of the test expects, so it cannot pass for
// a real value.
int32_t Param(int32_t layer, int32_t parameter) {
    int32_t v = -1;
    GetOrvIIIParamForController(layer, parameter, &v, nullptr);
    return v;
}

class MackieTransport : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        WireProgram(WiringOptions{.startWindowToolkit = false});
        InitDeviceList();
        ResetTransportLoopFlags();
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        ASSERT_TRUE(haveCoreMidi());
        surface_ = midi::loopback::AddDevice(orvtest::LoopbackMidiDevice("Mackie", "S1"));

        // The control library's panel kind and init function, as start-up runs them.
        const PanelKindRow* row = PanelKinds().Find(kPanelTZMidiController);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kMidiControllerPanelKind, 1), 1);
        InitTZMidiControllers();
        ONEMIDICONTROLLER* d = GetMidiController(0);
        ASSERT_NE(d, nullptr);
        // Only the output port gets its type and id by hand, from the surface's first destination.
        // Play sends its bytes through the surface's first source.
        d->outputPort.InputOutputType = kPortMidi;
        d->outputPort.uniqueID = surface_.entities[0].destinations[0].uniqueId;
        CheckForCTBDeviceName(&d->outputPort, &d->inputPort);
        d->outputPort.MidiChannel = 1;
        d->inputPort.MidiChannel = 1;
        SetCurrentDeviceForController(d, kSurfaceMackie);

        // Layer 2 is the one strip 3 selects and layer 0 is the control that must stay put. Frame
        // 50 lies away from both loop points, 10 and 90, so a jump to either would show.
        for (int layer : {0, 2}) {
            GetGLMovie(layer)->frameCount = 100;
            GetGLMovie(layer)->loopStart = 10;
            GetGLMovie(layer)->loopEnd = 90;
            SetOrvIIIParamFromController(layer, kMode, kStop);
            SetOrvIIIParamFromController(layer, kSpeed, 0);
            SetOrvIIIParamFromController(layer, kFrame, 50);
        }
    }
    // The layers' movie records outlive the fixture, so their frame counts go back to 0 here. The
    // folders are cleared while dir_ still exists, since members are destroyed after TearDown.
    void TearDown() override {
        for (int layer : {0, 2}) GetGLMovie(layer)->frameCount = 0;
        ResetTransportLoopFlags();
        ResetMidiControllersForTests();
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        ResetDeviceListForTests();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    // Plays bytes from the surface and runs the play bar's input step.
    void Play(const std::vector<uint8_t>& bytes) {
        // Injecting only delivers the bytes; the conversion step after it must run before a layer
        // is checked. Its cue callback is empty because the test reads layer parameters, not cues.
        ASSERT_TRUE(midi::loopback::Inject(surface_.entities[0].sources[0].uniqueId, bytes.data(), bytes.size()));
        ConvertMidiInputToCues([](const THE_SEQ_CUE*, void*) {}, nullptr);
    }
    orvtest::TempDir dir_;
    midi::MidiDeviceInfo surface_;
};

}  // namespace

TEST_F(MackieTransport, SelectedStripsLayerFollowsTheTransportButtons) {
    // Strips count from 1 and layers from 0. Mackie select notes start at 24, so note 26 is the
    // third strip and layer 2.
    Play({0x90, 26, 127});  // select strip 3
    ASSERT_EQ(GetMidiController(0)->surface.currentLayer, 2);

    // Each step lists the state expected after its bytes. The layer is not reset between steps, so
    // their order matters: play gives mode 4 at first, but mode 2 once the loop button has been
    // pressed.
    struct Step {
        const char* what;
        std::vector<uint8_t> bytes;
        // Speed is 500 in both directions while a button is held; the mode tells them apart, 5 for
        // reverse and 4 for forward.
        int32_t mode, speed;
        bool loop;
    };
    // From Stop with the loop off; none of these buttons moves the frame.
    const Step steps[] = {
        {"play", {0x90, 94, 127}, 4, 0, false},
        {"rewind held: fast reverse", {0x90, 91, 127}, 5, 500, false},
        {"rewind let go: stop", {0x80, 91, 0}, kStop, 0, false},
        {"fast forward held", {0x90, 92, 127}, 4, 500, false},
        {"fast forward let go (velocity 0): stop", {0x90, 92, 0}, kStop, 0, false},
        {"play again", {0x90, 94, 127}, 4, 0, false},
        {"loop: the playing mode turns to its loop", {0x90, 86, 127}, 2, 0, true},
        {"in frame", {0x90, 87, 127}, 0, 0, true},
        {"out frame", {0x90, 90, 127}, 1, 0, true},
        {"play with the loop on", {0x90, 94, 127}, 2, 0, true},
        {"stop button", {0x90, 93, 127}, kStop, 0, true},
    };
    // These checks do not stop the loop, so a wrong step is named and the later ones still run
    // from whatever state it left.
    for (const Step& s : steps) {
        Play(s.bytes);
        EXPECT_EQ(Param(2, kMode), s.mode) << s.what;
        EXPECT_EQ(Param(2, kSpeed), s.speed) << s.what;
        EXPECT_EQ(GetTransportLoopFlag(2), s.loop) << s.what;
        EXPECT_EQ(Param(2, kFrame), 50) << s.what;
    }
    // Only the selected strip's layer moved.
    EXPECT_EQ(Param(0, kMode), kStop);
    // SetUp cleared this flag, so false here shows the loop button reached layer 2 alone.
    EXPECT_FALSE(GetTransportLoopFlag(0));
}
