// The IP remote between machines: the packets this machine sends (caught by a listener socket of
// the test, byte for byte), the table of remote machine slots that received packets fill, and the
// choice of one remote machine (mimicking, frame sync by sync id, the remembered machine).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "library/presets.h"
#include "remote/ip_remote.h"
#include "remote/machine.h"
#include "remote/network_servers.h"
#include "shell/window/Menus.h"
#include "support/free_port.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLoopback = 0x7F000001u;

// Writes in place and does not grow the buffer, so `b` must already reach past `at + 1`.
void PutBE16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
// The shifts run 24, 16, 8, 0, so the most significant byte comes first: 0x7F000001 is written as
// 7F 00 00 01.
void PutBE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// The upper bytes are widened to uint32_t before the shift. As plain ints, a first byte of 0x80 or
// more would be shifted into the sign bit.
uint32_t GetBE32(const Bytes& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
uint16_t GetBE16(const Bytes& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }
// Gives the bit pattern of a float, so that packet words are compared exactly and not by rounded
// value: 0.5f is 0x3F000000. The memcpy avoids reading a float through an integer pointer.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A packet from the machine whose id ends in `who`.
Bytes Packet(uint32_t magic, size_t size, uint8_t who) {
    Bytes b(size, 0);
    PutBE32(b, 0, magic);
    // The eight id bytes are 4 to 11. A fixed first byte keeps the id from being all zero, which
    // the receiver does not take for a machine.
    b[4] = 0xAB;
    b[11] = who;
    return b;
}
// Header of a layers packet: first layer at 12, counter at 16, name at 20, number of layers at 50,
// then the blocks from 52. The name must stay under 30 bytes, since its terminator is one of the
// zeros already in the buffer and the count follows directly.
Bytes LayersPacket(uint8_t who, uint32_t counter, uint16_t first = 0, uint16_t count = 4, const char* name = "Leader") {
    Bytes b = Packet(kRemoteLayersMagic, kRemoteLayersPacketSize, who);
    PutBE16(b, 12, first);
    PutBE32(b, 16, counter);
    std::memcpy(b.data() + 20, name, std::strlen(name));
    PutBE16(b, 50, count);
    return b;
}
// `block` is the position inside the packet, not the layer number; the layer is the packet's first
// layer plus the block. A block is 82 words of 4 bytes, 328 in all, so block 1 parameter 5 sits at
// 52 + 328 + 20 = 400, and the last word of block 3 ends at 1364, the packet size.
void SetWord(Bytes& b, int block, int parameter, float value) {
    PutBE32(b, 52 + static_cast<size_t>(block) * 328 + static_cast<size_t>(parameter) * 4, Bits(value));
}
// The header differs from a layers packet: here the counter is at 12 and the name at 18, though
// the entries also start at 52.
Bytes SyncPacket(uint8_t who, uint32_t counter) {
    Bytes b = Packet(kRemoteSyncMagic, kRemoteSyncPacketSize, who);
    PutBE32(b, 12, counter);
    std::memcpy(b.data() + 18, "Sync", 4);
    return b;
}
// Eight bytes per layer: sync id, mode, frame. Here `layer` is the real layer number, because one
// sync packet covers 32 layers: 52 + 32 * 8 = 308 bytes. Layer 9 starts at 124.
void SetSyncEntry(Bytes& b, int layer, uint16_t syncId, uint16_t mode, uint32_t frame) {
    const size_t at = 52 + 8 * static_cast<size_t>(layer);
    PutBE16(b, at, syncId);
    PutBE16(b, at + 2, mode);
    PutBE32(b, at + 4, frame);
}

// Hands the bytes to the receiver on the calling thread, without a socket, so a test can look at
// the slots as soon as this returns and can claim any sender address.
void Receive(const Bytes& b, uint32_t from = kLoopback) {
    ReceiveIPRemoteDatagram(from, b.data(), static_cast<int32_t>(b.size()));
}

// Returns a copy, so a slot read before some packets can be compared with the same slot after
// them.
ONE_REMOTE_MACHINE Slot(int n) {
    ONE_REMOTE_MACHINE s;
    ReadRemoteMachineSlot(n, &s);
    return s;
}

// A UDP socket on 127.0.0.1 that catches what this machine sends.
class Listener {
public:
    Listener() { fd_ = orvtest::BindUdpOnLoopback(&port_); }
    ~Listener() { ::close(fd_); }
    uint16_t port() const { return port_; }
    // The datagrams that arrive until none has come for `quietMs`.
    std::vector<Bytes> Take(int quietMs = 300) {
        std::vector<Bytes> out;
        for (;;) {
            // The timeout starts again for each datagram, so a burst is collected whole however
            // long it lasts. An empty answer costs the full quiet time, which is why the checks
            // that nothing was sent pass a shorter one.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0) break;
            // Larger than the packets under test, so a datagram that came out too long shows its
            // real size instead of being cut to fit.
            Bytes b(8192);
            const ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
            if (n < 0) break;
            b.resize(static_cast<size_t>(n));
            out.push_back(b);
        }
        return out;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

class IPRemote : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's own wiring: the library asks the machine settings whether presets are accepted.
        WireProgram(WiringOptions{.startWindowToolkit = false});
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetIPRemoteForTests();
        ResetMachineForTests();
        SetOrvaneName("Leader");
        SetMaxOrvLayers(2, 32);
        // Goes through the storage of all 32 layers, live or not, because the layers outlive a
        // single test and some tests write to layers beyond the live ones.
        for (int layer = 0; layer < 32; ++layer) {
            ONEGLMOVIE* m = GetGLMovieStorage(layer);
            for (auto& slot : m->parameters) slot.value.store(0.0f);
        }
        // The list of allowed hosts is kept in the settings and takes effect with the refresh, so
        // the refresh has to follow the save. A test that resets the remote midway must refresh
        // again before its packets are heard.
        SaveCStringPreferences(kPrefsSettings, "OrvIPRemote/allowedSenders", "127.0.0.1");
        RefreshIPRemoteAllowedSenders();
    }
    void TearDown() override { ResetIPRemoteForTests(); }

    // Opens the port on a free port, sending to the listener.
    void OpenPortTo(const Listener& listener) {
        // Port and destination are stored before the port is started. The destination is the
        // listener's own port, which the system chose, so nothing goes to a real broadcast
        // address.
        SaveIntegerPreferences(kPrefsSettings, "OrvIPRemote/port", orvtest::FreeLoopbackPort(SOCK_DGRAM));
        SaveCStringPreferences(kPrefsSettings, "OrvIPRemote/destinations",
                               ("127.0.0.1:" + std::to_string(listener.port())).c_str());
        OrvIIIStartupRemoteGLPort(1);
        // A failed ASSERT leaves just this helper; the calling test carries on after it.
        ASSERT_TRUE(IsIPRemotePortOpen());
    }

    // gtest builds a new fixture object for each test, so each one gets its own settings folder.
    orvtest::TempDir dir;
};

TEST_F(IPRemote, LayerPacketsCarryEveryLayerWithConsecutiveCounters) {
    Listener listener;
    OpenPortTo(listener);
    // Five live layers, yet the packets still cover 32: eight packets of four blocks. Layers 5 to
    // 31 have to arrive as zero.
    SetMaxOrvLayers(2, 5);
    GetGLMovie(0)->parameters[7].value.store(0.5f);
    // Layer 4 is the first block of the second packet, and parameter 81 is the last word of its
    // block, so a wrong block size or layer offset would show here.
    GetGLMovie(4)->parameters[81].value.store(-2.25f);
    GetGLMovieStorage(5)->parameters[7].value.store(1.0f);  // not live: sent as zero
    TheOIB.remotePreviewBroadcastMode.store(1);

    // The second round shows that the counter runs on across frames: its first packet carries 8,
    // not 0.
    for (int frame = 0; frame < 2; ++frame) {
        OrvVDoOutputRemoteBroadcast();
        const std::vector<Bytes> got = listener.Take();
        ASSERT_EQ(got.size(), 8u) << "frame " << frame;
        const RemoteMachineId id = GetIPRemoteMachineId();
        for (size_t n = 0; n < got.size(); ++n) {
            const Bytes& p = got[n];
            ASSERT_EQ(p.size(), 1364u);
            EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0xA1, 0x41, 0x59, 0x27}));
            EXPECT_EQ(0, std::memcmp(p.data() + 4, id.data(), 8));
            EXPECT_EQ(GetBE16(p, 12), 4 * n);
            EXPECT_EQ(GetBE16(p, 14), 0);
            EXPECT_EQ(GetBE32(p, 16), frame * 8 + n) << "the counter goes up by one per packet";
            // Built from a plain char pointer, so the text ends at the first zero byte of the name
            // field.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 20)), "Leader");
            EXPECT_EQ(GetBE16(p, 50), 4);
            for (int block = 0; block < 4; ++block) {
                const int layer = static_cast<int>(4 * n) + block;
                for (int parameter = 0; parameter < 82; ++parameter) {
                    const uint32_t word = GetBE32(p, 52 + static_cast<size_t>(block) * 328 + static_cast<size_t>(parameter) * 4);
                    // Every word of all 32 layers is compared. Zero is also the bit pattern of
                    // 0.0f, so the 1.0 written to layer 5 would fail at packet 1, block 1,
                    // parameter 7.
                    uint32_t want = 0;
                    if (layer == 0 && parameter == 7) want = Bits(0.5f);
                    if (layer == 4 && parameter == 81) want = Bits(-2.25f);
                    ASSERT_EQ(word, want) << "layer " << layer << " parameter " << parameter;
                }
            }
        }
    }
}

TEST_F(IPRemote, SyncPacketsAndBroadcastModes) {
    Listener listener;
    OpenPortTo(listener);
    SetMaxOrvLayers(2, 3);
    // Parameters 39, 16 and 37 supply the sync id, the mode and the frame of a layer's entry. The
    // fractions are there to show that the values are cut and not rounded: 5.9 is sent as 5.
    GetGLMovie(1)->parameters[39].value.store(5.9f);
    GetGLMovie(1)->parameters[16].value.store(84.0f);
    GetGLMovie(1)->parameters[37].value.store(123456.7f);
    GetGLMovieStorage(3)->parameters[39].value.store(7.0f);  // not live

    TheOIB.remotePreviewBroadcastMode.store(2);
    OrvVDoOutputRemoteBroadcast();
    std::vector<Bytes> got = listener.Take();
    // One packet holds the entries of all layers, where mode 1 needs eight.
    ASSERT_EQ(got.size(), 1u);
    const Bytes& p = got[0];
    ASSERT_EQ(p.size(), 308u);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0xAC, 0x41, 0x49, 0xF7}));
    EXPECT_EQ(GetBE32(p, 12), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 18)), "Leader");
    // Layer 1's entry starts at 52 + 8 = 60, with the id at 60, the mode at 62 and the frame at
    // 64.
    EXPECT_EQ(GetBE16(p, 52 + 8), 5);  // truncated toward zero
    EXPECT_EQ(GetBE16(p, 52 + 10), 84);
    EXPECT_EQ(GetBE32(p, 52 + 12), 123456u);
    // Byte 76 is the start of layer 3's entry, the first layer that is not live, so the 7.0 stored
    // there must not appear.
    for (size_t at = 52 + 24; at < 308; ++at) ASSERT_EQ(p[at], 0) << "byte " << at;

    // Off, and a stored mode of 3 (read as off), send nothing.
    for (int16_t mode : {0, 3}) {
        TheOIB.remotePreviewBroadcastMode.store(mode);
        OrvVDoOutputRemoteBroadcast();
        EXPECT_TRUE(listener.Take(150).empty()) << mode;
    }
}

TEST_F(IPRemote, QueuedCommandsAndPresetsGoFirstAndAFullQueueDrops) {
    Listener listener;
    OpenPortTo(listener);
    ShutdownIPRemote();  // closed: the queue keeps what is queued, up to 50
    // The first command is negative to show how a 16-bit number is widened to the 32-bit field: -2
    // must go out as 0xFFFFFFFE, not 0x0000FFFE.
    for (int i = 0; i < 50; ++i) OrvaneMachineQueueUpOutputCommand(static_cast<int16_t>(i == 0 ? -2 : i));
    // The answer does not tell a caller that the command was dropped. That shows only in the
    // packets counted below.
    EXPECT_EQ(OrvaneMachineQueueUpPresetCommand(3, 7, 8), 1) << "a full queue still answers 1";
    // A broadcast with the port closed must leave the queue as it is; the 50 commands that arrive
    // after the reopening prove it.
    OrvVDoOutputRemoteBroadcast();
    EXPECT_TRUE(listener.Take(150).empty()) << "nothing goes out while the port is closed";

    OrvIIIStartupRemoteGLPort(1);
    TheOIB.remotePreviewBroadcastMode.store(2);
    OrvVDoOutputRemoteBroadcast();
    std::vector<Bytes> got = listener.Take();
    // The order matters as well as the number: the queue is emptied first, and the sync packet
    // comes last, at index 50.
    ASSERT_EQ(got.size(), 51u) << "50 do-commands (the preset was the 51st) and the sync packet";
    for (int i = 0; i < 50; ++i) {
        const Bytes& p = got[static_cast<size_t>(i)];
        ASSERT_EQ(p.size(), 20u);
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0x56, 0x56, 0x56, 0x56}));
        EXPECT_EQ(GetBE32(p, 12), 0u);
        EXPECT_EQ(GetBE32(p, 16), i == 0 ? 0xFFFFFFFEu : static_cast<uint32_t>(i)) << "sign-extended";
    }
    EXPECT_EQ(got[50].size(), 308u);

    // The queue is empty again, so this time the preset fits. With the broadcast mode at 0 it
    // still goes out, since the mode governs the layer and sync packets and not the queue.
    OrvaneMachineQueueUpPresetCommand(3, 7, 8);
    TheOIB.remotePreviewBroadcastMode.store(0);
    OrvVDoOutputRemoteBroadcast();
    got = listener.Take();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 24u);
    EXPECT_EQ(Bytes(got[0].begin(), got[0].begin() + 4), (Bytes{0x76, 0x56, 0x86, 0x56}));
    EXPECT_EQ(GetBE32(got[0], 16), 3u);
    // The field stays in the packet, which is therefore 24 bytes long, but it holds zero and not 7
    // or 8.
    EXPECT_EQ(GetBE32(got[0], 20), 0u) << "the extra values are not sent";
}

TEST_F(IPRemote, SubnetCodesChooseTheBroadcastAddress) {
    const struct {
        int16_t code;
        uint32_t address;
    } rows[] = {{1, 0xC0FFFFFFu}, {2, 0xC0A8FFFFu}, {10, 0x0AFFFFFFu}, {20, 0x02FFFFFFu}, {0, 0xFFFFFFFFu}, {5, 0xFFFFFFFFu}};
    for (const auto& r : rows) {
        TheOIB.broadcastSubnetCode.store(r.code);
        EXPECT_EQ(GetSyncBroadcastAddress(), r.address) << r.code;
    }
}

TEST_F(IPRemote, ReceiversKeepOneSlotPerMachineAndCountMissedPackets) {
    // Every second packet heard: one miss each; the first counts as missed unless its counter is 1.
    for (uint32_t counter : {2u, 4u, 6u}) Receive(LayersPacket(1, counter));
    for (uint32_t counter : {1u, 2u, 3u}) Receive(LayersPacket(2, counter));
    // Counter 2 as the first packet is one miss, then 3 and 5 were skipped. Slots are given in the
    // order machines are first heard, so machine 1 has slot 0 and machine 2 has slot 1.
    EXPECT_EQ(Slot(0).missedPackets, 3u);
    EXPECT_EQ(Slot(0).lastPacketCounter, 6u);
    EXPECT_EQ(Slot(1).missedPackets, 0u);
    EXPECT_TRUE(OrvIIIGetIsRemoteActive(0));
    // The name comes from the second or third packet, because the packet that claims a slot does
    // not set it.
    EXPECT_EQ(std::string(Slot(0).name), "Leader");
    EXPECT_EQ(Slot(0).senderAddress, kLoopback);

    // The words of a known sender's blocks land on layers first .. first + count - 1.
    Bytes b = LayersPacket(1, 7, 8, 2);
    SetWord(b, 0, 7, 0.25f);
    SetWord(b, 1, 5, 3.0f);
    SetWord(b, 2, 5, 9.0f);  // beyond the count
    Receive(b);
    EXPECT_EQ(Slot(0).values[8][7], 0.25f);
    EXPECT_EQ(Slot(0).values[9][5], 3.0f);
    EXPECT_EQ(Slot(0).values[10][5], 0.0f);

    // Nothing of these is stored.
    const ONE_REMOTE_MACHINE before = Slot(0);
    Bytes longer = LayersPacket(1, 8);
    longer.push_back(0);
    Bytes shorter = LayersPacket(1, 8);
    shorter.pop_back();
    Bytes oldMagic = LayersPacket(1, 8);
    PutBE32(oldMagic, 0, kRemoteOldMegaMagic);
    // A packet has room for four blocks. A fifth would begin at 52 + 4 * 328 = 1364, which is the
    // end of the data.
    Bytes countFive = LayersPacket(1, 8, 0, 5);
    SetWord(countFive, 0, 7, 0.75f);
    // Layers run from 0 to 31, so a block for layer 33 has no row in the slot's values.
    Bytes layer33 = LayersPacket(1, 9, 33, 1);
    SetWord(layer33, 0, 7, 0.75f);
    // Aimed at layer 8 parameter 7, which holds 0.25 from the good packet, so a stored NaN would
    // be noticed.
    Bytes notANumber = LayersPacket(1, 10, 8, 1);
    SetWord(notANumber, 0, 7, std::numeric_limits<float>::quiet_NaN());
    for (const Bytes& bad : {longer, shorter, oldMagic, Bytes{0xA1, 0x41, 0x59}, countFive, layer33, notANumber})
        Receive(bad);
    EXPECT_EQ(Slot(0).values[0][7], before.values[0][7]);
    EXPECT_EQ(Slot(0).values[8][7], 0.25f) << "a value that is not a number keeps the one before";
    EXPECT_FALSE(OrvIIIGetIsRemoteActive(2)) << "no slot for a packet of the wrong length";

    // A 21st machine finds no slot, however long the others have been silent.
    for (uint8_t who = 3; who <= 20; ++who) Receive(LayersPacket(who, 1));
    // Machines 3 to 20 took slots 2 to 19, so the table of twenty is now full.
    EXPECT_TRUE(OrvIIIGetIsRemoteActive(19));
    Bytes last = LayersPacket(99, 1);
    // A marker: values, unlike the name, are stored from a machine's very first packet, so 0.5
    // would turn up in whichever slot machine 99 had taken.
    SetWord(last, 0, 7, 0.5f);
    Receive(last);
    for (int n = 0; n < 20; ++n) EXPECT_EQ(Slot(n).values[0][7], 0.0f) << n;
}

TEST_F(IPRemote, OnlyAllowedSendersAndOtherMachinesAreHeard) {
    Listener listener;
    OpenPortTo(listener);  // this machine's id is taken as the port opens
    TheOIB.acceptPresets.store(1);
    // Empties the preset queue, so the counts below start from 0.
    ResetPresetStore();
    const std::vector<std::string> before = CopyLogLines(findLog(kLogCommands));
    auto commandLines = [&](const std::string& text) {
        int n = 0;
        for (const std::string& line : CopyLogLines(findLog(kLogCommands)))
            if (line.find(text) != std::string::npos) ++n;
        return n;
    };
    // The command log is shared by the whole process and may already hold such lines, so the
    // checks compare with this starting count.
    const int startCount = commandLines("Command do 4321");
    Bytes doCommand = Packet(kRemoteDoCommandMagic, 20, 1);
    PutBE32(doCommand, 16, 4321);
    Bytes preset = Packet(kRemotePresetMagic, 24, 1);
    PutBE32(preset, 16, 2);

    // From a host nobody allowed: counted, nothing run.
    Receive(doCommand, 0x7F000009u);
    Receive(preset, 0x7F000009u);
    Receive(LayersPacket(1, 1), 0x7F000009u);
    // All three kinds are refused by address before their content matters; even the layers packet
    // claims no slot.
    EXPECT_EQ(GetIPRemoteRefusedCount(), 3u);
    EXPECT_EQ(commandLines("Command do 4321"), startCount);
    EXPECT_EQ(GetPresetQueueCount(), 0);
    EXPECT_FALSE(OrvIIIGetIsRemoteActive(0));

    // This machine's own id and the zero id: not another machine.
    Bytes own = doCommand;
    // Read from the remote rather than made up, so the packets below carry exactly the id this
    // machine puts in its own.
    const RemoteMachineId id = GetIPRemoteMachineId();
    std::memcpy(own.data() + 4, id.data(), 8);
    Bytes zero = doCommand;
    std::memset(zero.data() + 4, 0, 8);
    Bytes ownPreset = preset;
    std::memcpy(ownPreset.data() + 4, id.data(), 8);
    for (const Bytes& b : {own, zero, ownPreset}) Receive(b);
    EXPECT_EQ(commandLines("Command do 4321"), startCount);
    EXPECT_EQ(GetPresetQueueCount(), 0);

    // From an allowed host: the do-command runs and the preset is queued (while presets are accepted).
    Receive(doCommand);
    // These are the same bytes that were refused above, so it was the sender's address that made
    // the difference.
    EXPECT_EQ(commandLines("Command do 4321"), startCount + 1);
    Receive(preset);
    EXPECT_EQ(GetPresetQueueCount(), 1);
    TheOIB.acceptPresets.store(0);
    // Acceptance is checked as the packet arrives: with it off, the preset is not queued, and the
    // one already waiting stays.
    Receive(preset);
    EXPECT_EQ(GetPresetQueueCount(), 1);
    // The network servers' hosts are heard too.
    EXPECT_FALSE(IsIPRemoteSenderAllowed(0x7F000007u));
    SetNetworkServerCount(1);
    // The server is given with a port, but senders are matched by host address alone.
    ASSERT_TRUE(SetNetworkServerAddress(0, "127.0.0.7:8080"));
    // Adding or removing a server has no effect on the allowed senders until the list is rebuilt,
    // hence a refresh after both changes. The hosts from the settings stay in the list beside the
    // servers.
    RefreshIPRemoteAllowedSenders();
    EXPECT_TRUE(IsIPRemoteSenderAllowed(0x7F000007u));
    EXPECT_TRUE(IsIPRemoteSenderAllowed(kLoopback));
    ResetNetworkServersForTests();
    RefreshIPRemoteAllowedSenders();
    EXPECT_FALSE(IsIPRemoteSenderAllowed(0x7F000007u));
    Bytes presetTooFar = preset;
    // Acceptance is switched back on so that the number alone can be the reason for the refusal.
    // Read as a signed 32-bit value, 0x80000001 is negative.
    TheOIB.acceptPresets.store(1);
    PutBE32(presetTooFar, 16, 0x80000001u);
    Receive(presetTooFar);
    EXPECT_EQ(GetPresetQueueCount(), 1);
    ResetPresetStore();
}

TEST_F(IPRemote, ChangesAreReportedOnTheCallThatSeesThemAndTenMore) {
    Bytes b = LayersPacket(1, 1);
    SetWord(b, 0, 7, 0.5f);
    Receive(b);
    std::vector<bool> answers;
    for (int i = 0; i < 13; ++i) {
        float v = 0;
        answers.push_back(OrvIIIGetRemoteGLParameter(0, 0, 7, &v));
        EXPECT_EQ(v, 0.5f);
    }
    // Calls 0 to 10 answer true, 11 and 12 false. The answer tells whether the value changed
    // lately; the value itself is delivered on all 13 calls.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), true), 11);
    EXPECT_TRUE(answers[10]);
    EXPECT_FALSE(answers[11]);
    float v = 0;
    // One step past each end: slots go to 19, layers to 31, parameters to 81. The last row tries a
    // negative slot.
    for (auto [slot, layer, parameter] : {std::tuple{20, 0, 7}, {0, 32, 7}, {0, 0, 82}, {-1, 0, 0}})
        EXPECT_FALSE(OrvIIIGetRemoteGLParameter(slot, layer, parameter, &v));
    EXPECT_FALSE(OrvIIIGetRemoteGLParameter(0, 0, 7, nullptr));
}

TEST_F(IPRemote, SyncIdsFollowTheMostRecentlyUpdatedMachine) {
    // Slots 0 and 1 both carry sync id 5 (on layers 2 and 6); slot 1 also on layer 9.
    Bytes a = SyncPacket(1, 1);
    SetSyncEntry(a, 2, 5, 84, 100);
    Bytes b = SyncPacket(2, 1);
    SetSyncEntry(b, 6, 5, 84, 200);
    SetSyncEntry(b, 9, 5, 84, 250);
    Receive(a);
    Receive(b);  // the same update frame: the later slot, and within it the later layer, wins
    int32_t frame = -1;
    EXPECT_TRUE(OrvVGetMostRecentGetIsRemoteActive(5, &frame));
    EXPECT_EQ(frame, 250);
    // Id 0 means no sync id. The unused entries of both packets carry 0, so without this rule the
    // search would match them.
    EXPECT_FALSE(OrvVGetMostRecentGetIsRemoteActive(0, &frame));
    EXPECT_FALSE(OrvVGetMostRecentGetIsRemoteActive(6, &frame));
    // A failed search writes 0 and does not leave the 250 of the earlier one.
    EXPECT_EQ(frame, 0);

    // The render task's sync-input search reads these slots.
    EXPECT_TRUE(DoFindSyncIDInputFrame(5, &frame));
    EXPECT_EQ(frame, 250);
}

TEST_F(IPRemote, SyncIdsPreferTheLaterUpdateFrame) {
    Bytes a = SyncPacket(1, 1);
    SetSyncEntry(a, 2, 5, 84, 100);
    Bytes b = SyncPacket(2, 1);
    SetSyncEntry(b, 2, 5, 84, 200);
    // Machine 2 is received first here and so takes slot 0; machine 1 gets slot 1. The expected
    // answer is 100 although 200 is larger, because the time of the update decides, not the frame
    // number.
    Receive(b);
    // Slots are stamped with the frame count of output 0. Without this step both packets would
    // carry the same stamp and the test would be about a tie.
    GetGLOutput(0)->frameCounter.fetch_add(5);  // the output frame count moves on
    Receive(a);
    ASSERT_GT(Slot(1).lastUpdateFrame, Slot(0).lastUpdateFrame);
    int32_t frame = 0;
    EXPECT_TRUE(OrvVGetMostRecentGetIsRemoteActive(5, &frame));
    EXPECT_EQ(frame, 100);
}

TEST_F(IPRemote, ListTextsAndThePullDown) {
    // Slot 0 claimed by a small packet, then its name from a sync packet; slot 1 by a layers packet.
    Bytes small = Packet(kRemoteSmallMagic, 20, 1);
    PutBE16(small, 12, 77);
    PutBE32(small, 16, 41);
    Receive(small);
    Receive(LayersPacket(2, 1, 0, 4, "Second"));  // a newly claimed slot takes no name yet
    std::string name, address, frames;
    EXPECT_TRUE(OrvIIIGetRemoteInfoStrings(1, &name, &address, &frames));
    EXPECT_EQ(name, "No Name");
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(frames, "1");
    EXPECT_FALSE(OrvIIIGetRemoteInfoStrings(20, &name, &address, &frames));
    Receive(LayersPacket(2, 2, 0, 4, "Second"));
    OrvIIIGetRemoteInfoStrings(1, &name, &address, &frames);
    EXPECT_EQ(name, "Second");
    EXPECT_EQ(Slot(0).smallPacketValue, 77);

    // The list page's iterator: steps 0, 1, 1 over slots 0 and 1 active and 2 free.
    std::vector<bool> steps;
    // Step 0 starts the walk and step 1 moves to the next slot; false means the walk has reached a
    // slot that is not active.
    for (int16_t step : {0, 1, 1}) steps.push_back(OrvIIIGetRemoteGLDeviceStrings(step, &name, &address, &frames));
    EXPECT_EQ(steps, (std::vector<bool>{true, true, false}));
    // Still the text of slot 1: the step that answered false left the strings as they were.
    EXPECT_EQ(frames, "2  (0)");

    // The menu's value is a slot number, or -1 for off, while its first item is "Remote Off". Item
    // texts are asked for by an index from 0, but chosen items count from 1, so an item number is
    // the slot plus 2.
    int16_t chosen = 0;
    char text[kPullDownTextSize] = {};
    PULLDOWNMENU menu;
    menu.value = &chosen;
    menu.text = text;
    EXPECT_EQ(RemoteSelectPullDownMenu(0, &menu), 1);
    EXPECT_EQ(menu.count, 20);
    // Item 1 shows slot 0. The two spaces after its dash surround an empty name, since the small
    // packet brought none.
    const std::vector<std::string> want = {"Remote Off", "Remote 1 -  127.0.0.1", "Remote 2 - Second 127.0.0.1",
                                           "Remote 3 - No remote "};
    for (short item = 0; item < 4; ++item) {
        menu.index = item;
        EXPECT_EQ(RemoteSelectPullDownMenu(1, &menu), 1);
        EXPECT_EQ(std::string(text), want[static_cast<size_t>(item)]);
    }
    chosen = 1;
    EXPECT_EQ(RemoteSelectPullDownMenu(2, &menu), 3) << "slot 1 is the menu's third item";
    // Item 1 minus 2 gives -1, and item 3 below gives slot 1 again.
    menu.result = 1;  // "Remote Off"
    RemoteSelectPullDownMenu(3, &menu);
    EXPECT_EQ(chosen, -1);
    menu.result = 3;
    RemoteSelectPullDownMenu(3, &menu);
    EXPECT_EQ(chosen, 1);
}

TEST_F(IPRemote, ARememberedMachineIsMimickedOnceItIsHeard) {
    // Saving while not mimicking stores address 0; loading it chooses nothing.
    SetRemoteSaveSettings(true);
    SaveOrvanneRemoteIPPrefs();
    // Starts at -1 so that the 0 expected below must really have been read from the settings.
    int32_t stored = -1;
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/remoteClientAddress/fHost", 0, 4, &stored);
    EXPECT_EQ(stored, 0);
    LoadOrvanneRemoteIPPrefs();
    Receive(LayersPacket(1, 1));
    EXPECT_FALSE(getIsRemoteMimicing(nullptr));

    // Mimicking slot 0 is remembered by its address ...
    SetIsRemoteMimicing(true, 0);
    SaveOrvanneRemoteIPPrefs();
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/remoteClientAddress/fHost", 0, 4, &stored);
    EXPECT_EQ(static_cast<uint32_t>(stored), kLoopback);

    // ... and chosen again after a restart (empty slots at load) as soon as that machine is heard.
    ResetIPRemoteForTests();
    RefreshIPRemoteAllowedSenders();
    LoadOrvanneRemoteIPPrefs();
    EXPECT_TRUE(GetRemoteSaveSettings());
    // Loading alone does not start the mimicking, because the table is empty and there is no slot
    // to point to yet.
    EXPECT_FALSE(getIsRemoteMimicing(nullptr));
    // Another id (7, not 1) and another kind of packet than before: the machine is recognised by
    // its address.
    Receive(SyncPacket(7, 1), kLoopback);
    int32_t slot = -1;
    EXPECT_TRUE(getIsRemoteMimicing(&slot));
    EXPECT_EQ(slot, 0);

    // Without the remember switch nothing is chosen.
    ResetIPRemoteForTests();
    RefreshIPRemoteAllowedSenders();
    // The address saved earlier is still in the settings, so it is this switch that keeps the
    // machine from being chosen.
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/saveTheRemoteSettings", 0, 0);
    LoadOrvanneRemoteIPPrefs();
    Receive(SyncPacket(7, 1));
    EXPECT_FALSE(getIsRemoteMimicing(nullptr));
}

}  // namespace

namespace {

using namespace orv;

TEST_F(IPRemote, MimickingCopiesEveryRemoteValueButTheSyncId) {
    // The remote machine's layer 1 is all zero (never changing), but for its frame and sync id.
    Bytes b = LayersPacket(1, 1);
    // Differs from the local sync id of 3, so a copied value would show.
    SetWord(b, 0, 39, 4.0f);
    SetWord(b, 0, 37, 50.0f);
    SetWord(b, 1, 37, 60.0f);
    // Parameter 16 is the play mode. Layer 1 gets 2 and counts as playing; layer 0 keeps 0, which
    // is why its frame of 50 is not taken over.
    SetWord(b, 1, 16, 2.0f);
    Receive(b);
    ONEGLMOVIE* m = GetGLMovie(0);
    m->parameters[7].value.store(0.5f);
    m->parameters[39].value.store(3.0f);
    m->parameters[37].value.store(10.0f);
    GetGLMovie(1)->parameters[37].value.store(10.0f);
    SetIsRemoteMimicing(true, 0);
    // Fifteen rounds go past the eleven calls for which a change is reported, so the result cannot
    // depend on a value still counting as changed.
    for (int frame = 0; frame < 15; ++frame) GetDMXOrRemoteParameterInput();
    EXPECT_EQ(m->parameters[7].value.load(), 0.0f) << "a remote value that never changed is copied too";
    EXPECT_EQ(m->parameters[39].value.load(), 3.0f) << "the sync id stays this machine's";
    EXPECT_EQ(m->parameters[37].value.load(), 10.0f) << "the frame only follows a playing remote layer";
    EXPECT_EQ(GetGLMovie(1)->parameters[37].value.load(), 60.0f);
    // Switched off again so that the mimicking does not reach into later tests.
    SetIsRemoteMimicing(false, 0);
}

}  // namespace

namespace {

using namespace orv;

// Packets arrive on the port's receive thread while the render task and the HUD read the slots:
// a reader sees each packet whole (all 82 words of a layer from one packet), never half stored.
TEST_F(IPRemote, ReadersNeverSeeAPacketHalfStored) {
    Listener listener;
    OpenPortTo(listener);
    const uint16_t port = GetIPRemoteLocalPort();
    ASSERT_NE(port, 0);
    constexpr uint32_t kPackets = 400;
    // The two threads signal each other: `sent` says the numbered run is over, `stored` tells the
    // sender that the last packet was seen and it may stop.
    std::atomic<bool> sent{false}, stored{false};
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto send = [&](uint32_t counter) {
            Bytes b = LayersPacket(1, counter);
            // All 82 words of layer 0 hold the packet's counter, so words from two packets in one
            // read differ from each other. Whole numbers up to 400 are exact as floats.
            for (int p = 0; p < 82; ++p) SetWord(b, 0, p, static_cast<float>(counter));
            ::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        };
        for (uint32_t counter = 1; counter < kPackets; ++counter) {
            send(counter);
            // A short pause after every 20 packets gives the receive thread time to empty the
            // socket buffer, so that fewer datagrams are dropped.
            if (counter % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sent.store(true);
        // A datagram may be dropped on a busy machine: the last one is sent until it is stored.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stored.load() && std::chrono::steady_clock::now() < until) {
            send(kPackets);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fd);
    });
    int torn = 0, reads = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        ONE_REMOTE_MACHINE s;
        ReadRemoteMachineSlot(0, &s);
        // Word 0 is the reference for the other 81. Before the first packet they are all zero,
        // which also counts as whole.
        for (int p = 1; p < 82; ++p)
            if (s.values[0][p] != s.values[0][0]) ++torn;
        float v = 0;
        // This and the sync id search below are made for the load they put on the slots beside the
        // receive thread; their answers are not checked.
        OrvIIIGetRemoteGLParameter(0, 0, 37, &v);
        int32_t frame = 0;
        OrvVGetMostRecentGetIsRemoteActive(1, &frame);
        ++reads;
        if (sent.load() && s.lastPacketCounter == kPackets) break;
    }
    // Must come before the join, or the sender would go on repeating the last packet until its own
    // 20 seconds are over.
    stored.store(true);
    sender.join();
    EXPECT_EQ(torn, 0) << "over " << reads << " reads";
    EXPECT_EQ(Slot(0).lastPacketCounter, kPackets) << "the last packet was stored";
    EXPECT_EQ(Slot(0).values[0][5], static_cast<float>(kPackets));
}

}  // namespace
