// LIBS: orv_remote orv_library orv_engine orv_layers
// The user texts' editor page under load: wrk against visfx_text.html holding 256 texts of 2 KB
// each (every text area written and escaped per request) on 127.0.0.1, next to the very same
// bytes served by the same server as a plain file. Prints requests per second, the 99th
// percentile latency and the ratio page / plain file (target: >= 0.5).
// TEXT_PAGES_BENCH_SECONDS sets each run's length (default 5).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/folders.h"
#include "layers/user_texts.h"
#include "library/register.h"
#include "remote/http_server.h"
#include "remote/register.h"
#include "support/free_port.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    double requestsPerSecond = 0;
    std::string p99 = "?";
};

std::string Slurp(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

Run Wrk(int port, const std::string& path, int seconds) {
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
std::string Body(int port, const std::string& path) {
    const std::string reply = Slurp("curl -s -i 'http://127.0.0.1:" + std::to_string(port) + path + "'");
    const size_t p = reply.find("\n\n");
    return p == std::string::npos ? std::string() : reply.substr(p + 2);
}

}  // namespace

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    if (Slurp("command -v wrk").empty()) {
        std::printf("text_pages: wrk is not installed\n");
        return 0;
    }
    const int seconds = std::getenv("TEXT_PAGES_BENCH_SECONDS") ? std::atoi(std::getenv("TEXT_PAGES_BENCH_SECONDS")) : 5;
    const fs::path app = fs::temp_directory_path() / ("orv-text-pages-" + std::to_string(::getpid()));
    fs::create_directories(app / "orvws");
    orv::SetApplicationFolders(app.string());
    orv::RegisterLibrary();
    orv::RegisterRemote();
    // 2 KB per text: credit lines, one character the page escapes in each.
    std::string text;
    while (text.size() < 2048) text += "Lighting design: Smith & Jones, Studio Two\n";
    text.resize(2048);
    for (int32_t i = 0; i < orv::kUserTextCount; ++i) orv::SetVisFXTextCreditBoth(i, text.c_str());

    orv::WEB_SERVER_SETTINGS s;
    s.bindAddress = 0x7F000001u;
    s.firstPort = static_cast<uint16_t>(orvtest::FreeLoopbackPort(SOCK_STREAM));
    orv::SetWebServerSettings(s);
    orv::SetupWebServer2(0);
    for (int i = 0; i < 400 && orv::GetWebServerPort() == 0; ++i) usleep(5000);
    const int port = orv::GetWebServerPort();
    if (port == 0) {
        std::printf("text_pages: the server did not open\n");
        return 1;
    }
    const std::string path = "/orvws/visfx_text.html";
    const std::string body = Body(port, path);
    std::ofstream(app / "orvws" / "visfx_text_plain.bin", std::ios::binary) << body;
    const Run page = Wrk(port, path, seconds);
    const Run plain = Wrk(port, "/orvws/visfx_text_plain.bin", seconds);
    const double ratio = plain.requestsPerSecond > 0 ? page.requestsPerSecond / plain.requestsPerSecond : 0;
    std::printf("%-16s %10s %12s %10s %14s %10s %8s %7s\n", "page", "bytes", "page req/s", "page p99", "plain req/s",
                "plain p99", "ratio", "target");
    std::printf("%-16s %10zu %12.0f %10s %14.0f %10s %8.2f %7.2f\n", "visfx_text.html", body.size(), page.requestsPerSecond,
                page.p99.c_str(), plain.requestsPerSecond, plain.p99.c_str(), ratio, 0.5);
    orv::StopWebServer();
    std::error_code ec;
    fs::remove_all(app, ec);
    return 0;
}
