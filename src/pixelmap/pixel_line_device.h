// The pixel-line device (device 65, control-panel kind 5456): pixel mapping's device slot, its
// settings in preference file 20 ("tzGlobal/", "tzMix/", "tzUnit/", each key with the record's
// index appended), the remote on/off commands of the machine control device, and the network
// status check that tells whether this machine's address suits Art-Net.
#pragma once

#include <cstdint>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"

namespace orv {

// Start-up.
short MakePixelLineControlWindow();
void InitPixelLineDevice();

// The panel window: a picture and the "Edit Units" button, which opens the unit editor.
struct WINDOWDEF;
WINDOWDEF* GetPixelWindowDef();

// Device operations.
short DotmuraControlOut(THE_SEQ_CUE* cue);
char* PixelDeviceString(THE_SEQ_CUE* cue, char* buffer);
// 1 load, 2 and 5 save, 4 the panel height; every message then goes on to the Art-Net output
// routing, which loads and saves with pixel mapping.
short DotlineDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
void LoadPixelLineSettings();
void SavePixelLineSettings();

// The panel's "Edit Units" button and the pixel-mapping menu: the unit editor on the live units;
// a confirmed edit saves the device's settings. The lookup is rebuilt either way.
bool DoEditPixelUnits();

// The machine do-commands 50 to 57 (command less 50).
void DotmuraRemoteCommand(int16_t command, uint8_t value);

// The network status.
void CheckNetworkConnection();
// Copies the status text (at least 256 bytes); answers the changed flag.
bool GetNetworkConnectionInfo(char* out);
// Answers the changed flag and clears it.
bool GetNetworkConnectionHasChanged();
uint32_t GetMachineArtnetTCPIPfAddress();
// Where the check reads this machine's IPv4 address and netmask (host order); false when the
// interface cannot be read. The primary interface unless a test gives another.
using InterfaceInfoReader = bool (*)(uint32_t* address, uint32_t* netmask);
void SetNetworkInterfaceReader(InterfaceInfoReader reader);

}  // namespace orv
