#include "devices/framework/timecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/framework/register.h"
#include "devices/framework/services.h"
#include "support/toolkit_fixture.h"

namespace orv {
namespace {

using T = ENCODED_SMPTE_FRAME;

std::string Text(void (*fn)(const T*, char*, std::size_t), T t) {
    char buffer[64];
    fn(&t, buffer, sizeof buffer);
    return buffer;
}

// Leaves the display mode as the next test expects to find it.
class Timecode : public ::testing::Test {
protected:
    void TearDown() override { DisplayTimeFrameMode(2, 3); }
};

TEST_F(Timecode, DisplayModesAndFrameLookups) {
    struct Case {
        std::int16_t mode, fps, increment;
    };
    const Case cases[] = {{1, 10, 12}, {2, 24, 5}, {3, 25, 4}, {4, 30, 4}, {5, 120, 1}};
    for (const auto& c : cases) {
        DisplayTimeFrameMode(2, c.mode);
        EXPECT_EQ(DisplayTimeFrameMode(1, 0), c.mode);
        EXPECT_EQ(DisplayTimeFrameMode(4, 0), c.mode);
        EXPECT_EQ(GetCurrentFrames(), c.fps);
        EXPECT_EQ(GetCurrentFrameIncrement(), c.increment);
        // Every frame's first tick shows as that frame again.
        for (std::int16_t f = 0; f < c.fps; ++f)
            EXPECT_EQ(FramesLookup(ConvertFramesForTimeEditing(f)), f) << "mode " << c.mode << " frame " << f;
    }
    EXPECT_EQ(DisplayTimeFrameMode(5, 1), 0);

    // Modes that do not exist are not taken (they would divide by a rate of 0).
    DisplayTimeFrameMode(2, 4);
    DisplayTimeFrameMode(3, 9);
    DisplayTimeFrameMode(3, 0);
    EXPECT_EQ(DisplayTimeFrameMode(1, 0), 4);
    EXPECT_EQ(GetCurrentFrameIncrement(), 4);

    // Operation 0 does not change a mode that was set.
    DisplayTimeFrameMode(0, 5);
    EXPECT_EQ(DisplayTimeFrameMode(1, 0), 4);

    DisplayTimeFrameMode(2, 3);
    EXPECT_EQ(FramesLookup(119), 24);
    EXPECT_EQ(FramesLookup(60), 12);
    EXPECT_EQ(ConvertFramesForTimeEditing(24), 116);
    EXPECT_EQ(xxConvertFrameForTimeEditing(1, 3), 36);
    EXPECT_EQ(xxConvertFrameForTimeEditing(5, 77), 77);
    EXPECT_EQ(xxConvertFrameForTimeEditing(6, 3), 0);

    // The 25 fps tables agree with each other for every tick and frame.
    for (std::int16_t f = 0; f < 25; ++f) {
        EXPECT_EQ(Lookup120to25Frames(Lookup25to120Frames(f)), f);
        EXPECT_EQ(Lookup25fps[f], Lookup25to120Frames(f));
        if (f > 0) {
            EXPECT_EQ(Lookup120to25Frames(static_cast<std::int16_t>(Lookup25to120Frames(f) - 1)), f - 1);
        }
    }
    EXPECT_EQ(Lookup120to25Frames(-5), 0);  // outside the table: the nearest end
    EXPECT_EQ(Lookup120to25Frames(500), 24);
    EXPECT_EQ(Lookup25to120Frames(30), 116);
}

// The show menu (144) as the window toolkit has it: its time items 4 to 8, one per display mode.
class TimecodeMenu : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::Menu show{144, "Show", true, {}};
        for (const char* text : {"New", "Open", "-", "10 fps", "24 fps", "25 fps", "30 fps", "120 fps"})
            show.items.push_back(platform::MenuItemDef{text});
        platform::InsertMenuIntoBar(show);
        RegisterDeviceFramework();
    }
    void TearDown() override {
        DisplayTimeFrameMode(2, 3);
        ResetAllSeams();
        platform::ClearMenuBar();
        ToolkitTest::TearDown();
    }
    static std::vector<int> Marks() {
        std::vector<int> out;
        for (const platform::MenuItemDef& item : platform::MenuInBar(144)->items) out.push_back(item.mark);
        return out;
    }
};

// Setting the mode marks its item in the show menu, through the framework's own registration.
TEST_F(TimecodeMenu, SettingTheModeMarksItsItem) {
    const int m = platform::kCheckMark;
    DisplayTimeFrameMode(3, 2);
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0, 0, m, 0, 0, 0}));
    DisplayTimeFrameMode(3, 5);
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, m}));
}

TEST_F(Timecode, InternalArithmetic) {
    struct Case {
        T a, b, sum, difference;
    };
    const Case cases[] = {
        {{0, 0, 59, 100}, {0, 0, 0, 30}, {0, 1, 0, 10}, {0, 0, 59, 70}},
        {{0, 0, 0, 10}, {0, 0, 0, 20}, {0, 0, 0, 30}, {-1, 59, 59, 110}},
        {{0, 59, 59, 119}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 59, 59, 118}},
        {{1, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 59, 59, 119}},
        {{2, 30, 30, 60}, {2, 30, 30, 60}, {5, 1, 1, 0}, {0, 0, 0, 0}},
        {{300, 0, 0, 0}, {300, 0, 0, 0}, {600, 0, 0, 0}, {0, 0, 0, 0}},  // hours are unbounded
    };
    for (const auto& c : cases) {
        T r;
        AddSmpteTime(&r, &c.a, &c.b);
        EXPECT_EQ(r, c.sum);
        SubtractSmpteTime(&r, &c.a, &c.b);
        EXPECT_EQ(r, c.difference);
        // The result may be one of the operands.
        T a = c.a;
        AddSmpteTime(&a, &a, &c.b);
        EXPECT_EQ(a, c.sum);
        T b = c.b;
        SubtractSmpteTime(&b, &c.a, &b);
        EXPECT_EQ(b, c.difference);
    }

    const T a{0, 0, 1, 2}, b{0, 0, 0, 5};
    T r;
    nSubtractSmpteTime(&r, &a, &b, 25, 0);
    EXPECT_EQ(r, (T{0, 0, 0, 22}));
    nSubtractSmpteTime(&r, &b, &a, 25, 0);
    EXPECT_EQ(r, (T{-1, 59, 59, 3}));
    nSubtractSmpteTime(&r, &b, &a, 25, 1);
    EXPECT_EQ(r, (T{0, 0, 0, 0}));
}

// MIDI time code carries its rate in bits 5-6 of the hours: frames carry and borrow at that
// rate; a sum keeps the rate bits, a difference is plain hours.
TEST_F(Timecode, MtcArithmeticCarriesAtTheRateInTheHours) {
    struct Case {
        T mtc, b, sum, difference;
    };
    const Case cases[] = {
        {{0 << 5, 0, 0, 23}, {0, 0, 0, 1}, {0 << 5, 0, 1, 0}, {0, 0, 0, 22}},               // 24 fps
        {{1 << 5 | 1, 0, 59, 24}, {0, 0, 0, 1}, {1 << 5 | 1, 1, 0, 0}, {1, 0, 59, 23}},     // 25 fps
        {{1 << 5 | 1, 0, 0, 0}, {0, 0, 0, 1}, {1 << 5 | 1, 0, 0, 1}, {0, 59, 59, 24}},      // 25 fps, borrow
        {{2 << 5, 59, 59, 29}, {0, 0, 0, 1}, {2 << 5 | 1, 0, 0, 0}, {0, 59, 59, 28}},       // 30 fps
        {{3 << 5 | 2, 10, 20, 5}, {1, 50, 45, 25}, {3 << 5 | 4, 1, 6, 0}, {0, 19, 34, 10}},  // 30 fps
    };
    for (const auto& c : cases) {
        T r;
        AddMTCTime(&r, &c.mtc, &c.b);
        EXPECT_EQ(r, c.sum);
        SubtractMTC(&r, &c.mtc, &c.b);
        EXPECT_EQ(r, c.difference);
    }
}

TEST_F(Timecode, FrameCounts) {
    struct Case {
        long frames;
        std::int16_t fps;
        T time;
    };
    const Case cases[] = {
        {90005, 25, {1, 0, 0, 5}},
        {0, 30, {0, 0, 0, 0}},
        {29, 30, {0, 0, 0, 29}},
        {30 * 3600 * 10 + 30 * 61 + 7, 30, {10, 1, 1, 7}},
        {24L * 3600 * 99, 24, {99, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        T t;
        FramesToTime(c.frames, &t, c.fps);
        EXPECT_EQ(t, c.time) << c.frames;
        EXPECT_EQ(TimeToFrames(&c.time, c.fps), c.frames);
    }
    const T negative{-1, 59, 59, 3};
    EXPECT_EQ(TimeToFrames(&negative, 25), 59 * 25 + 59 * 25 * 60 + 3);  // negative fields are left out

    T t{1, 2, 3, 4};
    FramesToTime(1000, &t, 0);  // no rate: no division by zero
    EXPECT_EQ(t, (T{0, 0, 0, 0}));

    char text[16];
    FramesToTimeString(text, 90005, 25);
    EXPECT_STREQ(text, " 1: 0: 0:  5");
    char tiny[6];
    FramesToTimeString(tiny, 90005, 25);
    EXPECT_STREQ(tiny, " 1: 0");
}

TEST_F(Timecode, TimeTexts) {
    DisplayTimeFrameMode(2, 3);  // 25 fps
    EXPECT_EQ(Text(ConvertTickCountToTimeCodeString, {0, 2, 3, 60}), "  0: 2: 3: 12");
    EXPECT_EQ(Text(ConvertTickCountToTimeCodeString, {12, 34, 56, 119}), " 12:34:56: 24");
    EXPECT_EQ(Text(ConvertTickCountToTimeCodeStringBlankHoursMins, {0, 2, 3, 60}), "   + 2: 3: 12");
    EXPECT_EQ(Text(ConvertTickCountToTimeCodeStringBlankHoursMins, {0, 0, 5, 12}), "      + 5:  2");
    EXPECT_EQ(Text(ConvertTickCountToTimeCodeStringBlankHoursMins, {0, 0, 0, 30}), "        0:  6");
    EXPECT_EQ(Text(ConvertTickCountToTimeCodeStringBlankHoursMins, {1, 0, 0, 30}), "  1: 0: 0:  6");
    EXPECT_EQ(Text(bConvertTickCountToTimeCodeString, {-1, 59, 59, 110}), "- 0: 0: 0:  2");
    EXPECT_EQ(Text(bConvertTickCountToTimeCodeString, {-1, 58, 30, 0}), "- 0: 1:30:  0");
    EXPECT_EQ(Text(bConvertTickCountToTimeCodeString, {2, 0, 0, 119}), "  2: 0: 0: 24");

    // The raw forms ignore the display rate.
    EXPECT_EQ(Text(nnConvertTickCountToTimeCodeString, {1, 2, 3, 119}), "  1: 2: 3:119");
    EXPECT_EQ(Text(nConvertTickCountToTimeCodeString, {1, 2, 3, 119}), "1:2:3:119");
    EXPECT_EQ(Text(pConvertTickCountToTimeCodeString, {0x21, 2, 3, 4}), "01:02:03:04");
    EXPECT_EQ(Text(ConvertMTCRawToTimeCodeString, {0x21, 2, 3, 4}), "  1: 2: 3.  4 (25 fps)");
    EXPECT_EQ(Text(ConvertMTCRawToTimeCodeString, {0x61, 0, 0, 29}), "  1: 0: 0. 29 (30 fps)");

    // Texts are cut to the buffer and stay terminated.
    char small[5];
    std::memset(small, 'X', sizeof small);
    const T t{123, 45, 6, 7};
    ConvertTickCountToTimeCodeString(&t, small);
    EXPECT_STREQ(small, "123:");
    // The widest text of any fields fits the usual buffer.
    const T widest{-32768, -32768, -32768, -32768};
    char line[64];
    nnConvertTickCountToTimeCodeString(&widest, line);
    EXPECT_STREQ(line, "-32768:-32768:-32768:-32768");
}

TEST_F(Timecode, MtcTimes) {
    struct Case {
        T mtc, internal;
    };
    const Case cases[] = {
        {{0x21, 0, 0, 24}, {1, 0, 0, 116}},  // 25 fps: frame 24 starts at tick 116 (0.96 s)
        {{0x20, 0, 0, 12}, {0, 0, 0, 58}},
        {{0x01, 2, 3, 23}, {1, 2, 3, 115}},  // 24 fps: x 5
        {{0x61, 2, 3, 29}, {1, 2, 3, 116}},  // 30 fps: x 4
        {{0x41, 2, 3, 29}, {1, 2, 3, 116}},  // 30 fps drop frame: x 4
        {{0x00, 0, 59, 30}, {0, 1, 0, 30}},  // frames past the rate carry once (6 frames x 5)
    };
    for (const auto& c : cases) {
        T r;
        ConvertMTCToInternal(&r, &c.mtc);
        EXPECT_EQ(r, c.internal) << std::hex << c.mtc.hours << " " << std::dec << c.mtc.frames;
    }
    // A whole second of 25 fps MTC frames climbs through the second without going back.
    DisplayTimeFrameMode(2, 3);
    for (std::int16_t f = 0; f < 25; ++f) {
        const T mtc{0x20, 0, 0, f};
        T r;
        ConvertMTCToInternal(&r, &mtc);
        EXPECT_EQ(FramesLookup(r.frames), f);
    }

    struct Adjust {
        T time;
        std::int16_t fps, add;
        T adjusted, nAdjusted;
    };
    const Adjust adjusts[] = {
        {{0, 0, 59, 29}, 30, 1, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {{299, 59, 59, 29}, 30, 1, {300, 0, 0, 0}, {299, 0, 0, 0}},
        {{300, 59, 59, 29}, 30, 1, {300, 0, 0, 0}, {299, 0, 0, 0}},
        {{0, 0, 0, 118}, 120, 3, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {{0, 0, 0, 10}, 30, 0, {0, 0, 0, 10}, {0, 0, 0, 10}},
    };
    for (const auto& c : adjusts) {
        T a = c.time, n = c.time;
        AdjustMTC(&a, c.fps, c.add);
        nAdjustMTC(&n, c.fps, c.add);
        EXPECT_EQ(a, c.adjusted) << c.time.hours;
        EXPECT_EQ(n, c.nAdjusted) << c.time.hours;
    }

    const T mtc{0x21, 0, 59, 20};  // 25 fps
    const T add{1, 0, 0, 10};
    T r;
    AddMTCTime(&r, &mtc, &add);
    EXPECT_EQ(r, (T{0x22, 1, 0, 5}));  // the rate bits stay in the hours
    SubtractMTC(&r, &mtc, &add);
    EXPECT_EQ(r, (T{0, 0, 59, 10}));
    const T early{0x61, 0, 0, 5};  // 30 fps
    const T later{0x61, 0, 1, 10};
    SubtractMTC(&r, &early, &later);
    EXPECT_EQ(r, (T{-1, 59, 58, 25}));
}

}  // namespace
}  // namespace orv
