// The shipped program under an X server of the test's own: the "Cue Lists" window shows a
// day-of-week list's rows with their wait signs and day glyphs, the preset and layer cue devices
// draw their own fields, and the "Cue List Status" window shows the list; an xwd screenshot is
// read back. A disc player's clip cue shows its whole summary at the window's first size.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "support/program_on_xvfb.h"

namespace {

// A day-of-week list: a preset cue on Tuesday 1:10 that waits, and a layer cue an hour later.
constexpr const char* kWeekShow =
    "=Track_List\r[1,Week,ABS,0,6,0,0,3,0:0:0:0,0:0:0:0,0:0:0:0,0\r"
    "@4,68,1,2,0,49:10:0:0,0:0:0:0,Tuesday preset,*,0,T1,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r"
    "@0,60,1,7,0,50:0:0:0,0:0:0:0,Layer cue,*,1,*,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r"
    "]\r\r";

TEST(CueRowsWindowPeer, DayGlyphsWaitSignsAndDeviceFieldsAreOnTheScreen) {
    if (const std::string why = orvtest::WhyNoProgramOnXvfb({"Xvfb", "xwd"}); !why.empty()) GTEST_SKIP() << why;
    orvtest::ProgramOnXvfb program("1600x1000x24");
    program.WriteShow(kWeekShow);
    // No stored window positions: the first-start layout leaves the cue list and the status
    // window uncovered by the devices window.
    ASSERT_TRUE(program.Start(120));
    orvtest::DemoProgram& demo = program.demo;
    ASSERT_NE(demo.WaitForWebServer(), 0) << demo.Output();

    // Rows of the screen where each colour shows: the wait sign's red, the day glyphs' blue and
    // the olive of the command fields the preset and layer cue devices draw.
    constexpr uint32_t kWaitRed = 0xD04020, kDayBlue = 0x9CCFFF, kCueOlive = 0xBEC396;
    // The status window's row of the list: its open mark and its stopped-at-a-wait-point mark.
    constexpr uint32_t kOpenGreen = 0x30B040, kWaitingAmber = 0xE0A020;
    std::map<uint32_t, std::set<int>> rows;
    // The day glyph stands on the wait sign's row, the preset's fields too; the layer cue's
    // field is on the row below; the status window marks the list open and stopped at a wait.
    auto near = [&](uint32_t colour, int y) {
        for (int r : rows[colour])
            if (r >= y - 2 && r <= y + 10) return true;
        return false;
    };
    auto everythingShows = [&] {
        if (rows[kWaitRed].size() <= 4 || rows[kCueOlive].size() <= 4 || rows[kWaitingAmber].empty()) return false;
        const int waitRow = *rows[kWaitRed].begin();
        return near(kDayBlue, waitRow) && near(kCueOlive, waitRow) && *rows[kCueOlive].rbegin() > waitRow + 15 &&
               near(kOpenGreen, *rows[kWaitingAmber].begin() - 4);
    };
    // Screenshots are taken until everything shows or the deadline passes; the last one is judged.
    program.RetakeScreenshotUntil((demo.app() / "screen.xwd").string(), 90, [&](const std::string& data) {
        rows.clear();
        for (int y = 0; y < 1000; ++y)
            for (int h = 0; h < 1600; h += 1) {
                const uint32_t c = orvtest::ScreenColour(data, h, y);
                if (c == kWaitRed || c == kDayBlue || c == kCueOlive || c == kOpenGreen || c == kWaitingAmber)
                    rows[c].insert(y);
            }
        return everythingShows();
    });
    ASSERT_GT(rows[kWaitRed].size(), 4u) << "the wait sign of the first row";
    ASSERT_GT(rows[kCueOlive].size(), 4u) << "the layer cue's command field";
    const int waitRow = *rows[kWaitRed].begin();
    EXPECT_TRUE(near(kDayBlue, waitRow)) << "the day's glyph beside the wait sign";
    EXPECT_TRUE(near(kCueOlive, waitRow)) << "the preset cue's field on its row";
    EXPECT_GT(*rows[kCueOlive].rbegin(), waitRow + 15) << "the layer cue's field a row lower";
    ASSERT_FALSE(rows[kWaitingAmber].empty()) << "the status window's mark of a list stopped at a wait point";
    EXPECT_TRUE(near(kOpenGreen, *rows[kWaitingAmber].begin() - 4)) << "the open mark of the current list on its row";
    EXPECT_EQ(demo.Stop(), 0);
}

// A clip of every option (seven-digit frames, the largest speed): the longest summary a disc
// player's cue row has ("Goto 1079999 Speed 65535 Stop 1079999 Reverse").
constexpr const char* kDiscShow =
    "=Track_List\r[1,Disc,ABS,16,0,0,0,3,0:0:0:0,0:0:30:0,0:0:0:0,0\r"
    "@0,34,7,0,0,0:0:0:0,0:0:0:0,Every option,*,0,1,*,0,*,*,-1,31,1079999,1079999,0,0,0,0,0,0,0,0,0,0\r"
    "]\r\r";

TEST(CueRowsWindowPeer, ADiscPlayersClipSummaryFitsItsCellAtTheFirstSize) {
    if (const std::string why = orvtest::WhyNoProgramOnXvfb({"Xvfb", "xwd"}); !why.empty()) GTEST_SKIP() << why;
    orvtest::ProgramOnXvfb program("1920x1080x24");
    program.WriteShow(kDiscShow);
    ASSERT_TRUE(program.Start(120));
    orvtest::DemoProgram& demo = program.demo;
    ASSERT_NE(demo.WaitForWebServer(), 0) << demo.Output();

    // The command cell: the command's field (grey C8) with the summary's field (grey E0) right of
    // it, the summary in dark text on it. Found by a pixel row where the two fields meet.
    constexpr uint32_t kCommandField = 0xC8C8C8, kSummaryField = 0xE0E0E0;
    struct Found {
        int left = -1, right = -1;  // the summary field's columns on its text-free top row
        int textRight = -1;         // the last column of its text
    } found;
    program.RetakeScreenshotUntil((demo.app() / "screen.xwd").string(), 90, [&](const std::string& data) {
        const auto at = [&](int h, int v) { return orvtest::ScreenColour(data, h, v, 0); };
        found = Found{};
        for (int y = 0; y < 1080 && found.left < 0; ++y)
            for (int h = 1; h < 1920; ++h)
                if (at(h - 1, y) == kCommandField && at(h, y) == kSummaryField) {
                    int r = h;
                    while (r < 1920 && at(r, y) == kSummaryField) ++r;
                    found.left = h;
                    found.right = r;
                    // The text's rows lie under the field's top row, within its 17 pixels.
                    for (int v = y; v < y + 17; ++v)
                        for (int c = h; c < r; ++c) {
                            const uint32_t p = at(c, v);
                            if (((p >> 8) & 0xFF) < 0xB0 && c > found.textRight) found.textRight = c;
                        }
                    break;
                }
        return found.left >= 0 && found.textRight - found.left > 200;
    });
    ASSERT_GE(found.left, 0) << "no disc player command cell on the screen";
    EXPECT_GT(found.textRight - found.left, 200) << "the summary is drawn whole, not cut short";
    EXPECT_LE(found.textRight, found.right - 4) << "the summary ends inside its field, not at the cell's edge";
    EXPECT_EQ(demo.Stop(), 0);
}

}  // namespace
