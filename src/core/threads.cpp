#include "core/threads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/logs.h"
#include "platform/net/netpolicy.h"
#include "platform/threads/threads.h"

namespace orv {

namespace {

std::mutex gMutex;
THREAD_POLICY_REQUEST gLastRequest;
std::string gInterfaceName = "en0";

// Mach-style base level of a time-sharing thread; fixed levels are measured against it.
constexpr unsigned long kTimeshareBase = 31;

void LogThreadReport(const char* line) { InitPrintfDEBUG_INIT("%s\n", line); }

// Keys of the once-only refusal reports of fixed levels.
constexpr int kReportFixedLevelRefused = 1;
constexpr int kReportNiceRefused = 2;

// A level on the time-sharing band (0 to 63, 31 normal) as a nice level: 63 is the strongest
// nice level (-20), 31 is 0 and 0 is the weakest (19).
int NiceForLevel(unsigned long priority) {
    const long importance = static_cast<long>(priority) - static_cast<long>(kTimeshareBase);
    long nice = -(importance * 20) / 32;
    if (nice < -20) nice = -20;
    if (nice > 19) nice = 19;
    return static_cast<int>(nice);
}

// A fixed level above the normal one runs round-robin on the real-time scheduler at its height
// above normal (63 becomes 32, below the render task and the tick); a level that is not fixed,
// not above normal, or whose real-time class is refused becomes a nice level of the thread.
// Levels are absolute: asking for 63 twice gives 63 both times, whatever the caller runs at.
int ApplyFixedLevel(platform::ThreadHandle thread, unsigned long priority, uint8_t fixed) {
    int rc = 0;
    if (fixed != 0 && priority > kTimeshareBase) {
        const long level = static_cast<long>(priority - kTimeshareBase);
        rc = platform::RequestRoundRobinPriority(thread, static_cast<int>(level > 99 ? 99 : level));
        if (rc == 0) return 0;
        char line[200];
        std::snprintf(line, sizeof line, "Fixed thread priority %lu refused (%s); using nice %d instead", priority,
                      std::strerror(rc), NiceForLevel(priority));
        platform::ReportOnce(kReportFixedLevelRefused, line);
    }
    // The nice level belongs to a kernel task; only the calling thread's is reachable here.
    if (!platform::SameThread(thread, platform::CurrentThread())) {
        const int normal = platform::RequestNormalPriority(thread);
        return rc != 0 ? rc : normal;
    }
    const int nice = NiceForLevel(priority);
    const int niceRc = platform::RequestCurrentThreadNice(nice);
    if (niceRc != 0) {
        char line[200];
        std::snprintf(line, sizeof line, "Thread nice level %d refused (%s); running at normal priority", nice,
                      std::strerror(niceRc));
        platform::ReportOnce(kReportNiceRefused, line);
        platform::RequestNormalPriority(thread);
        return niceRc;
    }
    return 0;
}

}  // namespace

void InstallThreadReportsInLog() { platform::SetThreadsReportSink(&LogThreadReport); }

void SetCurrentThreadPriority(unsigned long priority, uint8_t /*ignored*/) {
    setThreadToPriority(platform::CurrentThread(), priority, 1, 0);
}

void setThreadToPriority(platform::ThreadHandle thread, unsigned long priority, uint8_t fixed, uint64_t periodNanoseconds) {
    THREAD_POLICY_REQUEST req;
    req.priority = priority;
    if (priority == kTimeConstraintPriority) {
        req.timeConstraint = true;
        req.period = periodNanoseconds;
        req.computation = static_cast<uint64_t>(static_cast<double>(periodNanoseconds) * 0.15);
        req.constraint = periodNanoseconds;
        req.preemptible = true;
        req.timeshare = false;
        // The real-time class has no period of its own: a high first-in-first-out level
        // stands in for the time constraint. A refusal is reported once by the layer.
        req.result = platform::RequestFifoPriority(thread, 80);
    } else {
        req.timeshare = (fixed == 0);
        req.importance = static_cast<long>(priority) - static_cast<long>(getThreadSetPriority(platform::CurrentThread()));
        req.result = ApplyFixedLevel(thread, priority, fixed);
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gLastRequest = req;
}

unsigned long getThreadSetPriority(platform::ThreadHandle thread) { return _getThreadPriority(thread, 0); }

unsigned long _getThreadPriority(platform::ThreadHandle thread, short which) {
    platform::ScheduleKind kind{};
    int prio = 0;
    if (!platform::GetThreadScheduleKind(thread, &kind, &prio)) return 0;
    switch (kind) {
    case platform::ScheduleKind::TimeSharing: {
        // The base is the process's normal level; the current level follows the thread's nice.
        if (which != 1 || !platform::SameThread(thread, platform::CurrentThread())) return kTimeshareBase;
        const long level = static_cast<long>(kTimeshareBase) - (platform::CurrentThreadNice() * 32) / 20;
        return static_cast<unsigned long>(level < 0 ? 0 : (level > 63 ? 63 : level));
    }
    case platform::ScheduleKind::RoundRobin:
        return kTimeshareBase + static_cast<unsigned long>(prio);  // a fixed level, read back as asked
    case platform::ScheduleKind::RealTime:
        return kTimeConstraintPriority;
    default:
        return 0;
    }
}

THREAD_POLICY_REQUEST GetLastThreadPolicyRequest() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLastRequest;
}

void SetPrimaryInterfaceName(const std::string& name) {
    std::lock_guard<std::mutex> lock(gMutex);
    gInterfaceName = name;
}

std::string GetPrimaryInterfaceName() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gInterfaceName;
}

bool myGetIfAddrfsFromList(const std::vector<platform::net::InterfaceAddress>& list, const char* name,
                           MY_DEFAULT_NETWORK_INTERFACE* result) {
    if (result == nullptr || name == nullptr) return false;
    for (const platform::net::InterfaceAddress& a : list) {
        if (!a.ipv4 || a.name != name || a.address == 0) continue;
        const std::string text = platform::net::DottedIPv4(a.address);
        result->valid = 1;
        result->address = a.address;
        result->netmask = a.netmask;
        std::memset(result->addressText, 0, sizeof result->addressText);
        std::memcpy(result->addressText, text.data(), std::min(text.size(), sizeof result->addressText - 1));
        return true;
    }
    return false;
}

bool myGetIfAddrfs(MY_DEFAULT_NETWORK_INTERFACE* result) {
    std::vector<platform::net::InterfaceAddress> list;
    if (!platform::net::ListInterfaceAddresses(&list)) return false;
    return myGetIfAddrfsFromList(list, GetPrimaryInterfaceName().c_str(), result);
}

}  // namespace orv
