// The keys of the "Hot keys" window show the characters of the current keyboard layout, read
// through the toolkit's SDL backend on an X server of the test's own; the keys stay at their US
// positions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/toolbox/toolbox.h"
#include "sequencer/key_patches.h"
#include "shell/eventloop.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

using namespace orv;

// The symbols the server's keymap is built from ("pc+us+inet(evdev)").
std::string ServerSymbols(const std::string& display) {
    std::string out;
    orvtest::RunProgram({"xkbcomp", "-w0", display, "-"}, 20, &out);
    const size_t at = out.find("xkb_symbols \"");
    return at == std::string::npos ? "" : out.substr(at + 13, out.find('"', at + 13) - at - 13);
}

TEST(KeyLabelsPeer, KeysShowTheLayoutsCharactersAtTheUsPositions) {
    if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("setxkbmap") || !orvtest::HaveProgram("xkbcomp"))
        GTEST_SKIP() << "needs Xvfb, setxkbmap and xkbcomp";
    orvtest::Xvfb x;
    ASSERT_TRUE(x.ready());
    setenv("DISPLAY", x.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ORVANETZ_TOOLBOX", "sdl", 1);
    ASSERT_TRUE(InitWindowToolkit("offscreen", (orvtest::SourceDir() / "resources").string()));
    ASSERT_EQ(platform::ToolboxBackendName(), "sdl");

    struct Key {
        int16_t row, column;
        const char* us;
        const char* de;
    };
    // Row 0 keeps its digits; Y and Z trade places, the ';' key gives an umlaut.
    const Key keys[] = {{0, 1, "1", "1"}, {1, 1, "Q", "Q"}, {1, 6, "Y", "Z"}, {2, 10, ";", "\xC3\x96"}, {3, 1, "Z", "Y"}};
    for (const Key& k : keys) EXPECT_EQ(GetKeyLabel(k.row, k.column), k.us) << k.row << "," << k.column;
    EXPECT_EQ(platform::KeyCharacterForKeyCode(12), static_cast<uint32_t>('q')) << "key code 12 is the Q position";
    EXPECT_EQ(GetKeyLabel(4, 1), "") << "no fifth row";

    orvtest::RunProgram({"setxkbmap", "-display", x.name(), "de"}, 20);
    const bool switched = ServerSymbols(x.name()).find("+de") != std::string::npos;
    if (switched) {
        for (int i = 0; i < 20; ++i) platform::MouseButtonIsDown();  // the backend takes the new keymap
        for (const Key& k : keys) EXPECT_EQ(GetKeyLabel(k.row, k.column), k.de) << k.row << "," << k.column;
    }
    ShutdownWindowToolkit();
    unsetenv("ORVANETZ_TOOLBOX");
    if (!switched) GTEST_SKIP() << "this X server keeps its US keymap (setxkbmap had no effect); the US half ran";
}

}  // namespace
