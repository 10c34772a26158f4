// Configuration scripts, keyframe texts, the setting-file editors and the donor text through the
// real server: raw requests as a browser sends them (text/plain form posts) and curl.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "core/folders.h"
#include "core/logs.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "layers/aekeys.h"
#include "layers/donor_scroll.h"
#include "library/register.h"
#include "remote/aekeys_text.h"
#include "remote/config_scripts.h"
#include "remote/donor_text.h"
#include "remote/register.h"
#include "remote/script_hooks.h"
#include "remote_fixture.h"
#include "sequencer/queues.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using orvtest::RawRequest;

// Without a line end, find gives npos and substr returns the whole reply.
std::string FirstLine(const std::string& reply) { return reply.substr(0, reply.find('\n')); }
// The server's replies end their header with two bare line feeds. Only the first such pair splits,
// so blank lines inside the body survive; a reply without one gives an empty body.
std::string BodyOf(const std::string& reply) {
    const size_t at = reply.find("\n\n");
    return at == std::string::npos ? std::string() : reply.substr(at + 2);
}

// Registration happens once for the suite; folders, layers, key sets and server are set up again
// for each test. GoogleTest builds a new fixture object per test, so app is a fresh folder and a
// file found there was written by that test. Requests go through a real socket on port, while
// results are also read straight from the program's own state.
class TextsScriptsPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitProcessedCueBuffer();
        ResetEngineSeams();
        RegisterLibrary();
        RegisterRemote();
    }
    void SetUp() override {
        // The folders are named before the server starts, so the first request already works in
        // the temporary folder.
        SetApplicationFolders(app.str(), (orvtest::SourceDir() / "resources").string());
        orvtest::ResetLayers();
        ClearAEKeysSets();
        StopWebServer();
        port = orvtest::StartLoopbackServer();
        // A fatal failure here keeps the test body from running, so no test sends requests to port
        // 0.
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        StopWebServer();
        SetApplicationFolders("");
    }
    // A browser's form post: text/plain, the body as typed.
    std::string Post(const std::string& path, const std::string& body, const std::string& extraHead = "") {
        // The extra header lines go in as they are, so each must end with its own CR LF.
        return RawRequest(port, "POST " + path + " HTTP/1.0\r\nContent-Type: text/plain\r\n" + extraHead +
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    std::string Get(const std::string& path, const std::string& extraHead = "") {
        return RawRequest(port, "GET " + path + " HTTP/1.0\r\n" + extraHead + "\r\n");
    }
    // The command is pasted into the query unescaped, which lets a caller add further parameters,
    // as in "2&debug=true".
    std::string Run(const std::string& command) { return BodyOf(Get("/commands/?doconfigscript=" + command)); }

    int port = 0;
    orvtest::TempDir app;
};

// Storing and running are separate steps: any text is kept under a valid number, and what it is
// gets decided when it is run. The run table below relies on the scripts stored by the first loop.
TEST_F(TextsScriptsPeer, ScriptsAreStoredAsPostedAndOnlyRecognisedOnesRun) {
    struct Stored {
        int number;
        std::string body;   // posted
        std::string text;   // held and in the file
    };
    // One line end is taken off the end and CR LF inside becomes LF. Nothing else changes: the
    // leading blank, the capitals, the entity, the percent sign and the plus all stay, as no URL
    // or entity decoding applies to a text/plain post.
    const Stored stored[] = {
        {1, "updateconfigscript_1=<prefs><remote a=\"1\"></prefs>\r\n", "<prefs><remote a=\"1\"></prefs>"},
        {2, "updateconfigscript_2= <prefs/>\r\n", " <prefs/>"},
        {3, "updateconfigscript_3=", ""},
        {4, "updateconfigscript_4=<PREFS/>\r\n", "<PREFS/>"},
        {5, "updateconfigscript_5=//javascript\r\nx = 1 + 2;\r\n", "//javascript\nx = 1 + 2;"},
        {6, "updateconfigscript_6=<prefs>&lt; 50% a+b\r\n", "<prefs>&lt; 50% a+b"},
    };
    for (const Stored& s : stored) {
        EXPECT_EQ(FirstLine(Post("/forms/configscript", s.body)), "HTTP/1.0 200 blah") << s.number;
        // An empty script is still a stored one: number 3 must give a pointer to an empty string
        // and leave an empty file.
        const auto held = GetConfigScript(s.number);
        ASSERT_NE(held, nullptr) << s.number;
        EXPECT_EQ(*held, s.text) << s.number;
        EXPECT_EQ(orvtest::ReadFile(app.path() / ("configscript_" + std::to_string(s.number) + ".xml")), s.text) << s.number;
    }
    // Numbers outside 1..10 and bad field names store nothing.
    for (const char* body : {"updateconfigscript_0=x", "updateconfigscript_11=x", "updateconfigscript_=x", "x=updateconfigscript_1=y"})
        Post("/forms/configscript", body);
    EXPECT_FALSE(fs::exists(app.path() / "configscript_0.xml"));
    EXPECT_FALSE(fs::exists(app.path() / "configscript_11.xml"));
    EXPECT_EQ(*GetConfigScript(1), stored[0].text);

    struct Ran {
        std::string command, body;
    };
    // A number outside 1 to 10, or none, names no script in its reply, while number 3 is in range
    // and is named although it is empty. With debug=true the output is framed in a pre element,
    // even when there is nothing to report.
    const Ran runs[] = {
        {"0", "\n\n"},
        {"11", "\n\n"},
        {"", "\n\n"},
        {"abc&debug=true", "<pre></pre>\n\n"},
        {"2&debug=true", "<pre>backup script 2\n</pre>\n\n"},  // a blank before "<prefs": not a script
        {"4&debug=true", "<pre>backup script 4\n</pre>\n\n"},  // capitals: not a script
        {"5&debug=true", "<pre>backup script 5\n</pre>\n\n"},  // offered to the devices, evaluated by none
        {"3", "backup script 3\n\n\n"},
    };
    for (const Ran& r : runs) EXPECT_EQ(Run(r.command), r.body) << r.command;

    // Malformed XML: the failure with at most 50 characters of the script, inside the frame.
    const std::string failed = Run("1&DEBUG=TRUE");
    std::smatch m;
    // regex_match has to cover the whole reply, so extra output fails too. The matches point into
    // the string failed, which is why the reply is kept in a variable. The second group is the
    // quoted piece of script; it cannot hold a line feed.
    ASSERT_TRUE(std::regex_match(failed, m, std::regex("<pre>backup script 1\nParse failed: [^\n]+ line=1 errorLocation=([0-9]+) ([^\n]*)\n</pre>\n\n")))
        << failed;
    EXPECT_LE(m[2].str().size(), 50u);
    // The same broken script without debug: only its name comes back, not the parse failure.
    EXPECT_EQ(Run("1"), "backup script 1\n\n\n");

    // The editor page shows each script escaped, so that a text area shows it as stored.
    const std::string page = BodyOf(Get("/orvws/config_scripts.html"));
    // Script 6 itself contains "&lt;", so its ampersand must be escaped again to "&amp;lt;";
    // otherwise the browser would show "<" and post back a different script. The line feed after
    // the tag is one an HTML parser drops, so it does not become part of the text.
    EXPECT_NE(page.find("name=\"updateconfigscript_6\">\n&lt;prefs&gt;&amp;lt; 50% a+b</textarea>"), std::string::npos)
        << page.substr(0, 3000);
    EXPECT_EQ(page.find("<prefs>&lt;"), std::string::npos);
    EXPECT_NE(page.find("onClick=\"window.location='/commands/?doconfigscript=10&debug=true'\""), std::string::npos);
    EXPECT_NE(page.find("<textarea rows=\"20\" cols=\"120\" id=\"currentconfig\" >&lt;prefs version=&quot;0.1A&quot;"),
              std::string::npos);
}

TEST_F(TextsScriptsPeer, ScriptsRefuseOtherSitesAndSurviveHostileDocuments) {
    // The host in Origin is held against Host: a different one gets 403 and leaves no file, the
    // same one is accepted below.
    EXPECT_EQ(FirstLine(Post("/forms/configscript", "updateconfigscript_7=<prefs/>", "Host: 127.0.0.1\r\nOrigin: http://elsewhere.example\r\n")),
              "HTTP/1.0 403 OK");
    EXPECT_FALSE(fs::exists(app.path() / "configscript_7.xml"));
    EXPECT_EQ(FirstLine(Post("/forms/configscript", "updateconfigscript_7=<prefs/>", "Host: 127.0.0.1\r\nOrigin: http://127.0.0.1\r\n")),
              "HTTP/1.0 200 blah");
    // Running a script is a plain GET, so here the Referer header gives the foreign page away.
    EXPECT_EQ(FirstLine(Get("/commands/?doconfigscript=7", "Host: 127.0.0.1\r\nReferer: http://elsewhere.example/page.html\r\n")), "HTTP/1.0 403 OK");
    // Deep, entity-laden and unbalanced documents: answered, nothing crashes.
    std::string deep = "<prefs>";
    // Ten thousand open elements and no closing one test how nesting depth is handled.
    for (int i = 0; i < 10000; ++i) deep += "<a>";
    // The second body uses nested entities, the third leaves elements open, and the last is
    // 999,990 characters with no markup at all.
    const std::string bodies[] = {
        deep,
        "<prefs><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><remote name=\"&b;&b;\"/></prefs>",
        "<prefs><remote><remote></prefs>",
        std::string(999990, 'x'),
    };
    for (const std::string& text : bodies) {
        // Storing does not judge the content, so each of these is accepted; the parser meets them
        // only in the run below.
        EXPECT_EQ(FirstLine(Post("/forms/configscript", "updateconfigscript_8=" + text)), "HTTP/1.0 200 blah");
        const std::string reply = Run("8&debug=true");
        // Only the start of the reply is fixed, since what follows depends on the document. rfind
        // with position 0 tests for a prefix.
        EXPECT_EQ(reply.rfind("<pre>backup script 8\n", 0), 0u) << reply.substr(0, 200);
    }
}

TEST_F(TextsScriptsPeer, KeyframeTextsArePostedParsedAndShown) {
    // Columns are separated by tabs. Position has keys at frames 0, 10 and 20, opacity one at
    // frame 10, and the last line is markup that the page must escape later.
    const std::string keys =
        "Adobe After Effects 8.0 Keyframe Data\r\n\r\n\tUnits Per Second\t25\r\n\r\nTransform\tPosition\r\n"
        "\tFrame\tX pixels\tY pixels\tZ pixels\t\r\n\t0\t0\t0\t0\t\r\n\t10\t960\t540\t0\t\r\n\t20\t1920\t1080\t0\t\r\n"
        "\r\nOpacity\r\n\tFrame\tPercent\t\r\n\t10\t50\t\r\n<b>50% + end\r\n";
    EXPECT_EQ(FirstLine(Post("/forms/aekeytext2&page=5", "aekeystext005=" + keys + "\r\n")), "HTTP/1.0 200 blah");
    // Posted names and pages count sets from 1, GetAEKeysSet from 0, so 005 is index 4.
    const auto set = GetAEKeysSet(4);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->lastFrameIndex, 20u);
    // Frames run from 0 to the last key inclusive: a last index of 20 makes 21 entries.
    EXPECT_EQ(set->frames.size(), 21u);
    EXPECT_EQ(set->frames[10].opacity, 50.0f);
    std::string stored = keys;
    // Each pass removes the CR of one pair, so the loop ends when no pair is left. The body was
    // posted with one more line end than keys has; the match shows that just that one is taken
    // off.
    for (size_t at; (at = stored.find("\r\n")) != std::string::npos;) stored.erase(at, 1);
    EXPECT_EQ(set->sourceText, stored);
    EXPECT_EQ(orvtest::ReadFile(app.path() / "005aekeystext.txt"), stored);

    // Refused: a set past 100, a body too short for a set, another field.
    Post("/forms/aekeytext2&page=101", "aekeystext101=" + keys);
    Post("/forms/aekeytext2", "aekeystext");
    Post("/forms/aekeytext2", "aekeystex01=" + keys);
    EXPECT_FALSE(fs::exists(app.path() / "101aekeystext.txt"));
    // Set 1 is still absent, so neither the short body nor the misspelt field fell back to it.
    EXPECT_EQ(GetAEKeysSet(0), nullptr);

    struct Shown {
        std::string query;
        int set;
    };
    // Page numbers are held within 1 to 100: 0 shows set 1 and 500 shows set 100. Text or no
    // parameter gives set 1, and the parameter's name may be in capitals.
    for (const Shown& s : {Shown{"&page=0", 1}, Shown{"&page=500", 100}, Shown{"&page=abc", 1}, Shown{"", 1},
                           Shown{"&page=5", 5}, Shown{"&PAGE=7", 7}}) {
        const std::string page = BodyOf(Get("/orvws/keys_animate.html" + s.query));
        EXPECT_NE(page.find("<p>Keyframe set " + std::to_string(s.set) + "</p>"), std::string::npos) << s.query;
        // The link's class tells which sets have keys, whichever page is shown: 5 was posted, 4
        // was not.
        EXPECT_NE(page.find("<a href=\"keys_animate.html&page=5\" class=\"libSelectGreen\">5</a>"), std::string::npos);
        EXPECT_NE(page.find("<a href=\"keys_animate.html&page=4\" class=\"libSelect\">4</a>"), std::string::npos);
        if (s.set == 5) {
            EXPECT_NE(page.find("&lt;b&gt;50% + end"), std::string::npos);
            EXPECT_EQ(page.find("<b>50%"), std::string::npos);
        } else {
            // Field names have three digits. The prefix covers the one-digit and three-digit sets
            // that reach this branch: 1, 7 and 100.
            EXPECT_NE(page.find("name=\"aekeystext" + std::string(s.set < 10 ? "00" : "") + std::to_string(s.set) +
                                "\">no keys\n</textarea>"),
                      std::string::npos)
                << s.query;
        }
    }
    // A file dropped beside the program is read at the next load (a library scan).
    orvtest::WriteFile(app.path() / "007aekeystext.txt", keys);
    LoadAllAEKeysFiles();
    ASSERT_NE(GetAEKeysSet(6), nullptr);
    EXPECT_EQ(GetAEKeysSet(6)->lastFrameIndex, 20u);
    // Lines are counted by their line feeds, so the CR LF pairs of this file do not count twice.
    EXPECT_EQ(GetAEKeysSet(6)->lineCount, std::count(keys.begin(), keys.end(), '\n'));
    EXPECT_EQ(GetAEKeysSet(4)->lastFrameIndex, 20u) << "the posted set's file is read again";
    // Index 0 was null before the load. Loading gives a set without a file a placeholder text, so
    // callers then find a set there with no keys in it.
    ASSERT_NE(GetAEKeysSet(0), nullptr);
    EXPECT_EQ(GetAEKeysSet(0)->sourceText, "No keys");
}

TEST_F(TextsScriptsPeer, FileEditorsWriteOnlyTheirFilesAndEscapeWhatTheyShow) {
    // Script number 4 is not accepted: the reply is the bare OK without the pre block that an
    // accepted post gets, and no file appears.
    EXPECT_EQ(BodyOf(Post("/forms/scripting", "updatescript_4=x")), "OK\n");
    EXPECT_FALSE(fs::exists(app.path() / "004localscript.txt"));
    EXPECT_EQ(BodyOf(Post("/forms/scripting", "updatescript_2=var a = 1;\r\n")), "OK\n<pre>hello javascript\n\n---\n</pre>");
    EXPECT_EQ(orvtest::ReadFile(app.path() / "002localscript.txt"), "var a = 1;");
    // The reply goes into a page and is escaped; the file gets the raw text, as the next line
    // checks.
    EXPECT_EQ(BodyOf(Post("/forms/fixture", "updatefixture_1=<fixtures>&</fixtures>\r\n")),
              "OK\n<pre>fixture updated\n&lt;fixtures&gt;&amp;&lt;/fixtures&gt;\n---\n</pre>");
    EXPECT_EQ(orvtest::ReadFile(app.path() / "FixtureTypes.xml"), "<fixtures>&</fixtures>");
    EXPECT_EQ(BodyOf(Post("/forms/exactmap", "updateexactmap_1=<map/>")), "OK\n<pre>exactmap updated\n\n---\n</pre>");
    EXPECT_EQ(orvtest::ReadFile(app.path() / "MixMappingPrefs.xml"), "<map/>");
    // The file beside the program is shown escaped in the editable area.
    const std::string page = BodyOf(Get("/orvws/fixtures_edit.html"));
    // The field name updatefixture_1 is also used by the built-in area, so the id extfixtures is
    // what tells the two apart.
    EXPECT_NE(page.find("id=\"extfixtures\" name=\"updatefixture_1\">&lt;fixtures&gt;&amp;&lt;/fixtures&gt;</textarea>"),
              std::string::npos)
        << page.substr(0, 2000);
    EXPECT_NE(BodyOf(Get("/orvws/exactmap_edit.html")).find("name=\"updateexactmap_1\" >&lt;map/&gt;</textarea>"),
              std::string::npos);
}

// The read-only area shows the fixture types the program ships; a post whose file is a link
// leading out of the application folder writes nothing there, says so in the web log once and
// answers as a refusal.
TEST_F(TextsScriptsPeer, FixtureEditorShowsTheShippedTypesAndRefusesALinkOut) {
    const std::string shipped = orvtest::ReadFile(orvtest::SourceDir() / "resources" / "FixtureTypes.xml");
    ASSERT_NE(shipped.find("<FixtureTypes>"), std::string::npos);
    const std::string page = BodyOf(Get("/orvws/fixtures_edit.html"));
    const size_t area = page.find("id=\"fixtures\" name=\"updatefixture_1\">");
    ASSERT_NE(area, std::string::npos) << page.substr(0, 2000);
    // The first hit on the whole page equals the first hit after the area's tag, so the shipped
    // text does not appear any earlier.
    EXPECT_EQ(page.find("&lt;FixtureTypes&gt;"), page.find("&lt;FixtureTypes&gt;", area)) << "shown in the built-in area";
    EXPECT_NE(page.find("&lt;FixtureTypes&gt;\n&lt;/FixtureTypes&gt;\n</textarea>", area), std::string::npos);

    orvtest::TempDir outside;
    orvtest::WriteFile(outside.path() / "FixtureTypes.xml", "<kept/>");
    // The link sits inside the application folder under the right name, but its target is outside.
    // Writing through it would change the target, which is why its content is read back below.
    fs::create_symlink(outside.path() / "FixtureTypes.xml", app.path() / "FixtureTypes.xml");
    // Emptied just before the post, so the count below covers this one request.
    clearLog(kLogOrvws);
    EXPECT_EQ(BodyOf(Post("/forms/fixture", "updatefixture_1=<FixtureTypes/>")), "OK\n");
    EXPECT_EQ(orvtest::ReadFile(outside.path() / "FixtureTypes.xml"), "<kept/>");
    int said = 0;
    // Each comparison adds 0 or 1, so said is the number of log lines with the message; a second
    // copy would fail as well as none.
    for (const std::string& line : CopyLogLines(findLog(kLogOrvws)))
        said += line.find("could not write FixtureTypes.xml: not inside its folder") != std::string::npos;
    EXPECT_EQ(said, 1);
    // The exact-map form stores nothing either, so it does not reload from the file.
    fs::create_symlink(outside.path() / "FixtureTypes.xml", app.path() / "MixMappingPrefs.xml");
    EXPECT_EQ(BodyOf(Post("/forms/exactmap", "updateexactmap_1=<map/>")), "OK\n");
    EXPECT_EQ(orvtest::ReadFile(outside.path() / "FixtureTypes.xml"), "<kept/>");
}

// Cues are handed straight to the device's control function, with no sequencer between; the post
// goes through the server. Both end in layer parameters, which are read back here.
TEST_F(TextsScriptsPeer, DonorCuesSetTheLayersAndAPostSetsTheTextUp) {
    struct Cue {
        int type, value, layer, parameter;
        float expected;
    };
    // Scales run in a straight line from 0.1 to 2.0 over 0 to 200, so 100 gives 0.1 + 100 * 0.0095
    // = 1.05. Types 7 and 9 act on layer 0, types 8 and 10 set the same parameters on layer 1.
    const Cue cues[] = {
        {5, 2, 0, 29, 52.0f},   // background movie 2 is file 52
        {6, 0, 0, 16, 6.0f},    // stop
        {6, 1, 0, 16, 2.0f},    // loop forward
        {7, 0, 0, 5, 0.1f},     // scales 0, 100, 200
        {7, 100, 0, 5, 1.05f},
        {8, 200, 1, 5, 2.0f},
        {9, 1, 0, 2, 180.0f},   // bottom top
        {10, 3, 1, 2, 270.0f},
    };
    for (const Cue& c : cues) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = donor::kDonorTextDevice;
        cue.Command = static_cast<int16_t>(c.type);
        cue.Data1 = static_cast<int16_t>(c.value);
        EXPECT_EQ(donor::DonorTextControl(&cue), 1);
        // Compared with a tolerance, as values such as 1.05 have no exact float form.
        EXPECT_NEAR(GetGLMovie(c.layer)->parameters[static_cast<size_t>(c.parameter)].value.load(), c.expected, 1e-5)
            << "type " << c.type << " value " << c.value;
        // The settings keep the cue's raw value, not the converted one; types count from 1, the
        // array from 0.
        EXPECT_EQ(donor::GetDonorSettings()[static_cast<size_t>(c.type - 1)], c.value);
    }
    // Type 11 (shadow) is held for the FX and moves no layer; types outside 1..12 do nothing.
    const float before = GetGLMovie(1)->parameters[5].value.load();
    THE_SEQ_CUE shadow{};
    shadow.Command = 11;
    shadow.Data1 = 77;
    donor::DonorTextControl(&shadow);
    EXPECT_EQ(GetGLMovie(1)->parameters[5].value.load(), before);
    EXPECT_EQ(GetDonorScrollSettings().shadow, 77);

    // Three lines as a browser posts them; the redirect names this server's port.
    const std::string reply = Post("/forms/donortext3", "donortext=Alice\r\nBob & <Carol>\r\n50% +1\r\n\r\n");
    EXPECT_EQ(reply, "HTTP/1.0 301 OK\nLocation: http://localhost:" + std::to_string(port) + "/\n\n");
    // The post ends with two line ends and one is taken off, so the third line keeps its own and
    // the count is 3.
    EXPECT_EQ(donor::GetDonorText(), "Alice\nBob & <Carol>\n50% +1\n");
    EXPECT_EQ(donor::GetDonorLineCount(), 3);
    EXPECT_EQ(orvtest::ReadFile(app.path() / "donortext.txt"), "Alice\nBob & <Carol>\n50% +1\n");
    // A post does more than store text: it also switches on both layers' outputs and sets
    // parameters, so the text is ready to be shown.
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 0));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 1));
    EXPECT_EQ(GetGLMovie(1)->parameters[13].value.load(), 98.0f);
    EXPECT_EQ(GetGLMovie(0)->parameters[28].value.load(), 50.0f);
    ASSERT_NE(GetDonorScrollDrawnText(), nullptr);
    const std::string page = BodyOf(Get("/orvws/donor_text.html"));
    // Counted on the stored text with its line feeds: 6 + 14 + 7 = 27. The escapes in the text
    // area below do not count.
    EXPECT_NE(page.find("<p>27 chars 3 lines</p>"), std::string::npos) << page.substr(0, 2000);
    EXPECT_NE(page.find("name=\"donortext\">Alice\nBob &amp; &lt;Carol&gt;\n50% +1\n</textarea>"), std::string::npos);
}

TEST(ScriptHooks, TheSelfTestEvaluatesOnlyItsSnippet) {
    test_scripts();
    EXPECT_EQ(LastScriptSelfTestResult(), "10005err");
    // An uncaught throw in a script comes back as 0 to the caller and does not end the program.
    EXPECT_EQ(my_eval_duktape_stringMH(nullptr, "throw 1"), 0);
}

}  // namespace
