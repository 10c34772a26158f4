/*
 * Runs the OLA daemon as a test's Art-Net partner inside a network namespace made for it, so their
 * traffic stays off the machine's own interfaces. Prepare has to succeed first, since it makes the
 * namespace and writes the settings folder that StartDaemon hands to olad. Commands enter the
 * namespace through an "ip netns exec" prefix, while RunInside moves the calling thread itself.
 */
#include "support/olad_peer.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace orvtest {

namespace fs = std::filesystem;

OladPeer::~OladPeer() {
    daemon_.clear();
    // Set only once "ip netns add" succeeded, so a Prepare that stopped earlier deletes nothing
    // here.
    if (haveNs_) RunProgram({"ip", "netns", "del", ns_}, 20);
}

std::string OladPeer::Prepare(const std::string& prefix, const std::vector<std::string>& tools) {
    if (geteuid() != 0) return "needs root for a network namespace";
    std::vector<std::string> needed = {"olad", "ip", "runuser"};
    needed.insert(needed.end(), tools.begin(), tools.end());
    for (const auto& p : needed)
        if (!HaveProgram(p)) return p + " is not installed";
    if (RunProgram({"id", "olad"}, 20) != 0) return "no olad user";
    // Namespace names are machine-wide; the process id keeps test processes running at once apart,
    // "peer" in process 4711 giving "peer4711".
    ns_ = prefix + std::to_string(getpid());
    if (RunProgram({"ip", "netns", "add", ns_}, 20) != 0) return "cannot make a network namespace here";
    haveNs_ = true;
    // A new namespace starts with its loopback down, and the Art-Net settings below name
    // 127.0.0.2.
    if (Run({"ip", "link", "set", "lo", "up"}) != 0 || Run({"ip", "addr", "add", "127.0.0.2/8", "dev", "lo"}) != 0)
        return "cannot set up the namespace's loopback interface";

    // This process is root but olad runs as the user olad, which must get into the folder.
    fs::permissions(dir_.path(), fs::perms::all);
    const char* plugins[] = {"dummy", "e131", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst",
                             "opendmx", "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "shownet",
                             "spi", "stageprofi", "uartdmx", "usbdmx", "usbserial", "dmx4linux", "nanoleaf"};
    for (const char* p : plugins) WriteFile(dir_.path() / ("ola-" + std::string(p) + ".conf"), "enabled = false\n");
    WriteFile(dir_.path() / "ola-artnet.conf",
              "always_broadcast = true\nenabled = true\nip = 127.0.0.2\nlong_name = OLA peer\nnet = 0\n"
              "output_ports = 4\nshort_name = OLA peer\nsubnet = 0\nuse_limited_broadcast = false\n"
              "use_loopback = true\n");
    // Opening the folder did not open the files written since.
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::permissions(e.path(), fs::perms::all);
    return "";
}

bool OladPeer::StartDaemon(double seconds) {
    daemon_.push_back(std::make_unique<ChildProgram>(
        InNs({"runuser", "-u", "olad", "--", "olad", "-c", dir_.str(), "--no-http", "--no-register-with-dns-sd", "-l",
              "3"}),
        (dir_.path() / "olad.log").string()));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string out;
    while (std::chrono::steady_clock::now() < end) {
        // An answer alone is not enough: the Art-Net device must be listed too.
        if (Run({"ola_dev_info"}, &out) == 0 && out.find("ArtNet") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::vector<std::string> OladPeer::InNs(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"ip", "netns", "exec", ns_});
    return argv;
}

int OladPeer::Run(const std::vector<std::string>& argv, std::string* output, double seconds) const {
    return RunProgram(InNs(argv), seconds, output);
}

bool OladPeer::RunInside(const std::function<void()>& fn) const {
    int home = open("/proc/self/ns/net", O_RDONLY);
    int there = open(("/var/run/netns/" + ns_).c_str(), O_RDONLY);
    // setns moves only the calling thread; sockets opened in fn stay in the namespace after it
    // returns.
    bool ok = home >= 0 && there >= 0 && setns(there, CLONE_NEWNET) == 0;
    if (ok) {
        fn();
        // False here means fn did run but the thread could not go back.
        ok = setns(home, CLONE_NEWNET) == 0;
    }
    if (home >= 0) close(home);
    if (there >= 0) close(there);
    return ok;
}

std::string OladPeer::log() const { return ReadFile(dir_.path() / "olad.log"); }

}  // namespace orvtest
