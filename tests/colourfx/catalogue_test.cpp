/*
 * Checks the colour shader list and what hangs off it: lookups by position and by id, names, flags
 * and labels, the texts of a few extended parameters, a help link, the stored choice of list and
 * the type keys of the gamma presets. No test here makes a GL context, so all of this has to work
 * from tables and settings alone. The tests share the library's process-wide state: the designs,
 * the edited preset and the loaded choice. The test that renames designs resets them at its end,
 * and the one that loads a choice first moves the settings to a temporary folder and forgets the
 * choice afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "colourfx/arb_programs.h"
#include "colourfx/catalogue.h"
#include "colourfx/designs.h"
#include "devices/framework/settings.h"
#include "engine/layer.h"
#include "support/settings_folder.h"

namespace {

using namespace orv;

// The settings type of the stored list choice; with number 5000 it names the one record that
// StoredChoice writes and reads back.
constexpr long kCLsh = SettingsType("CLsh");

// Positions, ids and the fall-back to entry 0 for ids and positions outside the list.
TEST(ColourFXCatalogue, PositionsAndIdsFollowTheList) {
    // A wrong count ends the test at once, because the positions below depend on it: 166 is the
    // last one inside the list and 167 the first one outside.
    ASSERT_EQ(GetNumColourShaderPlugins(), 167);
    EXPECT_EQ(GetIndexedColourFXID(0), 0);
    // Positions do not follow the order of ids: position 20 holds id 6 and position 43 holds id 5,
    // so one can't stand in for the other.
    EXPECT_EQ(GetIndexedColourFXID(20), 6);
    EXPECT_EQ(GetIndexedColourFXID(43), 5);
    EXPECT_EQ(GetIndexedColourFXID(76), 121);
    EXPECT_EQ(GetIndexedColourFXID(77), 150);
    EXPECT_EQ(GetIndexedColourFXID(127), 200);
    EXPECT_EQ(GetIndexedColourFXID(166), 239);
    // One past the end and -1 both give id 0, so the result alone does not tell a bad position
    // from position 0.
    EXPECT_EQ(GetIndexedColourFXID(167), 0);
    EXPECT_EQ(GetIndexedColourFXID(-1), 0);
    // Every id appears once, so an id's position gives back the id.
    for (short i = 0; i < GetNumColourShaderPlugins(); ++i)
        EXPECT_EQ(GetColourFXIDIndex(GetIndexedColourFXID(i)), i) << "position " << i;
    // Ids without a row: 8 and 110 are gaps between ids in use, 240 follows the id at the last
    // position, and -1 and 1000000000 are far from any. Position and name fall back to entry 0,
    // while the questions about a dialog are answered with no.
    for (long missing : {8L, -1L, 240L, 1000000000L, 110L}) {
        EXPECT_EQ(GetColourFXIDIndex(missing), 0) << missing;
        EXPECT_STREQ(GetColourShaderPluginName(missing), "RGB -  arb ") << missing;
        EXPECT_FALSE(HasColourShaderInfoDialog(missing)) << missing;
        EXPECT_EQ(DoPluginColourFXInfoDialog(0, missing), 0) << missing;
    }
    EXPECT_EQ(GetDefaultTextureProgramTargetType(), kArbFragmentProgram);
}

TEST(ColourFXCatalogue, NamesFlagsAndLabels) {
    struct Case {
        long id;
        const char* name;
        uint32_t flags;
        const char *l1, *l2, *l3;
    };
    const Case cases[] = {
        {60, "Gamma bw", 0x10, "bw gamma", "-", "-"},
        {80, "RGB Layer Blend 1", 0x18, "Red", "Green", "Blue"},
        {30, "mask", 0x13, "Mask%", "", ""},
        {31, "invert mask 1", 0x13, "Red", "Green", "Blue"},
        {36, "invert mask 1 fade", 0x11, "Red", "Green", "Blue"},
        {121, "transparent 3D - blacks", 0x11, "Red", "Green", "Blue"},
        {73, "Solarise", 0x10, "", "", ""},
        // The design rows are named after their designs.
        {152, "FX Design-Sunrise", 0x10, "Red", "Green", "Blue"},
        {153, "FX Design-", 0x10, "Red", "Green", "Blue"},
        {160, "FX Design-Eleven", 0x10, "Red", "Green", "Blue"},
        {219, "RGB - user preset 20", 0x10, "Red", "Green", "Blue"},
        {220, "HSC - user preset 1", 0x10, "Hue", "Sat", "Contrast"},
    };
    ResetProgrammableShaders();
    // A design's id is its index plus 150: design 2 gives its name to id 152 and design 10 to id
    // 160. Design 3 keeps the empty name of a reset, so id 153 shows the bare prefix "FX Design-".
    std::snprintf(GetProgrammableShaderInfo(2)->name.data(), 257, "Sunrise");
    std::snprintf(GetProgrammableShaderInfo(10)->name.data(), 257, "Eleven");
    // Before anything asks for the name, the row keeps its own.
    EXPECT_STREQ(GetColourShadersList()[GetColourFXIDIndex(153)].plugin.name, "FX Design 4");
    for (const Case& c : cases) {
        // Cleared for each case, so a value left over from the case before can't pass for an
        // answer.
        uint32_t flags = 0;
        const char *l1 = nullptr, *l2 = nullptr, *l3 = nullptr;
        const COLOUR_SHADER_ENTRY* e = GetColourShaderPluginFlagsLabels(c.id, &flags, &l1, &l2, &l3);
        // Stops here on null, because the next line reads through the pointer.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->id, c.id);
        EXPECT_STREQ(GetColourShaderPluginName(c.id), c.name) << c.id;
        EXPECT_EQ(flags, c.flags) << c.id;
        EXPECT_STREQ(l1, c.l1) << c.id;
        EXPECT_STREQ(l2, c.l2) << c.id;
        EXPECT_STREQ(l3, c.l3) << c.id;
    }
    // The names live in the process-wide designs, so they are cleared before another test looks at
    // them.
    ResetProgrammableShaders();
    // Null out pointers are allowed.
    EXPECT_NE(GetColourShaderPluginFlagsLabels(5, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The gamma presets open their editor; nothing else built in has one here.
    EXPECT_TRUE(HasColourShaderInfoDialog(200));
    // Positions 127 and 166 hold ids 200 and 239, so this and the line before try both ends of the
    // presets in the list.
    EXPECT_TRUE(HasColourShaderInfoDialog(239));
    EXPECT_FALSE(HasColourShaderInfoDialog(0));
    // The call returns 0 here just as it does for a missing id, so its effect shows only in the
    // edited preset, read back next with the same first argument, 1.
    EXPECT_EQ(DoPluginColourFXInfoDialog(1, 205), 0);
    EXPECT_EQ(GetEditedGammaShaderColourFX(1), 205);
}

// The extended parameter labels of ids 125, 140 and 141, by C6 and C7 for the key's mode and clip.
TEST(ColourFXCatalogue, ExtendedLabels) {
    auto layer = std::make_unique<ONEGLMOVIE>();
    // Puts the shader id in parameter 11, C6 in 64 and C7 in 65, then returns the label for
    // `selector`. The buffer starts as "untouched", so a selector that has no label comes back as
    // that word and not as an empty string; the call itself returns 0 in both cases.
    auto label = [&](long id, short selector, float c6 = 0, float c7 = 0) {
        layer->parameters[11].value = static_cast<float>(id);
        layer->parameters[64].value = c6;
        layer->parameters[65].value = c7;
        char text[64] = "untouched";
        EXPECT_EQ(GetColourPluginExtendedParameterNameLabels(selector, layer.get(), text, 0), 0);
        return std::string(text);
    };
    EXPECT_EQ(label(125, 103), "test 1");
    // Id 125 has a label for selector 103 but none for 105, so the caller's buffer must stay as it
    // was.
    EXPECT_EQ(label(125, 105), "untouched");
    EXPECT_EQ(label(140, 104), "A Layer");
    EXPECT_EQ(label(140, 106), "threshold");
    EXPECT_EQ(label(141, 103), "FX Mix %");
    EXPECT_EQ(label(141, 104), "B Layer");
    EXPECT_EQ(label(131, 103), "untouched");
    EXPECT_EQ(label(0, 103), "untouched");
    EXPECT_EQ(label(141, 500), "untouched");
    // A C6 of n/255 picks mode n, from 0 for lum key to 3 for screen. 1.0 stands for 255, which
    // has no mode, and falls back to lum key, as do -3 and 1e30. For C7, 1/255 and the larger
    // values clip to A, while 0 and -1 do not. The added 1e-4 is about a fortieth of a step and
    // keeps 2/255 and 3/255 just above theirs.
    const struct {
        float c6, c7;
        const char *mode, *clip;
    } keys[] = {
        {0, 0, "comp mode-lum key", "mask clip-no clip"},
        {1.0f / 255, 1.0f / 255, "comp mode-inv lum key", "mask clip-clip to A"},
        {2.0f / 255 + 1e-4f, 0, "comp mode-multply", "mask clip-no clip"},
        {3.0f / 255 + 1e-4f, 0.5f, "comp mode-screen", "mask clip-clip to A"},
        {1.0f, 1.0f, "comp mode-lum key", "mask clip-clip to A"},
        {-3.0f, -1.0f, "comp mode-lum key", "mask clip-no clip"},
        {1e30f, 1e30f, "comp mode-lum key", "mask clip-clip to A"},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(label(141, 105, k.c6, k.c7), k.mode) << k.c6;
        EXPECT_EQ(label(141, 106, k.c6, k.c7), k.clip) << k.c7;
    }
}

TEST(ColourFXCatalogue, Mask141HelpLink) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteColFXMask141HTML(4, f, 0), 0);
    // Any answer but 0 means that nothing was written for this number; the text read below proves
    // it.
    EXPECT_EQ(WriteColFXMask141HTML(5, f, 0), 1);
    // Going from writing to reading on one stream needs a repositioning in between, and the text
    // starts at the front.
    std::rewind(f);
    char text[128] = {};
    ASSERT_NE(std::fgets(text, sizeof text, f), nullptr);
    // fgets stops at a line end, which it keeps, at a full buffer or at the end of the file. The
    // link is shorter than the buffer and has no line end, so an exact match also shows that the
    // file holds nothing else.
    EXPECT_STREQ(text, "<a href=\"Scripts/pdfdocs/maskfx141.pdf\">mask fx 141 pdf </a>");
    std::fclose(f);
}

// The stored list choice: only an exact 4-byte record of one of the two targets counts; the
// text-shader choice is kept for saving while the fragment program list draws.
TEST(ColourFXCatalogue, StoredChoice) {
    orvtest::UseFreshSettingsFolder(std::filesystem::temp_directory_path() / "orv-colourfx-choice");
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t saved;
    };
    // The four bytes are read with the highest first: 00 00 82 00 is 0x8200, the text-shader
    // target, while 00 82 00 00 is 0x820000 and counts as no choice. The rows of three and five
    // bytes carry the right digits at the wrong length.
    const Case cases[] = {
        {{0x00}, kArbFragmentProgram},
        {{0x00, 0x00, 0x88, 0x04}, kArbFragmentProgram},
        {{0x00, 0x00, 0x82, 0x00}, kAtiTextFragmentShader},
        {{0x00, 0x00, 0x12, 0x34}, kArbFragmentProgram},
        {{0x00, 0x00, 0x00, 0x00}, kArbFragmentProgram},
        {{0x00, 0x82, 0x00}, kArbFragmentProgram},
        {{0x00, 0x00, 0x82, 0x00, 0x00}, kArbFragmentProgram},
        {{0x00, 0x82, 0x00, 0x00}, kArbFragmentProgram},
    };
    for (const Case& c : cases) {
        UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(c.bytes), kCLsh, 5000);
        // The choice is held in memory once loaded, so it is dropped to make the load read the
        // record just stored.
        ForgetColourShadersPrefs();
        LoadColourShadersPrefs();
        EXPECT_EQ(GetColourShaderVersionInUse(), kArbFragmentProgram);
        EXPECT_EQ(GetNumColourShaderPlugins(), 167);
        EXPECT_EQ(GetSavedglFragmentTextureMode(), c.saved) << c.bytes.size();
        // Saving writes the choice back as it was read.
        SaveColourShaderPrefs();
        SettingsBlock stored = LoadSettingsResource(kCLsh, 5000);
        ASSERT_TRUE(stored);
        // Must hold before the four bytes are indexed. It also shows that a record of another
        // length is replaced by one of four bytes.
        ASSERT_EQ(stored->size(), 4u);
        // Puts the bytes together highest first. The casts come before the shifts because a byte
        // would otherwise become a signed int, where a shift by 24 reaches the sign bit.
        const uint32_t v = (uint32_t((*stored)[0]) << 24) | (uint32_t((*stored)[1]) << 16) |
                           (uint32_t((*stored)[2]) << 8) | (*stored)[3];
        EXPECT_EQ(v, static_cast<uint32_t>(c.saved));
    }
    // Only the two targets are taken as the next choice; it waits for the next start.
    ForgetColourShadersPrefs();
    // 0x1234 is neither target, so the choice stays at the default that forgetting left.
    SetglFragmentTextureMode(0x1234);
    EXPECT_EQ(GetSavedglFragmentTextureMode(), kArbFragmentProgram);
    SetglFragmentTextureMode(kAtiTextFragmentShader);
    EXPECT_EQ(GetSavedglFragmentTextureMode(), kAtiTextFragmentShader);
    EXPECT_EQ(GetColourShaderVersionInUse(), kArbFragmentProgram);
    ForgetColourShadersPrefs();
    // No record at all: the fragment program list.
    orvtest::UseFreshSettingsFolder(std::filesystem::temp_directory_path() / "orv-colourfx-choice-none");
    LoadColourShadersPrefs();
    EXPECT_EQ(GetSavedglFragmentTextureMode(), kArbFragmentProgram);
    ForgetColourShadersPrefs();
    // A slot outside 0..4 loads the choice and makes nothing.
    SetUpArbProgramsPreContext(5);
    // 0 is a name GL gives to no program, so here it stands for none made.
    EXPECT_EQ(GetColourProgramID(4, 0), 0u);
}

// The shader types a gamma preset can switch to, as the design document stores them.
TEST(ColourFXCatalogue, CustomDefinitionsAndTheirKeys) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* keys = GetColfxShaderTypeKeysAutoInit(0, &count);
    // The loop below indexes three entries, so a shorter list must end the test here.
    ASSERT_EQ(count, 3u);
    const auto& rows = customColourDefinitions();
    const char* const kKeys[] = {"RGB", "HSC", "alpha test"};
    // Keys and definitions run in step: keys[i] has to carry the shader type of rows[i], or a
    // document would name one type and load another.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(keys[i].keyText, kKeys[i]);
        EXPECT_EQ(keys[i].value, rows[i].shaderType);
        EXPECT_NE(rows[i].program, nullptr);
    }
    EXPECT_EQ(rows[1].shaderType, SettingsType("CHsC"));
    EXPECT_EQ(rows[2].shaderType, SettingsType("ATst"));
    // The way back, from a type to its text, takes the key function itself as an argument and
    // searches the list that it returns.
    EXPECT_STREQ(GetAutoInitAtrributeValueStringFromValue(&GetColfxShaderTypeKeysAutoInit, SettingsType("CHsC")), "HSC");
    EXPECT_TRUE(keys[0].flags & kAttrKeyDefault);
}

}  // namespace
