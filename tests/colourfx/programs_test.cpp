#include <gtest/gtest.h>

#include <string>

#include "colourfx/programs.h"

namespace {

using namespace orv;

// Rows come in any order from the libraries that provide them and are found by id; a second row
// for an id is refused and the first one stays.
TEST(ColourFXPrograms, RowsAreFoundByIdAndKeepTheirFirstRow) {
    Registry<COLOUR_SHADER_PLUGIN>& programs = ColourFXPrograms();
    programs.Clear();
    static const char kProgram[] = "!!ARBfp1.0\nEND\n";
    EXPECT_TRUE(programs.Add(21, {kColourFXKeys | kColourFXArbProgram, "BW - Variable", kProgram, "Red%", "Green%", "Blue%"},
                             Subsystem::Test));
    EXPECT_TRUE(programs.Add(0, {kColourFXArbProgram, "RGB -  arb ", kProgram}, Subsystem::Test));
    EXPECT_TRUE(programs.Add(20, {kColourFXArbProgram, "black white", kProgram, "-", "", nullptr}, Subsystem::Test));
    EXPECT_FALSE(programs.Add(0, {0, "another", nullptr}, Subsystem::Test));
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_EQ(programs.Rows()[0].key, 0);
    EXPECT_EQ(programs.Rows()[2].key, 21);
    EXPECT_STREQ(programs.Find(0)->name, "RGB -  arb ");
    EXPECT_EQ(programs.Find(1), nullptr);
    EXPECT_STREQ(programs.Find(21)->label1, "Red%");
    EXPECT_EQ(programs.Find(20)->label3, nullptr);
    programs.Clear();
}

}  // namespace
