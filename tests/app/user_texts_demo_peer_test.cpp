// The user texts in the shipped program on a copy of the demo folder: curl posts text 1 through
// the editor's form as a browser does (text/plain), preset 1 puts a movie on layer 1 and the web
// server gives the layer geometry FX 97; output 1's picture is read from the capture file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/demo_program.h"
#include "support/test_support.h"

namespace {

// Pixels of the picture that are nearly white (the text is drawn in the layer's white).
int WhitePixels(const orvtest::CapturedPicture& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            n += c[0] > 200 && c[1] > 200 && c[2] > 200;
        }
    return n;
}

// Waits until `wanted` holds for a picture drawn after the last change; the last count seen.
template <typename F>
int WaitForPicture(const orvtest::DemoProgram& demo, F wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int last = -1;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const orvtest::CapturedPicture p = orvtest::ReadCapturedPicture(demo.capture());
        if (!p.valid()) continue;
        last = WhitePixels(p);
        if (wanted(last)) break;
    }
    return last;
}

TEST(UserTextsDemoPeer, APostedTextIsDrawnByTheUserTextFX) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.StartCapturing({demo.WithoutHudArtwork()}));
    ASSERT_TRUE(demo.WaitForOutput("Start-up finished in", 120)) << demo.Output();
    const int port = demo.WaitForWebServer();
    ASSERT_GT(port, 0);
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.path() / "body.txt", "textMU001=HELLO WORLD\r\nHELLO WORLD\r\n");
    std::string out;
    orvtest::RunProgram({"curl", "-s", "-i", "--max-time", "10", "-H", "Content-Type: text/plain", "--data-binary",
                         "@" + (dir.path() / "body.txt").string(),
                         "http://127.0.0.1:" + std::to_string(port) + "/forms/visfxCreditsTextInputMulti"},
                        20.0, &out);
    ASSERT_EQ(out.substr(0, out.find('\n')), "HTTP/1.0 200 blah")
        << "port " << port << "\n" << demo.Output().substr(demo.Output().size() > 3000 ? demo.Output().size() - 3000 : 0);
    const std::string page = orvtest::HttpGet(port, "/orvws/visfx_text.html");
    EXPECT_NE(page.find("name=\"textMU001\">HELLO WORLD\nHELLO WORLD</textarea>"), std::string::npos)
        << page.substr(0, 2000);

    // The visual FX page lists the FX with its help, which leads to the editor.
    const std::string fx = orvtest::HttpGet(port, "/orvws/visual_fx_2.html");
    const size_t row = fx.find("id=\"visFXLink97\" >97 - User Text </p>");
    ASSERT_NE(row, std::string::npos);
    EXPECT_LT(fx.find("<a href=\"visfx_text.html\">TEXT EDITOR </a>", row), fx.find("visFXLink", row + 20));

    orvtest::HttpGet(port, "/commands/?RunPreset=1");
    orvtest::HttpGet(port, "/setparam/?Layer/VisualFXparam/1/1=0");
    orvtest::HttpGet(port, "/setparam/?Layer/VisualFXparam/2/1=0");
    orvtest::HttpGet(port, "/setparam/?Layer/VisualFX/1=97");
    const int text = WaitForPicture(demo, [](int n) { return n > 100; });
    EXPECT_GT(text, 100) << "no text on output 1";
    // FX 2 = 7 is no font: the layer shows nothing at all.
    orvtest::HttpGet(port, "/setparam/?Layer/VisualFXparam/2/1=7");
    EXPECT_LT(WaitForPicture(demo, [](int n) { return n < 20; }), 20);
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

}  // namespace
