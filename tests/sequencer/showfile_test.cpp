// The show file: save and load round trips, the hand-written fixture, bad files, safe saving,
// the quit question and media that moves with its show.
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "app/wiring.h"
#include "platform/toolbox/toolbox.h"
#include "seq_dialogs.h"
#include "seq_fixture.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/settings.h"
#include "sequencer/fileref.h"
#include "sequencer/key_patches.h"
#include "shell/filedialogs.h"
#include "shell/message_window.h"
#include "shell/startup.h"
#include "support/settings_folder.h"
#include "support/startup_log.h"
#include "support/test_support.h"

namespace seqtest {
namespace {

namespace fs = std::filesystem;

// A device whose cues carry a file (as the movie and audio players do).
constexpr short kFileDevice = 42;
short FileOut(THE_SEQ_CUE*) { return 1; }
// Hands the cue's file to FileNameToSpecialCueData. Message 4 asks for the text that goes into the
// cue's line; its result is duplicated because the caller frees what it gets, and a null result
// stays null.
void* FileData(short message, THE_SEQ_CUE* cue, char* text) {
    if (message == 4) {
        const char* shared = static_cast<const char*>(FileNameToSpecialCueData(4, cue, text));
        return shared != nullptr ? mystrdup(shared) : nullptr;  // the caller frees it
    }
    return FileNameToSpecialCueData(message, cue, text);
}

// A device whose cues carry attached data. While a cue's line is written, it notes whether
// another thread (the real-time tick, which needs the sequencer lock to send cues) could take the
// sequencer lock at that moment.
constexpr short kProbeDevice = 43;
// Its address serves as the non-null attached data of the probe cues; the value itself is not
// read.
int gProbeData = 0;
std::atomic<int> gLinesWithLockFree{0};
std::atomic<int> gLinesWithLockHeld{0};
short ProbeOut(THE_SEQ_CUE*) { return 1; }
void* ProbeData(short message, THE_SEQ_CUE*, char*) {
    if (message != 4)
        return nullptr;
    // The lock has to be tried from a second thread, because an attempt by a thread that already
    // holds it would not tell what another thread would find. The async policy makes sure of a
    // real thread, and get() waits for its answer while the line is still being written. A lock
    // that was won is given back at once.
    const bool free = std::async(std::launch::async, [] {
                          if (!SequencerMutex().try_lock())
                              return false;
                          SequencerMutex().unlock();
                          return true;
                      }).get();
    (free ? gLinesWithLockFree : gLinesWithLockHeld).fetch_add(1);
    return mystrdup("probe");
}

// A second registered list with one text per element, to show sections side by side. When
// gNoteWindow is set, its lines note what the program's message window shows while they are
// written and read.
LINKEDLIST gNotes{0, 16, nullptr, nullptr, nullptr};
bool gNoteWindow = false;
std::vector<std::string> gWindowSeen;
// Adds one entry per call while noting is on, "<closed>" when there is no message window. The text
// sits in item 2 of template 255 and in item 1 of the other template, so the template decides
// which item is read.
void NoteWindow() {
    if (!gNoteWindow) return;
    DialogPtr d = MessageWindowDialog();
    gWindowSeen.push_back(d == nullptr ? "<closed>" : platform::GetItemText(d, d->templateId == 255 ? 2 : 1));
}
// The callback through which the show file code reaches this list. Message 1 writes an element as
// a line, 3 turns a line read from a file into an element, 4 names the section (saved as
// "=Show_Notes") and 14 empties the list.
int16_t NotesMessages(int16_t message, char* text, void* element) {
    if (message == 1 || message == 3) NoteWindow();
    switch (message) {
        case 1:
            std::snprintf(text, kListLineBufferSize, "%s", static_cast<char*>(element));
            return 1;
        case 3: {
            // Notes are 16 bytes, so snprintf cuts a longer line to 15 characters and a closing
            // zero. Zeroing the array first leaves no undefined bytes after a short text.
            char note[16] = {};
            std::snprintf(note, sizeof note, "%s", text);
            note[std::strcspn(note, "\n")] = '\0';
            AddNode(1, 0, &gNotes, note);
            return 0;
        }
        case 4:
            std::strcpy(text, "Show_Notes");
            return 0;
        case 14:
            // For message 14 `text` carries a number in place of a string, so it is compared and
            // not read through. The value 1 leaves the notes as they are.
            if (reinterpret_cast<intptr_t>(text) != 1)
                DeleteAllListElements(&gNotes);
            return 0;
        default:
            return 0;
    }
}

// The file dialogs' answers in the user's place: the chosen file ("" answers Cancel).
std::string gChosenFile;
int gChooserAsked = 0;
bool ChooseFile(FileDialogKind, std::string* path) {
    // Counted before the answer is chosen, so a cancelled question counts too. On Cancel `*path`
    // is left untouched.
    ++gChooserAsked;
    if (gChosenFile.empty())
        return false;
    *path = gChosenFile;
    return true;
}

// Each test starts with two registered sections, the cue lists and the notes, and with dialogs
// that can be answered by script. The helpers save and load through the program's own functions
// and read the result back from the live lists.
class ShowFileTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        // Comes after the base SetUp, which empties the device table before it fills it;
        // registered earlier, this device would be lost.
        CONTROL_DEVICE files{};
        files.ControlOut = FileOut;
        files.SpecialData = FileData;
        files.commandCount = 2;
        RegisterDevice(kFileDevice, &files, 0);
        gNotes.messages = NotesMessages;
        DeleteAllListElements(&gNotes);
        // The order of registration is the order of the sections in a saved file, so the cue lists
        // come first and the notes second.
        RegisterLoadSaveDataList(GetTheTrackList());
        RegisterLoadSaveDataList(&gNotes);
        gChosenFile.clear();
        gChooserAsked = 0;
        // The program's dialogs, as the sequencer's registration puts them in its dialog table:
        // the shell's alerts and save question on the headless window toolkit, answered by
        // scripted clicks, and the shell's file dialogs, answered by their script in the user's
        // place.
        dialogs_ = std::make_unique<ProgramDialogs>();
        SetFileDialogScript(&ChooseFile);
    }
    // Answers the save question ("Save", "Don't Save" or "Cancel": 1, 2 or 3) if `quit` asks it;
    // answers `quit`'s result, and in *asked whether the question was asked (its answer taken).
    static int AnswerQuitQuestion(int answer, int (*quit)(), bool* asked) {
        // The click is scripted before the quit is asked for, since the question holds up `quit`
        // until it is answered. A click that is still waiting when `quit` returns means that no
        // question was shown, and that is what `asked` reports.
        ProgramDialogs::Answer(144, static_cast<short>(answer));
        const int result = quit();
        *asked = platform::ScriptDone();
        // An answer not taken is taken here, by no window.
        platform::RunEventLoop([](const platform::TbEvent&) {}, 0.5);
        return result;
    }
    void TearDown() override {
        SetFileDialogScript(nullptr);
        // The destructor resets the seams and shuts down the window toolkit, so it runs before the
        // base TearDown puts the sequencer's state back.
        dialogs_.reset();
        DeleteAllListElements(&gNotes);
        ClearKeyPatchesForTests();
        ClearDevices(kFileDevice);
        ClearDevices(kProbeDevice);
        SequencerTest::TearDown();
    }
    // Mode 0 replaces what is there and mode 1 merges into it. The registry with its single null
    // entry does not narrow the load to one list: the round trip reads both registered sections
    // through it.
    static bool Load(const std::string& path, int16_t mode = 0) {
        const FILE_SPEC spec = FileSpecFromPath(path);
        LINKEDLIST* registry[1] = {nullptr};
        return DoLoadFileFSSpec(mode, &spec, 1, registry);
    }
    static bool Save(const std::string& path) {
        const FILE_SPEC spec = FileSpecFromPath(path);
        return SaveShowFSSpec(&spec);
    }
    static std::vector<std::string> ListNames() {
        std::vector<std::string> names;
        for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n))
            names.push_back(NodeTrack(n)->Name != nullptr ? NodeTrack(n)->Name : "(none)");
        return names;
    }
    static int CueCount() {
        int count = 0;
        for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n))
            count += GetLinkedListElementCount(NodeTrack(n)->Cues);
        return count;
    }
    std::unique_ptr<ProgramDialogs> dialogs_;
    // Builds a show of two lists with texts that need care.
    void BuildShow() {
        // Quotes, commas, a semicolon and letters outside ASCII stand in names and texts because
        // commas also separate the fields of a line; a writer that did not escape them would shift
        // the fields behind.
        TRACK_DEF* act = CreateTrack(0, "Act 1, Scene \"A\"");
        TRACK_DEF* loops = CreateTrack(0, "Schleifen über Nacht");
        act->Flags |= kTrackStopAtEnd;
        act->NextCueShow = 0x13;
        act->TimelineTimes[1] = Secs(90);
        SetTrackRelativeMode(loops, true);
        THE_SEQ_CUE cue = MakeCue(120, 1);
        cue.Comment = const_cast<char*>("Lights, camera; \"action\" — 100%");
        cue.Macro_s = const_cast<char*>("Grüße, Ünïcødé");
        cue.CueNumber = const_cast<char*>("1.5");
        AddCue(act, cue);
        THE_SEQ_CUE internal = MakeCue(240, 2, 0);
        internal.Command = 16;
        internal.Macro_s = const_cast<char*>("2");
        AddCue(act, internal);
        // Slot 88 is registered by none of these tests, so this cue also shows that one for an
        // unknown device survives saving and loading.
        AddCue(act, MakeCue(25L * 3600 * 120, 3, 88));  // past a day
        AddCue(loops, MakeCue(0, 4));
        AddCue(loops, MakeCue(60, 5));
        {
            SeqLock lock(SequencerMutex());
            // 61 values of two bytes make the 122 bytes filled below; the buffer has room for 62
            // values, and the last two bytes stay zero. The bytes wrap at 256: number 121 is 847,
            // stored as 79. The lock is held because this changes a live list directly.
            loops->EnvelopeCount = 61;
            loops->Envelope = static_cast<uint8_t*>(std::calloc(62, 2));
            for (int i = 0; i < 122; ++i)
                loops->Envelope[i] = static_cast<uint8_t>(i * 7);
        }
        char note[16] = "remember";
        AddNode(1, 0, &gNotes, note);
    }
    // The show of BuildShow, a list of 400 cues with every saved field in use and five key patches:
    // every kind of line the writer makes (element, sub-list, owner-enumerated and extra records).
    void BuildFixtureShow() {
        BuildShow();
        TRACK_DEF* many = CreateTrack(0, "Many");
        std::vector<std::string> texts;
        // The whole vector is filled before a cue takes a pointer into it, since growing it could
        // move the strings. The texts hold a comma, quotes and a carriage return, the character
        // that ends a line in the file, so they come back intact only if they are escaped.
        for (int i = 0; i < 400; ++i)
            texts.push_back("Cue " + std::to_string(i) + ", \"q\"\r" + std::string(static_cast<std::size_t>(i % 40), 'x'));
        for (int i = 0; i < 400; ++i) {
            THE_SEQ_CUE cue = MakeCue(i * 7L, static_cast<short>(i));
            cue.Flags = static_cast<uint16_t>(i % 3 == 0 ? 4 : 0);
            cue.Command = static_cast<int16_t>(i % 5);
            cue.Data2 = static_cast<int16_t>(-i);
            cue.Data3 = static_cast<int16_t>(i * 3);
            cue.Data4 = static_cast<int16_t>(i % 11);
            cue.lData5 = i * 100000;
            cue.lData6 = -i;
            cue.lData7 = i ^ 0x5555;
            // The shift stops at 30, so the result fits a 32-bit signed int. Together with the
            // negative values and the bit pattern, the number fields get varied contents and a
            // swapped or dropped field changes the file.
            cue.lData8 = 1 << (i % 31);
            cue.ExtraData[i % 8] = static_cast<int16_t>(i);
            cue.DeviceID = static_cast<int16_t>(i % 4);
            cue.SpareData = static_cast<int16_t>(i % 2);
            cue.CueEnd = TicksToTime(i * 11L);
            if (i % 7 == 0)
                cue.Comment = texts[static_cast<std::size_t>(i)].data();
            if (i % 9 == 0)
                cue.CueNumber = texts[static_cast<std::size_t>(i / 2)].data();
            // A star also stands alone as a field in cue lines, so a text that begins with one has
            // to be written in a way that keeps the two apart.
            if (i % 13 == 0)
                cue.Macro3_s = const_cast<char*>("*star, and comma");
            AddCue(many, cue);
        }
        ClearKeyPatchesForTests();
        // Patch 2 has no name, to cover the null text. For the others the temporary string lives
        // until the end of the statement, so its pointer is good for the whole call.
        for (int p = 1; p <= 5; ++p)
            CreatePatch(static_cast<int16_t>(p), p == 2 ? nullptr : ("Patch " + std::to_string(p)).c_str(), &MakeDefaultKeys);
        THE_SEQ_CUE key = MakeCue(0, 77);
        key.Comment = const_cast<char*>("Fire, now");
        SetKeyToCue(12, &key);
        // Registered last, so the key patches follow the cue lists and the notes in the file, as
        // the fixture expects.
        RegisterLoadSaveDataList(GetTheKeyPatchList());
    }
};

// The fixture was written by the writer that held the sequencer lock line by line; the writer
// that copies each list out from under the lock writes the same bytes, and the fixture loads
// and saves back to itself.
TEST_F(ShowFileTest, TheWriterWritesTheFixtureShowByteForByte) {
    orvtest::TempDir dir;
    BuildFixtureShow();
    const std::string fixture = orvtest::ReadFile(orvtest::SourceDir() / "tests/fixtures/shows/written-v2.show");
    const std::string written = ShowText();
    // When the variable is set, the text just built is also written to the file it names, which is
    // how the fixture can be renewed. The comparison still uses the fixture read before, so a run
    // that changes the format fails even while it writes the new file.
    if (std::getenv("ORV_WRITE_SHOW_FIXTURE") != nullptr)
        orvtest::WriteFile(std::getenv("ORV_WRITE_SHOW_FIXTURE"), written);
    EXPECT_TRUE(written == fixture) << "the built show is written as the fixture";

    // The three registered lists are emptied first, so what is saved again can come from the
    // loaded file and not from the show built above.
    ClearTrackListForTests();
    DeleteAllListElements(&gNotes);
    ClearKeyPatchesForTests();
    // A copy is loaded, which keeps the program from working on the fixture in the source tree.
    const std::string copy = dir.str() + "/written-v2.show";
    orvtest::WriteFile(copy, fixture);
    ASSERT_TRUE(Load(copy));
    const std::string path = dir.str() + "/Saved again.show";
    ASSERT_TRUE(Save(path));
    EXPECT_TRUE(orvtest::ReadFile(path) == fixture) << "loaded and saved, the fixture comes back byte for byte";
}

// Formatting a cue line never holds the sequencer lock, so the tick is not held back by a save
// of a large show (the lock is taken for a short copy of each list).
TEST_F(ShowFileTest, CueLinesAreFormattedWithoutHoldingTheSequencerLock) {
    CONTROL_DEVICE probe{};
    probe.ControlOut = ProbeOut;
    probe.SpecialData = ProbeData;
    probe.commandCount = 2;
    RegisterDevice(kProbeDevice, &probe, 0);
    TRACK_DEF* list = NewList("Probe");
    for (short i = 0; i < 3; ++i) {
        THE_SEQ_CUE cue = MakeCue(i * 120L, i, kProbeDevice);
        cue.SpecialCueData = &gProbeData;
        // The cues are made in time order, so they can go in without the sorting argument that
        // AddCue passes. The lock ends with each turn of the loop and is free again before
        // ShowText runs.
        SeqLock lock(SequencerMutex());
        ASSERT_EQ(AddNode(0, 0, list->Cues, &cue), 1);
    }
    gLinesWithLockFree = 0;
    gLinesWithLockHeld = 0;
    const std::string text = ShowText();
    EXPECT_EQ(gLinesWithLockHeld.load(), 0);
    // Without this count the check for zero held locks would also pass if the probe had not been
    // asked at all. Three cues give three lines and so three probes.
    EXPECT_EQ(gLinesWithLockFree.load(), 3);
    EXPECT_NE(text.find(",0,*,probe,0,"), std::string::npos) << text;
}

// The tick plays and steps the lists while another thread writes the show: every write holds
// every cue of every list, each list's line as it was at one moment.
TEST_F(ShowFileTest, AShowWrittenWhileTheTickPlaysItsListsHoldsEveryCue) {
    constexpr int kCues = 3000;
    TRACK_DEF* lists[2] = {NewList("Played"), NewList("Also played")};
    for (TRACK_DEF* list : lists) {
        for (int i = 0; i < kCues; ++i) {
            THE_SEQ_CUE cue = MakeCue(i, static_cast<short>(i));
            SeqLock lock(SequencerMutex());
            ASSERT_EQ(AddNode(0, 0, list->Cues, &cue), 1);
        }
        StartSequence(list);
    }
    std::atomic<bool> writing{true};
    std::thread tick([&] {
        while (writing.load())
            Tick();
    });
    for (int round = 0; round < 5; ++round) {
        const std::string text = ShowText();
        size_t cues = 0;
        // A cue line starts with "@" right after the carriage return that ends the line before it,
        // so counting that pair counts cues. Two lists of 3000 give 6000 in each round, wherever
        // the tick has got to.
        for (size_t at = text.find("\r@"); at != std::string::npos; at = text.find("\r@", at + 1))
            ++cues;
        // Deliberately not a fatal check: returning from here would destroy the tick thread while
        // it can still be joined, and that ends the process.
        EXPECT_EQ(cues, 2u * kCues) << "round " << round;
    }
    // Cleared before the join, because the tick loop ends on this flag and the join would
    // otherwise wait forever.
    writing = false;
    tick.join();
}

TEST_F(ShowFileTest, AShowSavesAndLoadsBackEqual) {
    orvtest::TempDir dir;
    BuildShow();
    const std::string path = dir.str() + "/Round trip.show";
    ASSERT_TRUE(Save(path));
    const std::string saved = orvtest::ReadFile(path);
    EXPECT_EQ(saved.find('\n'), std::string::npos) << "CR line ends only";
    EXPECT_EQ(saved.rfind("=Track_List\r[", 0), 0u) << "the first registered section comes first";
    EXPECT_NE(saved.find("]\r\r=Show_Notes\r[remember\r]\r\r"), std::string::npos);
    // The first cue of BuildShow as its line begins: flags 0, device 40, command 1, Data1 1, then
    // a start of 120 ticks as 0:0:1:0 and an end of zero. The last part of a time counts ticks of
    // 1/120 s.
    EXPECT_NE(saved.find("@0,40,1,1,0,0:0:1:0,0:0:0:0,"), std::string::npos);

    // Both lists are emptied, so the equal text below cannot come from elements left over from
    // before the save.
    ClearTrackListForTests();
    DeleteAllListElements(&gNotes);
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(ShowText(), saved) << "the loaded show writes the same file";
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Act 1, Scene \"A\"", "Schleifen über Nacht"}));
    const TRACK_DEF* act = NodeTrack(GetFirstNode(GetTheTrackList()));
    const THE_SEQ_CUE* first = NodeCue(GetFirstNode(act->Cues));
    EXPECT_STREQ(first->Comment, "Lights, camera; \"action\" — 100%");
    EXPECT_STREQ(first->Macro_s, "Grüße, Ünïcødé");
    const TRACK_DEF* loops = NodeTrack(GetNextNode(GetFirstNode(GetTheTrackList())));
    EXPECT_TRUE(GetIsTrackRelative(loops));
    ASSERT_EQ(loops->EnvelopeCount, 61);
    EXPECT_EQ(loops->Envelope[121], static_cast<uint8_t>(121 * 7));
    EXPECT_FALSE(ShowHasUnsavedChanges());
    EXPECT_EQ(GetCurrentpShowFileName(), "Round trip.show");
}

TEST_F(ShowFileTest, TheHandWrittenFixtureLoads) {
    orvtest::TempDir dir;
    const fs::path fixture = orvtest::SourceDir() / "tests/fixtures/shows/show-v1.show";
    const std::string copy = dir.str() + "/show-v1.show";
    fs::copy_file(fixture, copy);
    ASSERT_TRUE(Load(copy));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Act One", "Loops"}));
    const TRACK_DEF* act = NodeTrack(GetFirstNode(GetTheTrackList()));
    ASSERT_EQ(GetLinkedListElementCount(act->Cues), 4);
    EXPECT_EQ(act->PlayingState, kTrackStopped) << "the playing state of the file is not kept";
    EXPECT_EQ(act->Flags, kTrackStopAtEnd);
    const THE_SEQ_CUE* wait = NodeCue(GetNextNode(GetFirstNode(act->Cues)));
    EXPECT_TRUE(IsWaitPoint(wait));
    EXPECT_STREQ(NodeCue(GetLastNode(act->Cues))->Comment, "Café scene");
    const TRACK_DEF* loops = NodeTrack(GetLastNode(GetTheTrackList()));
    EXPECT_TRUE(GetIsTrackRelative(loops));
    ASSERT_EQ(loops->EnvelopeCount, 3);
    EXPECT_EQ(std::vector<uint8_t>(loops->Envelope, loops->Envelope + 7), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}));
    // The key-patch section has no list here: skipped and reported.
    bool reported = false;
    for (const std::string& line : LastShowLoadReport())
        reported = reported || line.find("Key_Patches") != std::string::npos;
    EXPECT_TRUE(reported);
    // The first list is current and plays from its first cue.
    EXPECT_EQ(GetCurrentCueListTrack(), act);
    StartSequence(const_cast<TRACK_DEF*>(act));
    // Forty play-bar ticks are one second of list time; by then the first cue alone has fired.
    Tick(40);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1}));
}

TEST_F(ShowFileTest, TheHandWrittenFixtureWithEscapedTextsLoads) {
    orvtest::TempDir dir;
    const std::string copy = dir.str() + "/show-v2-escaped.show";
    fs::copy_file(orvtest::SourceDir() / "tests/fixtures/shows/show-v2-escaped.show", copy);
    ASSERT_TRUE(Load(copy));
    const TRACK_DEF* list = NodeTrack(GetFirstNode(GetTheTrackList()));
    EXPECT_STREQ(list->Number, "10,1");
    EXPECT_STREQ(list->Name, "Act, \"One\", Überblick");
    const THE_SEQ_CUE* cue = NodeCue(GetFirstNode(list->Cues));
    EXPECT_STREQ(cue->Comment, "Fade, then cut");
    EXPECT_STREQ(cue->Macro_s, "*starred");
    EXPECT_STREQ(cue->CueNumber, "1,5");
    EXPECT_STREQ(cue->Macro2_s, "back\\slash\nnext line");
    EXPECT_STREQ(cue->Macro3_s, "plain");
    // Position 0 makes this a test of the beginning. ShowText goes on with the notes section,
    // which the file does not have, so the two cannot be compared as a whole.
    EXPECT_EQ(ShowText().rfind(orvtest::ReadFile(copy), 0), 0u) << "its section is written back byte for byte";
}

TEST_F(ShowFileTest, BadFilesLoadWhatTheyCanReportWhatTheySkipAndStayUnchanged) {
    // A complete, valid cue line for the recording device, due at 1 s with Data1 7. The cases
    // place it around the damage to show that sound lines beside a bad one still load.
    const std::string cue = "@0,40,1,7,0,0:0:1:0,0:0:0:0,*,*,0,*,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    struct Case {
        const char* what;
        std::string text;
        bool loaded;
        std::vector<std::string> lists;  // names after loading
        int cues;
        const char* reported;  // a text the report must hold, with "line N"
    };
    const std::vector<Case> cases = {
        {"empty", "", false, {"Kept"}, 0, nullptr},
        {"cut short inside a cue line", "=Track_List\r[1,A,ABS\r" + cue + "\r@0,40,1,", true, {"A"}, 1,
         "line 4: last line has no line end"},
        {"CR LF line ends", "=Track_List\r\n[1,A,ABS\r\n" + cue + "\r\n]\r\n", true, {"A"}, 1, nullptr},
        {"LF line ends", "=Track_List\n[1,A,ABS\n" + cue + "\n]\n", true, {"A"}, 1, nullptr},
        {"unknown section", "=Lighting_Desk\r[x\r=Track_List\r[1,A,ABS\r]\r", true, {"A"}, 0,
         "line 1: section \"Lighting_Desk\""},
        {"list line with missing fields", "=Track_List\r[3\r" + cue + "\r]\r", true, {"(none)"}, 1, nullptr},
        {"cue line without numbers", "=Track_List\r[1,A,ABS\r@hello\r]\r", true, {"A"}, 1,
         "line 3: cue line does not begin"},
        {"device out of range", "=Track_List\r[1,A,ABS\r@0,900,1,7,0,0:0:1:0,0:0:0:0\r]\r", true, {"A"}, 1,
         "line 3: cue for device 900"},
        {"time past 24 hours", "=Track_List\r[1,A,ABS\r@0,40,1,7,0,30:0:0:0,0:0:0:0\r]\r", true, {"A"}, 1, nullptr},
        {"huge envelope count", "=Track_List\r[1,A,ABS,0,0,0,0,0,0:0:0:0,0:0:0:0,0:0:0:0,2000000000\r?AAAA\r]\r",
         true, {"A"}, 0, "line 2: envelope of 2000000000 values skipped"},
        {"byte-order mark", "\xEF\xBB\xBF=Track_List\r[1,A,ABS\r]\r", true, {"A"}, 0, nullptr},
        {"not UTF-8: read as Mac OS Roman", "=Track_List\r[1,Caf\x8E,ABS\r]\r", true, {"Café"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTrackListForTests();
        // This list tells the outcomes apart: it is gone when the file replaced the show and still
        // there when the load was refused.
        CreateTrack(0, "Kept");
        orvtest::TempDir dir;
        const std::string path = dir.str() + "/bad.show";
        orvtest::WriteFile(path, c.text);
        const auto before = fs::last_write_time(path);
        EXPECT_EQ(Load(path), c.loaded);
        EXPECT_EQ(ListNames(), c.lists);
        EXPECT_EQ(CueCount(), c.cues);
        // A null entry makes no claim about the report; it does not demand an empty one.
        if (c.reported != nullptr) {
            bool found = false;
            for (const std::string& line : LastShowLoadReport())
                found = found || line.find(c.reported) != std::string::npos;
            EXPECT_TRUE(found) << c.reported;
        }
        EXPECT_EQ(orvtest::ReadFile(path), c.text) << "the file on disk is never changed";
        // The time is compared as well as the text, since writing the same bytes back would escape
        // a comparison of contents.
        EXPECT_EQ(fs::last_write_time(path), before);
    }
}

TEST_F(ShowFileTest, ManyCuesLoadUpToWhatAListCanHold) {
    orvtest::TempDir dir;
    std::string text = "=Track_List\r";
    for (int list = 0; list < 4; ++list) {
        text += "[" + std::to_string(list + 1) + ",Part,ABS\r";
        // Times rise by one tick per cue, split into minutes, seconds and ticks: cue 24999 becomes
        // 0:3:28:39, which is 208 seconds and 39 ticks.
        for (int i = 0; i < 25000; ++i)
            text += "@0,40,1," + std::to_string(i % 1000) + ",0,0:" + std::to_string(i / 7200) + ":" +
                    std::to_string(i / 120 % 60) + ":" + std::to_string(i % 120) + ",0:0:0:0\r";
        text += "]\r\r";
    }
    text += "[9,Too long,ABS\r";
    for (int i = 0; i < 40000; ++i)
        text += "@0,40,1,1,0,0:0:0:0,0:0:0:0\r";
    text += "]\r\r";
    const std::string path = dir.str() + "/many.show";
    orvtest::WriteFile(path, text);
    ASSERT_TRUE(Load(path));
    // The four parts fit with their 25000 cues each. The fifth list asks for 40000 and is filled
    // to the limit, and each cue beyond it gets its own line in the report.
    EXPECT_EQ(CueCount(), 100000 + kMaxListElements);
    const std::vector<std::string> report = LastShowLoadReport();
    ASSERT_EQ(report.size(), static_cast<size_t>(40000 - kMaxListElements));
    // Before the fifth list's first cue come the section line, four parts of 25000 cues with three
    // more lines each (list, closing bracket, blank), and the fifth list's own line: 100000 + 4 *
    // 3 + 2. Its first cue that does not fit lies kMaxListElements + 1 lines further on.
    EXPECT_EQ(report.front().rfind("line " + std::to_string(100000 + 4 * 3 + 2 + kMaxListElements + 1) + ":", 0), 0u)
        << report.front();
}

TEST_F(ShowFileTest, AFailedSaveReportsFailureAndKeepsTheOldFile) {
    orvtest::TempDir dir;
    const std::string path = dir.str() + "/kept.show";
    CreateTrack(0, "Old");
    ASSERT_TRUE(Save(path));
    const std::string old = orvtest::ReadFile(path);
    BuildShow();
    // The added lists and 200 more cues make the new show much longer than the old file plus 10
    // bytes, so the write is certain to hit the limit set below.
    for (int i = 0; i < 200; ++i)
        AddCue(NodeTrack(GetFirstNode(GetTheTrackList())), MakeCue(i, 1));
    // Let the system refuse to write more than the old file holds.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the size limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error, and that is the path under test.
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Lowering the soft limit alone lets it be raised again. It holds for the whole process, so it
    // is put back right after the save, before the checks run.
    limit.rlim_cur = old.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const size_t logged = orvtest::StartupLogCount();
    const bool written = Save(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    // The stop alert, headless: its line in the start-up log.
    const std::string alerts = orvtest::StartupLogSince(logged);
    EXPECT_NE(alerts.find("File could not be saved Error:"), std::string::npos) << alerts;
    // First and last match are at the same place exactly when the text occurs once.
    EXPECT_EQ(alerts.find("File could not be saved Error:"), alerts.rfind("File could not be saved Error:")) << "one alert";
    EXPECT_EQ(orvtest::ReadFile(path), old);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    EXPECT_TRUE(ShowHasUnsavedChanges());
}

// Wraps the call as a function without arguments, the form AnswerQuitQuestion takes.
int QuitAsking() { return ShutDownTheShow(kShutDownAsk); }

TEST_F(ShowFileTest, QuittingWithUnsavedChangesAsksAndCancelCancels) {
    orvtest::TempDir dir;
    MarkShowSaved();
    // Starts as true so that the false checked below has to come from the helper.
    bool asked = true;
    EXPECT_EQ(AnswerQuitQuestion(3, &QuitAsking, &asked), 1);
    EXPECT_FALSE(asked) << "nothing changed: no question";

    TRACK_DEF* playing = NodeTrack(GetFirstNode(GetTheTrackList()));
    if (playing == nullptr)
        playing = CreateTrack(0, "Playing");
    MarkShowSaved();
    StartSequence(playing);
    Tick(3);
    EXPECT_EQ(AnswerQuitQuestion(3, &QuitAsking, &asked), 1);
    EXPECT_FALSE(asked) << "playing a list is no change to the show";

    CreateTrack(0, "Changed");
    struct Case {
        int answer;        // 1 save, 2 don't save, 3 cancel
        const char* file;  // what the save dialog chooses ("" cancels it)
        int quit;
        bool saved;
    };
    // The order matters, since the cases share one show. Cancel, a save whose file dialog is
    // cancelled, and "Don't Save" each leave the change in place, so the next case is asked again.
    // Just the last one writes the file, and the show counts as saved from then on.
    const Case cases[] = {{3, "", 0, false}, {1, "", 0, false}, {2, "", 1, false}, {1, "/q.show", 1, true}};
    for (const Case& c : cases) {
        gChosenFile = c.file[0] != '\0' ? dir.str() + c.file : "";
        EXPECT_EQ(AnswerQuitQuestion(c.answer, &QuitAsking, &asked), c.quit) << "answer " << c.answer;
        EXPECT_TRUE(asked) << "answer " << c.answer;
        EXPECT_EQ(fs::exists(dir.str() + "/q.show"), c.saved);
    }
    EXPECT_FALSE(ShowHasUnsavedChanges());
    EXPECT_EQ(ShutDownTheShow(kShutDownNo), 1);
    EXPECT_EQ(ShutDownTheShow(0), 0);
}

// A quit that saves, sent by another program with nobody at the machine: a show that has its file
// is written to that file and the file chooser is never asked; an untitled show asks, and when
// nothing can be chosen the program keeps running with its show.
TEST_F(ShowFileTest, QuitWithSaveWritesTheShowToItsOwnFileWithoutAsking) {
    orvtest::TempDir dir;
    const std::string path = dir.str() + "/own.show";
    BuildShow();
    ASSERT_TRUE(Save(path));
    CreateTrack(0, "Added after the save");
    ASSERT_TRUE(ShowHasUnsavedChanges());
    gChosenFile.clear();  // the chooser would answer Cancel: a question fails the quit
    EXPECT_EQ(ShutDownTheShow(kShutDownYes), 1);
    EXPECT_EQ(gChooserAsked, 0);
    EXPECT_FALSE(ShowHasUnsavedChanges());
    EXPECT_NE(orvtest::ReadFile(path).find("Added after the save"), std::string::npos);

    // Asked at quit, "Save" also writes to the show's file.
    CreateTrack(0, "Second change");
    bool asked = false;
    EXPECT_EQ(AnswerQuitQuestion(1, &QuitAsking, &asked), 1);
    EXPECT_TRUE(asked);
    EXPECT_EQ(gChooserAsked, 0);
    EXPECT_NE(orvtest::ReadFile(path).find("Second change"), std::string::npos);

    // Untitled: the chooser is asked; Cancel keeps the program running with the change.
    ClearQuorlaShowFile();
    CreateTrack(0, "Untitled change");
    EXPECT_EQ(ShutDownTheShow(kShutDownYes), 0);
    // The count runs from the start of the test. The two earlier quits added nothing to it, so 1
    // means that this one asked exactly once.
    EXPECT_EQ(gChooserAsked, 1);
    EXPECT_TRUE(ShowHasUnsavedChanges());
    gChosenFile = dir.str() + "/chosen.show";
    EXPECT_EQ(ShutDownTheShow(kShutDownYes), 1);
    EXPECT_NE(orvtest::ReadFile(gChosenFile).find("Untitled change"), std::string::npos);
}

TEST_F(ShowFileTest, SaveNowAsksForANameWhenTheShowFileIsGone) {
    orvtest::TempDir dir;
    gChosenFile = dir.str() + "/first.show";
    EXPECT_EQ(VectorSaveShowNow(), 1);
    EXPECT_TRUE(fs::exists(gChosenFile));
    // With its file removed the show still has a name. A second save that reused it would bring
    // first.show back and not create the file checked below.
    fs::remove(gChosenFile);
    // A file reference is text that uses colons and square brackets itself, as in
    // "[/nowhere:$1$clip.mov]". In a chosen name each of them is replaced: a:b[c] becomes a#b#c#.
    gChosenFile = dir.str() + "/a:b[c].show";
    EXPECT_EQ(VectorSaveShowNow(), 1);
    EXPECT_TRUE(fs::exists(dir.str() + "/a#b#c#.show")) << "reference characters become #";
}

TEST_F(ShowFileTest, MediaMovesWithItsShow) {
    orvtest::TempDir dir;
    const std::string before = dir.str() + "/tour-a";
    fs::create_directories(before + "/Show Media Library");
    orvtest::WriteFile(before + "/Show Media Library/clip.mov", "movie");
    THE_SEQ_CUE cue = MakeCue(120, 1, kFileDevice);
    // The reference holds the clip's full path in the folder before the move. Message 3 turns that
    // text into the file attached to the cue.
    std::string reference = FSSpecToString(FileSpecFromPath(before + "/Show Media Library/clip.mov"));
    ASSERT_NE(FileNameToSpecialCueData(3, &cue, reference.data()), nullptr);
    TRACK_DEF* list = CreateTrack(0, "Media");
    AddCue(list, cue);
    FileNameToSpecialCueData(2, &cue, nullptr);
    ASSERT_TRUE(Save(before + "/tour.show"));

    const std::string after = dir.str() + "/moved/tour-b";
    fs::create_directories(dir.str() + "/moved");
    // After the rename the stored path leads nowhere, so the clip can be found just by its place
    // beside the show. The lists and the show state are reset as well, so nothing of the old
    // folder is remembered.
    fs::rename(before, after);
    ClearTrackListForTests();
    ResetShowStateForTests();
    ASSERT_TRUE(Load(after + "/tour.show"));
    const THE_SEQ_CUE* loaded = NodeCue(GetFirstNode(NodeTrack(GetFirstNode(GetTheTrackList()))->Cues));
    ASSERT_NE(loaded->SpecialCueData, nullptr);
    EXPECT_EQ(static_cast<const FILE_SPEC*>(loaded->SpecialCueData)->path(), after + "/Show Media Library/clip.mov");
}

TEST_F(ShowFileTest, ReplaceAndMergeAndShowsWithoutSomeSections) {
    orvtest::TempDir dir;
    const std::string path = dir.str() + "/tracks-only.show";
    orvtest::WriteFile(path, "=Track_List\r[5,Five,ABS\r]\r\r");
    char note[16] = "kept";
    AddNode(1, 0, &gNotes, note);
    CreateTrack(0, "Old");
    ASSERT_TRUE(Load(path, 1));  // merge
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Old", "Five"}));
    ASSERT_TRUE(Load(path, 0));  // replace
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Five"}));
    EXPECT_EQ(GetLinkedListElementCount(&gNotes), 1) << "a list without a section keeps its elements";

    orvtest::WriteFile(path, "=Track_List\r\r");
    // The section is there but holds no list. Unlike an empty file, which leaves the show alone,
    // this one replaces it, and since there has to be a cue list, a default one is made and
    // becomes current. The load still reports false.
    ASSERT_FALSE(Load(path, 0));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"The First CueList"}));
    EXPECT_EQ(GetCurrentCueListTrack(), NodeTrack(GetFirstNode(GetTheTrackList())));
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

// The preference store lives in a folder of its own for these tests.
class ShowPrefsTest : public ShowFileTest {
protected:
    // The settings folder is set up after the base SetUp. TearDown resets the store before the
    // folder member is destroyed, so no settings stay tied to a deleted folder.
    void SetUp() override {
        ShowFileTest::SetUp();
        orvtest::UseFreshSettingsFolder(appDir.path());
    }
    void TearDown() override {
        ResetPreferencesStore();
        ShowFileTest::TearDown();
    }
    orvtest::TempDir appDir;
};

TEST_F(ShowPrefsTest, TheStartUpShowIsTheOneNamedInThePreferences) {
    orvtest::TempDir dir;
    const std::string path = dir.str() + "/startup.show";
    orvtest::WriteFile(path, "=Track_List\r[1,Opening,ABS\r]\r\r");
    // The preference holds the program's own reference text for the file and not a plain path.
    SaveCStringPreferences(kPrefsSettings, "Show/Name", FSSpecToString(FileSpecFromPath(path)).c_str());
    LoadShowAtStartup();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Opening"}));
    EXPECT_EQ(GetCurrentpShowFileName(), "startup.show");
    EXPECT_FALSE(ShowHasUnsavedChanges());

    // A stored name whose file is gone loads nothing and keeps what is there.
    fs::remove(path);
    LoadShowAtStartup();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Opening"}));
    SaveCStringPreferences(kPrefsSettings, "Show/Name", "");
}

TEST_F(ShowPrefsTest, WithoutAStoredNameTheShowSettingsRecordNamesTheStartUpShow) {
    orvtest::TempDir dir;
    const std::string path = dir.str() + "/fallback.show";
    orvtest::WriteFile(path, "=Track_List\r[1,Fallback,ABS\r]\r\r");
    const std::string reference = FSSpecToString(FileSpecFromPath(path));
    // The settings folder is new and no name has been stored, so the start-up falls back on this
    // record. It holds the bytes of the reference alone, with no closing zero.
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(reference.begin(), reference.end()), 0x73686F77, 130);
    LoadShowAtStartup();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Fallback"}));
}

TEST_F(ShowPrefsTest, ACueKeepsItsFieldsThroughThePreferenceKeys) {
    THE_SEQ_CUE cue = MakeCue(1234, 5);
    cue.Flags = kCueSelected;
    cue.lData8 = -99;
    cue.CueEnd = Secs(2, 3);
    cue.Comment = const_cast<char*>("trigger, comma");
    SaveSequenceCueToXML(3, 4, &cue);
    THE_SEQ_CUE back{};
    // Filled with a heap string because reading the cue releases the texts already in the target;
    // a literal here could not be freed.
    back.Macro_s = mystrdup("freed first");
    ASSERT_TRUE(GetSequenceCueFromXML(3, 4, &back));
    EXPECT_EQ(back.Flags, kCueSelected) << "the preference keys keep the selection mark";
    EXPECT_EQ(back.DeviceType, kRecorder);
    EXPECT_EQ(back.lData8, -99);
    EXPECT_EQ(TimeToTicks(back.CueStart), 1234);
    EXPECT_EQ(CompareFrames(&back.CueEnd, &cue.CueEnd), 0);
    EXPECT_STREQ(back.Comment, "trigger, comma");
    ASSERT_NE(back.Macro_s, nullptr);
    EXPECT_STREQ(back.Macro_s, "") << "a null text comes back empty";
    // The texts read back belong to `back`, so they are released here once the checks are done.
    DeleteTheSeqCue(&back);
    THE_SEQ_CUE never{};
    never.Data1 = 77;
    // No cue was saved under these numbers. The read answers false and leaves the caller's cue as
    // it was, which Data1 shows.
    EXPECT_FALSE(GetSequenceCueFromXML(98, 99, &never));
    EXPECT_EQ(never.Data1, 77);
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

// Damaged shows: pieces of real lines cut and mixed with random bytes. Loading never crashes
// or reads outside its buffers (the sanitizer builds check the latter).
TEST_F(ShowFileTest, DamagedShowsNeverCrashTheLoader) {
    // Whole lines for cue lists, cues, envelopes and notes stand next to broken ones: a bare
    // bracket, empty fields, negative numbers, times far out of range and a stray escape.
    const std::vector<std::string> pieces = {
        "=Track_List\r", "[1,A,REL,4,0,0,0,1,0:0:0:0,0:0:0:0,0:0:0:0,5\r", "[2,B,ABS\r", "]\r", "?AAPPBB\r",
        "@0,40,1,7,0,0:0:1:0,0:0:0:0,x,*,0,1.5,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r",
        "@0,42,1,7,0,0:0:1:0,0:0:0:0,x,*,0,1.5,[/nowhere:$1$clip.mov],0\r", "@-1,-1,-1\r", "@,,,,,,,\r",
        "=Show_Notes\r", "[note\r", "\r\n", "@\\~\\\r", "[\r", "@0,40,1,1,0,99999:99999:99999:99999\r",
    };
    // The seed is fixed, so each run makes the same 200 files and the round number in a failure is
    // enough to find the file again. The shift drops the low bits, which repeat quickly in a
    // generator of this kind.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    orvtest::TempDir dir;
    const std::string path = dir.str() + "/damaged.show";
    CreateTrack(0, "Start");
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int parts = static_cast<int>(next() % 30);
        for (int i = 0; i < parts; ++i) {
            std::string piece = pieces[next() % pieces.size()];
            // About a quarter of the pieces are cut to a prefix. The + 1 lets the cut fall
            // anywhere from nothing to the whole piece.
            if (next() % 4 == 0)
                piece = piece.substr(0, next() % (piece.size() + 1));
            if (next() % 5 == 0)
                for (int b = 0; b < 8; ++b)
                    piece += static_cast<char>(next() & 0xFF);
            text += piece;
        }
        orvtest::WriteFile(path, text);
        // The result is ignored, since both answers are right for such a file. Half the rounds
        // merge, so damaged content also lands on lists left by earlier rounds.
        Load(path, static_cast<int16_t>(next() % 2));
        EXPECT_EQ(orvtest::ReadFile(path), text);
        ASSERT_GE(GetLinkedListElementCount(GetTheTrackList()), 1) << "there is always a cue list; round " << round;
        ShowText();  // whatever loaded can be written again
    }
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

TEST_F(ShowPrefsTest, DocumentsFromAnotherApplicationReplaceThenMergeAndSkipTheStartUpShow) {
    orvtest::TempDir dir;
    const std::string a = dir.str() + "/a.show", b = dir.str() + "/b.show", c = dir.str() + "/c.show";
    orvtest::WriteFile(a, "=Track_List\r[1,A,ABS\r]\r\r");
    orvtest::WriteFile(b, "=Track_List\r[2,B,ABS\r]\r\r");
    orvtest::WriteFile(c, "=Track_List\r[3,C,ABS\r]\r\r");
    CreateTrack(0, "Before");
    SaveCStringPreferences(kPrefsSettings, "Show/Name", FSSpecToString(FileSpecFromPath(c)).c_str());
    const FILE_SPEC specA = FileSpecFromPath(a), specB = FileSpecFromPath(b);
    // True replaces the show, so "Before" disappears; false merges, so B joins A.
    EXPECT_TRUE(LoadFromAppleEvent(&specA, true));
    EXPECT_TRUE(LoadFromAppleEvent(&specB, false));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"A", "B"}));
    // The preferences name c.show, so C would appear in the names if the start-up show were loaded
    // after these documents.
    LoadShowAtStartup();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"A", "B"})) << "the start-up show is skipped";
}

TEST_F(ShowFileTest, TheNewShowCommandEmptiesEveryListAfterConfirmation) {
    dialogs_.reset();  // first without the window toolkit
    BuildShow();
    SetQuorlaShowFile(FileSpecFromPath("/tmp/old.show"));
    // Destroying the dialogs reset the seams, so the sequencer is registered again, this time
    // without a window toolkit.
    RegisterSequencer();
    DeleteAllLists();
    EXPECT_EQ(ListNames().size(), 2u) << "nobody can answer without the window toolkit: the show is kept";
    ProgramDialogs dialogs;
    ProgramDialogs::Answer(3002, 1);  // Cancel
    DeleteAllLists();
    EXPECT_EQ(ListNames().size(), 2u);
    EXPECT_EQ(GetCurrentpShowFileName(), "old.show");
    EXPECT_TRUE(ProgramDialogs::NoWindowLeft());
    // The same alert as before, answered with its third item. The command empties the other
    // registered lists too, which the count of notes shows, and leaves one default cue list.
    ProgramDialogs::Answer(3002, 3);  // New Show
    DeleteAllLists();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"The First CueList"}));
    EXPECT_EQ(GetLinkedListElementCount(&gNotes), 0);
    EXPECT_EQ(GetCurrentpShowFileName(), "");
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

// The program's message window (offscreen windows) while a show is saved and loaded.
class ShowFileProgress : public ShowFileTest {
protected:
    void SetUp() override {
        ShowFileTest::SetUp();
        // The value is copied, since the pointer from getenv may not outlive the unset that
        // follows. With no display set, the program's windows stay offscreen; TearDown puts the
        // value back.
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        ::unsetenv("DISPLAY");
        ResetPreferencesStore();
        SetApplicationFolders(folder_.str());
        ASSERT_TRUE(WireProgram());
        ResetMessageWindow();
        gWindowSeen.clear();
        // Switched on at the end of the set-up, so just what the test itself writes and reads is
        // noted. TearDown switches it off first, because the flag is global and the other show
        // tests use the same list callback.
        gNoteWindow = true;
    }
    void TearDown() override {
        gNoteWindow = false;
        ResetMessageWindow();
        UnwireProgram();
        ResetAllSeams();
        ResetPreferencesStore();
        SetApplicationFolders("");
        if (!savedDisplay_.empty()) ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
        ShowFileTest::TearDown();
    }
    orvtest::TempDir folder_;
    std::string savedDisplay_;
};

TEST_F(ShowFileProgress, SavingAndLoadingShowTheProgressWindowAndCloseIt) {
    ShellToolkit().WaitMessage(8, nullptr);  // start-up has ended: the plain message window
    orvtest::TempDir dir;
    // The show brings one note with it. The window is looked at while that note's line is written
    // and again while it is read, so without it nothing would be seen.
    BuildShow();
    const std::string path = dir.str() + "/Progress.show";
    ASSERT_TRUE(Save(path));
    ASSERT_FALSE(gWindowSeen.empty());
    EXPECT_EQ(gWindowSeen.front(), "Saving...\r" + path) << "while the lines are written";
    EXPECT_EQ(MessageWindowDialog(), nullptr) << "closed when the show is saved";
    // Emptied between the two halves, so the first entry below comes from the load and not from
    // the save.
    gWindowSeen.clear();
    ASSERT_TRUE(Load(path));
    ASSERT_FALSE(gWindowSeen.empty());
    EXPECT_EQ(gWindowSeen.front(), "Loading...\r  " + path) << "while the lines are read";
    EXPECT_EQ(MessageWindowDialog(), nullptr) << "closed when the show is loaded";
}

}  // namespace
}  // namespace seqtest
