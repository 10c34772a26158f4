// The HTTP server task, the request head, dispatch, reply forms and URL coding.
#include "remote/http_server.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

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

// Reads lines from a connection with the head's limits.
class LineReader {
public:
    LineReader(const net::Socket& connection, const WEB_SERVER_SETTINGS& s)
        : connection_(connection), settings_(s), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(s.headTimeoutMs)) {}
    // 1 a line, 0 end of input (or a limit), -1 error.
    int ReadLine(std::string& line) {
        line.clear();
        while (true) {
            while (pos_ < len_) {
                const char c = buffer_[pos_++];
                line.push_back(c);
                if (c == '\n' || line.size() >= 4095) return Count(line);
            }
            if (total_ >= settings_.maxHeadBytes) return 0;
            // Most requests are already waiting: read first, wait only when nothing is there.
            ssize_t n = net::ReceiveNow(connection_, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline_) return line.empty() ? 0 : Count(line);
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now).count();
                const int wait = static_cast<int>(std::min<long long>(left, settings_.idleTimeoutMs));
                if (net::WaitReadable(connection_.fd(), wait) != 1) return line.empty() ? 0 : Count(line);  // silent client: give up
                continue;
            }
            if (n <= 0) return line.empty() ? (n < 0 ? -1 : 0) : Count(line);
            len_ = static_cast<size_t>(n);
            pos_ = 0;
            total_ += static_cast<int32_t>(n);
        }
    }

    // Up to `size` bytes of the body that follows the head: what was read with the head first,
    // then the connection, each wait bounded by the idle time and the whole body by its time.
    // Answers the bytes read (fewer when the client stops or is too slow), -1 on an error.
    ssize_t ReadBody(char* out, size_t size) {
        if (!bodyStarted_) {
            bodyStarted_ = true;
            bodyDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.bodyTimeoutMs);
        }
        const auto deadline = bodyDeadline_;
        size_t done = 0;
        while (done < size) {
            if (pos_ < len_) {
                const size_t n = std::min(size - done, len_ - pos_);
                std::memcpy(out + done, buffer_ + pos_, n);
                pos_ += n;
                done += n;
                continue;
            }
            ssize_t n = net::ReceiveNow(connection_, out + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline) break;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
                const int wait = static_cast<int>(std::min<long long>(left, settings_.idleTimeoutMs));
                if (net::WaitReadable(connection_.fd(), wait) != 1) break;
                continue;
            }
            if (n < 0) return done ? static_cast<ssize_t>(done) : -1;
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }

private:
    int Count(const std::string&) { return 1; }
    const net::Socket& connection_;
    WEB_SERVER_SETTINGS settings_;
    std::chrono::steady_clock::time_point deadline_;
    bool bodyStarted_ = false;
    std::chrono::steady_clock::time_point bodyDeadline_{};
    char buffer_[4096];
    size_t pos_ = 0, len_ = 0;
    int32_t total_ = 0;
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

// What the client still sends after the reply (a body that was not read) is taken and dropped
// for a moment, so closing does not reset the connection before the client has read the reply.
void DrainUnreadRequest(const net::Socket& connection) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    char buffer[16384];
    size_t total = 0;
    while (total < (4u << 20)) {
        const ssize_t n = net::ReceiveNow(connection, buffer, sizeof buffer);
        if (n > 0) {
            total += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || net::WaitReadable(connection.fd(), static_cast<int>(left)) != 1) return;
    }
}

// The request being served on this task, for handlers that read its body.
thread_local LineReader* tCurrentReader = nullptr;

void dispatchRequest(const net::Socket& connection, uint32_t peer, const WEB_SERVER_SETTINGS& s) {
    ReplyChannel channel{&connection, std::max(s.idleTimeoutMs, 1000)};
    cookie_io_functions_t io{};
    io.write = &ReplyChannelWrite;
    std::FILE* stream = fopencookie(&channel, "w", io);
    if (stream == nullptr) {
        ORVWS_LOG("could not open commChannel.  Error is %d/%s\n", errno, std::strerror(errno));
        return;
    }
    std::setvbuf(stream, nullptr, _IOFBF, kReplyBufferBytes);
    HTTP_REQUEST_HEAD head;
    LineReader reader(connection, s);
    tCurrentReader = &reader;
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
    // With nothing to say the connection is simply closed.
    if (channel.sent > 0) {
        net::ShutdownWrite(connection);
        if (head.contentLength > 0) DrainUnreadRequest(connection);
    }
}

// While the devices read their settings a request is left waiting in the queue of the listener:
// served now, what it sets would be overwritten by the read. A read that takes longer than
// kSettingsReadWaitMs no longer holds the requests back (`gaveUp` notes it until the read ends).
// False when the server is stopped meanwhile.
constexpr int kSettingsReadWaitMs = 30000;
bool WaitForDevicesSettings(bool* gaveUp) {
    if (!IsDevicesSettingsReadRunning()) {
        *gaveUp = false;
        return true;
    }
    if (*gaveUp) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettingsReadWaitMs);
    while (!WaitForDevicesSettingsRead(50)) {
        if (!gRunFlag.load()) return false;
        if (std::chrono::steady_clock::now() >= until) {
            ORVWS_LOG("the devices' settings read goes on: serving requests again\n");
            *gaveUp = true;
            return true;
        }
    }
    return gRunFlag.load();
}

void openHTTPThread(int16_t instance, WEB_SERVER_SETTINGS s) {
    platform::NameCurrentThread("orv-http");  // for top, debuggers and the benchmark
    int boundPort = 0;
    const net::Socket listener = startListening(instance, s, &boundPort);
    if (!listener) return;
    gPort.store(boundPort);
    // The listener does not block: a waiting connection is taken at once, and the loop sleeps
    // (until the stop request wakes it) only when none is waiting.
    net::SetNonBlocking(listener.fd(), true);
    bool gaveUp = false;
    while (gRunFlag.load()) {
        if (!WaitForDevicesSettings(&gaveUp)) break;
        ORVWS_LOG("into accept\n");
        uint32_t peer = 0;
        int err = 0;
        net::Socket connection = net::AcceptConnection(listener, &peer, &err);
        if (!connection) {
            if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) {
                if (net::WaitReadable(listener.fd(), -1, gWake.get()) == 0) break;  // woken: stop
            } else {
                ORVWS_LOG("accept failed.  error: %d/%s\n", err, std::strerror(err));
            }
            continue;
        }
        ORVWS_LOG("out of accept\n");
        ORVWS_LOG_CLEAR("into dispatch\n");
        gConnections.fetch_add(1);
        dispatchRequest(connection, peer, s);
        connection.Close();
        ORVWS_LOG("out of dispatch\n");
    }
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

void StopWebServer() {
    std::lock_guard<std::mutex> g(gTaskLock);
    if (!gServerStarted.load()) return;
    gRunFlag.store(false);
    if (gWake) gWake->Signal();
    if (gServerThread.joinable()) gServerThread.join();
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
    for (int i = 0; i < head.lineCount; ++i) {
        const std::string& l = head.lines[i];
        if (l.size() < 15 || !EqualsNoCase(std::string_view(l).substr(0, 15), "Content-Length:")) continue;
        size_t p = 15;
        while (p < l.size() && (l[p] == ' ' || l[p] == '\t')) ++p;
        // Bounded: a huge or negative length reads as 0 (no body is ever trusted beyond it).
        long long v = 0;
        bool digits = false;
        while (p < l.size() && l[p] >= '0' && l[p] <= '9' && v < (1LL << 31)) {
            v = v * 10 + (l[p++] - '0');
            digits = true;
        }
        head.contentLength = (digits && v < (1LL << 31)) ? static_cast<int32_t>(v) : 0;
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

std::string HTMLEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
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
