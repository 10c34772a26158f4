#include "control/artnet.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "control/control_seams.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/identity.h"
#include "engine/render.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"
#include "platform/threads/threads.h"

namespace orv {

namespace net = platform::net;

namespace {

std::atomic<uint16_t> gPort{kArtNetPort};      // bound
std::atomic<uint16_t> gDestPort{kArtNetPort};  // sent to
std::atomic<uint8_t> enableArtNet{0};
std::atomic<uint8_t> artnetUseBroadcastArtnet{1};

class SystemClock final : public ArtNetClock {
public:
    uint32_t Ticks() override {
        using namespace std::chrono;
        auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        return static_cast<uint32_t>(ms * 60 / 1000);
    }
    uint32_t Frames() override { return GetOrvaneOutputFrameCount(); }
};

// The node's one socket: bound to the node's port, used to receive and to send (so that every
// packet leaves from port 6454, as nodes expect). The render task's polls and the receive task's
// replies send while the main thread may open or close the socket (the input device's load and
// quit): the socket changes only under the send lock. The receive task reads without it; it runs
// only while the socket is open.
class UdpTransport final : public ArtNetTransport {
public:
    net::Socket socket;
    int Send(uint32_t address, const uint8_t* bytes, size_t length) override {
        std::lock_guard lock(sendLock_);
        if (!socket) return -1;
        ssize_t n = net::SendTo(socket, address, gDestPort.load(), bytes, length);
        return n == static_cast<ssize_t>(length) ? 0 : -1;
    }
    void Adopt(net::Socket opened) {
        std::lock_guard lock(sendLock_);
        socket = std::move(opened);
    }
    void Close() {
        std::lock_guard lock(sendLock_);
        socket.Close();
    }

private:
    std::mutex sendLock_;
};

// The port record of the node: the engine, its socket and its receive task.
struct ArtNetRemote {
    SystemClock clock;
    UdpTransport transport;
    ArtNetNode node{transport, clock};
    net::WakeEvent wake;
    std::thread task;
    bool boundToOneAddress = false;  // hears no broadcasts, not even its own polls
    bool routesLoaded = false;       // the output routes were read from the settings
    std::atomic<bool> running{false};
    ArtNetRemote() = default;
    ArtNetRemote(const ArtNetRemote&) = delete;
    ArtNetRemote& operator=(const ArtNetRemote&) = delete;
    // A node still running when it goes (the end of the process) stops its receive task first.
    ~ArtNetRemote() {
        running.store(false);
        wake.Signal();
        if (task.joinable()) task.join();
    }
};

std::mutex gLock;  // creation and shut-down of TheArtNetRemote
// Opening and closing the node's port: the render task opens it as it starts, the DMX input device
// when its settings load, and either may come first.
std::mutex gStartLock;
std::unique_ptr<ArtNetRemote> TheArtNetRemote;
std::atomic<ArtNetNode*> gNode{nullptr};

std::atomic<bool> gLoggedSwitchedOff{false};

uint32_t AddressSetting(const char* key, uint32_t fallback) {
    char text[64] = {};
    uint32_t a = 0;
    if (GetCStringPreferences(kPrefsSettings, key, text, sizeof text) && net::ParseDottedIPv4(text, &a)) return a;
    return fallback;
}

// Receive task: every datagram on the port goes to the engine. The socket is non-blocking and
// the task waits on it (or on the wake event that stops it); a flood is bounded by the socket's
// receive buffer, and the engine's work per datagram is a check and one copy.
void ReceiveARTNETTask(ArtNetRemote* r) {
    platform::NameCurrentThread("orv-artnet-in");
    std::vector<uint8_t> buffer(65536);
    uint32_t lastAnnounce = r->clock.Ticks();
    while (r->running.load()) {
        // Bound to one address, the node hears neither its own polls nor anyone else's: it
        // announces itself at the poll interval instead, so controllers keep it on their lists.
        if (r->boundToOneAddress && r->clock.Ticks() - lastAnnounce > kPollIntervalTicks) {
            lastAnnounce = r->clock.Ticks();
            r->node.AnswerOwnPoll();
        }
        int w = net::WaitReadable(r->transport.socket.fd(), 500, &r->wake);
        if (w < 0) break;
        if (w == 0) {
            r->wake.Drain();
            continue;
        }
        for (int i = 0; i < 256 && r->running.load(); ++i) {
            uint32_t from = 0;
            uint16_t fromPort = 0;
            ssize_t n = net::ReceiveFrom(r->transport.socket, buffer.data(), buffer.size(), &from, &fromPort);
            if (n < 0) break;
            InetAddress sender;
            sender.type = 2;
            sender.port = fromPort;
            sender.host = from;
            ArtNetVerdict v = r->node.HandleDatagram(buffer.data(), static_cast<size_t>(n), sender);
            if (v == ArtNetVerdict::DmxStored) {
                uint8_t uni = buffer[14];
                ControlStats().LogAndTimeArtnetInput(uni);
                if (from != r->node.Config().localAddress) {
                    ControlStats().glPerformance(1, 133);
                    ControlStats().glPerformance(0, 133);
                }
            }
        }
    }
}

ArtNetNode* Node() { return gNode.load(std::memory_order_acquire); }

ArtNetRemote* EnsureRemote() {
    std::lock_guard lock(gLock);
    if (!TheArtNetRemote) {
        TheArtNetRemote = std::make_unique<ArtNetRemote>();
        gNode.store(&TheArtNetRemote->node, std::memory_order_release);
    }
    return TheArtNetRemote.get();
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------------------------

int32_t InitialiseArtNet() {
    enableArtNet.store(1);
    return 0;
}

int32_t GetArtNetEnableSetting() {
    int32_t v = 0;
    if (!GetIntegerPreferences(kPrefsSettings, "Artnet/enable", &v)) return -1;
    return v != 0 ? 1 : 0;
}

bool GetArtNetEnabled() {
    const int32_t setting = GetArtNetEnableSetting();
    return setting == 1 || (setting < 0 && enableArtNet.load() != 0);
}

int32_t ArtNetStartupRemotePorts(unsigned char) {
    std::lock_guard start(gStartLock);
    ArtNetRemote* r = EnsureRemote();
    r->node.MakeOutputPortMappings();
    if (GetArtNetEnableSetting() == 0 && enableArtNet.load() && !gLoggedSwitchedOff.exchange(true))
        printToLog(kLogWrite, kLogStartup, 0, 0, "Art-Net: switched off in its settings (Artnet/enable); the port stays closed");
    if (!GetArtNetEnabled() || r->node.IsOpen()) return 0;

    ArtNetNodeConfig c = r->node.Config();
    uint32_t bind = AddressSetting("Artnet/bindAddress", net::kAnyAddress);
    c.broadcastAddress = AddressSetting("Artnet/broadcastAddress", kArtNetLimitedBroadcast);
    c.pollAddress = AddressSetting("Artnet/pollAddress", c.broadcastAddress);
    uint32_t node = AddressSetting("Artnet/nodeAddress", 0);
    if (!node) node = ControlPixelMap().GetMachineArtnetTCPIPfAddress();
    if (!node) node = net::ApplyNetworkPolicy(bind, net::AddressUse::Bind);
    if (!node) {
        unsigned long info[2] = {0, 0};
        MyGetOTInetGetInterfaceInfo(info);
        node = net::ApplyNetworkPolicy(static_cast<uint32_t>(info[0]), net::AddressUse::Bind);
    }
    c.localAddress = node;
    r->node.SetConfig(c);

    int err = 0;
    r->transport.Adopt(net::OpenUdp(bind, gPort.load(), &err));
    if (!r->transport.socket) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Art-Net: cannot open UDP port %u (error %d)", gPort.load(), err);
        return 0;
    }
    // Consoles send every universe of a frame in one burst (255 x 530 bytes): room for a few
    // frames, so a burst is not dropped while the receive task wakes up.
    net::SetReceiveBuffer(r->transport.socket, 4 << 20);
    r->node.Open();
    r->boundToOneAddress = net::ApplyNetworkPolicy(bind, net::AddressUse::Bind) != net::kAnyAddress;  // before the task
    // A node announces itself once when it comes up, so controllers list it before their next poll.
    if (r->boundToOneAddress) r->node.AnswerOwnPoll();
    // The routes the node sends through are there before anything is sent.
    if (!r->routesLoaded) {
        r->routesLoaded = true;
        ArtnetDeviceMessages(1);
    }
    r->running.store(true);
    r->task = std::thread(ReceiveARTNETTask, r);
    std::string local = net::DottedIPv4(c.localAddress);
    InitPrintfDEBUG_INIT("Art-Net node on UDP port %u, node address %s\n", net::LocalPort(r->transport.socket),
                         local.c_str());
    return 0;
}

void ShutdownArtNet() {
    std::lock_guard start(gStartLock);
    std::lock_guard lock(gLock);
    if (!TheArtNetRemote) return;
    ArtNetRemote* r = TheArtNetRemote.get();
    r->running.store(false);
    r->wake.Signal();
    if (r->task.joinable()) r->task.join();
    r->node.Close();
    r->transport.Close();
}

void ReleaseArtNetForDevice() {
    if (GetArtNetEnableSetting() == 1) return;  // the settings keep the node on
    ShutdownArtNet();
}

void ResetArtNetForTest() {
    ShutdownArtNet();
    gLoggedSwitchedOff.store(false);
    std::lock_guard lock(gLock);
    gNode.store(nullptr);
    TheArtNetRemote.reset();
    enableArtNet.store(0);
    artnetUseBroadcastArtnet.store(1);
    gPort.store(kArtNetPort);
    gDestPort.store(kArtNetPort);
}

ArtNetNode* GetArtNetNode() { return Node(); }
void SetArtNetPortForTest(uint16_t port, uint16_t destinationPort) {
    gPort.store(port);
    gDestPort.store(destinationPort);
}
uint16_t GetArtNetLocalPort() {
    std::lock_guard lock(gLock);
    return TheArtNetRemote ? net::LocalPort(TheArtNetRemote->transport.socket) : 0;
}

// ---- Configuration -----------------------------------------------------------------------------

namespace {
const PREFS_ATTRIBUTE_KEY_VALUE theTZDMXOutputMode[] = {
    {"kTZDMXOUTPUT_DontSendNoChange_15TickSpace", "No Change every 7 seconds", 0, kAttrKeyDefault},
    {"kTZDMXOUTPUT_DontSendNoChange_1Second", "No Change every 1 second", 1, 0},
    {"kTZDMXOUTPUT_DontSendNoChange_5Hz", "No Change 5Hz", 2, 0},
    {"kTZDMXOUTPUT_SendContinuously", "Continuous Artnet", 10, 0},
};
std::atomic<int32_t> dmxOutputMode{0};
}  // namespace

const PREFS_ATTRIBUTE_KEY_VALUE* GetTZDMXOutputModeKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(theTZDMXOutputMode);
    return theTZDMXOutputMode;
}

int32_t SetTZOutputMode(long operation, long value) {
    switch (operation) {
    case 1:
        return dmxOutputMode.load();
    case 2:
        dmxOutputMode.store(static_cast<int32_t>(value));
        if (ArtNetNode* n = Node()) n->SetOutputMode(static_cast<int32_t>(value));
        return 0;
    case 5:
        return 1;
    default:
        return 0;
    }
}

uint8_t ToggleUsingBroadcastArtnet() {
    uint8_t v = artnetUseBroadcastArtnet.load() ? 0 : 1;
    artnetUseBroadcastArtnet.store(v);
    return v;
}
uint8_t GetUsingBroadcastArtnet() { return artnetUseBroadcastArtnet.load(); }
void SetUsingBroadcastArtnet(uint8_t on) { artnetUseBroadcastArtnet.store(on); }

// ---- Polling -----------------------------------------------------------------------------------

bool ArtNetPollDevices() {
    ArtNetNode* n = Node();
    if (!n) return false;
    if (!n->PollDevices()) return false;
    ControlPixelMap().SetArtnetSendError(n->LastSendResult());
    return true;
}

bool SendOIBOutputToArtNet10() { return ArtNetPollDevices(); }

void SetArtNetPollNow() {
    if (ArtNetNode* n = Node()) n->SetPollNow();
}

int16_t ArtNetSendPoll(int16_t) {
    ArtNetNode* n = Node();
    return n ? n->SendPoll() : -1;
}

int16_t ArtNetSendPollReply(int16_t unicast, const InetAddress& sender) {
    ArtNetNode* n = Node();
    return n ? n->SendPollReply(unicast != 0, sender) : -1;
}

ARTNET_POLL_RESULTS GetCurrentPollReplyResults() {
    ArtNetNode* n = Node();
    return n ? n->LastPollResults() : ARTNET_POLL_RESULTS{};
}

bool isThisMacArtnet(const uint8_t* address) {
    ArtNetNode* n = Node();
    return n && n->IsThisMachine(address);
}

// ---- Input -------------------------------------------------------------------------------------

void LatchArtNetInput() {
    if (ArtNetNode* n = Node()) n->LatchInputUniverses();
}
bool GetArtNetUniverseInputData(int16_t u, uint8_t** data) {
    ArtNetNode* n = Node();
    return n && n->GetUniverseInputData(u, data);
}
bool GetArtNetUniverseInfo(int16_t u, int32_t* packets, InetAddress* sender, int16_t* physical) {
    ArtNetNode* n = Node();
    return n && n->GetUniverseInfo(u, packets, sender, physical);
}
bool GetHaveArtNetInputUniverse(int16_t u) {
    ArtNetNode* n = Node();
    return n && n->GetHaveInputUniverse(u);
}
bool GetArtNetUniverseData(int16_t u, uint8_t** data) {
    ArtNetNode* n = Node();
    return n && n->GetUniverseData(u, data);
}
bool GetHasArtNetDMXChannelChanged(int16_t u, int16_t channel) {
    ArtNetNode* n = Node();
    return n && n->GetHasChannelChanged(u, channel);
}
bool GetArtNetUniverseDataCopy(int16_t u, uint8_t* data512, uint8_t* changed512) {
    ArtNetNode* n = Node();
    return n && n->CopyUniverseDataAndChanges(u, data512, changed512);
}
uint32_t GetGlobalArtnetActivity() {
    ArtNetNode* n = Node();
    return n ? n->GetGlobalActivity() : 0;
}

// ---- Output ------------------------------------------------------------------------------------

int16_t ArtNetSendOneUniverse(uint32_t destination, int16_t universe, const uint8_t* data, unsigned long length) {
    ArtNetNode* n = Node();
    if (!n) {
        ControlPixelMap().SetArtnetSendError(-1);
        return -1;
    }
    bool open = n->IsOpen();
    bool attempted = false;
    int16_t r = n->SendOneUniverse(destination, universe, data, length, &attempted);
    if (!open || attempted) ControlPixelMap().SetArtnetSendError(open ? r : -1);
    if (r == 0) {
        ControlStats().glPerformance(1, 134);
        ControlStats().glPerformance(0, 134);
    }
    return r;
}

int32_t SendOneRoutedOutputUniverse(int16_t logical, const uint8_t* data, long length) {
    ArtNetNode* n = Node();
    if (!n || length < 0) return 0;
    int32_t on = 1, type = 1, universe = logical;
    uint32_t address = kArtNetLimitedBroadcast;
    if (logical < 0 || logical >= kArtNetOutputUniverses) return 0;
    if (const ONE_ARTNET_PORT_MAPPING* m = n->OutputPortMappings()) {
        on = m[logical].onOff;
        type = m[logical].type;
        universe = m[logical].universe;
        address = m[logical].directAddress;
    }
    if (on && type == 1) ArtNetSendOneUniverse(address, static_cast<int16_t>(universe), data, static_cast<unsigned long>(length));
    return 0;
}

ONE_ARTNET_PORT_MAPPING* GetOutputPortMappings() {
    ArtNetNode* n = Node();
    return n ? n->OutputPortMappings() : nullptr;
}
bool GetHaveArtNetOutputUniverse(int16_t u) {
    ArtNetNode* n = Node();
    return n && n->GetHaveOutputUniverse(u);
}
int16_t GetHaveArtNetOutputError(int16_t u) {
    ArtNetNode* n = Node();
    return n ? n->GetHaveOutputError(u) : 0;
}
uint32_t GetHaveArtNetOutputCount(int16_t u) {
    ArtNetNode* n = Node();
    return n ? n->GetHaveOutputCount(u) : 0;
}

}  // namespace orv
