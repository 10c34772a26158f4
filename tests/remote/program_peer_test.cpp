// The program on the demo application folder serves the web remote on 127.0.0.1, and a preset
// stored in its preset file is still there after the run.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "remote_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramWebRemotePeer, DemoFolderServesOnLoopbackAndKeepsItsPresets) {
    const fs::path program = orvtest::BinaryDir() / "src" / "orvanetz";
    if (!fs::exists(program)) GTEST_SKIP() << "orvanetz is not built";
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "demo";
    fs::create_directories(app);
    fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
    orvtest::WriteFile(app / "OrvanePresets.txt",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                       "<key>004N</key><string>Kept</string>\n<key>004AHf</key><integer>1</integer>\n"
                       "<key>004AHi</key><real>0.5</real>\n</dict>\n</plist>\n");

    // A name of its own, so that the probe below finds this run's server and not that of another
    // program on the same machine (the machine info reply carries the name).
    const std::string name = "probe-" + std::to_string(::getpid());
    std::string settings = orvtest::ReadFile(app / "RerIzizi__Settings.xml");
    const size_t dict = settings.find("<dict>");
    ASSERT_NE(dict, std::string::npos);
    settings.insert(dict + 6, "\n\t<key>OIB/orvaneName/0</key>\n\t<string>" + name + "</string>");
    orvtest::WriteFile(app / "RerIzizi__Settings.xml", settings);

    std::string output;
    std::atomic<bool> finished{false};
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    std::thread run([&] {
        orvtest::RunProgram({program.string(), "--app-dir", app.string(), "--run-for", "8"}, 60.0, &output);
        finished.store(true);
    });
    // The server opens 8080 or the next free port up to 8089.
    std::string reply;
    int port = 0;
    for (int attempt = 0; attempt < 60 && port == 0 && !finished.load(); ++attempt) {
        usleep(100000);
        for (int p = 8080; p <= 8089 && port == 0; ++p)
            if (orvtest::RawRequest(p, "GET /commands/?GetUptime HTTP/1.0\r\n\r\n").find(name) != std::string::npos) port = p;
    }
    if (port != 0) reply = orvtest::RawRequest(port, "GET /commands/?RunPreset=5 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.0 204 blah", 0), 0u) << reply;
    run.join();
    ASSERT_NE(port, 0) << output;
    EXPECT_NE(output.find("[ORVWS] open on port: " + std::to_string(port)), std::string::npos) << output;
    // Saved at quit with the machine settings: the stored preset is still there, unnamed ones
    // are written as "no name".
    const std::string presets = orvtest::ReadFile(app / "OrvanePresets.txt");
    EXPECT_NE(presets.find("<string>Kept</string>"), std::string::npos);
    EXPECT_NE(presets.find("<key>004AHf</key>"), std::string::npos);
    EXPECT_NE(presets.find("<string>no name</string>"), std::string::npos);
}

}  // namespace
