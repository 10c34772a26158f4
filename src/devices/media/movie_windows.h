// Where the movie players show: the preview stages (device slot 17: numbered windows "Movie
// Preview n" that cues switch to full screen), the placing of a movie box in its stage's window,
// the players' share of events and idle time, the links a movie fires, and the choice of a
// video-output component (none exists on this system: the list is empty unless a test scripts
// one). The movie panel, its cue editors and dialogs are declared here too.
//
// Main thread only, except `PreviewRealTimeControlOut` (the real-time tick: it only queues).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "platform/toolbox/toolbox.h"

namespace orv {

struct ONEMOVIE;
struct WINDOWDEF;

constexpr short kPreviewDevice = 17;
constexpr short kPreviewPanelKind = 2432;
constexpr short kMaxStages = 8;
constexpr int kPreviewBufferSize = 15;

// ---- Preview stages ------------------------------------------------------------------------------
short MakePreviewControlWindow();
void InitQTPreviewDevice();
short GetNumPreviewStages();
// The window of a stage (its full-screen window while full screen); null when it is not open.
platform::Window* GetMoviesPreviewWindowPtrForStage(short stage);
bool IsStageFullScreen(short stage);
int16_t GetStageDisplay(short stage);
// The stage device's queue (its own operations are local to it): a cue as the tick hands it
// over, and the main thread's pass over the queue.
short QueuePreviewCueForTests(THE_SEQ_CUE* cue);
short RunPreviewQueueForTests();
char* PreviewCommandStringForTests(THE_SEQ_CUE* cue, char* text);
char* PreviewDeviceStringForTests(THE_SEQ_CUE* cue, char* text);
short PreviewDeviceMessagesForTests(short message);
// The interface timer's pass over the stages' panel.
void PreviewPanelIdle(short flags);
void ResetPreviewStagesForTests();

// ---- Movie windows and events ------------------------------------------------------------------
short SetMoviePositionInWindow(ONEMOVIE* player);
short UpdateMoviesWindowsOnStage(short stage);
uint8_t IsQuickTimeEvent(platform::TbEvent* event);
void UpdateAnyMovies();
short xUpdateAnyMovies();
// A movie's link action: 59 is "link to URL" (params: the link text); answers 1 when swallowed.
short MyPlayerEvent(short action, const char* params, long reference);
// The command string a link runs: the text after "quorla(" (closing bracket kept), "" for none.
std::string MovieLinkCommand(const char* link);
// The click the player's controller got last (tests): the player, or -1.
int LastControllerClick();

// Video-output components. The list is empty here; a test may script one.
struct VIDEO_OUTPUT_COMPONENT {
    std::string name;
    uint32_t subtype = 0;                    // 'fire' for the FireWire kind
    std::vector<std::string> modes;          // display modes by position; "" = no name atom
    bool opens = true;
    bool begins = true;
    bool hasSound = true;
};
void SetVideoOutputComponentsForTests(const std::vector<VIDEO_OUTPUT_COMPONENT>& components);
short CanSetOutputToFirewire();
short SetupFireWireOutput(short n);
void SetSoundToFirewireIfOpen(short n);
// The video-output menu as built for the panel's player: items and their references.
struct VIDEO_OUTPUT_ITEM {
    std::string text;
    uint32_t reference = 0;
    bool divider = false;
};
std::vector<VIDEO_OUTPUT_ITEM> VideoOutputMenuItems(uint32_t current);
void ChooseVideoOutput(short n, uint32_t reference);
struct VIDEO_OUTPUT_STATE {
    bool begun = false;
    int beganWith = -1;        // 0 FireWire instance, 1 the second, -1 none
    int displayMode = 0;       // the mode the output was begun in
    int drawsToOutput = 0;     // bit n: player n draws into the output
    int soundRouted = 0;       // bit n: player n's sound goes to the output
};
VIDEO_OUTPUT_STATE GetVideoOutputState();
void CloseVideoOutputs();
void ResetMovieWindowsForTests();

// ---- The movie panel, cue cells and dialogs ---------------------------------------------------
WINDOWDEF* MovieWindowDef();
short OpenMoviePanel();
short MoviesEditType(short message, THE_SEQ_CUE* cue, void* rect);
void MoviesDrawCommandCell(THE_SEQ_CUE* cue, const char* name);
bool MoviesDrawDeviceCell(THE_SEQ_CUE* cue, const char* text);
// The parameter text of a cue's row ("   Preroll", "50.0%", "Clip: name ...", "No movie ...").
std::string MovieCueDetail(const THE_SEQ_CUE& cue);
// The rate fader's value as the Play at cue it sends: Data1 integer part, Data2 the fraction.
void MovieRateFaderValue(int value, int16_t* data1, int16_t* data2);
// A controller value on a cue (message 10 of the cue editor); 1 when the cue changed.
short MovieControllerValue(THE_SEQ_CUE* cue);
short ClipEditOptions(THE_SEQ_CUE* cue);
short EditMovieWindowOptions(ONEMOVIE* player);
// The options dialog's remote host check: a dotted IPv4 address of at most 24 characters.
bool AcceptRemoteHostText(const std::string& text);
void MoviePanelIdle(short flags);
void ResetMoviePanelForTests();

}  // namespace orv
