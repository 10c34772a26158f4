/*
 * Pins down the exact results of small text, number, cue order, date and processor name helpers,
 * edge cases included. Many tests run a table of inputs and expected results through one function,
 * and some fill the buffer with a marker byte first to catch writes past the end. Two helpers
 * remember earlier calls: the tokenizer keeps its position in a state struct the caller owns, and
 * the random sequence goes on from its last value until it is seeded again. In those tests the
 * order of the calls is part of what is checked.
 */
#include "core/util.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orv {
namespace {

TEST(UtilText, CopiesTreatEmptyAndNoneTexts) {
    EXPECT_EQ(mystrdup(nullptr), nullptr);
    // An empty text gives null here, so a caller cannot tell it from a missing one; mystrdupNONULL
    // keeps the two apart.
    EXPECT_EQ(mystrdup(""), nullptr);
    EXPECT_EQ(mystrdupNONULL(nullptr), nullptr);

    UniqueString empty(mystrdupNONULL(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty.get(), "");

    const char source[] = "Layer 1";
    UniqueString copy(mystrdup(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), source);
    EXPECT_STREQ(copy.get(), source);

    char* p = mystrdup("x");
    // Takes the pointer's address so that it can clear the caller's variable as well as free the
    // text.
    EXPECT_EQ(freeNULLCheck(&p), &p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(freeNULLCheck(&p), &p);  // a second call on the cleared pointer is harmless
    FreeString(nullptr);

    EXPECT_EQ(atoiNULLCheck(nullptr), 0);
    EXPECT_EQ(atoiNULLCheck("-42abc"), -42);
}

TEST(UtilText, LengthPrefixedCopyIsCutToTheBuffer) {
    // The first byte holds the length and no terminator follows the text. A length byte is at most
    // 255, so 256 bytes hold any such text plus the terminator in C form.
    unsigned char pascal[256];
    pascal[0] = 200;
    std::memset(pascal + 1, 'a', 200);

    char big[256];
    EXPECT_EQ(MyCopyPascalStringToC(pascal, big), 200);
    EXPECT_EQ(std::strlen(big), 200u);

    char small[8];
    std::memset(small, 'Z', sizeof small);
    // One of the 8 bytes goes to the terminator, so 7 of the 200 characters fit. The result is the
    // count copied, not the source length.
    EXPECT_EQ(MyCopyPascalStringToC(pascal, small, sizeof small), 7);
    EXPECT_STREQ(small, "aaaaaaa");

    const unsigned char empty[] = {0};
    EXPECT_EQ(MyCopyPascalStringToC(empty, big), 0);
    EXPECT_STREQ(big, "");
}

TEST(UtilText, FourCharacterCodesAndCleaning) {
    char code[5];
    // The highest byte comes first: 0x54 T, 0x45 E, 0x58 X, 0x54 T. The buffer needs a fifth byte
    // for the terminator.
    EXPECT_STREQ(GetDataTypeString(code, 0x54455854), "TEXT");
    EXPECT_EQ(GetDataTypeString(nullptr, 0x54455854), nullptr);

    char text[] = "MiXed CASE 12";
    EXPECT_STREQ(toLowerCase(text), "mixed case 12");

    // The literal is split because a hex escape takes every hex digit that follows, and the c
    // would become part of it. Blanking works on bytes, so the two-byte character turns into two
    // blanks, while ~ (0x7E) is the last character kept.
    char nonAscii[] = "a\tb\x7f" "c\xc3\xa9~";
    BlankNonAsciiChars(nonAscii);
    EXPECT_STREQ(nonAscii, "a b c  ~");

    char label[] = "a,b;c";
    BlankStringChars(label, ",;");
    EXPECT_STREQ(label, "a b c");

    char file[] = "show/1:2";
    FileBlankStringChars(file, "/:");
    EXPECT_STREQ(file, "show#1#2");
}

TEST(UtilText, TokenizerSkipsRunsOfDelimitersAndCountsPastTheMaximum) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"one,,two", ",", {"one", "two"}},
        {",,lead and trail,,", ",", {"lead and trail"}},
        {"a b\tc", " \t", {"a", "b", "c"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"single", ",", {"single"}},
    };
    for (const auto& c : cases) {
        std::string buffer = c.text;
        char* tokens[8] = {};
        // The tokenizer wants writable text, so each case works on its own copy of the literal.
        const int n = TokenizeString(buffer.data(), c.delimiters, tokens, 8);
        ASSERT_EQ(n, static_cast<int>(c.tokens.size())) << c.text;
        for (int i = 0; i < n; ++i) EXPECT_EQ(tokens[i], c.tokens[i]) << c.text;
    }

    std::string many = "1 2 3 4 5";
    char* two[2] = {};
    // The result counts the tokens found, not those stored: 5 for an array of two. A caller must
    // cap it before using it as an index limit.
    EXPECT_EQ(TokenizeString(many.data(), " ", two, 2), 5);
    EXPECT_STREQ(two[0], "1");
    EXPECT_STREQ(two[1], "2");
}

TEST(UtilText, TokenizerContinuesFromItsOwnPositionAndStaysAtTheEnd) {
    std::string first = "a,b";
    std::string other = "x,y";
    MYSTRTOK_STATE state;
    EXPECT_STREQ(mystrtok(&state, first.data(), ","), "a");
    // A started tokenizer ignores a new text: two tokenizers can run interleaved.
    EXPECT_STREQ(mystrtok(&state, other.data(), ","), "b");
    EXPECT_EQ(mystrtok(&state, nullptr, ","), nullptr);
    EXPECT_EQ(mystrtok(&state, nullptr, ","), nullptr);
    EXPECT_EQ(other, "x,y");

    MYSTRTOK_STATE fresh;
    EXPECT_EQ(mystrtok(&fresh, nullptr, ","), nullptr);  // never started: nothing to read
}

TEST(UtilText, LineReaderEndsLinesAtCarriageReturnsToo) {
    orvtest::TempDir dir;
    const auto path = dir.path() / "lines.txt";
    orvtest::WriteFile(path, std::string("ab\rcd\nlong line\r\n"));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Room for 5 characters and the terminator. "long line" is therefore split after "long ", and
    // since a carriage return already ends a line, the newline after it comes back as a line of
    // its own.
    char line[6];
    std::vector<std::string> lines;
    while (myfgets(line, sizeof line, f)) lines.emplace_back(line);
    std::fclose(f);
    // At most size - 1 bytes per call; the line end stays in the buffer.
    EXPECT_EQ(lines, (std::vector<std::string>{"ab\r", "cd\n", "long ", "line\r", "\n"}));

    std::FILE* empty = std::fopen((dir.path() / "none").c_str(), "w+b");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(myfgets(line, sizeof line, empty), nullptr);
    std::fclose(empty);
}

TEST(UtilNumbers, FixedWidthTexts) {
    struct Case {
        char* (*fn)(long, char*);
        long value;
        const char* expected;
    };
    // qitoa and qu2itoa pad with blanks to three and two places and drop higher digits. Zeros that
    // then lead turn into blanks too: 1005 leaves 005, shown as "  5". qu3itoa does not pad, and
    // limits the value to 0..999 instead of cutting digits.
    const Case cases[] = {
        {qitoa, 0, "  0"},     {qitoa, -5, "  0"},    {qitoa, 7, "  7"},    {qitoa, 42, " 42"},
        {qitoa, 999, "999"},   {qitoa, 1234, "234"},  {qitoa, 1005, "  5"}, {qu2itoa, 5, " 5"},
        {qu2itoa, 0, " 0"},    {qu2itoa, 42, "42"},   {qu2itoa, 142, "42"}, {qu2itoa, 105, " 5"},
        {qu3itoa, 7, "7"},     {qu3itoa, 0, "0"},     {qu3itoa, 999, "999"},
        {qu3itoa, 12345, "999"}, {qu3itoa, -3, "0"},  // clamped: the buffer holds three digits
    };
    for (const auto& c : cases) {
        char buffer[8];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_STREQ(c.fn(c.value, buffer), c.expected) << c.value;
        // The terminator sits at the text's length, so the byte after it must still hold the
        // marker.
        EXPECT_EQ(buffer[std::strlen(c.expected) + 1], 'X') << "wrote past the text for " << c.value;
    }

    char five[8];
    // Pads with zeros to five places; a longer number keeps only its last five digits.
    EXPECT_EQ(qu5itoaKeepLeadingBlanks(42, five), 5);
    EXPECT_STREQ(five, "00042");
    qu5itoaKeepLeadingBlanks(1234567, five);
    EXPECT_STREQ(five, "34567");
}

TEST(UtilNumbers, ClampsAndLimits) {
    EXPECT_EQ(Clamp(5, 0, 10), 5);
    EXPECT_EQ(Clamp(-5, 0, 10), 0);
    EXPECT_EQ(Clamp(15, 0, 10), 10);
    // With low above high the high limit is applied last.
    EXPECT_EQ(Clamp(5, 8, 2), 2);
    EXPECT_EQ(LimitClamp(-70000, -65536, 65536), -65536);
    // Read as a signed 32-bit number the value would be -1 and end at the low limit, so the
    // comparison has to be unsigned.
    EXPECT_EQ(LimitClampUL(0xFFFFFFFFu, 1, 0x80000000u), 0x80000000u);
    EXPECT_EQ(LimitClampUL(0, 1, 10), 1u);
    EXPECT_FLOAT_EQ(fLimitClamp(1.5f, 0.f, 1.f), 1.f);
    EXPECT_FLOAT_EQ(fLimitClamp(-0.5f, 0.f, 1.f), 0.f);
    EXPECT_EQ(Min(3, -4), -4);
    // The names describe the second argument: LimitMax caps at it and gives the smaller value,
    // LimitMin uses it as a floor and gives the larger.
    EXPECT_EQ(LimitMax(3, -4), -4);
    EXPECT_EQ(Max(3, -4), 3);
    EXPECT_EQ(LimitMin(3, -4), 3);
    EXPECT_EQ(LimitMinS32(100000, -100000), 100000);
    EXPECT_FLOAT_EQ(fLimitMax(0.25f, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(fLimitMin(0.25f, 0.5f), 0.5f);
}

TEST(UtilNumbers, Rescaling) {
    struct ICase {
        std::int32_t v, inLow, inHigh, outLow, outHigh, expected;
    };
    // Expected is outLow + (v - inLow) * (outHigh - outLow) / (inHigh - inLow). In the last row
    // 1000000000 * 4000000000 / 2000000000 gives 2000000000, and adding -2000000000 gives 0; the
    // output span alone is already too large for a signed 32-bit number.
    const ICase icases[] = {
        {150, 0, 100, 0, 10, 10},  // limited to the input range first
        {-20, 0, 100, 0, 10, 0},
        {5, 3, 3, 7, 9, 7},        // empty input range
        {55, 0, 100, 0, 10, 5},    // truncation
        {-55, -100, 0, 0, -10, -4},  // truncation toward zero (-4.5 gives -4)
        {50, 0, 100, 10, 0, 5},    // falling output range
        // Spans whose product does not fit in 32 bits.
        {2000000000, 0, 2000000000, 0, 2000000000, 2000000000},
        {1000000000, 0, 2000000000, -2000000000, 2000000000, 0},
    };
    for (const auto& c : icases)
        EXPECT_EQ(iRescale(c.v, c.inLow, c.inHigh, c.outLow, c.outHigh), c.expected)
            << c.v << " in " << c.inLow << ".." << c.inHigh << " to " << c.outLow << ".." << c.outHigh;

    EXPECT_FLOAT_EQ(fRescale(5, 0, 10, 0, 10), 5);
    EXPECT_FLOAT_EQ(fRescale(5, 0, 10, 0, 100), 50);
    EXPECT_FLOAT_EQ(fRescale(15, 0, 10, 0, 100), 150);  // not clamped
    EXPECT_FLOAT_EQ(fRescale(0.5f, 0, 1, 1, 0), 0.5f);
    // An empty input range must not give infinities or NaN to the caller.
    EXPECT_FLOAT_EQ(fRescale(3, 2, 2, 10, 20), 10);
}

TEST(UtilOther, CueNumbersSortAsNumbers) {
    // Whole parts compare by value, so 9 comes before 12, but digits after the point compare as a
    // decimal fraction: 12.15 lies between 12.1 and 12.2.
    const std::vector<const char*> ordered = {"1", "1.5", "9", "12", "12.1", "12.15", "12.2", "13", "100"};
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(CompareCueNumbers(ordered[i], ordered[j]), expected) << ordered[i] << " vs " << ordered[j];
        }
    }
    EXPECT_EQ(CompareCueNumbers(nullptr, nullptr), 0);
    EXPECT_EQ(CompareCueNumbers(nullptr, "1"), -1);
    EXPECT_EQ(CompareCueNumbers("1", nullptr), 1);
    EXPECT_EQ(CompareCueNumbers("", ""), 0);
    EXPECT_EQ(CompareCueNumbers("", "1"), -1);
    // Plain text order would put "12:1" first, because 1 sorts before 2.
    EXPECT_EQ(CompareCueNumbers("2:5", "12:1"), -1);

    // Any two texts compare the same both ways round, also with characters below ".".
    const std::vector<const char*> odd = {",1", ".5", "-3", "1.-", "1. ", "1:", "1:2", "A", "", "1..2", " 7"};
    for (const char* x : odd)
        for (const char* y : odd) EXPECT_EQ(CompareCueNumbers(x, y), -CompareCueNumbers(y, x)) << x << " vs " << y;
}

TEST(UtilOther, RandomSequence) {
    EXPECT_EQ(Rand1(1), 125000);
    // Zero is no seed but asks for the next value: 125000 * 125 = 15625000, less 5 * 2796203,
    // leaves 1643985.
    EXPECT_EQ(Rand1(0), 1643985);
    EXPECT_EQ(Rand1(0), (1643985L * 125) % 2796203);
    // A large seed wraps in 32 bits instead of overflowing; the value stays in range.
    const long v = Rand1(0x7FFFFFFF);
    // A remainder takes the sign of the dividend in C++, so a seed that wrapped to a negative
    // number can give a negative result; hence the limits on both sides.
    EXPECT_GT(v, -2796203);
    EXPECT_LT(v, 2796203);
    EXPECT_EQ(Rand1(1), 125000);  // reseeding restarts the sequence
}

TEST(UtilTime, DateAndTimeTexts) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 2;  // March
    when.tm_mday = 4;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 9;
    // Days count from Sunday as 0, so this is Wednesday. Nothing here derives it from the date,
    // and the long form prints it.
    when.tm_wday = 3;
    struct Case {
        bool mp;
        short flags;
        const char* expected;
    };
    // Flag 1 adds the date and 2 the time, so 3 gives both and 0 an empty text. Each part ends in
    // a blank. Both short dates put the day before the month, padded with zeros only in the plain
    // version; 4 selects the long form.
    const Case cases[] = {
        {false, 1, "04032026 "},       {false, 2, "14h05:09 "},
        {false, 3, "04032026 14h05:09 "}, {false, 0, ""},
        {true, 1, "4/3/2026 "},        {true, 2, "14h05:09 "},
        {true, 3, "4/3/2026 14h05:09 "}, {true, 4, "14:05 Wed, Mar 4, 2026 "},
    };
    for (const auto& c : cases) {
        char buffer[64];
        if (c.mp) FormatDateTimeStringMP(buffer, sizeof buffer, c.flags, when);
        else FormatDateTimeString(buffer, sizeof buffer, c.flags, when);
        EXPECT_STREQ(buffer, c.expected) << c.mp << " " << c.flags;
    }

    char tiny[6];
    FormatDateTimeStringMP(tiny, sizeof tiny, 3, when);
    EXPECT_STREQ(tiny, "4/3/2");  // cut to the buffer, terminated

    char now[64];
    GetDateTimeStringNowMP(now, 2);
    EXPECT_NE(std::strchr(now, 'h'), nullptr);
    // Eight digits and the closing blank. The current date varies, so only the length is checked.
    EXPECT_EQ(std::strlen(GetDateTimeStringNow(1)), 9u);
}

TEST(UtilTime, ClockAndCounters) {
    const double a = getFloatTimeSecsNow();
    const double b = getFloatTimeSecsNow();
    // Two quick readings may be equal, so the clock is only required not to run backwards.
    EXPECT_GE(b, a);
    EXPECT_GT(getFloatTimeNow(), 0.0);

    const std::uint64_t start = 5'000'000'000ULL;
    const std::uint64_t end = 5'000'000'123ULL;
    std::uint64_t diff = 0;
    MicrosecondDelta(&start, &end, &diff);
    EXPECT_EQ(diff, 123u);
    // The stamps are above 4294967295, the largest 32-bit value, so losing the upper half would
    // show here. The difference of 123 would come out the same either way.
    EXPECT_DOUBLE_EQ(MicrosecondToDouble(&end), 5000000123.0);
}

TEST(UtilOther, ProcessorFamilyNamesFromCodesAndFromThisMachine) {
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    // The rows sit on the edges of the ranges: 0x113 is still G4 and 0x114 is not, and 0x139 +
    // 4707 = 0x139C is the last G5. A code with no name is printed in hex within parentheses,
    // while 0x69353836 holds the characters i586 themselves.
    const Case cases[] = {{0x108, "G3"},        {0x10C, "G4"}, {0x110, "G4"},     {0x113, "G4"},
                          {0x114, "(0x114)"},   {0x139, "G5"}, {0x139 + 4707, "G5"}, {0x139 + 4708, "(0x139d)"},
                          {0x69353836, "i586"}, {0x42, "(0x42)"}};
    for (const auto& c : cases) {
        char buffer[16];
        ProcessorTypeForCode(buffer, sizeof buffer, c.code);
        EXPECT_STREQ(buffer, c.name) << std::hex << c.code;
    }
    // This machine: the processor family the system reports (uname's machine field), cut to
    // the buffer without running past it.
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    char machine[64];
    GetProcessorType(machine, sizeof machine);
    EXPECT_STREQ(machine, u.machine);
    char shortBuffer[4] = {'x', 'x', 'x', 'x'};
    // The call is told of 3 of the 4 bytes: two characters and the terminator fit, and the last x
    // must survive.
    GetProcessorType(shortBuffer, 3);
    EXPECT_EQ(std::string(shortBuffer, 2), std::string(u.machine).substr(0, 2));
    EXPECT_EQ(shortBuffer[2], '\0');
    EXPECT_EQ(shortBuffer[3], 'x');
}

TEST(UtilOther, CueNumberOrderIsTransitiveSoSortedListsKeepTheirOrder) {
    // Texts that once compared in a circle ("1-2" < "1.5" < "2" < "1-2") and other odd ones.
    const std::vector<const char*> texts = {"1-2", "1.5", "2",  "12", "1:2", "1.", "1", "",   "9",
                                            "A",   ".5",  "-3", "1..2", " 7", "12:1", "2:5", "10"};
    const auto cmp = [](const char* x, const char* y) { return CompareCueNumbers(x, y); };
    for (const char* x : texts)
        for (const char* y : texts)
            for (const char* z : texts) {
                // std::sort requires a consistent order and its behaviour is undefined without
                // one, so every triple of the texts is tried.
                if (cmp(x, y) <= 0 && cmp(y, z) <= 0) {
                    EXPECT_LE(cmp(x, z), 0) << x << " " << y << " " << z;
                }
                if (cmp(x, y) == 0 && cmp(y, z) == 0) {
                    EXPECT_EQ(cmp(x, z), 0) << x << " " << y << " " << z;
                }
            }
    // Sorting, then sorting the sorted list again from any rotation, gives the same order.
    std::vector<const char*> sorted = texts;
    // The comparison gives -1, 0 or 1, and both -1 and 1 would count as true, so it has to be
    // turned into a "less than" for sorting.
    std::sort(sorted.begin(), sorted.end(), [&](const char* x, const char* y) { return cmp(x, y) < 0; });
    for (std::size_t r = 1; r < sorted.size(); ++r) {
        std::vector<const char*> again = sorted;
        std::rotate(again.begin(), again.begin() + static_cast<std::ptrdiff_t>(r), again.end());
        std::stable_sort(again.begin(), again.end(), [&](const char* x, const char* y) { return cmp(x, y) < 0; });
        // This compares pointers, not characters. A stable sort keeps equal texts in their rotated
        // order, so the check also needs all the listed texts to compare as different; adding one
        // that equals another would make it fail.
        EXPECT_EQ(again, sorted) << r;
    }
}

}  // namespace
}  // namespace orv
