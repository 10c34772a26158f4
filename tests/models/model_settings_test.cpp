// The exact maps and the model editor's configurations survive a save and load of the mix
// settings through the main settings file; a settings file without them loads as before.
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "core/prefs.h"
#include "engine/parameters.h"
#include "models/exactmap/exactmap.h"
#include "models/model_editor.h"
#include "outputs/mix_settings.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// Checks that exact maps and model editor configurations survive a trip through the preferences
// store and the settings file, that an empty store gives the defaults, and that controller and DMX
// values reach the exact-map controller slots. The tests work on program-wide state through its
// accessors, so the fixture gives each one a fresh settings folder, a wired program and reset
// maps. Saving takes two steps, live objects to store and store to file, and loading runs them
// backwards.
class ModelSettings : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir_.path() / "app");
        WireProgram(WiringOptions{false});
        ResetExactMaps();
        ResetModelEditorConfigs();
    }
    // Undoes SetUp and empties the shared maps, configurations and preferences, so no test sees
    // what an earlier one left behind.
    void TearDown() override {
        ResetExactMaps();
        ResetModelEditorConfigs();
        UnwireProgram();
        ResetAllSeams();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    orvtest::TempDir dir_;
};

TEST_F(ModelSettings, MapsAndConfigurationsComeBackFromTheSettingsFile) {
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(4);
    c->name = "stage left";
    InsertOneMapFromExactMap(c, 2, 0, 51);
    // Slot 7 is filled directly while slots 1 to 6 stay unused, so the count of 2 after loading
    // also shows that gaps keep their place.
    c->elements[7] = MakeNewExactMapElement(55);
    c->elements[7].name = "warp";
    c->elements[7].points[2].outputX = 321.5f;
    c->elements[7].points[2].joinName = "A";
    c->elements[7].level2 = 0.25f;
    // Mix 3 uses configuration 4; the numbers differ so that a mix-up of the two would show.
    GetExactMapConfigForMix(3)->config = 4;
    GetExactMapConfigForMix(3)->screenSpace = 1;
    ONE_MODEL_EDITOR_CONFIG* m = GetModelEditorConfig(2);
    m->cameraRotateY = 33;
    m->fieldOfView = 60;
    m->groupDisplayMode[5] = 20;
    m->groupWinding[5] = 1;
    // The blanks at both ends must survive, since the OBJ reader's group names carry them too.
    m->lookAtFrom = " wall ";
    SaveKelmarSettings();
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);

    // The live objects and the store are both emptied, so the values checked below can come from
    // nowhere but the file.
    ResetExactMaps();
    ResetModelEditorConfigs();
    ResetPreferencesStore();
    LoadPreferencesFile(kPrefsSettings);
    LoadKelmarSettings();
    c = GetExactMapConfig(4);
    EXPECT_EQ(c->name, "stage left");
    EXPECT_EQ(CountExactMapElementsInUse(c), 2);
    EXPECT_EQ(c->elements[0].kind, kExactMapTriangle);
    EXPECT_EQ(c->elements[7].kind, kExactMapWarp);
    EXPECT_EQ(c->elements[7].name, "warp");
    EXPECT_FLOAT_EQ(c->elements[7].points[2].outputX, 321.5f);
    EXPECT_EQ(c->elements[7].points[2].joinName, "A");
    EXPECT_FLOAT_EQ(c->elements[7].level2, 0.25f);
    EXPECT_EQ(GetExactMapConfigForMix(3)->config, 4);
    EXPECT_EQ(GetExactMapConfigForMix(3)->screenSpace, 1);
    m = GetModelEditorConfig(2);
    EXPECT_FLOAT_EQ(m->cameraRotateY, 33);
    EXPECT_FLOAT_EQ(m->fieldOfView, 60);
    EXPECT_EQ(m->groupDisplayMode[5], 20);
    EXPECT_EQ(m->groupWinding[5], 1);
    EXPECT_EQ(m->lookAtFrom, " wall ");

    // A deleted element stays deleted after the next save and load.
    DeleteMapsFromExactMap(c, 1, 0);
    // No file is written this time and the store is kept, so the trip runs through the store
    // alone. It still holds the earlier entry for slot 7, which this save must replace.
    SaveKelmarSettings();
    ResetExactMaps();
    LoadKelmarSettings();
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(4)), 1);
    // Deleting slot 0 moved the later elements down by one, so the warp element went from 7 to 6.
    EXPECT_EQ(GetExactMapConfig(4)->elements[6].name, "warp");
}

TEST_F(ModelSettings, ASettingsFileWithoutThemLoadsAsBefore) {
    LoadKelmarSettings();
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(0)), 0);
    EXPECT_EQ(GetExactMapConfigForMix(0)->config, 0);
    EXPECT_FLOAT_EQ(GetModelEditorConfig(0)->fieldOfView, 45.0f);
    EXPECT_FLOAT_EQ(GetModelEditorConfig(0)->cameraTranslate[2], -5.0f);
}

}  // namespace

namespace {

// The controller parameters of the exact-map kind reach the 80 controller slots through the
// program's wiring, from a controller and from DMX input.
TEST_F(ModelSettings, ExactMapControlParametersReachTheControllerSlots) {
    // Slot 79 is the last of the 80. Parameter 401 sets the intensity and raises its changed flag.
    orv::SetOrvIIIParamFromControllerFloat(79, 401, 0.5f);
    EXPECT_FLOAT_EQ(orv::GetExactMapController(79)->intensity.load(), 0.5f);
    EXPECT_EQ(orv::GetExactMapController(79)->intensityChanged.load(), 1);
    orv::SetOrvIIIParamFromControllerFloat(80, 401, 0.5f);  // no slot 80: nothing, no crash
    // The DMX byte is scaled to the range of the intensity: 255 becomes 1.0.
    orv::SetOrvIIIParamFromDMXInput(3, 401, false, 255);
    EXPECT_FLOAT_EQ(orv::GetExactMapController(3)->intensity.load(), 1.0f);
    orv::SetOrvIIIParamFromControllerFloat(4, 400, 17);
    EXPECT_EQ(orv::GetExactMapController(4)->source.load(), 17);
}

}  // namespace
