// What this machine relays to the other machines, caught where it leaves: the IP remote's port
// opened on a free loopback port with a listener socket of the test as its only destination, the
// queue sent as the render task's broadcast sends it, and the do-command and preset packets read
// back. Header only; for tests that link the remote library (orv_wiring brings it).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/prefs.h"
#include "remote/ip_remote.h"
#include "support/free_port.h"

namespace orvtest {

class IPRemoteRelayListener {
public:
    // Needs the settings file loaded: the port and the destination are settings. Without them
    // the port stays closed (it would otherwise send to the broadcast address).
    IPRemoteRelayListener() {
        uint16_t port = 0;
        fd_ = BindUdpOnLoopback(&port);
        if (fd_ < 0) return;
        const std::string destination = "127.0.0.1:" + std::to_string(port);
        orv::ShutdownIPRemote();
        orv::SaveIntegerPreferences(orv::kPrefsSettings, "OrvIPRemote/port", FreeLoopbackPort(SOCK_DGRAM));
        orv::SaveCStringPreferences(orv::kPrefsSettings, "OrvIPRemote/destinations", destination.c_str());
        char stored[64] = {};
        if (!orv::GetCStringPreferences(orv::kPrefsSettings, "OrvIPRemote/destinations", stored, sizeof stored) ||
            destination != stored)
            return;
        orv::OrvIIIStartupRemoteGLPort(1);
        open_ = orv::IsIPRemotePortOpen();
    }
    ~IPRemoteRelayListener() {
        if (open_) orv::ShutdownIPRemote();
        if (fd_ >= 0) ::close(fd_);
    }
    IPRemoteRelayListener(const IPRemoteRelayListener&) = delete;
    IPRemoteRelayListener& operator=(const IPRemoteRelayListener&) = delete;

    bool open() const { return open_; }

    // Sends what the queue holds and appends the do-commands and presets that arrived, in order
    // (other packets, the preview broadcast among them, are passed over).
    void Collect(std::vector<int>* commands, std::vector<int>* presets) {
        if (!open_) return;
        orv::OrvVDoOutputRemoteBroadcast();
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) break;
            uint8_t b[8192];
            const ssize_t n = ::recv(fd_, b, sizeof b, 0);
            if (n < 20) continue;
            const uint32_t magic = Word(b, 0);
            const int value = static_cast<int>(Word(b, 16));
            if (magic == orv::kRemoteDoCommandMagic && n == orv::kRemoteDoCommandPacketSize && commands)
                commands->push_back(static_cast<int16_t>(value));
            else if (magic == orv::kRemotePresetMagic && n == orv::kRemotePresetPacketSize && presets)
                presets->push_back(value);
        }
    }

private:
    static uint32_t Word(const uint8_t* b, int at) {
        return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
    }
    int fd_ = -1;
    bool open_ = false;
};

}  // namespace orvtest
