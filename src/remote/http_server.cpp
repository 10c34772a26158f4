// The HTTP server task, the request head, dispatch, reply forms and URL coding.
#include "remote/http_server.h"

#include <cctype>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/settings_read.h"
#include "core/util.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"
#include "platform/threads/threads.h"
#include "remote/commands.h"
#include "remote/forms.h"
#include "remote/params_web.h"
#include "remote/web_files.h"
#include "remote/web_remote.h"
#include "remote/web_tasks.h"

namespace orv {
namespace net = platform::net;
namespace {

std::mutex gSettingsLock;
WEB_SERVER_SETTINGS gSettings;

std::mutex gTaskLock;  // start and stop
std::thread gServerThread;
std::atomic<bool> gServerStarted{false};
std::atomic<bool> gRunFlag{false};
std::unique_ptr<net::WakeEvent> gWake;
std::atomic<int32_t> gPort{0};
std::atomic<uint64_t> gConnections{0};

std::mutex gUrlLock;
std::string currentWebPageSourceURL;
std::string currentContentType;  // of the request being served
std::string currentHost, currentOrigin, currentReferer;

std::atomic<int32_t> gDebugHtml{-1};

// The system caps it at its own limit of waiting connections.
constexpr int kListenBacklog = 4096;
std::atomic<uint32_t> gDebugLineCount{0};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool HasEscapedNul(const char* url) {
    for (const char* p = url; *p; ++p)
        if (p[0] == '%' && p[1] == '0' && p[2] == '0') return true;
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // not a digit: counts as 0, the escape still takes its two characters
}

void ReportListenFailure(void*, net::ListenStep step, int err) {
    switch (step) {
    case net::ListenStep::Socket:
        ORVWS_LOG("could not make a socket.  error: %d / %s\n", err, std::strerror(err));
        break;
    case net::ListenStep::ReuseAddress:
        ORVWS_LOG("unable to setsockopt to reuseaddr. %d / %s\n", err, std::strerror(err));
        break;
    case net::ListenStep::Bind:
        ORVWS_LOG("could not bind socket.  error: %d / %s\n", err, std::strerror(err));
        break;
    case net::ListenStep::Listen:
        ORVWS_LOG("listen failed.  error: %d /  %s\n", err, std::strerror(err));
        break;
    }
}

// Listening socket on the first free port; invalid when none.
net::Socket startListening(int16_t instance, const WEB_SERVER_SETTINGS& s, int* boundPort) {
    // A deep queue of waiting connections: clients that connect faster than one-at-a-time
    // serving takes them (a burst of probes, a page with many parts) wait in the queue instead
    // of having their connection attempt dropped, which costs each of them a second or more.
    net::Socket listener = net::ListenOnFirstFreePort(s.bindAddress, s.firstPort, s.portCount, kListenBacklog,
                                                      boundPort, &ReportListenFailure);
    if (!listener) return listener;
    ORVWS_LOG("[ORVWS] open on port: %d\n", *boundPort);
    InitPrintfDEBUG_INIT("[ORVWS] open on port: %d\n", *boundPort);
    WebServerPortOpen(instance, *boundPort);
    return listener;
}

constexpr int kSettingsReadWaitMs = 30000;

using Clock = std::chrono::steady_clock;

// "Content-Length:" (any letter case) and its decimal number, leading blanks skipped. A huge or
// negative length reads as 0 (no body is ever trusted beyond it). False for any other line.
bool ParseContentLengthLine(std::string_view l, int32_t* value) {
    if (l.size() < 15 || !EqualsNoCase(l.substr(0, 15), "Content-Length:")) return false;
    size_t p = 15;
    while (p < l.size() && (l[p] == ' ' || l[p] == '\t')) ++p;
    long long v = 0;
    bool digits = false;
    while (p < l.size() && l[p] >= '0' && l[p] <= '9' && v < (1LL << 31)) {
        v = v * 10 + (l[p++] - '0');
        digits = true;
    }
    *value = (digits && v < (1LL << 31)) ? static_cast<int32_t>(v) : 0;
    return true;
}

// "Content-Type:" (any letter case): its media type, lower case, up to a ";" and without blanks.
// False for any other line.
bool ParseContentTypeLine(std::string_view l, std::string* type) {
    if (l.size() < 13 || !EqualsNoCase(l.substr(0, 13), "Content-Type:")) return false;
    type->clear();
    for (size_t p = 13; p < l.size() && l[p] != ';' && l[p] != '\r' && l[p] != '\n'; ++p)
        if (l[p] != ' ' && l[p] != '\t') *type += static_cast<char>(std::tolower(static_cast<unsigned char>(l[p])));
    return true;
}

// A header line "Name: value" (any letter case): its value without the blanks around it.
bool ParseHeaderValue(std::string_view l, std::string_view name, std::string* value) {
    if (l.size() < name.size() || !EqualsNoCase(l.substr(0, name.size()), name)) return false;
    l.remove_prefix(name.size());
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r' || l.back() == '\n')) l.remove_suffix(1);
    value->assign(l);
    return true;
}

// Reads the request of one connection at dispatch from what the poll loop has received: it
// hands a connection over only once its head is complete (or given up) and its posted body has
// arrived whole (up to the prefetch size), so reading never waits on the client and a client
// that stops sending holds up nobody.
class LineReader {
public:
    explicit LineReader(const std::string& received) : data_(received) {}
    // 1 a line, 0 nothing more.
    int ReadLine(std::string& line) {
        line.clear();
        while (pos_ < data_.size()) {
            const char c = data_[pos_++];
            line.push_back(c);
            if (c == '\n' || line.size() >= 4095) return 1;
        }
        return line.empty() ? 0 : 1;
    }

    // Up to `size` bytes of the body that follows the head: the bytes read, fewer when the body
    // is shorter (a body past the prefetch size is never read).
    ssize_t ReadBody(char* out, size_t size) {
        const size_t n = std::min(size, data_.size() - pos_);
        std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

private:
    const std::string& data_;
    size_t pos_ = 0;
};

// The reply stream of one connection: buffered writes that go straight to the socket, so a
// large file streams through a fixed buffer. A client that stops reading for the idle time is
// given up: later writes fail at once and the handler's work ends with nothing more sent.
struct ReplyChannel {
    const net::Socket* connection;
    int idleMs;
    bool failed = false;
    uint64_t sent = 0;
};

ssize_t ReplyChannelWrite(void* cookie, const char* data, size_t size) {
    auto* channel = static_cast<ReplyChannel*>(cookie);
    if (channel->failed) return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = net::SendNow(channel->connection->fd(), data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            net::PollEntry e;
            e.fd = channel->connection->fd();
            e.write = true;
            if (net::Poll(&e, 1, channel->idleMs) == 1 && e.writable && !e.error) continue;
        }
        channel->failed = true;
        break;
    }
    channel->sent += done;
    return done > 0 ? static_cast<ssize_t>(done) : -1;
}

constexpr size_t kReplyBufferBytes = 64 * 1024;

// The request being served on this task, for handlers that read its body.
thread_local LineReader* tCurrentReader = nullptr;
// Its connection, for handlers that answer it later from another task.
thread_local net::Socket* tCurrentConnection = nullptr;

// ---- work that takes seconds, on a task of its own ----

constexpr size_t kToolJobsMax = 4;
constexpr std::string_view kToolsDoneReply = "HTTP/1.0 204 blah\nContent-Type: text/html\n\n";
constexpr std::string_view kToolsBusyReply =
    "HTTP/1.0 503 Service Unavailable\nContent-Type: text/plain\nRetry-After: 5\n\n"
    "the system tools are busy: the request was not run\n";

struct WebToolJob {
    net::Socket connection;
    std::function<void()> work;
};

std::mutex gToolLock;
std::condition_variable gToolWake;
std::deque<WebToolJob> gToolJobs;
std::thread gToolThread;
bool gToolStop = false;

// Writes a short reply whole (waiting at most a few seconds for a client that does not read),
// then ends the sending side; the connection closes with the socket.
void AnswerAndClose(net::Socket& connection, std::string_view reply) {
    size_t done = 0;
    while (done < reply.size()) {
        const ssize_t n = net::SendNow(connection.fd(), reply.data() + done, reply.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        net::PollEntry e;
        e.fd = connection.fd();
        e.write = true;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && net::Poll(&e, 1, 3000) == 1 && e.writable && !e.error)
            continue;
        break;
    }
    net::ShutdownWrite(connection);
}

void RunWebTools() {
    platform::NameCurrentThread("orv-http-tools");
    for (;;) {
        WebToolJob job;
        {
            std::unique_lock<std::mutex> lock(gToolLock);
            gToolWake.wait(lock, [] { return gToolStop || !gToolJobs.empty(); });
            if (gToolJobs.empty()) return;
            job = std::move(gToolJobs.front());
            gToolJobs.pop_front();
        }
        if (job.work) job.work();
        AnswerAndClose(job.connection, kToolsDoneReply);
    }
}

struct DispatchResult {
    bool replied = false;       // bytes of a reply went out
    int32_t contentLength = 0;  // of the request head
};

DispatchResult dispatchRequest(net::Socket& connection, uint32_t peer, const WEB_SERVER_SETTINGS& s,
                               const std::string& received) {
    DispatchResult result;
    ReplyChannel channel{&connection, std::max(s.idleTimeoutMs, 1000)};
    cookie_io_functions_t io{};
    io.write = &ReplyChannelWrite;
    std::FILE* stream = fopencookie(&channel, "w", io);
    if (stream == nullptr) {
        ORVWS_LOG("could not open commChannel.  Error is %d/%s\n", errno, std::strerror(errno));
        return result;
    }
    // The buffer is given: asked for by size alone, the C library keeps its own default of a few
    // kilobytes, and a page then goes out in many small sends that each wake the client.
    thread_local const std::unique_ptr<char[]> replyBuffer(new char[kReplyBufferBytes]);
    std::setvbuf(stream, replyBuffer.get(), _IOFBF, kReplyBufferBytes);
    HTTP_REQUEST_HEAD head;
    LineReader reader(received);
    tCurrentReader = &reader;
    tCurrentConnection = &connection;
    std::string line;
    bool served = false;
    for (int lines = 0; lines < s.maxHeadLines; ++lines) {
        ORVWS_LOG("reading input\n");
        if (reader.ReadLine(line) != 1) break;
        ORVWS_LOG("got input %d\n", head.lineCount);
        if (AddRequestHeadLine(head, line)) break;
    }
    if (head.complete && head.lineCount > 0) {
        FinishRequestHead(head);
        served = ServeRequestHead(head, peer, stream);
    }
    if (!served) ORVWS_LOG("read an empty request.  exiting\n");
    std::fclose(stream);  // sends what is still buffered
    tCurrentReader = nullptr;
    tCurrentConnection = nullptr;
    result.replied = channel.sent > 0;
    result.contentLength = head.contentLength;
    return result;
}

// ---- the poll loop ----
//
// One task watches the listener and every open connection at once and reads request heads as
// their bytes arrive, so a client that keeps a connection open without sending (browsers keep
// spare ones), or sends slowly, costs nobody else time: each connection has its own limits and
// is dropped after its own time-out. A connection whose head is complete (and a posted body,
// when it fits the prefetch) is queued; queued requests are handed to the command code one at a
// time, in the order they became complete, on this same task as before.

// Connections held open at once; past it the one that has waited longest for its request makes
// room (or, when every one holds a complete request, the newcomer is closed).
constexpr size_t kMaxOpenConnections = 512;
// A posted body is read before its request is queued up to this size; a larger body is read by
// its handler. All connections together keep at most kMaxBufferedBytes of requests waiting.
constexpr size_t kBodyPrefetchBytes = 1u << 20;
constexpr size_t kMaxBufferedBytes = 32u << 20;
// After a reply to a request whose body was not read, what the client still sends is taken and
// dropped for a moment (up to a limit), so closing does not reset the connection before the
// client has read the reply.
constexpr int kDrainMs = 500;
constexpr size_t kDrainBytes = 4u << 20;
constexpr uint64_t kTagListener = 0, kTagWake = 1;
constexpr int kServedPerRound = 8;

struct WebConnection {
    enum class Phase { Head, Body, Ready, Draining };
    net::Socket socket;
    uint32_t peer = 0;
    uint64_t tag = 0;
    Phase phase = Phase::Head;
    std::string received;
    // The head as read so far, line by line as the dispatch reads it.
    size_t scanned = 0, lineStart = 0, headEnd = 0;
    int lines = 0;
    bool headComplete = false, isPost = false;
    bool watched = false;  // in the poll set
    int32_t contentLength = 0;
    Clock::time_point accepted, lastByte, bodyDeadline, drainUntil, readyAt;
    size_t drained = 0;
};

// A request held while start-up runs is refused (503) once it has waited this long.
constexpr int kStartUpWaitMs = 30000;
constexpr std::string_view kStartUpRefusal =
    "HTTP/1.0 503 Service Unavailable\nContent-Type: text/plain\nRetry-After: 5\n\n"
    "starting up: the request was not run\n";
// A posted body that stopped short (time-out or end of input): not run.
constexpr std::string_view kIncompleteBodyRefusal =
    "HTTP/1.0 400 Bad Request\nContent-Type: text/plain\n\nthe posted body did not arrive whole: not run\n";
// The requests waiting hold all the memory they may: a body that does not fit is not run.
constexpr std::string_view kBusyRefusal =
    "HTTP/1.0 503 Service Unavailable\nContent-Type: text/plain\nRetry-After: 1\n\n"
    "too many posts waiting: the request was not run\n";

class WebServerLoop {
public:
    WebServerLoop(const net::Socket& listener, const WEB_SERVER_SETTINGS& s) : listener_(listener), s_(s) {}

    void Run() {
        if (!set_.valid() || !set_.Add(listener_.fd(), true, false, kTagListener) ||
            (gWake && !set_.Add(gWake->fd(), true, false, kTagWake))) {
            ORVWS_LOG("could not watch the connections.  error: %d / %s\n", errno, std::strerror(errno));
            return;
        }
        net::PollSet::Event events[256];
        while (gRunFlag.load()) {
            const bool hold = HoldForSettingsRead();
            const int n = set_.Wait(events, 256, WaitMs(hold));
            if (n < 0 && errno != EINTR) {
                ORVWS_LOG("wait failed.  error: %d/%s\n", errno, std::strerror(errno));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const auto now = Clock::now();
            for (int i = 0; i < n; ++i) {
                if (events[i].tag == kTagListener) AcceptWaiting(now);
                else if (events[i].tag == kTagWake) gWake->Drain();
                else OnReadable(events[i].tag, now);
            }
            if (!gRunFlag.load()) break;
            // More events are waiting: take them all before serving, so requests are served in
            // the order they arrived and no connection's end goes unnoticed.
            if (n == 256) continue;
            ExpireConnections(now);
            if (IsStartUpRunning()) RefuseOverdue(now);
            // A few queued requests per round, then the connections are looked at again.
            // (The settings read may have begun during the wait.)
            const bool holdNow = !ready_.empty() && HoldForSettingsRead();
            for (int served = 0; !holdNow && !ready_.empty() && served < kServedPerRound; ++served) ServeNext();
        }
    }

private:
    // While the devices read their settings, requests wait: served now, what they set would be
    // overwritten by the read. A read that goes on past kSettingsReadWaitMs no longer holds them
    // back (until it ends).
    bool HoldForSettingsRead() {
        // Until start-up is over every request waits (the devices have not all read their
        // settings, the show is not loaded): one served then did nothing but was answered done.
        if (IsStartUpRunning()) return true;
        if (!IsDevicesSettingsReadRunning()) {
            gaveUp_ = false;
            holding_ = false;
            return false;
        }
        if (gaveUp_) return false;
        const auto now = Clock::now();
        if (!holding_) {
            holding_ = true;
            holdUntil_ = now + std::chrono::milliseconds(kSettingsReadWaitMs);
        }
        if (now >= holdUntil_) {
            ORVWS_LOG("the devices' settings read goes on: serving requests again\n");
            gaveUp_ = true;
            return false;
        }
        return true;
    }

    Clock::time_point Deadline(const WebConnection& c) const {
        switch (c.phase) {
            case WebConnection::Phase::Head:
                return std::min(c.accepted + std::chrono::milliseconds(s_.headTimeoutMs),
                                c.lastByte + std::chrono::milliseconds(s_.idleTimeoutMs));
            case WebConnection::Phase::Body:
                return std::min(c.bodyDeadline, c.lastByte + std::chrono::milliseconds(s_.idleTimeoutMs));
            case WebConnection::Phase::Draining: return c.drainUntil;
            case WebConnection::Phase::Ready: break;
        }
        return Clock::time_point::max();
    }

    int WaitMs(bool hold) const {
        if (!ready_.empty()) return hold ? 50 : 0;
        if (hold) return 50;
        auto earliest = Clock::time_point::max();
        for (const auto& [tag, c] : open_) earliest = std::min(earliest, Deadline(*c));
        if (earliest == Clock::time_point::max()) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count() + 1;
        return static_cast<int>(std::clamp<long long>(left, 0, 60000));
    }

    void AcceptWaiting(Clock::time_point now) {
        ORVWS_LOG("into accept\n");
        while (true) {
            uint32_t peer = 0;
            int err = 0;
            net::Socket connection = net::AcceptConnection(listener_, &peer, &err);
            if (!connection) {
                if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR && err != ECONNABORTED) {
                    ORVWS_LOG("accept failed.  error: %d/%s\n", err, std::strerror(err));
                    // Out of descriptors or memory: the waiting connection stays queued, and the
                    // loop waits a moment instead of trying again at once.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return;
            }
            ORVWS_LOG("out of accept\n");
            if (open_.size() >= kMaxOpenConnections && !DropLongestWaiting()) {
                gConnections.fetch_add(1);
                continue;  // closed at once: every open connection has a request under way
            }
            auto c = std::make_unique<WebConnection>();
            c->socket = std::move(connection);
            c->peer = peer;
            const uint64_t tag = c->tag = nextTag_++;
            c->accepted = c->lastByte = now;
            open_.emplace(tag, std::move(c));
            // Most clients send their request with the connection: read it at once, and watch
            // the connection only when more is to come.
            OnReadable(tag, now);
            auto it = open_.find(tag);
            if (it == open_.end() || it->second->phase == WebConnection::Phase::Ready) continue;
            if (!Watch(*it->second)) Close(tag);
        }
    }

    bool Watch(WebConnection& c) {
        if (!c.watched) c.watched = set_.Add(c.socket.fd(), true, false, c.tag);
        return c.watched;
    }
    void Unwatch(WebConnection& c) {
        if (c.watched) set_.Remove(c.socket.fd());
        c.watched = false;
    }

    // A full table makes room by closing the connection that has waited longest for its own
    // request to arrive (silent, half a head, half a body, or only drained): one client that
    // holds hundreds of half-sent requests cannot keep everyone else out. Requests that are
    // complete and queued are never dropped.
    bool DropLongestWaiting() {
        WebConnection* oldest = nullptr;
        for (const auto& [tag, c] : open_)
            if (c->phase != WebConnection::Phase::Ready && (!oldest || c->accepted < oldest->accepted)) oldest = c.get();
        if (!oldest) return false;
        if (oldest->phase != WebConnection::Phase::Draining && !oldest->received.empty())
            ORVWS_LOG("connection table full: dropped the longest waiting one (%zu bytes of its request)\n", oldest->received.size());
        Close(oldest->tag);
        return true;
    }

    void Close(uint64_t tag) {
        auto it = open_.find(tag);
        if (it == open_.end()) return;
        WebConnection& c = *it->second;
        if (c.phase != WebConnection::Phase::Draining) gConnections.fetch_add(1);
        Unwatch(c);
        buffered_ -= c.received.size();
        open_.erase(it);
    }

    // Follows the new bytes line by line as the dispatch will read them; true when the head is
    // finished (complete, or a limit was reached).
    bool ScanHead(WebConnection& c) const {
        while (c.scanned < c.received.size()) {
            const char ch = c.received[c.scanned++];
            const size_t length = c.scanned - c.lineStart;
            if (ch != '\n' && length < 4095) continue;
            const std::string_view line(c.received.data() + c.lineStart, length);
            c.lineStart = c.scanned;
            if (line == "\r\n" || line == "\n") {
                c.headComplete = true;
                c.headEnd = c.scanned;
                return true;
            }
            if (c.lines == 0) c.isPost = line.size() >= 5 && EqualsNoCase(line.substr(0, 5), "POST ");
            int32_t length32 = 0;
            if (c.lines < HTTP_REQUEST_HEAD::kLines - 1 && ParseContentLengthLine(line, &length32))
                c.contentLength = length32;
            if (++c.lines >= s_.maxHeadLines) return true;
        }
        return c.received.size() >= HeadLimit();
    }
    size_t HeadLimit() const { return static_cast<size_t>(std::max(s_.maxHeadBytes, 1)); }

    size_t BodyWanted(const WebConnection& c) const {
        return c.isPost && c.headComplete ? std::min<size_t>(static_cast<size_t>(std::max(c.contentLength, 0)), kBodyPrefetchBytes) : 0;
    }
    bool BodyDone(const WebConnection& c) const { return c.received.size() - c.headEnd >= BodyWanted(c); }

    void MakeReady(WebConnection& c) {
        if (c.phase == WebConnection::Phase::Ready) return;
        Unwatch(c);  // its bytes now wait in the connection until the handler reads them
        c.phase = WebConnection::Phase::Ready;
        c.readyAt = Clock::now();
        ready_.push_back(c.tag);
    }

    // Requests that have waited for the end of start-up too long are answered 503 and not run:
    // the client learns that nothing was done. One log line for the refusals of a round.
    void RefuseOverdue(Clock::time_point now) {
        size_t refused = 0;
        while (!ready_.empty()) {
            auto it = open_.find(ready_.front());
            if (it != open_.end() && it->second->readyAt + std::chrono::milliseconds(kStartUpWaitMs) > now) break;
            ready_.pop_front();
            if (it == open_.end()) continue;
            Refuse(*it->second, kStartUpRefusal, now);
            ++refused;
        }
        if (refused > 0)
            printToLog(kLogWrite, kLogStartup, 0, 0, "Web server: %zu request(s) refused (503): start-up not finished after %d s",
                       refused, kStartUpWaitMs / 1000);
    }

    void HeadFinished(WebConnection& c, Clock::time_point now) {
        c.bodyDeadline = now + std::chrono::milliseconds(s_.bodyTimeoutMs);
        if (BodyWanted(c) == 0 || BodyDone(c)) MakeReady(c);
        else if (buffered_ >= kMaxBufferedBytes) Refuse(c, kBusyRefusal, now);
        else c.phase = WebConnection::Phase::Body;
    }

    // Ends a connection that stopped sending (end of input, an error or its time-out): one that
    // has sent nothing is closed quietly; any other goes to the dispatch, which answers what it
    // can and logs the rest.
    void Stopped(WebConnection& c) {
        if (c.phase == WebConnection::Phase::Draining || (c.phase == WebConnection::Phase::Head && c.received.empty())) {
            Close(c.tag);
        } else if (c.phase == WebConnection::Phase::Body) {
            // A body that stopped short is never run: its handler would act on half a post.
            ORVWS_LOG("a posted body stopped after %zu of %d bytes: not run\n", c.received.size() - c.headEnd,
                      static_cast<int>(c.contentLength));
            Refuse(c, kIncompleteBodyRefusal, Clock::now());
        } else {
            MakeReady(c);
        }
    }

    // Answers a request that is not run with a short reply of its own and ends it: what the
    // client still sends is taken for a moment, so it reads the answer. `c` is gone afterwards.
    void Refuse(WebConnection& c, std::string_view reply, Clock::time_point now) {
        net::SendNow(c.socket.fd(), reply.data(), reply.size());
        net::ShutdownWrite(c.socket);
        buffered_ -= c.received.size();
        c.received.clear();
        c.received.shrink_to_fit();
        gConnections.fetch_add(1);
        if (Watch(c)) {
            c.phase = WebConnection::Phase::Draining;
            c.drainUntil = now + std::chrono::milliseconds(kDrainMs);
        } else {
            const uint64_t tag = c.tag;
            open_.erase(tag);
        }
    }

    void OnReadable(uint64_t tag, Clock::time_point now) {
        auto it = open_.find(tag);
        if (it == open_.end()) return;
        WebConnection& c = *it->second;
        char buffer[16384];
        while (c.phase != WebConnection::Phase::Ready) {
            size_t room = sizeof buffer;
            // A head is read up to its size limit, a body up to what is prefetched; both leave
            // room for at least one byte while the phase lasts.
            if (c.phase == WebConnection::Phase::Head)
                room = std::min(room, HeadLimit() - std::min(c.received.size(), HeadLimit() - 1));
            else if (c.phase == WebConnection::Phase::Body)
                room = std::min(room, std::max<size_t>(BodyWanted(c) - std::min(BodyWanted(c), c.received.size() - c.headEnd), 1));
            const ssize_t n = net::ReceiveNow(c.socket, buffer, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                Stopped(c);
                return;
            }
            if (c.phase == WebConnection::Phase::Draining) {
                c.drained += static_cast<size_t>(n);
                if (c.drained >= kDrainBytes) {
                    Close(c.tag);
                    return;
                }
                continue;
            }
            c.received.append(buffer, static_cast<size_t>(n));
            buffered_ += static_cast<size_t>(n);
            c.lastByte = now;
            if (c.phase == WebConnection::Phase::Head) {
                if (ScanHead(c)) HeadFinished(c, now);
            } else if (c.phase == WebConnection::Phase::Body) {
                if (BodyDone(c)) MakeReady(c);
                else if (buffered_ >= kMaxBufferedBytes) Refuse(c, kBusyRefusal, now);
            }
            // A refused request is gone or only drained from here on.
            if (open_.find(tag) == open_.end() || c.phase == WebConnection::Phase::Draining) return;
            if (static_cast<size_t>(n) < room) return;  // nothing more waiting now
        }
    }

    void ExpireConnections(Clock::time_point now) {
        std::vector<uint64_t> expired;
        for (const auto& [tag, c] : open_)
            if (Deadline(*c) <= now) expired.push_back(tag);
        for (uint64_t tag : expired) {
            auto it = open_.find(tag);
            if (it != open_.end()) Stopped(*it->second);
        }
    }

    void ServeNext() {
        const uint64_t tag = ready_.front();
        ready_.pop_front();
        auto it = open_.find(tag);
        if (it == open_.end()) return;
        WebConnection& c = *it->second;
        ORVWS_LOG_CLEAR("into dispatch\n");
        gConnections.fetch_add(1);
        const DispatchResult r = dispatchRequest(c.socket, c.peer, s_, c.received);
        ORVWS_LOG("out of dispatch\n");
        buffered_ -= c.received.size();
        c.received.clear();
        c.received.shrink_to_fit();
        // A connection taken by the tools' task is answered there.
        if (!c.socket) {
            Unwatch(c);
            open_.erase(it);
            return;
        }
        // With nothing to say the connection is simply closed.
        if (r.replied) {
            net::ShutdownWrite(c.socket);
            if (r.contentLength > 0 && Watch(c)) {
                c.phase = WebConnection::Phase::Draining;
                c.drainUntil = Clock::now() + std::chrono::milliseconds(kDrainMs);
                return;
            }
        }
        open_.erase(it);
    }

    const net::Socket& listener_;
    WEB_SERVER_SETTINGS s_;
    net::PollSet set_;
    std::unordered_map<uint64_t, std::unique_ptr<WebConnection>> open_;
    std::deque<uint64_t> ready_;
    uint64_t nextTag_ = 2;
    size_t buffered_ = 0;
    bool gaveUp_ = false, holding_ = false;
    Clock::time_point holdUntil_{};
};

void openHTTPThread(int16_t instance, WEB_SERVER_SETTINGS s) {
    platform::NameCurrentThread("orv-http");  // for top, debuggers and the benchmark
    int boundPort = 0;
    const net::Socket listener = startListening(instance, s, &boundPort);
    if (!listener) return;
    gPort.store(boundPort);
    net::SetNonBlocking(listener.fd(), true);
    WebServerLoop(listener, s).Run();
    gPort.store(0);
}

}  // namespace

void SetWebServerSettings(const WEB_SERVER_SETTINGS& settings) {
    std::lock_guard<std::mutex> g(gSettingsLock);
    gSettings = settings;
}

WEB_SERVER_SETTINGS GetWebServerSettings() {
    std::lock_guard<std::mutex> g(gSettingsLock);
    return gSettings;
}

void SetupWebServer2(int16_t instance) {
    std::lock_guard<std::mutex> g(gTaskLock);
    if (gServerStarted.exchange(true)) return;
    gWake = std::make_unique<net::WakeEvent>();
    gRunFlag.store(true);
    gServerThread = std::thread(openHTTPThread, instance, GetWebServerSettings());
}

bool AnswerWebRequestWhenDone(std::function<void()> work) {
    net::Socket* current = tCurrentConnection;
    if (current == nullptr || !*current) return false;
    net::Socket connection = std::move(*current);
    std::unique_lock<std::mutex> lock(gToolLock);
    if (gToolJobs.size() >= kToolJobsMax) {
        lock.unlock();
        ORVWS_LOG("system tools busy: request answered 503\n");
        AnswerAndClose(connection, kToolsBusyReply);
        return true;
    }
    gToolJobs.push_back(WebToolJob{std::move(connection), std::move(work)});
    if (!gToolThread.joinable()) {
        gToolStop = false;
        gToolThread = std::thread(RunWebTools);
    }
    lock.unlock();
    gToolWake.notify_one();
    return true;
}

void StopWebTools() {
    std::thread tools;
    {
        std::lock_guard<std::mutex> lock(gToolLock);
        gToolStop = true;
        tools = std::move(gToolThread);
    }
    gToolWake.notify_all();
    if (tools.joinable()) tools.join();
    std::lock_guard<std::mutex> lock(gToolLock);
    gToolStop = false;
}

void StopWebServer() {
    std::lock_guard<std::mutex> g(gTaskLock);
    if (!gServerStarted.load()) return;
    gRunFlag.store(false);
    if (gWake) gWake->Signal();
    if (gServerThread.joinable()) gServerThread.join();
    StopWebTools();
    gWake.reset();
    gPort.store(0);
    gServerStarted.store(false);
}

int32_t GetWebServerPort() { return gPort.load(); }
uint64_t GetWebServerConnectionCount() { return gConnections.load(); }

int64_t ReadWebRequestBody(char* buffer, size_t size) {
    LineReader* reader = tCurrentReader;
    if (reader == nullptr || buffer == nullptr) return -1;
    if (size == 0) return 0;
    return reader->ReadBody(buffer, size);
}

std::string GetCurrentWebPageURL() {
    std::lock_guard<std::mutex> g(gUrlLock);
    return currentWebPageSourceURL;
}

std::string GetCurrentWebRequestContentType() {
    std::lock_guard<std::mutex> g(gUrlLock);
    return currentContentType;
}

std::string SiteOfURL(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    const size_t end = url.find_first_of("/?#");
    if (end != std::string_view::npos) url = url.substr(0, end);
    std::string site;
    for (char c : url) site += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return site;
}

bool CurrentWebRequestIsCrossSite() {
    std::lock_guard<std::mutex> g(gUrlLock);
    if (currentHost.empty()) return false;
    const std::string host = SiteOfURL(currentHost);
    if (!currentOrigin.empty()) return SiteOfURL(currentOrigin) != host;  // "null" too
    if (!currentReferer.empty()) return SiteOfURL(currentReferer) != host;
    return false;
}

// ---- the request head ----

bool AddRequestHeadLine(HTTP_REQUEST_HEAD& head, std::string_view line) {
    // The empty line ends the head, with or without its carriage return: clients that end their
    // lines with a line feed alone are served at once instead of waiting for a "\r\n" that never comes.
    if (line == "\r\n" || line == "\n") {
        head.complete = true;
        return true;
    }
    ORVWS_LOG("HTTP:: %.*s", static_cast<int>(std::min<size_t>(line.size(), 4095)), line.data());
    const int slot = head.lineCount;
    head.lines[slot].assign(line.substr(0, HTTP_REQUEST_HEAD::kLineSize - 1));
    if (slot == 0 && line.size() >= 4095) head.lineOverflow = true;
    if (head.lineCount < HTTP_REQUEST_HEAD::kLines - 1) ++head.lineCount;
    return false;
}

void FinishRequestHead(HTTP_REQUEST_HEAD& head) {
    head.contentLength = 0;
    head.contentType.clear();
    head.host.clear();
    head.origin.clear();
    head.referer.clear();
    for (int i = 0; i < head.lineCount; ++i) {
        int32_t v = 0;
        if (ParseContentLengthLine(head.lines[i], &v)) head.contentLength = v;
        else if (!ParseContentTypeLine(head.lines[i], &head.contentType) && i > 0) {
            ParseHeaderValue(head.lines[i], "Host:", &head.host) || ParseHeaderValue(head.lines[i], "Origin:", &head.origin) ||
                ParseHeaderValue(head.lines[i], "Referer:", &head.referer);
        }
    }
}

int SplitRequestLine(const std::string& line, std::string words[20]) {
    int count = 0;
    size_t start = 0;
    while (count < 20 && start <= line.size()) {
        const size_t blank = line.find(' ', start);
        if (blank == std::string::npos) {
            if (start < line.size()) words[count++] = line.substr(start);
            break;
        }
        words[count++] = line.substr(start, blank - start);
        start = blank + 1;
    }
    return count;
}

bool ServeRequestHead(HTTP_REQUEST_HEAD& head, uint32_t peer, std::FILE* stream) {
    std::string words[20];
    const int count = SplitRequestLine(head.lines[0], words);
    for (int i = 0; i < 3; ++i) ORVWS_LOG("Get -%d { %s }", i, i < count ? words[i].c_str() : "NULL");
    if (count < 2) {
        ORVWS_LOG("Get::error whichRequest count %d", count);
        const char* first = count > 0 ? words[0].c_str() : "";
        if (head.lineOverflow) {
            ORVWS_LOG("Get::GET POST too long %.64s", first);
            returnBuffer(500, "GET POST too long", 17, stream);
        } else {
            ORVWS_LOG("Get::malformed GET POST request %.64s", first);
            returnBuffer(500, "malformed GET POST request", 26, stream);
        }
        return true;
    }
    LogRemoteConnection("GET", peer);
    ORVWS_LOG("Get:: %d.%d.%d.%d { %.200s } { %.200s } { %.200s }", (peer >> 24) & 255, (peer >> 16) & 255, (peer >> 8) & 255,
              peer & 255, words[0].c_str(), words[1].c_str(), count > 2 ? words[2].c_str() : "NULL");
    // A request line without a version ends in its URL: the line end is not part of it.
    std::string url = words[1];
    if (count == 2)
        while (!url.empty() && (url.back() == '\r' || url.back() == '\n')) url.pop_back();
    {
        std::lock_guard<std::mutex> g(gUrlLock);
        currentContentType = head.contentType;
        currentHost = head.host;
        currentOrigin = head.origin;
        currentReferer = head.referer;
    }
    handleRequest(words[0].c_str(), url.c_str(), head.contentLength, stream);
    return true;
}

// ---- dispatch ----

void handleRequest(const char* method, const char* url, int32_t contentLength, std::FILE* stream) {
    debugWebPageLoading("HandleRequest: %.200s - %.200s\n", method, url);
    if (!EqualsNoCase(method, "GET") && !EqualsNoCase(method, "POST")) {
        returnBuffer(500, "only GET/POSTs are supported", 28, stream);
        return;
    }
    {
        std::lock_guard<std::mutex> g(gUrlLock);
        currentWebPageSourceURL = URLUtils_DecodeString(url);
    }
    // The URL is split at its own "/" first and each piece decoded after: an escaped "/" (%2F)
    // belongs to its piece, so a cue label holding "/" still reaches the command whole.
    const std::string raw = url;
    const size_t firstSlash = raw.find('/');
    if (firstSlash == std::string::npos) {
        returnRedirect(GetDefaultWebServerLocation().c_str(), stream);
        return;
    }
    const size_t segStart = firstSlash + 1;
    const size_t segEnd = raw.find('/', segStart);
    const std::string segment =
        URLUtils_DecodeString(std::string_view(raw).substr(segStart, segEnd == std::string::npos ? std::string::npos : segEnd - segStart));
    const std::string rawRest = segEnd == std::string::npos ? std::string() : raw.substr(segEnd + 1);
    const std::string rest = URLUtils_DecodeString(rawRest);
    auto nextPiece = [&]() { return URLUtils_DecodeString(std::string_view(rawRest).substr(0, rawRest.find('/'))); };
    // Trailing line ends of a two-word request line are not part of the segment.
    std::string seg = segment;
    while (!seg.empty() && (seg.back() == '\r' || seg.back() == '\n')) seg.pop_back();

    if (seg.empty()) {
        returnRedirect(GetDefaultWebServerLocation().c_str(), stream);
    } else if (EqualsNoCase(seg, "runPreset")) {
        runPreset(std::atoi(nextPiece().c_str()), stream);
    } else if (EqualsNoCase(seg, "commands")) {
        runCommands(nextPiece().c_str(), stream);
    } else if (EqualsNoCase(seg, "getparam")) {
        getSetParametersMultiParam(rest.c_str(), stream, 2);
    } else if (EqualsNoCase(seg, "setparam")) {
        getSetParametersMultiParam(rest.c_str(), stream, 1);
    } else if (EqualsNoCase(seg, "getparamstring")) {
        getSetParametersMultiParam(rest.c_str(), stream, 3);
    } else if (EqualsNoCase(seg, "forms")) {
        doFormInput(rest.c_str(), stream, contentLength);
    } else if (EqualsNoCase(seg, "orvws")) {
        // A name cut short by an escaped NUL is not the name that was asked for.
        if (HasEscapedNul(url)) {
            const char* body = "could not find your file.\n";
            returnBuffer(404, body, std::strlen(body), stream);
        } else {
            ProcessOrvwsRequest(segEnd == std::string::npos ? nullptr : rest.c_str(), stream);
        }
    } else {
        // Pages of the web folder and form posts are served by their own handlers once built.
        const char* body = "could not handle request.\n";
        returnBuffer(404, body, std::strlen(body), stream);
    }
}

void returnBuffer(int status, const char* data, size_t length, std::FILE* stream) {
    std::fprintf(stream, "HTTP/1.0 %d OK\nContent-Type: text/html\nContent-Length: %d\n\n", status, static_cast<int>(length));
    if (length) std::fwrite(data, 1, length, stream);
}

void returnRedirect(const char* location, std::FILE* stream) {
    std::fprintf(stream, "HTTP/1.0 301 OK\nLocation: %s\n\n", location);
}

void WriteNoContentHead(std::FILE* stream) { std::fprintf(stream, "HTTP/1.0 %d blah\nContent-Type: text/html\n\n", 204); }

void WriteSuccessHead(std::FILE* stream, bool xml) {
    std::fprintf(stream, "HTTP/1.0 %d OK\nContent-Type: %s\n\n", 200, xml ? "text/xml" : "text/html");
}

// ---- URL coding ----

bool URLUtils_IsDelimiterChar(unsigned char c) { return c == '#' || c == '<' || c == '>'; }
bool URLUtils_IsUnsafeChar(unsigned char c) { return std::strchr("%[\\]^`{|}~", c) != nullptr && c != 0; }
bool URLUtils_IsEncodableChar(unsigned char c) {
    return c < 33 || c > 126 || URLUtils_IsDelimiterChar(c) || URLUtils_IsUnsafeChar(c);
}

std::string URLUtils_EncodeString(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (URLUtils_IsEncodableChar(c)) {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string URLUtils_DecodeString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A cut-short escape at the very end yields nothing more.
            if (i + 2 >= text.size()) break;
            const int v = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
            i += 2;
            if (v == 0) break;  // an escaped NUL ends the text
            out.push_back(static_cast<char>(v));
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void AppendHTMLEscaped(std::string& out, std::string_view text) {
    // Runs of characters that need no escape go in whole: page cells are mostly such runs.
    size_t from = 0;
    while (from < text.size()) {
        size_t at = from;
        while (at < text.size() && text[at] != '&' && text[at] != '<' && text[at] != '>' && text[at] != '"' &&
               text[at] != '\'')
            ++at;
        out.append(text.data() + from, at - from);
        if (at == text.size()) return;
        switch (text[at]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += "&#39;"; break;
        }
        from = at + 1;
    }
}

std::string HTMLEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendHTMLEscaped(out, text);
    return out;
}

// ---- logs ----

void debugWebPageLoading(const char* format, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    LogRemoteMessage(text);
    int32_t debug = gDebugHtml.load();
    if (debug < 0) {
        uint8_t flag = 0;
        GetBooleanPreferences(kPrefsFixedSettings, "debug_html", &flag);
        debug = flag ? 1 : 0;
        gDebugHtml.store(debug);
    }
    if (debug) std::printf("%s %08u %s", GetDateTimeStringNow(3), gDebugLineCount.fetch_add(1), text);
}

}  // namespace orv
