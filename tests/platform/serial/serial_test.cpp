/*
 * Exercises the serial port against a pseudo-terminal pair made by socat, so no hardware is
 * needed. The fixture builds the pair; a test opens one end through SerialPort and, where bytes
 * matter, reads or writes the other end as a plain file descriptor. The tests cover line settings,
 * traffic both ways, the bounded output queue and refused opens. Those that need no pair use plain
 * TEST and run without socat.
 */
#include "platform/serial/serial.h"

#include "support/socat_pair.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

using namespace orv::platform::serial;

namespace {

// One request and the termios values it has to produce; speed, size and the flags are compared
// with what BuildTermios fills in.
struct LineCase {
    SerialSettings settings;
    speed_t speed;
    tcflag_t size;
    bool twoStop;
    bool parity;
    bool odd;
};

// A pseudo-terminal pair: the port under test opens ttyA, the test plays the far end ttyB.
class SerialPortPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveProgram("socat")) GTEST_SKIP() << "socat not installed";
        pair = std::make_unique<orvtest::SocatPair>(dir.path(), "ttyA", "ttyB");
        ASSERT_TRUE(pair->ok());
    }
    // Declared before pair so that it is destroyed after it: the pair's terminals are created
    // under this directory.
    orvtest::TempDir dir;
    std::unique_ptr<orvtest::SocatPair> pair;
};

}  // namespace

TEST_F(SerialPortPeer, LineSettingsReachTheTerminal) {
    const LineCase cases[] = {
        {{9600, 8, 1, Parity::None}, B9600, CS8, false, false, false},
        {{115200, 7, 2, Parity::Even}, B115200, CS7, true, true, false},
        {{300, 7, 1, Parity::Odd}, B300, CS7, false, true, true},
        {{230400, 5, 2, Parity::None}, B230400, CS5, true, false, false},
    };
    for (const LineCase& c : cases) {
        SerialPort port;
        int err = 0;
        ASSERT_EQ(port.Open(pair->a(), c.settings, &err), OpenStage::Ok) << err;
        termios t{};
        ASSERT_EQ(::tcgetattr(port.fd(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
        // A pseudo-terminal always reports 8 data bits and no parity whatever it is asked;
        // the requested size and parity are checked on the attributes built for it below.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        termios built{};
        ASSERT_TRUE(BuildTermios(c.settings, &built));
        // CSIZE is a mask of several bits, so the masked value is compared whole; a test for
        // nonzero would not do, as CS5 is 0 on Linux.
        EXPECT_EQ(built.c_cflag & CSIZE, c.size) << c.settings.dataBits;
        EXPECT_EQ((built.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_EQ((built.c_cflag & PARENB) != 0, c.parity);
        EXPECT_EQ((built.c_cflag & PARODD) != 0, c.odd);
        EXPECT_EQ(cfgetospeed(&built), c.speed);
    }
}

TEST_F(SerialPortPeer, BytesTravelBothWays) {
    SerialPort port;
    int err = 0;
    ASSERT_EQ(port.Open(pair->a(), {}, &err), OpenStage::Ok);
    int far = orvtest::SocatPair::OpenFarEnd(pair->b());
    ASSERT_GE(far, 0);

    const uint8_t out[] = {0x02, 'P', 'L', 0x03};
    EXPECT_TRUE(port.Write(out, sizeof out));
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 4, 2000), std::string("\x02PL\x03"));

    // The carriage return matters: a terminal left in its usual input mode would hand it over as a
    // line feed.
    ASSERT_EQ(::write(far, "ok\r", 3), 3);
    std::string got;
    // Read returns 0 while nothing has arrived, so it is polled, 200 times with 5 ms pauses, about
    // a second at most. The bytes may come in several pieces.
    for (int i = 0; i < 200 && got.size() < 3; ++i) {
        uint8_t buf[16];
        long n = port.Read(buf, sizeof buf);
        ASSERT_GE(n, 0);
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        if (n == 0) ::usleep(5000);
    }
    EXPECT_EQ(got, "ok\r");
    ::close(far);
}

TEST_F(SerialPortPeer, AStalledLineFillsABoundedQueue) {
    SerialPort port;
    int err = 0;
    ASSERT_EQ(port.Open(pair->a(), {}, &err), OpenStage::Ok);
    port.SetQueueLimit(4096);
    // Nobody reads the far end: the terminal buffers fill, then the queue, then bytes are
    // counted as lost; no call blocks.
    std::vector<uint8_t> block(4096, 0x55);
    bool refused = false;
    // Stops at the first refusal; 2000 blocks of 4096 bytes, about 8 MB, bound the loop if none
    // comes.
    for (int i = 0; i < 2000 && !refused; ++i) refused = !port.Write(block.data(), block.size());
    EXPECT_TRUE(refused);
    EXPECT_LE(port.Queued(), 4096u);
    EXPECT_GT(port.Overflow(), 0u);
}

TEST_F(SerialPortPeer, APacketThatDoesNotFitIsRefusedWhole) {
    SerialPort port;
    int err = 0;
    ASSERT_EQ(port.Open(pair->a(), {}, &err), OpenStage::Ok);
    int far = orvtest::SocatPair::OpenFarEnd(pair->b());
    ASSERT_GE(far, 0);
    port.SetQueueLimit(4096);
    // Packets of 1000 bytes ("<", a letter of its own, ">") into a line nobody reads: the queue's
    // 4096 bytes never hold a whole number of them, so the packet that finds it full would be cut.
    constexpr size_t kPacket = 1000;
    // Neighbouring packets carry different letters, so a lost, swapped or cut packet shows in the
    // comparison; packet 0 is filled with a, packet 1 with b, and packet 26 with a again.
    auto packet = [](size_t i) {
        std::string p(kPacket, static_cast<char>('a' + i % 26));
        p.front() = '<';
        p.back() = '>';
        return p;
    };
    size_t accepted = 0;
    while (accepted < 5000) {
        const std::string p = packet(accepted);
        // The break comes before the count goes up, so accepted leaves out the refused packet.
        if (!port.Write(reinterpret_cast<const uint8_t*>(p.data()), p.size())) break;
        ++accepted;
    }
    ASSERT_LT(accepted, 5000u);
    const uint64_t overflow = port.Overflow();
    // Lost bytes are counted in whole packets; a remainder would mean that part of a packet had
    // been queued.
    EXPECT_EQ(overflow % kPacket, 0u);
    // Let the line drain: what arrives is exactly the accepted packets, each whole and in order.
    std::string got;
    auto quiet = std::chrono::steady_clock::now();
    // The timer restarts whenever bytes arrive, so the loop ends after half a second of silence,
    // not after a fixed total. Flush is repeated because the queue can move on only as reading
    // makes room.
    while (std::chrono::steady_clock::now() - quiet < std::chrono::milliseconds(500)) {
        port.Flush();
        const std::string more = orvtest::SocatPair::ReadFor(far, 65536, 20);
        if (!more.empty()) quiet = std::chrono::steady_clock::now();
        got += more;
    }
    EXPECT_EQ(port.Queued(), 0u);
    // Checked first because substr throws when its start lies past the end of the string.
    ASSERT_EQ(got.size(), accepted * kPacket);
    for (size_t i = 0; i < accepted; ++i) ASSERT_EQ(got.substr(i * kPacket, kPacket), packet(i)) << i;
    ::close(far);
}

TEST(SerialPort, RefusesWhatCannotBeOpened) {
    SerialPort port;
    int err = 0;
    EXPECT_EQ(port.Open("/nonexistent/ttyX", {}, &err), OpenStage::Open);
    EXPECT_NE(err, 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write(reinterpret_cast<const uint8_t*>("x"), 1));
    uint8_t b;
    // A closed port reads as 0, the same as an open one with nothing waiting, not as an error.
    EXPECT_EQ(port.Read(&b, 1), 0);
    EXPECT_TRUE(SpeedSupported(115200));
    EXPECT_FALSE(SpeedSupported(12345));
}

TEST_F(SerialPortPeer, UnsupportedSpeedIsRefused) {
    SerialPort port;
    int err = 0;
    // The terminal itself exists, so the stage reported is the settings, not the opening, and the
    // port must end up closed.
    EXPECT_EQ(port.Open(pair->a(), {12345, 8, 1, Parity::None}, &err), OpenStage::Attributes);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Open(pair->a(), {9600, 9, 1, Parity::None}, &err), OpenStage::Attributes);
}

TEST(SerialPortList, ExtraPathsAreListedByNameOnce) {
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.path() / "ttyFake", "");
    auto ports = ListSerialPorts({(dir.path() / "ttyFake").string(), (dir.path() / "ttyFake").string(), ""}, 30);
    int found = 0;
    // Counted by name, since the list may hold other ports of the machine running the test.
    for (const auto& p : ports) {
        if (p.name == "ttyFake") ++found;
    }
    EXPECT_EQ(found, 1);
    EXPECT_LE(ListSerialPorts({(dir.path() / "ttyFake").string()}, 0).size(), 0u);
}
