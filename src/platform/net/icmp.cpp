/*
 * Opens an IPv4 ICMP socket, sends messages through it and hands replies back in one layout. Open
 * settles the socket kind and records it in raw_, which Receive reads to choose between passing a
 * datagram through and rebuilding its IP header, so Open has to succeed before either direction is
 * used. InternetChecksum stands apart: Send passes the caller's bytes on unchanged and does not
 * call it.
 */
#include "platform/net/icmp.h"

#include "platform/net/netpolicy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace orv::platform::net {

uint16_t ProcessEchoIdentifier() { return static_cast<uint16_t>(::getpid() & 0xFFFF); }

bool IcmpSocket::Open(uint16_t identifier, int* err) {
    if (err) *err = 0;
    sock_.Close();
    identifier_ = identifier;
    Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (s) {
        raw_ = false;
        // A datagram ICMP socket's echo identifier is its bound "port"; bind the one asked for,
        // or let the kernel pick when it is taken.
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(ApplyNetworkPolicy(kAnyAddress, AddressUse::Bind));
        sa.sin_port = htons(identifier);
        if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            sa.sin_port = 0;
            ::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        }
        // Read back from the socket, since after the fallback to port 0 the kernel's choice
        // differs from the identifier asked for.
        identifier_ = LocalPort(s);
        int one = 1;
        ::setsockopt(s.fd(), IPPROTO_IP, IP_RECVTTL, &one, sizeof one);
        sock_ = std::move(s);
        return true;
    }
    // Saved now because the raw attempt below overwrites errno; a refusal for lack of permission
    // there is reported instead of this one.
    int dgramErr = errno;
    Socket r(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!r) {
        if (err) *err = errno == EPERM || errno == EACCES ? errno : dgramErr;
        return false;
    }
    raw_ = true;
    sock_ = std::move(r);
    return true;
}

ssize_t IcmpSocket::Send(uint32_t address, const void* message, size_t length) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(ApplyNetworkPolicy(address, AddressUse::Destination));
    return ::sendto(sock_.fd(), message, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

ssize_t IcmpSocket::Receive(uint8_t* buffer, size_t size, uint32_t* from) {
    sockaddr_in sa{};
    if (raw_) {
        socklen_t len = sizeof sa;
        ssize_t n = ::recvfrom(sock_.fd(), buffer, size, 0, reinterpret_cast<sockaddr*>(&sa), &len);
        if (n >= 0 && from) *from = ntohl(sa.sin_addr.s_addr);
        return n;
    }
    // Datagram socket: the kernel strips the IP header; put a minimal one back in front.
    constexpr size_t kHeader = 20;
    // At least one byte must remain for the ICMP message after the header, so 21 is the smallest
    // size accepted.
    if (size <= kHeader) {
        errno = EINVAL;
        return -1;
    }
    iovec iov{buffer + kHeader, size - kHeader};
    alignas(cmsghdr) char control[64];
    msghdr msg{};
    msg.msg_name = &sa;
    msg.msg_namelen = sizeof sa;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(sock_.fd(), &msg, 0);
    if (n < 0) return n;
    // Stays 64 when no IP_TTL control message arrives with the datagram.
    int ttl = 64;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
    }
    std::memset(buffer, 0, kHeader);
    // A 64-byte ICMP message gives 84, stored high byte first as 0x00, 0x54. Header fields not set
    // below, such as the destination and the header checksum, stay zero.
    size_t total = kHeader + static_cast<size_t>(n);
    // Version 4 and a header of five 32-bit words, which matches kHeader.
    buffer[0] = 0x45;
    buffer[2] = static_cast<uint8_t>(total >> 8);
    buffer[3] = static_cast<uint8_t>(total);
    buffer[8] = static_cast<uint8_t>(ttl);
    buffer[9] = IPPROTO_ICMP;
    uint32_t src = sa.sin_addr.s_addr;  // network order, as in a header
    std::memcpy(buffer + 12, &src, 4);
    if (from) *from = ntohl(sa.sin_addr.s_addr);
    return static_cast<ssize_t>(total);
}

bool IcmpSocket::SetReceiveTimeout(int milliseconds) {
    // 1500 ms becomes 1 s and 500000 µs; 0 means that Receive waits without limit.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return ::setsockopt(sock_.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

void IcmpSocket::SetReceiveBuffer(int bytes) {
    ::setsockopt(sock_.fd(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

uint16_t InternetChecksum(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    while (length > 1) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        sum += w;
        p += 2;
        length -= 2;
    }
    if (length == 1) sum += *p;
    // Carries are folded back in twice because the first fold can carry again: 0x1FFFF becomes
    // 0x10000, then 0x10001, whose low 16 bits are 1, and the result is 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

}  // namespace orv::platform::net
