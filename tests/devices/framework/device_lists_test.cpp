/*
 * Checks the two device lists that registration feeds, one of kinds and one of instances, and what
 * is built from them. Callbacks with fixed answers stand in for a device, and the fixture's
 * Register puts them into a record and passes it on. The tests then read the lists back as text,
 * build a command menu from a kind's entry, and apply choices to one cue or to the selected cues
 * of a track. The last test counts how often a panel's start routine runs when the lists are
 * rebuilt.
 */
#include "devices/framework/device_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_fixture.h"
#include "sequencer/register.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"

using namespace orv;

namespace {

// The callback type returns a plain char*, so the literals are cast; writing through the result
// would be undefined behaviour.
char* NameA(THE_SEQ_CUE*, char*) { return const_cast<char*>("Alpha"); }
char* NameZ(THE_SEQ_CUE*, char*) { return const_cast<char*>("Zulu"); }
char* NameM(THE_SEQ_CUE*, char*) { return const_cast<char*>("Mike"); }
char* NameEmpty(THE_SEQ_CUE*, char*) { return const_cast<char*>(""); }
// The same callback names the commands for the kind entry and so for the menu: with commands 1 to
// 4 the names are "Play;Now", empty, "Stop-All/(x)" and "Locate".
char* Commands(THE_SEQ_CUE* cue, char*) {
    switch (cue->Command) {
    case 1: return const_cast<char*>("Play;Now");
    case 2: return const_cast<char*>("");  // no menu item
    case 3: return const_cast<char*>("Stop-All/(x)");
    default: return const_cast<char*>("Locate");
    }
}

int gFreed = 0;
// Only message 2 counts and clears the pointer. It releases no memory, because the test's block is
// a local int.
void* Special(short message, THE_SEQ_CUE* cue, char*) {
    if (message == 2) {
        ++gFreed;
        cue->SpecialCueData = nullptr;
    }
    return nullptr;
}

class DeviceLists : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        gFreed = 0;
        InitDeviceList();
    }
    // With withUnit true the device gets an instance entry for its unit along with its kind entry.
    static void Register(short device, char* (*name)(THE_SEQ_CUE*, char*), short unit, bool withUnit,
                         short commands = 0) {
        CONTROL_DEVICE r{};
        r.DeviceString = name;
        r.CommandString = &Commands;
        r.SpecialData = &Special;
        r.commandCount = commands;
        r.unit = unit;
        RegisterDevice(device, &r, withUnit ? 1 : 0);
    }
    static std::vector<std::string> Lines(LINKEDLIST* list) {
        std::vector<std::string> out;
        char text[kListLineBufferSize];
        for (LISTNODE* n = GetFirstNode(list); n; n = GetNextNode(n)) {
            // EXPECT is used because ASSERT returns without a value and so cannot compile in a
            // function that returns a vector.
            EXPECT_EQ(SendListMessage(list, kListMsgElementText, text, n->element()), 1);
            out.emplace_back(text);
        }
        return out;
    }
};

TEST_F(DeviceLists, InstancesSortByNameWithDevice88KeptBehindLaterEntries) {
    Register(88, &NameA, 0, true);
    Register(12, &NameZ, 0, true);
    Register(13, &NameM, 2, true);
    AddDeviceControlPanel(13, 5);  // a second instance of one kind: same name, another unit
    Register(14, &NameEmpty, 0, true);  // no name: no entries
    // Each line is name, device, unit. Alpha would sort first and was registered first, yet device
    // 88 stays last.
    EXPECT_EQ(Lines(GetpTheBrixControlPanelLinkedList()),
              (std::vector<std::string>{"Mike,13,2", "Mike,13,5", "Zulu,12,0", "Alpha,88,0"}));
    // Kinds 88, 12 and 13 remain: the second unit of 13 adds no kind, and the unnamed 14 has none.
    EXPECT_EQ(GetLinkedListElementCount(GetpTheBrixDeviceLinkedList()), 3);

    // The show file's first section: its name, and reading lines back changes nothing.
    char name[kListSectionNameSize] = {};
    SendListMessage(GetpTheBrixControlPanelLinkedList(), kListMsgSectionName, name, nullptr);
    EXPECT_STREQ(name, "Brix_devices");
    char line[] = "Extra,20,0";
    EXPECT_EQ(SendListMessage(GetpTheBrixControlPanelLinkedList(), kListMsgParseElement, line,
                              GetpTheBrixControlPanelLinkedList()),
              0);
    EXPECT_EQ(GetLinkedListElementCount(GetpTheBrixControlPanelLinkedList()), 4);

    // The input fan-out sees the same order.
    auto snap = GetDeviceTableSnapshot();
    // ASSERT stops the test here if the size is wrong, so the indexing below stays in range.
    ASSERT_EQ(snap->instances.size(), 4u);
    EXPECT_EQ(snap->instances[1].unit, 5);
    EXPECT_EQ(snap->instances[3].device, 88);
}

TEST_F(DeviceLists, KindEntriesCarryTheirCommandsAndFeedTheCommandMenu) {
    Register(30, &NameM, 0, false, 5);  // commands 1..4
    THE_SEQ_CUE cue{};
    cue.DeviceType = 30;
    cue.Command = 3;
    cue.Data1 = 0;
    COMMAND_MENU menu = BuildCommandMenu(&cue, 12);
    // Sorted by name; the empty command 2 has no item; menu characters become blanks.
    EXPECT_EQ(menu.items, (std::vector<std::string>{"Locate", "Play Now", "Stop All  x)"}));
    // The current item is a position counted from 1: command 3 is the third item after sorting.
    EXPECT_EQ(menu.current, 3);
    cue.Command = 9;
    // Command 9 is outside the registered 1 to 4, so no item matches and the position is 0.
    EXPECT_EQ(BuildCommandMenu(&cue, 12).current, 0);
    cue.DeviceType = 31;  // no kind entry: an empty menu
    EXPECT_TRUE(BuildCommandMenu(&cue, 12).items.empty());

    // Choosing "Play Now" (command 1) for this cue alone.
    cue.DeviceType = 30;
    cue.Data1 = 7;
    cue.Data2 = 8;
    int block = 0;
    cue.SpecialCueData = &block;
    menu = BuildCommandMenu(&cue, 12);
    // Choices count from 1 in sorted order, so 2 is "Play Now", which is command 1, not command 2.
    EXPECT_EQ(ApplyCommandMenuChoice(&cue, menu, 2, false, 4), 4);  // command only
    EXPECT_EQ(cue.Command, 1);
    EXPECT_EQ(cue.Data1, 7);
    EXPECT_EQ(cue.SpecialCueData, &block);
    // Choice 1 is "Locate", command 4. The 0x40 bit brings the call to Special, and the result
    // holds only the remaining 4.
    EXPECT_EQ(ApplyCommandMenuChoice(&cue, menu, 1, false, 0x44), 4);  // and drop the data block
    EXPECT_EQ(cue.Command, 4);
    EXPECT_EQ(cue.SpecialCueData, nullptr);
    EXPECT_EQ(gFreed, 1);
    // The menu has three items, so 0 and 4 lie just outside it on either side.
    EXPECT_EQ(ApplyCommandMenuChoice(&cue, menu, 0, false, 0), 0);
    EXPECT_EQ(ApplyCommandMenuChoice(&cue, menu, 4, false, 0), 0);

    // For the selection: the sequencer (its own registration) changes the command and both
    // data of the current list's selected cues of this device, and no other cue.
    RegisterSequencer();
    ClearTrackListForTests();
    TRACK_DEF* list = CreateTrack(0, "Selection");
    ASSERT_NE(list, nullptr);
    SetCurrentCueListTrack(list, nullptr);
    struct Row {
        short device;
        bool selected;
    };
    // Rows 0 and 3 should change; row 1 fails on selection alone and row 2 on device alone.
    const Row rows[] = {{30, true}, {30, false}, {31, true}, {30, true}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        THE_SEQ_CUE c{};
        c.DeviceType = rows[i].device;
        c.Command = 9;
        c.Data1 = -5;
        c.Data2 = -6;
        // Rising start times, 120 ticks apart, keep the list in the order of rows, which the check
        // below relies on when it pairs them by index.
        c.CueStart = TicksToTime(static_cast<long>(i) * 120);
        if (rows[i].selected) c.Flags |= kCueSelected;
        std::lock_guard lock(SequencerMutex());
        ASSERT_EQ(AddNode(0, 1, list->Cues, &c), 1);
    }
    // The commands run parallel to the items but count from 0, so index 1 belongs to choice 2.
    const DEVICE_COMMAND* playNow = menu.commands[1];
    EXPECT_EQ(ApplyCommandMenuChoice(&cue, menu, 2, true, 0), 1) << "two cues changed";
    size_t i = 0;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n), ++i) {
        SCOPED_TRACE(i);
        const THE_SEQ_CUE* c = NodeCue(n);
        const bool changed = rows[i].device == 30 && rows[i].selected;
        EXPECT_EQ(c->Command, changed ? 1 : 9);
        EXPECT_EQ(c->Data1, changed ? playNow->param1 : -5);
        EXPECT_EQ(c->Data2, changed ? playNow->param2 : -6);
    }
    ClearTrackListForTests();
    // Nothing chosen (no pop-up installed): nothing changes.
    EXPECT_EQ(EditCommandFromCommandList(&cue, nullptr, 0, 0), 0);
}

TEST_F(DeviceLists, RebuildRunsOnlyWhenTheDialogAsksForIt) {
    // Static, so the lambda can reach it without a capture; the reset below matters when the test
    // is repeated in one process.
    static int inits = 0;
    inits = 0;
    RegisterControlPanel(273, 20, "Midi Trigger", [] {
        ++inits;
        CONTROL_DEVICE r{};
        r.DeviceString = &NameM;
        RegisterDevice(26, &r, 1);
    });
    LoadControlPanelEnablePrefs();
    OpenControlPanelWindows();
    ASSERT_EQ(GetLinkedListElementCount(GetpTheBrixControlPanelLinkedList()), 1);
    // Answer 1 leaves the count at the one run made by opening the windows; answer 2 runs the
    // routine again.
    ReinitialiseControlPanelsWithAnswer(1);
    EXPECT_EQ(inits, 1);
    ReinitialiseControlPanelsWithAnswer(2);
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(GetLinkedListElementCount(GetpTheBrixControlPanelLinkedList()), 1);  // rebuilt, not doubled
    EXPECT_EQ(IsDeviceRegistered(26), 1);
}

}  // namespace
