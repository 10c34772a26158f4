// Cues of every device kind that carries attached data (MSC SET cues, layer cues) in one show:
// saved, saved again, reloaded and played. Every kind answers its text of the data as a copy of
// its own that the show writer frees: a device that handed out a buffer it keeps had it freed
// under it, and the next cue wrote into freed memory (a show holding MSC SET cues aborted).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/lists.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midiports.h"
#include "devices/framework/ports.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/msc_messages.h"
#include "engine/engine.h"
#include "engine/media_server_device.h"
#include "library/presets.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/fileref.h"
#include "sequencer/show.h"
#include "sequencer/showfile.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/startup.h"
#include "support/midi_loopback_device.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace midi = orv::platform::midi;
using Bytes = std::vector<uint8_t>;

class DeviceCueShow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir.str());
        EXPECT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
        InitDeviceList();
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        desk = midi::loopback::AddDevice(orvtest::LoopbackMidiDevice("Desk", "M1"));
        // The devices as the program starts them: the layer device before the engine, the MSC
        // output from its panel kind with one instance enabled.
        RegisterOrvDevice();
        const PanelKindRow* row = PanelKinds().Find(kPanelShowControl);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kMSCPanelKind, 1), 1);
        OpenShowControlPanels();
        ONE_MSC_DEVICE* msc = GetMSCDevice(0);
        ASSERT_NE(msc, nullptr);
        msc->deviceID = 1;
        msc->commandFormat = 1;
        msc->outputPort.InputOutputType = kPortMidi;
        msc->outputPort.uniqueID = desk.entities[0].destinations[0].uniqueId;
        CheckForCTBDeviceName(&msc->outputPort, &msc->inputPort);
        ClearTrackListForTests();
        ClearLoadSaveListForTests();
        RegisterLoadSaveDataList(GetTheTrackList());
    }
    void TearDown() override {
        ClearTrackListForTests();
        ClearLoadSaveListForTests();
        ResetMSCDevicesForTests();
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        InitDeviceList();
        UnwireProgram();
        ResetAllSeams();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    int32_t DeskIn() const { return desk.entities[0].destinations[0].uniqueId; }

    orvtest::TempDir dir;
    midi::MidiDeviceInfo desk;
};

// One cue of a device kind with attached data, given its data through its own text form.
struct Case {
    const char* what;
    short device, id, command, data1;
    const char* data;   // the attached data's text, as show files keep it
    ENCODED_SMPTE_FRAME end;
    Bytes sent;         // what playing it sends to the desk (MSC only)
};

TEST_F(DeviceCueShow, EveryKindsAttachedDataSurvivesSavingTwiceReloadingAndPlaying) {
    const Case cases[] = {
        {"MSC SET 300 to 1000 at ten seconds", kMSCDevice, 1, kMSCSet, 1, "[300$1000]", {0, 0, 10, 0},
         {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x06, 0x2C, 0x02, 0x68, 0x07, 0x60, 0x00, 0x0A, 0x00, 0x00, 0xF7}},
        {"a second SET: the writer asks for the text again", kMSCDevice, 1, kMSCSet, 1, "[0$16383]", {0, 0, 0, 0},
         {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x06, 0x00, 0x00, 0x7F, 0x7F, 0x60, 0x00, 0x00, 0x00, 0x00, 0xF7}},
        {"a layer cue with an empty block", kMediaServerDevice, 0, 1, 3, "", {}, {}},
        {"a third SET after another kind's text", kMSCDevice, 1, kMSCSet, 1, "[7$9]", {0, 0, 1, 0},
         {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x06, 0x07, 0x00, 0x09, 0x00, 0x60, 0x00, 0x01, 0x00, 0x00, 0xF7}},
    };
    // Every device kind in the table that keeps attached data is among the cases.
    {
        auto snap = GetDeviceTableSnapshot();
        ASSERT_TRUE(snap && snap->present);
        std::set<short> withData, covered;
        for (short d = 0; d <= 88; ++d)
            if (snap->slots[d].SpecialData != &DefaultSpecialData) withData.insert(d);
        for (const Case& c : cases) covered.insert(c.device);
        EXPECT_EQ(withData, covered);
    }

    TRACK_DEF* list = CreateTrack(0, "Devices");
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        THE_SEQ_CUE cue{};
        cue.DeviceType = c.device;
        cue.DeviceID = c.id;
        cue.Command = c.command;
        cue.Data1 = c.data1;
        cue.CueEnd = c.end;
        cue.CueStart = TicksToTime(static_cast<long>(i) * 120);
        CueDataSpecialMessages(3, &cue, const_cast<char*>(c.data));
        ASSERT_NE(cue.SpecialCueData, nullptr) << c.what;
        {
            SeqLock lock(SequencerMutex());
            ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1) << c.what;  // the list's cue gets a copy
        }
        CueDataSpecialMessages(2, &cue, nullptr);
        EXPECT_EQ(cue.SpecialCueData, nullptr) << c.what << ": the device let its block go";
    }

    const std::string path = dir.str() + "/devices.show";
    const FILE_SPEC spec = FileSpecFromPath(path);
    ASSERT_TRUE(SaveShowFSSpec(&spec));
    const std::string first = orvtest::ReadFile(path);
    ASSERT_TRUE(SaveShowFSSpec(&spec)) << "saving again";
    EXPECT_EQ(orvtest::ReadFile(path), first);
    EXPECT_NE(first.find("[300$1000]"), std::string::npos) << first;
    EXPECT_NE(first.find("[0$16383]"), std::string::npos) << first;
    EXPECT_NE(first.find("[7$9]"), std::string::npos) << first;

    ClearTrackListForTests();
    LINKEDLIST* registry[1] = {nullptr};
    ASSERT_TRUE(DoLoadFileFSSpec(0, &spec, 1, registry));
    EXPECT_EQ(ShowText(), first) << "the loaded show writes the same file";
    ASSERT_EQ(GetLinkedListElementCount(GetTheTrackList()), 1);
    TRACK_DEF* loaded = NodeTrack(GetFirstNode(GetTheTrackList()));
    ASSERT_EQ(GetLinkedListElementCount(loaded->Cues), static_cast<int>(std::size(cases)));
    size_t i = 0;
    for (LISTNODE* n = GetFirstNode(loaded->Cues); n != nullptr; n = GetNextNode(n), ++i) {
        const Case& c = cases[i];
        THE_SEQ_CUE* cue = NodeCue(n);
        ASSERT_NE(cue->SpecialCueData, nullptr) << c.what;
        // Playing it: the output path the cue lists use.
        ProcessSequencerOutputWithJumps(loaded, cue);
        EXPECT_EQ(midi::loopback::TakeSent(DeskIn()), c.sent) << c.what;
    }
}

}  // namespace
