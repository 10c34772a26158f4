// The program keeps its preference files across runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program as a child process on temporary folders and judges it by its exit code,
// its output and the settings file it leaves. Each test goes through RunOrvanetz, which has to
// return before the file is read, because the checks look at what the program wrote by the time it
// quit. The tests share no state, so they can run in any order.
std::string Program() { return (orvtest::BinaryDir() / "src" / "orvanetz").string(); }

int RunOrvanetz(const fs::path& appDir, std::string* out) {
    return orvtest::RunProgram({Program(), "--app-dir", appDir.string(), "--run-for", "2"}, 60, out);
}

TEST(PrefsApp, FirstRunCreatesThePreferenceFilesAndASecondRunKeepsThem) {
    orvtest::TempDir dir;
    // The test does not create this folder, so the program has to, and the space in its name must
    // survive as part of one argument.
    fs::path app = dir.path() / "show machine";
    std::string out;
    ASSERT_EQ(RunOrvanetz(app, &out), 0) << out;
    fs::path settings = app / "RerIzizi__Settings.xml";
    ASSERT_TRUE(fs::exists(settings)) << out;
    EXPECT_TRUE(fs::exists(app / "MediaFilesInfo.xml"));
    EXPECT_FALSE(fs::exists(app / "PermissionsTest.txt"));
    std::string first = orvtest::ReadFile(settings);
    EXPECT_NE(first.find("<key>lssIRFBD00128</key>"), std::string::npos) << first;

    // Settings written by someone else between runs (and the saved variables) are read and
    // written back unchanged.
    std::string edited = first;
    // "<dict>" is six characters and zero are replaced, so the new pair is inserted as the first
    // entry and the existing ones stay intact.
    edited.replace(edited.find("<dict>") + 6, 0,
                   "\n\t<key>Show/Name</key>\n\t<string>Op\xC3\xA9ra &amp; Ballet</string>");
    orvtest::WriteFile(settings, edited);
    out.clear();
    ASSERT_EQ(RunOrvanetz(app, &out), 0) << out;
    std::string second = orvtest::ReadFile(settings);
    EXPECT_NE(second.find("<string>Op\xC3\xA9ra &amp; Ballet</string>"), std::string::npos) << second;
    EXPECT_NE(second.find("<key>lssIRFBD00128</key>"), std::string::npos);
    EXPECT_EQ(out.find("XML : Error"), std::string::npos) << out;
}

TEST(PrefsApp, CorruptSettingsFileIsReportedAndTheProgramStillRuns) {
    orvtest::TempDir dir;
    fs::create_directories(dir.path());
    // The text stops inside a key with no closing tags, so it cannot be parsed as XML.
    orvtest::WriteFile(dir.path() / "RerIzizi__Settings.xml", "<plist><dict><key>half");
    std::string out;
    ASSERT_EQ(RunOrvanetz(dir.path(), &out), 0) << out;
    EXPECT_NE(out.find("XML : Error in ../RerIzizi__Settings.xml"), std::string::npos) << out;
    // Quitting wrote a fresh, readable file in its place.
    EXPECT_NE(orvtest::ReadFile(dir.path() / "RerIzizi__Settings.xml").find("</plist>"), std::string::npos);
}

TEST(PrefsAppPeer, WrittenSettingsAreAPropertyList) {
    if (!orvtest::HaveProgram("plistutil")) GTEST_SKIP() << "plistutil not installed";
    orvtest::TempDir dir;
    std::string out;
    ASSERT_EQ(RunOrvanetz(dir.path(), &out), 0) << out;
    // Converting to binary makes plistutil parse the whole file, so exit code 0 shows that an
    // independent reader accepts it.
    EXPECT_EQ(orvtest::RunProgram({"plistutil", "-i", (dir.path() / "RerIzizi__Settings.xml").string(), "-o",
                                   (dir.path() / "check.bin").string(), "-f", "bin"},
                                  30, &out),
              0)
        << out;
}

}  // namespace
