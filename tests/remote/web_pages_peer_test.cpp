// The web folder's pages, JSON and form posts through the real server, with curl, python3's
// JSON reader and xmllint as the peers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "core/folders.h"
#include "core/lists.h"
#include "core/prefs.h"
#include "devices/framework/cue.h"
#include "engine/layer.h"
#include "engine/parameters.h"
#include "library/media_library.h"
#include "library/presets.h"
#include "layers/text_drawing.h"
#include "layers/user_texts.h"
#include "library/register.h"
#include "platform/net/sockets.h"
#include "remote/commands.h"
#include "remote/json_pages.h"
#include "remote/register.h"
#include "remote_fixture.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/queues.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using orvtest::Body;
using orvtest::Curl;
using orvtest::HaveProgram;
using orvtest::RawRequest;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

std::string FirstLine(const std::string& reply) { return reply.substr(0, reply.find('\n')); }

// python3 parses the text as JSON and prints what `expression` (of the document d) gives.
std::string PythonJson(const std::string& json, const std::string& expression) {
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.path() / "d.json", json);
    std::string out;
    const int rc = orvtest::RunProgram(
        {"python3", "-c", "import json,sys; d=json.load(open(sys.argv[1])); print(" + expression + ")",
         (dir.path() / "d.json").string()},
        20.0, &out);
    return rc == 0 ? out : "<error " + std::to_string(rc) + ">" + out;
}

long PeakMemoryKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

class WebPagesPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitProcessedCueBuffer();
        ResetEngineSeams();
        RegisterLibrary();
        RegisterRemote();
    }
    void SetUp() override {
        if (!HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
        // The shipped web folder, an application folder of our own.
        SetApplicationFolders(app.str(), (orvtest::SourceDir() / "resources").string());
        orvtest::ResetLayers();
        ResetPresetStore();
        ResetJSONStateForTests();
        Restart();
    }
    void TearDown() override {
        StopWebServer();
        SetMaxOrvLayers(2, 32);
        SetApplicationFolders("");
    }
    // The server task is started after the test has set the state it reads, so every write of
    // the test happens before the server's reads (a running server would race with them).
    void Restart() {
        StopWebServer();
        port = orvtest::StartLoopbackServer();
        ASSERT_GT(port, 0);
    }
    static std::string Get(const std::string& path) { return Body(Curl(port, path)); }
    static std::string Post(const std::string& path, const std::string& body) {
        std::string request = "POST " + path + " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return RawRequest(port, request);
    }

    static int port;
    orvtest::TempDir app;
};
int WebPagesPeer::port = 0;

// ---- pages ----

TEST_F(WebPagesPeer, LayersPageHasADivisionPerLayerAndMarksChangedValuesOnce) {
    SetMaxOrvLayers(2, 8);
    Restart();
    if (GetWebLayerDisplayMode() == 0) Curl(port, "/commands/?LayerDisplay=1");
    Get("/orvws/layers.html");  // every value shown once
    const std::string page = Get("/orvws/layers.html");
    std::regex division("<div id=\"Layer([0-9]+)\" align=\"left\">");
    std::vector<int> layers;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), division); it != std::sregex_iterator(); ++it)
        layers.push_back(std::stoi((*it)[1]));
    EXPECT_EQ(layers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Count(page, "<table width=670"), 48u);
    EXPECT_EQ(Count(page, "layervalsel"), 0u) << "nothing changed since the last build";

    Curl(port, "/setparam/?Layer/Int/3=0.5");
    const std::string changed = Get("/orvws/layers.html");
    EXPECT_EQ(Count(changed, "layervalsel"), 1u);
    const size_t layer3 = changed.find("<div id=\"Layer3\"");
    EXPECT_GT(changed.find("layervalsel"), layer3);
    EXPECT_LT(changed.find("layervalsel"), changed.find("<div id=\"Layer4\""));
    EXPECT_EQ(Count(Get("/orvws/layers.html"), "layervalsel"), 0u);

    Curl(port, "/commands/?LayerDisplay=1");
    EXPECT_EQ(Count(Get("/orvws/layers.html"), "<table width=670"), 8u);
    Curl(port, "/commands/?LayerDisplay=1");
}

TEST_F(WebPagesPeer, PresetsPageAnchorsNamesAndGoLinks) {
    SetOrvaneIIIPresetName(4, "<img src=x onerror=alert(1)>");
    Restart();
    const std::string page = Get("/orvws/presets.html");
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i * 100 + 1);
        EXPECT_EQ(Count(page, "<a href=\"#presetLink" + n + "\" class=\"libSelect\">" + n + "</a>"), 1u) << n;
        EXPECT_EQ(Count(page, "id=\"presetLink" + n + "\" >Preset " + n + " </p>"), 1u) << n;
    }
    EXPECT_EQ(Count(page, "<table border=1 cellspacing=0 cellpadding=0 >"), 8u);
    EXPECT_EQ(Count(page, "class=\"presetGO\""), 800u);
    EXPECT_NE(page.find("href=\"/commands/?RunPreset=800\">GO</a>"), std::string::npos);
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    // The page's menu marks itself and never lists the donor page.
    EXPECT_NE(page.find("<li class=\"i4 e  currentPage\"><a href=\"presets.html\""), std::string::npos);
    EXPECT_EQ(page.find("donor_text.html"), std::string::npos);
}

TEST_F(WebPagesPeer, CuePageEncodesCueNumbersForItsScripts) {
    ClearTrackListForTests();
    TRACK_DEF* list = CreateTrack(0, "show <b>");
    ASSERT_NE(list, nullptr);
    SetCurrentCueListTrack(list, nullptr);
    struct {
        const char* number;
        const char* comment;
    } cues[] = {{"1 2", "first"}, {"');alert(1)//", "<script>x</script>"}};
    for (auto& c : cues) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = 0;
        cue.Command = 38;
        cue.CueNumber = const_cast<char*>(c.number);
        cue.Comment = const_cast<char*>(c.comment);
        SeqLock lock(SequencerMutex());
        ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1);
    }
    Restart();
    const std::string page = Get("/orvws/cues.html");
    EXPECT_NE(page.find("<a href=\"javascript:runCue('1%202');\">1 2</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("runCue('%27%29%3Balert%281%29%2F%2F');\">&#39;);alert(1)//</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("show &lt;b&gt; </p>"), std::string::npos);
    EXPECT_NE(page.find("<option value=\"0.0\" selected>0.0 - show &lt;b&gt;"), std::string::npos) << page;
    StopWebServer();
    ClearTrackListForTests();
}

// A cue label may hold "/": the cue page's script sends it escaped (%2F), and the server splits
// the URL before it decodes the pieces, so the command gets the label whole.
TEST_F(WebPagesPeer, ACueWhoseLabelHoldsASlashRunsFromTheCuePage) {
    ClearTrackListForTests();
    TRACK_DEF* list = CreateTrack(0, "show");
    ASSERT_NE(list, nullptr);
    SetCurrentCueListTrack(list, nullptr);
    for (const char* label : {"1", "a/b", "2", "c//d"}) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = 0;
        cue.Command = 38;
        cue.CueNumber = const_cast<char*>(label);
        SeqLock lock(SequencerMutex());
        ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1);
    }
    Restart();
    EXPECT_NE(Get("/orvws/cues.html").find("runCue('a%2Fb');"), std::string::npos);
    struct Case {
        const char* query;
        const char* label;  // of the cue the list stands at afterwards
    };
    const Case cases[] = {{"a%2Fb", "a/b"}, {"1", "1"}, {"c%2F%2Fd", "c//d"}, {"a%2fb", "a/b"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FirstLine(Curl(port, std::string("/commands/?FindPlayShowCue=") + c.query)), "HTTP/1.0 204 blah");
        SeqLock lock(SequencerMutex());
        // Run with a GO: the list has gone past the cue it found.
        LISTNODE* next = list->NextCue;
        LISTNODE* run = next ? GetPriorNode(next) : GetLastNode(list->Cues);
        ASSERT_NE(run, nullptr) << c.query;
        EXPECT_STREQ(NodeCue(run)->CueNumber, c.label) << c.query;
    }
    StopWebServer();
    ClearTrackListForTests();
}

// The default page is named from the server's root, so a browser following the redirect from the
// web folder itself lands on the page.
TEST_F(WebPagesPeer, RedirectsLeadToTheControlPage) {
    for (const char* path : {"/", "/orvws/", "/orvws"}) {
        EXPECT_NE(Curl(port, path).find("Location: /orvws/control.html\n"), std::string::npos) << path;
        std::string out;
        orvtest::RunProgram({"curl", "-s", "-L", "-o", "/dev/null", "-w", "%{http_code} %{url_effective}", "--max-time", "5",
                             "http://127.0.0.1:" + std::to_string(port) + path},
                            10.0, &out);
        EXPECT_EQ(out, "200 http://127.0.0.1:" + std::to_string(port) + "/orvws/control.html") << path;
    }
}

TEST_F(WebPagesPeer, FileListIsWellFormedXmlWhateverTheNames) {
    if (!HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    orvtest::TempDir dir;
    const fs::path library = dir.path() / "Media Library";
    for (const char* file : {"001 Clips/000 say \"hi\" <&>.mov", "001 Clips/005 c'.mov"}) {
        fs::create_directories((library / file).parent_path());
        orvtest::WriteFile(library / file, "x");
    }
    LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = library.string();
    SetLibraryScanSources(&sources);
    OrvaneIIIFindLibraryFiles(0, 0);
    Restart();
    const std::string xml = Get("/commands/filelist.xml");
    orvtest::WriteFile(dir.path() / "f.xml", xml);
    std::string out;
    EXPECT_EQ(orvtest::RunProgram({"xmllint", "--noout", (dir.path() / "f.xml").string()}, 20.0, &out), 0) << out << xml;
    EXPECT_EQ(Count(xml, "<MovieInfo "), 2u);
    // The library page shows the same files, each with its picture.
    const std::string page = Get("/orvws/files.html");
    EXPECT_NE(page.find("<img src=\"Images/001_000.jpg\""), std::string::npos);
    EXPECT_NE(page.find("say &quot;hi&quot; &lt;&amp;&gt;.mov"), std::string::npos);
    EXPECT_EQ(FirstLine(Curl(port, "/orvws/Images/001_000.jpg")), "HTTP/1.0 200 OK") << "placeholder";
    // A layer showing the file names it in its table, escaped like the library page.
    ONEGLMOVIE* layer = GetGLMovie(0);
    ASSERT_NE(layer, nullptr);
    layer->parameters[28].value.store(1.0f);
    layer->parameters[29].value.store(0.0f);
    const std::string layers = Get("/orvws/layers.html");
    EXPECT_NE(layers.find("say &quot;hi&quot; &lt;&amp;&gt;.mov</p></td>"), std::string::npos) << layers;
    EXPECT_EQ(layers.find("<&>"), std::string::npos);
    layer->parameters[28].value.store(0.0f);
    StopWebServer();  // before the library changes again under it
    LIBRARY_SCAN_SOURCES none;
    SetLibraryScanSources(&none);
    OrvaneIIIFindLibraryFiles(0, 0);
}

TEST_F(WebPagesPeer, StatusPagesShowOutputsTimersAndTheProfile) {
    SetMaxOrvLayers(2, 4);
    Restart();
    const std::string control = Get("/orvws/control.html");
    EXPECT_EQ(Count(control, "class=\"text1_inline\""), 4u) << "name, network, the word uptime and the uptime";
    EXPECT_NE(control.find("<p><small><b>Output 1</b>: No Screen</small></p>"), std::string::npos) << control;
    EXPECT_NE(control.find("<b>Exact Refresh</b>: 0.00Hz -     0</small>"), std::string::npos);
    const std::string performance = Body(Curl(port, "/commands/?GetPerformance"));
    EXPECT_NE(performance.find("mov 4 play - 0ms"), std::string::npos);
    EXPECT_EQ(performance.find("mov 5 play"), std::string::npos);
    EXPECT_EQ(Count(performance, "<tr>"), 3u + 11u + 4u);

    if (!HaveProgram("top")) GTEST_SKIP() << "top is not installed";
    Curl(port, "/commands/?doTop=1");
    std::string page = Get("/orvws/system.html");
    EXPECT_NE(page.find("<pre>CPU usage at  : "), std::string::npos) << page.substr(0, 2000);
    EXPECT_EQ(page.find("System Profile created"), std::string::npos);
    Curl(port, "/commands/?CreateSystemProfile=Create+System+Profile");
    page = Get("/orvws/system.html");
    EXPECT_NE(page.find("<pre>System Profile created : "), std::string::npos);
    EXPECT_NE(page.find("Current processes : "), std::string::npos);
}

// ---- JSON ----

TEST_F(WebPagesPeer, LayerAndMixJsonParseAndReportChanges) {
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    SetMaxOrvLayers(2, 4);
    Restart();
    const std::string two = Get("/commands/?GetLayerJSON=2");
    EXPECT_EQ(PythonJson(two, "[o['id'] for o in d]"), "['02-001', '02-002', '02-003', '02-004', '02-005']\n") << two;
    EXPECT_EQ(two.find("},\n]"), std::string::npos) << "no comma after the last object";
    EXPECT_EQ(PythonJson(Get("/commands/?GetLayerJSON=9"), "len(d)"), "20\n");
    // Intensity of layer 3: reported changed once, then unchanged.
    Curl(port, "/setparam/?Layer/Int/3=0.25");
    EXPECT_EQ(PythonJson(Get("/commands/?GetLayerJSON=3"), "d[0]['paramname'], d[0]['valuechanged']"), "Layer/Int/3 1\n");
    EXPECT_EQ(PythonJson(Get("/commands/?GetLayerJSON=3"), "d[0]['value'], d[0]['valuechanged']"), "0.25 0\n");

    const std::string mixes = Curl(port, "/commands/?GetMixJSON=1");
    EXPECT_EQ(mixes.rfind("HTTP/1.0 200 OK\nContent-Type: application/json\n\n", 0), 0u);
    EXPECT_EQ(PythonJson(Body(mixes), "len(d), d[0]['id'], d[-1]['id']"), "512 01-001 32-016\n");
}

TEST_F(WebPagesPeer, ControlJsonAndTheDataSet) {
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(Curl(port, "/commands/?GetControlJSON=dmxcontrolinput"), "HTTP/1.0 204 blah\nContent-Type: application/json\n\n");
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?GetControlJSON=nothing")), "HTTP/1.0 204 blah");
    EXPECT_EQ(PythonJson(Get("/commands/?GetControlJSON=knocktest1"), "[(o['title'], o['isDone']) for o in d]"),
              "[('hello', 0), ('hello', 1), ('hello', 0), ('hello', 1), ('hello', 0)]\n");
    EXPECT_EQ(PythonJson(Get("/commands/test_ko_tasks"), "len(d)"), "5\n");
    EXPECT_EQ(PythonJson(Get("/commands/?GetControlJSON=artnetinputuniverse"), "type(d).__name__"), "list\n");

    EXPECT_EQ(FirstLine(Post("/forms/knockoutJSONInput", "{\"song\": \"a\\\"b\", \"n\": [1, 2]}")), "HTTP/1.0 200 blah");
    EXPECT_EQ(PythonJson(Get("/commands/?GetControlJSON=knocktest1"), "d['song'], d['n']"), "a\"b [1, 2]\n");
    // Too deep or not JSON: no tree, and the next request builds the test content again.
    Post("/forms/knockoutJSONInput", std::string(10000, '[') + std::string(10000, ']'));
    EXPECT_EQ(GetJSONDataSetText(), "");
    EXPECT_EQ(PythonJson(Get("/commands/?GetControlJSON=knocktest1"), "len(d)"), "5\n");
    // The form-coded post is also written to the file beside the application.
    fs::create_directories(app.path() / "orvws");
    Post("/forms/ko_test_json.json", "%7B%22k%22%3A+2%7D");
    EXPECT_EQ(PythonJson(orvtest::ReadFile(app.path() / "orvws" / "ko_test_json.json"), "d['k']"), "2\n");
}

// Art-Net input universe 0 as the web page polls it: a console's ArtDmx on the node's port gives
// the 512 channels, those it changed marked for the next 20 polls; before any input, no channels.
TEST_F(WebPagesPeer, ArtNetInputUniverseShowsWhatTheNodeReceived) {
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    namespace net = platform::net;
    int err = 0;
    net::Socket console = net::OpenUdp(0x7F000001u, 0, &err);
    ASSERT_TRUE(console.valid());
    ResetArtNetForTest();
    SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
    SetArtNetPortForTest(0, net::LocalPort(console));
    InitialiseArtNet();
    ArtNetStartupRemotePorts();
    ASSERT_NE(GetArtNetLocalPort(), 0);
    const std::string page = "/commands/?GetControlJSON=artnetinputuniverse";
    EXPECT_EQ(PythonJson(Get(page), "len(d)"), "0\n") << "nothing received yet";

    // ArtDmx, universe 0, 512 channels: 255, 128, then zeros, 7 in the last.
    std::vector<uint8_t> packet = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14, 0, 0, 0, 0, 0x02, 0x00};
    std::vector<uint8_t> dmx(512, 0);
    dmx[0] = 255;
    dmx[1] = 128;
    dmx[511] = 7;
    packet.insert(packet.end(), dmx.begin(), dmx.end());
    ASSERT_EQ(net::SendTo(console, 0x7F000001u, GetArtNetLocalPort(), packet.data(), packet.size()),
              static_cast<ssize_t>(packet.size()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetArtNetNode()->VerdictCount(ArtNetVerdict::DmxStored) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(GetArtNetNode()->VerdictCount(ArtNetVerdict::DmxStored), 1u);
    LatchArtNetInput();  // the render task's frame step; this thread plays it

    EXPECT_EQ(PythonJson(Get(page), "len(d), d[0], d[1]['value'], d[2], d[511]['channel'], d[511]['value']"),
              "512 {'channel': '000', 'value': 255, 'valuechanged': '1'} 128 "
              "{'channel': '002', 'value': 0, 'valuechanged': '0'} 511 7\n");
    for (int poll = 2; poll <= 20; ++poll) Get(page);
    EXPECT_EQ(PythonJson(Get(page), "d[0]['value'], d[0]['valuechanged']"), "255 0\n") << "20 polls without a change";
    ResetArtNetForTest();
    ResetPreferencesStore();
}

TEST(UrlParameters, PiecesKindsAndLimits) {
    URL_PARAMETER params[2] = {{"?GetLayerJSON=", 1, 0, nullptr, 0, 0, {}, 0}, {"x=", 1, 0, nullptr, 0, 0, {}, 0}};
    struct Case {
        std::string text;
        bool found;
        int32_t layer, x;
    };
    const Case cases[] = {
        {"?GetLayerJSON=3&x=7", true, 3, 7},
        {"?GetLayerJSON=&x=", true, 0, 0},
        {"?GetLayerJSON=12abc", true, 12, 0},
        {"nothing", false, 0, 0},
        {std::string(520, 'a') + "&x=4", false, 0, 0},  // past the 511 characters looked at
        {std::string("?GetLayerJSON=5\0&x=1", 20), true, 5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseURLParameters(c.text.c_str(), params, 2), c.found) << c.text.substr(0, 40);
        EXPECT_EQ(params[0].value, c.layer) << c.text.substr(0, 40);
        EXPECT_EQ(params[1].value, c.x) << c.text.substr(0, 40);
    }
}

TEST(JsonStrings, EscapesWhatCouldEndOrBreakTheString) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Layer/Int", "Layer/Int"},
        {"say \"hi\" <&>.mov", "say \\\"hi\\\" \\u003c&>.mov"},
        {"a\\b", "a\\\\b"},
        {"\n\r\t", "\\n\\r\\t"},
        {std::string("\x01x\x1f", 3), "\\u0001x\\u001f"},
        {"caf\xc3\xa9 \x7f", "caf\xc3\xa9 \x7f"},  // UTF-8 and DEL as they are
        {"<<", "\\u003c\\u003c"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(JSONEscape(text), escaped) << text;
        std::string appended = "[";
        AppendJSONEscaped(appended, text);
        EXPECT_EQ(appended, "[" + escaped) << text;
    }
}

// ---- forms ----

TEST_F(WebPagesPeer, FormsReachTheirOwners) {
    EXPECT_EQ(FirstLine(Post("/forms/visfxTextInput/2", "textinput=Hello+World")), "HTTP/1.0 200 blah");
    ClearVisFXTextCredits();
    EXPECT_EQ(FirstLine(Post("/forms/VISFXCREDITSTEXTINPUTMULTI/1", "textMU001=a\r\ntextMU002=b\r\n")), "HTTP/1.0 200 blah");
    EXPECT_EQ(FirstLine(Post("/forms/visfxCreditsTextInput/3", "text=c")), "HTTP/1.0 200 blah");
    // The donor text's form answers with a redirect to this server (its own port).
    const std::string donor = Post("/forms/donortext", "donortext=x");
    EXPECT_EQ(donor, "HTTP/1.0 301 OK\nLocation: http://localhost:" + std::to_string(port) + "/\n\n");
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(GetVisFXTextCreditString(i), nullptr) << i;
        EXPECT_EQ(*GetVisFXTextCreditString(i), std::string(1, static_cast<char>('a' + i)));
    }
    // The user text went to the layers' second visual-FX text (the form numbers them from 1).
    ASSERT_NE(GetVisFXTextString(1), nullptr);
    EXPECT_EQ(*GetVisFXTextString(1), "Hello World");
    // An owner's report follows the head and nothing else (a body without the field: no report).
    EXPECT_EQ(Post("/forms/fixture", "a=1"), "HTTP/1.0 200 blah\nContent-Type: text/html\n\nOK\n");
    EXPECT_EQ(Post("/forms/fixture", "updatefixture_1=<f/>"),
              "HTTP/1.0 200 blah\nContent-Type: text/html\n\nOK\n<pre>fixture updated\n&lt;f/&gt;\n---\n</pre>");
    // Unknown form names: read and dropped.
    EXPECT_EQ(FirstLine(Post("/forms/nothing", "s=1")), "HTTP/1.0 200 blah");
}

// The user texts' editor through curl as a browser posts it (text/plain, one field per line):
// each field sets its text without the line break that separates it from the next; an emptied
// area unsets its text; a field name inside a text is text; posting the page back unchanged keeps
// every text as it was; the page escapes what it shows and the texts reach their file.
TEST_F(WebPagesPeer, UserTextsEditorPostsAndShowsTheTexts) {
    ClearVisFXTextCredits();
    SetVisFXTextCreditBoth(3, "left alone");
    SetVisFXTextCreditBoth(1, "before");
    auto post = [&](const std::string& body) {
        orvtest::WriteFile(app.path() / "body.txt", body);
        std::string out;
        orvtest::RunProgram({"curl", "-s", "-i", "--max-time", "5", "-H", "Content-Type: text/plain", "--data-binary",
                             "@" + (app.path() / "body.txt").string(),
                             "http://127.0.0.1:" + std::to_string(port) + "/forms/visfxCreditsTextInputMulti"},
                            10.0, &out);
        return out;
    };
    EXPECT_EQ(FirstLine(post("textMU001=Hello World\r\ntextMU002=\r\ntextMU003=<b>two</b>\r\nsays textMU005=x & y\r\n")),
              "HTTP/1.0 200 blah");
    struct Want {
        int index;
        const char* text;  // null: unset
    };
    const Want wants[] = {{0, "Hello World"}, {1, nullptr}, {2, "<b>two</b>\nsays textMU005=x & y"}, {3, "left alone"},
                          {4, nullptr}};
    auto check = [&](const char* when) {
        for (const Want& w : wants) {
            const auto text = GetVisFXTextCreditString(w.index);
            const auto drawn = GetVisFXTextCreditAppleRomanString(w.index);
            if (w.text == nullptr) {
                EXPECT_EQ(text, nullptr) << when << " text " << w.index + 1;
                continue;
            }
            ASSERT_NE(text, nullptr) << when << " text " << w.index + 1;
            EXPECT_EQ(*text, w.text) << when << " text " << w.index + 1;
            ASSERT_NE(drawn, nullptr) << when;
            EXPECT_EQ(*drawn, w.text) << when << " the drawn copy is set too";
        }
    };
    check("posted");
    const std::string page = Get("/orvws/visfx_text.html");
    EXPECT_EQ(Count(page, "<textarea rows=\"1\" cols=\"50\" id=\"formtexthtmlid\" name=\"textMU"), 256u);
    EXPECT_NE(page.find("<p>Text 1 - DMX 0</p>"), std::string::npos);
    EXPECT_NE(page.find("<p>Text 256 - DMX 255</p>"), std::string::npos);
    EXPECT_NE(page.find("name=\"textMU001\">Hello World</textarea>"), std::string::npos);
    EXPECT_NE(page.find("name=\"textMU003\">&lt;b&gt;two&lt;/b&gt;\nsays textMU005=x &amp; y</textarea>"),
              std::string::npos);
    EXPECT_EQ(page.find("<b>two"), std::string::npos);
    const std::string file = orvtest::ReadFile(app.path() / "VisFXText.xml");
    EXPECT_NE(file.find("<key>Credits/Text/000/0000</key>"), std::string::npos) << file.substr(0, 400);
    EXPECT_NE(file.find("<string>Hello World</string>"), std::string::npos);
    EXPECT_NE(file.find("<key>Credits/Text/000/0255</key>"), std::string::npos);

    // What a browser posts back from the unchanged page: every area, its text with CRLF breaks.
    std::string back;
    for (int n = 1; n <= 256; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "textMU%03d=", n);
        const auto text = GetVisFXTextCreditString(n - 1);
        std::string value = text ? *text : "";
        for (size_t at = value.find('\n'); at != std::string::npos; at = value.find('\n', at + 2)) value.insert(at, "\r");
        back += name + value + "\r\n";
    }
    post(back);
    post(back);
    check("posted back twice");
    // One text by number; 0 and numbers past 256 change nothing.
    EXPECT_EQ(FirstLine(Post("/forms/visfxCreditsTextInput/256", "text=last")), "HTTP/1.0 200 blah");
    Post("/forms/visfxCreditsTextInput/0", "text=zero");
    Post("/forms/visfxCreditsTextInput/257", "text=over");
    ASSERT_NE(GetVisFXTextCreditAppleRomanString(255), nullptr);
    EXPECT_EQ(*GetVisFXTextCreditAppleRomanString(255), "last");
    check("after single posts");

    // A browser's text/plain body is taken as typed; URL-encoded bodies (and a head without a
    // type) are decoded.
    struct Coded {
        std::string type, body, text;
    };
    const Coded coded[] = {
        {"text/plain", "textMU010=C++ at 50% off %41\r\n", "C++ at 50% off %41"},
        {"Text/Plain; charset=UTF-8", "textMU010=a+b\r\n", "a+b"},
        {"application/x-www-form-urlencoded", "textMU010=C%2B%2B+at+50%25\r\n", "C++ at 50%"},
        {"", "textMU010=a+b%21\r\n", "a b!"},
        {"text/plain", std::string("textMU010=cut\0here\r\n", 20), "cut"},
    };
    for (const Coded& c : coded) {
        std::string request = "POST /forms/visfxCreditsTextInputMulti HTTP/1.0\r\n";
        if (!c.type.empty()) request += "Content-Type: " + c.type + "\r\n";
        request += "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
        EXPECT_EQ(FirstLine(RawRequest(port, request)), "HTTP/1.0 200 blah") << c.type;
        const auto text = GetVisFXTextCreditString(9);
        ASSERT_NE(text, nullptr) << c.type;
        EXPECT_EQ(*text, c.text) << c.type;
    }
}

// Bad bodies of the user texts' form: bad UTF-8 is stored as sent (the drawn copy converted
// without reading past the text), a text past 16,384 bytes and a 999,999-byte body are cut at
// 16,384, a field number past 256 or without three digits sets nothing.
TEST_F(WebPagesPeer, UserTextsFormTakesBadBodies) {
    ClearVisFXTextCredits();
    struct Case {
        std::string body;
        int index;
        size_t length;  // of the stored text; 0: unset
    };
    const std::string big = "textMU002=" + std::string(999999 - 10, 'y');
    const Case cases[] = {
        {"textMU001=\xff\xfe\xc3(\xe2\x82\r\n", 0, 6},
        {"textMU003=" + std::string(20000, 'x') + "\r\n", 2, 16384},
        {big, 1, 16384},
        {"textMU257=x\r\ntextMU04=y\r\ntextMUabc=z\r\n", 3, 0},
    };
    for (const Case& c : cases) {
        const std::string reply = RawRequest(port, "POST /forms/visfxCreditsTextInputMulti HTTP/1.0\r\nContent-Type: "
                                                   "text/plain\r\nContent-Length: " +
                                                       std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        EXPECT_EQ(FirstLine(reply), "HTTP/1.0 200 blah") << c.index;
        const auto text = GetVisFXTextCreditString(c.index);
        EXPECT_EQ(text ? text->size() : 0u, c.length) << c.index;
        if (c.length) {
            EXPECT_NE(GetVisFXTextCreditAppleRomanString(c.index), nullptr) << c.index;
        }
    }
    EXPECT_EQ(Count(Get("/orvws/visfx_text.html"), "</textarea>"), 256u);
    ClearVisFXTextCredits();
}

// A page of another site can make a browser post a text/plain form here: a post whose Origin (or,
// without one, Referer) names another site than the Host is refused with 403 and stores nothing;
// the server's own pages, and clients that send neither, post as before.
TEST_F(WebPagesPeer, PostsFromAnotherSiteAreRefused) {
    const std::string self = "127.0.0.1:" + std::to_string(port);
    struct Case {
        std::string headers;
        bool stored;
    };
    const Case cases[] = {
        {"Host: " + self + "\r\nOrigin: http://" + self + "\r\n", true},
        {"Host: " + self + "\r\nReferer: http://" + self + "/orvws/visfx_text.html\r\n", true},
        {"Host: " + self + "\r\n", true},
        {"", true},
        {"Host: " + self + "\r\nOrigin: http://evil.example\r\n", false},
        {"Host: " + self + "\r\nOrigin: null\r\n", false},
        {"Host: " + self + "\r\nReferer: http://evil.example/" + self + "/\r\n", false},
        {"Host: " + self + "\r\nOrigin: http://127.0.0.1:1\r\nReferer: http://" + self + "/\r\n", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        ClearVisFXTextCredits();
        const std::string body = "textMU001=case " + std::to_string(++n) + "\r\n";
        const std::string reply = RawRequest(port, "POST /forms/visfxCreditsTextInputMulti HTTP/1.0\r\n" + c.headers +
                                                       "Content-Type: text/plain\r\nContent-Length: " +
                                                       std::to_string(body.size()) + "\r\n\r\n" + body);
        EXPECT_EQ(FirstLine(reply), c.stored ? "HTTP/1.0 200 blah" : "HTTP/1.0 403 OK") << c.headers;
        EXPECT_EQ(GetVisFXTextCreditString(0) != nullptr, c.stored) << c.headers;
    }
}

TEST_F(WebPagesPeer, BadBodiesReachNoOwner) {
    const std::string plain = "HTTP/1.0 200 blah\nContent-Type: text/html\n\nOK\n";
    SetVisFXTextString(0, "before");
    // Too long: not read at all; the reply still arrives.
    EXPECT_EQ(Post("/forms/visfxTextInput/1", "textinput=" + std::string(1000000 - 10, 'x')), plain);
    // Announced lengths that are missing, zero or negative.
    for (const char* length : {"", "Content-Length: 0\r\n", "Content-Length: -3\r\n"})
        EXPECT_EQ(RawRequest(port, std::string("POST /forms/visfxTextInput/1 HTTP/1.0\r\n") + length + "\r\ntextinput=x"), plain)
            << length;
    // Half a body and the connection closed: answered as not run, never reaching the form.
    EXPECT_EQ(FirstLine(RawRequest(port, "POST /forms/visfxTextInput/1 HTTP/1.0\r\nContent-Length: 40\r\n\r\ntextinput=half")),
              "HTTP/1.0 400 Bad Request");
    ASSERT_NE(GetVisFXTextString(0), nullptr);
    EXPECT_EQ(*GetVisFXTextString(0), "before") << "no text stored";
}

TEST_F(WebPagesPeer, AClientThatStopsSendingIsDroppedAndTheNextOneServed) {
    std::string stalled;
    std::thread slow([&] {
        // Half the body, then silence with the connection open.
        stalled = RawRequest(port, "POST /forms/visfxTextInput/1 HTTP/1.0\r\nContent-Length: 100\r\n\r\ntextinput=", false);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(FirstLine(Curl(port, "/commands/ping")), "HTTP/1.0 200 OK");
    slow.join();
    // Its body never came whole: not run, and told so.
    EXPECT_EQ(FirstLine(stalled), "HTTP/1.0 400 Bad Request");
}

// ---- large files ----

TEST_F(WebPagesPeer, AGigabyteFileStreamsWithoutGrowingTheServer) {
    const fs::path big = app.path() / "orvws" / "big.mov";
    fs::create_directories(big.parent_path());
    {
        std::ofstream f(big, std::ios::binary);
    }
    fs::resize_file(big, 1ull << 30);  // sparse: costs no disc
    const long before = PeakMemoryKb();
    std::string out;
    const int rc = orvtest::RunProgram({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code} %{size_download}", "--max-time", "120",
                                        "http://127.0.0.1:" + std::to_string(port) + "/orvws/big.mov"},
                                       150.0, &out);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "200 1073741824");
    EXPECT_LT(PeakMemoryKb() - before, 16 * 1024);
}

}  // namespace
