// The demo program on a copy of its folder under a JACK server with the dummy driver, for the
// whole-program tests whose MIDI device is a jack_midi_dump listener (the demo settings bind their
// MIDI units to its port, "midi-monitor:input"). Skipped where that cannot run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/demo_program.h"
#include "support/midi_jack_server.h"
#include "support/test_support.h"

namespace orvtest {

class DemoMidiListenerTest : public ::testing::Test {
protected:
    static constexpr const char* kListenerPort = "midi-monitor:input";

    void SetUp() override {
        if (const std::string why = WhyNoJackMidiListener(); !why.empty()) GTEST_SKIP() << why;
        if (!HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
        jack_ = std::make_unique<MidiJackServer>();
        if (!jack_->up()) GTEST_SKIP() << "JACK server did not start";
        demo_ = std::make_unique<DemoProgram>();
    }
    void TearDown() override {
        listener_.reset();
        demo_.reset();
        jack_.reset();
    }

    DemoProgram& demo() { return *demo_; }
    std::filesystem::path work() const { return demo_->app().parent_path(); }
    // What the listener printed goes here.
    std::string dumpLog() const { return (work() / "dump.txt").string(); }
    // Starts jack_midi_dump; true once its port is listed.
    bool StartListener() {
        listener_ = std::make_unique<ChildProgram>(std::vector<std::string>{"jack_midi_dump"}, dumpLog());
        return WaitForJackPort(kListenerPort);
    }

private:
    std::unique_ptr<MidiJackServer> jack_;
    std::unique_ptr<DemoProgram> demo_;
    std::unique_ptr<ChildProgram> listener_;
};

}  // namespace orvtest
