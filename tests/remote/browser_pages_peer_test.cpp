// The shipped pages in a real browser: headless chromium and the program on the demo folder,
// both inside a network namespace that holds only the loopback interface (the browser calls
// outside services on its own otherwise). The page scripts run: the layers page polls its
// tables, a preset's GO moves layer 1, and names with markup in them stay text.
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

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class BrowserPagesPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
        program = orvtest::BinaryDir() / "src" / "orvanetz";
        if (!fs::exists(program)) GTEST_SKIP() << "orvanetz is not built";
        for (const char* p : {"chromium", "curl", "ip"})
            if (!orvtest::HaveProgram(p)) GTEST_SKIP() << p << " is not installed";
        ns = "orvweb" + std::to_string(getpid());
        if (Run({"ip", "netns", "add", ns}) != 0) GTEST_SKIP() << "cannot make a network namespace here";
        haveNs = true;
        ASSERT_EQ(Run({"ip", "netns", "exec", ns, "ip", "link", "set", "lo", "up"}), 0);

        app = dir.path() / "demo";
        fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
        // Preset 5 gets a name that would run script if it were written as markup.
        std::string presets = orvtest::ReadFile(app / "OrvanePresets.txt");
        const size_t dict = presets.find("<dict>");
        ASSERT_NE(dict, std::string::npos);
        presets.insert(dict + 6, "\n<key>005N</key><string>&lt;img src=x onerror=\"document.title='pwned'\"&gt;</string>");
        orvtest::WriteFile(app / "OrvanePresets.txt", presets);
        // A test page beside the application: it opens the presets page and presses GO of preset 2.
        fs::create_directories(app / "orvws");
        orvtest::WriteFile(app / "orvws" / "go_test.html",
                           "<html><body><iframe id=\"f\" src=\"presets.html\"></iframe><script>\n"
                           "document.getElementById('f').onload = function () {\n"
                           "  var d = this.contentDocument; if (window.pressed) return; window.pressed = 1;\n"
                           "  var go = d.querySelectorAll('a.presetGO')[1]; document.title = go.getAttribute('href');\n"
                           "  go.click();\n"
                           "};\n</script></body></html>\n");

        // A test page that types texts into the configuration scripts' and the keyframe texts'
        // editors and saves them, as a user would.
        orvtest::WriteFile(app / "orvws" / "save_test.html",
                           "<html><body><iframe id=\"s\" src=\"config_scripts.html\"></iframe>"
                           "<iframe id=\"k\" src=\"keys_animate.html&page=3\"></iframe><script>\n"
                           "function save(id, area, text) {\n"
                           "  var f = document.getElementById(id);\n"
                           "  f.onload = function () {\n"
                           "    if (f.saved) return; f.saved = 1;\n"
                           "    var t = f.contentDocument.getElementById(area);\n"
                           "    var editor = t.nextSibling && t.nextSibling.CodeMirror;\n"  // typed into the code editor
                           "    if (editor) editor.setValue(text); else t.value = text;\n"
                           "    t.form.submit();\n"
                           "  };\n"
                           "}\n"
                           "save('s', 'mainscript_1', '<prefs>\\n<b>x</b> & 50% + a=b\\n</prefs>');\n"
                           "save('k', 'aekeystext', 'Adobe After Effects\\nunits\\nPosition\\n"
                           "\\tFrame\\tX pixels\\tY pixels\\tZ pixels\\t\\n\\t0\\t1\\t2\\t0\\n\\t4\\t5\\t6\\t0\\n');\n"
                           "</script></body></html>\n");

        // Script 2 exists before the start; a page saves its editor unchanged.
        orvtest::WriteFile(app / "configscript_2.xml", "<prefs>\n  <copy/>\n</prefs>\n");
        orvtest::WriteFile(app / "orvws" / "resave_test.html",
                           "<html><body><iframe id=\"s\" src=\"config_scripts.html\"></iframe><script>\n"
                           "var f = document.getElementById('s');\n"
                           "f.onload = function () { if (f.saved) return; f.saved = 1;\n"
                           "  f.contentDocument.getElementById('mainscript_2').form.submit(); };\n"
                           "</script></body></html>\n");

        PrepareApp();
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
        // The program is asked to quit rather than left to the end of its run.
        if (haveNs) Get("/commands/?quitapp=1");
        if (runner.joinable()) runner.join();
        if (haveNs) Run({"ip", "netns", "del", ns});
    }

    // What a test adds to its demo copy before the program starts.
    virtual void PrepareApp() {}
    static int Run(const std::vector<std::string>& argv, std::string* out = nullptr, double seconds = 30.0) {
        return orvtest::RunProgram(argv, seconds, out);
    }
    std::string Get(const std::string& path) {
        std::string out;
        Run({"ip", "netns", "exec", ns, "curl", "-s", "--max-time", "5", "http://127.0.0.1:8080" + path}, &out);
        return out;
    }
    // The page's document after its scripts have run.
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

TEST_F(BrowserPagesPeer, PagesRunTheirScriptsAndGoMovesLayerOne) {
    ASSERT_NE(Get("/commands/?GetUptime").find("uptime"), std::string::npos) << output;

    // The root leads to the control page, which shows the machine.
    const std::string control = Browse("/");
    EXPECT_NE(control.find("<div id=\"uptime\">"), std::string::npos) << control.substr(0, 2000);
    EXPECT_NE(control.find("Remote Preview"), std::string::npos);

    // The layers page: a division per layer, each refreshed by the page's polling with its six tables.
    const std::string layers = Browse("/orvws/layers.html");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(layers, m, std::regex("G_orvaneMaxLayers = ([0-9]+);"))) << layers.substr(0, 2000);
    const int count = std::stoi(m[1]);
    EXPECT_EQ(Count(layers, "<div id=\"Layer"), static_cast<size_t>(count));
    EXPECT_EQ(Count(layers, "<table width=\"670\""), static_cast<size_t>(6 * count)) << layers.substr(0, 3000);

    // A name with markup stays text and runs nothing.
    const std::string presets = Browse("/orvws/presets.html");
    EXPECT_EQ(Count(presets, "class=\"presetGO\""), 800u);
    EXPECT_NE(presets.find("&lt;img src=x onerror=\"document.title='pwned'\"&gt;"), std::string::npos);
    EXPECT_EQ(presets.find("pwned</title>"), std::string::npos);

    // GO of preset 2 in the browser: layer 1 (the start-up preset's counting movie) fades out
    // and the rings fade in on layer 2.
    EXPECT_EQ(Get("/getparam/?Layer/Int/1"), "1.000000\n");
    const std::string go = Browse("/orvws/go_test.html");
    EXPECT_NE(go.find("<title>/commands/?RunPreset=2</title>"), std::string::npos) << go.substr(0, 1000);
    std::string intensity;
    for (int i = 0; i < 80; ++i) {
        intensity = Get("/getparam/?Layer/Int/1&Layer/Int/2");
        if (intensity == "0.000000\n1.000000\n") break;
        usleep(100000);
    }
    EXPECT_EQ(intensity, "0.000000\n1.000000\n");
}

// Texts typed into the editors and saved by the browser (text/plain form posts) are stored as
// typed, line breaks as LF and without the separator the browser adds; the pages show them back.
TEST_F(BrowserPagesPeer, EditorsStoreWhatTheBrowserSaves) {
    ASSERT_NE(Get("/commands/?GetUptime").find("uptime"), std::string::npos) << output;
    Browse("/orvws/save_test.html");
    const std::string script = "<prefs>\n<b>x</b> & 50% + a=b\n</prefs>";
    std::string stored;
    for (int i = 0; i < 50 && stored != script; ++i) {
        stored = orvtest::ReadFile(app / "configscript_1.xml");
        usleep(100000);
    }
    EXPECT_EQ(stored, script);
    EXPECT_EQ(orvtest::ReadFile(app / "003aekeystext.txt"),
              "Adobe After Effects\nunits\nPosition\n\tFrame\tX pixels\tY pixels\tZ pixels\t\n\t0\t1\t2\t0\n\t4\t5\t6\t0\n");
    const std::string keys = Browse("/orvws/keys_animate.html&page=3");
    EXPECT_NE(keys.find("class=\"libSelectGreen\">3</a>"), std::string::npos) << keys.substr(0, 2000);
    const std::string page = Browse("/orvws/config_scripts.html");
    EXPECT_NE(page.find("&lt;prefs&gt;\n&lt;b&gt;x&lt;/b&gt; &amp; 50% + a=b\n&lt;/prefs&gt;"), std::string::npos)
        << page.substr(0, 3000);
    EXPECT_EQ(page.find("<b>x</b>"), std::string::npos);
    // The scripts are edited in the code editor where the system's CodeMirror is installed.
    if (fs::exists(orvtest::BinaryDir() / "web-scripts" / "codemirror-4_4-small" / "codemirror-compressed.js")) {
        EXPECT_NE(page.find("CodeMirror-code"), std::string::npos) << page.substr(0, 3000);
    }
    // Saved back unchanged, twice: the stored script stays as it was.
    Browse("/orvws/resave_test.html");
    Browse("/orvws/resave_test.html");
    EXPECT_EQ(orvtest::ReadFile(app / "configscript_2.xml"), "<prefs>\n  <copy/>\n</prefs>\n");
}

// The donor text page with the donor device enabled: its menus and sliders are built by the
// page's slider and menu script, and a choice from a menu or a moved slider reaches the device.
class DonorPagePeer : public BrowserPagesPeer {
protected:
    void PrepareApp() override {
        std::string settings = orvtest::ReadFile(app / "RerIzizi__Settings.xml");
        const size_t dict = settings.find("<dict>");
        ASSERT_NE(dict, std::string::npos);
        settings.insert(dict + 6, "\n\t<key>wid/enable/donorText</key>\n\t<integer>1</integer>");
        orvtest::WriteFile(app / "RerIzizi__Settings.xml", settings);
        // The text's orientation menu: its third item ("left right"); the text scale slider: 200.
        orvtest::WriteFile(app / "orvws" / "donor_test.html",
                           "<html><body><iframe id=\"f\" src=\"donor_text.html\"></iframe><script>\n"
                           "var f = document.getElementById('f');\n"
                           "f.onload = function () { setTimeout(function () {\n"
                           "  var d = f.contentDocument;\n"
                           "  var menus = d.querySelectorAll('.yui-lite-menu');\n"
                           "  var sliders = d.querySelectorAll('input.yui-lite-slider');\n"
                           "  d.querySelectorAll('button[id^=menutoggle_]')[0].click();\n"
                           "  var items = menus[0].querySelectorAll('button');\n"
                           "  document.title = 'menus ' + menus.length + ' sliders ' + sliders.length + ' items ' + items.length"
                           " + ' shown ' + menus[0].style.display;\n"
                           "  items[2].click();\n"
                           "  sliders[3].value = 200; sliders[3].dispatchEvent(new Event('change'));\n"
                           "}, 300); };\n"
                           "</script></body></html>\n");
    }
};

TEST_F(DonorPagePeer, MenusAndSlidersReachTheDevice) {
    ASSERT_NE(Get("/commands/?GetUptime").find("uptime"), std::string::npos) << output;
    const std::string page = Browse("/orvws/donor_text.html");
    EXPECT_EQ(Count(page, "class=\"yui-lite-slider\""), 5u) << page.substr(0, 3000);
    EXPECT_EQ(Count(page, "class=\"yui-lite-menu\""), 3u);
    EXPECT_EQ(page.find("<select"), std::string::npos);
    const std::string test = Browse("/orvws/donor_test.html");
    EXPECT_NE(test.find("<title>menus 3 sliders 5 items 4 shown block</title>"), std::string::npos) << test.substr(0, 1000);
    // Text orientation 2 turns layer 2 by 90 degrees; text scale 200 makes it twice its size.
    std::string got;
    for (int i = 0; i < 80; ++i) {
        got = Get("/getparam/?Layer/ZRotate/2&Layer/Size/2");
        if (got == "90.000000\n2.000000\n") break;
        usleep(100000);
    }
    EXPECT_EQ(got, "90.000000\n2.000000\n");
}

}  // namespace
