// What the preference store needs of the application shell (the message window and the
// alerts), reached through one seam table that the shell fills in when it registers. Until
// then the defaults print to standard output and say once that no window is there.
#pragma once

#include "core/seam.h"

namespace orv {

// The defaults (core/prefs.cpp): nothing shown, the alert texts go to the log.
void PrefsNoWaitMessage(short code, const char* text);
void PrefsAlertToLog(const char* text);

struct PrefsShellSeam : SeamTable {
    PrefsShellSeam() : SeamTable("PrefsShell", Subsystem::Core) {}
    // The progress/message window: code 3 shows `text`, code 6 ends the step.
    SeamFn<void(short code, const char* text)> waitMessage{this, "waitMessage", &PrefsNoWaitMessage};
    // The standard error alert with a finished text.
    SeamFn<void(const char* text)> standardErrorAlert{this, "standardErrorAlert", &PrefsAlertToLog};
    // A modal information alert with a finished text.
    SeamFn<void(const char* text)> alert{this, "alert", &PrefsAlertToLog};
};
PrefsShellSeam& PrefsShell();

// The calls the store (and the settings records) make.
void PrefsWaitMessage(short code, const char* text);
void PrefsStandardErrorAlert(const char* text);
void PrefsAlert(const char* text);

}  // namespace orv
