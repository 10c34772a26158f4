// Device 0, the sequencer itself: cues that start, stop, play, locate and switch cue lists,
// set a list's time or clock, open key patches and post mouse and keyboard input. Command 1 is
// the wait cue the engine stops at; command 9 the blank cue.
//
// Threads: ControlOut runs on the real-time tick (cues of playing lists and queued panel cues)
// or on the thread of a hand step. It changes cue-list state under the sequencer's lock; window,
// mouse and keyboard commands never touch the window toolkit there: they cross to the main
// thread through a pool of 25 cues, drained by the device's idle work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"

namespace orv {
struct PULLDOWNMENU;
}

namespace orv {

constexpr int16_t kInternalDeviceNumber = 0;
constexpr int16_t kInternalCommandCount = 40;
constexpr int kInternalBufferCues = 25;

enum : int16_t {
    kInternalWait = 1,
    kInternalStartList = 2,
    kInternalSound = 4,
    kInternalBeep = 5,
    kInternalBlank = 9,
    kInternalSwitchList = 11,
    kInternalStop = 14,
    kInternalRecord = 15,
    kInternalPlay = 16,
    kInternalGotoCue = 17,
    kInternalPlayAtCue = 18,
    kInternalStopList = 19,
    kInternalSetTime = 20,
    kInternalSetClock = 21,
    kInternalOpenKeyPatch = 22,
    kInternalMouseClick = 25,
    kInternalMouseDown = 26,
    kInternalMouseUp = 27,
    kInternalMouseMoveTo = 28,
    kInternalKeyPress = 29,
    kInternalMoveWindow = 30,
    kInternalSizeWindow = 31,
    kInternalOpen = 32,
    kInternalPlayOrStop = 38,
    kInternalIPEvent = 41,
};

// Registers device 0 and the empty control-panel record of device 88. Runs again when the
// control panels are rebuilt; the command pool is kept.
void InitInternalDevice();

short InternalControl(THE_SEQ_CUE* cue);
char* InternalCommandString(THE_SEQ_CUE* cue, char* buffer);
char* InternalSubCommandString(THE_SEQ_CUE* cue, char* buffer);
char* InternalDeviceString(THE_SEQ_CUE* cue, char* buffer);
short InternalEditType(short op, THE_SEQ_CUE* cue, void* rect);
void InternalAutoLocate(short op);  // 0 sets the auto-locate state, 1 clears it
short InternalNullProcess();
bool IsInternalAutoLocating();

// 1 for a wait point: not disabled, and flag 4 or device 0 command 1.
int16_t ISWAITCOMMAND(const THE_SEQ_CUE* cue);
// 1 for an enabled device 0 "Play" cue.
int16_t ISPLAYCOMMAND(const THE_SEQ_CUE* cue);

// The editors' choices, applied to a cue (the pop-ups and dialogs that offer them belong to the
// cue-list window). Each answers 4 when the cue changed, 0 otherwise.
short InternalSetTargetList(THE_SEQ_CUE* cue, const char* listNumber);     // ops 1 and 7
short InternalSetClockSource(THE_SEQ_CUE* cue, int16_t source);            // command 21
// The sound of a command-4 cue, chosen from a pop-up of the sounds the machine has (the
// application folder's "Sounds" folder, then the desktop's sound theme): the value editor's
// callback (0 start, 1 one item, 2 no item marked, 3 the choice becomes the cue's Macro_s).
std::vector<std::string> SystemSoundNames();
short EditSound(short op, PULLDOWNMENU* block);
short InternalSetLinkOptions(THE_SEQ_CUE* cue, const char* listNumber, int16_t first, int16_t second,
                             int16_t third);  // command 11: the link dialog's three 1-based menu items
short InternalSetSound(THE_SEQ_CUE* cue, const char* name);               // command 4
short InternalSetWindowGeometry(THE_SEQ_CUE* cue, int16_t window, int16_t a, int16_t b, int16_t c);

// The pool of window, mouse and keyboard commands waiting for the main thread.
struct INTERNAL_POOL_COUNTS {
    int waiting = 0;
    uint64_t dropped = 0;  // the pool was full
    uint64_t run = 0;
};
INTERNAL_POOL_COUNTS GetInternalPoolCounts();
// Tests: empties the pool and its counts.
void ResetInternalPoolForTests();

}  // namespace orv
