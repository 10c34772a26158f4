// The machine's network interfaces and its host name, as the system lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::platform::net {

// One address entry of an interface. An interface has one entry per address (IPv4, IPv6, link
// layer), in the system's order; only IPv4 entries carry an address here.
struct InterfaceAddress {
    std::string name;
    bool ipv4 = false;     // an IPv4 address entry
    uint32_t address = 0;  // host byte order
    uint32_t netmask = 0;  // host byte order; 0 when the entry has no IPv4 netmask
    bool up = false;
    bool loopback = false;
};

// Every address entry of every interface; false (and nothing listed) when the list cannot be
// read.
bool ListInterfaceAddresses(std::vector<InterfaceAddress>* out);

// The machine's host name (empty when unknown).
std::string HostName();

}  // namespace orv::platform::net
