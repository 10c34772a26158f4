/*
 * Builds a temporary folder tree shaped like the kernel's display connector entries and checks
 * which EDIDs are returned, in what order, and that a missing root gives an empty list.
 */
#include <gtest/gtest.h>

#include "platform/display/edid_source.h"
#include "support/test_support.h"

namespace {

TEST(DrmEdidSource, ReadsConnectorsConnectedFirstAndSkipsEmptyOnes) {
    orvtest::TempDir dir;
    auto make = [&](const std::string& name, const std::string& edid, const std::string& status) {
        std::filesystem::create_directories(dir.path() / name);
        orvtest::WriteFile(dir.path() / name / "edid", edid);
        orvtest::WriteFile(dir.path() / name / "status", status + "\n");
    };
    // Made first and first by name too, so finding HDMI at list[0] shows that the connected status
    // decides the order.
    make("card0-DP-1", std::string(128, '\x01'), "disconnected");
    make("card0-HDMI-A-1", std::string(256, '\x02'), "connected");
    // Connected, but its edid file has no bytes, so it must not be listed.
    make("card0-VGA-1", "", "connected");
    std::filesystem::create_directories(dir.path() / "card0");  // no edid file at all
    auto list = orv::platform::ReadDrmEdids(dir.str());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].connector, "card0-HDMI-A-1");
    EXPECT_TRUE(list[0].connected);
    EXPECT_EQ(list[0].bytes.size(), 256u);
    EXPECT_EQ(list[1].connector, "card0-DP-1");
    EXPECT_FALSE(list[1].connected);
    EXPECT_TRUE(orv::platform::ReadDrmEdids((dir.path() / "missing").string()).empty());
}

}  // namespace
