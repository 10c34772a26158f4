#include "core/logs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/folders.h"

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

// Seconds since the system started, as the log entries keep them.
float SecondsSinceSystemStart() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<float>(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9);
}

// "DDMMYYYY hh" "h" "mm:ss " (day, month, year, a blank, the time such as 14h05:09, a blank),
// made on the caller's stack so any thread may stamp a line.
std::string DateTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d%.2d%.4d %dh%.2d:%.2d ", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return buf;
}

uint32_t EffectiveCapacity(ONE_LOG& log) {
    if (log.capacity == 0)
        log.capacity = kDefaultCapacity;
    return log.capacity;
}

// Empties a log; the caller holds its lock.
void ClearLocked(ONE_LOG& log) {
    if ((log.flags.load() & kLogFlagClearable) == 0)
        return;
    if (log.storageKind == kLogKindList)
        log.entryCount = 0;
    else
        ClearQueue(&log.ring);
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

// Stores one piece of a line; the caller holds the log's lock. Allocation failures drop it.
void StoreEntry(ONE_LOG& log, uint32_t a, uint32_t b, const char* text, std::size_t length) {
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
        if (!log.ring.created) {
            log.ring.capacity = static_cast<int32_t>(capacity);
            log.ring.recordSize = static_cast<int32_t>(sizeof(LOG_RING_RECORD));
            if (InitQueue(&log.ring) == nullptr)
                return;
        }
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
// ring: newest first); the caller holds the log's lock.
std::vector<std::string> LinesLocked(const ONE_LOG& log, std::size_t first = 0,
                                     std::size_t maxCount = static_cast<std::size_t>(-1)) {
    std::vector<std::string> lines;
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
            record.text[sizeof record.text - 1] = '\0';
            lines.emplace_back(record.text);
        }
    }
    return lines;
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
        if (log->stampOptions & kLogStampSeconds) {
            std::snprintf(part, sizeof part, "%.2f", static_cast<double>(SecondsSinceSystemStart()));
            line += part;
        }
        if (log->stampOptions & kLogStampDateTime) {
            std::snprintf(part, sizeof part, " %s", DateTimeStamp().c_str());
            line += part;
        }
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
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> guard(log->lock);
        lines = LinesLocked(*log);
    }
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
    std::lock_guard<std::mutex> guard(log->lock);
    return LinesLocked(*log);
}

std::vector<std::string> CopyLogLines(const ONE_LOG* log, std::size_t first, std::size_t maxCount) {
    if (log == nullptr)
        return {};
    std::lock_guard<std::mutex> guard(log->lock);
    return LinesLocked(*log, first, maxCount);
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

ORV_LOG_WRAPPER(ORV_COMMAND_LOG, gCommandLogEnabled.load() ? kLogWrite : 0, kLogCommands, )
ORV_LOG_WRAPPER(SMPTEINPUT_LOG, gSMPTEInputLogEnabled.load() ? kLogWrite : 0, kLogSMPTE, )
ORV_LOG_WRAPPER(GLTIMING_LOG, gGLTimingLogEnabled.load() ? kLogWrite : 0, kLogGLTiming, )
ORV_LOG_WRAPPER(ORVWS_LOG, gOrvwsLogEnabled.load() ? kLogWrite : 0, kLogOrvws, )
ORV_LOG_WRAPPER(ORVWS_LOG_CLEAR, gOrvwsLogEnabled.load() ? (kLogWrite | kLogClearFirst) : 0, kLogOrvws, )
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
