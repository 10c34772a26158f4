// Keyframe texts, configuration scripts and the donor text in the shipped program on a copy of the
// demo folder: curl posts the forms as a browser does (text/plain), preset 1 puts the counting
// movie on layer 1 and output 1's picture is read from the capture file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/demo_program.h"
#include "support/test_support.h"

namespace {

struct Lit {
    int count = 0;
    double x = 0, y = 0;  // centre of the lit pixels, as a share of the width and height
};

Lit LitPixels(const orvtest::CapturedPicture& p) {
    Lit l;
    double sx = 0, sy = 0;
    for (int y = 0; y < p.height; y += 2)
        for (int x = 0; x < p.width; x += 2) {
            const uint8_t* c = p.at(x, y);
            if (c[0] + c[1] + c[2] > 60) {
                ++l.count;
                sx += x;
                sy += y;
            }
        }
    if (l.count) {
        l.x = sx / l.count / p.width;
        l.y = sy / l.count / p.height;
    }
    return l;
}

// Retakes the picture until `wanted` holds (60 s at most); the last one seen.
template <typename F>
Lit WaitForPicture(const orvtest::DemoProgram& demo, F wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Lit last;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const orvtest::CapturedPicture p = orvtest::ReadCapturedPicture(demo.capture());
        if (!p.valid()) continue;
        last = LitPixels(p);
        if (wanted(last)) break;
    }
    return last;
}

std::string PostPlain(int port, const std::string& path, const std::string& body, const orvtest::TempDir& dir) {
    orvtest::WriteFile(dir.path() / "body.txt", body);
    std::string out;
    orvtest::RunProgram({"curl", "-s", "-i", "--max-time", "10", "-H", "Content-Type: text/plain", "--data-binary",
                         "@" + (dir.path() / "body.txt").string(), "http://127.0.0.1:" + std::to_string(port) + path},
                        20.0, &out);
    return out.substr(0, out.find('\n'));
}

std::string Tail(const std::string& text) { return text.substr(text.size() > 3000 ? text.size() - 3000 : 0); }

TEST(TextsKeysDemoPeer, AKeySetMovesALayerAndAScriptReconfiguresTheMachine) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.StartCapturing({demo.WithoutHudArtwork()}));
    ASSERT_TRUE(demo.WaitForOutput("Start-up finished in", 120)) << Tail(demo.Output());
    const int port = demo.WaitForWebServer();
    ASSERT_GT(port, 0);
    orvtest::TempDir dir;

    const std::string keys =
        "aekeystext005=Adobe After Effects 8.0 Keyframe Data\r\n\r\n\tUnits Per Second\t25\r\n\r\n"
        "Transform\tPosition\r\n\tFrame\tX pixels\tY pixels\tZ pixels\t\r\n\t0\t0\t0\t0\t\r\n\t1\t0\t0\t0\t\r\n\r\n"
        "End of Keyframe Data\r\n\r\n";
    ASSERT_EQ(PostPlain(port, "/forms/aekeytext2&page=5", keys, dir), "HTTP/1.0 200 blah") << Tail(demo.Output());
    EXPECT_NE(orvtest::HttpGet(port, "/orvws/keys_animate.html&page=5").find("class=\"libSelectGreen\">5</a>"),
              std::string::npos);

    // A file dropped beside the program is read by the next library scan.
    orvtest::WriteFile(demo.app() / "009aekeystext.txt", keys.substr(keys.find('=') + 1));
    EXPECT_NE(orvtest::HttpGet(port, "/orvws/keys_animate.html&page=9").find("class=\"libSelect\">9</a>"), std::string::npos);
    orvtest::HttpGet(port, "/commands/?QuickScanFiles=1");
    std::string scanned;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         scanned.find("class=\"libSelectGreen\">9</a>") == std::string::npos && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        scanned = orvtest::HttpGet(port, "/orvws/keys_animate.html&page=9");
    }
    EXPECT_NE(scanned.find("class=\"libSelectGreen\">9</a>"), std::string::npos) << "the scan did not read set 9";

    orvtest::HttpGet(port, "/commands/?RunPreset=1");
    const Lit plain = WaitForPicture(demo, [](const Lit& l) { return l.count > 1000 && l.x > 0.4 && l.x < 0.6; });
    ASSERT_GT(plain.count, 1000) << "no movie on output 1";
    // Key 0 at pixel (0, 0) of a 1920 by 1080 animation (with a second key: a set whose only key
    // is at frame 0 is not drawn): the layer's centre goes to the top-left corner.
    orvtest::HttpGet(port, "/setparam/?Layer/VisualFXparam/1/1=5");
    orvtest::HttpGet(port, "/setparam/?Layer/VisualFXparam/4/1=23");
    orvtest::HttpGet(port, "/setparam/?Layer/VisualFX/1=75");
    const Lit moved = WaitForPicture(demo, [](const Lit& l) { return l.count > 100 && l.x < 0.3 && l.y < 0.3; });
    ASSERT_GT(moved.count, 100) << "the layer left the output";
    EXPECT_LT(moved.x, 0.3) << "centre " << moved.x << "," << moved.y << " lit " << moved.count;
    EXPECT_LT(moved.y, 0.3);
    EXPECT_LT(moved.count, plain.count / 2) << "a quarter of the layer is on the output";

    // A configuration script, stored and run, reconfigures the machine; the live document shows it.
    ASSERT_EQ(PostPlain(port, "/forms/configscript",
                        "updateconfigscript_2=<prefs><remote broadcastpreview=\"synconly\" acceptpreset=\"ON\"/></prefs>\r\n",
                        dir),
              "HTTP/1.0 200 blah");
    EXPECT_EQ(orvtest::ReadFile(demo.app() / "configscript_2.xml"),
              "<prefs><remote broadcastpreview=\"synconly\" acceptpreset=\"ON\"/></prefs>");
    const std::string before = orvtest::HttpGet(port, "/commands/config.xml");
    EXPECT_EQ(before.find("acceptpreset=\"ON\""), std::string::npos) << before;
    EXPECT_NE(orvtest::HttpGet(port, "/commands/?doconfigscript=2").find("backup script 2"), std::string::npos);
    const std::string after = orvtest::HttpGet(port, "/commands/config.xml");
    EXPECT_NE(after.find("broadcastpreview=\"synconly\" acceptpreset=\"ON\""), std::string::npos) << after;
    EXPECT_EQ(demo.Stop(), 0) << Tail(demo.Output());
}

TEST(TextsKeysDemoPeer, TheDonorTextIsKeptAndCountedAtTheNextStart) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram demo;
    // The donor device is available in the demo folder; this copy enables it.
    const auto settings = demo.app() / "RerIzizi__Settings.xml";
    std::string xml = orvtest::ReadFile(settings);
    const std::string key = "<key>wid/enable/OSC</key>";
    ASSERT_NE(xml.find(key), std::string::npos);
    xml.replace(xml.find(key), 0,
                "<key>wid/available/donorText</key>\n\t<integer>1</integer>\n\t<key>wid/enable/donorText</key>\n\t"
                "<integer>1</integer>\n\t");
    orvtest::WriteFile(settings, xml);
    ASSERT_TRUE(demo.StartCapturing({demo.WithoutHudArtwork()}));
    ASSERT_TRUE(demo.WaitForOutput("Start-up finished in", 120)) << Tail(demo.Output());
    EXPECT_NE(demo.Output().find("DT line count=1"), std::string::npos) << "no file yet: \"No text\"";
    const int port = demo.WaitForWebServer();
    ASSERT_GT(port, 0);
    orvtest::TempDir dir;
    EXPECT_EQ(PostPlain(port, "/forms/donortext3", "donortext=Alice\r\nBob\r\nCarol\r\n\r\n", dir), "HTTP/1.0 301 OK");
    EXPECT_EQ(orvtest::ReadFile(demo.app() / "donortext.txt"), "Alice\nBob\nCarol\n");
    EXPECT_NE(orvtest::HttpGet(port, "/orvws/donor_text.html").find("<p>16 chars 3 lines</p>"), std::string::npos);
    // Play at full speed: layer 2 scrolls the text up over the output (FX 98); the demo has no
    // library-50 movie, so the text is all that is lit.
    orvtest::HttpGet(port, "/commands/?ControlPanel=81,0,1,200,0");
    orvtest::HttpGet(port, "/commands/?ControlPanel=81,0,4,1,0");
    const Lit text = WaitForPicture(demo, [](const Lit& l) { return l.count > 50 && l.y < 0.8; });
    EXPECT_GT(text.count, 50) << "no donor text on output 1";
    EXPECT_LT(text.y, 0.8) << "the text has scrolled up";
    // The cue of the page's movie menu: background movie 2 is file 52 of layer 1.
    orvtest::HttpGet(port, "/commands/?ControlPanel=81,0,5,2,0");
    std::string file;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (file.find("\n52") == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        file = orvtest::HttpGet(port, "/getparam/?Layer/File/1");
    }
    EXPECT_NE(file.find("\n52"), std::string::npos) << file;
    EXPECT_EQ(demo.Stop(), 0) << Tail(demo.Output());
    // The first run's output goes, so that the wait reads the second run's own lines.
    std::filesystem::remove(demo.app().parent_path() / "output.txt");
    ASSERT_TRUE(demo.Start());
    ASSERT_TRUE(demo.WaitForOutput("Start-up finished in", 120)) << Tail(demo.Output());
    EXPECT_NE(demo.Output().find("DT line count=3"), std::string::npos) << Tail(demo.Output());
    EXPECT_EQ(demo.Stop(), 0) << Tail(demo.Output());
}

}  // namespace
