#include "devices/framework/net/stream_client.h"

#include "devices/framework/net/tiny_http_server.h"
#include "support/free_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace orv;

namespace {

struct Replies {
    std::vector<long> blocks;
    std::string bytes;
};

int32_t Collect(AppCFNetworkConnection* c, int event, const uint8_t* bytes, long length) {
    auto* r = static_cast<Replies*>(c->refCon);
    EXPECT_EQ(event, kStreamEventHasBytesAvailable);
    r->blocks.push_back(length);
    r->bytes.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return 0;
}

// Runs the calling thread's idle pass until done() or 5 s.
template <typename F>
bool RunUntil(F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) RunCFNetworkConnections(20);
    return done();
}

}  // namespace

TEST(StreamClient, ClosingWhatIsNotOpenIsHarmless) {
    AppCFNetworkConnection c;
    EXPECT_EQ(CloseCFNetworkTCPIPConnection(&c), 0);
    EXPECT_EQ(CloseCFNetworkTCPIPConnection(&c), 0);
    EXPECT_EQ(CloseCFNetworkTCPIPConnection(nullptr), 0);
    EXPECT_EQ(SendCFNetworkTCPMessage(&c, 1, "x"), -1);
    EXPECT_EQ(SendCFNetworkTCPMessage(nullptr, 1, "x"), -1);
    EXPECT_EQ(OpenCFNetworkTCPIPConnection(nullptr, "127.0.0.1", 80), -1);
    EXPECT_EQ(OpenCFNetworkTCPIPConnection(&c, "bad host", 80), -1);
}

TEST(StreamClient, ALongReplyArrivesInBlocksOnTheOpeningThread) {
    orvtest::TinyHttpServer server;
    Replies r;
    AppCFNetworkConnection c;
    c.refCon = &r;
    c.receiveCallback = Collect;
    ASSERT_EQ(OpenCFNetworkTCPIPConnection(&c, "127.0.0.1", server.port()), 0);
    ASSERT_TRUE(RunUntil([&] { return c.readOpen && c.writeOpen.load(); }));

    // Another thread's idle pass does not deliver this connection's events.
    int elsewhere = -1;
    std::thread([&] { elsewhere = RunCFNetworkConnections(0); }).join();
    EXPECT_EQ(elsewhere, 0);

    const std::string request = "GET /big HTTP/1.0\r\n\r\n";
    ASSERT_EQ(SendCFNetworkTCPMessage(&c, static_cast<long>(request.size()), request.data()), 0);
    // The server closes after its reply: the read half ends.
    ASSERT_TRUE(RunUntil([&] { return c.readStream < 0; }));
    size_t body = r.bytes.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(r.bytes.size() - body - 4, 5000u);
    EXPECT_GE(r.blocks.size(), 3u);
    for (long n : r.blocks) EXPECT_LE(n, kStreamReadBlock);
    EXPECT_EQ(c.readOpen, 0);
    CloseCFNetworkTCPIPConnection(&c);
    EXPECT_EQ(c.writeStream, -1);
    EXPECT_EQ(SendCFNetworkTCPMessage(&c, 1, "x"), -1);
}

TEST(StreamClient, ARefusedConnectionEndsBothHalves) {
    // A port nothing listens on.
    const uint16_t port = orvtest::FreeLoopbackPort(SOCK_STREAM);
    AppCFNetworkConnection c;
    ASSERT_EQ(OpenCFNetworkTCPIPConnection(&c, "127.0.0.1", port), 0);
    ASSERT_TRUE(RunUntil([&] { return c.readStream < 0 && c.writeStream < 0; }));
    EXPECT_EQ(c.readOpen, 0);
    EXPECT_EQ(c.writeOpen.load(), 0);
    EXPECT_EQ(SendCFNetworkTCPMessage(&c, 1, "x"), -1);
    EXPECT_EQ(CloseCFNetworkTCPIPConnection(&c), 0);
}
