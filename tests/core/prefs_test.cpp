/*
 * Drives the preferences store through its public calls and checks what comes back, what lands on
 * disk and what the user would be told. Values go into a live in-memory dictionary once a file has
 * been loaded, reach the disk on an explicit save, and are read back after the store is reset and
 * the file loaded again. Results show up as return values and output arguments, as captured
 * standard output (alerts and error lines), and as the message window's history. The store, the
 * folders and the wiring are shared by the whole process, so tests reset the store before and
 * after use, and a load after a reset is what brings the disk contents in.
 */
#include "core/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/seam.h"
#include "shell/message_window.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

// The alerts the store raised. Headless, the program shows preference-store alerts nowhere but
// on standard output and in the start-up log, one "ALERT: " line each (a text may hold line feeds).
std::vector<std::string> AlertsIn(const std::string& out) {
    std::vector<std::string> alerts;
    const std::string mark = "ALERT: ";
    // Each alert runs from its mark to the next mark or the end of the output: "ALERT:
    // a\nb\nALERT: c\n" gives "a\nb" and "c". Text before the first mark is dropped, but other
    // output printed after an alert is taken as part of it, which is why callers compare the start
    // of an alert and not the whole.
    for (size_t at = out.find(mark); at != std::string::npos;) {
        const size_t next = out.find(mark, at + mark.size());
        std::string text = out.substr(at + mark.size(), next == std::string::npos ? std::string::npos : next - at - mark.size());
        // Takes off one line feed, the one that ends the printed line; line feeds inside the text
        // stay.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        alerts.push_back(text);
        at = next;
    }
    return alerts;
}

// What the message window was told since the test began.
std::vector<std::string> Messages() { return MessageWindowHistory(); }

// Gives a test its own application and resource folders, an empty store and a wired program.
// Nothing is loaded yet, so a test calls LoadPreferencesFile before it expects a save to take.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(app);
        fs::create_directories(res);
        SetApplicationFolders(app.string(), res.string());
        ResetPreferencesStore();
        // The program's own wiring, its window toolkit offscreen: the shell's message window
        // takes the store's progress; alerts stay on standard output, as in any headless run.
        if (const char* d = std::getenv("DISPLAY")) savedDisplay = d;
        ::unsetenv("DISPLAY");
        ASSERT_TRUE(WireProgram());
        // Wiring may already have sent messages; an empty history lets a test compare the complete
        // list, as SaveAllShowsProgressAndReportsAFailedWrite does.
        ResetMessageWindow();
    }
    // Undoes SetUp so that later tests in the same process start from a clean state. The
    // environment outlives the fixture too, so DISPLAY is put back; one that was unset or empty
    // stays unset.
    void TearDown() override {
        ResetPreferencesStore();
        ResetMessageWindow();
        UnwireProgram();
        ResetAllSeams();
        if (!savedDisplay.empty()) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    }

    // Drops the live state and loads file 20 again from disk, as a restart would.
    void Restart() {
        // Without the reset the load would keep the live values, as SecondLoadKeepsLiveValues
        // shows, and a test would compare memory with itself. Changes not yet written by
        // SavePreferencesFile are lost here.
        ResetPreferencesStore();
        LoadPreferencesFile(kPrefsSettings);
    }

    std::string savedDisplay;
    // Has to stay above the paths below: members are initialised in declaration order, and those
    // paths are built from dir.path().
    orvtest::TempDir dir;
    fs::path app = dir.path() / "app";
    fs::path res = dir.path() / "res";
    fs::path settings = app / "RerIzizi__Settings.xml";
};

// Runs one value through each saver form, plain and with one, two and three indices, then reads it
// back from disk. Float checks use exact equality, so the file must hold enough digits to rebuild
// 0.1f and 1e-30f bit for bit.
TEST_F(PrefsTest, EverySettingKindSurvivesASaveAndAReload) {
    LoadPreferencesFile(kPrefsSettings);
    // Zero bytes at both ends and bytes above 0x7F would be cut or changed if the block were
    // handled as text.
    const std::vector<uint8_t> blob = {0, 1, 2, 0xFF, 0x80, 0};
    SaveIntegerPreferences(20, "plain/int", -123456);
    SaveIntegerWithKeyIndexPreferences(20, "CC/CFlag", 3, 7);
    SaveIntegerWith2DKeyIndexPreferences(20, "grid", -1, 2, 99);
    SaveIntegerWith3DKeyIndexPreferences(20, "cube", 1, 2, 3, INT32_MIN);
    SaveFloatPreferences(20, "gamma", 0.1f);
    SaveFloatWithKeyIndexPreferences(20, "level", 4, -3.5f);
    SaveFloatWith2DKeyIndexPreferences(20, "xy", 0, 1, 1e-30f);
    // As a float, 16777217 (2^24 + 1) cannot be held and becomes 16777216. The literal in the
    // check below rounds the same way, so the two agree.
    SaveFloatWith3DKeyIndexPreferences(20, "xyz", 0, 1, 2, 16777217.0f);
    // Mixes multi-byte UTF-8 characters with & and <, which XML does not allow bare in text, so
    // both encoding and escaping are put to the test.
    SaveCStringPreferences(20, "Show/Name", "F\xC3\xAAte \xE2\x80\x93 Z\xC3\xBCrich & <Gen\xC3\xA8ve>");
    SaveCStringWithKeyIndexPreferences(20, "label", 1, "\xC3\xA9t\xC3\xA9");
    // An empty text is a stored value, not a missing one: the read below must return true and give
    // "".
    SaveCStringWith2DKeyIndexPreferences(20, "label2", 1, 2, "");
    SaveCStringWith3DKeyIndexPreferences(20, "label3", 1, 2, 3, "three");
    SaveIntegerPreferences(20, "flag", 1);
    SaveDataPreferences(20, "blob", blob.data(), blob.size());
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);

    Restart();
    int32_t i = 0;
    EXPECT_TRUE(GetIntegerPreferences(20, "plain/int", &i));
    EXPECT_EQ(i, -123456);
    int16_t s = 0;
    // The 2 is the size of the destination in bytes and must match the int16_t passed; a 4 here
    // would write past it.
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(20, "CC/CFlag", 3, 2, &s));
    EXPECT_EQ(s, 7);
    EXPECT_TRUE(GetIntegerWith2DKeyIndexPreferences(20, "grid", -1, 2, 4, &i));
    EXPECT_EQ(i, 99);
    EXPECT_TRUE(GetIntegerWith3DKeyIndexPreferences(20, "cube", 1, 2, 3, 4, &i));
    EXPECT_EQ(i, INT32_MIN);
    float f = 0;
    EXPECT_TRUE(GetFloatPreferences(20, "gamma", &f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(GetFloatWithKeyIndexPreferences(20, "level", 4, &f));
    EXPECT_EQ(f, -3.5f);
    EXPECT_TRUE(GetFloatWith2DKeyIndexPreferences(20, "xy", 0, 1, &f));
    EXPECT_EQ(f, 1e-30f);
    EXPECT_TRUE(GetFloatWith3DKeyIndexPreferences(20, "xyz", 0, 1, 2, &f));
    EXPECT_EQ(f, 16777217.0f);
    char text[256];
    EXPECT_TRUE(GetCStringPreferences(20, "Show/Name", text, sizeof text));
    EXPECT_STREQ(text, "F\xC3\xAAte \xE2\x80\x93 Z\xC3\xBCrich & <Gen\xC3\xA8ve>");
    EXPECT_TRUE(GetCStringWithKeyIndexPreferences(20, "label", 1, text, sizeof text));
    EXPECT_STREQ(text, "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(GetCStringWith2DKeyIndexPreferences(20, "label2", 1, 2, text, sizeof text));
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(GetCStringWith3DKeyIndexPreferences(20, "label3", 1, 2, 3, text, sizeof text));
    EXPECT_STREQ(text, "three");
    // Starts at 9 so that a read which returned true without storing anything would be noticed.
    uint8_t flag = 9;
    EXPECT_TRUE(GetBooleanPreferences(20, "flag", &flag));
    EXPECT_EQ(flag, 1);
    std::vector<uint8_t> back;
    EXPECT_TRUE(GetDataPreferencesIntoHandle(20, "blob", &back));
    EXPECT_EQ(back, blob);
    // The index forms give the keys other parts of the system read by name.
    EXPECT_TRUE(GetIntegerPreferences(20, "CC/CFlag/3", &i));
    // Indices are appended to the name with slashes, negative ones with their sign, so ("grid",
    // -1, 2) is the plain key "grid/-1/2". Changing that form would make settings in existing
    // files unreachable.
    EXPECT_TRUE(GetIntegerPreferences(20, "grid/-1/2", &i));
    EXPECT_TRUE(GetIntegerPreferences(20, "cube/1/2/3", &i));
}

// Pins down what a read does when the stored type, the destination size or the destination pointer
// does not fit the call.
TEST_F(PrefsTest, IntegerAndRealReadRules) {
    LoadPreferencesFile(kPrefsColourPresets);
    SaveIntegerWithKeyIndexPreferences(32, "CC/CFlag", 3, 7);
    int16_t dest16 = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(32, "CC/CFlag", 3, 2, &dest16));
    EXPECT_EQ(dest16, 7);
    // Three is not an accepted destination size: the read reports failure and leaves the 55 in
    // place, although the key exists.
    int32_t untouched = 55;
    EXPECT_FALSE(GetIntegerWithKeyIndexPreferences(32, "CC/CFlag", 3, 3, &untouched));
    EXPECT_EQ(untouched, 55);
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(32, "CC/CFlag", 3, 4, nullptr));  // exists, nowhere to store

    // Narrowing keeps the low-order bits.
    SaveIntegerPreferences(32, "wide", 0x12345678);
    int8_t d8 = 0;
    EXPECT_TRUE(GetIntegerKeyWithParameterSize(32, "wide", 1, &d8));
    EXPECT_EQ(uint8_t(d8), 0x78);

    // 256 is 0x100, so its low byte is 0. The boolean read therefore finds the key but yields 0,
    // not "non-zero means true".
    SaveIntegerPreferences(32, "b256", 256);
    uint8_t flag = 7;
    EXPECT_TRUE(GetBooleanPreferences(32, "b256", &flag));
    EXPECT_EQ(flag, 0);
    flag = 7;
    // Unlike the integer reads, a boolean read that fails still writes its destination, setting it
    // to 0.
    EXPECT_FALSE(GetBooleanPreferences(32, "missing", &flag));
    EXPECT_EQ(flag, 0);

    struct Case {
        float stored;
        bool found;
        int32_t value;
    };
    // A stored real can be read as an integer if it is a whole number in int32_t range: 3.0 gives
    // 3, while 3.5 has a fraction, NAN is no number and 3e10 exceeds 2147483647. Refused reads
    // leave v at -1.
    for (Case c : {Case{3.0f, true, 3}, Case{3.5f, false, 0}, Case{-2.0f, true, -2}, Case{NAN, false, 0},
                   Case{3e10f, false, 0}}) {
        SaveFloatPreferences(32, "r", c.stored);
        int32_t v = -1;
        EXPECT_EQ(GetIntegerPreferences(32, "r", &v), c.found) << c.stored;
        EXPECT_EQ(v, c.found ? c.value : -1) << c.stored;
    }
    SaveIntegerPreferences(32, "i", 5);
    float f = 0;
    EXPECT_TRUE(GetFloatPreferences(32, "i", &f));
    EXPECT_EQ(f, 5.0f);
    EXPECT_TRUE(GetFloatPreferences(32, "i", nullptr));

    // A text is not a number, and a number is not a text.
    SaveCStringPreferences(32, "t", "12");
    int32_t v = -1;
    EXPECT_FALSE(GetIntegerPreferences(32, "t", &v));
    char buf[8] = "x";
    EXPECT_FALSE(GetCStringPreferences(32, "i", buf, sizeof buf));
    EXPECT_STREQ(buf, "x");
}

// The NoNULL savers skip a zero instead of storing it, so an existing value survives (5 stays 5)
// and an absent key stays absent. Code that wants to store a zero has to use the plain savers.
TEST_F(PrefsTest, NoNullSaversLeaveTheKeyAloneForZero) {
    LoadPreferencesFile(kPrefsSettings);
    SaveIntegerWithKeyIndexPreferences(20, "n", 1, 5);
    SaveIntegerWithKeyIndexPreferencesNoNULL(20, "n", 1, 0);
    SaveIntegerWith2DKeyIndexPreferencesNoNULL(20, "m", 1, 1, 0);
    SaveFloatWithKeyIndexPreferencesNoNULL(20, "f", 1, 0.0f);
    // NaN does not compare equal to zero, so it is stored; -0.0f in the next call does compare
    // equal, so it is skipped.
    SaveFloatWithKeyIndexPreferencesNoNULL(20, "nan", 1, NAN);
    SaveFloatWith3DKeyIndexPreferencesNoNULL(20, "g", 1, 2, 3, -0.0f);
    int32_t v = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(20, "n", 1, 4, &v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(GetIntegerWith2DKeyIndexPreferences(20, "m", 1, 1, 4, &v));
    float f = 0;
    EXPECT_FALSE(GetFloatWithKeyIndexPreferences(20, "f", 1, &f));
    EXPECT_TRUE(GetFloatWithKeyIndexPreferences(20, "nan", 1, &f));
    EXPECT_TRUE(std::isnan(f));
    EXPECT_FALSE(GetFloatWith3DKeyIndexPreferences(20, "g", 1, 2, 3, &f));
}

// The first argument picks the direction. Saving takes the value argument and returns false even
// though it stored something, so the result means "a value was read", not "the call worked".
TEST_F(PrefsTest, GetAndSaveDirection) {
    LoadPreferencesFile(kPrefsSettings);
    int32_t out = 0;
    EXPECT_FALSE(GetSaveIntegerWithKeyIndexPreferences(kKeySave, 20, "d", 2, 42, 4, &out));
    EXPECT_TRUE(GetSaveIntegerWithKeyIndexPreferences(kKeyGet, 20, "d", 2, 0, 4, &out));
    EXPECT_EQ(out, 42);
    // A direction that is neither get nor save does nothing: the value 1 passed here must not
    // replace the 42, which the next read confirms.
    EXPECT_FALSE(GetSaveIntegerWithKeyIndexPreferences(5, 20, "d", 2, 1, 4, &out));
    EXPECT_TRUE(GetSaveIntegerWithKeyIndexPreferences(kKeyGet, 20, "d", 2, 0, 4, &out));
    EXPECT_EQ(out, 42);
    // The float form has one pointer for both directions: it is the source on a save and the
    // destination on a get.
    float f = 1.25f;
    EXPECT_FALSE(GetSaveFloatWithKeyIndexPreferences(kKeySave, 20, "e", 0, &f));
    f = 0;
    EXPECT_TRUE(GetSaveFloatWithKeyIndexPreferences(kKeyGet, 20, "e", 0, &f));
    EXPECT_EQ(f, 1.25f);
}

TEST_F(PrefsTest, TextReadsCutAndCopy) {
    LoadPreferencesFile(kPrefsSettings);
    SaveCStringPreferences(20, "six", "abcdef");
    // Four bytes hold three characters and the terminator, so "abcdef" comes back as "abc". A cut
    // text still counts as found.
    char buf[4] = {};
    EXPECT_TRUE(GetCStringPreferences(20, "six", buf, 4));
    EXPECT_STREQ(buf, "abc");
    // A cut never leaves half a character behind.
    SaveCStringPreferences(20, "accents", "\xC3\xA9\xC3\xA9\xC3\xA9");
    char small[5];
    EXPECT_TRUE(GetCStringPreferences(20, "accents", small, sizeof small));
    EXPECT_STREQ(small, "\xC3\xA9\xC3\xA9");
    // Buffers of 64 KiB and more are refused; texts that long read as absent.
    std::vector<char> huge(70000, 'x');
    EXPECT_FALSE(GetCStringPreferences(20, "six", huge.data(), huge.size()));
    // 65536 characters is exactly 64 KiB, the first length that reads as absent. The small buffer
    // does not turn this into a cut read: it fails and leaves the 'q' alone.
    std::string longText(65536, 'y');
    SaveCStringPreferences(20, "long", longText.c_str());
    buf[0] = 'q';
    EXPECT_FALSE(GetCStringPreferences(20, "long", buf, 4));
    EXPECT_EQ(buf[0], 'q');

    // Begins with an old value to show that it gets replaced. An empty text and a missing key both
    // leave the copy without a value; the return value, true for the first and false for the
    // second, tells them apart.
    std::optional<std::string> copy = std::string("old");
    SaveCStringPreferences(20, "empty", "");
    EXPECT_TRUE(GetCStringPreferencesStrdup(20, "empty", 0, &copy, 100));
    EXPECT_FALSE(copy.has_value());
    EXPECT_TRUE(GetCStringPreferencesStrdup(20, "six", 0, &copy, 100));
    EXPECT_EQ(copy, "abcdef");
    EXPECT_FALSE(GetCStringPreferencesStrdup(20, "nope", 0, &copy, 100));
    EXPECT_FALSE(copy.has_value());
    SaveCStringWith2DKeyIndexPreferences(20, "two", 1, 2, "xy");
    EXPECT_TRUE(GetCStringWith2DKeyIndexPreferencesStrdup(20, "two", 0, 1, 2, &copy, 10));
    EXPECT_EQ(copy, "xy");
    EXPECT_FALSE(GetCStringPreferencesStrdup(20, "six", 0, nullptr, 100));

    // A text in Mac OS Roman (not UTF-8) is stored converted.
    SaveCStringPreferences(20, "roman", "caf\x8E");
    char r[16];
    EXPECT_TRUE(GetCStringPreferences(20, "roman", r, sizeof r));
    EXPECT_STREQ(r, "caf\xC3\xA9");
}

TEST_F(PrefsTest, KeysOverTheLimitAreRefusedAndChangeNothing) {
    LoadPreferencesFile(kPrefsSettings);
    // With "/7" the key is exactly kMaxPrefsKeyLength long and is accepted; "/10" makes it one
    // character too long.
    std::string base(kMaxPrefsKeyLength - 2, 'k');  // "/7" still fits, "/10" does not
    SaveIntegerWithKeyIndexPreferences(20, base.c_str(), 7, 1);
    int32_t v = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(20, base.c_str(), 7, 4, &v));
    testing::internal::CaptureStdout();
    SaveIntegerWithKeyIndexPreferences(20, base.c_str(), 10, 2);
    SaveCStringPreferences(20, std::string(600, 'z').c_str(), "x");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("key too long"), std::string::npos) << out;
    EXPECT_FALSE(GetIntegerWithKeyIndexPreferences(20, base.c_str(), 10, 4, &v));
    // A cut key would have hit an existing setting; a refused one leaves it alone.
    std::string cut = (base + "/10").substr(0, kMaxPrefsKeyLength);
    EXPECT_FALSE(GetIntegerPreferences(20, cut.c_str(), &v));
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(20, base.c_str(), 7, 4, &v));
    EXPECT_EQ(v, 1);
}

TEST_F(PrefsTest, DataAndRemoval) {
    LoadPreferencesFile(kPrefsSettings);
    const uint8_t bytes[] = {9, 8, 7};
    SaveDataPreferences(20, "d", bytes, 0);  // no size: nothing stored
    // A failed read must leave the block as it was, so it starts with a byte that would be missed.
    std::vector<uint8_t> block = {1};
    EXPECT_FALSE(GetDataPreferencesIntoHandle(20, "d", &block));
    EXPECT_EQ(block, std::vector<uint8_t>{1});
    SaveDataPreferences(20, "d", bytes, 3);
    EXPECT_TRUE(GetDataPreferencesIntoHandle(20, "d", &block));
    EXPECT_EQ(block.size(), 3u);
    SaveCStringPreferences(20, "t", "text");
    EXPECT_FALSE(GetDataPreferencesIntoHandle(20, "t", &block));  // a text is not raw data
    RemoveSavePreferences(20, "d");
    // Removing a key that does not exist is allowed and does nothing.
    RemoveSavePreferences(20, "never there");
    EXPECT_FALSE(GetDataPreferencesIntoHandle(20, "d", &block));
    ClearPreferencesFile(20);
    char buf[8];
    EXPECT_FALSE(GetCStringPreferences(20, "t", buf, sizeof buf));
}

TEST_F(PrefsTest, SecondLoadKeepsLiveValues) {
    orvtest::WriteFile(settings, "<plist><dict><key>a</key><integer>1</integer></dict></plist>");
    LoadPreferencesFile(kPrefsSettings);
    SaveIntegerPreferences(20, "a", 2);
    // The disk still says 1 while memory says 2. Reading the file again here would throw away
    // changes that have not been saved yet.
    LoadPreferencesFile(kPrefsSettings);
    int32_t v = 0;
    EXPECT_TRUE(GetIntegerPreferences(20, "a", &v));
    EXPECT_EQ(v, 2);
}

TEST_F(PrefsTest, ReadsTheStoredSettingsFixture) {
    fs::copy_file(orvtest::SourceDir() / "tests/fixtures/prefs/settings_v1.xml", settings);
    LoadPreferencesFile(kPrefsSettings);
    int32_t v = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(20, "CC/CFlag", 3, 4, &v));
    EXPECT_EQ(v, 7);
    // The name may contain slashes and indices of its own; with index 0 this reads the key
    // "AppWindows/1/rect/0".
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(20, "AppWindows/1/rect", 0, 4, &v));
    EXPECT_EQ(v, -20);
    float f = 0;
    EXPECT_TRUE(GetFloatWith2DKeyIndexPreferences(20, "Output/Gamma", 1, 2, &f));
    EXPECT_EQ(f, 2.2f);
    char text[128];
    EXPECT_TRUE(GetCStringPreferences(20, "Show/LastName", text, sizeof text));
    EXPECT_STREQ(text, "F\xC3\xAAte de la Musique \xE2\x80\x93 Z\xC3\xBCrich & Gen\xC3\xA8ve");
    EXPECT_TRUE(GetCStringWith3DKeyIndexPreferences(20, "tcpip_ot/addr", 0, 1, 2, text, sizeof text));
    EXPECT_STREQ(text, "127.0.0.1");
    uint8_t flag = 0;
    EXPECT_TRUE(GetBooleanPreferences(20, "remote/enabled", &flag));
    EXPECT_EQ(flag, 1);
    std::vector<uint8_t> rec;
    EXPECT_TRUE(GetDataPreferencesIntoHandle(20, "lssIRFBD00128", &rec));
    EXPECT_EQ(rec, (std::vector<uint8_t>{4, 0, 3, 0, 0, 0}));
    // Saving it again keeps every key (nothing of an old file is lost).
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
    Restart();
    EXPECT_TRUE(GetCStringPreferences(20, "Show/LastName", text, sizeof text));
    EXPECT_TRUE(GetDataPreferencesIntoHandle(20, "lssIRFBD00128", &rec));
}

// A missing file is a first start, not an error: it reads as empty without the error line.
TEST_F(PrefsTest, BadFilesGiveTheErrorLineAndAnEmptyUsableDictionary) {
    struct Case {
        const char* what;
        std::optional<std::string> contents;  // none: no file at all
        bool errorLine;
    };
    // Contents that break at different depths: no text at all, a cut inside a closing tag, no XML,
    // a wrong top-level type, and a value that does not match its tag.
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"empty", std::string(), true},
        {"truncated", std::string("<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</int"), true},
        {"not xml", std::string("\x89PNG\r\n\x1a\n binary junk"), true},
        {"array at top", std::string("<plist><array><integer>1</integer></array></plist>"), true},
        {"wrong value type", std::string("<plist><dict><key>a</key><integer>one</integer></dict></plist>"), true},
    };
    for (const Case& c : cases) {
        // Needed on each round, since a load on a store that already holds the file would keep the
        // previous round's dictionary.
        ResetPreferencesStore();
        fs::remove(settings);
        if (c.contents) orvtest::WriteFile(settings, *c.contents);
        testing::internal::CaptureStdout();
        LoadPreferencesFile(kPrefsSettings);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("XML : Error in ../RerIzizi__Settings.xml") != std::string::npos, c.errorLine)
            << c.what << ": " << out;
        int32_t v = 0;
        // In the truncated and wrong-type files the key "a" comes before the damage, so this also
        // shows that a partly read dictionary is dropped as a whole.
        EXPECT_FALSE(GetIntegerPreferences(20, "a", &v)) << c.what;
        // After a failed load the file still counts as loaded: it accepts writes and gives them
        // back.
        SaveIntegerPreferences(20, "after", 5);
        EXPECT_TRUE(GetIntegerPreferences(20, "after", &v)) << c.what;
        EXPECT_EQ(v, 5) << c.what;
    }
}

// The byte 0x8E is é in Mac OS Roman but cannot stand alone in UTF-8. The whole file is affected
// here, not just a text passed to a saver, and reads still return UTF-8.
TEST_F(PrefsTest, MacRomanFileIsReadConverted) {
    orvtest::WriteFile(settings, "<plist><dict><key>name</key><string>Caf\x8E</string></dict></plist>");
    LoadPreferencesFile(kPrefsSettings);
    char text[32];
    ASSERT_TRUE(GetCStringPreferences(20, "name", text, sizeof text));
    EXPECT_STREQ(text, "Caf\xC3\xA9");
}

TEST_F(PrefsTest, UnknownIdsAreHarmless) {
    // These ids have no file behind them. Calls on them return quietly, and reads behave as for a
    // missing key, including the boolean read setting its flag to 0.
    for (APP_PREFS_INDEX id : {23, 25, 0, -1}) {
        EXPECT_EQ(FindPrefsFilesFromID(id), nullptr);
        EXPECT_EQ(GetPreferencesFile(id), nullptr);
        LoadPreferencesFile(id);
        SaveIntegerPreferences(id, "k", 1);
        SaveCStringPreferences(id, "t", "x");
        SaveDataPreferences(id, "d", "ab", 2);
        RemoveSavePreferences(id, "k");
        ClearPreferencesFile(id);
        int32_t v = 3;
        EXPECT_FALSE(GetIntegerPreferences(id, "k", &v));
        EXPECT_EQ(v, 3);
        uint8_t flag = 1;
        EXPECT_FALSE(GetBooleanPreferences(id, "k", &flag));
        EXPECT_EQ(flag, 0);
        // Having nothing to save counts as success, so 0 does not prove that a file was written.
        EXPECT_EQ(SavePreferencesFile(id, true), 0);
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(fs::is_empty(app));
}

TEST_F(PrefsTest, FileNeverLoadedTakesNoWritesAndIsNotWritten) {
    SaveIntegerPreferences(20, "k", 1);
    int32_t v = 0;
    EXPECT_FALSE(GetIntegerPreferences(20, "k", &v));
    testing::internal::CaptureStdout();
    // File 20 is known but was not loaded. Writing it anyway would put an empty dictionary over
    // whatever settings are already on disk.
    SaveAllAppXMLPreferences();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_empty(app));
    EXPECT_TRUE(AlertsIn(out).empty()) << out;
}

TEST_F(PrefsTest, ReadOnlyFilesAreNeverWritten) {
    const std::string fixed = "<plist><dict><key>debug</key><integer>1</integer></dict></plist>\n";
    orvtest::WriteFile(res / "demosettings", fixed);
    orvtest::WriteFile(res / "FSettings.xml", fixed);
    orvtest::WriteFile(app / "FixtureTypes.xml", fixed);
    for (APP_PREFS_INDEX id : {31, 33, 51}) {
        LoadPreferencesFile(id);
        SaveIntegerPreferences(id, "debug", 2);  // a live change only
        // Returns 0 although nothing is written; the unchanged file contents below are the real
        // check.
        EXPECT_EQ(SavePreferencesFile(id, true), 0);
    }
    SaveAllAppXMLPreferences();
    EXPECT_EQ(orvtest::ReadFile(res / "demosettings"), fixed);
    EXPECT_EQ(orvtest::ReadFile(res / "FSettings.xml"), fixed);
    EXPECT_EQ(orvtest::ReadFile(app / "FixtureTypes.xml"), fixed);
    int32_t v = 0;
    EXPECT_TRUE(GetIntegerPreferences(33, "debug", &v));
    EXPECT_EQ(v, 2);
    // rfind with position 0 gives 0 for a name that starts with a dot and npos otherwise.
    // Temporary files of a save have such names, so this shows that no save was even begun in the
    // resources.
    for (const auto& e : fs::directory_iterator(res)) EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos);
}

TEST_F(PrefsTest, EmbeddedSwitchChoosesTheCopyInsideTheResources) {
    fs::create_directories(res / "Embedded Show Files");
    // The two copies hold different values under the same key, so reading "where" tells which one
    // was loaded.
    orvtest::WriteFile(res / "Embedded Show Files/RerIzizi__Settings.xml",
                       "<plist><dict><key>where</key><string>embedded</string></dict></plist>");
    orvtest::WriteFile(settings, "<plist><dict><key>where</key><string>beside</string></dict></plist>");
    struct Case {
        const char* demosettings;
        const char* expected;
    };
    const Case cases[] = {
        {"<plist><dict><key>embeddedsettings</key><integer>1</integer></dict></plist>", "embedded"},
        {"<plist><dict><key>embeddedsettings</key><integer>0</integer></dict></plist>", "beside"},
        {"<plist><dict/></plist>", "beside"},
    };
    for (const Case& c : cases) {
        ResetPreferencesStore();
        orvtest::WriteFile(res / "demosettings", c.demosettings);
        // Has to come before the settings load, because the embeddedsettings switch in this file
        // decides where file 20 is read from. A value of 0 and a missing key both choose the copy
        // beside the program.
        LoadPreferencesFile(kPrefsBundleSettings);
        LoadPreferencesFile(kPrefsSettings);
        char text[32] = {};
        ASSERT_TRUE(GetCStringPreferences(20, "where", text, sizeof text));
        EXPECT_STREQ(text, c.expected);
        // Written back to where it came from.
        SaveCStringPreferences(20, "saved", c.expected);
        ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
        fs::path file = std::string(c.expected) == "embedded" ? res / "Embedded Show Files/RerIzizi__Settings.xml" : settings;
        EXPECT_NE(orvtest::ReadFile(file).find("<key>saved</key>"), std::string::npos) << c.expected;
    }
}

TEST_F(PrefsTest, SaveAllShowsProgressAndReportsAFailedWrite) {
    LoadPreferencesFile(kPrefsSettings);
    LoadPreferencesFile(kPrefsMediaFilesInfo);
    LoadPreferencesFile(kPrefsBundleSettings);  // no display name: shows nothing while loading
    // A load posts "3 Loading :" with the display name and then "6"; the file without a display
    // name posts just the "6", hence two at the end.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"3 Loading :Settings", "6", "3 Loading :MediaFileInfo", "6", "6"}));
    SaveIntegerPreferences(20, "k", 1);
    ClearMessageWindowHistory();
    testing::internal::CaptureStdout();
    SaveAllAppXMLPreferences();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(settings));
    // A loaded file is written by the save-all even though this test never stored anything in it.
    EXPECT_TRUE(fs::exists(app / "MediaFilesInfo.xml"));
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "3 Saving Preferences");
    EXPECT_NE(std::find(messages.begin(), messages.end(), "3 Saving :Settings"), messages.end());
    EXPECT_EQ(messages.back(), "6");
    EXPECT_TRUE(AlertsIn(out).empty()) << out;

    // The folder goes away: the write fails, the file keeps nothing half-written, one alert.
    fs::remove_all(app);
    testing::internal::CaptureStdout();
    // The direct save reports its failure through a non-zero result. Together with the save-all
    // after it there are several failing writes, yet the user must see a single alert.
    EXPECT_NE(SavePreferencesFile(kPrefsSettings, false), 0);
    SaveAllAppXMLPreferences();
    out = testing::internal::GetCapturedStdout();
    const std::vector<std::string> alerts = AlertsIn(out);
    ASSERT_EQ(alerts.size(), 1u) << out;
    EXPECT_EQ(alerts[0].rfind("Prefs not saved - error ", 0), 0u) << alerts[0];
    EXPECT_NE(alerts[0].find("\nCheck Application folder permissions"), std::string::npos);
    int32_t v = 0;
    EXPECT_TRUE(GetIntegerPreferences(20, "k", &v));  // still in memory
}

TEST_F(PrefsTest, PermissionTestLeavesNothingBehind) {
    EXPECT_TRUE(TestPermissionsOnAppFolder());
    EXPECT_FALSE(fs::exists(app / "PermissionsTest.txt"));
    // A folder nobody can write into, root included: a path through a plain file.
    orvtest::WriteFile(dir.path() / "plain", "x");
    SetApplicationFolders((dir.path() / "plain" / "app").string(), res.string());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(TestPermissionsOnAppFolder());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PERM: Cant write Permissions file :"), std::string::npos);
    const std::vector<std::string> alerts = AlertsIn(out);
    ASSERT_EQ(alerts.size(), 1u) << out;
    EXPECT_EQ(alerts[0].rfind("Check Application folder permissions\n", 0), 0u) << alerts[0];
}

// A save is a temporary file and a rename: a process killed at any moment during a save
// leaves either the old or the new file, never a truncated one.
TEST_F(PrefsTest, KillDuringSaveNeverLeavesATruncatedFile) {
    LoadPreferencesFile(kPrefsSettings);
    std::string big(2000, 'v');
    // About 4 MB of text (2000 entries of 2000 bytes) makes a save last long enough for a kill to
    // land inside it.
    for (int i = 0; i < 2000; ++i) SaveCStringWithKeyIndexPreferences(20, "big", i, big.c_str());
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
    int cutShort = 0;
    for (int round = 0; round < 10; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child works on its own copy of the store and saves without end, so it never returns
        // into the test framework; the parent's SIGKILL is what stops it.
        if (pid == 0) {
            for (int n = 0;; ++n) {
                SaveIntegerPreferences(20, "counter", n);
                SavePreferencesFile(kPrefsSettings, false);
            }
        }
        // Waits from 30 ms in the first round to 183 ms in the tenth, so that the kills hit
        // different points of a save.
        usleep(useconds_t(30000 + round * 17000));
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child has been reaped it can no longer touch the folder, so the listing and the
        // load below see a settled state.
        waitpid(pid, &status, 0);
        // Leftover temporary files start with a dot. They must be counted before the load, which
        // removes them.
        for (const auto& e : fs::directory_iterator(app)) cutShort += e.path().filename().string().rfind(".", 0) == 0;
        ResetPreferencesStore();
        testing::internal::CaptureStdout();
        LoadPreferencesFile(kPrefsSettings);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("XML : Error"), std::string::npos) << "round " << round << ": " << out;
        char text[8];
        // Entry 1999 was the last one stored, so finding it speaks for a complete file. The small
        // buffer just cuts the text.
        EXPECT_TRUE(GetCStringWithKeyIndexPreferences(20, "big", 1999, text, sizeof text)) << round;
    }
    // Printed and not asserted, because where the kills land depends on timing.
    std::printf("%d of 10 kills landed inside a write\n", cutShort);
    // The next load removed what the killed saves left behind.
    for (const auto& e : fs::directory_iterator(app)) EXPECT_NE(e.path().filename().string().rfind(".", 0), 0u);
}

TEST_F(PrefsTest, ThreadsReadAndWriteWhileTheFileIsSaved) {
    LoadPreferencesFile(kPrefsSettings);
    LoadPreferencesFile(kPrefsColourPresets);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i) {
                // Odd threads write file 20, which is being saved at the same time, and even ones
                // file 32. The thread number in the key keeps their entries apart.
                SaveIntegerWith2DKeyIndexPreferences(t % 2 ? 20 : 32, "thread", t, i, i);
                int32_t v = 0;
                GetIntegerWith2DKeyIndexPreferences(t % 2 ? 20 : 32, "thread", t, i, 4, &v);
                SaveCStringWithKeyIndexPreferences(20, "name", t, "x");
            }
        });
    }
    std::thread saver([&] {
        while (!stop) SavePreferencesFile(kPrefsSettings, false);
    });
    // The workers are joined before the saver is told to stop, so saving goes on for as long as
    // they write.
    for (auto& th : threads) th.join();
    stop = true;
    saver.join();
    // The saver's last pass may have begun before the last writes, so one more save with no other
    // thread running is needed before the reload.
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
    Restart();
    int32_t v = 0;
    // Thread 3 is odd and so wrote to file 20; 299 is the last index of its loop.
    EXPECT_TRUE(GetIntegerWith2DKeyIndexPreferences(20, "thread", 3, 299, 4, &v));
    EXPECT_EQ(v, 299);
}

}  // namespace

// The file on disk is a standard property list that an outside reader takes.
TEST(PrefsPeer, SavedFileIsReadByPythonPlistlib) {
    if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 not installed";
    orvtest::TempDir dir;
    // This test runs outside the fixture, so it sets the folders and resets the store itself, both
    // here and at the end.
    SetApplicationFolders(dir.str(), (dir.path() / "res").string());
    ResetPreferencesStore();
    LoadPreferencesFile(kPrefsSettings);
    const uint8_t bytes[] = {0, 0xFF, 7};
    SaveIntegerWith3DKeyIndexPreferences(20, "k", 1, 2, 3, -9);
    // 0.5 is exact in binary, so Python's double compares equal; a value like 0.1f would not equal
    // Python's 0.1.
    SaveFloatPreferences(20, "f", 0.5f);
    SaveCStringPreferences(20, "t", "\xC3\xA9t\xC3\xA9 & <>");
    SaveDataPreferences(20, "d", bytes, 3);
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
    // Compares the whole dictionary, so an extra or missing key fails as well. On a mismatch the
    // assert prints the dictionary and Python exits with a non-zero code. Doubled backslashes
    // leave the escapes for Python to decode.
    const char* script =
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "assert d=={'k/1/2/3':-9,'f':0.5,'t':'\\u00e9t\\u00e9 & <>','d':b'\\x00\\xff\\x07'}, d\n";
    std::string out;
    EXPECT_EQ(orvtest::RunProgram({"python3", "-c", script, (dir.path() / "RerIzizi__Settings.xml").string()}, 30, &out), 0)
        << out;
    ResetPreferencesStore();
}
