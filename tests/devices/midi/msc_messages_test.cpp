/*
 * Checks the building and parsing of MSC messages with plain calls, without any port or device.
 * One direction turns a cue into complete bytes from F0 to F7. The other takes the bytes between
 * those two, makes a cue in a first step and decodes its data in a second. Several tests run a
 * table of cases whose label is printed on failure. The cues hold heap texts and set blocks, which
 * a small wrapper frees. The last output text is kept between calls, so the test of it depends on
 * the order of its steps.
 */
#include "devices/midi/msc_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace orv;

namespace {

using Bytes = std::vector<uint8_t>;

// A cue that owns its texts and set block the way cue lists do (C heap).
struct OwnedCue {
    // The braces start the cue zeroed, so a cue that never gets a text or a set block holds null
    // pointers, which the destructor may pass to free.
    THE_SEQ_CUE cue{};
    OwnedCue(short id, short command, const char* text = nullptr) {
        cue.DeviceType = kMSCDevice;
        cue.DeviceID = id;
        cue.Command = command;
        if (text) cue.Macro_s = strdup(text);
    }
    // Both pointers go to std::free, so whatever a test or a called function stores in them must
    // come from malloc or strdup. A string literal or memory from new would break here.
    ~OwnedCue() {
        std::free(cue.Macro_s);
        std::free(cue.SpecialCueData);
    }
    // Copying is disabled because two copies would hold the same pointers and free them twice.
    OwnedCue(const OwnedCue&) = delete;
    OwnedCue& operator=(const OwnedCue&) = delete;
};

// Makes a null pointer comparable and printable. Building a std::string from null is undefined,
// and the tests must tell null apart from an empty text, which stays "".
std::string Text(const char* t) { return t ? t : "<null>"; }

}  // namespace

// Pins the exact bytes. The frame is F0 7F, device ID, 02, command format, command, then data and
// F7. Data depends on the command: text for GO, time then text for TIMED_GO, control, value and
// time for SET, one byte for FIRE.
TEST(MSCMessages, CueMessagesHaveTheStandardBytes) {
    struct Case {
        const char* what;
        short id, format, command;
        const char* text;
        ENCODED_SMPTE_FRAME end;
        short data2;
        bool set;
        MSC_SETPARAMETER setData;
        Bytes want;
    };
    // Numbers go out in 7-bit halves, low half first: 300 is 2 * 128 + 44, sent as 2C 02, and 1000
    // is 7 * 128 + 104, sent as 68 07. In the TIMED_GO time, 61 is hour 1 plus 60 hex, and the
    // fraction 60 becomes frame 0F, which is 15. A colon in a text becomes a 00 byte, so "5::3"
    // gives two in a row.
    const std::vector<Case> cases = {
        {"GO 5", 1, 1, kMSCGo, "5", {}, 0, false, {}, {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x35, 0xF7}},
        {"GO without text", 1, 1, kMSCGo, nullptr, {}, 0, false, {}, {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0xF7}},
        {"GO with list", 1, 1, kMSCGo, "12.5:3", {}, 0, false, {},
         {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x31, 0x32, 0x2E, 0x35, 0x00, 0x33, 0xF7}},
        {"path without list", 2, 0x10, kMSCStop, "5::3", {}, 0, false, {},
         {0xF0, 0x7F, 0x02, 0x02, 0x10, 0x02, 0x35, 0x00, 0x00, 0x33, 0xF7}},
        {"TIMED_GO", 1, 1, kMSCTimedGo, "7", {1, 2, 3, 60}, 0, false, {},
         {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x04, 0x61, 0x02, 0x03, 0x0F, 0x00, 0x37, 0xF7}},
        {"SET", 1, 1, kMSCSet, nullptr, {0, 0, 10, 0}, 0, true, {300, 1000},
         {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x06, 0x2C, 0x02, 0x68, 0x07, 0x60, 0x00, 0x0A, 0x00, 0x00, 0xF7}},
        {"SET without data sends nothing", 1, 1, kMSCSet, nullptr, {}, 0, false, {}, {}},
        {"FIRE", 127, 0x7F, kMSCFire, nullptr, {}, 12, false, {}, {0xF0, 0x7F, 0x7F, 0x02, 0x7F, 0x07, 0x0C, 0xF7}},
        {"ALL_OFF ignores text", 3, 1, kMSCAllOff, "9", {}, 0, false, {}, {0xF0, 0x7F, 0x03, 0x02, 0x01, 0x08, 0xF7}},
        {"unnamed 13 has no data", 3, 1, 13, "9", {}, 0, false, {}, {0xF0, 0x7F, 0x03, 0x02, 0x01, 0x0D, 0xF7}},
        {"number past 20", 3, 1, 25, "9", {}, 0, false, {}, {0xF0, 0x7F, 0x03, 0x02, 0x01, 0x19, 0xF7}},
        {"STANDBY+ list", 4, 1, kMSCStandbyPlus, "2", {}, 0, false, {}, {0xF0, 0x7F, 0x04, 0x02, 0x01, 0x11, 0x32, 0xF7}},
        {"byte >= 0x80 never sent", 1, 1, kMSCGo, "5\xC7" "1", {}, 0, false, {},
         {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x35, 0x31, 0xF7}},
    };
    for (const Case& c : cases) {
        OwnedCue cue(c.id, c.command, c.text);
        cue.cue.CueEnd = c.end;
        cue.cue.Data2 = c.data2;
        // The flag separates a cue without a set block from one whose block holds zeros. Without a
        // block, SET is expected to give an empty message rather than a frame with no data.
        if (c.set) {
            // Allocated with malloc because the wrapper releases the block with std::free.
            auto* s = static_cast<MSC_SETPARAMETER*>(std::malloc(sizeof(MSC_SETPARAMETER)));
            *s = c.setData;
            cue.cue.SpecialCueData = s;
        }
        EXPECT_EQ(BuildMSCMessage(cue.cue, c.format), c.want) << c.what;
    }
}

// The remembered text changes only when a command that carries text really has one. A GO without
// text and a FIRE with an unused text both leave "44:2" standing, and the following SEQ- replaces
// it with "9". The steps build on each other, so their order matters.
TEST(MSCMessages, LastOutputTextFollowsTextCommandsOnly) {
    OwnedCue go(1, kMSCGo, "44:2");
    BuildMSCMessage(go.cue, 1);
    EXPECT_STREQ(GetLastMSCOutputCue(), "44:2");
    OwnedCue bare(1, kMSCGo);
    BuildMSCMessage(bare.cue, 1);
    EXPECT_STREQ(GetLastMSCOutputCue(), "44:2");
    OwnedCue fire(1, kMSCFire, "x");
    BuildMSCMessage(fire.cue, 1);
    EXPECT_STREQ(GetLastMSCOutputCue(), "44:2");
    OwnedCue seq(1, kMSCSeqMinus, "9");
    BuildMSCMessage(seq.cue, 1);
    EXPECT_STREQ(GetLastMSCOutputCue(), "9");
    // 400 characters go in and 255 are kept, so a longer text is cut rather than refused.
    std::string longText(400, 'a');
    SetLastMSCOutputCue(0, longText.c_str());
    EXPECT_EQ(std::strlen(GetLastMSCOutputCue()), 255u);
}

// The message fills the buffer exactly and still ends in F7, so the text gives way and the end
// byte keeps its place. The byte before F7 is still a text character.
TEST(MSCMessages, ALongTextIsCutToTheBuffer) {
    std::string text(600, '1');
    OwnedCue go(1, kMSCGo, text.c_str());
    Bytes m = BuildMSCMessage(go.cue, 1);
    ASSERT_EQ(m.size(), kMSCMessageBuffer);
    EXPECT_EQ(m.back(), 0xF7);
    EXPECT_EQ(m[m.size() - 2], '1');
}

// Covers the lookups from code to name, from code to menu item and back. Codes 0, 128 and -1 fall
// back to "All Types", while 0x7F has the differently spelled "All types", so the spelling shows
// which path answered.
TEST(MSCMessages, CommandFormatsAndNames) {
    InitCommandFormatTable();
    EXPECT_STREQ(GetCommandFormatString(0), "All Types");
    EXPECT_STREQ(GetCommandFormatString(128), "All Types");
    EXPECT_STREQ(GetCommandFormatString(-1), "All Types");
    EXPECT_STREQ(GetCommandFormatString(0x7F), "All types");
    EXPECT_STREQ(GetCommandFormatString(0x2A), "Barges");
    EXPECT_STREQ(GetCommandFormatString(0x64), "Smoke pots");
    // Code 0x07 falls back to item 1, the item that 0x7F has. In the other direction, item 9 is a
    // divider and yields 127, which is 0x7F.
    EXPECT_EQ(LookupMenuId(0x10), 10);
    EXPECT_EQ(LookupMenuId(0x7F), 1);
    EXPECT_EQ(LookupMenuId(0x07), 1);
    EXPECT_EQ(CommandFormatMenuLookup(9), 127);
    EXPECT_EQ(CommandFormatMenuLookup(63), 0x64);
    // Every row's menu item leads back to its code; dividers belong to none.
    for (const MSC_COMMAND_FORMAT& row : MSCLightingCommandFormats) {
        EXPECT_EQ(CommandFormatMenuLookup(row.menuItem), row.code) << row.name;
        EXPECT_EQ(LookupMenuId(row.code), row.menuItem) << row.name;
    }
    for (short divider : {2, 9, 19, 31, 41, 48, 58}) EXPECT_EQ(CommandFormatMenuLookup(divider), 127) << divider;

    EXPECT_STREQ(MSCCommandName(1), "Go");
    EXPECT_STREQ(MSCCommandName(16), "Go/Jam");
    EXPECT_STREQ(MSCCommandName(20), "Seq -");
    // Numbers without a name answer null, both in gaps such as 12 and 15 and outside the range, so
    // a caller must check before printing.
    for (short none : {0, 12, 15, 21, -1}) EXPECT_EQ(MSCCommandName(none), nullptr) << none;
}

// Joins number, list and path into one text with colons, then splits it again. The trip is not
// fully reversible: a missing number comes back as an empty text, and empty parts at the end come
// back as null. An empty list before a path is kept, since "5::3" needs both colons to hold the
// path in third place.
TEST(MSCMessages, CueTextRoundTrips) {
    struct Case {
        const char* number;
        const char* list;
        const char* path;
        const char* text;
        const char* backNumber;
        const char* backList;
        const char* backPath;
    };
    const std::vector<Case> cases = {
        {"5", nullptr, nullptr, "5", "5", nullptr, nullptr},
        {"5", "2", nullptr, "5:2", "5", "2", nullptr},
        {"5", "2", "1", "5:2:1", "5", "2", "1"},
        {"5", "", "3", "5::3", "5", "", "3"},
        {nullptr, "7", nullptr, ":7", "", "7", nullptr},
        {"5", "", "", "5", "5", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Starts from an existing heap text, so the call has to replace a value and not just fill
        // a null pointer.
        char* text = strdup("old");
        MakeCueListPath(&text, c.number, c.list, c.path);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        char *n = nullptr, *l = nullptr, *p = nullptr;
        ParseMSCCueListPath(text, &n, &l, &p);
        EXPECT_EQ(Text(n), Text(c.backNumber)) << c.text;
        EXPECT_EQ(Text(l), Text(c.backList)) << c.text;
        EXPECT_EQ(Text(p), Text(c.backPath)) << c.text;
        for (char* s : {text, n, l, p}) std::free(s);
    }
    // The path keeps further colons; a null text gives three nulls.
    char *n = nullptr, *l = nullptr, *p = nullptr;
    ParseMSCCueListPath("1:2:3:4", &n, &l, &p);
    EXPECT_EQ(Text(p), "3:4");
    for (char* s : {n, l, p}) std::free(s);
    // The three pointers still hold the addresses freed just above, so the null checks below prove
    // that the call writes its outputs even when it has no text to split.
    ParseMSCCueListPath(nullptr, &n, &l, &p);
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(p, nullptr);
}

// The first argument picks the operation on a SET cue's block: 3 reads it from text, 4 writes it
// as text and 1 copies it. Texts and copies belong to the caller, which is why each result is
// compared by address and then freed.
TEST(MSCMessages, SetDataTextFormAndCopies) {
    OwnedCue set(1, kMSCSet);
    EXPECT_EQ(MSCSpecialData(4, &set.cue, nullptr), nullptr);  // no block: no text
    ASSERT_NE(MSCSpecialData(3, &set.cue, const_cast<char*>("[300$1000]")), nullptr);
    // Each text is the caller's own, to be freed (the show writer frees what it is given).
    char* first = static_cast<char*>(MSCSpecialData(4, &set.cue, nullptr));
    char* second = static_cast<char*>(MSCSpecialData(4, &set.cue, nullptr));
    EXPECT_STREQ(first, "[300$1000]");
    EXPECT_STREQ(second, "[300$1000]");
    EXPECT_NE(first, second);
    std::free(first);
    std::free(second);
    void* copy = MSCSpecialData(1, &set.cue, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, set.cue.SpecialCueData);
    EXPECT_EQ(std::memcmp(copy, set.cue.SpecialCueData, sizeof(MSC_SETPARAMETER)), 0);
    std::free(copy);
    // A text that cannot be read returns null and leaves the earlier block in place, as the
    // control value of 300 shows.
    EXPECT_EQ(MSCSpecialData(3, &set.cue, const_cast<char*>("garbage")), nullptr);
    EXPECT_EQ(static_cast<MSC_SETPARAMETER*>(set.cue.SpecialCueData)->control, 300);

    // Other commands have no special data at all.
    OwnedCue go(1, kMSCGo);
    EXPECT_EQ(MSCSpecialData(3, &go.cue, const_cast<char*>("[1$2]")), nullptr);
    EXPECT_EQ(go.cue.SpecialCueData, nullptr);
}

// Checks which bodies are accepted. Five bytes are the minimum: 7F, device ID, 02, command format
// and command. The ID must equal the given instance ID, and formats 0 and 128 are refused.
TEST(MSCMessages, ReceivedMessagesMakeCuesByTheHeaderRules) {
    struct Case {
        const char* what;
        Bytes body;  // the bytes between F0 and F7
        short instanceID;
        short made;
    };
    const std::vector<Case> cases = {
        {"GO 1:2 on ID 5", {0x7F, 0x05, 0x02, 0x01, 0x01, 0x31, 0x00, 0x32}, 5, 1},
        {"other ID", {0x7F, 0x05, 0x02, 0x01, 0x01, 0x31, 0x00, 0x32}, 6, 0},
        {"wrong third byte", {0x7F, 0x05, 0x01, 0x01, 0x01}, 5, 0},
        {"format 0", {0x7F, 0x05, 0x02, 0x00, 0x01}, 5, 0},
        {"format 128", {0x7F, 0x05, 0x02, 0x80, 0x01}, 5, 0},
        {"too short", {0x7F, 0x05, 0x02, 0x01}, 5, 0},
        {"no data", {0x7F, 0x05, 0x02, 0x01, 0x08}, 5, 1},
    };
    for (const Case& c : cases) {
        OwnedCue cue(0, 0);
        EXPECT_EQ(MSCCueFromSysEx(c.body.data(), static_cast<long>(c.body.size()), c.instanceID, 3, &cue.cue), c.made)
            << c.what;
    }
    // Tests the data limit from both sides: five header bytes plus 127 data bytes make a cue, and
    // one byte more does not.
    Bytes big = {0x7F, 0x05, 0x02, 0x01, 0x01};
    Bytes ok = big;
    ok.resize(5 + 127, 0x31);
    big.resize(5 + 128, 0x31);
    OwnedCue a(0, 0), b(0, 0);
    EXPECT_EQ(MSCCueFromSysEx(ok.data(), static_cast<long>(ok.size()), 5, 0, &a.cue), 1);
    EXPECT_EQ(MSCCueFromSysEx(big.data(), static_cast<long>(big.size()), 5, 0, &b.cue), 0);
}

// Receiving takes two steps. MSCCueFromSysEx makes a cue marked as coming from input, and
// MidiShowControlPostParseProcess then fills in text, time, set block or fire number according to
// the command.
TEST(MSCMessages, CompletionDecodesTextTimeSetAndFire) {
    struct Case {
        const char* what;
        Bytes body;
        const char* text;
        ENCODED_SMPTE_FRAME end;
        short data2;
        int setControl;  // -1: no block
        int setValue;
    };
    // A body that is too short for its command still makes a cue, but its data is dropped as a
    // whole: the short SET leaves neither a block nor a partial value. In the full TIMED_GO, frame
    // 0F at 30 fps is half a second and decodes to a fraction of 60.
    const std::vector<Case> cases = {
        {"GO 1:2", {0x7F, 0x05, 0x02, 0x01, 0x01, 0x31, 0x00, 0x32}, "1:2", {}, 0, -1, 0},
        {"GO stops at F7", {0x7F, 0x05, 0x02, 0x01, 0x01, 0x31, 0xF7, 0x32}, "1", {}, 0, -1, 0},
        {"TIMED_GO 30 fps", {0x7F, 0x05, 0x02, 0x01, 0x04, 0x61, 0x02, 0x03, 0x0F, 0x00, 0x37}, "7", {1, 2, 3, 60}, 0, -1, 0},
        {"TIMED_GO short", {0x7F, 0x05, 0x02, 0x01, 0x04, 0x61, 0x02, 0x03}, nullptr, {}, 0, -1, 0},
        {"SET", {0x7F, 0x05, 0x02, 0x01, 0x06, 0x2C, 0x02, 0x68, 0x07, 0x60, 0x00, 0x0A, 0x00, 0x00}, nullptr,
         {0, 0, 10, 0}, 0, 300, 1000},
        {"SET short", {0x7F, 0x05, 0x02, 0x01, 0x06, 0x2C, 0x02, 0x68, 0x07, 0x60}, nullptr, {}, 0, -1, 0},
        {"FIRE", {0x7F, 0x05, 0x02, 0x01, 0x07, 0x0C}, nullptr, {}, 12, -1, 0},
        {"RESET with data", {0x7F, 0x05, 0x02, 0x01, 0x0A, 0x31}, nullptr, {}, 0, -1, 0},
    };
    for (const Case& c : cases) {
        OwnedCue cue(0, 0);
        ASSERT_EQ(MSCCueFromSysEx(c.body.data(), static_cast<long>(c.body.size()), 5, 0, &cue.cue), 1) << c.what;
        EXPECT_TRUE(cue.cue.Flags & kCueFromInput) << c.what;
        cue.cue.Flags &= static_cast<uint16_t>(~kCueFromInput);  // the cue-list window clears it first
        MidiShowControlPostParseProcess(&cue.cue);
        EXPECT_EQ(Text(cue.cue.Macro_s), Text(c.text)) << c.what;
        EXPECT_EQ(cue.cue.CueEnd, c.end) << c.what;
        EXPECT_EQ(cue.cue.Data2, c.data2) << c.what;
        EXPECT_EQ(cue.cue.Data1, 1) << c.what;
        if (c.setControl < 0) {
            EXPECT_EQ(cue.cue.SpecialCueData, nullptr) << c.what;
        } else {
            // Stops the test on a missing block, because the next lines read through the pointer.
            ASSERT_NE(cue.cue.SpecialCueData, nullptr) << c.what;
            auto* s = static_cast<MSC_SETPARAMETER*>(cue.cue.SpecialCueData);
            EXPECT_EQ(s->control, c.setControl);
            EXPECT_EQ(s->value, c.setValue);
        }
    }
}
