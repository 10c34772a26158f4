/*
 * Decides which IPv4 address a caller may really use, and turns host text into such an address.
 * The mode comes from the environment on first need and is cached in an atomic, which
 * ApplyNetworkPolicy, MulticastDnsAllowed and ResolveHost consult through LoopbackOnly.
 * ResolveHost tries the dotted form first, then refuses unusable names, and asks the system
 * resolver last. Log hook, interface probe and the logged-once flag are process-wide atomics, so a
 * change made by one thread reaches the others.
 */
#include "platform/net/netpolicy.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orv::platform::net {

namespace {

std::atomic<int> gLoopbackOnly{-1};  // -1 not read yet
std::atomic<bool> gRewriteLogged{false};
std::atomic<NetLogHook> gLogHook{nullptr};
std::atomic<bool (*)()> gInterfaceProbe{nullptr};

// Only the exact text "1" counts: an unset variable, "true" and "01" all read as off.
bool EnvIsOne(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

void LogRewriteOnce(uint32_t from, uint32_t to, const char* role) {
    bool expected = false;
    // The exchange lets a single caller through even when several threads rewrite at once. Bind,
    // destination and host name rewrites share the flag, so whichever comes first silences the
    // others until ReloadNetworkPolicy.
    if (!gRewriteLogged.compare_exchange_strong(expected, true)) return;
    char line[160];
    std::snprintf(line, sizeof line, "Loopback only: %s address %s rewritten to %s (further rewrites not logged)",
                  role, DottedIPv4(from).c_str(), DottedIPv4(to).c_str());
    NetLog(line);
}

// A broadcast destination: the limited broadcast or a directed one (all host bits set in a
// /24 or wider net). Without knowing the netmask, a last byte of 255 is taken as broadcast.
bool LooksLikeBroadcast(uint32_t a) { return a == 0xFFFFFFFFu || (a & 0xFFu) == 0xFFu; }

bool ValidHostText(const char* name) {
    size_t n = std::strlen(name);
    if (n == 0 || n > 253) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool EndsWithNoCase(const char* s, const char* suffix) {
    size_t n = std::strlen(s), m = std::strlen(suffix);
    // Without this test a short name would make the pointer below start before the text. For
    // "foo.INVALID" the lengths are 11 and 8, so the comparison starts at offset 3.
    if (m > n) return false;
    return strcasecmp(s + n - m, suffix) == 0;
}

}  // namespace

bool LoopbackOnly() {
    int v = gLoopbackOnly.load();
    // Two threads may both find -1 here and both read the environment; they store the same result
    // as long as the variable does not change in between.
    if (v < 0) {
        v = EnvIsOne("ORVANETZ_LOOPBACK_ONLY") ? 1 : 0;
        gLoopbackOnly.store(v);
    }
    return v == 1;
}

void ReloadNetworkPolicy() {
    gLoopbackOnly.store(-1);
    gRewriteLogged.store(false);
}

uint32_t ApplyNetworkPolicy(uint32_t address, AddressUse use) {
    if (!LoopbackOnly()) return address;
    if (use == AddressUse::Bind) {
        if (address == kLoopbackAddress) return address;
        LogRewriteOnce(address, kLoopbackAddress, "bind");
        return kLoopbackAddress;
    }
    if (IsLoopback(address)) return address;
    uint32_t to = LooksLikeBroadcast(address) ? kLoopbackBroadcast : kLoopbackAddress;
    LogRewriteOnce(address, to, "destination");
    return to;
}

bool OnlyLoopbackInterfaces() {
    if (bool (*probe)() = gInterfaceProbe.load()) return probe();
    ifaddrs* list = nullptr;
    // An unreadable interface list counts as "not only loopback", which keeps multicast DNS off in
    // loopback-only mode.
    if (::getifaddrs(&list) != 0) return false;
    bool only = true;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        if ((i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK)) only = false;
    ::freeifaddrs(list);
    return only;
}

void SetInterfaceProbeForTests(bool (*probe)()) { gInterfaceProbe.store(probe); }

bool MulticastDnsAllowed() {
    if (!LoopbackOnly()) return true;
    // The variable alone is not enough: a process that still sees a real interface is not inside
    // a loopback-only namespace, and its announcements would leave the machine.
    return EnvIsOne("ORVANETZ_MDNS_IN_NAMESPACE") && OnlyLoopbackInterfaces();
}

void SetNetLogHook(NetLogHook hook) { gLogHook.store(hook); }

void NetLog(const char* line) {
    // Loaded once, so a hook cleared by another thread cannot turn null between the test and the
    // call.
    NetLogHook h = gLogHook.load();
    if (h) {
        h(line);
    } else {
        std::fprintf(stderr, "%s\n", line);
    }
}

bool ParseDottedIPv4(const char* text, uint32_t* address) {
    if (!text || !address) return false;
    uint32_t parts[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9') return false;
        uint32_t v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<uint32_t>(*p - '0');
            // Checked at each digit, so v cannot overflow: "256" and "0001" are refused, while
            // "010" is decimal 10, not octal.
            if (++digits > 3 || v > 255) return false;
            ++p;
        }
        parts[i] = v;
        if (i < 3) {
            if (*p != '.') return false;
            ++p;
        }
    }
    if (*p != '\0') return false;
    *address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    return true;
}

std::string DottedIPv4(uint32_t a) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (a >> 24) & 255u, (a >> 16) & 255u, (a >> 8) & 255u, a & 255u);
    return buf;
}

int ResolveHost(const char* name, uint32_t* address) {
    if (!name || !address) return 22;
    uint32_t a = 0;
    if (ParseDottedIPv4(name, &a)) {
        *address = ApplyNetworkPolicy(a, AddressUse::Destination);
        return 0;
    }
    // Refused ahead of the loopback-only branch, so these names fail with 65 in both modes instead
    // of turning into 127.0.0.1.
    if (!ValidHostText(name) || EndsWithNoCase(name, ".invalid") || strcasecmp(name, "invalid") == 0) return 65;
    if (strcasecmp(name, "localhost") == 0) {
        *address = kLoopbackAddress;
        return 0;
    }
    if (LoopbackOnly()) {
        // No resolver is asked: a lookup is itself traffic that leaves the machine.
        LogRewriteOnce(0, kLoopbackAddress, "host name");
        *address = kLoopbackAddress;
        return 0;
    }
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid. Only the first
    // result is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return 65;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    *address = ApplyNetworkPolicy(ntohl(sin->sin_addr.s_addr), AddressUse::Destination);
    ::freeaddrinfo(res);
    return 0;
}

}  // namespace orv::platform::net
