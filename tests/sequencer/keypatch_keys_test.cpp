// Which key-patch key a key code reaches.
#include <gtest/gtest.h>

#include "sequencer/keypatch_keys.h"

namespace {

using namespace orv;

TEST(KeyPatchKeys, CharacterRowsAndKeypadReachTheirKeys) {
    // The four character rows of a US keyboard, key numbers 0-39 in row order.
    const char* rows = "1234567890QWERTYUIOPASDFGHJKL;ZXCVBNM,./";
    const int16_t codes[40] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 12, 13, 14, 15, 17, 16, 32, 34, 31, 35,
                               0,  1,  2,  3,  5,  4,  38, 40, 37, 41, 6,  7,  8,  9,  11, 45, 46, 43, 47, 44};
    int bound = 0;
    for (int key = 0; key < 40; ++key) {
        int16_t got = -5;
        EXPECT_TRUE(LookupPatchNumberFromScanCode(codes[key], &got)) << rows[key];
        EXPECT_EQ(got, key) << rows[key];
    }
    // Keypad 1-9 and 0 are the number row.
    const int16_t keypad[10] = {83, 84, 85, 86, 87, 88, 89, 91, 92, 82};
    for (int key = 0; key < 10; ++key) {
        int16_t got = -5;
        EXPECT_TRUE(LookupPatchNumberFromScanCode(keypad[key], &got));
        EXPECT_EQ(got, key);
    }
    // Nothing else is bound: space, Return, Escape, the keypad's Enter and point, codes past the table.
    for (int16_t code = -1; code < 300; ++code) {
        int16_t got = -5;
        if (LookupPatchNumberFromScanCode(code, &got)) ++bound;
        else EXPECT_EQ(got, -5) << code;
    }
    EXPECT_EQ(bound, 50);
    for (int16_t code : {49, 36, 53, 76, 65, 10, 143, 144}) EXPECT_FALSE(LookupPatchNumberFromScanCode(code, nullptr)) << code;
}

}  // namespace
