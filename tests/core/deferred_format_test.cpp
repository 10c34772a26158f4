// Deferred formatting: a packed call reads back as the C library formats it, what cannot be kept
// exactly is refused, and deferred log lines read like lines formatted at once.
#include "core/deferred_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <regex>
#include <string>
#include <vector>
#include <sys/types.h>

#include "core/logs.h"

// The tests hand their own formats to snprintf to get the expected text.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace orv {
namespace {

struct Packed {
    bool ok = false;
    DEFERRED_FORMAT_INFO info;
    std::vector<unsigned char> block;
};

Packed PackV(std::size_t capacity, std::size_t textLimit, const char* format, ...) {
    Packed p;
    p.block.resize(capacity);
    va_list arguments;
    va_start(arguments, format);
    p.ok = PackFormatArguments(format, arguments, p.block.data(), p.block.size(), textLimit, &p.info);
    va_end(arguments);
    return p;
}

std::string Unpack(const char* format, const Packed& p, std::size_t size = 512) {
    std::vector<char> out(size);
    const std::size_t n = FormatPackedArguments(format, p.block.data(), p.info.packedSize, out.data(), out.size());
    EXPECT_EQ(n, std::strlen(out.data()));
    return std::string(out.data(), n);
}

template <class... A> void ExpectAsPrintf(const char* format, A... arguments) {
    char want[512];
    std::snprintf(want, sizeof want, format, arguments...);
    const Packed p = PackV(256, 255, format, arguments...);
    ASSERT_TRUE(p.ok) << format;
    EXPECT_EQ(Unpack(format, p), want) << format;
}

TEST(DeferredFormat, ReadsBackAsTheCLibraryFormats) {
    const char* volatile none = nullptr;  // kept from the compiler's view
    const char text[] = {'n', 'o', ' ', 'e', 'n', 'd'};  // not terminated: only a precision may read it
    ExpectAsPrintf("plain text, no conversions");
    ExpectAsPrintf("");
    ExpectAsPrintf("%d|%i|%5d|%-5d|%05d|%+d|% d|%.3d|%.0d|", -42, 7, 3, 3, 3, 3, 3, 3, 0);
    ExpectAsPrintf("%hhd %hd %ld %lld %jd %zd %td", 300, 70000, LONG_MIN, LLONG_MIN, INTMAX_MAX, static_cast<ssize_t>(-5),
                   static_cast<ptrdiff_t>(-9));
    ExpectAsPrintf("%u %x %X %#o %#x %hhu %hx %lu %llx %zu %08X", -1, 255u, 255u, 8u, 0u, 511u, 0x12345u, ULONG_MAX, ULLONG_MAX,
                   SIZE_MAX, 0xBEEFu);
    ExpectAsPrintf("%f %.2f %10.3e %g %G %a %-8.1f| %lf %E", 3.14159, -0.005, 12345.678, 1e-7, 1e20, 1.5, 2.25, 7.0, 0.0);
    ExpectAsPrintf("%s|%.3s|%10s|%-10s|%.*s|%*s|%-*s|%.*s", "text", "abcdef", "pad", "left", 4, "cut here", -6, "neg", 5, "l",
                   -1, "negative precision");
    ExpectAsPrintf("[%.6s] [%s] [%.3s] [%8s]", text, static_cast<const char*>(none), static_cast<const char*>(none),
                   static_cast<const char*>(none));
    ExpectAsPrintf("%c%c%c|%3c|%-3c|", 'a', ' ', 'z', 'r', 'l');
    ExpectAsPrintf("100%% sure %d%%", 5);
    ExpectAsPrintf("%p|%20p", reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0xABCDEF));
    ExpectAsPrintf("%*.*f|%-*d|", 10, 3, 3.14159, 4, 7);
    ExpectAsPrintf("Get:: %d.%d.%d.%d { %.200s } { %.200s } { %.200s }", 127, 0, 0, 1, "GET", "/commands/?RunPreset=1",
                   "HTTP/1.0\r\n");
}

TEST(DeferredFormat, WhatCannotBeKeptExactlyIsRefused) {
    int written = 0;
    const std::string longText(300, 'x');
    EXPECT_FALSE(PackV(256, 255, "%n", &written).ok);
    EXPECT_FALSE(PackV(256, 255, "%Lf", 1.0L).ok);
    EXPECT_FALSE(PackV(256, 255, "%ls", L"wide").ok);
    EXPECT_FALSE(PackV(256, 255, "%lc", static_cast<wint_t>(L'w')).ok);
    EXPECT_FALSE(PackV(256, 255, "%m").ok);
    EXPECT_FALSE(PackV(256, 255, "%c", 0).ok) << "a NUL inside the text";
    EXPECT_FALSE(PackV(256, 255, "%5%").ok);
    EXPECT_FALSE(PackV(256, 255, "ends in %").ok);
    EXPECT_FALSE(PackV(64, 255, "%s", longText.c_str()).ok) << "does not fit the block";
    EXPECT_FALSE(PackV(512, 100, "%400s", longText.c_str()).ok) << "a cut would move the padding";
    EXPECT_FALSE(PackV(512, 100, "%s", (longText + "\nmore").c_str()).ok) << "the cut part holds another line";

    // A text longer than the limit is kept up to it: the reader asks for no more.
    const Packed cut = PackV(256, 100, "<%s>", longText.c_str());
    ASSERT_TRUE(cut.ok);
    EXPECT_TRUE(cut.info.textCut);
    EXPECT_EQ(Unpack("<%s>", cut), "<" + longText.substr(0, 100) + ">");
    EXPECT_EQ(Unpack("<%s>", cut, 51), "<" + longText.substr(0, 49)) << "a small buffer cuts like snprintf";
}

TEST(DeferredFormat, PiecesBetweenLineEnds) {
    struct Case {
        const char* format;
        const char* text;
        bool lineFeed;
        uint32_t pieces;
    };
    const Case cases[] = {
        {"reading input\n", "", true, 1},
        {"HTTP:: %s", "GET / HTTP/1.0\r\n", true, 1},
        {"Get -%d { %s }", "HTTP/1.0\r\n", true, 2},
        {"a\r\n%sb\n\nc", "", true, 3},
        {"one\rtwo %s", "three", false, 2},
        {"x\n%5s", "", true, 2},   // the padding is text
        {"x\n%-5s|", "\n", true, 2},  // "x", "", "    |"
        {"x\n%.0d", "", true, 0},  // a zero with precision 0 writes nothing: not known here
        {"x\n%d", "", true, 2},
        {"%s", "\n\n\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const bool number = std::strstr(c.format, "%d") || std::strstr(c.format, "%.0d");
        const Packed p = number ? PackV(256, 255, c.format, 0, c.text) : PackV(256, 255, c.format, c.text);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.info.hasLineFeed, c.lineFeed);
        if (c.lineFeed) {
            EXPECT_EQ(p.info.pieces, c.pieces);
        }
        EXPECT_FALSE(p.info.textCut);
    }
}

// The web server log's lines with the counter stamp (which differs between two writes) taken out,
// after checking each stamp's shape.
std::vector<std::string> OrvwsLines() {
    static const std::regex stamps(R"(^ \d{8} \d{1,2}h\d{2}:\d{2}  \d{8} )");
    std::vector<std::string> out;
    for (const std::string& line : CopyLogLines(findLog(kLogOrvws)))
        out.push_back(std::regex_replace(line, stamps, "<stamps> ", std::regex_constants::format_first_only));
    return out;
}

// Writes the same line formatted at once and deferred; both must read the same.
#define EXPECT_SAME_LINES(format, ...)                                                   \
    do {                                                                                 \
        clearLog(kLogOrvws);                                                             \
        printToLog(kLogWrite, kLogOrvws, 0, 0, format __VA_OPT__(, ) __VA_ARGS__);       \
        const std::vector<std::string> formatted = OrvwsLines();                         \
        clearLog(kLogOrvws);                                                             \
        ORVWS_LOG(format __VA_OPT__(, ) __VA_ARGS__);                                    \
        EXPECT_EQ(OrvwsLines(), formatted) << format;                                    \
        EXPECT_FALSE(formatted.empty());                                                 \
        EXPECT_EQ(formatted.back().rfind("<stamps> ", 0), 0u) << formatted.back();       \
    } while (0)

TEST(DeferredLogLines, ReadLikeLinesFormattedAtOnce) {
    const std::string longText(400, 'y');
    const std::string longLine = std::string(1100, 'z') + "\nend";
    EXPECT_SAME_LINES("reading input\n");
    EXPECT_SAME_LINES("got input %d\n", 3);
    EXPECT_SAME_LINES("HTTP:: %.*s", 17, "GET / HTTP/1.0\r\nX-cut: off the line");
    EXPECT_SAME_LINES("Get -%d { %s }", 2, "HTTP/1.0\r\n");
    EXPECT_SAME_LINES("Get:: %d.%d.%d.%d { %.200s } { %.200s } { %.200s }", 127, 0, 0, 1, "GET", "/x\r\n", "NULL");
    EXPECT_SAME_LINES("a\r\n\nb\rc\n%s\n", "last");
    EXPECT_SAME_LINES("carriage\rreturn only %d", 1);
    EXPECT_SAME_LINES("long %s", longText.c_str());
    EXPECT_SAME_LINES("%s", longLine.c_str());  // two pieces, the first one long
    EXPECT_SAME_LINES("value %f ( %s )", 0.5, "Intensity");

    // The commands log stamps seconds, date and counter; a deferred line carries all three.
    clearLog(kLogCommands);  // not clearable: the newest line is the one written here
    ORV_COMMAND_LOG("Command do %d", 7);
    const std::string line = CopyLogLines(findLog(kLogCommands), 0, 1).at(0);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(^\d+\.\d{2} \d{8} \d{1,2}h\d{2}:\d{2}  \d{8} Command do 7$)"))) << line;
}

TEST(DeferredLogLines, EachPieceTakesItsPlaceInTheRing) {
    clearLog(kLogOrvws);
    for (int i = 0; i < 999; ++i) ORVWS_LOG("req %d", i);
    ORVWS_LOG("Get -%d { %s }", 2, "HTTP/1.0\r\n");  // two pieces: the oldest line goes
    const std::vector<std::string> lines = OrvwsLines();
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines[0], " }");
    EXPECT_EQ(lines[1], "<stamps> Get -2 { HTTP/1.0");
    EXPECT_EQ(lines[2], "<stamps> req 998");
    EXPECT_EQ(lines.back(), "<stamps> req 1");
}

}  // namespace
}  // namespace orv
