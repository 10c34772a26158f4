// The local command channel: one reply line per request line, a private socket file, bounded
// input, refusal of other users' peers and of a socket still in use.
#include "platform/ipc/command_socket.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

using orv::platform::ipc::CommandSocketClient;
using orv::platform::ipc::CommandSocketEvent;
using orv::platform::ipc::CommandSocketLimits;
using orv::platform::ipc::CommandSocketServer;

namespace {

// Opens a server on a socket in a temporary folder and records the lines and events it reports.
// Server and client share the test's thread, so the server only moves when a test polls it, mostly
// through the Pump callback that the client runs while it waits.
class CommandSocket : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (dir_.path() / "cmd.sock").string();
        std::string error;
        ASSERT_TRUE(server_.Open(path_, &error, Limits())) << error;
        server_.SetEventHandler([this](CommandSocketEvent e, uid_t, const std::string&) { events_.push_back(e); });
    }
    // Called from SetUp and not from a constructor, so a derived fixture's override takes effect.
    virtual CommandSocketLimits Limits() const { return {}; }

    // The server answers every line with "echo:" and the line.
    std::function<void()> Pump() {
        // Returns a callable and does not poll by itself; hence Pump()() where a test wants a
        // single pass at once.
        return [this] { server_.Poll([this](const std::string& line) { return Answer(line); }); };
    }
    std::string Answer(const std::string& line) {
        lines_.push_back(line);
        return "echo:" + line;
    }
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // If no reply comes, the string returned is empty or partial and the caller's comparison fails
    // too.
    std::string Ask(CommandSocketClient& client, const std::string& line) {
        EXPECT_TRUE(client.SendLine(line));
        std::string reply;
        EXPECT_TRUE(client.ReadLine(&reply, 2000, Pump())) << line.substr(0, 40);
        return reply;
    }

    orvtest::TempDir dir_;
    std::string path_;
    CommandSocketServer server_;
    std::vector<std::string> lines_;
    std::vector<CommandSocketEvent> events_;
};

TEST_F(CommandSocket, TheSocketFileIsPrivateAndEachLineGetsOneReplyLine) {
    struct stat st {};
    ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CommandSocketClient client;
    ASSERT_TRUE(client.Connect(path_));
    EXPECT_EQ(Ask(client, "misc prst 1"), "echo:misc prst 1");
    // Two lines in one write, a CR-LF line end, a reply that holds a line break of its own.
    ASSERT_TRUE(client.SendLine("a\r\nb"));
    // Two separate reads show that the one write was split into two requests and that the CR was
    // stripped from the first.
    std::string first, second;
    ASSERT_TRUE(client.ReadLine(&first, 2000, Pump()));
    ASSERT_TRUE(client.ReadLine(&second, 2000, Pump()));
    EXPECT_EQ(first, "echo:a");
    EXPECT_EQ(second, "echo:b");
    ASSERT_TRUE(client.SendLine("x"));
    std::string reply;
    // This pump polls with its own handler, so the request \"x\" is not recorded in lines_.
    ASSERT_TRUE(client.ReadLine(&reply, 2000, [this] {
        server_.Poll([](const std::string&) { return std::string("two\nlines"); });
    }));
    EXPECT_EQ(reply, "two lines") << "a reply is always one line";

    server_.Close();
    EXPECT_FALSE(std::filesystem::exists(path_)) << "closing removes the socket file";
}

TEST_F(CommandSocket, AnOverlongLineIsDroppedWholeAndTheNextLineStillWorks) {
    CommandSocketClient client;
    ASSERT_TRUE(client.Connect(path_));
    // 1 << 20 is 1048576 bytes without a line end, so the server has to give up on the line before
    // it sees where it stops.
    const std::string huge(1 << 20, 'x');
    // The pump matters here: nothing else empties the socket, and a write this large could
    // otherwise fill its buffer and stall.
    ASSERT_TRUE(client.SendBytes(huge.data(), huge.size(), Pump()));
    // \"tail\" carries the first line end, so it still belongs to the long line and is dropped
    // with it; the single error reply answers both.
    EXPECT_EQ(Ask(client, "tail"), "-1704 line too long");
    EXPECT_EQ(Ask(client, "next"), "echo:next");
    EXPECT_EQ(lines_, (std::vector<std::string>{"next"})) << "no part of the long line reached the handler";
    EXPECT_EQ(events_, (std::vector<CommandSocketEvent>{CommandSocketEvent::LineTooLong}));
}

TEST_F(CommandSocket, IdleClientsDoNotHoldUpOthersAndClientsPastTheLimitAreRefused) {
    std::vector<std::unique_ptr<CommandSocketClient>> idle;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<CommandSocketClient>());
        ASSERT_TRUE(idle.back()->Connect(path_));
        Pump()();  // the server takes waiting connections on each pass
    }
    CommandSocketClient client;
    ASSERT_TRUE(client.Connect(path_));
    EXPECT_EQ(Ask(client, "still here"), "echo:still here");
    // 100 idle clients and the one just answered.
    EXPECT_EQ(server_.ClientCount(), 101u);

    // Past the limit (128) a client gets the refusal and the end of the stream.
    for (int i = 0; i < 30; ++i) {
        idle.push_back(std::make_unique<CommandSocketClient>());
        ASSERT_TRUE(idle.back()->Connect(path_));
        Pump()();
    }
    // A few more passes let the server finish with connections still waiting.
    for (int i = 0; i < 5; ++i) Pump()();
    std::string reply;
    EXPECT_TRUE(idle.back()->ReadLine(&reply, 2000, Pump()));
    EXPECT_EQ(reply, "-108 too many clients");
    // 101 + 30 = 131 connections were tried, three more than fit, so the last one is among those
    // refused.
    EXPECT_EQ(server_.ClientCount(), 128u);

    // Clients that hang up are forgotten.
    idle.clear();
    for (int i = 0; i < 5; ++i) Pump()();
    // Only the client declared outside the idle list is still connected.
    EXPECT_EQ(server_.ClientCount(), 1u);
}

TEST_F(CommandSocket, APeerOfAnotherUserIsRefused) {
    // A uid that is not ours makes our own connection look like a stranger's, so no second account
    // is needed.
    server_.SetAllowedUid(::getuid() + 1);
    CommandSocketClient client;
    // Connecting still succeeds: the refusal comes from the server afterwards, as a reply line
    // followed by the end of the stream.
    ASSERT_TRUE(client.Connect(path_));
    ASSERT_TRUE(client.SendLine("misc STAL"));
    std::string reply;
    ASSERT_TRUE(client.ReadLine(&reply, 2000, Pump()));
    EXPECT_EQ(reply, "-5000 permission denied");
    EXPECT_FALSE(client.ReadLine(&reply, 200, Pump())) << "the connection is closed";
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(events_, (std::vector<CommandSocketEvent>{CommandSocketEvent::PeerRefused}));
}

TEST_F(CommandSocket, ASocketInUseIsLeftAloneAStaleOneIsReplacedAndOtherFilesAreNotTouched) {
    CommandSocketServer second;
    std::string error;
    // The fixture's server already listens on this path.
    EXPECT_FALSE(second.Open(path_, &error));
    EXPECT_EQ(error, "in use");

    // A socket file whose program ended without removing it: a child makes one and exits.
    const std::string stale = (dir_.path() / "stale.sock").string();
    // The child leaves through _exit, which skips destructors, and reports through its exit code
    // whether Open worked; gtest checks made in the child would not reach this process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        CommandSocketServer s;
        std::string e;
        const bool opened = s.Open(stale, &e);
        ::_exit(opened ? 0 : 1);  // no destructor runs: the file stays
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(stale));
    // The file exists but nobody listens on it any more, so the same server object that was
    // refused above can take the path over.
    ASSERT_TRUE(second.Open(stale, &error)) << error;
    CommandSocketClient client;
    EXPECT_TRUE(client.Connect(stale));

    const std::string plain = (dir_.path() / "plain").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before Open
    // looks at the file.
    std::ofstream(plain) << "keep me";
    CommandSocketServer third;
    EXPECT_FALSE(third.Open(plain, &error));
    EXPECT_EQ(orvtest::ReadFile(plain), "keep me");
    EXPECT_FALSE(third.Open(std::string(200, 'p'), &error)) << "longer than a socket path may be";
}

// The same fixture with the limit on unread replies set to 64 KiB, so that a client that does not
// read reaches it quickly.
class SlowReaderSocket : public CommandSocket {
protected:
    CommandSocketLimits Limits() const override {
        CommandSocketLimits l;
        l.maxPendingReplyBytes = 64 * 1024;
        return l;
    }
};

TEST_F(SlowReaderSocket, AClientThatNeverReadsItsRepliesIsClosed) {
    CommandSocketClient client;
    ASSERT_TRUE(client.Connect(path_));
    const std::string big(8000, 'r');
    std::string request;
    // One batch is 800 bytes of requests but asks for 400 * 8000 = 3200000 bytes of replies, far
    // beyond the 65536 allowed to wait.
    for (int i = 0; i < 400; ++i) request += "q\n";
    auto answerBig = [&](const std::string&) { return big; };
    for (int round = 0; round < 200 && server_.ClientCount() <= 1; ++round) {
        // The server may close the connection in the middle of a batch; a failed send is then the
        // expected way out of the loop.
        if (!client.SendBytes(request.data(), request.size(), [&] { server_.Poll(answerBig); })) break;
        server_.Poll(answerBig);
        // Checked after a poll because the count is also 0 before the server has accepted the
        // client.
        if (server_.ClientCount() == 0) break;
    }
    EXPECT_EQ(server_.ClientCount(), 0u);
    EXPECT_NE(std::find(events_.begin(), events_.end(), CommandSocketEvent::ClientDropped), events_.end());
}

}  // namespace

namespace {

// socat as the client: as ourselves it gets its reply; as another user it cannot open the private
// socket file, and where the file's mode was widened the peer check still refuses it.
class CommandSocketPeer : public CommandSocket {
protected:
    // Runs `command` (a shell line) while the server answers; its standard output.
    std::string RunWhilePolling(const std::string& command) {
        const std::string out = (dir_.path() / "out.txt").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Error output is discarded, so a client that fails to connect leaves an empty file
            // and the caller sees \"\".
            const std::string line = command + " > " + out + " 2>/dev/null";
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        // WNOHANG returns 0 while the child still runs, so the server is polled between checks; a
        // blocking wait would leave the child without its reply. The loop gives up after 500
        // passes of at least 10 ms, about 5 s.
        for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) Pump()(), ::usleep(10000);
        return orvtest::ReadFile(out);
    }
};

TEST_F(CommandSocketPeer, SocatGetsItsReplyAndAnotherUserIsKeptOut) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
    // With -t2 socat stays up to two seconds after its input ends, which leaves time for the
    // reply.
    EXPECT_EQ(RunWhilePolling("printf 'misc prst 1\\n' | socat -t2 - UNIX-CONNECT:" + path_), "echo:misc prst 1\n");
    if (::getuid() != 0 || std::system("command -v runuser >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "another user needs root and runuser";
    ::chmod(dir_.str().c_str(), 0755);
    // The folder was opened to 0755 just above so that the other user can reach the socket file,
    // and its own mode is what gets tested.
    const std::string asNobody = "printf 'misc STAL\\n' | runuser -u nobody -- socat -t2 - UNIX-CONNECT:" + path_;
    EXPECT_EQ(RunWhilePolling(asNobody), "") << "mode 0600 keeps other users from connecting";
    ::chmod(path_.c_str(), 0666);
    // With mode 0666 the connection goes through, so this refusal comes from the check of the
    // peer's user and not from the file system.
    EXPECT_EQ(RunWhilePolling(asNobody), "-5000 permission denied\n");
    EXPECT_TRUE(lines_.size() == 1u) << "only our own request reached the handler";
}

}  // namespace
