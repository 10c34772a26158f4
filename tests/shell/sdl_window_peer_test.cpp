// The toolkit on a real X11 display: a private Xvfb server, the SDL2 backend, a window with a
// known pane, and a screenshot taken with xwd whose pixel is checked.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "shell/eventloop.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"
#include "support/test_support.h"

// POSIX leaves the declaration of environ to the program; SetUp passes it on so that Xvfb inherits
// the test's environment.
extern char** environ;

using namespace orv;

namespace {

// Fills the whole pane with one colour, whose low 24 bits, 0x10C0E0, are what the test later looks
// for in the screenshot.
void PaintPane(WDLISTITEM* p, DialogPtr d) {
    Rect r = WDPaneRect(d, p);
    EraseCRect(&r, 1, 0xFF10C0E0);
}
USERCUSTOM_DEF gPaint{PaintPane, nullptr, nullptr, nullptr};

// The casts through uint8_t matter where char is signed: a byte 0xF0 would otherwise widen to
// 0xFFFFFFF0 and spoil the upper bits. The caller must make sure that at + 3 is inside the string.
uint32_t Be32(const std::string& s, std::size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// The pixel at (x, y) of a 24/32-bit ZPixmap XWD dump, as 0xRRGGBB.
uint32_t XwdPixel(const std::string& f, int x, int y) {
    uint32_t headerSize = Be32(f, 0), byteOrder = Be32(f, 28), bpp = Be32(f, 44), bytesPerLine = Be32(f, 48);
    uint32_t redMask = Be32(f, 56), greenMask = Be32(f, 60), blueMask = Be32(f, 64), ncolors = Be32(f, 76);
    // The pixels follow the header and a colour table of 12 bytes an entry. With 32 bits a pixel
    // and 4096 bytes a line, (3, 3) lies 3 * 4096 + 3 * 4 = 12300 bytes into them.
    std::size_t at = headerSize + ncolors * 12 + std::size_t(y) * bytesPerLine + std::size_t(x) * (bpp / 8);
    uint32_t v = 0;
    for (uint32_t i = 0; i < bpp / 8; ++i) {
        uint32_t b = uint8_t(f[at + i]);
        // Order 0 puts the least significant byte first, so E0 C0 10 00 gives 0x0010C0E0;
        // otherwise the first byte is the highest.
        v |= byteOrder == 0 ? b << (8 * i) : b << (8 * (bpp / 8 - 1 - i));
    }
    // Shifts a channel down by its mask's trailing zeros: mask 0xFF0000 gives 16, and 0x10C0E0
    // yields 0x10. Testing mask first keeps a zero mask from looping forever.
    auto chan = [v](uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return (v >> shift) & 0xFF;
    };
    return (chan(redMask) << 16) | (chan(greenMask) << 8) | chan(blueMask);
}

class SdlWindowPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xwd")) GTEST_SKIP() << "Xvfb or xwd missing";
        for (display = 90; display < 200; ++display) {
            if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display)) &&
                !std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
                break;
        }
        std::string name = ":" + std::to_string(display);
        const char* argv[] = {"Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
        ASSERT_EQ(posix_spawnp(&xvfb, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // The spawn returns before the server accepts connections, so wait for its socket, for at
        // most 100 * 50 ms = 5 seconds.
        for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        setenv("DISPLAY", name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Must be set before the test starts the toolkit: the test asks for "offscreen" and still
        // expects the "sdl" backend.
        setenv("ORVANETZ_TOOLBOX", "sdl", 1);
    }
    void TearDown() override {
        ShutdownWindowToolkit();
        unsetenv("ORVANETZ_TOOLBOX");
        // TearDown also runs after a skipped SetUp, when xvfb is still 0; kill with pid 0 would
        // signal the test's own process group.
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
    int display = 0;
    pid_t xvfb = 0;
};

TEST_F(SdlWindowPeer, ARealWindowShowsItsPane) {
    ASSERT_TRUE(InitWindowToolkit("offscreen", (orvtest::SourceDir() / "resources").string()));
    ASSERT_EQ(platform::ToolboxBackendName(), "sdl");
    platform::LoadUiResourceText(R"(
dialog 2400 "Peer" 200 150 500 350 document
    user 20 20 120 80
end
)", "peer");
    WDLISTITEM panes[1] = {{1, 15, 0, &gPaint}};
    WINDOWDEF wd;
    wd.dialogID = 2400;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
    wd.panes = panes;
    wd.paneCount = 1;
    ASSERT_EQ(WDOpenWindow(&wd), 1);
    platform::InsertMenuIntoBar(platform::Menu{128, "File", true, {{"Quit", 'Q'}}});
    platform::DrawTheMenuBar();
    EventLoop(1.0);  // updates draw the pane and show it
    // The dump covers the root window, so the samples need screen coordinates: (60, 50) from the
    // window's corner is inside the pane, (200, 150) outside it.
    Rect g = wd.dialog->GlobalBounds();
    std::string shot = (orvtest::BinaryDir() / ("peer_shot_" + std::to_string(display) + ".xwd")).string();
    std::string out;
    ASSERT_EQ(orvtest::RunProgram({"xwd", "-root", "-silent", "-display", ":" + std::to_string(display), "-out", shot}, 20, &out), 0) << out;
    std::string f = orvtest::ReadFile(shot);
    std::filesystem::remove(shot);
    ASSERT_GT(f.size(), 100u);
    EXPECT_EQ(XwdPixel(f, g.left + 60, g.top + 50), 0x10C0E0u);
    EXPECT_EQ(XwdPixel(f, g.left + 200, g.top + 150), 0xFFFFFFu);
    EXPECT_EQ(XwdPixel(f, 3, 3), 0xF0F0F0u);  // the menu bar across the top of the screen
    WDDisposeWindow(&wd);
}

}  // namespace
