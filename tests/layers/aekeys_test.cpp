// Keyframe texts: what a pasted text parses into, and where geometry FX 75 puts a layer for a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "layers/aekeys.h"

namespace {

using namespace orv;

const std::string kHeader = "Adobe After Effects 8.0 Keyframe Data\r\n\r\n\tUnits Per Second\t25\r\n";
const std::string kPositionHead = "Transform\tPosition\r\n\tFrame\tX pixels\tY pixels\tZ pixels\t\r\n";
const std::string kOpacityHead = "Opacity\r\n\tFrame\tPercent\t\r\n";

ONE_AEKEY_SET Parse(const std::string& text) {
    ONE_AEKEY_SET set;
    set.sourceText = text;
    set.hasSourceText = true;
    ParseAEKeysFile(&set);
    return set;
}

TEST(AEKeys, ParsesSectionsIntoOneRecordPerFrame) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t last;      // last frame index (0: no keys, not drawn)
        int32_t keyCount;
    };
    const Case cases[] = {
        {"keys at 0, 10, 20", kHeader + kPositionHead + "\t0\t1\t2\t0\t\r\n\t10\t3\t4\t0\t\r\n\t20\t5\t6\t0\t\r\n", 20, 3},
        {"only frame 0", kHeader + kPositionHead + "\t0\t1\t2\t0\t\r\n", 0, 1},
        {"header in capitals", "ADOBE AFTER EFFECTS 9 KEYFRAME DATA\n\nUnits\n" + kPositionHead + "\t7\t1\t1\t0\n", 7, 1},
        {"no header", kPositionHead + "\t7\t1\t1\t0\n", 0, 0},
        // "Transform\tOpacity" is no opacity heading: its keys are not read.
        {"transform opacity", kHeader + "Transform\tOpacity\r\n\tFrame\tPercent\t\r\n\t5\t50\t\r\n", 0, 0},
        // A line of three numbers ends the section; the keys after it wait for a heading.
        {"three numbers end the section", kHeader + kPositionHead + "\t3\t1\t1\t0\n\t4\t1\t1\n\t9\t1\t1\t0\n", 3, 1},
        {"a heading after a section", kHeader + kPositionHead + "\t3\t1\t1\t0\n" + kOpacityHead + "\t6\t50\n", 6, 2},
        // Out-of-range and non-numeric frames are counted and dropped.
        {"frames -1 and 65536", kHeader + kPositionHead + "\t-1\t1\t1\t0\n\t65536\t1\t1\t0\n\t2\t1\t1\t0\n", 2, 3},
        {"NaN values", kHeader + kPositionHead + "\t4\tnan\t1\t0\n\t2\t1\t1\t0\n", 2, 2},
        {"a 1 MB line", kHeader + kPositionHead + "\t5\t1\t1\t0" + std::string(1 << 20, ' ') + "\n\t2\t1\t1\t0\n", 0, 0},
        {"CR line ends only", "Adobe After Effects\r\rUnits\r" + std::string("Position\r\tFrame\tX pixels\tY pixels\tZ pixels\t\r") +
                                  "\t12\t1\t1\t0\r",
         12, 1},
    };
    for (const Case& c : cases) {
        const ONE_AEKEY_SET set = Parse(c.text);
        EXPECT_EQ(set.lastFrameIndex, c.last) << c.what;
        EXPECT_EQ(set.keyCount, c.keyCount) << c.what;
        if (c.last != 0) {
            EXPECT_EQ(set.frames.size(), c.last + 1) << c.what;
        }
    }
    const ONE_AEKEY_SET three = Parse(cases[0].text);
    ASSERT_EQ(three.frames.size(), 21u);
    for (size_t f = 0; f < three.frames.size(); ++f)
        EXPECT_EQ(three.frames[f].frame != 0, f % 10 == 0) << "frame " << f;
    EXPECT_EQ(three.frames[10].x, 3.0f);
    EXPECT_EQ(three.frames[10].y, 4.0f);
    EXPECT_EQ(three.xMin, 1.0f);
    EXPECT_EQ(three.yMax, 6.0f);
}

TEST(AEKeys, PlacesTheLayerByTheKeyOfTheFrame) {
    const ONE_AEKEY_SET set = Parse(kHeader + kPositionHead + "\t0\t0\t0\t0\n\t1\t1920\t1440\t0\n\t2\t0\t1080\t0\n\t99\t960\t540\t0\n" +
                                    kOpacityHead + "\t1\t50\n");
    ASSERT_EQ(set.lastFrameIndex, 99u);
    struct Case {
        int64_t frame;
        int32_t scaling;
        float width;  // output 0
        float x, y, alpha;
        uint32_t index;
    };
    const Case cases[] = {
        {0, 0, 1920, -1.0f, 0.75f, 1.0f, 0},       // fit width at 1920 wide
        {1, 0, 1920, 1.0f, -0.75f, 0.5f, 1},        // opacity 50 halves alpha
        {2, 23, 1280, -1.0f, -0.5625f, 1.0f, 2},    // fit 1920 (by 1080): the aspect is 0.5625
        {100, 0, 1920, -1.0f, 0.75f, 1.0f, 0},      // the set repeats every 100 frames
        {201, 0, 1920, 1.0f, -0.75f, 0.5f, 1},
        {-1, 0, 1920, 0.0f, 0.1875f, 1.0f, 99},     // backwards: never before the table
        {50, 0, 1920, 0.0f, 0.0f, 1.0f, 50},        // no key at this frame: no offset, opaque
        {0, 1, 0, -1.0f, 0.75f, 1.0f, 0},           // no output width: 1000 wide
        {1, 10, 1920, 2 * 1920.0f / 100 - 1, 0.75f - 2 * 1440.0f / 100, 0.5f, 1},  // fit 100
    };
    for (const Case& c : cases) {
        AEKEY_PLACEMENT p;
        ASSERT_TRUE(AEKeysPlacementForFrame(set, c.frame, c.scaling, c.width, &p)) << c.frame;
        EXPECT_NEAR(p.x, c.x, 1e-4) << "frame " << c.frame << " scaling " << c.scaling;
        EXPECT_NEAR(p.y, c.y, 1e-4) << "frame " << c.frame << " scaling " << c.scaling;
        EXPECT_NEAR(p.alpha, c.alpha, 1e-6) << c.frame;
        EXPECT_EQ(p.keyIndex, c.index) << c.frame;
    }
    AEKEY_PLACEMENT p;
    EXPECT_FALSE(AEKeysPlacementForFrame(Parse(kHeader + kPositionHead + "\t0\t1\t1\t0\n"), 0, 0, 1920, &p))
        << "a set with keys at frame 0 only draws nothing";
}

// A set replaced while a draw reads it: the draw's copy stays whole.
TEST(AEKeys, ASetReplacedWhileReadStaysValidForTheReader) {
    ClearAEKeysSets();
    const std::string many = kHeader + kPositionHead + "\t0\t1\t1\t0\n\t500\t2\t2\t0\n";
    ASSERT_TRUE(SetAEKeysSetText(4, many, true));
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) SetAEKeysSetText(4, i % 2 ? many : std::string("no keys"), false);
    });
    for (int i = 0; i < 2000; ++i) {
        const auto set = GetAEKeysSet(4);
        ASSERT_NE(set, nullptr);
        if (set->lastFrameIndex != 0) {
            EXPECT_EQ(set->frames.size(), set->lastFrameIndex + 1u);
        }
    }
    writer.join();
    EXPECT_EQ(GetAEKeysSet(100), nullptr);
    EXPECT_FALSE(SetAEKeysSetText(-1, many, true));
    ClearAEKeysSets();
}

}  // namespace
