// An application folder whose settings start empty, for tests of code that reads and writes the
// main settings file. Header only: it calls the core library, which the suites that use it link.
#pragma once

#include <filesystem>

#include "core/folders.h"
#include "core/prefs.h"

namespace orvtest {

// Makes `app` when missing, points the application folders at it (and the resources at
// `resources`, or the shipped ones when empty) and starts the preference store afresh with the
// main settings file loaded from there: nothing an earlier test stored is seen.
inline void UseFreshSettingsFolder(const std::filesystem::path& app, const std::filesystem::path& resources = {}) {
    std::filesystem::create_directories(app);
    orv::SetApplicationFolders(app.string(), resources.string());
    orv::ResetPreferencesStore();
    orv::LoadPreferencesFile(orv::kPrefsSettings);
}

}  // namespace orvtest
