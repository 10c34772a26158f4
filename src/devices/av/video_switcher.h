// The video switcher device (device slot 67, panel kind 1280): up to 10 matrix switchers (Leitch,
// Barco, Kramer, Extron, Procon, Gefen) on serial or IP ports. Each unit keeps, per destination
// (up to 16), the source it wants routed there and the one it last sent; cues, the panel and the
// DMX personality 122 change the wanted sources, and every fifth play-bar tick (125 ms) one write
// per unit sends the crosspoints that changed, in the switcher's own protocol.
//
// Threads: cues on the tick, the DMX personality on the render task, the panel on the main
// thread, the sender on the tick; the sources are atomics, each written whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kExtronDevice = 67;
constexpr short kExtronPanelKind = 1280;
constexpr short kMaxExtron = 10;
constexpr int kSwitcherDestinations = 16;
constexpr uint32_t kSwitcherDMXInputKey = 122;

struct SWITCHER_MODEL {
    int16_t typeId;
    const char* name;
    int16_t sources;
    int16_t destinations;
    int16_t protocol;
};
const std::vector<SWITCHER_MODEL>& SwitcherModels();

// The bytes that route source s to destination d (both 1-based) in a protocol (empty for 6 and
// unknown protocols).
std::string SwitcherCrosspoint(int protocol, int source, int destination);

short MakeExtronControlWindow();
void InitExtronDevice();
short GetNumExtron();
SERIALDEVICE* GetExtronOutputPort(short unit);
SERIALDEVICE* GetExtronInputPort(short unit);
// The model of a unit by type id (a type id in no row keeps the counts and protocol).
void SetSwitcherType(short unit, int16_t typeId);
int16_t GetSwitcherDestinations(short unit);
int16_t GetSwitcherSources(short unit);
int16_t GetSwitcherTypeId(short unit);
// The model name of the unit's type ("" for a unit not enabled).
const char* GetSwitcherModelName(short unit);
int16_t GetWantedSource(short unit, int destination);

short ExtronControlOut(THE_SEQ_CUE* cue);
short ExtronRealTimeProcess();
short ExtronDataOut(short unit, short mode, short spare);
char* ExtronCommandString(THE_SEQ_CUE* cue, char* text);
char* ExtronDeviceString(THE_SEQ_CUE* cue, char* text);
short ExtronEditType(short kind, THE_SEQ_CUE* cue, void* rect);
short ExtronMessages(short message, const DEVICE_MESSAGE_ARGS* args);
// The panel's destination menu choice.
void SetExtronDestinationSource(short unit, int destination, int16_t source);

void ResetExtronForTests();

}  // namespace orv
