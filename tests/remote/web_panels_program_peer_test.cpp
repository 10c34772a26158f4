// The control page of the shipped program on a copy of the demo folder: each device kind's
// panels under its title, the custom serial unit's stored preset name written as text, and a
// panel press that only acts when it comes from the machine's own pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/demo_program.h"
#include "support/socat_pair.h"
#include "support/test_support.h"

namespace {

std::string CurlWith(int port, const std::string& path, const std::string& header) {
    std::string out;
    orvtest::RunProgram({"curl", "-s", "-i", "--max-time", "10", "-H", header, "http://127.0.0.1:" + std::to_string(port) + path},
                        20, &out);
    return out;
}

TEST(WebPanelsProgramPeer, ControlPageShowsThePanelsAndRefusesPressesFromOtherSites) {
    if (!orvtest::HaveProgram("socat") || !orvtest::HaveProgram("curl")) GTEST_SKIP() << "socat or curl is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::TempDir dir;
    orvtest::SocatPair pair(dir.path(), "orv-serial", "peer");
    ASSERT_TRUE(pair.ok());
    const int far = orvtest::SocatPair::OpenFarEnd(pair.b());
    ASSERT_GE(far, 0);

    orvtest::DemoProgram demo;
    // The demo unit's first preset gets a name full of markup.
    const auto settingsPath = demo.app() / "RerIzizi__Settings.xml";
    std::string settings = orvtest::ReadFile(settingsPath);
    const std::string name = "<string>Extron 1 to 1</string>";
    const size_t at = settings.find(name);
    ASSERT_NE(at, std::string::npos);
    settings.replace(at, name.size(), "<string>X&lt;img src=y onerror=&quot;z&quot;&gt;</string>");
    orvtest::WriteFile(settingsPath, settings);
    ASSERT_TRUE(demo.Start({"ORVANETZ_SERIAL_PORTS=" + pair.a()}, 120));
    const int web = demo.WaitForWebServer();
    ASSERT_GT(web, 0) << demo.Output();

    const std::string page = orvtest::HttpGet(web, "/orvws/control.html");
    for (const char* part : {"<p class=\"layernumber\">Custom Serial</p> <table border=1 cellspacing=0 cellpadding=0 "
                             "class=\"controlPanels\">\n<tr class=\"oneControlPanelTR\" >\n<td width=600 "
                             "class=\"oneControlPanel\">\n<div id=\"panel_44_0\">\n",
                             "<p class=\"layernumber\">DMX <i>Inputs</i></p> ", "<p class=\"layernumber\"><b>OrvaneTZ</b> ",
                             "<div id=\"panel_61_0\">", "X&lt;img src=y onerror=&quot;z&quot;&gt;"})
        EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page.substr(0, 4000);
    EXPECT_EQ(page.find("<img src=y"), std::string::npos);

    // A press named by a page of another site does nothing.
    const std::string refused = CurlWith(web, "/commands/?ControlPanel=44,0,2,0,0", "Origin: http://elsewhere.example");
    EXPECT_EQ(refused.rfind("HTTP/1.0 403", 0), 0u) << refused;
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 1, 1500), "");
    const std::string referred = CurlWith(web, "/commands/?ControlPanel=44,0,2,0,0", "Referer: http://elsewhere.example/x.html");
    EXPECT_EQ(referred.rfind("HTTP/1.0 403", 0), 0u) << referred;
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 1, 1500), "");
    // The same press from the machine's own control page sends the preset.
    const std::string own = CurlWith(web, "/commands/?ControlPanel=44,0,2,0,0",
                                     "Referer: http://127.0.0.1:" + std::to_string(web) + "/orvws/control.html");
    EXPECT_EQ(own.rfind("HTTP/1.0 204", 0), 0u) << own;
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 7, 5000).size(), 7u) << demo.Output();
    ::close(far);
    EXPECT_EQ(demo.Stop(), 0);
}

}  // namespace
