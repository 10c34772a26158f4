// The Art-Net protocol engine: packet layouts, the received universes, the poll lists and the
// routed-output resend rules. It knows nothing of sockets, threads or the rest of the program:
// datagrams come in as bytes, packets go out through a transport, and time comes from a clock.
// The module in artnet.h runs one engine on UDP port 6454.
//
// Threads: HandleDatagram runs on the receive task; the senders, LatchInputUniverses and the
// accessors on the render task; the poll list and counters may be read from any thread. The
// input universes and poll lists are guarded by one short lock; the render task reads input
// data from its own copy made once per frame by LatchInputUniverses, so the receive task never
// writes memory a personality is reading.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace orv {

constexpr uint16_t kArtNetPort = 6454;
constexpr uint16_t kArtNetProtocolVersion = 14;
constexpr uint16_t kOpPoll = 0x2000;
constexpr uint16_t kOpPollReply = 0x2100;
constexpr uint16_t kOpDmx = 0x5000;
constexpr size_t kArtPollSize = 14;
constexpr size_t kArtPollReplySize = 240;
constexpr size_t kArtDmxSize = 530;
constexpr size_t kArtDmxHeaderSize = 18;
constexpr int kArtNetInputUniverses = 255;
constexpr int kArtNetOutputUniverses = 300;
constexpr int kArtNetMaxPollReplies = 150;
constexpr uint32_t kArtNetLimitedBroadcast = 0xFFFFFFFFu;
constexpr uint32_t kPollIntervalTicks = 300;  // 5 s in 1/60 s ticks

// This product's OEM code (its ArtPollReply and its row in the node model table) and the code
// of the pixel-mapping product of the same family.
constexpr uint16_t kOrvaneArtNetOEM = 0x2B50;
constexpr uint16_t kDotmuraArtNetOEM = 0x2B51;

// The port layer's record of a datagram's sender: address type, port, IPv4 host address (host
// byte order), padded to 16 bytes.
struct InetAddress {
    uint16_t type = 0;  // 2 for IPv4
    uint16_t port = 0;
    uint32_t host = 0;
    uint8_t spare[8] = {};
};

struct ONE_ARTNET_INPUT_UNIVERSE {
    int32_t packetsReceived = 0;
    int16_t freshCountdown = 0;
    uint16_t universe = 0;
    uint16_t length = 0;
    uint16_t physical = 0;
    InetAddress sender;
    uint8_t data[512] = {};
    uint8_t previous[512] = {};
    uint8_t changeCountdown[512] = {};
};

struct ONE_ARTNET_PORT_MAPPING {
    int32_t onOff = 0;
    int32_t flags = 0;
    int32_t type = 0;  // 1 Art-Net; anything else sends nothing
    int32_t universe = 0;
    uint32_t directAddress = 0;  // host order; 0xFFFFFFFF the broadcast address
    int32_t mergeFlags = 0;
    int32_t mergeType = 0;
    int32_t mergeAddress = 0;
    int32_t mergeUniverse = 0;
};

struct ARTNET_POLL_RESULTS {
    int16_t count = 0;
    uint8_t replies[kArtNetMaxPollReplies][kArtPollReplySize] = {};
};

// Output resend modes.
enum : int32_t {
    kTZDMXOUTPUT_DontSendNoChange_15TickSpace = 0,
    kTZDMXOUTPUT_DontSendNoChange_1Second = 1,
    kTZDMXOUTPUT_DontSendNoChange_5Hz = 2,
    kTZDMXOUTPUT_SendContinuously = 10
};
// Ticks (1/60 s) after which an unchanged output universe goes out again in the resend modes
// 0 (0.8 to 1 s, spread by universe), 1 (1 s) and 2 (5 Hz); 0 for the other modes.
uint32_t ArtNetResendTicks(int32_t mode, int16_t universe);

// What became of one received datagram; every outcome but the first three is a rejection and
// is counted.
enum class ArtNetVerdict : uint8_t {
    PollAnswered,
    PollReplyStored,
    DmxStored,
    TooShort,          // under 10 bytes: no OpCode
    NotArtNet,         // ID is not "Art-Net"
    WrongVersion,      // ArtDmx with ProtVer other than 14
    BadLength,         // ArtDmx whose Length does not match the datagram, or no data at all
    UniverseOutOfRange,
    PollWrongSize,     // ArtPoll that is not exactly 14 bytes
    PollThrottled,     // more polls than the reply budget allows
    PollNotAnswered,   // no usable local address or the send failed
    ReplyListFull,
    ReplyDuplicate,
    UnknownOpCode,
    NotOpen,           // before the input universes exist
    Count
};
const char* ArtNetVerdictName(ArtNetVerdict verdict);

// Packet builders (whole packets, byte for byte).
void BuildArtPoll(uint8_t* out /* kArtPollSize */);
void BuildArtPollReply(uint8_t* out /* kArtPollReplySize */, uint32_t ipAddress, uint16_t oem, const char* shortName,
                       const char* longName);
// Length is clipped to 512; data bytes past it are 0. Net is the universe's bits 8..14.
void BuildArtDmx(uint8_t* out /* kArtDmxSize */, uint16_t universe, const uint8_t* data, size_t length);

// The fields of a parsed datagram (for the engine and the fuzz target).
struct ArtNetParsed {
    ArtNetVerdict verdict = ArtNetVerdict::TooShort;  // only the format checks: *Stored / Poll* / rejections
    uint16_t opCode = 0;
    uint8_t flags = 0;      // ArtPoll TalkToMe
    uint8_t subUni = 0;     // ArtDmx
    uint8_t physical = 0;
    uint16_t length = 0;    // ArtDmx data length, clipped to 512
    const uint8_t* data = nullptr;
};
ArtNetParsed ParseArtNetPacket(const uint8_t* bytes, size_t length);

// Where packets go. Send answers 0 when sent, -1 otherwise. Addresses are host order; the
// transport puts them through the network policy.
class ArtNetTransport {
public:
    virtual ~ArtNetTransport() = default;
    virtual int Send(uint32_t address, const uint8_t* bytes, size_t length) = 0;
};

// Ticks are 1/60 s since start; frames the render engine's output frame count.
class ArtNetClock {
public:
    virtual ~ArtNetClock() = default;
    virtual uint32_t Ticks() = 0;
    virtual uint32_t Frames() = 0;
};

struct ArtNetNodeConfig {
    uint32_t localAddress = 0;                         // this machine's Art-Net address; 0: polls not answered
    uint32_t broadcastAddress = kArtNetLimitedBroadcast;  // used for every broadcast send
    uint32_t pollAddress = kArtNetLimitedBroadcast;       // where polls go
    uint16_t oem = kOrvaneArtNetOEM;
    std::string shortName = "OrvaneTZ";
    std::string longName = "OrvaneTZ";
    uint32_t maxPollRepliesPerSecond = 20;  // bounds what a flood of polls can make us send
};

class ArtNetNode {
public:
    ArtNetNode(ArtNetTransport& transport, ArtNetClock& clock);
    ~ArtNetNode();
    ArtNetNode(const ArtNetNode&) = delete;
    ArtNetNode& operator=(const ArtNetNode&) = delete;

    void SetConfig(const ArtNetNodeConfig& config);
    ArtNetNodeConfig Config() const;

    // Makes the 255 input universes (zeroed) and marks the node open for sending.
    void Open();
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    bool InputReady() const { return inputReady_.load(std::memory_order_acquire); }
    void Close();

    // One received datagram.
    ArtNetVerdict HandleDatagram(const uint8_t* bytes, size_t length, const InetAddress& sender);

    // Polling.
    bool PollDevices();          // every 300 ticks: sends a poll, true when it did
    void SetPollNow();
    int16_t SendPoll();
    int16_t SendPollReply(bool unicast, const InetAddress& sender);
    // Broadcasts this node's reply and lists it as if it had come back: what hearing our own
    // broadcast poll does, for a socket bound to one address (which hears no broadcasts).
    int16_t AnswerOwnPoll();
    ARTNET_POLL_RESULTS LastPollResults() const;
    bool IsThisMachine(const uint8_t* address) const;

    // Input side (render task unless noted).
    void LatchInputUniverses();
    bool GetUniverseInputData(int16_t universe, uint8_t** data);
    bool GetUniverseInfo(int16_t universe, int32_t* packets, InetAddress* sender, int16_t* physical);  // any thread
    bool GetHaveInputUniverse(int16_t universe);
    bool GetUniverseData(int16_t universe, uint8_t** data);
    bool GetHasChannelChanged(int16_t universe, int16_t channel);
    // GetUniverseData's change detection for a reader on another thread (the web server): copies
    // the universe's 512 bytes as latched for this frame and, per channel, 1 while its change
    // countdown runs. False, copying nothing, when the universe has received no data.
    bool CopyUniverseDataAndChanges(int16_t universe, uint8_t* data512, uint8_t* changed512);
    // Copies the latest received data of a universe (any thread); false outside 0..254 or closed.
    bool CopyUniverseInput(int16_t universe, uint8_t* out512, uint16_t* length);

    // Output side (render task).
    // -1 when nothing was sent; *attempted tells a failed send from an unchanged universe kept back.
    int16_t SendOneUniverse(uint32_t destination, int16_t universe, const uint8_t* data, size_t length,
                            bool* attempted = nullptr);
    int32_t SendOneRoutedOutputUniverse(int16_t logicalUniverse, const uint8_t* data, size_t length);
    ONE_ARTNET_PORT_MAPPING* OutputPortMappings() { return mappings_.get(); }
    void MakeOutputPortMappings();
    void SetOutputMode(int32_t mode) { outputMode_.store(mode); }
    int32_t OutputMode() const { return outputMode_.load(); }
    bool GetHaveOutputUniverse(int16_t universe);
    int16_t GetHaveOutputError(int16_t universe) const;
    uint32_t GetHaveOutputCount(int16_t universe) const;
    uint32_t GetGlobalActivity() const;

    // Counters.
    uint64_t VerdictCount(ArtNetVerdict verdict) const;
    uint64_t RejectedCount() const;
    uint32_t OutputPacketsSent() const { return outputPackets_.load(); }
    uint32_t InputPacketsFromOthers() const { return inputPackets_.load(); }
    int16_t LastSendResult() const { return lastSendResult_.load(); }

private:
    struct OutputUniverse {
        uint8_t current[512] = {};
        uint32_t timeLastSent = 0;  // clock ticks: when an unchanged universe is next due
        std::atomic<uint8_t> countMono{0};
        std::atomic<int16_t> error{0};
        std::atomic<uint32_t> count{0};
    };
    void Count(ArtNetVerdict v) { verdicts_[static_cast<size_t>(v)].fetch_add(1, std::memory_order_relaxed); }
    bool TakePollReplyBudget();
    int SendPacket(uint32_t address, const uint8_t* bytes, size_t length);

    ArtNetTransport& transport_;
    ArtNetClock& clock_;
    mutable std::mutex lock_;  // config_, input_, dirty_, poll lists, reply budget
    ArtNetNodeConfig config_;
    std::atomic<bool> open_{false};
    std::atomic<bool> inputReady_{false};  // set once the node has been opened
    std::unique_ptr<std::array<ONE_ARTNET_INPUT_UNIVERSE, kArtNetInputUniverses>> input_;
    std::array<uint8_t, kArtNetInputUniverses> dirty_{};
    // The render task's copy of the input universes (data and length), refreshed per frame.
    std::unique_ptr<std::array<ONE_ARTNET_INPUT_UNIVERSE, kArtNetInputUniverses>> frame_;
    std::unique_ptr<ARTNET_POLL_RESULTS> currentPoll_, lastPoll_;
    uint32_t lastPollUpdate_ = 0;  // render task
    std::atomic<bool> pollNow_{false};
    uint32_t budgetTick_ = 0;
    uint32_t budgetUsed_ = 0;
    std::unique_ptr<ONE_ARTNET_PORT_MAPPING[]> mappings_;
    std::unique_ptr<OutputUniverse[]> output_;
    std::atomic<int32_t> outputMode_{0};
    std::atomic<uint32_t> outputPackets_{0}, lastOutputFrame_{0}, inputPackets_{0}, lastInputFrame_{0};
    std::atomic<int16_t> lastSendResult_{0};
    std::array<std::atomic<uint64_t>, static_cast<size_t>(ArtNetVerdict::Count)> verdicts_{};
};

}  // namespace orv
