// What the benchmarks that run the whole program in their own process share (it is wired and run
// as main() does): the program's standard output and error go to a log file while the benchmark's
// table keeps the original output, the log is read and waited on, and this process's resident
// size is read.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace orvbench {

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// True once the log holds `text`; false when `seconds` passed first.
inline bool WaitForLog(const std::filesystem::path& log, const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadText(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The last 3,000 bytes of the log (all of a shorter one), for a failure's message.
inline std::string EndOfLog(const std::filesystem::path& log) {
    const std::string text = ReadText(log);
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}

// VmRSS of this process in MB.
inline double ResidentMB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Sends standard output and error to `log` (made anew); answers a stream on the original standard
// output, for the benchmark's own table.
inline std::FILE* SendOutputToLog(const std::filesystem::path& log) {
    std::FILE* table = fdopen(dup(1), "w");
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stdout);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    return table;
}

}  // namespace orvbench
