// The frame's universes leave through the machine's Art-Net node on a real loopback socket: only
// the universes units wrote, nothing while DMX output is off, zeros on all 300 in blackout.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "core/prefs.h"
#include "devices/framework/device_table.h"
#include "engine/render.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap_world.h"
#include "platform/net/sockets.h"
#include "support/test_support.h"

namespace orv {
namespace {

namespace net = platform::net;

class PixelArtNetOutput : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::StartPixelMapWorld(dir.path() / "app");
        int err = 0;
        peer = net::OpenUdp(0x7F000001, 0, &err);
        ASSERT_TRUE(peer.valid());
        // Room for a whole frame of 300 universes (a privileged buffer size where allowed).
        const int size = 4 << 20;
        if (setsockopt(peer.fd(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            setsockopt(peer.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        // The node on 127.0.0.1, its broadcasts going to the peer, which stands for the network.
        SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
        SaveCStringPreferences(kPrefsSettings, "Artnet/broadcastAddress", "127.0.0.1");
        SetArtNetPortForTest(0, net::LocalPort(peer));
        ArtNetStartupRemotePorts();
        ASSERT_TRUE(GetArtNetNode() && GetArtNetNode()->IsOpen());
        // The device's load brings the output routes with it.
        DEVICE_MESSAGE_ARGS args;
        SendDeviceMessage(kPixelLineDevice, kDeviceMsgLoadSettings, &args);
        Receive();
    }
    void TearDown() override { orvtest::ClearPixelMapWorld(); }

    struct ArtDmx {
        int universe;
        std::vector<uint8_t> data;
    };
    std::vector<ArtDmx> Receive(int waitMs = 100) {
        std::vector<ArtDmx> got;
        std::vector<uint8_t> buf(2048);
        while (net::WaitReadable(peer.fd(), waitMs) == 1) {
            ssize_t n = net::ReceiveFrom(peer, buf.data(), buf.size(), nullptr, nullptr);
            if (n < 18 || std::memcmp(buf.data(), "Art-Net", 8) != 0 || buf[8] != 0x00 || buf[9] != 0x50) continue;
            const int length = (buf[16] << 8) | buf[17];
            got.push_back({buf[14] | (buf[15] << 8), std::vector<uint8_t>(buf.begin() + 18, buf.begin() + 18 + length)});
        }
        return got;
    }

    orvtest::TempDir dir;
    net::Socket peer;
};

TEST_F(PixelArtNetOutput, OnlyUsedUniversesGoOutAndOnlyWhileDMXOutputIsOn) {
    orvtest::TestCanvas canvas;
    canvas.Set(3, 4, 200, 100, 50);
    canvas.Set(9, 9, 1, 2, 3);
    orvtest::PlaceUnit(0, 256, 3, 4, 0, 0, 0);
    orvtest::PlaceUnit(1, 256, 9, 9, 0, 7, 10);

    orvtest::SampleFrame(canvas);
    EXPECT_TRUE(Receive().empty()) << "DMX output off: computed, not sent";
    EXPECT_EQ(orvtest::Channel(0, 0), 200);

    TheDarerIzuza.dmxOutputOn.store(1);
    orvtest::SampleFrame(canvas);
    std::vector<ArtDmx> got = Receive();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].universe, 0);
    ASSERT_EQ(got[0].data.size(), 512u);
    EXPECT_EQ(got[0].data[0], 200);
    EXPECT_EQ(got[0].data[1], 100);
    EXPECT_EQ(got[0].data[2], 50);
    EXPECT_EQ(got[0].data[3], 0);
    EXPECT_EQ(got[1].universe, 7);
    EXPECT_EQ(got[1].data[10], 1);
    EXPECT_EQ(got[1].data[12], 3);
    EXPECT_EQ(TheDarerIzuza.artnetSendError.load(), 0) << "the node reports each send to pixel mapping";
}

TEST_F(PixelArtNetOutput, BlackoutSendsZerosOnAllUniversesInOrder) {
    orvtest::TestCanvas canvas;
    orvtest::PlaceUnit(0, 256, 3, 4, 0, 0, 0);
    // The node sends unchanged universes too (its output mode), so every blackout universe is seen.
    SetTZOutputMode(2, kTZDMXOUTPUT_SendContinuously);
    TheDarerIzuza.dmxOutputOn.store(1);
    TheDarerIzuza.blackout.store(1);
    // 300 datagrams at once outrun a socket's receive buffer: the peer reads while they are sent.
    auto receiving = std::async(std::launch::async, [this] { return Receive(500); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    orvtest::SampleFrame(canvas);
    std::vector<ArtDmx> got = receiving.get();
    ASSERT_EQ(got.size(), static_cast<size_t>(kPixelOutputUniverses));
    for (int u = 0; u < kPixelOutputUniverses; ++u) {
        ASSERT_EQ(got[static_cast<size_t>(u)].universe, u);
        ASSERT_EQ(got[static_cast<size_t>(u)].data, std::vector<uint8_t>(512, 0)) << "universe " << u;
    }
}

TEST_F(PixelArtNetOutput, WithOutputOffTheFrameStepReadsWritesAndSendsNothing) {
    orvtest::TestCanvas canvas;
    orvtest::PlaceUnit(0, 256, 3, 4, 0, 0, 0);
    TheDarerIzuza.dmxOutputOn.store(1);
    orvtest::SampleFrame(canvas);
    ASSERT_EQ(Receive().size(), 1u);
    ONEGLOUTPUT output;  // no context: the step must not touch GL while output is off
    DoDarerIzuzaNewEditableUnits(&output);
    EXPECT_TRUE(Receive().empty());
    EXPECT_EQ(orvtest::Channel(0, 0), 3) << "the last values stay";
    TheDarerIzuza.outputOn.store(1);
    DoDarerIzuza(&output);
    EXPECT_TRUE(Receive().empty()) << "output 0 is not full screen: the step does nothing";
}

}  // namespace
}  // namespace orv
