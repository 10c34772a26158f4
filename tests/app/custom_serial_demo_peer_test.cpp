// The custom serial device in the shipped program, as README.md runs it by hand: a socat pair
// whose one end the demo's custom serial unit 1 is bound to ("orv-serial", through
// ORVANETZ_SERIAL_PORTS), the web server's control-panel command fires preset 1 ("Extron 1 to 1")
// and the far end reads 1B 51 31 2A 31 21 0D; "/commands/config.xml" describes the unit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/demo_program.h"
#include "support/socat_pair.h"
#include "support/test_support.h"

namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
        out += b;
    }
    return out;
}

TEST(CustomSerialDemoPeer, AControlPanelCommandSendsTheDemoPresetToThePort) {
    if (!orvtest::HaveProgram("socat")) GTEST_SKIP() << "socat is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::TempDir dir;
    orvtest::SocatPair pair(dir.path(), "orv-serial", "peer");
    ASSERT_TRUE(pair.ok());
    const int far = orvtest::SocatPair::OpenFarEnd(pair.b());
    ASSERT_GE(far, 0);

    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.Start({"ORVANETZ_SERIAL_PORTS=" + pair.a()}, 120));
    const int web = demo.WaitForWebServer();
    ASSERT_GT(web, 0) << demo.Output();

    const std::string reply = orvtest::HttpGet(web, "/commands/?ControlPanel=44,0,2,0,0");
    EXPECT_NE(reply.find("HTTP/1.0 204"), std::string::npos) << reply;
    EXPECT_EQ(Hex(orvtest::SocatPair::ReadFor(far, 7, 5000)), "1b 51 31 2a 31 21 0d") << demo.Output();

    // Presets 2 to 10 of the demo unit are empty: nothing goes out for them.
    orvtest::HttpGet(web, "/commands/?ControlPanel=44,0,3,0,0");
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 1, 500), "");

    const std::string config = orvtest::HttpGet(web, "/commands/config.xml");
    EXPECT_NE(config.find("<customserial version=\"0.1\">"), std::string::npos) << config;
    EXPECT_NE(config.find("port=\"serial/orv-serial\""), std::string::npos) << config;
    EXPECT_NE(config.find("<preset index=\"1\" name=\"Extron 1 to 1\"><string>[1b]&quot;Q1*1!&quot;[0d]</string>"),
              std::string::npos)
        << config;
    ::close(far);
    EXPECT_EQ(demo.Stop(), 0);
}

}  // namespace
