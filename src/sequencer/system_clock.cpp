/*
 * Two atomic function pointers hold the wall-clock and tick sources. SystemClock() copies both
 * into a struct that callers call through, and a test can swap either one at run time. Neither
 * pointer is ever null, so callers need no test.
 */
#include "sequencer/system_clock.h"

#include <atomic>
#include <ctime>

namespace orv {
namespace {

void MachineGetTime(int16_t* hours, int16_t* mins, int16_t* secs, int16_t* dayOfWeek) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    *hours = static_cast<int16_t>(local.tm_hour);
    *mins = static_cast<int16_t>(local.tm_min);
    *secs = static_cast<int16_t>(local.tm_sec);
    *dayOfWeek = static_cast<int16_t>(local.tm_wday + 1);
}

uint32_t MachineTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole seconds give 60 ticks each and the nanoseconds are divided by 16666666, so 2.5 s gives
    // 120 + 30 = 150. The cast wraps at 32 bits.
    return static_cast<uint32_t>(ts.tv_sec * 60 + ts.tv_nsec / (1000000000 / 60));
}

using GetTimeFn = decltype(SequencerSystemClock::GetTime);
using TickCountFn = decltype(SequencerSystemClock::TickCount);
std::atomic<GetTimeFn> gGetTime{&MachineGetTime};
std::atomic<TickCountFn> gTickCount{&MachineTickCount};

}  // namespace

SequencerSystemClock SystemClock() {
    return SequencerSystemClock{gGetTime.load(std::memory_order_acquire), gTickCount.load(std::memory_order_acquire)};
}

void SetSequencerClockForTests(const SequencerSystemClock& clock) {
    gGetTime.store(clock.GetTime ? clock.GetTime : &MachineGetTime, std::memory_order_release);
    gTickCount.store(clock.TickCount ? clock.TickCount : &MachineTickCount, std::memory_order_release);
}

}  // namespace orv
