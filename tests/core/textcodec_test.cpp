#include "core/textcodec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

namespace orv {
namespace {

TEST(TextCodec, Utf8Validity) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC euro", true},
        {"\xF0\x9F\x8E\xAC", true},           // U+1F3AC
        {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
        {"caf\xE9", false},                   // Mac Roman / Latin-1 byte
        {"\x80", false},                      // stray continuation byte
        {"\xC3", false},                      // cut sequence
        {"\xC0\xAF", false},                  // overlong "/"
        {"\xE0\x80\xAF", false},              // overlong, three bytes
        {"\xED\xA0\x80", false},              // UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},          // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},      // five-byte form
        {std::string("a\0b", 3), true},       // a zero byte is a character
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_TRUE(IsAscii("abc"));
    EXPECT_FALSE(IsAscii("\xC3\xA9"));
}

TEST(TextCodec, MacRomanBytesConvertBothWays) {
    struct Case {
        unsigned char mac;
        const char* utf8;
    };
    const Case cases[] = {
        {0x41, "A"},           {0x80, "\xC3\x84"},     {0x8E, "\xC3\xA9"},  // Ä é
        {0xA5, "\xE2\x80\xA2"},  // bullet, a label marker
        {0xC9, "\xE2\x80\xA6"},  // ellipsis
        {0xCA, "\xC2\xA0"},      // no-break space
        {0xD5, "\xE2\x80\x99"},  // right single quote
        {0xDB, "\xE2\x82\xAC"},  // euro
        {0xF0, "\xEF\xA3\xBF"},  // the private-use logo character
        {0xFF, "\xCB\x87"},      // caron
    };
    for (const auto& c : cases) {
        const std::string mac(1, static_cast<char>(c.mac));
        EXPECT_EQ(MacRomanToUtf8(mac), c.utf8) << std::hex << int(c.mac);
        EXPECT_EQ(Utf8ToMacRoman(c.utf8), mac) << std::hex << int(c.mac);
    }

    // Every byte survives the round trip, and the conversion always gives valid UTF-8.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = MacRomanToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToMacRoman(utf8), all);

    // Older mappings' code points read back to the same bytes.
    EXPECT_EQ(Utf8ToMacRoman("\xE2\x84\xA6"), "\xBD");  // ohm sign
    EXPECT_EQ(Utf8ToMacRoman("\xC2\xA4"), "\xDB");      // currency sign
}

// The system's own converter knows the same table (apart from the three entries that changed
// over the years); a slip in our table shows up here.
TEST(TextCodec, AgreesWithTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no MACINTOSH converter";
    int compared = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        if (b == 0xDB || b == 0xBD || b == 0xC6 || b == 0xF0) continue;
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        std::size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) continue;
        EXPECT_EQ(MacRomanToUtf8(std::string(1, static_cast<char>(b))), std::string(out, outp))
            << std::hex << b;
        ++compared;
    }
    iconv_close(cd);
    EXPECT_GT(compared, 100);
}

TEST(TextCodec, UnmappableAndMalformedTextBecomesTheReplacement) {
    EXPECT_EQ(Utf8ToMacRoman("a\xE4\xB8\xADz"), "a?z");       // CJK character
    EXPECT_EQ(Utf8ToMacRoman("a\xC3z", '_'), "a_z");          // cut sequence
    EXPECT_EQ(Utf8ToMacRoman("\xF0\x9F\x8E\xAC"), "?");       // one character, one replacement
}

TEST(TextCodec, FileTextIsTakenAsUtf8OrConvertedFromMacRoman) {
    EXPECT_EQ(TextToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(TextToUtf8("caf\x8E"), "caf\xC3\xA9");
    EXPECT_EQ(TextToUtf8("\xA5 Cue 1"), "\xE2\x80\xA2 Cue 1");
}

TEST(TextCodec, CuttingNeverSplitsACharacter) {
    const std::string text = "ab\xC3\xA9\xE2\x82\xAC";  // a b é €  (2 + 2 + 3 bytes)
    struct Case {
        std::size_t size;
        const char* expected;
    };
    const Case cases[] = {
        {1, ""}, {2, "a"}, {3, "ab"}, {4, "ab"}, {5, "ab\xC3\xA9"}, {6, "ab\xC3\xA9"},
        {7, "ab\xC3\xA9"}, {8, "ab\xC3\xA9\xE2\x82\xAC"}, {64, "ab\xC3\xA9\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        std::memset(buffer, 'X', sizeof buffer);
        const std::size_t n = CopyUtf8Truncated(buffer, c.size, text);
        EXPECT_STREQ(buffer, c.expected) << c.size;
        EXPECT_EQ(n, std::strlen(c.expected));
        EXPECT_TRUE(IsValidUtf8(buffer));
        if (c.size < sizeof buffer) {
            EXPECT_EQ(buffer[c.size], 'X') << "wrote past " << c.size;
        }
    }
    char untouched = 'X';
    EXPECT_EQ(CopyUtf8Truncated(&untouched, 0, text), 0u);
    EXPECT_EQ(untouched, 'X');
}

}  // namespace
}  // namespace orv
