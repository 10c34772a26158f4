// Two devices that connect ports without cues. The router (device slot 8, panel kind 2053, up
// to 20 units) copies every byte arriving on its source port to its destination port, on the
// next play-bar tick (at most 1000 bytes wait per unit; more within one tick keep the newest).
// The repeater (device slot 10, panel kind 2054, up to 20 units) copies every packet the program
// writes to its source port to its destination port as well; a repeated packet is written raw,
// so it is never repeated again and repeaters cannot loop.
//
// Threads: router input on the input threads, its output on the tick (a locked ring between
// them); the repeater on whatever thread writes a packet.
#pragma once

#include <cstdint>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kRouterDevice = 8;
constexpr short kRepeaterDevice = 10;
constexpr short kRouterPanelKind = 2053;
constexpr short kRepeaterPanelKind = 2054;
constexpr short kMaxRouters = 20;
constexpr size_t kRouterQueueSize = 1000;

short MakeRouterControlWindow();
short MakeRepeaterControlWindow();
void InitRouterDevice();
void InitRepeaterDevice();
short GetNumRouter();
short GetNumRepeat();

// The port records (source and destination, the output records the panel chooses; the input
// record of the source follows it).
SERIALDEVICE* GetRouterSource(short unit);
SERIALDEVICE* GetRouterDestination(short unit);
SERIALDEVICE* GetRepeaterSource(short unit);
// The router's source input record: lit by the bytes that arrive there.
SERIALDEVICE* GetRouterSourceInput(short unit);
SERIALDEVICE* GetRepeaterDestination(short unit);
// Copies the source output record's kind and index into the source input record (the panel's
// port chooser does this after a choice).
void RouterSourceChosen(short unit);
void RepeaterSourceChosen(short unit);

short RouterInput(PARSEMIDIIN* in);
short RouterRealTime();
short BrixRepeaterOutputEcho(DATAPACKET* packet, SERIALDEVICE* written);

// The remote output hooks; no remote output unit exists, so both do nothing.
short BrixRemoteOutputFromControlPanelBuffer(THE_SEQ_CUE* cue);
short BrixRemoteOutputFromMovie(const char* host, THE_SEQ_CUE* cue);

void ResetRoutersForTests();

}  // namespace orv
