/*
 * Starts and watches child processes for the tests, and gives them scratch folders, whole-file
 * reads and writes and the build's paths. RunProgram and ChildProgram fork and exec without a
 * shell; waits are done by polling waitpid with WNOHANG, so that a time limit can be kept. A child
 * that outlasts the limit of RunProgram or WaitForExit gets SIGKILL and is then reaped with a
 * blocking waitpid. ThreadStacks is built on HaveProgram and RunProgram.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace orvtest {

// create_directory returns true only when this call made the folder, so a name already taken leads
// to another try with a new random number. After 100 failed tries the process aborts rather than
// go on without a folder.
TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("orvtest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    std::abort();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so a log can
// be polled before it exists.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& contents) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << contents;
}

int RunProgram(const std::vector<std::string>& argv, double timeoutSeconds, std::string* output) {
    int pipefd[2] = {-1, -1};
    if (output && ::pipe(pipefd) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (output) {
            ::dup2(pipefd[1], 1);
            ::dup2(pipefd[1], 2);
            ::close(pipefd[0]);
            ::close(pipefd[1]);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // The read end must not block: a silent child would otherwise hold the loop in read and the
    // deadline would not be checked. Reading on every turn also keeps a talkative child from
    // stalling on a full pipe.
    if (output) {
        ::close(pipefd[1]);
        ::fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        if (output) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) output->append(buf, static_cast<size_t>(n));
        }
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            if (output) ::close(pipefd[0]);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Takes what the child wrote between the last read above and its end.
    if (output) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) output->append(buf, static_cast<size_t>(n));
        ::close(pipefd[0]);
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell's convention: a child ended by SIGSEGV (11) gives 139.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::filesystem::path BinaryDir() {
    if (const char* e = std::getenv("ORV_BINARY_DIR")) return e;
    return ORV_BINARY_DIR_FALLBACK;
}

std::filesystem::path SourceDir() {
    if (const char* e = std::getenv("ORV_SOURCE_DIR")) return e;
    return ORV_SOURCE_DIR_FALLBACK;
}

// The inner limit of 30 s is shorter than RunProgram's 40 s, so normally timeout ends gdb first
// and its exit code, 124, shows in the heading above whatever stacks were read.
std::string ThreadStacks(pid_t pid) {
    const std::string head = "The thread stacks of process " + std::to_string(pid);
    if (!HaveProgram("gdb")) return head + ": not taken, gdb is not installed\n";
    std::string out;
    const int rc = RunProgram({"timeout", "30", "gdb", "-nx", "-batch", "-p", std::to_string(pid), "-ex",
                               "set pagination off", "-ex", "thread apply all bt"},
                              40, &out);
    // Less gdb's own chatter about the threads it found.
    std::string stacks;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[New LWP ", 0) != 0) stacks += line + "\n";
    return head + (rc == 0 ? std::string(" (gdb):\n") : " (gdb ended with " + std::to_string(rc) + "):\n") + stacks;
}

bool HaveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // An empty PATH entry gives a bare relative name, so the current folder is searched, as a
        // shell does.
        if (::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string ShellOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

// The result is the raw wait status, to be taken apart with WIFEXITED and its kin, unlike the
// plain exit code of RunProgram.
int WaitForExit(pid_t pid, double seconds) {
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

ChildProgram::ChildProgram(const std::vector<std::string>& argv, const std::string& logPath) {
    pid_ = fork();
    if (pid_ == 0) {
        // Makes the child leader of a group numbered like its pid, so the destructor's kill(-pid_)
        // also reaches programs the child started.
        setpgid(0, 0);
        int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
}

ChildProgram::~ChildProgram() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool ChildProgram::Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

}  // namespace orvtest
