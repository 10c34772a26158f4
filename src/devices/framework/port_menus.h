// The two pop-up menus of a port binding: the port menu (no port, MIDI endpoints, the serial
// setup, serial ports, IP ports) and the MIDI channel menu. The items, their order, texts and
// what a choice does to the binding are fixed here; the window toolkit shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/ports.h"

namespace orv {

// Item codes (the low 16 bits of an item's reference value; the index is in the high 16).
enum : uint32_t {
    kPortItemNone = 0x5000,
    kPortItemIP = 0x5020,
    kPortItemMidi = 0x5024,
    kPortItemSerialSetup = 0x5050,
    kPortItemSerial = 0x5051
};

struct PORT_MENU_ITEM {
    std::string text;
    uint32_t reference = 0;  // (index << 16) + code; 0 for headers and separators
    bool enabled = true;
    bool separator = false;
    bool marked = false;
};

// What the menu lists: the ports present now.
struct PORT_MENU_SOURCES {
    bool haveMidi = false;
    std::vector<std::string> midiTexts;
    std::vector<long> midiIDs;
    std::vector<std::string> serialTexts;
    std::vector<std::string> serialNames;
    std::vector<std::string> ipTexts;
};
PORT_MENU_SOURCES CurrentPortMenuSources();

std::vector<PORT_MENU_ITEM> BuildPortMenu(const SERIALDEVICE* port, const PORT_MENU_SOURCES& sources);
// Applies a chosen item. 1 when the binding changed, 2 when the port setup dialog was asked
// for, 0 for an item that does nothing (a header) or an index no longer present.
short ApplyPortMenuChoice(SERIALDEVICE* port, const PORT_MENU_ITEM& item, const PORT_MENU_SOURCES& sources);

std::vector<std::string> BuildChannelMenu();  // "Off", "Channel 1 " ... "Channel 16 "
void ApplyChannelMenuChoice(SERIALDEVICE* port, short item);  // item 1 = Off

// The port widget's texts: the port cut to 50 characters, the channel as two characters.
std::string SerialDeviceTextString(const SERIALDEVICE* port);
std::string SerialChannelTextString(const SERIALDEVICE* port);

// The menus pop up and the port setup dialog opens through DeviceMenus() (services.h).

// Actions: 1 the port pop-up, 2 the channel pop-up, 3 and 4 ask for the texts (drawn by the
// panel with SerialDeviceTextString / SerialChannelTextString).
void ChooseSerialpDevice(short action, SERIALDEVICE* port, void* rect);
void ChooseSerialInputOutputpDevice(short action, SERIALDEVICE* input, SERIALDEVICE* output, void* rect);

}  // namespace orv
