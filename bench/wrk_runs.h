// What the web benchmarks share: running wrk against one path of a server on 127.0.0.1 and
// reading a reply's body with curl (to serve the very same bytes as a plain file beside it).
#pragma once

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace orvbench {

struct Run {
    double requestsPerSecond = 0;
    std::string p99 = "?";
    double requests = 0;
    // Processor time of the serving thread for each request, in microseconds (0 when not asked).
    // Unlike the rate it hardly moves with what else the machine runs.
    double cpuUsPerRequest = 0;
};

// Processor time so far of this process's thread with that name, in nanoseconds (0 when none).
inline uint64_t ThreadCpuNs(const char* name) {
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) return 0;
    uint64_t ns = 0;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::string comm;
        std::getline(std::ifstream(task + "/comm"), comm);
        if (comm != name) continue;
        std::ifstream(task + "/schedstat") >> ns;
        break;
    }
    ::closedir(dir);
    return ns;
}

inline std::string Slurp(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

inline Run Wrk(int port, const std::string& path, int seconds, const char* servingThread = nullptr) {
    const uint64_t cpuBefore = servingThread ? ThreadCpuNs(servingThread) : 0;
    const std::string out = Slurp("wrk -t1 -c1 -d" + std::to_string(seconds) + "s --latency 'http://127.0.0.1:" +
                                  std::to_string(port) + path + "' 2>&1");
    const uint64_t cpuAfter = servingThread ? ThreadCpuNs(servingThread) : 0;
    Run r;
    const size_t count = out.find(" requests in ");
    if (count != std::string::npos) {
        const size_t start = out.rfind('\n', count);
        r.requests = std::atof(out.c_str() + (start == std::string::npos ? 0 : start + 1));
    }
    if (servingThread && r.requests > 0) r.cpuUsPerRequest = static_cast<double>(cpuAfter - cpuBefore) / r.requests / 1000.0;
    const size_t rps = out.find("Requests/sec:");
    if (rps != std::string::npos) r.requestsPerSecond = std::atof(out.c_str() + rps + 13);
    const size_t p99 = out.find("99%");
    if (p99 != std::string::npos) {
        std::istringstream in(out.substr(p99 + 3));
        in >> r.p99;
    }
    return r;
}

// The body of one reply, read with curl.
inline std::string Body(int port, const std::string& path) {
    const std::string reply = Slurp("curl -s -i 'http://127.0.0.1:" + std::to_string(port) + path + "'");
    const size_t p = reply.find("\n\n");
    return p == std::string::npos ? std::string() : reply.substr(p + 2);
}

}  // namespace orvbench
