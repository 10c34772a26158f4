// A Mackie surface over JACK MIDI: a surface stand-in made of two RtMidi ports on a JACK server
// with the dummy driver moves a fader and reads the motor-fader feedback the MIDI controller
// device sends back.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "control/midi_controller.h"
#include "control_world.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/register.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "shell/startup.h"
#include "support/midi_jack_server.h"
#include "support/test_support.h"

using namespace orv;
namespace midi = orv::platform::midi;

namespace {

short DeviceIndex(const std::string& name) {
    for (short i = 0; i < getNumOSXMidiDevices(); ++i) {
        char text[256];
        getOSXMidiDevicesIndexed(i, text);
        if (std::string(text).find(name) != std::string::npos) return i;
    }
    return -1;
}

}  // namespace

TEST(MidiSurfacePeer, MackieFaderInAndMotorFaderOutOverJack) {
    if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "ALSA sequencer present; this test covers JACK";
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "jackd not installed";
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    orvtest::TempDir dir;
    {
        // Whatever happens below, MIDI and the tables are put back before the server stops.
        struct Restore {
            ~Restore() {
                ResetMidiControllersForTests();
                ShutDownOSXCoreMidi();
                orvtest::StopTheSequencer();
                orvtest::ResetFramework();
                orvtest::ClearControlWorld();
            }
        } restore;
        orvtest::ResetControlWorld(dir.path() / "app", 0);
        orvtest::ResetFramework();
        orvtest::StartTheSequencer();
        InitDeviceList();
        RegisterDeviceFramework();
        RtMidiOut surfaceOut(RtMidi::UNIX_JACK, "surfout");
        surfaceOut.openVirtualPort("out");
        RtMidiIn surfaceIn(RtMidi::UNIX_JACK, "surfin");
        surfaceIn.openVirtualPort("in");
        InitOSXCoreMidiWith(midi::MidiBackendKind::RtMidi);
        ASSERT_TRUE(haveCoreMidi());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        // The program's way in: the panel kind the control library registered, one unit.
        const PanelKindRow* row = PanelKinds().Find(kPanelTZMidiController);
        ASSERT_NE(row, nullptr);
        row->make();
        SetNumberControlPanelDevices(kMidiControllerPanelKind, 1);
        InitTZMidiControllers();
        ONEMIDICONTROLLER* d = GetMidiController(0);
        ASSERT_NE(d, nullptr);
        const long toSurface = FindMidiPortIDFromPartialName("surfin in");
        const short fromSurface = DeviceIndex("surfout out");
        ASSERT_NE(toSurface, 0);
        ASSERT_GE(fromSurface, 0);
        d->outputPort.InputOutputType = kPortMidi;
        d->outputPort.uniqueID = static_cast<int32_t>(toSurface);
        d->outputPort.MidiChannel = 1;
        CheckForCTBDeviceName(&d->outputPort, nullptr);
        d->inputPort.InputOutputType = kPortMidi;
        d->inputPort.UseSerialPort = fromSurface;
        d->inputPort.MidiChannel = 1;
        SetCurrentDeviceForController(d, kSurfaceMackie);

        // The fader of strip 3 (pitch bend on channel 3) at full: layer index 2 at full.
        for (int l = 0; l < 8; ++l) GetGLMovie(l)->parameters[7].value.store(0.0f);
        const unsigned char fader[] = {0xE2, 0x7F, 0x7F};
        bool moved = false;
        // A loaded server may connect later than its next cycles: the move is sent again until
        // it arrives.
        for (int i = 0; i < 250 && !moved; ++i) {
            if (i % 10 == 0) surfaceOut.sendMessage(fader, 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ReadMidiInputConvertToCues();
            moved = GetGLMovie(2)->parameters[7].value.load() > 0.99f;
        }
        EXPECT_TRUE(moved) << "the fader moved layer 3's intensity";

        // The motor fader of strip 4 follows layer index 3 (255 becomes 16320: E3 40 7F).
        GetGLMovie(2)->parameters[7].value.store(0.0f);
        GetGLMovie(3)->parameters[7].value.store(1.0f);
        std::vector<unsigned char> got;
        bool heard = false;
        for (int i = 0; i < 250 && !heard; ++i) {
            d->surface.faderTimers.fill(0);
            d->surface.faderValuesSent.fill(-1);  // sent again until the surface hears it
            DoControllerMidiRealTimeControllers(0);
            ReadMidiInputConvertToCues();  // the queued feedback goes out on this tick
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            while (!heard) {
                surfaceIn.getMessage(&got);
                if (got.empty()) break;
                heard = got == std::vector<unsigned char>({0xE3, 0x40, 0x7F});
            }
        }
        EXPECT_TRUE(heard) << "the motor fader of strip 4 got E3 40 7F";
    }
}
