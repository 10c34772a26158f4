#include "devices/framework/net/stream_client.h"

#include "devices/framework/net/ipports.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace orv {

namespace net = platform::net;

namespace {

std::mutex gMutex;
std::vector<AppCFNetworkConnection*> gConnections;  // open records, in opening order

void Register(AppCFNetworkConnection* c) {
    std::lock_guard lock(gMutex);
    if (std::find(gConnections.begin(), gConnections.end(), c) == gConnections.end()) gConnections.push_back(c);
}

void Unregister(AppCFNetworkConnection* c) {
    std::lock_guard lock(gMutex);
    gConnections.erase(std::remove(gConnections.begin(), gConnections.end(), c), gConnections.end());
}

bool Registered(AppCFNetworkConnection* c) {
    std::lock_guard lock(gMutex);
    return std::find(gConnections.begin(), gConnections.end(), c) != gConnections.end();
}

void EndRead(AppCFNetworkConnection* c) {
    if (c->readStream >= 0) {
        ::close(c->readStream);
        c->readStream = -1;
    }
    c->readOpen = 0;
}

void EndWrite(AppCFNetworkConnection* c) {
    int fd;
    {
        std::lock_guard lock(gMutex);
        fd = c->writeStream;
        c->writeStream = -1;
    }
    if (fd >= 0) ::close(fd);
    c->writeOpen.store(0);
}

void ForgetIfClosed(AppCFNetworkConnection* c) {
    bool closed;
    {
        std::lock_guard lock(gMutex);
        closed = c->readStream < 0 && c->writeStream < 0;
    }
    if (closed) Unregister(c);
}

}  // namespace

int OpenCFNetworkTCPIPConnection(AppCFNetworkConnection* c, const char* host, uint16_t port) {
    if (!c || !host) return -1;
    uint32_t address = 0;
    if (LookupHostAddress(host, &address) != 0) return -1;
    net::Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(net::ApplyNetworkPolicy(address, net::AddressUse::Destination));
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) return -1;
    int second = ::fcntl(s.fd(), F_DUPFD_CLOEXEC, 0);
    if (second < 0) return -1;
    c->readStream = s.Release();
    {
        std::lock_guard lock(gMutex);
        c->writeStream = second;
    }
    c->readOpen = 0;
    c->writeOpen.store(0);
    c->owner = std::this_thread::get_id();
    Register(c);
    return 0;
}

int SendCFNetworkTCPMessage(AppCFNetworkConnection* c, long length, const void* bytes) {
    if (!c || !bytes || length <= 0) return -1;
    std::unique_lock lock(gMutex);
    int fd = c->writeStream;
    if (fd < 0) return -1;
    ssize_t n = ::send(fd, bytes, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    return 0;
}

int CloseCFNetworkTCPIPConnection(AppCFNetworkConnection* c) {
    if (!c) return 0;
    Unregister(c);
    EndRead(c);
    EndWrite(c);
    return 0;
}

void AppCFNetworkReadStreamCallback(int stream, int event, AppCFNetworkConnection* c) {
    if (!c || stream != c->readStream) return;
    switch (event) {
    case kStreamEventOpenCompleted:
        c->readOpen = 1;
        break;
    case kStreamEventHasBytesAvailable: {
        uint8_t buf[kStreamReadBlock];
        ssize_t n = ::recv(stream, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            if (c->receiveCallback) c->receiveCallback(c, kStreamEventHasBytesAvailable, buf, n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            EndRead(c);
        }
        break;
    }
    case kStreamEventErrorOccurred:
    case kStreamEventEndEncountered:
        EndRead(c);
        break;
    default:
        break;
    }
}

void AppCFNetworkWriteStreamCallback(int stream, int event, AppCFNetworkConnection* c) {
    if (!c || stream != c->writeStream) return;
    switch (event) {
    case kStreamEventOpenCompleted:
        c->writeOpen.store(1);
        break;
    case kStreamEventErrorOccurred:
    case kStreamEventEndEncountered:
        EndWrite(c);
        break;
    default:
        break;
    }
}

int RunCFNetworkConnections(int timeoutMs) {
    std::vector<AppCFNetworkConnection*> mine;
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(gMutex);
        for (AppCFNetworkConnection* c : gConnections) {
            if (c->owner != std::this_thread::get_id()) continue;
            mine.push_back(c);
            // Until its opening completes a half waits for the connect (writable); after that
            // the read half waits for data and the write half only for errors.
            fds.push_back({c->readStream, static_cast<short>(c->readOpen ? POLLIN : POLLOUT), 0});
            fds.push_back({c->writeStream, static_cast<short>(c->writeOpen.load() ? 0 : POLLOUT), 0});
        }
    }
    if (mine.empty()) return 0;
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
    int events = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        AppCFNetworkConnection* c = mine[i];
        if (!Registered(c)) continue;  // closed by a callback meanwhile
        const pollfd& r = fds[2 * i];
        const pollfd& w = fds[2 * i + 1];
        auto failed = [](int fd) {
            int e = 0;
            socklen_t len = sizeof e;
            return fd >= 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) != 0 || e != 0);
        };
        if (r.fd >= 0 && r.revents) {
            ++events;
            if (!c->readOpen) {
                if ((r.revents & (POLLERR | POLLHUP)) && failed(r.fd)) {
                    AppCFNetworkReadStreamCallback(r.fd, kStreamEventErrorOccurred, c);
                } else {
                    AppCFNetworkReadStreamCallback(r.fd, kStreamEventOpenCompleted, c);
                }
            } else if (r.revents & POLLIN) {
                AppCFNetworkReadStreamCallback(r.fd, kStreamEventHasBytesAvailable, c);
            } else {
                AppCFNetworkReadStreamCallback(r.fd, kStreamEventErrorOccurred, c);
            }
        }
        if (w.fd >= 0 && w.revents) {
            ++events;
            if (w.revents & POLLERR) {
                AppCFNetworkWriteStreamCallback(w.fd, kStreamEventErrorOccurred, c);
            } else if (!c->writeOpen.load() && (w.revents & POLLOUT)) {
                AppCFNetworkWriteStreamCallback(w.fd, kStreamEventOpenCompleted, c);
            } else if (w.revents & POLLHUP) {
                AppCFNetworkWriteStreamCallback(w.fd, kStreamEventEndEncountered, c);
            }
        }
        ForgetIfClosed(c);
    }
    return events;
}

}  // namespace orv
