#include "core/logs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "core/deferred_format.h"
#include "core/log_files.h"
#include "core/folders.h"
#include "platform/threads/threads.h"

namespace orv {

// clang-format off
std::array<ONE_LOG, 9> theLogs = {{
    {10,  kLogKindList, {0},                 kLogStampSeconds,                                        "startup",     3000},
    {11,  kLogKindRing, {0},                 kLogStampSeconds,                                        "bonjour",     200},
    {200, kLogKindList, {0},                 0,                                                       "video input", 200},
    {100, kLogKindRing, {kLogFlagClearable}, 0,                                                       "smpte",       200},
    {302, kLogKindRing, {0},                 kLogStampSeconds,                                        "gl debug",    200},
    {410, kLogKindRing, {0},                 kLogStampSeconds,                                        "copy test",   200},
    {250, kLogKindRing, {0},                 kLogStampSeconds | kLogStampCounter | kLogStampDateTime, "commands",    200},
    {400, kLogKindRing, {kLogFlagClearable}, kLogStampCounter | kLogStampDateTime,                    "orvws",       1000},
    {12,  kLogKindRing, {kLogFlagClearable}, kLogStampSeconds,                                        "js",          3000},
}};
// clang-format on

std::atomic<uint32_t> theShownLogID{kLogStartup};

std::atomic<bool> gCommandLogEnabled{true};
std::atomic<bool> gSMPTEInputLogEnabled{true};
std::atomic<bool> gGLTimingLogEnabled{true};
std::atomic<bool> gOrvwsLogEnabled{true};
std::atomic<bool> gVideoInputLogEnabled{true};

namespace {

constexpr uint32_t kDefaultCapacity = 200;
constexpr std::size_t kStampPartMax = 512;     // each stamp part at most 511 bytes
constexpr std::size_t kMessageMax = 16384;     // the message at most 16383 bytes

// Seconds since the system started, as the log entries keep them. The coarse clock is read
// without a system call and is finer than the stamp's hundredths.
float SecondsSinceSystemStart() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<float>(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9);
}

// "DDMMYYYY hh" "h" "mm:ss " (day, month, year, a blank, the time such as 14h05:09, a blank) of
// a moment, into text (at least 32 bytes). Each thread keeps the text of the last second it
// stamped, so a busy writer converts the time once a second.
void DateTimeStamp(std::time_t when, char* text) {
    thread_local std::time_t cachedSecond = -1;
    thread_local char cached[32] = {};
    if (when != cachedSecond) {
        std::tm t{};
        localtime_r(&when, &t);
        std::snprintf(cached, sizeof cached, "%.2d%.2d%.4d %dh%.2d:%.2d ", t.tm_mday % 100, (t.tm_mon + 1) % 100,
                      (t.tm_year + 1900) % 10000, t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
        cachedSecond = when;
    }
    std::memcpy(text, cached, sizeof cached);
}

// The stamps that stand before the counter: seconds since start and the date and time.
std::size_t LeadingStamps(const ONE_LOG& log, float seconds, std::time_t when, char* out, std::size_t size) {
    std::size_t n = 0;
    if (log.stampOptions & kLogStampSeconds) {
        const int w = std::snprintf(out, size, "%.2f", static_cast<double>(seconds));
        n += w > 0 ? std::min<std::size_t>(static_cast<std::size_t>(w), size - 1) : 0;
    }
    if (log.stampOptions & kLogStampDateTime) {
        char date[32];
        DateTimeStamp(when, date);
        const int w = std::snprintf(out + n, size - n, " %s", date);
        n += w > 0 ? std::min<std::size_t>(static_cast<std::size_t>(w), size - n - 1) : 0;
    }
    return n;
}

// Longest message of a deferred line of several pieces: every piece must be formatted to find
// the last one.
constexpr std::size_t kDeferredSplitMessageMax = 1024;
constexpr uint32_t kDeferredPiecesMax = 16;

// The text of a deferred ring record: the stamps, a blank and the message; for a line holding a
// line feed, its piece (the non-empty text between line ends) that the record stands for. Cut to
// 255 bytes, as a formatted record is.
std::string DeferredLineText(const ONE_LOG& log, const LOG_RING_RECORD& record) {
    char line[kDeferredSplitMessageMax + 128];
    std::size_t n = LeadingStamps(log, record.time, static_cast<std::time_t>(record.wallTime), line, 64);
    if (log.stampOptions & kLogStampCounter)
        n += static_cast<std::size_t>(std::snprintf(line + n, 32, " %08d", static_cast<int>(record.counter)));
    line[n++] = ' ';
    n += FormatPackedArguments(record.format, reinterpret_cast<const unsigned char*>(record.text), record.packedSize,
                               line + n, sizeof line - n);
    std::string_view text(line, n);
    if (record.splitAtLineEnds) {
        uint32_t piece = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = text.find_first_of("\n\r", start);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            if (stop > start && piece++ == record.piece) {
                text = text.substr(start, stop - start);
                break;
            }
            if (end == std::string_view::npos) {
                text = {};
                break;
            }
            start = end + 1;
        }
    }
    return std::string(text.substr(0, sizeof record.text - 1));
}

uint32_t EffectiveCapacity(ONE_LOG& log) {
    if (log.capacity == 0)
        log.capacity = kDefaultCapacity;
    return log.capacity;
}

void RestartFile(const ONE_LOG& log);

// Empties a log; the caller holds its lock. Its file starts again with it: a log that is
// cleared at every connection would otherwise keep every line of every connection on disk.
void ClearLocked(ONE_LOG& log) {
    if ((log.flags.load() & kLogFlagClearable) == 0)
        return;
    if (log.storageKind == kLogKindList)
        log.entryCount = 0;
    else
        ClearQueue(&log.ring);
    RestartFile(log);
}

// Starts a line under the log's lock: clears the log first when asked, then counts the line.
// False when the log is switched off (nothing is stored).
bool BeginLineLocked(ONE_LOG& log, unsigned long flags) {
    if (flags & kLogClearFirst)
        ClearLocked(log);
    if (log.flags.load() & kLogFlagOff)
        return false;
    ++log.lineCounter;
    return true;
}

// Makes a ring log's storage at its first line; false when it cannot be had. The caller holds
// the log's lock.
bool RingReady(ONE_LOG& log) {
    if (!log.ring.created) {
        log.ring.capacity = static_cast<int32_t>(EffectiveCapacity(log));
        log.ring.recordSize = static_cast<int32_t>(sizeof(LOG_RING_RECORD));
        if (InitQueue(&log.ring) == nullptr)
            return false;
    }
    return true;
}

// Stores one piece of a line; the caller holds the log's lock. Allocation failures drop it.
void MirrorToFile(const ONE_LOG& log, const char* text, std::size_t length);

void StoreEntry(ONE_LOG& log, uint32_t a, uint32_t b, const char* text, std::size_t length) {
    // The file takes the whole line, also when the memory is full or keeps only 255 bytes.
    MirrorToFile(log, text, length);
    const uint32_t capacity = EffectiveCapacity(log);
    if (log.storageKind == kLogKindList) {
        try {
            if (!log.allocated) {
                log.entries.resize(capacity);
                log.allocated = true;
            }
            if (log.entryCount >= capacity || log.entryCount >= log.entries.size())
                return;  // a full list takes no more lines
            auto& slot = log.entries[log.entryCount];
            if (!slot)
                slot = std::make_unique<LOG_ENTRY>();
            slot->a = a;
            slot->b = b;
            slot->time = SecondsSinceSystemStart();
            slot->text.assign(text, length);
            ++log.entryCount;
        } catch (const std::bad_alloc&) {
            return;
        }
    } else {
        if (!RingReady(log))
            return;
        LOG_RING_RECORD record;
        record.a = a;
        record.b = b;
        record.time = SecondsSinceSystemStart();
        const std::size_t n = std::min(length, sizeof record.text - 1);
        std::memcpy(record.text, text, n);
        record.text[n] = '\0';
        Queue(&log.ring, &record);
    }
}

std::size_t LineCountLocked(const ONE_LOG& log) {
    if (log.storageKind == kLogKindList)
        return std::min<std::size_t>(log.entryCount, log.entries.size());
    return GetQueueCount(&const_cast<CIRCULAR_QUEUE&>(log.ring));
}

// Lines [first, first + maxCount) of a log in file and display order (list: first to last;
// ring: newest first). The log's lock is held only while they are copied: deferred ring records
// are made into text once it is released, so a reader never holds up the writers for long.
std::vector<std::string> CopyLines(const ONE_LOG& log, std::size_t first = 0,
                                   std::size_t maxCount = static_cast<std::size_t>(-1)) {
    std::vector<std::string> lines;
    std::vector<std::pair<std::size_t, LOG_RING_RECORD>> deferred;
    {
        std::lock_guard<std::mutex> guard(log.lock);
        const std::size_t total = LineCountLocked(log);
        if (first >= total)
            return lines;
        const std::size_t n = std::min(total - first, maxCount);
        lines.reserve(n);
        if (log.storageKind == kLogKindList) {
            for (std::size_t i = first; i < first + n; ++i)
                lines.push_back(log.entries[i] ? log.entries[i]->text : std::string());
        } else {
            auto& ring = const_cast<CIRCULAR_QUEUE&>(log.ring);
            LOG_RING_RECORD record;
            for (std::size_t i = first; i < first + n; ++i) {
                if (!CopyNewestQueueRecord(&ring, static_cast<uint32_t>(i), &record))
                    break;
                if (record.format != nullptr) {
                    deferred.emplace_back(lines.size(), record);
                    lines.emplace_back();
                    continue;
                }
                record.text[sizeof record.text - 1] = '\0';
                lines.emplace_back(record.text);
            }
        }
    }
    for (const auto& [index, record] : deferred)
        lines[index] = DeferredLineText(log, record);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The log files

// One line on its way to a log's file: its text, or a deferred record made into text by the
// writer thread, so a busy writer of a deferred log pays no formatting for the file either.
struct FileLine {
    uint8_t log = 0;  // index in theLogs
    bool deferred = false;
    bool restart = false;  // the log was cleared: its file starts again here
    std::string text;
    LOG_RING_RECORD record;
};

class LogFileWriter {
public:
    ~LogFileWriter() { Stop(); }

    bool Start(const std::string& folder) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (running_ && folder == folder_)
                return true;
        }
        Stop();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec))
            return false;
        for (const ONE_LOG& log : theLogs) {
            const std::string base = folder + "/" + log.name;
            if (std::filesystem::exists(base + ".log", ec))
                std::filesystem::rename(base + ".log", base + ".previous.log", ec);
            // The rolled part of an earlier run goes with it.
            if (std::filesystem::exists(base + ".1.log", ec))
                std::filesystem::rename(base + ".1.log", base + ".previous.1.log", ec);
            else
                std::filesystem::remove(base + ".previous.1.log", ec);
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            folder_ = folder;
            running_ = true;
            stop_ = false;
            dropped_.fill(0);
            restartPending_.fill(false);
            sizes_.fill(0);
            thread_ = std::thread([this] { Run(); });
        }
        // Each log's earlier lines go first; from the moment its flag is set under its lock,
        // its new lines follow them.
        for (ONE_LOG& log : theLogs) {
            std::lock_guard<std::mutex> guard(log.lock);
            log.toFile = true;
            if (log.storageKind == kLogKindList) {
                const std::size_t n = std::min<std::size_t>(log.entryCount, log.entries.size());
                for (std::size_t i = 0; i < n; ++i)
                    if (log.entries[i])
                        QueueText(log, log.entries[i]->text);
            } else if (log.ring.created) {
                auto& ring = log.ring;
                LOG_RING_RECORD record;
                for (uint32_t i = GetQueueCount(&ring); i-- > 0;) {
                    if (!CopyNewestQueueRecord(&ring, i, &record))
                        continue;
                    if (record.format != nullptr) {
                        QueueRecord(log, record);
                    } else {
                        record.text[sizeof record.text - 1] = '\0';
                        QueueText(log, record.text);
                    }
                }
            }
        }
        return true;
    }

    void Stop() {
        for (ONE_LOG& log : theLogs) {
            std::lock_guard<std::mutex> guard(log.lock);
            log.toFile = false;
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!running_)
                return;
            stop_ = true;
        }
        wake_.notify_all();
        pause_.notify_all();
        if (thread_.joinable())
            thread_.join();
        std::lock_guard<std::mutex> guard(mutex_);
        for (std::FILE*& f : files_) {
            if (f != nullptr)
                std::fclose(f);
            f = nullptr;
        }
        running_ = false;
        folder_.clear();
    }

    void Flush() {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t target = queued_;
        if (written_ >= target || !running_)
            return;
        // The writer's pause between batches ends at once for a waiting reader.
        ++flushWaiting_;
        pause_.notify_all();
        drained_.wait(lock, [&] { return written_ >= target || !running_; });
        --flushWaiting_;
    }

    std::string Path(const ONE_LOG& log) {
        std::lock_guard<std::mutex> guard(mutex_);
        return running_ ? folder_ + "/" + log.name + ".log" : std::string();
    }

    // The callers hold the log's lock and have seen its file flag.
    void QueueText(const ONE_LOG& log, std::string_view text) {
        if (text.empty())
            return;
        FileLine line;
        line.log = static_cast<uint8_t>(&log - theLogs.data());
        line.text.assign(text);
        Push(std::move(line));
    }
    void QueueRecord(const ONE_LOG& log, const LOG_RING_RECORD& record) {
        FileLine line;
        line.log = static_cast<uint8_t>(&log - theLogs.data());
        line.deferred = true;
        line.record = record;
        Push(std::move(line));
    }
    void QueueRestart(const ONE_LOG& log) {
        FileLine line;
        line.log = static_cast<uint8_t>(&log - theLogs.data());
        line.restart = true;
        Push(std::move(line));
    }

    void SetSizeLimit(uint64_t bytes) {
        std::lock_guard<std::mutex> guard(mutex_);
        sizeLimit_ = bytes > 0 ? bytes : kDefaultSizeLimit;
    }

private:
    // Bounds the memory held when the disk falls far behind.
    static constexpr std::size_t kQueueMax = 20000;
    // After each batch the writer lets lines gather this long before it takes the next one: a
    // busy log (the web server's: a dozen lines per request, and emptied with each one) then
    // costs one wake-up, one file restart and the lines of its last request per pause, instead
    // of a wake-up, a truncated file and a disk write for every request.
    static constexpr auto kBatchPause = std::chrono::milliseconds(100);
    static constexpr uint64_t kDefaultSizeLimit = 64ull << 20;

    void Push(FileLine&& line) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!running_ || stop_)
                return;
            if (queue_.size() >= kQueueMax) {
                // A restart is never lost: it is done after what is queued now, and what was
                // dropped before it no longer matters.
                if (line.restart) {
                    restartPending_[line.log] = true;
                    dropped_[line.log] = 0;
                } else {
                    ++dropped_[line.log];
                }
                return;
            }
            queue_.push_back(std::move(line));
            ++queued_;
            // Only a writer waiting for work is woken; one in its pause takes the line with the
            // rest of the batch (a half-full queue ends the pause).
            if (queue_.size() == kQueueMax / 2)
                pause_.notify_one();
            if (!idle_)
                return;
            idle_ = false;
        }
        wake_.notify_one();
    }

    std::string Base(std::size_t index) const { return folder_ + "/" + theLogs[index].name; }

    std::FILE* File(std::size_t index) {
        if (files_[index] == nullptr) {
            files_[index] = std::fopen((Base(index) + ".log").c_str(), "a");
            if (files_[index] != nullptr && std::fseek(files_[index], 0, SEEK_END) == 0) {
                const long at = std::ftell(files_[index]);
                sizes_[index] = at > 0 ? static_cast<uint64_t>(at) : 0;
            }
        }
        return files_[index];
    }

    // The log was cleared: its file (and its rolled part) start again empty.
    void Restart(std::size_t index) {
        if (files_[index] != nullptr)
            std::fclose(files_[index]);
        std::error_code ec;
        std::filesystem::remove(Base(index) + ".1.log", ec);
        files_[index] = std::fopen((Base(index) + ".log").c_str(), "w");
        sizes_[index] = 0;
    }

    // Writes one line; a file that would grow past the limit is first rolled to
    // "<name>.1.log" (replacing the one before) and started again, so a log takes at most two
    // files of the limit's size however long the program runs.
    void Write(std::size_t index, std::string_view text, uint64_t limit) {
        const std::size_t bytes = text.size() + (text.empty() || text.back() != '\n' ? 1 : 0);
        if (files_[index] != nullptr && sizes_[index] > 0 && sizes_[index] + bytes > limit) {
            std::fclose(files_[index]);
            files_[index] = nullptr;
            std::error_code ec;
            std::filesystem::rename(Base(index) + ".log", Base(index) + ".1.log", ec);
            files_[index] = std::fopen((Base(index) + ".log").c_str(), "w");
            sizes_[index] = 0;
        }
        std::FILE* f = File(index);
        if (f == nullptr)
            return;
        std::fwrite(text.data(), 1, text.size(), f);
        if (bytes > text.size())
            std::fputc('\n', f);
        sizes_[index] += bytes;
    }

    void Run() {
        platform::NameCurrentThread("orv-logs");
        // The queue and the batch trade places and keep their room, so a steady flow of lines
        // allocates nothing; room that a flood left is given back once the flow is small again.
        std::vector<FileLine> batch;
        for (;;) {
            std::array<std::size_t, 9> dropped{};
            std::array<bool, 9> restartAfter{};
            uint64_t limit = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                pause_.wait_for(lock, kBatchPause,
                                [&] { return stop_ || flushWaiting_ > 0 || queue_.size() >= kQueueMax / 2; });
                idle_ = true;
                wake_.wait(lock, [&] {
                    return stop_ || !queue_.empty() ||
                           std::find(restartPending_.begin(), restartPending_.end(), true) != restartPending_.end();
                });
                idle_ = false;
                const bool pending =
                    std::find(restartPending_.begin(), restartPending_.end(), true) != restartPending_.end();
                if (queue_.empty() && !pending && stop_)
                    return;
                batch.swap(queue_);
                dropped.swap(dropped_);
                restartAfter.swap(restartPending_);
                limit = sizeLimit_;
            }
            // Only this thread touches the files while it runs. Of a log restarted in this batch
            // only the lines after its last restart are written.
            std::array<std::size_t, 9> lastRestart;
            lastRestart.fill(static_cast<std::size_t>(-1));
            for (std::size_t i = 0; i < batch.size(); ++i)
                if (batch[i].restart)
                    lastRestart[batch[i].log] = i;
            std::array<bool, 9> touched{};
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const FileLine& line = batch[i];
                const std::size_t last = lastRestart[line.log];
                if (last != static_cast<std::size_t>(-1) && i < last)
                    continue;
                touched[line.log] = true;
                if (line.restart) {
                    Restart(line.log);
                    continue;
                }
                if (line.deferred)
                    Write(line.log, DeferredLineText(theLogs[line.log], line.record), limit);
                else
                    Write(line.log, line.text, limit);
            }
            for (std::size_t i = 0; i < dropped.size(); ++i) {
                if (restartAfter[i]) {
                    Restart(i);
                    touched[i] = true;
                    continue;
                }
                if (dropped[i] == 0)
                    continue;
                char note[128];
                std::snprintf(note, sizeof note,
                              "(%zu lines of this log were not written to its file: the disk fell behind)\n", dropped[i]);
                Write(i, note, limit);
                touched[i] = true;
            }
            for (std::size_t i = 0; i < touched.size(); ++i)
                if (touched[i] && files_[i] != nullptr)
                    std::fflush(files_[i]);
            {
                std::lock_guard<std::mutex> guard(mutex_);
                written_ += batch.size();
            }
            if (batch.capacity() > 4096 && batch.size() < batch.capacity() / 4)
                std::vector<FileLine>().swap(batch);
            batch.clear();
            drained_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::condition_variable pause_;  // the writer's pause between batches
    std::vector<FileLine> queue_;
    std::array<std::size_t, 9> dropped_{};
    std::array<bool, 9> restartPending_{};
    uint64_t sizeLimit_ = kDefaultSizeLimit;
    std::array<uint64_t, 9> sizes_{};  // bytes in each file (the writer thread's)
    uint64_t queued_ = 0;
    uint64_t written_ = 0;
    bool running_ = false;
    bool stop_ = false;
    bool idle_ = false;     // the writer waits for a line
    int flushWaiting_ = 0;  // readers waiting in Flush
    std::string folder_;
    std::array<std::FILE*, 9> files_{};
    std::thread thread_;
};

// Made after theLogs (it is defined above in this file), so ended before them at exit.
LogFileWriter gLogFiles;

void MirrorToFile(const ONE_LOG& log, const char* text, std::size_t length) {
    if (log.toFile)
        gLogFiles.QueueText(log, std::string_view(text, length));
}

void RestartFile(const ONE_LOG& log) {
    if (log.toFile)
        gLogFiles.QueueRestart(log);
}

void AppendLinesToFile(std::FILE* f, const std::string& name, const std::vector<std::string>& lines) {
    std::fprintf(f, "\n\n%s\n", name.c_str());
    for (const std::string& text : lines) {
        std::fwrite(text.data(), 1, text.size(), f);
        if (!text.empty() && text.back() != '\n')
            std::fputc('\n', f);
    }
}

}  // namespace

ONE_LOG* findLog(unsigned long id) {
    for (ONE_LOG& log : theLogs)
        if (log.id == id)
            return &log;
    return nullptr;
}

void clearLog(unsigned long id) {
    ONE_LOG* log = findLog(id);
    if (log == nullptr)
        return;
    std::lock_guard<std::mutex> guard(log->lock);
    ClearLocked(*log);
}

void vprintToLog(unsigned long flags, unsigned long id, unsigned long a, unsigned long b, const char* format,
                 va_list arguments) {
    if ((flags & kLogWrite) == 0)
        return;
    ONE_LOG* log = findLog(id);
    if (log == nullptr)
        return;

    // Format outside the lock: a slow line never holds up another thread's line.
    std::string line;
    if (format != nullptr) {
        char part[kStampPartMax];
        line.reserve(160);
        line.assign(part, LeadingStamps(*log, SecondsSinceSystemStart(), std::time(nullptr), part, sizeof part));
        // Most lines fit a small buffer; longer ones are formatted again at their size, up to
        // the 16383-byte limit.
        char small[1024];
        std::string message;
        va_list copy;
        va_copy(copy, arguments);
        const int n = std::vsnprintf(small, sizeof small, format, copy);
        va_end(copy);
        if (n < 0) {
            message.clear();
        } else if (static_cast<std::size_t>(n) < sizeof small) {
            message.assign(small, static_cast<std::size_t>(n));
        } else {
            const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(n), kMessageMax - 1);
            message.resize(keep + 1);
            va_copy(copy, arguments);
            std::vsnprintf(message.data(), keep + 1, format, copy);
            va_end(copy);
            message.resize(keep);
        }
        // The counter is the one stamp that needs the lock.
        std::lock_guard<std::mutex> guard(log->lock);
        if (!BeginLineLocked(*log, flags))
            return;
        if (log->stampOptions & kLogStampCounter) {
            std::snprintf(part, sizeof part, " %08d", static_cast<int>(log->lineCounter));
            line += part;
        }
        line += ' ';
        line += message;

        // One entry per non-empty piece when the line holds line feeds.
        const auto a32 = static_cast<uint32_t>(a);
        const auto b32 = static_cast<uint32_t>(b);
        if (line.find('\n') == std::string::npos) {
            StoreEntry(*log, a32, b32, line.data(), line.size());
            return;
        }
        std::size_t start = 0;
        while (start <= line.size()) {
            const std::size_t end = line.find_first_of("\n\r", start);
            const std::size_t stop = end == std::string::npos ? line.size() : end;
            if (stop > start)
                StoreEntry(*log, a32, b32, line.data() + start, stop - start);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return;
    }

    std::lock_guard<std::mutex> guard(log->lock);
    if (!BeginLineLocked(*log, flags))
        return;
    StoreEntry(*log, static_cast<uint32_t>(a), static_cast<uint32_t>(b), "", 0);
}

void printToLog(unsigned long flags, unsigned long id, unsigned long a, unsigned long b, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintToLog(flags, id, a, b, format, arguments);
    va_end(arguments);
}

void printToLogDeferred(unsigned long flags, unsigned long id, const char* format, ...) {
    if ((flags & kLogWrite) == 0)
        return;
    ONE_LOG* log = findLog(id);
    if (log == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    if (log->storageKind == kLogKindRing && format != nullptr) {
        // Pack outside the lock; the lock only numbers and stores the record.
        LOG_RING_RECORD record;
        DEFERRED_FORMAT_INFO info;
        va_list copy;
        va_copy(copy, arguments);
        const bool packed = PackFormatArguments(format, copy, reinterpret_cast<unsigned char*>(record.text),
                                                sizeof record.text, sizeof record.text - 1, &info);
        va_end(copy);
        // A line of several pieces is kept only when every piece can be found again.
        const bool pieces = info.pieces == 1 || (info.pieces > 1 && info.pieces <= kDeferredPiecesMax && !info.textCut &&
                                                  info.maxLength <= kDeferredSplitMessageMax);
        if (packed && (!info.hasLineFeed || pieces)) {
            record.format = format;
            record.splitAtLineEnds = info.hasLineFeed ? 1 : 0;
            record.packedSize = static_cast<uint16_t>(info.packedSize);
            record.time = SecondsSinceSystemStart();
            if (log->stampOptions & kLogStampDateTime)
                record.wallTime = static_cast<int64_t>(std::time(nullptr));
            std::lock_guard<std::mutex> guard(log->lock);
            if (!BeginLineLocked(*log, flags)) {
                va_end(arguments);
                return;
            }
            record.counter = log->lineCounter;
            if (RingReady(*log)) {
                const uint32_t count = info.hasLineFeed ? info.pieces : 1;
                for (uint32_t i = 0; i < count; ++i) {
                    record.piece = static_cast<uint8_t>(i);
                    Queue(&log->ring, &record);
                    if (log->toFile)
                        gLogFiles.QueueRecord(*log, record);
                }
            }
            va_end(arguments);
            return;
        }
    }
    vprintToLog(flags, id, 0, 0, format, arguments);
    va_end(arguments);
}

int InitPrintfDEBUG_INIT(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    std::vfprintf(stdout, format, copy);
    va_end(copy);
    std::fflush(stdout);
    vprintToLog(kLogWrite, kLogStartup, 0, 0, format, arguments);
    va_end(arguments);
    return 0;
}

void StartupLogDetail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintToLog(kLogWrite, kLogStartup, 0, 0, format, arguments);
    va_end(arguments);
}

bool StartLogFiles(const std::string& folder) { return gLogFiles.Start(folder); }
void FlushLogFiles() { gLogFiles.Flush(); }
void SetLogFileSizeLimit(uint64_t bytes) { gLogFiles.SetSizeLimit(bytes); }
void StopLogFiles() { gLogFiles.Stop(); }

std::string LogFilePath(unsigned long id) {
    const ONE_LOG* log = findLog(id);
    return log != nullptr ? gLogFiles.Path(*log) : std::string();
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetLogTypeKeysAutoInit(unsigned long /*selector*/, unsigned long* count) {
    // Built at the first call and kept; a function-local static is made once even when two
    // threads ask at the same time.
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 9> table = [] {
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 9> t{};
        for (std::size_t i = 0; i < theLogs.size(); ++i) {
            t[i].keyText = theLogs[i].name;
            t[i].menuText = theLogs[i].name;
            t[i].value = static_cast<int32_t>(theLogs[i].id);
        }
        return t;
    }();
    if (count != nullptr)
        *count = table.size();
    return table.data();
}

void writeOneLogFile(ONE_LOG* log, const char* path) {
    if (log == nullptr || path == nullptr)
        return;
    const std::vector<std::string> lines = CopyLines(*log);
    std::FILE* f = std::fopen(path, "a");
    if (f == nullptr)
        return;
    AppendLinesToFile(f, log->name, lines);
    std::fclose(f);
}

void writeLogToFile(unsigned long id) {
    ONE_LOG* log = findLog(id);
    if (log == nullptr)
        return;
    char folder[2048];
    if (!GetApplicationFolderPath(folder, sizeof folder))
        return;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s/log_%s %04d_%02d_%02d %02d%02d.txt", folder, log->name,
                                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path)
        return;
    writeOneLogFile(log, path);
}

void WriteLogFileForPDFProfile() {
    char folder[2048];
    if (!GetUserHomeDirectoryDocumentsPath(folder, sizeof folder))
        return;
    const std::string path = std::string(folder) + "/logs.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return;
    std::fclose(f);
    for (ONE_LOG& log : theLogs)
        writeOneLogFile(&log, path.c_str());
}

std::vector<std::string> CopyLogLines(const ONE_LOG* log) {
    if (log == nullptr)
        return {};
    return CopyLines(*log);
}

std::vector<std::string> CopyLogLines(const ONE_LOG* log, std::size_t first, std::size_t maxCount) {
    if (log == nullptr)
        return {};
    return CopyLines(*log, first, maxCount);
}

std::size_t GetLogLineCount(const ONE_LOG* log) {
    if (log == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(log->lock);
    return LineCountLocked(*log);
}

void SetLogOff(unsigned long id, bool off) {
    if (ONE_LOG* log = findLog(id)) {
        if (off)
            log->flags.fetch_or(kLogFlagOff);
        else
            log->flags.fetch_and(~static_cast<uint32_t>(kLogFlagOff));
    }
}

bool IsLogOff(unsigned long id) {
    const ONE_LOG* log = findLog(id);
    return log != nullptr && (log->flags.load() & kLogFlagOff) != 0;
}

// ---------------------------------------------------------------------------------------------
// Area wrappers

#define ORV_LOG_WRAPPER(NAME, FLAGS, ID, EXTRA)                     \
    void NAME(const char* format, ...) {                          \
        va_list arguments;                                        \
        va_start(arguments, format);                              \
        EXTRA                                                     \
        vprintToLog((FLAGS), (ID), 0, 0, format, arguments);      \
        va_end(arguments);                                        \
    }

ORV_LOG_WRAPPER(SMPTEINPUT_LOG, gSMPTEInputLogEnabled.load() ? kLogWrite : 0, kLogSMPTE, )
ORV_LOG_WRAPPER(GLTIMING_LOG, gGLTimingLogEnabled.load() ? kLogWrite : 0, kLogGLTiming, )
ORV_LOG_WRAPPER(BONJOUR_LOG, kLogWrite, kLogBonjour, )
ORV_LOG_WRAPPER(LFG_LOG, gVideoInputLogEnabled.load() ? kLogWrite : 0, kLogVideoInput,
                {
                    va_list copy;
                    va_copy(copy, arguments);
                    std::vfprintf(stdout, format, copy);
                    va_end(copy);
                })

#undef ORV_LOG_WRAPPER

}  // namespace orv
