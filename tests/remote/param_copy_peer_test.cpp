// Parameter copy between machines, against a stand-in for the other machine: a small python3 HTTP
// server that answers "/getparam/" from a table (numbers, a text, 16 MB, a slow reply) and writes
// every "/setparam/" it receives to a file. The copy runs on a thread of its own, as on the web
// server's task; this thread runs the queued HTTP client's completions, as the main thread does.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "core/prefs.h"
#include "devices/framework/net/libcurl_queue.h"
#include "engine/parameters.h"
#include "platform/plist/xmltree.h"
#include "remote/network_servers.h"
#include "remote/param_copy.h"
#include "support/demo_program.h"
#include "support/free_port.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include "remote_fixture.h"

namespace {

using namespace orv;

// Paths are compared exactly and with case, so a request must arrive in the spelling "Layer/Int/1"
// to get its own value; any other "/getparam/" is answered with 0.000000. The set file is opened
// for appending at the first "/setparam/", so as long as nothing is set the file does not exist.
// Each request has a thread of its own, so the 1.5 s reply does not hold up the others.
constexpr const char* kStandIn = R"PY(
import http.server, sys, time, urllib.parse
port, log = int(sys.argv[1]), sys.argv[2]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        path = self.path
        if path.startswith("/setparam/"):
            open(log, "a").write(path + "\n")
            body = b""
        elif path == "/getparam/?Layer/Int/1": body = b"0.750000\n"
        elif path == "/getparam/?Layer/Size/2": body = b"1.5\n"
        elif path == "/getparam/?Layer/Int/2": body = b"abc\n"
        elif path == "/getparam/?Layer/Int/3": body = b"7" * (16 * 1024 * 1024)
        elif path == "/getparam/?Layer/Int/4":
            time.sleep(1.5); body = b"0.5\n"
        else:
            body = b"0.000000\n"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
http.server.ThreadingHTTPServer(("127.0.0.1", port), H).serve_forever()
)PY";

class ParamCopyPeer : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, but googletest still
    // calls TearDown, which may then meet a null server.
    void SetUp() override {
        if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
        WireProgram(WiringOptions{.startWindowToolkit = false});
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        orvtest::ResetLayers();
        ResetNetworkServersForTests();
        port = orvtest::FreeLoopbackPort(SOCK_STREAM);
        orvtest::WriteFile(dir.path() / "standin.py", kStandIn);
        // The arguments after the script arrive in it as sys.argv[1], the port, and sys.argv[2],
        // the file that collects the sets.
        server = std::make_unique<orvtest::ChildProgram>(
            std::vector<std::string>{"python3", (dir.path() / "standin.py").string(), std::to_string(port), log().string()},
            (dir.path() / "standin.txt").string());
        // The stand-in answers once it listens.
        for (int i = 0; i < 200 && orvtest::HttpGet(port, "/getparam/?x").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // The loop sleeps at most 200 times 25 ms, 5 s in all, and ends silently when that runs
        // out, so the question is put once more here. Its path matches no row of the table: it
        // gets the 0.000000 reply and leaves nothing in the set file.
        ASSERT_FALSE(orvtest::HttpGet(port, "/getparam/?x").empty()) << "the stand-in did not start";
        SetNetworkServerCount(1);
        ASSERT_TRUE(SetNetworkServerAddress(0, ("127.0.0.1:" + std::to_string(port)).c_str()));
        SetupLibCURLServer();
    }
    void TearDown() override {
        // The wait step outlives the fixture, so the 20 set by the second test must not carry over
        // into a later one.
        SetCopyWaitStepForTests(200);
        ShutdownLibCURLServer();
        server.reset();
        ResetNetworkServersForTests();
    }
    std::filesystem::path log() const { return dir.path() / "set.log"; }
    std::string other() const { return "127.0.0.1:" + std::to_string(port); }

    // Applies a configuration document on a thread of its own and answers its report.
    std::string Copy(const std::string& params) {
        // The elements are pasted in as they are, without escaping.
        const std::string xml = "<?xml version=\"1.0\"?><prefs><copy>" + params + "</copy></prefs>";
        APP_PREFS_FILES document(0, kPrefsSettings, nullptr, nullptr, nullptr);
        document.xmlTree = std::make_unique<platform::plist::XmlDocument>();
        std::string error;
        EXPECT_TRUE(platform::plist::ParseXmlDocument(xml, *document.xmlTree, error)) << error;
        const std::filesystem::path report = dir.path() / "report.txt";
        document.writeStream = std::fopen(report.c_str(), "w");
        std::atomic<bool> done{false};
        // The copy waits for replies whose completions run on the calling thread. Called directly,
        // it would wait for work that only this thread can do, and every remote read would run out
        // of time.
        std::thread copy([&] {
            CopyBackupParamters(&document);
            done.store(true);
        });
        // Runs completions about every 5 ms until the copy has returned; joining at once would
        // leave them all undone.
        while (!done.load()) {
            LibCURLProcessCompletions();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        copy.join();
        // Closed only after the join, as the copy writes to this stream until it returns, and
        // before the read, as fclose is what brings the buffered text into the file.
        std::fclose(document.writeStream);
        return orvtest::ReadFile(report);
    }

    // Declared before the server, so it is destroyed after it and the folder outlasts the process
    // that writes there.
    orvtest::TempDir dir;
    uint16_t port = 0;
    std::unique_ptr<orvtest::ChildProgram> server;
};

// The id is not escaped: the "&" in one id of the first test reaches the XML parser raw, and that
// test expects it to be accepted and kept.
std::string Param(const std::string& from, const std::string& to, const std::string& id) {
    return "<param from=\"" + from + "\" to=\"" + to + "\" id=\"" + id + "\" />";
}

TEST_F(ParamCopyPeer, ValuesReadHereOrThereLandOnTheOtherMachine) {
    SetOrvIIIParamFromControllerFloat(0, 7, 0.25f);  // this machine's layer 1 at 25%
    // The copy reads this value from another thread and reports 0.250000, so the set has to be
    // carried out before the copy starts.
    DrainParameterSetups();
    const std::string report =
        Copy(Param("local", other(), "LAYER/int/0") +                 // read here; "/0" is layer 1 too
             Param(other(), other(), "Layer/Int/1") +                  // read there, written there
             Param(other(), other(), "layer/size/2") +                 // a value re-printed
             Param("Local", "192.0.2.7", "Layer/Int/1") +              // not a network server: not written
             Param(other(), other(), "Layer/Int/1&Layer/Int/2=1") +    // no such parameter
             Param(other(), other(), "Layer/Nothing/1"));
    EXPECT_NE(report.find("<pre>Start Get\n"), std::string::npos) << report;
    // A known id is reported in its table spelling with a one-based index: "LAYER/int/0" becomes
    // "Layer/Int/1". Unknown ids stay in lower case, as the "not found" lines show.
    EXPECT_NE(report.find("local Get 1 local Layer/Int/1 \n"), std::string::npos) << report;
    EXPECT_NE(report.find("Send CURL Get 2 " + other() + " Layer/Int/1 \n"), std::string::npos) << report;
    EXPECT_NE(report.find("not found param layer/int/1&layer/int/2=1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("not found param layer/nothing/1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("End Get\nWait  Get replies\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Start SET\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  1 copy Layer/Int/1 from local to " + other() + " =0.250000 -- YES\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  2 copy Layer/Int/1 from " + other() + " to " + other() + " =0.750000 -- YES\n"), std::string::npos)
        << report;
    // The reply was "1.5"; the value is parsed and printed again with six decimals, not passed on
    // as text.
    EXPECT_NE(report.find("  3 copy Layer/Size/2 from " + other() + " to " + other() + " =1.500000 -- YES\n"), std::string::npos)
        << report;
    // The read worked, so the value is shown, but the write was refused.
    EXPECT_NE(report.find("  4 copy Layer/Int/1 from Local to 192.0.2.7 =0.250000 -- NO\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  5 copy layer/int/1&layer/int/2=1 from " + other() + " to " + other() + " = -- NO\n"),
              std::string::npos) << report;
    EXPECT_NE(report.find("  6 copy layer/nothing/1 from " + other() + " to " + other() + " = -- NO\n"), std::string::npos)
        << report;
    // Only item 4 counts, as a set error. Items 5 and 6 name no parameter, were never asked for
    // and appear in neither number.
    EXPECT_NE(report.find("\n*** Errors get 0 set 1\n"), std::string::npos) << report;
    EXPECT_TRUE(std::regex_search(report, std::regex(R"(\n\*\*\*BACKUP copy total time [0-9]+\.[0-9]{2}secs\n</pre>$)"))) << report;

    // What the other machine was sent, and nothing else.
    std::string sets = orvtest::ReadFile(log());
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = sets.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(sets.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    // The whole list is compared, so a set sent for items 4 to 6, or one sent twice, would fail
    // here.
    EXPECT_EQ(lines, (std::vector<std::string>{"/setparam/?Layer/Int/1=0.250000", "/setparam/?Layer/Int/1=0.750000",
                                               "/setparam/?Layer/Size/2=1.500000"}));
}

TEST_F(ParamCopyPeer, RepliesThatAreNotNumbersOrComeTooLateAreErrors) {
    // Short looks, so that the slow replies (1.5 s) come after the copy stopped waiting.
    SetCopyWaitStepForTests(20);
    // One reply is text, the other 16 MB of the digit 7: the second consists of digits alone and
    // must still be refused.
    std::string report = Copy(Param(other(), other(), "Layer/Int/2") + Param(other(), other(), "Layer/Int/3"));
    EXPECT_NE(report.find("  1 copy Layer/Int/2 from " + other() + " to " + other() + " = -- NO\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  2 copy Layer/Int/3 from " + other() + " to " + other() + " = -- NO\n"), std::string::npos) << report;
    EXPECT_NE(report.find("*** Errors get 2 set 0\n"), std::string::npos) << report;
    // With no value read there is nothing to write, so the set part closes at once.
    EXPECT_NE(report.find("Start SET\nNo  Sets sent\n"), std::string::npos) << report;

    // Three reads that do not come in time: at most 18 looks, then errors; nothing written.
    report = Copy(Param(other(), other(), "Layer/Int/4") + Param(other(), other(), "Layer/Int/4") +
                  Param(other(), other(), "Layer/Int/4"));
    // Each look leaves one "waiting" line in the report. With a step of 20 ms, 18 looks take about
    // 0.36 s, well short of the 1.5 s reply; a step of 200 would give 3.6 s and let the replies
    // in.
    int looks = 0;
    for (size_t at = report.find("waiting  "); at != std::string::npos; at = report.find("waiting  ", at + 1)) ++looks;
    EXPECT_GE(looks, 1) << report;
    EXPECT_LE(looks, 18) << report;
    EXPECT_NE(report.find("*** Errors get 3 set 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("No  Sets sent\n"), std::string::npos) << report;
    // The late replies arrive while nothing waits for them; they change nothing.
    for (int i = 0; i < 400 && LibCURLPendingCount() > 0; ++i) {
        // Bounded at 400 rounds of 25 ms, about 10 s, so a request that never finishes cannot hang
        // the test.
        LibCURLProcessCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    LibCURLProcessCompletions();
    // The file appears with the first set, so its absence covers both copies above and the late
    // replies.
    EXPECT_FALSE(std::filesystem::exists(log()));

    // No "copy" element: nothing happens, no report.
    APP_PREFS_FILES document(0, kPrefsSettings, nullptr, nullptr, nullptr);
    document.xmlTree = std::make_unique<platform::plist::XmlDocument>();
    std::string error;
    ASSERT_TRUE(platform::plist::ParseXmlDocument("<prefs><remote name=\"x\"/></prefs>", *document.xmlTree, error));
    // Called on this thread with nobody running completions, so it has to return without waiting
    // for a reply.
    EXPECT_EQ(CopyBackupParamters(&document), 0);
}

}  // namespace
