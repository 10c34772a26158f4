// The demo application folder: orvanetz started with no arguments (the folder ./demo) runs its
// Art-Net node on 127.0.0.1 and answers an ArtPoll on 127.0.0.1:6454.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "control/artnet_node.h"
#include "platform/net/sockets.h"
#include "support/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
namespace net = platform::net;

TEST(DemoFolderArtNetSlow, ProgramWithNoArgumentsAnswersArtPollOnLoopback) {
    fs::path program = orvtest::BinaryDir() / "src" / "orvanetz";
    if (!fs::exists(program)) GTEST_SKIP() << "orvanetz is not built";
    orvtest::TempDir dir;
    fs::copy(orvtest::SourceDir() / "resources" / "demo", dir.path() / "demo", fs::copy_options::recursive);

    // Broadcast replies go to 127.255.255.255:6454; this socket, bound to that loopback broadcast
    // address, hears them (and nothing from outside the machine).
    net::Socket listener(socket(AF_INET, SOCK_DGRAM, 0));
    ASSERT_TRUE(listener.valid());
    int one = 1;
    setsockopt(listener.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(listener.fd(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kArtNetPort);
    a.sin_addr.s_addr = htonl(0x7FFFFFFF);
    ASSERT_EQ(bind(listener.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);

    std::string log = (dir.path() / "orvanetz.log").string();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        FILE* f = std::freopen(log.c_str(), "w", stdout);
        (void)f;
        dup2(1, 2);
        setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        unsetenv("ORVANETZ_DEMO_DIR");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    int err = 0;
    net::Socket poller = net::OpenUdp(0x7F000001, 0, &err);
    ASSERT_TRUE(poller.valid());
    uint8_t poll[kArtPollSize];
    BuildArtPoll(poll);
    auto replyArrives = [&](int waitMs, uint8_t* reply) {
        while (net::WaitReadable(listener.fd(), waitMs) == 1) {
            ssize_t n = recv(listener.fd(), reply, 600, 0);
            if (n == static_cast<ssize_t>(kArtPollReplySize) && reply[8] == 0x00 && reply[9] == 0x21) return true;
        }
        return false;
    };
    // Wait until the node is up (it announces itself, or answers one of these polls) ...
    uint8_t reply[600] = {};
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        net::SendTo(poller, 0x7F000001, kArtNetPort, poll, sizeof poll);
        up = replyArrives(100, reply);
    }
    // ... then one more poll must be answered on its own.
    bool answered = false;
    if (up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a fresh reply budget
        while (net::WaitReadable(listener.fd(), 0) == 1) recv(listener.fd(), reply, sizeof reply, 0);
        std::memset(reply, 0, sizeof reply);
        net::SendTo(poller, 0x7F000001, kArtNetPort, poll, sizeof poll);
        answered = replyArrives(2000, reply);
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(answered) << orvtest::ReadFile(log);
    EXPECT_EQ(reply[10], 127);
    EXPECT_EQ(reply[13], 1);
    EXPECT_EQ(reply[200], 2) << "a media server";
}

}  // namespace
}  // namespace orv
