#include "devices/framework/net/stream_client.h"

#include "devices/framework/net/tiny_http_server.h"
#include "support/free_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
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

// How many descriptors of this process hold the socket that `fd` is (or was) one end of. Counted
// by the socket's identity rather than by descriptor numbers, which the test server's own thread
// takes and frees meanwhile.
std::string SocketName(int fd) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}
size_t DescriptorsOf(const std::string& socket) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec))
        if (std::filesystem::read_symlink(e.path(), ec).string() == socket) ++n;
    return n;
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

// A record is the caller's, and callers forget: one dropped while open must leave nothing the
// idle pass still walks, and a second open of an open record must not lose the first halves.
TEST(StreamClient, DroppedAndReopenedRecordsLeaveNothingBehind) {
    orvtest::TinyHttpServer server;
    std::string droppedSocket;
    {
        auto dropped = std::make_unique<AppCFNetworkConnection>();
        ASSERT_EQ(OpenCFNetworkTCPIPConnection(dropped.get(), "127.0.0.1", server.port()), 0);
        droppedSocket = SocketName(dropped->readStream);
        ASSERT_EQ(droppedSocket.rfind("socket:", 0), 0u) << droppedSocket;
        EXPECT_EQ(DescriptorsOf(droppedSocket), 2u);  // the read half and the write half
    }
    // Nothing of this thread is left to poll, and both descriptors are closed.
    EXPECT_EQ(RunCFNetworkConnections(50), 0);
    EXPECT_EQ(DescriptorsOf(droppedSocket), 0u);

    Replies r;
    AppCFNetworkConnection c;
    c.refCon = &r;
    c.receiveCallback = Collect;
    ASSERT_EQ(OpenCFNetworkTCPIPConnection(&c, "127.0.0.1", server.port()), 0);
    const std::string firstSocket = SocketName(c.readStream);
    ASSERT_EQ(OpenCFNetworkTCPIPConnection(&c, "127.0.0.1", server.port()), 0);
    const std::string secondSocket = SocketName(c.readStream);
    EXPECT_EQ(DescriptorsOf(firstSocket), 0u);
    EXPECT_EQ(DescriptorsOf(secondSocket), 2u);
    // The reopened record works as a fresh one.
    ASSERT_TRUE(RunUntil([&] { return c.readOpen && c.writeOpen.load(); }));
    const std::string request = "GET /big HTTP/1.0\r\n\r\n";
    ASSERT_EQ(SendCFNetworkTCPMessage(&c, static_cast<long>(request.size()), request.data()), 0);
    ASSERT_TRUE(RunUntil([&] { return c.readStream < 0; }));
    EXPECT_NE(r.bytes.find("\r\n\r\n"), std::string::npos);
    CloseCFNetworkTCPIPConnection(&c);
    EXPECT_EQ(DescriptorsOf(secondSocket), 0u);
}

// A receive callback may drop its own record (a device that gives up on a peer); the idle pass
// then touches it no more.
TEST(StreamClient, ACallbackMayDropItsOwnRecord) {
    orvtest::TinyHttpServer server;
    struct Owner {
        std::unique_ptr<AppCFNetworkConnection> connection;
        int calls = 0;
    } owner;
    owner.connection = std::make_unique<AppCFNetworkConnection>();
    owner.connection->refCon = &owner;
    owner.connection->receiveCallback = [](AppCFNetworkConnection* c, int, const uint8_t*, long) -> int32_t {
        auto* o = static_cast<Owner*>(c->refCon);
        ++o->calls;
        o->connection.reset();
        return 0;
    };
    ASSERT_EQ(OpenCFNetworkTCPIPConnection(owner.connection.get(), "127.0.0.1", server.port()), 0);
    AppCFNetworkConnection* c = owner.connection.get();
    ASSERT_TRUE(RunUntil([&] { return c->readOpen && c->writeOpen.load(); }));
    const std::string request = "GET /big HTTP/1.0\r\n\r\n";
    ASSERT_EQ(SendCFNetworkTCPMessage(c, static_cast<long>(request.size()), request.data()), 0);
    ASSERT_TRUE(RunUntil([&] { return owner.connection == nullptr; }));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RunCFNetworkConnections(10), 0);
    EXPECT_EQ(owner.calls, 1);
}
