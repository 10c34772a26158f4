/*
 * Runs the queued HTTP client end to end against a loopback server. Requests are queued from the
 * test thread and performed by a worker, and their results come back only while the test thread
 * pumps completions. The callback copies each result into a local record that the pump loop polls,
 * so queueing, pumping and checking must happen in that order. The fixture waits for the worker
 * before a test begins, because requests are refused until it runs.
 */
#include "devices/framework/net/libcurl_queue.h"

#include "devices/framework/net/tiny_http_server.h"
#include "support/free_port.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <thread>

using namespace orv;

namespace {

// The ids and results start at -1 so that a callback that never ran cannot pass for CURLE_OK,
// which is 0.
struct Outcome {
    int calls = 0;
    int32_t commandId = -1;
    int32_t result = -1;
    std::string text;
    std::string body;
    bool zeroTerminated = false;
    std::thread::id thread;
};

// Copies the text and body instead of keeping the pointers, so the checks do not depend on how
// long the request's buffers live.
void Record(int32_t, CURL_COMMAND_REF* r, void* user) {
    auto* o = static_cast<Outcome*>(user);
    ++o->calls;
    o->commandId = r->commandId;
    o->result = r->curlResult;
    o->text = r->resultText ? r->resultText : "";
    o->body.assign(reinterpret_cast<const char*>(r->response), static_cast<size_t>(r->responseLength));
    // Reads the byte just past the reported length, so a response buffer must hold responseLength
    // + 1 bytes.
    o->zeroTerminated = r->response && r->response[r->responseLength] == 0;
    o->thread = std::this_thread::get_id();
}

// Runs completions on this (the "main") thread until `n` callbacks came or 10 s passed.
void PumpUntil(const Outcome& o, int n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The counter needs no lock: the callback runs inside LibCURLProcessCompletions on this same
    // thread. A time-out returns silently, so callers check the outcome themselves.
    while (o.calls < n && std::chrono::steady_clock::now() < deadline) {
        LibCURLProcessCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class CurlQueue : public ::testing::Test {
protected:
    void SetUp() override {
        SetupLibCURLServer();
        for (int i = 0; i < 200 && !LibCURLServerRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(LibCURLServerRunning());
    }
    void TearDown() override { ShutdownLibCURLServer(); }
    // As a member it is built before SetUp and destroyed after TearDown, so the worker stops while
    // the server still exists.
    orvtest::TinyHttpServer server;
};

}  // namespace

TEST_F(CurlQueue, OutcomesReachTheCallbackOnTheMainThread) {
    struct Case {
        std::string url;
        int32_t method;
        const char* post;
        int32_t result;
        const char* body;
    } cases[] = {
        {server.Url("/ok"), 0, nullptr, CURLE_OK, "hello"},
        {server.Url("/missing"), 0, nullptr, CURLE_HTTP_RETURNED_ERROR, ""},
        {"http://127.0.0.1:" + std::to_string(orvtest::FreeLoopbackPort(SOCK_STREAM)) + "/ok", 0, nullptr, CURLE_COULDNT_CONNECT, ""},
        {server.Url("/ok"), 1, "a=1&b=2", CURLE_OK, "hello"},
        {server.Url("/ok"), 1, nullptr, CURLE_OK, "hello"},
    };
    int id = 100;
    for (const Case& c : cases) {
        Outcome o;
        CURL_COMMAND_REF r;
        // The ids run from 101 to 105, so a completion carrying another request's id would show.
        r.commandId = ++id;
        r.url = c.url.c_str();
        r.method = c.method;
        r.postData = c.post;
        r.callback = Record;
        r.userData = &o;
        ASSERT_EQ(LibCURLQueueUpCommandRequest(&r), 1);
        PumpUntil(o, 1);
        ASSERT_EQ(o.calls, 1) << c.url;
        EXPECT_EQ(o.commandId, id);
        EXPECT_EQ(o.result, c.result) << c.url << " " << o.text;
        EXPECT_EQ(o.text == "OK", c.result == CURLE_OK) << o.text;
        EXPECT_FALSE(o.text.empty());
        if (c.result == CURLE_OK) {
            EXPECT_EQ(o.body, c.body);
        }
        EXPECT_TRUE(o.zeroTerminated);
        EXPECT_EQ(o.thread, std::this_thread::get_id());
    }
    auto reqs = server.requests();
    // Five cases ran, but the refused connection never reached this server, which leaves four:
    // index 0 is /ok, 1 is /missing, 2 and 3 are the POSTs.
    ASSERT_GE(reqs.size(), 4u);
    EXPECT_EQ(reqs[2].method, "POST");
    EXPECT_EQ(reqs[2].body, "a=1&b=2");
    EXPECT_EQ(reqs[3].method, "POST");  // no body given: sent as an empty POST
    EXPECT_EQ(reqs[3].body, "");
}

TEST_F(CurlQueue, BadUrlsAreRefused) {
    for (const char* bad : {"http://127.0.0.1/a b", "http://127.0.0.1/\r\nX: y", "http://127.0.0.1/\x01", ""}) {
        EXPECT_EQ(LibCURLQueueUpRequest(bad), 0) << bad;
    }
    EXPECT_EQ(LibCURLQueueUpRequest(nullptr), 0);
    // A scheme other than http(s) is queued but fails in the worker.
    Outcome o;
    CURL_COMMAND_REF r;
    r.url = "file:///etc/passwd";
    r.callback = Record;
    r.userData = &o;
    ASSERT_EQ(LibCURLQueueUpCommandRequest(&r), 1);
    PumpUntil(o, 1);
    EXPECT_NE(o.result, CURLE_OK);
    EXPECT_TRUE(o.body.empty());
}

TEST_F(CurlQueue, AFullQueueRefusesAndSaysSo) {
    // The first request hangs in the worker (its 1 s time-out), so the queue behind it fills.
    std::string hang = server.Url("/hang");
    ASSERT_EQ(LibCURLQueueUpRequest(hang.c_str()), 1);
    for (int i = 0; i < 200 && LibCURLPendingCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (LibCURLPendingCount() == 1) break;
    }
    int accepted = 0;
    for (int i = 0; i < kLibCURLQueueSize + 5; ++i) accepted += LibCURLQueueUpRequest(hang.c_str());
    // If the first request still holds a slot when the loop starts, one fewer fits. The five extra
    // attempts make sure the limit is hit.
    EXPECT_GE(accepted, kLibCURLQueueSize - 1);
    EXPECT_LE(accepted, kLibCURLQueueSize);
    // One more than the queue size is allowed for the request already in the worker.
    EXPECT_LE(LibCURLPendingCount(), kLibCURLQueueSize + 1);
}

TEST(CurlQueueStopped, RequestsBeforeTheWorkerRunsAreRefused) {
    ShutdownLibCURLServer();
    EXPECT_FALSE(LibCURLServerRunning());
    EXPECT_EQ(LibCURLQueueUpRequest("http://127.0.0.1/ok"), 0);
}
