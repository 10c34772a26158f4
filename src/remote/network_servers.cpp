// Network servers: pings, pushes and the ping answer.
#include "remote/network_servers.h"

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/identity.h"
#include "devices/framework/net/libcurl_queue.h"
#include "remote/remote_seams.h"

namespace orv {
namespace {

// Slots never move, so queued requests and the push list can hold plain pointers into this array.
// Slots above currentServerCount keep their addresses but are neither pinged nor pushed to.
std::array<ONE_NETWORK_SERVER, kMaxNetworkServers> theNetworkServers{};
int32_t currentServerCount = 0;
int32_t networkServerIsOn = 0;
int32_t DoNetworkServerCommand = 0;
std::vector<ONE_NETWORK_SERVER*> TheCurrentNetserverTaskList;
bool gStartedHttpQueue = false;

constexpr size_t kPushBufferBytes = 500000;

uint32_t TicksNow() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count() * 60 / 1000);
}

bool EnsureHttpQueue() {
    // A queue that was already running leaves gStartedHttpQueue alone, so ShutdownNetworkServers
    // stops just a queue started here. A failed start is tried again at the next pass.
    if (LibCURLServerRunning()) return true;
    SetupLibCURLServer();
    gStartedHttpQueue = LibCURLServerRunning();
    return gStartedHttpQueue;
}

bool QueueRequest(ONE_NETWORK_SERVER& server, int32_t id, const std::string& url, const char* body) {
    CURL_COMMAND_REF request;
    request.commandId = id;
    request.url = url.c_str();
    request.postData = body;
    request.method = body ? 1 : 0;
    request.callback = &networkServerCallbackFromCURL;
    request.userData = &server;
    server.requestTime = TicksNow();
    return LibCURLQueueUpCommandRequest(&request) == 1;
}

void AddNetServerTaskToList(ONE_NETWORK_SERVER* server) {
    std::snprintf(server->pushStatus, sizeof server->pushStatus, "start%s", GetDateTimeStringNow(2));
    TheCurrentNetserverTaskList.push_back(server);
}

bool AddressAcceptable(const char* address) {
    const size_t n = std::strlen(address);
    if (n == 0 || n > 255) return false;
    size_t colons = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (c == ':') {
            if (++colons > 1 || i == 0 || i + 1 == n) return false;
            continue;
        }
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
        if (colons && !std::isdigit(c)) return false;  // the port
    }
    return true;
}

}  // namespace

int32_t ProcessRemotePingCommand(const char*, std::FILE* stream, const HTTP_INPUT_COMMANDS*) {
    char uptime[256] = {};
    RemoteStatus().GetUptimeString(uptime, static_cast<int32_t>(sizeof uptime));
    std::fprintf(stream, "orvv4_%x %s", static_cast<unsigned>(GetRandomIDUptimeValue()), uptime);
    return 0;
}

void DoNetworkServerStateMachine() {
    if (!networkServerIsOn) return;
    if (!EnsureHttpQueue()) return;
    // A waiting command takes the whole pass and is cleared whatever the send returns, so it runs
    // once. While the feature is off or the queue is not running it stays waiting, as those checks
    // come first.
    if (DoNetworkServerCommand) {
        SendNetworkServerCommands(0, DoNetworkServerCommand, 0);
        DoNetworkServerCommand = 0;
        return;
    }
    const uint32_t now = TicksNow();
    for (int32_t i = 0; i < currentServerCount; ++i) {
        ONE_NETWORK_SERVER& s = theNetworkServers[static_cast<size_t>(i)];
        // A server is due more than 120 ticks (2 seconds) after nextPingTime, which the callback
        // sets to the time of the last completion.
        if (!(s.nextPingTime + 120 < now)) continue;
        // This value lasts only if no ping goes out, because the address is empty or the queue
        // refuses: slot 2 then gets now + 10 and is looked at again after more than 130 ticks.
        s.nextPingTime = now + 5 * static_cast<uint32_t>(i);
        if (s.address[0] == 0) continue;
        const std::string url = std::string("http://") + s.address + "/commands/ping";
        // About 4.6 hours ahead, which parks the server while its ping is under way, so that a
        // slow one is not pinged again every pass. The callback brings the time back to now.
        if (QueueRequest(s, 1, url, nullptr)) s.nextPingTime = now + 1000000;
    }
}

bool SendNetworkServerCommands(int32_t, int32_t command, int32_t) {
    if (command != 1) return false;
    std::vector<char> buffer(kPushBufferBytes, 0);
    // The stream is offered one byte less than the buffer holds, so the last zero stays and the
    // body is always terminated.
    if (std::FILE* f = fmemopen(buffer.data(), buffer.size() - 1, "w")) {
        RemoteForms().WriteProgrammableShaderToFileStream(f);
        std::fclose(f);
    }
    TheCurrentNetserverTaskList.clear();
    for (int32_t i = 0; i < currentServerCount; ++i) {
        ONE_NETWORK_SERVER& s = theNetworkServers[static_cast<size_t>(i)];
        if (!s.online || s.address[0] == 0) continue;
        // The start text is written before the request is queued, so the completion's text
        // replaces it and not the other way round.
        AddNetServerTaskToList(&s);
        QueueRequest(s, 2, std::string("http://") + s.address + "/forms/visfxPrefsUpdate", buffer.data());
    }
    return true;
}

void networkServerCallbackFromCURL(int32_t, CURL_COMMAND_REF* request, void* userData) {
    auto* s = static_cast<ONE_NETWORK_SERVER*>(userData);
    if (request == nullptr || s == nullptr) return;
    const uint32_t now = TicksNow();
    s->replyTime = now;
    // Done for failures too: it ends the parking set when the ping was queued, so an unreachable
    // server is tried again after about 2 seconds.
    s->nextPingTime = now;
    // A server that answers a ping with an HTTP error (another kind of web server) did answer:
    // it is reached, just not a machine of this kind.
    constexpr int32_t kHttpReturnedError = 22;
    const bool ok = request->curlResult == 0 || (request->commandId == 1 && request->curlResult == kHttpReturnedError);
    const char* result = request->resultText ? request->resultText : "";
    if (ok) {
        const std::string body(request->response ? reinterpret_cast<const char*>(request->response) : "",
                               request->response ? static_cast<size_t>(request->responseLength) : 0);
        if (request->commandId == 1) {
            std::string lower = body;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The token may stand anywhere in the answer, in either case. For "orvv4_1a2f 3 hours"
            // the hex parse starts 6 characters on, stops at the space and gives 6703, which is
            // compared with this run's own identifier. An answer with "orvv4" but no underscore
            // counts as online, not as this machine.
            const size_t at = lower.find("orvv4");
            s->online = at != std::string::npos;
            s->thisMachine = 0;
            if (s->online && lower.compare(at, 6, "orvv4_") == 0) {
                const unsigned long id = std::strtoul(lower.c_str() + at + 6, nullptr, 16);
                s->thisMachine = id == GetRandomIDUptimeValue() ? 1 : 0;
            }
            std::snprintf(s->replyText, sizeof s->replyText, "%.255s", body.c_str());
        } else if (request->commandId == 2) {
            std::snprintf(s->pushStatus, sizeof s->pushStatus, "%s%s", result, GetDateTimeStringNow(2));
            s->lastPushTime = now;
        }
        s->answered = 1;
    } else {
        if (request->commandId == 1) {
            s->online = 0;
            s->thisMachine = 0;
        } else if (request->commandId == 2) {
            std::snprintf(s->pushStatus, sizeof s->pushStatus, "updated not accepted%s", result);
            s->lastPushTime = now;
            // A failed push leaves online as it was; zero makes a ping due at the next pass, and
            // its result decides whether the server is still there.
            s->nextPingTime = 0;
        }
        s->replyText[0] = 0;
        s->answered = 0;
    }
}

ONE_NETWORK_SERVER* GetNetworkServerInfo(int32_t index) {
    return index >= 0 && index < kMaxNetworkServers ? &theNetworkServers[static_cast<size_t>(index)] : nullptr;
}

int32_t GetNetworkServerCount() { return currentServerCount; }
void SetNetworkServerCount(int32_t count) { currentServerCount = count < 0 ? 0 : (count > kMaxNetworkServers ? kMaxNetworkServers : count); }
bool IsNetworkServerOn() { return networkServerIsOn != 0; }
void SetNetworkServerOn(bool on) { networkServerIsOn = on ? 1 : 0; }
void SetNetworkServerCommand(int32_t command) { DoNetworkServerCommand = command; }
int32_t GetNetserverTaskCount() { return static_cast<int32_t>(TheCurrentNetserverTaskList.size()); }

bool SetNetworkServerAddress(int32_t index, const char* address) {
    ONE_NETWORK_SERVER* s = GetNetworkServerInfo(index);
    if (s == nullptr || address == nullptr) return false;
    if (address[0] != 0 && !AddressAcceptable(address)) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Network server %d: address refused (host[:port] only): \"%.60s\"", index + 1,
                   address);
        return false;
    }
    std::snprintf(s->address, sizeof s->address, "%s", address);
    // A new address, or an empty one that clears the slot, voids what was learned from the old
    // one. A refused address has returned above and leaves the slot unchanged.
    s->answered = 0;
    s->online = 0;
    s->thisMachine = 0;
    s->nextPingTime = 0;
    return true;
}

void LoadNetworkServerSettings() {
    int32_t count = 0, on = 0;
    // When a read fails the present value stays. Count and addresses go through the setters, so a
    // bad stored value is clamped or refused like a typed one.
    if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "netserver/servercount", 0, 4, &count)) SetNetworkServerCount(count);
    if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "netserver/enable", 0, 4, &on)) networkServerIsOn = on ? 1 : 0;
    for (int32_t i = 0; i < kMaxNetworkServers; ++i) {
        char address[256] = {};
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "netserver/ipaddress", i, address, sizeof address))
            SetNetworkServerAddress(i, address);
    }
}

void SaveNetworkServerPanelSettings() {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "netserver/servercount", 0, currentServerCount);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "netserver/enable", 0, networkServerIsOn);
    for (int32_t i = 0; i < kMaxNetworkServers; ++i)
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "netserver/ipaddress", i, theNetworkServers[static_cast<size_t>(i)].address);
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetNetworkServerCommandsAutoInit(unsigned long, unsigned long* count) {
    static const PREFS_ATTRIBUTE_KEY_VALUE rows[] = {{"", "", 0, 2}, {"Send visfx", "Send visfx", 1, 0}};
    if (count) *count = 2;
    return rows;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetOrvaneServerKeysAutoInit(unsigned long, unsigned long* count) {
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 31> rows = [] {
        // The rows keep pointers into these texts, so they must be static as well. Four bytes hold
        // "30" and its terminator. The 31 rows are "off" plus 1 to 30, and have to follow
        // kMaxNetworkServers if that changes.
        static char texts[31][4];
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 31> r{};
        r[0].keyText = r[0].menuText = "off";
        for (int i = 1; i <= 30; ++i) {
            std::snprintf(texts[i], sizeof texts[i], "%d", i);
            r[static_cast<size_t>(i)].keyText = r[static_cast<size_t>(i)].menuText = texts[i];
            r[static_cast<size_t>(i)].value = i;
        }
        return r;
    }();
    if (count) *count = 31;
    return rows.data();
}

void ShutdownNetworkServers() {
    if (gStartedHttpQueue) ShutdownLibCURLServer();
    gStartedHttpQueue = false;
}

void ResetNetworkServersForTests() {
    theNetworkServers = {};
    currentServerCount = 0;
    networkServerIsOn = 0;
    DoNetworkServerCommand = 0;
    TheCurrentNetserverTaskList.clear();
}

}  // namespace orv
