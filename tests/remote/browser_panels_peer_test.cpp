// A device panel's button pressed in a real browser: headless chromium and the program on the
// demo folder, both inside a network namespace that holds only the loopback interface. A page of
// the machine's own web folder opens the control page and presses the DMX input's "Off"; the
// panel then shows the input off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

class BrowserPanelsPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
        program = orvtest::BinaryDir() / "src" / "orvanetz";
        if (!fs::exists(program)) GTEST_SKIP() << "orvanetz is not built";
        for (const char* p : {"chromium", "curl", "ip"})
            if (!orvtest::HaveProgram(p)) GTEST_SKIP() << p << " is not installed";
        ns = "orvpanel" + std::to_string(getpid());
        if (Run({"ip", "netns", "add", ns}) != 0) GTEST_SKIP() << "cannot make a network namespace here";
        haveNs = true;
        ASSERT_EQ(Run({"ip", "netns", "exec", ns, "ip", "link", "set", "lo", "up"}), 0);

        app = dir.path() / "demo";
        fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
        // A page beside the application: it opens the control page and presses the DMX input's Off.
        fs::create_directories(app / "orvws");
        orvtest::WriteFile(app / "orvws" / "press_test.html",
                           "<html><body><iframe id=\"f\" src=\"control.html\"></iframe><script>\n"
                           "document.getElementById('f').onload = function () {\n"
                           "  var d = this.contentDocument; if (window.pressed) return; window.pressed = 1;\n"
                           "  var all = d.querySelectorAll('#panel_58_0 button'), off = null;\n"
                           "  for (var i = 0; i < all.length; ++i)\n"
                           "    if (all[i].getAttribute('onClick').indexOf(\"'58,0,2,0,0'\") >= 0) off = all[i];\n"
                           "  document.title = off ? 'pressed ' + off.textContent : 'no button';\n"
                           "  if (off) off.click();\n"
                           "};\n</script></body></html>\n");

        std::thread([this] {
            Run({"ip", "netns", "exec", ns, "env", "ORVANETZ_LOOPBACK_ONLY=1", program.string(), "--app-dir", app.string(),
                 "--run-for", "40"},
                &output, 90.0);
            finished.store(true);
        }).swap(runner);
        // An empty namespace: the server has the first port.
        for (int i = 0; i < 100 && !finished.load(); ++i) {
            if (Get("/commands/?GetUptime").find("uptime") != std::string::npos) break;
            usleep(100000);
        }
    }

    void TearDown() override {
        if (haveNs) Get("/commands/?quitapp=1");
        if (runner.joinable()) runner.join();
        if (haveNs) Run({"ip", "netns", "del", ns});
    }

    static int Run(const std::vector<std::string>& argv, std::string* out = nullptr, double seconds = 30.0) {
        return orvtest::RunProgram(argv, seconds, out);
    }
    std::string Get(const std::string& path) {
        std::string out;
        Run({"ip", "netns", "exec", ns, "curl", "-s", "--max-time", "5", "http://127.0.0.1:8080" + path}, &out);
        return out;
    }
    std::string Browse(const std::string& path) {
        std::string out;
        Run({"ip", "netns", "exec", ns, "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + (dir.path() / "chromium").string(), "--virtual-time-budget=4000", "--dump-dom",
             "http://127.0.0.1:8080" + path},
            &out, 60.0);
        return out;
    }

    orvtest::TempDir dir;
    fs::path program, app;
    std::string ns, output;
    bool haveNs = false;
    std::atomic<bool> finished{false};
    std::thread runner;
};

TEST_F(BrowserPanelsPeer, OffPressedOnTheControlPageSwitchesTheDmxInputOff) {
    ASSERT_NE(Get("/commands/?GetUptime").find("uptime"), std::string::npos) << output;
    // Which of the panel's two buttons is marked (its class ends in ON); the element numbers run on
    // from page to page.
    auto marked = [](const std::string& html, const char* command) {
        return std::regex_search(html, std::regex(std::string("class=\"serialPresetButtonON\" id=\"button_[0-9]+\" "
                                                              "onClick=\"return doCommandButtonAjaxWithUpdateDIV\\( '") +
                                                  command + "'"));
    };
    // Before: the input is on ("On" marked).
    const std::string before = Get("/commands/?updateDiv=panel_58_0");
    EXPECT_TRUE(marked(before, "58,0,2,1,0")) << before;
    EXPECT_FALSE(marked(before, "58,0,2,0,0")) << before;

    const std::string page = Browse("/orvws/press_test.html");
    EXPECT_NE(page.find("<title>pressed Off</title>"), std::string::npos) << page.substr(0, 1000);
    std::string after;
    for (int i = 0; i < 80; ++i) {
        after = Get("/commands/?updateDiv=panel_58_0");
        if (marked(after, "58,0,2,0,0")) break;
        usleep(100000);
    }
    EXPECT_TRUE(marked(after, "58,0,2,0,0")) << after << output;
    EXPECT_FALSE(marked(after, "58,0,2,1,0")) << after;
}

}  // namespace
