// Thread scheduling and the machine's primary network address.
//
// Priority 96 asks for time-constraint scheduling (a real-time class on this system: first in,
// first out); any other value is a level of the 0-63 band where 31 is normal. A fixed level
// above normal runs round-robin at its height above 31 (63 becomes 32); a level that is not
// fixed or not above normal, or whose real-time class is refused, becomes a nice level of the
// calling thread (63 is -20, 31 is 0). Refusals are logged once. The machine control panel's
// engineering options use 63 and 96, and the real-time tick asks for 96.
//
// The primary interface is the one named by SetPrimaryInterfaceName ("en0" unless the
// machine's settings name another, for example "eth0").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/interfaces.h"
#include "platform/threads/threads.h"

namespace orv {

constexpr unsigned long kTimeConstraintPriority = 96;

struct MY_DEFAULT_NETWORK_INTERFACE {
    uint8_t valid = 0;        // 1 when filled
    uint32_t address = 0;     // IPv4, host byte order
    uint32_t netmask = 0;     // host byte order
    char addressText[46] = {};  // dotted form
};

// What the last scheduling request asked for, as numbers (the values of the time-constraint
// policy in nanoseconds, or the relative importance of a fixed level) and whether the system
// granted it. Kept per process for the engineering page and for tests.
struct THREAD_POLICY_REQUEST {
    unsigned long priority = 0;
    bool timeConstraint = false;
    uint64_t period = 0;       // ns
    uint64_t computation = 0;  // ns: 15 % of the period
    uint64_t constraint = 0;   // ns: the period
    bool preemptible = true;
    bool timeshare = true;     // fixed levels: false when the level is fixed
    long importance = 0;       // fixed levels: priority minus the caller's base priority
    int result = 0;            // 0 granted, else the system's error number
};

void SetCurrentThreadPriority(unsigned long priority, uint8_t ignored);
void setThreadToPriority(platform::ThreadHandle thread, unsigned long priority, uint8_t fixed, uint64_t periodNanoseconds);
unsigned long getThreadSetPriority(platform::ThreadHandle thread);
unsigned long _getThreadPriority(platform::ThreadHandle thread, short which);
THREAD_POLICY_REQUEST GetLastThreadPolicyRequest();

// Routes the platform layer's refusal report into the start-up log (called once at start-up).
void InstallThreadReportsInLog();

// The primary interface's name; "en0" until set.
void SetPrimaryInterfaceName(const std::string& name);
std::string GetPrimaryInterfaceName();

// Fills `result` from the first IPv4 entry of the primary interface with a non-zero address;
// false (result untouched) when there is none or the interface list cannot be read.
bool myGetIfAddrfs(MY_DEFAULT_NETWORK_INTERFACE* result);
// The same walk over a given interface list (for tests and for callers that hold a list).
bool myGetIfAddrfsFromList(const std::vector<platform::net::InterfaceAddress>& list, const char* name,
                           MY_DEFAULT_NETWORK_INTERFACE* result);

}  // namespace orv
