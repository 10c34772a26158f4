// A small HTTP/1.0 server on 127.0.0.1 for the tests of the HTTP client paths. It answers
//   /ok       200 "hello"
//   /big      200 with 5000 bytes
//   /slow     200 "late" after 600 ms
//   /hang     nothing, the connection is held until the server stops
//   anything else 404
// and records each request (method, path, body).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/free_port.h"

namespace orvtest {

// One thread accepts and serves connections one after another, so a /slow request also delays the
// clients behind it. The test thread shares requests_ under m_; held_ needs no lock because the
// destructor reads it only after the join.
class TinyHttpServer {
public:
    struct Request {
        std::string method, path, body;
    };

    TinyHttpServer() {
        // The socket and port must be set before the thread starts, since Run polls fd_ at once.
        fd_ = ListenOnLoopback(64, &port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~TinyHttpServer() {
        // Stop, join, then close: the thread may still be using fd_ or adding to held_ until the
        // join returns.
        stop_ = true;
        thread_.join();
        ::close(fd_);
        for (int c : held_) ::close(c);
    }
    uint16_t port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy, so the caller can go through it while the server records more.
    std::vector<Request> requests() {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit lets an idle loop notice stop_.
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            Serve(c);
        }
    }
    void Serve(int c) {
        std::string in;
        // A request gets two seconds in all; after that, whatever has arrived is parsed and
        // answered.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        size_t headerEnd = std::string::npos;
        size_t want = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                if (stop_) break;
                continue;
            }
            char buf[4096];
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
            if (headerEnd == std::string::npos) {
                headerEnd = in.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    size_t cl = in.find("Content-Length:");
                    // A match beyond the header end belongs to the body and is ignored. 15 is the
                    // length of "Content-Length:", and stoul skips the space after it and stops at
                    // the line end.
                    want = cl == std::string::npos || cl > headerEnd ? 0 : std::stoul(in.substr(cl + 15));
                }
            }
            // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and a body of 5, the request
            // is complete at 69 bytes.
            if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + want) break;
        }
        Request r;
        // For "GET /ok HTTP/1.0" the spaces are at 3 and 7, so the path is the 3 characters from
        // 4. Without two spaces both fields stay empty and the answer is 404.
        size_t sp1 = in.find(' '), sp2 = sp1 == std::string::npos ? sp1 : in.find(' ', sp1 + 1);
        if (sp2 != std::string::npos) {
            r.method = in.substr(0, sp1);
            r.path = in.substr(sp1 + 1, sp2 - sp1 - 1);
        }
        if (headerEnd != std::string::npos) r.body = in.substr(headerEnd + 4);
        {
            // Recorded before any reply, so a client that has its answer already finds its request
            // in the list.
            std::lock_guard lock(m_);
            requests_.push_back(r);
        }
        std::string body, status = "200 OK";
        if (r.path == "/ok") {
            body = "hello";
        } else if (r.path == "/big") {
            for (int i = 0; i < 5000; ++i) body += static_cast<char>('a' + i % 26);
        } else if (r.path == "/slow") {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            body = "late";
        } else if (r.path == "/hang") {
            // Left open without an answer; returning here frees the thread for other clients.
            held_.push_back(c);
            return;
        } else {
            status = "404 Not Found";
            body = "missing";
        }
        // MSG_NOSIGNAL below keeps a client that has already hung up, say after a timeout on
        // /slow, from ending the test process with SIGPIPE.
        std::string out = "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        ::close(c);
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<Request> requests_;
    std::vector<int> held_;
};

}  // namespace orvtest
