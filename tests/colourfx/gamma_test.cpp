// The colour presets' and edge blends' curves: what the colour presets file holds after a load
// and a save, and what curve a point text gives.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "colourfx/gamma.h"
#include "core/prefs.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// A colour presets file as a user might have it: preset 1 with its own master curve and the HSC
// type, preset 3 with a red curve, edge 5 with its own curve, and the bad point texts of
// preset 7's master curve (one per point).
const char kColourPresets[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CC/colourFXShaderType/1</key><integer>1128821571</integer>
	<key>CC/CFlag/1</key><integer>1</integer>
	<key>CC/xy/1/0/0</key><string>0.000000 255.000000</string>
	<key>CC/xy/1/0/1</key><string>60.000000 190.000000</string>
	<key>CC/xy/1/0/2</key><string>190.000000 60.000000</string>
	<key>CC/xy/1/0/3</key><string>255.000000 0.000000</string>
	<key>CC/CFlag/3</key><integer>3</integer>
	<key>CC/xy/3/1/1</key><string>50.000000 100.000000</string>
	<key>CC/xy/7/0/0</key><string>abc</string>
	<key>CC/xy/7/0/1</key><string>nan 70</string>
	<key>CC/xy/7/0/2</key><string>300 -5</string>
	<key>CC/xy/7/0/3</key><string>240</string>
	<key>BC/CFlag/5</key><integer>1</integer>
	<key>BC/xy/5/0/1</key><string>40.000000 10.000000</string>
	<key>Unrelated/key</key><string>kept only while loaded</string>
</dict>
</plist>
)";

class ColourPresetCurves : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetGammaShaders();
    }
    void TearDown() override { ResetGammaShaders(); }
    std::filesystem::path File() const { return GetPreferencesFile(kPrefsColourPresets)->url; }
    void WriteFile(const char* text) {
        std::ofstream out(File());
        out << text;
    }
    std::string Saved() {
        EXPECT_EQ(SavePreferencesFile(kPrefsColourPresets, false), 0);
        return orvtest::ReadFile(File());
    }
    orvtest::TempDir dir;
};

TEST_F(ColourPresetCurves, LoadedCurvesAndTypesSaveBackAndDefaultsWriteNoPoints) {
    WriteFile(kColourPresets);
    EXPECT_EQ(ColourShaderPreferencesMessages(1), 0);
    const ONE_GAMMA_SHADER* p1 = GetGammaShaderInfo(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->shaderType, kGammaShaderTypeHSC);
    EXPECT_FLOAT_EQ(p1->points[0][1].x, 60);
    EXPECT_FLOAT_EQ(p1->points[0][1].y, 190);
    EXPECT_NEAR(p1->tables[0][0], 255, 1);  // the falling curve, splined
    EXPECT_NEAR(p1->tables[0][255], 0, 1);
    // Curves without keys are the identity.
    EXPECT_FLOAT_EQ(p1->points[2][2].x, 200);
    EXPECT_FLOAT_EQ(GetGammaShaderInfo(0)->tables[0][128], 128);
    EXPECT_EQ(GetGammaShaderInfo(0)->cFlags, kGammaPointsSet);

    EXPECT_EQ(ColourShaderPreferencesMessages(5), 0);
    const std::string saved = Saved();
    EXPECT_NE(saved.find("<key>CC/xy/1/0/1</key>\n\t<string>60.000000 190.000000</string>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<key>CC/colourFXShaderType/1</key>"), std::string::npos);
    EXPECT_NE(saved.find("<key>CC/xy/3/1/1</key>\n\t<string>50.000000 100.000000</string>"), std::string::npos);
    EXPECT_NE(saved.find("<key>CC/CFlag/3</key>\n\t<integer>3</integer>"), std::string::npos);
    EXPECT_NE(saved.find("<key>BC/xy/5/0/1</key>\n\t<string>40.000000 10.000000</string>"), std::string::npos);
    // A preset with default curves and the RGB type writes neither points nor a type.
    EXPECT_EQ(saved.find("CC/xy/0/"), std::string::npos);
    EXPECT_EQ(saved.find("CC/colourFXShaderType/0"), std::string::npos);
    EXPECT_EQ(saved.find("BC/xy/0/"), std::string::npos);
    // The file is the curves' own: other keys go with the save.
    EXPECT_EQ(saved.find("Unrelated/key"), std::string::npos);

    // Loading what was saved gives the same curves.
    ResetGammaShaders();
    ResetPreferencesStore();
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    ColourShaderPreferencesMessages(1);
    EXPECT_FLOAT_EQ(GetGammaShaderInfo(1)->points[0][2].x, 190);
    EXPECT_EQ(GetGammaShaderInfo(3)->cFlags, 3);
    EXPECT_FLOAT_EQ(GetCurrentEdgeBlendGammaShaderEdit(1, 1)->points[0][1].x, 40);
}

TEST_F(ColourPresetCurves, ASaveBeforeAnyLoadLeavesTheStoredFileAlone) {
    WriteFile(kColourPresets);
    const std::string before = orvtest::ReadFile(File());
    EXPECT_EQ(ColourShaderPreferencesMessages(5), 0);
    EXPECT_EQ(ColourShaderPreferencesMessages(2), 0);
    SaveAllAppXMLPreferences();
    EXPECT_EQ(orvtest::ReadFile(File()), before);
}

TEST_F(ColourPresetCurves, OtherMessagesChangeNothing) {
    WriteFile(kColourPresets);
    for (int16_t message : {0, 3, 4, 6, -1}) EXPECT_EQ(ColourShaderPreferencesMessages(message), 0);
    EXPECT_EQ(GetGammaShaderInfo(1)->shaderType, 0);
    EXPECT_EQ(GetGammaShaderInfo(1)->cFlags, 0);
}

// Each unreadable part of a point text keeps the default point's value; numbers are kept in
// 0..255. Preset 7's x values come out 0, 50, 255, 240: falling, so its table is the identity
// rather than a spline through them, with no value that is not a number.
TEST_F(ColourPresetCurves, BadPointTextsKeepDefaultsAndNeverBreakTheTable) {
    WriteFile(kColourPresets);
    ColourShaderPreferencesMessages(1);
    const ONE_GAMMA_SHADER* p7 = GetGammaShaderInfo(7);
    const struct {
        int point;
        float x, y;
    } cases[] = {
        {0, 0, 0},      // "abc": nothing read
        {1, 50, 70},    // "nan 70": x stays the default
        {2, 255, 0},    // "300 -5": both limited
        {3, 240, 255},  // "240": y stays the default
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(p7->points[0][c.point].x, c.x) << c.point;
        EXPECT_FLOAT_EQ(p7->points[0][c.point].y, c.y) << c.point;
    }
    for (int k = 0; k < kGammaTableSize; ++k) {
        ASSERT_TRUE(std::isfinite(p7->tables[0][k]));
        EXPECT_FLOAT_EQ(p7->tables[0][k], static_cast<float>(k));
    }
}

// A master curve saved with all four x values 0 counts as no points: set-up gives it the
// default curves again.
TEST_F(ColourPresetCurves, AllZeroMasterPointsAreReplacedByTheDefaults) {
    WriteFile(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CC/xy/4/0/0</key><string>0 10</string>
	<key>CC/xy/4/0/1</key><string>0 20</string>
	<key>CC/xy/4/0/2</key><string>0 30</string>
	<key>CC/xy/4/0/3</key><string>0 40</string>
	<key>CC/xy/4/1/1</key><string>80 20</string>
</dict>
</plist>
)");
    ColourShaderPreferencesMessages(1);
    const ONE_GAMMA_SHADER* p4 = GetGammaShaderInfo(4);
    for (int c = 0; c < kGammaCurveCount; ++c) EXPECT_TRUE(IsDefaultCurveInputPoints(p4->points[c])) << c;
    EXPECT_EQ(p4->cFlags & kGammaPointsSet, kGammaPointsSet);
}

TEST(ColourPresetRecords, LookupsOutOfRangeGiveNothing) {
    ResetGammaShaders();
    EXPECT_EQ(GetMaxGammaShaders(), 50);
    EXPECT_NE(GetGammaShaderInfo(49), nullptr);
    EXPECT_EQ(GetGammaShaderInfo(50), nullptr);
    EXPECT_EQ(GetGammaShaderInfo(static_cast<unsigned>(-1)), nullptr);
    EXPECT_EQ(GetPresetGammaTextureID(-1), 0u);
    EXPECT_EQ(GetPresetGammaTextureID(50), 0u);
    for (auto [mix, edge] : {std::pair{-1, 0}, {32, 0}, {0, 4}, {0, -1}}) {
        EXPECT_EQ(GetCurrentEdgeBlendGammaShaderEdit(static_cast<int16_t>(mix), static_cast<int16_t>(edge)), nullptr);
        EXPECT_EQ(GetEdgeBlendGammaTextureID(static_cast<int16_t>(mix), static_cast<int16_t>(edge)), 0u);
    }
    // An edge asked for before any load gets the identity curve.
    const ONE_GAMMA_SHADER* e = GetCurrentEdgeBlendGammaShaderEdit(31, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(IsDefaultCurveInputPoints(e->points[0]));
    EXPECT_FLOAT_EQ(e->tables[0][200], 200);
    long id = 99;
    SetOutputEditedColourFX(0, 6);
    EXPECT_EQ(GetCurrentGammaShaderEdit(0, &id), nullptr);
    EXPECT_EQ(id, 6);
    SetOutputEditedColourFX(0, 239);
    EXPECT_EQ(GetCurrentGammaShaderEdit(0, &id), GetGammaShaderInfo(39));
    EXPECT_EQ(GetCurrentGammaShaderEdit(4, nullptr), nullptr);
    ResetGammaShaders();
}

}  // namespace
