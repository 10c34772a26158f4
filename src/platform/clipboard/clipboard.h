// The system clipboard for texts. On a display the SDL clipboard is used, so other programs
// see what we copy; headless (no SDL video running) the clipboard lives in this process.
#pragma once

#include <string>
#include <string_view>

namespace orv::platform::clipboard {

enum class Backend {
    Automatic,  // SDL when its video subsystem is running, else in-process
    InProcess,  // never leaves the process (tests, headless runs)
    Sdl,        // SDL's clipboard; falls back to in-process when SDL video is not running
};

// The choice is a setting; Automatic at start.
void SetBackend(Backend backend);
Backend GetBackend();

// Replaces the clipboard's contents with a UTF-8 text. False when the system clipboard
// refused it (the in-process copy is kept all the same).
bool SetText(std::string_view text);

// The clipboard's text (empty when there is none).
std::string GetText();

// True when texts go to the SDL clipboard right now.
bool UsingSystemClipboard();

}  // namespace orv::platform::clipboard
