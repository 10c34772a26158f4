// What the program plays into a dummy JACK server, recorded from its output ports by jack_rec and
// measured by sox. Header only; for tests that link the platform's audio layer.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "support/test_support.h"

namespace orvtest {

// True when the program's audio layer reaches a JACK server (how a JackServer the program plays
// into tells that it is up).
inline bool ProgramAudioReachesJack() {
    std::string backend;
    return orv::platform::audio::RtAudioUsable(&backend) && backend == "JACK";
}

// Why a test that plays through a JACK server of its own cannot run here: a program it needs is not
// installed, or this machine's sound goes through another backend. Empty when it can run.
inline std::string WhyNoJackPlayback(std::initializer_list<const char*> programs) {
    for (const char* p : programs)
        if (!HaveProgram(p)) return std::string(p) + " is not installed";
    std::string before;
    if (orv::platform::audio::RtAudioUsable(&before) && before != "JACK") return "this machine plays through " + before;
    return "";
}

// The program's output ports on the JACK server, as jack_lsp lists them.
inline std::vector<std::string> ProgramJackOutputPorts() {
    std::vector<std::string> ports;
    std::istringstream lsp(ShellOutput("jack_lsp -p 2>/dev/null"));
    std::string last;
    for (std::string l; std::getline(lsp, l);) {
        if (l.find("properties:") != std::string::npos) {
            if (l.find("output") != std::string::npos && last.find("OrvaneTZ") != std::string::npos) ports.push_back(last);
        } else {
            last = l;
        }
    }
    return ports;
}

// Two seconds of `ports` (left, right) recorded into the sound file `wav`; what sox's "stat" says
// of its first channel.
inline std::string RecordJackPorts(const std::string& wav, const std::vector<std::string>& ports) {
    ShellOutput("jack_rec -f '" + wav + "' -d 2 '" + ports[0] + "' '" + ports[1] + "' >/dev/null 2>&1");
    return ShellOutput("sox '" + wav + "' -n remix 1 stat 2>&1");
}

// A figure of sox's "stat" text (name as sox writes it, "RMS     amplitude"); -1 when absent.
inline double SoxStatValue(const std::string& stat, const std::string& name) {
    const size_t at = stat.find(name);
    if (at == std::string::npos) return -1;
    return std::atof(stat.c_str() + stat.find(':', at) + 1);
}

}  // namespace orvtest
