// LIBS: orv_devices_av orv_sequencer orv_shell orv_devices_framework orv_control orv_engine
// Custom serial cues at a pseudo-terminal peer: 1,000 cues fired through the device table, each
// timed from the fire to the first byte read at the far end of a socat pair (p50 and p99), and a
// 32,768-byte preset's throughput. The baseline is a plain write/read loop on a second pair (the
// same bytes written to the near end's descriptor); the ratios are p99 - plain p99 (target at
// most 25 ms) and preset throughput / plain throughput (target at least 0.9).
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/folders.h"
#include "devices/av/custom_serial.h"
#include "devices/av/register.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/realtime.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "shell/startup.h"
#include "support/socat_pair.h"

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Reads until `want` bytes came (or 5 s passed); the time of the first byte.
double ReadAll(int fd, size_t want, double* first) {
    size_t got = 0;
    *first = -1;
    const double end = NowMs() + 5000;
    std::vector<uint8_t> buf(65536);
    while (got < want && NowMs() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n <= 0) continue;
        if (*first < 0) *first = NowMs();
        got += static_cast<size_t>(n);
    }
    return NowMs();
}

double Percentile(std::vector<double> v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

}  // namespace

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orv-serial-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        orvtest::SocatPair dev(dir, "dev", "devfar"), plain(dir, "plain", "plainfar");
        if (!dev.ok() || !plain.ok()) {
            std::printf("serial_cue: socat is needed\n");
            return 1;
        }
        orv::SetApplicationFolders(dir.string());
        orv::InitDeviceList();
        orv::RegisterDeviceFramework();
        orv::SetExtraSerialPortPaths({dev.a()});
        orv::SetupOSXSerialPorts();
        orv::PanelKinds().Clear();
        orv::RegisterAVDevices();
        orv::PanelKinds().Find(orv::kPanelGenSerial)->make();
        orv::SetNumberControlPanelDevices(orv::kGenSerialPanelKind, 1);
        orv::InitGenSerialDevice();
        orv::SERIALDEVICE* out = orv::GetGenSerialOutputPort(0);
        out->InputOutputType = orv::kPortSerial;
        out->UseSerialPort = 0;
        orv::SetGenSerialPreset(0, 0, "cue", "[1b]\"Q1*1!\"[0d]");
        orv::SetGenSerialPreset(0, 1, "long", "[S]");
        orv::InitRealTimeProcess();  // pushes on what the line cannot take at once
        const int far = orvtest::SocatPair::OpenFarEnd(dev.b());
        const int plainNear = orvtest::SocatPair::OpenFarEnd(plain.a());
        const int plainFar = orvtest::SocatPair::OpenFarEnd(plain.b());

        std::vector<double> cue, base;
        orv::THE_SEQ_CUE c{};
        c.DeviceType = orv::kGenSerialDevice;
        c.Command = 2;
        const std::string bytes = "\x1bQ1*1!\r";
        for (int i = 0; i < 1000; ++i) {
            double first = 0;
            const double t0 = NowMs();
            orv::ProcessSequencerOutput(&c);
            ReadAll(far, 7, &first);
            cue.push_back(first - t0);
            const double t1 = NowMs();
            if (::write(plainNear, bytes.data(), bytes.size()) < 0) break;
            ReadAll(plainFar, 7, &first);
            base.push_back(first - t1);
        }
        // Throughput of a 32,768-byte preset against the same bytes written plainly.
        std::string text(orv::kPresetCompileBufferSize, 'k');
        c.Command = 3;
        c.Macro2_s = text.data();
        double first = 0;
        double t0 = NowMs();
        orv::ProcessSequencerOutput(&c);
        const double presetMs = ReadAll(far, text.size(), &first) - t0;
        c.Macro2_s = nullptr;
        // The plain loop: one thread writes the same bytes, this one reads them.
        t0 = NowMs();
        std::thread writer([&] {
            size_t written = 0;
            while (written < text.size()) {
                const ssize_t n = ::write(plainNear, text.data() + written, text.size() - written);
                if (n > 0) {
                    written += static_cast<size_t>(n);
                } else {
                    pollfd p{plainNear, POLLOUT, 0};
                    ::poll(&p, 1, 10);
                }
            }
        });
        const double plainMs = ReadAll(plainFar, text.size(), &first) - t0;
        writer.join();
        orv::StopRealTimeProcess();
        orv::ShutDownOSXSerialPorts();
        ::close(far);
        ::close(plainNear);
        ::close(plainFar);

        const double p50 = Percentile(cue, 50), p99 = Percentile(cue, 99);
        const double b50 = Percentile(base, 50), b99 = Percentile(base, 99);
        std::printf("cue to first byte: p50 %.2f ms  p99 %.2f ms  baseline plain write p50 %.2f ms  p99 %.2f ms  "
                    "p99 difference %.2f ms (target <= 25)\n",
                    p50, p99, b50, b99, p99 - b99);
        const double presetRate = text.size() / presetMs, plainRate = text.size() / std::max(plainMs, 0.001);
        std::printf("32768-byte preset: %.1f ms (%.0f bytes/ms)  baseline plain %.1f ms (%.0f bytes/ms)  ratio %.2f "
                    "(target >= 0.9)\n",
                    presetMs, presetRate, plainMs, plainRate, presetRate / plainRate);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
