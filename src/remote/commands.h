// The command set: "/commands/<text>" runs the command whose alias starts the text, and
// "/runPreset/<n>" recalls preset n (1-based).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/registry.h"

namespace orv {

struct HTTP_INPUT_COMMANDS;
using HttpCommandHandler = int32_t (*)(const char* text, std::FILE* stream, const HTTP_INPUT_COMMANDS* row);

struct HTTP_INPUT_COMMANDS {
    const char* alias;
    HttpCommandHandler handler;
    int32_t code;
    int32_t listed;
    const char* exampleValue;
};

void runCommands(const char* text, std::FILE* stream);
void runPreset(int32_t preset, std::FILE* stream);
int32_t ProcessRemoteOutputWindowCommands(const char* text, std::FILE* stream, const HTTP_INPUT_COMMANDS* row);

// The command rows, in the order they are tried and listed in the help page (key order). The
// remote library adds its rows from its register.cpp; a later library adds its own commands
// from its register.cpp under keys of its own. Rows stay valid until exit.
Registry<HTTP_INPUT_COMMANDS>& HttpCommandRows();
// The first row (in key order) whose alias starts the text, ignoring case, or null. No lock and
// no allocation: the web server calls it for every command request.
const HTTP_INPUT_COMMANDS* FindHTTPAliasCommand(const char* text);
// Whether the web's layers page shows all row groups (toggled by "?LayerDisplay=").
int16_t GetWebLayerDisplayMode();
// The cue list chosen with "?OpenCueList=" for the web cue-list page (empty until chosen).
std::string GetWebDisplayedCueList();

}  // namespace orv
