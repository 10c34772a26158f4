// orvanetz: the media server and show controller.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/wiring.h"
#include "core/folders.h"
#include "core/logs.h"
#include "platform/jack/jack_probe.h"
#include "platform/threads/crash_report.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

#ifndef ORV_VERSION
#define ORV_VERSION "0.0.0"
#endif

namespace {

bool gToolkitStarted = false;

// A termination request ends the event loop so that the normal shut-down saves everything.
void OnTerminate(int) {
    orv::RequestApplicationQuit();
    // Also ends a modal wait (an alert during start-up) that would otherwise hold the quit.
    orv::platform::RequestQuitFromSignal();
}

}  // namespace

int main(int argc, char** argv) {
    orv::CommandLine cl;
    std::string error;
    if (int rc = orv::ParseCommandLine(argc, argv, cl, error); rc != 0) {
        std::fprintf(stderr, "orvanetz: %s\n", error.c_str());
        return rc;
    }
    if (cl.showHelp) {
        std::fputs(orv::CommandLineHelp(argv[0]).c_str(), stdout);
        return 0;
    }
    if (cl.showVersion) {
        std::printf("OrvaneTZ %s\n", ORV_VERSION);
        return 0;
    }
    if (cl.appDir.empty()) cl.appDir = orv::DefaultAppFolder();
    std::error_code ec;
    std::filesystem::create_directories(cl.appDir, ec);
    orv::SetApplicationFolders(cl.appDir);
    // Every named log is also written to its file under the folder's Library/Logs.
    char library[2048];
    std::string logFolder;
    if (orv::GetUserLogDirectoryPath(library, sizeof library)) {
        logFolder = std::string(library) + "/Logs";
        orv::StartLogFiles(logFolder);
    }
    orv::InitPrintfDEBUG_INIT("OrvaneTZ %s starting in %s\n", ORV_VERSION, cl.appDir.c_str());
    // Where to look when something went wrong: said once, before anything else can fail.
    if (!logFolder.empty()) orv::InitPrintfDEBUG_INIT("Logs: %s\n", logFolder.c_str());
    // A fault that ends the program says where it happened, here and in the logs folder.
    orv::platform::InstallCrashReport(logFolder.empty() ? std::string() : logFolder + "/crash.log");

    struct sigaction sa {};
    sa.sa_handler = &OnTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A write to a peer that went away (the X server, a web client, a pipe to a helper) must come
    // back as an error at the write, not end the program before it has saved its settings.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    gToolkitStarted = orv::WireProgram();
    // A timed run must end even when an alert nobody can answer comes up before the event loop
    // runs; the grace keeps the loop's own timing for ordinary runs.
    if (gToolkitStarted && cl.runForSeconds >= 0) orv::platform::SetApplicationTimeLimit(cl.runForSeconds + 5.0);

    orv::STARTUP_OPTIONS options;
    options.appName = "OrvaneTZ";
    // The event loop takes 0 as "until quit": a run time of 0 still ends at once.
    options.runForSeconds = cl.runForSeconds == 0 ? 0.001 : cl.runForSeconds;
    options.argc = argc;
    options.argv = argv;
    const int rc = orv::RunOrvane(options);
    orv::UnwireProgram();
    orv::StopLogFiles();
    // A JACK client left closing (its server stopped answering) is still inside the JACK
    // library, or clients of a server that went away were left open: the ordinary exit would run
    // that library's own clean-up under them. Everything is saved and the logs are closed by now.
    if (orv::platform::jack::ClientLibraryStuck() || orv::platform::jack::ClientsLeftOpenAtQuit()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
