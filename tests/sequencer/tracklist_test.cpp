// The track list: numbering, finding, deleting and the "Track_List" section's own lines.
#include "core/logs.h"
#include "seq_dialogs.h"
#include "seq_fixture.h"
#include "support/startup_log.h"

namespace seqtest {
namespace {

// Each test works on the one global track list. CreateTrack fills it, LoadText reads it back from
// show text, and Names and the node helpers look at what is left. SetUp registers that list for
// loading and saving after the base fixture is ready.
class TrackListTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        RegisterLoadSaveDataList(GetTheTrackList());
    }
    // Walks the list from its first node, so the result also shows the order. A null Name becomes
    // "(none)", since a std::string must not be built from a null pointer.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n))
            names.push_back(NodeTrack(n)->Name != nullptr ? NodeTrack(n)->Name : "(none)");
        return names;
    }
    // Parses show text straight from memory, with no file. The buffer is working space that lasts
    // only for the call, and the 1 matches the single entry of registry. The result shows up in
    // the global track list.
    static bool LoadText(const std::string& text) {
        std::vector<char> buffer(kListLineBufferSize);
        LINKEDLIST* registry[1] = {nullptr};
        return DataFSFileLoadParse(0, text, buffer.data(), 1, registry);
    }
};

TEST_F(TrackListTest, NewListsAreNumberedAndSortedByNumber) {
    TRACK_DEF* first = CreateTrack(0, "first");
    CreateTrack(0, "second");
    TRACK_DEF* third = CreateTrack(0, "third");
    EXPECT_STREQ(first->Number, "0.0");
    EXPECT_STREQ(third->Number, "0.2");
    // Number is a heap string held by the track, so the old text is released before a new copy
    // takes its place.
    freeNULLCheck(&first->Number);
    first->Number = mystrdup("12");
    // Changing Number moves nothing by itself. After the sort 12 stands behind 0.1 and 0.2, so the
    // list created first comes last.
    ResortLinkedList(GetTheTrackList());
    EXPECT_EQ(Names(), (std::vector<std::string>{"second", "third", "first"}));
}

// The first argument picks what happens to the list that is found: 0 only finds it, 1 makes it
// current, 2 starts it, 3 stops it and 4 sends its cues.
TEST_F(TrackListTest, FindSequenceFindsTheFirstOfEqualNumbersAndActsByMode) {
    TRACK_DEF* a = CreateTrack(0, "a");
    TRACK_DEF* b = CreateTrack(0, "b");
    freeNULLCheck(&b->Number);
    // Both lists now carry "0.0", so each lookup below has two candidates and must return a, the
    // earlier one.
    b->Number = mystrdup(a->Number);
    AddCue(a, MakeCue(600, 1));
    AddCue(a, MakeCue(1200, 2));
    EXPECT_EQ(FindSequence(0, "0.0", nullptr), a);
    // Numbers are matched as text, not by value: "0.00" does not find "0.0". A null number finds
    // nothing either.
    EXPECT_EQ(FindSequence(0, "0.00", nullptr), nullptr);
    EXPECT_EQ(FindSequence(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(FindSequence(2, "0.0", nullptr), a);
    EXPECT_EQ(a->PlayingState, kTrackPlaying);
    EXPECT_EQ(FindSequence(3, "0.0", nullptr), a);
    EXPECT_EQ(a->PlayingState, kTrackStopped);
    FindSequence(4, "0.0", nullptr);
    // The recorder holds exactly these two values, which also shows that starting and stopping the
    // list above sent no cue.
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1, 2})) << "every cue sent, whatever its time";
    FindSequence(1, "0.0", nullptr);
    EXPECT_EQ(GetCurrentCueListTrack(), a);
}

// The argument picks what is deleted: 2 the current list, 0 the selected ones, 1 all of them. A
// return of 1 means the deletion was done, 0 that it was not.
TEST_F(TrackListTest, DeletingListsKeepsOneListAndTheFirstCurrent) {
    CreateTrack(0, "a");
    TRACK_DEF* b = CreateTrack(0, "b");
    CreateTrack(0, "c");
    SetCurrentCueListTrack(b, nullptr);
    RegisterSequencer();
    // Without the window toolkit nobody can answer: nothing is deleted.
    EXPECT_EQ(DeleteSequence(2), 0);
    EXPECT_EQ(DeleteSequence(1), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));

    ProgramDialogs dialogs;
    // The answer has to be set before the call, because DeleteSequence asks its question while it
    // runs.
    ProgramDialogs::Answer(194, 1);  // Cancel
    EXPECT_EQ(DeleteSequence(2), 0);
    EXPECT_TRUE(ProgramDialogs::NoWindowLeft());
    ProgramDialogs::Answer(194, 2);  // Delete
    EXPECT_EQ(DeleteSequence(2), 1);
    EXPECT_FALSE(orvtest::StartupLogLinesWith("Delete Current Cue List ?").empty()) << "the alert shows the question";
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
    // The deleted list b was the current one, so the current list falls back to the first that
    // remains, a.
    EXPECT_EQ(GetCurrentCueListTrack(), NodeTrack(GetFirstNode(GetTheTrackList())));
    NodeTrack(GetLastNode(GetTheTrackList()))->Flags |= kTrackSelected;
    EXPECT_EQ(DeleteSequence(0), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    // A show file name is set first, so that the empty name checked at the end proves it was
    // cleared.
    SetQuorlaShowFile(FileSpecFromPath("/tmp/some.show"));
    ProgramDialogs::Answer(194, 2);
    EXPECT_EQ(DeleteSequence(1), 1);
    // The track list does not stay empty: deleting every list leaves one new list with this name.
    EXPECT_EQ(Names(), (std::vector<std::string>{"The First CueList"}));
    EXPECT_EQ(GetCurrentpShowFileName(), "") << "deleting every list forgets the show file";
}

// Envelope values take two bytes each and are written 30 to a line, so 61 values give lines of 30,
// 30 and 1. Each line also carries one byte of the value after its last.
TEST_F(TrackListTest, SectionLinesOfListsAndTheirEnvelopes) {
    TRACK_DEF* list = CreateTrack(0, nullptr);
    freeNULLCheck(&list->Name);
    list->EnvelopeCount = 61;
    // Room for 62 values, one more than EnvelopeCount, because the last line reads a byte beyond
    // value 61.
    list->Envelope = static_cast<uint8_t*>(std::calloc(62, 2));
    // Every byte gets its own value, 0 to 123, so a shifted or swapped byte shows up at its index.
    for (int i = 0; i < 124; ++i)
        list->Envelope[i] = static_cast<uint8_t>(i);
    const std::string text = ShowText();
    std::vector<std::string> extras;
    // An envelope line starts with "?" right after a carriage return. The text is cut from behind
    // the "?" up to the next carriage return.
    for (std::size_t at = text.find("\r?"); at != std::string::npos; at = text.find("\r?", at + 1))
        extras.push_back(text.substr(at + 2, text.find('\r', at + 2) - at - 2));
    ASSERT_EQ(extras.size(), 3u);
    // 30 values of two bytes plus one byte make 61 bytes, at two characters each 122. The last
    // line has 2 + 1 bytes, so 6 characters.
    EXPECT_EQ(extras[0].size(), 122u);  // 30 values and the first byte of the next
    EXPECT_EQ(extras[2].size(), 6u);    // 1 value and the first byte of the spare one
    // The missing name is written as "*", and the envelope count closes the header line.
    EXPECT_NE(text.find("[0.0,*,ABS,0,0,0,0,0,0:0:0:0,0:0:0:0,0:0:0:0,61\r"), std::string::npos);

    ASSERT_TRUE(LoadText(text));
    const TRACK_DEF* back = NodeTrack(GetFirstNode(GetTheTrackList()));
    EXPECT_STREQ(back->Name, "") << "an absent name reads back empty, not as the text \"*\"";
    ASSERT_EQ(back->EnvelopeCount, 61);
    // Only the 61 counted values, 122 bytes, are compared; the spare value is not part of the
    // promise.
    for (int i = 0; i < 122; ++i)
        ASSERT_EQ(back->Envelope[i], i) << i;
}

// A missing name is saved as "*", so a real "*" and an empty text must each be written in a way
// that can be told apart. Saving the loaded list again must give identical text.
TEST_F(TrackListTest, EmptyAndStarTextsOfAListRoundTrip) {
    struct Case {
        const char* number;
        const char* name;
    };
    const Case cases[] = {{"", ""}, {"", "Act 1"}, {"3", ""}, {"*", "*"}, {"4", "*Act"}, {"5", "\\~x"}};
    for (const Case& c : cases) {
        // Without clearing, the first node could be the list of the case before.
        ClearTrackListForTests();
        TRACK_DEF* list = CreateTrack(0, nullptr);
        freeNULLCheck(&list->Number);
        freeNULLCheck(&list->Name);
        list->Number = mystrdupNONULL(c.number);
        list->Name = mystrdupNONULL(c.name);
        const std::string first = ShowText();
        ASSERT_TRUE(LoadText(first)) << c.number << " / " << c.name;
        const TRACK_DEF* back = NodeTrack(GetFirstNode(GetTheTrackList()));
        EXPECT_STREQ(back->Number, c.number);
        EXPECT_STREQ(back->Name, c.name);
        EXPECT_EQ(ShowText(), first) << "a second save writes the same text";
    }
}

TEST_F(TrackListTest, LoadedListsStartStoppedUnlessTheyPlayOnLoad) {
    ASSERT_TRUE(LoadText("=Track_List\r[7.1,Act 1,REL,12,0,1,0,3,0:0:0:0,0:0:0:0,0:0:0:0,0\r"
                         "@0,40,1,2,0,0:0:2:0,0:0:0:0\r@0,40,1,1,0,0:0:1:0,0:0:0:0\r]\r\r"
                         "[8,Autostart,ABS,128,0,0\r@0,40,1,3,0,0:0:0:3,0:0:0:0\r]\r\r"));
    const TRACK_DEF* act = NodeTrack(GetFirstNode(GetTheTrackList()));
    EXPECT_TRUE(GetIsTrackRelative(act));
    EXPECT_EQ(act->PlayingState, kTrackStopped);
    // The cue with 2 comes first in the file although its time, 0:0:2:0, is later than that of the
    // cue behind it. Sorting by time would put 1 first.
    EXPECT_EQ(NodeCue(GetFirstNode(act->Cues))->Data1, 2) << "a relative list keeps file order";
    const TRACK_DEF* autostart = NodeTrack(GetLastNode(GetTheTrackList()));
    EXPECT_EQ(autostart->PlayingState, kTrackPlaying);
    Tick();
    // Only the list that started itself sends its cue; the stopped one stays silent through the
    // same tick.
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{3}));

    // A section heading with no list behind it counts as a failed load. The two lists loaded
    // before are gone and a single default list stands in their place.
    ASSERT_FALSE(LoadText("=Track_List\r"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"The First CueList"}));
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

// Given a cue, FindSequence in mode 1 only notes the request; CueWindowThread later makes the
// switch. With a null cue the switch happens at once.
TEST_F(TrackListTest, ASwitchAskedOnTheTickIsCarriedOutByTheMainThread) {
    TRACK_DEF* a = CreateTrack(0, "a");
    TRACK_DEF* b = CreateTrack(0, "b");
    AddCue(b, MakeCue(600, 1));
    AddCue(b, MakeCue(1200, 2));
    SetCurrentCueListTrack(a, nullptr);
    StartSequence(a);
    THE_SEQ_CUE switchCue{};
    switchCue.DeviceType = 0;
    switchCue.Command = 11;
    switchCue.Data1 = 1;         // rewind the new list
    switchCue.Data2 = 1 << 8;    // and continue it
    // The new list is placed on its last cue, so without the rewind cue 2 would fire and the
    // recorder would not hold 1.
    b->NextCue = GetLastNode(b->Cues);
    EXPECT_EQ(FindSequence(1, "0.1", &switchCue), b);
    EXPECT_EQ(GetCurrentCueListTrack(), a) << "only recorded";
    CueWindowThread(0);
    EXPECT_EQ(GetCurrentCueListTrack(), b);
    EXPECT_EQ(a->PlayingState, kTrackStopped) << "the list that asked stops first";
    EXPECT_EQ(b->PlayingState, kTrackPlaying);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1})) << "rewound, then continued: its first cue fired";
    EXPECT_FALSE(CheckIfTrackSwitched()) << "nothing pending any more";
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

TEST_F(TrackListTest, NextCueTextShowsTheChosenParts) {
    TRACK_DEF* list = CreateTrack(0, "a");
    THE_SEQ_CUE cue = MakeCue(120, 1);
    cue.CueNumber = const_cast<char*>("4.5");
    cue.Comment = const_cast<char*>("Blackout");
    AddCue(list, cue);
    char text[600];
    list->ShownNextCue = nullptr;
    // All five low bits are set, so the empty text can only come from the missing cue.
    list->NextCueShow = 0x1F;
    EXPECT_STREQ(GetTrackShowNext_s(list, text, sizeof text), "") << "no shown next cue";
    list->ShownNextCue = GetFirstNode(list->Cues);
    list->NextCueShow = 1 | 4 | 0x10;
    // Three bits are set and three parts appear, each followed by a space, the last one too.
    EXPECT_STREQ(GetTrackShowNext_s(list, text, sizeof text), "4.5 Recorder Blackout ");
    list->NextCueShow = 0;
    EXPECT_STREQ(GetTrackShowNext_s(list, text, sizeof text), "");
}

}  // namespace
}  // namespace seqtest
