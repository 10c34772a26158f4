/*
 * Turns raw UDP datagrams into node state and node state into outgoing packets. Received bytes go
 * through ParseArtNetPacket to HandleDatagram, which answers polls, collects poll replies or
 * stores DMX in input_. LatchInputUniverses then copies changed universes to frame_, which the
 * data readers scan for changes. Outgoing universes pass SendOneUniverse, which decides by content
 * and clock whether a packet is due. lock_ guards the configuration, the poll lists and the input
 * buffers, while the flags and counters read across threads are atomics. Nothing is received or
 * sent until Open, and input reads fail until then too.
 */
#include "control/artnet_node.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orv {

namespace {

// The builders write all eight bytes including the closing zero, while the parser compares only
// the seven letters.
constexpr uint8_t kArtNetID[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};

// ParseArtNetPacket reads the code back in the same order: 0x1234 is stored as 0x34, 0x12. The
// other 16-bit helpers here put the high byte first, so they cannot stand in for this one.
void PutOpCode(uint8_t* p, uint16_t op) {  // low byte first
    p[0] = static_cast<uint8_t>(op & 0xFF);
    p[1] = static_cast<uint8_t>(op >> 8);
}
// High byte first: a length of 512 becomes 0x02, 0x00.
void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}
// An address is held as a number with its first octet in the top byte, so 0x01020304 goes out as
// 1, 2, 3, 4. GetBE32 is the inverse.
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Copies text into a fixed field: at most size - 1 bytes and a terminating zero.
void PutText(uint8_t* field, size_t size, const char* text) {
    // The whole field is cleared first, so a shorter text leaves no stray bytes and null gives an
    // empty field. The size must be at least 1, or size - 1 below would wrap. An 18-byte field
    // holds 17 characters.
    std::memset(field, 0, size);
    if (!text) return;
    size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(field, text, n);
}

}  // namespace

const char* ArtNetVerdictName(ArtNetVerdict v) {
    // The texts stand in the order of the enum, because the verdict's value is the index. A
    // verdict inserted in the middle needs its text at the same place, or all later names shift.
    static constexpr const char* names[] = {"poll answered",  "poll reply stored", "dmx stored",
                                            "too short",      "not Art-Net",       "wrong version",
                                            "bad length",     "universe out of range", "poll wrong size",
                                            "poll throttled", "poll not answered", "reply list full",
                                            "reply duplicate", "unknown opcode",   "not open"};
    size_t i = static_cast<size_t>(v);
    // A value beyond the table answers a question mark rather than reading past its end.
    return i < std::size(names) ? names[i] : "?";
}

// The caller provides kArtPollSize bytes. The same size is what ParseArtNetPacket demands of an
// incoming poll.
void BuildArtPoll(uint8_t* out) {
    std::memset(out, 0, kArtPollSize);
    std::memcpy(out, kArtNetID, 8);
    PutOpCode(out + 8, kOpPoll);
    PutBE16(out + 10, kArtNetProtocolVersion);
    // Flags (TalkToMe) and DiagPriority stay 0.
}

// Fills kArtPollReplySize bytes at fixed offsets. Everything not set here stays zero from the
// memset, so fields may be added in any order after it. The address must sit at offset 10, since
// HandleDatagram tells nodes apart by those four bytes.
void BuildArtPollReply(uint8_t* out, uint32_t ipAddress, uint16_t oem, const char* shortName, const char* longName) {
    std::memset(out, 0, kArtPollReplySize);
    std::memcpy(out, kArtNetID, 8);
    PutOpCode(out + 8, kOpPollReply);
    PutBE32(out + 10, ipAddress);
    // The port is the one number here with its low byte first: 6454 is 0x1936, so the bytes are
    // 0x36, 0x19. The OEM code below goes high byte first.
    out[14] = static_cast<uint8_t>(kArtNetPort & 0xFF);  // Port, low byte first
    out[15] = static_cast<uint8_t>(kArtNetPort >> 8);
    out[20] = static_cast<uint8_t>(oem >> 8);
    out[21] = static_cast<uint8_t>(oem & 0xFF);
    PutText(out + 26, 18, shortName);
    PutText(out + 44, 64, longName);
    PutText(out + 108, 64, "Hello");
    out[173] = 4;  // NumPortsLo
    for (int i = 0; i < 4; ++i) {
        out[174 + i] = 0xC0;  // can output and input DMX512
        // The four ports announce universes 0 to 3 for input, and the same for output below.
        out[186 + i] = static_cast<uint8_t>(i);  // SwIn
        out[190 + i] = static_cast<uint8_t>(i);  // SwOut
    }
    out[200] = 2;  // StMedia
}

// The caller provides kArtDmxSize bytes, whatever the data length. Universe 300 (0x12C) is split
// into 0x2C at offset 14 and 1 at offset 15.
void BuildArtDmx(uint8_t* out, uint16_t universe, const uint8_t* data, size_t length) {
    std::memset(out, 0, kArtDmxSize);
    std::memcpy(out, kArtNetID, 8);
    PutOpCode(out + 8, kOpDmx);
    PutBE16(out + 10, kArtNetProtocolVersion);
    out[14] = static_cast<uint8_t>(universe & 0xFF);
    // Universes above 255 carry their high bits in Net, so 256..299 do not alias 0..43.
    out[15] = static_cast<uint8_t>((universe >> 8) & 0x7F);
    // Data beyond 512 channels is cut off, and the length field states the cut count. With less
    // data, or null, the remaining channel bytes keep the zeros of the memset.
    size_t n = std::min<size_t>(length, 512);
    PutBE16(out + 16, static_cast<uint16_t>(n));
    if (data && n) std::memcpy(out + kArtDmxHeaderSize, data, n);
}

// Checks a datagram without touching node state. A success verdict is provisional: PollAnswered
// only means a well-formed poll, and HandleDatagram may still turn it into throttled or not
// answered. For DMX, data points into the caller's buffer, so it must be used before that buffer
// is filled again.
ArtNetParsed ParseArtNetPacket(const uint8_t* bytes, size_t length) {
    ArtNetParsed r;
    // Ten bytes cover the identifier and the opcode, which is all that is read before the switch.
    // Each case checks the length again before it reads further.
    if (!bytes || length < 10) {
        r.verdict = ArtNetVerdict::TooShort;
        return r;
    }
    if (std::memcmp(bytes, kArtNetID, 7) != 0) {
        r.verdict = ArtNetVerdict::NotArtNet;
        return r;
    }
    r.opCode = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
    switch (r.opCode) {
    case kOpPoll:
        // The exact size also guarantees that the flags at offset 12 are present.
        if (length != kArtPollSize) {
            r.verdict = ArtNetVerdict::PollWrongSize;
            return r;
        }
        r.flags = bytes[12];
        r.verdict = ArtNetVerdict::PollAnswered;
        return r;
    case kOpPollReply:
        // The length is not checked here; HandleDatagram pads a short reply with zeros.
        r.verdict = ArtNetVerdict::PollReplyStored;
        return r;
    case kOpDmx: {
        // A packet needs at least one channel byte after the header, so a stored universe has a
        // length of 1 or more. CopyUniverseDataAndChanges relies on this to take 0 as nothing
        // received.
        if (length <= kArtDmxHeaderSize) {
            r.verdict = length < 12 ? ArtNetVerdict::TooShort : ArtNetVerdict::BadLength;
            // The version occupies offsets 10 and 11, so it is read only from 12 bytes on. A wrong
            // version takes precedence over the bad length.
            if (length >= 12 && GetBE16(bytes + 10) != kArtNetProtocolVersion) r.verdict = ArtNetVerdict::WrongVersion;
            return r;
        }
        if (GetBE16(bytes + 10) != kArtNetProtocolVersion) {
            r.verdict = ArtNetVerdict::WrongVersion;
            return r;
        }
        if (bytes[14] >= kArtNetInputUniverses) {
            r.verdict = ArtNetVerdict::UniverseOutOfRange;
            return r;
        }
        uint16_t len = GetBE16(bytes + 16);
        // The stated length must equal the bytes that really arrived, so the later copy cannot run
        // past the datagram. A packet stating 512 with 500 channel bytes is refused.
        if (len != length - kArtDmxHeaderSize) {
            r.verdict = ArtNetVerdict::BadLength;
            return r;
        }
        r.subUni = bytes[14];
        r.physical = bytes[13];
        // A longer payload whose length field agrees is accepted but cut: 600 channels are stored
        // as 512, the size of the universe buffer.
        r.length = std::min<uint16_t>(len, 512);
        r.data = bytes + kArtDmxHeaderSize;
        r.verdict = ArtNetVerdict::DmxStored;
        return r;
    }
    default:
        r.verdict = ArtNetVerdict::UnknownOpCode;
        return r;
    }
}

// ---- The node --------------------------------------------------------------------------------

ArtNetNode::ArtNetNode(ArtNetTransport& transport, ArtNetClock& clock)
    : transport_(transport), clock_(clock),
      // The universe buffers exist for the node's whole life, so the render task may read them
      // while the main thread opens the node; inputReady_ says whether they are in use yet.
      input_(std::make_unique<std::array<ONE_ARTNET_INPUT_UNIVERSE, kArtNetInputUniverses>>()),
      frame_(std::make_unique<std::array<ONE_ARTNET_INPUT_UNIVERSE, kArtNetInputUniverses>>()),
      currentPoll_(std::make_unique<ARTNET_POLL_RESULTS>()),
      lastPoll_(std::make_unique<ARTNET_POLL_RESULTS>()),
      output_(std::make_unique<OutputUniverse[]>(kArtNetOutputUniverses)) {
    for (auto& v : verdicts_) v.store(0);
}

ArtNetNode::~ArtNetNode() = default;

void ArtNetNode::SetConfig(const ArtNetNodeConfig& config) {
    std::lock_guard lock(lock_);
    config_ = config;
}

// Returns a copy made under the lock, so callers can build and send a packet without holding it,
// and the name strings cannot change under them.
ArtNetNodeConfig ArtNetNode::Config() const {
    std::lock_guard lock(lock_);
    return config_;
}

void ArtNetNode::Open() {
    // The input flag is raised before the node counts as open. Close leaves it set, so the last
    // received universes stay readable after the node has closed.
    inputReady_.store(true, std::memory_order_release);
    open_.store(true, std::memory_order_release);
}

void ArtNetNode::Close() { open_.store(false, std::memory_order_release); }

int ArtNetNode::SendPacket(uint32_t address, const uint8_t* bytes, size_t length) {
    // Reduces whatever the transport answers to 0 or -1, the two values the send results use.
    return transport_.Send(address, bytes, length) == 0 ? 0 : -1;
}

bool ArtNetNode::TakePollReplyBudget() {
    // Called under lock_. A fresh budget every second (60 ticks).
    uint32_t now = clock_.Ticks();
    // The window starts with the first poll after the old one ran out. If it began at tick 100, a
    // poll at 159 still draws on it and one at 160 opens a new one. The unsigned difference stays
    // right when the tick counter wraps.
    if (now - budgetTick_ >= 60) {
        budgetTick_ = now;
        budgetUsed_ = 0;
    }
    if (budgetUsed_ >= config_.maxPollRepliesPerSecond) return false;
    ++budgetUsed_;
    return true;
}

// Parses one datagram, acts on it and counts exactly one final verdict, which is also returned.
// Bytes need to stay unchanged only during the call, as everything kept is copied. AnswerOwnPoll
// also enters here with a packet it built itself.
ArtNetVerdict ArtNetNode::HandleDatagram(const uint8_t* bytes, size_t length, const InetAddress& sender) {
    if (!IsOpen() || !InputReady()) {
        Count(ArtNetVerdict::NotOpen);
        return ArtNetVerdict::NotOpen;
    }
    ArtNetParsed p = ParseArtNetPacket(bytes, length);
    ArtNetVerdict v = p.verdict;
    switch (v) {
    case ArtNetVerdict::PollAnswered: {
        bool allowed;
        {
            // The lock covers only the budget. SendPollReply takes it again through Config(), so
            // it must be released before that call.
            std::lock_guard lock(lock_);
            allowed = TakePollReplyBudget();
        }
        if (!allowed) {
            v = ArtNetVerdict::PollThrottled;
        } else if (SendPollReply(p.flags != 0, sender) != 0) {
            v = ArtNetVerdict::PollNotAnswered;
        }
        break;
    }
    case ArtNetVerdict::PollReplyStored: {
        uint8_t reply[kArtPollReplySize] = {};
        std::memcpy(reply, bytes, std::min(length, kArtPollReplySize));  // a short reply is zero-padded
        std::lock_guard lock(lock_);
        ARTNET_POLL_RESULTS& list = *currentPoll_;
        // This test comes before the duplicate search, so once the list is full even a known
        // node's reply counts as ReplyListFull.
        if (list.count >= kArtNetMaxPollReplies) {
            v = ArtNetVerdict::ReplyListFull;
            break;
        }
        for (int i = 0; i < list.count; ++i) {
            // Offsets 10 to 13 hold the node's address. The first reply from an address is kept
            // until the next poll, and later ones from it are dropped.
            if (std::memcmp(list.replies[i] + 10, reply + 10, 4) == 0) {
                v = ArtNetVerdict::ReplyDuplicate;
                break;
            }
        }
        if (v == ArtNetVerdict::ReplyDuplicate) break;
        std::memcpy(list.replies[list.count], reply, kArtPollReplySize);
        ++list.count;
        break;
    }
    case ArtNetVerdict::DmxStored: {
        uint32_t local;
        {
            std::lock_guard lock(lock_);
            ONE_ARTNET_INPUT_UNIVERSE& u = (*input_)[p.subUni];
            ++u.packetsReceived;
            // Each packet renews the credit that GetHaveInputUniverse uses up, one per call.
            u.freshCountdown = 20;
            u.universe = p.subUni;
            // Only the received channels are overwritten. After 512 channels, a packet of 100
            // replaces the first 100 and leaves the other 412 as they were, while length becomes
            // 100.
            std::memcpy(u.data, p.data, p.length);
            u.sender = sender;
            u.physical = p.physical;
            u.length = p.length;
            // Marks the universe for the next LatchInputUniverses. Several packets between two
            // latches collapse into the newest data.
            dirty_[p.subUni] = 1;
            local = config_.localAddress;
        }
        // Packets from the node's own address are stored like others but do not count as input
        // activity.
        if (sender.host != local) {
            inputPackets_.fetch_add(1, std::memory_order_relaxed);
            lastInputFrame_.store(clock_.Frames(), std::memory_order_relaxed);
        }
        break;
    }
    default:
        break;
    }
    Count(v);
    return v;
}

// ---- Polling ---------------------------------------------------------------------------------

bool ArtNetNode::PollDevices() {
    uint32_t now = clock_.Ticks();
    // The exchange comes first, so a requested poll is consumed even when the interval has also
    // passed, and does not cause a second one. The answer tells that a poll was due, not that it
    // went out; LastSendResult has the outcome.
    if (!pollNow_.exchange(false) && now - lastPollUpdate_ <= kPollIntervalTicks) return false;
    lastPollUpdate_ = now;
    SendPoll();
    return true;
}

void ArtNetNode::SetPollNow() { pollNow_.store(true); }

// Closes the round of the previous poll: the replies gathered since then become the readable list,
// and gathering starts again from none. A node's reply therefore shows in LastPollResults only
// after the following poll. The lists move on even when the node is closed and nothing is sent.
int16_t ArtNetNode::SendPoll() {
    uint32_t destination;
    {
        std::lock_guard lock(lock_);
        *lastPoll_ = *currentPoll_;
        currentPoll_->count = 0;
        destination = config_.pollAddress;
    }
    int16_t result = -1;
    if (IsOpen()) {
        uint8_t packet[kArtPollSize];
        BuildArtPoll(packet);
        result = static_cast<int16_t>(SendPacket(destination, packet, sizeof packet));
    }
    lastSendResult_.store(result);
    return result;
}

// HandleDatagram asks for unicast when the poll's flags byte is not zero; otherwise the reply goes
// to the configured broadcast address. Without a local address there is nothing to announce, and
// the result is -1.
int16_t ArtNetNode::SendPollReply(bool unicast, const InetAddress& sender) {
    ArtNetNodeConfig c = Config();
    if (!IsOpen() || c.localAddress == 0) return -1;
    uint8_t packet[kArtPollReplySize];
    BuildArtPollReply(packet, c.localAddress, c.oem, c.shortName.c_str(), c.longName.c_str());
    return static_cast<int16_t>(SendPacket(unicast ? sender.host : c.broadcastAddress, packet, sizeof packet));
}

int16_t ArtNetNode::AnswerOwnPoll() {
    ArtNetNodeConfig c = Config();
    if (!IsOpen() || c.localAddress == 0) return -1;
    uint8_t packet[kArtPollReplySize];
    BuildArtPollReply(packet, c.localAddress, c.oem, c.shortName.c_str(), c.longName.c_str());
    int16_t result = static_cast<int16_t>(SendPacket(c.broadcastAddress, packet, sizeof packet));
    InetAddress self;
    self.type = 2;
    self.port = kArtNetPort;
    self.host = c.localAddress;
    // Feeds the reply in as if it had arrived from the network, so this machine appears in its own
    // list. A second call before the next poll ends as ReplyDuplicate.
    HandleDatagram(packet, sizeof packet, self);
    return result;
}

ARTNET_POLL_RESULTS ArtNetNode::LastPollResults() const {
    std::lock_guard lock(lock_);
    return *lastPoll_;
}

// Expects four bytes with the first octet first, as they stand at offset 10 of a poll reply.
bool ArtNetNode::IsThisMachine(const uint8_t* address) const {
    if (!address) return false;
    return GetBE32(address) == Config().localAddress;
}

// ---- Input -----------------------------------------------------------------------------------

void ArtNetNode::LatchInputUniverses() {
    if (!InputReady()) return;
    std::lock_guard lock(lock_);
    for (int u = 0; u < kArtNetInputUniverses; ++u) {
        // Only universes with a packet since the last latch are copied, which keeps the time under
        // the lock short when few are in use.
        if (!dirty_[u]) continue;
        dirty_[u] = 0;
        const ONE_ARTNET_INPUT_UNIVERSE& src = (*input_)[u];
        ONE_ARTNET_INPUT_UNIVERSE& dst = (*frame_)[u];
        // The fields are copied one by one because previous and changeCountdown in frame_ belong
        // to ScanForChanges. Copying the whole record would overwrite them and lose the change
        // history.
        std::memcpy(dst.data, src.data, sizeof dst.data);
        dst.length = src.length;
        dst.universe = src.universe;
        dst.physical = src.physical;
        dst.sender = src.sender;
        dst.packetsReceived = src.packetsReceived;
    }
}

// Hands out a pointer into the latched buffer without taking the lock. It stays valid as long as
// the node, but its contents change with the next latch, so it suits readers on the latching
// thread. Universes that have received nothing also answer true.
bool ArtNetNode::GetUniverseInputData(int16_t universe, uint8_t** data) {
    if (!InputReady() || universe < 0 || universe >= kArtNetInputUniverses || !data) return false;
    *data = (*frame_)[universe].data;
    return true;
}

bool ArtNetNode::GetUniverseInfo(int16_t universe, int32_t* packets, InetAddress* sender, int16_t* physical) {
    std::lock_guard lock(lock_);
    if (!InputReady() || universe < 0 || universe >= kArtNetInputUniverses) return false;
    const ONE_ARTNET_INPUT_UNIVERSE& u = (*input_)[universe];
    if (packets) *packets = u.packetsReceived;
    if (sender) *sender = u.sender;
    if (physical) *physical = static_cast<int16_t>(u.physical);
    return false;
}

// Each call uses up one of the 20 credits a packet gives. After a single packet, 20 calls answer
// true and the next false, and all callers share that count.
bool ArtNetNode::GetHaveInputUniverse(int16_t universe) {
    std::lock_guard lock(lock_);
    if (!InputReady() || universe < 0 || universe >= kArtNetInputUniverses) return false;
    ONE_ARTNET_INPUT_UNIVERSE& u = (*input_)[universe];
    if (u.freshCountdown <= 0) return false;
    --u.freshCountdown;
    return true;
}

namespace {
// A changed channel reads as changed for the next 20 scans.
void ScanForChanges(ONE_ARTNET_INPUT_UNIVERSE& u) {
    // Only received channels are compared. A change sets the count to 20 in the scan that finds
    // it; with no further change it is 19 after the next scan and 0 after the twentieth. The count
    // runs by scans, not time, so more frequent readers shorten it.
    for (int j = 0; j < u.length && j < 512; ++j) {
        if (u.data[j] != u.previous[j]) {
            u.previous[j] = u.data[j];
            u.changeCountdown[j] = 20;
        } else if (u.changeCountdown[j]) {
            --u.changeCountdown[j];
        }
    }
}
}  // namespace

// The scan and the per-frame latch may run on different threads (the web server asks too): both
// hold the node's lock.
bool ArtNetNode::GetUniverseData(int16_t universe, uint8_t** data) {
    if (!InputReady() || universe < 0 || universe >= kArtNetInputUniverses) return false;
    std::lock_guard lock(lock_);
    ONE_ARTNET_INPUT_UNIVERSE& u = (*frame_)[universe];
    ScanForChanges(u);
    if (data) *data = u.data;
    return false;
}

// Reads the countdown without scanning. A change shows only after GetUniverseData or
// CopyUniverseDataAndChanges has scanned the universe since the latch.
bool ArtNetNode::GetHasChannelChanged(int16_t universe, int16_t channel) {
    if (!InputReady() || universe < 0 || universe >= kArtNetInputUniverses || channel < 0 || channel >= 512) return false;
    std::lock_guard lock(lock_);
    return (*frame_)[universe].changeCountdown[channel] != 0;
}

bool ArtNetNode::CopyUniverseDataAndChanges(int16_t universe, uint8_t* data512, uint8_t* changed512) {
    if (!InputReady() || universe < 0 || universe >= kArtNetInputUniverses || !data512 || !changed512) return false;
    std::lock_guard lock(lock_);
    ONE_ARTNET_INPUT_UNIVERSE& u = (*frame_)[universe];
    // Nothing has been latched for this universe yet, so both output buffers are left untouched.
    if (u.length == 0) return false;
    // This scan shares its countdowns with GetUniverseData, so each reader also ages the changes
    // the other sees.
    ScanForChanges(u);
    std::memcpy(data512, u.data, 512);
    for (int j = 0; j < 512; ++j) changed512[j] = u.changeCountdown[j] != 0 ? 1 : 0;
    return true;
}

// Reads input_ rather than frame_, so it gives the newest packet even before the latch. Either
// output may be null.
bool ArtNetNode::CopyUniverseInput(int16_t universe, uint8_t* out512, uint16_t* length) {
    std::lock_guard lock(lock_);
    if (!InputReady() || universe < 0 || universe >= kArtNetInputUniverses) return false;
    const ONE_ARTNET_INPUT_UNIVERSE& u = (*input_)[universe];
    if (out512) std::memcpy(out512, u.data, 512);
    if (length) *length = u.length;
    return true;
}

// ---- Output ----------------------------------------------------------------------------------

void ArtNetNode::MakeOutputPortMappings() {
    // Made once: opening the node again keeps the routes already set, and pointers to the table
    // stay valid.
    if (!mappings_) mappings_ = std::make_unique<ONE_ARTNET_PORT_MAPPING[]>(kArtNetOutputUniverses);
}

uint32_t ArtNetResendTicks(int32_t mode, int16_t universe) {
    switch (mode) {
    case kTZDMXOUTPUT_DontSendNoChange_15TickSpace:
        // Universes 0 to 11 wait 48 to 59 ticks, and universe 12 starts again at 48.
        return 48 + static_cast<uint32_t>(universe % 12);  // 0.80 to 0.98 s
    case kTZDMXOUTPUT_DontSendNoChange_1Second:
        return 60;
    case kTZDMXOUTPUT_DontSendNoChange_5Hz:
        return 12;
    default:
        return 0;
    }
}

// Sends changed data at once and unchanged data as the output mode allows. The result -1 also
// covers a packet that was not due, so a caller needs attempted to tell that from a failed send.
// o.current is compared and copied without a lock, so calls for the same universe must not
// overlap.
int16_t ArtNetNode::SendOneUniverse(uint32_t destination, int16_t universe, const uint8_t* data, size_t length,
                                    bool* attempted) {
    if (attempted) *attempted = false;
    if (!IsOpen()) {
        lastSendResult_.store(-1);
        return -1;
    }
    if (universe < 0 || universe >= kArtNetOutputUniverses || !data) return -1;
    OutputUniverse& o = output_[static_cast<size_t>(universe)];
    // Unchanged data is sent again by the clock, not by output frames: receivers drop a source
    // they have not heard for a few seconds, whatever the frame rate (at 12 frames a second, 150
    // frames were 12.5 s). The default mode keeps the 0.8 to 1 s refresh receivers expect,
    // spread over universes so that many universes do not all go out on one frame.
    const uint32_t now = clock_.Ticks();
    size_t n = std::min<size_t>(length, 512);
    bool send = false;
    if (std::memcmp(data, o.current, n) != 0) {
        std::memcpy(o.current, data, n);
        // Storing the present tick makes the universe due immediately. With the 1 second mode, a
        // change sent at tick 1000 is repeated by an unchanged call at 1001, and the next repeat
        // waits until 1061.
        o.timeLastSent = now;
        send = true;
    } else {
        switch (outputMode_.load()) {
        case kTZDMXOUTPUT_DontSendNoChange_15TickSpace:
        case kTZDMXOUTPUT_DontSendNoChange_1Second:
        case kTZDMXOUTPUT_DontSendNoChange_5Hz:
            // The stored time is when the universe is next due (a signed difference survives the
            // clock's wrap).
            if (static_cast<int32_t>(now - o.timeLastSent) >= 0) {
                send = true;
                o.timeLastSent = now + ArtNetResendTicks(outputMode_.load(), universe);
            }
            break;
        case kTZDMXOUTPUT_SendContinuously:
            send = true;
            break;
        default:
            break;
        }
    }
    // Leaves the last send result and the universe's error as they were, since nothing was tried.
    if (!send) return -1;
    if (attempted) *attempted = true;
    uint8_t packet[kArtDmxSize];
    BuildArtDmx(packet, static_cast<uint16_t>(universe), data, n);
    // The limited broadcast address stands for the configured one, so routes left at the default
    // follow the broadcast setting.
    if (destination == kArtNetLimitedBroadcast) destination = Config().broadcastAddress;
    int16_t result = static_cast<int16_t>(SendPacket(destination, packet, sizeof packet));
    // Set on failure too, so GetHaveOutputUniverse reports attempts; the error and the packet
    // count tell how they went.
    o.countMono.store(10);
    o.error.store(result);
    if (result == 0) {
        o.count.fetch_add(1);
        outputPackets_.fetch_add(1);
        lastOutputFrame_.store(clock_.Frames());
    }
    lastSendResult_.store(result);
    return result;
}

// Without a mapping table a logical universe goes to the same number by broadcast. With one, the
// route may renumber it, redirect it or switch it off, and only type 1 is sent here. Change
// detection is kept by the routed number, so two logical universes with different data on one
// number each look changed every time.
int32_t ArtNetNode::SendOneRoutedOutputUniverse(int16_t logical, const uint8_t* data, size_t length) {
    int32_t on = 1, type = 1, universe = logical;
    uint32_t address = kArtNetLimitedBroadcast;
    if (mappings_ && logical >= 0 && logical < kArtNetOutputUniverses) {
        const ONE_ARTNET_PORT_MAPPING& m = mappings_[static_cast<size_t>(logical)];
        on = m.onOff;
        type = m.type;
        universe = m.universe;
        address = m.directAddress;
    } else if (logical < 0 || logical >= kArtNetOutputUniverses) {
        return 0;
    }
    if (on && type == 1) SendOneUniverse(address, static_cast<int16_t>(universe), data, length);
    return 0;
}

bool ArtNetNode::GetHaveOutputUniverse(int16_t universe) {
    if (universe < 0 || universe >= kArtNetOutputUniverses) return false;
    auto& mono = output_[static_cast<size_t>(universe)].countMono;
    uint8_t v = mono.load();
    while (v) {
        // Takes one of the 10 credits a send attempt gives. A send may store 10 again meanwhile;
        // the exchange then fails, reloads v and tries again, so the new credit is not overwritten
        // and the count cannot fall below 0.
        if (mono.compare_exchange_weak(v, static_cast<uint8_t>(v - 1))) return true;
    }
    return false;
}

int16_t ArtNetNode::GetHaveOutputError(int16_t universe) const {
    if (universe < 0 || universe >= kArtNetOutputUniverses) return 0;
    return output_[static_cast<size_t>(universe)].error.load();
}

uint32_t ArtNetNode::GetHaveOutputCount(int16_t universe) const {
    if (universe < 0 || universe >= kArtNetOutputUniverses) return 0;
    return output_[static_cast<size_t>(universe)].count.load();
}

// Bit 1 stands for input and 16 for output. Each shows only within 50 frames of its last packet
// and while its packet count is odd, so it flickers as packets come. With 7 packets out and 4 in,
// both recent, the answer is 16.
uint32_t ArtNetNode::GetGlobalActivity() const {
    uint32_t now = clock_.Frames();
    uint32_t bits = 0;
    if (now - lastOutputFrame_.load() < 50 && (outputPackets_.load() & 1)) bits |= 16;
    if (now - lastInputFrame_.load() < 50 && (inputPackets_.load() & 1)) bits |= 1;
    return bits;
}

uint64_t ArtNetNode::VerdictCount(ArtNetVerdict v) const {
    return verdicts_[static_cast<size_t>(v)].load(std::memory_order_relaxed);
}

uint64_t ArtNetNode::RejectedCount() const {
    uint64_t n = 0;
    // Relies on the enum order: the three success verdicts come before TooShort and everything
    // from there on counts as rejected, including throttled polls, duplicate replies and datagrams
    // while not open. A new success verdict must be placed before TooShort.
    for (size_t i = static_cast<size_t>(ArtNetVerdict::TooShort); i < verdicts_.size(); ++i) n += verdicts_[i].load();
    return n;
}

}  // namespace orv
