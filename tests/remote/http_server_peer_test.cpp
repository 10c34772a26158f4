// The HTTP server against a real client (curl) and raw sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <sys/resource.h>
#include <set>
#include <thread>

#include "library/register.h"
#include "core/logs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "remote/commands.h"
#include "remote/machine.h"
#include "remote/register.h"
#include "remote/web_remote.h"
#include "remote_fixture.h"
#include "core/prefs.h"
#include "core/settings_read.h"
#include "engine/layer.h"
#include "library/media_library.h"
#include "support/settings_folder.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/tracklist.h"

namespace {

using namespace orv;
using orvtest::Body;
using orvtest::HaveProgram;
using orvtest::Curl;
using orvtest::RawRequest;

std::string FirstLine(const std::string& reply) {
    const size_t p = reply.find_first_of("\r\n");
    return p == std::string::npos ? reply : reply.substr(0, p);
}

// Do-command numbers logged by the machine entry since `before` was taken (lines carry a
// counter, so every line is distinct; the log lists the newest first).
std::vector<int> LoggedDoCommands(const std::vector<std::string>& before) {
    std::set<std::string> old(before.begin(), before.end());
    std::vector<int> out;
    for (const std::string& line : CopyLogLines(findLog(kLogCommands))) {
        if (old.count(line)) continue;
        const size_t p = line.find("Command do ");
        if (p != std::string::npos) out.insert(out.begin(), std::atoi(line.c_str() + p + 11));
    }
    return out;
}

class HttpServerPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitProcessedCueBuffer();
        ResetEngineSeams();
        RegisterLibrary();
        RegisterRemote();
        // The relay to the other machines is the IP remote's, whose port and destination are
        // settings: a settings folder of the suite's own.
        settingsDir = new orvtest::TempDir;
        orvtest::UseFreshSettingsFolder(settingsDir->path() / "app");
        orvtest::InstallRelayRecorder();
        port = orvtest::StartLoopbackServer();
    }
    static void TearDownTestSuite() {
        StopWebServer();
        orvtest::RemoveRelayRecorder();
        delete settingsDir;
        settingsDir = nullptr;
    }
    void SetUp() override {
        if (!HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
        ASSERT_GT(port, 0);
        orvtest::ResetLayers();
        ResetPresetStore();
        SetRenderTaskOwnsParameters(true);
        MarkCurrentThreadAsRenderTask(true);
        std::lock_guard<std::mutex> g(orvtest::Relayed().lock);
        orvtest::Relayed().commands.clear();
        orvtest::Relayed().presets.clear();
    }
    void TearDown() override {
        SetRenderTaskOwnsParameters(false);
        MarkCurrentThreadAsRenderTask(false);
    }
    static std::string Get(const std::string& path) { return Body(Curl(port, path)); }
    static int port;
    static orvtest::TempDir* settingsDir;
};
int HttpServerPeer::port = 0;
orvtest::TempDir* HttpServerPeer::settingsDir = nullptr;

TEST_F(HttpServerPeer, RunPresetRecallsThroughTheRenderTaskWithItsFades) {
    ONEORVANE_PRESET* p = GetOrvanePreset(49);
    p->layers[0].entries[0] = ONEORVANEIIICUEPARAMETER{7, 2, 0.25f, 0.0f, 1.0f, 0.0f, {0, 0}};  // Fade To over 1 s
    p->layers[1].entries[0] = ONEORVANEIIICUEPARAMETER{7, 1, 0.5f, 0.0f, 0.0f, 0.0f, {0, 0}};   // Snap
    hasThisPresetGotAnyData(49);
    RenderOneFrame();
    EXPECT_EQ(Get("/getparam/?Layer/Int/1&Layer/Int/2"), "1.000000\n1.000000\n");

    const std::string reply = Curl(port, "/commands/?RunPreset=50");
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 204 blah");
    EXPECT_EQ(Body(reply), "");
    EXPECT_EQ(GetPresetQueueCount(), 1);

    RenderOneFrame();
    int16_t preset = -1, source = -1;
    ASSERT_TRUE(GetLastActivatedPreset(&preset, &source));
    EXPECT_EQ(preset, 49);
    EXPECT_EQ(source, kPresetSourceWeb);
    const std::string mid = Get("/getparam/?Layer/Int/1&Layer/Int/2");
    const float first = std::stof(mid);
    EXPECT_LT(first, 1.0f);  // moving...
    EXPECT_GT(first, 0.25f);  // ...but not there yet
    EXPECT_NE(mid.find("\n0.500000\n"), std::string::npos) << mid;  // the snap is immediate
    for (int frame = 0; frame < 80; ++frame) RenderOneFrame();
    EXPECT_EQ(Get("/getparam/?Layer/Int/1&Layer/Int/2"), "0.250000\n0.500000\n");
}

TEST_F(HttpServerPeer, PresetNumbersAtTheEdgesAndOutsideTheRange) {
    struct Case {
        const char* path;
        int queued;  // preset index, or -1 when nothing may be queued
    };
    const Case cases[] = {
        {"/commands/?RunPreset=1", 0},     {"/commands/?RunPreset=800", 799}, {"/runPreset/1", 0},
        {"/runPreset/800", 799},           {"/commands/?RunPreset=801", -1},  {"/commands/?RunPreset=0", -1},
        {"/commands/?runpreset=0", -1},    {"/commands/?RunPreset=-1", -1},   {"/commands/?RunPreset=abc", -1},
        {"/commands/?RunPreset=12x", -1},  {"/runPreset/0", -1},              {"/runPreset/801", -1},
    };
    for (const Case& c : cases) {
        ResetPresetStore();
        const std::string reply = Curl(port, c.path);
        EXPECT_EQ(FirstLine(reply), "HTTP/1.0 204 blah") << c.path;
        EXPECT_EQ(Body(reply), "") << c.path;
        EXPECT_EQ(GetPresetQueueCount(), c.queued < 0 ? 0 : 1) << c.path;
        RenderOneFrame();
        int16_t preset = -1;
        EXPECT_EQ(GetLastActivatedPreset(&preset, nullptr), c.queued >= 0) << c.path;
        if (c.queued >= 0) {
            EXPECT_EQ(preset, c.queued) << c.path;
        }
    }
}

TEST_F(HttpServerPeer, SetAndGetParametersByPathName) {
    std::string reply = Curl(port, "/setparam/?Layer/Int/2=0.5");
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 204 blah");
    EXPECT_EQ(Body(reply), "");
    RenderOneFrame();
    EXPECT_EQ(Get("/getparam/?Layer/Int/2"), "0.500000\n");
    EXPECT_EQ(Get("/getparam/?layer/INT/2"), "0.500000\n");  // names ignore case

    reply = Curl(port, "/setparam/?Layer/Int/3=0.4&reply=1");
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 200 blah");
    EXPECT_EQ(Body(reply),
              "<p>SET ( 1-'Layer/Int/3=0.4' ) parameter Layer/Int/3 = 0.400000 ( Intensity ) OK</p>"
              "<p>set parameter 2 - Error in 'reply=1' </p>");

    // Unknown names: an error page that quotes the request, escaped.
    reply = Curl(port, "/setparam/?Bogus%3Cscript%3Ealert(1)%3C/script%3E=1");
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 200 blah");
    EXPECT_NE(Body(reply).find("Error in '"), std::string::npos) << reply;
    EXPECT_EQ(Body(reply).find("<script>"), std::string::npos) << reply;
    EXPECT_NE(Body(reply).find("&lt;script&gt;"), std::string::npos) << reply;

    reply = Curl(port, "/getparam/?Layer/Int/1&Nothing/1");
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 200 OK");
    EXPECT_EQ(Body(reply), "1.000000\nget parameter 2 - Error in 'Nothing/1' \nerror\n");

    const std::string help = Get("/getparam/help");
    EXPECT_NE(help.find("Web Controller Commands List"), std::string::npos);
    EXPECT_NE(help.find("&amp;Layer/Int/1=1.000"), std::string::npos);  // layer 1's present state
    EXPECT_NE(help.find("http://127.0.0.1:8080/commands/?RunPreset=1"), std::string::npos);
    EXPECT_NE(Get("/getparam/HELP").find("Web Controller Commands List"), std::string::npos);
    EXPECT_EQ(Get("/getparam/?help").find("Web Controller Commands List"), std::string::npos);
}

TEST_F(HttpServerPeer, EveryCommandAliasReachesItsHandler) {
    struct Case {
        const char* path;
        std::vector<int> runHere;  // do-commands run on this machine
        std::vector<int> relayed;  // do-commands queued for the other machines
    };
    const Case cases[] = {
        {"/commands/?gotofullscreen1=1&machines=all", {100}, {100}},
        {"/commands/?gotofullscreen2=1", {101}, {}},
        {"/commands/?exitfullscreen1=1", {120}, {}},
        {"/commands/?exitfullscreen2=1&MACHINES=ALL", {121}, {121}},
        {"/commands/?HUDOn1=1", {12}, {}},
        {"/COMMANDS/?HUDOff1=1", {13}, {}},
        {"/commands/?HUDOn2=1", {14}, {}},
        {"/commands/?HUDOff2=1", {15}, {}},
        {"/commands/?FullScanFiles=1", {6}, {}},
        {"/commands/?FullScanFiles=1&dialog=OFF&machines=all", {401}, {401}},
        {"/commands/?QuickScanFiles=1&dialog=off", {400}, {}},
        {"/commands/?shutdowncomputer=1&machines=all", {}, {1}},
        {"/commands/?shutdowncomputer=1", {1}, {}},
        {"/commands/?restartcomputer=1", {4}, {}},
        {"/commands/?sleepcomputer=1&machines=all", {}, {3}},
        {"/commands/?saveallprefs=1&machines=all", {}, {60}},
        {"/commands/?quitapp=1", {126}, {}},
        {"/commands/?restartapp=1", {125}, {}},
        {"/commands/?hideapp=1", {128}, {}},
        {"/commands/?activateapp=1", {127}, {}},
        {"/commands/?videoinputon=1&machines=all", {200}, {}},
        {"/commands/?videoinputoff=1", {201}, {}},
        {"/commands/?SyncNowA=1", {300}, {}},
        {"/commands/?SyncNowB=1", {301}, {}},
        {"/commands/?SyncNowC=1&machines=all", {302}, {302}},
        {"/commands/?dotmuraOn=1&machines=all", {52}, {}},
        {"/commands/?dotmuraOff=1", {53}, {}},
        {"/commands/?dotmuraDMXOn=1", {54}, {}},
        {"/commands/?dotmuraDMXOff=1", {55}, {}},
        {"/commands/?dotmuraBlackoutOn=1", {56}, {}},
        {"/commands/?dotmuraBlackoutOff=1", {57}, {}},
        {"/commands/?NoSuchCommand=1", {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = CopyLogLines(findLog(kLogCommands));
        {
            std::lock_guard<std::mutex> g(orvtest::Relayed().lock);
            orvtest::Relayed().commands.clear();
        }
        const std::string reply = Curl(port, c.path);
        EXPECT_EQ(FirstLine(reply), "HTTP/1.0 204 blah") << c.path;
        EXPECT_EQ(LoggedDoCommands(before), c.runHere) << c.path;
        std::lock_guard<std::mutex> g(orvtest::Relayed().lock);
        EXPECT_EQ(orvtest::Relayed().commands, c.relayed) << c.path;
    }
    // Aliases ignore case: the ping answers with its token after the status line.
    const std::string ping = Curl(port, "/commands/PING");
    EXPECT_EQ(FirstLine(ping), "HTTP/1.0 200 OK");
    EXPECT_EQ(Body(ping).rfind("orvv4_", 0), 0u) << ping;
    // Cue-list commands with no cue lists: answered, nothing chosen, nothing waits.
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?StopAllCuelists=1")), "HTTP/1.0 204 blah");
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?StartPlayCueListNumber=0.1&machines=all")), "HTTP/1.0 204 blah");
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?OpenCueList=0.1&x=1")), "HTTP/1.0 204 blah");
    EXPECT_EQ(GetWebDisplayedCueList(), "");
    EXPECT_EQ(Curl(port, "/commands/?GetCurrentCueNumber"), "HTTP/1.0 200 OK\nContent-Type: text/html\n\n0\n");
    // The status replies.
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?GetCurrentLayer=0")), "HTTP/1.0 204 blah");
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?GetCurrentLayer=33")), "HTTP/1.0 204 blah");
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?GetCurrentLayer=1")), "HTTP/1.0 200 OK");
    const int16_t mode = GetWebLayerDisplayMode();
    Curl(port, "/commands/?LayerDisplay=1");
    EXPECT_NE(GetWebLayerDisplayMode(), mode);
    Curl(port, "/commands/?LayerDisplay=1");
    EXPECT_EQ(GetWebLayerDisplayMode(), mode);
}

// A request that arrives while the devices read their settings waits for the end of the read:
// served during it, what it set would be overwritten by the settings read after it.
TEST_F(HttpServerPeer, ARequestDuringTheDevicesSettingsReadIsServedAfterTheRead) {
    EXPECT_EQ(FirstLine(Curl(port, "/setparam/?Layer/Int/2=0.5")), "HTTP/1.0 204 blah");
    RenderOneFrame();
    const uint64_t served = GetWebServerConnectionCount();
    std::atomic<bool> answered{false};
    std::string reply;
    BeginDevicesSettingsRead();
    std::thread client([&] {
        reply = RawRequest(port, "GET /setparam/?Layer/Int/2=0.25 HTTP/1.0\r\n\r\n");
        answered.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    RenderOneFrame();
    EXPECT_FALSE(answered.load());
    EXPECT_EQ(GetWebServerConnectionCount(), served);
    EXPECT_FLOAT_EQ(GetGLMovie(1)->parameters[7].value.load(), 0.5f);
    EndDevicesSettingsRead();
    client.join();
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 204 blah");
    RenderOneFrame();
    EXPECT_EQ(Get("/getparam/?Layer/Int/2"), "0.250000\n");
}

// Until start-up is over a request is held, not answered "done" for a command that found the
// devices without their settings; once it is, the held requests run in the order they came.
TEST_F(HttpServerPeer, RequestsDuringStartUpRunInOrderWhenItIsOver) {
    EXPECT_EQ(FirstLine(Curl(port, "/setparam/?Layer/Int/2=0.5")), "HTTP/1.0 204 blah");
    RenderOneFrame();
    const uint64_t served = GetWebServerConnectionCount();
    const auto orvwsBefore = CopyLogLines(findLog(kLogOrvws));
    BeginStartUp();
    std::atomic<int> answered{0};
    std::string first, second;
    std::thread one([&] {
        first = RawRequest(port, "GET /setparam/?Layer/Int/2=0.25 HTTP/1.0\r\n\r\n");
        answered.fetch_add(1);
    });
    // The second is sent once the first is waiting in the server (its accept is logged).
    const auto accepted = [&] {
        const std::set<std::string> old(orvwsBefore.begin(), orvwsBefore.end());
        int n = 0;
        for (const std::string& line : CopyLogLines(findLog(kLogOrvws)))
            n += !old.count(line) && line.find("out of accept") != std::string::npos;
        return n;
    };
    for (int i = 0; i < 400 && accepted() < 1; ++i) usleep(5000);
    std::thread two([&] {
        second = RawRequest(port, "GET /setparam/?Layer/Int/2=0.75 HTTP/1.0\r\n\r\n");
        answered.fetch_add(1);
    });
    for (int i = 0; i < 400 && accepted() < 2; ++i) usleep(5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RenderOneFrame();
    EXPECT_EQ(answered.load(), 0);
    EXPECT_EQ(GetWebServerConnectionCount(), served);
    EXPECT_FLOAT_EQ(GetGLMovie(1)->parameters[7].value.load(), 0.5f);
    FinishStartUp();
    one.join();
    two.join();
    EXPECT_EQ(FirstLine(first), "HTTP/1.0 204 blah");
    EXPECT_EQ(FirstLine(second), "HTTP/1.0 204 blah");
    RenderOneFrame();
    EXPECT_EQ(Get("/getparam/?Layer/Int/2"), "0.750000\n");
}

TEST_F(HttpServerPeer, CueListCommandsFindListsByTheirWholeNumber) {
    ClearTrackListForTests();
    CreateTrack(0, "first");                    // 0.0
    TRACK_DEF* second = CreateTrack(0, "second");  // 0.1
    ASSERT_NE(second, nullptr);
    ASSERT_STREQ(second->Number, "0.1");
    auto state = [&] {
        SeqLock g(SequencerMutex());  // the server task starts and stops lists
        return second->PlayingState;
    };
    // The number is the whole text after "=": with "&machines=all" behind it no list matches.
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?StartPlayCueListNumber=0.1&machines=all")), "HTTP/1.0 204 blah");
    EXPECT_EQ(state(), kTrackStopped);
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?StartPlayCueListNumber=0.1")), "HTTP/1.0 204 blah");
    EXPECT_EQ(state(), kTrackPlaying);
    Curl(port, "/commands/?StopPlayCueListNumber=0.1");
    EXPECT_EQ(state(), kTrackStopped);
    // The web cue-list page takes the number up to the next "&".
    EXPECT_EQ(FirstLine(Curl(port, "/commands/?OpenCueList=0.1&x=1")), "HTTP/1.0 204 blah");
    EXPECT_EQ(GetWebDisplayedCueList(), "0.1");
    Curl(port, "/commands/?OpenCueList=7.5");  // no such list: the choice stays
    EXPECT_EQ(GetWebDisplayedCueList(), "0.1");
    ClearTrackListForTests();
}

TEST_F(HttpServerPeer, PresetSendingRelaysRecallsToTheOtherMachines) {
    TheOIB.sendPresets.store(1);
    Curl(port, "/commands/?RunPreset=3");
    TheOIB.sendPresets.store(0);
    Curl(port, "/commands/?RunPreset=4");
    Curl(port, "/commands/?RunPreset=900");  // out of range: refused here and not sent
    std::lock_guard<std::mutex> g(orvtest::Relayed().lock);
    EXPECT_EQ(orvtest::Relayed().presets, std::vector<int>{2});
    EXPECT_EQ(GetPresetQueueCount(), 2);
}

TEST_F(HttpServerPeer, BadRequestsGetTheirReplyOrACleanClose) {
    struct Case {
        std::string bytes;
        std::string firstLine;  // empty: no reply at all
        std::string body;       // checked when not "*"
    };
    const std::string longWord(5000, 'A');
    std::string manyHeaders = "GET /commands/?HUDOn1=1 HTTP/1.0\r\n";
    for (int i = 0; i < 30; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": yes\r\n";
    manyHeaders += "\r\n";
    const Case cases[] = {
        {"PUT / HTTP/1.0\r\n\r\n", "HTTP/1.0 500 OK", "only GET/POSTs are supported"},
        {"DELETE /commands/ping HTTP/1.0\r\n\r\n", "HTTP/1.0 500 OK", "only GET/POSTs are supported"},
        {"GET\r\n\r\n", "HTTP/1.0 500 OK", "malformed GET POST request"},
        {longWord + "\r\n\r\n", "HTTP/1.0 500 OK", "GET POST too long"},
        {"GET /" + longWord + " HTTP/1.0\r\n\r\n", "HTTP/1.0 404 OK", "could not handle request.\n"},
        {manyHeaders, "HTTP/1.0 204 blah", ""},
        {"POST /commands/ping HTTP/1.0\r\nContent-Length: -5\r\n\r\n", "HTTP/1.0 200 OK", "*"},
        {"POST /commands/ping HTTP/1.0\r\ncontent-length: 99999999999999999999\r\n\r\n", "HTTP/1.0 200 OK", "*"},
        {"POST /commands/ping HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", "*"},
        {"GET /commands/?RunPreset=%4 HTTP/1.0\r\n\r\n", "HTTP/1.0 204 blah", ""},
        {"GET /commands/?RunPreset=5%00 HTTP/1.0\r\n\r\n", "HTTP/1.0 204 blah", ""},
        {"GET /getparam/?Layer/Int/1%00&Layer/Int/2 HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", "1.000000\n"},
        {"GET /nothing/here HTTP/1.0\r\n\r\n", "HTTP/1.0 404 OK", "could not handle request.\n"},
        {"GET / HTTP/1.0\r\n\r\n", "HTTP/1.0 301 OK", ""},
        {"GET //x HTTP/1.0\r\n\r\n", "HTTP/1.0 301 OK", ""},
        {"GET nothing HTTP/1.0\r\n\r\n", "HTTP/1.0 301 OK", ""},
        {"\r\n", "", ""},
        {"GET /commands/ping HTTP/1.0\r\n", "", ""},  // the head never ends: closed without a reply
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const std::string reply = RawRequest(port, c.bytes);
        EXPECT_EQ(FirstLine(reply), c.firstLine) << c.bytes.substr(0, 80);
        if (!c.firstLine.empty() && c.body != "*") {
            EXPECT_EQ(Body(reply), c.body) << c.bytes.substr(0, 80);
        }
    }
    EXPECT_EQ(GetPresetQueueCount(), 1);  // "=5%00" is preset 5; the cut-short escape queued nothing
    EXPECT_NE(RawRequest(port, "GET / HTTP/1.0\r\n\r\n").find("Location: /orvws/control.html\n"), std::string::npos);
    EXPECT_EQ(FirstLine(Curl(port, "/commands/ping")), "HTTP/1.0 200 OK");
}

TEST_F(HttpServerPeer, TheWebServerLogShowsTheLatestConnectionLineByLine) {
    RawRequest(port, "GET /commands/ping HTTP/1.0\r\n\r\n");  // an earlier connection: cleared by the next
    ASSERT_EQ(FirstLine(RawRequest(port, "GET /commands/ping HTTP/1.0\r\nHost: x\r\n\r\n")), "HTTP/1.0 200 OK");
    // The server writes its last line once the client has its reply.
    auto finished = [](const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("out of dispatch") != std::string::npos; });
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 400 && !finished(lines = CopyLogLines(findLog(kLogOrvws))); ++i) usleep(5000);
    std::reverse(lines.begin(), lines.end());  // the log lists the newest first
    const std::regex stamps(R"(^ \d{8} \d{1,2}h\d{2}:\d{2}  \d{8} )");
    for (std::string& line : lines) line = std::regex_replace(line, stamps, "", std::regex_constants::format_first_only);
    // The request line's last word keeps its line end, so the lines that quote it break in two.
    const std::vector<std::string> expected = {
        "into dispatch", "reading input", "got input 0", "HTTP:: GET /commands/ping HTTP/1.0", "reading input", "got input 1",
        "HTTP:: Host: x", "reading input", "got input 2", "Get -0 { GET }", "Get -1 { /commands/ping }", "Get -2 { HTTP/1.0", " }",
        "Get:: 127.0.0.1 { GET } { /commands/ping } { HTTP/1.0", " }", "out of dispatch",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
}

// The web server's log is cleared at every connection, and so is its file: after a run of
// requests the file holds the latest connection, not every line of every connection.
TEST_F(HttpServerPeer, TheWebServerLogFileHoldsTheLatestConnectionOnly) {
    orvtest::TempDir dir;
    const auto folder = dir.path() / "Logs";
    ASSERT_TRUE(StartLogFiles(folder.string()));
    for (int i = 0; i < 200; ++i) RawRequest(port, "GET /getparam/?Layer/Int/" + std::to_string(i % 8 + 1) + " HTTP/1.0\r\n\r\n");
    ASSERT_EQ(FirstLine(RawRequest(port, "GET /commands/ping HTTP/1.0\r\n\r\n")), "HTTP/1.0 200 OK");
    std::string file;
    // The server writes its last line once the client has its reply.
    for (int i = 0; i < 400; ++i) {
        FlushLogFiles();
        file = orvtest::ReadFile(folder / "orvws.log");
        if (file.find("out of dispatch") != std::string::npos) break;
        usleep(5000);
    }
    StopLogFiles();
    size_t dispatches = 0;
    for (size_t at = file.find("into dispatch"); at != std::string::npos; at = file.find("into dispatch", at + 1)) ++dispatches;
    EXPECT_EQ(dispatches, 1u) << file.substr(0, 2000);
    EXPECT_NE(file.find("/commands/ping"), std::string::npos) << file.substr(0, 2000);
    EXPECT_EQ(file.find("getparam"), std::string::npos) << file.substr(0, 2000);
}

// The system profile runs its tools (lscpu, uname, free, top) on a task of its own and is
// answered when they are done; a request sent meanwhile is served at once. Before, the tools ran
// on the server's task and every other request waited for them.
TEST_F(HttpServerPeer, SystemToolsRunOffTheServersTaskAndAnswerWhenDone) {
    if (!HaveProgram("top") || !HaveProgram("lscpu")) GTEST_SKIP() << "top or lscpu is not installed";
    // The tools may be quick on an idle machine: a few tries, one of which must see the other
    // request served while the profile is still being made (never possible on one task).
    bool servedMeanwhile = false;
    for (int attempt = 0; attempt < 5 && !servedMeanwhile; ++attempt) {
        const auto before = CopyLogLines(findLog(kLogOrvws));
        std::atomic<bool> profileAnswered{false};
        std::string profile;
        std::thread client([&] {
            profile = RawRequest(port, "GET /commands/?CreateSystemProfile=1 HTTP/1.0\r\n\r\n");
            profileAnswered.store(true);
        });
        // Once the server has taken the profile request, ask for a parameter.
        const auto dispatched = [&] {
            const std::set<std::string> old(before.begin(), before.end());
            for (const std::string& line : CopyLogLines(findLog(kLogOrvws)))
                if (!old.count(line) && line.find("CreateSystemProfile") != std::string::npos) return true;
            return false;
        };
        for (int i = 0; i < 4000 && !dispatched() && !profileAnswered.load(); ++i) usleep(1000);
        const std::string value = Body(RawRequest(port, "GET /getparam/?Layer/Int/1 HTTP/1.0\r\n\r\n"));
        servedMeanwhile = !profileAnswered.load();
        client.join();
        EXPECT_EQ(value, "1.000000\n");
        EXPECT_EQ(FirstLine(profile), "HTTP/1.0 204 blah") << profile;
    }
    EXPECT_TRUE(servedMeanwhile);
}

TEST_F(HttpServerPeer, SilentAndVanishingClientsDoNotHoldTheServer) {
    // A client that connects and says nothing is dropped, so the next one is served.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    int rc = -1;
    const std::string reply = Curl(port, "/commands/ping", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 200 OK");
    ::close(silent);

    // A thousand connections opened and dropped at once, some with half a request.
    for (int i = 0; i < 1000; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && i % 3 == 0)
            ::send(fd, "GET /comm", 9, MSG_NOSIGNAL);
        ::close(fd);
    }
    EXPECT_EQ(FirstLine(Curl(port, "/commands/ping", &rc)), "HTTP/1.0 200 OK");
    EXPECT_EQ(rc, 0);
}

// The commands that answer with a page fragment or a document: their status line, content type
// and a part of the body that only the real content has.
TEST_F(HttpServerPeer, StatusAndDocumentCommandsAnswerWithTheirContent) {
    orvtest::TempDir dir;
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    InitDeviceList();
    MakeOrvaneControlWindow();
    LoadControlPanelEnablePrefs();
    InitOrvaneOIBDevice();
    SetOrvaneName("Stage <Left>");
    const std::filesystem::path library = dir.path() / "Media Library";
    for (const char* file : {"001 Clips/000 say \"hi\".mov", "001 Clips/005 c.mov", "003 More/002 d.mov"}) {
        std::filesystem::create_directories((library / file).parent_path());
        orvtest::WriteFile(library / file, "x");
    }
    LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = library.string();
    SetLibraryScanSources(&sources);
    OrvaneIIIFindLibraryFiles(0, 0);
    struct Case {
        const char* path;
        const char* head;        // status line and content type
        std::vector<const char*> body;  // texts the body holds
    };
    const Case cases[] = {
        {"/commands/?GetUptime", "HTTP/1.0 200 OK\nContent-Type: text/html\n\n",
         {"<div id=\"uptime\">", "Stage &lt;Left&gt;</span>", ">uptime</span>", " days 00:", "</div>"}},
        {"/commands/?GetPerformance", "HTTP/1.0 200 OK\nContent-Type: text/html\n\n",
         {"<table border=1", "Graphics 0%", "Draw MP - 0ms", "mov 1 play - 0ms", "mov 2 play - 0ms", "class=\"indicatorbg\""}},
        {"/commands/?SimpleStats", "HTTP/1.0 200 OK\nContent-Type: text/html\n\n",
         {"graphics=0%\nmovies=0%\ntiming=0%\nuptime=0 days"}},
        {"/commands/?GetCurrentLayer=2", "HTTP/1.0 200 OK\n\n",
         {"<p class=\"layernumber\">Layer 2 </p>", "<p>Playback Speed</p>", "</table>\n\n\n"}},
        {"/commands/filelist.xml", "HTTP/1.0 200 OK\nContent-Type: text/xml\n\n",
         {"<filelist>\n<MovieInfo index=\"1\" folder=\"001\" file=\"000\" name=\"000 say &quot;hi&quot;.mov\" frames=\"0\" />\n\n"
          "<MovieInfo index=\"2\" folder=\"001\" file=\"005\" name=\"005 c.mov\" frames=\"0\" />\n\n"
          "<MovieInfo index=\"3\" folder=\"003\" file=\"002\" name=\"002 d.mov\" frames=\"0\" />\n\n</filelist>\n"}},
        {"/commands/config.xml", "HTTP/1.0 200 OK\nContent-Type: text/xml\n\n",
         {"<prefs version=\"0.1A\" savedate=", "<remote name=\"Stage &lt;Left&gt;\"", "</prefs>"}},
        {"/commands/visfxprefs.xml", "HTTP/1.0 200 OK\nContent-Type: text/xml\n\n",
         {"<prefs>\n<visfxarray version=\"0.44\" savedate=", "\t<visfx index=\"50\" name=\"\" editdate=\"00\">",
          "</visfxarray>\n<colfxprefs", "</prefs>"}},
        {"/commands/?doconfigscript=3&debug=true", "HTTP/1.0 200 OK\nContent-Type: text/html\n\n",
         {"<pre>backup script 3\n</pre>"}},
        {"/commands/?snapshotpreset=1", "HTTP/1.0 200 OK\nContent-Type: text/html\n\n", {"snap shot preset"}},
        {"/commands/?updateDiv=panel_61_0", "HTTP/1.0 200 OK\nContent-Type: text/html\n\n",
         {"Stage &lt;Left&gt;</span>", ">Remote Preview</span>", "'61,0,71,0,0', '', 'panel_61_0'", "<option value=\"0,0\" "}},
    };
    for (const Case& c : cases) {
        const std::string reply = Curl(port, c.path);
        EXPECT_EQ(reply.substr(0, std::strlen(c.head)), c.head) << c.path;
        for (const char* text : c.body) EXPECT_NE(reply.find(text), std::string::npos) << c.path << " lacks " << text << "\n" << reply;
    }
    // A panel of a device with no instance, or a text that is not a panel: the head alone.
    for (const char* path : {"/commands/?updateDiv=panel_93_0", "/commands/?updateDiv=panel_61", "/commands/?updateDiv=other"})
        EXPECT_EQ(Curl(port, path), "HTTP/1.0 200 OK\nContent-Type: text/html\n\n") << path;
    SetOrvaneName("");
    ResetMediaLibrary();
    ShutDownDevices();
    ResetPreferencesStore();
}

// One layer's table marks a value that changed since the table was last built, once; with the
// layer display switched to its short form only the first group of rows is shown.
TEST_F(HttpServerPeer, LayerTableMarksChangedValuesOnceAndFollowsTheLayerDisplay) {
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    };
    if (GetWebLayerDisplayMode() == 0) Curl(port, "/commands/?LayerDisplay=1");
    Curl(port, "/commands/?GetCurrentLayer=3");  // whatever an earlier build left
    std::string table = Curl(port, "/commands/?GetCurrentLayer=3");
    EXPECT_EQ(count(table, "layervalsel"), 0u) << table;
    EXPECT_EQ(count(table, "<table width=670"), 6u);
    EXPECT_NE(table.find("<p>Intensity</p>"), std::string::npos) << table;
    Curl(port, "/setparam/?Layer/Int/3=0.4");
    RenderOneFrame();
    table = Curl(port, "/commands/?GetCurrentLayer=3");
    EXPECT_EQ(count(table, "layervalsel"), 1u) << table;
    EXPECT_NE(table.find("<td class=\"layervalsel\">\t\t\t<p>0.400000</p></td>"), std::string::npos) << table;
    EXPECT_EQ(count(Curl(port, "/commands/?GetCurrentLayer=3"), "layervalsel"), 0u);

    Curl(port, "/commands/?LayerDisplay=1");
    ASSERT_EQ(GetWebLayerDisplayMode(), 0);
    table = Curl(port, "/commands/?GetCurrentLayer=3");
    EXPECT_EQ(count(table, "<table width=670"), 1u);
    EXPECT_EQ(table.find("<p>Intensity</p>"), std::string::npos) << table;
    Curl(port, "/commands/?LayerDisplay=1");
}

// A snapshot stores a mix's current values into a preset when preset, mix and parameter group
// are all valid, and says whether it did.
TEST_F(HttpServerPeer, SnapshotPresetStoresAMixOnlyWithValidParameters) {
    struct Case {
        const char* path;
        const char* said;
        int preset;  // from 1; 0: nothing stored anywhere
    };
    const Case cases[] = {
        {"/commands/?snapshotpreset=3&mix=2&param=all", "preset 3 - mix 2 - all YES", 3},
        {"/commands/?snapshotpreset=5&MIX=1&param=KeystoneRect", "preset 5 - mix 1 - keystonerect YES", 5},
        {"/commands/?snapshotpreset=4&mix=33&param=all", "preset 4 - mix 33 - all NO", 0},
        {"/commands/?snapshotpreset=801&mix=1&param=all", "preset 801 - mix 1 - all NO", 0},
        {"/commands/?snapshotpreset=0&mix=1&param=all", "preset 0 - mix 1 - all NO", 0},
        {"/commands/?snapshotpreset=4&mix=1&param=bogus", "preset 4 - mix 1 - N/A NO", 0},
        {"/commands/?snapshotpreset=4&mix=1", "preset 4 - mix 1 - N/A NO", 0},
    };
    for (const Case& c : cases) {
        ResetPresetStore();
        const std::string reply = Curl(port, c.path);
        // The server task writes the preset as a plain record: stopping it (and starting it
        // again for the next request) orders its writes before the reads below.
        StopWebServer();
        port = orvtest::StartLoopbackServer();
        ASSERT_GT(port, 0);
        EXPECT_EQ(FirstLine(reply), "HTTP/1.0 200 OK") << c.path;
        EXPECT_NE(reply.find("<p>Web snap shot preset got command " + std::string(c.said) + " \n</p>"), std::string::npos)
            << c.path << "\n" << reply;
        for (int p = 1; p <= 6; ++p)
            EXPECT_EQ(hasThisPresetGotAnyData(static_cast<int16_t>(p - 1)), p == c.preset) << c.path << " preset " << p;
    }
}

// Request heads as clients other than browsers send them: a request line without a version, and
// lines that end in a line feed alone. Each must run its command at once.
TEST_F(HttpServerPeer, ShortRequestLinesAndBareLineFeedsRunTheirCommand) {
    struct Case {
        std::string bytes;
        std::string firstLine;
    };
    const Case cases[] = {
        {"GET /commands/?RunPreset=5\r\n\r\n", "HTTP/1.0 204 blah"},
        {"GET /commands/?RunPreset=5\n\n", "HTTP/1.0 204 blah"},
        {"GET /commands/?RunPreset=5 HTTP/1.0\n\n", "HTTP/1.0 204 blah"},
        {"GET /commands/?RunPreset=5 HTTP/1.0\nHost: x\n\n", "HTTP/1.0 204 blah"},
        {"GET /runPreset/5\r\n\r\n", "HTTP/1.0 204 blah"},
    };
    for (const Case& c : cases) {
        ResetPresetStore();
        const auto start = std::chrono::steady_clock::now();
        // The client keeps its side open, as a browser does: the head's end must be enough.
        const std::string reply = RawRequest(port, c.bytes, false);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(FirstLine(reply), c.firstLine) << c.bytes;
        EXPECT_LT(ms, 500.0) << c.bytes;
        EXPECT_EQ(GetPresetQueueCount(), 1) << c.bytes;
    }
}

// A connection that closes without sending a byte costs the one-connection server no more than
// a request does: a thousand of them, one after the other, leave it free at once.
TEST_F(HttpServerPeer, EmptyConnectionsCostNoMoreThanARequest) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const uint64_t before = GetWebServerConnectionCount();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        ::close(fd);
    }
    const std::string reply = RawRequest(port, "GET /commands/ping HTTP/1.0\r\n\r\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 200 OK");
    EXPECT_EQ(GetWebServerConnectionCount() - before, 1001u);
    EXPECT_LT(seconds, 3.0);
}

// The server with the program's own time limits (a silent client is dropped after 3 s, a head
// must be complete within 5 s), against clients that hold connections open as browsers do.
class HttpServerIdlePeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StopWebServer();
        RegisterLibrary();
        RegisterRemote();
        WEB_SERVER_SETTINGS s;  // the defaults, on loopback
        s.bindAddress = 0x7F000001u;
        s.firstPort = static_cast<uint16_t>(orvtest::FreeLoopbackPort(SOCK_STREAM));
        SetWebServerSettings(s);
        SetupWebServer2(0);
        for (int i = 0; i < 400 && GetWebServerPort() == 0; ++i) usleep(5000);
        port = GetWebServerPort();
    }
    static void TearDownTestSuite() { StopWebServer(); }
    void SetUp() override {
        ASSERT_GT(port, 0);
        orvtest::ResetLayers();
    }
    static int Connect() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        return fd;
    }
    static int port;
};
int HttpServerIdlePeer::port = 0;

// Connections that send nothing, and one that sends its request a byte a second, cost a normal
// request nothing: it is answered at once (one silent connection used to hold it 3 s, twenty a
// minute). Each of them is still dropped after its own time-out, without a reply.
TEST_F(HttpServerIdlePeer, IdleAndSlowConnectionsDoNotDelayARequest) {
    using Clock = std::chrono::steady_clock;
    const auto opened = Clock::now();
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(Connect());
    const int slow = Connect();
    std::atomic<bool> stopSlow{false};
    std::thread slowClient([&] {
        const std::string request = "GET /commands/ping HTTP/1.0\r\n\r\n";
        for (char c : request) {
            if (::send(slow, &c, 1, MSG_NOSIGNAL) != 1) return;  // dropped by the server
            for (int i = 0; i < 10 && !stopSlow.load(); ++i) usleep(100000);
            if (stopSlow.load()) return;
        }
    });

    // Well before any time-out: the same bound fails at once when a silent connection holds the
    // server for its idle time.
    auto start = Clock::now();
    const std::string raw = RawRequest(port, "GET /getparam/?Layer/Int/1 HTTP/1.0\r\n\r\n");
    const double rawSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(Body(raw), "1.000000\n") << raw;
    EXPECT_LT(rawSeconds, 1.0);
    start = Clock::now();
    int rc = -1;
    const std::string reply = Curl(port, "/setparam/?Layer/Int/2=0.25", &rc);
    const double curlSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 204 blah");
    EXPECT_LT(curlSeconds, 1.0);

    // The silent ones are closed after their idle time, the slow one at the end of its head time;
    // none of them gets a reply.
    auto closedAfter = [&](int fd) {
        timeval tv{12, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char b[64];
        const ssize_t n = ::recv(fd, b, sizeof b, 0);
        EXPECT_EQ(n, 0) << "a reply or no close";
        return std::chrono::duration<double>(Clock::now() - opened).count();
    };
    for (int fd : idle) {
        const double s = closedAfter(fd);
        EXPECT_GT(s, 2.5);
        EXPECT_LT(s, 10.0);
        ::close(fd);
    }
    const double slowSeconds = closedAfter(slow);
    EXPECT_GT(slowSeconds, 4.5);
    EXPECT_LT(slowSeconds, 12.0);
    stopSlow.store(true);
    slowClient.join();
    ::close(slow);
}

// What a client receives on a connection until the server closes it (waits up to 15 s).
std::string ReadUntilClosed(int fd) {
    timeval tv{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char b[4096];
    for (ssize_t n; (n = ::recv(fd, b, sizeof b, 0)) > 0;) out.append(b, static_cast<size_t>(n));
    return out;
}

// A post whose body stops half way is read by the server's loop like a head: other requests are
// served meanwhile, and when its idle time is up it is answered 400 and not run (it went to the
// handler, which then waited on the client on the server's only task, holding everyone).
TEST_F(HttpServerIdlePeer, APostWhoseBodyStopsHalfWayIsRefusedAndHoldsNobody) {
    const int stalled = Connect();
    const std::string half = "POST /forms/visfxtext/1 HTTP/1.0\r\nContent-Length: 100\r\n\r\n0123456789";
    ASSERT_EQ(::send(stalled, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
    EXPECT_EQ(Body(RawRequest(port, "GET /getparam/?Layer/Int/1 HTTP/1.0\r\n\r\n")), "1.000000\n");
    const std::string reply = ReadUntilClosed(stalled);
    ::close(stalled);
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 400 Bad Request") << reply;
    EXPECT_EQ(Body(RawRequest(port, "GET /getparam/?Layer/Int/1 HTTP/1.0\r\n\r\n")), "1.000000\n");
}

// One client that holds more half-sent heads than the server keeps connections: the longest
// waiting one makes room for each newcomer, so another client is still served.
TEST_F(HttpServerIdlePeer, AFullTableOfHalfSentHeadsStillTakesANewRequest) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2048) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2048);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 2048) GTEST_SKIP() << "too few file descriptors for 600 connections";
    std::vector<int> halfSent;
    for (int i = 0; i < 600; ++i) {
        const int fd = Connect();
        ::send(fd, "GET /commands/pi", 16, MSG_NOSIGNAL);
        halfSent.push_back(fd);
    }
    int rc = -1;
    const std::string reply = Curl(port, "/commands/ping", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(FirstLine(reply), "HTTP/1.0 200 OK") << reply;
    for (int fd : halfSent) ::close(fd);
}

TEST(WebRemoteDevicePeer, EnabledPanelStartsTheServerAndATakenPortMovesItOn) {
    StopWebServer();
    // Hold the first port with a plain listener.
    uint16_t taken = 0;
    const int holder = orvtest::ListenOnLoopback(4, &taken);
    ASSERT_GE(holder, 0);
    ASSERT_LT(taken, 65000);

    WEB_SERVER_SETTINGS s;
    s.bindAddress = 0x7F000001u;
    s.firstPort = static_cast<uint16_t>(taken);
    SetWebServerSettings(s);
    ResetWebRemoteForTests();
    MakeWebRemote2ControlWindow();
    SetNumberControlPanelDevices(kWebRemotePanel, 0);
    InitWebRemote2Device();
    EXPECT_EQ(GetWebServerPort(), 0);  // disabled panel: no server
    EXPECT_EQ(GetNumWebRemotes(), 0);

    SetNumberControlPanelDevices(kWebRemotePanel, 1);
    InitWebRemote2Device();
    for (int i = 0; i < 400 && GetWebServerPort() == 0; ++i) usleep(5000);
    const int port = GetWebServerPort();
    EXPECT_GT(port, taken);
    EXPECT_LE(port, taken + 9);
    EXPECT_EQ(GetWebRemoteRecord(0).port, port);
    if (HaveProgram("curl")) {
        const int before = GetWebRemoteRecord(0).connectionCount;
        EXPECT_EQ(FirstLine(Curl(port, "/commands/ping")), "HTTP/1.0 204 blah");
        const ONE_WEB_REMOTE r = GetWebRemoteRecord(0);
        EXPECT_EQ(r.connectionCount, before + 1);
        EXPECT_STREQ(r.request, "GET");
        EXPECT_EQ(r.peer, 0x7F000001u);
    }
    StopWebServer();
    ::close(holder);
    ResetWebRemoteForTests();
}

}  // namespace
