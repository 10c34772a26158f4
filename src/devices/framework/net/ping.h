// A small blocking ping: ICMP echo requests to a host, replies awaited for a number of seconds,
// a ping-style report on standard output. The IP port panel pings a port's address with one
// request and a 2-second wait.
#pragma once

#include <cstdint>
#include <cstddef>

namespace orv {

namespace platform::net {
class IcmpSocket;
}

constexpr int kEchoRequestSize = 36;
// Result of a ping that was sent but never answered (the system's "timed out" code).
constexpr int kSimplePingNoResponse = 60;

// 0 when every request was answered; 22 bad arguments; the lookup's code (65) for a host that
// does not resolve; a system error when no socket could be made or a request could not be
// sent; kSimplePingNoResponse when requests went out and no reply came back.
int SimplePing(const char* host, int count, int timeoutSeconds, const uint8_t* stopFlag);

// 0 or a code: 46 no ICMP protocol, 1 no socket, else the system error of the receive time-out.
int CreateSocketForCommunicationWithHost(uint32_t address, platform::net::IcmpSocket* socket);
int CreateAndSendICMPPacket(uint32_t address, uint16_t sequence, platform::net::IcmpSocket* socket);
// Waits timeoutSeconds for echo replies with our identifier; *received := 1 when one came.
int WaitAndPrintICMPs(platform::net::IcmpSocket* socket, int timeoutSeconds, const uint8_t* stopFlag, int* received);

// The Internet checksum of length bytes (16-bit words in host order, an odd last byte added
// as a number, carries folded twice, complemented).
uint16_t in_cksum(const void* words, size_t length);

// An echo reply read from a received IPv4 datagram (IP header, then the ICMP message).
struct ECHO_REPLY {
    uint16_t sequence;
    uint8_t ttl;
    uint32_t sentSeconds;
    uint32_t sentMicros;
};
// True when the datagram holds a whole echo reply (type 0) with the given identifier.
bool ParseEchoReply(const uint8_t* datagram, size_t length, uint16_t identifier, ECHO_REPLY* reply);

// Fills a 36-byte echo request: type 8, code 0, identifier, sequence, send time at 28 and 32,
// checksum at 2.
void BuildEchoRequest(uint8_t* packet, uint16_t identifier, uint16_t sequence, uint32_t seconds, uint32_t micros);

}  // namespace orv
