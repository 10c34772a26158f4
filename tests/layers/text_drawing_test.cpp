// Text layout without GL (wrapping, justification, clips, the reported sizes), the system text
// sources, the Mac OS Roman conversion against iconv, and the web texts replaced while read.
#include <gtest/gtest.h>

#include <iconv.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/seam.h"
#include "core/util.h"
#include "layers/text_drawing.h"

namespace {

using namespace orv;

// 96 glyphs from the space on, 16 to a row of 10x20 cells; every advance 10 ('i' 5).
FONT_GLYPH_GRID TestFont() {
    FONT_GLYPH_GRID f;
    f.firstChar = 32;
    f.glyphCount = 96;
    f.columns = 16;
    f.cellWidth = 10;
    f.cellHeight = 20;
    // Added to every sampled row: the 63 that the placement test expects for 'A' is three cell
    // heights of 20 plus this 3.
    f.verticalOffset = 3;
    for (int g = 0; g < 96; ++g) f.advance[static_cast<size_t>(g)] = 10;
    // Advances are indexed by code minus firstChar, so 'i' (105) is entry 73. One narrow letter is
    // enough to show that widths come from the table and not from the cell.
    f.advance['i' - 32] = 5;
    return f;
}

// What the layout handed to its draw callback. The three vectors run in parallel, one entry per
// call, so a line that is laid out but not drawn leaves no entry here and shows only in the
// block's lineCount.
struct Laid {
    std::vector<std::string> lines;  // the glyph codes of each drawn line
    std::vector<std::vector<TEXT_GLYPH>> glyphs;
    // Offset to add to every dstX of the line. The glyph places themselves stay left aligned from
    // x0, whatever the justification.
    std::vector<float> shifts;
};

// Runs the layout with a callback that records instead of drawing. The block is both input and
// output: the tests read lineCount, endY and textHeight from it after the call.
Laid LayOut(ONE_GLTEXT_BLOCK* b, const char* text, float x0 = 0, float y0 = 0) {
    Laid out;
    LayOutTextBlock(b, TestFont(), x0, y0, text, [&](std::span<const TEXT_GLYPH> glyphs, float shift) {
        std::string s;
        for (const TEXT_GLYPH& g : glyphs) s += static_cast<char>(g.code);
        out.lines.push_back(s);
        // The glyphs are copied out of the span, so the tests can look at them after the callback
        // has returned.
        out.glyphs.emplace_back(glyphs.begin(), glyphs.end());
        out.shifts.push_back(shift);
    });
    return out;
}

// The base block of the layout tests: size 0.1, kerning and line spacing 1. With TestFont a full
// advance is then 0.1, a glyph is 0.2 high and each line moves down by 0.1; the expected numbers
// below follow from these.
ONE_GLTEXT_BLOCK Block() {
    ONE_GLTEXT_BLOCK b;
    SetupGLTextBlock(&b, 107, 0, 0.1f, 0, 0xFFFFFFFF, 1.0f, 1.0f);
    return b;
}

TEST(TextLayout, WrapsAtTheFirstSpaceAfterTheColumn) {
    ONE_GLTEXT_BLOCK b = Block();
    b.wrapColumn = 10;
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // With column 10, "abc def ghijkl mno" has spaces at 3, 7 and 14: only the one at 14 is past
    // the column, so the line breaks there and that space is dropped. A word is not cut, even when
    // it runs over the column. A newline restarts the count, which is why "k l" stays whole.
    for (const Case& c : {Case{"abcdefghijkl xyz", {"abcdefghijkl", "xyz"}}, Case{"abc def ghijkl mno", {"abc def ghijkl", "mno"}},
                          Case{"short one", {"short one"}}, Case{"abcdefghij\nk l", {"abcdefghij", "k l"}}}) {
        const Laid l = LayOut(&b, c.text);
        EXPECT_EQ(l.lines, c.lines) << c.text;
        EXPECT_EQ(b.lineCount, static_cast<int32_t>(c.lines.size())) << c.text;
    }
    // Column 0 turns wrapping off.
    b.wrapColumn = 0;
    EXPECT_EQ(LayOut(&b, "abcdefghijkl xyz").lines, std::vector<std::string>{"abcdefghijkl xyz"});
    // 0xA4 draws as a space but does not break the line.
    b.wrapColumn = 2;
    // The literal is in two pieces because 'd', 'e' and 'f' are hex digits and would be read as
    // part of the \xA4 escape.
    const Laid l = LayOut(&b, "abc\xA4" "def");
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.glyphs[0][3].srcX, 0.0f) << "the space's cell";
}

TEST(TextLayout, GlyphPlacesAndJustification) {
    ONE_GLTEXT_BLOCK b = Block();
    Laid l = LayOut(&b, "Ai", 0.5f, 0.25f);
    ASSERT_EQ(l.glyphs.size(), 1u);
    const TEXT_GLYPH& a = l.glyphs[0][0];
    // The first glyph sits exactly at x0, y0; each later one starts where the advances before it
    // end, so 'i' lands at 0.5 + 0.1.
    EXPECT_FLOAT_EQ(a.dstX, 0.5f);
    EXPECT_FLOAT_EQ(a.dstY, 0.25f);
    EXPECT_FLOAT_EQ(a.dstW, 0.1f);
    // Width 0.1 times the cell's 20 / 10.
    EXPECT_FLOAT_EQ(a.dstH, 0.2f) << "the cell's aspect";
    EXPECT_FLOAT_EQ(a.srcX, 10.0f);  // 'A' is glyph 33: column 1, row 2
    // Two full rows lie above row 2, yet the value is 63 and not 43: it is 3 x 20 + 3, the row's
    // far edge plus the vertical offset.
    EXPECT_FLOAT_EQ(a.srcY, 63.0f);
    EXPECT_FLOAT_EQ(a.srcW, 8.0f);
    EXPECT_FLOAT_EQ(a.srcH, 20.0f);
    EXPECT_FLOAT_EQ(l.glyphs[0][1].dstX, 0.6f);
    EXPECT_FLOAT_EQ(l.glyphs[0][1].advance, 0.05f) << "'i' is half as wide as 'm'";
    EXPECT_FLOAT_EQ(l.shifts[0], 0.0f);
    // Right: the line ends at x0; centre: half of that. Kerning scales the advance.
    b.justification = 1;
    l = LayOut(&b, "abc\nab");
    // "abc" is 0.3 wide, so its last glyph ends at 0.3 before the shift of -0.3 brings that end
    // back to x0.
    EXPECT_NEAR(l.glyphs[0][2].dstX + l.glyphs[0][2].advance + l.shifts[0], 0.0f, 1e-6);
    // Each line is shifted by its own width, here 0.2 for "ab", not by that of the widest line.
    EXPECT_NEAR(l.shifts[1], -0.2f, 1e-6);
    b.justification = 2;
    b.kerning = 2.0f;
    l = LayOut(&b, "abc");
    // Kerning 2 makes each advance 0.2, so the line is 0.6 wide and half of that is 0.3.
    EXPECT_NEAR(l.shifts[0], -0.3f, 1e-6);
    EXPECT_NEAR(l.glyphs[0][1].dstX, 0.2f, 1e-6);
}

TEST(TextLayout, ClipsAndReportedSizes) {
    ONE_GLTEXT_BLOCK b = Block();
    b.clipFlags = kTextClipRight;
    b.clipRight = 0.25f;
    // 'c' would run from 0.2 to 0.3, across the edge at 0.25, so it is dropped whole along with
    // what follows it.
    EXPECT_EQ(LayOut(&b, "abcd").lines, std::vector<std::string>{"ab"});
    b.clipFlags = kTextClipHeight;
    b.clipHalfHeight = 0.15f;
    Laid l = LayOut(&b, "1\n2\n3\n4");
    // The lines start at 0, -0.1, -0.2 and -0.3; the last two lie beyond the half height of 0.15
    // and are not drawn.
    EXPECT_EQ(l.lines, (std::vector<std::string>{"1", "2"}));
    // Clipped lines still count: lineCount, endY and textHeight describe all four lines (4 x 0.1 =
    // 0.4), not just the two drawn.
    EXPECT_EQ(b.lineCount, 4);
    EXPECT_NEAR(b.endY, -0.4f, 1e-6);
    EXPECT_NEAR(b.textHeight, 0.4f, 1e-6);
    b.clipFlags = 0;
    // Only newlines: nothing drawn, a line each. Empty: no line. Null: nothing changes.
    l = LayOut(&b, "\n\n\n", 0, 0.5f);
    EXPECT_TRUE(l.lines.empty());
    EXPECT_EQ(b.lineCount, 3);
    // Three empty lines of 0.1 each, down from 0.5.
    EXPECT_NEAR(b.endY, 0.2f, 1e-6);
    LayOut(&b, "", 0, 0.5f);
    EXPECT_EQ(b.lineCount, 0);
    EXPECT_FLOAT_EQ(b.endY, 0.5f);
    EXPECT_FLOAT_EQ(b.textHeight, 0.0f);
    // 77 is a marker that no layout here would produce, so finding it again shows that a null text
    // leaves the block alone, where an empty text resets the count to 0.
    b.lineCount = 77;
    LayOut(&b, nullptr);
    EXPECT_EQ(b.lineCount, 77);
    // Line spacing 0 is taken as 0.7.
    ONE_GLTEXT_BLOCK d;
    SetupGLTextBlock(&d, 107, 0, 0.1f, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(d.kerning, 0.7f);
    LayOut(&d, "a\nb");
    // Two lines of 0.1 x 0.7 each.
    EXPECT_NEAR(d.endY, -0.14f, 1e-6);
}

TEST(TextLayout, LongLinesAndCodesOutsideTheFont) {
    ONE_GLTEXT_BLOCK b = Block();
    const std::string longLine(3000, 'a');
    Laid l = LayOut(&b, longLine.c_str());
    ASSERT_EQ(l.lines.size(), 1u);
    // Glyphs past the limit are dropped; they do not start a second line.
    EXPECT_EQ(l.lines[0].size(), kMaxLineGlyphs);
    // The font covers codes 32 to 127, so 0x01, 0x80 and 0xFF have no glyph. The final "b" is a
    // separate literal so that it is not read as a hex digit of \xFF.
    l = LayOut(&b, "a\x01\x80\xFF" "b");
    EXPECT_EQ(l.lines, std::vector<std::string>{"ab"});
    EXPECT_FLOAT_EQ(l.glyphs[0][1].dstX, 0.1f) << "skipped codes take no room";
}

TEST(TextConversion, CountCarriageReturns) {
    EXPECT_EQ(CountCarriageReturns(nullptr), 0);
    EXPECT_EQ(CountCarriageReturns(""), 1);
    EXPECT_EQ(CountCarriageReturns("one line"), 1);
    // The newline at the end does not open a third line, while a text without any newline, even an
    // empty one, counts as one.
    EXPECT_EQ(CountCarriageReturns("a\nb\n"), 2);
}

// The converter returns an owning pointer that is null for null input; the wrapper turns null into
// a visible string, as building a std::string from a null pointer is undefined.
std::string Convert(const std::string& utf8) {
    auto out = SimpleConvertUTF8ToAppleRomanAscii(utf8.c_str());
    return out ? std::string(out.get()) : std::string("(null)");
}

TEST(TextConversion, MacRomanAgreesWithIconv) {
    EXPECT_EQ(SimpleConvertUTF8ToAppleRomanAscii(nullptr), nullptr);
    EXPECT_EQ(Convert("\xC3\xA9"), "\x8E");
    EXPECT_EQ(Convert("a\xE2\x82\xAC" "b"), "a***b") << "three-byte characters";
    EXPECT_EQ(Convert("x\xC2" "Ay"), "xy") << "a lead byte without its continuation drops both";
    EXPECT_EQ(Convert("x\xC3"), "x");
    EXPECT_EQ(Convert("plain ASCII"), "plain ASCII");

    iconv_t cd = iconv_open("MACINTOSH", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Where the table deliberately differs: U+00A0 and U+00AF (their bytes hold stand-ins),
    // U+00B7 (its entry is found first at 0xA5), U+00B8 (0xFC lies past the table) and U+00DA
    // (its byte holds a stand-in).
    const std::set<int> differs = {0xA0, 0xAF, 0xB7, 0xB8, 0xDA};
    // These code points all take two UTF-8 bytes. U+00E9, for example, gives 0xC0 | 3 = 0xC3 and
    // 0x80 | 0x29 = 0xA9.
    for (int cp = 0xA0; cp <= 0xFF; ++cp) {
        char in[3] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0};
        char out[8] = {};
        char* ip = in;
        char* op = out;
        size_t il = 2, ol = sizeof out;
        // Puts the converter back in its initial state, so a character that failed does not affect
        // the next one. The pointers and lengths are set up anew on each pass because iconv
        // advances them.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool mapped = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
        const std::string ours = Convert(in);
        ASSERT_EQ(ours.size(), 1u) << std::hex << cp;
        // A character that Mac OS Roman lacks must become 0x80. The listed differences are checked
        // with NE, so the list has to stay exact: bringing one of those entries into line with
        // iconv fails the test until it is removed from the set.
        if (!mapped) EXPECT_EQ(static_cast<uint8_t>(ours[0]), 0x80) << std::hex << cp;
        else if (!differs.count(cp)) EXPECT_EQ(static_cast<uint8_t>(ours[0]), static_cast<uint8_t>(out[0])) << std::hex << cp;
        else EXPECT_NE(static_cast<uint8_t>(ours[0]), static_cast<uint8_t>(out[0])) << std::hex << cp;
    }
    iconv_close(cd);
}

TEST(SystemText, SourcesAndScales) {
    // The sources read state through the seams, so anything an earlier test installed there would
    // change the texts.
    ResetAllSeams();
    char text[kSystemTextBytes];
    struct Case {
        int32_t fx1;
        const char* expected;
    };
    for (const Case& c : {Case{0, "*** Hello World ***\n ** Hello World ** \n  *  Orva-ne  *  "}, Case{20, "MTC Input not active"},
                          Case{21, "MTC Input not active"}, Case{30, "Preset - none activated"}, Case{36, ""}, Case{38, ""},
                          Case{99, ""}, Case{-1, ""}}) {
        GetSystemTextForFX(c.fx1, text, sizeof text);
        EXPECT_STREQ(text, c.expected) << c.fx1;
    }
    GetSystemTextForFX(1, text, sizeof text);
    EXPECT_EQ(CountCarriageReturns(text), 7);
    // The pound sign is still two UTF-8 bytes in the buffer: this source does not convert to Mac
    // OS Roman.
    EXPECT_NE(std::strstr(text, "!@\xC2\xA3$"), nullptr);
    GetSystemTextForFX(25, text, sizeof text);
    EXPECT_STREQ(text, "00:00:00:00 0fps --") << "an audio timecode reader with no valid time";
    char date[64];
    GetDateTimeStringNowMP(date, 1);
    GetSystemTextForFX(11, text, sizeof text);
    EXPECT_STREQ(text, date);

    struct Scale {
        float parameter, scale;
    };
    // From 1 to 255 the scale rises evenly from 0.1 to 2.0, so 128 gives 0.1 + 127 x 1.9 / 254 =
    // 1.05. Larger values stay at 2.0; zero, negative values and NaN fall back to 0.7.
    for (const Scale& s : {Scale{0, 0.7f}, Scale{1, 0.1f}, Scale{255, 2.0f}, Scale{128, 0.1f + 127 * 1.9f / 254},
                           Scale{-4, 0.7f}, Scale{1e9f, 2.0f}, Scale{std::numeric_limits<float>::quiet_NaN(), 0.7f}})
        EXPECT_NEAR(SystemTextScale(s.parameter), s.scale, 1e-6) << s.parameter;

    unsigned long n = 0;
    GetSystemTextKeysAutoInit(0, &n);
    EXPECT_EQ(n, 14u);
    GetSystemFontTextKeysAutoInit(0, &n);
    EXPECT_EQ(n, 7u);
    GetSystemJustificationKeysAutoInit(0, &n);
    EXPECT_EQ(n, 3u);
}

// The web server replaces the texts while the render task reads them: every read sees a whole
// text, indexes past 4 are ignored.
TEST(SystemText, WebTextsReplacedWhileRead) {
    SetVisFXTextString(5, "ignored");
    SetVisFXTextString(255, "ignored");
    EXPECT_EQ(GetVisFXTextString(5), nullptr);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Five is odd, so every slot gets the two texts in turn. Their lengths differ, so a read
        // that mixed them would equal neither.
        for (int i = 0; i < 20000; ++i) SetVisFXTextString(i % 5, (i & 1) ? "odd text, rather longer than the other" : "even");
        stop = true;
    });
    size_t reads = 0;
    while (!stop.load()) {
        for (int k = 0; k < 5; ++k)
            if (auto t = GetVisFXTextString(k)) {
                // Both comparisons use the one t fetched above; fetching again for the second
                // could return the other text.
                ASSERT_TRUE(*t == "even" || *t == "odd text, rather longer than the other");
                ++reads;
            }
    }
    writer.join();
    // Storing null leaves an empty text in the slot, not a null one.
    SetVisFXTextString(0, nullptr);
    EXPECT_EQ(*GetVisFXTextString(0), "");
}

}  // namespace

#include "layers/geometry_fx.h"
#include "layers/register.h"

namespace {

// Returns the HTML that a geometry row writes for its help, or "(none)" when the row or its help
// function does not exist. The function writes to a FILE, so the text goes through a temporary
// one.
std::string HelpOf(int16_t fxId) {
    const orv::ONE_ORVANE_GENPLUGIN* row = orv::GetGeometryPluginDef(fxId);
    if (!row || !row->htmlHelpFunction) return "(none)";
    std::FILE* f = std::tmpfile();
    row->htmlHelpFunction(0, f, 0);
    // C requires a repositioning call between writing and reading the same stream; this one also
    // goes back to the start.
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

// The rows' HTML help, as the program registers it: each table as a list of keys and values.
TEST(EffectHelp, TablesAsListsUnderTheirParameters) {
    // Emptied first so that the table holds only what RegisterLayers puts in, and emptied again at
    // the end for the tests that follow.
    orv::ResetGeometryTable();
    orv::RegisterLayers();
    const std::string text = HelpOf(95);
    // A find result of 0 means the help begins with this part; the checks below accept their parts
    // anywhere.
    EXPECT_EQ(text.find("<p>FX1 - text</p>\n<ul> <li><i>Hello </i>0</li><li><i>char set 1 </i>1</li>"), 0u) << text;
    for (const char* part : {"<li><i>Last MSC Output cue </i>38</li>", "<p>FX2 - font display</p>",
                             "<li><i>Arial </i>6</li>", "<p>FX3 - kerning</p>", "<p>FX4 - line space</p>",
                             "<li><i>range 1- 255 </i>1</li>"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_NE(HelpOf(96).find("<li><i>Overlay Playback with overlay </i>5</li>"), std::string::npos);
    const std::string fade = HelpOf(91);
    EXPECT_EQ(fade.find("<p>FX1 - Layer A</p>\n<ul> <li><i>Off </i>0</li><li><i>Layer - 1 </i>1</li>"), 0u) << fade;
    EXPECT_NE(fade.find("<p>FX2 - Layer B</p>"), std::string::npos);
    orv::ResetGeometryTable();
    orv::ResetAllSeams();
}

}  // namespace
