/*
 * Checks how the media server's layer settings and its matrix of 32 rows by 32 layers are stored,
 * switched and bounded. Values enter through the user interface, DMX, remote or preference
 * setters, and are read back through the getters the panels use. OrvMessages(5) puts the live
 * state into the preferences store and OrvMessages(1) takes it out again, so a round trip needs
 * them in that order with a file save and reload between. The fixture gives each test a temporary
 * settings folder and a cleared matrix.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/cue.h"
#include "support/engine_test_support.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

class MediaServerDevice : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(app, app);
        orvtest::ResetEngineState();
        SetNumOrvInstances(4);
        // Kind 2 is addressed by its second argument, kinds 0 and 1 by the layer in the third,
        // hence the two loops.
        for (int r = 0; r < 32; ++r) SetOrvIIIOldSchoolLayerOutputEnableFromPrefs(2, static_cast<int16_t>(r), 0, 0);
        for (int l = 0; l < 32; ++l) {
            SetOrvIIIOldSchoolLayerOutputEnableFromPrefs(0, 0, static_cast<int16_t>(l), 0);
            SetOrvIIIOldSchoolLayerOutputEnableFromPrefs(1, 0, static_cast<int16_t>(l), 0);
        }
    }
    void TearDown() override {
        ResetPreferencesStore();
        SetApplicationFolders("");
        SetNumOrvInstances(0);
    }
    // Dropping the store before loading makes the file the only source of the values checked
    // afterwards. Call it after OrvMessages(5), or the live state is not in what gets saved.
    void Restart() {
        ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
        ResetPreferencesStore();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::ResetEngineState();
    }
    orvtest::TempDir dir;
    // Declared after dir because its initialiser reads dir.path(), and members are initialised in
    // declaration order.
    fs::path app = dir.path() / "app";
};

TEST_F(MediaServerDevice, LayerSettingsAndTheEnableMatrixSurviveASaveAndALoad) {
    ORV_LAYER_PANEL* p = GetOrvLayerPanel(1);
    p->layerOn = 1;
    p->currentDisplayMode = 4;
    std::strcpy(p->displayedName, "Backdrop \xC3\xA9");
    SetOrvIIIParamFromController(1, 39, 12);
    SetOrvIIILayerOutputEnableFromGUI(0, 1, 1);
    SetOrvIIILayerOutputEnableFromGUI(1, 3, 1);
    // Layers 0 and 2 of row 2 give the stored mask 1 + 4 = 5 that the end of the test reads.
    SetOrvIIILayerOutputEnableFromGUI(2, 0, 1);
    SetOrvIIILayerOutputEnableFromGUI(2, 2, 1);
    SetOrvIIILayerOutputEnableFromGUI(31, 31, 1);
    EXPECT_EQ(OrvMessages(5, nullptr), 0);
    Restart();
    *p = ORV_LAYER_PANEL{};
    // With layer 1 switched off in every row, row 0's switch can only come back on through the
    // load.
    for (short r = 0; r < 32; ++r) SetOrvIIILayerOutputEnableFromGUI(r, 1, 0);
    SetOrvIIIParamFromController(0, 29, 7);
    EXPECT_EQ(OrvMessages(1, nullptr), 0);
    EXPECT_EQ(p->layerOn, 1);
    EXPECT_EQ(p->currentDisplayMode, 4);
    EXPECT_STREQ(p->displayedName, "Backdrop \xC3\xA9");
    EXPECT_EQ(p->syncID, 12);
    EXPECT_FLOAT_EQ(GetGLMovie(1)->parameters[39].value.load(), 12.0f);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 1));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(1, 3));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(2, 0));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(2, 2));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(2, 1));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(31, 31));
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[29].value.load(), 0.0f);  // the start-up file flip ends on file 0
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[28].value.load(), 0.0f);
    int32_t mask = 0;
    // Index 0 of this key is row 2, with one bit per layer.
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Mix/subMixOutputEnable", 0, 4, &mask));
    EXPECT_EQ(mask, 5);
}

TEST_F(MediaServerDevice, TheOlderStoredFormLoadsIntoTheMatrixAndIsWrittenBack) {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Mix/subMixOutputEnable", 0, 5);
    // Bit 31 stands for layer 31; the cast is there because the store takes signed 32-bit
    // integers.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Mix/subMixOutputEnable", 29, static_cast<int32_t>(0x80000000u));
    // Rows 0 and 1 have keys of their own, indexed by layer, with a whole integer for each switch.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerOutputEnable1", 2, 1);
    // Any nonzero value need not be 1 to count as on: this 7 loads as on and is written back as 1.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerOutputEnable2", 3, 7);
    OrvMessages(1, nullptr);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(2, 0));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(2, 1));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(2, 2));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(31, 31));  // sub-mix 29 -> row 31
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 2));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(1, 3));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(0, 3));
    OrvMessages(5, nullptr);
    int32_t v = 0;
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Mix/subMixOutputEnable", 0, 4, &v);
    EXPECT_EQ(v, 5);
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Layer/layerOutputEnable2", 3, 4, &v);
    EXPECT_EQ(v, 1);
    // Sub-mixes 30 and 31 would be rows 32 and 33: never stored, so they save as empty.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Mix/subMixOutputEnable", 30, 3);
    OrvMessages(1, nullptr);
    OrvMessages(5, nullptr);
    // v still holds 1 from the previous read, so the expected 0 cannot be a leftover.
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Orv3Mix/subMixOutputEnable", 30, 4, &v);
    EXPECT_EQ(v, 0);
}

TEST_F(MediaServerDevice, EnableSwitchesFromUserInterfaceRemoteAndDmx) {
    // From DMX, 2 switches off and 3 switches on; after either, the switch's source is no longer
    // internal.
    SetOrvIIILayerOutputEnableFromDMX(3, 1, 2);
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(3, 1));
    EXPECT_FALSE(GetOrvIIILayerOutputSourceIsInternal(3, 1));
    SetOrvIIILayerOutputEnableFromDMX(3, 1, 3);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(3, 1));
    SetOrvIIILayerOutputEnableFromDMX(3, 1, 7);  // other values do nothing
    EXPECT_FALSE(GetOrvIIILayerOutputSourceIsInternal(3, 1));
    // Here 2 means toggle, unlike in the DMX call: the switch was left on by DMX value 3, so it
    // goes off.
    SetOrvIIILayerOutputEnableFromGUI(3, 1, 2);  // a user toggle takes the switch back
    EXPECT_TRUE(GetOrvIIILayerOutputSourceIsInternal(3, 1));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(3, 1));
    // Rows run from 0 to 31, so these two calls fall just outside at either end.
    SetOrvIIILayerOutputEnableFromRemote(32, 1, 1);
    SetOrvIIILayerOutputEnableFromRemote(-1, 1, 1);
    // A capacity of 8 leaves layers 0 to 7, so the remote's request for layer 8 is refused and the
    // one for 7 is taken.
    SetMaxOrvLayers(2, 8);
    SetOrvIIILayerOutputEnableFromRemote(3, 8, 1);
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(3, 8));
    SetOrvIIILayerOutputEnableFromRemote(3, 7, 1);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(3, 7));
    SetMaxOrvLayers(2, 32);
    EXPECT_EQ(SetOrvIIILayerOutputEnable(3, 7, 9), 0);  // bad op
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(3, 7));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(40, 7));
    // Solo counts from 1, so 4 is layer 3. It overrides the matrix both ways: layer 3 shows
    // although its switches are off, and layer 7 is hidden although its switch in row 3 is on.
    SetSoloChannel(4);
    for (short row : {0, 3, 31}) {
        EXPECT_TRUE(GetLayerVisibilityFromGUI(row, 3));
        EXPECT_FALSE(GetLayerVisibilityFromGUI(row, 7));
    }
    SetSoloChannel(0);
}

TEST_F(MediaServerDevice, CapacityPreferencesAndMessages) {
    // The request is kept as given, and op 4 returns 40, but the layer count in use is capped at
    // 32.
    SetMaxOrvLayers(2, 40);
    EXPECT_EQ(GetNumOrv3Layers(), 32);
    EXPECT_EQ(SetMaxOrvLayers(4, 0), 40);
    SetMaxOrvLayers(2, 8);
    EXPECT_EQ(GetNumOrv3Layers(), 8);
    EXPECT_EQ(GetGLMovie(8), nullptr);
    EXPECT_NE(GetGLMovie(7), nullptr);
    // Still 32 while the capacity is 8, so op 7 does not follow the current setting.
    EXPECT_EQ(SetMaxOrvLayers(7, 0), 32);
    EXPECT_EQ(SetMaxOrvLayers(5, 0), 1);
    EXPECT_EQ(SetMaxOrvLayers(6, 0), 0);
    SetMaxOrvLayers(2, 32);
    EXPECT_EQ(OrvMessages(3, nullptr), 0);
    THE_SEQ_CUE cue{};
    // Device IDs count from 0 and the displayed number from 1.
    cue.DeviceID = 0;
    char text[64];
    EXPECT_STREQ(OrvDeviceString(&cue, text), "Orvane Layers 1");
    // Op 2 sets the edited layer and op 1 returns it, ignoring the 0 passed. Layer 5 is accepted
    // although SetUp made only 4 instances.
    EXPECT_EQ(SetCurrentEdit(2, 5), 0);
    EXPECT_EQ(SetCurrentEdit(1, 0), 5);
}

}  // namespace
