// Other machines of this kind (network servers), by address: while the feature is on each is
// pinged over HTTP every few seconds to learn whether it is online and whether the address
// reaches this very machine; on request this machine's visual-FX designs are pushed to every
// online one. The "ping" command answers other machines with this run's token.
//
// Threads: pings and pushes start on the main thread (the machine device's idle pass) and
// complete there (the queued HTTP client's completions run on the main thread).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/attrkeys.h"

namespace orv {

struct HTTP_INPUT_COMMANDS;
struct CURL_COMMAND_REF;

constexpr int kMaxNetworkServers = 30;

struct ONE_NETWORK_SERVER {
    uint8_t answered = 0;
    uint8_t online = 0;
    uint8_t thisMachine = 0;
    char address[256] = {};
    uint32_t nextPingTime = 0, requestTime = 0, replyTime = 0, lastPushTime = 0;  // ticks, 60 a second
    char replyText[256] = {};
    char pushStatus[256] = {};
};

// The ping token: "orvv4_%x " with this run's identifier and the uptime.
int32_t ProcessRemotePingCommand(const char* text, std::FILE* stream, const HTTP_INPUT_COMMANDS* row);

void DoNetworkServerStateMachine();
bool SendNetworkServerCommands(int32_t ignored, int32_t command, int32_t ignoredToo);
void networkServerCallbackFromCURL(int32_t code, CURL_COMMAND_REF* request, void* server);

ONE_NETWORK_SERVER* GetNetworkServerInfo(int32_t index);
int32_t GetNetworkServerCount();
void SetNetworkServerCount(int32_t count);     // clamped to 0..30
bool IsNetworkServerOn();
void SetNetworkServerOn(bool on);
void SetNetworkServerCommand(int32_t command);  // 1 push the visual-FX designs at the next pass
// A server address: "host" or "host:port" only (letters, digits, ".", "-", "_", ":" and at most
// 255 characters). Anything else is refused and logged; false.
bool SetNetworkServerAddress(int32_t index, const char* address);
// The servers the last push went to.
int32_t GetNetserverTaskCount();

void LoadNetworkServerSettings();
void SaveNetworkServerPanelSettings();

const PREFS_ATTRIBUTE_KEY_VALUE* GetNetworkServerCommandsAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetOrvaneServerKeysAutoInit(unsigned long flags, unsigned long* count);

// Stops the queued HTTP client when this feature started it (shut-down).
void ShutdownNetworkServers();
// Forgets every server and setting (tests).
void ResetNetworkServersForTests();

}  // namespace orv
