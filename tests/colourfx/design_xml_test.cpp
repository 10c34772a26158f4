// The design document: what the writer makes of fixture designs (checked against a golden text
// and by two XML parsers), the reader's rules, bad documents, and the web update's file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "colourfx/designs.h"
#include "colourfx/gamma.h"
#include "core/prefs.h"
#include "core/util.h"
#include "engine/layer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// Makes a sub-shader's kind code from its four characters.
constexpr uint32_t K(const char (&c)[5]) { return SubShaderKind(c); }

// Masks the save dates, which change from run to run, so that two documents can be compared as
// text. The edit dates have another name and stay as written.
std::string WithoutDates(std::string text) {
    return std::regex_replace(text, std::regex("savedate=\"[^\"]*\""), "savedate=\"D\"");
}

// Gives each test a settings folder of its own and resets the designs and gamma presets on both
// sides, as these are shared by the whole process.
class ColourFXDesignXml : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetProgrammableShaders();
        ResetGammaShaders();
    }
    void TearDown() override {
        ResetProgrammableShaders();
        ResetGammaShaders();
    }
    // Returns what the writer makes of all designs and presets as they stand. The buffer and its
    // size are sure to be up to date only after the stream is flushed or closed, so the copy comes
    // after fclose; the buffer is then the caller's to free.
    std::string Document() {
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* f = open_memstream(&buffer, &size);
        WriteProgrammableShaderToFileStream(f);
        std::fclose(f);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }
    bool Load(const std::string& text) { return LoadProgrammableShaderXMLText(text.data(), text.size()); }
    static std::string Doc(const std::string& designs) { return "<prefs><visfxarray>" + designs + "</visfxarray></prefs>"; }
    // Both parsers accept the document; ElementTree answers design 1's name.
    void Parses(const std::string& text, const std::string& firstName) {
        const std::filesystem::path file = dir.path() / "doc.xml";
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before either parser opens it.
        std::ofstream(file) << text;
        std::string out;
        EXPECT_EQ(orvtest::RunProgram({"xmllint", "--noout", file.string()}, 30, &out), 0) << out;
        // Drops anything that xmllint printed, as the text is compared with the design's name
        // below.
        out.clear();
        ASSERT_EQ(orvtest::RunProgram({"python3", "-c",
                                       "import sys,xml.etree.ElementTree as E;r=E.parse(sys.argv[1]).getroot();"
                                       "sys.stdout.write(r.find('visfxarray').findall('visfx')[0].get('name'))",
                                       file.string()},
                                      30, &out),
                  0)
            << out;
        EXPECT_EQ(out, firstName);
    }
    // Counts from 0, while the index in a document counts from 1: D(4) is the design with index 5.
    PROGRAMMABLE_SHADER_INFO* D(int i) { return GetProgrammableShaderInfo(i); }
    orvtest::TempDir dir;
};

TEST_F(ColourFXDesignXml, WritesTheGoldenDocument) {
    PROGRAMMABLE_SHADER_INFO* d = D(0);
    // Holds the four characters that have to be escaped inside an attribute in double quotes.
    std::snprintf(d->name.data(), d->name.size(), "Black & White <1> \"q\"");
    // After the first field come the enable flags, the value, the controller value, the parameter
    // flags and the map target. The document carries the controller value, 250, and not the 0.5.
    d->globalParams[0] = {0, 1, 0.5f, 250, 0, 10};                                // on, mapped to intensity
    d->globalParams[6] = {0, 1, 0, static_cast<int32_t>(0xFFFFFFFFu), 7, 0};       // colour
    d->globalParams[8] = {0, 0, 0, 0, 0, 53};                                      // off but mapped
    d->globalParams[14] = {0, 1, 0, 3, 0, 999};                                    // a map id with no row
    d->globalParams[2] = {0, 0, 0, 40, 0, 0};                                      // off, not mapped: not written
    d->globalParams[30] = {0, 1, 0, 1, 0, 0};                                      // no definition
    d->subShaders[1].kind = K("dRGB");
    d->subShaders[1].params[0].controllerValue = 50;
    d->subShaders[1].params[1].controllerValue = 100;
    d->subShaders[1].params[2].controllerValue = -5;
    d->subShaders[1].params[3].controllerValue = 100;
    d->subShaders[3].kind = 12345;  // no row: not written
    // All curves are set to the default and one point of curve 1 is then moved, so of the four
    // tables just RED should be written.
    d->curveFlags = 3;
    for (auto& c : d->curvePoints) SetDefaultDesignCurve(c);
    d->curvePoints[1][1] = {127.6f, 60.4f};
    D(1)->curveFlags = 0;  // a changed curve without data: no curves written
    D(1)->curvePoints[0][1] = {60, 60};

    const std::string text = Document();
    // Reaches from the start to the head of the third design. Designs and stack slots count from 1
    // in the document, so slot 1 of design 0 becomes fxstack 2 of visfx 1. A colour is written as
    // eight hex digits, other values as decimals, and a map target that has no name leaves out the
    // map element.
    const std::string expected =
        "<prefs>\n"
        "<visfxarray version=\"0.44\" savedate=\"D\">\n"
        "\t<visfx index=\"1\" name=\"Black &amp; White &lt;1&gt; &quot;q&quot;\" editdate=\"00\">\n"
        "\t\t<sourceparamsA>\n"
        "\t\t\t<param id=\"xzoom\" value=\"250\" flags=\"0\" enable=\"1\"><map param=\"int\"/></param>\n"
        "\t\t\t<param id=\"cropcolour\" value=\"FFFFFFFF\" flags=\"7\" enable=\"1\"/>\n"
        "\t\t\t<param id=\"fxmix\" value=\"0\" flags=\"0\" enable=\"0\"><map param=\"colfx4\"/></param>\n"
        "\t\t\t<param id=\"mixmode\" value=\"3\" flags=\"0\" enable=\"1\"/>\n"
        "\t\t</sourceparamsA>\n"
        "\t\t<fxstack index=\"2\" fx=\"rgbamix\">\n"
        "\t\t\t<param id=\"red\" value=\"50\" flags=\"0\" enable=\"0\"/>\n"
        "\t\t\t<param id=\"green\" value=\"100\" flags=\"0\" enable=\"0\"/>\n"
        "\t\t\t<param id=\"blue\" value=\"-5\" flags=\"0\" enable=\"0\"/>\n"
        "\t\t\t<param id=\"alpha\" value=\"100\" flags=\"0\" enable=\"0\"/>\n"
        "\t\t</fxstack>\n"
        "\t\t<rgbcurves flags=\"0x3\">\n"
        "\t\t\t<table id=\"RED\"><point x=\"0\" y=\"0\"/><point x=\"128\" y=\"60\"/><point x=\"200\" y=\"200\"/>"
        "<point x=\"255\" y=\"255\"/></table>\n"
        "\t\t</rgbcurves>\n"
        "\t</visfx>\n"
        "\t<visfx index=\"2\" name=\"\" editdate=\"00\">\n"
        "\t\t<sourceparamsA>\n"
        "\t\t</sourceparamsA>\n"
        "\t</visfx>\n"
        "\t<visfx index=\"3\" name=\"\" editdate=\"00\">\n";
    EXPECT_EQ(WithoutDates(text).substr(0, expected.size()), expected);
    // The last design, an empty one, and the change to the gamma presets, which run from index 200
    // to 249 in the same document.
    const std::string tail =
        "\t<visfx index=\"50\" name=\"\" editdate=\"00\">\n\t\t<sourceparamsA>\n\t\t</sourceparamsA>\n\t</visfx>\n"
        "</visfxarray>\n<colfxprefs version=\"0.44\" savedate=\"D\">\n\t<colfx index=\"200\" type=\"RGB\" flags=\"0\" >\n"
        "\t</colfx>\n";
    EXPECT_NE(WithoutDates(text).find(tail), std::string::npos);
    EXPECT_TRUE(text.ends_with("\t<colfx index=\"249\" type=\"RGB\" flags=\"0\" >\n\t</colfx>\n</colfxprefs>\n</prefs>\n"));
    // Just the first eight characters of the stamp are compared, so the document's may differ from
    // the current one in the rest.
    EXPECT_NE(text.find("savedate=\"" + std::string(GetDateTimeStringNow(3)).substr(0, 8)), std::string::npos);
    Parses(text, "Black & White <1> \"q\"");

    // What was written reads back as it was.
    const PROGRAMMABLE_SHADER_INFO before = *d;
    // The copy above is made first because `d` points into the array that this call clears.
    ResetProgrammableShaders();
    ASSERT_TRUE(Load(text));
    EXPECT_STREQ(d->name.data(), before.name.data());
    EXPECT_EQ(d->globalParams[0].controllerValue, 250);
    EXPECT_EQ(d->globalParams[0].mapTarget, 10);
    EXPECT_EQ(d->globalParams[0].value, 0.0f);  // recomputed when used
    // The whole 32 bits come back, although the field is signed and holds them as -1.
    EXPECT_EQ(static_cast<uint32_t>(d->globalParams[6].controllerValue), 0xFFFFFFFFu);
    EXPECT_EQ(d->globalParams[6].paramFlags, 7u);
    // 999 has no name, so no map was written and the target reads as none.
    EXPECT_EQ(d->globalParams[14].mapTarget, 0);
    EXPECT_EQ(d->globalParams[2].controllerValue, 0);  // its default
    EXPECT_EQ(d->globalParams[10].controllerValue, 500);  // x tile's default
    EXPECT_EQ(d->subShaders[1].kind, K("dRGB"));
    EXPECT_EQ(d->subShaders[1].params[2].controllerValue, -5);
    // The unknown kind was left out of the document, so the slot is empty after loading.
    EXPECT_EQ(d->subShaders[3].kind, 0u);
    EXPECT_EQ(d->curveFlags, 3u);
    // Points are written as whole numbers, so 127.6 and 60.4 come back as 128 and 60.
    EXPECT_EQ(d->curvePoints[1][1].x, 128.0f);
    EXPECT_EQ(d->curvePoints[1][1].y, 60.0f);
    // The master curve was at its default and had no table in the document; the loader fills such
    // a curve in itself.
    EXPECT_TRUE(IsDefaultDesignCurve(d->curvePoints[0]));
}

TEST_F(ColourFXDesignXml, ReaderRules) {
    // Names all the designs, so that one the document does not mention, or reaches by a wrong
    // index, can be told by its name.
    for (int i = 0; i < kNumProgrammableShaders; ++i) std::snprintf(D(i)->name.data(), 257, "design %d", i);
    // Non-zero flags on both designs show the difference between a curves element without flags,
    // which sets 0, and no such element, which keeps them.
    D(1)->curveFlags = 0x55;
    // Marks the program as made in all five contexts; loading has to take that back.
    D(2)->programBuilt.fill(1);
    D(2)->curveFlags = 9;
    std::string params;
    // One id fifty times with the values 0 to 49: a later one replaces an earlier one, so the
    // value that remains tells how many were read.
    for (int n = 0; n < 50; ++n) params += "<param id=\"ytile\" value=\"" + std::to_string(n) + "\"/>";
    params += "<param id=\"xtile\" value=\"777\" enable=\"1\"/>";  // the 51st: not read
    const std::string doc = Doc(
        "<visfx index=\"3\" name=\"" + std::string(300, 'n') + "\">"
        "<sourceparamsA><param id=\"xzoom\" value=\"100\" enable=\"0x1\" flags=\"010\"><map param=\"int\"/></param>"
        "<param id=\"XSHIFT\" value=\"9\" enable=\"1\"/><param id=\"yzoom\" value=\"12abc\" enable=\"1\"><map param=\"INT\"/></param>"
        "<param value=\"1\"/><param id=\"yshift\" value=\"5\"/></sourceparamsA>"
        "<fxstack index=\"1\" fx=\"RGBAMIX\"><param id=\"red\" value=\"1\"/></fxstack>"
        "<fxstack index=\"2\" fx=\"rgbamix\"><param id=\"RED\" value=\"33\"/><param id=\"hue\" value=\"4\"/></fxstack>"
        "<fxstack index=\"2\" fx=\"channelswap\"/>"
        "<fxstack index=\"4\" fx=\"duotone\"><param id=\"colourA\" value=\"0x00FF00FF\"/></fxstack>"
        "<rgbcurves><table id=\"red\"><point x=\"10\" y=\"20\"/><point y=\"70\"/></table></rgbcurves>"
        "</visfx>"
        "<visfx index=\"2\"><sourceparamsA>" + params + "</sourceparamsA></visfx>"
        "<visfx index=\"60\" name=\"out of range\"/>");
    ASSERT_TRUE(Load(doc));
    // Index 3 is design 2, named by its first 255 characters; index 2 is design 1, name kept.
    PROGRAMMABLE_SHADER_INFO* d = D(2);
    EXPECT_EQ(std::string(d->name.data()), std::string(255, 'n'));
    EXPECT_STREQ(D(1)->name.data(), "design 1");
    EXPECT_STREQ(D(0)->name.data(), "design 0");
    EXPECT_STREQ(D(49)->name.data(), "design 49");
    // With the marks cleared, each context makes the program again from the loaded design the next
    // time it asks.
    EXPECT_EQ(d->programBuilt, (std::array<uint8_t, 5>{0, 0, 0, 0, 0}));
    // Design-wide ids match exactly; the loop ends at the first param without an id.
    EXPECT_EQ(d->globalParams[0].controllerValue, 100);
    EXPECT_EQ(d->globalParams[0].enableFlags, 1u);
    // Numbers follow the prefixes of C: "010" is octal and gives 8, and "0x1" above is
    // hexadecimal.
    EXPECT_EQ(d->globalParams[0].paramFlags, 8u);  // octal
    EXPECT_EQ(d->globalParams[0].mapTarget, 10);
    EXPECT_EQ(d->globalParams[2].controllerValue, 0);  // "XSHIFT" names nothing
    // Reading stops at the first character that is no digit, so "12abc" gives 12.
    EXPECT_EQ(d->globalParams[1].controllerValue, 12);
    EXPECT_EQ(d->globalParams[1].mapTarget, 0);  // "INT" names no map
    EXPECT_EQ(d->globalParams[3].controllerValue, 0);  // after the param without an id
    // Kinds match exactly, parameters in any case, only among their kind's; a slot given twice
    // takes the first.
    EXPECT_EQ(d->subShaders[0].kind, 0u);
    EXPECT_EQ(d->subShaders[0].params[0].controllerValue, 100);  // the definition's default
    EXPECT_EQ(d->subShaders[1].kind, K("dRGB"));
    // "RED" finds the red parameter in spite of its capitals, while "hue" is not one that this
    // kind has and changes nothing. The second element for this slot, a channel swap, is ignored.
    EXPECT_EQ(d->subShaders[1].params[0].controllerValue, 33);
    EXPECT_EQ(d->subShaders[1].params[9].controllerValue, 0);
    EXPECT_EQ(d->subShaders[3].kind, K("duoT"));
    // A colour may carry the 0x prefix on reading, although the writer leaves it out.
    EXPECT_EQ(static_cast<uint32_t>(d->subShaders[3].params[35].controllerValue), 0x00FF00FFu);
    // Curves: flags absent read as 0; "red" names no curve (the names are upper case): the
    // master curve takes the points, missing coordinates from the default curve.
    EXPECT_EQ(d->curveFlags, 0u);
    EXPECT_EQ(d->curvePoints[0][0].x, 10.0f);
    EXPECT_EQ(d->curvePoints[0][0].y, 20.0f);
    // The second point gives only a y, so this 50 is the default curve's x for that point.
    EXPECT_EQ(d->curvePoints[0][1].x, 50.0f);
    EXPECT_EQ(d->curvePoints[0][1].y, 70.0f);
    EXPECT_TRUE(IsDefaultDesignCurve(d->curvePoints[1]));
    // Design 1: 50 params read, the 51st not; no curves element: curve flags kept.
    EXPECT_EQ(D(1)->globalParams[11].controllerValue, 49);
    EXPECT_EQ(D(1)->globalParams[10].controllerValue, 500);
    EXPECT_EQ(D(1)->globalParams[10].enableFlags, 0u);
    EXPECT_EQ(D(1)->curveFlags, 0x55u);
    EXPECT_TRUE(IsDefaultDesignCurve(D(1)->curvePoints[0]));
}

TEST_F(ColourFXDesignXml, BadDocumentsChangeNothing) {
    std::snprintf(D(0)->name.data(), 257, "kept");
    D(0)->subShaders[0].kind = K("iRGB");
    // The whole document serves as a snapshot, so a change to any field that the writer covers
    // would be noticed, dates aside.
    const std::string before = WithoutDates(Document());
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "<a>";
    for (int i = 0; i < 1000; ++i) deep += "</a>";
    // The third text is a valid document followed by 10 MiB of blanks, so its size is all that
    // speaks against it. The fourth is well-formed as well, but nests 1000 elements.
    const std::string cases[] = {
        "<prefs><visfxarray><visfx index=\"1\" name=\"x\"></visfxarray></prefs>",  // not well-formed
        "<other><visfxarray><visfx index=\"1\" name=\"x\"/></visfxarray></other>",  // wrong root
        "<prefs><visfxarray><visfx index=\"1\" name=\"x\"/></visfxarray></prefs>" + std::string(10 << 20, ' '),
        "<prefs>" + deep + "</prefs>",
        "",
    };
    for (const std::string& c : cases) {
        EXPECT_FALSE(Load(c)) << c.substr(0, 60);
        EXPECT_EQ(WithoutDates(Document()), before) << c.substr(0, 60);
    }
    // Numbers that are not, points out of every range and falling: no crash, the curves sample.
    ASSERT_TRUE(Load(Doc("<visfx index=\"1\"><sourceparamsA><param id=\"xzoom\" value=\"many\" enable=\"yes\"/>"
                         "</sourceparamsA><fxstack index=\"1\" fx=\"rgbcurves\"/><rgbcurves flags=\"1\">"
                         "<table id=\"MASTER\"><point x=\"NaN\" y=\"1e30\"/><point x=\"200\" y=\"-4\"/>"
                         "<point x=\"100\" y=\"4000000000\"/><point x=\"0x10\" y=\"0\"/></table></rgbcurves></visfx>")));
    // Text that does not begin with a number reads as 0, for the value as for the switch.
    EXPECT_EQ(D(0)->globalParams[0].controllerValue, 0);
    EXPECT_EQ(D(0)->globalParams[0].enableFlags, 0u);
    EXPECT_EQ(D(0)->curvePoints[0][0].x, 0.0f);
    // Coordinates are read as whole numbers: "NaN" gives 0, "1e30" stops at the e and gives 1, and
    // "0x10" gives 16. The points stay in the order given, even where x falls from 100 to 16.
    EXPECT_EQ(D(0)->curvePoints[0][0].y, 1.0f);
    EXPECT_EQ(D(0)->curvePoints[0][3].x, 16.0f);
    SampleDesignCurves(D(0));
    // The comparison is false for a NaN as well, so this catches one just as it catches a value
    // out of range.
    for (float v : D(0)->curveTables[0]) EXPECT_TRUE(v >= 0 && v <= 255);
    // Names with markup characters or bytes that are not UTF-8 are written as well-formed XML.
    const char odd[] = {'a', '<', '&', '>', '"', '\'', char(0xE9), char(0x01), 'z', 0};
    // 0xE9 alone is not valid UTF-8, and 0x01 may not appear in XML 1.0 even as a reference, so
    // the writer has to convert the one and drop the other.
    std::snprintf(D(0)->name.data(), 257, "%s", odd);
    Parses(Document(), "a<&>\"'\xC3\x88z");  // 0xE9 read as Mac OS Roman
}

TEST_F(ColourFXDesignXml, TheWebUpdateFile) {
    const std::string file = GetPreferencesFile(kPrefsVisFXUpdate)->url;
    const std::string doc = Doc("<visfx index=\"5\" name=\"posted\"><fxstack index=\"1\" fx=\"rgbainvert\"/></visfx>");
    char* reply = nullptr;
    size_t replySize = 0;
    // Collects the replies of the calls below up to the one that passes no stream; they are looked
    // at together once it is closed.
    std::FILE* stream = open_memstream(&reply, &replySize);
    EXPECT_TRUE(ProcessVisFXPrefsPostInput("visfxPrefsUpdate", stream, static_cast<long>(doc.size()), doc.c_str()));
    // The body is stored exactly as it came, and then loaded: index 5 in it is design 4 here.
    EXPECT_EQ(orvtest::ReadFile(file), doc);
    EXPECT_STREQ(D(4)->name.data(), "posted");
    EXPECT_EQ(D(4)->subShaders[0].kind, K("iRGB"));
    // A length of 0 is refused although the pointer leads to a good document; the length given is
    // what counts.
    EXPECT_FALSE(ProcessVisFXPrefsPostInput("visfxPrefsUpdate", stream, 0, doc.c_str()));
    // A body that is no design document is stored but changes nothing, and the reply says so.
    const std::string junk = "<html>no</html>";
    EXPECT_FALSE(ProcessVisFXPrefsPostInput("visfxPrefsUpdate", stream, static_cast<long>(junk.size()), junk.c_str()));
    EXPECT_STREQ(D(4)->name.data(), "posted");
    // When the file cannot be replaced, the older file is not loaded again.
    std::snprintf(D(4)->name.data(), 257, "edited since");
    std::filesystem::remove(file);
    // A directory with something in it can't be replaced by a file, so the write fails even for a
    // user who may write anywhere, which a read-only file would not ensure.
    std::filesystem::create_directories(std::filesystem::path(file) / "blocker");
    EXPECT_FALSE(ProcessVisFXPrefsPostInput("visfxPrefsUpdate", stream, static_cast<long>(doc.size()), doc.c_str()));
    // The name given just before is still there, so the posted document was not loaded either:
    // what can't be stored is not used.
    EXPECT_STREQ(D(4)->name.data(), "edited since");
    // Closing brings the buffer and its size up to date, so it must come before the replies are
    // read.
    std::fclose(stream);
    const std::string text(reply, replySize);
    std::free(reply);
    EXPECT_NE(text.find("not a design document"), std::string::npos) << text;
    EXPECT_NE(text.find("could not be written"), std::string::npos) << text;
    // Too large a body is refused before anything is written.
    std::filesystem::remove_all(file);
    // 5 MiB of blanks, over the limit for a body.
    const std::string big(5 << 20, ' ');
    // Refusing a body must also work without a stream for the reply.
    EXPECT_FALSE(ProcessVisFXPrefsPostInput("visfxPrefsUpdate", nullptr, static_cast<long>(big.size()), big.c_str()));
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Documents loaded on one thread while another makes programs, resolves parameters and writes
// the document, as the web server's task and the render task do.
TEST_F(ColourFXDesignXml, LoadsWhileTheDesignsAreInUse) {
    // Both documents replace design 0 but fill its stack with different kinds, so the program
    // changes from one load to the next.
    const std::string a = Doc("<visfx index=\"1\" name=\"a\"><sourceparamsA><param id=\"xzoom\" value=\"250\" enable=\"1\"/>"
                              "</sourceparamsA><fxstack index=\"1\" fx=\"rgbamix\"/><fxstack index=\"2\" fx=\"blur box\"/>"
                              "</visfx>");
    const std::string b = Doc("<visfx index=\"1\" name=\"b\"><fxstack index=\"1\" fx=\"channelswap\">"
                              "<param id=\"red\" value=\"1003\"/></fxstack></visfx>");
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        // Even rounds load b and odd ones a; the last round, 199, loads a, which is why the name
        // is checked for "a" at the end.
        for (int i = 0; i < 200; ++i) Load(i % 2 ? a : b);
        stop.store(true);
    });
    ONEGLMOVIE layer;
    int programs = 0;
    while (!stop.load()) {
        const char* text = nullptr;
        GetShaderStringAndTypeForProgrammableColourFX(0, 0, &text);
        // A text is handed out only while the slot counts as not built. Each load clears that
        // mark, so programs go on being made while the loader runs.
        if (text) ++programs;
        UpdateAllLiveShaderMappedSubShaderParameters(0, &layer, 0);
        // The search stops before the name, since either document may be the one in place at that
        // moment.
        EXPECT_NE(Document().find("<visfx index=\"1\" name=\""), std::string::npos);
    }
    // The loader uses `stop`, `a` and `b` by reference, so it has to end before they do; after
    // this the name can be read without another thread writing it.
    loader.join();
    EXPECT_GT(programs, 0);
    EXPECT_TRUE(std::string(D(0)->name.data()) == "a");
}

TEST_F(ColourFXDesignXml, SavedBesideTheApplication) {
    std::snprintf(D(7)->name.data(), 257, "saved");
    // Writes the file itself, unlike Document(), which hands the writer a stream.
    ASSERT_TRUE(SaveProgrammableShaderAsXML());
    const std::string text = orvtest::ReadFile(GetPreferencesFile(kPrefsTestXML)->url);
    // The saved file begins with the XML declaration, which the stream writer leaves out: its text
    // starts at <prefs>.
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n<visfxarray version=\"0.44\""));
    EXPECT_NE(text.find("<visfx index=\"8\" name=\"saved\""), std::string::npos);
}

}  // namespace
