// MSC over a real MIDI system: a JACK server with the dummy driver, a desk client sending GO on
// its own port, the MSC trigger device linked to a cue list whose cue sends MSC on to a listener
// client. The devices are registered the way the program does it.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/framework/framework_fixture.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/register.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/msc_messages.h"
#include "devices/midi/msc_trigger.h"
#include "devices/midi/register.h"
#include "sequencer/track.h"
#include "shell/startup.h"
#include "support/midi_jack_server.h"
#include "support/test_support.h"

using namespace orv;
namespace midi = orv::platform::midi;

TEST(MSCTriggerPeer, AGoFromADeskPlaysTheLinkedCueWhichSendsMSCOn) {
    if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "ALSA sequencer present; this test covers JACK";
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "jackd not installed";
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    orvtest::ResetFramework();
    orvtest::StartTheSequencer();
    {
        // MIDI and the devices are put back before the server stops, whatever happens below.
        struct Restore {
            ~Restore() {
                ResetMSCTriggersForTests();
                ResetMSCDevicesForTests();
                ShutDownOSXCoreMidi();
                PanelKinds().Clear();
            }
        } restore;
        RegisterDeviceFramework();
        RtMidiOut desk(RtMidi::UNIX_JACK, "desk");
        desk.openVirtualPort("out");
        RtMidiIn listener(RtMidi::UNIX_JACK, "light");
        listener.openVirtualPort("in");
        listener.ignoreTypes(false, true, true);
        InitOSXCoreMidiWith(midi::MidiBackendKind::RtMidi);
        ASSERT_TRUE(haveCoreMidi());
        // A loaded server lists new clients late: scan again until both are there.
        auto entry = [](const char* name) {
            for (short i = 0; i < getNumOSXMidiDevices(); ++i) {
                char text[256];
                getOSXMidiDevicesIndexed(i, text);
                if (std::string(text).find(name) != std::string::npos) return i;
            }
            return short{-1};
        };
        for (int i = 0; i < 50 && (entry("desk out") < 0 || FindMidiPortIDFromPartialName("light in") == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ScanForAllInputsAndOutputsByDevicesEntity();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        InitDeviceList();
        PanelKinds().Clear();
        RegisterMidiDevices();
        for (long kind : {kPanelMSCTrigger, kPanelShowControl}) PanelKinds().Find(kind)->make();
        SetNumberControlPanelDevices(kMSCTriggerPanelKind, 2);
        SetNumberControlPanelDevices(kMSCPanelKind, 1);
        InitTriggerDevice();
        OpenShowControlPanels();

        // The trigger listens on the desk; the MSC output sends to the listener as ID 9.
        // The desk has a source only: its entry is chosen by index, as the port pop-up does.
        const short deskIndex = entry("desk out");
        ASSERT_GE(deskIndex, 0);
        const long lightId = FindMidiPortIDFromPartialName("light in");
        ASSERT_NE(lightId, 0);
        for (SERIALDEVICE* port : {GetMSCTriggerOutputPort(1), GetMSCTriggerInputPort(1)}) {
            port->InputOutputType = kPortMidi;
            port->UseSerialPort = deskIndex;
        }
        SetMSCTriggerDeviceID(1, 1);
        ONE_MSC_DEVICE* out = GetMSCDevice(0);
        out->deviceID = 9;
        out->commandFormat = 1;
        out->outputPort.InputOutputType = kPortMidi;
        out->outputPort.uniqueID = static_cast<int32_t>(lightId);
        CheckForCTBDeviceName(&out->outputPort, &out->inputPort);

        TRACK_DEF* list = CreateTrack(0, "show");
        ASSERT_NE(list, nullptr);
        std::free(list->Number);  // the number the new list was given
        list->Number = strdup("3");
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMSCDevice;
        cue.DeviceID = 9;
        cue.Command = kMSCGo;
        cue.CueNumber = strdup("12");
        cue.Macro_s = strdup("5");
        ASSERT_EQ(AddNode(1, 0, list->Cues, &cue), 1);
        ASSERT_TRUE(SetMSCTriggerLink(1, "3"));

        // A loaded server may connect later than its next cycles: the GO goes again every 200 ms
        // until the trigger has seen it.
        const std::vector<unsigned char> go = {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x31, 0x32, 0xF7};
        MSC_TRIGGER_INFO info;
        for (int i = 0; i < 250 && info.cue.empty(); ++i) {
            if (i % 10 == 0) desk.sendMessage(&go);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ConvertMidiInputToCues([](const THE_SEQ_CUE*, void*) {}, nullptr);
            GetLasMSCInputTriggerInfo(1, &info);
        }
        EXPECT_EQ(info.cue, "12");
        EXPECT_EQ(info.found, 1);

        std::vector<unsigned char> got;
        for (int i = 0; i < 250 && got.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            listener.getMessage(&got);
        }
        EXPECT_EQ(got, (std::vector<unsigned char>{0xF0, 0x7F, 0x09, 0x02, 0x01, 0x01, 0x35, 0xF7}));
    }
    orvtest::StopTheSequencer();
}
