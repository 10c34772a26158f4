// LIBS: orv_devices_framework orv_shell orv_platform_ipc orv_core
// The capture monitor's producers: four threads capture 2,500 records each (the monitor's cost per
// record against a bare ring write of the same record as the baseline, timed from a common start
// so that starting the threads is not counted); the main thread's drain of a ring's worth of
// records into the list; and the command channel's round trip (p99).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/pools.h"
#include "devices/framework/capture.h"
#include "devices/framework/cue.h"
#include "platform/ipc/command_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kThreads = 4;
constexpr int kPerThread = 2500;
// The ring takes 2,500 records but reads as empty when a whole ring is written: for the drain,
// 624 a thread keeps every record.
constexpr int kPerThreadForDrain = 624;

// Every thread waits for the common start; the time runs from the start until the last is done.
double NanosecondsPerRecord(void (*produce)(int count), int perThread) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, perThread] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            produce(perThread);
        });
    while (ready.load() < kThreads) std::this_thread::yield();
    const auto start = Clock::now();
    go.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();
    const auto end = Clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / (kThreads * perThread);
}

void BareRingWrites(int count);
void CaptureRecords(int count);

orv::CIRCULAR_QUEUE gBare;

void BareRingWrites(int count) {
    orv::THE_SEQ_CUE cue{};
    cue.DeviceType = 3;
    for (int i = 0; i < count; ++i) {
        cue.Data1 = static_cast<int16_t>(i);
        orv::Queue(&gBare, &cue);
    }
}

void CaptureRecords(int count) {
    orv::THE_SEQ_CUE cue{};
    cue.DeviceType = 3;
    for (int i = 0; i < count; ++i) {
        cue.Data1 = static_cast<int16_t>(i);
        orv::CaptureDecodedCue(&cue);
    }
}

}  // namespace

int main() {
    using namespace orv;
    constexpr int kRounds = 200;

    // Baseline: the same record copied into a ring by the same threads, nothing else done.
    InitQueueTestInit(&gBare, 2500, static_cast<int32_t>(sizeof(THE_SEQ_CUE)));
    double baseline = 0, capture = 0, drainMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        ClearQueue(&gBare);
        baseline += NanosecondsPerRecord(&BareRingWrites, kPerThread);

        ResetCaptureForTests();
        StartCaptureMonitorForTests();
        CaptureButtonPress(1);  // input on; decoded cues are recorded by default
        capture += NanosecondsPerRecord(&CaptureRecords, kPerThread);

        // The drain: a ring's worth of records, taken into the list on this thread.
        ResetCaptureForTests();
        StartCaptureMonitorForTests();
        CaptureButtonPress(1);
        NanosecondsPerRecord(&CaptureRecords, kPerThreadForDrain);
        const auto start = Clock::now();
        CaptureNullProcess();
        drainMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    baseline /= kRounds;
    capture /= kRounds;
    drainMs /= kRounds;
    std::printf("capture record: %.1f ns (bare ring write %.1f ns, ratio %.2f; target <= 1.5)\n", capture, baseline,
                capture / baseline);
    std::printf("main-thread drain of %d records: %.3f ms (target < 20 ms)\n", kThreads * kPerThreadForDrain, drainMs);

    // The command channel: one request and its reply through the socket.
    platform::ipc::CommandSocketServer server;
    const std::string path = "/tmp/orvanetz-bench-" + std::to_string(::getpid()) + ".sock";
    std::string error;
    if (!server.Open(path, &error)) {
        std::printf("command channel: cannot open %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    platform::ipc::CommandSocketClient client;
    client.Connect(path);
    std::vector<double> trips;
    for (int i = 0; i < 2000; ++i) {
        const auto start = Clock::now();
        client.SendLine("misc STAL");
        std::string reply;
        client.ReadLine(&reply, 1000, [&] { server.Poll([](const std::string&) { return std::string("0 ok"); }); });
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(trips.begin(), trips.end());
    std::printf("command channel round trip: p50 %.3f ms, p99 %.3f ms (target p99 < 5 ms)\n", trips[trips.size() / 2],
                trips[trips.size() * 99 / 100]);
    return 0;
}
