// The command events and their local channel.
#include "shell/appleevents.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/folders.h"
#include "core/logs.h"
#include "core/settings_read.h"
#include "core/util.h"
#include "platform/ipc/command_socket.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

namespace orv {

namespace {

// Turns one-line text requests into calls on the show's action table and turns the results into
// one-line replies. A timer polls the socket server, which hands each request line to
// HandleAppleEventLine; that parses it, dispatches it and formats the reply. Dispatch looks for an
// exact class and id among the installed handlers first, then falls back to the wildcard, which
// searches a second table. Handlers check their parameter, call through the action table and
// answer with a status and a text. AddAppleEvents must run before dispatch accepts anything, and
// requests are polled only once start-up has finished.
AppleEventActionsSeam gActions;

// Text parameters are used up to this many bytes.
constexpr size_t kMaxTextParameter = 511;

// One row of the first dispatch stage. Class and id are compared as exactly four bytes, case
// included, and a class of "****" marks the fallback row instead of a literal match.
struct InstalledHandler {
    const char* eventClass;
    const char* eventID;
    AEEventHandler handler;
};
// The handlers AddAppleEvents installs, in installation order.
constexpr std::array<InstalledHandler, 7> kInstalledHandlers{{
    {"****", "****", &MyHandleWildCard},
    {"aevt", "oapp", &MyHandleOAPP},
    {"aevt", "odoc", &MyHandleODOC},
    {"misc", "dosc", &myHandleDoScript},
    {"misc", "remo", &myHandleRemote},
    {"reqd", "quit", &MyHandleQUIT},
    {"reqd", "shut", &MyHandleQUIT},
}};

// One row of the second stage, reached only through the wildcard handler. The key must be exactly
// eight characters, so an id shorter than four has to be padded with spaces.
struct AEKEY {
    const char* key;  // class followed by id
    AEEventHandler handler;
};
// The wildcard's table: the first row whose 8 characters match wins.
constexpr std::array<AEKEY, 6> theAEKeys{{
    {"miscprst", &myHandleDoPreset},
    {"miscPLSC", &playShowCue},
    {"miscSTAL", &HandleStopAllCueLists},
    {"miscSTCN", &myHandleStartCueList},
    {"miscSPCN", &myHandleStopCueList},
    {"aevtquit", &MyHandleQUIT},
}};

// Gate for DispatchAppleEvent: while false, each event is answered as not handled. It is
// independent of the socket, so events passed in directly still work when the channel could not be
// opened.
bool gInstalled = false;
// Null unless the socket was opened successfully, so a later AddAppleEvents call tries again after
// a failed open.
std::unique_ptr<platform::ipc::CommandSocketServer> gChannel;
// Zero means no timer is registered, which is also the case when the toolbox was not started;
// polling is then left to direct calls of PollAppleEventChannel.
int gChannelTimer = 0;

// Lets a handler set its text and return its status in one statement. A null reply is accepted and
// only the text is lost.
short Reply(APPLE_EVENT_REPLY* reply, short status, const std::string& text) {
    if (reply) reply->text = text;
    return status;
}

// The direct parameter as text, cut to the length a text parameter may have; false when absent.
bool GetTextParameter(const APPLE_EVENT& event, std::string* text) {
    // The output string is left untouched when the parameter is absent, so callers must test the
    // result before using it.
    if (!event.hasDirect) return false;
    *text = event.direct.substr(0, kMaxTextParameter);
    return true;
}

// A non-empty text parameter, or the reply status telling what is wrong with it.
short RequireText(const APPLE_EVENT& event, std::string* text, APPLE_EVENT_REPLY* reply) {
    // Absent and empty count as the same error here. The status is non-zero on failure, which is
    // why callers can write "if (short err = RequireText(...)) return err".
    if (!GetTextParameter(event, text) || text->empty()) return Reply(reply, kAEDescNotFound, "missing parameter");
    return kAENoErr;
}

// Packs four characters with the first one in the highest byte: "misc" becomes 0x6D697363. Zero
// bytes are turned into spaces. The argument must have four readable bytes, since the loop does
// not stop at a terminator.
uint32_t FourCharCode(const char* text) {
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) code = (code << 8) | static_cast<unsigned char>(text[i] ? text[i] : ' ');
    return code;
}

// Folder names may be long: the socket's name is a hash of the folder, which keeps it within the
// length a socket path may have.
uint64_t FolderHash(const std::string& text) {
    // The 64-bit product wraps, which is well defined for unsigned values. Changing either
    // constant gives the same folder a different socket name, so programs using the old path would
    // no longer find it.
    uint64_t h = 1469598103934665603ull;
    // Iterating as unsigned char keeps bytes above 127, as in UTF-8 folder names, from being
    // sign-extended into the upper bits.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Callback for the socket server. The user id is logged only for a refused peer and the detail
// text only for a dropped client; the other cases ignore both.
void LogChannelEvent(platform::ipc::CommandSocketEvent event, uid_t peer, const std::string& detail) {
    using platform::ipc::CommandSocketEvent;
    switch (event) {
    case CommandSocketEvent::PeerRefused:
        InitPrintfDEBUG_INIT("AppleEvent channel: refused a client of user %u\n", static_cast<unsigned>(peer));
        break;
    case CommandSocketEvent::TooManyClients:
        InitPrintfDEBUG_INIT("AppleEvent channel: refused a client, too many connected\n");
        break;
    case CommandSocketEvent::LineTooLong:
        InitPrintfDEBUG_INIT("AppleEvent channel: dropped a request line too long\n");
        break;
    case CommandSocketEvent::ClientDropped:
        InitPrintfDEBUG_INIT("AppleEvent channel: closed a client (%s)\n", detail.c_str());
        break;
    }
}

}  // namespace

// Hands out the shared table by reference, so an action assigned through it is the one the next
// event uses.
AppleEventActionsSeam& AppleEventActions() { return gActions; }

// ---- the channel --------------------------------------------------------------------------------

std::string AppleEventChannelPathFor(const std::string& appFolder) {
    // The error_code overloads keep file system problems from throwing. A folder that cannot be
    // created shows up later, when opening the socket fails and is logged.
    std::error_code ec;
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::is_directory(runtime, ec)) {
        folder = runtime;
    } else {
        folder = (std::filesystem::path(appFolder) / kTemporaryFolderName).string();
        std::filesystem::create_directories(folder, ec);
    }
    // Resolving links and ".." first gives different spellings of one folder the same hash. If
    // resolving fails the result is empty and the folder is hashed as it was passed in.
    const std::string canonical = std::filesystem::weakly_canonical(appFolder, ec).string();
    // The hash is printed as 16 zero-padded hex digits, so the name always has 30 characters and
    // fits the buffer easily.
    char name[64];
    std::snprintf(name, sizeof name, "orvanetz-%016llx.sock",
                  static_cast<unsigned long long>(FolderHash(canonical.empty() ? appFolder : canonical)));
    return (std::filesystem::path(folder) / name).string();
}

std::string AppleEventChannelPath() { return gChannel && gChannel->IsOpen() ? gChannel->Path() : std::string(); }

int PollAppleEventChannel(int timeoutMs) {
    // A closed channel reports 0, so the timer callback and direct callers need no check of their
    // own.
    if (!gChannel) return 0;
    // Requests wait in the channel until start-up is over, then run in the order they came.
    if (IsStartUpRunning()) return 0;
    return gChannel->Poll(&HandleAppleEventLine, timeoutMs);
}

void AddAppleEvents() {
    gInstalled = true;  // the handler table is fixed; installing marks it in use
    // A second call keeps the open channel and its timer; without this check another timer would
    // be added.
    if (gChannel) return;
    // Held in a local until it is open, so gChannel never refers to a server that failed to open.
    auto channel = std::make_unique<platform::ipc::CommandSocketServer>();
    const std::string path = AppleEventChannelPathFor(ApplicationFolder());
    std::string error;
    if (!channel->Open(path, &error)) {
        InitPrintfDEBUG_INIT("AppleEvent channel: cannot open %s: %s\n", path.c_str(), error.c_str());
        return;
    }
    channel->SetEventHandler(&LogChannelEvent);
    InitPrintfDEBUG_INIT("AppleEvent channel: %s\n", path.c_str());
    gChannel = std::move(channel);
    // Polls every 0.02 seconds, about 50 times a second, with a timeout of 0 so that the event
    // loop is not held up waiting for requests.
    if (platform::ToolboxStarted()) gChannelTimer = platform::AddTimer(0.02, 0.02, [] { PollAppleEventChannel(0); });
}

void RemoveAppleEvents() {
    // The timer goes before the channel it polls. Once the toolbox has stopped, the timer id is
    // merely forgotten. A repeated call finds nothing left to release.
    if (gChannelTimer != 0 && platform::ToolboxStarted()) platform::RemoveTimer(gChannelTimer);
    gChannelTimer = 0;
    gChannel.reset();
    gInstalled = false;
}

// ---- requests -----------------------------------------------------------------------------------

bool ParseAppleEventLine(const std::string& line, APPLE_EVENT* event, std::string* error) {
    *event = APPLE_EVENT{};
    // The size test comes first so that index 4 is valid. "aevt oapp" has exactly 9 characters and
    // needs no more; from the tenth on, a space must separate the parameter.
    if (line.size() < 9 || line[4] != ' ' || (line.size() > 9 && line[9] != ' ')) {
        if (error) *error = "expected \"class id parameter\"";
        return false;
    }
    std::memcpy(event->eventClass, line.data(), 4);
    std::memcpy(event->eventID, line.data() + 5, 4);
    // The parameter starts at index 10 and keeps its inner and trailing spaces: "misc prst 12"
    // gives "12". A line that ends right after the separating space counts as having no parameter.
    if (line.size() > 10) {
        event->hasDirect = true;
        event->direct = line.substr(10);
    }
    return true;
}

// Each line gets a reply, even a malformed one, which is answered with the parameter error and the
// parser's text. For example "misc prst x" reaches the preset handler through the wildcard and
// returns "-1700 preset number must be an integer".
std::string HandleAppleEventLine(const std::string& line) {
    APPLE_EVENT event;
    std::string error;
    if (!ParseAppleEventLine(line, &event, &error)) return std::to_string(kAEParamErr) + " " + error;
    APPLE_EVENT_REPLY reply;
    const short status = DispatchAppleEvent(event, &reply);
    // Supplies a default text, so the status is followed by a word even when a handler set none.
    if (reply.text.empty()) reply.text = status == kAENoErr ? "ok" : "failed";
    return std::to_string(status) + " " + reply.text;
}

short DispatchAppleEvent(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply) {
    if (!gInstalled) return Reply(reply, kAEEventNotHandled, "events not installed");
    // Set during the loop because the table contains a "****" row. Removing that row would leave a
    // null pointer to be dereferenced below.
    const InstalledHandler* wildcard = nullptr;
    for (const InstalledHandler& row : kInstalledHandlers) {
        // The wildcard row stands first in the table, so it is only remembered here; taking it at
        // once would hide every specific handler.
        if (std::strcmp(row.eventClass, "****") == 0) {
            wildcard = &row;
            continue;
        }
        if (std::memcmp(row.eventClass, event.eventClass, 4) == 0 && std::memcmp(row.eventID, event.eventID, 4) == 0)
            return row.handler(event, reply, 0);
    }
    return wildcard->handler(event, reply, 0);
}

// ---- handlers -----------------------------------------------------------------------------------

short MyHandleWildCard(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon) {
    char classText[8] = {};
    char idText[8] = {};
    GetDataTypeString(classText, FourCharCode(event.eventClass));
    GetDataTypeString(idText, FourCharCode(event.eventID));
    // Nine zeroed bytes: eight for class and id, and one that keeps the key terminated.
    char key[9] = {};
    std::memcpy(key, classText, 4);
    std::memcpy(key + 4, idText, 4);
    for (const AEKEY& row : theAEKeys) {
        if (std::strncmp(row.key, key, 8) != 0) continue;
        // The commands log only: on standard output a busy sender buried every other line.
        ORV_COMMAND_LOG("AE Wildcard Handler - Got event %s - YES - Class = '%.4s' ID = '%.4s'\n", GetDateTimeStringNow(3),
                        classText, idText);
        return row.handler(event, reply, refcon);
    }
    ORV_COMMAND_LOG("AE Wildcard Handler - Got event %s - didnt Understand - Class = '%.4s' ID = '%.4s'\n",
                    GetDateTimeStringNow(3), classText, idText);
    // A sender learns that nothing acted on its event.
    return Reply(reply, kAEEventNotHandled, "event not handled");
}

short MyHandleOAPP(const APPLE_EVENT&, APPLE_EVENT_REPLY* reply, long) {
    return Reply(reply, kAENoErr, "ok");  // start-up did the rest
}

// Loads each tab-separated path in turn and carries on after a failure. The reply has the status
// of the first failure and lists all paths that were not loaded; the count of loaded files is
// given only when everything succeeded. The text length limit is not applied, so long file lists
// stay whole.
short MyHandleODOC(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long) {
    if (!event.hasDirect || event.direct.empty()) return Reply(reply, kAEDescNotFound, "missing parameter");
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t tab = event.direct.find('\t', start);
        std::string item = event.direct.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        // Skips empty parts, so doubled or trailing tabs do no harm: "a\t\tb" gives two items.
        if (!item.empty()) items.push_back(std::move(item));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (items.empty()) return Reply(reply, kAEDescNotFound, "missing parameter");
    short status = kAENoErr;
    std::string text;
    int loaded = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& path = items[i];
        std::error_code ec;
        short itemStatus = kAENoErr;
        if (!std::filesystem::exists(path, ec))
            itemStatus = kAEFileNotFound;
        else if (!std::filesystem::is_regular_file(path, ec))
            itemStatus = kAECoercionFail;  // a folder or device is not a show file
        else if (!AppleEventActions().LoadFromAppleEvent(path.c_str(), i == 0))
            itemStatus = kAEParamErr;
        if (itemStatus == kAENoErr) {
            ++loaded;
            continue;
        }
        InitPrintfDEBUG_INIT("AppleEvent open documents: not loaded (%d): %s\n", itemStatus, path.c_str());
        // Only the first failure sets the status; later ones just add their path to the text.
        if (status == kAENoErr) status = itemStatus;
        text += (text.empty() ? "not loaded: " : ", ") + path;
    }
    if (status == kAENoErr) return Reply(reply, kAENoErr, std::to_string(loaded) + " loaded");
    return Reply(reply, status, text);
}

short myHandleDoScript(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long) {
    std::string text;
    if (!GetTextParameter(event, &text)) return Reply(reply, kAEDescNotFound, "missing parameter");
    // The length shown is that of the text after cutting, so it is at most 511.
    AppleEventActions().CaptureForDebug("AE do script ", static_cast<long>(text.size()));
    // sizeof counts the terminating zero, hence the "- 1". For "quorla(cuelist,searchandplay,5)"
    // the parser below receives "cuelist,searchandplay,5)".
    static constexpr char kPrefix[] = "quorla(";
    if (text.size() >= 6 && text.compare(0, sizeof kPrefix - 1, kPrefix) == 0)
        return ProcessRemoteCommandStrings(text.c_str() + sizeof kPrefix - 1, reply);
    // Any other script is only logged: nothing here evaluates scripts.
    return Reply(reply, kAEEventNotHandled, "script not understood (logged only)");
}

short ProcessRemoteCommandStrings(const char* text, APPLE_EVENT_REPLY* reply, std::string* cueName) {
    // A command string starts with no reply mode, whatever an earlier one set.
    AppleEventActions().SetUserReply(0);
    // "cuelist", "searchandplay" and a cue number, split at commas, colons, ')' and line ends
    // ("cuelist,searchandplay,5)" or "cuelist:searchandplay:5"); empty parts are skipped.
    std::vector<std::string> tokens;
    std::string token;
    // Ends the current part: outer spaces are trimmed, inner ones kept, and a part left empty is
    // dropped. That is why the extra flush after a closing ")" adds nothing.
    auto flush = [&] {
        while (!token.empty() && token.front() == ' ') token.erase(0, 1);
        while (!token.empty() && token.back() == ' ') token.pop_back();
        if (!token.empty()) tokens.push_back(token);
        token.clear();
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == ',' || *p == ':' || *p == ')' || *p == '\n' || *p == '\r') flush();
        else token.push_back(*p);
    }
    // Needed for strings without a final separator; otherwise the cue number in
    // "cuelist:searchandplay:5" would be lost.
    flush();
    if (tokens.size() < 2 || tokens[0] != "cuelist" || tokens[1] != "searchandplay")
        return Reply(reply, kAEParamErr, "unknown remote command");
    if (tokens.size() < 3) return Reply(reply, kAEParamErr, "missing cue name");
    // Set before the search, so the caller learns the requested cue even when no list contains it.
    // Parts after the third are ignored.
    if (cueName != nullptr) *cueName = tokens[2];
    if (!AppleEventActions().SearchAllTracksForShowCueAndPlay(tokens[2].c_str()))
        return Reply(reply, kAENoSuchObject, "no cue " + tokens[2]);
    return Reply(reply, kAENoErr, "ok");
}

short myHandleRemote(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long) {
    std::string text;
    if (!GetTextParameter(event, &text) || text.empty()) return Reply(reply, kAEDescNotFound, "missing parameter");
    AppleEventActions().CaptureForDebug("AE remote command: ", static_cast<long>(text.size()));
    if (!AppleEventActions().QueueRemoteCue(text.c_str())) return Reply(reply, kAECoercionFail, "not a cue line");
    return Reply(reply, kAENoErr, "ok");
}

short MyHandleQUIT(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long) {
    // The save option: "ask ", "yes " or "no  " (trailing spaces may be left out); none quits
    // without saving.
    std::string option = event.hasDirect ? event.direct : std::string();
    while (!option.empty() && option.back() == ' ') option.pop_back();
    uint32_t saveOption = 0;
    if (option.empty() || option == "no")
        saveOption = FourCharCode("no  ");
    else if (option == "yes")
        saveOption = FourCharCode("yes ");
    else if (option == "ask")
        saveOption = FourCharCode("ask ");
    else
        return Reply(reply, kAECoercionFail, "save option must be \"ask \", \"yes \" or \"no  \"");
    // A quit never loses the show: when the save was cancelled or failed the program keeps running.
    if (ShutDownApplication(saveOption) == 0) return Reply(reply, kAEUserCanceled, "quit cancelled, still running");
    SetRunning(2);
    if (platform::ToolboxStarted()) CarbonEventTellAppToQuit();
    RequestApplicationQuit();
    return Reply(reply, kAENoErr, "quitting");
}

short myHandleDoPreset(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long) {
    if (!event.hasDirect || event.direct.empty()) return Reply(reply, kAEDescNotFound, "missing parameter");
    int32_t number = 0;
    const char* first = event.direct.data();
    const char* last = first + event.direct.size();
    // Accepts a plain decimal number that fills the whole parameter. A leading space or "+", as
    // well as "12a", is refused, and so is a value too large for 32 bits. Senders count presets
    // from 1 while the queue counts from 0, so "1" queues index 0; the limit of 32768 keeps the
    // index within a short.
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || end != last) return Reply(reply, kAECoercionFail, "preset number must be an integer");
    // The preset queue takes indexes 0 to 799; anything else is refused there.
    if (number < 1 || number > 32768 ||
        !AppleEventActions().PutPresetInCommandBuffer(6, static_cast<short>(number - 1)))
        return Reply(reply, kAEParamErr, "preset " + std::to_string(number) + " not run");
    return Reply(reply, kAENoErr, "ok");
}

// Does the same search as the script form, but takes the whole parameter as the cue number,
// without splitting it at commas or colons.
short playShowCue(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long) {
    std::string text;
    if (short err = RequireText(event, &text, reply)) return err;
    if (!AppleEventActions().SearchAllTracksForShowCueAndPlay(text.c_str()))
        return Reply(reply, kAENoSuchObject, "no cue " + text);
    return Reply(reply, kAENoErr, "ok");
}

// Ignores any parameter and always answers success, since the stop action returns nothing to
// check.
short HandleStopAllCueLists(const APPLE_EVENT&, APPLE_EVENT_REPLY* reply, long) {
    AppleEventActions().StopAllSequences();
    return Reply(reply, kAENoErr, "ok");
}

// Differs from the stop handler only in the mode passed on, 2 here and 3 there. Names are cut to
// 511 bytes before the lookup.
short myHandleStartCueList(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long) {
    std::string text;
    if (short err = RequireText(event, &text, reply)) return err;
    if (!AppleEventActions().FindSequence(2, text.c_str())) return Reply(reply, kAENoSuchObject, "no cue list " + text);
    return Reply(reply, kAENoErr, "ok");
}

short myHandleStopCueList(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long) {
    std::string text;
    if (short err = RequireText(event, &text, reply)) return err;
    if (!AppleEventActions().FindSequence(3, text.c_str())) return Reply(reply, kAENoSuchObject, "no cue list " + text);
    return Reply(reply, kAENoErr, "ok");
}

}  // namespace orv
