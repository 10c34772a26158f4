// LIBS: orv_remote orv_library orv_engine
// The template pages under load: wrk against presets.html (800 presets), layers.html (32 layers)
// and "?GetLayerJSON=" on 127.0.0.1, each next to the very same bytes served by the same server as
// a plain file (no tags to run). Prints requests per second, the 99th percentile latency and the
// ratio page / plain file (targets: >= 0.5 for the pages, >= 0.8 for the JSON). Beside them, the
// server thread's processor time per request for each and their ratio plain / page: on a busy
// machine the rates swing with the load, the processor times much less.
// WEB_PAGES_BENCH_SECONDS sets each run's length (default 5); WEB_PAGES_BENCH_ONLY=<text> runs only
// the cases whose name holds the text (for a profiler).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/folders.h"
#include "engine/engine.h"
#include "library/presets.h"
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
        std::printf("web_pages: wrk is not installed\n");
        return 0;
    }
    const int seconds = std::getenv("WEB_PAGES_BENCH_SECONDS") ? std::atoi(std::getenv("WEB_PAGES_BENCH_SECONDS")) : 5;
    const fs::path app = fs::temp_directory_path() / ("orv-web-pages-" + std::to_string(::getpid()));
    fs::create_directories(app / "orvws");
    orv::SetApplicationFolders(app.string());
    orv::RegisterLibrary();
    orv::RegisterRemote();
    orv::SetMaxOrvLayers(2, 32);
    for (int16_t p = 0; p < 800; ++p) orv::SetOrvaneIIIPresetName(p, ("preset " + std::to_string(p + 1)).c_str());

    orv::WEB_SERVER_SETTINGS s;
    s.bindAddress = 0x7F000001u;
    s.firstPort = static_cast<uint16_t>(orvtest::FreeLoopbackPort(SOCK_STREAM));
    orv::SetWebServerSettings(s);
    orv::SetupWebServer2(0);
    for (int i = 0; i < 400 && orv::GetWebServerPort() == 0; ++i) usleep(5000);
    const int port = orv::GetWebServerPort();
    if (port == 0) {
        std::printf("web_pages: the server did not open\n");
        return 1;
    }

    struct Case {
        const char* name;
        std::string path;
        const char* plainName;
        double target;
    };
    const Case cases[] = {
        {"presets.html", "/orvws/presets.html", "presets_plain.bin", 0.5},
        {"layers.html", "/orvws/layers.html", "layers_plain.bin", 0.5},
        {"GetLayerJSON", "/commands/?GetLayerJSON=0", "layers_json_plain.bin", 0.8},
    };
    std::printf("%-14s %12s %10s %14s %10s %8s %7s %12s %12s %10s\n", "page", "page req/s", "page p99", "plain req/s",
                "plain p99", "ratio", "target", "page cpu us", "plain cpu us", "cpu ratio");
    const char* only = std::getenv("WEB_PAGES_BENCH_ONLY");
    for (const Case& c : cases) {
        if (only && *only && std::string(c.name).find(only) == std::string::npos) continue;
        // The same bytes as a plain file of the web folder beside the application.
        std::ofstream(app / "orvws" / c.plainName, std::ios::binary) << Body(port, c.path);
        const Run page = Wrk(port, c.path, seconds, "orv-http");
        const Run plain = Wrk(port, std::string("/orvws/") + c.plainName, seconds, "orv-http");
        const double ratio = plain.requestsPerSecond > 0 ? page.requestsPerSecond / plain.requestsPerSecond : 0;
        const double cpuRatio = page.cpuUsPerRequest > 0 ? plain.cpuUsPerRequest / page.cpuUsPerRequest : 0;
        std::printf("%-14s %12.0f %10s %14.0f %10s %8.2f %7.2f %12.1f %12.1f %10.2f\n", c.name, page.requestsPerSecond,
                    page.p99.c_str(), plain.requestsPerSecond, plain.p99.c_str(), ratio, c.target, page.cpuUsPerRequest,
                    plain.cpuUsPerRequest, cpuRatio);
    }
    orv::StopWebServer();
    std::error_code ec;
    fs::remove_all(app, ec);
    return 0;
}
