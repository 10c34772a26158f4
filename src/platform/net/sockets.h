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

// Asks for a receive buffer of `bytes`: beyond the system's limit where the process may
// (SO_RCVBUFFORCE), else up to the limit. False when neither was granted.
bool SetReceiveBuffer(const Socket& s, int bytes);

// Local port a socket is bound to (0 when unknown).
uint16_t LocalPort(const Socket& s);

// ---- Streams that are read and written without blocking ----

// Starts a TCP connection to address:port (policy applied) on a new non-blocking socket; it
// completes later (the socket turns writable, or reports an error). Invalid socket on failure
// (errno).
Socket StartConnectTcp(uint32_t address, uint16_t port);
// A second descriptor of the same socket, closed on exec; -1 on failure.
int DuplicateSocket(const Socket& s);
// Closes a descriptor that no Socket owns.
void CloseDescriptor(int fd);
// True when the socket has a pending error (or its error cannot be read).
bool SocketFailed(int fd);
// Sends what the socket takes now, never blocking, never raising a signal on a closed peer.
// Result and errno as send.
ssize_t SendNow(int fd, const void* bytes, size_t length);
// Reads what is waiting without blocking. Result and errno as recv.
ssize_t ReceiveNow(int fd, void* buffer, size_t size);

// One descriptor of a wait on several (Poll). A negative descriptor is left out of the wait.
struct PollEntry {
    int fd = -1;
    bool read = false;   // wait until it can be read
    bool write = false;  // wait until it can be written
    // What the wait found:
    bool readable = false, writable = false, hangUp = false, error = false, invalid = false;
    bool any() const { return readable || writable || hangUp || error || invalid; }
};
// Waits for any of the entries for at most timeoutMs (-1: no limit); a hang-up or an error is
// always reported. Result as poll: the count of entries with something found, 0 on time-out,
// -1 with errno (an interruption is not retried: EINTR).
int Poll(PollEntry* entries, size_t count, int timeoutMs);

// A wait on many descriptors at once, for loops that watch hundreds of connections (epoll):
// a descriptor is added once with a tag of the caller's and stays watched until it is removed
// or closed. Readiness is reported for as long as it lasts (level-triggered).
class PollSet {
public:
    PollSet();
    bool valid() const { return fd_.valid(); }
    // False with errno when the descriptor could not be watched.
    bool Add(int fd, bool read, bool write, uint64_t tag);
    bool Change(int fd, bool read, bool write, uint64_t tag);
    void Remove(int fd);
    struct Event {
        uint64_t tag = 0;
        bool readable = false, writable = false, hangUp = false, error = false;
    };
    // Waits at most timeoutMs (-1: no limit) and fills at most `capacity` events. Result: the
    // count, 0 on time-out, -1 with errno (an interruption is EINTR, not retried).
    int Wait(Event* events, int capacity, int timeoutMs);

private:
    Socket fd_;
};

// ---- Servers that answer one connection at a time (the web server) ----
// Their connections block (a reply is written whole), and a reply's last bytes leave together
// with the end of the connection.

// The steps of opening such a listener, as ListenOnFirstFreePort reports their failures.
enum class ListenStep { Socket, ReuseAddress, Bind, Listen };
using ListenReport = void (*)(void* context, ListenStep step, int err);

// A listening TCP socket with address reuse (not port reuse: a port that another server holds
// is skipped) on the first port of firstPort .. firstPort + portCount - 1 (never past 65535)
// that binds and listens, at bindAddress (policy applied). A failed bind tries the next port on
// the same socket; a failed listen goes on to the next port on a fresh socket. Each failure is
// reported (when `report` is given) with the system's error number. An invalid socket when no
// port could be had; else the port in *boundPort.
Socket ListenOnFirstFreePort(uint32_t bindAddress, int firstPort, int portCount, int backlog, int* boundPort,
                             ListenReport report = nullptr, void* context = nullptr);

// Takes one waiting connection (blocking, closed on exec); an invalid socket and *err (EAGAIN
// when none is waiting on a non-blocking listener) otherwise. The peer's address into *peer.
Socket AcceptConnection(const Socket& listener, uint32_t* peer, int* err);

// Reads what is waiting without blocking. Result and errno as recv.
inline ssize_t ReceiveNow(const Socket& s, void* buffer, size_t size) { return ReceiveNow(s.fd(), buffer, size); }

// Sends with more to follow: the bytes may wait for the next send or for ShutdownWrite, so the
// end of a reply leaves together with the end of the connection and the client is woken once.
// A closed peer gives an error, never a signal. Result and errno as send.
ssize_t SendMore(const Socket& s, const void* bytes, size_t length);

// Ends the sending side (what was held back by SendMore leaves now).
void ShutdownWrite(const Socket& s);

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
