// IP ports: a table of up to 80 ports that devices address exactly like serial ports (port
// kind 6 in a binding, the port number being the index here). Each port is a TCP client, a
// UDP port, a TCP server or an HTTP client, and runs its own task that connects, listens or
// receives. Received bytes go to the port's receive callback or, byte by byte, to the input
// distribution as input from IP port n.
//
// Writes never block the sender (the real-time tick sends cues): TCP output goes into a
// bounded per-port queue that the port's task drains; a peer that stops reading fills the
// queue, and what does not fit is dropped and counted (txOverflow), with one log line per
// episode. UDP sends are non-blocking datagrams. HTTP requests wait in a queue of 100.
//
// The same record serves the UDP sockets of other subsystems (remote link, Art-Net, OSC):
// they fill a record of their own, call InitialiseSocketsUDP and send with
// SendSocketsUDPMessage; those records are not in the table and are closed by their owners
// with CloseDownSocketsTCPPort.
//
// Threads: fields the task and the writers share are atomics; the texts are guarded by
// settingsLock; sockets belong to the port's task, except the UDP send socket, which writers
// use under outLock. Every task is joined by CloseDownSocketsTCPPort / ShutdownSocketsTCPIP.
#pragma once

#include "platform/net/sockets.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv {

struct DATAPACKET;
struct ONETCPIPPORT;

enum : int16_t { kTCPClientPort = 0, kUDPPort = 1, kTCPServerPort = 2, kHTTPClientPort = 3 };

constexpr int kMaxTCPIPPorts = 80;
constexpr int kHTTPQueueSize = 100;
constexpr size_t kTCPIPOutputQueueLimit = 64 * 1024;
constexpr int kUDPReceiveBuffer = 4096;

using TCPIPReceiveProc = int32_t (*)(ONETCPIPPORT* port, const uint8_t* bytes, int32_t length);

struct ONETCPIPPORT {
    std::atomic<uint32_t> inUse{0};    // 1 once initialised as a UDP port
    int16_t index = 0;                 // table index; the port number seen by the parsers
    int16_t portOn = 0;                // stored, not acted on
    std::atomic<int16_t> portType{0};
    std::atomic<uint16_t> tcpPort{0};
    char address[257] = {};            // host name or dotted IPv4 (settingsLock)
    char thePortName[257] = {};        // user's name (settingsLock)
    std::atomic<uint8_t> connected{0};
    std::atomic<int32_t> initError{0};
    std::atomic<int32_t> rxError{0};
    std::atomic<int32_t> txError{0};
    std::atomic<int32_t> countError{0};
    std::atomic<uint32_t> rxTotal{0};
    std::atomic<uint32_t> txTotal{0};
    std::atomic<int16_t> rxActivity{0};
    std::atomic<int16_t> txActivity{0};
    int16_t rxShown = 0;               // main thread only
    int16_t txShown = 0;
    std::atomic<uint8_t> statusChanged{0};
    std::thread task;
    std::atomic<uint8_t> running{0};
    std::atomic<int> listenSocket{0};  // descriptors, for status only (0: none)
    std::atomic<uint8_t> threadStarted{0};
    std::atomic<int> clientSocket{0};
    std::atomic<int> acceptedSocket{0};
    std::atomic<uint8_t> udpSocketsMade{0};
    platform::net::Socket udpSendSocket;     // outLock
    std::atomic<int> udpReceiveSocket{0};
    TCPIPReceiveProc receiveCallback = nullptr;
    std::atomic<uint32_t> lastSender{0};     // UDP: sender of the last datagram, host order
    std::atomic<int32_t> pingResult{0};
    std::atomic<int32_t> pingCount{0};

    // Output queue and its accounting.
    std::mutex outLock;
    std::vector<uint8_t> outQueue;           // TCP bytes waiting for the task (outLock)
    size_t outLimit = kTCPIPOutputQueueLimit;  // (outLock)
    std::deque<std::string> httpCommandQueue;  // HTTP requests waiting (outLock)
    bool httpQueueCreated = false;             // (outLock)
    std::atomic<uint64_t> txOverflow{0};     // bytes dropped because the queue was full
    bool overflowLogged = false;             // (outLock)
    std::atomic<uint8_t> peerConnected{0};   // server: a client is being served

    std::mutex settingsLock;
    platform::net::WakeEvent wake;           // wakes the task (output waiting, stop)

    ONETCPIPPORT() = default;
    ONETCPIPPORT(const ONETCPIPPORT&) = delete;
    ONETCPIPPORT& operator=(const ONETCPIPPORT&) = delete;
    // A record going away stops and joins its task (records of other subsystems, the table at exit).
    ~ONETCPIPPORT();
};

// The table and its counts.
ONETCPIPPORT* GetTCPIPSocketPortForStatus(short index);
short getTCPIPSerialPortCount();
short getTCPIPSerialPortType(short index);
void getSocketsTCPIPPortName(char* buffer, short index);
void getSocketsTCPIPPortParameters(short index, char* address, char* name, uint16_t* tcpPort, int16_t* portOn,
                                   int16_t* portType);
void setSocketsTCPIPPortParameter(short index, const char* address, const char* name, uint16_t tcpPort, int16_t portOn,
                                  int16_t portType);
void LoadSocketTCPIPPrefs();
void SaveSocketTCPIPPrefs();
void SetSaveSocketTCPIPPortCount(short count);
short GetSaveSocketTCPIPPortCount();

// Start and stop.
short InitialiseSocketsIPPorts();
short StartupSocketTCPIP();
short InitialiseSocketsTCP(ONETCPIPPORT* port);
bool InitialiseSocketsUDP(ONETCPIPPORT* port);
void CloseDownSocketsTCPPort(ONETCPIPPORT* port);
short ShutdownSocketTCPConnections();
void RestartTCPIP();
// Closes the UDP ports, saves the port settings, then stops and joins every port task.
void ShutdownSocketsTCPIP();

// Sending.
short tcpSocketsIPWrite(short index, DATAPACKET* packet);
short SendSocketTCPMessage(ONETCPIPPORT* port, long length, const void* bytes);
bool TCPQueueUpOutputWebCommand(ONETCPIPPORT* port, const void* bytes, long length);
short SendSocketsUDPMessage(ONETCPIPPORT* port, uint32_t address, uint16_t destinationPort, long length,
                            const void* bytes);

// Receiving.
void receiveTCPData(ONETCPIPPORT* port, const uint8_t* bytes, long length);
int LookupHostAddress(const char* name, uint32_t* address);

// The activity lights of a port for the port panel: counts down and answers whether the lit
// state changed (rx: receive light, else send light).
bool IsTCPIPActivityChanged(ONETCPIPPORT* port, bool rx);

// The address socket binds use (setting "tcpip_ot/bindAddress", default all interfaces),
// host order, before the network policy.
uint32_t GetTCPIPBindAddress();

// Test hooks: the wait before a TCP client reconnects (5000 ms), the server's wait after a
// failed listen (2000 ms), the HTTP reply wait (300 ms); and a port's output queue limit.
void SetTCPIPTimingForTest(int reconnectMs, int relistenMs, int httpReplyWaitMs);
void SetTCPIPOutputLimitForTest(short index, size_t bytes);
// Stops every task and clears the table (tests).
void ResetTCPIPPortsForTest();
void SetTCPIPPortCountForTest(short count);

}  // namespace orv
