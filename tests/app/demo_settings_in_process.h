// The program as the in-process start-up tests run it: offscreen windows (no DISPLAY), loopback
// traffic only, the demo settings copied into an application folder of its own, and the program's
// wiring. The end of the scope undoes it all (start-up state, wiring, preferences, folders) and
// puts DISPLAY back, also when the test stopped early.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace orvtest {

class DemoSettingsInProcess {
public:
    DemoSettingsInProcess() {
        if (const char* d = std::getenv("DISPLAY")) display_ = d;
        ::unsetenv("DISPLAY");
        ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        std::filesystem::create_directories(app());
        std::filesystem::copy_file(SourceDir() / "resources" / "demo" / "RerIzizi__Settings.xml",
                                   app() / "RerIzizi__Settings.xml");
        orv::ResetPreferencesStore();
        orv::SetApplicationFolders(app().string());
        wired_ = orv::WireProgram();
    }
    ~DemoSettingsInProcess() {
        orv::ResetStartupStateForTests();
        orv::UnwireProgram();
        orv::ResetPreferencesStore();
        orv::SetApplicationFolders("");
        if (!display_.empty()) ::setenv("DISPLAY", display_.c_str(), 1);
    }
    DemoSettingsInProcess(const DemoSettingsInProcess&) = delete;
    DemoSettingsInProcess& operator=(const DemoSettingsInProcess&) = delete;

    bool wired() const { return wired_; }  // the window toolkit started
    std::filesystem::path app() const { return dir_.path() / "app"; }

private:
    TempDir dir_;
    std::string display_;
    bool wired_ = false;
};

}  // namespace orvtest
