// The machine control device's panels: the control panel window (name, capacities, network
// status, remote menu, update and disc speeds, Art-Net universes) and the web panel a page of
// the web server shows for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "remote/machine_options.h"
#include "shell/window/WindowContents.h"

namespace orv {

// "%s %d DMX Universes - %d Mixes - %d Layers - %d Fixtures".
std::string MachineCapacitiesLine();
// The network status text shown on both panels.
std::string MachineNetworkStatusText();

// The web panel of the machine control device (device message 6).
void WriteMachineWebPanel(int16_t unit, std::FILE* file);

// ---- the control panel ----
WINDOWDEF* GetOIBWindowDef();
short UpdateDisplayed(WINDOWDEF* window, void* list, void* item, short instance, long spare);
short DotmuraInfoMessages(short message, short item, Rect* rect, bool pressed);
short NameMessages(short message, short item, Rect* rect, bool pressed);
short RemoteOnOffButtonPress(short message, short item, Rect* rect, bool pressed);

// The remote menu and what choosing its item (by value) does; settings saved after a choice.
MachineMenu MakeRemoteMenu();
void ApplyRemoteMenuChoice(int32_t value);
// The Art-Net universes menu (information only): nodes are polled first.
MachineMenu MakeArtnetUniversesMenu(bool poll);

}  // namespace orv
