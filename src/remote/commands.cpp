// The command rows' registry, the command handlers and the command requests.
#include "remote/commands.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "colourfx/designs.h"
#include "core/logs.h"
#include "core/text_case.h"
#include "engine/media_server_device.h"
#include "library/presets.h"
#include "core/util.h"
#include "remote/command_replies.h"
#include "remote/config_scripts.h"
#include "remote/http_server.h"
#include "remote/json_pages.h"
#include "remote/network_servers.h"
#include "remote/machine.h"
#include "remote/web_panels.h"
#include "remote/remote_seams.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/queues.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

// One flag for the whole process, so a change made from one browser shows in every browser's layer
// tables. Nonzero lets ProcessOneRemoteLayerCommand write row groups 0 to 5, zero only group 0. It
// starts at 1, so everything is shown until command code 28 flips it.
std::atomic<int16_t> layerDisplayMode{1};
// Held for each read and write of the string below, which request handling may replace while
// another thread asks for it.
std::mutex gWebTrackLock;
std::string theCurrentDisplayedWebTrack;

Registry<HTTP_INPUT_COMMANDS> gHttpCommandRows("HTTP command rows", Subsystem::Remote);

// Tries the phrase at each position, so it may stand anywhere in the request. Nothing checks what
// follows it: "&machines=all" is also found in "&machines=allx".
bool ContainsNoCase(const char* text, const char* what) {
    const size_t n = std::strlen(what);
    for (const char* p = text; *p; ++p)
        if (CompareNoCaseN(p, what, n) == 0) return true;
    return false;
}

// The text after the first "=", or null.
const char* AfterEquals(const char* text) {
    // The result points into the caller's text and runs to its end, later parameters included:
    // "?RunPreset=5&machines=all" gives "5&machines=all". Callers that want one value must stop at
    // the "&" themselves.
    const char* eq = std::strchr(text, '=');
    return eq ? eq + 1 : nullptr;
}

// Do-command of each output-handler code.
int16_t DoCommandForCode(int32_t code) {
    // Row codes and do-commands are separate number ranges that overlap: row code 100 gives
    // do-command 300, while do-command 100 comes from row code 1. Codes 9 and 10 are absent
    // because their do-command also depends on the request text. A new code needs an entry here as
    // well as a case in ProcessRemoteOutputWindowCommands, or it yields 0.
    switch (code) {
    case 1: return 100;
    case 2: return 101;
    case 3: return 120;
    case 4: return 121;
    case 5: return 12;
    case 6: return 13;
    case 7: return 14;
    case 8: return 15;
    case 31: return 126;
    case 32: return 125;
    case 33: return 128;
    case 34: return 127;
    case 100: return 300;
    case 101: return 301;
    case 102: return 302;
    case 11: return 4;
    case 12: return 1;
    case 13: return 3;
    case 60: return 60;
    case 50: return 200;
    case 51: return 201;
    case 400: return 53;
    case 401: return 52;
    case 402: return 54;
    case 403: return 55;
    case 404: return 56;
    case 405: return 57;
    default: return 0;
    }
}

// A whole decimal number (optionally signed) ending at the text's end or an "&".
bool ReadNumber(const char* text, long* value) {
    if (text == nullptr || *text == 0) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    // "12&mix=1" reads as 12, while "12x" is refused. On refusal the caller's value stays
    // untouched. A number too large for long comes back as the largest long, so callers must check
    // the range before narrowing it.
    if (*end != 0 && *end != '&') return false;
    *value = v;
    return true;
}

}  // namespace

Registry<HTTP_INPUT_COMMANDS>& HttpCommandRows() { return gHttpCommandRows; }

// An alias matches when the request begins with it, ignoring case, and the first such row wins.
// Where one alias begins another, the longer one must therefore come first in the rows or it is
// never reached.
const HTTP_INPUT_COMMANDS* FindHTTPAliasCommand(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t length = std::strlen(text);
    // The registry's current rows: one atomic load, no lock, nothing allocated.
    for (const auto& entry : gHttpCommandRows.Rows()) {
        const HTTP_INPUT_COMMANDS& row = entry.row;
        const size_t n = std::strlen(row.alias);
        if (n <= length && CompareNoCaseN(text, row.alias, n) == 0) return &row;
    }
    return nullptr;
}

int16_t GetWebLayerDisplayMode() { return layerDisplayMode.load(); }

// Returns a copy made under the lock, so the caller can use it after the string has been replaced.
std::string GetWebDisplayedCueList() {
    std::lock_guard<std::mutex> g(gWebTrackLock);
    return theCurrentDisplayedWebTrack;
}

// Carries out the action only: nothing is written to the stream and the result is 0 for every
// code. The reply head for these codes comes from the switch in runCommands, so writing one here
// would send two.
int32_t ProcessRemoteOutputWindowCommands(const char* text, std::FILE* stream, const HTTP_INPUT_COMMANDS* row) {
    (void)stream;
    if (row == nullptr || text == nullptr) return 0;
    const bool relay = ContainsNoCase(text, "&machines=all");
    const int32_t code = row->code;
    auto queue = [](int16_t command) { RemoteRelay().OrvaneMachineQueueUpOutputCommand(command); };
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 31: case 32: case 33: case 34: case 100: case 101: case 102: {
        const int16_t command = DoCommandForCode(code);
        if (relay) queue(command);
        OrvaneRemoteCommandFromWeb(command);
        break;
    }
    case 9: case 10: {
        int16_t command = code == 9 ? 5 : 6;
        // These are do-commands, not row codes: code 9 gives 5, or 400 with the dialog off,
        // whereas row code 400 gives do-command 53.
        if (ContainsNoCase(text, "&dialog=OFF")) command = code == 9 ? 400 : 401;
        if (relay) queue(command);
        OrvaneRemoteCommandFromWeb(command);
        break;
    }
    case 11: case 12: case 13: case 60: {
        const int16_t command = DoCommandForCode(code);
        if (relay) queue(command);
        else OrvaneRemoteCommandFromWeb(command);
        break;
    }
    // This group runs on this machine alone, even when the request carries "&machines=all".
    case 50: case 51: case 400: case 401: case 402: case 403: case 404: case 405:
        OrvaneRemoteCommandFromWeb(DoCommandForCode(code));
        break;
    case 14: {
        // Requests count presets from 1 and the preset call from 0, so "=5" runs index 4. The
        // range is checked while the number is still a long, before the cast to int16_t could wrap
        // it.
        long n = 0;
        // Only a whole number counts: "?RunPreset=abc" or "=12x" recalls nothing.
        if (ReadNumber(AfterEquals(text), &n) && n > 0 && n <= kNumPresets) RunPresetFromHTTP(static_cast<int16_t>(n - 1));
        break;
    }
    case 15:
        if (const char* number = AfterEquals(text)) SearchAllTracksForShowCueAndPlay(number);
        break;
    case 16:
        StopAllSequences();
        break;
    case 17:
    case 18:
        if (const char* number = AfterEquals(text)) FindSequence(static_cast<int16_t>(code == 17 ? 2 : 3), number, nullptr);
        break;
    case 20:
        if (const char* rest = AfterEquals(text)) {
            // Cut at the "&" so that later parameters do not become part of the number: "12&x=1"
            // gives "12".
            const std::string number(rest, std::strcspn(rest, "&"));
            // A number that finds no sequence leaves the displayed list as it was.
            if (FindSequence(5, number.c_str(), nullptr) != nullptr) {
                std::lock_guard<std::mutex> g(gWebTrackLock);
                theCurrentDisplayedWebTrack = number.substr(0, 255);
            }
        }
        break;
    case 30:
        if (const char* eq = std::strchr(text, '=')) {
            // The name is everything before the first "=", from the start of the request, and the
            // value is everything after it. The value is passed first.
            const std::string name(text, static_cast<size_t>(eq - text));
            ProcessWebControlPanelInput(eq + 1, name.c_str());
        }
        break;
    case 19: {
        THE_SEQ_CUE cue{};
        cue.DeviceType = 0;
        cue.Command = 38;
        PutCueInControlPanelOutputBuffer(&cue);
        break;
    }
    default:
        break;  // cue-list, panel and page commands are answered by their own parts of the system
    }
    return 0;
}

// Finds the row, lets its handler act, then picks the reply by the row's code. A request that
// matches no row has code 0 and ends in the default branch with a no-content head.
void runCommands(const char* text, std::FILE* stream) {
    debugWebPageLoading("HTTP:: Command %.200s\n", text);
    const HTTP_INPUT_COMMANDS* row = FindHTTPAliasCommand(text);
    // A panel press acts as a press on the machine's own panel: a page of another site that a
    // browser visits must not be able to make one (it can make the browser ask for any address).
    if (row && row->code == 30 && CurrentWebRequestIsCrossSite()) {
        // This must come before the handler call, since the handler is what carries out the press.
        // Returning here also keeps the switch from writing a second head after the 403.
        ORVWS_LOG("ControlPanel press refused: from another site");
        const char* refused = "press from another site refused.\n";
        returnBuffer(403, refused, std::strlen(refused), stream);
        return;
    }
    if (row && row->handler) row->handler(text, stream, row);
    const int32_t code = row ? row->code : 0;
    switch (code) {
    case 23: {
        long n = 0;
        // Layers count from 1 in the request and from 0 inside, so "=1" asks for layer 0. The
        // check precedes the head because a number out of range gets a different one.
        if (ReadNumber(AfterEquals(text), &n) && n >= 1 && n <= GetNumOrv3Layers()) {
            std::fprintf(stream, "HTTP/1.0 %d OK\n\n", 200);
            ProcessOneRemoteLayerCommand(static_cast<int32_t>(n - 1), stream);
            std::fprintf(stream, "\n\n");
        } else {
            WriteNoContentHead(stream);
        }
        break;
    }
    case 21: {
        TRACK_DEF* list = GetCurrentCueListTrack();
        WriteSuccessHead(stream);
        // Without a current cue list the reply is 0.
        std::fprintf(stream, "%d\n", list ? CueListFindCue(2, list, nullptr) : 0);
        break;
    }
    case 22:
        WriteSuccessHead(stream);
        ProcessRemoteInfo1Command(stream);
        break;
    case 27:
        WriteSuccessHead(stream);
        ProcessPerformanceCommand(stream);
        break;
    case 200:
        WriteSuccessHead(stream);
        ProcessSimplePerformanceCommand(stream);
        std::fprintf(stream, "\n\n");
        break;
    case 35:
        WriteSuccessHead(stream);
        ProcessRemoteUpdateDivCommand(text, stream);
        break;
    case 36:
        // A page of another site may not run a script here by linking to the command.
        if (CurrentWebRequestIsCrossSite()) {
            // Leaves the switch before the success head is written, so the 403 is the only head
            // sent.
            const char* refused = "script command from another site refused.\n";
            returnBuffer(403, refused, std::strlen(refused), stream);
            break;
        }
        WriteSuccessHead(stream);
        ProcessDoConfigScriptCommand(text, stream);
        std::fprintf(stream, "\n\n");
        break;
    case 70:
        WriteSuccessHead(stream);
        ProcessSnapshotPresetCommand(text, stream);
        break;
    case 300:
        // The second argument is true for the three replies that are XML documents: codes 300, 301
        // and 302.
        WriteSuccessHead(stream, true);
        ProcessFileListCommand(stream);
        std::fprintf(stream, "\n\n");
        break;
    case 301:
        // The programmable colour FX designs as their XML document.
        WriteSuccessHead(stream, true);
        WriteProgrammableShaderToFileStream(stream);
        std::fprintf(stream, "\n\n");
        break;
    case 302:
        WriteSuccessHead(stream, true);
        ProcessCurrentXMLConfig(stream);
        std::fprintf(stream, "\n\n");
        break;
    case 24:
        ProcessLayerParametersJSON(0, text, stream);
        break;
    case 25:
        ProcessMixParametersJSON(0, text, stream);
        break;
    case 26:
    case 201:
        // The row cannot be null here, as a missing row gives code 0. Code 201 ignores the
        // request's own text and asks for one fixed control through the same path as code 26.
        ProcessControlPanelParametersJSON(0, row->code == 201 ? "?GetControlJSON=knocktest1" : text, stream);
        break;
    case 37:
        // The status line comes first: HTTP clients refuse a reply that starts with the token.
        std::fprintf(stream, "HTTP/1.0 %d OK\nContent-Type: text/plain\n\n", 200);
        ProcessRemotePingCommand(text, stream, row);
        break;
    case 28:
        // The next request for a layer's table sees a different last group than its kept table was
        // built with, and so builds it anew.
        layerDisplayMode.store(layerDisplayMode.load() ? 0 : 1);
        WriteNoContentHead(stream);
        break;
    case 202:
        WriteSuccessHead(stream);
        break;
    default:
        WriteNoContentHead(stream);
        break;
    }
}

// The reply head is written before the preset runs, and a number outside 1 to kNumPresets gets the
// same reply while running nothing.
void runPreset(int32_t preset, std::FILE* stream) {
    WriteNoContentHead(stream);
    debugWebPageLoading("HTTP:: Preset %d\n", preset);
    if (preset >= 1 && preset <= kNumPresets) RunPresetFromHTTP(static_cast<int16_t>(preset - 1));
}

}  // namespace orv
