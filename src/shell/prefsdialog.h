// The preferences dialog and the dialog-backed preferences.
#pragma once

namespace orv {

// Opens the preferences dialog (the application menu's "Preferences ...").
void DoTestPreferencesDialog();

}  // namespace orv
