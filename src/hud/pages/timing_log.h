// The timing log: while the operator has it on ("Start Log" on the Stats tab), eight render
// timers are recorded once per rendered frame for up to 200 frames, as one line per frame in
// "LogPerformanceFile.txt" beside the application and as rows in memory for the profile's
// timing graph. Logging switches itself off after 200 rows.
//
// Threads: DoLogFile runs on the render task and only formats; the file is opened, written and
// cut by the statistics worker thread. The rows in memory are read by the report (main thread or
// worker) while a run may write them: a reader takes the rows before `savedLogFileCount`.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace orv {

struct TIMER_LOG_ENTRY {
    int16_t timer;
    uint8_t flags;   // 0x01 bar in a row's upper half, 0x02 lower half, 0x10 line, 0x20 dot
    int16_t colour;  // palette index
};
constexpr int32_t kTimerLogEntries = 8;
constexpr int32_t kTimerLogRows = 200;
extern const std::array<TIMER_LOG_ENTRY, kTimerLogEntries> theTimerLogs;

struct SAVED_TIMER_STAT {
    int16_t timer = 0;
    float time = 0;     // seconds since system start
    float last = 0;     // microseconds
    float average = 0;  // microseconds
    float rate = 0;     // per second
};

// Mode 1 answers whether logging is wanted; mode 2 sets it and answers it; other modes false.
bool LogPerformanceFileOnOff(int32_t mode, bool on);
// The per-frame step (render task).
void DoLogFile();
// Rows available to the graph, and one entry of a row (null outside).
int32_t GetSavedLogFileCount();
const SAVED_TIMER_STAT* GetSavedTimerStat(int32_t row, int32_t entry);
// Back to the state at start-up (tests; waits for the writer first).
void ResetTimingLog();

}  // namespace orv
