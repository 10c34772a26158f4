/*
 * Checks that device settings survive in the preferences file and that unusable records are turned
 * away. Typed, numbered records are stored under text keys, and the saved display and scrolling
 * variables are one such record with a fixed layout. Tests write through the settings calls and
 * then look at the raw preference bytes or read back after a simulated restart. The display
 * variables live outside the fixture, so tests load known values before relying on them.
 */
#include "devices/framework/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/folders.h"
#include "core/prefs_hooks.h"
#include "devices/framework/timecode.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

using namespace orv;

namespace {

std::vector<std::string> gSettingsAlerts;
void RecordSettingsAlert(const char* text) { gSettingsAlerts.emplace_back(text); }

class SettingsRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir.path(), dir.path() / "res");
    }
    void TearDown() override {
        ResetPreferencesStore();
        PrefsShell().Reset();
    }
    // What a restart does to file 20: written at quit, read again at start.
    void Restart() {
        // Clearing the store between saving and loading is what makes the check real: without it,
        // values still in memory would pass.
        ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
        ResetPreferencesStore();
        LoadPreferencesFile(kPrefsSettings);
    }
    orvtest::TempDir dir;
};

TEST_F(SettingsRecordsTest, RecordKeys) {
    struct Case {
        const char type[5];
        short id;
        const char* key;
    };
    // A key is lssI, the four type characters and the id padded to five digits, so 7 becomes
    // 00007; 32767, the largest short, fills all five.
    const Case cases[] = {
        {"RFBD", 128, "lssIRFBD00128"}, {"TEST", 7, "lssITEST00007"}, {"clst", 4999, "lssIclst04999"},
        {"SERx", 310, "lssISERx00310"}, {"SERx", 32767, "lssISERx32767"},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsRecordKey(SettingsType(c.type), c.id), c.key);
}

TEST_F(SettingsRecordsTest, RecordsRoundTripThroughTheSettingsFile) {
    auto block = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(UpdateSettingsResource(std::move(block), SettingsType("TEST"), 7), 0);
    std::vector<uint8_t> raw;
    EXPECT_TRUE(GetDataPreferencesIntoHandle(kPrefsSettings, "lssITEST00007", &raw));
    EXPECT_EQ(raw, (std::vector<uint8_t>{1, 2, 3}));

    // A larger record with fields written little-endian, read back after a restart.
    std::vector<uint8_t> bytes(268);
    PutLE16(bytes.data(), 0xBEEF);
    PutLE32(bytes.data() + 2, 0x01020304);
    // A marker in the last byte, so that a record cut short is noticed.
    bytes.back() = 0x7F;
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(bytes), SettingsType("SERx"), 311);
    Restart();
    SettingsBlock back = LoadSettingsResource(SettingsType("SERx"), 311);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), 268u);
    EXPECT_EQ((*back)[0], 0xEF);
    EXPECT_EQ((*back)[1], 0xBE);
    EXPECT_EQ(GetLE16(back->data()), 0xBEEF);
    EXPECT_EQ(GetLE32(back->data() + 2), 0x01020304u);
    EXPECT_EQ(back->back(), 0x7F);
    SettingsBlock small = LoadSettingsResource(SettingsType("TEST"), 7);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->size(), 3u);
}

TEST_F(SettingsRecordsTest, AbsentAndInvalidRecords) {
    EXPECT_EQ(LoadSettingsResource(SettingsType("NONE"), 1), nullptr);
    testing::internal::CaptureStdout();
    // Unlike a record that is merely absent, a zero type, a zero id or a null block is a caller's
    // mistake. The captured text shows that at least one of the three calls reports it.
    EXPECT_EQ(LoadSettingsResource(0, 1), nullptr);
    EXPECT_EQ(LoadSettingsResource(SettingsType("TEST"), 0), nullptr);
    EXPECT_NE(SaveSettingsToPrefsFile(kPrefsSettings, nullptr, SettingsType("TEST"), 1, 1), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("program error"), std::string::npos);
    // A record in a file that is not loaded, or with no row, is simply absent.
    EXPECT_EQ(LoadSettingsFromPrefsFile(23, SettingsType("TEST"), 7), nullptr);
}

TEST_F(SettingsRecordsTest, SavedVariablesSurviveARestart) {
    SAVEDVARIABLES v;
    v.displayMode = 4;
    v.scrollingState = 3;
    SetLoadedVariables(&v);
    SaveVariables();
    std::vector<uint8_t> raw;
    ASSERT_TRUE(GetDataPreferencesIntoHandle(kPrefsSettings, "lssIRFBD00128", &raw));
    // Six bytes, low byte first: display mode 4 in bytes 0 and 1, scrolling state 3 from byte 2.
    EXPECT_EQ(raw, (std::vector<uint8_t>{4, 0, 3, 0, 0, 0}));
    Restart();

    SAVEDVARIABLES other;
    // Different values go in first, so that the 4 and 3 checked below must have come from the
    // file.
    other.displayMode = 3;
    other.scrollingState = 0;
    SetLoadedVariables(&other);
    LoadSavedVariables();
    EXPECT_EQ(DisplayTimeFrameMode(1, 0), 4);
    EXPECT_EQ(GetCurrentFrames(), 30);
    // State 3 holds both flags, 1 and 2, and each query gives back its own flag's value; asking
    // for 3 gives 0, not both.
    EXPECT_EQ(CueListScrolling(1), 1);  // page jumps
    EXPECT_EQ(CueListScrolling(2), 2);  // follows playback
    EXPECT_EQ(CueListScrolling(3), 0);
}

TEST_F(SettingsRecordsTest, SavedVariablesOfAnotherSizeAreIgnored) {
    SAVEDVARIABLES start;
    start.displayMode = 3;
    start.scrollingState = 2;
    SetLoadedVariables(&start);
    for (std::size_t size : {std::size_t(4), std::size_t(8)}) {
        // The size must be exactly six. Bytes of 1 would read as a mode of 257 if such a record
        // were taken, so the unchanged 3 and 2 show that it was ignored.
        std::vector<uint8_t> bad(size, 1);
        SaveDataPreferences(kPrefsSettings, "lssIRFBD00128", bad.data(), bad.size());
        LoadSavedVariables();
        EXPECT_EQ(DisplayTimeFrameMode(1, 0), 3) << size;
        EXPECT_EQ(CueScrollingState(1, 0), 2) << size;
    }
}

// The state carries over from call to call. Operation 1 reads it without changing it; operation 5
// with 3 returns 0 and leaves the 2 in place, as the next read shows.
TEST_F(SettingsRecordsTest, ScrollingStateOperations) {
    EXPECT_EQ(CueScrollingState(2, 1), 0);
    EXPECT_EQ(CueScrollingState(4, 0), 1);
    EXPECT_EQ(CueScrollingState(3, 2), 0);
    EXPECT_EQ(CueScrollingState(1, 0), 2);
    EXPECT_EQ(CueScrollingState(5, 3), 0);
    EXPECT_EQ(CueScrollingState(1, 0), 2);
    EXPECT_EQ(CueListScrolling(1), 0);
    EXPECT_EQ(CueListScrolling(2), 2);
}

TEST_F(SettingsRecordsTest, AlertAndFileHooks) {
    // The shell shows the alert only with a display: a recorder stands in for the alert window.
    SeamFiller(Subsystem::Test)(PrefsShell().alert, &RecordSettingsAlert);
    SettingsNotLoaded("MIDI Show Control");
    ASSERT_EQ(gSettingsAlerts.size(), 1u);
    EXPECT_EQ(gSettingsAlerts[0], "This Software has changed the Settings File: check the MIDI Show Control control panel");
    EXPECT_EQ(OpenSettingsFile(17), 17);
    EXPECT_EQ(GetSettingsFileStatus(), 0);

    std::filesystem::create_directories(dir.path() / "res");
    orvtest::WriteFile(dir.path() / "res/OrvaneTZ.rsrc", "resources");
    SetAppResourceFilenameGlobal("OrvaneTZ.rsrc");
    SetAppSettingsFilenameGlobal("RerIzizi__Settings");
    // Has to follow the naming call: it resolves the name given there to a path in the resource
    // folder.
    SetCurrentResourceFile();
    EXPECT_EQ(StartupResFile(), (dir.path() / "res/OrvaneTZ.rsrc").string());
    EXPECT_EQ(AppSettingsFilename(), "RerIzizi__Settings");
    // A name with no file behind it clears the earlier path instead of leaving it in force.
    SetAppResourceFilenameGlobal("missing.rsrc");
    SetCurrentResourceFile();
    EXPECT_EQ(StartupResFile(), "");
}

}  // namespace
