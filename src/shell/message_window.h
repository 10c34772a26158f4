// The splash and the message window: one small modeless window that shows what the program is
// doing while it cannot take input. During start-up it is the splash (dialog 255, the about
// information and the current step); afterwards the plain message window (dialog 134) of long
// operations (show files, library scans, preference files).
#pragma once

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

}  // namespace orv
