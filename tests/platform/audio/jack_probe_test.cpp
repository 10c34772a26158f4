// The JACK server probe asks the server's request socket, so it never opens a JACK client: a
// listening socket at the server's path answers yes, a file left by a killed server and a missing
// socket answer no. A failed opening of a client marks JACK unusable only when the server no longer
// answers after it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/jack/jack_probe.h"

namespace orv::platform::jack {
namespace {

class ServerName {
public:
    ServerName() {
        const char* old = std::getenv("JACK_DEFAULT_SERVER");
        if (old) old_ = old, hadOld_ = true;
        ::setenv("JACK_DEFAULT_SERVER", ("orvprobe" + std::to_string(::getpid())).c_str(), 1);
    }
    ~ServerName() {
        if (hadOld_) ::setenv("JACK_DEFAULT_SERVER", old_.c_str(), 1);
        else ::unsetenv("JACK_DEFAULT_SERVER");
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

int BindAt(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(JackProbe, AnswersFromTheServersRequestSocket) {
    ServerName name;
    const std::string path = ServerSocketPath();
    EXPECT_NE(path.find("orvprobe"), std::string::npos) << path;
    ::unlink(path.c_str());
    EXPECT_FALSE(ServerRuns()) << "no socket";

    const int fd = BindAt(path);
    ASSERT_GE(fd, 0) << path;
    EXPECT_FALSE(ServerRuns()) << "a socket nobody listens on, as a killed server leaves it";
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_TRUE(ServerRuns()) << "a listening server";
    ::close(fd);
    EXPECT_FALSE(ServerRuns()) << "the server's socket closed, its file left behind";
    ::unlink(path.c_str());
}

// The sound output and the sound input ask this after an opening failed on a server that answered
// just before. The mark is for the whole process (and never taken back), so it is looked at in a
// child of its own.
TEST(JackProbe, AFailedOpenMarksJackUnusableOnlyWhenTheServerNoLongerAnswers) {
    EXPECT_EXIT(
        {
            ServerName name;
            const std::string path = ServerSocketPath();
            ::unlink(path.c_str());
            const int fd = BindAt(path);
            if (fd < 0 || ::listen(fd, 4) != 0) std::_Exit(2);
            // A server that still answers: the opening failed for a reason of its own.
            const bool markedWhileAnswering = MarkStuckIfServerWentAwayDuringOpen() || ClientLibraryStuck();
            ::close(fd);
            const bool marked = MarkStuckIfServerWentAwayDuringOpen();
            const bool stuck = ClientLibraryStuck() && !ServerRuns();
            ::unlink(path.c_str());
            std::_Exit(!markedWhileAnswering && marked && stuck ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "JACK - the JACK server went away and its client library did not recover");
}

}  // namespace
}  // namespace orv::platform::jack
