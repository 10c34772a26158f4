#include "core/threads.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>

#include <cstring>
#include <mutex>

#include "core/logs.h"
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
    setThreadToPriority(pthread_self(), priority, 1, 0);
}

void setThreadToPriority(pthread_t thread, unsigned long priority, uint8_t fixed, uint64_t periodNanoseconds) {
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
        req.importance = static_cast<long>(priority) - static_cast<long>(getThreadSetPriority(pthread_self()));
        // Fixed levels stay on the normal scheduler: raising them needs the same privilege as
        // the real-time class and gains little on a time-sharing system.
        req.result = platform::RequestNormalPriority(thread);
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gLastRequest = req;
}

unsigned long getThreadSetPriority(pthread_t thread) { return _getThreadPriority(thread, 0); }

unsigned long _getThreadPriority(pthread_t thread, short /*which*/) {
    int policy = 0, prio = 0;
    if (!platform::GetThreadSchedule(thread, &policy, &prio)) return 0;
    switch (policy) {
    case SCHED_OTHER:
    case SCHED_BATCH:
    case SCHED_IDLE:
        return kTimeshareBase;
    case SCHED_FIFO:
    case SCHED_RR:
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

bool myGetIfAddrfsFromList(const ifaddrs* list, const char* name, MY_DEFAULT_NETWORK_INTERFACE* result) {
    if (result == nullptr || name == nullptr) return false;
    bool filled = false;
    for (const ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        if (ifa->ifa_addr == nullptr) continue;
        if (ifa->ifa_addr->sa_family != AF_INET) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
        const uint32_t address = ntohl(sin->sin_addr.s_addr);
        uint32_t netmask = 0;
        if (ifa->ifa_netmask != nullptr && ifa->ifa_netmask->sa_family == AF_INET)
            netmask = ntohl(reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr.s_addr);
        if (filled || ifa->ifa_name == nullptr || std::strcmp(ifa->ifa_name, name) != 0 || address == 0) continue;
        char text[46] = {};
        inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
        result->valid = 1;
        result->address = address;
        result->netmask = netmask;
        std::memcpy(result->addressText, text, sizeof text);
        filled = true;
    }
    return filled;
}

bool myGetIfAddrfs(MY_DEFAULT_NETWORK_INTERFACE* result) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    const bool ok = myGetIfAddrfsFromList(list, GetPrimaryInterfaceName().c_str(), result);
    freeifaddrs(list);
    return ok;
}

}  // namespace orv
