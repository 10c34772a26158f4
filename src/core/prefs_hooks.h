// What the preference store needs of the application shell (the message window and the
// alerts), reached through one table of function pointers that the shell fills in when it
// starts. Until then the defaults print to standard output and say once that no window is there.
#pragma once

namespace orv {

struct PrefsShellHooks {
    // The progress/message window: code 3 shows `text`, code 6 ends the step.
    void (*waitMessage)(short code, const char* text) = nullptr;
    // The standard error alert with a finished text.
    void (*standardErrorAlert)(const char* text) = nullptr;
    // A modal information alert with a finished text.
    void (*alert)(const char* text) = nullptr;
};

// Installs the shell's functions; a null member keeps the default.
void SetPrefsShellHooks(const PrefsShellHooks& hooks);

// The calls the store (and the settings records) make.
void PrefsWaitMessage(short code, const char* text);
void PrefsStandardErrorAlert(const char* text);
void PrefsAlert(const char* text);

}  // namespace orv
