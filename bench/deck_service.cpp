// LIBS: orv_devices_av orv_sequencer orv_shell orv_devices_framework orv_control orv_engine
// Service rate of the 9-pin deck threads, seen from the far end of the deck's port: two decks
// poll their time on two socat pairs, one at 25 fps and one at 30 fps, and a reader stamps each
// poll packet as it arrives. Prints the mean packet interval (nominal 40.00 and 33.33 ms) and the
// 99th percentile of |interval - nominal|; the baseline is a bare clock_nanosleep loop at the
// same periods over the same time, and the ratio is deck p99 / bare p99.
// Usage: bench_deck_service [seconds]   (default 30)
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/folders.h"
#include "core/prefs.h"
#include "devices/av/register.h"
#include "devices/av/sony_deck.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "shell/startup.h"
#include "support/socat_pair.h"

namespace {

int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Stamps the arrival of each 4-byte poll packet on fd until `stop`.
void Reader(int fd, std::vector<int64_t>* stamps, const std::atomic<bool>* stop) {
    size_t pending = 0;
    while (!stop->load()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        uint8_t buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) continue;
        const int64_t now = NowNs();
        pending += static_cast<size_t>(n);
        while (pending >= 4) {
            stamps->push_back(now);
            pending -= 4;
        }
    }
}

struct Figures {
    double meanMs = 0, p99Us = 0;
    size_t count = 0;
};

Figures Analyse(const std::vector<int64_t>& stamps, double nominalMs) {
    Figures f;
    if (stamps.size() < 3) return f;
    std::vector<double> dev;
    for (size_t i = 2; i < stamps.size(); ++i)  // the first interval includes the start
        dev.push_back(std::fabs((stamps[i] - stamps[i - 1]) / 1e6 - nominalMs) * 1000.0);
    f.count = stamps.size();
    f.meanMs = (stamps.back() - stamps[1]) / 1e6 / static_cast<double>(stamps.size() - 2);
    std::sort(dev.begin(), dev.end());
    f.p99Us = dev[std::min(dev.size() - 1, dev.size() * 99 / 100)];
    return f;
}

// The baseline: a bare absolute-deadline loop at the period.
Figures BareLoop(int64_t periodNs, double seconds) {
    std::vector<int64_t> stamps;
    int64_t deadline = NowNs();
    const int64_t end = deadline + static_cast<int64_t>(seconds * 1e9);
    while (deadline < end) {
        deadline += periodNs;
        timespec t{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
        stamps.push_back(NowNs());
    }
    return Analyse(stamps, periodNs / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orv-deck-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        orvtest::SocatPair a(dir, "deck25", "far25"), b(dir, "deck30", "far30");
        if (!a.ok() || !b.ok()) {
            std::printf("deck_service: socat is needed\n");
            return 1;
        }
        orv::SetApplicationFolders(dir.string());
        orv::InitDeviceList();
        orv::RegisterDeviceFramework();
        orv::SetExtraSerialPortPaths({a.a(), b.a()});
        orv::SetupOSXSerialPorts();
        orv::PanelKinds().Clear();
        orv::RegisterAVDevices();
        orv::PanelKinds().Find(orv::kPanelSonySerial)->make();
        orv::SetNumberControlPanelDevices(orv::kSonyPanelKind, 2);
        orv::InitSonyDevice();
        const int far25 = orvtest::SocatPair::OpenFarEnd(a.b()), far30 = orvtest::SocatPair::OpenFarEnd(b.b());
        for (short d = 0; d < 2; ++d) {
            orv::SERIALDEVICE* out = orv::GetSonyOutputPort(d);
            out->InputOutputType = orv::kPortSerial;
            out->UseSerialPort = d;
        }
        std::vector<int64_t> s25, s30;
        s25.reserve(4096);
        s30.reserve(4096);
        std::atomic<bool> stop{false};
        std::thread r25(Reader, far25, &s25, &stop), r30(Reader, far30, &s30, &stop);
        orv::SetSonyFlags(0, 3);  // poll, 25 fps
        orv::SetSonyFlags(1, 1);  // poll, 30 fps
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        orv::SetSonyFlags(0, 0);
        orv::SetSonyFlags(1, 0);
        stop.store(true);
        r25.join();
        r30.join();
        orv::StopSonyDeckThreads();
        orv::ShutDownOSXSerialPorts();
        ::close(far25);
        ::close(far30);

        const Figures d25 = Analyse(s25, 40.0), d30 = Analyse(s30, 1000.0 / 30.0);
        const Figures b25 = BareLoop(40000000, seconds), b30 = BareLoop(33333333, seconds);
        std::printf("deck 25 fps: %zu packets  mean %.3f ms (nominal 40.000, %+.2f %%)  p99 jitter %.0f us  "
                    "baseline bare loop p99 %.0f us  ratio %.2f\n",
                    d25.count, d25.meanMs, (d25.meanMs / 40.0 - 1) * 100, d25.p99Us, b25.p99Us,
                    b25.p99Us > 0 ? d25.p99Us / b25.p99Us : 0.0);
        std::printf("deck 30 fps: %zu packets  mean %.3f ms (nominal 33.333, %+.2f %%)  p99 jitter %.0f us  "
                    "baseline bare loop p99 %.0f us  ratio %.2f\n",
                    d30.count, d30.meanMs, (d30.meanMs / (1000.0 / 30.0) - 1) * 100, d30.p99Us, b30.p99Us,
                    b30.p99Us > 0 ? d30.p99Us / b30.p99Us : 0.0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
