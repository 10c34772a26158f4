// The local command channel: a Unix-domain stream socket through which scripts of the same user
// send the program one request per line and read one reply line per request. The socket file is
// made with mode 0600, and every peer's user id is checked against ours, so nobody else on the
// machine reaches it even where the file's mode was widened.
//
// The server never blocks: Poll() accepts waiting clients, reads what they sent, hands each
// complete line to the handler on the calling thread and queues the handler's reply. Sizes are
// bounded everywhere: a line longer than the limit is dropped whole (the client gets the overlong
// reply once its end arrives), a client that stops reading its replies is closed, and clients
// beyond the limit are refused.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform::ipc {

struct CommandSocketLimits {
    size_t maxLineBytes = 64 * 1024;      // a longer request is dropped and answered `overlongReply`
    size_t maxPendingReplyBytes = 1 << 20;  // a client that reads nothing beyond this is closed
    size_t maxClients = 128;              // further connections are refused
    double idleSeconds = 600;             // a silent client is closed after this long
};

// Why a connection was refused or closed (for the owner's log).
enum class CommandSocketEvent { PeerRefused, TooManyClients, LineTooLong, ClientDropped };

class CommandSocketServer {
public:
    using LineHandler = std::function<std::string(const std::string& line)>;
    using EventHandler = std::function<void(CommandSocketEvent event, uid_t peer, const std::string& detail)>;

    CommandSocketServer();
    ~CommandSocketServer();
    CommandSocketServer(const CommandSocketServer&) = delete;
    CommandSocketServer& operator=(const CommandSocketServer&) = delete;

    // Makes the socket at `path` (its folder must exist). A socket file left by a program that is
    // no longer running is replaced; one that still answers is left alone and Open fails with
    // *error "in use". Answers false with a text in *error.
    bool Open(const std::string& path, std::string* error, const CommandSocketLimits& limits = {});
    // Closes every client and removes the socket file.
    void Close();
    bool IsOpen() const;
    const std::string& Path() const;

    // One non-blocking pass: accept, read, answer, write. `timeoutMs` > 0 waits that long for
    // activity first. Answers the number of lines handled.
    int Poll(const LineHandler& handler, int timeoutMs = 0);
    void SetEventHandler(EventHandler handler);
    size_t ClientCount() const;

    // The user id a peer must have (tests of the refusal set another).
    void SetAllowedUid(uid_t uid);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A client of the channel (tests, benchmarks): connects, sends a line, reads a reply line.
class CommandSocketClient {
public:
    CommandSocketClient() = default;
    ~CommandSocketClient();
    CommandSocketClient(const CommandSocketClient&) = delete;
    CommandSocketClient& operator=(const CommandSocketClient&) = delete;

    bool Connect(const std::string& path);
    // `pump` runs while the socket is full (a test's server poll).
    bool SendLine(const std::string& line, const std::function<void()>& pump = {});
    bool SendBytes(const void* data, size_t size, const std::function<void()>& pump = {});
    // Reads up to the next newline (not included). False on end of stream or when nothing came
    // within `timeoutMs`; `pump` runs between waits (a test's server poll).
    bool ReadLine(std::string* line, int timeoutMs, const std::function<void()>& pump = {});
    void Close();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::string pending_;
};

}  // namespace orv::platform::ipc
