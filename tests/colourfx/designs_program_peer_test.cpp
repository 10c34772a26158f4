// The shipped program with a stored colour FX design: the web server serves it as the design
// document, and a settings save writes it to the export file and back to the designs' file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(ColourFXDesignsProgramPeer, ServesAndSavesAStoredDesign) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    if (!orvtest::HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "demo";
    fs::create_directories(app);
    fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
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
    // The port is read from the run's own start-up lines; the run ends by the normal shut-down.
    orvtest::ProgramRun run(app, {});
    const int port = run.WebPort();
    ASSERT_NE(port, 0) << run.Log();
    // The server may answer before the designs are read; they follow.
    std::string served;
    orvtest::Eventually(30, [&] {
        served = orvtest::HttpGet(port, "/commands/visfxprefs.xml");
        return served.find("Night") != std::string::npos;
    });
    orvtest::HttpGet(port, "/commands/?saveallprefs=1");
    // Written by the save asked for, before the run ends.
    std::string exported;
    orvtest::Eventually(20, [&] {
        if (fs::exists(app / "testXML.xml")) exported = orvtest::ReadFile(app / "testXML.xml");
        return exported.find("Night") != std::string::npos;
    });
    run.Stop();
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
