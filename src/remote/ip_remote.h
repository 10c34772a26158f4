// The IP remote between machines: every machine broadcasts the state of its layers once per
// rendered frame (every layer parameter, or only the frame-sync fields), and relays the
// do-commands and preset recalls queued for the other machines; every machine listens on the
// same UDP port and keeps what it hears from up to 20 other machines in the remote machine
// slots. The slots feed the HUD's remote pages, mimicking (this machine copies one remote
// machine's layers) and frame sync by sync id.
//
// Wire format (all integers big-endian, floats as the big-endian image of their IEEE bits):
//   layers   0xA1415927, 1364 bytes: id at 4, first layer at 12, counter at 16, name at 20 (30),
//            layer count at 50, four blocks of 82 words at 52
//   sync     0xAC4149F7, 308 bytes: id at 4, counter at 12, name at 18 (30), 32 entries of
//            (sync id u16, play mode u16, frame u32) at 52
//   do       0x56565656, 20 bytes: id at 4, command at 16
//   preset   0x76568656, 24 bytes: id at 4, preset (from 0) at 16
//   received only: 0x91415927 (layers from layer 0), 0x31415926 (20-byte small packet);
//   0x56525456 is recognised and ignored.
//
// Settings (main settings file): "OrvIPRemote/port" (12948) the port listened on and sent to;
// "OrvIPRemote/destinations" a list of "host[:port]" that every packet goes to (empty: the
// broadcast address of the machine settings' subnet code); "OrvIPRemote/allowedSenders" the
// hosts whose packets are heard (besides the network servers' hosts); "OrvIPRemote/instanceId"
// (0), the last two bytes of this machine's id, so that two instances on one computer differ.
//
// Threads: the broadcast runs on the render task; the queue is filled from any thread; packets
// are received on the port's own receive thread. The slots are written and read under one lock,
// so a reader never sees a packet half stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orv {

struct ONETCPIPPORT;
struct PULLDOWNMENU;

constexpr uint16_t kIPRemotePort = 12948;
constexpr int kMaxRemoteMachines = 20;
constexpr int kRemoteLayers = 32;
constexpr int kRemoteLayerParameters = 82;
constexpr int kRemoteOutputQueueSize = 50;

constexpr uint32_t kRemoteLayersMagic = 0xA1415927u;
constexpr uint32_t kRemoteSyncMagic = 0xAC4149F7u;
constexpr uint32_t kRemoteDoCommandMagic = 0x56565656u;
constexpr uint32_t kRemotePresetMagic = 0x76568656u;
constexpr uint32_t kRemoteMegaMagic = 0x91415927u;
constexpr uint32_t kRemoteOldMegaMagic = 0x81415927u;
constexpr uint32_t kRemoteSmallMagic = 0x31415926u;
constexpr uint32_t kRemoteDoCommandStringMagic = 0x56525456u;

constexpr int kRemoteLayersPacketSize = 1364;
constexpr int kRemoteSyncPacketSize = 308;
constexpr int kRemoteDoCommandPacketSize = 20;
constexpr int kRemotePresetPacketSize = 24;
constexpr int kRemoteSmallPacketSize = 20;
constexpr int kRemoteDoCommandStringPacketSize = 1340;

using RemoteMachineId = std::array<uint8_t, 8>;

// One remote machine slot (a copy of it is what ReadRemoteMachineSlot gives).
struct ONE_REMOTE_MACHINE {
    uint32_t lastPacketCounter = 0;
    uint32_t missedPackets = 0;
    uint16_t smallPacketValue = 0;
    char name[256] = {};
    RemoteMachineId machineId{};
    uint32_t senderAddress = 0;  // IPv4, host order
    uint8_t active = 0;
    uint32_t lastUpdateFrame = 0;
    float values[kRemoteLayers][kRemoteLayerParameters] = {};
    float previous[kRemoteLayers][kRemoteLayerParameters] = {};
    int16_t changeCounters[kRemoteLayers][kRemoteLayerParameters] = {};
};

// ---- The port and the broadcast (render task) --------------------------------------------------
// Reads the settings, makes the queue, opens the port and starts its receive thread. Answers 0.
int32_t OrvIIIStartupRemoteGLPort(uint8_t flag);
// Closes the port and joins its receive thread (shut-down; a later start opens it again).
void ShutdownIPRemote();
bool IsIPRemotePortOpen();
// The port actually listened on (0 when not open).
uint16_t GetIPRemoteLocalPort();
// The per-frame broadcast: the queue, then layer (mode 1) or sync (mode 2) packets. Answers 0.
int32_t OrvVDoOutputRemoteBroadcast();
void OrvaneMachineSendOutputCommandIfAvailable();
// Queue a do-command / a preset (from 0) for the other machines; a full queue drops the entry.
int32_t OrvaneMachineQueueUpOutputCommand(int16_t command);
int32_t OrvaneMachineQueueUpPresetCommand(int32_t preset, int32_t a, int32_t b);
// Send one do-command / preset packet at once (nothing while the port is closed). Answer 0.
int32_t OrvIIISendRemoteDoCommand(int32_t ignored, int16_t command);
int32_t OrvIIISendRemoteDoPreset(int32_t ignored, int32_t preset, int32_t a, int32_t b);
// The destination of layer and sync packets when no destination list is set (host order).
uint32_t GetSyncBroadcastAddress();
// This machine's id: the stable machine id's six bytes and the instance id.
RemoteMachineId GetIPRemoteMachineId();

// ---- Receiving (the port's receive thread) -----------------------------------------------------
int32_t OrvIIIreceiveGLRemoteCommand(ONETCPIPPORT* port, const uint8_t* bytes, int32_t length);
// The same for a datagram from `sender` (IPv4, host order): what the receive callback calls.
int32_t ReceiveIPRemoteDatagram(uint32_t sender, const uint8_t* bytes, int32_t length);
// Datagrams dropped because their sender is not one this machine listens to.
uint32_t GetIPRemoteRefusedCount();

// ---- The slots and the choice of one remote machine --------------------------------------------
bool OrvIIIGetIsRemoteActive(int32_t slot);
bool OrvIIIGetRemoteGLParameter(int32_t slot, int32_t layer, int32_t parameter, float* value);
bool OrvVGetMostRecentGetIsRemoteActive(int32_t syncId, int32_t* frame);
bool OrvIIIGetRemoteInfoStrings(int32_t slot, std::string* name, std::string* address, std::string* counter);
bool OrvIIIGetRemoteGLDeviceStrings(int16_t step, std::string* name, std::string* address, std::string* frames);
void SetRemoteSaveSettings(bool on);
bool GetRemoteSaveSettings();
void SetRemotePreviewOrvane(int32_t slot);
bool getIsRemoteMimicing(int32_t* slot);
bool SetIsRemoteMimicing(bool on, int32_t slot);
void FindAndSetRemoteFromHostAddress(uint32_t address);
void SaveOrvanneRemoteIPPrefs();
void LoadOrvanneRemoteIPPrefs();
short RemoteSelectPullDownMenu(short message, PULLDOWNMENU* menu);
// A copy of one slot taken under the lock (false outside 0..19).
bool ReadRemoteMachineSlot(int32_t slot, ONE_REMOTE_MACHINE* out);

// ---- Sender checks ------------------------------------------------------------------------------
// Reads "OrvIPRemote/allowedSenders" again (host names are resolved) and takes the network
// servers' hosts (written addresses only). The port does it as it opens.
void RefreshIPRemoteAllowedSenders();
bool IsIPRemoteSenderAllowed(uint32_t address);
// The main thread's idle pass: takes the network servers' hosts again every 2 s (without asking
// a resolver) and reports a port that could not listen.
void IPRemoteIdle(short flags);

// Settings again, slots, queue, choice and counters cleared; the port closed (tests).
void ResetIPRemoteForTests();

}  // namespace orv
