// The DMX output device: up to 10 output units (one control-panel instance each), each with an
// on switch, an Art-Net output universe (0 to 49), a start address and a personality of the DMX
// input registry naming what the unit would carry. Device 73 is the header of the panels, device
// 74 holds the units. The units are kept, shown, edited and reported; the device itself sends no
// DMX (DMX leaves through the Art-Net node's routed universes). Starting it starts the node.
// Settings live in preference file 20, indexed by the unit.
//
// Threads: the main thread (panels, settings) owns the units; the fields are atomics so a web
// page or report read from another thread sees whole values.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"

namespace orv {

constexpr short kDMXOutputPanelCode = 1051;
constexpr short kDMXOutputMasterDevice = 73;
constexpr short kDMXOutputDevice = 74;
constexpr int kMaxDMXOutputs = 10;
constexpr int kDMXOutputUniverses = 50;
constexpr int32_t kDMXOutputArtNetBase = 10;  // output type 10 + u is Art-Net universe u

struct DMX_OUTPUT_UNIT {
    std::atomic<uint32_t> flags{0};
    std::atomic<uint8_t> on{0};
    std::atomic<uint8_t> shownOn{0};
    std::atomic<int16_t> outputType{kDMXOutputArtNetBase};
    std::atomic<uint16_t> startAddress{0};  // 0-based; shown as 1 to 512
    std::atomic<uint32_t> key{0};
    std::atomic<int16_t> deviceType{0};
    std::atomic<int16_t> unit{0};
};

extern std::array<DMX_OUTPUT_UNIT, kMaxDMXOutputs> TheDMXOutputs;
int16_t GetNumDMXOutputs();
// Clears every unit and sets the number in use (0 to 10), as a start with that many panels would.
void SetNumDMXOutputsForTest(int16_t count);

// Start-up and device operations.
short MakeDMXOutputControlWindow();
void InitDMXOutputDevice();
char* DMXOutputMasterDeviceString(THE_SEQ_CUE* cue, char* buffer);
char* DMXOutputDeviceString(THE_SEQ_CUE* cue, char* buffer);
short DMXOutputMasterDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
// Messages: 1 load (and the start-up report on standard output), 2 and 5 save, 4 panel height
// (args->unit); every other message does nothing.
short DMXOutputMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// Texts.
char* GetDMXOutputDeviceTypeString(char* buffer, int16_t unit);  // "ArtNet %d"

// The unit panel's actions (the panel window itself is drawn by the toolkit). Every click saves
// the device's settings at once; clicks on the start address and output type only act while the
// unit is on. Each returns 1 when it acted.
// The on switch: flips the unit; a unit switched off resets what its personality drives.
int32_t DMXOutputSwitchClicked(int16_t unit);
// The start address as the number dialog returns it (1 to 512, clamped); stored 0-based.
int32_t DMXOutputStartAddressChosen(int16_t unit, int32_t shownAddress);
// The output-type menu: asks the node to poll, then lists universes 0 to 49 ("ArtNet %d", with
// "--" and the polled node that outputs it), value u + 10, the current one checked.
struct DMXOutputMenuItem {
    std::string text;
    int32_t value = 0;
    bool checked = false;
};
std::vector<DMXOutputMenuItem> MakeDMXOutputUniverseMenu(int16_t unit);
// A menu choice (10 to 59); any other value is ignored.
int32_t DMXOutputUniverseChosen(int16_t unit, int32_t value);
// The text a pane draws: 4 index ("DMX Out %d" on the first unit, "%d" on the others),
// 1 start address ("%.3d"), 2 personality, 3 output type. Codes 1 to 3 draw nothing while the
// unit is off (empty text).
std::string DMXOutputPaneText(int16_t unit, int16_t code);
// The idle update: true when the on flag changed since the panel last drew it (the picture and
// panes 1 and 2 are to be redrawn); the shown flag then takes the new value.
bool UpdateDisplayedDMXOutput(int16_t unit);

}  // namespace orv
