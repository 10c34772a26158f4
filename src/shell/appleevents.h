// Commands from other programs and scripts: open the application or show files, quit with a save
// option, run a remote cue line or a "quorla(" script, run a preset, play a show cue and start or
// stop cue lists. Each command is an event of a four-character class and id carrying one direct
// parameter; six handlers are installed, one of them the wildcard that dispatches a fixed table.
//
// Events arrive through the local command channel (platform/ipc): one socket per application
// folder in the user's runtime folder (else the application's Temp/ folder), mode 0600, peers of
// other users refused. A request is one line "class id parameter" ("misc prst 1",
// "reqd quit yes "); the files of an open-documents request are separated by tabs. The reply is
// one line: the status (0 when done, a negative error otherwise) and a short text.
//
// Everything runs on the main thread: the event loop's timer polls the channel.
#pragma once

#include <cstdint>
#include <string>

#include "core/seam.h"

namespace orv {

// What the commands do in the libraries above the shell.
struct AppleEventActionsSeam : SeamTable {
    AppleEventActionsSeam() : SeamTable("AppleEventActions", Subsystem::Shell) {}
    // Loads a show file (replacing the show when `first`, merging otherwise); true when loaded.
    SeamFn<bool(const char* path, bool first)> LoadFromAppleEvent{this, "LoadFromAppleEvent"};
    // Queues a preset (index from 0) from a source; false when refused.
    SeamFn<bool(short source, short preset)> PutPresetInCommandBuffer{this, "PutPresetInCommandBuffer"};
    // Plays the first cue of that cue number in the cue lists; false when no list has one.
    SeamFn<bool(const char* cueNumber)> SearchAllTracksForShowCueAndPlay{this, "SearchAllTracksForShowCueAndPlay"};
    // Starts (2) or stops (3) the cue list of that name; false when there is none.
    SeamFn<bool(short mode, const char* name)> FindSequence{this, "FindSequence"};
    SeamFn<void()> StopAllSequences{this, "StopAllSequences"};
    // Reads one cue in show-file syntax, shows it in the capture monitor and queues it for
    // output; false when the line is not a cue.
    SeamFn<bool(const char* cueLine)> QueueRemoteCue{this, "QueueRemoteCue"};
    // A debugging line in the I/O capture monitor: the text and a length shown beside it.
    SeamFn<void(const char* text, long length)> CaptureForDebug{this, "CaptureForDebug"};
    // Records the reply mode of remote command strings (0: none).
    SeamFn<void(short mode)> SetUserReply{this, "SetUserReply"};
};
AppleEventActionsSeam& AppleEventActions();

// Status codes of the replies.
inline constexpr short kAENoErr = 0;
inline constexpr short kAEParamErr = -50;
inline constexpr short kAEFileNotFound = -43;
inline constexpr short kAEUserCanceled = -128;
inline constexpr short kAECoercionFail = -1700;    // the parameter has the wrong type
inline constexpr short kAEDescNotFound = -1701;    // a required parameter is missing
inline constexpr short kAEEventNotHandled = -1708;  // no handler knows the event
inline constexpr short kAENoSuchObject = -1728;    // no cue, cue list or file of that name

// One event: class, id and the direct parameter as it came (absent when the request had none).
struct APPLE_EVENT {
    char eventClass[5] = {};
    char eventID[5] = {};
    bool hasDirect = false;
    std::string direct;
};
// The reply: a text beside the status (the channel's reply line).
struct APPLE_EVENT_REPLY {
    std::string text;
};

using AEEventHandler = short (*)(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);

// Installs the seven handlers (once) and opens the command channel.
void AddAppleEvents();
// Closes the channel and removes its socket file (the shut-down).
void RemoveAppleEvents();

// Delivers one event to its installed handler (the specific one, else the wildcard).
short DispatchAppleEvent(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply);
// Reads one request line into an event; false (and *error) when it has no class and id.
bool ParseAppleEventLine(const std::string& line, APPLE_EVENT* event, std::string* error);
// One request line to one reply line ("0 ok", "-1708 event not handled").
std::string HandleAppleEventLine(const std::string& line);

// The channel: its socket path ("" when closed) and one pass over it (the timer's work; tests).
std::string AppleEventChannelPath();
// The path for an application folder: the runtime folder (else `appFolder`/Temp) and a name
// made from the folder, so two application folders never share a socket.
std::string AppleEventChannelPathFor(const std::string& appFolder);
int PollAppleEventChannel(int timeoutMs = 0);

// The handlers.
short MyHandleWildCard(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short MyHandleOAPP(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short MyHandleODOC(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short myHandleDoScript(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short myHandleRemote(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short MyHandleQUIT(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short myHandleDoPreset(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short playShowCue(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short HandleStopAllCueLists(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short myHandleStartCueList(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);
short myHandleStopCueList(const APPLE_EVENT& event, APPLE_EVENT_REPLY* reply, long refcon);

// The "quorla(" remote command strings: "cuelist,searchandplay,<cue number>)" plays that show
// cue. Nothing else is run. Answers a reply status.
short ProcessRemoteCommandStrings(const char* text, APPLE_EVENT_REPLY* reply, std::string* cueName = nullptr);

}  // namespace orv
