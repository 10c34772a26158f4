/*
 * Builds a 128-byte EDID block in memory, decodes it with parse_edid and checks the text lines it
 * adds to a vector. One test compares the whole output of a good block; the next changes single
 * bytes to show that a wrong checksum or header makes the result 1 while lines still come out. The
 * last two go through files: GetEDID reads a temporary folder laid out like /sys/class/drm and its
 * output is looked up in the startup log, then ReadDrmEdids supplies whatever the machine's own
 * connectors hold.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/logs.h"
#include "outputs/display_info.h"
#include "platform/display/edid_source.h"
#include "support/test_support.h"
#include "support/startup_log.h"

namespace {

using namespace orv;

// A 1920x1080 monitor: detailed timing, range limits, name and a dummy descriptor.
std::array<uint8_t, 128> FixtureEdid(bool withName = true) {
    std::array<uint8_t, 128> e{};
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(e.data(), header, 8);
    e[8] = 0x10;  // "DEL"
    e[9] = 0xAC;
    e[10] = 0x34;
    e[11] = 0x12;
    e[18] = 1;
    e[19] = 3;
    e[24] = 0x60;
    const uint8_t timing[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                0x2C, 0x45, 0x00, 0, 0, 0, 0, 0, 0x1E};
    std::memcpy(&e[54], timing, 18);
    const uint8_t range[18] = {0, 0, 0, 0xFD, 0, 56, 76, 30, 83, 17, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::memcpy(&e[72], range, 18);
    uint8_t name[18] = {0, 0, 0, 0xFC, 0};
    // Exactly 13 characters fill bytes 5 to 17, so no terminator is copied; the decoded name ends
    // at the newline.
    std::memcpy(&name[5], "DELL U2412M\n ", 13);
    // Without the name this slot gets type 0x10 in its fourth byte (90 + 3), the same dummy type
    // as the last slot (108 + 3).
    if (withName) std::memcpy(&e[90], name, 18);
    else e[93] = 0x10;
    e[111] = 0x10;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += e[static_cast<size_t>(i)];
    // Makes all 128 bytes add up to 0 modulo 256: a remainder of 250 gives 6, and a remainder of 0
    // gives 256, which the outer modulo turns into 0.
    e[127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    return e;
}

TEST(EdidDecoding, ValidBlockGivesTheMonitorSection) {
    const auto e = FixtureEdid();
    std::vector<std::string> lines;
    EXPECT_EQ(parse_edid(e.data(), &lines), 0);
    const std::vector<std::string> expected = {
        "EDID checksum passed.\n",
        "\t# EDID version 1 revision 3\n",
        "Section \"Monitor\"\n",
        "\t# Block type: 2:0 3:fd\n",
        "\t# Block type: 2:0 3:fc\n",
        "\t# Block type: 2:0 3:10\n",
        "\tIdentifier \"DELL U2412M\"\n",
        "\tVendorName \"DEL\"\n",
        "\tModelName \"DELL U2412M\"\n",
        "\tHorizSync 30-83\n",
        "\tVertRefresh 56-76\n",
        "\t# Max dot clock (video bandwidth) 170 MHz\n",
        "\t# DPMS capabilities: Active off:yes  Suspend:yes  Standby:no\n\n",
        "\tMode \t\"1920x1080\"\n",
        "\t# vfreq 60.000Hz, hfreq 67.500kHz\n",
        "\t\tDotClock\t148.500000\n",
        "\t\tHTimings\t1920 2008 2052 2200\n",
        "\t\tVTimings\t1080 1084 1089 1125\n",
        "\t\tFlags\t\"+HSync\" \"+VSync\"\n",
        "\tEndMode\n",
        "EndSection\n",
    };
    // Order and count matter too. The rates follow from the timing: 148.5 MHz / 2200 is 67.5 kHz,
    // and that / 1125 is 60 Hz.
    EXPECT_EQ(lines, expected);
}

TEST(EdidDecoding, BadChecksumBadHeaderAndMissingNameStillDecode) {
    auto e = FixtureEdid(false);
    e[127] = static_cast<uint8_t>(e[127] + 1);  // bytes now add up to 1 modulo 256
    std::vector<std::string> lines;
    EXPECT_EQ(parse_edid(e.data(), &lines), 1);
    EXPECT_EQ(lines.front(), "EDID checksum failed - data is corrupt. Continuing anyway.\n");
    // With no name block the model falls back to the vendor code and bytes 10 and 11 in stored
    // order, 0x34 then 0x12.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tModelName \"DEL:3412\"\n"), lines.end());
    EXPECT_EQ(lines.back(), "EndSection\n");
    e = FixtureEdid();
    e[0] = 0x01;
    // Takes back the 1 added to byte 0, so the checksum still passes and the result of 1 comes
    // from the header alone.
    e[127] = static_cast<uint8_t>(e[127] - 1);
    lines.clear();
    EXPECT_EQ(parse_edid(e.data(), &lines), 1);
    EXPECT_EQ(lines[0], "EDID checksum passed.\n");
    EXPECT_EQ(lines[1], "first bytes don't match EDID version 1 header\n");
    EXPECT_EQ(lines[2], "do not trust output (if any).\n");
    // Range limits without a dot clock, interlaced separate-sync timing with negative polarities.
    e = FixtureEdid();
    // This byte held 17, printed above as 170 MHz; 255 means no limit is given. The checksum is
    // not renewed, so the result of this decode is not checked.
    e[72 + 9] = 255;
    e[54 + 17] = 0x98;
    lines.clear();
    parse_edid(e.data(), &lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\t# Max dot clock not given\n"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\t\tFlags\t\"Interlace\" \"-HSync\" \"-VSync\"\n"), lines.end());
    EXPECT_EQ(parse_edid(nullptr, &lines), 1);
}

TEST(EdidDecoding, GetEdidLogsConnectorsFromTheDrmFolder) {
    orvtest::TempDir dir;
    const auto e = FixtureEdid();
    std::filesystem::create_directories(dir.path() / "card0-DP-1");
    // The length is passed explicitly because the block starts with a zero byte, where a C string
    // would end.
    orvtest::WriteFile(dir.path() / "card0-DP-1" / "edid", std::string(reinterpret_cast<const char*>(e.data()), e.size()));
    orvtest::WriteFile(dir.path() / "card0-DP-1" / "status", "connected\n");
    SetEdidSourceRoot(dir.str());
    GetEDID();
    // The root stays set after the call, so it is put back for whatever reads connectors next.
    SetEdidSourceRoot("/sys/class/drm");
    EXPECT_FALSE(orvtest::StartupLogLinesWith("ModelName \"DELL U2412M\"").empty());
    EXPECT_FALSE(orvtest::StartupLogLinesWith("00 FF FF FF FF FF FF 00 10 AC 34 12").empty());
}

TEST(EdidDecoding, ReadsTheMachinesDrmConnectorsWhereThereAreAny) {
    if (!std::filesystem::exists("/sys/class/drm")) GTEST_SKIP() << "no DRM on this machine";
    for (const auto& d : platform::ReadDrmEdids()) {
        EXPECT_EQ(d.bytes.size() % 128, 0u) << d.connector;
        std::vector<std::string> lines;
        // The result is ignored: a real monitor may have a bad checksum, and only reaching the end
        // of the section counts.
        parse_edid(d.bytes.data(), &lines);
        EXPECT_EQ(lines.back(), "EndSection\n");
    }
}

}  // namespace
