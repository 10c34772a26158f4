// Key patches: the "Key_Patches" section of the show file and the keyboard as a cue trigger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logs.h"
#include "platform/toolbox/toolbox.h"
#include "seq_fixture.h"
#include "sequencer/internal_device.h"
#include "sequencer/key_patches.h"
#include "sequencer/keypatch_keys.h"
#include "support/startup_log.h"

namespace seqtest {
namespace {

// Checks how key patches are loaded, topped up and saved, and how key events fire the cues bound
// to their keys. SetUp empties the patch list and then lets the control window create the
// automatic patches, so each test begins with a full set. Events go to KeyboardPressFromScanCode;
// the cues they fire are read from the recorder after a Tick, while the picture of the held keys
// changes only in KeyPatchNullProcess.
class KeyPatchTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        ClearKeyPatchesForTests();
        MakeKeyboardControlWindow();  // five automatic patches, registered with the show file
    }
    void TearDown() override {
        ClearKeyPatchesForTests();
        SequencerTest::TearDown();
    }
    // Gives each patch as "number,name" in list order. A null number or name becomes an empty
    // string, so it can be told from the "*" that stands for a missing name in the file.
    static std::vector<std::string> Patches() {
        std::vector<std::string> out;
        for (LISTNODE* n = GetFirstNode(GetTheKeyPatchList()); n != nullptr; n = GetNextNode(n)) {
            const auto* p = static_cast<KEY_PATCH*>(n->element());
            out.push_back(std::string(p->number ? p->number : "") + "," + (p->name ? p->name : ""));
        }
        return out;
    }
    static bool Load(const std::string& text) {
        std::vector<char> buffer(kListLineBufferSize);
        LINKEDLIST* registry[1] = {nullptr};
        return DataFSFileLoadParse(0, text, buffer.data(), 1, registry);
    }
    // The message holds the character in its low byte and the key code in the bits above: 'q'
    // (0x71) with key code 12 gives 0x0C71. Tests that need an exact key code write the message
    // themselves.
    static platform::TbEvent Key(short what, char ch) {
        platform::TbEvent e;
        e.what = what;
        const uint8_t code = platform::KeyCodeForCharacter(static_cast<uint8_t>(ch));
        e.message = static_cast<uint8_t>(ch) | (static_cast<std::uintptr_t>(code) << 8);
        return e;
    }
    // The line comes from CueToLine, so the key lines in the test texts have the form the program
    // itself writes.
    static std::string RecorderLine(short id) {
        THE_SEQ_CUE cue = MakeCue(0, id);
        std::vector<char> line(kListLineBufferSize);
        CueToLine(&cue, line.data(), line.size());
        return line.data();
    }
};

TEST_F(KeyPatchTest, TheSectionLoadsUpToFivePatchesAndTopsUpToFive) {
    EXPECT_EQ(Patches().size(), 5u);
    // One cue line serves all key lines, since the test looks at which keys get a cue and not at
    // the cue. Keys 10 and 49 are stored; 50 and -1 lie outside the patch.
    const std::string cue = RecorderLine(3);
    // Three patches, one without a name, and key lines in and out of range.
    ASSERT_TRUE(Load("=Key_Patches\r[1,Songs\r@010," + cue + "\r@050," + cue + "\r@-01," + cue + "\r@049," + cue +
                     "\r]\r\r[2,*\r]\r\r[10,Last\r]\r\r"));
    // The three loaded patches come first, in file order, and two empty ones numbered 9999 bring
    // the list up to five.
    EXPECT_EQ(Patches(), (std::vector<std::string>{"1,Songs", "2,*", "10,Last", "9999,Empty", "9999,Empty"}));
    const KEY_PATCH* first = GetCurrentKeyPatch();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->number, "1");
    std::vector<int> keys;
    for (int k = 0; k < kKeyPatchKeys; ++k)
        if (first->keys[k]) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{10, 49}));
    // The two key lines that could not be stored are named in the log.
    EXPECT_EQ(orvtest::StartupLogLinesWith("key patch 1: key line \"@050,").size() +
                  orvtest::StartupLogLinesWith("key patch 1: key line \"@-01,").size(),
              2u);

    // Seven patches: the first five in file order; the others and their keys are ignored.
    std::string seven = "=Key_Patches\r";
    for (int i = 1; i <= 7; ++i) seven += "[" + std::to_string(i) + ",P" + std::to_string(i) + "\r@001," + cue + "\r]\r\r";
    // A load replaces the patches instead of adding to them: "Songs" and "Last" from the first
    // load must be gone.
    ASSERT_TRUE(Load(seven));
    EXPECT_EQ(Patches(), (std::vector<std::string>{"1,P1", "2,P2", "3,P3", "4,P4", "5,P5"}));
}

TEST_F(KeyPatchTest, SavedPatchesComeBackWithTheirKeys) {
    ClearKeyPatchesForTests();
    CreatePatch(4, nullptr, &MakeDefaultKeys);
    CreatePatch(2, "Two", &MakeDefaultKeys);
    // SetKeyToCue takes no patch, it binds the key in the current one; this makes sure that key 12
    // lands in patch 2.
    ASSERT_STREQ(GetCurrentKeyPatch()->number, "2");
    THE_SEQ_CUE cue = MakeCue(0, 77);
    cue.Comment = const_cast<char*>("Fire");
    SetKeyToCue(12, &cue);
    CheckForPatchNumber();
    std::vector<char> buffer(kListLineBufferSize);
    std::string text;
    WriteOneListToFSFile(&text, GetTheKeyPatchList(), buffer.data());
    EXPECT_NE(text.find("[2,Two\r@012,"), std::string::npos) << text;
    // Patch 4 was created without a name, which is written as "*", and its section closes at once
    // because no key has a cue.
    EXPECT_NE(text.find("[4,*\r]"), std::string::npos) << text;

    ASSERT_TRUE(Load(text));
    // Patch 2 comes before patch 4 although it was created later, and the load fills the list up
    // to five again.
    EXPECT_EQ(Patches(), (std::vector<std::string>{"2,Two", "4,*", "9999,Empty", "9999,Empty", "9999,Empty"}));
    // The load has replaced the patches, so the cue is fetched anew from the current patch.
    const THE_SEQ_CUE* back = GetCurrentKeyPatch()->keys[12];
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Data1, 77);
    EXPECT_STREQ(back->Comment, "Fire");
}

TEST_F(KeyPatchTest, AKeyFiresItsCueOnceHoweverLongItIsHeld) {
    THE_SEQ_CUE cue = MakeCue(0, 10);
    SetKeyToCue(10, &cue);  // Q
    platform::TbEvent down = Key(platform::kEvKeyDown, 'q');
    platform::TbEvent repeat = Key(platform::kEvAutoKey, 'q');
    EXPECT_EQ(KeyboardPressFromScanCode(&down), 1);
    KeyboardPressFromScanCode(&repeat);
    // Neither the auto-key event nor a second down fires again; only a key up ends the hold.
    KeyboardPressFromScanCode(&down);  // a second down without an up: still held
    Tick(2);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{10}));
    // The count of held keys changes with the event itself, while down[] follows only at the idle
    // pass below.
    EXPECT_EQ(GetKeyState().keysDown, 1);
    KeyPatchNullProcess();
    EXPECT_EQ(GetKeyState().down[10], 3) << "shown down at the idle pass";

    platform::TbEvent up = Key(platform::kEvKeyUp, 'q');
    KeyboardPressFromScanCode(&up);
    EXPECT_EQ(GetKeyState().keysDown, 0);
    KeyPatchNullProcess();
    EXPECT_EQ(GetKeyState().down[10], 0);

    // An unbound key, and a key without a cue, fire nothing.
    platform::TbEvent w = Key(platform::kEvKeyDown, 'w');
    platform::TbEvent tab = Key(platform::kEvKeyDown, '\t');
    KeyboardPressFromScanCode(&w);
    KeyboardPressFromScanCode(&tab);
    Tick(2);
    // The recorder was not cleared, so the single 10 from the first press shows that neither key
    // added anything.
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{10}));
}

TEST_F(KeyPatchTest, SpaceEnterEscapeAndDeleteDriveThePlayBarAndThePatch) {
    // SetUp of this fixture does not prepare device 0, so it is done here before the keys that
    // start and stop lists are tried.
    InitInternalDevice();
    TRACK_DEF* list = NewList("A");
    SetCurrentCueListTrack(list, nullptr);
    ClearKeyPatchesForTests();  // no patch selected: space still plays
    platform::TbEvent space = Key(platform::kEvKeyDown, ' ');
    KeyboardPressFromScanCode(&space);
    Tick();
    EXPECT_EQ(list->PlayingState, kTrackPlaying);
    platform::TbEvent escape = Key(platform::kEvKeyDown, 27);
    escape.message = 27 | (53u << 8);
    KeyboardPressFromScanCode(&escape);
    // There is no Tick between the key and this check, so Escape must stop the list within the
    // call.
    EXPECT_EQ(list->PlayingState, kTrackStopped);

    // The keypad's Enter (character 3) is the play bar's step: the list fires its next cue.
    TRACK_DEF* steps = NewList("B");
    AddCue(steps, MakeCue(120, 1));
    AddCue(steps, MakeCue(240, 2));
    SetCurrentCueListTrack(steps, nullptr);
    StepSequence(steps, 6, nullptr);  // rewound: its first cue is next
    // Only what Enter fires may count, so earlier records are removed first.
    TheRecorder().Clear();
    platform::TbEvent enter = Key(platform::kEvKeyDown, 3);
    enter.message = 3 | (76u << 8);
    KeyboardPressFromScanCode(&enter);
    Tick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1})) << "Enter stepped the list: its first cue fired";

    // The patches were cleared above, and a key can be given a cue only with a patch to hold it.
    MakeKeyboardControlWindow();
    THE_SEQ_CUE cue = MakeCue(0, 20);
    SetKeyToCue(20, &cue);  // A
    platform::TbEvent del = Key(platform::kEvKeyDown, 8);
    del.message = 8 | (51u << 8);
    EXPECT_FALSE(DeleteSingleKeyPatch()) << "no key held";
    platform::TbEvent a = Key(platform::kEvKeyDown, 'a');
    // No key up follows, so A is still held when Delete arrives. Delete removes the cue of the
    // held key, here key 20.
    KeyboardPressFromScanCode(&a);
    KeyboardPressFromScanCode(&del);
    EXPECT_EQ(GetCurrentKeyPatch()->keys[20], nullptr);
}

TEST_F(KeyPatchTest, KeyCharactersAndTheirNumbers) {
    int16_t key = -1;
    // Rows count from 0 and columns from 1, so the key number is row * 10 + column - 1: row 0,
    // column 10 gives 9, and row 3, column 10 gives 39.
    EXPECT_EQ(GetKeyChar(0, 10, &key), '0');
    EXPECT_EQ(key, 9);
    EXPECT_EQ(GetKeyChar(1, 1, &key), 'Q');
    EXPECT_EQ(key, 10);
    EXPECT_EQ(GetKeyChar(3, 10, &key), '/');
    EXPECT_EQ(key, 39);
    EXPECT_EQ(GetKeyChar(4, 1, &key), '\0');
    int16_t found = -1;
    EXPECT_FALSE(LookupPatchNumberFromScanCode(144, &found));
}

}  // namespace
}  // namespace seqtest
