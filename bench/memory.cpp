// LIBS: orv_wiring
// Resident memory of the program on the demo folder: idle after start-up, then after each step of
// the demo (the four presets, the demo show's cue list played through, output 1 full screen),
// with what holds it next to the size of what is shown. The cue list is played through thirty times
// (or PLAYS times): the resident size must stay flat after the second play.
//
// The benchmark is the program: it wires and runs it as main() does, on a copy of the build's demo
// folder, with its standard output in a log file that it waits on ("Start-up finished in"), and
// drives it through its own web server from a second thread. Per step it prints:
//   resident    VmRSS of this process (the program's whole resident size)
//   layer tex   the layers' movie textures (three per layer, at the movie's size) and the frames
//               the movie threads decode into
//   buffers     offscreen buffers made so far (mixes, layers shown through others, blur passes)
//   presets     the preset table (records and the parameter blocks they hold)
//   prefs       the preference files' settings as held (keys and values)
//   threads     the process's threads, and how many more than when idle (the movies' decoding
//               threads)
//   shown       the pixels on show: each output's picture and the picture of each layer that is on
//   cpu         processor use in cores over the row's window (2 s before each row, 10 s when
//               idle): the whole program, its render task ("orv-render" and the threads of Mesa's
//               software rasteriser, "llvmpipe-N", which draw its frames) and everything else
// The baseline is the goal for the idle program, 300 MB; the ratio is resident over it. The idle
// row adds the processor use of all but the render task against its goal, 0.05 of a core.
//
// usage: bench_memory [DEMO_FOLDER [PLAYS]]   (default: the build's demo folder beside bench/, 30)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/movie_open.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "library/presets.h"
#include "outputs/mix_buffers.h"
#include "platform/plist/plist.h"
#include "remote/http_server.h"
#include "shell/startup.h"
#include "program_in_process.h"
#include "support/demo_program.h"

namespace {

using namespace orv;
using namespace orvbench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kMB = 1024.0 * 1024.0;
constexpr double kGoalMB = 300.0;

std::FILE* gOut = stdout;  // the benchmark's own table (the program's output goes to the log)
fs::path gLog;

int Threads() {
    int all = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        ++all;
    return all;
}
int gIdleThreads = 0;

uint64_t PlistBytes(const platform::plist::Value& v) {
    using platform::plist::Kind;
    uint64_t bytes = sizeof(platform::plist::Value) + v.text().capacity() + v.data().capacity();
    if (v.is(Kind::Array))
        for (const auto& e : v.array()) bytes += PlistBytes(e);
    if (v.is(Kind::Dict))
        for (const auto& [key, e] : v.dict()) bytes += 48 + key.capacity() + PlistBytes(e);
    return bytes;
}

uint64_t PreferenceBytes() {
    uint64_t bytes = 0;
    for (APP_PREFS_INDEX id : {kPrefsPresets, kPrefsSettings, kPrefsMediaFilesInfo, kPrefsMediaFilesPrefs,
                               kPrefsBundleSettings, kPrefsColourPresets, kPrefsFixedSettings, kPrefsColourFX,
                               kPrefsFixtureTypes, kPrefsFixtureTypesExternal, kPrefsVisFXText}) {
        APP_PREFS_FILES* f = FindPrefsFilesFromID(id);
        if (!f) continue;
        std::lock_guard<std::recursive_mutex> hold(f->lock);
        if (!f->dictionary) continue;
        for (const auto& [key, e] : *f->dictionary) bytes += 48 + key.capacity() + PlistBytes(e);
    }
    return bytes;
}

uint64_t PresetBytes() {
    uint64_t bytes = 0;
    for (unsigned long i = 0; i < static_cast<unsigned long>(kNumPresets); ++i) {
        const ONEORVANE_PRESET* p = GetOrvanePreset(i);
        if (!p) continue;
        bytes += sizeof(ONEORVANE_PRESET) +
                 static_cast<uint64_t>(p->layers.made() + p->mixes.made()) * sizeof(ONE_CUE_PARAMETER_BLOCK);
    }
    return bytes;
}

// The layers' movie textures (A at the movie's size; B and C too for movies of more frames) and
// the frame each movie decodes into.
uint64_t LayerTextureBytes() {
    uint64_t bytes = 0;
    for (int32_t i = 0; i < GetNumOrv3Layers(); ++i) {
        const ONEGLMOVIE* m = GetGLMovie(i);
        if (!m || m->textureLoadState.load() == kBlack) continue;
        const uint32_t size = m->movieTextureSize.load();
        const uint64_t w = size >> 16, h = size & 0xFFFF;
        const int32_t frames = m->frameCount.load();
        const uint64_t one = w * h * 4;
        bytes += one * (1 + (frames > 1 ? 1 : 0) + (frames > 2 ? 1 : 0)) + one;  // + the decoded frame
    }
    return bytes;
}

uint64_t ShownBytes() {
    uint64_t bytes = 0;
    for (int32_t o = 0; o < 4; ++o) {
        const ONEGLOUTPUT* out = GetGLOutput(o);
        if (!out || !out->context) continue;
        bytes += static_cast<uint64_t>(out->bufferRect.width) * static_cast<uint64_t>(out->bufferRect.height) * 4;
    }
    for (int32_t i = 0; i < GetNumOrv3Layers(); ++i) {
        const ONEGLMOVIE* m = GetGLMovie(i);
        if (!m || m->textureLoadState.load() == kBlack || m->parameters[7].value.load() <= 0.0f) continue;
        const uint32_t size = m->movieTextureSize.load();
        bytes += static_cast<uint64_t>(size >> 16) * (size & 0xFFFF) * 4;
    }
    return bytes;
}

void Header() {
    std::fprintf(gOut, "%-34s %9s %9s %12s %8s %8s %9s %8s %20s | %s\n", "step", "resident", "layer tex", "buffers",
                 "presets", "prefs", "threads", "shown", "cpu all/render/rest", "baseline (goal)  ratio");
}

// Processor time so far in seconds: the whole process, and its render task's threads.
struct CpuTimes {
    double all = 0, render = 0;
    Clock::time_point at;
};
double StatSeconds(const fs::path& stat) {
    // utime and stime are fields 14 and 15; the name in brackets (field 2) may hold spaces.
    const std::string text = ReadText(stat);
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && in >> field; ++k) {
        if (k == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (k == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
CpuTimes ReadCpu() {
    CpuTimes t;
    t.at = Clock::now();
    t.all = StatSeconds("/proc/self/stat");
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = ReadText(it->path() / "comm");
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        // Mesa's software rasteriser draws the render task's GL frames on threads of its own.
        if (name == "orv-render" || name.rfind("llvmpipe-", 0) == 0) t.render += StatSeconds(it->path() / "stat");
    }
    return t;
}
// Cores used between two readings: the whole program, the render task, the rest.
struct CpuUse {
    double all = 0, render = 0, rest = 0;
};
CpuUse Between(const CpuTimes& a, const CpuTimes& b) {
    const double wall = std::chrono::duration<double>(b.at - a.at).count();
    if (wall <= 0) return {};
    CpuUse u;
    u.all = (b.all - a.all) / wall;
    u.render = (b.render - a.render) / wall;
    u.rest = u.all - u.render;
    return u;
}
constexpr double kIdleRestGoal = 0.05;  // a core, for all but the render task of the idle program

// Threads: all of the process's, and in brackets those added since the idle row (the movies'
// decoding threads: a movie decodes on threads of its own).
void Row(const char* step, double cpuWindow = 2.0) {
    const CpuTimes before = ReadCpu();
    std::this_thread::sleep_for(std::chrono::duration<double>(cpuWindow));
    const CpuUse cpu = Between(before, ReadCpu());
    char cpuText[40];
    std::snprintf(cpuText, sizeof cpuText, "%.3f/%.3f/%.3f", cpu.all, cpu.render, cpu.rest);
    const int all = Threads();
    if (gIdleThreads == 0) gIdleThreads = all;
    const double resident = ResidentMB();
    char buffers[32];
    std::snprintf(buffers, sizeof buffers, "%.1f (%d)", static_cast<double>(GetPBufferBytes()) / kMB, GetPBufferCount());
    char threads[32];
    std::snprintf(threads, sizeof threads, "%d (%+d)", all, all - gIdleThreads);
    std::fprintf(gOut, "%-34s %6.1f MB %6.1f MB %9s MB %5.2f MB %5.2f MB %9s %5.1f MB %20s | %.0f MB  %.3f\n", step,
                 resident, static_cast<double>(LayerTextureBytes()) / kMB, buffers,
                 static_cast<double>(PresetBytes()) / kMB, static_cast<double>(PreferenceBytes()) / kMB, threads,
                 static_cast<double>(ShownBytes()) / kMB, cpuText, kGoalMB, resident / kGoalMB);
    if (cpuWindow >= 10.0)
        std::fprintf(gOut, "idle processor use: %.3f of a core (render task %.3f), all but the render task %.3f | "
                           "baseline (goal) %.3f  ratio %.3f\n",
                     cpu.all, cpu.render, cpu.rest, kIdleRestGoal, cpu.rest / kIdleRestGoal);
    std::fflush(gOut);
}

bool Command(int port, const std::string& query) {
    const std::string reply = orvtest::HttpGet(port, "/commands/?" + query);
    return reply.rfind("HTTP/1.", 0) == 0;
}

void Settle(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::atomic<int> gResult{0};
int gPlays = 30;

void Drive() {
    if (!WaitForLog(gLog, "Start-up finished in", 120)) {
        std::fprintf(gOut, "the program did not finish its start-up; end of its log:\n%s\n", EndOfLog(gLog).c_str());
        gResult = 1;
        std::_Exit(1);
    }
    const int port = GetWebServerPort();
    Header();
    Settle(3);
    Row("idle after start-up", 10.0);
    for (int preset = 1; preset <= 4; ++preset) {
        Command(port, "RunPreset=" + std::to_string(preset));
        Settle(4);
        char step[64];
        std::snprintf(step, sizeof step, "after preset %d", preset);
        Row(step);
    }
    // The demo show's list, played through again and again: what a play takes must be given back
    // by the next, so the resident size stays flat after the second play (the first two open
    // what stays: decoders, the sound output, textures at their sizes).
    double afterSecond = 0;
    for (int play = 1; play <= gPlays; ++play) {
        Command(port, "StartPlayCueListNumber=1");
        Settle(20);  // its cues at 0, 4, 8, 12 and 16 s
        Command(port, "StopAllCuelists=");
        char step[64];
        std::snprintf(step, sizeof step, "cue list 1 played through (%d)", play);
        Row(step);
        if (play == 2) afterSecond = ResidentMB();
    }
    if (gPlays > 2)
        std::fprintf(gOut, "resident after play %d: %.1f MB | baseline (after play 2) %.1f MB  ratio %.3f  (%+.2f MB a play)\n",
                     gPlays, ResidentMB(), afterSecond, ResidentMB() / afterSecond,
                     (ResidentMB() - afterSecond) / (gPlays - 2));
    Command(port, "gotofullscreen1=1");
    Settle(4);
    Row("output 1 full screen");
    Command(port, "exitfullscreen1=1");
    Settle(2);
    Row("output 1 back in its window");
    Command(port, "quitapp=1");
    // A quit that waits on something nobody answers must not hang the benchmark.
    Settle(60);
    std::fprintf(gOut, "the program did not quit within 60 s\n");
    std::_Exit(gResult.load());
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path demo = argc > 1 && argv[1][0] != 0 ? fs::path(argv[1]) : self.parent_path().parent_path() / "demo";
    if (argc > 2) gPlays = std::max(1, std::atoi(argv[2]));
    if (!fs::exists(demo / "RerIzizi__Settings.xml")) {
        std::fprintf(stderr, "no demo folder at %s (build the project first)\n", demo.c_str());
        return 1;
    }
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const fs::path work = fs::temp_directory_path() / ("orv-bench-memory-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path app = work / "demo";
    fs::copy(demo, app, fs::copy_options::recursive);
    gLog = work / "program.log";
    // The program's standard output and error go to the log; the table to the original output.
    gOut = SendOutputToLog(gLog);
    std::fprintf(gOut, "resident memory of the program on the demo folder (%s)\n", demo.c_str());

    SetApplicationFolders(app.string());
    WireProgram();
    std::thread driver(&Drive);
    driver.detach();
    STARTUP_OPTIONS options;
    options.appName = "OrvaneTZ";
    options.runForSeconds = 140 + 27 * gPlays;
    options.argc = argc;
    options.argv = argv;
    RunOrvane(options);
    std::fprintf(gOut, "program quit; log: %s\n", gLog.c_str());
    std::fflush(gOut);
    fs::remove_all(work);
    std::_Exit(gResult.load());
}
