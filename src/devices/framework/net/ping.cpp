#include "devices/framework/net/ping.h"

#include "devices/framework/net/ipports.h"
#include "platform/net/icmp.h"
#include "platform/net/netpolicy.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace orv {

namespace net = platform::net;

namespace {

uint16_t OurIdentifier() { return net::ProcessEchoIdentifier(); }

// The wall clock as seconds and microseconds since 1970 (what echo requests carry).
struct WallTime {
    long seconds = 0;
    long micros = 0;
};

WallTime WallClockNow() {
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    return {static_cast<long>(since / 1000000), static_cast<long>(since % 1000000)};
}

void ReportError(const char* prefix) {
    // The system error report, as perror writes it.
    std::fprintf(stderr, "%s: %s\n", prefix, std::strerror(errno));
}

}  // namespace

uint16_t in_cksum(const void* words, size_t length) { return net::InternetChecksum(words, length); }

void BuildEchoRequest(uint8_t* packet, uint16_t identifier, uint16_t sequence, uint32_t seconds, uint32_t micros) {
    std::memset(packet, 0, kEchoRequestSize);
    packet[0] = 8;
    packet[1] = 0;
    std::memcpy(packet + 4, &identifier, 2);
    std::memcpy(packet + 6, &sequence, 2);
    std::memcpy(packet + 28, &seconds, 4);
    std::memcpy(packet + 32, &micros, 4);
    uint16_t sum = in_cksum(packet, kEchoRequestSize);
    std::memcpy(packet + 2, &sum, 2);
}

bool ParseEchoReply(const uint8_t* datagram, size_t length, uint16_t identifier, ECHO_REPLY* reply) {
    if (!datagram || length < 20) return false;
    size_t hl = static_cast<size_t>(datagram[0] & 0x0F) * 4u;
    if (hl < 20 || length < hl + kEchoRequestSize) return false;
    const uint8_t* icmp = datagram + hl;
    uint16_t id;
    std::memcpy(&id, icmp + 4, 2);
    if (icmp[0] != 0 || id != identifier) return false;
    if (reply) {
        std::memcpy(&reply->sequence, icmp + 6, 2);
        reply->ttl = datagram[8];
        std::memcpy(&reply->sentSeconds, icmp + 28, 4);
        std::memcpy(&reply->sentMicros, icmp + 32, 4);
    }
    return true;
}

int CreateSocketForCommunicationWithHost(uint32_t, net::IcmpSocket* socket) {
    if (!socket) return 22;
    int err = 0;
    if (!socket->Open(OurIdentifier(), &err)) return 1;
    socket->SetReceiveBuffer(51200);
    if (!socket->SetReceiveTimeout(1000)) return errno ? errno : 1;
    return 0;
}

int CreateAndSendICMPPacket(uint32_t address, uint16_t sequence, net::IcmpSocket* socket) {
    const WallTime tv = WallClockNow();
    uint8_t packet[kEchoRequestSize];
    BuildEchoRequest(packet, socket->Identifier(), sequence, static_cast<uint32_t>(tv.seconds),
                     static_cast<uint32_t>(tv.micros));
    errno = 0;
    ssize_t n = socket->Send(address, packet, sizeof packet);
    if (n != kEchoRequestSize) return errno ? errno : 1;
    return 0;
}

int WaitAndPrintICMPs(net::IcmpSocket* socket, int timeoutSeconds, const uint8_t* stopFlag, int* received) {
    if (!received || timeoutSeconds <= 0 || !socket) return 22;
    *received = 0;
    int error = 0;
    bool started = false;
    WallTime start, now;
    long elapsedSeconds = 0;
    do {
        uint8_t buf[2048];
        uint32_t from = 0;
        ssize_t n = socket->Receive(buf, sizeof buf, &from);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
        if (!started) {
            started = true;
            start = WallClockNow();
        }
        ECHO_REPLY reply{};
        if (n > 0 && ParseEchoReply(buf, static_cast<size_t>(n), socket->Identifier(), &reply)) {
            *received = 1;
            now = WallClockNow();
            long sec = static_cast<long>(static_cast<uint32_t>(now.seconds) - reply.sentSeconds);
            long usec = now.micros - static_cast<long>(reply.sentMicros);
            if (usec < 0) {
                --sec;
                usec += 1000000;
            }
            std::printf("Response from %s: icmp_seq=%u ttl=%d time=%.3f ms\n", net::DottedIPv4(from).c_str(),
                        static_cast<unsigned>(reply.sequence), reply.ttl,
                        static_cast<double>(sec) * 1000.0 + usec / 1000.0);
            std::fflush(stdout);
        }
        if (error == 0) {
            now = WallClockNow();
            long sec = now.seconds - start.seconds;
            if (now.micros < start.micros) --sec;
            elapsedSeconds = sec;
        }
        if (stopFlag && *stopFlag) break;
    } while (error == 0 && elapsedSeconds < timeoutSeconds);
    if (*received == 0) std::printf("No Response From Host\n");
    return 0;
}

int SimplePing(const char* host, int count, int timeoutSeconds, const uint8_t* stopFlag) {
    if (!host || count <= 0 || timeoutSeconds <= 0) {
        std::printf("Invalid arguments to SimplePing\n");
        return 22;
    }
    uint32_t address = 0;
    int err = LookupHostAddress(host, &address);
    if (err != 0) {
        std::printf("Unable to lookup host address.  UNIX Error: %d", err);
        return err;
    }
    std::string dotted = net::DottedIPv4(address);
    std::printf("PING %s (%s)\n", host, dotted.c_str());
    std::fflush(stdout);
    net::IcmpSocket socket;
    err = CreateSocketForCommunicationWithHost(address, &socket);
    if (err != 0) {
        std::printf("Unable to create socket. UNIX Error: %d", err);
        return err;
    }
    int sent = 0, received = 0;
    for (int k = 0; k < count && err == 0; ++k) {
        std::printf("*Pinging host %s: icmp_seq=%u\n", dotted.c_str(), static_cast<unsigned>(k));
        std::fflush(stdout);
        err = CreateAndSendICMPPacket(address, static_cast<uint16_t>(k), &socket);
        if (err != 0) {
            errno = err;
            ReportError("\nError: Unable to ping host");
            break;
        }
        ++sent;
        int got = 0;
        err = WaitAndPrintICMPs(&socket, timeoutSeconds, stopFlag, &got);
        if (err != 0) {
            errno = err;
            ReportError("\nError: Error waiting for packet response");
            break;
        }
        received += got;
    }
    std::printf("\n--- %s ping statistics ---\n", host);
    std::printf("%d packets transmitted, %d packets received, %.0f%% packet loss", sent, received,
                sent > 0 ? 100.0 * (sent - received) / sent : 0.0);
    std::fflush(stdout);
    if (err != 0) return err;
    // A request that went out and was never answered is a failed ping, not a success.
    if (received < sent) return kSimplePingNoResponse;
    return 0;
}

}  // namespace orv
