// The MSC device end to end: declared and started the way the program does it, instances bound
// to endpoints of the in-process MIDI loopback, cues sent through the device table and MSC
// received on an instance's port turned into cues by the play bar's input step.
#include "devices/midi/msc_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/xmldoc.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "devices/midi/msc_messages.h"
#include "devices/midi/register.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/GridList.h"
#include "shell/startup.h"
#include "support/midi_loopback_device.h"

using namespace orv;
namespace midi = orv::platform::midi;

namespace {

using Bytes = std::vector<uint8_t>;

// Only the device's name varies between tests. The description is the input to AddDevice, whose
// returned copy is the one to keep, because Dest and Source read the port IDs from it.
midi::MidiDeviceInfo Desk(const char* name) { return orvtest::LoopbackMidiDevice(name, "M1"); }

// Each test starts with two running instances, still unbound, and two loopback devices to bind
// them to. The device table, panel kinds and MIDI setup are global, so everything SetUp starts is
// put back in TearDown, even when a test or SetUp itself stops early at an ASSERT.
class MSCDevice : public orvtest::FrameworkTest {
protected:
    // The order matters: the framework and an emptied loopback come first, then MIDI is started on
    // the loopback backend, then the desks are added, and only then are the device kinds declared
    // and opened. A failed ASSERT here skips the test body.
    void SetUp() override {
        FrameworkTest::SetUp();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        ASSERT_TRUE(haveCoreMidi());
        a_ = midi::loopback::AddDevice(Desk("Alpha"));
        b_ = midi::loopback::AddDevice(Desk("Beta"));

        // The program's way in: the library registers the panel kind's maker, the maker declares
        // the kind, its count is enabled and its init function starts the device.
        InitDeviceList();
        // Starting from an empty table means the row found below can only come from
        // RegisterMidiDevices, not from an earlier test.
        PanelKinds().Clear();
        RegisterMidiDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelShowControl);
        ASSERT_NE(row, nullptr);
        row->make();
        // The count has to be set before OpenShowControlPanels, which creates as many instances as
        // are enabled; two are expected afterwards.
        ASSERT_EQ(SetNumberControlPanelDevices(kMSCPanelKind, 2), 1);
        OpenShowControlPanels();
        ASSERT_EQ(GetNumMSCDevices(), 2);
        ASSERT_TRUE(IsDeviceRegistered(kMSCDevice));
    }
    // Instances go first, while the MIDI system they are bound to is still up, and the base
    // fixture goes last because SetUp started it first.
    void TearDown() override {
        ResetMSCDevicesForTests();
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }

    // The indexes are not checked, so the device must have at least one entity with a destination;
    // Source needs a source there in the same way.
    static int32_t Dest(const midi::MidiDeviceInfo& d) { return d.entities[0].destinations[0].uniqueId; }
    static int32_t Source(const midi::MidiDeviceInfo& d) { return d.entities[0].sources[0].uniqueId; }

    // Only the output port is filled in by hand. CheckForCTBDeviceName has to turn the matching
    // input port into a MIDI port, which is why both are asserted. A failed ASSERT leaves only
    // this helper, not the calling test.
    void Bind(short unit, const midi::MidiDeviceInfo& device, short id, short format, const char* name = "") {
        ONE_MSC_DEVICE* d = GetMSCDevice(unit);
        d->deviceID = id;
        d->commandFormat = format;
        std::snprintf(d->name, sizeof d->name, "%s", name);
        d->outputPort.InputOutputType = kPortMidi;
        d->outputPort.uniqueID = Dest(device);
        CheckForCTBDeviceName(&d->outputPort, &d->inputPort);
        ASSERT_EQ(d->outputPort.InputOutputType, kPortMidi);
        ASSERT_EQ(d->inputPort.InputOutputType, kPortMidi);
    }

    // The cue and its text belong to this helper and are gone when it returns, so output has to be
    // finished with the text by the end of ProcessSequencerOutput.
    static void Send(short id, short command, const char* text = nullptr) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMSCDevice;
        cue.DeviceID = id;
        cue.Command = command;
        cue.Macro_s = text ? strdup(text) : nullptr;
        ProcessSequencerOutput(&cue);
        std::free(cue.Macro_s);
    }

    // The callback is a lambda without captures, so it can reach the vector only because that is
    // static. Clearing it first limits the result to this call's cues. The copies are shallow:
    // pointers inside a cue are shared, not duplicated.
    static std::vector<THE_SEQ_CUE> ReceivedCues() {
        static std::vector<THE_SEQ_CUE> made;
        made.clear();
        ConvertMidiInputToCues([](const THE_SEQ_CUE* cue, void*) { made.push_back(*cue); }, nullptr);
        return made;
    }

    midi::MidiDeviceInfo a_, b_;
};

}  // namespace

// Both instances carry ID 5 but differ in format, so the format byte shows which one sent.
TEST_F(MSCDevice, CuesGoOutThroughTheFirstInstanceWithTheirID) {
    Bind(0, a_, 5, 0x01);
    Bind(1, b_, 5, 0x10);
    Send(5, kMSCGo, "5");
    // After F0 7F come the ID 05, the MSC marker 02, format 01 and command 01 for GO; 35 is the
    // character 5, and F7 ends the message. Taking the bytes also empties the record, which the
    // later emptiness checks rely on.
    EXPECT_EQ(midi::loopback::TakeSent(Dest(a_)), Bytes({0xF0, 0x7F, 0x05, 0x02, 0x01, 0x01, 0x35, 0xF7}));
    EXPECT_TRUE(midi::loopback::TakeSent(Dest(b_)).empty());
    EXPECT_STREQ(GetLastMSCOutputCue(), "5");

    // No instance with the ID: nothing anywhere. A panel's Set button carries no set data.
    Send(9, kMSCGo, "1");
    // The temporary array gives the returned cue an address and lives until the end of the full
    // expression, so the pointer stays valid throughout the call.
    ProcessSequencerOutput(std::array<THE_SEQ_CUE, 1>{MakeMSCPanelCue(0, kMSCSet)}.data());
    EXPECT_TRUE(midi::loopback::TakeSent(Dest(a_)).empty());
    EXPECT_TRUE(midi::loopback::TakeSent(Dest(b_)).empty());

    // The panel's Go button: GO without text, with the instance's ID and format.
    Bind(1, b_, 7, 0x30);
    THE_SEQ_CUE go = MakeMSCPanelCue(1, kMSCGo);
    // The panel cue carries the instance's format in Data1, here the 0x30 set by Bind.
    EXPECT_EQ(go.Data1, 0x30);
    ProcessSequencerOutput(&go);
    EXPECT_EQ(midi::loopback::TakeSent(Dest(b_)), Bytes({0xF0, 0x7F, 0x07, 0x02, 0x30, 0x01, 0xF7}));

    // A message longer than one packet arrives whole.
    std::string text(300, '1');
    Send(5, kMSCGo, text.c_str());
    Bytes got = midi::loopback::TakeSent(Dest(a_));
    // Six bytes stand before the text (F0, 7F, ID, 02, format, command) and one F7 after it,
    // giving 307.
    ASSERT_EQ(got.size(), 6u + 300u + 1u);
    EXPECT_EQ(got.back(), 0xF7);
}

TEST_F(MSCDevice, ReceivedMSCBecomesACueOnlyOnTheInstanceWithItsID) {
    Bind(0, a_, 5, 0x01);
    Bind(1, a_, 6, 0x01);  // same port, other ID
    // The data is 31 00 32: cue number 1, a zero as separator, then list 2. It shows up as "1:2"
    // once the cue is completed below.
    const uint8_t go[] = {0xF0, 0x7F, 0x05, 0x02, 0x01, 0x01, 0x31, 0x00, 0x32, 0xF7};
    ASSERT_TRUE(midi::loopback::Inject(Source(a_), go, sizeof go));
    std::vector<THE_SEQ_CUE> cues = ReceivedCues();
    ASSERT_EQ(cues.size(), 1u);
    THE_SEQ_CUE cue = cues[0];
    EXPECT_EQ(cue.DeviceType, kMSCDevice);
    EXPECT_EQ(cue.DeviceID, 5);
    EXPECT_EQ(cue.InputUnit, 0);
    EXPECT_EQ(cue.Command, kMSCGo);
    EXPECT_EQ(cue.Data1, 1);
    // The flag marks a cue whose text has not been filled in yet; the steps below clear it and ask
    // for completion.
    ASSERT_TRUE(cue.Flags & kCueFromInput);

    // More SysEx than the ring holds arrives before completion: the cue kept its own copy.
    std::vector<uint8_t> flood = {0xF0, 0x7F, 0x05, 0x02, 0x01, 0x01};
    // Each message is 6 header bytes, 120 data bytes and F7, 127 in all, so twenty of them make
    // 2540 bytes. With 120 data bytes they stay below the 128 that is refused further down.
    flood.resize(6 + 120, 0x33);
    flood.push_back(0xF7);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(midi::loopback::Inject(Source(a_), flood.data(), flood.size()));
    std::vector<THE_SEQ_CUE> flooded = ReceivedCues();
    EXPECT_EQ(flooded.size(), 20u);
    for (THE_SEQ_CUE& c : flooded) {  // completed as the sequencer would, which releases each copy
        // The complement is computed as an int, so the cast brings it back to the width of Flags.
        c.Flags &= static_cast<uint16_t>(~kCueFromInput);
        // Called for its effect rather than its answer: it fills in Macro_s, which the caller then
        // has to free.
        GetEditType(4, &c, nullptr);
        std::free(c.Macro_s);
    }

    // The first cue is completed last, after twenty later messages, so a text built from reused
    // buffer space would show 3s instead of 1:2.
    cue.Flags &= static_cast<uint16_t>(~kCueFromInput);
    GetEditType(4, &cue, nullptr);
    ASSERT_NE(cue.Macro_s, nullptr);
    EXPECT_STREQ(cue.Macro_s, "1:2");
    EXPECT_EQ(cue.Data2, 0);
    std::free(cue.Macro_s);

    // Wrong ID, and a message with 128 data bytes: no cue.
    const uint8_t other[] = {0xF0, 0x7F, 0x09, 0x02, 0x01, 0x01, 0x31, 0xF7};
    ASSERT_TRUE(midi::loopback::Inject(Source(a_), other, sizeof other));
    std::vector<uint8_t> big = {0xF0, 0x7F, 0x05, 0x02, 0x01, 0x01};
    big.resize(6 + 128, 0x31);
    big.push_back(0xF7);
    ASSERT_TRUE(midi::loopback::Inject(Source(a_), big.data(), big.size()));
    // One call handles both injected messages, so the empty result covers the wrong ID and the
    // oversized one together.
    EXPECT_TRUE(ReceivedCues().empty());
}

TEST_F(MSCDevice, SettingsSurviveSaveAndLoad) {
    Bind(0, a_, 12, 0x10, "Desk");
    Bind(1, b_, 3, 0x7F);
    ASSERT_EQ(SendDeviceMessage(kMSCDevice, kDeviceMsgSaveSettings, nullptr), 0);
    // The instances are dropped and made anew, so the values checked after loading can come only
    // from the stored settings. The ID of 0 below confirms the fresh state.
    ResetMSCDevicesForTests();
    SetNumberControlPanelDevices(kMSCPanelKind, 2);
    OpenShowControlPanels();
    EXPECT_EQ(GetMSCDevice(0)->deviceID, 0);
    SendDeviceMessage(kMSCDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetMSCDevice(0)->deviceID, 12);
    EXPECT_EQ(GetMSCDevice(0)->commandFormat, 0x10);
    EXPECT_STREQ(GetMSCDevice(0)->name, "Desk");
    EXPECT_EQ(GetMSCDevice(0)->outputPort.uniqueID, Dest(a_));
    // The input side is usable again after loading, without a new call to Bind.
    EXPECT_EQ(GetMSCDevice(0)->inputPort.InputOutputType, kPortMidi);
    EXPECT_EQ(GetMSCDevice(1)->deviceID, 3);
    EXPECT_EQ(SendDeviceMessage(kMSCDevice, kDeviceMsgRowHeight, nullptr) > 0, true);
}

TEST_F(MSCDevice, TextsAndEditingChoices) {
    Bind(0, a_, 4, 0x01, "Lights");
    char buffer[256];
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMSCDevice;
    cue.DeviceID = 4;
    cue.Command = kMSCTimedGo;
    EXPECT_STREQ(GetDeviceString(&cue, buffer), "MSC ID  4 :  Lights");
    EXPECT_STREQ(GetCommandString(&cue, buffer), "Timed Go");
    EXPECT_EQ(GetEditType(5, &cue, nullptr), 1);
    cue.DeviceID = 8;
    EXPECT_STREQ(GetDeviceString(&cue, buffer), "MSC ID  8 :  no Output");
    // A command number without a text leaves the caller's buffer as it was, so a caller must not
    // expect it to be cleared.
    cue.Command = 13;
    std::strcpy(buffer, "unchanged");
    EXPECT_STREQ(GetCommandString(&cue, buffer), "unchanged");
    EXPECT_EQ(GetEditType(5, &cue, nullptr), 0);

    // Device column: the instance's ID and format.
    EXPECT_EQ(ChooseMSCDeviceForCue(&cue, 0, false), 4);
    EXPECT_EQ(cue.DeviceID, 4);
    EXPECT_EQ(cue.Data1, 1);
    EXPECT_EQ(ChooseMSCDeviceForCue(&cue, 5, false), 0);

    // Cue dialog: "5 2 1" gives number, list and path whatever the other fields hold.
    ApplyMSCCueDialog(&cue, "5 2 1", "8", "9");
    // The spaces in the first field split it into three parts, which override the 8 and 9 passed
    // for list and path.
    EXPECT_STREQ(cue.Macro_s, "5:2:1");
    ApplyMSCCueDialog(&cue, "6", "", "3");
    // The empty list keeps its place between two colons; otherwise path 3 would be read as the
    // list.
    EXPECT_STREQ(cue.Macro_s, "6::3");
    std::free(cue.Macro_s);
    cue.Macro_s = nullptr;

    // SET dialog: out of range keeps nothing.
    cue.Command = kMSCSet;
    // 16384 is 2 to the 14th, one more than fourteen bits can hold. The refusal must leave no set
    // data behind.
    EXPECT_FALSE(ApplyMSCSetDialog(&cue, 16384, 1));
    EXPECT_EQ(cue.SpecialCueData, nullptr);
    EXPECT_TRUE(ApplyMSCSetDialog(&cue, 300, 1000));
    // Message 4 returns the set data as allocated text that the caller frees. Message 2, used
    // below, releases the set data and nulls the pointer.
    char* setText = static_cast<char*>(CueDataSpecialMessages(4, &cue, nullptr));
    EXPECT_STREQ(setText, "[300$1000]");
    std::free(setText);
    CueDataSpecialMessages(2, &cue, nullptr);
    EXPECT_EQ(cue.SpecialCueData, nullptr);

    // Panel: format menu and name.
    ChooseMSCCommandFormat(0, 10);
    // The second argument is a menu item counted in decimal, and item 10 stands for format 0x10,
    // which is 16.
    EXPECT_EQ(GetMSCDevice(0)->commandFormat, 0x10);
    SetMSCDeviceName(0, "A very long name for a desk of thirty");
    // The 37 characters given are cut to 25.
    EXPECT_EQ(std::strlen(GetMSCDevice(0)->name), 25u);
}

namespace {
// Passed as the callback for saving and loading. It forwards the two XML requests to the device
// with the file's row as context, and ignores other messages.
long MSCConfigOwner(short message, APP_PREFS_FILES* row) {
    DEVICE_MESSAGE_ARGS args;
    args.context = row;
    if (message == kXmlOwnerRead) SendDeviceMessage(kMSCDevice, kDeviceMsgApplyConfig, &args);
    else if (message == kXmlOwnerWrite) SendDeviceMessage(kMSCDevice, kDeviceMsgWriteConfig, &args);
    return 0;
}
}  // namespace

TEST_F(MSCDevice, XmlConfigurationWritesAndReadsBack) {
    Bind(0, a_, 1, 0x01, "A&B");
    // Only the ID is set, so the second instance is written with its defaults: format 127 and port
    // OFF.
    GetMSCDevice(1)->deviceID = 2;
    ASSERT_TRUE(SaveXMLPrefs(0, 0, kPrefsTestSaveXML, MSCConfigOwner));
    APP_PREFS_FILES* row = GetPreferencesFile(kPrefsTestSaveXML);
    ASSERT_NE(row, nullptr);
    std::string text = orvtest::ReadFile(row->url);
    // The index in the document counts from 1, and the ampersand is escaped. The port is compared
    // only up to "midi/".
    EXPECT_NE(text.find("<midishowcontrol index=\"1\" mscid=\"1\" msctype=\"1\" name=\"A&amp;B\" port=\"midi/"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<midishowcontrol index=\"2\" mscid=\"2\" msctype=\"127\" name=\"\" port=\"OFF\" />\n"),
              std::string::npos)
        << text;

    // Instance 2 of the document sets the second instance and switches its port off.
    Bind(1, b_, 2, 0x01, "Old");
    // The replacement document has no entry for index 1, so the first instance must come through
    // the load unchanged. The msctype is decimal: 16 is format 0x10.
    orvtest::WriteFile(row->url,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n"
                       "<midishowcontrol index=\"2\" mscid=\"12\" msctype=\"16\" name=\"Desk\" port=\"OFF\" />\n"
                       "</prefs>\n");
    LoadXMLPrefs(0, 0, kPrefsTestSaveXML, MSCConfigOwner);
    EXPECT_EQ(GetMSCDevice(1)->deviceID, 12);
    EXPECT_EQ(GetMSCDevice(1)->commandFormat, 16);
    EXPECT_STREQ(GetMSCDevice(1)->name, "Desk");
    EXPECT_EQ(GetMSCDevice(1)->outputPort.InputOutputType, kPortOff);
    EXPECT_EQ(GetMSCDevice(0)->deviceID, 1);
    EXPECT_STREQ(GetMSCDevice(0)->name, "A&B");
    EXPECT_EQ(GetMSCDevice(0)->outputPort.InputOutputType, kPortMidi);
}

TEST_F(MSCDevice, RenumberingMovesOnlyMSCCuesWhenAsked) {
    Bind(0, a_, 1, 0x01);
    TRACK_DEF* list = CreateTrack(0, "one");
    ASSERT_NE(list, nullptr);
    THE_SEQ_CUE msc{};
    msc.DeviceType = kMSCDevice;
    msc.DeviceID = 1;
    THE_SEQ_CUE other = msc;
    // Same ID, other device type: a renumbering that compared IDs alone would wrongly move this
    // cue too.
    other.DeviceType = 16;
    ASSERT_EQ(AddNode(1, 0, list->Cues, &msc), 1);
    ASSERT_EQ(AddNode(1, 0, list->Cues, &other), 1);
    // Reads the list afresh on each call, in node order, as pairs of device type and ID.
    auto ids = [&] {
        std::vector<std::pair<short, short>> out;
        for (LISTNODE* n = list->Cues->head; n; n = n->next) out.push_back({NodeCue(n)->DeviceType, NodeCue(n)->DeviceID});
        return out;
    };
    RenumberMSCDevice(0, 4, 0);  // cancelled
    EXPECT_EQ(GetMSCDevice(0)->deviceID, 1);
    // The last argument picks the scope: 0 changes nothing, 1 the instance and its cues, 2 the
    // instance alone.
    RenumberMSCDevice(0, 4, 1);
    EXPECT_EQ(GetMSCDevice(0)->deviceID, 4);
    EXPECT_EQ(ids(), (std::vector<std::pair<short, short>>{{kMSCDevice, 4}, {16, 1}}));
    RenumberMSCDevice(0, 6, 2);  // the instance only
    EXPECT_EQ(GetMSCDevice(0)->deviceID, 6);
    // The cue keeps ID 4 although the instance now has 6, so the two no longer match.
    EXPECT_EQ(ids(), (std::vector<std::pair<short, short>>{{kMSCDevice, 4}, {16, 1}}));
}

TEST_F(MSCDevice, OlderSettingsRecordsAreReadOnlyAtTheirOwnSize) {
    // Instance 0: a record of the right size; instance 1: one byte short.
    auto record = std::make_unique<std::vector<uint8_t>>(732, 0);
    (*record)[696] = 9;
    (*record)[698] = 0x30;
    // Nine bytes are the eight characters of the name plus the closing zero.
    std::memcpy(record->data() + 700, "Old desk", 9);
    UpdateSettingsResource(std::move(record), SettingsType("mScD"), 2000);
    // Every byte is 1, so if this short record were read, the ID would no longer be 0 nor the
    // format 127.
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(731, 1), SettingsType("mScD"), 2001);
    SendDeviceMessage(kMSCDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetMSCDevice(0)->deviceID, 9);
    EXPECT_EQ(GetMSCDevice(0)->commandFormat, 0x30);
    EXPECT_STREQ(GetMSCDevice(0)->name, "Old desk");
    EXPECT_EQ(GetMSCDevice(1)->deviceID, 0);
    EXPECT_EQ(GetMSCDevice(1)->commandFormat, 127);

    // A stored port binding wins over the record.
    Bind(0, a_, 3, 0x01);
    SendDeviceMessage(kMSCDevice, kDeviceMsgSaveSettings, nullptr);
    SendDeviceMessage(kMSCDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetMSCDevice(0)->deviceID, 3);
}

TEST_F(MSCDevice, RowAndPopUpTexts) {
    Bind(0, a_, 3, 0x01, "Desk");
    Bind(1, b_, 3, 0x10, "Spare");
    EXPECT_EQ(MSCDevicePopUpItems(), (std::vector<std::string>{"MSC ID:3 Desk                          ",
                                                               "MSC ID:3 Spare                         "}));
    // Both instances share ID 3: either choice gives the cue ID 3.
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMSCDevice;
    // The 4 returned here is not the ID, since the cue receives ID 3. The format tells which of
    // the two instances was chosen.
    EXPECT_EQ(ChooseMSCDeviceForCue(&cue, 1, false), 4);
    EXPECT_EQ(cue.DeviceID, 3);
    EXPECT_EQ(cue.Data1, 0x10);

    // A null text and an empty one are separate cases, and the set flag attaches set data to the
    // cue.
    struct Case {
        short command;
        const char* text;
        short data2;
        bool set;
        const char* want;
    };
    // The command decides which field is shown: Macro_s for GO and the list commands, the set data
    // for SET, Data2 for FIRE. RESET shows nothing, even with a text present.
    const std::vector<Case> cases = {
        {kMSCGo, nullptr, 0, false, "no Cue"},      {kMSCGo, "", 0, false, "no Cue"},
        {kMSCGo, "5:2", 0, false, "5:2"},           {kMSCSeqPlus, nullptr, 0, false, "no Q_list"},
        {kMSCSeqPlus, "4", 0, false, "4"},          {kMSCSet, nullptr, 0, false, "no Set"},
        {kMSCSet, nullptr, 0, true, "300,1000"},    {kMSCFire, nullptr, 12, false, "12"},
        {kMSCReset, "x", 0, false, ""},
    };
    for (const Case& c : cases) {
        THE_SEQ_CUE row{};
        row.DeviceType = kMSCDevice;
        row.Command = c.command;
        row.Data2 = c.data2;
        row.Macro_s = c.text ? strdup(c.text) : nullptr;
        // The cue only borrows this stack object, so it must not be released through the cue.
        MSC_SETPARAMETER set{300, 1000};
        if (c.set) row.SpecialCueData = &set;
        EXPECT_EQ(MSCCommandDataText(&row), c.want) << c.command;
        std::free(row.Macro_s);
    }
}

// While a grid draws a row on this thread, the device draws its fields there and answers no
// text; asked on another thread at that moment (the web server's pages), it answers its texts
// and draws nothing.
TEST_F(MSCDevice, OnlyTheDrawingThreadGetsTheRowDrawn) {
    Bind(0, a_, 4, 0x01, "Lights");
    platform::Port port(400, 40);
    platform::SetCurrentPort(&port);
    DRAWGRIDITEM item;
    item.cell = Rect{10, 20, 30, 390};
    item.lineHeight = 20;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMSCDevice;
    cue.DeviceID = 4;
    cue.Command = kMSCSet;
    MSC_SETPARAMETER set{1, 100};
    cue.SpecialCueData = &set;
    // From here until the item is cleared, this thread counts as drawing a row.
    SetCurrentDrawItem(&item);
    std::string device, command;
    // The answers may point into the thread's own buffers, so they are copied into strings before
    // it ends. A null answer becomes "(none)", because a string cannot be built from null.
    std::thread other([&] {
        char a[256] = "", b[256] = "";
        const char* d = GetDeviceString(&cue, a);
        const char* c = GetCommandString(&cue, b);
        device = d ? d : "(none)";
        command = c ? c : "(none)";
    });
    // Joining before the item is cleared guarantees that the other thread asked while the row was
    // being drawn, and makes its strings ready to read.
    other.join();
    // Taken after the other thread has ended, so any increase comes from the call on this thread.
    const uint64_t before = port.DrawCount();
    char buffer[256] = "";
    EXPECT_EQ(GetCommandString(&cue, buffer), nullptr) << "drawn on the drawing thread";
    EXPECT_GT(port.DrawCount(), before);
    // Item and port are local objects, so both global pointers are cleared before they go out of
    // scope.
    SetCurrentDrawItem(nullptr);
    platform::SetCurrentPort(nullptr);
    EXPECT_EQ(device, "MSC ID  4 :  Lights");
    EXPECT_EQ(command, "Set");
    EXPECT_EQ(MSCCommandDataText(&cue), "1,100");
}
