// The MSC trigger device as the program starts it: instances bound to the in-process MIDI
// loopback, MSC injected on their port, the play bar's input step handing it to the device, the
// media library's presets and the cue lists answering.
#include "devices/midi/msc_trigger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/framework/framework_fixture.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/msc_messages.h"
#include "devices/midi/register.h"
#include "library/presets.h"
#include "library/register.h"
#include "sequencer/track.h"
#include "shell/startup.h"
#include "support/midi_loopback_device.h"

using namespace orv;
namespace midi = orv::platform::midi;

namespace {

using Bytes = std::vector<uint8_t>;

midi::MidiDeviceInfo Desk(const char* name) { return orvtest::LoopbackMidiDevice(name, "M1"); }

// Runs the trigger device against two loopback MIDI devices. Messages enter through one of them,
// and what the linked cue lists send is collected at the other. Three trigger instances and one
// MSC output are set up for each test.
class MSCTrigger : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        RegisterLibrary();
        ResetPresetStore();
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        ASSERT_TRUE(haveCoreMidi());
        desk_ = midi::loopback::AddDevice(Desk("Desk"));
        out_ = midi::loopback::AddDevice(Desk("Out"));

        // The panel kinds are cleared before the MIDI devices register theirs, so rows from an
        // earlier test cannot be found by the lookups that follow.
        InitDeviceList();
        PanelKinds().Clear();
        RegisterMidiDevices();
        for (long kind : {kPanelMSCTrigger, kPanelShowControl}) {
            const PanelKindRow* row = PanelKinds().Find(kind);
            ASSERT_NE(row, nullptr);
            row->make();
        }
        // The instance counts are set before InitTriggerDevice and OpenShowControlPanels run. The
        // checks below expect three triggers and a registered device as the result.
        ASSERT_EQ(SetNumberControlPanelDevices(kMSCTriggerPanelKind, 3), 1);
        ASSERT_EQ(SetNumberControlPanelDevices(kMSCPanelKind, 1), 1);
        InitTriggerDevice();
        OpenShowControlPanels();
        ASSERT_EQ(GetNumMidiShowControlTrigger(), 3);
        ASSERT_TRUE(IsDeviceRegistered(kMSCTriggerDevice));
    }
    // Triggers, MSC devices and presets are reset before the MIDI layer shuts down, and the base
    // fixture is taken down last, the reverse of the way SetUp built them.
    void TearDown() override {
        ResetMSCTriggersForTests();
        ResetMSCDevicesForTests();
        ResetPresetStore();
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }

    // The two IDs name opposite directions: a destination is where the program sends, a source is
    // where a test injects messages as if the device had sent them.
    static int32_t Dest(const midi::MidiDeviceInfo& d) { return d.entities[0].destinations[0].uniqueId; }
    static int32_t Source(const midi::MidiDeviceInfo& d) { return d.entities[0].sources[0].uniqueId; }

    // Only the output port is chosen here. CheckForCTBDeviceName then binds the matching input
    // port, which the assertion confirms, because the messages arrive there. A failed assertion
    // leaves only this helper, and the calling test runs on.
    void Bind(short unit, short id) {
        SERIALDEVICE* out = GetMSCTriggerOutputPort(unit);
        out->InputOutputType = kPortMidi;
        out->uniqueID = Dest(desk_);
        CheckForCTBDeviceName(out, GetMSCTriggerInputPort(unit));
        ASSERT_EQ(GetMSCTriggerInputPort(unit)->InputOutputType, kPortMidi);
        SetMSCTriggerDeviceID(unit, id);
    }

    // Injects one message on the desk's port and runs the play bar's input step.
    void Receive(const Bytes& message) {
        ASSERT_TRUE(midi::loopback::Inject(Source(desk_), message.data(), message.size()));
        // The callback does nothing, since a trigger acts on the message itself. The expected
        // count of 0 shows that the input step produced no cue to hand over.
        const int made = ConvertMidiInputToCues([](const THE_SEQ_CUE*, void*) {}, nullptr);
        EXPECT_EQ(made, 0) << "the trigger device never makes a cue";
    }

    static MSC_TRIGGER_INFO Info(unsigned n) {
        MSC_TRIGGER_INFO info;
        EXPECT_TRUE(GetLasMSCInputTriggerInfo(n, &info));
        return info;
    }

    // The desk is where messages come in. The other device receives what the MSC output sends, so
    // the two directions cannot be mixed up.
    midi::MidiDeviceInfo desk_, out_;
};

// A GO for device ID 1 in command format 1 with the text "12". Tests that want a reaction bind an
// instance to ID 1.
const Bytes kGo12 = {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x31, 0x32, 0xF7};

}  // namespace

// Instance 0 looks for the received text in square brackets anywhere in a preset name. For "12",
// both "Opening [12]" and "[12] again" are queued, while "[1]" and "[12:1]" are not, so the whole
// bracket has to match.
TEST_F(MSCTrigger, InstanceZeroRunsThePresetsNamedWithTheCueNumber) {
    Bind(0, 1);
    SetOrvaneIIIPresetName(3, "Opening [12]");
    SetOrvaneIIIPresetName(7, "[12] again");
    SetOrvaneIIIPresetName(8, "[1] not this");
    SetOrvaneIIIPresetName(9, "[12:1] nor this");
    Receive(kGo12);
    EXPECT_EQ(GetPresetQueueCount(), 2);
    MSC_TRIGGER_INFO info = Info(0);
    EXPECT_EQ(info.cue, "12");
    // Stays 1 although two presets were queued, so it tells whether something matched and not how
    // many did.
    EXPECT_EQ(info.found, 1);
    EXPECT_NE(info.time.find('h'), std::string::npos) << info.time;
    // Asking for the change also clears it, so the second call answers false until another message
    // is shown.
    EXPECT_TRUE(TakeMSCTriggerChanged(0));
    EXPECT_FALSE(TakeMSCTriggerChanged(0));

    // The whole data text is the key: 12 with list 1 matches only "[12:1]".
    Receive({0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x31, 0x32, 0x00, 0x31, 0xF7});
    // The queue is not emptied between messages in this test, so the counts add up: two from the
    // first GO and one from this one.
    EXPECT_EQ(GetPresetQueueCount(), 3);
    EXPECT_EQ(Info(0).cue, "12:1");

    // No preset carries [99]: shown, not found.
    Receive({0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x39, 0x39, 0xF7});
    EXPECT_EQ(GetPresetQueueCount(), 3);
    EXPECT_EQ(Info(0).cue, "99");
    EXPECT_EQ(Info(0).found, 0);

    // The information text's lines, with and without detail.
    char text[512];
    FormatMSCInputTriggers(false, text, sizeof text);
    EXPECT_STREQ(text, "99\nMSC2 - no cue\nMSC3 - no cue\n");
    FormatMSCInputTriggers(true, text, sizeof text);
    // Searching backwards from position 0 is a test for the beginning of the text. The full line
    // cannot be compared, as it goes on after "Not found - " with something that varies.
    EXPECT_EQ(std::string(text).rfind("MSC1 - 99 - Not found - ", 0), 0u) << text;
    MSC_TRIGGER_INFO none;
    EXPECT_FALSE(GetLasMSCInputTriggerInfo(3, &none));
    // An index outside the three instances is answered with false, here even with a null output
    // pointer.
    EXPECT_FALSE(GetLasMSCInputTriggerInfo(20, nullptr));
}

// Instances other than 0 play the cue with the received number from their linked list. The path
// runs from the desk through the trigger and the list to the MSC output and ends at the second
// loopback device.
TEST_F(MSCTrigger, OtherInstancesPlayTheCueOfTheirLinkedList) {
    // The list's cue 12 sends MSC GO "fired" to device ID 9, through the MSC output on `out_`.
    ONE_MSC_DEVICE* msc = GetMSCDevice(0);
    msc->deviceID = 9;
    msc->commandFormat = 1;
    msc->outputPort.InputOutputType = kPortMidi;
    msc->outputPort.uniqueID = Dest(out_);
    CheckForCTBDeviceName(&msc->outputPort, &msc->inputPort);

    TRACK_DEF* list = CreateTrack(0, "linked");
    ASSERT_NE(list, nullptr);
    // The list frees its number as C heap memory, so the old text is released with free and the
    // new one is made with strdup.
    std::free(list->Number);  // the number the new list was given
    list->Number = strdup("3");
    // Two cues are added so that the test can tell a match by number from simply playing the first
    // cue.
    for (const char* number : {"11", "12"}) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMSCDevice;
        cue.DeviceID = 9;
        cue.Command = kMSCGo;
        cue.CueNumber = strdup(number);
        cue.Macro_s = strdup(number);
        ASSERT_EQ(AddNode(1, 0, list->Cues, &cue), 1);
    }
    Bind(1, 1);
    Bind(2, 1);
    // A link is accepted only if such a list exists, so the list must be created and numbered
    // before this point.
    EXPECT_FALSE(SetMSCTriggerLink(1, "no such list"));
    EXPECT_FALSE(SetMSCTriggerLink(0, "3")) << "instance 0 always runs presets";
    ASSERT_TRUE(SetMSCTriggerLink(1, "3"));
    EXPECT_EQ(MSCTriggerLinkText(0), "Preset");
    EXPECT_EQ(MSCTriggerLinkText(1), "3");
    EXPECT_EQ(MSCTriggerLinkText(2), "no Cue List");

    Receive(kGo12);
    // Device ID 9 in the sent bytes shows that they come from the list's own cue, since the
    // received GO carried ID 1.
    EXPECT_EQ(midi::loopback::TakeSent(Dest(out_)), Bytes({0xF0, 0x7F, 0x09, 0x02, 0x01, 0x01, 0x31, 0x32, 0xF7}));
    EXPECT_EQ(list->PlayingState, kTrackPlaying);
    EXPECT_EQ(Info(1).found, 1);
    // Instance 2 heard the same GO with no list linked: not found, nothing played twice.
    EXPECT_EQ(Info(2).cue, "12");
    EXPECT_EQ(Info(2).found, 0);

    Receive({0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x34, 0xF7});
    // Nothing is left over from the first GO, because the earlier call already took those bytes.
    // Cue 4 is not in the list, so nothing new was sent either.
    EXPECT_TRUE(midi::loopback::TakeSent(Dest(out_)).empty());
    EXPECT_EQ(Info(1).cue, "4");
    EXPECT_EQ(Info(1).found, 0);
}

// A preset matching "12" exists, so a wrongly accepted message would show up in the queue. The
// light has a wider rule than the trigger: a readable header is enough, even with another device
// ID, another command or no cue number.
TEST_F(MSCTrigger, MessagesThatTriggerNothing) {
    Bind(0, 1);
    SetOrvaneIIIPresetName(3, "[12]");
    struct Case {
        const char* what;
        Bytes message;
        bool light;  // the activity light: every message whose header reads right
    };
    Bytes big = {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01};
    // The six bytes already there include F0, so this makes 128 data bytes, one above the limit.
    big.resize(6 + 128, 0x31);
    big.push_back(0xF7);
    const std::vector<Case> cases = {
        {"another device ID", {0xF0, 0x7F, 0x02, 0x02, 0x01, 0x01, 0x31, 0x32, 0xF7}, true},
        {"STOP", {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x02, 0x31, 0x32, 0xF7}, true},
        {"GO without cue number", {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0xF7}, true},
        {"more than 127 data bytes", big, false},
        {"third byte not 2", {0xF0, 0x7F, 0x01, 0x03, 0x01, 0x01, 0x31, 0x32, 0xF7}, false},
        {"command format 0", {0xF0, 0x7F, 0x01, 0x02, 0x00, 0x01, 0x31, 0x32, 0xF7}, false},
        {"shorter than a header", {0xF0, 0x7F, 0x01, 0x02, 0xF7}, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, as the light set by an earlier message would otherwise hide that
        // this one left it dark.
        GetMSCTriggerInputPort(0)->activity = 0;
        Receive(c.message);
        EXPECT_EQ(GetPresetQueueCount(), 0) << c.what;
        EXPECT_EQ(Info(0).cue, "") << c.what;
        EXPECT_EQ(IspDeviceActive(GetMSCTriggerInputPort(0)) != 0, c.light) << c.what;
    }
    EXPECT_FALSE(TakeMSCTriggerChanged(0));
}

// Covers three stages: reading older records, saving the present settings, and loading them again
// after the instances have been rebuilt.
TEST_F(MSCTrigger, SettingsAndOlderRecords) {
    // Nothing stored yet: the older record is read at exactly 748 bytes; one of another size
    // is ignored.
    auto record = std::make_unique<std::vector<uint8_t>>(748, 0);
    (*record)[696] = 33;
    std::memcpy(record->data() + 698, "Main", 5);
    UpdateSettingsResource(std::move(record), SettingsType("mScT"), 2002);
    // This record is one byte short and filled with 5. If it were read, instance 0 would not have
    // the device ID 0 expected below. The number after the type picks the instance, as 2002
    // reaches instance 2.
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(747, 5), SettingsType("mScT"), 2000);
    SendDeviceMessage(kMSCTriggerDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetMSCTriggerDeviceID(2), 33);
    EXPECT_EQ(GetMSCTriggerLink(2), "Main");
    EXPECT_EQ(GetMSCTriggerDeviceID(0), 0);

    // Stored settings come back, and win over the older record.
    Bind(1, 12);
    SetMSCTriggerDeviceID(2, 4);
    TRACK_DEF* list = CreateTrack(0, "linked");
    ASSERT_NE(list, nullptr);
    std::free(list->Number);
    list->Number = strdup("7");
    ASSERT_TRUE(SetMSCTriggerLink(1, "7"));
    SendDeviceMessage(kMSCTriggerDevice, kDeviceMsgSaveSettings, nullptr);
    // Empties the instances in memory, so the values checked after the next load can only come
    // from storage. The count is set and the device started again before loading, as in SetUp.
    ResetMSCTriggersForTests();
    SetNumberControlPanelDevices(kMSCTriggerPanelKind, 3);
    InitTriggerDevice();
    SendDeviceMessage(kMSCTriggerDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetMSCTriggerDeviceID(1), 12);
    EXPECT_EQ(GetMSCTriggerLink(1), "7");
    // The older record holds 33 for this instance, so 4 shows that the stored setting took
    // precedence.
    EXPECT_EQ(GetMSCTriggerDeviceID(2), 4);
    EXPECT_EQ(GetMSCTriggerInputPort(1)->InputOutputType, kPortMidi);
    EXPECT_EQ(GetMSCTriggerOutputPort(1)->flags & kBindingIsInput, kBindingIsInput) << "the port pop-up offers \"No Input\"";

    EXPECT_GT(SendDeviceMessage(kMSCTriggerDevice, kDeviceMsgRowHeight, nullptr), 0);
    char buffer[64];
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMSCTriggerDevice;
    EXPECT_STREQ(GetDeviceString(&cue, buffer), "MSC Trigger");
}
