// What goes on while a modal dialog waits: the program's timers, and alerts nobody can answer.
// Main thread only.
#pragma once

#include <functional>

#include "platform/toolbox/toolbox.h"

namespace orv::platform {

// False when nobody can answer a dialog: the offscreen backend once no scripted input is left to
// come (a headless run). With the sdl backend an operator is taken to be there.
bool OperatorCanAnswer();
// Marks a dialog as an alert: a modal wait on it (RunModalDialog) answers its default item at
// once when nobody can answer it. RunAlert marks its alerts itself.
void MarkAsAlert(Window* dialog);
bool IsAlert(const Window* dialog);

// Timers fire in every event wait, the modal waits that other timers' callbacks run included;
// a plain timer (AddTimer) never fires inside its own callback. A nesting timer does: its
// callback then runs again inside a modal wait it opened, and must itself pass over the work
// still on the stack (the interface's idle pass does).
int AddNestingTimer(double firstSeconds, double intervalSeconds, std::function<void()> fn);

}  // namespace orv::platform
