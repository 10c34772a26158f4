// A network of a test's own, for peers that must not be reached from outside or reach out: the
// test program runs again, as a child, inside a private network namespace that holds nothing but
// a loopback interface (nothing sent there can leave the machine) and a private /run, and there
// it may start a system message bus and an mDNS daemon of its own.
//
// The pattern: an outer test (suite name ending in "Peer") calls RunInPrivateNetwork with the
// filter of an inner test; the inner test skips unless InPrivateNetwork(), and starts what it
// needs (PrivateMdns).
#pragma once

#include <sys/types.h>

#include <string>

#include "support/test_support.h"

namespace orvtest {

// True in the program run by RunInPrivateNetwork.
bool InPrivateNetwork();

struct PrivateNetworkRun {
    bool ran = false;     // false: no private namespace can be made here; `output` says why
    bool passed = false;  // exited 0, at least one test passed and none was skipped
    std::string output;   // everything the inner run printed
};

// Runs this test program again with --gtest_filter=`filter` inside a private network. Service
// discovery may run there (ORVANETZ_MDNS_IN_NAMESPACE=1): nothing can leave the namespace. The
// run is ended after `timeoutSeconds`.
PrivateNetworkRun RunInPrivateNetwork(const std::string& filter, double timeoutSeconds = 120);

// The programs the mDNS peers need ("dbus-daemon", "avahi-daemon") that are not installed,
// separated by blanks; empty when all are there.
std::string MissingMdnsPrograms();

// Inside the private network only: the loopback interface up with multicast, a system message
// bus and an mDNS daemon restricted to loopback, and this process's clients pointed at that bus.
// up() once the daemon has completed its start-up; both daemons stop when the object goes
// (and with this process, however it ends). Outside a private network it starts nothing.
class PrivateMdns {
public:
    PrivateMdns();
    ~PrivateMdns();
    PrivateMdns(const PrivateMdns&) = delete;
    PrivateMdns& operator=(const PrivateMdns&) = delete;
    bool up() const { return up_; }
    // What went wrong and the daemons' output, for a failure message.
    std::string log() const;

private:
    TempDir dir_;
    pid_t bus_ = -1;
    pid_t mdns_ = -1;
    bool up_ = false;
    std::string problem_;
};

}  // namespace orvtest
