// Helpers shared by the test suites.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace orvtest {

// A fresh folder under the system temporary folder, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& p);

// Whatever `write(FILE*)` writes into a stream, as text.
template <typename F>
std::string WrittenText(F&& write) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    write(f);
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}
void WriteFile(const std::filesystem::path& p, const std::string& contents);

// Runs a program with the given arguments (no shell), waits at most `timeoutSeconds`,
// and returns its exit code (-1 on time-out, after killing it). Standard output and error
// are collected into `output` when it is given.
int RunProgram(const std::vector<std::string>& argv, double timeoutSeconds, std::string* output = nullptr);

// The build folder and the source folder of this build.
std::filesystem::path BinaryDir();
std::filesystem::path SourceDir();

// What a shell command prints on its standard output (empty when it cannot be run).
std::string ShellOutput(const std::string& command);

// True when a program of this name is on the PATH.
bool HaveProgram(const std::string& name);

// Every thread's call stack in the running process `pid` (a child of this one), read by gdb
// attached for a moment (given at most 30 s), headed by a line naming the process; only a line
// saying so when gdb is not installed. For the failure of a test that gave up waiting on the
// program: it takes seconds, so it is never asked of a run that goes well.
std::string ThreadStacks(pid_t pid);

// Waits until `check` holds, at most `seconds`; answers the last check.
inline bool Eventually(double seconds, const std::function<bool()>& check) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return check();
}

// Waits at most `seconds` for child `pid` to end and answers its wait status; a child still running
// then is killed (SIGKILL) and reaped, so the status then tells it was killed.
int WaitForExit(pid_t pid, double seconds);

// A child program in its own process group with its output in a file, stopped (TERM, then KILL
// after two seconds) and reaped when the object goes.
class ChildProgram {
public:
    ChildProgram(const std::vector<std::string>& argv, const std::string& logPath);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    bool Running() const;

private:
    pid_t pid_ = -1;
};

}  // namespace orvtest
