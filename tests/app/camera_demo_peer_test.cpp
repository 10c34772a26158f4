// The camera control device in the shipped program, as README.md runs it by hand: the demo's
// camera unit 1 (a BRC-300, VISCA) is bound to one end of a socat pair ("orv-camera", through
// ORVANETZ_SERIAL_PORTS) and the python VISCA camera answers on the other. After start-up the unit
// sends its non-zero defaults, zoom first; the web server's control-panel command then sets the
// zoom to 2000 and the camera receives 81 01 04 47 00 07 0D 00 FF and acknowledges it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/demo_program.h"
#include "support/socat_pair.h"
#include "support/test_support.h"

namespace {

TEST(CameraDemoPeer, AControlPanelCommandMovesTheDemoCameraAfterItsDefaults) {
    if (!orvtest::HaveProgram("socat") || !orvtest::HaveProgram("python3")) GTEST_SKIP() << "socat or python3 missing";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::TempDir dir;
    orvtest::SocatPair pair(dir.path(), "orv-camera", "peer");
    ASSERT_TRUE(pair.ok());
    const std::string log = (dir.path() / "camera.log").string();
    const std::string script = (orvtest::SourceDir() / "tests" / "peers" / "camera_peer.py").string();
    const std::string command = "exec python3 -u '" + script + "' --kind visca --seconds 600 --port '" + pair.b() +
                                "' > '" + log + "' 2>&1";
    const pid_t peer = ::fork();
    if (peer == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto waitFor = [&](const std::string& text, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (orvtest::ReadFile(log).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(waitFor("READY", 20)) << orvtest::ReadFile(log);

    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.Start({"ORVANETZ_SERIAL_PORTS=" + pair.a()}, 300));
    const int web = demo.WaitForWebServer();
    ASSERT_GT(web, 0) << demo.Output();
    // The defaults: zoom 1000 first, exposure compensation 0 dB last.
    ASSERT_TRUE(waitFor("RX 81 01 04 47 00 03 0e 08 ff", 60)) << orvtest::ReadFile(log) << demo.Output();
    ASSERT_TRUE(waitFor("RX 81 01 04 4e 00 00 00 07 ff", 60)) << orvtest::ReadFile(log);

    const std::string reply = orvtest::HttpGet(web, "/commands/?ControlPanel=77,0,1,3,2000");
    EXPECT_NE(reply.find("HTTP/1.0 204"), std::string::npos) << reply;
    EXPECT_TRUE(waitFor("RX 81 01 04 47 00 07 0d 00 ff", 30)) << orvtest::ReadFile(log);
    const std::string received = orvtest::ReadFile(log);
    EXPECT_LT(received.find("RX 81 01 04 4e 00 00 00 07 ff"), received.find("RX 81 01 04 47 00 07 0d 00 ff"));
    // Each default went out once.
    size_t zooms = 0;
    for (size_t at = received.find("RX 81 01 04 47 00 03 0e 08 ff"); at != std::string::npos;
         at = received.find("RX 81 01 04 47 00 03 0e 08 ff", at + 1))
        ++zooms;
    EXPECT_EQ(zooms, 1u);

    // The control page shows the unit's panel with the values it holds.
    const std::string page = orvtest::HttpGet(web, "/orvws/control.html");
    for (const char* part : {"<p class=\"layernumber\">Camera Controller</p>", "<div id=\"panel_77_0\">", "Zoom 2000",
                             "Iris F1.6", "Address 1", "AE AutoExposure"})
        EXPECT_NE(page.find(part), std::string::npos) << part;

    // The demo also makes the slide projector available: its DMX personality is documented.
    EXPECT_NE(orvtest::HttpGet(web, "/orvws/control_2.html").find("Kodak Ektapro"), std::string::npos);
    EXPECT_EQ(demo.Stop(), 0);
    ::kill(peer, SIGTERM);
    int status = 0;
    ::waitpid(peer, &status, 0);
}

}  // namespace
