#include <gtest/gtest.h>

#include "hud/kit/hud_tables.h"

namespace {

using namespace orv;

void DrawNothing(ONEGLOUTPUT*) {}

// Pages and window kinds are rows keyed by their ids, whatever order the libraries add them in;
// an id added twice keeps its first row.
TEST(HudTables, PagesAndWindowKindsAreRowsByTheirIds) {
    HudPages().Clear();
    HudWindowKinds().Clear();
    EXPECT_TRUE(HudPages().Add(128, {nullptr, nullptr, 6, 800, 400, 0, "Presets"}, Subsystem::Test));
    EXPECT_TRUE(HudPages().Add(10, {&DrawNothing, nullptr, 1, 240, 150, 0, "Software"}, Subsystem::Test));
    EXPECT_TRUE(HudPages().Add(19, {nullptr, nullptr, 1, 600, 500, kHudPageDisabled, "ArtNet Inputs"}, Subsystem::Test));
    EXPECT_FALSE(HudPages().Add(10, {nullptr, nullptr, 1, 1, 1, 0, "again"}, Subsystem::Test));
    ASSERT_EQ(HudPages().size(), 3u);
    EXPECT_EQ(HudPages().Rows()[0].key, 10);
    EXPECT_EQ(HudPages().Rows()[0].row.draw, &DrawNothing);
    EXPECT_STREQ(HudPages().Find(19)->title, "ArtNet Inputs");
    EXPECT_EQ(HudPages().Find(19)->flags & kHudPageDisabled, kHudPageDisabled);

    EXPECT_TRUE(HudWindowKinds().Add(80, {nullptr, nullptr, 1, 300, 200, 0x4, "Screen Select", 3}, Subsystem::Test));
    EXPECT_EQ(HudWindowKinds().Find(80)->priority, 3);
    EXPECT_EQ(HudWindowKinds().Find(81), nullptr);
    HudPages().Clear();
    HudWindowKinds().Clear();
}

}  // namespace
