// LIBS:
// Every datagram that reaches UDP port 6454: the packet parser, then the node's handling with
// its universes, poll list and replies (sent to a transport that drops them). The engine is
// compiled into the target so that the fuzzer sees its coverage; it depends on nothing else.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "control/artnet_node.cpp"

namespace {

class DropTransport : public orv::ArtNetTransport {
public:
    int Send(uint32_t, const uint8_t*, size_t) override { return 0; }
};

class CountingClock : public orv::ArtNetClock {
public:
    uint32_t Ticks() override { return ++ticks; }
    uint32_t Frames() override { return ticks / 2; }
    uint32_t ticks = 0;
};

orv::ArtNetNode& Node() {
    static DropTransport transport;
    static CountingClock clock;
    static std::unique_ptr<orv::ArtNetNode> node = [] {
        auto n = std::make_unique<orv::ArtNetNode>(transport, clock);
        orv::ArtNetNodeConfig c;
        c.localAddress = 0x7F000001;
        c.broadcastAddress = 0x7FFFFFFF;
        n->SetConfig(c);
        n->Open();
        return n;
    }();
    return *node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::ArtNetParsed p = orv::ParseArtNetPacket(data, size);
    if (p.verdict == orv::ArtNetVerdict::DmxStored && (p.length > 512 || p.data + p.length > data + size)) __builtin_trap();
    orv::InetAddress sender;
    sender.host = 0x7F000002;
    orv::ArtNetNode& node = Node();
    node.HandleDatagram(data, size, sender);
    node.LatchInputUniverses();
    if (p.verdict == orv::ArtNetVerdict::DmxStored) {
        uint8_t* universe = nullptr;
        node.GetUniverseData(p.subUni, &universe);
    }
    if ((size & 63) == 0) node.SendPoll();
    return 0;
}
