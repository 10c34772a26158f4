// The HUD windows kept across a restart: the keys saved into the settings, the fallbacks a load
// takes (window-id keys, then row keys, then the older window blocks), the shown-layer mask, the
// 20-pixel minimum and the mixes that are never listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/prefs_hooks.h"
#include "devices/framework/settings.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr long Code(const char (&c)[5]) {
    return static_cast<long>((static_cast<uint32_t>(c[0]) << 24) | (static_cast<uint32_t>(c[1]) << 16) |
                             (static_cast<uint32_t>(c[2]) << 8) | static_cast<uint32_t>(c[3]));
}

class HudPersistence : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir.path(), dir.path() / "res");
        ResetMultiHUD();
    }
    void TearDown() override {
        ResetMultiHUD();
        ResetPreferencesStore();
        PrefsShell().Reset();
    }
    // What a restart does: the settings written at quit and read again, the HUD back to its start.
    void Restart() {
        ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
        ResetPreferencesStore();
        LoadPreferencesFile(kPrefsSettings);
        ResetMultiHUD();
    }
    int32_t Key(const char* key, int32_t i, int32_t j) {
        int32_t v = -12345;
        GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, key, i, j, 4, &v);
        return v;
    }
    orvtest::TempDir dir;
};

TEST_F(HudPersistence, WindowsKeepTheirPlacesAcrossARestart) {
    const CGRect place{-40, 30, 500, 420};
    SetHUDPresetPosition(1, kHudIDLayers, 0xF, &place);
    GetMultiHUDRow(3)->out[1].visible = 1;  // Layers on output 2
    GetHudOutputSettings(1).pages[static_cast<size_t>(HudPageSettingIndex("HUD/layersInRow"))] = 12;
    GetHudOutputSettings(1).shownLayers[20] = 1;
    MultiHUDPersistentPrefs(5);
    EXPECT_EQ(Key("HUDbyID/xpos", 1, kHudIDLayers), -40);
    EXPECT_EQ(Key("HUDbyID/width", 1, kHudIDLayers), 500);
    EXPECT_EQ(Key("HUD/ypos", 1, 3), 30);
    EXPECT_EQ(Key("HUD/visible", 1, 3), 1);
    EXPECT_EQ(Key("HUD/visible", 0, 3), 0);
    Restart();
    GetHudOutputSettings(1) = HUD_OUTPUT_SETTINGS{};
    MultiHUDPersistentPrefs(1);
    CGRect got;
    GetHUDPosition(1, kHudIDLayers, &got);
    EXPECT_EQ(got.x, -40);
    EXPECT_EQ(got.y, 30);
    EXPECT_EQ(got.width, 500);
    EXPECT_EQ(got.height, 420);
    EXPECT_TRUE(GetIsMultiHUDScreenOn(1, kHudIDLayers));
    EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDLayers));
    EXPECT_EQ(GetHudOutputSettings(1).pages[static_cast<size_t>(HudPageSettingIndex("HUD/layersInRow"))], 12);
    EXPECT_EQ(GetHudOutputSettings(1).shownLayers[20], 1);
}

TEST_F(HudPersistence, LoadFallsBackToRowKeysThenWindowBlocks) {
    // Only the row keys of Stats (row 0) on output 1.
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/xpos", 0, 0, 77);
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/ypos", 0, 0, -66);
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUD/visible", 0, 0, 1);
    // Only the older block of Screen (id 11) on output 1, and a block of the wrong size for Inputs.
    const auto block = MakeHudWindowBlock(1, -120, 45, 999, 999);
    UpdateSettingsResourceEndian(std::make_unique<std::vector<uint8_t>>(block.begin(), block.end()),
                                 Code("hud1"), 2000 + kHudIDScreen, 0);
    UpdateSettingsResourceEndian(std::make_unique<std::vector<uint8_t>>(50, 1), Code("hud1"), 2000 + kHudIDInputs, 0);
    // The shown layers as a mask: layers 2 and 31.
    UpdateSettingsResourceEndian(std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{0x80, 0, 0, 0x04}),
                                 Code("huL1"), 2000, 0);
    MultiHUDPersistentPrefs(1);
    CGRect got;
    GetHUDPosition(0, kHudIDStats, &got);
    EXPECT_EQ(got.x, 77);
    EXPECT_EQ(got.y, -66);
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDStats));
    GetHUDPosition(0, kHudIDScreen, &got);
    EXPECT_EQ(got.x, -120);
    EXPECT_EQ(got.y, 45);
    EXPECT_EQ(got.width, 320);  // a block never sets the size
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDScreen));
    EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDInputs));
    const auto& layers = GetHudOutputSettings(0).shownLayers;
    EXPECT_EQ(layers[2], 1);
    EXPECT_EQ(layers[31], 1);
    EXPECT_EQ(layers[0], 0);  // the mask wins over the first eight
    // Output 2 has no mask and no keys: layers 1 to 8 shown.
    EXPECT_EQ(GetHudOutputSettings(1).shownLayers[7], 1);
}

TEST_F(HudPersistence, MinimumSizeAndMixesPast32) {
    // DMX Artnet (row 2) has flag 0x10: a stored size below 20 is raised to 20.
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/xpos", 0, kHudIDDMXArtnet, 0);
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/width", 0, kHudIDDMXArtnet, 3);
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/height", 0, kHudIDDMXArtnet, -50);
    // Screen Select's size is never loaded (flag 0x20000).
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/xpos", 0, kHudIDScreenSelect, 0);
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/width", 0, kHudIDScreenSelect, 900);
    MultiHUDPersistentPrefs(1);
    EXPECT_EQ(GetMultiHUDRow(2)->width, 20);
    EXPECT_EQ(GetMultiHUDRow(2)->height, 20);
    EXPECT_EQ(GetMultiHUDRow(44)->width, 120);
    std::vector<int32_t> ids(64);
    ids.resize(static_cast<size_t>(GetMultiHUDWindowListIDs(ids.data(), 64)));
    for (int32_t id = kHudIDFirstMix + 32; id < kHudIDFirstMix + 36; ++id)
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kHudIDFirstMix + 31), 1);
}

// Stored values a hand-edited or damaged file may hold: positions and sizes past 16 bits are
// clamped to them, a size below 1 leaves the window its own (the rows the 20-pixel minimum raises
// aside); each is one line of the start-up log.
TEST_F(HudPersistence, StoredValuesPastSixteenBitsOrBelowOneSize) {
    struct Case {
        const char* key;
        int32_t stored;
        int16_t x, y, width, height;  // Stats (520 x 476 in the table) after the load
        const char* logged;
    };
    const Case cases[] = {
        {"HUDbyID/xpos", 100000, 32767, 0, 350, 476, "xpos/0/12 of 100000 clamped to 32767"},
        {"HUDbyID/ypos", -70000, 0, -32768, 350, 476, "ypos/0/12 of -70000 clamped to -32768"},
        {"HUDbyID/width", 70000, 0, 0, 32767, 476, "width/0/12 of 70000 clamped to 32767"},
        {"HUDbyID/width", -5, 0, 0, 520, 476, "width/0/12 of -5 not loaded"},
        {"HUDbyID/height", 0, 0, 0, 350, 476, "height/0/12 of 0 not loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        ResetMultiHUD();
        for (const char* key : {"HUDbyID/xpos", "HUDbyID/ypos"})
            SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, key, 0, kHudIDStats, 0);
        SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/width", 0, kHudIDStats, 350);
        SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "HUDbyID/height", 0, kHudIDStats, 476);
        SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, c.key, 0, kHudIDStats, c.stored);
        MultiHUDPersistentPrefs(1);
        const MULTI_HUD_WINDOW* stats = GetMultiHUDRow(0);
        EXPECT_EQ(stats->out[0].x, c.x);
        EXPECT_EQ(stats->out[0].y, c.y);
        EXPECT_EQ(stats->width, c.width);
        EXPECT_EQ(stats->height, c.height);
        const std::vector<std::string> lines = CopyLogLines(findLog(kLogStartup));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find("HUD: stored") != std::string::npos; }),
                  &c - cases + 1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(c.logged) != std::string::npos; }),
                  1);
    }
}

}  // namespace
