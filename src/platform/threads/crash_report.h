// What the program says when it dies of a fault (a bad memory access, an abort): the signal and
// the call stack, on standard error and appended to a crash log, before it ends as it would have.
#pragma once

#include <string>

namespace orv::platform {

// Installs the report for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. `crashLog` is the file the
// report is appended to as well ("" for standard error only). Call once, early in main.
void InstallCrashReport(const std::string& crashLog);

}  // namespace orv::platform
