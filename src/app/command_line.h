// The program's command line, kept in one place: every option is declared in the table in
// command_line.cpp, which also writes the --help text from it.
#pragma once

#include <string>

namespace orv {

struct CommandLine {
    std::string appDir;        // --app-dir DIR: the application folder (empty = the demo folder)
    double runForSeconds = -1; // --run-for SECONDS: quit through the normal shut-down after this time
    bool showVersion = false;  // --version
    bool showHelp = false;     // --help
};

// Parses argv into `out`. Returns 0 on success; on a bad command line returns 2 and puts a
// one-line message into `error`.
int ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The --help text.
std::string CommandLineHelp(const char* programName);

// The folder used when --app-dir is not given: $ORVANETZ_DEMO_DIR, else "demo" in the
// current folder.
std::string DefaultAppFolder();

}  // namespace orv
