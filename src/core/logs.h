// The nine in-memory logs. Every area writes to its log through one sink, printToLog, usually
// through a small wrapper of its own (below). Each log keeps a bounded number of time-stamped
// lines; the statistics display shows them, and any log can be appended to a text file beside
// the application, or all of them to one file in the user's Documents folder.
//
// Threads: lines come from many threads (main thread, render task, web server, I/O tasks)
// while the statistics display reads them. Each log has its own lock, held while one line is
// stored or while the lines are copied out; readers use CopyLogLines rather than walking the
// storage themselves. The off flag and the scroll position are atomics the display may flip
// at any time.
#pragma once

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/attrkeys.h"
#include "core/pools.h"

namespace orv {

// printToLog flags.
inline constexpr unsigned long kLogWrite = 1;       // nothing happens without it
inline constexpr unsigned long kLogClearFirst = 2;  // empty the log before the line is stored

// Storage kinds.
enum : uint32_t {
    kLogKindList = 1,  // up to capacity entries; stops taking lines when full
    kLogKindRing = 2   // a ring of capacity records; overwrites the oldest
};

// Log flags.
enum : uint32_t {
    kLogFlagOff = 4,        // lines are dropped (the statistics display toggles it)
    kLogFlagClearable = 8   // the log may be cleared
};

// Stamp options.
enum : uint32_t {
    kLogStampSeconds = 1,  // seconds since system start, "%.2f"
    kLogStampCounter = 2,  // line counter, " %08d"
    kLogStampDateTime = 4  // date and time, " %s"
};

// Log ids.
enum : uint32_t {
    kLogStartup = 10,
    kLogBonjour = 11,
    kLogJS = 12,
    kLogSMPTE = 100,
    kLogVideoInput = 200,
    kLogCommands = 250,
    kLogGLTiming = 301,  // the GL timing wrapper's id; no log has it, so its lines go nowhere
    kLogGLDebug = 302,
    kLogOrvws = 400,
    kLogCopyTest = 410
};

// One line of a list log. Entries are allocated once per slot and reused; the text is a copy.
struct LOG_ENTRY {
    uint32_t a = 0;
    float time = 0.0f;  // seconds since system start
    uint32_t b = 0;
    std::string text;
};

// One record of a ring log: the text inline, cut to 255 bytes. A line written through one of the
// deferred wrappers below keeps its format and packed arguments in `text` instead, with the
// stamps' values, and is made into text only when someone reads the log.
struct LOG_RING_RECORD {
    uint32_t a = 0;
    float time = 0.0f;
    uint32_t b = 0;
    char text[256] = {};
    const char* format = nullptr;  // non-null: a deferred line (a string literal)
    int64_t wallTime = 0;          // deferred: the time of the date stamp
    uint32_t counter = 0;          // deferred: the line counter stamp
    uint16_t packedSize = 0;       // deferred: bytes of `text` in use
    uint8_t splitAtLineEnds = 0;   // deferred: the line holds a line feed, so it is split at line ends
    uint8_t piece = 0;             // deferred and split: this record is the line's piece number `piece`
};

struct ONE_LOG {
    uint32_t id = 0;
    uint32_t storageKind = kLogKindList;
    std::atomic<uint32_t> flags{0};
    uint32_t stampOptions = 0;
    const char* name = "";
    uint32_t capacity = 0;  // 0 means 200; set to the effective value at first use

    // List state.
    std::vector<std::unique_ptr<LOG_ENTRY>> entries{};  // capacity slots, made at the first line
    uint32_t entryCount = 0;
    bool allocated = false;

    // Ring state.
    CIRCULAR_QUEUE ring{};

    uint32_t lineCounter = 0;  // raised once per printToLog call that reaches the log

    std::atomic<int32_t> scrollPosition{0};  // written by the statistics display's scroller
    mutable std::mutex lock{};

    bool toFile = false;  // lines are also appended to the log's file (guarded by `lock`)
};

// The nine logs, in this order: "startup", "bonjour", "video input", "smpte", "gl debug",
// "copy test", "commands", "orvws", "js".
extern std::array<ONE_LOG, 9> theLogs;
// The id of the log shown on the statistics display's log page (initially 10, "startup").
extern std::atomic<uint32_t> theShownLogID;

// The sink. flags bit 1 = write, bit 2 = clear the log first; a and b are stored with the
// entry. A line holding line feeds becomes one entry per non-empty piece.
[[gnu::format(printf, 5, 6)]] void printToLog(unsigned long flags, unsigned long id, unsigned long a, unsigned long b,
                                              const char* format, ...);
[[gnu::format(printf, 5, 0)]] void vprintToLog(unsigned long flags, unsigned long id, unsigned long a, unsigned long b,
                                               const char* format, va_list arguments);

// The same for a format that is a string literal (the deferred wrappers guarantee it): a line
// for a ring log is stored as its format and packed arguments and formatted when read, which
// costs a writer a fraction of formatting it. A line that breaks into pieces at line ends takes
// one record per piece, as a formatted one does. What cannot be kept that way (a list log, a
// conversion the packer does not keep, a long line of several pieces) is formatted at once.
[[gnu::format(printf, 3, 4)]] void printToLogDeferred(unsigned long flags, unsigned long id, const char* format, ...);

// Prints the line to standard output and writes it to the "startup" log. Answers 0.
[[gnu::format(printf, 1, 2)]] int InitPrintfDEBUG_INIT(const char* format, ...);
// A start-up line an operator need not read as the program starts (settings dumps, hardware
// and GL details, the seam map): written to the "startup" log and its file, not standard output.
[[gnu::format(printf, 1, 2)]] void StartupLogDetail(const char* format, ...);

// The log files: while they run, every line a log stores (a switched-off log stores none) is
// also appended to "<folder>/<log name>.log". Starting moves each file of an earlier run to
// "<log name>.previous.log" and writes the lines the logs already hold first, so a file holds
// its log from the program's start. The lines are written by a thread of their own (a writer
// only queues the line), at once and flushed, so a file shows a line within moments; a full
// queue (the disk far behind) drops lines and says so in the file. False when the folder cannot
// be made; starting again in another folder moves the files there.
bool StartLogFiles(const std::string& folder);
// Waits until every line queued so far is in its file.
void FlushLogFiles();
// Writes what is queued, closes the files and ends the writer; the logs keep only their memory.
void StopLogFiles();
// The file a log is written to while the files run ("" when they do not run or no such log).
std::string LogFilePath(unsigned long id);

// The log with that id, or null.
ONE_LOG* findLog(unsigned long id);

// Empties a log whose clearable flag is set (list: count 0, entries reused; ring: read and
// write positions meet, count 0). An id without a log, or a log without the flag, is left.
void clearLog(unsigned long id);

// Attribute-key table of the nine logs: key and menu text the name, value the id; count 9.
const PREFS_ATTRIBUTE_KEY_VALUE* GetLogTypeKeysAutoInit(unsigned long selector, unsigned long* count);

// Appends one log to "<application folder>/log_<name> YYYY_MM_DD hhmm.txt".
void writeLogToFile(unsigned long id);
// Appends one log to the file at path: "\n\n<name>\n", then its lines (list: first to last;
// ring: newest first), each followed by a line feed unless empty or already ending with one.
void writeOneLogFile(ONE_LOG* log, const char* path);
// Writes all nine logs to "logs.txt" in the user's Documents folder (the file starts empty).
void WriteLogFileForPDFProfile();

// For display: a copy of the log's lines (list: first to last; ring: newest first).
std::vector<std::string> CopyLogLines(const ONE_LOG* log);
// The same for a scrolled view: at most maxCount lines from position `first` in that order.
std::vector<std::string> CopyLogLines(const ONE_LOG* log, std::size_t first, std::size_t maxCount);
// Lines the log holds now.
std::size_t GetLogLineCount(const ONE_LOG* log);
// Switches a log off (lines dropped) or on again.
void SetLogOff(unsigned long id, bool off);
bool IsLogOff(unsigned long id);

// Area wrappers.
[[gnu::format(printf, 1, 2)]] void SMPTEINPUT_LOG(const char* format, ...);    // "smpte" (100)
[[gnu::format(printf, 1, 2)]] void GLTIMING_LOG(const char* format, ...);      // log 301 (none)
[[gnu::format(printf, 1, 2)]] void BONJOUR_LOG(const char* format, ...);       // "bonjour" (11)
[[gnu::format(printf, 1, 2)]] void LFG_LOG(const char* format, ...);           // "video input" (200) and standard output

// Debug switches of the wrappers (held by their areas as boolean preferences); all on at
// start. A wrapper whose switch is off passes 0 as the enable bit, so nothing is written.
extern std::atomic<bool> gCommandLogEnabled;
extern std::atomic<bool> gSMPTEInputLogEnabled;
extern std::atomic<bool> gGLTimingLogEnabled;
extern std::atomic<bool> gOrvwsLogEnabled;
extern std::atomic<bool> gVideoInputLogEnabled;

}  // namespace orv

// The wrappers of the busy logs defer their formatting. They are macros so that the format must
// be a string literal (the "" in front does not compile otherwise): a deferred line keeps only a
// pointer to it.
#define ORV_DEFERRED_LOG(ENABLED, FLAGS, ID, format, ...) \
    ::orv::printToLogDeferred((ENABLED) ? (FLAGS) : 0, (ID), "" format __VA_OPT__(, ) __VA_ARGS__)
// "commands" (250)
#define ORV_COMMAND_LOG(format, ...) \
    ORV_DEFERRED_LOG(::orv::gCommandLogEnabled.load(), ::orv::kLogWrite, ::orv::kLogCommands, format __VA_OPT__(, ) __VA_ARGS__)
// "orvws" (400)
#define ORVWS_LOG(format, ...) \
    ORV_DEFERRED_LOG(::orv::gOrvwsLogEnabled.load(), ::orv::kLogWrite, ::orv::kLogOrvws, format __VA_OPT__(, ) __VA_ARGS__)
// "orvws", emptied first
#define ORVWS_LOG_CLEAR(format, ...)                                                                         \
    ORV_DEFERRED_LOG(::orv::gOrvwsLogEnabled.load(), ::orv::kLogWrite | ::orv::kLogClearFirst, ::orv::kLogOrvws, \
                     format __VA_OPT__(, ) __VA_ARGS__)
