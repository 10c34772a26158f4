// Another machine on the network as this one hears it: its layer packets handed to the IP
// remote's receive path as from 127.0.0.1, which the test lets this machine listen to. Header
// only; for suites that link the remote library.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/prefs.h"
#include "remote/ip_remote.h"

namespace orvtest {

constexpr uint32_t kRemoteLoopbackSender = 0x7F000001u;

// This machine listens to machines on 127.0.0.1 (the main settings file must be loaded).
inline void ListenToLoopbackRemotes() {
    orv::SaveCStringPreferences(orv::kPrefsSettings, "OrvIPRemote/allowedSenders", "127.0.0.1");
    orv::RefreshIPRemoteAllowedSenders();
}

// One layers packet from the machine whose id ends in `who`, for layers first .. first+count-1
// (count 1..4), each value from value(layer, parameter).
inline std::vector<uint8_t> RemoteLayersPacket(uint8_t who, uint32_t counter, int first, int count,
                                               const std::function<float(int, int)>& value) {
    std::vector<uint8_t> b(static_cast<size_t>(orv::kRemoteLayersPacketSize), 0);
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    auto put16 = [&b](size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v >> 8);
        b[at + 1] = static_cast<uint8_t>(v);
    };
    put32(0, orv::kRemoteLayersMagic);
    b[4] = 0xAB;
    b[11] = who;
    put16(12, static_cast<uint16_t>(first));
    put32(16, counter);
    std::memcpy(b.data() + 20, "Remote", 6);
    put16(50, static_cast<uint16_t>(count));
    for (int n = 0; n < count; ++n)
        for (int p = 0; p < orv::kRemoteLayerParameters; ++p) {
            const float f = value(first + n, p);
            uint32_t bits = 0;
            std::memcpy(&bits, &f, 4);
            put32(52 + static_cast<size_t>(n) * orv::kRemoteLayerParameters * 4 + static_cast<size_t>(p) * 4, bits);
        }
    return b;
}

// This machine hears that packet on its receive path.
inline void HearRemoteLayers(uint8_t who, int first, int count, const std::function<float(int, int)>& value) {
    static uint32_t counter = 0;
    const std::vector<uint8_t> b = RemoteLayersPacket(who, ++counter, first, count, value);
    orv::ReceiveIPRemoteDatagram(kRemoteLoopbackSender, b.data(), static_cast<int32_t>(b.size()));
}

}  // namespace orvtest
