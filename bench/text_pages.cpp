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
#include "wrk_runs.h"

namespace fs = std::filesystem;
using orvbench::Body;
using orvbench::Run;
using orvbench::Slurp;
using orvbench::Wrk;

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
