// Screen gamma presets: the built-in and stored forms, loading and saving through the output
// device's settings, the preset menu, and a recall onto a real X server's CRTC ramp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "devices/framework/settings.h"
#include "outputs/register.h"
#include "outputs/screen_gamma.h"
#include "outputs/stages.h"
#include "platform/display/gamma_ramp.h"
#include "platform/toolbox/toolbox.h"
#include "support/settings_folder.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

using namespace orv;

// A built-in resource: name, then the three tables as big-endian floats, `size` bytes in all.
std::string BuiltIn(const char* name, float (*curve)(int k, int channel), size_t size = kScreenGammaResourceSize) {
    // The string starts as zeros, so at most 63 copied characters leave byte 63 as the name's
    // terminator, and the samples that don't fit stay zero.
    std::string bytes(size, '\0');
    std::strncpy(bytes.data(), name, 63);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 256; ++k) {
            // Tables start after the 64-byte name and take 1024 bytes apiece, 256 floats of 4
            // bytes. Green sample 255 therefore lies at 64 + 1024 + 1020 = 2108.
            const size_t at = 64 + 1024 * static_cast<size_t>(c) + 4 * static_cast<size_t>(k);
            // A sample that doesn't fit whole within `size` is left out, so a shortened resource
            // can be built without writing past the string.
            if (at + 4 > size) continue;
            const float f = curve(k, c);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            // The highest byte goes first whatever the host's byte order: 0.5f has the bits
            // 0x3F000000 and is written as 3F 00 00 00.
            for (int b = 0; b < 4; ++b) bytes[at + static_cast<size_t>(b)] = static_cast<char>(bits >> (24 - 8 * b));
        }
    return bytes;
}

// Runs from 0 to 0.5 at k = 255, so it can't be mistaken for the identity ramp, which ends at 1.
float Half(int k, int) { return k / 510.0f; }
// Red rises, green is flat and blue falls, so swapped or repeated channels show up when a ramp is
// read back.
float PerChannel(int k, int c) { return c == 0 ? k / 255.0f : c == 1 ? 0.5f : 1.0f - k / 255.0f; }

// Gives a test an empty resources folder and presets in their reset state. A test puts its
// built-in files and stored blocks in place first and then sends message 1, because that message
// is what loads them.
class ScreenGamma : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "res" / "gamma");
        orvtest::UseFreshSettingsFolder(dir.path() / "app", dir.path() / "res");
        ResetScreenGammaPresets();
        RegisterOutputs();
        // The stage records are shared between tests, so a preset or startup flag set by one would
        // otherwise show up in the next one's menu checks.
        for (int16_t o = 0; o < 4; ++o) {
            GetOrvaneIIIStage(o)->currentGammaPreset = 0;
            GetOrvaneIIIStage(o)->setPresetAtStartup = 0;
        }
    }
    void TearDown() override { ResetScreenGammaPresets(); }
    // The file carries the resource ID, 2000 plus the preset index, so preset 4 is read from
    // gAMa_2004.bin.
    void PutBuiltIn(int preset, const std::string& bytes) {
        orvtest::WriteFile(dir.path() / "res" / "gamma" / ("gAMa_" + std::to_string(2000 + preset) + ".bin"), bytes);
    }
    orvtest::TempDir dir;
};

TEST_F(ScreenGamma, BuiltInStoredAndMissingPresets) {
    PutBuiltIn(0, BuiltIn("Half", Half));
    // Presets 1 and 2 miss the expected size by one byte in either direction, so the size has to
    // match exactly for a built-in to load.
    PutBuiltIn(1, BuiltIn("Short", Half, kScreenGammaResourceSize - 1));
    PutBuiltIn(2, BuiltIn("Long", Half, kScreenGammaResourceSize + 1));
    PutBuiltIn(3, BuiltIn("Replaced", Half));
    SCREEN_GAMMA_TABLE saved;
    std::strcpy(saved.name, "Saved");
    for (int k = 0; k < 256; ++k) saved.red[k] = saved.green[k] = saved.blue[k] = 0.25f;
    saved.hasData = 1;
    saved.sampleCount = 256;
    auto block = std::make_unique<std::vector<uint8_t>>(PutScreenGammaRecord(saved));
    ASSERT_EQ(block->size(), kScreenGammaRecordSize);
    // ID 2003 is also the ID of the built-in "Replaced", so preset 3 has both forms and the stored
    // one must win.
    UpdateSettingsResource(std::move(block), SettingsType("gAMa"), 2003);
    // A stored record of the wrong size is ignored.
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(kScreenGammaRecordSize - 1, 0xFF), SettingsType("gAMa"),
                           2004);
    ScreenGammaPresetsMessages(1);
    const SCREEN_GAMMA_TABLE* half = GetScreenGammaPresetIndex(0);
    EXPECT_STREQ(half->name, "Half");
    EXPECT_EQ(half->hasData, 1);
    EXPECT_EQ(half->sampleCount, 256u);
    EXPECT_FLOAT_EQ(half->green[255], 0.5f);
    // Four ways to end up without data: a short built-in, a long built-in, a stored block of the
    // wrong size, and nothing at all. The table still holds a usable ramp, where sample 51 is 51 /
    // 255 = 0.2.
    for (int16_t p : {1, 2, 4, 19}) {
        SCOPED_TRACE(p);
        const SCREEN_GAMMA_TABLE* t = GetScreenGammaPresetIndex(p);
        EXPECT_EQ(t->hasData, 0);
        EXPECT_FLOAT_EQ(t->red[51], 0.2f) << "the identity ramp";
        EXPECT_FLOAT_EQ(t->blue[255], 1.0f);
    }
    EXPECT_STREQ(GetScreenGammaPresetIndex(3)->name, "Saved");
    EXPECT_FLOAT_EQ(GetScreenGammaPresetIndex(3)->red[200], 0.25f);
    // Valid indices are 0 to 19. Outside them the result is null, unlike an empty preset, which
    // still returns a table.
    EXPECT_EQ(GetScreenGammaPresetIndex(20), nullptr);
    EXPECT_EQ(GetScreenGammaPresetIndex(-1), nullptr);
    // Saved and read back byte for byte.
    ScreenGammaPresetsMessages(5);
    // Preset 0 came from a built-in file, yet message 5 writes it in the stored form under ID
    // 2000.
    SettingsBlock back = LoadSettingsResourceEndian(SettingsType("gAMa"), 2000, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, PutScreenGammaRecord(*GetScreenGammaPresetIndex(0)));
    EXPECT_EQ((*back)[3176], 1);
}

TEST_F(ScreenGamma, MenuAndRecall) {
    PutBuiltIn(4, BuiltIn("Warm", PerChannel));
    ScreenGammaPresetsMessages(1);
    std::vector<GAMMA_MENU_ITEM> items = BuildGammaPresetMenu(1);
    // The startup toggle and the separator come before the twenty presets, so preset p is item p +
    // 2 and its text shows p + 1: preset 4 is items[6], "Recall Preset 5".
    ASSERT_EQ(items.size(), 22u);
    EXPECT_EQ(items[0].text, "Set Preset At Startup");
    EXPECT_FALSE(items[0].checked);
    EXPECT_EQ(items[1].text, "(-");
    EXPECT_EQ(items[2].text, "Recall Preset 1  -- Empty ");
    EXPECT_EQ(items[6].text, "Recall Preset 5 Warm");
    // A recall item's reference is 0x80000 plus the preset index, while 0x70000 stands for the
    // startup toggle.
    EXPECT_EQ(items[6].reference, 0x80004);
    // Headless: the output has no X display, the recall only notes the preset.
    DoGammaPresetMenuChoice(1, 0x80004);
    EXPECT_EQ(GetCurrentGammaPreset(1), 4);
    EXPECT_EQ(GetAppliedGammaPreset(1), 4);
    items = BuildGammaPresetMenu(1);
    int checked = 0;
    // Counting starts at 2 to pass over the startup toggle, which has a check mark of its own.
    // Exactly one preset may be marked.
    for (size_t i = 2; i < items.size(); ++i) checked += items[i].checked;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(items[6].checked);
    DoGammaPresetMenuChoice(1, 0x70000);
    EXPECT_EQ(GetSetPresetGammaAtStartup(1), 1);
    EXPECT_TRUE(BuildGammaPresetMenu(1)[0].checked);
    // Choosing the same item again flips the flag back, so the choice is a toggle and not a plain
    // set.
    DoGammaPresetMenuChoice(1, 0x70000);
    EXPECT_EQ(GetSetPresetGammaAtStartup(1), 0);
    // A preset outside 0..19 is not recalled; nor is an unknown operation.
    UpdateScreenGammaTable(3, 1, 20);
    UpdateScreenGammaTable(3, 1, -1);
    UpdateScreenGammaTable(2, 1, 7);
    UpdateScreenGammaTable(3, 9, 7);
    EXPECT_EQ(GetCurrentGammaPreset(1), 4);
    EXPECT_TRUE(BuildGammaPresetMenu(9).empty());
}

// The menu as it pops up, driven by a scripted mouse on the offscreen toolkit: the item released
// over acts, the separator line does nothing.
TEST_F(ScreenGamma, ThePopUpActsOnTheItemReleasedOver) {
    using namespace orv::platform;
    PutBuiltIn(4, BuiltIn("Warm", PerChannel));
    ScreenGammaPresetsMessages(1);
    ToolboxSettings settings;
    settings.backend = "offscreen";
    settings.scriptedClock = true;
    InitToolbox(settings);
    // Presses at the menu's corner and releases over item `item` (from 1, 18 pixels each).
    auto choose = [](int item) {
        // The first coordinate runs down the menu. Item 7 is released at 300 + 18 * 6 + 5 = 413,
        // five pixels inside its row and so clear of the border with item 6.
        ScriptDrag(ScriptNowMs() + 10, {TbPoint{300, 300}, TbPoint{static_cast<short>(300 + 18 * (item - 1) + 5), 310}}, 30);
        TbEvent e;
        // Takes events up to the scripted press, so that the menu opens with the button already
        // down and tracks the rest of the drag. The loop also ends if no event arrives.
        while (NextEvent(e, 1) && e.what != kEvMouseDown) {
        }
        DoGammaPresetMenu(1, 300, 300);
    };
    choose(1);  // "Set Preset At Startup"
    EXPECT_EQ(GetSetPresetGammaAtStartup(1), 1);
    choose(2);  // the separator
    EXPECT_EQ(GetSetPresetGammaAtStartup(1), 1);
    EXPECT_EQ(GetCurrentGammaPreset(1), 0);
    choose(7);  // "Recall Preset 5 Warm"
    EXPECT_EQ(GetCurrentGammaPreset(1), 4);
    // The recall must leave the startup flag from the first choice alone.
    EXPECT_EQ(GetSetPresetGammaAtStartup(1), 1);
    ShutdownToolbox();
}

// The presets the program ships: twenty named curves, each different, loaded from the resources
// folder the program uses.
TEST_F(ScreenGamma, TheShippedPresetsLoadWithTheirNamesAndCurves) {
    // Replaces the empty resources folder from SetUp, and has to come before message 1, which
    // reads from the folder in force.
    orvtest::UseFreshSettingsFolder(dir.path() / "app", orvtest::SourceDir() / "resources");
    ScreenGammaPresetsMessages(1);
    std::vector<std::string> names;
    for (int16_t p = 0; p < 20; ++p) {
        const SCREEN_GAMMA_TABLE* t = GetScreenGammaPresetIndex(p);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->hasData, 1) << p;
        EXPECT_EQ(t->sampleCount, 256u) << p;
        ASSERT_GT(std::strlen(t->name), 0u) << p;
        // Compares with the names gathered so far, so a repeated name fails at its second
        // appearance.
        for (const std::string& n : names) EXPECT_NE(n, t->name);
        names.emplace_back(t->name);
        for (int k = 0; k < 256; ++k) {
            EXPECT_GE(t->red[k], 0.0f);
            EXPECT_LE(t->blue[k], 1.0f);
        }
    }
    // One sample per preset, at an index k where the curve can be told from its neighbours:
    // "Inverted" at 0 must give 1, where a rising ramp would give 0.
    struct Case {
        int16_t preset;
        const char* name;
        int k;
        float red, green, blue;
    };
    // Sample 128 of the identity ramp is about 0.502; raised to 2.2 it is about 0.220, far outside
    // the 1e-5 tolerance.
    const float mid = 128.0f / 255.0f;
    for (const Case& c : {Case{0, "Linear", 128, mid, mid, mid},
                          Case{2, "Gamma 2.2", 128, std::pow(mid, 2.2f), std::pow(mid, 2.2f), std::pow(mid, 2.2f)},
                          Case{11, "Dim 50%", 255, 0.5f, 0.5f, 0.5f}, Case{15, "Inverted", 0, 1, 1, 1},
                          Case{17, "Green only", 255, 0, 1, 0}}) {
        const SCREEN_GAMMA_TABLE* t = GetScreenGammaPresetIndex(c.preset);
        EXPECT_STREQ(t->name, c.name);
        EXPECT_NEAR(t->red[c.k], c.red, 1e-5) << c.name;
        EXPECT_NEAR(t->green[c.k], c.green, 1e-5) << c.name;
        EXPECT_NEAR(t->blue[c.k], c.blue, 1e-5) << c.name;
    }
    EXPECT_EQ(BuildGammaPresetMenu(0)[4].text, "Recall Preset 3 Gamma 2.2");
}

// The recall sets the CRTC ramp of a real X server, read back through RandR.
TEST(ScreenGammaXvfbPeer, RecallSetsTheDisplaysRamp) {
    if (!orvtest::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    orvtest::TempDir dir;
    // This test doesn't use the fixture, so it prepares the folders and resets the presets itself.
    std::filesystem::create_directories(dir.path() / "res" / "gamma");
    orvtest::UseFreshSettingsFolder(dir.path() / "app", dir.path() / "res");
    orvtest::WriteFile(dir.path() / "res" / "gamma" / "gAMa_2007.bin", BuiltIn("Warm", PerChannel));
    orvtest::Xvfb x("320x240x24", true);
    ASSERT_TRUE(x.ready());
    const char* before = std::getenv("DISPLAY");
    // A copy is needed because setenv may invalidate the text getenv returned. `before` is used
    // afterwards just to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    setenv("DISPLAY", x.name().c_str(), 1);
    ResetScreenGammaPresets();
    ScreenGammaPresetsMessages(1);
    ONEORV3STAGE* stage = GetOrvaneIIIStage(0);
    const uint32_t displayBefore = stage->displayID.load();
    // The recall needs an output that has a display; with none it would just note the preset. The
    // old ID is put back below.
    stage->displayID = 1;
    UpdateScreenGammaTable(3, 0, 7);
    std::vector<float> r, g, b;
    // The result is kept and asserted after the display ID and DISPLAY are restored, since a
    // failing ASSERT leaves the function at once and would pass the changed state on to later
    // tests.
    const bool read = platform::GetDisplayGammaRamp(0, &r, &g, &b);
    stage->displayID = displayBefore;
    if (before) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    ASSERT_TRUE(read);
    ASSERT_GE(r.size(), 2u);
    EXPECT_NEAR(r.back(), 1.0f, 1e-3);
    // The server decides the ramp's length, so the checks use its ends and a place inside it
    // instead of fixed indices. Green is flat, so a third of the way in must read 0.5. The
    // tolerance leaves room for RandR's 16-bit values.
    EXPECT_NEAR(g[g.size() / 3], 0.5f, 1e-3);
    EXPECT_NEAR(b.front(), 1.0f, 1e-3);
    EXPECT_NEAR(b.back(), 0.0f, 1e-3);
    EXPECT_EQ(GetCurrentGammaPreset(0), 7);
    ResetScreenGammaPresets();
}

}  // namespace
