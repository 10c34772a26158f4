// The preset command menu, renaming and the preset list rows and clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "engine/autofade.h"
#include "engine/engine.h"
#include "engine/seams.h"
#include "library/cue_editor.h"
#include "library/preset_commands.h"
#include "library/presets.h"
#include "library/register.h"
#include "support/test_support.h"

namespace {

using namespace orv;

class PresetCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        for (int layer = 0; layer < 32; ++layer) ResetLayerParameters(0, layer);
        SetMaxOrvLayers(2, 2);  // two layers in use
        RegisterLibrary();
        ResetPresetStore();
    }
    static std::vector<std::string> Items(const std::vector<PRESET_MENU_ITEM>& menu) {
        std::vector<std::string> out;
        for (const auto& i : menu)
            if (!i.separator) out.push_back(i.text);
        return out;
    }
};

TEST_F(PresetCommands, MenusPerContext) {
    const std::vector<std::string> layers = {"Load and Run Preset ctrl + 1", "Edit Preset", "SnapShot All Layers",
                                             "SnapShot Layer 1", "SnapShot Layer 2", "Run Layer 1", "Run Layer 2",
                                             "Clear All Layers", "Clear Layer 1", "Clear Layer 2",
                                             "Active SnapShot All Layers", "Active SnapShot Layer 1",
                                             "Active SnapShot Layer 2"};
    const auto menu = BuildPresetCommandMenu(kPresetMenuLayers, 0);
    EXPECT_EQ(Items(menu), layers);
    // A separator after each table row's items.
    EXPECT_FALSE(menu[0].separator);
    EXPECT_TRUE(menu[1].separator);
    EXPECT_TRUE(menu.back().separator);
    EXPECT_EQ(menu[7].reference, (20 << 16) | 1) << menu[7].text;

    const auto mixes = Items(BuildPresetCommandMenu(kPresetMenuMixes, 40));
    ASSERT_EQ(mixes.size(), 35u);
    EXPECT_EQ(mixes[0], "Load and Run Preset") << "preset 40 has no key";
    EXPECT_EQ(mixes[2], "Snapshot All Mixes");
    EXPECT_EQ(mixes[3], "Snapshot Mix 1");
    EXPECT_EQ(mixes[34], "Snapshot Mix 32");
    EXPECT_EQ(Items(BuildPresetCommandMenu(kPresetMenuCueEditor, 10)).size(), 13u + 33u);
    EXPECT_EQ(Items(BuildPresetCommandMenu(kPresetMenuLayers, 10))[0], "Load and Run Preset ctrl + Q");
    EXPECT_EQ(GetPresetKeyCharacter(39), '/');
    EXPECT_EQ(GetPresetKeyCharacter(40), 0);
}

TEST_F(PresetCommands, AChosenCommandRunsAtOnceAndNoChoiceChangesNothing) {
    GetGLMovie(1)->parameters[14].value.store(0.25f);
    EXPECT_FALSE(DoPresetCommandFromMenu(kPresetMenuLayers, 3, 0));
    EXPECT_FALSE(hasPresetLayerGotData(3, 1));
    // "SnapShot Layer 2" takes the live layer into the preset, without the queue.
    EXPECT_TRUE(DoPresetCommandFromMenu(kPresetMenuLayers, 3, (20 << 16) | 1));
    EXPECT_TRUE(hasPresetLayerGotData(3, 1));
    EXPECT_FALSE(hasPresetLayerGotData(3, 0));
    EXPECT_EQ(GetPresetQueueCount(), 0);
    GetGLMovie(1)->parameters[14].value.store(0.75f);
    EXPECT_TRUE(DoPresetCommandFromMenu(kPresetMenuLayers, 3, (40 << 16) | 1));  // "Run Layer 2"
    EXPECT_FLOAT_EQ(GetGLMovie(1)->parameters[14].value.load(), 0.25f);
    EXPECT_TRUE(DoPresetCommandFromMenu(kPresetMenuLayers, 3, (60 << 16) | 1));  // "Clear Layer 2"
    EXPECT_FALSE(hasPresetLayerGotData(3, 1));
}

TEST_F(PresetCommands, PresetListRowsNamesAndClicks) {
    AddPresetFXToPresetFXList();
    ASSERT_EQ(CountPresetFXList(), 800);
    PRESET_LIST_ELEMENT* e = FindPresetFXFromIndex(7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->preset, 7);
    EXPECT_EQ(FindPresetFXFromIndex(800), nullptr);
    PRESET_LIST_ELEMENT a{0, 0, 3}, b{0, 0, 9};
    EXPECT_LT(Compare_PresetFXInList(&a, &b), 0);

    // Rows: alternating backgrounds, selection colour, name or "no name", a box per layer.
    PRESET_LIST_ROW row = PresetFXList_Row(*e, 7);
    EXPECT_EQ(row.background, 0xffebe6e1u);
    EXPECT_EQ(PresetFXList_Row(*e, 8).background, 0xffe1e6ebu);
    EXPECT_EQ(row.number, "  8");
    EXPECT_EQ(row.name, "no name");
    ASSERT_EQ(row.layers.size(), 2u);
    EXPECT_EQ(row.layers[1].text, "  2");
    EXPECT_EQ(row.layers[1].colour, 0xffe6be78u);

    // The name column edits the name; an empty name draws as "no name"; cancel keeps it.
    EXPECT_EQ(EditPresetInfo(e, 100, 0, "Opening", nullptr), 4);
    EXPECT_EQ(PresetFXList_Row(*e, 7).name, "Opening");
    EditPresetInfo(e, 100, 0, nullptr, nullptr);
    EXPECT_EQ(PresetFXList_Row(*e, 7).name, "Opening");
    EXPECT_TRUE(EditPresetNameFromGLGui(7, ""));
    EXPECT_EQ(PresetFXList_Row(*e, 7).name, "no name");
    EXPECT_FALSE(EditPresetNameFromGLGui(800, "x"));

    // The number column performs the menu's choice; a layer with data shows it.
    EditPresetInfo(e, 40, (20 << 16) | 1, nullptr, nullptr);
    EXPECT_EQ(PresetFXList_Row(*e, 7).layers[1].colour, 0xffe66464u);
    e->flags = 1;
    EXPECT_EQ(PresetFXList_Row(*e, 7).background, 0xffcdc8c3u);

    // The drag handle gives a preset cue that runs the row's preset.
    THE_SEQ_CUE cue{};
    EditPresetInfo(e, 10, 0, nullptr, &cue);
    EXPECT_EQ(cue.DeviceType, 68);
    EXPECT_EQ(cue.Command, 1);
    EXPECT_EQ(cue.Data1, 7);

    // The layer column opens the cue editor on that layer of the preset.
    EXPECT_EQ(EditPresetLayer(e, 5 + 40 + 3), 4);
    int16_t preset = -1, layer = -1, mode = -1;
    GetCueEditTarget(&preset, &layer, &mode);
    EXPECT_EQ(preset, 7);
    EXPECT_EQ(layer, 1);
}

}  // namespace
