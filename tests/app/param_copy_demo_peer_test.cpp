// Two shipped programs on copies of the demo folder: the first names the second as its network
// server, a configuration script with a "copy" element, stored and run on the first, copies the
// first machine's layer value to the second, and the script's reply carries the copy's report.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/prefs.h"
#include "support/demo_program.h"
#include "support/test_support.h"

namespace {

std::string Body(const std::string& reply) {
    const size_t at = reply.find("\r\n\r\n");
    if (at != std::string::npos) return reply.substr(at + 4);
    const size_t lf = reply.find("\n\n");
    return lf == std::string::npos ? std::string() : reply.substr(lf + 2);
}

std::string Key(const char* key, int32_t index) {
    std::string out;
    orv::FormatPrefsKey(out, key, 1, index);
    return out;
}

TEST(ParamCopyDemoPeer, AConfigurationScriptCopiesAValueToTheOtherMachine) {
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "needs curl";
    orvtest::DemoProgram other;
    ASSERT_TRUE(other.Start());
    const int otherPort = other.WaitForWebServer();
    ASSERT_NE(otherPort, 0) << other.Output();
    const std::string otherAddress = "127.0.0.1:" + std::to_string(otherPort);

    // The first machine lists the second as its one network server.
    orvtest::DemoProgram main;
    const std::filesystem::path settings = main.app() / "RerIzizi__Settings.xml";
    std::string text = orvtest::ReadFile(settings);
    const size_t end = text.rfind("</dict>");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "\t<key>" + Key("netserver/servercount", 0) + "</key>\n\t<integer>1</integer>\n\t<key>" +
                         Key("netserver/ipaddress", 0) + "</key>\n\t<string>" + otherAddress + "</string>\n");
    orvtest::WriteFile(settings, text);
    ASSERT_TRUE(main.Start());
    const int port = main.WaitForWebServer();
    ASSERT_NE(port, 0) << main.Output();

    // The value set from the web takes effect with one of the next frames: the copy reads it then.
    orvtest::HttpGet(port, "/setparam/?Layer/Int/20=0.375");
    std::string here;
    const auto set = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < set) {
        here = Body(orvtest::HttpGet(port, "/getparam/?Layer/Int/20"));
        if (here == "0.375000\n") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(here, "0.375000\n");
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.path() / "body.txt", "updateconfigscript_4=<prefs><copy><param from=\"local\" to=\"" +
                                                    otherAddress + "\" id=\"Layer/Int/20\" /></copy></prefs>\r\n");
    std::string posted;
    orvtest::RunProgram({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "10", "-H",
                         "Content-Type: text/plain", "--data-binary", "@" + (dir.path() / "body.txt").string(),
                         "http://127.0.0.1:" + std::to_string(port) + "/forms/configscript"},
                        20.0, &posted);
    ASSERT_EQ(posted, "200");
    const std::string reply = Body(orvtest::HttpGet(port, "/commands/?doconfigscript=4"));
    EXPECT_NE(reply.find("backup script 4"), std::string::npos) << reply;
    EXPECT_NE(reply.find("copy Layer/Int/20 from local to " + otherAddress + " =0.375000 -- YES"), std::string::npos)
        << reply;
    EXPECT_NE(reply.find("*** no errors"), std::string::npos) << reply;

    // The second machine applies the value with its next frames.
    std::string value;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        value = Body(orvtest::HttpGet(otherPort, "/getparam/?Layer/Int/20"));
        if (value == "0.375000\n") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(value, "0.375000\n");
    EXPECT_EQ(main.Stop(), 0) << main.Output();
    EXPECT_EQ(other.Stop(), 0) << other.Output();
}

}  // namespace
