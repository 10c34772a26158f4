/*
 * Copies the system's linked list of interface addresses into plain values, so callers have
 * nothing to free, and reads the host name.
 */
#include "platform/net/interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orv::platform::net {

bool ListInterfaceAddresses(std::vector<InterfaceAddress>* out) {
    out->clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        InterfaceAddress a;
        if (i->ifa_name) a.name = i->ifa_name;
        a.up = (i->ifa_flags & IFF_UP) != 0;
        a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        // ifa_addr is null for an interface without an address; such an entry is still listed,
        // with ipv4 false and address 0.
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
            a.ipv4 = true;
            a.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
            if (i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET)
                a.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        }
        out->push_back(std::move(a));
    }
    ::freeifaddrs(list);
    return true;
}

std::string HostName() {
    char host[256] = {};
    // One byte less than the array is offered, so the last zero ends the string even if the name
    // is cut short.
    if (::gethostname(host, sizeof host - 1) != 0) return {};
    return host;
}

}  // namespace orv::platform::net
