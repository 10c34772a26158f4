// The disc player device (device slot 34, panel kind 276): up to 20 video disc, DVD and CD
// players on RS-232 ports, driven by ASCII command lines ending with a carriage return. Each
// player has one line in flight: further lines wait in its byte queue until the player answers
// ("R", "E" and two digits, or a frame-number line) or 241 play-bar passes went by. With polling
// on, an idle player is asked for its frame number ("?F"), which the cue lists take as clock
// source 150 + n; a cue list may also locate a player to a time.
//
// Threads: cues, the real-time pass, the locate and the clock getter on the play-bar tick; replies
// where the port's input is read (the tick for serial ports); the panel and the clip dialog's Test
// on the main thread. The byte queue is locked; a line that does not fit is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kLV4300Device = 34;
constexpr short kLV4300PanelKind = 276;
constexpr short kMaxLDVs = 20;
constexpr size_t kLVByteQueueSize = 100;

// The line(s) a cue queues for one player (group offsets already applied to the frames).
std::string LV4300CueLines(const THE_SEQ_CUE& cue, int32_t frameOffset = 0);
std::string ShortToFrame4300(int32_t frame);
// What a cue-list row shows right of the command: the frame of a Goto Frame, the summary of a
// clip ("Goto n Speed n Stop n Play", "Edit ..." when empty); "" for the other commands.
std::string LV4300CueDetail(const THE_SEQ_CUE& cue);

short MakeLV4300ControlWindow();
void InitLV4300Device();
short GetNumLDVs();
SERIALDEVICE* GetLV4300OutputPort(short player);
SERIALDEVICE* GetLV4300InputPort(short player);
void SetLV4300Polling(short player, bool on);
bool GetLV4300Polling(short player);
// The disc-mode menu item the player was set to (5 or 6 after any choice).
short GetLV4300DiscMode(short player);
void SetDiscModeFlags(short player, short mode);
int16_t GetLV4300FrameRate(short player);
// The status display: the frame text and the reply text ("OK" or "Error nn").
std::string GetLV4300FrameText(short player);
std::string GetLV4300StatusText(short player);
// Lines refused because the player's byte queue could not take them whole.
uint32_t GetLV4300RefusedLines(short player);
// The group block: master and member flags and frame offsets.
void SetLV4300Group(short master, const std::vector<bool>& members, const std::vector<uint16_t>& offsets);

short LV4300ControlOut(THE_SEQ_CUE* cue);
short LV4300RealTimeProcess();
short ParseLV4300(PARSEMIDIIN* in);
char* LV4300CommandString(THE_SEQ_CUE* cue, char* buffer);
char* LV4300DeviceString(THE_SEQ_CUE* cue, char* buffer);
short LV4300EditType(short kind, THE_SEQ_CUE* cue, void* rect);
short LV4300DeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

void GetLDP4300Time(int16_t player, ENCODED_SMPTE_FRAME* time);
void SetLDP4300CurrentTime(int16_t player, const ENCODED_SMPTE_FRAME* time);

void ResetLV4300ForTests();

}  // namespace orv
