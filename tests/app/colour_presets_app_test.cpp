// The shipped program keeps a user's colour preset curves across a run.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(ColourPresetsApp, AHandWrittenCurveSurvivesARunAndDefaultsWriteNoPoints) {
    orvtest::TempDir dir;
    const fs::path app = dir.path();
    orvtest::WriteFile(app / "ColourPresets.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CC/xy/1/0/0</key><string>0.000000 20.000000</string>
	<key>CC/xy/1/0/1</key><string>60.000000 90.000000</string>
	<key>CC/xy/1/0/2</key><string>190.000000 160.000000</string>
	<key>CC/xy/1/0/3</key><string>255.000000 240.000000</string>
</dict>
</plist>
)");
    std::string out;
    ASSERT_EQ(orvtest::RunProgram({(orvtest::BinaryDir() / "src" / "orvanetz").string(), "--app-dir", app.string(),
                                   "--run-for", "2"},
                                  60, &out),
              0)
        << out;
    const std::string saved = orvtest::ReadFile(app / "ColourPresets.xml");
    EXPECT_NE(saved.find("<key>CC/xy/1/0/2</key>\n\t<string>190.000000 160.000000</string>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<key>CC/xy/1/4/3</key>"), std::string::npos);  // all 20 points of the preset
    EXPECT_EQ(saved.find("<key>CC/xy/0/"), std::string::npos);
    EXPECT_EQ(saved.find("<key>BC/xy/"), std::string::npos);
    if (orvtest::HaveProgram("plistutil")) {
        EXPECT_EQ(orvtest::RunProgram({"plistutil", "-i", (app / "ColourPresets.xml").string(), "-o",
                                       (app / "check.bin").string()},
                                      20, &out),
                  0)
            << out;
    }
}

}  // namespace
