// OLA's daemon as a peer, with only its Art-Net plug-in, inside a network namespace of the test's
// own that holds nothing but a loopback interface (nothing sent there can leave the machine).
// olad takes a second loopback address, 127.0.0.2, so each side tells the other's packets from
// its own. Needs root; everything started is stopped and removed when the object goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvtest {

class OladPeer {
public:
    OladPeer() = default;
    ~OladPeer();
    OladPeer(const OladPeer&) = delete;
    OladPeer& operator=(const OladPeer&) = delete;

    // Makes the namespace (named `prefix` and the process id) and olad's configuration. Answers
    // why the peer cannot run here (not root, a program missing, no namespaces), or "" when it can.
    // `tools` are the OLA programs the test will run besides olad.
    std::string Prepare(const std::string& prefix, const std::vector<std::string>& tools);
    // Starts olad and waits until it lists its Art-Net device; false (see log()) when it does not.
    bool StartDaemon(double seconds = 20);

    // `argv` run inside the namespace.
    std::vector<std::string> InNs(std::vector<std::string> argv) const;
    // Runs a program inside the namespace; its exit code (-1 on time-out).
    int Run(const std::vector<std::string>& argv, std::string* output = nullptr, double seconds = 20) const;
    // Runs `fn` with the calling thread inside the namespace (sockets it opens stay there), then
    // brings the thread back. False when the thread could not go in or come back.
    bool RunInside(const std::function<void()>& fn) const;

    std::string log() const;  // olad's output so far
    const std::string& name() const { return ns_; }
    std::string configDir() const { return dir_.str(); }

private:
    TempDir dir_;
    std::string ns_;
    bool haveNs_ = false;
    std::vector<std::unique_ptr<ChildProgram>> daemon_;
};

}  // namespace orvtest
