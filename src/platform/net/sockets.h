// BSD sockets for the port layer: RAII descriptors, TCP connect with a time-out, listeners,
// UDP sockets and a wake-up descriptor for poll loops. Every bind address and destination goes
// through ApplyNetworkPolicy (netpolicy.h); addresses and ports are in host byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace orv::platform::net {

// Owns one file descriptor; closes it exactly once.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& o) noexcept : fd_(o.Release()) {}
    Socket& operator=(Socket&& o) noexcept {
        if (this != &o) {
            Close();
            fd_ = o.Release();
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int Release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void Close();

private:
    int fd_ = -1;
};

bool SetNonBlocking(int fd, bool on);

class WakeEvent;

// TCP stream to address:port, connect bounded by timeoutMs (and cut short when `wake` is
// signalled, with ECANCELED). The returned socket is non-blocking. On failure an invalid
// socket and *err (errno value, ETIMEDOUT on time-out).
Socket ConnectTcp(uint32_t address, uint16_t port, int timeoutMs, int* err, const WakeEvent* wake = nullptr);

// Listening TCP socket (address and port reuse), non-blocking.
Socket ListenTcp(uint32_t bindAddress, uint16_t port, int backlog, int* err);

// Accepts one waiting connection (non-blocking); peer address into *peer when given.
Socket AcceptTcp(const Socket& listener, uint32_t* peer, int* err);

// UDP socket with broadcast allowed, bound to bindAddress:port with address and port reuse
// (port 0: an ephemeral port of its own, not shared). Non-blocking. When only loopback may be used, a receiving
// socket asked to bind all interfaces is held to the loopback interface instead of bound to
// 127.0.0.1 where the system allows it, so that loopback broadcasts reach it.
Socket OpenUdp(uint32_t bindAddress, uint16_t port, int* err);

// One datagram to address:port (policy applied). Result as sendto.
ssize_t SendTo(const Socket& s, uint32_t address, uint16_t port, const void* bytes, size_t length);

// One datagram; sender into *from / *fromPort when given. Result as recvfrom.
ssize_t ReceiveFrom(const Socket& s, void* buffer, size_t size, uint32_t* from, uint16_t* fromPort);

// Local port a socket is bound to (0 when unknown).
uint16_t LocalPort(const Socket& s);

// A descriptor that poll loops watch so another thread can wake them (eventfd).
class WakeEvent {
public:
    WakeEvent();
    int fd() const { return fd_.fd(); }
    void Signal();
    void Drain();

private:
    Socket fd_;
};

// Waits until fd is readable (or `wake` is signalled when given) for at most timeoutMs
// (-1: no limit). Returns 1 readable, 0 time-out or woken, -1 error.
int WaitReadable(int fd, int timeoutMs, const WakeEvent* wake = nullptr);

}  // namespace orv::platform::net
