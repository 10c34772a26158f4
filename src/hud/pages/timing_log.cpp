/*
 * Records a fixed set of timers per frame and hands the file work over as jobs.
 * LogPerformanceFileOnOff only sets a request; DoLogFile compares it with logFileOpened and takes
 * at most one step per call: open, write a row, or close. A row goes into savedTimerStats directly
 * and to the file as a posted line. Only jobs touch LogTextFile, and their order puts the open
 * before the lines and the close after them.
 */
#include "hud/pages/timing_log.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "core/folders.h"
#include "core/logs.h"
#include "core/util.h"
#include "hud/pages/stats_worker.h"
#include "liveinput/render_timers.h"

namespace orv {

const std::array<TIMER_LOG_ENTRY, kTimerLogEntries> theTimerLogs = {{
    {0, 0x01, 56}, {14, 0x10, 10}, {21, 0x10, 45}, {7, 0x02, 60},
    {8, 0x02, 38}, {15, 0x02, 45}, {16, 0x02, 56}, {13, 0x01, 10},
}};

namespace {

std::atomic<bool> logPerformanceStats{false};
// True once an open has been posted, not once it has worked: after a failed open the rows in
// memory still fill, and WriteLineJob drops the lines.
bool logFileOpened = false;  // render task only
std::atomic<bool> canOpenLogFile{true};
int32_t logFileCount = 0;  // render task only
std::atomic<int32_t> savedLogFileCount{0};
std::array<std::array<SAVED_TIMER_STAT, kTimerLogEntries>, kTimerLogRows> savedTimerStats{};

// The open file, owned by the worker thread.
std::FILE* LogTextFile = nullptr;

// Worker: the file beside the application, written from its start; the header line.
void OpenLogFileJob() {
    const std::string path = ApplicationFolder() + "/LogPerformanceFile.txt";
    // Written from its start: what a longer earlier run left beyond this run's lines goes.
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        const int error = errno;
        std::printf("LOG Cant write stats LOG file :%d\n", error);
        printToLog(kLogWrite, kLogStartup, 0, 0, "LOG Cant write stats LOG file :%d\n", error);
        canOpenLogFile = false;  // not tried again in this run of the program
        return;
    }
    LogTextFile = f;
    std::fprintf(f, "\n\r//---------%s %s \n", "OrvaneTZ", GetDateTimeStringNow(3));
}

void WriteLineJob(const std::string& line) {
    if (LogTextFile) std::fputs(line.c_str(), LogTextFile);
}

void CloseLogFileJob() {
    if (!LogTextFile) return;
    std::fclose(LogTextFile);
    LogTextFile = nullptr;
}

// Render task: the line of this frame, and the row in memory.
void WriteCurrentPerformanceInfo() {
    char text[1024];
    int n = std::snprintf(text, sizeof text, "LOG %d (%.3f) ", logFileCount, getFloatTimeSecsNow());
    for (int32_t i = 0; i < kTimerLogEntries; ++i) {
        const int16_t t = theTimerLogs[static_cast<size_t>(i)].timer;
        const float last = glPerformanceGetTimeNoAverage(t), average = glPerformanceGetTime(t),
                    rate = glPerformanceGetTimerFPS(t);
        // snprintf returns the length it wanted, so n can pass 1024 when the text is cut. The test
        // then stops further appends, while the row in memory is still filled.
        if (n > 0 && static_cast<size_t>(n) < sizeof text)
            n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "#%d-a(%.3f)-b(%.3f)-c(%.3f) ", t,
                               static_cast<double>(last), static_cast<double>(average), static_cast<double>(rate));
        if (logFileCount < kTimerLogRows) {
            SAVED_TIMER_STAT& s = savedTimerStats[static_cast<size_t>(logFileCount)][static_cast<size_t>(i)];
            s.timer = t;
            s.time = static_cast<float>(getFloatTimeSecsNow());
            s.last = last;
            s.average = average;
            s.rate = rate;
        }
    }
    std::string line(text);
    line += "\n";
    // The job owns its line, because it may run after this function has returned.
    PostStatsJob([line = std::move(line)] { WriteLineJob(line); });
}

}  // namespace

bool LogPerformanceFileOnOff(int32_t mode, bool on) {
    if (mode == 1) return logPerformanceStats.load();
    if (mode == 2) {
        logPerformanceStats = on;
        return on;
    }
    return false;
}

void DoLogFile() {
    const bool wanted = logPerformanceStats.load();
    if (wanted && logFileOpened) {
        if (logFileCount >= kTimerLogRows) {
            // Only the request is cleared here; the next call finds it off with the log still open
            // and posts the close.
            LogPerformanceFileOnOff(2, false);
        } else {
            WriteCurrentPerformanceInfo();
            // Stored before the increment, so during a run the newest row is not counted: once row
            // 5 is written the count is 5, which covers rows 0 to 4. The close stores the full
            // count, 200 after a complete run.
            savedLogFileCount = logFileCount;
            ++logFileCount;
        }
    } else if (wanted && !logFileOpened) {
        if (canOpenLogFile.load()) {
            // The open itself happens on the worker; a failure there stops further tries.
            PostStatsJob(&OpenLogFileJob);
            logFileCount = 0;
            logFileOpened = true;
        }
    } else if (!wanted && logFileOpened) {
        logFileOpened = false;
        PostStatsJob(&CloseLogFileJob);
        savedLogFileCount = logFileCount;
        logFileCount = 0;
    }
}

int32_t GetSavedLogFileCount() { return savedLogFileCount.load(); }

const SAVED_TIMER_STAT* GetSavedTimerStat(int32_t row, int32_t entry) {
    if (row < 0 || row >= kTimerLogRows || entry < 0 || entry >= kTimerLogEntries) return nullptr;
    return &savedTimerStats[static_cast<size_t>(row)][static_cast<size_t>(entry)];
}

void ResetTimingLog() {
    // A queued open has to finish first: if it failed after the reset, it would turn
    // canOpenLogFile off again.
    DrainStatsJobs();
    logPerformanceStats = false;
    if (logFileOpened) {
        PostStatsJob(&CloseLogFileJob);
        DrainStatsJobs();
    }
    logFileOpened = false;
    canOpenLogFile = true;
    logFileCount = 0;
    savedLogFileCount = 0;
    savedTimerStats = {};
}

}  // namespace orv
