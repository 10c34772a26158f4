/*
 * Runs a fixed table of network ports, each served by its own task as a TCP client, TCP server,
 * UDP receiver or HTTP client. The settings are loaded into the table first, then
 * InitialiseSocketsIPPorts starts the ports that have an address and a port number. Received bytes
 * go from the tasks through receiveTCPData to the port's callback or the MIDI parser; writes enter
 * through tcpSocketsIPWrite on the caller's thread. settingsLock guards the address and name
 * texts, outLock the output queues and the sockets that writers use. The running flag together
 * with the wake event stops a task, and CloseDownSocketsTCPPort must have run before a port's task
 * can be started again.
 */
#include "devices/framework/net/ipports.h"

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/input.h"
#include "devices/framework/ports.h"
#include "platform/net/netpolicy.h"


#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace orv {

namespace net = platform::net;

namespace {

std::array<ONETCPIPPORT, kMaxTCPIPPorts> tcpipSocketPorts;
// The live count, which bounds starting, stopping and writing. It is kept apart from the count to
// be saved, so a new count can be stored without touching the ports in use.
std::atomic<int16_t> tcpipPortCount{0};
std::atomic<int16_t> saveSocketTCPIPPortCount{0};
// Read when a socket is opened; a change does not move sockets that are already open.
std::atomic<uint32_t> gBindAddress{net::kAnyAddress};

// Waits in milliseconds. They are atomic because the tasks read them while a test may set them.
std::atomic<int> gReconnectMs{5000};
std::atomic<int> gRelistenMs{2000};
std::atomic<int> gHttpReplyWaitMs{300};

using Clock = std::chrono::steady_clock;

// A copy of the port's address and number, so that resolving and connecting, which can take
// seconds, need not hold settingsLock.
struct Target {
    std::string address;
    uint16_t port;
};

Target CurrentTarget(ONETCPIPPORT* p) {
    std::lock_guard lock(p->settingsLock);
    return {p->address, p->tcpPort.load()};
}

// The status code of a system error, in the range the status texts name ("ECONNRESET"...):
// those texts number the errors as BSD systems do, so this system's numbers are translated.
int32_t ErrnoCode(int e) {
    struct Row {
        int local, bsd;
    };
    static constexpr Row kRows[] = {
        {EPERM, 1},         {ENOENT, 2},           {EINTR, 4},          {EIO, 5},
        {ENXIO, 6},         {EBADF, 9},            {ENOMEM, 12},        {EACCES, 13},
        {EFAULT, 14},       {EBUSY, 16},           {EEXIST, 17},        {ENODEV, 19},
        {EINVAL, 22},       {ENOTTY, 25},          {EPIPE, 32},         {ERANGE, 34},
        {EAGAIN, 35},       {EALREADY, 37},        {ENOTSOCK, 38},      {EDESTADDRREQ, 39},
        {EMSGSIZE, 40},     {EPROTOTYPE, 41},      {ENOPROTOOPT, 42},   {EPROTONOSUPPORT, 43},
        {ESOCKTNOSUPPORT, 44}, {EOPNOTSUPP, 45},   {EADDRINUSE, 48},    {EADDRNOTAVAIL, 49},
        {ENETDOWN, 50},     {ENETUNREACH, 51},     {ENETRESET, 52},     {ECONNABORTED, 53},
        {ECONNRESET, 54},   {ENOBUFS, 55},         {EISCONN, 56},       {ENOTCONN, 57},
        {ESHUTDOWN, 58},    {ETOOMANYREFS, 59},    {ETIMEDOUT, 60},     {ECONNREFUSED, 61},
        {EHOSTDOWN, 64},    {EHOSTUNREACH, 65},    {EPROTO, 70},
    };
    // ECONNRESET is 54 in the table, so it becomes -(3199 + 54) = -3253. An error without a row
    // becomes -1.
    for (const Row& r : kRows) {
        if (r.local == e) return -(3199 + r.bsd);
    }
    return -1;
}

// Starts the countdown that IsTCPIPActivityChanged runs down; further traffic starts it again from
// the top.
void SetActivity(std::atomic<int16_t>& counter) { counter.store(GetSerialMonoTime()); }

// Waits up to ms for the port's wake event; answers whether the port still runs.
bool Pause(ONETCPIPPORT* p, int ms) {
    // The end time is fixed once and the rest recomputed after each wake. A wake while the port
    // still runs therefore does not shorten the pause: 5000 ms woken after 1200 goes on for 3800.
    // Only running going to 0 ends it early.
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (p->running.load()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        // The event has to be drained, or it would stay readable and the loop would spin until the
        // deadline.
        if (net::WaitReadable(p->wake.fd(), static_cast<int>(left)) == 1) p->wake.Drain();
    }
    return p->running.load();
}

// Writers may send on a connected socket directly (under outLock): the task takes the socket
// away from them under the same lock before it closes it, so no writer ever uses a closed or
// reused descriptor.
void DetachSocket(ONETCPIPPORT* p, std::atomic<int>& field, net::Socket& s) {
    {
        std::lock_guard lock(p->outLock);
        // 0 means no socket, and writers send directly only on a number above 0. Bytes still
        // queued were meant for the peer that has gone, so they are thrown away and not sent to
        // the next one.
        field.store(0);
        p->outQueue.clear();
        p->overflowLogged = false;
    }
    s.Close();
}

// Sends what the socket takes now from the output queue. False on a send error.
bool DrainOutput(ONETCPIPPORT* p, int fd) {
    // Held across the send as well, so a writer cannot add bytes or send its own between the send
    // and the removal of what was taken.
    std::lock_guard lock(p->outLock);
    if (p->outQueue.empty()) return true;
    ssize_t n = net::SendNow(fd, p->outQueue.data(), p->outQueue.size());
    if (n > 0) {
        // Only what the socket took leaves the queue: of 10 bytes with 4 taken, 6 wait for the
        // next time the socket is writable.
        p->outQueue.erase(p->outQueue.begin(), p->outQueue.begin() + n);
        p->txTotal.fetch_add(static_cast<uint32_t>(n));
        p->txError.store(0);
        // The overflow note is armed again only when the queue is empty, so a peer that reads
        // slowly does not produce a log line for each dropped write.
        if (p->outQueue.empty()) p->overflowLogged = false;
        return true;
    }
    // A full socket buffer or an interrupted call is no failure; the bytes stay queued and the
    // stream goes on.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    p->txError.store(n == 0 ? 0 : ErrnoCode(errno));
    return false;
}

bool HasOutput(ONETCPIPPORT* p) {
    std::lock_guard lock(p->outLock);
    return !p->outQueue.empty();
}

// Serves one connected stream until it ends or the port stops: received bytes go to
// receiveTCPData, queued output is written as the peer takes it.
void ServeStream(ONETCPIPPORT* p, const net::Socket& s) {
    uint8_t buf[4096];
    while (p->running.load()) {
        net::PollEntry fds[2];
        fds[0].fd = s.fd();
        fds[0].read = true;
        // Writability is asked for only while something is queued. An idle socket is nearly always
        // writable, and the poll would return at once each time round.
        fds[0].write = HasOutput(p);
        fds[1].fd = p->wake.fd();
        fds[1].read = true;
        // The wake event ends the wait when output was queued or the port is to stop; the
        // one-second limit makes the loop test running in any case.
        int r = net::Poll(fds, 2, 1000);
        if (r < 0 && errno != EINTR) break;
        if (fds[1].readable) p->wake.Drain();
        // A hang-up or error is also answered with a read: it takes in bytes that arrived before
        // the end and then reports the end or the error itself.
        if (fds[0].readable || fds[0].hangUp || fds[0].error) {
            ssize_t n = net::ReceiveNow(s.fd(), buf, sizeof buf);
            if (n > 0) {
                receiveTCPData(p, buf, n);
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                // A result of 0 is the peer closing in the normal way and leaves rxError as it
                // was.
                if (n < 0) p->rxError.store(ErrnoCode(errno));
                break;
            }
            p->statusChanged.store(1);
        }
        if (fds[0].writable && !DrainOutput(p, s.fd())) break;
    }
}

// A stream to the port's current target; empty when the name does not resolve, the peer does
// not answer within 2 s, or the port is woken meanwhile.
net::Socket ConnectToTarget(ONETCPIPPORT* p) {
    // Read anew for each attempt, so a changed address or port number is used from the next
    // connection on.
    Target t = CurrentTarget(p);
    uint32_t a = 0;
    int err = 0;
    if (LookupHostAddress(t.address.c_str(), &a) != 0) return {};
    return net::ConnectTcp(a, t.port, 2000, &err, &p->wake);
}

void openSocketsConnectThread(ONETCPIPPORT* p) {
    while (p->running.load()) {
        net::Socket s = ConnectToTarget(p);
        if (s) {
            // The socket number is stored before connected becomes 1, because a sender tests
            // connected first and then fetches the number.
            p->clientSocket.store(s.fd());
            p->connected.store(1);
            p->statusChanged.store(1);
            ServeStream(p, s);
            p->connected.store(0);
            DetachSocket(p, p->clientSocket, s);
        }
        p->connected.store(0);
        p->statusChanged.store(1);
        // Reached after a failed attempt and after a lost connection alike, so a peer that closes
        // at once is not called again without a pause.
        if (!Pause(p, gReconnectMs.load())) break;
    }
}

void openSocketsListenerThread(ONETCPIPPORT* p) {
    while (p->running.load()) {
        int err = 0;
        net::Socket listener = net::ListenTcp(gBindAddress.load(), p->tcpPort.load(), 8, &err);
        p->statusChanged.store(1);
        // The port number may be taken by another program, for example, so the error is shown and
        // listening is tried again after the pause until it works or the port is stopped.
        if (!listener) {
            p->connected.store(0);
            p->listenSocket.store(0);
            p->initError.store(ErrnoCode(err));
            if (!Pause(p, gRelistenMs.load())) break;
            continue;
        }
        p->listenSocket.store(listener.fd());
        net::Socket client;
        bool acceptFailed = false;
        // Left in three ways: a client was taken, accepting failed, or the port was stopped. The
        // tests after the loop tell them apart.
        while (p->running.load() && !client && !acceptFailed) {
            if (net::WaitReadable(listener.fd(), 1000, &p->wake) == 1) {
                client = net::AcceptTcp(listener, nullptr, &err);
                // A client that gave up before it was taken is no failure; anything else is.
                acceptFailed = !client && err != EAGAIN && err != EWOULDBLOCK && err != ECONNABORTED && err != EINTR;
            } else {
                // Comes here on a wake as well as on the one-second limit. Draining keeps an old
                // signal from ending the next waits at once.
                p->wake.Drain();
            }
        }
        // One client at a time: the listening socket is made anew for the next one.
        listener.Close();
        p->listenSocket.store(0);
        if (acceptFailed) {
            p->connected.store(0);
            p->initError.store(ErrnoCode(err));
            p->statusChanged.store(1);
            if (!Pause(p, gRelistenMs.load())) break;
            continue;
        }
        // With a failure already handled above, having no client here means that the port was
        // stopped.
        if (!client) break;
        p->acceptedSocket.store(client.fd());
        p->connected.store(1);
        p->statusChanged.store(1);
        ServeStream(p, client);
        p->connected.store(0);
        // The next round listens again without a pause, since the end of a client is not an error.
        DetachSocket(p, p->acceptedSocket, client);
        p->statusChanged.store(1);
    }
}

void openSocketsUDPListenerThread(ONETCPIPPORT* p) {
    int err = 0;
    net::Socket s = net::OpenUdp(gBindAddress.load(), p->tcpPort.load(), &err);
    // Unlike the server task this one does not try again: it ends with the error stored, and the
    // port has to be closed down and started anew.
    if (!s) {
        p->initError.store(ErrnoCode(err));
        p->statusChanged.store(1);
        return;
    }
    p->udpReceiveSocket.store(s.fd());
    std::array<uint8_t, kUDPReceiveBuffer> buf{};
    while (p->running.load()) {
        int r = net::WaitReadable(s.fd(), 1000, &p->wake);
        if (r < 0) break;
        if (r == 0) {
            // Nothing to receive yet: either the second has passed or the event was signalled. The
            // loop condition then decides whether to go on.
            p->wake.Drain();
            continue;
        }
        uint32_t from = 0;
        ssize_t n = net::ReceiveFrom(s, buf.data(), buf.size(), &from, nullptr);
        if (n > 0) {
            // Stored before the bytes are passed on, so that a receive callback can already look
            // up who sent them.
            p->lastSender.store(from);
            receiveTCPData(p, buf.data(), n);
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            p->rxError.store(ErrnoCode(errno));
            // A real receive error ends the task through the running flag. An empty datagram gives
            // 0 and is passed over.
            p->running.store(0);
        }
    }
    p->udpReceiveSocket.store(0);
}

// Copies the oldest request but leaves it queued. It still takes one of the kHTTPQueueSize places
// while it is being sent, until RemoveActiveWebCommand takes it out.
bool PeekWebCommand(ONETCPIPPORT* p, std::string* out) {
    std::lock_guard lock(p->outLock);
    if (p->httpCommandQueue.empty()) return false;
    *out = p->httpCommandQueue.front();
    return true;
}

void RemoveActiveWebCommand(ONETCPIPPORT* p) {
    std::lock_guard lock(p->outLock);
    if (!p->httpCommandQueue.empty()) p->httpCommandQueue.pop_front();
}

// Sends all of bytes on a non-blocking socket within a time limit.
bool SendAll(ONETCPIPPORT* p, const net::Socket& s, const std::string& bytes) {
    size_t done = 0;
    // One limit of two seconds for the whole text, not for each part. When it runs out the answer
    // is false without a txError.
    auto deadline = Clock::now() + std::chrono::seconds(2);
    while (done < bytes.size() && p->running.load() && Clock::now() < deadline) {
        ssize_t n = net::SendNow(s.fd(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            p->txError.store(ErrnoCode(errno));
            return false;
        }
        // The socket takes nothing now, so this waits up to 100 ms for room; the short limit lets
        // the loop see the deadline and a stop in time.
        net::PollEntry w;
        w.fd = s.fd();
        w.write = true;
        net::Poll(&w, 1, 100);
    }
    return done == bytes.size();
}

// Makes one connection for each queued request: connect, send, wait, read what has come, close.
// Requests therefore leave in the order they were queued, and never two at a time.
void openSocketsHTTPConnectThread(ONETCPIPPORT* p) {
    while (p->running.load()) {
        std::string request;
        if (!PeekWebCommand(p, &request)) {
            Pause(p, 1000);  // a queued request signals the wake event
            continue;
        }
        net::Socket s = ConnectToTarget(p);
        if (s) {
            p->connected.store(1);
            p->clientSocket.store(s.fd());
            p->statusChanged.store(1);
            // The request counts as sent only when all of it went out; one cut short by the time
            // limit adds nothing to the total or the activity.
            if (!request.empty() && SendAll(p, s, request)) {
                SetActivity(p->txActivity);
                p->txTotal.fetch_add(static_cast<uint32_t>(request.size()));
            }
            // The reply is read only when it has begun to arrive within the wait.
            auto deadline = Clock::now() + std::chrono::milliseconds(gHttpReplyWaitMs.load());
            while (p->running.load() && Clock::now() < deadline) {
                // Slept in steps of 5 ms so that a stop is noticed quickly: the preset 300 ms are
                // at most about 60 steps.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            uint8_t buf[512];
            for (;;) {
                ssize_t n = net::ReceiveNow(s.fd(), buf, sizeof buf);
                // Covers the end of the stream, an error and nothing waiting at the moment, so the
                // loop never blocks on a server that keeps the connection open.
                if (n <= 0) break;
                receiveTCPData(p, buf, n);
            }
            s.Close();
            p->connected.store(0);
            p->clientSocket.store(0);
            p->statusChanged.store(1);
        }
        // The request is removed whether or not it could be delivered. There is no second attempt,
        // so an unreachable server does not hold up the requests behind it for good.
        RemoveActiveWebCommand(p);
    }
}

void openSocketsThread(ONETCPIPPORT* p) {
    p->statusChanged.store(1);
    // The type is looked at once, when the task starts. A type changed later takes effect when the
    // port is closed down and started again.
    switch (p->portType.load()) {
    case kTCPClientPort:
        openSocketsConnectThread(p);
        break;
    case kUDPPort:
        openSocketsUDPListenerThread(p);
        break;
    case kTCPServerPort:
        openSocketsListenerThread(p);
        break;
    case kHTTPClientPort:
        openSocketsHTTPConnectThread(p);
        break;
    default:
        break;
    }
}

// A null source empties the target, and a longer text is cut so that the terminating zero still
// fits.
void CopyText(char* dst, size_t size, const char* src) {
    if (!dst || size == 0) return;
    std::snprintf(dst, size, "%s", src ? src : "");
}

void LoadBindAddress() {
    char text[64] = {};
    uint32_t a = net::kAnyAddress;
    if (GetCStringPreferences(kPrefsSettings, "tcpip_ot/bindAddress", text, sizeof text) && text[0] &&
        !net::ParseDottedIPv4(text, &a)) {
        InitPrintfDEBUG_INIT("TCPIP: bind address \"%.40s\" is not a dotted IPv4 address; all interfaces used\n", text);
        // Set again in case the failed parse has written to it. An empty setting reaches the store
        // below with the preset, which is all interfaces.
        a = net::kAnyAddress;
    }
    gBindAddress.store(a);
}

}  // namespace

// The flag goes down before the signal, so the woken task sees it. The join is needed because
// destroying a std::thread that is still joinable ends the process.
ONETCPIPPORT::~ONETCPIPPORT() {
    running.store(0);
    wake.Signal();
    if (task.joinable()) task.join();
}

// Accepts any index of the table, also beyond the live count. The table is static, so the pointer
// stays good as long as the program runs.
ONETCPIPPORT* GetTCPIPSocketPortForStatus(short index) {
    if (index < 0 || index >= kMaxTCPIPPorts) return nullptr;
    return &tcpipSocketPorts[static_cast<size_t>(index)];
}

short getTCPIPSerialPortCount() { return tcpipPortCount.load(); }

short getTCPIPSerialPortType(short index) {
    if (index < 0 || index >= kMaxTCPIPPorts) return -1;
    return tcpipSocketPorts[static_cast<size_t>(index)].portType.load();
}

// The buffer must hold 256 bytes. Ports are numbered from 1 in the text: index 0 without an
// address reads "TCP 1 - no IP Address".
void getSocketsTCPIPPortName(char* buffer, short index) {
    if (!buffer || index < 0 || index >= kMaxTCPIPPorts) return;
    ONETCPIPPORT& p = tcpipSocketPorts[static_cast<size_t>(index)];
    std::lock_guard lock(p.settingsLock);
    if (p.address[0] == 0) {
        std::snprintf(buffer, 256, "TCP %d - no IP Address", index + 1);
    } else {
        std::snprintf(buffer, 256, "TCP %d - %.100s %.100s %d", index + 1, p.thePortName, p.address, p.tcpPort.load());
    }
}

// Pointers that are null are skipped; both text buffers must hold 256 bytes. The texts are copied
// under the lock, so no half-changed address is returned.
void getSocketsTCPIPPortParameters(short index, char* address, char* name, uint16_t* tcpPort, int16_t* portOn,
                                   int16_t* portType) {
    if (index < 0 || index >= kMaxTCPIPPorts) return;
    ONETCPIPPORT& p = tcpipSocketPorts[static_cast<size_t>(index)];
    std::lock_guard lock(p.settingsLock);
    CopyText(address, 256, p.address);
    CopyText(name, 256, p.thePortName);
    if (tcpPort) *tcpPort = p.tcpPort.load();
    if (portOn) *portOn = p.portOn;
    if (portType) *portType = p.portType.load();
}

// Only stores the values and neither starts nor stops a task. A connected client keeps its peer
// until the next connection, whereas a UDP write uses the new address and port at once.
void setSocketsTCPIPPortParameter(short index, const char* address, const char* name, uint16_t tcpPort, int16_t portOn,
                                  int16_t portType) {
    if (index < 0 || index >= kMaxTCPIPPorts) return;
    ONETCPIPPORT& p = tcpipSocketPorts[static_cast<size_t>(index)];
    std::lock_guard lock(p.settingsLock);
    CopyText(p.address, sizeof p.address, address);
    CopyText(p.thePortName, sizeof p.thePortName, name);
    p.tcpPort.store(tcpPort);
    p.portOn = portOn;
    p.portType.store(portType);
}

void LoadSocketTCPIPPrefs() {
    int16_t count = 0;
    if (GetIntegerKeyWithParameterSize(kPrefsSettings, "tcpip_ot/portCount", 2, &count)) {
        // A stored count of -3 becomes 0 and one above the table size becomes that size; without
        // this the loops over the live count would run past the table.
        if (count < 0 || count > kMaxTCPIPPorts) {
            InitPrintfDEBUG_INIT("TCPIP: stored port count %d is outside 0 to %d; using %d\n", count, kMaxTCPIPPorts,
                                 count < 0 ? 0 : kMaxTCPIPPorts);
            count = count < 0 ? 0 : kMaxTCPIPPorts;
        }
        tcpipPortCount.store(count);
        saveSocketTCPIPPortCount.store(count);
    }
    // All entries are read, not just those within the count, so a port beyond it keeps its
    // settings when the count is raised again. A number whose key is not found keeps its present
    // value.
    for (int i = 0; i < kMaxTCPIPPorts; ++i) {
        ONETCPIPPORT& p = tcpipSocketPorts[static_cast<size_t>(i)];
        std::lock_guard lock(p.settingsLock);
        int16_t v16 = 0;
        uint16_t u16 = 0;
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/portOn", i, 2, &v16)) p.portOn = v16;
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/portType", i, 2, &v16)) p.portType.store(v16);
        if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/tcpPort", i, 2, &u16)) p.tcpPort.store(u16);
        GetCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/address", i, p.address, 256);
        GetCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/thePortName", i, p.thePortName, 256);
    }
    LoadBindAddress();
}

void SaveSocketTCPIPPrefs() {
    // Writes the count meant for the next start, which can differ from the number of ports live
    // now.
    SaveIntegerPreferences(kPrefsSettings, "tcpip_ot/portCount", saveSocketTCPIPPortCount.load());
    for (int i = 0; i < kMaxTCPIPPorts; ++i) {
        ONETCPIPPORT& p = tcpipSocketPorts[static_cast<size_t>(i)];
        std::lock_guard lock(p.settingsLock);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/portOn", i, p.portOn);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/portType", i, p.portType.load());
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/tcpPort", i, p.tcpPort.load());
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/address", i, p.address);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/thePortName", i, p.thePortName);
    }
}

void SetSaveSocketTCPIPPortCount(short count) {
    saveSocketTCPIPPortCount.store(static_cast<int16_t>(std::clamp<int>(count, 0, kMaxTCPIPPorts)));
}
short GetSaveSocketTCPIPPortCount() { return saveSocketTCPIPPortCount.load(); }

// Starts the ports within the live count. Calling it again leaves running tasks alone, though the
// error fields and totals of client, server and HTTP ports go back to 0.
short InitialiseSocketsIPPorts() {
    short count = tcpipPortCount.load();
    for (short i = 0; i < count; ++i) {
        ONETCPIPPORT& p = tcpipSocketPorts[static_cast<size_t>(i)];
        p.inUse.store(0);
        if (p.index != i) p.index = i;  // a running task reads it: written only before its first start
        bool configured;
        {
            std::lock_guard lock(p.settingsLock);
            // Both an address and a port number are required, also for servers and UDP ports; an
            // entry lacking either is left idle.
            configured = p.address[0] != 0 && p.tcpPort.load() != 0;
        }
        if (!configured) continue;
        int16_t type = p.portType.load();
        if (type == kUDPPort) {
            InitialiseSocketsUDP(&p);
        } else if (type == kTCPClientPort || type == kTCPServerPort || type == kHTTPClientPort) {
            InitialiseSocketsTCP(&p);
        }
    }
    return count;
}

short StartupSocketTCPIP() { return InitialiseSocketsIPPorts(); }

short InitialiseSocketsTCP(ONETCPIPPORT* p) {
    if (!p) return 0;
    // Set before the thread is made: the task loops test this flag first and would otherwise end
    // at once.
    p->running.store(1);
    p->initError.store(0);
    p->rxError.store(0);
    p->txError.store(0);
    p->countError.store(0);
    p->rxTotal.store(0);
    p->txTotal.store(0);
    if (p->portType.load() == kHTTPClientPort) {
        std::lock_guard lock(p->outLock);
        // Until this is set TCPQueueUpOutputWebCommand refuses requests, so none pile up on a port
        // that was never started.
        p->httpQueueCreated = true;
    }
    // The exchange lets one caller through, so a second start makes no second task. The joinable
    // test protects a thread object still in use, since assigning over one ends the process.
    if (!p->threadStarted.exchange(1)) {
        int16_t type = p->portType.load();
        if (type >= kTCPClientPort && type <= kHTTPClientPort && !p->task.joinable()) {
            p->task = std::thread(openSocketsThread, p);
        }
    }
    return 0;
}

bool InitialiseSocketsUDP(ONETCPIPPORT* p) {
    // Only the first call after a close-down goes on; later ones answer false and leave the
    // sockets as they are.
    if (!p || p->udpSocketsMade.exchange(1)) return false;
    {
        int err = 0;
        std::lock_guard lock(p->outLock);
        // This socket is for sending and belongs to the writers under outLock. The one that
        // receives on the port's own number is opened by the task.
        p->udpSendSocket = net::OpenUdp(gBindAddress.load(), 0, &err);
        if (!p->udpSendSocket) p->initError.store(ErrnoCode(err));
    }
    InitialiseSocketsTCP(p);
    // UDP ports alone are marked here, and ShutdownSocketTCPConnections closes marked ports only.
    // A restart thus remakes the UDP ports while client, server and HTTP tasks carry on.
    p->inUse.store(1);
    return true;
}

// Stops the task, then resets the port so that it can be started again. Can be called on a port
// that was never started.
void CloseDownSocketsTCPPort(ONETCPIPPORT* p) {
    if (!p) return;
    p->running.store(0);
    p->wake.Signal();
    // Joined before the fields below are cleared, because a task still running would set them
    // again. A call from the port's own task must not wait for itself.
    if (p->task.joinable() && p->task.get_id() != std::this_thread::get_id()) p->task.join();
    {
        std::lock_guard lock(p->outLock);
        // Closed under outLock, since SendSocketsUDPMessage checks and uses this socket under the
        // same lock.
        p->udpSendSocket.Close();
        p->outQueue.clear();
        p->httpCommandQueue.clear();
        p->overflowLogged = false;
    }
    p->connected.store(0);
    p->clientSocket.store(0);
    p->acceptedSocket.store(0);
    p->listenSocket.store(0);
    // These two flags are what turns a repeated start into nothing; cleared, they let the next
    // start make the sockets and the task again.
    p->udpSocketsMade.store(0);
    p->threadStarted.store(0);
    p->statusChanged.store(1);
}

short ShutdownSocketTCPConnections() {
    short count = tcpipPortCount.load();
    for (short i = 0; i < count; ++i) {
        ONETCPIPPORT& p = tcpipSocketPorts[static_cast<size_t>(i)];
        if (p.inUse.load()) CloseDownSocketsTCPPort(&p);
    }
    return count;
}

// Works with the settings already in memory; neither the port entries nor the bind address are
// loaded again.
void RestartTCPIP() {
    ShutdownSocketTCPConnections();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    StartupSocketTCPIP();
}

// Saves the settings, then closes the whole table whatever the live count is, so a task on a port
// beyond it is joined too.
void ShutdownSocketsTCPIP() {
    ShutdownSocketTCPConnections();
    SaveSocketTCPIPPrefs();
    // The client, server and HTTP tasks run until here; they are joined before the process ends.
    for (auto& p : tcpipSocketPorts) CloseDownSocketsTCPPort(&p);
}

// Answers 0 when sent or queued, but also for a null packet, an index outside the live count or an
// unknown port type, so 0 alone does not prove that anything was written.
short tcpSocketsIPWrite(short index, DATAPACKET* packet) {
    if (!packet || index < 0 || index >= tcpipPortCount.load()) return 0;
    ONETCPIPPORT& p = tcpipSocketPorts[static_cast<size_t>(index)];
    switch (p.portType.load()) {
    case kTCPClientPort:
    case kTCPServerPort:
    case kHTTPClientPort:
        return SendSocketTCPMessage(&p, packet->length, packet->data);
    case kUDPPort: {
        Target t = CurrentTarget(&p);
        uint32_t a = 0;
        // UDP targets must be dotted addresses. A name is not looked up here, as that would hold
        // up the writing thread; the TCP tasks resolve names on their own threads.
        if (!net::ParseDottedIPv4(t.address.c_str(), &a)) return -999;
        return SendSocketsUDPMessage(&p, a, t.port, packet->length, packet->data);
    }
    default:
        return 0;
    }
}

short SendSocketTCPMessage(ONETCPIPPORT* p, long length, const void* bytes) {
    if (!p || !bytes || length <= 0) return -1;
    p->statusChanged.store(1);
    int16_t type = p->portType.load();
    if (type == kHTTPClientPort) return TCPQueueUpOutputWebCommand(p, bytes, length) ? 0 : -1;
    if (type != kTCPClientPort && type != kTCPServerPort) return -1;
    // Without a peer the write fails at once and is not kept for a later connection.
    if (!p->connected.load()) return -1;
    bool dropped = false;
    bool logNow = false;
    bool wakeTask = false;
    size_t queued;
    {
        std::lock_guard lock(p->outLock);
        queued = p->outQueue.size();
        // The limit itself is still allowed. With a limit of 1000 and 900 bytes waiting, a write
        // of 100 is queued, while one of 200 is dropped and the 900 stay.
        if (queued + static_cast<size_t>(length) > p->outLimit) {
            // The peer is not taking what was sent: drop this write whole (a cut command would
            // be worse than a missing one) and count it.
            p->txOverflow.fetch_add(static_cast<uint64_t>(length));
            p->countError.store(ErrnoCode(ENOBUFS));  // shown on the port's status line
            dropped = true;
            // Decided under the lock but logged after it is released, so the task is not kept from
            // draining while the line is written.
            logNow = !p->overflowLogged;
            p->overflowLogged = true;
        } else {
            const auto* b = static_cast<const uint8_t*>(bytes);
            long done = 0;
            // Nothing waiting: hand the bytes to the socket at once (never blocking), and
            // queue only what it does not take now.
            int fd = type == kTCPClientPort ? p->clientSocket.load() : p->acceptedSocket.load();
            // Sent directly only when nothing waits; otherwise these bytes would overtake the
            // queued ones.
            if (queued == 0 && fd > 0) {
                ssize_t n = net::SendNow(fd, b, static_cast<size_t>(length));
                if (n > 0) {
                    // Of 100 bytes with 60 taken, the last 40 are queued. After a failed send all
                    // of them are queued, and the task meets the error when it drains.
                    done = n;
                    p->txTotal.fetch_add(static_cast<uint32_t>(n));
                }
            }
            p->outQueue.insert(p->outQueue.end(), b + done, b + length);
            wakeTask = !p->outQueue.empty();
        }
    }
    if (dropped) {
        if (logNow) {
            printToLog(kLogWrite, kLogCommands, 0, 0,
                       "TCPIP %d: output queue full (%zu bytes waiting), the peer is not reading; writes dropped",
                       p->index + 1, queued);
        }
        return -1;
    }
    SetActivity(p->txActivity);
    // Gets the task out of its poll so that it starts asking for writability; without the signal
    // the rest could lie for up to a second.
    if (wakeTask) p->wake.Signal();
    return 0;
}

bool TCPQueueUpOutputWebCommand(ONETCPIPPORT* p, const void* bytes, long length) {
    if (!p || !bytes || length <= 0) return false;
    {
        std::lock_guard lock(p->outLock);
        if (!p->httpQueueCreated) return false;
        // When the queue is full the new request is dropped and those waiting are kept. The log
        // line appears once, until a request is accepted again.
        if (p->httpCommandQueue.size() >= static_cast<size_t>(kHTTPQueueSize)) {
            p->txOverflow.fetch_add(static_cast<uint64_t>(length));
            p->countError.store(ErrnoCode(ENOBUFS));
            if (!p->overflowLogged) {
                p->overflowLogged = true;
                printToLog(kLogWrite, kLogCommands, 0, 0, "TCPIP %d: %d HTTP requests waiting; request dropped",
                           p->index + 1, kHTTPQueueSize);
            }
            return false;
        }
        p->overflowLogged = false;
        p->httpCommandQueue.emplace_back(static_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    p->wake.Signal();
    return true;
}

short SendSocketsUDPMessage(ONETCPIPPORT* p, uint32_t address, uint16_t destinationPort, long length,
                            const void* bytes) {
    if (!p) return -1;
    short result;
    {
        std::lock_guard lock(p->outLock);
        if (!p->udpSendSocket) return -1;
        // A null buffer or a length of 0 or less counts as a failed send and is reported like one.
        ssize_t n = length > 0 && bytes ? net::SendTo(p->udpSendSocket, address, destinationPort, bytes,
                                                      static_cast<size_t>(length))
                                        : -1;
        if (n > 0) {
            p->txTotal.fetch_add(static_cast<uint32_t>(length));
            SetActivity(p->txActivity);
            p->countError.store(0);
            p->txError.store(0);
            result = 0;
        } else {
            p->txError.store(-1);
            result = -1;
        }
    }
    p->statusChanged.store(1);
    return result;
}

// Runs on the port's task. The totals and activity are counted before the bytes are passed on,
// whoever takes them.
void receiveTCPData(ONETCPIPPORT* p, const uint8_t* bytes, long length) {
    if (!p || !bytes || length <= 0) return;
    SetActivity(p->rxActivity);
    p->rxTotal.fetch_add(static_cast<uint32_t>(length));
    p->statusChanged.store(1);
    // A callback takes the bytes instead of the MIDI parser, not in addition to it.
    if (p->receiveCallback) {
        p->receiveCallback(p, bytes, static_cast<int32_t>(length));
        return;
    }
    PARSEMIDIIN record{};
    record.sourceKind = 1;
    record.portIndex = p->index;
    for (long i = 0; i < length; ++i) {
        // One record serves the whole block: its source and port index stay, and the bytes go
        // through it one by one in the order received.
        record.byte = bytes[i];
        NewParseSerialIn(&record);
    }
}

int LookupHostAddress(const char* name, uint32_t* address) { return net::ResolveHost(name, address); }

// Each call takes one step off the countdown and answers whether the light changed. From 3 the
// calls leave 2, 1 and 0: the first turns it on (true), the second changes nothing, the third
// turns it off (true). The shown values are plain integers, so calls for a port belong on one
// thread.
bool IsTCPIPActivityChanged(ONETCPIPPORT* p, bool rx) {
    if (!p) return false;
    std::atomic<int16_t>& counter = rx ? p->rxActivity : p->txActivity;
    int16_t& shown = rx ? p->rxShown : p->txShown;
    int16_t c = counter.load();
    // The task may restart the countdown between the load and the store. The exchange then fails,
    // loads the new value and tries again, so fresh traffic is not overwritten.
    while (c > 0 && !counter.compare_exchange_weak(c, static_cast<int16_t>(c - 1))) {
    }
    int16_t lit = (c - 1) > 0 ? 1 : 0;
    if (c <= 0) lit = 0;
    if (lit != shown) {
        shown = lit;
        return true;
    }
    return false;
}

uint32_t GetTCPIPBindAddress() { return gBindAddress.load(); }

void SetTCPIPTimingForTest(int reconnectMs, int relistenMs, int httpReplyWaitMs) {
    gReconnectMs.store(reconnectMs);
    gRelistenMs.store(relistenMs);
    gHttpReplyWaitMs.store(httpReplyWaitMs);
}

void SetTCPIPOutputLimitForTest(short index, size_t bytes) {
    if (index < 0 || index >= kMaxTCPIPPorts) return;
    // Senders compare with the limit under this lock.
    std::lock_guard lock(tcpipSocketPorts[static_cast<size_t>(index)].outLock);
    tcpipSocketPorts[static_cast<size_t>(index)].outLimit = bytes;
}

void ResetTCPIPPortsForTest() {
    for (auto& p : tcpipSocketPorts) {
        // Comes first, so that no task is still counting bytes or calling the callback when those
        // are reset.
        CloseDownSocketsTCPPort(&p);
        p.inUse.store(0);
        p.receiveCallback = nullptr;
        p.rxTotal.store(0);
        p.txTotal.store(0);
        p.txOverflow.store(0);
        p.lastSender.store(0);
        std::lock_guard lock(p.outLock);
        p.outLimit = kTCPIPOutputQueueLimit;
        p.httpQueueCreated = false;
    }
    for (short i = 0; i < kMaxTCPIPPorts; ++i) setSocketsTCPIPPortParameter(i, "", "", 0, 0, 0);
    tcpipPortCount.store(0);
    saveSocketTCPIPPortCount.store(0);
    gBindAddress.store(net::kAnyAddress);
}

// Tests set the live count directly (the stored count becomes live at the next start).
void SetTCPIPPortCountForTest(short count) {
    tcpipPortCount.store(static_cast<int16_t>(std::clamp<int>(count, 0, kMaxTCPIPPorts)));
}

}  // namespace orv
