// The slide projector device (device slot 9, panel kind 1031): up to 30 projectors driven with
// three-byte packets on RS-232 ports, several projectors sharing a port each at its own address.
// A cue selects a slide (0-79, standby on or off, one forward or back) or fades the lamp to a
// level over a time; fades run on timed faders stepped every fourth play-bar tick (100 ms), each
// step that changes the level sending one brightness packet. The kind is marked not available in
// the enable table: "wid/available/ektapro" = 1 turns it on.
//
// Threads: cues and fader steps on the tick, the panel on the main thread; the shown values are
// atomics.
#pragma once

#include <cstdint>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

struct DMXINPUT_DEFS;

constexpr short kEktaDevice = 9;
constexpr short kEktaPanelKind = 1031;
constexpr short kMaxEkta = 30;
constexpr uint32_t kEktaDMXInputKey = 10;
constexpr long kEktaRecordSize = 700;

short MakeEktaControlWindow();
void InitEktaDevice();
short GetNumEkta();
SERIALDEVICE* GetEktaOutputPort(short unit);
SERIALDEVICE* GetEktaInputPort(short unit);
int16_t GetEktaSlide(short unit);
int16_t GetEktaIntensity(short unit);
int16_t GetEktaAddress(short unit);
void SetEktaAddress(short unit, int16_t address);

// The packet bytes (3) of each action for an address.
void EktaSlidePacket(int address, int slide, uint8_t out[3]);
void EktaBrightnessPacket(int address, int level, uint8_t out[3]);

short EktaControlOut(THE_SEQ_CUE* cue);
short EktaRealTimeProcess();
char* EktaCommandString(THE_SEQ_CUE* cue, char* text);
char* EktaDeviceString(THE_SEQ_CUE* cue, char* text);
short EktaEditType(short kind, THE_SEQ_CUE* cue, void* rect);
short EktaProMessages(short message, const DEVICE_MESSAGE_ARGS* args);
uint8_t EktaProDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t unit, int16_t offset, const uint8_t* data);

void ResetEktaForTests();

}  // namespace orv
