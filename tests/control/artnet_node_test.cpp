// The Art-Net engine driven through a recording transport and a hand-set clock: whole packets
// are compared with byte arrays written out here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/artnet_node.h"

namespace orv {
namespace {

// One recorded Send call. The bytes are copied, so a test can compare them long after the sender's
// own buffer is gone.
struct Sent {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// Takes the place of the socket: each packet the node sends lands in the list in order, so a test
// can check destination, content and, by the list's size, that nothing went out.
class RecordingTransport : public ArtNetTransport {
public:
    std::vector<Sent> sent;
    // The value handed back to the node for every send. The packet is recorded first, so a send
    // made to fail with -1 still shows up in the list.
    int result = 0;
    int Send(uint32_t address, const uint8_t* bytes, size_t length) override {
        sent.push_back({address, std::vector<uint8_t>(bytes, bytes + length)});
        return result;
    }
};

// Time stands still until a test moves it. Ticks count 60 to the second, and frames are a separate
// counter that does not follow them, so a test that plays frames must set both.
class ManualClock : public ArtNetClock {
public:
    uint32_t ticks = 1000;
    uint32_t frames = 100;
    uint32_t Ticks() override { return ticks; }
    uint32_t Frames() override { return frames; }
};

constexpr uint32_t kLocal = 0x7F000001;      // 127.0.0.1
constexpr uint32_t kBroadcast = 0x7FFFFFFF;  // 127.255.255.255

class ArtNetNodeTest : public ::testing::Test {
protected:
    RecordingTransport transport;
    ManualClock clock;
    // Must stay below the transport and the clock: members are constructed in the order of
    // declaration, and the node is given both.
    ArtNetNode node{transport, clock};
    InetAddress peer;

    // Leaves the node configured and open before each test, with nothing sent yet. The peer's host
    // differs from the local address, so its packets count as coming from another machine.
    void SetUp() override {
        ArtNetNodeConfig c;
        c.localAddress = kLocal;
        c.broadcastAddress = kBroadcast;
        c.pollAddress = kBroadcast;
        c.shortName = "OrvaneTZ 0.1.0";
        c.longName = "Stage Left - OrvaneTZ 0.1.0";
        node.SetConfig(c);
        node.Open();
        peer.type = 2;
        peer.host = 0x7F000002;
        peer.port = 6454;
    }

    // Hands the bytes straight to the node's datagram handler, with no socket between; the sender
    // is the peer unless a test names another one.
    ArtNetVerdict Feed(const std::vector<uint8_t>& bytes, const InetAddress* from = nullptr) {
        return node.HandleDatagram(bytes.data(), bytes.size(), from ? *from : peer);
    }
};

// The ID with its closing zero, the OpCode 0x2000 low byte first, then protocol version 14 high
// byte first. Byte 12 holds the flags, which tests set to 0x02 to ask for a reply to the poller
// alone.
const std::vector<uint8_t> kArtPollGolden = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0, 14, 0, 0};

// Builds the packet by hand instead of with BuildArtDmx, so that an error in the builder cannot
// hide the same error in the parser. A lengthField of -1 writes the true data size; another value
// lets the Length field lie, as with 500 bytes announced as 512.
std::vector<uint8_t> ArtDmx(uint8_t subUni, uint8_t net, const std::vector<uint8_t>& data, int lengthField = -1,
                            uint16_t version = 14) {
    std::vector<uint8_t> p = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50,
                              static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(version & 0xFF),
                              0, 7, subUni, net};
    // Length goes high byte first, unlike the OpCode: 24 becomes 0x00 0x18 and 512 becomes 0x02
    // 0x00.
    uint16_t len = static_cast<uint16_t>(lengthField < 0 ? data.size() : lengthField);
    p.push_back(static_cast<uint8_t>(len >> 8));
    p.push_back(static_cast<uint8_t>(len & 0xFF));
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

TEST_F(ArtNetNodeTest, ArtPollIsBuiltByteForByte) {
    uint8_t p[kArtPollSize];
    BuildArtPoll(p);
    EXPECT_EQ(std::vector<uint8_t>(p, p + sizeof p), kArtPollGolden);
}

TEST_F(ArtNetNodeTest, ArtPollReplyIsBuiltByteForByte) {
    // Starts as all zeros and the whole packet is compared, so a byte the builder leaves unset or
    // fills by mistake fails the test as well.
    std::vector<uint8_t> golden(240, 0);
    const char id[] = "Art-Net";
    // Eight bytes take in the string's closing zero, which is part of the ID.
    std::memcpy(golden.data(), id, 8);
    golden[8] = 0x00;
    golden[9] = 0x21;
    golden[10] = 127; golden[11] = 0; golden[12] = 0; golden[13] = 1;  // IpAddress
    golden[14] = 0x36; golden[15] = 0x19;                               // Port 6454, low byte first
    golden[20] = 0x2B; golden[21] = 0x50;                               // OEM
    std::memcpy(&golden[26], "OrvaneTZ 0.1.0", 14);
    std::memcpy(&golden[44], "Stage Left - OrvaneTZ 0.1.0", 27);
    std::memcpy(&golden[108], "Hello", 5);
    golden[173] = 4;
    for (int i = 0; i < 4; ++i) {
        golden[174 + i] = 0xC0;
        golden[186 + i] = static_cast<uint8_t>(i);
        golden[190 + i] = static_cast<uint8_t>(i);
    }
    golden[200] = 2;

    uint8_t p[kArtPollReplySize];
    BuildArtPollReply(p, kLocal, kOrvaneArtNetOEM, "OrvaneTZ 0.1.0", "Stage Left - OrvaneTZ 0.1.0");
    EXPECT_EQ(std::vector<uint8_t>(p, p + sizeof p), golden);

    // Names are cut to their fields and always terminated.
    BuildArtPollReply(p, kLocal, kOrvaneArtNetOEM, std::string(40, 'S').c_str(), std::string(100, 'L').c_str());
    // The short name's field runs from byte 26 to 43, so 18 bytes hold 17 characters and a zero;
    // the long name's field runs from 44 to 107, so 64 bytes hold 63 and a zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 26)), std::string(17, 'S'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 44)), std::string(63, 'L'));
}

TEST_F(ArtNetNodeTest, ArtDmxIsBuiltByteForByteAndParsesBack) {
    // 18 header bytes and 512 channels. The 509 channels after the three given values must come
    // out as zero.
    std::vector<uint8_t> golden(530, 0);
    std::memcpy(golden.data(), "Art-Net", 8);
    golden[8] = 0x00; golden[9] = 0x50; golden[10] = 0; golden[11] = 14;
    golden[14] = 7;                       // SubUni
    golden[16] = 0x00; golden[17] = 3;    // Length, high byte first
    golden[18] = 255; golden[19] = 128; golden[20] = 64;

    const uint8_t data[3] = {255, 128, 64};
    uint8_t p[kArtDmxSize];
    BuildArtDmx(p, 7, data, 3);
    EXPECT_EQ(std::vector<uint8_t>(p, p + sizeof p), golden);

    // The packet is always 530 bytes; as received with Length 3 it must be cut to 21 bytes.
    ArtNetParsed parsed = ParseArtNetPacket(p, 21);
    EXPECT_EQ(parsed.verdict, ArtNetVerdict::DmxStored);
    EXPECT_EQ(parsed.subUni, 7);
    EXPECT_EQ(parsed.length, 3);
    EXPECT_EQ(parsed.data[1], 128);

    // Universes above 255 put their high bits in Net.
    BuildArtDmx(p, 299, data, 3);
    // 299 is 0x12B: the low byte 0x2B goes to SubUni and the remaining 1 to Net.
    EXPECT_EQ(p[14], 299 & 0xFF);
    EXPECT_EQ(p[15], 1);
    // Length over 512 is clipped.
    std::vector<uint8_t> big(600, 9);
    BuildArtDmx(p, 0, big.data(), big.size());
    // 600 is cut to 512, which is 0x0200 with the high byte first.
    EXPECT_EQ(p[16], 0x02);
    EXPECT_EQ(p[17], 0x00);
}

TEST_F(ArtNetNodeTest, BadDatagramsAreRejectedAndCounted) {
    // A valid packet of 18 + 24 = 42 bytes; the variants below each damage one thing, so the
    // verdict can be put down to that one fault.
    std::vector<uint8_t> good = ArtDmx(1, 0, std::vector<uint8_t>(24, 5));
    std::vector<uint8_t> wrongId = good;
    wrongId[3] = '_';
    std::vector<uint8_t> shortBy = good;
    shortBy.resize(good.size() - 1);
    std::vector<uint8_t> longBy = good;
    longBy.push_back(0);
    std::vector<uint8_t> poll22 = kArtPollGolden;
    poll22.resize(22, 0);
    std::vector<uint8_t> unknown = kArtPollGolden;
    // Byte 9 is the high byte of the OpCode, which turns 0x2000 into 0x9900.
    unknown[9] = 0x99;
    // The verdicts also pin down the order of the checks: 529 zero bytes are reported for their ID
    // and not for their length, while a packet cut to 17 bytes has a good ID and fails on length.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ArtNetVerdict verdict;
    } cases[] = {
        {"empty", {}, ArtNetVerdict::TooShort},
        {"17 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 17), ArtNetVerdict::BadLength},
        {"just the header", std::vector<uint8_t>(good.begin(), good.begin() + 18), ArtNetVerdict::BadLength},
        {"529 zero bytes", std::vector<uint8_t>(529, 0), ArtNetVerdict::NotArtNet},
        {"65000 zero bytes", std::vector<uint8_t>(65000, 0), ArtNetVerdict::NotArtNet},
        {"wrong ID", wrongId, ArtNetVerdict::NotArtNet},
        {"Length says more than carried", shortBy, ArtNetVerdict::BadLength},
        {"Length says less than carried", longBy, ArtNetVerdict::BadLength},
        {"Length 512, 500 data bytes", ArtDmx(1, 0, std::vector<uint8_t>(500, 1), 512), ArtNetVerdict::BadLength},
        {"protocol version 13", ArtDmx(1, 0, {1, 2}, -1, 13), ArtNetVerdict::WrongVersion},
        {"protocol version 0x0E00", ArtDmx(1, 0, {1, 2}, -1, 0x0E00), ArtNetVerdict::WrongVersion},
        {"SubUni 255", ArtDmx(255, 0, {1, 2}), ArtNetVerdict::UniverseOutOfRange},
        {"longer ArtPoll of a later revision", poll22, ArtNetVerdict::PollWrongSize},
        {"unknown OpCode", unknown, ArtNetVerdict::UnknownOpCode},
    };
    uint64_t rejected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Feed(c.bytes), c.verdict) << c.what;
        // All cases share one node, so the running total shows that each bad datagram is counted
        // exactly once.
        EXPECT_EQ(node.RejectedCount(), ++rejected) << c.what;
    }
    EXPECT_TRUE(transport.sent.empty()) << "nothing is answered to a rejected datagram";
    // Without the latch the read below would give 0 even if a bad packet had been stored, and the
    // check would prove nothing.
    node.LatchInputUniverses();
    uint8_t* data = nullptr;
    ASSERT_TRUE(node.GetUniverseInputData(1, &data));
    EXPECT_EQ(data[0], 0) << "no rejected packet reached universe 1";
}

TEST_F(ArtNetNodeTest, ArtDmxIsStoredWithItsLengthSenderAndPhysical) {
    std::vector<uint8_t> data(24);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> packet = ArtDmx(3, 1, data);  // Net 1 is ignored: stored as universe 3
    ASSERT_EQ(packet.size(), 42u);
    EXPECT_EQ(Feed(packet), ArtNetVerdict::DmxStored);

    int32_t packets = 0;
    InetAddress sender;
    int16_t physical = 0;
    node.GetUniverseInfo(3, &packets, &sender, &physical);
    EXPECT_EQ(packets, 1);
    EXPECT_EQ(sender.host, peer.host);
    EXPECT_EQ(physical, 7);
    EXPECT_TRUE(node.GetHaveInputUniverse(3));
    EXPECT_FALSE(node.GetHaveInputUniverse(4));
    EXPECT_EQ(node.InputPacketsFromOthers(), 1u);

    // The render task sees the data only after its per-frame latch.
    uint8_t* frame = nullptr;
    ASSERT_TRUE(node.GetUniverseInputData(3, &frame));
    // The pointer is fetched once and stays in use: after the latch the same address shows the new
    // data.
    EXPECT_EQ(frame[0], 0);
    node.LatchInputUniverses();
    EXPECT_EQ(frame[0], 1);
    EXPECT_EQ(frame[23], 24);
    EXPECT_EQ(frame[24], 0);

    // Our own broadcast output coming back is stored but is not input activity.
    InetAddress self = peer;
    self.host = kLocal;
    EXPECT_EQ(Feed(packet, &self), ArtNetVerdict::DmxStored);
    EXPECT_EQ(node.InputPacketsFromOthers(), 1u);
}

TEST_F(ArtNetNodeTest, ChangeDetectionCountsCallsOverTheStoredLengthOnly) {
    std::vector<uint8_t> data(24, 0);
    data[5] = 9;
    Feed(ArtDmx(2, 0, data));
    node.LatchInputUniverses();
    uint8_t* p = nullptr;
    // This call compares the channels with those last seen. Channel 5 went from 0 to 9, so its
    // countdown starts at 20, and each later call takes one off, even with a null pointer.
    node.GetUniverseData(2, &p);
    EXPECT_TRUE(node.GetHasChannelChanged(2, 5));
    EXPECT_FALSE(node.GetHasChannelChanged(2, 4));
    for (int i = 0; i < 19; ++i) node.GetUniverseData(2, nullptr);
    EXPECT_TRUE(node.GetHasChannelChanged(2, 5)) << "countdown 20 -> 1";
    node.GetUniverseData(2, nullptr);
    EXPECT_FALSE(node.GetHasChannelChanged(2, 5));

    // Channels past the stored length are never scanned.
    std::vector<uint8_t> full(512, 0);
    full[100] = 1;
    Feed(ArtDmx(2, 0, full));
    Feed(ArtDmx(2, 0, data));  // back to 24 bytes; data[100] keeps 1 from the long packet
    // No GetUniverseData call may come between the two packets: it would scan all 512 channels and
    // mark channel 100 as changed.
    node.LatchInputUniverses();
    node.GetUniverseData(2, nullptr);
    EXPECT_FALSE(node.GetHasChannelChanged(2, 100));
}

TEST_F(ArtNetNodeTest, PollIsAnsweredToThePollerOrBroadcast) {
    std::vector<uint8_t> talk = kArtPollGolden;
    talk[12] = 0x02;
    EXPECT_EQ(Feed(kArtPollGolden), ArtNetVerdict::PollAnswered);
    EXPECT_EQ(Feed(talk), ArtNetVerdict::PollAnswered);
    ASSERT_EQ(transport.sent.size(), 2u);
    EXPECT_EQ(transport.sent[0].address, kBroadcast);
    EXPECT_EQ(transport.sent[1].address, peer.host);
    EXPECT_EQ(transport.sent[0].bytes.size(), 240u);
    EXPECT_EQ(transport.sent[0].bytes[200], 2);

    // Without a local address polls are not answered.
    ArtNetNodeConfig c = node.Config();
    c.localAddress = 0;
    node.SetConfig(c);
    EXPECT_EQ(Feed(kArtPollGolden), ArtNetVerdict::PollNotAnswered);
    EXPECT_EQ(transport.sent.size(), 2u);
}

TEST_F(ArtNetNodeTest, ANodeThatHearsNoBroadcastsAnswersItsOwnPoll) {
    EXPECT_EQ(node.AnswerOwnPoll(), 0);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].address, kBroadcast);
    EXPECT_EQ(transport.sent[0].bytes.size(), 240u);
    // Replies are collected for the poll in progress; sending the next poll turns them into the
    // results that readers see.
    node.SendPoll();
    ARTNET_POLL_RESULTS r = node.LastPollResults();
    ASSERT_EQ(r.count, 1);
    // The reply's IP address starts at byte 10.
    EXPECT_TRUE(node.IsThisMachine(r.replies[0] + 10));
}

TEST_F(ArtNetNodeTest, AFloodOfPollsIsAnsweredWithinTheReplyBudget) {
    // The clock does not move during the loop, so all 1000 polls draw on one second's budget: 20
    // are answered and 980 throttled.
    for (int i = 0; i < 1000; ++i) Feed(kArtPollGolden);
    EXPECT_EQ(transport.sent.size(), 20u);
    EXPECT_EQ(node.VerdictCount(ArtNetVerdict::PollThrottled), 980u);
    clock.ticks += 60;  // a second later the budget is fresh
    EXPECT_EQ(Feed(kArtPollGolden), ArtNetVerdict::PollAnswered);
}

std::vector<uint8_t> Reply(uint32_t ip) {
    uint8_t p[kArtPollReplySize];
    BuildArtPollReply(p, ip, 0x0010, "x", "y");
    return std::vector<uint8_t>(p, p + sizeof p);
}

TEST_F(ArtNetNodeTest, PollRepliesAreListedOncePerAddressUpTo150) {
    // Addresses 0 to 149 fill the list and the 151st reply finds it full. The repeat of the first
    // address is also counted as list full, not as a duplicate, hence two such verdicts.
    for (uint32_t i = 0; i < 151; ++i) Feed(Reply(0x0A000000 + i));
    Feed(Reply(0x0A000000));  // second reply of the first node
    std::vector<uint8_t> shortReply = Reply(0x0B000001);
    shortReply.resize(100);
    EXPECT_EQ(node.VerdictCount(ArtNetVerdict::ReplyListFull), 2u);
    EXPECT_TRUE(node.LastPollResults().count == 0) << "readers see the previous complete poll";
    node.SendPoll();
    ARTNET_POLL_RESULTS r = node.LastPollResults();
    EXPECT_EQ(r.count, 150);
    EXPECT_EQ(r.replies[149][13], 149);

    // A fresh poll: a duplicate is dropped, a short reply is zero-padded.
    Feed(Reply(0x0A000000));
    EXPECT_EQ(Feed(Reply(0x0A000000)), ArtNetVerdict::ReplyDuplicate);
    EXPECT_EQ(Feed(shortReply), ArtNetVerdict::PollReplyStored);
    node.SendPoll();
    r = node.LastPollResults();
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.replies[1][99], shortReply[99]);
    // The builder writes 2 at byte 200, but the reply was cut to 100 bytes, so the zero shows
    // padding.
    EXPECT_EQ(r.replies[1][200], 0);
}

TEST_F(ArtNetNodeTest, PollsGoOutEveryFiveSecondsToThePollAddress) {
    EXPECT_TRUE(node.PollDevices()) << "the first frame after start polls";
    clock.ticks += 300;
    EXPECT_FALSE(node.PollDevices()) << "300 ticks is not yet more than 300";
    clock.ticks += 1;
    EXPECT_TRUE(node.PollDevices());
    ASSERT_EQ(transport.sent.size(), 2u);
    EXPECT_EQ(transport.sent[1].address, kBroadcast);
    EXPECT_EQ(transport.sent[1].bytes, kArtPollGolden);
    EXPECT_FALSE(node.PollDevices());
    // Makes the next call poll although the clock has not moved since the last one.
    node.SetPollNow();
    EXPECT_TRUE(node.PollDevices());
}

// Unchanged data goes out again by the clock, whatever the output frame rate: the default mode
// every 0.8 to 1 s (spread by universe), mode 1 every second, mode 2 at 5 Hz; mode 10 on every
// frame, other modes never. After a change the next frame sends once more.
TEST_F(ArtNetNodeTest, UnchangedUniversesAreResentByTheClock) {
    struct Case {
        int32_t mode;
        int16_t universe;
        uint32_t ticksPerFrame;  // 60 / frame rate
        // In the default mode the wait is 48 ticks plus the universe modulo 12: universe 7 gives
        // 55, 11 gives 59 and 12 is back at 48. A resend can only happen on a frame, so with 5
        // ticks per frame 48 becomes 50.
        uint32_t gap;            // ticks between resends (0: every frame; ~0: never)
    } cases[] = {
        {kTZDMXOUTPUT_DontSendNoChange_15TickSpace, 0, 5, 50},   // 12 fps: 48 ticks, on the next frame
        {kTZDMXOUTPUT_DontSendNoChange_15TickSpace, 0, 1, 48},   // 60 fps
        {kTZDMXOUTPUT_DontSendNoChange_15TickSpace, 7, 1, 55},
        {kTZDMXOUTPUT_DontSendNoChange_15TickSpace, 11, 1, 59},
        {kTZDMXOUTPUT_DontSendNoChange_15TickSpace, 12, 1, 48},
        {kTZDMXOUTPUT_DontSendNoChange_1Second, 0, 5, 60},
        {kTZDMXOUTPUT_DontSendNoChange_1Second, 3, 2, 60},
        {kTZDMXOUTPUT_DontSendNoChange_5Hz, 0, 5, 15},           // 12 fps: as near 5 Hz as frames allow
        {kTZDMXOUTPUT_DontSendNoChange_5Hz, 0, 1, 12},
        {kTZDMXOUTPUT_DontSendNoChange_15TickSpace, 0, 30, 60},  // 2 fps: every frame is due
        {kTZDMXOUTPUT_SendContinuously, 0, 5, 0},
        {3, 0, 5, ~0u},
    };
    std::vector<uint8_t> data(512, 1);
    for (const Case& c : cases) {
        // Each case gets its own transport, clock and node, so no send history passes from one to
        // the next.
        RecordingTransport t;
        ManualClock k;
        // The counter reaches zero after 256 of the 600 ticks, so elapsed time has to be taken as
        // an unsigned difference.
        k.ticks = 0xFFFFFF00u;  // the clock wraps during the run
        ArtNetNode n(t, k);
        ArtNetNodeConfig cfg;
        cfg.broadcastAddress = kBroadcast;
        n.SetConfig(cfg);
        n.Open();
        n.SetOutputMode(c.mode);
        const uint32_t start = k.ticks;
        std::vector<uint32_t> sentAt;  // ticks since the start
        for (uint32_t elapsed = 0; elapsed <= 600; elapsed += c.ticksPerFrame) {
            k.ticks = start + elapsed;
            k.frames = 100 + elapsed / c.ticksPerFrame;
            const size_t before = t.sent.size();
            n.SendOneUniverse(kArtNetLimitedBroadcast, c.universe, data.data(), data.size());
            if (t.sent.size() != before) sentAt.push_back(elapsed);
        }
        const std::string what = "mode " + std::to_string(c.mode) + " universe " + std::to_string(c.universe) + " at " +
                                 std::to_string(60 / c.ticksPerFrame) + " fps";
        ASSERT_GE(sentAt.size(), 1u) << what;
        EXPECT_EQ(sentAt[0], 0u) << what;
        // A mode that never resends also skips the repeat on the frame after the change.
        if (c.gap == ~0u) {
            EXPECT_EQ(sentAt.size(), 1u) << what;
            continue;
        }
        ASSERT_GE(sentAt.size(), 3u) << what;
        EXPECT_EQ(sentAt[1], c.ticksPerFrame) << what << ": the frame after the change sends once more";
        for (size_t i = 2; i < sentAt.size(); ++i)
            EXPECT_EQ(sentAt[i] - sentAt[i - 1], c.gap == 0 ? c.ticksPerFrame : c.gap) << what << ", send " << i;
        EXPECT_EQ(t.sent[0].address, kBroadcast) << "0xFFFFFFFF goes to the configured broadcast address";
        EXPECT_EQ(t.sent[0].bytes.size(), 530u);
    }
}

TEST_F(ArtNetNodeTest, RoutingChoosesUniverseAndDestinationOrSendsNothing) {
    node.MakeOutputPortMappings();
    ONE_ARTNET_PORT_MAPPING* m = node.OutputPortMappings();
    // Entry 0 is on, has type 1 and leads to universe 5 at its own address. Entry 1 is switched
    // off and entry 2 has type 2, so neither sends.
    m[0] = {1, 0, 1, 5, 0x7F000009, 0, 0, 0, 0};
    m[1] = {0, 0, 1, 1, kArtNetLimitedBroadcast, 0, 0, 0, 0};
    m[2] = {1, 0, 2, 2, kArtNetLimitedBroadcast, 0, 0, 0, 0};
    std::vector<uint8_t> data(16, 3);
    node.SendOneRoutedOutputUniverse(0, data.data(), data.size());
    node.SendOneRoutedOutputUniverse(1, data.data(), data.size());
    node.SendOneRoutedOutputUniverse(2, data.data(), data.size());
    node.SendOneRoutedOutputUniverse(300, data.data(), data.size());
    node.SendOneRoutedOutputUniverse(-1, data.data(), data.size());
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].address, 0x7F000009u);
    EXPECT_EQ(transport.sent[0].bytes[14], 5);
    // Counts are kept under the universe sent to, 5, not under the routed index 0.
    EXPECT_EQ(node.GetHaveOutputCount(5), 1u);
    EXPECT_TRUE(node.GetHaveOutputUniverse(5));

    // A failed send is kept as the universe's error and not counted.
    transport.result = -1;
    // Changed data makes the packet due, so it is not held back as unchanged and the transport's
    // error is reached.
    data[0] = 4;
    EXPECT_EQ(node.SendOneUniverse(0x7F000009, 5, data.data(), data.size()), -1);
    EXPECT_EQ(node.GetHaveOutputError(5), -1);
    EXPECT_EQ(node.GetHaveOutputCount(5), 1u);
    // Closed: nothing goes out.
    node.Close();
    // Changed once more, so that only the closed node can account for the silence.
    data[0] = 5;
    size_t before = transport.sent.size();
    EXPECT_EQ(node.SendOneUniverse(0x7F000009, 5, data.data(), data.size()), -1);
    EXPECT_EQ(node.SendPoll(), -1);
    EXPECT_EQ(transport.sent.size(), before);
}

}  // namespace
}  // namespace orv
