// The shipped program with a stored colour FX design: the web server serves it as the design
// document, and a settings save writes it to the export file and back to the designs' file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(ColourFXDesignsProgramPeer, ServesAndSavesAStoredDesign) {
    const fs::path program = orvtest::BinaryDir() / "src" / "orvanetz";
    if (!fs::exists(program)) GTEST_SKIP() << "orvanetz is not built";
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "demo";
    fs::create_directories(app);
    fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
    // A name of its own, so that the probe finds this run's server and not another program's.
    const std::string name = "designs-" + std::to_string(::getpid());
    std::string settings = orvtest::ReadFile(app / "RerIzizi__Settings.xml");
    const size_t dict = settings.find("<dict>");
    ASSERT_NE(dict, std::string::npos);
    settings.insert(dict + 6, "\n\t<key>OIB/orvaneName/0</key>\n\t<string>" + name + "</string>");
    orvtest::WriteFile(app / "RerIzizi__Settings.xml", settings);
    orvtest::WriteFile(app / "FxDesigner.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>programShader/shaderName/2</key><string>Night &amp; Day</string>
	<key>programshader/subshader/id/2/0</key><integer>1683113794</integer>
	<key>programShader/isubParam/2/0/0</key><integer>50</integer>
	<key>programShader/fsubParam/2/0/0</key><real>0.5</real>
	<key>programShader/globaliParam/2/0</key><integer>250</integer>
	<key>programShader/globalEnableFlags/2/0</key><integer>1</integer>
	<key>programShader/globalparamMapID_ToOrvane/2/0</key><integer>10</integer>
</dict>
</plist>
)");
    std::string output;
    std::atomic<bool> finished{false};
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    std::thread run([&] {
        orvtest::RunProgram({program.string(), "--app-dir", app.string(), "--run-for", "8"}, 60.0, &output);
        finished.store(true);
    });
    auto curl = [](int port, const std::string& path, std::string* out) {
        return orvtest::RunProgram({"curl", "-s", "-m", "5", "-i", "http://127.0.0.1:" + std::to_string(port) + path},
                                   10.0, out);
    };
    int port = 0;
    for (int attempt = 0; attempt < 60 && port == 0 && !finished.load(); ++attempt) {
        usleep(100000);
        for (int p = 8080; p <= 8089 && port == 0; ++p) {
            std::string reply;
            if (curl(p, "/commands/?GetUptime", &reply) == 0 && reply.find(name) != std::string::npos) port = p;
        }
    }
    std::string served, saved;
    if (port != 0) {
        curl(port, "/commands/visfxprefs.xml", &served);
        curl(port, "/commands/?saveallprefs=1", &saved);
    }
    // Written by the save asked for, before the run ends.
    std::string exported;
    for (int attempt = 0; attempt < 50 && exported.find("Night") == std::string::npos && !finished.load(); ++attempt) {
        usleep(100000);
        if (fs::exists(app / "testXML.xml")) exported = orvtest::ReadFile(app / "testXML.xml");
    }
    run.join();
    ASSERT_NE(port, 0) << output;
    EXPECT_EQ(served.rfind("HTTP/1.0 200 OK\r\nContent-Type: text/xml", 0) == 0 ||
                  served.rfind("HTTP/1.0 200 OK\nContent-Type: text/xml", 0) == 0,
              true)
        << served.substr(0, 200);
    const std::string design =
        "\t<visfx index=\"3\" name=\"Night &amp; Day\" editdate=\"00\">\n\t\t<sourceparamsA>\n"
        "\t\t\t<param id=\"xzoom\" value=\"250\" flags=\"0\" enable=\"1\"><map param=\"int\"/></param>\n"
        "\t\t</sourceparamsA>\n\t\t<fxstack index=\"1\" fx=\"rgbamix\">\n"
        "\t\t\t<param id=\"red\" value=\"50\" flags=\"0\" enable=\"0\"/>\n";
    EXPECT_NE(served.find(design), std::string::npos) << served.substr(0, 1200);
    // The served body is a well-formed document.
    const size_t body = served.find("<prefs>");
    ASSERT_NE(body, std::string::npos);
    orvtest::WriteFile(dir.path() / "served.xml", served.substr(body));
    std::string lint;
    EXPECT_EQ(orvtest::RunProgram({"xmllint", "--noout", (dir.path() / "served.xml").string()}, 20, &lint), 0) << lint;
    EXPECT_NE(exported.find(design), std::string::npos) << exported.substr(0, 600);
    EXPECT_EQ(exported.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n", 0), 0u);
    // The designs' file keeps the same keys.
    const std::string stored = orvtest::ReadFile(app / "FxDesigner.xml");
    for (const char* key : {"<key>programShader/shaderName/2</key>\n\t<string>Night &amp; Day</string>",
                            "<key>programshader/subshader/id/2/0</key>\n\t<integer>1683113794</integer>",
                            "<key>programShader/isubParam/2/0/0</key>\n\t<integer>50</integer>",
                            "<key>programShader/globalparamMapID_ToOrvane/2/0</key>\n\t<integer>10</integer>"})
        EXPECT_NE(stored.find(key), std::string::npos) << key;
}

}  // namespace
