// The panels of the MIDI and timecode devices in the offscreen window toolkit: they open with
// their devices, one window per instance, and a click reaches the instance of the window it
// falls in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/framework/framework_fixture.h"
#include "devices/framework/midiports.h"
#include "devices/framework/register.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/msc_messages.h"
#include "devices/midi/msc_trigger.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/register.h"
#include "devices/midi/smpte_reader.h"
#include "devices/midi/ltc_decoder.h"
#include "devices/midi/standard_midi.h"
#include "sequencer/queues.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/startup.h"
#include "support/toolkit_fixture.h"

using namespace orv;
namespace midi = orv::platform::midi;

namespace {

class MidiPanels : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        orvtest::ResetFramework();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        midi::MidiDeviceInfo desk;
        desk.name = "Desk";
        desk.entities.resize(1);
        desk.entities[0].destinations.push_back({0, "In", false});
        desk.entities[0].sources.push_back({0, "Out", false});
        desk_ = midi::loopback::AddDevice(desk);

        InitDeviceList();
        PanelKinds().Clear();
        RegisterMidiDevices();
        for (long kind : {kPanelShowControl, kPanelMSCTrigger, kPanelStandardMidi, kPanelOpcode, kPanelSMPTEAudioIn}) {
            const PanelKindRow* row = PanelKinds().Find(kind);
            ASSERT_NE(row, nullptr);
            row->make();
        }
        SetNumberControlPanelDevices(kMSCPanelKind, 2);
        SetNumberControlPanelDevices(kMSCTriggerPanelKind, 1);
        SetNumberControlPanelDevices(kStandardMidiPanelKind, 1);
        SetNumberControlPanelDevices(kMTCReaderPanelKind, 2);
        SetNumberControlPanelDevices(kSMPTEReaderPanelKind, 1);
        OpenShowControlPanels();
        InitTriggerDevice();
        InitStandardMidi();
        InitOpcodeDevice();
        InitSMPTETrigger();
    }
    void TearDown() override {
        CloseAllMidiPanels();
        ResetMSCDevicesForTests();
        ResetMSCTriggersForTests();
        ResetStandardMidiForTests(0);
        ResetMTCReadersForTests(0);
        ResetSMPTEDecodersForTests();
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        orvtest::ToolkitTest::TearDown();
    }
    void Click(DialogPtr d, int h, int v) {
        platform::ScriptClick(platform::ScriptNowMs() + 20, G(d, h, v));
        Pump();
    }
    midi::MidiDeviceInfo desk_;
};

}  // namespace

TEST_F(MidiPanels, EveryInstanceHasItsWindow) {
    for (short unit : {0, 1}) EXPECT_NE(GetMidiPanelWindow(kMSCPanelDialog, unit), nullptr) << unit;
    EXPECT_EQ(GetMidiPanelWindow(kMSCPanelDialog, 2), nullptr);
    // The second window stands apart from the first, not on top of it.
    const Point first = G(GetMidiPanelWindow(kMSCPanelDialog, 0), 0, 0);
    const Point second = G(GetMidiPanelWindow(kMSCPanelDialog, 1), 0, 0);
    EXPECT_EQ(second.h - first.h, 24);
    EXPECT_EQ(second.v - first.v, 24);
    EXPECT_NE(GetMidiPanelWindow(kMSCTriggerPanelDialog, 0), nullptr);
    EXPECT_NE(GetMidiPanelWindow(kStandardMidiPanelDialog, 0), nullptr);
    for (short unit : {0, 1}) EXPECT_NE(GetMidiPanelWindow(kMTCReaderPanelDialog, unit), nullptr) << unit;
    EXPECT_NE(GetMidiPanelWindow(kSMPTEPanelDialog, 0), nullptr);
}

TEST_F(MidiPanels, AButtonSendsThroughItsOwnInstance) {
    // Instance 1 (the second window) has ID 7 and sends on the desk.
    ONE_MSC_DEVICE* d = GetMSCDevice(1);
    d->deviceID = 7;
    d->commandFormat = 0x10;
    d->outputPort.InputOutputType = kPortMidi;
    d->outputPort.uniqueID = desk_.entities[0].destinations[0].uniqueId;
    CheckForCTBDeviceName(&d->outputPort, &d->inputPort);
    GetMSCDevice(0)->deviceID = 3;

    DialogPtr second = GetMidiPanelWindow(kMSCPanelDialog, 1);
    ASSERT_NE(second, nullptr);
    Click(second, 30, 68);  // item 8: Go
    ReadMidiInputConvertToCues();
    EXPECT_EQ(midi::loopback::TakeSent(desk_.entities[0].destinations[0].uniqueId),
              (std::vector<uint8_t>{0xF0, 0x7F, 0x07, 0x02, 0x10, 0x01, 0xF7}));
    Click(second, 400, 100);  // the background: nothing
    ReadMidiInputConvertToCues();
    EXPECT_TRUE(midi::loopback::TakeSent(desk_.entities[0].destinations[0].uniqueId).empty());
}

TEST_F(MidiPanels, TimeTextsToggleAndTheDecodeSwitch) {
    char time[40] = "";
    Click(GetMidiPanelWindow(kMTCReaderPanelDialog, 1), 60, 40);  // item 4 of reader 2
    MTCPanelTexts(1, time, nullptr, nullptr);
    EXPECT_STREQ(time, "00:00:00:00 +");
    MTCPanelTexts(0, time, nullptr, nullptr);
    EXPECT_STREQ(time, "00:00:00:00") << "reader 1 keeps showing the received time";

    EXPECT_FALSE(GetIsSMPTEOn());
    Click(GetMidiPanelWindow(kSMPTEPanelDialog, 0), 20, 15);  // item 1: the decode switch
    EXPECT_TRUE(GetIsSMPTEOn());
    Click(GetMidiPanelWindow(kSMPTEPanelDialog, 0), 20, 68);  // item 6: R's time text
    EXPECT_EQ(GetSMPTEDecoder(1)->showInputTime.load(), 1);
    EXPECT_EQ(GetSMPTEDecoder(0)->showInputTime.load(), 0);
}

TEST_F(MidiPanels, RenumberingAsksWhetherTheCuesFollow) {
    TRACK_DEF* list = CreateTrack(0, "one");
    ASSERT_NE(list, nullptr);
    THE_SEQ_CUE msc{};
    msc.DeviceType = kMSCDevice;
    msc.DeviceID = 1;
    ASSERT_EQ(AddNode(1, 0, list->Cues, &msc), 1);
    auto cueID = [&] { return NodeCue(list->Cues->head)->DeviceID; };
    GetMSCDevice(0)->deviceID = 1;
    auto answer = [](short item) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(kMSCRenumberDialog);
        ASSERT_NE(t, nullptr);
        const Rect r = t->items[static_cast<size_t>(item - 1)].rect;
        platform::ScriptClick(platform::ScriptNowMs() + 50,
                              Point{static_cast<short>(t->bounds.top + r.top + 5), static_cast<short>(t->bounds.left + r.left + 5)});
    };
    struct Case {
        const char* what;
        short button;
        short newID;
        int mode;
        short instanceAfter, cueAfter;
    } cases[] = {
        {"cancel", 3, 4, 0, 1, 1},
        {"the instance only", 2, 4, 2, 4, 1},
        {"the cues follow", 1, 6, 1, 6, 1},  // the cue had ID 1, not the instance's old 4
        {"cues with the old ID move", 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        answer(c.button);
        EXPECT_EQ(AskAndRenumberMSCDevice(0, c.newID), c.mode) << c.what;
        EXPECT_EQ(GetMSCDevice(0)->deviceID, c.instanceAfter) << c.what;
        EXPECT_EQ(cueID(), c.cueAfter) << c.what;
    }
    answer(1);
    EXPECT_EQ(AskAndRenumberMSCDevice(0, 9), 1);
    EXPECT_EQ(cueID(), 9) << "the cue with the instance's old ID follows it";
    EXPECT_EQ(AskAndRenumberMSCDevice(0, 9), 0) << "the same ID asks nothing";
}
