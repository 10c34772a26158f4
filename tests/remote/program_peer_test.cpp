// The program on the demo application folder serves the web remote on 127.0.0.1, and a preset
// stored in its preset file is still there after the run.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "remote_fixture.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramWebRemotePeer, DemoFolderServesOnLoopbackAndKeepsItsPresets) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "demo";
    fs::create_directories(app);
    fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
    orvtest::WriteFile(app / "OrvanePresets.txt",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                       "<key>004N</key><string>Kept</string>\n<key>004AHf</key><integer>1</integer>\n"
                       "<key>004AHi</key><real>0.5</real>\n</dict>\n</plist>\n");

    // A name of its own, which the machine info reply carries.
    const std::string name = "probe-" + std::to_string(::getpid());
    std::string settings = orvtest::ReadFile(app / "RerIzizi__Settings.xml");
    const size_t dict = settings.find("<dict>");
    ASSERT_NE(dict, std::string::npos);
    settings.insert(dict + 6, "\n\t<key>OIB/orvaneName/0</key>\n\t<string>" + name + "</string>");
    orvtest::WriteFile(app / "RerIzizi__Settings.xml", settings);

    // The port is read from the run's own start-up lines and the run is ended by the normal
    // shut-down once the request is answered, however long a loaded machine takes to start it.
    orvtest::ProgramRun run(app, {});
    const int port = run.WebPort();
    ASSERT_NE(port, 0) << run.Log();
    // The server opens before the machine settings are read; the name follows.
    EXPECT_TRUE(orvtest::Eventually(30, [&] {
        return orvtest::HttpGet(port, "/commands/?GetUptime").find(name) != std::string::npos;
    }));
    const std::string reply = orvtest::HttpGet(port, "/commands/?RunPreset=5");
    EXPECT_EQ(reply.rfind("HTTP/1.0 204 blah", 0), 0u) << reply;
    run.Stop();
    // Saved at quit with the machine settings: the stored preset is still there, unnamed ones
    // are written as "no name".
    const std::string presets = orvtest::ReadFile(app / "OrvanePresets.txt");
    EXPECT_NE(presets.find("<string>Kept</string>"), std::string::npos);
    EXPECT_NE(presets.find("<key>004AHf</key>"), std::string::npos);
    EXPECT_NE(presets.find("<string>no name</string>"), std::string::npos);
}

}  // namespace
