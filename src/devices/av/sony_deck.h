// The 9-pin deck device (device slot 19, panel kind 269): up to 20 video decks on RS-422 ports
// (serial, IP or MIDI bindings of the port layer). Cues make a deck stop, play, eject, wind, jog
// and cue up to a time; the device polls each deck's LTC and offers it to the cue lists (clock
// sources 100 + n) and, sampled once per rendered frame with a playing state, to the layers'
// deck play modes (30 to 33). A desk drives the decks through the DMX personality 120.
//
// The protocol part (packets, checksums, BCD times, the reply parser) knows nothing of the
// device: it takes and gives bytes.
//
// Threads: two deck threads (50 and 60 passes a second, each deck serviced on every second pass,
// so 25 or 30 services a second by its frame rate) send at most one packet per service; the tick
// posts cues (pending command and time, handed over with release/acquire); input bytes are parsed
// on the thread that receives them; the render task samples the times and runs the DMX input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kSonyDevice = 19;
constexpr short kSonyPanelKind = 269;
constexpr short kMaxSony = 20;
constexpr short kSonyCommandCount = 15;
constexpr uint32_t kSonyDMXInputKey = 120;

// ---- Protocol --------------------------------------------------------------------------------

uint8_t Time6BitToSony(int value);
uint8_t Time7BitToSony(int value);
// Writes the 8-bit sum of the first `length` bytes into buffer[length].
void SonyChecksum(uint8_t* buffer, size_t length);
// Writes frames, seconds, minutes, hours (4 bytes).
void SmpteToSonyTime(uint8_t* buffer, int hours, int minutes, int seconds, int frames);
// The packet of a command (1..14); empty for 9 and commands outside the table. The cue-up
// packets (6, 14) take the time (ticks of 1/120 s) and the deck's rate.
std::vector<uint8_t> SonyCommandPacket(int command, const ENCODED_SMPTE_FRAME& time, bool fps25);
const char* SonyCommandText(int command);  // "" for commands without text

// One decoded reply.
struct SONY_REPLY {
    uint8_t cmd1 = 0;
    uint8_t cmd2 = 0;
    uint8_t count = 0;
    std::array<uint8_t, 16> data{};
};
// The reply parser: one byte at a time; true when a whole packet with a good checksum ended.
struct SONY_PARSER {
    uint8_t state = 0;
    uint8_t expected = 0;
    uint8_t received = 0;
    uint8_t checksum = 0;
    SONY_REPLY reply;
    uint32_t badChecksums = 0;
    bool Feed(uint8_t byte);
};
// A time reply's BCD data (frames, seconds, minutes, hours) as hours, minutes, seconds, frames;
// false (nothing written) when a digit is not decimal or a field is out of its range.
bool DecodeSonyTime(const uint8_t* data, int16_t* hms4);

// ---- Device ------------------------------------------------------------------------------------

short MakeSonySerialControlWindow();
void InitSonyDevice();
short GetNumSony();
const int16_t* GetpNumSony();

SERIALDEVICE* GetSonyOutputPort(short deck);
SERIALDEVICE* GetSonyInputPort(short deck);
// Flags: bit 0 poll the time, bit 1 the deck runs at 25 fps.
uint16_t GetSonyFlags(short deck);
void SetSonyFlags(short deck, uint16_t flags);
// Replies not taken because their time digits were not a valid time.
uint32_t GetSonyBadTimeReplies(short deck);

short SonySerialControlOut(THE_SEQ_CUE* cue);
char* SonySerialCommandString(THE_SEQ_CUE* cue, char* buffer);
char* SonyDeviceString(THE_SEQ_CUE* cue, char* buffer);
short SonySerialEditType(short kind, THE_SEQ_CUE* cue, void* rect);
short SonyInputParse(PARSEMIDIIN* in);
short SonyDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
void SonyDeviceRealTimeProcess(short deck);

// Clocks.
void GetSonyTime(int16_t deck, ENCODED_SMPTE_FRAME* time);
bool GetSampledSonyTimeWithFrameRate(int32_t deck, int16_t* hmsf4, int32_t* rate);
bool GetIsSonyPlaying(int32_t deck);
short SampleSonyTimesNOW();

// The panel's buttons fire these cues (Rewind, Play, FF, Stop, Eject, Jog -, Jog +, Goto).
THE_SEQ_CUE MakeSonyPanelCue(short deck, short command, const ENCODED_SMPTE_FRAME* time = nullptr);

// What the panel shows of a deck: a copy, since the fields are written on the receiving thread
// and the render task.
struct SONY_PANEL_VIEW {
    std::array<uint8_t, 8> timeBytes{};  // the last time reply's data (frames, seconds, minutes, hours in BCD)
    std::array<int32_t, 6> dmxValues{};  // the DMX channels' last levels, after rescaling
    std::array<int16_t, 4> dmxTime{};    // hours, minutes, seconds, frames
    std::array<int16_t, 4> lastDMXTime{};
    int32_t lastDMXCommand = 0;
    int16_t lastDMXCommandLevel = 0;
    int16_t dmxActivity = 0;  // counts down from 20 after a DMX cue
};
SONY_PANEL_VIEW GetSonyPanelView(short deck);
// The time the panel's Goto button last cued up to.
ENCODED_SMPTE_FRAME GetSonyGotoTime(short deck);
void SetSonyGotoTime(short deck, const ENCODED_SMPTE_FRAME& time);
// Counts the DMX activity down by one; true when its lit state changed.
bool SonyDMXActivityChanged(short deck);

// The DMX personality.
void RegisterSony9PinDMXInput();
void SetSonyParamFromDMXInput(short deck, short channel, bool is16Bit, int32_t value);
int getSonyDMXPlayMode(int level);
const char* getSonyDMXPlayModeString(int level);

// The deck threads stop (shut-down, tests); they start again with the device.
void StopSonyDeckThreads();
void ResetSonyForTests();

}  // namespace orv
