// The command table and its handlers.
#include "remote/commands.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/text_case.h"
#include "engine/media_server_device.h"
#include "library/presets.h"
#include "remote/http_server.h"
#include "remote/machine.h"
#include "remote/remote_seams.h"
#include "sequencer/engine.h"
#include "sequencer/queues.h"
#include "sequencer/tracklist.h"

namespace orv {
namespace {

std::atomic<int16_t> layerDisplayMode{1};
std::mutex gWebTrackLock;
std::string theCurrentDisplayedWebTrack;

constexpr std::array<HTTP_INPUT_COMMANDS, 57> kCommands = {{
    {"ping", nullptr, 37, 0, nullptr},
    {"?FullScanFiles=", ProcessRemoteOutputWindowCommands, 10, 1, "1"},
    {"?QuickScanFiles=", ProcessRemoteOutputWindowCommands, 9, 1, "1"},
    {"?restartcomputer=", ProcessRemoteOutputWindowCommands, 11, 1, "1"},
    {"?shutdowncomputer=", ProcessRemoteOutputWindowCommands, 12, 1, "1"},
    {"?saveallprefs=", ProcessRemoteOutputWindowCommands, 60, 1, "1"},
    {"?sleepcomputer=", ProcessRemoteOutputWindowCommands, 13, 1, "1"},
    {"?CreateSystemProfile=", nullptr, 0, 0, nullptr},
    {"?doTop=", nullptr, 0, 0, nullptr},
    {"?gotofullscreen1=", ProcessRemoteOutputWindowCommands, 1, 1, "1"},
    {"?gotofullscreen2=", ProcessRemoteOutputWindowCommands, 2, 1, "1"},
    {"?exitfullscreen1=", ProcessRemoteOutputWindowCommands, 3, 1, "1"},
    {"?exitfullscreen2=", ProcessRemoteOutputWindowCommands, 4, 1, "1"},
    {"?HUDOn1=", ProcessRemoteOutputWindowCommands, 5, 1, "1"},
    {"?HUDOff1=", ProcessRemoteOutputWindowCommands, 6, 1, "1"},
    {"?HUDOn2=", ProcessRemoteOutputWindowCommands, 7, 1, "1"},
    {"?HUDOff2=", ProcessRemoteOutputWindowCommands, 8, 1, "1"},
    {"?quitapp=", ProcessRemoteOutputWindowCommands, 31, 1, "1"},
    {"?restartapp=", ProcessRemoteOutputWindowCommands, 32, 1, "1"},
    {"?hideapp=", ProcessRemoteOutputWindowCommands, 33, 0, nullptr},
    {"?activateapp=", ProcessRemoteOutputWindowCommands, 34, 0, nullptr},
    {"?RunPreset=", ProcessRemoteOutputWindowCommands, 14, 1, "1"},
    {"?FindPlayShowCue=", ProcessRemoteOutputWindowCommands, 15, 1, "1"},
    {"?StopAllCuelists=", ProcessRemoteOutputWindowCommands, 16, 0, nullptr},
    {"?StartPlayCueListNumber=", ProcessRemoteOutputWindowCommands, 17, 0, nullptr},
    {"?StopPlayCueListNumber=", ProcessRemoteOutputWindowCommands, 18, 0, nullptr},
    {"?GotoNextCue=", ProcessRemoteOutputWindowCommands, 19, 1, "1"},
    {"?OpenCueList=", ProcessRemoteOutputWindowCommands, 20, 0, nullptr},
    {"?GetCurrentCueNumber", ProcessRemoteOutputWindowCommands, 21, 0, nullptr},
    {"?GetUptime", nullptr, 22, 0, nullptr},
    {"?GetPerformance", nullptr, 27, 0, nullptr},
    {"?GetCurrentLayer=", nullptr, 23, 0, nullptr},
    {"?GetLayerJSON=", nullptr, 24, 0, nullptr},
    {"?GetMixJSON=", nullptr, 25, 0, nullptr},
    {"?GetControlJSON=", nullptr, 26, 0, nullptr},
    {"?LayerDisplay=", ProcessRemoteOutputWindowCommands, 28, 0, nullptr},
    {"?videoinputon=", ProcessRemoteOutputWindowCommands, 50, 1, "1"},
    {"?videoinputoff=", ProcessRemoteOutputWindowCommands, 51, 1, "1"},
    {"?ControlPanel=", ProcessRemoteOutputWindowCommands, 30, 0, nullptr},
    {"?updateDiv=", ProcessRemoteOutputWindowCommands, 35, 0, nullptr},
    {"?doconfigscript=", nullptr, 36, 0, nullptr},
    {"?SyncNowA=", ProcessRemoteOutputWindowCommands, 100, 0, nullptr},
    {"?SyncNowB=", ProcessRemoteOutputWindowCommands, 101, 0, nullptr},
    {"?SyncNowC=", ProcessRemoteOutputWindowCommands, 102, 0, nullptr},
    {"test_ko_tasks", nullptr, 201, 0, nullptr},
    {"test_ko_task_reply", nullptr, 202, 0, nullptr},
    {"?SimpleStats", nullptr, 200, 1, nullptr},
    {"filelist.xml", nullptr, 300, 1, nullptr},
    {"config.xml", nullptr, 302, 1, nullptr},
    {"visfxprefs.xml", nullptr, 301, 0, nullptr},
    {"?dotmuraOn=", ProcessRemoteOutputWindowCommands, 401, 1, "1"},
    {"?dotmuraOff=", ProcessRemoteOutputWindowCommands, 400, 1, "1"},
    {"?dotmuraDMXOn=", ProcessRemoteOutputWindowCommands, 402, 1, "1"},
    {"?dotmuraDMXOff=", ProcessRemoteOutputWindowCommands, 403, 1, "1"},
    {"?dotmuraBlackoutOn=", ProcessRemoteOutputWindowCommands, 404, 1, "1"},
    {"?dotmuraBlackoutOff=", ProcessRemoteOutputWindowCommands, 405, 1, "1"},
    {"?snapshotpreset=", nullptr, 70, 0, nullptr},
}};

bool ContainsNoCase(const char* text, const char* what) {
    const size_t n = std::strlen(what);
    for (const char* p = text; *p; ++p)
        if (CompareNoCaseN(p, what, n) == 0) return true;
    return false;
}

// The text after the first "=", or null.
const char* AfterEquals(const char* text) {
    const char* eq = std::strchr(text, '=');
    return eq ? eq + 1 : nullptr;
}

// Do-command of each output-handler code.
int16_t DoCommandForCode(int32_t code) {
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
    if (*end != 0 && *end != '&') return false;
    *value = v;
    return true;
}

}  // namespace

const HTTP_INPUT_COMMANDS* GetHTTPAliasCommandsTable(int* count) {
    if (count) *count = static_cast<int>(kCommands.size());
    return kCommands.data();
}

const HTTP_INPUT_COMMANDS* FindHTTPAliasCommand(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t length = std::strlen(text);
    for (const HTTP_INPUT_COMMANDS& row : kCommands) {
        const size_t n = std::strlen(row.alias);
        if (n <= length && CompareNoCaseN(text, row.alias, n) == 0) return &row;
    }
    return nullptr;
}

int16_t GetWebLayerDisplayMode() { return layerDisplayMode.load(); }

std::string GetWebDisplayedCueList() {
    std::lock_guard<std::mutex> g(gWebTrackLock);
    return theCurrentDisplayedWebTrack;
}

int32_t ProcessRemoteOutputWindowCommands(const char* text, std::FILE* stream, const HTTP_INPUT_COMMANDS* row) {
    (void)stream;
    if (row == nullptr || text == nullptr) return 0;
    const bool relay = ContainsNoCase(text, "&machines=all");
    const int32_t code = row->code;
    auto queue = [](int16_t command) { gRemoteRelayServices->OrvaneMachineQueueUpOutputCommand(command); };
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
    case 50: case 51: case 400: case 401: case 402: case 403: case 404: case 405:
        OrvaneRemoteCommandFromWeb(DoCommandForCode(code));
        break;
    case 14: {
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
            const std::string number(rest, std::strcspn(rest, "&"));
            if (FindSequence(5, number.c_str(), nullptr) != nullptr) {
                std::lock_guard<std::mutex> g(gWebTrackLock);
                theCurrentDisplayedWebTrack = number.substr(0, 255);
            }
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

void runCommands(const char* text, std::FILE* stream) {
    debugWebPageLoading("HTTP:: Command %.200s\n", text);
    const HTTP_INPUT_COMMANDS* row = FindHTTPAliasCommand(text);
    if (row && row->handler) row->handler(text, stream, row);
    const int32_t code = row ? row->code : 0;
    switch (code) {
    case 23: {
        long n = 0;
        if (ReadNumber(AfterEquals(text), &n) && n >= 1 && n <= GetNumOrv3Layers()) {
            std::fprintf(stream, "HTTP/1.0 %d OK\n\n", 200);
            std::fprintf(stream, "<table><tr><td>Layer %ld</td></tr></table>\n\n\n", n);
        } else {
            WriteNoContentHead(stream);
        }
        break;
    }
    case 21: {
        TRACK_DEF* list = GetCurrentCueListTrack();
        WriteSuccessHead(stream);
        std::fprintf(stream, "%d\n", list ? CueListFindCue(2, list, nullptr) : 0);
        break;
    }
    case 22:
    case 27:
    case 200:
        // The machine status pages fill these bodies; the head is the command set's.
        WriteSuccessHead(stream);
        break;
    case 28:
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

void runPreset(int32_t preset, std::FILE* stream) {
    WriteNoContentHead(stream);
    debugWebPageLoading("HTTP:: Preset %d\n", preset);
    if (preset >= 1 && preset <= kNumPresets) RunPresetFromHTTP(static_cast<int16_t>(preset - 1));
}

}  // namespace orv
