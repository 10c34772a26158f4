// Shared set-up of the web server tests: 32 layers with default parameters, the preset store and
// the server on a free loopback port; this thread plays the render task.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "library/presets.h"
#include "remote/http_server.h"
#include "sequencer/queues.h"
#include "support/free_port.h"
#include "support/ip_remote_relay.h"
#include "support/test_support.h"

namespace orvtest {

// Commands and presets relayed to the other machines, as the IP remote sends them to a listener
// of the test (the tests of the IP remote itself are in ip_remote_test.cpp). Each call to
// Relayed() first takes what was sent since the last one.
struct RelayRecord {
    std::mutex lock;
    std::vector<int> commands;
    std::vector<int> presets;
    std::unique_ptr<IPRemoteRelayListener> listener;
};
// (Only the test's thread reads the record; the callers' lock is kept for their code's shape.)
inline RelayRecord& Relayed() {
    static RelayRecord r;
    if (r.listener) r.listener->Collect(&r.commands, &r.presets);
    return r;
}

// Opens the IP remote (the program's own relay, registered by the remote library) on a free
// loopback port, sending to the test alone. The settings file must be loaded.
inline void InstallRelayRecorder() {
    RelayRecord& r = Relayed();
    r.listener.reset();
    r.listener = std::make_unique<IPRemoteRelayListener>();
    EXPECT_TRUE(r.listener->open()) << "the IP remote did not open (settings not loaded?)";
    r.commands.clear();
    r.presets.clear();
}

// Closes the IP remote again.
inline void RemoveRelayRecorder() {
    Relayed().listener.reset();
}

// Layers back to their defaults. The engine's seams are set once, before the server starts:
// they are start-up state that threads read without a lock.
inline void ResetLayers() {
    orv::SetMaxOrvLayers(2, 32);
    for (int layer = 0; layer < 32; ++layer) {
        orv::ONEGLMOVIE* m = orv::GetGLMovie(layer);
        for (auto& slot : m->parameters) orv::SetUpAutoFadingMove(&slot, nullptr, 0.0f);
        orv::ResetLayerParameters(0, layer);
    }
}

// Starts the server on 127.0.0.1 at a free port; answers the port it opened.
inline int StartLoopbackServer(int firstPort = 0) {
    orv::WEB_SERVER_SETTINGS s;
    s.bindAddress = 0x7F000001u;
    s.firstPort = static_cast<uint16_t>(firstPort ? firstPort : FreeLoopbackPort(SOCK_STREAM));
    s.idleTimeoutMs = 1000;
    s.headTimeoutMs = 2000;
    s.bodyTimeoutMs = 2000;
    orv::SetWebServerSettings(s);
    orv::SetupWebServer2(0);
    for (int i = 0; i < 400 && orv::GetWebServerPort() == 0; ++i) usleep(5000);
    return orv::GetWebServerPort();
}

// Whole reply of curl -i (status line, headers, body).
inline std::string Curl(int port, const std::string& path, int* rc = nullptr) {
    std::string out;
    const int r = RunProgram({"curl", "-s", "-i", "--max-time", "5", "http://127.0.0.1:" + std::to_string(port) + path},
                             10.0, &out);
    if (rc) *rc = r;
    return out;
}

// Raw bytes to the server and everything it answers.
inline std::string RawRequest(int port, const std::string& bytes, bool closeWrite = true) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    if (closeWrite) ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return reply;
}

inline std::string Body(const std::string& reply) {
    size_t p = reply.find("\r\n\r\n");
    if (p != std::string::npos) return reply.substr(p + 4);
    p = reply.find("\n\n");
    return p == std::string::npos ? std::string() : reply.substr(p + 2);
}

}  // namespace orvtest
