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

// The device column's pop-up has no menu in the program yet: the stand-ins answer as a user
// would (a layer chosen, or the pop-up left without a choice).
short gChoice = 0;
std::vector<std::string> gItems;
short gMarked = 0;
short PopUp(const std::vector<std::string>& items, short marked, void*) {
    gItems = items;
    gMarked = marked;
    return gChoice;
}

TEST_F(LayerCueShow, TheDeviceColumnChoosesTheCuesLayer) {
    SetMaxOrvLayers(2, 6);
    const SeamFiller fill(Subsystem::Test);
    fill(DeviceMenus().CommandPopUp, &PopUp);
    struct Case {
        short kind, choice;
        short answer, layerAfter;
    };
    const Case cases[] = {
        {1, 4, 1, 3},   // the device column: "Orv III 4"
        {7, 6, 1, 5},   // the same from the cue-list window's device part
        {1, 0, 0, 2},   // left without a choice
        {7, 7, 0, 2},   // not an item of the pop-up
        {2, 4, 0, 2},   // the command column: the cue editor has no window yet
        {8, 4, 0, 2},
        {4, 4, 0, 2},   // completing a cue made from input: nothing to complete
        {5, 4, 0, 2},   // no end time
        {6, 4, 0, 2},   // recording is not refused
    };
    for (const Case& c : cases) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMediaServerDevice;
        cue.DeviceID = 2;
        cue.Command = 1;
        gChoice = c.choice;
        gItems.clear();
        EXPECT_EQ(GetEditType(c.kind, &cue, nullptr), c.answer) << "kind " << c.kind;
        EXPECT_EQ(cue.DeviceID, c.layerAfter) << "kind " << c.kind;
        if (c.kind == 1 || c.kind == 7) {
            EXPECT_EQ(gItems, (std::vector<std::string>{"Orv III 1", "Orv III 2", "Orv III 3", "Orv III 4", "Orv III 5",
                                                        "Orv III 6"}));
            EXPECT_EQ(gMarked, 3) << "the cue's layer is marked";
        } else {
            EXPECT_TRUE(gItems.empty()) << "kind " << c.kind;
        }
    }
    SetMaxOrvLayers(2, 32);
}

}  // namespace
