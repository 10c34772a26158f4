// Loopback ports for tests and benchmarks: one that nothing uses at the moment of asking, for a
// port that must be configured before it is opened, and a listener on a port the system chooses,
// for a small server of the test's own or for holding a port so that something else cannot take it.
// Asked with plain sockets: one with port reuse could be handed a port another test process is
// already sharing.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace orvtest {

inline uint16_t FreeLoopbackPort(int type) {
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// A socket of `type` (SOCK_DGRAM, SOCK_STREAM) bound to 127.0.0.1 on a port the system chooses;
// its port goes to *port. -1 (and port 0) when the system refuses; the caller closes the socket.
inline int BindOnLoopback(int type, uint16_t* port) {
    if (port) *port = 0;
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    if (port) *port = ntohs(sa.sin_port);
    return fd;
}

// A UDP socket on 127.0.0.1 (a listener standing for another machine), as BindOnLoopback.
inline int BindUdpOnLoopback(uint16_t* port) { return BindOnLoopback(SOCK_DGRAM, port); }

// A TCP socket listening on 127.0.0.1; its port goes to *port. -1 (and port 0) when the system
// refuses; the caller closes the socket.
inline int ListenOnLoopback(int backlog, uint16_t* port) {
    const int fd = BindOnLoopback(SOCK_STREAM, port);
    if (fd >= 0 && ::listen(fd, backlog) != 0) {
        ::close(fd);
        if (port) *port = 0;
        return -1;
    }
    return fd;
}

}  // namespace orvtest
