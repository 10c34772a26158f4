#include "platform/plist/plist.h"
#include "platform/plist/xmltree.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_support.h"

namespace pl = orv::platform::plist;

namespace {

pl::Value SampleDict() {
    pl::Dict d;
    d["int"] = pl::Value::Integer(-2147483648LL);
    d["big"] = pl::Value::Integer(9007199254740993LL);
    d["real"] = pl::Value::Real(double(0.1f));
    d["nan"] = pl::Value::Real(std::nan(""));
    d["inf"] = pl::Value::Real(-INFINITY);
    d["text"] = pl::Value::String("Caf\xC3\xA9 <&> \"q\" 'a'\r\n\ttab");
    d["spaces"] = pl::Value::String("   ");
    d["empty"] = pl::Value::String("");
    d["yes"] = pl::Value::Boolean(true);
    d["no"] = pl::Value::Boolean(false);
    std::vector<uint8_t> bytes(300);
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
    d["ctl"] = pl::Value::String(std::string("a\x01" "b", 3));
    d["bad utf8"] = pl::Value::String("x\xFFy");
    std::string xml = pl::Write(pl::Value::MakeDict(std::move(d)));
    pl::Value back;
    std::string error;
    ASSERT_TRUE(pl::Parse(xml, back, error)) << error;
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
    EXPECT_EQ(d.at("wrapped").data(), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(d.at("dup").integer(), 2);
}

TEST(PlistCodec, RefusesBrokenDocumentsWithAReason) {
    struct Case {
        const char* what;
        std::string xml;
    };
    std::string deep = "<plist>";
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
        pl::Value v = pl::Value::Integer(42);
        std::string error;
        EXPECT_FALSE(pl::Parse(c.xml, v, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(v == pl::Value::Integer(42)) << c.what << ": output changed on failure";
    }
}

TEST(PlistCodec, Base64) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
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
    EXPECT_TRUE(doc.children.empty());
    EXPECT_FALSE(pl::ParseXmlDocument("<a><b></a>", doc, error));
}

// The files we write are read by an outside property-list reader.
TEST(PlistPeer, PythonPlistlibReadsWhatWeWrite) {
    if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 not installed";
    orvtest::TempDir dir;
    auto file = dir.path() / "out.plist";
    orvtest::WriteFile(file, pl::Write(SampleDict()));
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
