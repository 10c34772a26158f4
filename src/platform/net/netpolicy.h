// The network policy: the one place every socket's bind address and every outgoing destination
// passes through before it is used.
//
// Normally addresses pass unchanged. With ORVANETZ_LOOPBACK_ONLY=1 in the environment (tests, the
// benchmarks, demo runs) nothing may leave the machine: every destination outside 127.0.0.0/8
// becomes 127.0.0.1, broadcasts become 127.255.255.255, every bind address becomes 127.0.0.1,
// host names are never sent to a resolver and multicast DNS stays off. The first rewrite is
// logged once.
#pragma once

#include <cstdint>
#include <string>

namespace orv::platform::net {

enum class AddressUse {
    Bind,         // local address a socket is bound to
    Destination,  // address a packet or connection goes to
};

// Addresses are IPv4 in host byte order throughout this layer.
constexpr uint32_t kLoopbackAddress = 0x7F000001u;   // 127.0.0.1
constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFFu; // 127.255.255.255
constexpr uint32_t kAnyAddress = 0;

// True when ORVANETZ_LOOPBACK_ONLY=1 (read once; ReloadNetworkPolicy reads it again).
bool LoopbackOnly();
void ReloadNetworkPolicy();

// The address actually to use for `address` in the given role.
uint32_t ApplyNetworkPolicy(uint32_t address, AddressUse use);

// True when multicast DNS (service registration and browsing) may run. Off with loopback-only,
// unless ORVANETZ_MDNS_IN_NAMESPACE=1 says the process runs inside a test's own network
// namespace and no interface but loopback is up (both must hold).
bool MulticastDnsAllowed();
// True when every interface that is up is a loopback interface.
bool OnlyLoopbackInterfaces();
// Tests stand in for the interface check (null: the real one).
void SetInterfaceProbeForTests(bool (*probe)());

// Is `address` in 127.0.0.0/8?
constexpr bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

// Where this layer's messages go (one line each, no newline needed). Default: standard error.
using NetLogHook = void (*)(const char* line);
void SetNetLogHook(NetLogHook hook);
void NetLog(const char* line);

// Host lookup under the policy: a dotted IPv4 address is used directly; a name is resolved
// (with loopback-only only "localhost" is known and any other name means 127.0.0.1, without
// asking a resolver). Names in the reserved ".invalid" domain and texts that cannot be host
// names (blanks, control characters, longer than 253) never resolve.
// Returns 0 and the address (host order, policy applied as a destination) or 22 (missing
// argument) / 65 (does not resolve).
int ResolveHost(const char* name, uint32_t* address);

// Strict dotted-quad parse ("a.b.c.d", each 0-255). Host order.
bool ParseDottedIPv4(const char* text, uint32_t* address);
std::string DottedIPv4(uint32_t address);

}  // namespace orv::platform::net
