/*
 * Shares layer parameters, frame numbers, do-commands and presets with other machines over UDP,
 * and keeps a table of the machines heard. Going out, callers queue commands and
 * OrvVDoOutputRemoteBroadcast sends the queue, then layer or sync packets as the broadcast mode
 * asks. Coming in, the port's callback hands a datagram to ReceiveIPRemoteDatagram, which checks
 * size, magic, sender and id before it fills a slot or passes a command on. Slots and their frame
 * clocks share one lock between the receive thread and the readers. OrvIIIStartupRemoteGLPort
 * comes first: before it, queued commands are dropped and the broadcast does nothing.
 */
#include "remote/ip_remote.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/identity.h"
#include "devices/framework/net/ipports.h"
#include "engine/frame_follow.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "library/presets.h"
#include "platform/net/netpolicy.h"
#include "platform/threads/threads.h"
#include "remote/machine.h"
#include "remote/network_servers.h"
#include "shell/window/Menus.h"

namespace orv {
namespace net = platform::net;

namespace {

// ---- Byte order -----------------------------------------------------------------------------------
void PutBE16(uint8_t* p, uint16_t v) {
    // Shifts place the bytes, so the packet is the same whatever the processor's own byte order:
    // 0x1234 goes out as 12 34.
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t GetBE32(const uint8_t* p) {
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a first byte of
    // 0x80 or more would be shifted into the sign bit.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
           p[3];
}
uint32_t FloatBits(float f) {
    uint32_t u = 0;
    // The bit pattern is copied, not the number converted: 1.0f gives 0x3F800000, where a cast
    // would give 1.
    std::memcpy(&u, &f, sizeof u);
    return u;
}
float BitsFloat(uint32_t u) {
    float f = 0;
    // Any pattern may come out, NaN and infinity included, so words from the wire go through
    // StoreWord before they reach a slot.
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Toward zero, held to the integer's range (NaN: 0): values from the wire are not trusted.
int64_t TruncToInt64(double v) {
    // Both infinities give 0 here as well; they are not held to the range's ends.
    if (!std::isfinite(v)) return 0;
    // Casting a double beyond the integer's range is undefined, so the limit is returned without a
    // cast from 9.2e18 on, a little below 2^63 (about 9.223e18).
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}
int32_t TruncToInt32Held(double v) {
    // The 64-bit step comes first so that the clamp sees the true size: 3e9 becomes 2147483647
    // rather than a wrapped negative number.
    const int64_t i = TruncToInt64(v);
    return static_cast<int32_t>(std::clamp<int64_t>(i, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string Dotted(uint32_t a) {
    if (a == 0) return "";
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 255u, (a >> 16) & 255u, (a >> 8) & 255u, a & 255u);
    return text;
}

// ---- State ------------------------------------------------------------------------------------------
struct Destination {
    uint32_t address = 0;
    // 0 means that the entry named no port; ReadSettings puts the listening port in before the
    // entry is stored.
    uint16_t port = 0;
};

// One waiting entry of the broadcast queue. The kind decides which packet is built when the render
// task takes it out; an entry of kind 0 sends nothing.
struct ONE_REMOTE_OUTPUT_COMMAND {
    uint32_t kind = 0;  // 1 do-command, 2 preset
    // The preset number, or the 16-bit command widened with its sign; the sender narrows it back
    // to 16 bits.
    uint32_t value = 0;
    uint32_t reserved = 0;
    uint32_t extra1 = 0, extra2 = 0;
};

// The port together with everything heard through it. The slots and the frame clocks run in
// parallel, by slot and layer, and change only under slotsLock, so a reader never meets half a
// packet.
struct GL_REMOTE {
    ONETCPIPPORT port;
    std::mutex slotsLock;  // the slots, whole: a packet is stored, and a value read, under it
    std::array<ONE_REMOTE_MACHINE, kMaxRemoteMachines> slots{};
    // Each remote layer's frame as heard over time, for frame sync (under the slots lock).
    std::array<std::array<LeaderFrameClock, kRemoteLayers>, kMaxRemoteMachines> frameClocks{};
    // Written at startup before packets can arrive, then read without a lock by the senders and by
    // the check for this machine's own packets.
    RemoteMachineId machineId{};
};

GL_REMOTE& TheGLRemote() {
    static GL_REMOTE* remote = new GL_REMOTE;  // lives to the end: the receive thread is joined at shut-down
    return *remote;
}

// Counts packets, not frames: each layer or sync packet takes the next number, so a receiver can
// notice a gap. Do-command and preset packets carry no count.
std::atomic<uint32_t> outputFrameCount{0};
// Held through the whole of startup and shut-down, so two callers cannot open or close the port at
// the same time.
std::mutex gStartLock;
// Raised as the last step of opening and lowered before the port is closed; the broadcast and the
// direct sends look at it first.
std::atomic<bool> gPortOpen{false};
std::atomic<uint16_t> gListenPort{0};
// Cleared at each start, so a port that fails again after a restart is reported again.
std::atomic<bool> gListenErrorLogged{false};

// Settings read when the port opens.
std::mutex gSettingsLock;
// When empty, packets go to a broadcast address instead; see SendTo.
std::vector<Destination> gDestinations;  // gSettingsLock
uint16_t gDestinationPort = kIPRemotePort;  // gSettingsLock

// The broadcast queue: many threads queue, the render task drains.
std::mutex gQueueLock;
bool gQueueCreated = false;                                                // gQueueLock
std::array<ONE_REMOTE_OUTPUT_COMMAND, kRemoteOutputQueueSize> gQueue{};  // gQueueLock
// A ring: the next free place is first plus count, wrapped. The count is kept because first and
// last places alone could not tell a full ring from an empty one.
size_t gQueueFirst = 0, gQueueCount = 0;                                   // gQueueLock

// Senders heard: the setting's hosts and the network servers' hosts.
std::mutex gAllowedLock;
// Two sets, because the idle pass replaces the servers' hosts again and again and must not lose
// the hosts of the setting.
std::set<uint32_t> gAllowedFromSetting, gAllowedFromServers;  // gAllowedLock
std::set<uint32_t> gRefusedLogged;                            // gAllowedLock: one line per sender
std::atomic<uint32_t> gRefusedCount{0};

// The choice of one remote machine.
std::atomic<bool> saveTheRemoteSettings{false};
// A slot index from 0; the pull-down menu uses -1 for "Remote Off", which ValidSlot turns away.
std::atomic<int16_t> whichPreviewRemoteOrvane{0};
std::atomic<bool> mimicRemoteOrvane{false};
std::atomic<uint32_t> gPendingMimicAddress{0};  // a remembered machine not yet heard
int16_t gDeviceStringsStep = 0;                   // the list page's iterator (main thread)

// Callers test this before they cast the slot to size_t, where a negative number would become a
// huge index.
bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kMaxRemoteMachines; }

// The steady clock does not jump when the time of day is set. Frames heard and frames asked for
// must both be timed with it, since FrameAt compares the two.
int64_t MonotonicNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "a, b c" -> {"a", "b", "c"}
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    for (char c : text) {
        // Runs of separators give no empty items, because an item is stored only when it has text.
        // The cast matters: isspace is undefined for a negative char.
        if (c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c))) {
            if (!item.empty()) out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item has no separator after it, so it is stored here.
    if (!item.empty()) out.push_back(item);
    return out;
}

// "host" or "host:port" -> address and port (port 0 when not given). False when not usable.
bool ParseHostPort(const std::string& entry, uint32_t* address, uint16_t* port, bool resolve) {
    std::string host = entry;
    *port = 0;
    const size_t colon = entry.rfind(':');
    if (colon != std::string::npos) {
        host = entry.substr(0, colon);
        const std::string p = entry.substr(colon + 1);
        // strtol alone would accept blanks, a sign or trailing letters, so only digits pass. Five
        // at most cannot overflow; 99999 gets through here and fails the range test.
        if (p.empty() || p.size() > 5 || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const long n = std::strtol(p.c_str(), nullptr, 10);
        if (n <= 0 || n > 65535) return false;
        *port = static_cast<uint16_t>(n);
    }
    if (host.empty()) return false;
    // A written address is taken without a lookup, so only real names can make the caller wait.
    if (net::ParseDottedIPv4(host.c_str(), address)) return true;
    // Callers that must not block pass resolve as false, and a host name then counts as not
    // usable.
    if (!resolve) return false;
    return net::ResolveHost(host.c_str(), address) == 0 && *address != 0;
}

// A preference that is not there reads as empty text, which SplitList turns into an empty list.
std::string SettingText(const char* key) {
    char text[1024] = {};
    if (!GetCStringPreferences(kPrefsSettings, key, text, sizeof text)) return "";
    return text;
}

// Gets the port and the instance for the caller, and stores the destinations and their port for
// SendTo. Bad entries are logged and left out; they do not stop the start.
void ReadSettings(uint16_t* listenPort, uint16_t* instance) {
    int32_t v = 0;
    *listenPort = kIPRemotePort;
    if (GetIntegerPreferences(kPrefsSettings, "OrvIPRemote/port", &v)) {
        if (v > 0 && v < 65536)
            *listenPort = static_cast<uint16_t>(v);
        else
            printToLog(kLogWrite, kLogStartup, 0, 0, "IP remote: port %d is not a port; using %u", v, kIPRemotePort);
    }
    v = 0;
    *instance = 0;
    // Only the low 16 bits fit into the machine id: 65537 counts as instance 1.
    if (GetIntegerPreferences(kPrefsSettings, "OrvIPRemote/instanceId", &v)) *instance = static_cast<uint16_t>(v & 0xFFFF);
    std::vector<Destination> destinations;
    for (const std::string& entry : SplitList(SettingText("OrvIPRemote/destinations"))) {
        Destination d;
        if (!ParseHostPort(entry, &d.address, &d.port, true)) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "IP remote: destination \"%.60s\" is not host or host:port; left out",
                       entry.c_str());
            continue;
        }
        // Without a port of its own, an entry uses the one this machine listens on, so a group
        // moved to another port needs it set only once per machine.
        if (d.port == 0) d.port = *listenPort;
        // Every packet is sent once per destination, so the list is held to 32; entries after that
        // are left out.
        if (destinations.size() < 32) destinations.push_back(d);
    }
    // The list is published only now, complete: looking up names above may take long, and senders
    // must not wait on this lock meanwhile.
    std::lock_guard lock(gSettingsLock);
    gDestinations = destinations;
    gDestinationPort = *listenPort;
}

// Builds the eight bytes by which others know this machine: six for the computer, two for the
// instance, so that two instances on one computer do not take each other's packets for their own.
// "M0123456789AB" with instance 2 gives 01 23 45 67 89 AB 00 02.
RemoteMachineId MakeMachineId(uint16_t instance) {
    RemoteMachineId id{};
    char stable[32] = {};
    CopyStableMachineID(stable, sizeof stable);
    // "M" and 12 hex digits: six bytes that stay the same for this computer, with or without a MAC.
    bool parsed = std::strlen(stable) == 13;
    for (int i = 0; parsed && i < 6; ++i) {
        unsigned byte = 0;
        // Reads two hex digits per byte, after the leading letter; the first pair that fails ends
        // the loop through its condition.
        if (std::sscanf(stable + 1 + 2 * i, "%2x", &byte) != 1) parsed = false;
        id[static_cast<size_t>(i)] = static_cast<uint8_t>(byte);
    }
    // A stable id of another form falls back on the primary network address of the computer.
    if (!parsed) {
        ETHERNET_ADDRESS mac{};
        if (myGetPrimaryMacAddress(&mac)) std::memcpy(id.data(), mac.bytes, 6);
    }
    PutBE16(id.data() + 6, instance);
    // All zero marks a free slot: an id must never be that.
    if (std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; })) id[5] = 1;
    return id;
}

// ---- Sending ----------------------------------------------------------------------------------------
void SendTo(uint32_t fallbackAddress, const uint8_t* bytes, long length) {
    // The settings are copied so that the sends below run without the lock.
    std::vector<Destination> destinations;
    uint16_t port = kIPRemotePort;
    {
        std::lock_guard lock(gSettingsLock);
        destinations = gDestinations;
        port = gDestinationPort;
    }
    ONETCPIPPORT* p = &TheGLRemote().port;
    // Listed destinations replace the broadcast address, they do not add to it: the fallback is
    // used only when the list is empty.
    if (destinations.empty()) {
        SendSocketsUDPMessage(p, fallbackAddress, port, length, bytes);
        return;
    }
    for (const Destination& d : destinations) SendSocketsUDPMessage(p, d.address, d.port, length, bytes);
}

// The start shared by all packets sent here: the magic at byte 0 and the id at byte 4. The fields
// of each kind therefore begin at byte 12.
void PutHeader(uint8_t* packet, uint32_t magic) {
    PutBE32(packet, magic);
    const RemoteMachineId& id = TheGLRemote().machineId;
    std::memcpy(packet + 4, id.data(), id.size());
}

// The field is 30 bytes, padded with zeros. A name of 30 bytes or more fills it with no zero at
// the end, so CopyName counts as well as looking for a zero.
void PutName(uint8_t* at) {
    const std::string name = GetOrvaneName();
    std::memset(at, 0, 30);
    std::memcpy(at, name.data(), std::min<size_t>(name.size(), 30));
}

void SendDoCommandPacket(int16_t command) {
    std::array<uint8_t, kRemoteDoCommandPacketSize> packet{};
    PutHeader(packet.data(), kRemoteDoCommandMagic);
    // Widened with its sign: -2 goes out as 0xFFFFFFFE, and the receiver gets -2 back from the low
    // 16 bits.
    PutBE32(packet.data() + 16, static_cast<uint32_t>(static_cast<int32_t>(command)));
    // Commands and presets fall back on the general broadcast address; the subnet choice of
    // GetSyncBroadcastAddress applies to layer and sync packets only.
    SendTo(0xFFFFFFFFu, packet.data(), static_cast<long>(packet.size()));
}

void SendPresetPacket(uint32_t preset) {
    std::array<uint8_t, kRemotePresetPacketSize> packet{};
    PutHeader(packet.data(), kRemotePresetMagic);
    PutBE32(packet.data() + 16, preset);
    SendTo(0xFFFFFFFFu, packet.data(), static_cast<long>(packet.size()));
}

// Sends the parameters of the layers four to a packet. Each packet names its first layer and its
// count, so a receiver can store it without the others, and one lost packet costs only its own
// four layers.
void SendLayerPackets() {
    const uint32_t to = GetSyncBroadcastAddress();
    const int32_t live = GetNumOrv3Layers();
    for (int first = 0; first < kRemoteLayers; first += 4) {
        const int count = std::min(4, kRemoteLayers - first);
        std::array<uint8_t, kRemoteLayersPacketSize> packet{};
        PutHeader(packet.data(), kRemoteLayersMagic);
        PutBE16(packet.data() + 12, static_cast<uint16_t>(first));
        // Taken per packet, so the packets of one pass carry numbers that follow each other.
        PutBE32(packet.data() + 16, outputFrameCount.fetch_add(1));
        PutName(packet.data() + 20);
        PutBE16(packet.data() + 50, static_cast<uint16_t>(count));
        for (int n = 0; n < count; ++n) {
            const int layer = first + n;
            ONEGLMOVIE* m = layer < live ? GetGLMovie(layer) : nullptr;
            if (!m) continue;  // a layer that is not live goes as zero words
            // Block n lies at a fixed place after the 52-byte head. A skipped layer leaves its
            // block in place, so the receiver can work out the layer as first plus n.
            uint8_t* block = packet.data() + 52 + n * kRemoteLayerParameters * 4;
            for (int p = 0; p < kRemoteLayerParameters; ++p)
                PutBE32(block + p * 4, FloatBits(m->parameters[static_cast<size_t>(p)].value.load()));
        }
        SendTo(to, packet.data(), static_cast<long>(packet.size()));
    }
}

// The short form for frame sync: three values of each live layer, all in one packet. Layers beyond
// the live ones stay zero.
void SendSyncPacket() {
    std::array<uint8_t, kRemoteSyncPacketSize> packet{};
    PutHeader(packet.data(), kRemoteSyncMagic);
    // The layout differs from the layer packet: the count is at byte 12 rather than 16, and the
    // name at 18 rather than 20. ReceiveSync reads the same places.
    PutBE32(packet.data() + 12, outputFrameCount.fetch_add(1));
    PutName(packet.data() + 18);
    const int32_t live = std::min<int32_t>(GetNumOrv3Layers(), kRemoteLayers);
    for (int layer = 0; layer < live; ++layer) {
        ONEGLMOVIE* m = GetGLMovie(layer);
        if (!m) continue;
        // Eight bytes per layer after the 52-byte head: the entry of layer 3 starts at byte 76.
        uint8_t* entry = packet.data() + 52 + 8 * layer;
        // Goes through a signed 64-bit integer because casting a negative float straight to an
        // unsigned type is undefined; then the low 16 bits are kept, so -1 travels as 0xFFFF.
        PutBE16(entry, static_cast<uint16_t>(TruncToInt64(m->parameters[39].value.load())));
        PutBE16(entry + 2, static_cast<uint16_t>(TruncToInt64(m->parameters[16].value.load())));
        PutBE32(entry + 4, static_cast<uint32_t>(TruncToInt64(m->parameters[37].value.load())));
    }
    SendTo(GetSyncBroadcastAddress(), packet.data(), static_cast<long>(packet.size()));
}

bool QueueEntry(const ONE_REMOTE_OUTPUT_COMMAND& entry) {
    std::lock_guard lock(gQueueLock);
    // When the ring is full the new entry is refused and the waiting ones keep their order.
    if (!gQueueCreated || gQueueCount >= gQueue.size()) return false;
    // The index wraps: in a ring of 4 with first 3 and count 2, the new entry goes to place 1.
    gQueue[(gQueueFirst + gQueueCount) % gQueue.size()] = entry;
    ++gQueueCount;
    return true;
}

// Copies one entry out and lets go of the lock, so that the packet is sent while other threads can
// queue.
bool TakeEntry(ONE_REMOTE_OUTPUT_COMMAND* out) {
    std::lock_guard lock(gQueueLock);
    if (gQueueCount == 0) return false;
    *out = gQueue[gQueueFirst];
    gQueueFirst = (gQueueFirst + 1) % gQueue.size();
    --gQueueCount;
    return true;
}

// ---- Receiving --------------------------------------------------------------------------------------
// The slot of `id`, claiming the first free one for a new sender; -1 when all 20 are taken.
// Called with the slots lock held. *claimed says whether the slot was free until now.
int FindOrClaimSlot(const uint8_t* id, bool* claimed) {
    GL_REMOTE& r = TheGLRemote();
    *claimed = false;
    // The whole table is searched for the id before a free slot is claimed, so one sender never
    // holds two slots. An all-zero id would match a free slot here; ReceiveIPRemoteDatagram turns
    // it away first.
    for (int i = 0; i < kMaxRemoteMachines; ++i)
        if (std::memcmp(r.slots[static_cast<size_t>(i)].machineId.data(), id, 8) == 0) return i;
    for (int i = 0; i < kMaxRemoteMachines; ++i) {
        ONE_REMOTE_MACHINE& s = r.slots[static_cast<size_t>(i)];
        if (std::all_of(s.machineId.begin(), s.machineId.end(), [](uint8_t b) { return b == 0; })) {
            // Writing the id is what takes the slot. Only ResetIPRemoteForTests gives it back, so
            // a machine keeps its slot while the program runs.
            std::memcpy(s.machineId.data(), id, 8);
            *claimed = true;
            return i;
        }
    }
    // The callers drop the packet then; machines already in the table are still heard.
    return -1;
}

void CounterCheck(ONE_REMOTE_MACHINE& s, uint32_t counter) {
    // Counts breaks in the sequence, not packets: after 5, a 9 adds one, not three. A packet that
    // arrives out of order counts as well.
    if (counter != s.lastPacketCounter + 1u) ++s.missedPackets;
    s.lastPacketCounter = counter;
}

void CopyName(ONE_REMOTE_MACHINE& s, const uint8_t* at) {
    // Cleared first, so that a shorter new name leaves no letters of the old one behind.
    std::memset(s.name, 0, sizeof s.name);
    for (int i = 0; i < 30 && at[i]; ++i) s.name[i] = static_cast<char>(at[i]);
}

// A word from the wire into a slot value: a value that is not a number keeps the one before.
void StoreWord(float& slotValue, uint32_t bits) {
    const float f = BitsFloat(bits);
    // Infinities are refused too, so slot values stay finite for the comparisons and conversions
    // that read them.
    if (std::isfinite(f)) slotValue = f;
}

// A remembered mimicked machine is chosen once it is heard (the slots are empty at load).
void ChooseRememberedMachine(int slot, const ONE_REMOTE_MACHINE& s) {
    const uint32_t pending = gPendingMimicAddress.load();
    // A claimed slot is not enough: it must be active and come from the remembered address. The
    // callers hold the slots lock, so the slot cannot change during the test.
    if (pending == 0 || !s.active || s.senderAddress != pending) return;
    uint32_t expected = pending;
    // The exchange succeeds once per remembered address, so the machine is chosen and logged a
    // single time. If another address was stored meanwhile, it fails and that one goes on waiting.
    if (gPendingMimicAddress.compare_exchange_strong(expected, 0)) {
        whichPreviewRemoteOrvane.store(static_cast<int16_t>(slot));
        mimicRemoteOrvane.store(true);
        printToLog(kLogWrite, kLogStartup, 0, 0, "IP remote: mimicking remote %d (%s) again", slot + 1,
                   Dotted(s.senderAddress).c_str());
    }
}

// Stores a layer packet or, with mega set, its variant that starts at layer 0. The caller has
// checked the exact length, so the fixed offsets below lie within the datagram.
void ReceiveLayers(uint32_t sender, const uint8_t* d, bool mega) {
    const int64_t received = MonotonicNanos();
    GL_REMOTE& r = TheGLRemote();
    std::lock_guard lock(r.slotsLock);
    bool claimed = false;
    const int slot = FindOrClaimSlot(d + 4, &claimed);
    if (slot < 0) return;
    ONE_REMOTE_MACHINE& s = r.slots[static_cast<size_t>(slot)];
    CounterCheck(s, GetBE32(d + 16));
    s.senderAddress = sender;
    const int first = mega ? 0 : GetBE16(d + 12);
    const int count = GetBE16(d + 50);
    // The packet that claims a slot marks it active; the name and the update time are taken from
    // the sender's next layer packet on. The values below are stored in both cases.
    if (claimed) {
        s.active = 1;
    } else {
        CopyName(s, d + 20);
        s.lastUpdateFrame = GetOrvaneOutputFrameCount();
    }
    // Layer indexes and counts from the wire are bounded: nothing beyond layer 31 or block 4.
    const int blocks = (mega && !claimed) ? 4 : count;
    // A mega packet from a known sender is taken as four blocks whatever its count says; otherwise
    // the count decides. A bad count stores no values, though the counter and the address were
    // already taken.
    if (blocks < 1 || blocks > 4) return;
    for (int n = 0; n < blocks; ++n) {
        const int layer = first + n;
        // The first layer may be as high as 65535 on the wire. With 32 layers, a first layer of 30
        // and four blocks store layers 30 and 31 and stop.
        if (layer < 0 || layer >= kRemoteLayers) break;
        const uint8_t* block = d + 52 + n * kRemoteLayerParameters * 4;
        for (int p = 0; p < kRemoteLayerParameters; ++p) StoreWord(s.values[layer][p], GetBE32(block + p * 4));
        // The clock gets the value as stored, so a frame word that was not a number repeats the
        // earlier frame instead of upsetting it.
        r.frameClocks[static_cast<size_t>(slot)][static_cast<size_t>(layer)].Heard(TruncToInt32Held(s.values[layer][37]),
                                                                                     received);
    }
    ChooseRememberedMachine(slot, s);
}

void ReceiveSync(uint32_t sender, const uint8_t* d) {
    const int64_t received = MonotonicNanos();  // before the lock: the time the message came in
    GL_REMOTE& r = TheGLRemote();
    std::lock_guard lock(r.slotsLock);
    bool claimed = false;
    const int slot = FindOrClaimSlot(d + 4, &claimed);
    if (slot < 0) return;
    ONE_REMOTE_MACHINE& s = r.slots[static_cast<size_t>(slot)];
    // The count shares one sequence with the layer packets, as the sender uses one counter for
    // both.
    CounterCheck(s, GetBE32(d + 12));
    CopyName(s, d + 18);
    s.lastUpdateFrame = GetOrvaneOutputFrameCount();
    s.active = 1;
    s.senderAddress = sender;
    // All entries are read, those of layers the sender does not have too. They arrive as zeros,
    // and a zero in value 39 matches no one: OrvVGetMostRecentGetIsRemoteActive refuses sync id 0.
    for (int layer = 0; layer < kRemoteLayers; ++layer) {
        const uint8_t* e = d + 52 + 8 * layer;
        s.values[layer][39] = static_cast<float>(GetBE16(e));
        s.values[layer][16] = static_cast<float>(GetBE16(e + 2));
        s.values[layer][37] = static_cast<float>(GetBE32(e + 4));
        r.frameClocks[static_cast<size_t>(slot)][static_cast<size_t>(layer)].Heard(TruncToInt32Held(s.values[layer][37]),
                                                                                     received);
    }
    ChooseRememberedMachine(slot, s);
}

void ReceiveSmall(uint32_t sender, const uint8_t* d) {
    GL_REMOTE& r = TheGLRemote();
    std::lock_guard lock(r.slotsLock);
    bool claimed = false;
    const int slot = FindOrClaimSlot(d + 4, &claimed);
    if (slot < 0) return;
    ONE_REMOTE_MACHINE& s = r.slots[static_cast<size_t>(slot)];
    // Stored without CounterCheck, so this packet never adds to the missed ones. The update time
    // stays as it was too, so it does not make the machine the most recent one.
    s.lastPacketCounter = GetBE32(d + 16);
    s.smallPacketValue = GetBE16(d + 12);
    s.senderAddress = sender;
    if (claimed) s.active = 1;
    ChooseRememberedMachine(slot, s);
}

void NoteRefused(uint32_t sender) {
    gRefusedCount.fetch_add(1);
    bool log = false;
    {
        std::lock_guard lock(gAllowedLock);
        // insert reports true only for an address not seen before, which gives one line per
        // sender. At 256 addresses the logging stops, so neither the set nor the log can grow
        // without end; the count goes on.
        if (gRefusedLogged.size() < 256) log = gRefusedLogged.insert(sender).second;
    }
    if (log)
        printToLog(kLogWrite, kLogStartup, 0, 0,
                   "IP remote: packets from %s ignored (not in OrvIPRemote/allowedSenders or the network servers)",
                   sender ? Dotted(sender).c_str() : "0.0.0.0");
}

void CheckListenError() {
    const int32_t err = TheGLRemote().port.initError.load();
    // The exchange stands last so that the flag is used up only when there is an error to report.
    if (gPortOpen.load() && err != 0 && !gListenErrorLogged.exchange(true))
        printToLog(kLogWrite, kLogStartup, 0, 0, "IP remote: cannot listen on UDP port %u (error %d)", gListenPort.load(),
                   err);
}

}  // namespace

// ---- The port and the broadcast -------------------------------------------------------------------

int32_t OrvIIIStartupRemoteGLPort(uint8_t) {
    std::lock_guard start(gStartLock);
    // A second call changes nothing: new settings take effect only after a shut-down and another
    // start.
    if (gPortOpen.load()) return 0;
    uint16_t port = kIPRemotePort, instance = 0;
    ReadSettings(&port, &instance);
    {
        std::lock_guard lock(gQueueLock);
        // From here QueueEntry accepts commands; they wait for the first broadcast after the port
        // is open.
        gQueueCreated = true;
    }
    GL_REMOTE& r = TheGLRemote();
    r.machineId = MakeMachineId(instance);  // before the receive thread starts
    // Filled before the port opens, or the first packets of permitted machines would be refused
    // and logged.
    RefreshIPRemoteAllowedSenders();
    // The port's type, number and callback must be in place before InitialiseSocketsUDP, which
    // works from this structure.
    r.port.portType.store(kUDPPort);
    r.port.tcpPort.store(port);
    r.port.receiveCallback = &OrvIIIreceiveGLRemoteCommand;
    r.port.initError.store(0);
    gListenPort.store(port);
    gListenErrorLogged.store(false);
    InitialiseSocketsUDP(&r.port);
    // Set last, so that the render task does not send through a port that is still being set up.
    gPortOpen.store(true);
    InitPrintfDEBUG_INIT("IP remote on UDP port %u\n", static_cast<unsigned>(port));
    return 0;
}

void ShutdownIPRemote() {
    std::lock_guard start(gStartLock);
    // The exchange lets one call through, and a port that is not open needs nothing. The flag
    // falls before the closing, so later broadcasts already stop at it.
    if (!gPortOpen.exchange(false)) return;
    CloseDownSocketsTCPPort(&TheGLRemote().port);
    TheGLRemote().port.inUse.store(0);
}

bool IsIPRemotePortOpen() { return gPortOpen.load(); }
// gListenPort keeps its number after a shut-down, hence the test of the open flag.
uint16_t GetIPRemoteLocalPort() { return gPortOpen.load() ? gListenPort.load() : 0; }

RemoteMachineId GetIPRemoteMachineId() { return TheGLRemote().machineId; }

int32_t OrvVDoOutputRemoteBroadcast() {
    if (!gPortOpen.load()) return 0;
    // Waiting commands go first and in each mode, also when the mode sends no layer or sync
    // packets.
    OrvaneMachineSendOutputCommandIfAvailable();
    switch (GetRemoteBroadcastMode()) {
    case 1:
        SendLayerPackets();
        break;
    case 2:
        SendSyncPacket();
        break;
    default:
        break;
    }
    return 0;
}

void OrvaneMachineSendOutputCommandIfAvailable() {
    ONE_REMOTE_OUTPUT_COMMAND entry;
    // Runs until the queue is empty, so entries added by other threads during the sends go out in
    // the same pass.
    while (TakeEntry(&entry)) {
        if (entry.kind == 1)
            SendDoCommandPacket(static_cast<int16_t>(entry.value));
        else if (entry.kind == 2)
            SendPresetPacket(entry.value);
    }
}

int32_t OrvaneMachineQueueUpOutputCommand(int16_t command) {
    ONE_REMOTE_OUTPUT_COMMAND e;
    e.kind = 1;
    e.value = static_cast<uint32_t>(static_cast<int32_t>(command));
    // The result is not passed on: the 1 returned does not tell whether the entry found room.
    QueueEntry(e);
    return 1;
}

int32_t OrvaneMachineQueueUpPresetCommand(int32_t preset, int32_t a, int32_t b) {
    ONE_REMOTE_OUTPUT_COMMAND e;
    e.kind = 2;
    e.value = static_cast<uint32_t>(preset);
    e.extra1 = static_cast<uint32_t>(a);
    e.extra2 = static_cast<uint32_t>(b);
    QueueEntry(e);
    return 1;
}

int32_t OrvIIISendRemoteDoCommand(int32_t, int16_t command) {
    // Sent at once on the calling thread, ahead of anything that still waits in the queue.
    if (gPortOpen.load()) SendDoCommandPacket(command);
    return 0;
}

int32_t OrvIIISendRemoteDoPreset(int32_t, int32_t preset, int32_t, int32_t) {
    if (gPortOpen.load()) SendPresetPacket(static_cast<uint32_t>(preset));
    return 0;
}

uint32_t GetSyncBroadcastAddress() {
    // Picks the broadcast address for layer and sync packets. It has no effect while destinations
    // are listed, because SendTo then ignores it.
    switch (GetRemoteBroadcastAddressSubnet()) {
    case 1: return 0xC0FFFFFFu;   // 192.255.255.255
    case 2: return 0xC0A8FFFFu;   // 192.168.255.255
    case 10: return 0x0AFFFFFFu;  // 10.255.255.255
    case 20: return 0x02FFFFFFu;  // 2.255.255.255
    default: return 0xFFFFFFFFu;
    }
}

// ---- Receiving ----------------------------------------------------------------------------------------

int32_t OrvIIIreceiveGLRemoteCommand(ONETCPIPPORT* port, const uint8_t* bytes, int32_t length) {
    if (!port) return 0;
    // The port's receive thread times the frames that other machines send: on a busy computer it
    // must not wait for a processor behind everything else. It asks once for real-time priority,
    // below the render task's; a refusal is reported once and it runs on as it was.
    thread_local bool askedPriority = false;
    // The flag is per thread, so the new receive thread after a restart asks again. It is set
    // before the request, so a refusal is not repeated with every packet.
    if (!askedPriority) {
        askedPriority = true;
        platform::RequestFifoPriority(platform::CurrentThread(), 30);
    }
    return ReceiveIPRemoteDatagram(port->lastSender.load(), bytes, length);
}

// Decides whether a datagram is acted on. The tests run from cheap to specific: size, known magic,
// permitted sender, id, then the exact length of its kind. What fails is ignored, and the result
// is 0 in all cases.
int32_t ReceiveIPRemoteDatagram(uint32_t sender, const uint8_t* d, int32_t length) {
    // 12 bytes are the 4 of the magic and the 8 of the id, which are read below before the length
    // of the kind is checked.
    if (!d || length < 12 || length > 4096) return 0;  // no magic and id: nothing to look at
    const uint32_t magic = GetBE32(d);
    // Unknown magics leave before the sender check, so stray traffic of other programs is neither
    // counted nor logged as refused.
    switch (magic) {
    case kRemoteLayersMagic: case kRemoteSyncMagic: case kRemoteDoCommandMagic: case kRemotePresetMagic:
    case kRemoteMegaMagic: case kRemoteSmallMagic: case kRemoteDoCommandStringMagic:
        break;
    default:
        return 0;  // another magic (0x81415927 among them)
    }
    // Only machines this one listens to are heard: a do-command may quit or restart it.
    if (!IsIPRemoteSenderAllowed(sender)) {
        NoteRefused(sender);
        return 0;
    }
    // A zero id is a free slot's, and this machine's own packets coming back are not another machine.
    static constexpr uint8_t kZero[8] = {};
    if (std::memcmp(d + 4, kZero, 8) == 0) return 0;
    const RemoteMachineId& own = TheGLRemote().machineId;
    const bool fromThisMachine = std::memcmp(d + 4, own.data(), 8) == 0;
    if (fromThisMachine) return 0;
    // Each kind must have its exact length; the functions called here read at fixed offsets and do
    // not check again.
    switch (magic) {
    case kRemoteLayersMagic:
        if (length == kRemoteLayersPacketSize) ReceiveLayers(sender, d, false);
        break;
    case kRemoteMegaMagic:
        if (length == kRemoteLayersPacketSize) ReceiveLayers(sender, d, true);
        break;
    case kRemoteSyncMagic:
        if (length == kRemoteSyncPacketSize) ReceiveSync(sender, d);
        break;
    case kRemoteSmallMagic:
        if (length == kRemoteSmallPacketSize) ReceiveSmall(sender, d);
        break;
    case kRemoteDoCommandMagic:
        if (length == kRemoteDoCommandPacketSize)
            OrvaneMachineReceivedRemoteDoCommand(static_cast<int16_t>(GetBE32(d + 16) & 0xFFFF), fromThisMachine ? 1 : 0);
        break;
    case kRemotePresetMagic:
        if (length == kRemotePresetPacketSize) {
            // Read as unsigned, so a negative number, such as -1 sent as 0xFFFFFFFF, fails the
            // same upper limit.
            const uint32_t preset = GetBE32(d + 16);
            // Presets run from 0 to 799; anything else on the wire is not a preset.
            if (preset < 800) PutPresetInCommandBufferFromIPRemote(static_cast<long>(preset), 0, 0, fromThisMachine);
        }
        break;
    default:  // the do-command string packet: recognised, not acted on
        break;
    }
    return 0;
}

uint32_t GetIPRemoteRefusedCount() { return gRefusedCount.load(); }

// ---- Sender checks ------------------------------------------------------------------------------------

namespace {
// The network servers' hosts (they may change while the program runs).
void RefreshNetworkServerSenders() {
    // Built aside and moved in under the lock, so the receive thread sees the old set or the new
    // one, never a part.
    std::set<uint32_t> fromServers;
    const int32_t servers = GetNetworkServerCount();
    for (int32_t i = 0; i < servers; ++i) {
        const ONE_NETWORK_SERVER* s = GetNetworkServerInfo(i);
        if (!s || !s->address[0]) continue;
        uint32_t a = 0;
        uint16_t port = 0;
        // Only written addresses: this runs on the main thread, which must not wait for a resolver.
        if (ParseHostPort(s->address, &a, &port, false)) fromServers.insert(net::ApplyNetworkPolicy(a, net::AddressUse::Destination));
    }
    std::lock_guard lock(gAllowedLock);
    gAllowedFromServers = std::move(fromServers);
}
}  // namespace

void RefreshIPRemoteAllowedSenders() {
    std::set<uint32_t> fromSetting;
    for (const std::string& entry : SplitList(SettingText("OrvIPRemote/allowedSenders"))) {
        uint32_t a = 0;
        // The port is parsed but not used: a sender is matched by its address alone, whatever port
        // it sends from.
        uint16_t port = 0;
        // Names are looked up here, which may wait, so this belongs to the start and not to the
        // idle pass. An entry that cannot be used is left out.
        if (ParseHostPort(entry, &a, &port, true)) fromSetting.insert(a);
    }
    {
        std::lock_guard lock(gAllowedLock);
        gAllowedFromSetting = std::move(fromSetting);
    }
    RefreshNetworkServerSenders();
}

bool IsIPRemoteSenderAllowed(uint32_t address) {
    std::lock_guard lock(gAllowedLock);
    // Being in either set is enough. With both empty, no one is heard.
    return gAllowedFromSetting.count(address) != 0 || gAllowedFromServers.count(address) != 0;
}

// ---- The slots and the choice ---------------------------------------------------------------------

bool ReadRemoteMachineSlot(int32_t slot, ONE_REMOTE_MACHINE* out) {
    // An index outside the table fails; a slot not yet claimed is still copied, so callers look at
    // active or the address themselves.
    if (!ValidSlot(slot) || !out) return false;
    GL_REMOTE& r = TheGLRemote();
    std::lock_guard lock(r.slotsLock);
    *out = r.slots[static_cast<size_t>(slot)];
    return true;
}

bool OrvIIIGetIsRemoteActive(int32_t slot) {
    if (!ValidSlot(slot)) return false;
    GL_REMOTE& r = TheGLRemote();
    std::lock_guard lock(r.slotsLock);
    return r.slots[static_cast<size_t>(slot)].active != 0;
}

// Gives a remote value and tells whether to treat it as changed. After a change the next ten reads
// also return true: the change sets the counter to 10, each read takes one off, and the twelfth
// read of an unchanged value returns false.
bool OrvIIIGetRemoteGLParameter(int32_t slot, int32_t layer, int32_t parameter, float* value) {
    if (!value || layer < 0 || layer >= kRemoteLayers || parameter < 0 || parameter >= kRemoteLayerParameters ||
        !ValidSlot(slot))
        return false;
    GL_REMOTE& r = TheGLRemote();
    std::lock_guard lock(r.slotsLock);
    ONE_REMOTE_MACHINE& s = r.slots[static_cast<size_t>(slot)];
    // The value is handed over before the comparison, so it is current even when the result is
    // false.
    const float v = s.values[layer][parameter];
    *value = v;
    // The earlier value and the counter belong to the slot, not to the caller: two readers of the
    // same parameter use up the same ten reads.
    float& previous = s.previous[layer][parameter];
    int16_t& counter = s.changeCounters[layer][parameter];
    if (!(v == previous)) {  // a NaN always differs
        previous = v;
        counter = 10;
        return true;
    }
    if (counter > 0) {
        --counter;
        return true;
    }
    return false;
}

// Finds the layer with this sync id on the machine updated last, and gives its frame as of now.
// The frame is 0 whenever nothing is found.
bool OrvVGetMostRecentGetIsRemoteActive(int32_t syncId, int32_t* frame) {
    if (frame) *frame = 0;
    if (syncId == 0) return false;
    GL_REMOTE& r = TheGLRemote();
    std::lock_guard lock(r.slotsLock);
    bool found = false;
    uint32_t bestUpdate = 0;
    int32_t bestFrame = 0;
    int bestSlot = 0, bestLayer = 0;
    for (int i = 0; i < kMaxRemoteMachines; ++i) {
        const ONE_REMOTE_MACHINE& s = r.slots[static_cast<size_t>(i)];
        // Slots do not expire: a machine gone silent stays a candidate, and loses only to one with
        // a later update.
        if (!s.active) continue;
        for (int layer = 0; layer < kRemoteLayers; ++layer) {
            // The id is compared as a whole number: a stored 3.7 matches 3.
            if (TruncToInt32Held(s.values[layer][39]) != syncId) continue;
            // Ties go to the later slot and the later layer.
            if (!found || s.lastUpdateFrame >= bestUpdate) {
                found = true;
                bestUpdate = s.lastUpdateFrame;
                bestFrame = TruncToInt32Held(s.values[layer][37]);
                bestSlot = i;
                bestLayer = layer;
            }
        }
    }
    // The leader's frame now, read off the frames heard and when they came, rather than the last
    // frame heard, which on a busy computer may have waited.
    if (found)
        r.frameClocks[static_cast<size_t>(bestSlot)][static_cast<size_t>(bestLayer)].FrameAt(MonotonicNanos(), &bestFrame);
    if (frame) *frame = found ? bestFrame : 0;
    return found;
}

namespace {
void SlotTexts(const ONE_REMOTE_MACHINE& s, std::string* name, std::string* address) {
    if (name) *name = s.name[0] ? std::string(s.name) : std::string("No Name");
    if (address) {
        const uint32_t a = s.senderAddress;
        char text[20];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 255u, (a >> 16) & 255u, (a >> 8) & 255u, a & 255u);
        *address = text;
    }
}
}  // namespace

bool OrvIIIGetRemoteInfoStrings(int32_t slot, std::string* name, std::string* address, std::string* counter) {
    ONE_REMOTE_MACHINE s;
    if (!ReadRemoteMachineSlot(slot, &s)) return false;
    SlotTexts(s, name, address);
    if (counter) *counter = std::to_string(s.lastPacketCounter);
    return true;
}

bool OrvIIIGetRemoteGLDeviceStrings(int16_t step, std::string* name, std::string* address, std::string* frames) {
    // Step 0 starts again at slot 0; any other step moves on by one, whatever its size, so a
    // caller has to begin with 0.
    if (step == 0)
        gDeviceStringsStep = 0;
    else
        ++gDeviceStringsStep;
    ONE_REMOTE_MACHINE s;
    // The first inactive slot ends the list. None is missed, since slots are claimed from the
    // front and become active with the claiming packet.
    if (!ReadRemoteMachineSlot(gDeviceStringsStep, &s) || !s.active) return false;
    SlotTexts(s, name, address);
    // Packet count and gaps: 1500 and 3 give "1500  (3)".
    if (frames) *frames = std::to_string(s.lastPacketCounter) + "  (" + std::to_string(s.missedPackets) + ")";
    return true;
}

void SetRemoteSaveSettings(bool on) { saveTheRemoteSettings.store(on); }
bool GetRemoteSaveSettings() { return saveTheRemoteSettings.load(); }
void SetRemotePreviewOrvane(int32_t slot) { whichPreviewRemoteOrvane.store(static_cast<int16_t>(slot)); }

bool getIsRemoteMimicing(int32_t* slot) {
    // The slot is given even when mimicking is off, so callers must look at the result before they
    // use it.
    if (slot) *slot = whichPreviewRemoteOrvane.load();
    return mimicRemoteOrvane.load();
}

bool SetIsRemoteMimicing(bool on, int32_t slot) {
    // The slot is stored before the flag, so a thread that sees mimicking turned on finds the new
    // slot already there.
    whichPreviewRemoteOrvane.store(static_cast<int16_t>(slot));
    mimicRemoteOrvane.store(on);
    return on;
}

void FindAndSetRemoteFromHostAddress(uint32_t address) {
    // 0 is also the address of a slot never heard, so it cannot name a machine.
    if (address == 0) return;
    GL_REMOTE& r = TheGLRemote();
    int found = -1;
    {
        std::lock_guard lock(r.slotsLock);
        for (int i = 0; i < kMaxRemoteMachines; ++i) {
            const ONE_REMOTE_MACHINE& s = r.slots[static_cast<size_t>(i)];
            if (s.active && s.senderAddress == address) found = i;  // the last match wins
        }
    }
    // With no match the present choice stays as it is.
    if (found >= 0) SetIsRemoteMimicing(true, found);
}

void SaveOrvanneRemoteIPPrefs() {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/saveTheRemoteSettings", 0,
                                       saveTheRemoteSettings.load() ? 1 : 0);
    // The address is saved rather than the slot: slots are given out in the order machines are
    // heard, so the same machine may have another slot next time.
    uint32_t address = 0;
    int32_t slot = 0;
    if (getIsRemoteMimicing(&slot)) {
        ONE_REMOTE_MACHINE s;
        if (ReadRemoteMachineSlot(slot, &s)) address = s.senderAddress;
    } else {
        // Still waiting to hear the remembered machine: it stays remembered.
        address = gPendingMimicAddress.load();
    }
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/remoteClientAddress/fHost", 0,
                                       static_cast<int32_t>(address));
}

void LoadOrvanneRemoteIPPrefs() {
    uint8_t save = 0;
    uint32_t address = 0;
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/saveTheRemoteSettings", 0, 1, &save);
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OrvIPRemote/remoteClientAddress/fHost", 0, 4, &address);
    saveTheRemoteSettings.store(save != 0);
    // The remembered machine is taken up only when saving was switched on; the zeros set above
    // make missing preferences end here.
    if (save == 0 || address == 0) return;
    FindAndSetRemoteFromHostAddress(address);
    // Not heard yet (slots fill only as packets arrive): chosen when it is first heard.
    if (!mimicRemoteOrvane.load()) gPendingMimicAddress.store(address);
}

// Answers the menu by message: 0 gives the count, 1 the text of an item, 2 the item for the stored
// value, 3 stores the value for the item picked.
short RemoteSelectPullDownMenu(short message, PULLDOWNMENU* menu) {
    if (!menu) return 0;
    auto* value = static_cast<int16_t*>(menu->value);
    switch (message) {
    case 0:
        menu->count = kMaxRemoteMachines;
        return 1;
    case 1: {
        if (!menu->text) return 0;
        if (menu->index == 0) {
            std::snprintf(menu->text, kPullDownTextSize, "%s", "Remote Off");
            return 1;
        }
        ONE_REMOTE_MACHINE s;
        // Index 0 is "Remote Off", so the slot is one less than the index.
        if (!ReadRemoteMachineSlot(menu->index - 1, &s)) return 0;
        const std::string name = s.senderAddress == 0 ? std::string("No remote") : std::string(s.name);
        std::snprintf(menu->text, kPullDownTextSize, "Remote %d - %s %s", menu->index, name.c_str(),
                      Dotted(s.senderAddress).c_str());
        return 1;
    }
    case 2:
        // The 1-based item of the chosen slot: slot n is item n + 2 ("Remote Off" is item 1).
        return static_cast<short>(value ? *value + 2 : 0);
    // Item 5 stores slot 3, and message 2 turns slot 3 back into item 5; the two sums must stay
    // opposite.
    case 3:
        // The item (1-based) less one is the index; "Remote Off" (index 0) stores -1.
        if (value) *value = static_cast<int16_t>((menu->result & 0xFFFF) - 2);
        return 1;
    default:
        return 0;
    }
}

void ResetIPRemoteForTests() {
    // The port is closed first, so that packets do not refill the slots while they are cleared.
    // The locks below are taken one after another, never two together.
    ShutdownIPRemote();
    GL_REMOTE& r = TheGLRemote();
    {
        std::lock_guard lock(r.slotsLock);
        for (auto& s : r.slots) s = ONE_REMOTE_MACHINE{};
        for (auto& machine : r.frameClocks)
            for (auto& c : machine) c.Reset();
    }
    {
        std::lock_guard lock(gQueueLock);
        gQueueCreated = false;
        gQueueFirst = gQueueCount = 0;
    }
    {
        std::lock_guard lock(gAllowedLock);
        gAllowedFromSetting.clear();
        gAllowedFromServers.clear();
        gRefusedLogged.clear();
    }
    {
        std::lock_guard lock(gSettingsLock);
        gDestinations.clear();
        gDestinationPort = kIPRemotePort;
    }
    gRefusedCount.store(0);
    outputFrameCount.store(0);
    saveTheRemoteSettings.store(false);
    whichPreviewRemoteOrvane.store(0);
    mimicRemoteOrvane.store(false);
    gPendingMimicAddress.store(0);
    gDeviceStringsStep = 0;
}

// The main thread's idle pass: the network servers' hosts may change, and a port that could not
// listen is reported once.
void IPRemoteIdle(short) {
    // Plain static with no lock: the function relies on being called from one thread.
    static std::chrono::steady_clock::time_point last{};
    const auto now = std::chrono::steady_clock::now();
    // The idle pass may come very often; the work below is done at most once in two seconds.
    if (now - last < std::chrono::seconds(2)) return;
    last = now;
    if (gPortOpen.load()) {
        RefreshNetworkServerSenders();  // names in the setting were resolved as the port opened
        CheckListenError();
    }
}

}  // namespace orv
