// The timecode show on a copy of the demo folder, the whole program under a JACK server with the
// dummy driver: the sound input plays a file of LTC (SMPTE L), the show's cue list chases it and
// its cue at 00:00:02:00 sends MSC GO of cue 5 to device 1 (lighting) on the MIDI port of a
// jack_midi_dump listener, which prints the message. README.md describes the same run by hand.
#include <gtest/gtest.h>
#include <ltc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_midi_listener.h"
#include "support/test_support.h"

namespace {

constexpr int kRate = 48000;
constexpr double kLeadInSeconds = 10;  // silence before the code starts, while the program starts

// A mono 16-bit WAV: `leadIn` seconds of silence, then `seconds` of 25 fps LTC from 00:00:00:00.
bool WriteLTCFile(const std::string& path, double leadIn, int seconds) {
    std::vector<int16_t> samples(static_cast<size_t>(leadIn * kRate), 0);
    LTCEncoder* encoder = ltc_encoder_create(kRate, 25, LTC_TV_625_50, 0);
    if (encoder == nullptr) return false;
    SMPTETimecode t{};
    ltc_encoder_set_timecode(encoder, &t);
    std::vector<ltcsnd_sample_t> buffer(kRate / 25 + 16);
    for (int f = 0; f < seconds * 25; ++f) {
        ltc_encoder_encode_frame(encoder);
        const int n = ltc_encoder_copy_buffer(encoder, buffer.data());
        for (int k = 0; k < n; ++k)
            samples.push_back(static_cast<int16_t>((static_cast<int>(buffer[static_cast<size_t>(k)]) - 128) * 128));
        ltc_encoder_inc_timecode(encoder);
    }
    ltc_encoder_free(encoder);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(out);
}

// The MIDI system's id of a JACK destination port: FNV-1a of "d:" and the port's full name.
int32_t DestinationId(const std::string& port) {
    uint32_t h = 2166136261u;
    for (unsigned char c : "d:" + port) {
        h ^= c;
        h *= 16777619u;
    }
    h &= 0x7FFFFFFFu;
    return static_cast<int32_t>(h ? h : 1);
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// The hex bytes jack_midi_dump printed, lower case and single-spaced.
std::string Bytes(const std::string& dump) {
    std::string out;
    bool space = false;
    for (char c : dump) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            if (space && !out.empty()) out += ' ';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            space = false;
        } else {
            space = true;
        }
    }
    return out;
}

}  // namespace

using DemoTimecodeShowPeer = orvtest::DemoMidiListenerTest;

TEST_F(DemoTimecodeShowPeer, TheListChasingFileFedLTCSendsMSCGoFiveAtTwoSeconds) {
    orvtest::DemoProgram& demo = this->demo();
    const std::filesystem::path work = this->work();
    const std::string dumpLog = this->dumpLog();
    const std::string port = kListenerPort;
    ASSERT_TRUE(StartListener()) << "jack_midi_dump's port did not appear";

    // The timecode show and its settings, as README.md gives them.
    const std::filesystem::path shipped = orvtest::SourceDir() / "resources" / "demo-timecode";
    std::filesystem::copy_file(shipped / "Timecode.show", demo.app() / "Quorla Media Library" / "Timecode.show",
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path settingsPath = demo.app() / "RerIzizi__Settings.xml";
    std::string settings = orvtest::ReadFile(settingsPath);
    const std::string extra = orvtest::ReadFile(shipped / "settings.xml");
    ASSERT_NE(settings.find("<integer>" + std::to_string(DestinationId(port)) + "</integer>"), std::string::npos)
        << "the demo settings bind the MSC output to " << port;
    settings = Replace(settings, "Demo.show", "Timecode.show");
    settings = Replace(settings, "</dict>", extra + "</dict>");
    std::ofstream(settingsPath, std::ios::binary) << settings;

    const std::string ltc = (work / "ltc.wav").string();
    ASSERT_TRUE(WriteLTCFile(ltc, kLeadInSeconds, 20));
    ASSERT_TRUE(demo.Start({"ORVANETZ_SOUND_INPUT=file:" + ltc}, 60));
    const auto started = std::chrono::steady_clock::now();
    const int web = demo.WaitForWebServer();
    ASSERT_NE(web, 0) << demo.Output();
    ASSERT_NE(orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=1").find(" 204"), std::string::npos);
    const double playedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The code cannot have reached two seconds before this; a start-up slower than the lead-in
    // leaves nothing to measure.
    if (playedAt > kLeadInSeconds + 1.5) GTEST_SKIP() << "start-up took " << playedAt << " s, longer than the lead-in";

    const std::string go = "f0 7f 01 02 01 01 35 f7";
    bool sent = false;
    while (!sent && std::chrono::steady_clock::now() - started < std::chrono::seconds(40)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sent = Bytes(orvtest::ReadFile(dumpLog)).find(go) != std::string::npos;
    }
    const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(sent) << "jack_midi_dump printed: " << orvtest::ReadFile(dumpLog) << "\nprogram: " << demo.Output();
    // Not before the code reached two seconds (the file starts with the program's sound input,
    // after start-up, so at least the lead-in and two seconds have passed).
    EXPECT_GE(at, kLeadInSeconds + 2 - 0.2);
    EXPECT_EQ(demo.Stop(), 0);
    // The reader's own log, where an operator sees the code it locked to.
    const std::string smpte = orvtest::ReadFile(demo.app() / "Library" / "Logs" / "smpte.log");
    EXPECT_NE(smpte.find(" tc L  -  0 : 0 : 2 : 0"), std::string::npos) << smpte;
}
