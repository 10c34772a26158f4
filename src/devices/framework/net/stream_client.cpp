/*
 * Keeps outgoing TCP connections and turns socket readiness into stream events. Opening a record
 * starts the connect, gives the read and write halves a descriptor each and puts the record in a
 * shared list. RunCFNetworkConnections polls the records opened by the calling thread and passes
 * events to the two callbacks, which mark a half open, hand over received bytes or close the half;
 * the opening thread must therefore keep calling it. Where both locks are needed, gDelivery is
 * taken before gMutex, and that order must be kept to avoid a deadlock.
 */
#include "devices/framework/net/stream_client.h"

#include "devices/framework/net/ipports.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace orv {

namespace net = platform::net;

namespace {

// Guards the list and the changes to each record's writeStream. It is not recursive, and the
// helpers below other than EndRead lock it themselves, so they must not be called with it held.
std::mutex gMutex;
std::vector<AppCFNetworkConnection*> gConnections;  // open records, in opening order
// Held while the idle pass delivers one record's events and while a record closes, so that a
// record destroyed on another thread is never used by a delivery that is under way. Recursive:
// a receive callback may close or drop records itself.
std::recursive_mutex gDelivery;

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
        net::CloseDescriptor(c->readStream);
        c->readStream = -1;
    }
    c->readOpen = 0;
}

void EndWrite(AppCFNetworkConnection* c) {
    int fd;
    {
        // The descriptor is taken out under the lock and closed afterwards. A send in progress
        // finishes first and a later one finds -1, so no send can reach a closed or reused
        // descriptor number.
        std::lock_guard lock(gMutex);
        fd = c->writeStream;
        c->writeStream = -1;
    }
    if (fd >= 0) net::CloseDescriptor(fd);
    c->writeOpen.store(0);
}

// A record stays listed while one half is open: after the peer ends its side, the write half is
// still polled and can still send.
void ForgetIfClosed(AppCFNetworkConnection* c) {
    bool closed;
    {
        std::lock_guard lock(gMutex);
        closed = c->readStream < 0 && c->writeStream < 0;
    }
    if (closed) Unregister(c);
}

}  // namespace

AppCFNetworkConnection::~AppCFNetworkConnection() { CloseCFNetworkTCPIPConnection(this); }

// A return of 0 means that the connect was started, not that it succeeded; readOpen and writeOpen
// are set later, by the callbacks.
int OpenCFNetworkTCPIPConnection(AppCFNetworkConnection* c, const char* host, uint16_t port) {
    if (!c || !host) return -1;
    // A reopen without a close would otherwise lose the old halves' two descriptors.
    CloseCFNetworkTCPIPConnection(c);
    uint32_t address = 0;
    if (LookupHostAddress(host, &address) != 0) return -1;
    net::Socket s = net::StartConnectTcp(address, port);
    if (!s) return -1;
    // With a descriptor of its own, each half can be closed without invalidating the other's.
    int second = net::DuplicateSocket(s);
    if (second < 0) return -1;
    c->readStream = s.Release();
    {
        std::lock_guard lock(gMutex);
        c->writeStream = second;
    }
    c->readOpen = 0;
    c->writeOpen.store(0);
    c->owner = std::this_thread::get_id();
    // Comes last, because a pass on another thread may read the owner as soon as the record is
    // listed.
    Register(c);
    return 0;
}

int SendCFNetworkTCPMessage(AppCFNetworkConnection* c, long length, const void* bytes) {
    if (!c || !bytes || length <= 0) return -1;
    // Held across the send itself, so that EndWrite cannot close the descriptor in the middle of
    // it.
    std::unique_lock lock(gMutex);
    int fd = c->writeStream;
    if (fd < 0) return -1;
    ssize_t n = net::SendNow(fd, bytes, static_cast<size_t>(length));
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    return 0;
}

int CloseCFNetworkTCPIPConnection(AppCFNetworkConnection* c) {
    if (!c) return 0;
    std::lock_guard delivery(gDelivery);
    Unregister(c);
    EndRead(c);
    EndWrite(c);
    return 0;
}

void AppCFNetworkReadStreamCallback(int stream, int event, AppCFNetworkConnection* c) {
    // Drops an event for a descriptor the record no longer holds, for example after a close.
    if (!c || stream != c->readStream) return;
    switch (event) {
    case kStreamEventOpenCompleted:
        c->readOpen = 1;
        break;
    case kStreamEventHasBytesAvailable: {
        uint8_t buf[kStreamReadBlock];
        ssize_t n = net::ReceiveNow(stream, buf, sizeof buf);
        if (n > 0) {
            // `buf` is on the stack, so the receiver must copy what it wants to keep. The callback
            // may destroy the record, so `c` must not be touched after it returns.
            if (c->receiveCallback) c->receiveCallback(c, kStreamEventHasBytesAvailable, buf, n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // Zero bytes mean the peer has finished sending. EAGAIN and EWOULDBLOCK only mean
            // there is nothing to read yet, so they leave the half open.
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
    // The two vectors run in parallel: record i owns poll entries 2i and 2i + 1, so record 3 has 6
    // for reading and 7 for writing.
    std::vector<AppCFNetworkConnection*> mine;
    std::vector<net::PollEntry> fds;
    {
        std::lock_guard lock(gMutex);
        for (AppCFNetworkConnection* c : gConnections) {
            if (c->owner != std::this_thread::get_id()) continue;
            mine.push_back(c);
            // Until its opening completes a half waits for the connect (writable); after that
            // the read half waits for data and the write half only for errors.
            net::PollEntry r, w;
            r.fd = c->readStream;
            r.read = c->readOpen != 0;
            r.write = !c->readOpen;
            w.fd = c->writeStream;
            w.write = !c->writeOpen.load();
            fds.push_back(r);
            fds.push_back(w);
        }
    }
    if (mine.empty()) return 0;
    // Polled without either lock, so other threads can send or close during the wait; each record
    // is therefore looked up again below.
    if (net::Poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
    // Counts halves, not connections: one connect that completes on both halves adds 2.
    int events = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        AppCFNetworkConnection* c = mine[i];
        std::lock_guard delivery(gDelivery);
        if (!Registered(c)) continue;  // closed or destroyed meanwhile
        const net::PollEntry& r = fds[2 * i];
        const net::PollEntry& w = fds[2 * i + 1];
        auto failed = [](int fd) { return fd >= 0 && net::SocketFailed(fd); };
        if (r.fd >= 0 && r.any()) {
            ++events;
            if (!c->readOpen) {
                // During the connect, an error or hang-up is a failure only if the socket confirms
                // it; otherwise the half counts as opened.
                if ((r.error || r.hangUp) && failed(r.fd)) {
                    AppCFNetworkReadStreamCallback(r.fd, kStreamEventErrorOccurred, c);
                } else {
                    AppCFNetworkReadStreamCallback(r.fd, kStreamEventOpenCompleted, c);
                }
            } else if (r.readable) {
                AppCFNetworkReadStreamCallback(r.fd, kStreamEventHasBytesAvailable, c);
            } else {
                AppCFNetworkReadStreamCallback(r.fd, kStreamEventErrorOccurred, c);
            }
            if (!Registered(c)) continue;  // the receive callback closed or dropped it
        }
        if (w.fd >= 0 && w.any()) {
            ++events;
            if (w.error) {
                AppCFNetworkWriteStreamCallback(w.fd, kStreamEventErrorOccurred, c);
            } else if (!c->writeOpen.load() && w.writable) {
                AppCFNetworkWriteStreamCallback(w.fd, kStreamEventOpenCompleted, c);
            } else if (w.hangUp) {
                AppCFNetworkWriteStreamCallback(w.fd, kStreamEventEndEncountered, c);
            }
        }
        ForgetIfClosed(c);
    }
    return events;
}

}  // namespace orv
