// The panels of the MIDI and timecode devices in the offscreen window toolkit: they open with
// their devices, one window per instance, and a click reaches the instance of the window it
// falls in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/devices_window.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/register.h"
#include "devices/midi/midi_panels.h"
#include "devices/midi/midi_trigger.h"
#include "devices/midi/mmc_device.h"
#include "devices/midi/msc_device.h"
#include "devices/midi/msc_messages.h"
#include "devices/midi/msc_trigger.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/mtc_writer.h"
#include "devices/midi/register.h"
#include "devices/midi/smpte_reader.h"
#include "devices/midi/ltc_decoder.h"
#include "devices/midi/standard_midi.h"
#include "sequencer/cue_searches.h"
#include "sequencer/cueline.h"
#include "sequencer/queues.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/eventloop.h"
#include "shell/menus.h"
#include "shell/register.h"
#include "shell/startup.h"
#include "shell/window/GridList.h"
#include "shell/window/GridListSimple.h"
#include "support/toolkit_fixture.h"

using namespace orv;
namespace midi = orv::platform::midi;

// The MIDI controllers of the control inputs (control/midi_controller.h, whose cue command names
// clash with the notes device's in one file).
namespace orv {
short MakeTZMidiControllerWindow();
void InitTZMidiControllers();
void ResetMidiControllersForTests();
}  // namespace orv
constexpr short kMidiControllerPanelKind = 5139;
constexpr short kMidiControllerDevice = 71;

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
        for (long kind : {kPanelShowControl, kPanelMSCTrigger, kPanelStandardMidi, kPanelOpcode, kPanelSMPTEAudioIn, kPanelMMC,
                          kPanelMTCWriter, kPanelMidiTrigger}) {
            const PanelKindRow* row = PanelKinds().Find(kind);
            ASSERT_NE(row, nullptr);
            row->make();
        }
        SetNumberControlPanelDevices(kMSCPanelKind, 2);
        SetNumberControlPanelDevices(kMSCTriggerPanelKind, 1);
        SetNumberControlPanelDevices(kStandardMidiPanelKind, 1);
        SetNumberControlPanelDevices(kMTCReaderPanelKind, 2);
        SetNumberControlPanelDevices(kSMPTEReaderPanelKind, 1);
        SetNumberControlPanelDevices(kMMCPanelKind, 1);
        SetNumberControlPanelDevices(kMTCWriterPanelKind, 1);
        SetNumberControlPanelDevices(kMidiTriggerPanelKind, 1);
        OpenShowControlPanels();
        InitTriggerDevice();
        InitStandardMidi();
        InitOpcodeDevice();
        InitSMPTETrigger();
        InitMMCDevice();
        InitMTCWriterDevice();
        InitMidiTriggers();
    }
    void TearDown() override {
        ResetDevicesWindowForTests();
        CloseAllMidiPanels();
        ResetMSCDevicesForTests();
        ResetMSCTriggersForTests();
        ResetStandardMidiForTests(0);
        ResetMTCReadersForTests(0);
        ResetSMPTEDecodersForTests();
        ResetMMCDevicesForTests(0);
        ResetMTCWritersForTests(0);
        ResetMidiTriggersForTests(0);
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
    // A press the cue list took (its event is gone), a drag to `release` and the release there.
    static void PressAndHold(Point press, Point release) {
        orvtest::ScriptPressDragRelease(press, release, 5);
        while (!platform::MouseButtonIsDown()) {
        }
        platform::FlushEvents(1u << platform::kEvMouseDown);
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

// The command cell of a MIDI cue in a cue list: the notes device's cues and the MIDI
// controllers' cues open the same editor, which edits the part of the cue under the click.
TEST_F(MidiPanels, TheCommandCellEditsThePartOfTheCueUnderTheClick) {
    MakeTZMidiControllerWindow();
    ASSERT_EQ(SetNumberControlPanelDevices(kMidiControllerPanelKind, 1), 1);
    InitTZMidiControllers();
    DialogPtr window = GetMidiPanelWindow(kStandardMidiPanelDialog, 0);
    ASSERT_NE(window, nullptr);
    platform::SetCurrentPort(&window->GetPort());
    Rect cell = platform::MakeRect(10, 40, 330, 58);
    // Presses at `dx` into the cell, lets go `itemsDown` items lower (0: beside the pop-up) and
    // answers the edit result and the value of the item let go on (-1: none).
    auto edit = [&](THE_SEQ_CUE* cue, short dx, int itemsDown, int* chosen) {
        const Point at = G(window, cell.left + dx, 49);
        // Lower items are let go on inside the pop-up as the previous one was placed.
        Point release{at.v, static_cast<short>(at.h - 200)};
        const short h = 18;
        if (itemsDown != 0)
            release = Point{static_cast<short>(at.v + itemsDown * h), static_cast<short>(platform::LastPopUpBounds().left + 20)};
        PressAndHold(at, release);
        const short result = GetEditType(8, cue, &cell);
        Pump();
        *chosen = -1;
        const Rect shown = platform::LastPopUpBounds();
        const auto& items = platform::LastPopUpMenu().items;
        if (itemsDown != 0 && !items.empty()) {
            // A menu taller than the screen shows its items from the first one not above it.
            const int index = (release.v - shown.top) / platform::LastPopUpRowHeight() + platform::LastPopUpFirstShown();
            if (index >= 0 && index < static_cast<int>(items.size())) *chosen = std::atoi(items[static_cast<size_t>(index)].text.c_str());
        }
        return result;
    };
    struct Case {
        const char* what;
        short device, command, dx;
        int16_t THE_SEQ_CUE::*field;
    };
    const Case cases[] = {
        {"controller cue's controller number", kMidiControllerDevice, 7, 60, &THE_SEQ_CUE::Data1},
        {"controller cue's note velocity", kMidiControllerDevice, 1, 100, &THE_SEQ_CUE::Data2},
        {"notes device's program", 16, 4, 60, &THE_SEQ_CUE::Data1},
        {"notes device's controller value", 16, 7, 100, &THE_SEQ_CUE::Data2},
    };
    for (const Case& c : cases) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = c.device;
        cue.Command = c.command;
        cue.Data1 = 20;
        cue.Data2 = 20;
        int chosen = 0;
        EXPECT_EQ(edit(&cue, c.dx, 0, &chosen), 0) << c.what << ": let go beside the pop-up";
        EXPECT_EQ(cue.*(c.field), 20) << c.what;
        ASSERT_EQ(platform::LastPopUpMenu().items.size(), 128u) << c.what;
        EXPECT_EQ(edit(&cue, c.dx, 3, &chosen), 2048) << c.what;
        ASSERT_GE(chosen, 0) << c.what;
        EXPECT_NE(chosen, 20) << c.what;
        EXPECT_EQ(cue.*(c.field), chosen) << c.what;
        EXPECT_EQ(cue.Command, c.command) << c.what;
    }

    // Pitch bend: a drag fader of 0 to 255 over the value / 64, one step per pixel.
    THE_SEQ_CUE pitch{};
    pitch.DeviceType = kMidiControllerDevice;
    pitch.Command = 9;
    pitch.Data1 = 8192;
    {
        const Point at = G(window, cell.left + 60, 49);
        PressAndHold(at, Point{static_cast<short>(at.v - 10), at.h});
        EXPECT_EQ(GetEditType(8, &pitch, &cell), 2048);
        Pump();
        EXPECT_EQ(pitch.Data1, 138 * 64);
    }

    // Left of 48 pixels: the device's command list.
    THE_SEQ_CUE note{};
    note.DeviceType = 16;
    note.Command = kMidiCueNote;
    int chosen = 0;
    EXPECT_EQ(edit(&note, 20, 2, &chosen), 2048);
    EXPECT_NE(note.Command, kMidiCueNote) << "another command was chosen";

    // Parts a command has not: nothing opens and nothing changes.
    THE_SEQ_CUE program{};
    program.DeviceType = 16;
    program.Command = kMidiCueProgram;
    program.Data2 = 5;
    const Point beside = G(window, cell.left + 100, 49);
    platform::ScriptStep move;
    move.kind = platform::ScriptStep::kMove;
    move.atMs = platform::ScriptNowMs() + 5;
    move.where = beside;
    platform::ScriptInput(move);
    Pump(20);
    EXPECT_EQ(GetEditType(8, &program, &cell), 0);
    EXPECT_EQ(program.Data2, 5);
    EXPECT_EQ(GetEditType(8, &program, nullptr), 0);
    ResetMidiControllersForTests();
}

// Buttons and values of the panels dragged out of their pane carry a cue for a cue list; a
// plain click still does what it did.
TEST_F(MidiPanels, PanelValuesDraggedOutOfTheirPaneBecomeCues) {
    ONE_MSC_DEVICE* msc = GetMSCDevice(1);
    msc->deviceID = 7;
    msc->commandFormat = 0x10;
    SetStandardMidiOctave(0, 4);
    SetStandardMidiKnobController(0, 2, 74);
    SetMTCZeroTime(1, ENCODED_SMPTE_FRAME{1, 2, 3, 4});
    struct Case {
        const char* what;
        short dialog, unit, item;
        short device, deviceID, command, data1, data2;
        ENCODED_SMPTE_FRAME end;
    };
    const Case cases[] = {
        {"MSC Timed Go of instance 2", kMSCPanelDialog, 1, 10, kMSCDevice, 7, kMSCTimedGo, 0x10, 0, {}},
        {"note key E (octave 4)", kStandardMidiPanelDialog, 0, 7, kStandardMidiDevice, 0, kMidiCueNote, 52, 64, {}},
        {"program", kStandardMidiPanelDialog, 0, 18, kStandardMidiDevice, 0, kMidiCueProgram, 0, 0, {}},
        {"pitch", kStandardMidiPanelDialog, 0, 19, kStandardMidiDevice, 0, kMidiCuePitch, 8192, 0, {}},
        {"third knob", kStandardMidiPanelDialog, 0, 23, kStandardMidiDevice, 0, kMidiCueControl, 74, 0, {}},
        {"MTC reader 2's zero time", kMTCReaderPanelDialog, 1, 7, kMTCReaderDevice, 1, 4, 0, 0, {1, 2, 3, 4}},
        {"SMPTE R zero time", kSMPTEPanelDialog, 0, 7, kSMPTEReaderDevice, 0, 3, 0, 0, {}},
        {"MMC Locate (its time is edited in the list)", kMMCPanelDialog, 0, 8, kMMCDevice, 0, kMMCLocate, 0, 0, {}},
        {"MIDI trigger slot 3's condition: Disable", kMidiTriggerPanelDialog, 0, 14, kMidiTriggerDevice, 0, 1, 2, 0, {}},
    };
    const int32_t desk = desk_.entities[0].destinations[0].uniqueId;
    for (const Case& c : cases) {
        ClearDraggedCueForTests();
        DialogPtr window = GetMidiPanelWindow(c.dialog, c.unit);
        ASSERT_NE(window, nullptr) << c.what;
        const platform::DialogTemplate* t = platform::FindDialogTemplate(c.dialog);
        ASSERT_NE(t, nullptr);
        const Rect r = t->items[static_cast<size_t>(c.item - 1)].rect;
        const Point press = G(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Sideways out of the pane, and on out of the window.
        orvtest::ScriptPressDragRelease(press, Point{press.v, static_cast<short>(press.h + r.Width() + 300)}, 5);
        Pump();
        ReadMidiInputConvertToCues();
        const THE_SEQ_CUE* cue = DraggedCue();
        ASSERT_NE(cue, nullptr) << c.what;
        EXPECT_EQ(cue->DeviceType, c.device) << c.what;
        EXPECT_EQ(cue->DeviceID, c.deviceID) << c.what;
        EXPECT_EQ(cue->Command, c.command) << c.what;
        EXPECT_EQ(cue->Data1, c.data1) << c.what;
        EXPECT_EQ(cue->Data2, c.data2) << c.what;
        EXPECT_EQ(std::memcmp(&cue->CueEnd, &c.end, sizeof c.end), 0) << c.what;
    }
    EXPECT_TRUE(midi::loopback::TakeSent(desk).empty()) << "no instance has a port: nothing went anywhere";

    // A click without leaving the pane is no drag.
    ClearDraggedCueForTests();
    Click(GetMidiPanelWindow(kMSCPanelDialog, 1), 30, 68);
    EXPECT_EQ(DraggedCue(), nullptr);
    ClearDraggedCueForTests();
}

// The machine control panel: Stop sends at once; Locate opens the time editor on the last locate
// time and sends the time typed there.
TEST_F(MidiPanels, MachineControlButtonsSendAndLocateToTheTypedTime) {
    const int32_t desk = desk_.entities[0].destinations[0].uniqueId;
    SERIALDEVICE* out = GetMMCOutputPort(0);
    out->InputOutputType = kPortMidi;
    out->uniqueID = desk;
    CheckForCTBDeviceName(out, GetMMCInputPort(0));
    SetMMCDeviceID(0, 5);
    DialogPtr window = GetMidiPanelWindow(kMMCPanelDialog, 0);
    ASSERT_NE(window, nullptr);

    Click(window, 40, 43);  // item 6: Stop
    ReadMidiInputConvertToCues();
    EXPECT_EQ(midi::loopback::TakeSent(desk), (std::vector<uint8_t>{0xF0, 0x7F, 0x05, 0x06, 0x01, 0xF7}));

    // Locate: pressed on the tens of hours, "010203" typed and Return.
    platform::ScriptClick(platform::ScriptNowMs() + 20, G(window, 152, 43));
    double t = platform::ScriptNowMs() + 200;
    for (char c : std::string("010203")) platform::ScriptKey(t += 40, static_cast<uint8_t>(c));
    platform::ScriptKey(t + 40, 13);
    Pump(500);
    ReadMidiInputConvertToCues();
    const ENCODED_SMPTE_FRAME typed = GetMMCLocateTime(0);
    EXPECT_EQ(typed.hours, 1);
    EXPECT_EQ(typed.mins, 2);
    EXPECT_EQ(typed.secs, 3);
    EXPECT_EQ(typed.frames, 0);
    THE_SEQ_CUE locate = MakeMMCPanelCue(0, kMMCLocate);
    locate.CueEnd = typed;
    const std::vector<uint8_t> sent = midi::loopback::TakeSent(desk);
    EXPECT_EQ(sent, BuildMMCMessage(5, locate));
    ASSERT_EQ(sent.size(), 13u);
    EXPECT_EQ(sent[8], 2) << "minutes";
    EXPECT_EQ(sent[9], 3) << "seconds";
}

// The time code writer's panel: its list box chooses the followed cue list from the lists of the
// show; the panel then names the list and shows the time the writer sends.
TEST_F(MidiPanels, TheWriterPanelChoosesTheFollowedList) {
    TRACK_DEF* list = CreateTrack(0, "Stage");
    ASSERT_NE(list, nullptr);
    std::free(list->Number);  // the number the new list was given
    list->Number = strdup("7");
    DialogPtr window = GetMidiPanelWindow(kMTCWriterPanelDialog, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(MTCWriterListText(0), "no cue list");
    const Point press = G(window, 60, 42);  // item 4
    auto popUp = [&](Point release) {
        orvtest::ScriptPressDragRelease(press, release, 5);
        Pump();
    };
    popUp(Point{press.v, static_cast<short>(press.h - 100)});  // beside the pop-up: nothing
    EXPECT_EQ(GetMTCWriterList(0), "");
    const Rect shown = platform::LastPopUpBounds();
    ASSERT_EQ(platform::LastPopUpMenu().items.size(), 1u);
    popUp(Point{static_cast<short>((shown.top + shown.bottom) / 2), static_cast<short>(shown.left + 20)});
    EXPECT_EQ(GetMTCWriterList(0), "7");
    EXPECT_EQ(MTCWriterListText(0), "7 Stage");

    // Played at 00:00:10:00, the next whole time the writer takes is shown.
    list->CurrentTime = ENCODED_SMPTE_FRAME{0, 0, 10, 0};
    list->PlayingState = kTrackPlaying;
    MTCOutputRealTime();
    EXPECT_TRUE(GetMTCWriterSending(0));
    const ENCODED_SMPTE_FRAME t = GetMTCWriterListTime(0);
    EXPECT_EQ(t.secs, 10);
    list->PlayingState = kTrackStopped;
}

// The MIDI trigger panel follows its instance: the last message received, and a click on a
// slot's cue opens the key-edit dialog on a copy, which Cancel leaves as it was.
TEST_F(MidiPanels, TheTriggerPanelShowsTheLastMessageAndEditsASlotsCue) {
    SERIALDEVICE* in = GetMidiTriggerInputPort(0);
    in->InputOutputType = kPortMidi;
    in->UseSerialPort = 1;  // the desk's entry, after the built-in bus
    SetMidiChannelTo1IfOff(in, GetMidiTriggerOutputPort(0));
    ASSERT_NE(GetMidiPanelWindow(kMidiTriggerPanelDialog, 0), nullptr);
    EXPECT_EQ(MidiTriggerLastMessageText(0), "");
    const uint8_t note[] = {0x90, 60, 100};
    ASSERT_TRUE(midi::loopback::Inject(desk_.entities[0].sources[0].uniqueId, note, 3));
    ConvertMidiInputToCues([](const THE_SEQ_CUE*, void*) {}, nullptr);
    EXPECT_EQ(MidiTriggerLastMessageText(0), "Note On  Ch1 60 100 ");

    THE_SEQ_CUE program{};
    program.DeviceType = kStandardMidiDevice;
    program.Command = kMidiCueProgram;
    program.Data1 = 9;
    SetMidiTriggerCue(0, 1, program);
    platform::ScriptKey(platform::ScriptNowMs() + 300, 27);  // Escape: Cancel
    Click(GetMidiPanelWindow(kMidiTriggerPanelDialog, 0), 100, 66);  // item 4: slot 2's cue
    THE_SEQ_CUE kept = CopyMidiTriggerCue(0, 1);
    EXPECT_EQ(kept.Command, kMidiCueProgram);
    EXPECT_EQ(kept.Data1, 9);
    DeleteTheSeqCue(&kept);
}

// The condition dialog of a trigger slot, opened from the slot's condition button: a check box
// goes to the slot at once, so Cancel keeps it (the dialog has no undo); OK answers 1. Kind 0
// leaves no checks to click.
TEST_F(MidiPanels, TheConditionDialogAppliesEachChoiceAtOnce) {
    MIDI_TRIGGER_SLOT condition;
    condition.triggerKind = kTriggerNoteOn;
    condition.byte2Value2 = 60;
    SetMidiTriggerCondition(0, 0, condition);
    const platform::DialogTemplate* t = platform::FindDialogTemplate(kMidiTriggerConditionDialog);
    ASSERT_NE(t, nullptr);
    auto at = [&](short item) {
        const Rect r = t->items[static_cast<size_t>(item - 1)].rect;
        return Point{static_cast<short>(t->bounds.top + r.top + 8), static_cast<short>(t->bounds.left + r.left + 6)};
    };
    // From the panel: the check of data byte 1, then Cancel.
    platform::ScriptClick(platform::ScriptNowMs() + 200, at(7));
    platform::ScriptClick(platform::ScriptNowMs() + 400, at(23));
    Click(GetMidiPanelWindow(kMidiTriggerPanelDialog, 0), 300, 42);  // item 12: slot 1's condition
    EXPECT_EQ(GetMidiTriggerSlot(0, 0).triggerFlags & kTriggerCheckData1, kTriggerCheckData1);
    EXPECT_EQ(MidiTriggerConditionText(0, 0), "Note On  60 Multi");

    // The check again (off), then OK.
    platform::ScriptClick(platform::ScriptNowMs() + 200, at(7));
    platform::ScriptClick(platform::ScriptNowMs() + 400, at(22));
    EXPECT_EQ(EditMidiTriggerCondition(0, 0), 1);
    EXPECT_EQ(GetMidiTriggerSlot(0, 0).triggerFlags & kTriggerCheckData1, 0);

    // Kind 0: the check is hidden, so the click there changes nothing.
    SetMidiTriggerCondition(0, 1, MIDI_TRIGGER_SLOT{});
    platform::ScriptClick(platform::ScriptNowMs() + 200, at(7));
    platform::ScriptClick(platform::ScriptNowMs() + 400, at(22));
    EXPECT_EQ(EditMidiTriggerCondition(0, 1), 1);
    EXPECT_EQ(GetMidiTriggerSlot(0, 1).triggerFlags, 0);
    EXPECT_EQ(EditMidiTriggerCondition(0, 8), 0) << "no ninth slot";
}

// A cue dragged out of one panel and dropped on a trigger slot's cue button becomes that slot's
// cue; dropped on a pane that takes no cues it changes nothing.
TEST_F(MidiPanels, ACueDroppedOnATriggerSlotBecomesItsCue) {
    GetMSCDevice(1)->commandFormat = 0x10;
    const Point go = G(GetMidiPanelWindow(kMSCPanelDialog, 1), 30, 68);  // MSC 2's item 8: Go
    DialogPtr trigger = GetMidiPanelWindow(kMidiTriggerPanelDialog, 0);
    ASSERT_NE(trigger, nullptr);
    orvtest::ScriptPressDragRelease(go, G(trigger, 100, 90), 5);  // item 5: slot 3's cue
    Pump();
    THE_SEQ_CUE slot = CopyMidiTriggerCue(0, 2);
    EXPECT_EQ(slot.DeviceType, kMSCDevice);
    EXPECT_EQ(slot.Command, kMSCGo);
    EXPECT_EQ(slot.Data1, 0x10);
    DeleteTheSeqCue(&slot);
    orvtest::ScriptPressDragRelease(go, G(trigger, 300, 90), 5);  // item 14: slot 3's condition
    Pump();
    slot = CopyMidiTriggerCue(0, 2);
    EXPECT_EQ(slot.Command, kMSCGo) << "the condition button takes no cue";
    THE_SEQ_CUE other = CopyMidiTriggerCue(0, 3);
    EXPECT_EQ(other.Command, 0);
    DeleteTheSeqCue(&slot);
    DeleteTheSeqCue(&other);
    ClearDraggedCueForTests();
}

namespace {

// The rect of an instance's row in the devices window (empty when it has none in view).
Rect DeviceRow(short device, short unit) {
    GRID_VIEW* view = GetDevicesView();
    for (LISTNODE* n = GetFirstNode(view->list); n != nullptr; n = GetNextNode(n)) {
        const auto* e = static_cast<const BRIX_DEVICE*>(n->element());
        if (e->deviceIndex != device || e->unit != unit) continue;
        GRID_ITEM item;
        item.node = n;
        item.element = n->element();
        Rect r;
        if (ULMGetSimpleItemRect(view, &item, &r)) return r;
    }
    return Rect{};
}

// The pixels of a row's area, row by row.
std::vector<uint32_t> RowPixels(DialogPtr w, const Rect& r) {
    std::vector<uint32_t> out;
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h) out.push_back(w->GetPort().PixelAt(h, v));
    return out;
}

}  // namespace

// The devices window shows every MIDI and timecode instance as a row drawn from its kind's panel
// for its own unit; a click in a row works the panel of that row's unit, and the instances'
// windows of their own give way to the rows.
TEST_F(MidiPanels, InstancesAreRowsOfTheDevicesWindowDrawnAndClickedForTheirUnit) {
    ONE_MSC_DEVICE* d = GetMSCDevice(1);
    d->deviceID = 7;
    d->commandFormat = 0x10;
    d->outputPort.InputOutputType = kPortMidi;
    d->outputPort.uniqueID = desk_.entities[0].destinations[0].uniqueId;
    CheckForCTBDeviceName(&d->outputPort, &d->inputPort);
    GetMSCDevice(0)->deviceID = 3;

    // The shell's list panes, made with the windows in the program.
    RegisterShell();
    CreatePaneMethods();
    SetDeviceControlWindowName("Orvane Control");
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    DialogPtr w = GetDevicesWindowDef()->dialog;
    ASSERT_NE(w, nullptr);
    WDSizeWindow(GetDevicesWindowDef(), 800, 1200);
    Pump();
    UpdateDisplayedBrixCommands();
    struct Instance {
        short device, unit, dialog;
    };
    for (const Instance i :
         {Instance{kMSCDevice, 0, kMSCPanelDialog}, Instance{kMSCDevice, 1, kMSCPanelDialog},
          Instance{kMSCTriggerDevice, 0, kMSCTriggerPanelDialog}, Instance{kStandardMidiDevice, 0, kStandardMidiPanelDialog},
          Instance{kMTCReaderDevice, 0, kMTCReaderPanelDialog}, Instance{kMTCReaderDevice, 1, kMTCReaderPanelDialog},
          Instance{kSMPTEReaderDevice, 0, kSMPTEPanelDialog}, Instance{kMMCDevice, 0, kMMCPanelDialog},
          Instance{kMTCWriterDevice, 0, kMTCWriterPanelDialog}, Instance{kMidiTriggerDevice, 0, kMidiTriggerPanelDialog}}) {
        const Rect r = DeviceRow(i.device, i.unit);
        ASSERT_GT(r.Height(), 0) << i.device << "/" << i.unit;
        // The whole panel shows: no item of it is cut off below the row.
        const platform::DialogTemplate* t = platform::FindDialogTemplate(i.dialog);
        ASSERT_NE(t, nullptr);
        for (const platform::DialogItem& item : t->items)
            EXPECT_LE(item.rect.bottom, r.Height()) << "device " << i.device << ": an item cut off";
        const std::vector<uint32_t> px = RowPixels(w, r);
        const auto drawn = std::count_if(px.begin(), px.end(), [](uint32_t p) { return p != 0xFFFFFFu; });
        EXPECT_GT(drawn, static_cast<long>(px.size() / 4)) << "row of device " << i.device << " unit " << i.unit;
    }
    // The two MSC rows are the same panel drawn for two units: they differ (each shows its own
    // instance), and drawing them left the kind's windows as they were.
    const Rect first = DeviceRow(kMSCDevice, 0);
    const Rect second = DeviceRow(kMSCDevice, 1);
    ASSERT_EQ(first.Height(), second.Height());
    EXPECT_NE(RowPixels(w, first), RowPixels(w, second));

    // Go (item 8) in the second MSC row sends with the second instance's ID.
    Click(w, second.left + 30, second.top + 68);
    ReadMidiInputConvertToCues();
    EXPECT_EQ(midi::loopback::TakeSent(desk_.entities[0].destinations[0].uniqueId),
              (std::vector<uint8_t>{0xF0, 0x7F, 0x07, 0x02, 0x10, 0x01, 0xF7}));
    Click(w, first.left + 30, first.top + 68);
    ReadMidiInputConvertToCues();
    EXPECT_EQ(midi::loopback::TakeSent(desk_.entities[0].destinations[0].uniqueId), std::vector<uint8_t>{})
        << "the first instance has no output port";

    // A cue dragged out of one row (MSC 2's Go) and dropped on another row's pane that takes cues
    // (the MIDI trigger's slot 3) becomes that slot's cue.
    const Rect trigger = DeviceRow(kMidiTriggerDevice, 0);
    orvtest::ScriptPressDragRelease(G(w, second.left + 30, second.top + 68), G(w, trigger.left + 100, trigger.top + 90), 5);
    Pump();
    THE_SEQ_CUE slot = CopyMidiTriggerCue(0, 2);
    EXPECT_EQ(slot.DeviceType, kMSCDevice);
    EXPECT_EQ(slot.Command, kMSCGo);
    DeleteTheSeqCue(&slot);
    ClearDraggedCueForTests();

    // Once the rows draw a kind, its instance windows leave the screen at the next idle pass.
    ApplUpdate(0);
    for (short unit : {0, 1}) {
        DialogPtr own = GetMidiPanelWindow(kMSCPanelDialog, unit);
        ASSERT_NE(own, nullptr);
        EXPECT_FALSE(own->Visible()) << unit;
    }
    EXPECT_TRUE(w->Visible());
}

// The cue-list cells of the MSC, machine control and timecode cues: typed into the editor that
// a click in the command cell's data part opens, the cue gets its cue number, list, SET pair,
// FIRE macro, Locate or zero time, without the show file being edited by hand.
TEST_F(MidiPanels, TheCommandCellsDataPartEditsMSCNumbersAndTimecodeTimes) {
    DialogPtr window = GetMidiPanelWindow(kStandardMidiPanelDialog, 0);
    ASSERT_NE(window, nullptr);
    platform::SetCurrentPort(&window->GetPort());
    Rect cell = platform::MakeRect(10, 40, 330, 58);
    // The pointer at `dx` into the cell, then `typed` (lines end with Return, "\x1b" is Escape).
    auto edit = [&](THE_SEQ_CUE* cue, short message, short dx, const std::string& typed) {
        platform::ScriptStep move;
        move.kind = platform::ScriptStep::kMove;
        move.atMs = platform::ScriptNowMs() + 5;
        move.where = G(window, cell.left + dx, 49);
        platform::ScriptInput(move);
        Pump(20);
        double t = platform::ScriptNowMs() + 300;
        for (char c : typed) platform::ScriptKey(t += 60, static_cast<uint8_t>(c == '\n' ? 13 : c));
        const short result = GetEditType(message, cue, &cell);
        Pump();
        return result;
    };
    auto text = [](const THE_SEQ_CUE& cue) { return std::string(cue.Macro_s ? cue.Macro_s : "(none)"); };
    auto cueOf = [](short device, short command, const char* macro = nullptr) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = device;
        cue.DeviceID = 1;
        cue.Command = command;
        cue.Macro_s = macro ? strdup(macro) : nullptr;
        return cue;
    };

    struct TextCase {
        const char* what;
        short command;
        const char* before;
        const char* typed;
        short result;
        const char* after;
    } texts[] = {
        {"GO gets its cue number and list", kMSCGo, nullptr, "12 3\n", 1, "12:3"},
        {"a new number keeps the list and path", kMSCGoJam, "5:2:1", "7\n", 1, "7:2:1"},
        {"a number with a decimal point", kMSCTimedGo, "1", "12.5\n", 1, "12.5"},
        {"a list command gets its list", kMSCStandbyPlus, nullptr, "4\n", 1, "4"},
        {"Escape changes nothing", kMSCGo, "9", "3\x1b", 0, "9"},
    };
    for (const TextCase& c : texts) {
        THE_SEQ_CUE cue = cueOf(kMSCDevice, c.command, c.before);
        EXPECT_EQ(edit(&cue, 8, 80, c.typed), c.result) << c.what;
        EXPECT_EQ(text(cue), c.after) << c.what;
        std::free(cue.Macro_s);
    }

    // SET: its dialog's control number, then (Tab) its value; a number past 16383 or a field left
    // empty keeps the dialog open with that field selected; letters are not typed.
    struct SetCase {
        const char* what;
        const char* typed;
        short result;
        int control, value;  // -1: no set data
    } sets[] = {
        {"a pair", "300\t1000\n", 1, 300, 1000},
        {"a value past 16383 is typed again", "300\t20000\n1000\n", 1, 300, 1000},
        {"an empty control number is typed again", "\b\n7x\n", 1, 7, 0},
        {"Cancel keeps no set data", "300\x1b", 0, -1, -1},
    };
    for (const SetCase& c : sets) {
        THE_SEQ_CUE set = cueOf(kMSCDevice, kMSCSet);
        EXPECT_EQ(edit(&set, 2, 80, c.typed), c.result) << c.what;
        const auto* pair = static_cast<MSC_SETPARAMETER*>(set.SpecialCueData);
        EXPECT_EQ(pair ? pair->control : -1, c.control) << c.what;
        EXPECT_EQ(pair ? pair->value : -1, c.value) << c.what;
        CueDataSpecialMessages(2, &set, nullptr);
    }
    THE_SEQ_CUE fire = cueOf(kMSCDevice, kMSCFire);
    EXPECT_EQ(edit(&fire, 8, 80, "12\n"), 4);
    EXPECT_EQ(fire.Data2, 12);
    // The name part of the MSC cell is the command pop-up, not a data editor.
    THE_SEQ_CUE go = cueOf(kMSCDevice, kMSCGo, "9");
    edit(&go, 8, 20, "");
    std::vector<std::string> names;
    for (const auto& item : platform::LastPopUpMenu().items) names.push_back(item.text);
    EXPECT_NE(std::find(names.begin(), names.end(), "Go"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Standby +"), names.end());
    EXPECT_EQ(text(go), "9");
    std::free(go.Macro_s);
    // So is the machine control cell's up to 54 points: its Locate time starts at 55.
    THE_SEQ_CUE locate = cueOf(kMMCDevice, kMMCLocate);
    locate.DeviceID = 0;
    edit(&locate, 8, 54, "");
    names.clear();
    for (const auto& item : platform::LastPopUpMenu().items) names.push_back(item.text);
    EXPECT_EQ(names, (std::vector<std::string>{"Locate", "Play", "Stop"})) << "the command list, sorted";
    EXPECT_EQ(locate.Command, kMMCLocate);

    // Times: the machine control's Locate, the MTC reader's and the SMPTE reader's zero times.
    struct TimeCase {
        const char* what;
        short device, command, dx;
        short result;
        ENCODED_SMPTE_FRAME after;
    } times[] = {
        {"MMC Locate: its time from 55 points on", kMMCDevice, kMMCLocate, 58, 1, {1, 2, 3, 0}},
        {"MTC reader zero time", kMTCReaderDevice, kMTCZeroTimeCommand, 122, 1, {1, 2, 3, 0}},
        {"SMPTE reader L zero time", kSMPTEReaderDevice, 2, 122, 1, {1, 2, 3, 0}},
        {"SMPTE reader R zero time", kSMPTEReaderDevice, 3, 122, 1, {1, 2, 3, 0}},
        {"MTC reader: the name part opens nothing", kMTCReaderDevice, kMTCZeroTimeCommand, 40, 0, {}},
        {"MMC Play has no time", kMMCDevice, kMMCPlay, 122, 0, {}},
    };
    for (const TimeCase& c : times) {
        THE_SEQ_CUE cue = cueOf(c.device, c.command);
        cue.DeviceID = 0;
        EXPECT_EQ(edit(&cue, 8, c.dx, c.result ? "010203\n" : ""), c.result) << c.what;
        EXPECT_EQ(cue.CueEnd, c.after) << c.what;
        EXPECT_EQ(cue.Command, c.command) << c.what;
    }
}

// A click in the data part of an MSC cue command's cell opens "Edit MSC Cue" on the cue: its
// number, list and path in three fields. The number field takes "5 2 1" whatever the other two
// hold; Tab reaches the list and path fields; characters a field does not take are not typed;
// Cancel (or Escape) changes nothing.
TEST_F(MidiPanels, TheEditMSCCueDialogEditsNumberListAndPath) {
    DialogPtr window = GetMidiPanelWindow(kStandardMidiPanelDialog, 0);
    ASSERT_NE(window, nullptr);
    platform::SetCurrentPort(&window->GetPort());
    Rect cell = platform::MakeRect(10, 40, 330, 58);
    // The pointer 80 points into the cell, then `typed` ("\t" Tab, "\n" Return, "\x1b" Escape).
    auto edit = [&](const char* before, const std::string& typed, short* result) {
        platform::ScriptStep move;
        move.kind = platform::ScriptStep::kMove;
        move.atMs = platform::ScriptNowMs() + 5;
        move.where = G(window, cell.left + 80, 49);
        platform::ScriptInput(move);
        Pump(20);
        double t = platform::ScriptNowMs() + 300;
        for (char c : typed) platform::ScriptKey(t += 60, static_cast<uint8_t>(c == '\n' ? 13 : c));
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMSCDevice;
        cue.DeviceID = 1;
        cue.Command = kMSCGo;
        cue.Macro_s = before ? strdup(before) : nullptr;
        *result = GetEditType(8, &cue, &cell);
        Pump();
        const std::string after = cue.Macro_s ? cue.Macro_s : "(none)";
        std::free(cue.Macro_s);
        return after;
    };
    struct Case {
        const char* what;
        const char* before;
        const char* typed;
        short result;
        const char* after;
    } cases[] = {
        {"the number field splits number, list and path", "5:2:1", "8 4 6\n", 1, "8:4:6"},
        {"the list field (the number and path fields keep theirs)", "5:2:1", "\t7\n", 1, "5:7:1"},
        {"the path field", "5:2", "\t\t3\n", 1, "5:2:3"},
        {"a path without a list", "5", "\t\t3\n", 1, "5::3"},
        {"letters and a comma are not typed", "5", "1x,2\n", 1, "12"},
        {"spaces in the list field are not typed", "5", "\t1 2\n", 1, "5:12"},
        {"Escape keeps the cue", "5:2:1", "9\x1b", 0, "5:2:1"},
    };
    for (const Case& c : cases) {
        short result = -1;
        EXPECT_EQ(edit(c.before, c.typed, &result), c.after) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }

}

// A MIDI trigger cue's cells: the device cell picks the trigger instance, the data part of the
// command cell the trigger slot the cue sets (a pop-up of "Trigger 1" to "Trigger 8").
TEST_F(MidiPanels, TheMidiTriggerCueCellsChooseTheSlot) {
    DialogPtr window = GetMidiPanelWindow(kStandardMidiPanelDialog, 0);
    ASSERT_NE(window, nullptr);
    platform::SetCurrentPort(&window->GetPort());
    Rect cell = platform::MakeRect(10, 40, 330, 58);
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMidiTriggerDevice;
    cue.Command = 2;  // "Set Once"
    cue.Data1 = 0;
    const Point at = G(window, cell.left + 140, 49);
    PressAndHold(at, Point{static_cast<short>(at.v - 300), static_cast<short>(at.h - 200)});  // let go beside it
    EXPECT_EQ(GetEditType(8, &cue, &cell), 0);
    Pump();
    const auto& items = platform::LastPopUpMenu().items;
    ASSERT_EQ(items.size(), static_cast<size_t>(kTriggerSlots));
    EXPECT_EQ(items[0].text, "Trigger 1");
    EXPECT_EQ(items[7].text, "Trigger 8");
    EXPECT_EQ(cue.Data1, 0);
    const Rect shown = platform::LastPopUpBounds();
    const int itemHeight = shown.Height() / kTriggerSlots;
    PressAndHold(at, Point{static_cast<short>(shown.top + itemHeight * 5 + itemHeight / 2), static_cast<short>(shown.left + 20)});
    EXPECT_EQ(GetEditType(8, &cue, &cell), 1);
    Pump();
    EXPECT_EQ(cue.Data1, 5) << "the sixth slot";
    EXPECT_EQ(cue.Command, 2);
}

// An MSC cue's device cell: a pop-up of the instances by device ID and name; the choice gives the
// cue that instance's device ID and command format.
TEST_F(MidiPanels, TheMSCDeviceCellChoosesTheInstanceByItsDeviceID) {
    GetMSCDevice(0)->deviceID = 3;
    GetMSCDevice(0)->commandFormat = 0x01;
    SetMSCDeviceName(0, "Desk");
    GetMSCDevice(1)->deviceID = 9;
    GetMSCDevice(1)->commandFormat = 0x30;
    SetMSCDeviceName(1, "Video");
    DialogPtr window = GetMidiPanelWindow(kStandardMidiPanelDialog, 0);
    ASSERT_NE(window, nullptr);
    platform::SetCurrentPort(&window->GetPort());
    Rect cell = platform::MakeRect(10, 40, 200, 58);
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMSCDevice;
    cue.DeviceID = 3;
    cue.Command = kMSCGo;
    const Point at = G(window, cell.left + 20, 49);
    PressAndHold(at, Point{static_cast<short>(at.v - 300), static_cast<short>(at.h - 200)});
    EXPECT_EQ(GetEditType(1, &cue, &cell), 0) << "let go beside the pop-up";
    Pump();
    const auto& items = platform::LastPopUpMenu().items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text.rfind("MSC ID:3 Desk", 0), 0u) << items[0].text;
    EXPECT_EQ(items[1].text.rfind("MSC ID:9 Video", 0), 0u) << items[1].text;
    const Rect shown = platform::LastPopUpBounds();
    const int itemHeight = shown.Height() / 2;
    PressAndHold(at, Point{static_cast<short>(shown.top + itemHeight + itemHeight / 2), static_cast<short>(shown.left + 20)});
    EXPECT_EQ(GetEditType(1, &cue, &cell), 4);
    Pump();
    EXPECT_EQ(cue.DeviceID, 9);
    EXPECT_EQ(cue.Data1, 0x30);
}

// An instance that opens while the devices window is open (at start-up the devices come after
// it) is a row there: its own window opens hidden, so it covers nothing, and the Window menu
// still lists it and shows it.
TEST_F(MidiPanels, AnInstanceOpenedWithTheDevicesWindowUpOpensHiddenAndTheWindowMenuShowsIt) {
    RegisterShell();
    CreatePaneMethods();
    SetDeviceControlWindowName("Orvane Control");
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    OpenMTCReaderPanels(3);
    DialogPtr own = GetMidiPanelWindow(kMTCReaderPanelDialog, 2);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->Visible());
    short position = 0, at = 0;
    for (const WINDOW_MENU_ENTRY& e : WindowMenuEntries()) {
        ++position;
        if (e.window != nullptr && e.window->dialog == own) at = position;
    }
    ASSERT_GT(at, 0) << "the Window menu lists it";
    DoWindowMenu(at);
    EXPECT_TRUE(own->Visible());
}
