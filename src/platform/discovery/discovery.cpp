/*
 * Registers, browses and resolves mDNS services through the dns_sd API. RegisterService and
 * BrowseServices pass a heap-allocated holder through Start, which checks DiscoveryAllowed, begins
 * the operation and adds its reference to gRefs. PollDiscovery later waits on those sockets, and
 * the static Reply functions it sets off hand the results to the user's callback. Destroying the
 * returned object untracks and releases the reference. ResolveService stays outside gRefs and runs
 * its own wait loop until an answer or the deadline.
 */
#include "platform/discovery/discovery.h"
#include "platform/net/netpolicy.h"

#include <arpa/inet.h>
#include <dns_sd.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orv::platform::discovery {

// The extern declarations in the header give these external linkage; without that include, a const
// at namespace scope would be private to this file.
const int kFamilyIPv4 = AF_INET;
const int kFamilyIPv6 = AF_INET6;

namespace {

std::atomic<bool> gEnabled{false};

bool EnvIsOne(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

// Live service references, polled by PollDiscovery (owner's thread only).
std::mutex gRefsMutex;
std::vector<DNSServiceRef> gRefs;

void Track(DNSServiceRef r) {
    std::lock_guard lock(gRefsMutex);
    gRefs.push_back(r);
}

void Untrack(DNSServiceRef r) {
    std::lock_guard lock(gRefsMutex);
    gRefs.erase(std::remove(gRefs.begin(), gRefs.end(), r), gRefs.end());
}

DiscoveryStatus StatusOf(DNSServiceErrorType e) {
    if (e == kDNSServiceErr_NoError) return DiscoveryStatus::Ok;
    // The Unknown code is taken to mean that no daemon runs; other errors count as a refusal.
    if (e == kDNSServiceErr_Unknown) return DiscoveryStatus::NotAvailable;
    return DiscoveryStatus::Failed;
}

// Must run before the first dns_sd call. The final 0 keeps a value the user has already set.
void QuietCompatWarning() {
    // The compatibility library prints a banner on first use unless told not to.
    ::setenv("AVAHI_COMPAT_NOWARN", "1", 0);
}

// A service reference that PollDiscovery serves from the moment it is tracked until it goes.
struct TrackedRef {
    TrackedRef() = default;
    // A copy would release the same reference twice.
    TrackedRef(const TrackedRef&) = delete;
    TrackedRef& operator=(const TrackedRef&) = delete;
    ~TrackedRef() {
        if (ref) {
            // Untracked before it is released, so that PollDiscovery cannot pick up a reference
            // that is already freed. A null ref belongs to an operation that never started.
            Untrack(ref);
            DNSServiceRefDeallocate(ref);
        }
    }
    DNSServiceRef ref = nullptr;
};

class Registration final : public ServiceRegistration {
public:
    Registration(RegistrationCallback cb, void* ctx) : cb_(cb), ctx_(ctx) {}
    static void Reply(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error, const char*, const char*, const char*,
                      void* context) {
        // The context is the holder's own address. It lives on the heap, so the address stays
        // valid while the unique_ptr is moved out to the caller.
        auto* self = static_cast<Registration*>(context);
        if (!self->cb_) return;
        int code = error == kDNSServiceErr_NoError ? 0
                   : error == kDNSServiceErr_NameConflict ? kDiscoveryNameCollision
                                                           : kDiscoveryError;
        self->cb_(self->ctx_, code);
    }
    TrackedRef ref_;

private:
    RegistrationCallback cb_;
    void* ctx_;
};

class Browser final : public ServiceBrowser {
public:
    Browser(BrowseCallback cb, void* ctx) : cb_(cb), ctx_(ctx) {}
    static void Reply(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error, const char* name,
                      const char* type, const char* domain, void* context) {
        auto* self = static_cast<Browser*>(context);
        if (error != kDNSServiceErr_NoError || !self->cb_) return;
        BrowseEvent e;
        e.removed = (flags & kDNSServiceFlagsAdd) == 0;
        e.moreComing = (flags & kDNSServiceFlagsMoreComing) != 0;
        e.name = name ? name : "";
        e.type = type ? type : "";
        e.domain = domain ? domain : "";
        self->cb_(self->ctx_, e);
    }
    TrackedRef ref_;

private:
    BrowseCallback cb_;
    void* ctx_;
};

struct ResolveResult {
    bool done = false;
    uint16_t port = 0;
    std::string host;
};

void ResolveReply(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType error, const char*,
                  const char* host, uint16_t port, uint16_t, const unsigned char*, void* context) {
    auto* r = static_cast<ResolveResult*>(context);
    if (error != kDNSServiceErr_NoError) return;
    r->done = true;
    r->port = ntohs(port);
    r->host = host ? host : "";
}

}  // namespace

// Switching off stops new operations only; registrations and browsers that already run stay in
// gRefs and are still served.
void SetDiscoveryEnabled(bool on) { gEnabled.store(on); }

// Checked afresh at every start. With ORVANETZ_LOOPBACK_ONLY=1 the answer is no, unless
// ORVANETZ_MDNS_IN_NAMESPACE=1 is set and the process really sees nothing but loopback interfaces;
// the second variable alone does not open a machine with a real network.
bool DiscoveryAllowed() {
    if (!gEnabled.load()) return false;
    if (EnvIsOne("ORVANETZ_LOOPBACK_ONLY") &&
        !(EnvIsOne("ORVANETZ_MDNS_IN_NAMESPACE") && net::OnlyLoopbackInterfaces()))
        return false;
    return true;
}

namespace {

// Starts one long-lived operation of `holder` (its reference is filled in by `begin`) and tracks
// it for PollDiscovery; answers null, and the reason in `status`, when discovery is off or the
// daemon refuses.
template <typename T, typename Begin>
std::unique_ptr<T> Start(std::unique_ptr<T> holder, DiscoveryStatus* status, Begin begin) {
    auto set = [&](DiscoveryStatus s) {
        if (status) *status = s;
    };
    if (!DiscoveryAllowed()) {
        set(DiscoveryStatus::Off);
        return nullptr;
    }
    QuietCompatWarning();
    DNSServiceErrorType e = begin(holder.get());
    if (e != kDNSServiceErr_NoError) {
        // Cleared so that the holder's destructor does not untrack and release a reference that
        // was never started.
        holder->ref_.ref = nullptr;
        set(StatusOf(e));
        return nullptr;
    }
    Track(holder->ref_.ref);
    set(DiscoveryStatus::Ok);
    return holder;
}

}  // namespace

std::unique_ptr<ServiceRegistration> RegisterService(const std::string& type, const std::string& name, uint16_t port,
                                                     RegistrationCallback callback, void* context,
                                                     DiscoveryStatus* status) {
    return Start(std::make_unique<Registration>(callback, context), status, [&](Registration* reg) {
        // The API wants the port in network byte order: 631 is 0x0277 and is passed as 0x7702 on a
        // little-endian machine. The empty domain means the default one.
        return DNSServiceRegister(&reg->ref_.ref, 0, 0, name.c_str(), type.c_str(), "", nullptr, htons(port), 0, nullptr,
                                  &Registration::Reply, reg);
    });
}

std::unique_ptr<ServiceBrowser> BrowseServices(const std::string& type, const std::string& domain,
                                               BrowseCallback callback, void* context, DiscoveryStatus* status) {
    return Start(std::make_unique<Browser>(callback, context), status, [&](Browser* b) {
        return DNSServiceBrowse(&b->ref_.ref, 0, 0, type.c_str(), domain.empty() ? nullptr : domain.c_str(),
                                &Browser::Reply, b);
    });
}

// Blocks the calling thread and needs no PollDiscovery. Either output may be null. A host name
// that gives no address still returns true, with the port set and an empty list.
bool ResolveService(const BrowseEvent& service, int timeoutMs, uint16_t* port, std::vector<ResolvedAddress>* addresses) {
    if (!DiscoveryAllowed()) return false;
    QuietCompatWarning();
    DNSServiceRef ref = nullptr;
    ResolveResult result;
    if (DNSServiceResolve(&ref, 0, 0, service.name.c_str(), service.type.c_str(), service.domain.c_str(), ResolveReply,
                          &result) != kDNSServiceErr_NoError) {
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!result.done) {
        // The remaining time is worked out anew each round, because a wake-up need not bring the
        // answer. A timeout of 0 or less therefore ends the loop before the first wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{DNSServiceRefSockFD(ref), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        if (DNSServiceProcessResult(ref) != kDNSServiceErr_NoError) break;
    }
    DNSServiceRefDeallocate(ref);
    if (!result.done) return false;
    if (port) *port = result.port;
    if (addresses) {
        addresses->clear();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type getaddrinfo would list the same address once for each type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (!result.host.empty() && ::getaddrinfo(result.host.c_str(), nullptr, &hints, &res) == 0) {
            for (addrinfo* a = res; a; a = a->ai_next) {
                ResolvedAddress r;
                r.family = a->ai_family;
                r.port = result.port;
                if (a->ai_family == AF_INET) {
                    r.ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
                }
                addresses->push_back(r);
            }
            ::freeaddrinfo(res);
        }
    }
    return true;
}

void PollDiscovery(int timeoutMs) {
    std::vector<DNSServiceRef> refs;
    {
        // Works on a copy, because the callbacks run below may create or destroy registrations,
        // and Track and Untrack take this same mutex; holding it across them would deadlock.
        std::lock_guard lock(gRefsMutex);
        refs = gRefs;
    }
    // Returns at once without waiting timeoutMs, so a loop cannot count on this call for its
    // pause.
    if (refs.empty()) return;
    std::vector<pollfd> fds;
    for (DNSServiceRef r : refs) fds.push_back({DNSServiceRefSockFD(r), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents & POLLIN) {
            bool live;
            {
                std::lock_guard lock(gRefsMutex);
                // An earlier callback in this round may have destroyed this operation and freed
                // its reference, so it is looked up again before use.
                live = std::find(gRefs.begin(), gRefs.end(), refs[i]) != gRefs.end();
            }
            if (live) DNSServiceProcessResult(refs[i]);
        }
    }
}

}  // namespace orv::platform::discovery
