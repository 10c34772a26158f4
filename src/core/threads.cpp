#include "core/threads.h"

#include <algorithm>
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
        // Fixed levels stay on the normal scheduler: raising them needs the same privilege as
        // the real-time class and gains little on a time-sharing system.
        req.result = platform::RequestNormalPriority(thread);
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gLastRequest = req;
}

unsigned long getThreadSetPriority(platform::ThreadHandle thread) { return _getThreadPriority(thread, 0); }

unsigned long _getThreadPriority(platform::ThreadHandle thread, short /*which*/) {
    platform::ScheduleKind kind{};
    int prio = 0;
    if (!platform::GetThreadScheduleKind(thread, &kind, &prio)) return 0;
    switch (kind) {
    case platform::ScheduleKind::TimeSharing:
        return kTimeshareBase;
    case platform::ScheduleKind::RealTime:
        return static_cast<unsigned long>(prio);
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
