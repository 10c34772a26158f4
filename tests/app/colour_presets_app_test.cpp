// The shipped program keeps a user's colour preset curves across a run.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/demo_program.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The presets file holds four points of one curve, and the program must keep them, fill in the
// remaining points of that preset and leave the other presets unwritten. The file is read back
// after the program has ended, so the checks see what the run left on disk.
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
    // The input puts key and string on one line, while this text has a line break and a tab
    // between them. It therefore matches only if the program wrote the file anew, not if the input
    // was left untouched.
    EXPECT_NE(saved.find("<key>CC/xy/1/0/2</key>\n\t<string>190.000000 160.000000</string>"), std::string::npos) << saved;
    // The input stops at 1/0/3, so this key must come from the program: 0 to 4 by 0 to 3 gives 5 x
    // 4 = 20 points.
    EXPECT_NE(saved.find("<key>CC/xy/1/4/3</key>"), std::string::npos);  // all 20 points of the preset
    EXPECT_EQ(saved.find("<key>CC/xy/0/"), std::string::npos);
    EXPECT_EQ(saved.find("<key>BC/xy/"), std::string::npos);
    // The text searches would pass on broken XML too; a conversion by plistutil shows that the
    // file still parses as a property list.
    if (orvtest::HaveProgram("plistutil")) {
        EXPECT_EQ(orvtest::RunProgram({"plistutil", "-i", (app / "ColourPresets.xml").string(), "-o",
                                       (app / "check.bin").string()},
                                      20, &out),
                  0)
            << out;
    }
}

// A copy of the demo folder whose settings store the text-shader list (0x8200, a language this GL
// does not offer) and whose presets file holds a hand-written curve: the program runs the fragment
// program list and says so once; after the run the settings keep the stored choice as it was, the
// curve is still there and the default presets write no points.
TEST(ColourPresetsApp, AStoredTextShaderChoiceRunsTheProgramListAndIsKept) {
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "demo";
    // The run rewrites its folder, so it gets a copy. Without the recursive option the subfolders
    // would be left out.
    fs::copy(orvtest::BuiltDemoFolder(), app, fs::copy_options::recursive);
    const fs::path settings = app / "RerIzizi__Settings.xml";
    std::string text = orvtest::ReadFile(settings);
    const std::string end = "</dict>";
    // The last closing tag belongs to the outermost dictionary, so the key lands at the top level
    // even if nested dictionaries close earlier.
    const size_t at = text.rfind(end);
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "\t<key>lssICLsh05000</key>\n\t<data>AACCAA==</data>\n");  // 00 00 82 00
    orvtest::WriteFile(settings, text);
    orvtest::WriteFile(app / "ColourPresets.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CC/xy/1/0/0</key><string>0.000000 10.000000</string>
	<key>CC/xy/1/0/1</key><string>70.000000 90.000000</string>
	<key>CC/xy/1/0/2</key><string>180.000000 150.000000</string>
	<key>CC/xy/1/0/3</key><string>255.000000 250.000000</string>
</dict>
</plist>
)");
    std::string out;
    ASSERT_EQ(orvtest::RunProgram({(orvtest::BinaryDir() / "src" / "orvanetz").string(), "--app-dir", app.string(),
                                   "--run-for", "3"},
                                  90, &out),
              0)
        << out;
    const std::string said = "the stored choice of text fragment shaders is not available";
    const size_t first = out.find(said);
    EXPECT_NE(first, std::string::npos) << out;
    // If the message never appeared, first + 1 wraps to 0 and this search finds nothing either, so
    // only the check above fails.
    EXPECT_EQ(out.find(said, first + 1), std::string::npos) << "said once";

    const std::string kept = orvtest::ReadFile(settings);
    const size_t key = kept.find("<key>lssICLsh05000</key>");
    ASSERT_NE(key, std::string::npos);
    // Searching from the key, and requiring the value before the next closing data tag, ties it to
    // this key whatever white space the program writes between them.
    const size_t data = kept.find("AACCAA==", key);
    EXPECT_NE(data, std::string::npos);
    EXPECT_LT(data, kept.find("</data>", key));
    const std::string saved = orvtest::ReadFile(app / "ColourPresets.xml");
    EXPECT_NE(saved.find("<key>CC/xy/1/0/1</key>\n\t<string>70.000000 90.000000</string>"), std::string::npos) << saved;
    // Presets 0 and 2 lie on either side of the edited one; neither may gain points from its being
    // saved.
    EXPECT_EQ(saved.find("<key>CC/xy/0/"), std::string::npos);
    EXPECT_EQ(saved.find("<key>CC/xy/2/"), std::string::npos);
    if (orvtest::HaveProgram("plistutil")) {
        EXPECT_EQ(orvtest::RunProgram({"plistutil", "-i", settings.string(), "-o", (dir.path() / "check.bin").string()},
                                      20, &out),
                  0)
            << out;
    }
}

}  // namespace
