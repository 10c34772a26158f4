// The demo show's MIDI cues, the whole program under a JACK server with the dummy driver: cue list
// 1 sends an MSC SET (control 1 to 100, device 1) at 17 s and a note of no length at 18 s to the
// port of a jack_midi_dump listener. The show is saved by the program (Save, command-S), loaded
// again by a second run and played again: the SET cue's data survives, nothing aborts, and the
// note reaches the listener as two events, its note-on and its note-off. A listener started after
// the program is reached too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_midi_listener.h"
#include "support/test_support.h"

namespace {

// The events jack_midi_dump printed: one line each, its bytes in lower case.
std::vector<std::string> Events(const std::string& dump) {
    std::vector<std::string> events;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string bytes;
        std::istringstream words(line.substr(colon + 1));
        std::string w;
        while (words >> w && w.size() == 2 && std::isxdigit(static_cast<unsigned char>(w[0])) &&
               std::isxdigit(static_cast<unsigned char>(w[1])))
            bytes += (bytes.empty() ? "" : " ") + w;
        if (!bytes.empty()) events.push_back(bytes);
    }
    return events;
}

const std::string kSet = "f0 7f 01 02 01 06 01 00 64 00 60 00 00 00 00 f7";
const std::string kNoteOn = "90 3c 64", kNoteOff = "80 3c 64";

bool Has(const std::vector<std::string>& events, const std::string& e) {
    for (const std::string& x : events)
        if (x == e) return true;
    return false;
}

// Plays cue list 1 and waits (at most 90 s) until the listener has the SET and both halves of
// the note after its first `from` events; answers those later events.
std::vector<std::string> PlayListOne(int web, const std::string& dumpLog, size_t from) {
    const std::string reply = orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=1");
    EXPECT_NE(reply.find(" 204"), std::string::npos) << "port " << web << ": " << reply;
    std::vector<std::string> events;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < end) {
        events = Events(orvtest::ReadFile(dumpLog));
        events.erase(events.begin(), events.begin() + static_cast<long>(std::min(from, events.size())));
        if (Has(events, kSet) && Has(events, kNoteOn) && Has(events, kNoteOff)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return events;
}

}  // namespace

using DemoMidiShowPeer = orvtest::DemoMidiListenerTest;

TEST_F(DemoMidiShowPeer, TheShowsMSCSetAndNoteOfNoLengthPlaySaveReloadAndPlayAgain) {
    orvtest::DemoProgram& demo = this->demo();
    const std::filesystem::path work = this->work();
    const std::string dumpLog = this->dumpLog();
    ASSERT_TRUE(StartListener()) << "jack_midi_dump's port did not appear";

    const std::filesystem::path show = demo.app() / "Quorla Media Library" / "Demo.show";
    const std::string shipped = orvtest::ReadFile(show);
    ASSERT_NE(shipped.find("[1$100]"), std::string::npos) << "the demo show holds the SET cue";

    // First run: play, then Save (command-S) half a minute after the start.
    const auto script = work / "keys.txt";
    std::ofstream(script) << "30000 key s cmd\n";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(demo.Start({"ORVANETZ_TOOLBOX=offscreen", "ORVANETZ_INPUT_SCRIPT=" + script.string()}, 120));
    const int web = demo.WaitForWebServer(60);
    ASSERT_NE(web, 0) << demo.Output();
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(25))
        GTEST_SKIP() << "start-up took longer than the time before the saving key";
    std::vector<std::string> events = PlayListOne(web, dumpLog, 0);
    EXPECT_TRUE(Has(events, kSet)) << orvtest::ReadFile(dumpLog);
    EXPECT_TRUE(Has(events, kNoteOn)) << "the note-on as an event of its own: " << orvtest::ReadFile(dumpLog);
    EXPECT_TRUE(Has(events, kNoteOff)) << "the note-off as an event of its own: " << orvtest::ReadFile(dumpLog);
    std::string saved;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < end && (saved = orvtest::ReadFile(show)) == shipped)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(saved, shipped) << "the program did not save the show\n" << demo.Output();
    EXPECT_NE(saved.find("[1$100]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Note 60 of no length"), std::string::npos) << saved;
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();

    // Second run: the saved show is loaded and played again.
    const size_t before = Events(orvtest::ReadFile(dumpLog)).size();
    // The first run's output goes first: the second's start-up is waited for by its own lines.
    std::filesystem::remove(work / "output.txt");
    ASSERT_TRUE(demo.Start({}, 120));
    const int web2 = demo.WaitForWebServer(60);
    ASSERT_NE(web2, 0) << demo.Output();
    events = PlayListOne(web2, dumpLog, before);
    EXPECT_TRUE(Has(events, kSet)) << orvtest::ReadFile(dumpLog);
    EXPECT_TRUE(Has(events, kNoteOn)) << orvtest::ReadFile(dumpLog);
    EXPECT_TRUE(Has(events, kNoteOff)) << orvtest::ReadFile(dumpLog);
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}

namespace {

// The stored port bindings of a settings file, key by key: "SerialPort/InputOutputType/..." and
// the kind each holds.
std::vector<std::string> StoredPortKinds(const std::string& settings) {
    std::vector<std::string> kinds;
    const std::string key = "<key>SerialPort/InputOutputType/";
    for (size_t at = settings.find(key); at != std::string::npos; at = settings.find(key, at + 1)) {
        const size_t end = settings.find("</integer>", at);
        if (end == std::string::npos) break;
        std::string entry = settings.substr(at, end - at);
        entry.erase(std::remove_if(entry.begin(), entry.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                    entry.end());
        kinds.push_back(entry);
    }
    return kinds;
}

}  // namespace

// The listener starts after the program (a MIDI device plugged in, or a program started, once
// the show is running): the show's MIDI cues reach it all the same, and the MIDI bindings that
// waited for it are stored as they were when the program quits.
TEST_F(DemoMidiShowPeer, AListenerStartedAfterTheProgramGetsTheCuesAndItsBindingsAreKept) {
    orvtest::DemoProgram& demo = this->demo();
    const std::filesystem::path settings = demo.app() / "RerIzizi__Settings.xml";
    const std::vector<std::string> shipped = StoredPortKinds(orvtest::ReadFile(settings));
    ASSERT_NE(std::find(shipped.begin(), shipped.end(), "<key>SerialPort/InputOutputType/1834181455/0</key><integer>7"),
              shipped.end())
        << "the demo's MIDI show control unit is bound to the listener's port";

    ASSERT_TRUE(demo.Start({}, 120));
    const int web = demo.WaitForWebServer(60);
    ASSERT_NE(web, 0) << demo.Output();
    ASSERT_TRUE(StartListener()) << "jack_midi_dump's port did not appear";
    const std::string dumpLog = this->dumpLog();
    const std::vector<std::string> events = PlayListOne(web, dumpLog, 0);
    EXPECT_TRUE(Has(events, kSet)) << orvtest::ReadFile(dumpLog);
    EXPECT_TRUE(Has(events, kNoteOn)) << orvtest::ReadFile(dumpLog);
    EXPECT_TRUE(Has(events, kNoteOff)) << orvtest::ReadFile(dumpLog);
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
    // Every binding the demo ships is stored again as it was (more units may be stored besides).
    const std::vector<std::string> stored = StoredPortKinds(orvtest::ReadFile(settings));
    for (const std::string& binding : shipped)
        EXPECT_NE(std::find(stored.begin(), stored.end(), binding), stored.end()) << binding << " was lost";
}

