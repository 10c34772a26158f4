#include "platform/threads/crash_report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child installs the report and dies of `sig`: how it ended, and what it wrote to standard
// error and to the crash log.
struct Death {
    int status = 0;
    std::string err, log;
};

Death DieOf(int sig, const orvtest::TempDir& dir) {
    const std::string errPath = (dir.path() / "stderr.txt").string();
    const std::string logPath = (dir.path() / "crash.log").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        FILE* f = std::freopen(errPath.c_str(), "w", stderr);
        (void)f;
        orv::platform::InstallCrashReport(logPath);
        ::raise(sig);
        ::_exit(0);
    }
    Death d;
    ::waitpid(pid, &d.status, 0);
    d.err = Read(errPath);
    d.log = Read(logPath);
    return d;
}

TEST(CrashReport, AFaultSaysWhatAndWhereAndEndsTheProgramByTheSameSignal) {
    const struct {
        int sig;
        const char* says;
    } cases[] = {
        {SIGSEGV, "a bad memory access (SIGSEGV)"},
        {SIGABRT, "an abort (SIGABRT)"},
        {SIGBUS, "a bus error (SIGBUS)"},
    };
    for (const auto& c : cases) {
        orvtest::TempDir dir;
        const Death d = DieOf(c.sig, dir);
        SCOPED_TRACE(c.says);
        ASSERT_TRUE(WIFSIGNALED(d.status)) << d.err;
        EXPECT_EQ(WTERMSIG(d.status), c.sig);
        for (const std::string& text : {d.err, d.log}) {
            EXPECT_NE(text.find(std::string("OrvaneTZ stopped on ") + c.says), std::string::npos) << text;
            EXPECT_NE(text.find("Call stack"), std::string::npos) << text;
            // At least the frame of the handler's caller: a line naming a module and an address.
            EXPECT_NE(text.find("[0x"), std::string::npos) << text;
        }
    }
}

}  // namespace
