// The serial device tests' ground: a socat pair whose near end the program lists among its
// serial ports (under the link's name) and whose far end the test reads, a python peer of
// tests/peers run in its own process with its output in a log, and a fixture that starts the
// sequencer and the device framework as the program registers them. Header only; the tests that
// include it link the device framework, the sequencer and the DMX input registry.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/dmx_registry.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "shell/startup.h"
#include "support/socat_pair.h"
#include "support/test_support.h"

namespace orvtest {

class SerialPortPair {
public:
    SerialPortPair() = default;
    SerialPortPair(const SerialPortPair&) = delete;
    SerialPortPair& operator=(const SerialPortPair&) = delete;
    ~SerialPortPair() { Close(); }

    // Links `dir`/`nearName` and `dir`/`farName`, adds the near end to the program's serial ports
    // and, unless `openFar` is false (a peer opens it), opens the far end raw and non-blocking.
    ::testing::AssertionResult Open(const std::filesystem::path& dir, const std::string& nearName, const std::string& farName,
                                    bool openFar = true) {
        name_ = nearName;
        pair_ = std::make_unique<SocatPair>(dir, nearName, farName);
        if (!pair_->ok()) return ::testing::AssertionFailure() << "socat did not make the pair";
        orv::SetExtraSerialPortPaths({pair_->a()});
        orv::SetupOSXSerialPorts();
        listed_ = true;
        if (orv::CheckForOSXSerialPortName(nearName.c_str()) != 0)
            return ::testing::AssertionFailure() << nearName << " is not among the serial ports";
        if (openFar) {
            far_ = SocatPair::OpenFarEnd(pair_->b());
            if (far_ < 0) return ::testing::AssertionFailure() << "the far end did not open";
        }
        return ::testing::AssertionSuccess();
    }
    // Closes the far end and takes the near end off the serial ports (the pair itself lives on
    // until this object goes).
    void Close() {
        CloseFar();
        if (listed_) {
            orv::ShutDownOSXSerialPorts();
            orv::SetExtraSerialPortPaths({});
            listed_ = false;
        }
    }
    void CloseFar() {
        if (far_ >= 0) ::close(far_);
        far_ = -1;
    }
    // Ends socat: the line is gone, as a cable pulled out (the port stays listed).
    void EndPair() {
        CloseFar();
        pair_.reset();
    }

    // A device's serial output on the near end; the input beside it follows.
    ::testing::AssertionResult Bind(orv::SERIALDEVICE* out, orv::SERIALDEVICE* in) const {
        if (out == nullptr) return ::testing::AssertionFailure() << "no port";
        out->InputOutputType = orv::kPortSerial;
        std::snprintf(out->theSerialPortName, sizeof out->theSerialPortName, "%s", name_.c_str());
        orv::CheckForCTBDeviceName(out, in);
        if (out->InputOutputType != orv::kPortSerial) return ::testing::AssertionFailure() << name_ << " did not open";
        return ::testing::AssertionSuccess();
    }

    // What the far end reads: `want` bytes or what came within `ms`; Quiet, anything within `ms`.
    std::string Read(size_t want, int ms = 2000) const { return SocatPair::ReadFor(far_, want, ms); }
    std::string Quiet(int ms = 300) const { return SocatPair::ReadFor(far_, 1, ms); }

    int far() const { return far_; }
    const std::string& nearPath() const { return pair_->a(); }
    const std::string& farPath() const { return pair_->b(); }

private:
    std::unique_ptr<SocatPair> pair_;
    std::string name_;
    int far_ = -1;
    bool listed_ = false;
};

// A python peer of tests/peers in its own process; its standard output and errors go to a log.
class PeerScript {
public:
    PeerScript() = default;
    PeerScript(const PeerScript&) = delete;
    PeerScript& operator=(const PeerScript&) = delete;
    ~PeerScript() { Stop(); }

    // Runs tests/peers/`script` with `args` (shell words), its log at `log`, and waits up to 10 s
    // for `ready` in the log.
    ::testing::AssertionResult Start(const std::string& script, const std::string& args, const std::filesystem::path& log,
                                     const std::string& ready = "READY") {
        Stop();
        log_ = log.string();
        const std::string path = (SourceDir() / "tests" / "peers" / script).string();
        const std::string command = "exec python3 -u '" + path + "' " + args + " > '" + log_ + "' 2>&1";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (!WaitFor(ready, 10)) return ::testing::AssertionFailure() << script << " did not start:\n" << Log();
        return ::testing::AssertionSuccess();
    }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
    }
    bool Running() const { return pid_ > 0; }

    std::string Log() const { return log_.empty() ? std::string() : ReadFile(log_); }
    bool WaitFor(const std::string& text, double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Log().find(text) != std::string::npos;
    }
    // The log's lines that start with `prefix`, without it.
    std::vector<std::string> Lines(const std::string& prefix = "RX ") const {
        std::vector<std::string> out;
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }

private:
    pid_t pid_ = -1;
    std::string log_;
};

// The framework test's fresh folder and registry, the settings file read, the sequencer and the
// device framework registered as the program registers them, the DMX input registry empty. At
// the end the tick stops, the peer ends, the port closes, then the device's own state goes
// (ResetDevice) and the panel kinds and the sequencer are emptied.
class SerialDeviceTest : public FrameworkTest {
protected:
    virtual void ResetDevice() {}
    void SetUp() override {
        FrameworkTest::SetUp();
        orv::LoadPreferencesFile(orv::kPrefsSettings);
        StartTheSequencer();
        orv::RegisterDeviceFramework();
        orv::ResetDMXInputRegistryForTest();
    }
    void TearDown() override {
        orv::StopRealTimeProcess();
        peer_.Stop();
        port_.Close();
        ResetDevice();
        orv::ResetDMXInputRegistryForTest();
        orv::PanelKinds().Clear();
        StopTheSequencer();
        FrameworkTest::TearDown();
    }

    SerialPortPair port_;
    PeerScript peer_;
};

}  // namespace orvtest
