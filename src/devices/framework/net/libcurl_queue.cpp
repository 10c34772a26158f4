#include "devices/framework/net/libcurl_queue.h"

#include "core/logs.h"
#include "core/prefs.h"
#include "platform/net/netpolicy.h"
#include "platform/threads/threads.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv {

namespace {

// One request with the storage its record points into.
struct CurlJob {
    CURL_COMMAND_REF ref;
    std::string url;
    std::string post;
    bool hasPost = false;
    std::vector<unsigned char> response;  // always ends with a zero byte
    std::string resultText;
};

struct Server {
    std::mutex m;
    std::condition_variable wake;
    std::deque<std::unique_ptr<CurlJob>> waiting;
    std::deque<std::unique_ptr<CurlJob>> finished;
    std::thread worker;
    std::atomic<bool> haveEasyCurlInit{false};
    bool stop = false;
    int inFlight = 0;

    // A worker still running when the process ends is stopped and joined (the request in
    // progress finishes within its time-out).
    ~Server() {
        {
            std::lock_guard lock(m);
            stop = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
    }
};

Server& S() {
    static Server s;
    return s;
}

std::atomic<int> gDebugHtml{-1};

// Trace lines go to the web-server log only when "debug_html" of the fixed settings is set;
// the switch is read once, at the first line.
[[gnu::format(printf, 1, 2)]] void debugCURLLoading(const char* format, ...) {
    int on = gDebugHtml.load();
    if (on < 0) {
        uint8_t flag = 0;
        GetBooleanPreferences(kPrefsFixedSettings, "debug_html", &flag);
        on = flag ? 1 : 0;
        gDebugHtml.store(on);
    }
    if (!on) return;
    va_list ap;
    va_start(ap, format);
    vprintToLog(kLogWrite, kLogOrvws, 0, 0, format, ap);
    va_end(ap);
}

bool UrlIsClean(const char* url) {
    if (!url || !*url) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p) {
        if (*p <= 0x20 || *p == 0x7F) return false;
    }
    return std::strlen(url) < 8192;
}

// The destination of a request goes through the network policy: the host is resolved here
// (never by a resolver when only loopback is allowed) and curl is told to connect there.
bool PolicyConnectTo(const std::string& url, std::string* connectTo) {
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            uint32_t address = 0;
            if (platform::net::ResolveHost(host, &address) == 0) {
                *connectTo = std::string(host) + ":" + port + ":" + platform::net::DottedIPv4(address) + ":" + port;
                ok = true;
            }
        }
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return ok;
}

void Perform(CurlJob& job) {
    CURL_COMMAND_REF& e = job.ref;
    debugCURLLoading("CURL new command:%d \n", e.commandId);
    CURL* h = curl_easy_init();
    if (!h) {
        e.curlResult = CURLE_FAILED_INIT;
        job.resultText = curl_easy_strerror(CURLE_FAILED_INIT);
        e.resultText = job.resultText.c_str();
        return;
    }
    static std::atomic<int> handleNumber{0};
    int handleId = ++handleNumber;
    debugCURLLoading("CURL open handle:%d \n", handleId);
    curl_easy_reset(h);
    job.response.assign(1, 0);
    e.responseLength = 0;
    debugCURLLoading("CURL DO:%s\n", MaskURLCredentials(job.url).c_str());
    long timeout;
    if (e.method == 1) {
        debugCURLLoading("CURL post options:%s\n", MaskURLCredentials(job.url).c_str());
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // A POST without a body is sent with an empty one.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, job.hasPost ? job.post.c_str() : "");
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(job.hasPost ? job.post.size() : 0));
        if (job.hasPost) debugCURLLoading("CURL post:%.15s\n", job.post.c_str());
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "POST");
        timeout = 10;
    } else {
        debugCURLLoading("CURL Get options:%s\n", MaskURLCredentials(job.url).c_str());
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
        timeout = 1;
    }
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    debugCURLLoading("CURL options:\n");
    curl_easy_setopt(h, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    if (e.verboseStream) {
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_STDERR, e.verboseStream);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteMemoryCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    // Only plain web requests, never through a proxy from the environment, never redirected.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_slist* connectTo = nullptr;
    std::string target;
    CURLcode rc;
    if (!PolicyConnectTo(job.url, &target)) {
        rc = CURLE_COULDNT_RESOLVE_HOST;
    } else {
        connectTo = curl_slist_append(nullptr, target.c_str());
        curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo);
        debugCURLLoading("CURL perform IN:\n");
        rc = curl_easy_perform(h);
        debugCURLLoading("CURL perform OUT:\n");
    }
    e.curlResult = rc;
    if (rc != CURLE_OK) {
        job.resultText = curl_easy_strerror(rc);
        debugCURLLoading("CURL Error:%d - %s\n", static_cast<int>(rc), job.resultText.c_str());
    } else {
        debugCURLLoading("CURL Ok\n");
        curl_off_t size = 0, speed = 0;
        curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &size);
        curl_easy_getinfo(h, CURLINFO_TOTAL_TIME, &e.totalTime);
        curl_easy_getinfo(h, CURLINFO_SPEED_DOWNLOAD_T, &speed);
        e.sizeDownloaded = static_cast<double>(size);
        e.downloadSpeed = static_cast<double>(speed);
        debugCURLLoading("CURL stats - size%f time:%f speed:%f\n", e.sizeDownloaded, e.totalTime, e.downloadSpeed);
        job.resultText = "OK";
    }
    e.resultText = job.resultText.c_str();
    e.response = job.response.data();
    curl_slist_free_all(connectTo);
    curl_easy_cleanup(h);
    debugCURLLoading("CURL cleanup:%d \n", handleId);
}

void openLibCURLServerThread() {
    platform::NameCurrentThread("orv-curl");
    Server& s = S();
    s.haveEasyCurlInit.store(true);
    std::unique_lock lock(s.m);
    for (;;) {
        while (!s.stop && !s.waiting.empty()) {
            std::unique_ptr<CurlJob> job = std::move(s.waiting.front());
            s.waiting.pop_front();
            ++s.inFlight;
            lock.unlock();
            Perform(*job);
            debugCURLLoading("%lu bytes retrieved\n", static_cast<unsigned long>(job->ref.responseLength));
            lock.lock();
            --s.inFlight;
            if (job->ref.callback) {
                // Results wait for the main thread's idle pass; when it does not come, the
                // oldest are let go rather than piling up.
                if (static_cast<int>(s.finished.size()) >= kLibCURLQueueSize) {
                    printToLog(kLogWrite, kLogOrvws, 0, 0,
                               "CURL result of request %d dropped: %d results not yet collected",
                               s.finished.front()->ref.commandId, kLibCURLQueueSize);
                    s.finished.pop_front();
                }
                s.finished.push_back(std::move(job));
            }
        }
        if (s.stop) break;
        s.wake.wait_for(lock, std::chrono::milliseconds(5000));
    }
    s.haveEasyCurlInit.store(false);
}

int Queue(std::unique_ptr<CurlJob> job) {
    Server& s = S();
    if (!s.haveEasyCurlInit.load()) {
        printToLog(kLogWrite, kLogOrvws, 0, 0, "CURL request refused, the request worker is not running: %.200s",
                   MaskURLCredentials(job->url).c_str());
        return 0;
    }
    {
        std::lock_guard lock(s.m);
        if (static_cast<int>(s.waiting.size()) >= kLibCURLQueueSize) {
            printToLog(kLogWrite, kLogOrvws, 0, 0, "CURL queue full (%d waiting), request dropped: %.200s",
                       kLibCURLQueueSize, MaskURLCredentials(job->url).c_str());
            return 0;
        }
        s.waiting.push_back(std::move(job));
    }
    s.wake.notify_one();
    return 1;
}

}  // namespace

size_t WriteMemoryCallback(void* data, size_t size, size_t count, void* request) {
    auto* job = static_cast<CurlJob*>(request);
    size_t n = size * count;
    size_t have = static_cast<size_t>(job->ref.responseLength);
    if (have + n > kLibCURLMaxResponse) {
        debugCURLLoading("CURL WriteMemCallback Err no mem: size %d\n", job->ref.responseLength);
        return 0;
    }
    job->response.resize(have + n + 1);
    std::memcpy(job->response.data() + have, data, n);
    job->response[have + n] = 0;
    job->ref.responseLength = static_cast<int32_t>(have + n);
    job->ref.response = job->response.data();
    debugCURLLoading("CURL WriteMemCallback: size %d\n", job->ref.responseLength);
    return n;
}

int SetupLibCURLServer() {
    Server& s = S();
    std::lock_guard lock(s.m);
    if (s.worker.joinable()) return 0;
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    s.stop = false;
    s.worker = std::thread(openLibCURLServerThread);
    return 0;
}

void ShutdownLibCURLServer() {
    Server& s = S();
    std::thread t;
    {
        std::lock_guard lock(s.m);
        if (!s.worker.joinable()) return;
        s.stop = true;
        t = std::move(s.worker);
    }
    s.wake.notify_all();
    t.join();
    std::lock_guard lock(s.m);
    s.waiting.clear();
    s.finished.clear();
}

bool LibCURLServerRunning() { return S().haveEasyCurlInit.load(); }

int LibCURLQueueUpRequest(const char* url) {
    CURL_COMMAND_REF r;
    r.url = url;
    return LibCURLQueueUpCommandRequest(&r);
}

int LibCURLQueueUpCommandRequest(const CURL_COMMAND_REF* request) {
    if (!request || !request->url) return 0;
    if (!UrlIsClean(request->url)) {
        printToLog(kLogWrite, kLogOrvws, 0, 0, "CURL request refused: the URL holds blanks or control characters");
        return 0;
    }
    auto job = std::make_unique<CurlJob>();
    job->url = request->url;
    if (request->postData) {
        job->post = request->postData;
        job->hasPost = true;
    }
    job->ref.commandId = request->commandId;
    job->ref.method = request->method;
    job->ref.callback = request->callback;
    job->ref.userData = request->userData;
    job->ref.verboseStream = request->verboseStream;
    job->ref.url = job->url.c_str();
    job->ref.postData = job->hasPost ? job->post.c_str() : nullptr;
    job->response.assign(1, 0);
    job->ref.response = job->response.data();
    return Queue(std::move(job));
}

int LibCURLProcessCompletions() {
    Server& s = S();
    std::deque<std::unique_ptr<CurlJob>> done;
    {
        std::lock_guard lock(s.m);
        done.swap(s.finished);
    }
    for (auto& job : done) job->ref.callback(0, &job->ref, job->ref.userData);
    return static_cast<int>(done.size());
}

int LibCURLPendingCount() {
    Server& s = S();
    std::lock_guard lock(s.m);
    return static_cast<int>(s.waiting.size()) + s.inFlight;
}

namespace {

// Where the user information of an address lies: [begin, at) before the '@' of the authority.
bool FindUserInfo(const std::string& url, size_t* begin, size_t* at) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    *begin = scheme + 3;
    const size_t end = url.find_first_of("/?#", *begin);
    const size_t a = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (a == std::string::npos || a < *begin || (end != std::string::npos && a > end)) return false;
    *at = a;
    return true;
}

}  // namespace

std::string MaskURLCredentials(const std::string& url) {
    size_t begin = 0, at = 0;
    if (!FindUserInfo(url, &begin, &at)) return url;
    const bool hasPassword = url.substr(begin, at - begin).find(':') != std::string::npos;
    return url.substr(0, begin) + (hasPassword ? "****:****" : "****") + url.substr(at);
}

std::string MaskURLPassword(const std::string& url) {
    size_t begin = 0, at = 0;
    if (!FindUserInfo(url, &begin, &at)) return url;
    const size_t colon = url.find(':', begin);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "****" + url.substr(at);
}

std::string RestoreURLPassword(const std::string& incoming, const std::string& stored) {
    size_t begin = 0, at = 0, sb = 0, sa = 0;
    if (!FindUserInfo(incoming, &begin, &at) || !FindUserInfo(stored, &sb, &sa)) return incoming;
    const size_t colon = incoming.find(':', begin);
    if (colon == std::string::npos || colon > at || incoming.substr(colon + 1, at - colon - 1) != "****")
        return incoming;
    const size_t storedColon = stored.find(':', sb);
    if (storedColon == std::string::npos || storedColon > sa) return incoming;
    return incoming.substr(0, colon + 1) + stored.substr(storedColon + 1, sa - storedColon - 1) + incoming.substr(at);
}

}  // namespace orv
