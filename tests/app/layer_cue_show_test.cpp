// Cues of the media-server device (60) in the running program's cue lists: what a cue list shows
// of them and their blocks come back from the show file unchanged, and the device column edits
// a cue's layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/lists.h"
#include "core/prefs.h"
#include "devices/framework/device_table.h"
#include "devices/framework/services.h"
#include "engine/engine.h"
#include "library/presets.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/fileref.h"
#include "sequencer/show.h"
#include "sequencer/showfile.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;

class LayerCueShow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir.str());
        EXPECT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
        InitDeviceList();
        // Device 60 as the media server's start puts it in the device table (before its engine).
        RegisterOrvDevice();
        ClearTrackListForTests();
        ClearLoadSaveListForTests();
        RegisterLoadSaveDataList(GetTheTrackList());
    }
    void TearDown() override {
        ClearTrackListForTests();
        ClearLoadSaveListForTests();
        InitDeviceList();
        UnwireProgram();
        ResetAllSeams();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    static std::string CommandText(THE_SEQ_CUE* cue) {
        char text[256] = {};
        const char* t = GetCommandString(cue, text);
        return t ? t : "";
    }
    static std::string DeviceText(THE_SEQ_CUE* cue) {
        char text[256] = {};
        const char* t = GetDeviceString(cue, text);
        return t ? t : "";
    }
    orvtest::TempDir dir;
};

TEST_F(LayerCueShow, WhatTheListShowsOfEachKindOfCueComesBackFromTheShowFile) {
    struct Case {
        const char* what;
        int16_t layer, command, data1;
        bool block;
        const char* command_s;
        const char* device_s;
    };
    const Case cases[] = {
        {"a layer cue with its block", 0, 1, 4, true, "Cue 4", "Orvane Layers 1"},
        {"the last layer, a large number", 31, 1, 799, true, "Cue 799", "Orvane Layers 32"},
        {"a negative display number", 5, 1, -3, true, "Cue -3", "Orvane Layers 6"},
        {"a layer cue given no block yet", 2, 1, 12, false, "Cue 12", "Orvane Layers 3"},
        {"no command chosen", 7, 0, 9, false, "Cue 9", "Orvane Layers 8"},
    };
    TRACK_DEF* list = CreateTrack(0, "Layers");
    ASSERT_NE(list, nullptr);
    std::vector<ONE_CUE_PARAMETER_BLOCK> blocks;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMediaServerDevice;
        cue.DeviceID = c.layer;
        cue.Command = c.command;
        cue.Data1 = c.data1;
        cue.CueStart = TicksToTime(static_cast<long>(i) * 120);
        ONE_CUE_PARAMETER_BLOCK block{};
        if (c.block) {
            CueDataSpecialMessages(3, &cue, const_cast<char*>(""));  // an empty block, as a new cue gets
            ASSERT_NE(cue.SpecialCueData, nullptr) << c.what;
            auto* b = static_cast<ONE_CUE_PARAMETER_BLOCK*>(cue.SpecialCueData);
            b->flags = kBlockHasData;
            b->entries[0] = ONEORVANEIIICUEPARAMETER{28, 1, 1.0f, 0, 0, 0, {0, 0}};
            b->entries[1] = ONEORVANEIIICUEPARAMETER{29, 1, static_cast<float>(i + 1), 0, 0, 0, {0, 0}};
            b->entries[119] = ONEORVANEIIICUEPARAMETER{7, 3, 0.5f, 1.0f, 2.5f, -1.0f, {1e-7f, -0.0f}};
            block = *b;
        }
        blocks.push_back(block);
        EXPECT_EQ(CommandText(&cue), c.command_s) << c.what;
        {
            SeqLock lock(SequencerMutex());
            ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1) << c.what;  // the list's cue gets a copy of the block
        }
        if (cue.SpecialCueData) CueDataSpecialMessages(2, &cue, nullptr);
    }
    const std::string path = dir.str() + "/layers.show";
    const FILE_SPEC spec = FileSpecFromPath(path);
    ASSERT_TRUE(SaveShowFSSpec(&spec));
    const std::string saved = orvtest::ReadFile(path);

    ClearTrackListForTests();
    LINKEDLIST* registry[1] = {nullptr};
    ASSERT_TRUE(DoLoadFileFSSpec(0, &spec, 1, registry));
    EXPECT_EQ(ShowText(), saved) << "the loaded show writes the same file";
    ASSERT_EQ(GetLinkedListElementCount(GetTheTrackList()), 1);
    const TRACK_DEF* loaded = NodeTrack(GetFirstNode(GetTheTrackList()));
    ASSERT_EQ(GetLinkedListElementCount(loaded->Cues), static_cast<int>(std::size(cases)));
    size_t i = 0;
    for (LISTNODE* n = GetFirstNode(loaded->Cues); n != nullptr; n = GetNextNode(n), ++i) {
        const Case& c = cases[i];
        THE_SEQ_CUE* cue = NodeCue(n);
        EXPECT_EQ(cue->DeviceType, kMediaServerDevice) << c.what;
        EXPECT_EQ(cue->DeviceID, c.layer) << c.what;
        EXPECT_EQ(CommandText(cue), c.command_s) << c.what;
        EXPECT_EQ(DeviceText(cue), c.device_s) << c.what;
        if (c.block && c.command == 1) {
            ASSERT_NE(cue->SpecialCueData, nullptr) << c.what;
            EXPECT_EQ(std::memcmp(cue->SpecialCueData, &blocks[i], sizeof(ONE_CUE_PARAMETER_BLOCK)), 0) << c.what;
        } else {
            EXPECT_EQ(cue->SpecialCueData, nullptr) << c.what << ": no block is made for it";
        }
    }
}

// The cue lists' device column as the running program has it: the toolkit's pop-up menu over the
// mouse (offscreen, scripted presses), the cue's layer under the pointer.
class LayerCuePopUp : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        WireProgram(WiringOptions{.startWindowToolkit = false});
        InitDeviceList();
        RegisterOrvDevice();
    }
    void TearDown() override {
        InitDeviceList();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // A press at `at`, a move to the middle of the row `rows` rows below the item under the
    // point (the marked one), and the release there.
    static void PressAndReleaseRowsBelow(Point at, int rows) {
        orvtest::ScriptPressDragRelease(at, Point{static_cast<short>(at.v + rows * 18 + 2), static_cast<short>(at.h + 10)});
        while (!platform::MouseButtonIsDown()) {
        }
    }
    const Point at{200, 300};
};

TEST_F(LayerCuePopUp, TheDeviceColumnChoosesTheCuesLayer) {
    SetMaxOrvLayers(2, 6);
    struct Case {
        short kind;
        int rows;  // rows below the marked layer where the pop-up is released
        short answer, layerAfter;
    };
    const Case cases[] = {
        {1, 1, 1, 3},   // the device column: "Orv III 4"
        {7, 3, 1, 5},   // the same from the cue-list window's device part
        {1, 30, 0, 2},  // released far below: no choice
        {7, 4, 0, 2},   // just below the last item: no choice
    };
    for (const Case& c : cases) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMediaServerDevice;
        cue.DeviceID = 2;
        cue.Command = 1;
        PressAndReleaseRowsBelow(at, c.rows);
        EXPECT_EQ(GetEditType(c.kind, &cue, nullptr), c.answer) << "kind " << c.kind;
        EXPECT_EQ(cue.DeviceID, c.layerAfter) << "kind " << c.kind;
        EXPECT_TRUE(platform::ScriptDone()) << "kind " << c.kind << ": the pop-up took the presses";
        const platform::Menu& shown = platform::LastPopUpMenu();
        std::vector<std::string> texts;
        for (const auto& item : shown.items) texts.push_back(item.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"Orv III 1", "Orv III 2", "Orv III 3", "Orv III 4", "Orv III 5",
                                                   "Orv III 6"}));
        ASSERT_EQ(shown.items.size(), 6u);
        EXPECT_EQ(shown.items[2].mark, platform::kCheckMark) << "the cue's layer is marked";
    }
    SetMaxOrvLayers(2, 32);
}

// The other columns (headless: no cue editor window) leave the cue's layer alone.
TEST_F(LayerCueShow, TheOtherColumnsLeaveTheCuesLayer) {
    SetMaxOrvLayers(2, 6);
    for (short kind : {2, 8, 4, 5, 6}) {  // command column twice, completing, no end time, recording
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMediaServerDevice;
        cue.DeviceID = 2;
        cue.Command = 1;
        EXPECT_EQ(GetEditType(kind, &cue, nullptr), 0) << "kind " << kind;
        EXPECT_EQ(cue.DeviceID, 2) << "kind " << kind;
    }
    SetMaxOrvLayers(2, 32);
}

}  // namespace
