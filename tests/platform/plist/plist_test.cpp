/*
 * Checks that property lists survive writing and reading and that malformed input is refused
 * without side effects. SampleDict supplies the shared tree: the codec tests write it and parse it
 * back, the stream test runs the same text through the piece-by-piece reader and compares the
 * result with the tree parser's, and the peer tests pass files to or from python3 and plistutil.
 * The peer tests skip themselves when the outside program is not installed. Base64 and the general
 * XML tree are tested directly.
 */
#include "platform/plist/plist.h"
#include "platform/plist/xmltree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/test_support.h"

namespace pl = orv::platform::plist;

namespace {

// One tree with the awkward cases of each kind of value, shared by several tests. The Python
// script further down repeats these values literally, so changing an entry here means changing the
// script too.
pl::Value SampleDict() {
    pl::Dict d;
    d["int"] = pl::Value::Integer(-2147483648LL);
    // 2^53 + 1, the smallest positive integer a double cannot hold: passed through floating point
    // it would come back as 9007199254740992.
    d["big"] = pl::Value::Integer(9007199254740993LL);
    // The float 0.1 widened to double is about 0.10000000149, so the written text needs enough
    // digits to give back this exact value.
    d["real"] = pl::Value::Real(double(0.1f));
    // NaN is unequal to itself under the language's own ==, so the round-trip test passes only if
    // Value's comparison treats two NaNs as the same.
    d["nan"] = pl::Value::Real(std::nan(""));
    d["inf"] = pl::Value::Real(-INFINITY);
    // The carriage return needs escaping as much as the markup does: an XML reader turns a raw CR
    // LF into a single LF, so it has to be written as a character reference to survive.
    d["text"] = pl::Value::String("Caf\xC3\xA9 <&> \"q\" 'a'\r\n\ttab");
    d["spaces"] = pl::Value::String("   ");
    d["empty"] = pl::Value::String("");
    d["yes"] = pl::Value::Boolean(true);
    d["no"] = pl::Value::Boolean(false);
    std::vector<uint8_t> bytes(300);
    // Seven is odd, so the first 256 entries run through every byte value; the product wraps at
    // 256, for example i = 37 gives 259, stored as 3. The 300 bytes divide evenly by 3 and need no
    // Base64 padding, unlike the single byte below, which encodes as /w==.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    d["data"] = pl::Value::Data(bytes);
    d["one byte"] = pl::Value::Data({0xFF});
    d["date"] = pl::Value::Date(1700000000);
    d["list"] = pl::Value::MakeArray({pl::Value::Integer(1), pl::Value::String("x"), pl::Value::MakeArray()});
    d["nested"] = pl::Value::MakeDict({{"k", pl::Value::Integer(2)}});
    d["empty dict"] = pl::Value::MakeDict();
    d["wid/enable/MMC/3"] = pl::Value::Integer(7);
    return pl::Value::MakeDict(std::move(d));
}

TEST(PlistCodec, WriteThenParseGivesTheSameTree) {
    pl::Value v = SampleDict();
    std::string xml = pl::Write(v);
    pl::Value back;
    std::string error;
    ASSERT_TRUE(pl::Parse(xml, back, error)) << error << "\n" << xml;
    EXPECT_TRUE(back == v) << xml;
    // Writing is deterministic: the same tree gives the same bytes.
    EXPECT_EQ(pl::Write(back), xml);
}

TEST(PlistCodec, TextsThatXmlCannotCarryStillGiveAReadableFile) {
    pl::Dict d;
    // The literal is split because \x01b would be read as one hex escape; the length 3 covers a,
    // the control byte and b.
    d["ctl"] = pl::Value::String(std::string("a\x01" "b", 3));
    d["bad utf8"] = pl::Value::String("x\xFFy");
    std::string xml = pl::Write(pl::Value::MakeDict(std::move(d)));
    pl::Value back;
    std::string error;
    ASSERT_TRUE(pl::Parse(xml, back, error)) << error;
    // U+0001 is not allowed in XML 1.0 even as a character reference, and a lone 0xFF is not
    // UTF-8. Each is expected back as U+FFFD, in UTF-8 the bytes EF BF BD, with the neighbouring
    // letters kept.
    EXPECT_EQ(back.dict().at("ctl").text(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(back.dict().at("bad utf8").text(), "x\xEF\xBF\xBDy");
}

TEST(PlistCodec, ReadsTheFormsOtherWritersUse) {
    const char* xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
        "<plist version=\"1.0\"><!-- a comment --><dict>"
        "<key>hex</key><integer>0x10</integer>"
        "<key>plus</key><integer> +5 </integer>"
        "<key>cdata</key><string><![CDATA[<raw>]]> &amp; more</string>"
        "<key>exp</key><real>1e3</real>"
        "<key>wrapped</key><data>\n\tAAEC\n\tAw==\n</data>"
        "<key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>"
        "</dict></plist>";
    pl::Value v;
    std::string error;
    ASSERT_TRUE(pl::Parse(xml, v, error)) << error;
    const pl::Dict& d = v.dict();
    EXPECT_EQ(d.at("hex").integer(), 16);
    EXPECT_EQ(d.at("plus").integer(), 5);
    EXPECT_EQ(d.at("cdata").text(), "<raw> & more");
    EXPECT_EQ(d.at("exp").real(), 1000.0);
    // The line breaks and tabs inside the data are skipped: AAEC decodes to 0, 1, 2 and Aw== to 3.
    EXPECT_EQ(d.at("wrapped").data(), (std::vector<uint8_t>{0, 1, 2, 3}));
    // A repeated key is not an error; the later value replaces the earlier one.
    EXPECT_EQ(d.at("dup").integer(), 2);
}

TEST(PlistCodec, RefusesBrokenDocumentsWithAReason) {
    struct Case {
        const char* what;
        std::string xml;
    };
    std::string deep = "<plist>";
    // Goes five levels past the limit and closes them all properly, so the depth is the sole
    // reason to refuse it.
    for (int i = 0; i < pl::kMaxDepth + 5; ++i) deep += "<array>";
    for (int i = 0; i < pl::kMaxDepth + 5; ++i) deep += "</array>";
    deep += "</plist>";
    const Case cases[] = {
        {"empty", ""},
        {"not xml", "hello world"},
        {"truncated", "<plist><dict><key>a</key><integer>1</inte"},
        {"other root", "<html><dict/></html>"},
        {"empty plist", "<plist></plist>"},
        {"two values", "<plist><dict/><dict/></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><integer>1</integer></dict></plist>"},
        {"bad integer", "<plist><integer>12abc</integer></plist>"},
        {"bad real", "<plist><real>x</real></plist>"},
        {"bad base64", "<plist><data>AA*A</data></plist>"},
        {"bad date", "<plist><date>yesterday</date></plist>"},
        {"unknown element", "<plist><set/></plist>"},
        {"too deep", deep},
    };
    for (const Case& c : cases) {
        // A recognisable value placed beforehand, so that a parser which writes to its output
        // before it has accepted the whole document is caught below.
        pl::Value v = pl::Value::Integer(42);
        std::string error;
        EXPECT_FALSE(pl::Parse(c.xml, v, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(v == pl::Value::Integer(42)) << c.what << ": output changed on failure";
    }
}

// The piece-by-piece reader hands out exactly the entries the tree parser finds, whatever the
// file's size (chunk edges cut through tags, entities and UTF-8 sequences), reads texts of a
// file that is not UTF-8 through the caller's conversion, and hands out nothing from a document
// the tree parser refuses.
pl::Dict StreamEntries(const std::string& xml, bool* ok, std::string (*legacy)(std::string_view) = nullptr,
                       std::string* why = nullptr) {
    std::istringstream in(xml);
    pl::Dict got;
    std::string error;
    *ok = pl::ForEachTopLevelEntry(
        in,
        [&got](const std::string& key, const pl::Value& value) {
            // Replaces on a repeated key, as the tree parser does; a plain insert would keep the
            // first value, and the comparison with the tree would fail for dup.
            got.insert_or_assign(key, value);
            return true;
        },
        error, legacy);
    if (why) *why = error;
    return got;
}

TEST(PlistStream, GivesTheEntriesTheTreeParserFinds) {
    std::vector<std::string> documents = {pl::Write(SampleDict()),
                                          "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY x \"y\"> ]>\n"
                                          "<plist version=\"1.0\"><!-- c --><dict>"
                                          "<key>cdata</key><string><![CDATA[<raw>]]> &amp; &#233;&#x263A; more</string>"
                                          "<key>a&lt;b</key><integer> +5 </integer><key>dup</key><true/>"
                                          "<key>dup</key><false/><key>e</key><string/><key>arr</key><array><dict/>"
                                          "<array><string>x</string></array></array></dict></plist>",
                                          "<plist><dict/></plist>"};
    // A file of several chunks: 40,000 keys with texts of two-, three- and four-byte characters.
    pl::Dict big;
    for (int i = 0; i < 40000; ++i)
        big["k" + std::to_string(i)] = i % 3 ? pl::Value::Real(i * 0.25) : pl::Value::String("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5 & <" + std::to_string(i));
    documents.push_back(pl::WriteDict(big));
    for (const std::string& xml : documents) {
        SCOPED_TRACE(xml.substr(0, 80));
        pl::Value tree;
        std::string error;
        // rfind with position 0 is a starts-with test. The mark's three bytes are cut for the tree
        // parser alone; the stream reader gets them and has to skip them itself.
        const std::string withoutBom = xml.rfind("\xEF\xBB\xBF", 0) == 0 ? xml.substr(3) : xml;
        ASSERT_TRUE(pl::Parse(withoutBom, tree, error)) << error;
        bool ok = false;
        std::string why;
        const pl::Dict got = StreamEntries(xml, &ok, nullptr, &why);
        EXPECT_TRUE(ok) << why;
        EXPECT_TRUE(pl::Value::MakeDict(got) == tree);
    }

    // Mac OS Roman texts: the caller's conversion is applied when the file is not UTF-8.
    bool ok = false;
    // Brackets instead of a real conversion make it visible which texts went through the callback.
    const auto roman = [](std::string_view t) { return "[" + std::string(t) + "]"; };
    // 0x8E is a UTF-8 continuation byte without a lead byte, so the document is not UTF-8, and
    // both the key and the text are converted.
    pl::Dict got = StreamEntries("<plist><dict><key>n\x8E</key><string>Caf\x8E</string></dict></plist>", &ok, roman);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got.at("[n\x8E]").text(), "[Caf\x8E]");
    got = StreamEntries("<plist><dict><key>n</key><string>Caf\xC3\xA9</string></dict></plist>", &ok, roman);
    EXPECT_EQ(got.at("n").text(), "Caf\xC3\xA9") << "UTF-8 files are not converted";

    // Documents the tree parser refuses: no entry at all is handed out.
    for (const char* bad : {"", "hello", "<plist><dict><key>a</key><integer>1</integer><key>b</key><integer>1</inte",
                            "<html><dict/></html>", "<plist></plist>", "<plist><array/></plist>",
                            "<plist><dict><key>a</key></dict></plist>",
                            "<plist><dict><key>a</key><integer>1</integer><integer>1</integer></dict></plist>",
                            "<plist><dict><key>a</key><real>x</real></dict></plist>",
                            "<plist><dict><key>a</key><string>&bogus;</string></dict></plist>",
                            "<plist><dict><key>a</key><string>x</key></dict></plist>",
                            "<plist><dict><key>a</key><set/></dict></plist>"}) {
        SCOPED_TRACE(bad);
        got = StreamEntries(bad, &ok);
        EXPECT_FALSE(ok);
        // Two of these documents hold a complete entry, a = 1, before the fault. An empty result
        // for them means the reader has to find the fault before it makes its first callback.
        EXPECT_TRUE(got.empty());
    }
}

TEST(PlistCodec, Base64) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // The inputs leave one, two and no bytes over after groups of three, giving two, one and no
    // padding signs. FB FF splits into the values 62, 63 and 60, which pins + and / as the last
    // two signs of the alphabet.
    const Case cases[] = {{{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
                          {{0xFB, 0xFF}, "+/8="}};
    for (const Case& c : cases) {
        EXPECT_EQ(pl::EncodeBase64(c.bytes), c.text);
        std::vector<uint8_t> back;
        ASSERT_TRUE(pl::DecodeBase64(c.text, back)) << c.text;
        EXPECT_EQ(back, c.bytes) << c.text;
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(pl::DecodeBase64("Zg==Zg==", out));  // data after padding
    EXPECT_FALSE(pl::DecodeBase64("Zg===", out));
}

TEST(XmlTree, KeepsElementsAttributesTextAndComments) {
    pl::XmlDocument doc;
    std::string error;
    ASSERT_TRUE(pl::ParseXmlDocument("<!--c--><prefs a=\"1\" b=\"x&amp;y\"><s>a &amp; b</s><e/></prefs>", doc, error))
        << error;
    ASSERT_EQ(doc.children.size(), 2u);
    EXPECT_EQ(doc.children[0].kind, pl::kXmlComment);
    const pl::XmlNode& prefs = doc.children[1];
    // For an element, text holds the tag name; its character data sits in child nodes of kind
    // kXmlText, as checked for s below.
    EXPECT_EQ(prefs.text, "prefs");
    ASSERT_EQ(prefs.attributes.size(), 2u);
    EXPECT_EQ(prefs.attributes[1].second, "x&y");
    ASSERT_EQ(prefs.children.size(), 2u);
    EXPECT_EQ(prefs.children[0].children.at(0).kind, pl::kXmlText);
    EXPECT_EQ(prefs.children[0].children.at(0).text, "a & b");
    EXPECT_TRUE(prefs.children[1].children.empty());

    std::string deep;
    for (int i = 0; i < pl::kMaxXmlDepth + 2; ++i) deep += "<a>";
    for (int i = 0; i < pl::kMaxXmlDepth + 2; ++i) deep += "</a>";
    EXPECT_FALSE(pl::ParseXmlDocument(deep, doc, error));
    // doc still held the first document's two nodes, and the refusal clears them. This differs
    // from pl::Parse, which leaves its output alone on failure.
    EXPECT_TRUE(doc.children.empty());
    EXPECT_FALSE(pl::ParseXmlDocument("<a><b></a>", doc, error));
}

// The files we write are read by an outside property-list reader.
TEST(PlistPeer, PythonPlistlibReadsWhatWeWrite) {
    if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 not installed";
    orvtest::TempDir dir;
    auto file = dir.path() / "out.plist";
    orvtest::WriteFile(file, pl::Write(SampleDict()));
    // A failed assert ends python3 with a nonzero exit code, which is what the test checks. The
    // real is compared with a tolerance because the widened float lies about 1.5e-9 away from 0.1.
    const char* script =
        "import plistlib,sys,math\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "assert d['int']==-2147483648, d['int']\n"
        "assert d['big']==9007199254740993\n"
        "assert abs(d['real']-0.1)<1e-7\n"
        "assert math.isnan(d['nan']) and d['inf']==-math.inf\n"
        "assert d['text']=='Caf\\u00e9 <&> \"q\" \\'a\\'\\r\\n\\ttab', repr(d['text'])\n"
        "assert d['spaces']=='   ' and d['empty']==''\n"
        "assert d['yes'] is True and d['no'] is False\n"
        "assert d['data']==bytes((i*7)&255 for i in range(300))\n"
        "assert d['one byte']==b'\\xff'\n"
        "assert d['date'].year==2023\n"
        "assert d['list']==[1,'x',[]] and d['nested']=={'k':2} and d['empty dict']=={}\n"
        "assert d['wid/enable/MMC/3']==7\n"
        "print('ok')\n";
    std::string output;
    EXPECT_EQ(orvtest::RunProgram({"python3", "-c", script, file.string()}, 30, &output), 0) << output;
}

TEST(PlistPeer, ReadsWhatPythonPlistlibWrites) {
    if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 not installed";
    orvtest::TempDir dir;
    auto file = dir.path() / "py.plist";
    const char* script =
        "import plistlib,sys,datetime\n"
        "d={'i':-5,'r':2.5,'s':'\\u00e9t\\u00e9 & <x>','b':True,'d':b'\\x00\\x01\\xfe','a':[1,{'x':'y'}],"
        "'t':datetime.datetime(2020,1,2,3,4,5)}\n"
        "plistlib.dump(d,open(sys.argv[1],'wb'))\n";
    ASSERT_EQ(orvtest::RunProgram({"python3", "-c", script, file.string()}, 30), 0);
    pl::Value v;
    std::string error;
    ASSERT_TRUE(pl::Parse(orvtest::ReadFile(file), v, error)) << error;
    const pl::Dict& d = v.dict();
    EXPECT_EQ(d.at("i").integer(), -5);
    EXPECT_EQ(d.at("r").real(), 2.5);
    EXPECT_EQ(d.at("s").text(), "\xC3\xA9t\xC3\xA9 & <x>");
    EXPECT_TRUE(d.at("b").boolean());
    EXPECT_EQ(d.at("d").data(), (std::vector<uint8_t>{0, 1, 0xFE}));
    EXPECT_EQ(d.at("a").array().at(1).dict().at("x").text(), "y");
    // 2020-01-02 03:04:05 taken as UTC: 1577836800 for the start of 2020, plus 86400 for one day,
    // plus 11045 for the time of day. Dates are read through integer() as Unix seconds.
    EXPECT_EQ(d.at("t").integer(), 1577934245);
}

TEST(PlistPeer, PlistutilReadsWhatWeWrite) {
    if (!orvtest::HaveProgram("plistutil")) GTEST_SKIP() << "plistutil not installed";
    orvtest::TempDir dir;
    auto in = dir.path() / "in.plist";
    auto bin = dir.path() / "out.bin";
    auto back = dir.path() / "back.plist";
    orvtest::WriteFile(in, pl::Write(SampleDict()));
    std::string output;
    ASSERT_EQ(orvtest::RunProgram({"plistutil", "-i", in.string(), "-o", bin.string(), "-f", "bin"}, 30, &output), 0)
        << output;
    ASSERT_EQ(orvtest::RunProgram({"plistutil", "-i", bin.string(), "-o", back.string(), "-f", "xml"}, 30, &output), 0)
        << output;
    pl::Value v;
    std::string error;
    ASSERT_TRUE(pl::Parse(orvtest::ReadFile(back), v, error)) << error;
    EXPECT_EQ(v.dict().at("wid/enable/MMC/3").integer(), 7);
    // (plistutil writes a carriage return raw, which every XML reader turns into a line feed.)
    EXPECT_EQ(v.dict().at("spaces").text(), "   ");
    EXPECT_EQ(v.dict().at("real").real(), double(0.1f));
    EXPECT_EQ(v.dict().at("data").data().size(), 300u);
}

}  // namespace
