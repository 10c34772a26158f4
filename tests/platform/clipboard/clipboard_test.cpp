/*
 * Checks which store holds the clipboard text: with no SDL video running it stays in the process,
 * and with video running the automatic choice hands it to SDL. The backend choice is shared by the
 * whole process, so the tests set it back to Automatic when they finish.
 */
#include "platform/clipboard/clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace orv::platform::clipboard {
namespace {

TEST(Clipboard, InProcessWhenNoVideoRuns) {
    SetBackend(Backend::Automatic);
    EXPECT_FALSE(UsingSystemClipboard());
    EXPECT_TRUE(SetText("first \xC3\xA9"));
    EXPECT_EQ(GetText(), "first \xC3\xA9");
    EXPECT_TRUE(SetText(""));
    EXPECT_EQ(GetText(), "");

    // Asking for SDL without its video running still keeps the text.
    SetBackend(Backend::Sdl);
    EXPECT_FALSE(UsingSystemClipboard());
    EXPECT_TRUE(SetText("kept"));
    EXPECT_EQ(GetText(), "kept");
    SetBackend(Backend::Automatic);
}

// SDL's offscreen video driver needs no display; its clipboard is SDL's own store.
TEST(Clipboard, SdlClipboardWhenVideoRuns) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    SetBackend(Backend::Automatic);
    EXPECT_TRUE(UsingSystemClipboard());
    EXPECT_TRUE(SetText("through SDL"));
    // Reads around the wrapper, which shows that SetText really reached SDL. The returned string
    // belongs to the caller and goes back through SDL_free.
    char* direct = SDL_GetClipboardText();
    ASSERT_NE(direct, nullptr);
    EXPECT_STREQ(direct, "through SDL");
    SDL_free(direct);
    EXPECT_EQ(GetText(), "through SDL");

    // Video still runs here, so this shows that an explicit choice overrides the automatic one.
    SetBackend(Backend::InProcess);
    EXPECT_FALSE(UsingSystemClipboard());
    EXPECT_TRUE(SetText("only here"));
    EXPECT_EQ(GetText(), "only here");
    SetBackend(Backend::Automatic);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

}  // namespace
}  // namespace orv::platform::clipboard
