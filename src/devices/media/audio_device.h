// The audio playback device: up to 32 channels that cue lists start, stop, locate, load, fade,
// loop and mute, each on a stereo output of the audio engine. Device slot 63 is the master (its
// name, panel and the clock-source menu's presence test), slot 64 carries the channels, which a
// cue selects by the bit mask in lData5. Every channel is also clock source 300 + n.
//
// Threads: cues and the real-time operation on the tick; the idle step, settings and panels on
// the main thread; the mixer reads volume and output and raises the peak on the output threads.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/timecode.h"

namespace orv {

struct AUTOFADE;
struct TIMEDCHANGES;

constexpr short kCAMasterDevice = 63;
constexpr short kCAChannelDevice = 64;
constexpr short kCAPanelKind = 5376;
constexpr short kCACommandCount = 13;

struct ONE_CA_CHANNEL {
    std::string file;         // the path the channel holds; empty for none
    std::string pendingFile;  // what a Load asked for, opened by the idle step
    std::atomic<int16_t> loadPending{0};
    std::atomic<int16_t> fileChanged{0};
    std::atomic<int16_t> output{0};
    std::atomic<int32_t> volume{0};  // 0..512, 512 = 0 dB
    int32_t shownVolume = -1;
    std::atomic<int32_t> peak{0};
    ENCODED_SMPTE_FRAME shownTime{};
    ENCODED_SMPTE_FRAME gotoTime{};
    int16_t shownPlaying = -1;
    int8_t shownMuted = -1;
    int8_t shownLooping = -1;
    std::mutex pendingMutex;  // the pending file: the tick's Load cue against the idle step
};

struct APP_CA {
    std::atomic<int16_t> command5Mark{0};
    int16_t keptByte = 0;
    std::unique_ptr<AUTOFADE> faders;
    uint8_t keptBlock[256] = {};
    std::array<ONE_CA_CHANNEL, 32> channels;
};

APP_CA& AppCA();
ONE_CA_CHANNEL* GetCAChannel(int n);  // null outside 0..numCA-1

short MakeCoreAudioWindow();
void InitCADevice();
int16_t GetNumCA();

short CAControlOut(THE_SEQ_CUE* cue);
char* CACommandString(THE_SEQ_CUE* cue, char* buffer);
char* CADeviceString(THE_SEQ_CUE* cue, char* buffer);
char* CAMasterDeviceString(THE_SEQ_CUE* cue, char* buffer);
void* CASpecialData(short message, THE_SEQ_CUE* cue, char* text);
// The cue-list cells: the channel cell toggles channels in the mask; the command cell picks the
// command left of its command part's end, else edits the Load cue's file, the Goto time, or the
// Volume cue's level (left of the level part's end) or fade time.
short CAEditType(short request, THE_SEQ_CUE* cue, void* rect);
// The open-file dialog; a chosen file with sound becomes the cue's file (1), else 0.
short EditLoadTrackInCue(THE_SEQ_CUE* cue);
short CANullProcess();
short CARealTime();
short CADeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
short CAMasterDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

void FadeOnChannel(int16_t ch, int32_t target, const ENCODED_SMPTE_FRAME* time);
void UpdateCAFaders(TIMEDCHANGES* fader);

// The cue lists' clock sources 300 + n.
void GetCAClockTime(int16_t n, ENCODED_SMPTE_FRAME* time);
void SetCACurrentTime(int16_t n, const ENCODED_SMPTE_FRAME* time);
void SetCAPlayStop(int16_t n, int16_t state);

// Where the command cell of a cell `width` pixels wide splits for a cue of `command`: the
// command name before `command`; a Volume cue's level before `level`, its fade time after.
struct CA_CELL_PARTS {
    short command;
    short level;
};
CA_CELL_PARTS CACommandCellParts(short width, short command);
// A fade time as seconds, "3.0s" (the narrow command cell).
std::string CAShortTimeText(const ENCODED_SMPTE_FRAME& t);

// The volume as "%.1fdb" (20 log10(volume / 512)).
std::string CAVolumeText(int32_t volume);
// The cue-list row's channel text: "1+3+4", or "No tracks".
std::string CAChannelsText(const THE_SEQ_CUE& cue);

// Settings record 'rbVf' of a channel (264 bytes) and back.
void PutCAChannelRecord(const ONE_CA_CHANNEL& channel, uint8_t* out);
bool GetCAChannelRecord(const uint8_t* in, ONE_CA_CHANNEL* channel);

// Forgets every channel and the engine (tests).
void ResetCADeviceForTests();

}  // namespace orv
