// Layer cues: cue-list cues addressed to the media-server device (60), which carry one layer's
// block of parameter entries, reach the layer through the device table's dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/util.h"
#include "devices/framework/device_table.h"
#include "engine/engine.h"
#include "engine/register.h"
#include "engine/seams.h"
#include "library/cue_editor.h"
#include "library/presets.h"
#include "library/register.h"

namespace {

using namespace orv;

class LayerCues : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        for (int layer = 0; layer < 32; ++layer) {
            for (auto& slot : GetGLMovie(layer)->parameters) SetUpAutoFadingMove(&slot, nullptr, 0.0f);
            ResetLayerParameters(0, layer);
        }
        RegisterEngine();
        RegisterLibrary();
        InitDeviceList();
        RegisterOrvDevice();
    }
    void TearDown() override {
        if (cue.SpecialCueData) CueDataSpecialMessages(2, &cue, nullptr);
        InitDeviceList();
        ResetEngineSeams();
    }
    // A layer cue for `layer` whose block snaps `parameter` to `value`.
    void MakeCue(int16_t layer, int32_t parameter, float value) {
        if (cue.SpecialCueData) CueDataSpecialMessages(2, &cue, nullptr);  // the last cue's block
        std::memset(&cue, 0, sizeof cue);
        cue.DeviceType = kMediaServerDevice;
        cue.DeviceID = layer;
        cue.Command = 1;
        cue.Data1 = 4;
        CueDataSpecialMessages(3, &cue, const_cast<char*>(""));  // an empty block, as a new cue gets
        ASSERT_NE(cue.SpecialCueData, nullptr);
        auto* block = static_cast<ONE_CUE_PARAMETER_BLOCK*>(cue.SpecialCueData);
        block->entries[0] = ONEORVANEIIICUEPARAMETER{parameter, 1, value, 0, 0, 0, {0, 0}};
    }
    static float LayerValue(int layer, int parameter) {
        return GetGLMovie(layer)->parameters[static_cast<size_t>(parameter)].value.load();
    }
    THE_SEQ_CUE cue{};
};

TEST_F(LayerCues, ACueSentThroughTheDeviceTableSetsItsLayersParameters) {
    MakeCue(3, 14, 0.25f);  // layer 4's X position
    const float before = LayerValue(3, 14);
    ASSERT_NE(before, 0.25f);
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    EXPECT_FLOAT_EQ(LayerValue(3, 14), 0.25f);
    EXPECT_FLOAT_EQ(LayerValue(2, 14), before);  // only the cue's layer
    // Another command, or no block, changes nothing.
    MakeCue(5, 14, 0.5f);
    cue.Command = 2;
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    cue.Command = 1;
    CueDataSpecialMessages(2, &cue, nullptr);
    EXPECT_EQ(cue.SpecialCueData, nullptr);
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    EXPECT_FLOAT_EQ(LayerValue(5, 14), before);
    char text[64] = {};
    EXPECT_STREQ(GetCommandString(&cue, text), "Cue 4");
}

TEST_F(LayerCues, TheBlockTravelsThroughShowTextAndCopiesExactly) {
    MakeCue(1, 7, 0.75f);
    auto* block = static_cast<ONE_CUE_PARAMETER_BLOCK*>(cue.SpecialCueData);
    block->flags = kBlockHasData;
    block->entries[119] = ONEORVANEIIICUEPARAMETER{-3, 5, -1.5f, 2.0f, 0.1f, 1e-7f, {3.25f, -0.0f}};
    std::unique_ptr<char, FreeStringDeleter> text(static_cast<char*>(CueDataSpecialMessages(4, &cue, nullptr)));
    ASSERT_NE(text, nullptr);
    const std::string letters(text.get());
    ASSERT_EQ(letters.size(), 7704u);
    EXPECT_EQ(letters.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
    EXPECT_EQ(letters.substr(0, 8), "AAAAAAAB");  // the flags word, most significant byte first
    // Read back into a cue without a block: the same 3,852 bytes.
    THE_SEQ_CUE read{};
    read.DeviceType = kMediaServerDevice;
    read.Command = 1;
    EXPECT_EQ(CueDataSpecialMessages(3, &read, text.get()), nullptr);
    ASSERT_NE(read.SpecialCueData, nullptr);
    EXPECT_EQ(std::memcmp(read.SpecialCueData, block, sizeof(ONE_CUE_PARAMETER_BLOCK)), 0);
    // A short text fills the rest with zeros.
    CueDataSpecialMessages(3, &read, const_cast<char*>("AAAAAAAB"));
    const auto* shortBlock = static_cast<const ONE_CUE_PARAMETER_BLOCK*>(read.SpecialCueData);
    EXPECT_EQ(shortBlock->flags, kBlockHasData);
    EXPECT_EQ(shortBlock->entries[0].parameterNumber, 0);
    CueDataSpecialMessages(2, &read, nullptr);
    // A duplicated cue gets a block of its own with the same bytes.
    void* copy = CueDataSpecialMessages(1, &cue, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, cue.SpecialCueData);
    EXPECT_EQ(std::memcmp(copy, block, sizeof(ONE_CUE_PARAMETER_BLOCK)), 0);
    THE_SEQ_CUE duplicate = cue;
    duplicate.SpecialCueData = copy;
    CueDataSpecialMessages(2, &duplicate, nullptr);
    // Only layer cues carry a block.
    cue.Command = 2;
    EXPECT_EQ(CueDataSpecialMessages(4, &cue, nullptr), nullptr);
    cue.Command = 1;
}

// What the user does in the editor's dialog for the test below: move parameter 14 of the shown
// layer, then press OK or Cancel as `gPressOk` says.
bool gPressOk = false;
bool gTriedAnotherLayer = false;
bool EditXPosition() {
    gTriedAnotherLayer = CueEditSelectBlock(0, 5);
    CueEditSetEntry(14, ONEORVANEIIICUEPARAMETER{14, 1, 0.75f, 0, 0, 0, {0, 0}});
    return gPressOk;
}

TEST_F(LayerCues, TheEditorChangesOnlyTheCuesOwnBlockAndOnlyOnOk) {
    MakeCue(3, 14, 0.25f);
    ONEORVANE_PRESET* preset4 = GetOrvanePreset(4);
    const bool presetHadData = hasPresetLayerGotData(4, 3);
    SetCueEditDialogForTests(&EditXPosition);
    for (bool ok : {false, true}) {
        gPressOk = ok;
        const short result = GetEditType(2, &cue, nullptr);  // the command column
        EXPECT_EQ(result, ok ? 1 : 0);
        EXPECT_FALSE(gTriedAnotherLayer) << "a layer cue offers only its own layer";
        const auto* block = static_cast<ONE_CUE_PARAMETER_BLOCK*>(cue.SpecialCueData);
        float stored = -1;
        for (const auto& e : block->entries)
            if (CueEntryParameter(e) == 14) stored = e.value;
        EXPECT_FLOAT_EQ(stored, ok ? 0.75f : 0.25f) << (ok ? "OK" : "Cancel");
        EXPECT_FLOAT_EQ(LayerValue(3, 14), 0.75f) << "the live layer follows the editor either way";
    }
    EXPECT_EQ(hasPresetLayerGotData(4, 3), presetHadData) << "the preset named by data 1 is not touched";
    EXPECT_EQ(preset4, GetOrvanePreset(4));
    SetCueEditDialogForTests(nullptr);
}

}  // namespace
