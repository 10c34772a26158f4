// DNS service discovery: registering this machine's services and browsing for others, over
// the system's mDNS daemon (Avahi). Off unless enabled; never on when the process may only use
// loopback (ORVANETZ_LOOPBACK_ONLY=1), except inside a test's own network namespace
// (ORVANETZ_MDNS_IN_NAMESPACE=1). When no daemon answers, the calls report NotAvailable.
//
// Results arrive as callbacks from PollDiscovery, which the owner calls from its event loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform::discovery {

enum class DiscoveryStatus {
    Ok,
    Off,           // not enabled, or not allowed by the network policy
    NotAvailable,  // no mDNS daemon
    Failed,        // the daemon refused (bad name, bad type)
};

void SetDiscoveryEnabled(bool on);
// Enabled and allowed by the network policy.
bool DiscoveryAllowed();

// Error codes handed to registration callbacks.
constexpr int kDiscoveryNameCollision = -72001;
constexpr int kDiscoveryError = -72000;

using RegistrationCallback = void (*)(void* context, int error);

class ServiceRegistration {
public:
    virtual ~ServiceRegistration() = default;
};

// Registers name of type (e.g. "_http._tcp.") on port in the default domain. The callback
// reports errors that happen after registration (a name collision); 0 when it completed.
std::unique_ptr<ServiceRegistration> RegisterService(const std::string& type, const std::string& name, uint16_t port,
                                                     RegistrationCallback callback, void* context,
                                                     DiscoveryStatus* status);

struct BrowseEvent {
    bool removed = false;
    bool moreComing = false;
    std::string name;
    std::string type;
    std::string domain;
};

using BrowseCallback = void (*)(void* context, const BrowseEvent& event);

class ServiceBrowser {
public:
    virtual ~ServiceBrowser() = default;
};

std::unique_ptr<ServiceBrowser> BrowseServices(const std::string& type, const std::string& domain,
                                               BrowseCallback callback, void* context, DiscoveryStatus* status);

// The system's numbers of the address families a resolved address may have.
extern const int kFamilyIPv4;  // AF_INET
extern const int kFamilyIPv6;  // AF_INET6

struct ResolvedAddress {
    int family = 0;        // kFamilyIPv4, kFamilyIPv6, or another family's number
    uint32_t ipv4 = 0;     // host order, for AF_INET
    uint16_t port = 0;
};

// Resolves a found service, waiting at most timeoutMs. False when nothing came in time.
bool ResolveService(const BrowseEvent& service, int timeoutMs, uint16_t* port, std::vector<ResolvedAddress>* addresses);

// Delivers pending results of every live registration and browser; waits at most timeoutMs.
void PollDiscovery(int timeoutMs);

}  // namespace orv::platform::discovery
