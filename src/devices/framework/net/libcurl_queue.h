// Queued HTTP requests: callers on any thread queue a GET or POST and return at once; one
// worker thread performs the requests in order with libcurl; the completion callbacks run on
// the main thread, from LibCURLProcessCompletions (called by the interface timer's idle pass).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orv {

struct CURL_COMMAND_REF;
using CurlCompletionProc = void (*)(int32_t code, CURL_COMMAND_REF* request, void* userData);

struct CURL_COMMAND_REF {
    int32_t commandId = 0;         // the caller's tag, passed back unchanged
    const char* url = nullptr;     // full URL
    const char* postData = nullptr;  // POST body, may be null
    int32_t method = 0;            // 1 POST, anything else GET
    int32_t curlResult = 0;        // libcurl result (0 success)
    double sizeDownloaded = 0;     // after success
    double totalTime = 0;          // seconds, after success
    double downloadSpeed = 0;      // bytes per second, after success
    unsigned char* response = nullptr;  // body, zero-terminated
    int32_t responseLength = 0;
    CurlCompletionProc callback = nullptr;
    void* userData = nullptr;
    const char* resultText = nullptr;  // "OK" or libcurl's text for the result
    FILE* verboseStream = nullptr;     // libcurl's verbose trace goes here when set
};

constexpr int kLibCURLQueueSize = 200;

// Starts the worker (once). Answers 0.
int SetupLibCURLServer();
// Stops and joins the worker; waiting requests are dropped (their callbacks are not called).
// A later SetupLibCURLServer starts a new one.
void ShutdownLibCURLServer();
bool LibCURLServerRunning();

// Queue a GET of url without callback. 1 when queued; 0 when refused (worker not started, no
// URL, a URL with blanks or control characters, or a full queue), each refusal logged.
int LibCURLQueueUpRequest(const char* url);
// Queue a copy of request (url, postData, commandId, method, callback, userData,
// verboseStream). The caller's record may be reused at once. 1 queued, 0 refused as above.
int LibCURLQueueUpCommandRequest(const CURL_COMMAND_REF* request);

// Runs the callbacks of finished requests on the calling (main) thread; answers how many ran.
// The record handed to a callback and its response are released when the callback returns.
int LibCURLProcessCompletions();

// Requests waiting or being performed.
int LibCURLPendingCount();

// libcurl's write function: appends to the request's response. Answers size * count, or 0 when
// the response would pass the size limit (which ends the transfer with an error).
size_t WriteMemoryCallback(void* data, size_t size, size_t count, void* request);

// Addresses as logs and pages may show them. MaskURLCredentials replaces a user name and
// password written before the host ("http://user:pass@host/...") by "****:****" (a user alone by
// "****"); MaskURLPassword replaces only the password by "****". RestoreURLPassword gives
// `incoming` the password of `stored` where `incoming` holds "****" in its place (a page that
// showed the masked form and was sent back keeps the stored password). Other texts come back
// unchanged.
std::string MaskURLCredentials(const std::string& url);
std::string MaskURLPassword(const std::string& url);
std::string RestoreURLPassword(const std::string& incoming, const std::string& stored);

// Largest response body kept (bytes).
constexpr size_t kLibCURLMaxResponse = 16u * 1024u * 1024u;

}  // namespace orv
