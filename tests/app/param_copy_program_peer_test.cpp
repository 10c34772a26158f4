// A parameter copy from this machine to another instance of the program: the copy reads the value
// here ("local") and writes it with the other instance's parameter command, where it then reads
// back. The other instance is the shipped program on a copy of the demo folder, named as one of
// this machine's network servers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "core/prefs.h"
#include "devices/framework/net/libcurl_queue.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "platform/plist/xmltree.h"
#include "remote/network_servers.h"
#include "remote/param_copy.h"
#include "support/demo_program.h"
#include "support/settings_folder.h"

namespace {

using namespace orv;

TEST(ParamCopyProgramPeer, ALocalValueLandsOnTheOtherInstance) {
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram other;
    ASSERT_TRUE(other.Start());
    const int port = other.WaitForWebServer();
    ASSERT_NE(port, 0) << other.Output();

    orvtest::TempDir dir;
    WireProgram(WiringOptions{.startWindowToolkit = false});
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    SetMaxOrvLayers(2, 32);
    for (int layer = 0; layer < 32; ++layer) ResetLayerParameters(0, layer);
    SetOrvIIIParamFromControllerFloat(2, 7, 0.375f);  // this machine's layer 3 at 37.5%
    DrainParameterSetups();
    ResetNetworkServersForTests();
    SetNetworkServerCount(1);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(SetNetworkServerAddress(0, address.c_str()));
    SetupLibCURLServer();

    const std::string xml = "<prefs><copy><param from=\"local\" to=\"" + address +
                            "\" id=\"Layer/Int/3\" /></copy></prefs>";
    APP_PREFS_FILES document(0, kPrefsSettings, nullptr, nullptr, nullptr);
    document.xmlTree = std::make_unique<platform::plist::XmlDocument>();
    std::string error;
    ASSERT_TRUE(platform::plist::ParseXmlDocument(xml, *document.xmlTree, error)) << error;
    document.writeStream = std::fopen((dir.path() / "report.txt").c_str(), "w");
    std::atomic<bool> done{false};
    std::thread copy([&] {
        CopyBackupParamters(&document);
        done.store(true);
    });
    while (!done.load()) {
        LibCURLProcessCompletions();  // what the main thread's idle pass does
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    copy.join();
    std::fclose(document.writeStream);
    ShutdownLibCURLServer();
    const std::string report = orvtest::ReadFile(dir.path() / "report.txt");
    EXPECT_NE(report.find("  1 copy Layer/Int/3 from local to " + address + " =0.375000 -- YES\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("*** no errors\n"), std::string::npos) << report;

    // The other instance applies it with its next frame.
    std::string value;
    for (int i = 0; i < 200; ++i) {
        const std::string reply = orvtest::HttpGet(port, "/getparam/?Layer/Int/3");
        value = reply.substr(reply.find("\n\n") == std::string::npos ? reply.size() : reply.find("\n\n") + 2);
        if (value == "0.375000\n") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(value, "0.375000\n");
    ResetNetworkServersForTests();
    EXPECT_EQ(other.Stop(), 0) << other.Output();
}

}  // namespace
