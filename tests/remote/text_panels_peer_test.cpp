// The panels of the donor-text, backup-script and keyframe-text devices on the offscreen toolbox,
// with the web server on 127.0.0.1: each opens with its picture, state pane and status line; the
// status line names where the server listens and a click opens the device's own page; a posted
// script or key set shows in its panel at the next idle pass.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "layers/aekeys.h"
#include "remote/aekeys_text.h"
#include "remote/config_scripts.h"
#include "remote/donor_text.h"
#include "remote/http_server.h"
#include "remote/server_panel.h"
#include "remote/web_remote.h"
#include "remote_fixture.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"
#include "support/web_page_opener.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// Reads the rectangle row by row with the right and bottom edges excluded, so two results match
// only when the size and each pixel agree. An empty rectangle gives an empty vector, which would
// equal another empty one.
std::vector<uint32_t> Pixels(const platform::Port& port, const Rect& r) {
    std::vector<uint32_t> out;
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h) out.push_back(port.PixelAt(h, v));
    return out;
}

// Each check compares pixels: the Drawn side reads the panel's own port, the Expected side draws
// the wanted text with the same drawing calls into a reference port and reads the same rectangle.
// No stored picture is needed, but the helpers must follow the panels' fonts, offsets and colours.
class TextPanelsPeer : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        WireProgram(WiringOptions{.startWindowToolkit = false});  // the panes, the pages and the forms
        SetApplicationFolders(app.str(), (orvtest::SourceDir() / "resources").string());
        // The server, the web remote and the device list are process-wide, so what an earlier test
        // left is dropped before the list is built again.
        StopWebServer();
        ResetWebRemoteForTests();
        ResetDeviceListForTests();
        InitDeviceList();
        ClearAEKeysSets();
        // The path is kept because Opened() reads the recorded pages back from it after each
        // click.
        recorderOut = orvtest::RecordOpenedPages(app.path());
        port = orvtest::StartWebRemoteServer();
        donor::MakeDonorTextWebRemoteControlWindow();
        MakeWebBackupScriptRemoteControlWindow();
        MakeAEKeysTextWebRemoteControlWindow();
        // The three numbers are the panel ids the test uses. The counts are set after the panels
        // are made and before the devices' Init calls.
        for (short code : {1054, 1055, 1056}) SetNumberControlPanelDevices(code, 1);
        donor::InitDonorTextWebRemoteDevice();
        InitWebBackupScriptRemoteDevice();
        BackupDeviceMessages(kDeviceMsgLoadSettings, nullptr);  // the ten scripts, none stored
        InitAEKeysTextWebRemoteDevice();
        LoadAllAEKeysFiles();
    }
    // The server stops first, so no request is served while the settings, folders and seams under
    // it are being reset; the base class goes last.
    void TearDown() override {
        StopWebServer();
        ResetWebRemoteForTests();
        ResetDeviceListForTests();
        SetWebServerSettings(WEB_SERVER_SETTINGS{});
        SetApplicationFolders("");
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Gives null when no panel has this id. PaneRect and PanelPort use the result unchecked, so a
    // test asserts on Window first.
    static WINDOWDEF* Window(short id) {
        SERVER_PANEL* p = FindServerPanel(id);
        return p ? &p->window : nullptr;
    }
    // Items count from 1 while the panes array counts from 0: item 2 is the state pane, item 3 the
    // status line.
    static Rect PaneRect(short id, short item) {
        WINDOWDEF* wd = Window(id);
        return WDPaneRect(wd->dialog, &wd->panes[item - 1]);
    }
    static const platform::Port& PanelPort(short id) { return Window(id)->dialog->GetPort(); }
    // The state pane as it must look: three lines on a cleared pane.
    static std::vector<uint32_t> ExpectedLines(short id, const std::string& first, const std::string& second,
                                               const std::string& third) {
        const Rect pane = PaneRect(id, 2);
        // The reference port has the size of the whole panel, so the pane's coordinates apply to
        // it unchanged.
        platform::Port ref(PanelPort(id).Width(), PanelPort(id).Height());
        // The current port must not stay on ref, which ends with this function. Declared after
        // ref, the saver is destroyed before it.
        platform::PortSaver keep;
        platform::SetCurrentPort(&ref);
        Rect at = pane;
        at.left = static_cast<short>(at.left + 2);
        at.right = static_cast<short>(at.right - 2);
        // The three lines start 11, 31 and 51 below the pane's top; the first uses font 46, the
        // others font 31.
        at.top = static_cast<short>(at.top + 11);
        SetDFont(46);
        DrawGenText(0, first.c_str(), &at, 0xFF000000, 0xFF000000, 0, 0);
        SetDFont(31);
        at.top = static_cast<short>(at.top + 20);
        DrawGenText(0, second.c_str(), &at, 0xFF000000, 0xFF000000, 0, 0);
        at.top = static_cast<short>(at.top + 20);
        DrawGenText(0, third.c_str(), &at, 0xFF000000, 0xFF000000, 0, 0);
        // The rectangle is cut from the pane again because the text calls above worked on a copy
        // that has moved down. The two columns at each side are left out of the comparison.
        Rect inner = pane;
        inner.left = static_cast<short>(inner.left + 2);
        inner.right = static_cast<short>(inner.right - 2);
        return Pixels(ref, inner);
    }
    // The inset must stay equal to the one in ExpectedLines, or the two vectors differ in length
    // and never match.
    static std::vector<uint32_t> DrawnLines(short id) {
        Rect inner = PaneRect(id, 2);
        inner.left = static_cast<short>(inner.left + 2);
        inner.right = static_cast<short>(inner.right - 2);
        return Pixels(PanelPort(id), inner);
    }
    // The status pane is compared whole, background included, so the fill and text colours count
    // as well as the words.
    static std::vector<uint32_t> ExpectedStatus(short id, const std::string& text) {
        Rect pane = PaneRect(id, 3);
        platform::Port ref(PanelPort(id).Width(), PanelPort(id).Height());
        platform::PortSaver keep;
        platform::SetCurrentPort(&ref);
        DrawGenCGTextBox(0x1, text.c_str(), 31, &pane, 0xFF000000, 0xFFE4E4E4, 0xFF000000);
        return Pixels(ref, pane);
    }
    std::vector<std::string> Opened(size_t count) { return orvtest::OpenedPages(recorderOut, count); }
    // The length is taken from the body itself, so the header stays right for whatever a test
    // posts.
    std::string Post(const std::string& path, const std::string& body) {
        return orvtest::RawRequest(port, "POST " + path + " HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: " +
                                             std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    int port = 0;
    orvtest::TempDir app;
    fs::path recorderOut;
};

TEST_F(TextPanelsPeer, EachPanelShowsItsStateAndWhereTheServerListensAndOpensItsPage) {
    ASSERT_GT(port, 0);
    const std::string status = "Waiting for connections to 127.0.0.1 Port " + std::to_string(port) + " (http)";
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    struct Panel {
        short id;
        const char* page;
        std::vector<std::string> lines;  // the state pane at start
    };
    const Panel panels[] = {
        {1054, "orvws/donor_text.html", {"Connect 0.0.0.0   Time 00:00:00:00   # 0", "", ""}},
        {1055, "orvws/config_scripts.html", {"Scripts stored 0 of 10", "No script stored", "Run one with ?doconfigscript=N"}},
        {1056, "orvws/keys_animate.html",
         {"Key sets with keys 0 of 100", "No keys yet", "Files NNNaekeystext.txt beside the program"}},
    };
    // The list grows by one page a panel and is compared whole each time, so a click that opens
    // nothing, a wrong page or a page too many fails at that panel.
    std::vector<std::string> opened;
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.id);
        WINDOWDEF* wd = Window(p.id);
        ASSERT_NE(wd, nullptr);
        ASSERT_NE(wd->dialog, nullptr);
        EXPECT_TRUE(WDIsWindowVisible(wd->dialog));
        // The contents are drawn here on request, so the comparisons below do not depend on an
        // earlier draw.
        WDDrawContents(wd->dialog);
        EXPECT_EQ(Pixels(PanelPort(p.id), PaneRect(p.id, 3)), ExpectedStatus(p.id, status));
        // Guards the check above: if both texts gave the same picture, a match would prove
        // nothing.
        EXPECT_NE(Pixels(PanelPort(p.id), PaneRect(p.id, 3)), ExpectedStatus(p.id, "network not available"));
        EXPECT_EQ(DrawnLines(p.id), ExpectedLines(p.id, p.lines[0], p.lines[1], p.lines[2]));
        const Rect r = PaneRect(p.id, 3);
        wd->dialog->Select();  // the panels open at the same place
        // The click lands 10 right of and 8 below the status pane's corner, turned into global
        // coordinates, and is handled in the Pump that follows.
        platform::ScriptClick(platform::ScriptNowMs() + 20, G(wd->dialog, r.left + 10, r.top + 8));
        Pump();
        opened.push_back(base + p.page);
        EXPECT_EQ(Opened(opened.size()), opened);
    }
    // The devices' records name their panels (the keyframe device opens its panel without one).
    EXPECT_EQ(IsDeviceRegistered(81), 1);
    EXPECT_EQ(IsDeviceRegistered(84), 1);
    EXPECT_EQ(IsDeviceRegistered(85), 1);

    // Posts from the pages: the panels show them at the next idle pass, not before.
    ServerPanelsIdle(0);  // what the loads at start marked
    Pump();
    EXPECT_NE(Post("/forms/configscript", "updateconfigscript_3=<prefs/>\r\n").find("200"), std::string::npos);
    EXPECT_NE(Post("/forms/configscript", "updateconfigscript_10=//javascript\r\n").find("200"), std::string::npos);
    const std::string keys =
        "Adobe After Effects 8.0 Keyframe Data\r\n\r\n\tUnits Per Second\t25\r\n\r\nTransform\tPosition\r\n"
        "\tFrame\tX pixels\tY pixels\tZ pixels\t\r\n\t0\t0\t0\t0\t\r\n\t10\t960\t540\t0\t\r\n\r\n";
    // The field name carries the set number in three digits, so 007 is what the panel later lists
    // as set 7.
    EXPECT_NE(Post("/forms/aekeytext2&page=7", "aekeystext007=" + keys).find("200"), std::string::npos);
    // The posts have been answered, yet the pane still holds its starting lines: a request does
    // not draw.
    EXPECT_EQ(DrawnLines(1055), ExpectedLines(1055, panels[1].lines[0], panels[1].lines[1], panels[1].lines[2]));
    ServerPanelsIdle(0);
    Pump();
    // Numbers 3 and 10 were posted, so the count is 2 and both are listed; the hint in the third
    // line stays.
    EXPECT_EQ(DrawnLines(1055), ExpectedLines(1055, "Scripts stored 2 of 10", "Stored: 3 10", panels[1].lines[2]));
    EXPECT_EQ(DrawnLines(1056), ExpectedLines(1056, "Key sets with keys 1 of 100", "Sets: 7", panels[2].lines[2]));
    // No donor text was posted, so its panel must look as it did at the start.
    EXPECT_EQ(DrawnLines(1054), ExpectedLines(1054, panels[0].lines[0], "", ""));
}

}  // namespace
