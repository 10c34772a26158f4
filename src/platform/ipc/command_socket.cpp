/*
 * Carries newline-ended requests and replies over a Unix-domain stream socket, with the server end
 * driven by one thread and a matching client end. After Open, each Poll asks the kernel which
 * descriptors are ready, lets Read cut the bytes into lines and queue the handler's replies, and
 * lets Write send what the socket takes. Finished clients are then removed, and new ones are
 * accepted last. Half-received lines and unsent replies wait in each Client between passes, so no
 * step has to block for one peer.
 */
#include "platform/ipc/command_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace orv::platform::ipc {

namespace {

using Clock = std::chrono::steady_clock;

// The path must be shorter than sun_path (108 bytes on Linux, so at most 107), because the zeroed
// byte after it is its terminator.
bool FillAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.data(), path.size());
    return true;
}

void SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Whether a program still answers on the socket file at `path`.
bool SomebodyListens(const std::string& path) {
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file outlives the process that bound it, but connecting to such a leftover is
    // refused, so only a successful connect counts as a listener.
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return up;
}

// What one connection keeps between passes. There is no destructor, so whoever removes a Client
// from the list must close its fd first.
struct Client {
    int fd = -1;
    uid_t uid = 0;
    std::string in;
    std::string out;
    bool discarding = false;  // inside a line longer than the limit
    bool closeAfterWrite = false;
    Clock::time_point lastActive;
};

}  // namespace

struct CommandSocketServer::Impl {
    int listenFd = -1;
    std::string path;
    CommandSocketLimits limits;
    std::vector<Client> clients;
    EventHandler onEvent;
    uid_t allowedUid = ::getuid();

    void Report(CommandSocketEvent e, uid_t uid, const std::string& detail) {
        if (onEvent) onEvent(e, uid, detail);
    }

    void Accept() {
        for (;;) {
            // The listening socket is non-blocking, so the loop ends with a failed accept4 once
            // the queue is empty.
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            ucred cred{};
            socklen_t len = sizeof cred;
            // A failed credential query is refused just like a foreign user id.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != allowedUid) {
                static const char refusal[] = "-5000 permission denied\n";
                // MSG_NOSIGNAL keeps a peer that has already hung up from raising SIGPIPE here.
                // The result is ignored because the connection is closed either way.
                [[maybe_unused]] ssize_t n = ::send(fd, refusal, sizeof refusal - 1, MSG_NOSIGNAL);
                ::close(fd);
                Report(CommandSocketEvent::PeerRefused, cred.uid, "peer user id differs");
                continue;
            }
            if (clients.size() >= limits.maxClients) {
                static const char busy[] = "-108 too many clients\n";
                [[maybe_unused]] ssize_t n = ::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL);
                ::close(fd);
                Report(CommandSocketEvent::TooManyClients, cred.uid, "");
                continue;
            }
            Client c;
            c.fd = fd;
            c.uid = cred.uid;
            c.lastActive = Clock::now();
            clients.push_back(std::move(c));
        }
    }

    // Reads what arrived and answers every complete line. False when the client is gone.
    bool Read(Client& c, const LineHandler& handler, int* handled) {
        char buffer[16384];
        // A few reads per pass: a client that sends without pause cannot hold the main thread.
        for (int reads = 0; reads < 4; ++reads) {
            // One pass takes at most 4 x 16384 = 65536 bytes from a client. The rest stays in the
            // kernel and makes the next poll return at once.
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n == 0) {  // the client finished sending: flush its replies, then close
                if (c.discarding) {  // it ended inside an overlong line
                    c.discarding = false;
                    c.out += "-1704 line too long\n";
                    Report(CommandSocketEvent::LineTooLong, c.uid, "");
                }
                // Returning true lets Poll still send the queued replies. An unfinished line left
                // in c.in is never handed to the handler.
                c.closeAfterWrite = true;
                return true;
            }
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            // Only received bytes restart the idle time; sending replies does not.
            c.lastActive = Clock::now();
            for (ssize_t i = 0; i < n; ++i) {
                const char ch = buffer[i];
                if (ch == '\n') {
                    if (c.discarding) {
                        c.discarding = false;
                        c.out += "-1704 line too long\n";
                        Report(CommandSocketEvent::LineTooLong, c.uid, "");
                    } else {
                        std::string line;
                        // The swap also empties c.in for the next line. "ping\r\n" reaches the
                        // handler as "ping", and an empty line is handed over too.
                        line.swap(c.in);
                        if (!line.empty() && line.back() == '\r') line.pop_back();
                        std::string reply = handler ? handler(line) : std::string("-1708 not handled");
                        // One request must give exactly one reply line, so a reply "a\nb" goes out
                        // as "a b".
                        for (char& r : reply)
                            if (r == '\n' || r == '\r') r = ' ';
                        c.out += reply;
                        c.out += '\n';
                        ++*handled;
                        // Write runs only after Read, so this total includes every reply queued in
                        // the present pass. Dropping the client discards them all.
                        if (c.out.size() > limits.maxPendingReplyBytes) {
                            Report(CommandSocketEvent::ClientDropped, c.uid, "replies not read");
                            return false;
                        }
                    }
                    continue;
                }
                if (c.discarding) continue;
                // A line of exactly maxLineBytes is accepted. With a limit of 4, "abcd" passes,
                // while the "e" of "abcde" frees the buffer and starts discarding up to the
                // newline, where the error reply is queued.
                if (c.in.size() >= limits.maxLineBytes) {
                    c.in.clear();
                    c.in.shrink_to_fit();
                    c.discarding = true;
                    continue;
                }
                c.in += ch;
            }
        }
        return true;
    }

    // Writes queued replies. False when the client is gone.
    bool Write(Client& c) {
        // A send may take only part of the queue; the remainder stays in c.out, and Poll then asks
        // for POLLOUT.
        while (!c.out.empty()) {
            const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.out.erase(0, static_cast<size_t>(n));
        }
        // False here also means that a client which finished sending now has its last reply and
        // can be closed.
        return !c.closeAfterWrite;
    }
};

CommandSocketServer::CommandSocketServer() : impl_(std::make_unique<Impl>()) {}
CommandSocketServer::~CommandSocketServer() { Close(); }

bool CommandSocketServer::Open(const std::string& path, std::string* error, const CommandSocketLimits& limits) {
    Close();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return fail("socket path too long or empty");
    struct stat st {};
    // lstat looks at the path itself, so a symbolic link counts as a file in the way and is not
    // followed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return fail("a file that is not a socket is in the way");
        if (SomebodyListens(path)) return fail("in use");
        ::unlink(path.c_str());  // left by a program that ended without removing it
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(std::strerror(errno));
    // The mode of the socket inode becomes the mode of the file bind makes: nobody else can
    // connect even for the moment before the chmod below.
    ::fchmod(fd, 0600);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return fail(why);
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd, 64) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return fail(why);
    }
    // Stored only after every step succeeded, so a failed Open leaves the server closed.
    impl_->listenFd = fd;
    impl_->path = path;
    impl_->limits = limits;
    return true;
}

void CommandSocketServer::Close() {
    if (!impl_) return;
    for (Client& c : impl_->clients) ::close(c.fd);
    impl_->clients.clear();
    // This test makes a second Close harmless and keeps a server that failed to open from
    // unlinking another program's socket file.
    if (impl_->listenFd >= 0) {
        ::close(impl_->listenFd);
        impl_->listenFd = -1;
        ::unlink(impl_->path.c_str());
    }
}

bool CommandSocketServer::IsOpen() const { return impl_->listenFd >= 0; }
const std::string& CommandSocketServer::Path() const { return impl_->path; }
size_t CommandSocketServer::ClientCount() const { return impl_->clients.size(); }
void CommandSocketServer::SetEventHandler(EventHandler handler) { impl_->onEvent = std::move(handler); }
void CommandSocketServer::SetAllowedUid(uid_t uid) { impl_->allowedUid = uid; }

// The handler runs while a reference into the client list is held, so it must not open, close or
// poll this same server.
int CommandSocketServer::Poll(const LineHandler& handler, int timeoutMs) {
    Impl& s = *impl_;
    if (s.listenFd < 0) return 0;
    std::vector<pollfd> fds;
    fds.reserve(s.clients.size() + 1);
    // Entry 0 is the listening socket, so client i is found at fds[i + 1]. The list must therefore
    // not change until the loop over it has ended.
    fds.push_back({s.listenFd, POLLIN, 0});
    for (const Client& c : s.clients)
        fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
    if (::poll(fds.data(), fds.size(), timeoutMs > 0 ? timeoutMs : 0) <= 0) {
        // Nothing happened: only the idle clients may need closing.
        fds.clear();
    }
    int handled = 0;
    const size_t known = s.clients.size();
    std::vector<bool> gone(known, false);
    for (size_t i = 0; i < known; ++i) {
        Client& c = s.clients[i];
        const short ev = fds.empty() ? 0 : fds[i + 1].revents;
        if (ev & (POLLIN | POLLHUP | POLLERR))
            if (!s.Read(c, handler, &handled)) gone[i] = true;
        // Fresh replies are tried at once, without waiting for a POLLOUT in the next pass.
        if (!gone[i] && !c.out.empty() && !s.Write(c)) gone[i] = true;
        // Covers a client that ended with nothing queued, for which Write was not called.
        if (!gone[i] && c.closeAfterWrite && c.out.empty()) gone[i] = true;
        if (!gone[i] && Clock::now() - c.lastActive > std::chrono::duration<double>(s.limits.idleSeconds)) {
            s.Report(CommandSocketEvent::ClientDropped, c.uid, "idle");
            gone[i] = true;
        }
    }
    // Going backwards keeps the indices still to be visited valid: with clients 0 and 2 gone, 2 is
    // erased first and 0 stays in place.
    for (size_t i = known; i-- > 0;) {
        if (!gone[i]) continue;
        ::close(s.clients[i].fd);
        s.clients.erase(s.clients.begin() + static_cast<long>(i));
    }
    // Accepting last lets the slots just freed count against maxClients. New clients are first
    // read in the next pass.
    if (!fds.empty() && (fds[0].revents & POLLIN)) s.Accept();
    return handled;
}

// ---- client -------------------------------------------------------------------------------------

CommandSocketClient::~CommandSocketClient() { Close(); }

void CommandSocketClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Bytes from the old connection must not be taken for replies on the next one.
    pending_.clear();
}

bool CommandSocketClient::Connect(const std::string& path) {
    Close();
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return false;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        Close();
        return false;
    }
    // Set only after the blocking connect has finished; from here on a full or empty socket
    // returns control so that pump can run.
    SetNonBlocking(fd_);
    return true;
}

// Keeps trying while the socket is full, with no time limit. On false, part of the data may
// already have been sent.
bool CommandSocketClient::SendBytes(const void* data, size_t size, const std::function<void()>& pump) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (pump) pump();
                pollfd pfd{fd_, POLLOUT, 0};
                ::poll(&pfd, 1, 10);
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CommandSocketClient::SendLine(const std::string& line, const std::function<void()>& pump) {
    std::string text = line + "\n";
    return SendBytes(text.data(), text.size(), pump);
}

bool CommandSocketClient::ReadLine(std::string* line, int timeoutMs, const std::function<void()>& pump) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already buffered are served first. If "ok\nfo" arrives, "ok" is returned and "fo"
        // waits for its remainder.
        const size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            *line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return true;
        }
        if (pump) pump();
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            pending_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return false;
        // The deadline is checked only after a receive brought nothing, so a time-out of 0 still
        // picks up data that has already arrived.
        if (Clock::now() >= until) return false;
        // The wait is shorter with a pump, since the reply may depend on the pump running again.
        pollfd pfd{fd_, POLLIN, 0};
        ::poll(&pfd, 1, pump ? 1 : 10);
    }
}

}  // namespace orv::platform::ipc
