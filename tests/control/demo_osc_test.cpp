// The shipped program on a copy of the demo folder takes OSC on 127.0.0.1: a value sent with the
// real `oscsend` is read back through the web server. The copy listens on a port of its own so
// that programs of other tests running at the same time do not share its datagrams.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/demo_program.h"
#include "support/free_port.h"

namespace {

std::string Body(const std::string& reply) {
    const size_t at = reply.find("\n\n");
    return at == std::string::npos ? "" : reply.substr(at + 2);
}

TEST(DemoOSCPeer, OscsendSetsALayerThatTheWebServerReadsBack) {
    if (!orvtest::HaveProgram("oscsend")) GTEST_SKIP() << "oscsend (liblo-tools) is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram program;
    const std::filesystem::path settings = program.app() / "RerIzizi__Settings.xml";
    std::string xml = orvtest::ReadFile(settings);
    ASSERT_NE(xml.find("<key>OSC/bindAddress</key>"), std::string::npos) << "the demo folder binds OSC itself";
    const uint16_t port = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    xml.replace(xml.rfind("</dict>"), 7,
                "\t<key>OSC/port</key>\n\t<integer>" + std::to_string(port) + "</integer>\n</dict>");
    orvtest::WriteFile(settings, xml);

    ASSERT_TRUE(program.Start());
    const int web = program.WaitForWebServer();
    ASSERT_GT(web, 0) << program.Output();
    ASSERT_TRUE(program.WaitForOutput("OSC on UDP port " + std::to_string(port) + " (127.0.0.1)", 5)) << program.Output();

    struct Row {
        const char* send;
        const char* path;
        const char* value;
    };
    const Row rows[] = {
        {"/Layer/Int/1 f 102", "Layer/Int/1", "0.400000"},
        {"/Layer/Int/1 f 255", "Layer/Int/1", "1.000000"},
        {"/layer/int/2 i 51", "Layer/Int/2", "0.200000"},
    };
    for (const Row& r : rows) {
        const std::string cmd = "oscsend 127.0.0.1 " + std::to_string(port) + " " + r.send;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // The render task applies the value with its next frame.
        std::string got;
        for (int i = 0; i < 100; ++i) {
            got = Body(orvtest::HttpGet(web, std::string("/getparam/?") + r.path));
            if (got.find(r.value) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_NE(got.find(r.value), std::string::npos) << r.send << " read back " << got;
    }
    EXPECT_EQ(program.Stop(), 0);
    // The per-datagram trace is off unless "debug_OSC" is set: a show's standard output stays small.
    EXPECT_EQ(program.Output().find("OSC{ len="), std::string::npos);
}

}  // namespace
