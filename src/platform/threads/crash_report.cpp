#include "platform/threads/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace orv::platform {

namespace {

// Kept where the handler can read it without allocating.
char gCrashLog[1024];

void Write(int fd, const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        const ssize_t w = ::write(fd, text, n);
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

void WriteNumber(int fd, long v) {
    char digits[24];
    char* p = digits + sizeof digits;
    *--p = '\0';
    const bool negative = v < 0;
    unsigned long u = negative ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) *--p = '-';
    Write(fd, p);
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "a bad memory access (SIGSEGV)";
    case SIGBUS: return "a bus error (SIGBUS)";
    case SIGFPE: return "an arithmetic fault (SIGFPE)";
    case SIGILL: return "an illegal instruction (SIGILL)";
    case SIGABRT: return "an abort (SIGABRT)";
    default: return "a fatal signal";
    }
}

void Report(int fd, int sig, void* const* frames, int count) {
    Write(fd, "\nOrvaneTZ stopped on ");
    Write(fd, SignalName(sig));
    Write(fd, " in process ");
    WriteNumber(fd, static_cast<long>(::getpid()));
    Write(fd, ", thread ");
    WriteNumber(fd, static_cast<long>(::gettid()));
    Write(fd, ". Call stack (program +offset; addr2line -f -C -e <program> <offset> names each):\n");
    backtrace_symbols_fd(frames, count, fd);
}

void OnFault(int sig) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    Report(STDERR_FILENO, sig, frames, count);
    if (gCrashLog[0] != '\0') {
        const int fd = ::open(gCrashLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            Report(fd, sig, frames, count);
            ::close(fd);
        }
    }
    // Ends as it would have without the report (the same signal, so the same exit status).
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void InstallCrashReport(const std::string& crashLog) {
    std::strncpy(gCrashLog, crashLog.c_str(), sizeof gCrashLog - 1);
    gCrashLog[sizeof gCrashLog - 1] = '\0';
    // The first call loads the unwinder: done here, not in the handler.
    void* warm[2];
    (void)backtrace(warm, 2);
    // A stack of its own for the main thread: a fault there from a stack overflow still gets its report.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    (void)sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = &OnFault;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

}  // namespace orv::platform
