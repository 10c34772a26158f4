// LIBS:
// Start-up time of the shipped program on a copy of the demo folder: from starting the process
// to its "Start-up finished in" line, the median of 5 runs (argument 1 sets the count), for
//
//   cold: a fresh copy of the demo folder and an empty GL shader cache, as on a new machine;
//   warm: the same copy started before (its settings, library analysis and the GL shader cache of
//         the compiled colour FX and HUD programs made by the earlier start) and the files it
//         reads already in the system's file cache.
//
// Then where the time goes: each start-up step of the start-up log (the "Start-up step NAME at T
// s" lines of Library/Logs/startup.log), the median of its duration over the runs, cold and warm.
// The figure is the cold median, the baseline the warm one, the ratio cold / warm.
//
// Run from the build folder: bench/bench_startup [runs]. ORVANETZ_LOOPBACK_ONLY=1 is set for the
// program; the demo's ports may be taken by another run, in which case the program takes the next
// free web port and logs that the others are in use (start-up goes on).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Run {
    double seconds = -1;                     // process start to "Start-up finished in"; -1: never
    std::vector<std::pair<std::string, double>> steps;  // step name, its duration
};

// The step lines of one start: each step lasts until the next one begins; the last one until
// the "Start-up finished" line.
std::vector<std::pair<std::string, double>> StepDurations(const std::string& log) {
    std::vector<std::pair<std::string, double>> starts;
    double finished = -1;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("Start-up step ");
        if (at != std::string::npos) {
            const size_t atTime = line.rfind(" at ");
            if (atTime == std::string::npos || atTime < at) continue;
            starts.emplace_back(line.substr(at + 14, atTime - at - 14), std::atof(line.c_str() + atTime + 4));
            if (starts.back().first == "EventLoop") break;
            continue;
        }
        const size_t fin = line.find("Start-up finished in ");
        if (fin != std::string::npos) finished = std::atof(line.c_str() + fin + 21);
    }
    std::vector<std::pair<std::string, double>> out;
    for (size_t i = 0; i < starts.size(); ++i) {
        if (starts[i].first == "EventLoop") break;
        const double end = i + 1 < starts.size() ? starts[i + 1].second : (finished >= 0 ? finished : starts[i].second);
        out.emplace_back(starts[i].first, std::max(0.0, end - starts[i].second));
    }
    return out;
}

Run StartOnce(const fs::path& program, const fs::path& app, const fs::path& shaderCache, const fs::path& output) {
    Run run;
    // The previous run's output must not be taken for this one's.
    std::error_code ec;
    fs::remove(output, ec);
    const auto began = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        setenv("MESA_SHADER_CACHE_DIR", shaderCache.c_str(), 1);
        unsetenv("DISPLAY");
        execl(program.c_str(), program.c_str(), "--app-dir", app.c_str(), "--run-for", "0.5", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto until = began + std::chrono::seconds(300);
    int status = 0;
    bool ended = false;
    while (Clock::now() < until) {
        if (ReadFile(output).find("Start-up finished in ") != std::string::npos) {
            run.seconds = std::chrono::duration<double>(Clock::now() - began).count();
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended) {
        for (int i = 0; i < 400 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    run.steps = StepDurations(ReadFile(app / "Library" / "Logs" / "startup.log"));
    // What comes before the start-up sequence (loading the program, its libraries, the wiring):
    // the time to the line less the sequence's own figure.
    const std::string out = ReadFile(output);
    const size_t at = out.find("Start-up finished in ");
    if (run.seconds >= 0 && at != std::string::npos)
        run.steps.insert(run.steps.begin(), {"(before the start-up sequence: loading, wiring)",
                                             std::max(0.0, run.seconds - std::atof(out.c_str() + at + 21))});
    return run;
}

void Collect(const std::vector<Run>& runs, std::map<std::string, std::vector<double>>& steps, std::vector<std::string>& order,
             std::vector<double>& totals) {
    for (const Run& r : runs) {
        if (r.seconds >= 0) totals.push_back(r.seconds);
        // A step that comes several times in one start (one line per item) counts as its sum.
        std::map<std::string, double> sums;
        for (const auto& [name, d] : r.steps) {
            if (!steps.count(name) && !sums.count(name)) order.push_back(name);
            sums[name] += d;
        }
        for (const auto& [name, d] : sums) steps[name].push_back(d);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
    const fs::path program = build / "src" / "orvanetz";
    const fs::path demo = build / "demo";
    if (!fs::exists(program) || !fs::exists(demo / "RerIzizi__Settings.xml")) {
        std::fprintf(stderr, "bench_startup: needs %s and the demo folder %s (build everything first)\n", program.c_str(),
                     demo.c_str());
        return 1;
    }
    char pattern[] = "/tmp/orv-bench-startup-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) return 1;
    const fs::path work = made;

    std::vector<Run> cold, warm;
    for (int i = 0; i < count; ++i) {
        // Cold: a fresh folder and an empty shader cache.
        const fs::path app = work / ("cold" + std::to_string(i));
        fs::copy(demo, app, fs::copy_options::recursive);
        fs::create_directories(work / ("cache" + std::to_string(i)));
        cold.push_back(StartOnce(program, app, work / ("cache" + std::to_string(i)), work / "output.txt"));
        std::printf("cold run %d: %.2f s\n", i + 1, cold.back().seconds);
        std::fflush(stdout);
    }
    // Warm: the first cold folder and its shader cache, started again.
    const fs::path warmApp = work / "cold0";
    for (int i = 0; i < count; ++i) {
        warm.push_back(StartOnce(program, warmApp, work / "cache0", work / "output.txt"));
        std::printf("warm run %d: %.2f s\n", i + 1, warm.back().seconds);
        std::fflush(stdout);
    }

    std::map<std::string, std::vector<double>> coldSteps, warmSteps;
    std::vector<std::string> order, warmOrder;
    std::vector<double> coldTotals, warmTotals;
    Collect(cold, coldSteps, order, coldTotals);
    Collect(warm, warmSteps, warmOrder, warmTotals);
    for (const std::string& n : warmOrder)
        if (!coldSteps.count(n)) order.push_back(n);

    std::printf("\nwhere the time goes (median seconds per start-up step, %d runs each)\n", count);
    std::printf("%-52s %9s %9s\n", "step", "cold", "warm");
    double coldSum = 0, warmSum = 0;
    for (const std::string& n : order) {
        const double c = coldSteps.count(n) ? Median(coldSteps[n]) : 0;
        const double w = warmSteps.count(n) ? Median(warmSteps[n]) : 0;
        coldSum += c;
        warmSum += w;
        if (c < 0.005 && w < 0.005) continue;  // steps of under 5 ms are left out of the table
        std::printf("%-52s %9.3f %9.3f\n", n.c_str(), c, w);
    }
    std::printf("%-52s %9.3f %9.3f\n", "(sum of the steps)", coldSum, warmSum);
    const double c = Median(coldTotals), w = Median(warmTotals);
    std::printf("\nstart to \"Start-up finished\", median of %d: cold %.3f s (%zu finished), warm %.3f s (%zu finished)\n",
                count, c, coldTotals.size(), w, warmTotals.size());
    std::printf("figure (cold) %.3f s, baseline (warm) %.3f s, ratio %.2f\n", c, w, w > 0 ? c / w : 0.0);
    std::error_code ec;
    fs::remove_all(work, ec);
    return coldTotals.size() == static_cast<size_t>(count) && warmTotals.size() == static_cast<size_t>(count) ? 0 : 1;
}
