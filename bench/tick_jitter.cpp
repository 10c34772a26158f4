// LIBS: orv_devices_framework
// Period jitter of the real-time tick: how far each tick's interval strays from its nominal
// 8, 8 or 9 ms, over 10 s with the machine idle and again with every core kept busy.
// Prints median, 99th percentile and maximum of |interval - nominal| in microseconds; the
// baseline is the nominal period itself, and the ratio is p99 / nominal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "devices/framework/realtime.h"
#include "devices/framework/services.h"

namespace {

constexpr int kSeconds = 10;
std::vector<int64_t> gStamps;  // ns; written by the tick thread only
std::atomic<bool> gRecording{false};

void OnTick() {
    if (!gRecording.load(std::memory_order_relaxed)) return;
    if (gStamps.size() < gStamps.capacity()) gStamps.push_back(orv::platform::SystemMonotonicClock().Now());
}

void Measure(const char* label) {
    gStamps.clear();
    gStamps.reserve(static_cast<size_t>(kSeconds) * 130);
    gRecording = true;
    orv::InitRealTimeProcess();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    orv::StopRealTimeProcess();
    gRecording = false;
    // Nominal interval after tick k: phase pattern 8, 8, 9 (the first recorded tick is phase 0
    // only on the first run; recover the phase from the measured intervals' best fit).
    std::vector<double> best;
    double bestSum = 1e300;
    for (int phase = 0; phase < 3; ++phase) {
        std::vector<double> dev;
        double sum = 0;
        for (size_t i = 1; i < gStamps.size(); ++i) {
            const int p = static_cast<int>((i - 1 + static_cast<size_t>(phase)) % 3);
            const double nominal = p == 2 ? 9000.0 : 8000.0;
            const double d = std::fabs((gStamps[i] - gStamps[i - 1]) / 1000.0 - nominal);
            dev.push_back(d);
            sum += d;
        }
        if (sum < bestSum) bestSum = sum, best = dev;
    }
    std::sort(best.begin(), best.end());
    if (best.empty()) {
        std::printf("%-18s no ticks recorded\n", label);
        return;
    }
    const double median = best[best.size() / 2];
    const double p99 = best[std::min(best.size() - 1, best.size() * 99 / 100)];
    const double worst = best.back();
    std::printf("%-18s ticks %zu  jitter median %.1f us  p99 %.1f us  max %.1f us  baseline 8000/8000/9000 us  "
                "ratio p99/nominal %.4f\n",
                label, gStamps.size(), median, p99, worst, p99 / 8333.3);
}

}  // namespace

int main() {
    // Time code output is not part of the program yet: the tick's per-tick call stamps the time.
    orv::SeamFiller(orv::Subsystem::Test)(orv::MidiDeviceServices().MTCOutputRealTime, &OnTick);

    Measure("alone");

    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        load.emplace_back([&] {
            volatile double x = 1.0;
            while (!stop.load(std::memory_order_relaxed)) x = x * 1.0000001 + 0.5;
        });
    char label[64];
    std::snprintf(label, sizeof label, "%u cores loaded", cores);
    Measure(label);
    stop = true;
    for (auto& t : load) t.join();
    return 0;
}
