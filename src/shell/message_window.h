// The splash and the message window: one small modeless window that shows what the program is
// doing while it cannot take input. During start-up it is the splash (dialog 255, the about
// information and the current step); afterwards the plain message window (dialog 134) of long
// operations (show files, library scans, preference files).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shell/window/WindowTypes.h"

namespace orv {

// Codes: 0 show the text, 1 the splash without a text, 2 "Press 'ESC'  to Abort" then the text,
// 3 and 7 the text, 4 nothing, 5 the percentage done × 100 / total, 6 close (after start-up
// only), 8 end of start-up (switch to the message window and close), 50 disable and close,
// 51 enable.
void WaitMessage(short code, const char* text, long done = 0, long total = 0);
// 1 the splash (dialog 255, text item 2, start-up running); 0 the message window (dialog 134,
// text item 1, start-up ended).
void SetMessageDialogToAbout(unsigned char splash);
// The open window (null when none) and its text (tests).
DialogPtr MessageWindowDialog();
// Forgets the window and goes back to the splash (tests).
void ResetMessageWindow();
// What the window was last told, oldest first: one line per message of the main thread, its code
// and, where the message had one, a space and its text ("3 Saving :Settings", "6"). The window
// shows only its latest text and headless runs show none, so this is where a diagnosis finds
// the steps a slow or failed operation went through. The last kMessageHistoryLength are kept.
inline constexpr std::size_t kMessageHistoryLength = 64;
std::vector<std::string> MessageWindowHistory();
void ClearMessageWindowHistory();

}  // namespace orv
