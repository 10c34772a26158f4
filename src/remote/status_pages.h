// How the machine itself is doing, for browsers and monitoring scripts: name, network state and
// uptime, the outputs' display modes and measured refresh, the frame figures and render timers,
// a one-figure-a-line statistics text and a system profile text file made from the system's
// own tools (run by fixed argument vectors, with time and output limits).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orv {

struct HTTP_INPUT_COMMANDS;

int32_t ProcessRemoteInfo1Tag(const char* tag, std::FILE* page);             // "$TZI1"
int32_t ProcessRemoteInfo2Command(const char* tag, std::FILE* page);         // "$TZI2": nothing
int32_t ProcessRemoteMachineInfoCommand(const char* tag, std::FILE* page);   // "$TZIF": nothing
int32_t ProcessRemoteOutput1InfoCommand(const char* tag, std::FILE* page);   // "$TZO1"
int32_t ProcessRemoteOutput2InfoCommand(const char* tag, std::FILE* page);   // "$TZO2"
int32_t ProcessRemoteSystemProfileCommand(const char* tag, std::FILE* page); // "$TZXT"
// One output's display mode and measured refresh (output from 0).
void ProcessRemoteOutputInfoCommand(int16_t output, std::FILE* page);
// The output device's block of the control page (device message 6): the output's information,
// then "Full Screen" and "HUD" with On and Off buttons that refresh the block ("panel_62_N").
void WriteOutputWebPanel(int16_t output, std::FILE* page);

// "?CreateSystemProfile=" and "?doTop=": write the profile file; nothing to the reply.
int32_t ProcessRemoteCreateSystemProfileCommand(const char* text, std::FILE* stream, const HTTP_INPUT_COMMANDS* row);
int32_t ProcessRemoteCreateSystemTopCommand(const char* text, std::FILE* stream, const HTTP_INPUT_COMMANDS* row);
// "<documents>/Orvane Documents/profile.txt" (empty when the documents folder is unknown).
std::string GetSystemProfilePath();
void WriteSystemProfileFile();

// The render timer rows shown with the current layer count: (name, timer).
struct RENDER_TIMER_ROW {
    const char* name;
    int32_t timer;
    int32_t minimumLayers;
};

}  // namespace orv
