/*
 * Wraps the Linux socket, poll, epoll and eventfd calls behind owning Socket objects and plain
 * result codes. Functions that open a socket create it, set its options, pass the address through
 * ApplyNetworkPolicy, convert it with MakeAddress and then bind or connect. On failure they return
 * an empty Socket, and the local one closes its descriptor on the way out. ListenOnFirstFreePort
 * and AcceptConnection give blocking sockets, while the other openers give non-blocking ones.
 * WakeEvent supplies a second descriptor that ConnectTcp and WaitReadable poll beside the socket,
 * so another thread can end their wait.
 */
#include "platform/net/sockets.h"

#include "platform/net/netpolicy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace orv::platform::net {

namespace {

// The one place where outgoing addresses and ports change from host to network byte order; callers
// pass host order, so converting beforehand would swap the bytes twice.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

void SetReuse(int fd) {
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
}

void SetErr(int* err, int v) {
    if (err) *err = v;
}

// A non-blocking TCP socket whose address and port may be reused; empty, with the error in
// `err`, when the system gives none.
Socket NewTcpSocket(int* err) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s) {
        SetErr(err, errno);
        return {};
    }
    // Reuse options affect a later bind, so they are set here before any caller can bind the
    // socket.
    SetReuse(s.fd());
    return s;
}

}  // namespace

void Socket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Forgetting the number makes a second Close do nothing; otherwise it could close an
        // unrelated descriptor that had since been given the same number.
        fd_ = -1;
    }
}

bool SetNonBlocking(int fd, bool on) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    // Starts from the flags just read, so the descriptor's other status flags survive the change.
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

Socket ConnectTcp(uint32_t address, uint16_t port, int timeoutMs, int* err, const WakeEvent* wake) {
    SetErr(err, 0);
    Socket s = NewTcpSocket(err);
    if (!s) return {};
    int one = 1;
    ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (LoopbackOnly()) {
        sockaddr_in local = MakeAddress(ApplyNetworkPolicy(kAnyAddress, AddressUse::Bind), 0);
        ::bind(s.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in sa = MakeAddress(ApplyNetworkPolicy(address, AddressUse::Destination), port);
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return s;
    // EINPROGRESS is the normal answer of a non-blocking connect still under way; other errors are
    // final.
    if (errno != EINPROGRESS) {
        SetErr(err, errno);
        return {};
    }
    // Without a wake event the second slot holds -1 and the count passed to poll is 1. A negative
    // timeoutMs waits without limit.
    pollfd p[2] = {{s.fd(), POLLOUT, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
    int r;
    do {
        r = ::poll(p, wake ? 2 : 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
        SetErr(err, ETIMEDOUT);
        return {};
    }
    // Something was found but not on the socket, so the wake event ended the wait. When both are
    // ready at once the socket wins and the connection's own result is used. The event is not
    // drained here: until its owner calls Drain, later waits on it end at once.
    if (r > 0 && !(p[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
        SetErr(err, ECANCELED);
        return {};
    }
    if (r < 0) {
        SetErr(err, errno);
        return {};
    }
    // A refused connection also wakes poll, so readiness alone does not mean success. SO_ERROR
    // holds the outcome: 0 when connected, otherwise an errno value such as ECONNREFUSED.
    int pending = 0;
    socklen_t len = sizeof pending;
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &pending, &len) != 0) {
        SetErr(err, errno);
        return {};
    }
    if (pending != 0) {
        SetErr(err, pending);
        return {};
    }
    return s;
}

Socket ListenTcp(uint32_t bindAddress, uint16_t port, int backlog, int* err) {
    SetErr(err, 0);
    Socket s = NewTcpSocket(err);
    if (!s) return {};
    sockaddr_in sa = MakeAddress(ApplyNetworkPolicy(bindAddress, AddressUse::Bind), port);
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s.fd(), backlog) != 0) {
        SetErr(err, errno);
        return {};
    }
    return s;
}

Socket AcceptTcp(const Socket& listener, uint32_t* peer, int* err) {
    SetErr(err, 0);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // On Linux an accepted socket does not take over the listener's non-blocking mode, so the flag
    // is asked for here, in the same call that creates the descriptor.
    int fd = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        SetErr(err, errno);
        return {};
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Written only on success; after a failure *peer keeps its old value.
    if (peer) *peer = ntohl(sa.sin_addr.s_addr);
    return Socket(fd);
}

Socket ListenOnFirstFreePort(uint32_t bindAddress, int firstPort, int portCount, int backlog, int* boundPort,
                             ListenReport report, void* context) {
    // Reads errno at the moment of the call, so it has to run directly after the failed system
    // call, before anything else can change errno.
    auto fail = [&](ListenStep step) {
        if (report) report(context, step, errno);
    };
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s) {
        fail(ListenStep::Socket);
        return {};
    }
    int one = 1;
    if (::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        fail(ListenStep::ReuseAddress);
        return {};
    }
    const uint32_t address = ApplyNetworkPolicy(bindAddress, AddressUse::Bind);
    for (int i = 0; i < portCount; ++i) {
        const int port = firstPort + i;
        // Stops before the cast to 16 bits could wrap: with firstPort 65534 and portCount 5, ports
        // 65534 and 65535 are tried, while 65536 would become 0 and ask for an arbitrary port.
        if (port > 65535) break;
        sockaddr_in sa = MakeAddress(address, static_cast<uint16_t>(port));
        // A failed bind leaves the socket unbound, which is why the same one can serve the next
        // port.
        if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            fail(ListenStep::Bind);
            continue;
        }
        if (::listen(s.fd(), backlog) != 0) {
            fail(ListenStep::Listen);
            // A socket that is bound cannot be bound again: the next port gets a fresh one.
            s = Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (!s) return {};
            ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            continue;
        }
        *boundPort = port;
        return s;
    }
    return {};
}

Socket AcceptConnection(const Socket& listener, uint32_t* peer, int* err) {
    SetErr(err, 0);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Unlike AcceptTcp, no SOCK_NONBLOCK is passed, so later reads and writes on the connection
    // block.
    const int fd = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (fd < 0) {
        SetErr(err, errno);
        return {};
    }
    if (peer) *peer = ntohl(sa.sin_addr.s_addr);
    return Socket(fd);
}

// MSG_DONTWAIT applies to this call alone, so it works on blocking sockets too. A result of 0
// means the peer ended its stream, while -1 with EAGAIN means nothing is waiting yet.
ssize_t ReceiveNow(int fd, void* buffer, size_t size) { return ::recv(fd, buffer, size, MSG_DONTWAIT); }

ssize_t SendNow(int fd, const void* bytes, size_t length) {
    return ::send(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
}

Socket StartConnectTcp(uint32_t address, uint16_t port) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s) return {};
    sockaddr_in sa = MakeAddress(ApplyNetworkPolicy(address, AddressUse::Destination), port);
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) return {};
    return s;
}

// Both descriptors refer to the same open socket: they share its non-blocking flag, and the
// connection stays open until both are closed. The caller owns the returned number.
int DuplicateSocket(const Socket& s) { return ::fcntl(s.fd(), F_DUPFD_CLOEXEC, 0); }

void CloseDescriptor(int fd) { ::close(fd); }

// Reading SO_ERROR also clears it, so a second call can return false for a socket that failed
// before.
bool SocketFailed(int fd) {
    int e = 0;
    socklen_t len = sizeof e;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) != 0 || e != 0;
}

int Poll(PollEntry* entries, size_t count, int timeoutMs) {
    constexpr size_t kOnStack = 8;
    pollfd stack[kOnStack];
    std::vector<pollfd> heap;
    pollfd* fds = stack;
    // Up to 8 entries are served from the stack; larger waits allocate.
    if (count > kOnStack) {
        heap.resize(count);
        fds = heap.data();
    }
    for (size_t i = 0; i < count; ++i) {
        fds[i].fd = entries[i].fd;
        fds[i].events = static_cast<short>((entries[i].read ? POLLIN : 0) | (entries[i].write ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    const int r = ::poll(fds, count, timeoutMs);
    for (size_t i = 0; i < count; ++i) {
        // On time-out or error the result flags are all cleared, so entries reused from an earlier
        // wait keep no stale readiness.
        const short got = r > 0 ? fds[i].revents : 0;
        entries[i].readable = got & POLLIN;
        entries[i].writable = got & POLLOUT;
        entries[i].hangUp = got & POLLHUP;
        entries[i].error = got & POLLERR;
        entries[i].invalid = got & POLLNVAL;
    }
    return r;
}

ssize_t SendMore(const Socket& s, const void* bytes, size_t length) {
    return ::send(s.fd(), bytes, length, MSG_NOSIGNAL | MSG_MORE);
}

void ShutdownWrite(const Socket& s) { ::shutdown(s.fd(), SHUT_WR); }

Socket OpenUdp(uint32_t bindAddress, uint16_t port, int* err) {
    SetErr(err, 0);
    Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s) {
        SetErr(err, errno);
        return {};
    }
    // Sharing is for a known port several receivers listen on; an ephemeral port asked with
    // port reuse could be handed out shared with another program's socket.
    if (port != 0) SetReuse(s.fd());
    // Without this option, sending to a broadcast address fails with EACCES.
    int one = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    uint32_t bindTo = ApplyNetworkPolicy(bindAddress, AddressUse::Bind);
    if (LoopbackOnly() && bindAddress == kAnyAddress && port != 0) {
        // A receiving socket held to the loopback interface: it still hears loopback
        // broadcasts (127.255.255.255), which a socket bound to 127.0.0.1 does not.
        static const char kLoopbackDevice[] = "lo";
        if (::setsockopt(s.fd(), SOL_SOCKET, SO_BINDTODEVICE, kLoopbackDevice, sizeof kLoopbackDevice) == 0) {
            bindTo = kAnyAddress;
        }
    }
    // With port 0 and no particular address the bind is left out, and the system assigns a port at
    // the first send.
    if (port != 0 || bindTo != kAnyAddress) {
        sockaddr_in sa = MakeAddress(bindTo, port);
        if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            SetErr(err, errno);
            return {};
        }
    }
    return s;
}

ssize_t SendTo(const Socket& s, uint32_t address, uint16_t port, const void* bytes, size_t length) {
    sockaddr_in sa = MakeAddress(ApplyNetworkPolicy(address, AddressUse::Destination), port);
    return ::sendto(s.fd(), bytes, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

ssize_t ReceiveFrom(const Socket& s, void* buffer, size_t size, uint32_t* from, uint16_t* fromPort) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // A datagram longer than size is cut and its remainder lost. A result of 0 is an empty
    // datagram, not an end of stream, so the sender is still filled in.
    ssize_t n = ::recvfrom(s.fd(), buffer, size, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n >= 0) {
        if (from) *from = ntohl(sa.sin_addr.s_addr);
        if (fromPort) *fromPort = ntohs(sa.sin_port);
    }
    return n;
}

bool SetReceiveBuffer(const Socket& s, int bytes) {
    // The forced form needs a privilege, so its refusal is expected and the ordinary one follows.
    // That one may be capped silently: true does not promise the full size.
    if (::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0) return true;
    return ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

uint16_t LocalPort(const Socket& s) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Tells which port the system chose after a bind to port 0. A UDP socket not yet bound gives 0
    // until its first send.
    if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
}

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeEvent::Signal() {
    uint64_t one = 1;
    // Adds 1 to the eventfd counter, which makes the descriptor readable. The write can only be
    // refused for a full counter, and then the descriptor is readable already.
    [[maybe_unused]] ssize_t n = ::write(fd_.fd(), &one, sizeof one);
}

void WakeEvent::Drain() {
    uint64_t v;
    // One read returns the whole counter and resets it, so three signals need one Drain. With
    // nothing signalled the non-blocking read fails at once instead of waiting.
    [[maybe_unused]] ssize_t n = ::read(fd_.fd(), &v, sizeof v);
}

namespace {
epoll_event MakeEpollEvent(bool read, bool write, uint64_t tag) {
    epoll_event e{};
    // EPOLLRDHUP reports a peer that stopped sending and is asked for only together with reading.
    // Full hang-ups and errors are reported by epoll even when both flags are false.
    e.events = (read ? EPOLLIN | EPOLLRDHUP : 0u) | (write ? EPOLLOUT : 0u);
    e.data.u64 = tag;
    return e;
}
}  // namespace

PollSet::PollSet() : fd_(::epoll_create1(EPOLL_CLOEXEC)) {}

bool PollSet::Add(int fd, bool read, bool write, uint64_t tag) {
    epoll_event e = MakeEpollEvent(read, write, tag);
    return ::epoll_ctl(fd_.fd(), EPOLL_CTL_ADD, fd, &e) == 0;
}

bool PollSet::Change(int fd, bool read, bool write, uint64_t tag) {
    // Modifying replaces the stored tag as well as the interest, so the caller has to pass the tag
    // again even when it stays the same.
    epoll_event e = MakeEpollEvent(read, write, tag);
    return ::epoll_ctl(fd_.fd(), EPOLL_CTL_MOD, fd, &e) == 0;
}

void PollSet::Remove(int fd) { ::epoll_ctl(fd_.fd(), EPOLL_CTL_DEL, fd, nullptr); }

int PollSet::Wait(Event* events, int capacity, int timeoutMs) {
    constexpr int kBatch = 256;
    epoll_event got[kBatch];
    // A single call returns at most 256 events: with capacity 1000 and 300 ready descriptors, 256
    // come back now and the others remain ready for the next Wait.
    const int n = ::epoll_wait(fd_.fd(), got, std::min(std::max(capacity, 1), kBatch), timeoutMs);
    for (int i = 0; i < n; ++i) {
        events[i].tag = got[i].data.u64;
        events[i].readable = (got[i].events & EPOLLIN) != 0;
        events[i].writable = (got[i].events & EPOLLOUT) != 0;
        // Data may still be waiting when this is set, since a peer can send its last bytes and
        // then close; readable is reported separately for that reason.
        events[i].hangUp = (got[i].events & (EPOLLHUP | EPOLLRDHUP)) != 0;
        events[i].error = (got[i].events & EPOLLERR) != 0;
    }
    return n;
}

int WaitReadable(int fd, int timeoutMs, const WakeEvent* wake) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
    int r;
    do {
        r = ::poll(p, wake ? 2 : 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) return 0;
    // Hang-ups and errors count as readable so that the caller's next read meets them. The
    // descriptor is tested before the wake event, so waiting data is reported even when both are
    // ready.
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) return 1;
    return 0;
}

}  // namespace orv::platform::net
