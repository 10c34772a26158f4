/*
 * Turns the seconds between two replaceable clocks into a short text. GetUptimeString reads both
 * clocks and passes the difference to FormatUptimeString, which drops the larger units while they
 * are zero. The clock pointers are atomics, so one can be replaced while another thread reads it.
 */
#include "hud/pages/uptime.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "core/util.h"
#include "engine/render.h"

namespace orv {
namespace {

const double gProcessStart = getFloatTimeSecsNow();

double EngineStartOrProcessStart() {
    // A start of zero or less counts as not started.
    const double start = GetApplicationStartTime();
    return start > 0.0 ? start : gProcessStart;
}

std::atomic<UptimeClock> gNow{&getFloatTimeSecsNow};
std::atomic<UptimeClock> gStart{&EngineStartOrProcessStart};

}  // namespace

void FormatUptimeString(char* buffer, int16_t size, bool withPrefix, uint32_t d) {
    if (buffer == nullptr || size <= 0) return;
    const char* prefix = withPrefix ? "Uptime " : "";
    const auto n = static_cast<size_t>(size);
    // 3725 seconds give 5 secs, 62 % 60 = 2 mins and 62 / 60 = 1 hour.
    const uint32_t secs = d % 60, mins = (d / 60) % 60, hours = (d / 60) / 60;
    if (d < 60)
        std::snprintf(buffer, n, "%s%u secs", prefix, secs);
    else if (d < 3600)
        std::snprintf(buffer, n, "%s%um %us", prefix, mins, secs);
    else
        std::snprintf(buffer, n, "%s%uh %um %us", prefix, hours, mins, secs);
}

void GetUptimeString(char* buffer, int16_t size, bool withPrefix) {
    // Whole seconds of each clock, then the difference, as the system's own conversion does.
    const auto now = static_cast<int64_t>(gNow.load()());
    const auto start = static_cast<int64_t>(gStart.load()());
    const auto d = static_cast<uint32_t>(now - start);
    FormatUptimeString(buffer, size, withPrefix, d);
}

void SetUptimeClocks(UptimeClock now, UptimeClock start) {
    // Null puts the default clock back.
    gNow = now ? now : &getFloatTimeSecsNow;
    gStart = start ? start : &EngineStartOrProcessStart;
}

}  // namespace orv
