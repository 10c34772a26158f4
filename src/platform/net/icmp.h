// ICMP echo sockets. An unprivileged ICMP datagram ("ping") socket is used where the system
// allows it (net.ipv4.ping_group_range), otherwise a raw socket where the process may open one.
// Received datagrams are always handed out as a whole IPv4 datagram (IP header + ICMP message),
// whichever kind of socket is underneath, so callers parse one form.
#pragma once

#include "platform/net/sockets.h"

#include <cstddef>
#include <cstdint>

namespace orv::platform::net {

// The echo identifier of this process: the low 16 bits of its process number, as ping
// programs use.
uint16_t ProcessEchoIdentifier();

class IcmpSocket {
public:
    // Opens a socket; the echo identifier the kernel will let through is `identifier` where it
    // can be chosen (raw sockets, datagram sockets that can bind it). Returns false and *err.
    bool Open(uint16_t identifier, int* err);
    bool valid() const { return sock_.valid(); }
    bool raw() const { return raw_; }
    int fd() const { return sock_.fd(); }

    // The identifier replies to this socket carry.
    uint16_t Identifier() const { return identifier_; }

    // Sends one ICMP message (header included) to address (policy applied). Result as sendto.
    ssize_t Send(uint32_t address, const void* message, size_t length);

    // Receives one datagram as an IPv4 datagram image into buffer. Result as recvfrom
    // (-1 with errno EAGAIN when the receive time-out passed).
    ssize_t Receive(uint8_t* buffer, size_t size, uint32_t* from);

    bool SetReceiveTimeout(int milliseconds);
    void SetReceiveBuffer(int bytes);

private:
    Socket sock_;
    bool raw_ = false;
    uint16_t identifier_ = 0;
};

// The Internet checksum (RFC 1071) over length bytes, words taken in host order.
uint16_t InternetChecksum(const void* data, size_t length);

}  // namespace orv::platform::net
