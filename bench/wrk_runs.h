// What the web benchmarks share: running wrk against one path of a server on 127.0.0.1 and
// reading a reply's body with curl (to serve the very same bytes as a plain file beside it).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace orvbench {

struct Run {
    double requestsPerSecond = 0;
    std::string p99 = "?";
};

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

inline Run Wrk(int port, const std::string& path, int seconds) {
    const std::string out = Slurp("wrk -t1 -c1 -d" + std::to_string(seconds) + "s --latency 'http://127.0.0.1:" +
                                  std::to_string(port) + path + "' 2>&1");
    Run r;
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
