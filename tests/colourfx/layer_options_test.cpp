// The layer options: the menu as shown, what its choices do, the getters and the settings keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colourfx/options.h"
#include "colourfx/register.h"
#include "core/prefs.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "layers/geometry_fx.h"
#include "engine/seams.h"
#include "support/engine_test_support.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// Starts a test with fresh engine state, an empty settings folder and layer options at their reset
// values, so choices made or saved by one test can't reach the next. Tests then act through
// DoLayerOptionsMenuChoice, whose reference number picks both the option group and the value.
class LayerOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetLayerOptions();
    }
    void TearDown() override {
        ResetLayerOptions();
        // Two tests call RegisterColourFX, which fills the engine's seams; this undoes it so that
        // later tests don't inherit the registration.
        ResetEngineSeams();
    }
    orvtest::TempDir dir;
};

TEST_F(LayerOptionsTest, TheMenuShowsItsItemsReferencesAndChecks) {
    DoLayerOptionsMenuChoice(2, 1002);  // intensity medium
    DoLayerOptionsMenuChoice(2, 1005);  // aspect ratio on
    DoLayerOptionsMenuChoice(2, 2003);  // movement high
    // Play-speed references are 3000 plus the row's code, so 3020 stores code 20.
    DoLayerOptionsMenuChoice(2, 3020);  // play speed "low speed"
    const std::vector<LAYER_OPTIONS_MENU_ITEM> items = BuildLayerOptionsMenu(2);
    // A leading "(" marks a disabled heading. References alone don't identify an item: two
    // headings share 1000 with the intensity OFF item, and the "xy" item shares 0 with the other
    // headings. That is why text, reference and check mark are compared at each position.
    const std::vector<LAYER_OPTIONS_MENU_ITEM> fixed = {
        {"(  Layer Reset", 1000, false},
        {" Reset to open white", 500, false},
        {" Reset to open white fade out", 501, false},
        {" Reset to black", 502, false},
        {"(  DMX Intensity Smoothness", 1000, false},
        {" OFF", 1000, false},
        {" LOW", 1001, false},
        {" MEDIUM", 1002, true},
        {" HIGH", 1003, false},
        {"( DMX Visual Smoothness - Enable ", 0, false},
        {"xy - scale - rotate xyz", 0, true},
        {"Keystone", 1004, false},
        {"Aspect ratio", 1005, true},
        {"( DMX Visual Smoothness - Overide", 0, false},
        {" OFF", 2000, false},
        {" LOW", 2001, false},
        {" MEDIUM", 2002, false},
        {" HIGH", 2003, true},
        {"( Movie playspeed ranges - Overide", 0, false},
    };
    // Strictly greater, because the first play-speed row is read at items[fixed.size()] below;
    // stopping here also keeps the loop from indexing past a short menu.
    ASSERT_GT(items.size(), fixed.size());
    for (size_t i = 0; i < fixed.size(); ++i) {
        EXPECT_EQ(items[i].text, fixed[i].text) << i;
        EXPECT_EQ(items[i].reference, fixed[i].reference) << i;
        EXPECT_EQ(items[i].checked, fixed[i].checked) << i;
    }
    // Then one item per play-speed override row, the chosen one checked.
    int checked = 0;
    for (size_t i = fixed.size(); i < items.size(); ++i) {
        EXPECT_GE(items[i].reference, 3000);
        if (items[i].checked) {
            ++checked;
            EXPECT_EQ(items[i].reference, 3020);
        }
    }
    // The loop would pass with no item checked at all, so the count is what proves that the chosen
    // row has its mark.
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(items[fixed.size()].text, GetPlayspeedOverideIndex(0)->name);
    // Layers run from 0 to 31; 32 and -1 are the nearest numbers outside and give an empty menu.
    EXPECT_TRUE(BuildLayerOptionsMenu(32).empty());
    EXPECT_TRUE(BuildLayerOptionsMenu(-1).empty());
}

// Through the program's registration, as the parameter input reads them.
TEST_F(LayerOptionsTest, ChoicesReachTheGettersInSecondsAndOutsideLayersReadZero) {
    RegisterColourFX();
    const EngineLayerOptionsSeam& get = EngineLayerOptions();
    DoLayerOptionsMenuChoice(0, 1001);
    EXPECT_FLOAT_EQ(get.GetLayerIntensitySmoothness(0), 0.1f);
    DoLayerOptionsMenuChoice(0, 1003);
    EXPECT_FLOAT_EQ(get.GetLayerIntensitySmoothness(0), 0.6f);
    DoLayerOptionsMenuChoice(0, 2002);
    EXPECT_FLOAT_EQ(get.GetLayerMovementOverideSmoothness(0), 0.2f);
    // 1004 and 1005 flip one flag, unlike the smoothness items, which set a value: from 0 the
    // first choice gives kSmoothKeystone and the second gives 0 again.
    DoLayerOptionsMenuChoice(31, 1004);
    EXPECT_EQ(get.GetLayerMovementSmoothnessEnables(31), kSmoothKeystone);
    DoLayerOptionsMenuChoice(31, 1004);  // twice: as it was
    EXPECT_EQ(get.GetLayerMovementSmoothnessEnables(31), 0);
    DoLayerOptionsMenuChoice(31, 3500);
    EXPECT_EQ(get.GetLayerPlaySpeedOveride(31), 500);
    DoLayerOptionsMenuChoice(31, 0);     // "xy - scale - rotate xyz" and headings do nothing
    // 3500 was accepted as code 500, the top of the range. 3501 would be 501, and it is ignored
    // rather than limited, so the earlier 500 stays.
    DoLayerOptionsMenuChoice(31, 3501);  // beyond the play-speed range
    DoLayerOptionsMenuChoice(32, 1003);
    EXPECT_EQ(get.GetLayerPlaySpeedOveride(31), 500);
    for (int32_t layer : {-1, 32, 1000}) {
        EXPECT_EQ(get.GetLayerIntensitySmoothness(layer), 0.0f);
        EXPECT_EQ(get.GetLayerMovementOverideSmoothness(layer), 0.0f);
        EXPECT_EQ(get.GetLayerMovementSmoothnessEnables(layer), 0);
        EXPECT_EQ(get.GetLayerPlaySpeedOveride(layer), 0);
    }
}

TEST_F(LayerOptionsTest, ResetChoicesResetTheLayer) {
    ONEGLMOVIE* m = GetGLMovie(1);
    ASSERT_NE(m, nullptr);
    // Parameter 7 is the layer's intensity. It starts above zero so that the 0 checked below can
    // only come from the reset choice.
    m->parameters[7].value = 0.25f;
    DoLayerOptionsMenuChoice(1, 501);  // open white, faded out
    EXPECT_EQ(m->parameters[7].value, 0.0f);
}

TEST_F(LayerOptionsTest, SettingsCoverTheLayersInUseOnly) {
    SetMaxOrvLayers(2, 8);
    // With 8 layers in use, 0 and 7 are the first and last that are saved. Layer 8 still accepts
    // choices, but it lies just outside what saving and loading cover.
    for (int32_t layer : {0, 7, 8}) {
        DoLayerOptionsMenuChoice(layer, 1002);
        DoLayerOptionsMenuChoice(layer, 1005);
        DoLayerOptionsMenuChoice(layer, 2001);
        DoLayerOptionsMenuChoice(layer, 3010);
    }
    EXPECT_EQ(SaveLayerOptionSettings(), 8);
    float f = 0;
    int32_t v = 0;
    EXPECT_TRUE(GetFloatWithKeyIndexPreferences(kPrefsSettings, "Layer/smoothIntensity", 7, &f));
    // Smoothness is stored in hundredths of a second, while the getters give seconds: MEDIUM
    // intensity of 0.3 is saved as 30, and LOW movement of 0.05 as 5.
    EXPECT_FLOAT_EQ(f, 30);
    EXPECT_TRUE(GetFloatWithKeyIndexPreferences(kPrefsSettings, "Layer/smoothMovement", 0, &f));
    EXPECT_FLOAT_EQ(f, 5);
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Layer/movementSmoothFlags", 0, 4, &v));
    EXPECT_EQ(v, kSmoothAspect);
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Layer/playspeedoveride", 7, 4, &v));
    EXPECT_EQ(v, 10);
    EXPECT_FALSE(GetFloatWithKeyIndexPreferences(kPrefsSettings, "Layer/smoothIntensity", 8, &f));

    // Loading: what is stored comes back; a missing key leaves the option as it was.
    ResetLayerOptions();
    DoLayerOptionsMenuChoice(3, 2003);
    // Without this removal a stored movement value for layer 3 would replace the HIGH chosen just
    // above, and the 0.4 check could not show that a missing key is skipped.
    RemoveSavePreferences(kPrefsSettings, "Layer/smoothMovement/3");
    // Differs from the MEDIUM that layer 8 had at the save, so reading 0.1 after the load shows
    // that the load left this layer alone.
    DoLayerOptionsMenuChoice(8, 1001);
    EXPECT_EQ(LoadLayerOptionSettings(), 8);
    EXPECT_FLOAT_EQ(GetLayerIntensitySmoothness(7), 0.3f);
    EXPECT_EQ(GetLayerPlaySpeedOveride(0), 10);
    EXPECT_FLOAT_EQ(GetLayerMovementOverideSmoothness(3), 0.4f);
    EXPECT_FLOAT_EQ(GetLayerIntensitySmoothness(8), 0.1f);
}

// A layer's colour FX and geometry FX parameters are labelled by its current effects in the cue
// editor's reading of them: the colour FX's three labels ("" for one it does not use), the
// geometry FX's FX 1 and FX 2 labels ("fx 1" and "fx 2" when it has none).
TEST_F(LayerOptionsTest, CueEditLabelsComeFromTheLayersCurrentEffects) {
    RegisterColourFX();
    ResetGeometryTable();
    SetUpGeometryLookup();
    struct Case {
        int32_t colourFX, geometryFX;
        int32_t parameter;
        const char* label;
    };
    // Parameters 8 to 10 take their labels from the colour FX, 35 and 36 from the geometry FX.
    // Colour FX 30 labels only its first parameter, so 9 comes back empty. Parameter 7 belongs to
    // neither and keeps its own name.
    const Case cases[] = {
        {21, 0, 8, "Red%"},      {21, 0, 10, "Blue%"},   {30, 0, 8, "Mask%"}, {30, 0, 9, ""},
        {10, 0, 9, "Green"},     {0, 40, 35, "X tile"},  {0, 40, 36, "Y tile"},
        {0, 0, 7, "Intensity"},
    };
    ONEGLMOVIE* m = GetGLMovie(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colourFX) + "/" + std::to_string(c.geometryFX) + " parameter " +
                     std::to_string(c.parameter));
        // Parameters 11 and 13 select the colour FX and the geometry FX. Both are written for
        // every case, since the layer is shared and an effect left from the previous row could
        // otherwise supply the label.
        m->parameters[11].value = static_cast<float>(c.colourFX);
        m->parameters[13].value = static_cast<float>(c.geometryFX);
        float value = 0;
        // Starts as a text no case expects, so the empty label of colour FX 30 must really be
        // written; an empty start would pass even if the call left the string alone.
        std::string label = "unchanged";
        ASSERT_TRUE(GetOrvIIIParamForCueEdit(2, c.parameter, &value, &label));
        EXPECT_EQ(label, c.label);
    }
}

}  // namespace
