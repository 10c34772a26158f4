// LIBS: orv_devices_av orv_sequencer orv_shell orv_devices_framework orv_control orv_engine orv_platform_threads
// Camera command pacing: 4 VISCA and 4 Pelco-D units, every unit with a change pending at every
// play-bar tick, for 60 s of a simulated clock (2,400 ticks of 25 ms, run as fast as the peers
// read). The figure is the packets each protocol's peer received (tests/peers/camera_peer.py on
// the far end of a socat pair per protocol); the baseline is the count the pacing rules predict
// for that clock (one serial command per class timer period, 4 ticks of 1/60 s for VISCA and 16
// for Pelco-D, a period either sending the head of the shared queue or letting every unit of its
// class build its next command); the ratio should lie in 0.95-1.05. The sender's cost per tick is
// printed against the 25 ms tick (target at most 1 %).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/folders.h"
#include "devices/av/camera_control.h"
#include "devices/av/register.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "platform/threads/threads.h"
#include "shell/startup.h"
#include "support/socat_pair.h"

namespace {

constexpr int kTicks = 2400;  // 60 s of 25 ms ticks
constexpr int kUnitsPerClass = 4;

// The peer script beside this source (the build compiles it by a path relative to the build folder).
std::filesystem::path PeerScript() {
    std::filesystem::path source = __FILE__;
    if (source.is_relative()) source = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / source;
    return source.parent_path().parent_path() / "tests" / "peers" / "camera_peer.py";
}

pid_t StartPeer(const std::string& kind, const std::string& port, const std::string& log) {
    const std::string script = PeerScript().string();
    const std::string command =
        "exec python3 -u '" + script + "' --kind " + kind + " --silent --seconds 600 --port '" + port + "' > '" + log + "' 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int CountLines(const std::string& log, const std::string& prefix) {
    std::ifstream in(log);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

bool WaitForCount(const std::string& log, const std::string& prefix, int want, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (CountLines(log, prefix) >= want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The pacing rules on their own: per class a timer, one shared queue of commands (by class).
void Predict(const std::vector<uint32_t>& times, int* visca, int* pelco) {
    uint32_t timer10 = 0, timer30 = 0;
    std::deque<int> queue;
    *visca = *pelco = 0;
    for (uint32_t t : times) {
        for (int u = 0; u < 2 * kUnitsPerClass; ++u) {
            const int cls = u < kUnitsPerClass ? 10 : 30;
            uint32_t& timer = cls == 10 ? timer10 : timer30;
            if (t - timer <= (cls == 10 ? 3u : 15u)) continue;
            timer = t;
            if (!queue.empty()) {
                (queue.front() == 10 ? *visca : *pelco) += 1;
                queue.pop_front();
            } else {
                for (int v = 0; v < kUnitsPerClass; ++v) queue.push_back(cls);
            }
        }
    }
}

}  // namespace

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orv-camera-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    int rc = 0;
    {
        orvtest::SocatPair visca(dir, "visca", "viscafar"), pelco(dir, "pelco", "pelcofar");
        if (!visca.ok() || !pelco.ok()) {
            std::printf("camera_pacing: socat is needed\n");
            return 1;
        }
        const std::string viscaLog = (dir / "visca.log").string(), pelcoLog = (dir / "pelco.log").string();
        const pid_t viscaPeer = StartPeer("visca", visca.b(), viscaLog);
        const pid_t pelcoPeer = StartPeer("pelcod", pelco.b(), pelcoLog);
        WaitForCount(viscaLog, "READY", 1, 10);
        WaitForCount(pelcoLog, "READY", 1, 10);

        orv::SetApplicationFolders(dir.string());
        orv::InitDeviceList();
        orv::RegisterDeviceFramework();
        orv::SetExtraSerialPortPaths({visca.a(), pelco.a()});
        orv::SetupOSXSerialPorts();
        orv::PanelKinds().Clear();
        orv::RegisterAVDevices();
        orv::PanelKinds().Find(orv::kPanelCamera)->make();
        orv::SetNumberControlPanelDevices(orv::kCameraPanelKind, 2 * kUnitsPerClass);
        orv::InitCameraDevice();
        orv::platform::ManualClock clock(orv::platform::kNanosPerSecond);
        orv::SetCameraClock(&clock);
        for (short u = 0; u < 2 * kUnitsPerClass; ++u) {
            orv::ONE_CAMERA_CONTROLLER* c = orv::GetCamera(u);
            const bool isVisca = u < kUnitsPerClass;
            c->outputPort.InputOutputType = orv::kPortSerial;
            std::snprintf(c->outputPort.theSerialPortName, sizeof c->outputPort.theSerialPortName, "%s",
                          isVisca ? "visca" : "pelco");
            orv::CheckForCTBDeviceName(&c->outputPort, &c->inputPort);
            orv::SetCameraType(u, isVisca ? 21 : 30);
            c->address.store(u % kUnitsPerClass);
            for (int i = 0; i < orv::kCameraParams; ++i) c->lastSent[static_cast<size_t>(i)].store(c->current[static_cast<size_t>(i)].load());
        }

        std::vector<uint32_t> times;
        double busyNs = 0, worstNs = 0;
        std::vector<double> costs;
        for (int tick = 0; tick < kTicks; ++tick) {
            clock.Advance(25 * orv::platform::kNanosPerMilli);
            // A new zoom for every unit: a change is always pending.
            for (short u = 0; u < 2 * kUnitsPerClass; ++u) orv::GetCamera(u)->current[3].store(1000 + (tick % 500) * 2 + u);
            times.push_back(orv::CameraTicksNow());
            const auto t0 = std::chrono::steady_clock::now();
            orv::CameraRealTimeProcess();
            const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
            busyNs += ns;
            worstNs = std::max(worstNs, ns);
            costs.push_back(ns);
            std::this_thread::sleep_for(std::chrono::microseconds(300));  // the peers keep up
        }
        int wantVisca = 0, wantPelco = 0;
        Predict(times, &wantVisca, &wantPelco);
        WaitForCount(viscaLog, "RX ", wantVisca, 20);
        WaitForCount(pelcoLog, "RX ", wantPelco, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // anything beyond the prediction
        const int gotVisca = CountLines(viscaLog, "RX "), gotPelco = CountLines(pelcoLog, "RX ");
        const int badPelco = CountLines(pelcoLog, "BAD ");
        orv::SetCameraClock(nullptr);
        orv::ShutDownOSXSerialPorts();
        for (pid_t p : {viscaPeer, pelcoPeer}) {
            ::kill(p, SIGTERM);
            int st = 0;
            ::waitpid(p, &st, 0);
        }
        const double rv = wantVisca ? static_cast<double>(gotVisca) / wantVisca : 0;
        const double rp = wantPelco ? static_cast<double>(gotPelco) / wantPelco : 0;
        std::printf("VISCA packets at the peer: %d  baseline (pacing rules) %d  ratio %.3f (target 0.95-1.05)\n", gotVisca,
                    wantVisca, rv);
        std::printf("Pelco-D packets at the peer: %d  baseline (pacing rules) %d  ratio %.3f (target 0.95-1.05), %d bad "
                    "checksums\n",
                    gotPelco, wantPelco, rp, badPelco);
        std::sort(costs.begin(), costs.end());
        const double p99Ns = costs[costs.size() * 99 / 100];
        const double meanPct = busyNs / kTicks / 25e6 * 100, worstPct = worstNs / 25e6 * 100;
        std::printf("sender cost per tick: mean %.2f us (%.4f %% of the 25 ms tick, target <= 1 %%), p99 %.2f us (%.3f %%), "
                    "worst %.2f us (%.3f %%)\n",
                    busyNs / kTicks / 1000, meanPct, p99Ns / 1000, p99Ns / 25e6 * 100, worstNs / 1000, worstPct);
        rc = (rv >= 0.95 && rv <= 1.05 && rp >= 0.95 && rp <= 1.05 && badPelco == 0) ? 0 : 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
