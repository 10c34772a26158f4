// How long the program has been running, as the statistics page and the web server's status
// answers show it: "59 secs", "1m 0s", "72h 0m 2s" (hours are not folded into days).
#pragma once

#include <cstdint>

namespace orv {

// Writes the uptime into buffer (at most size - 1 characters and the terminator), with the
// prefix "Uptime " when asked. The uptime counts from the render engine's start (from the
// program's own start while the engine has not started).
void GetUptimeString(char* buffer, int16_t size, bool withPrefix);
// The same text for a given number of seconds.
void FormatUptimeString(char* buffer, int16_t size, bool withPrefix, uint32_t seconds);

// The clock the uptime is read from: seconds now and seconds at the start (tests give their own).
using UptimeClock = double (*)();
void SetUptimeClocks(UptimeClock now, UptimeClock start);

}  // namespace orv
