// The machine's HTTP/1.0 server on its own task, on port 8080 or the next free port up to 8089.
// It reads the request heads of many connections at once, and serves complete requests one at a
// time: decodes the URL, dispatches on the first path segment and closes the connection after the
// reply. A client that is silent or slow costs no other client time.
//
// Input from the network is untrusted: the request head is bounded (line length, line count,
// total bytes and time, per connection), a client that sends nothing is dropped after a few
// seconds, and text taken from a request is HTML-escaped wherever it is written into a page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace orv {

struct WEB_SERVER_SETTINGS {
    uint32_t bindAddress = 0;  // host order; 0 = all interfaces (the network policy may narrow it)
    uint16_t firstPort = 8080;
    int16_t portCount = 10;
    int32_t idleTimeoutMs = 3000;   // a client silent this long is dropped
    int32_t headTimeoutMs = 5000;   // the whole request head must arrive within this
    int32_t maxHeadLines = 100;     // lines read before the head is given up
    int32_t maxHeadBytes = 65536;   // bytes read before the head is given up
    int32_t bodyTimeoutMs = 10000;  // a posted body must arrive within this
};
// Settings for the next start (the web remote device reads them from the preferences).
void SetWebServerSettings(const WEB_SERVER_SETTINGS& settings);
WEB_SERVER_SETTINGS GetWebServerSettings();

// Starts the server task once; later calls return at once.
void SetupWebServer2(int16_t instance);
// Stops the task and joins it (shut-down; tests). The server may be started again afterwards.
void StopWebServer();
// The port the server listens on, 0 while none is open.
int32_t GetWebServerPort();
// Connections served since start (statistics, tests).
uint64_t GetWebServerConnectionCount();

// One request, once its head is read: checks the method, decodes the URL, dispatches and writes
// the whole reply to `stream`.
void handleRequest(const char* method, const char* url, int32_t contentLength, std::FILE* stream);

// Reply forms.
void returnBuffer(int status, const char* data, size_t length, std::FILE* stream);
void returnRedirect(const char* location, std::FILE* stream);
void WriteNoContentHead(std::FILE* stream);  // "HTTP/1.0 204 blah"
void WriteSuccessHead(std::FILE* stream, bool xml = false);

// Reads up to `size` bytes of the body of the request being served (on the server task, from
// its handler): the bytes read, fewer when the client stops sending or the time runs out (the
// whole body has the server's body time from its first read); -1 when no request is being
// served on this thread.
int64_t ReadWebRequestBody(char* buffer, size_t size);

// The decoded URL of the latest request (empty before the first).
std::string GetCurrentWebPageURL();
// The media type the latest request's head gave its body ("text/plain", ...; empty when none).
std::string GetCurrentWebRequestContentType();
// True when the latest request's Origin or Referer names a site other than its Host (a page of
// another site posting here); false when they match or the head does not say.
bool CurrentWebRequestIsCrossSite();
// The "host[:port]" part of an origin or URL ("http://a:1/x" -> "a:1"), lower case.
std::string SiteOfURL(std::string_view url);

// URL coding. Decoding turns '+' into a blank and "%hh" into its byte; a NUL byte ends the text.
std::string URLUtils_EncodeString(std::string_view text);
std::string URLUtils_DecodeString(std::string_view text);
bool URLUtils_IsEncodableChar(unsigned char c);
bool URLUtils_IsDelimiterChar(unsigned char c);
bool URLUtils_IsUnsafeChar(unsigned char c);

// Text made safe for an HTML page: & < > " ' become entities.
std::string HTMLEscape(std::string_view text);
// The same text appended to `out`.
void AppendHTMLEscaped(std::string& out, std::string_view text);

// ---- the request head, line by line (the parser the server and the fuzz target share) ----
struct HTTP_REQUEST_HEAD {
    static constexpr int kLines = 20;
    static constexpr int kLineSize = 4096;
    std::string lines[kLines];
    int lineCount = 0;       // slot index i of the reader
    bool complete = false;   // the "\r\n" line was seen
    bool lineOverflow = false;  // the request line filled its buffer
    int32_t contentLength = 0;
    std::string contentType;  // the media type of "Content-Type:", lower case, without parameters
    std::string host, origin, referer;  // "Host:", "Origin:", "Referer:" values, trimmed (empty: none)
};
// Feeds one line (with its line end, at most 4095 bytes). True when the head is complete.
bool AddRequestHeadLine(HTTP_REQUEST_HEAD& head, std::string_view line);
// After the head is complete: the Content-Length and the words of the request line.
void FinishRequestHead(HTTP_REQUEST_HEAD& head);
// Splits the request line at single blanks into at most 20 words.
int SplitRequestLine(const std::string& line, std::string words[20]);
// Serves one complete head: the 500 replies for bad request lines or handleRequest.
// peer is the IPv4 address (host order). False when nothing could be dispatched.
bool ServeRequestHead(HTTP_REQUEST_HEAD& head, uint32_t peer, std::FILE* stream);

// Debug trace of page building (the web remote panel; standard output with "debug_html").
// The server's own log lines go to the "orvws" log (ORVWS_LOG, core/logs.h).
[[gnu::format(printf, 1, 2)]] void debugWebPageLoading(const char* format, ...);

}  // namespace orv
