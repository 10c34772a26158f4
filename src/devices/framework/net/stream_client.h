// A small TCP client for devices that talk to one network peer and want their replies as
// events of the thread that opened the connection (its idle pass calls
// RunCFNetworkConnections) rather than on a task of their own. The caller owns the connection
// record: it gives it a receive callback, opens it, writes to it and closes it.
//
// The connection has a read half and a write half, each its own descriptor of the one socket,
// so that a peer that ends its side ends the read half while writes go on until the write half
// reports an end or an error.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace orv {

struct AppCFNetworkConnection;
using AppCFNetworkReceiveProc = int32_t (*)(AppCFNetworkConnection* connection, int event, const uint8_t* bytes,
                                            long length);

// Stream events.
enum : int {
    kStreamEventOpenCompleted = 1,
    kStreamEventHasBytesAvailable = 2,
    kStreamEventErrorOccurred = 8,
    kStreamEventEndEncountered = 16
};

constexpr int kStreamReadBlock = 2048;

// The record closes itself when it is destroyed, so a record dropped without a close leaves
// nothing behind for the idle pass; opening an open record closes its old halves first.
struct AppCFNetworkConnection {
    AppCFNetworkConnection() = default;
    ~AppCFNetworkConnection();
    AppCFNetworkConnection(const AppCFNetworkConnection&) = delete;
    AppCFNetworkConnection& operator=(const AppCFNetworkConnection&) = delete;

    int readStream = -1;               // the read half, -1 when closed
    uint8_t readOpen = 0;              // the read half finished opening
    int writeStream = -1;              // the write half, -1 when closed
    std::atomic<uint8_t> writeOpen{0}; // the write half finished opening
    void* refCon = nullptr;            // the caller's own value
    AppCFNetworkReceiveProc receiveCallback = nullptr;
    std::thread::id owner;             // the thread whose idle pass delivers the events
};

// 0 opened (the connection completes later: readOpen and writeOpen tell when), -1 failed.
// A record that is still open is closed first.
int OpenCFNetworkTCPIPConnection(AppCFNetworkConnection* connection, const char* host, uint16_t port);
// One non-blocking write (a partial write is not continued): 0, or -1 without a write half or
// on an error (which ends the write half).
int SendCFNetworkTCPMessage(AppCFNetworkConnection* connection, long length, const void* bytes);
// Closes both halves; a null, never opened or already closed record is fine. Answers 0.
int CloseCFNetworkTCPIPConnection(AppCFNetworkConnection* connection);

// Delivers pending events of the connections the calling thread opened, waiting at most
// timeoutMs for one. Answers the number of events delivered.
int RunCFNetworkConnections(int timeoutMs);

// The stream callbacks, called by RunCFNetworkConnections.
void AppCFNetworkReadStreamCallback(int stream, int event, AppCFNetworkConnection* connection);
void AppCFNetworkWriteStreamCallback(int stream, int event, AppCFNetworkConnection* connection);

}  // namespace orv
