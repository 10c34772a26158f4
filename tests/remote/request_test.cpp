// URL coding, the request head, dispatch replies and the parameter item parser, without sockets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "engine/engine.h"
#include "remote/commands.h"
#include "remote/http_server.h"
#include "remote/params_web.h"
#include "remote/register.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// Whatever a handler writes, as text.
template <typename F>
std::string Capture(F&& write) {
    // The callable receives the FILE* to write to, so handlers are tested through the same stream
    // interface the server gives them.
    return orvtest::WrittenText(std::forward<F>(write));
}

TEST(UrlCoding, DecodeAndEncodeTable) {
    struct Case {
        std::string in, decoded;
    };
    // An escape that is cut short ends the text: "%4" gives nothing and "x%4" gives "x". "%00"
    // decodes to a NUL, which ends it too, so "a%00b" gives "a".
    const Case decode[] = {
        {"%41", "A"},         {"a+b", "a b"},          {"a+b%20c", "a b c"},   {"%2Fx", "/x"},
        {"%4", ""},           {"x%", "x"},             {"x%4", "x"},           {"a%00b", "a"},
        {"", ""},             {"%e9", "\xE9"},
        {"ab%zzcd", "ab"},  // not hex digits: they read as 0, which ends the text
    };
    for (const Case& c : decode) EXPECT_EQ(URLUtils_DecodeString(c.in), c.decoded) << c.in;

    // Blank, "#" and bytes above 127 are coded with capital hex digits, while "/" and the quote
    // stay. In the literal, the "/" after \xE9 also ends the hex escape; a hex digit there would
    // be taken into it.
    EXPECT_EQ(URLUtils_EncodeString("a b#c\xE9/\"9"), "a%20b%23c%E9/\"9");
    EXPECT_EQ(URLUtils_EncodeString("%[]^`{|}~<>\\"), "%25%5B%5D%5E%60%7B%7C%7D%7E%3C%3E%5C");
    // Every byte but 0 makes the round trip, 0 being the end of the text for the decoder. "+" is
    // the exception: it comes back as a blank.
    for (int c = 1; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(URLUtils_DecodeString(URLUtils_EncodeString(one)), c == '+' ? " " : one) << c;
    }
    EXPECT_EQ(HTMLEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
    EXPECT_EQ(HTMLEscape("plain"), "plain");
    // The length is given because a plain literal would stop at the NUL. The result has 6
    // characters: "a", the NUL and the four of "&lt;".
    EXPECT_EQ(HTMLEscape(std::string_view("a\0<", 3)), std::string("a\0&lt;", 6)) << "a NUL is kept as it is";
    std::string out = "x";
    AppendHTMLEscaped(out, "&&");
    AppendHTMLEscaped(out, "");
    EXPECT_EQ(out, "x&amp;&amp;");
}

// A value's text on the pages and in the JSON replies is printf's "%f" of it, digit for digit.
TEST(ParameterText, ValuesWithoutAControllerRowReadAsPrintfFixed) {
    // Covers both zeros, values that round at the sixth decimal, an integer beyond float
    // precision, and NaN and infinity of either sign.
    const float values[] = {0.0f,     -0.0f,   0.5f,    -1.25f,  1e-7f,         5e-7f,     123456.789f, 0.1f,
                            2.675f,   1e10f,   -3.4e38f, 3.4e38f, 16777217.0f,  1.0f / 3,  std::nanf(""), -std::nanf(""),
                            HUGE_VALF, -HUGE_VALF};
    for (const float v : values) {
        // The longest text is that of -3.4e38: sign, 39 digits, point and 6 decimals, 47
        // characters, so 128 is ample.
        char expected[128];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(v));
        EXPECT_EQ(LayerParameterValueText(0, 5000, v), expected) << expected;
    }
}

TEST(RequestHead, LinesSlotsAndContentLength) {
    HTTP_REQUEST_HEAD head;
    // The answer is true only for the blank line that ends the head.
    EXPECT_FALSE(AddRequestHeadLine(head, "GET /a HTTP/1.0\r\n"));
    for (int i = 2; i <= 18; ++i) AddRequestHeadLine(head, "X-" + std::to_string(i) + ": y\r\n");
    AddRequestHeadLine(head, "content-length:   42\r\n");  // line 19: the last one read
    AddRequestHeadLine(head, "Content-Length: 7\r\n");     // line 20 and later share slot 19
    AddRequestHeadLine(head, "X-21: last\r\n");
    EXPECT_TRUE(AddRequestHeadLine(head, "\r\n"));
    FinishRequestHead(head);
    EXPECT_EQ(head.lineCount, 19);
    EXPECT_EQ(head.contentLength, 42);
    EXPECT_EQ(head.lines[19], "X-21: last\r\n");

    struct Case {
        const char* header;
        int32_t length;
    };
    // Negative, empty and overflowing numbers give 0, the largest int32 is kept, and letters after
    // the digits are dropped.
    const Case lengths[] = {{"Content-Length: -5\r\n", 0},
                            {"Content-Length: 99999999999999999999\r\n", 0},
                            {"Content-Length: 2147483647\r\n", 2147483647},
                            {"Content-Length:\r\n", 0},
                            {"Content-Length: 12abc\r\n", 12}};
    for (const Case& c : lengths) {
        HTTP_REQUEST_HEAD h;
        AddRequestHeadLine(h, "POST /forms/x HTTP/1.0\r\n");
        AddRequestHeadLine(h, c.header);
        AddRequestHeadLine(h, "\r\n");
        FinishRequestHead(h);
        EXPECT_EQ(h.contentLength, c.length) << c.header;
    }

    std::string words[20];
    EXPECT_EQ(SplitRequestLine("GET  /x HTTP/1.0", words), 4);  // two blanks give an empty word
    EXPECT_EQ(words[1], "");
    // A hundred blanks would make 101 empty words; splitting stops at 20, the size of the array
    // the caller must provide.
    EXPECT_EQ(SplitRequestLine(std::string(100, ' '), words), 20);
}

TEST(Dispatch, RepliesOfTheServerCore) {
    RegisterRemote();
    struct Case {
        const char* method;
        const char* url;
        std::string reply;
    };
    // The method is checked before the URL: "/" redirects for "get", in any case of letters, but
    // PUT is refused. Unknown commands are not errors; they get a 204 without a body. A changed
    // message needs its Content-Length changed as well.
    const Case cases[] = {
        {"PUT", "/", "HTTP/1.0 500 OK\nContent-Type: text/html\nContent-Length: 28\n\nonly GET/POSTs are supported"},
        {"get", "/", "HTTP/1.0 301 OK\nLocation: /orvws/control.html\n\n"},
        {"GET", "/nothing", "HTTP/1.0 404 OK\nContent-Type: text/html\nContent-Length: 26\n\ncould not handle request.\n"},
        {"GET", "/commands/?NoSuchThing", "HTTP/1.0 204 blah\nContent-Type: text/html\n\n"},
        {"GET", "/commands", "HTTP/1.0 204 blah\nContent-Type: text/html\n\n"},
        {"POST", "/runPreset/abc", "HTTP/1.0 204 blah\nContent-Type: text/html\n\n"},
        {"GET", "/commands/test_ko_task_reply", "HTTP/1.0 200 OK\nContent-Type: text/html\n\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Capture([&](std::FILE* f) { handleRequest(c.method, c.url, 0, f); }), c.reply) << c.method << " " << c.url;
    }
    // The last URL handled is remembered between calls, so this depends on the order of the rows
    // above.
    EXPECT_EQ(GetCurrentWebPageURL(), "/commands/test_ko_task_reply");

    HTTP_REQUEST_HEAD one;
    AddRequestHeadLine(one, std::string(5000, 'A'));
    AddRequestHeadLine(one, "\r\n");
    FinishRequestHead(one);
    // The line holds no method or URL either, yet the reply is about its length, so that is
    // checked first.
    EXPECT_EQ(Capture([&](std::FILE* f) { ServeRequestHead(one, 0x7F000001u, f); }),
              "HTTP/1.0 500 OK\nContent-Type: text/html\nContent-Length: 17\n\nGET POST too long");
}

TEST(CommandTable, AliasesMatchByPrefixIgnoringCase) {
    RegisterRemote();
    const auto rows = HttpCommandRows().Rows();
    // Adding or removing a command means changing this number.
    EXPECT_EQ(rows.size(), 57u);
    // No alias is a prefix of another, so every alias finds its own row.
    for (const auto& entry : rows) {
        const std::string text = std::string(entry.row.alias) + "1&x=2";
        // Addresses are compared, not contents, so Rows() has to give access to the table's own
        // rows and not to copies.
        EXPECT_EQ(FindHTTPAliasCommand(text.c_str()), &entry.row) << entry.row.alias;
    }
    EXPECT_EQ(FindHTTPAliasCommand("?getuptimenow")->code, 22);
    EXPECT_EQ(FindHTTPAliasCommand("PING")->code, 37);
    // The text must contain the whole alias: more may follow it, as in "?getuptimenow", but a
    // shortened one finds nothing.
    EXPECT_EQ(FindHTTPAliasCommand("?RunPres"), nullptr);
    EXPECT_EQ(FindHTTPAliasCommand(""), nullptr);
}

TEST(ParameterItems, ParsedByPathNameWithOneBasedIndexes) {
    std::vector<FIND_ORVANE_WEB_PARAM> r(kMaxWebParams);
    // Starts at -1 so that the test sees the parser write the count itself.
    int32_t errors = -1;
    const int32_t n = ParseInputOrvaneParameters("Layer/Int/2=0.5&layer/INT/1&Layer/mixSelect/3/4=1&Bogus/1=1&Layer/Int/3&Layer/Int=0.5",
                                                 r.data(), kMaxWebParams, &errors);
    ASSERT_EQ(n, 6);
    // The unknown item is counted as an error but keeps its place as r[3], so results line up with
    // the items of the input.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(r[0].parameterNumber, 7);
    EXPECT_EQ(r[0].firstIndex, 1);
    EXPECT_FLOAT_EQ(r[0].value, 0.5f);
    // Counts the numbers read: index and value give 2, an index alone gives 1.
    EXPECT_EQ(r[0].scanCount, 2);
    EXPECT_EQ(r[1].parameterNumber, 7);
    EXPECT_EQ(r[1].firstIndex, 0);
    EXPECT_EQ(r[1].scanCount, 1);
    EXPECT_EQ(r[2].parameterNumber, 18);
    EXPECT_EQ(r[2].firstIndex, 2);
    EXPECT_EQ(r[2].secondIndex, 3);
    EXPECT_FLOAT_EQ(r[2].value, 1.0f);
    EXPECT_EQ(r[3].error, 1);
    EXPECT_STREQ(r[3].itemText, "Bogus/1=1");
    EXPECT_FLOAT_EQ(r[4].value, 0.0f);  // an index and no value sets 0
    // Without an index the value is not read either, so "Layer/Int=0.5" counts 0 in spite of its
    // 0.5.
    EXPECT_EQ(r[5].scanCount, 0);

    // At most 400 items, and item texts are cut to 64 characters.
    std::string many;
    for (int i = 0; i < 450; ++i) many += "Layer/Int/1=0.1&";
    EXPECT_EQ(ParseInputOrvaneParameters(many.c_str(), r.data(), kMaxWebParams, &errors), 400);
    const std::string longItem = "Layer/Int/1=" + std::string(100, '5');
    ParseInputOrvaneParameters(longItem.c_str(), r.data(), kMaxWebParams, &errors);
    // The item has 12 + 100 = 112 characters, of which the first 64 are kept.
    EXPECT_EQ(std::string(r[0].itemText).size(), 64u);
}

}  // namespace
