/*
 * Builds the port and channel menus of a binding and writes the chosen item back into it.
 * ChooseSerialpDevice takes one snapshot of the ports, builds the items from it and applies the
 * choice against the same snapshot, so an index packed into an item still means the entry the user
 * saw even if the ports change while the menu is up. The paired form makes the choice on the input
 * and then copies it to the output.
 */
#include "devices/framework/port_menus.h"

#include <cstdio>
#include <cstring>

#include "devices/framework/midiports.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"

namespace orv {

namespace {

// Characters that menus read as commands become blanks.
std::string MenuText(std::string s) {
    // The zero test is needed because strchr also matches the terminator of its set. As an
    // example, "A/B (1)" becomes "A B  1)"; the closing bracket isn't in the set and stays.
    for (char& ch : s)
        if (ch != 0 && std::strchr(";^!</(-\r", ch) != nullptr) ch = ' ';
    return s;
}

PORT_MENU_ITEM Item(const std::string& text, uint32_t code, int index, bool marked) {
    PORT_MENU_ITEM i;
    i.text = MenuText(text);
    // Serial port index 2 gives (2 << 16) + 0x5051 = 0x00025051, which ApplyPortMenuChoice splits
    // into code and index again.
    i.reference = (static_cast<uint32_t>(index) << 16) + code;
    i.marked = marked;
    return i;
}

// The reference stays 0 and the item is disabled; ApplyPortMenuChoice refuses either.
PORT_MENU_ITEM Header(const char* text) {
    PORT_MENU_ITEM i;
    i.text = text;
    i.enabled = false;
    return i;
}

PORT_MENU_ITEM Separator() {
    PORT_MENU_ITEM i;
    i.text = "-";
    i.enabled = false;
    i.separator = true;
    return i;
}

// Answers the 1-based position of the first marked item. Without a mark it answers 1, which in the
// port menu is the "No Input" or "No Output" line, an item that carries no mark itself.
short MarkedItem(const std::vector<PORT_MENU_ITEM>& items) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].marked) return static_cast<short>(i + 1);
    return 1;
}

}  // namespace

// The lists are parallel: entry i of midiTexts and midiIDs is the same endpoint, and entry i of
// serialTexts and serialNames the same port. An entry is added for each index, even with an empty
// text, because the position in the list becomes the binding's port index.
PORT_MENU_SOURCES CurrentPortMenuSources() {
    PORT_MENU_SOURCES s;
    s.haveMidi = haveCoreMidi();
    char text[512];
    if (s.haveMidi) {
        for (short i = 0; i < getNumOSXMidiDevices(); ++i) {
            // Cleared before each query so that one which writes nothing gives an empty text, not
            // the previous port's.
            text[0] = 0;
            getOSXMidiDevicesIndexed(i, text);
            s.midiTexts.emplace_back(text);
            s.midiIDs.push_back(GetOSXMidiPortUniqueID(i));
        }
    }
    for (short i = 0; i < getOSXSerialPortCount(); ++i) {
        text[0] = 0;
        getOSXSerialPortParameters(i, text, nullptr);
        s.serialTexts.emplace_back(text);
        text[0] = 0;
        GetOSXSerialPortName(i, text);
        s.serialNames.emplace_back(text);
    }
    for (short i = 0; i < getTCPIPSerialPortCount(); ++i) {
        text[0] = 0;
        getSocketsTCPIPPortName(text, i);
        s.ipTexts.emplace_back(text);
    }
    return s;
}

std::vector<PORT_MENU_ITEM> BuildPortMenu(const SERIALDEVICE* port, const PORT_MENU_SOURCES& s) {
    std::vector<PORT_MENU_ITEM> items;
    const bool input = port && (port->flags & kBindingIsInput);
    const int16_t kind = port ? port->InputOutputType : static_cast<int16_t>(kPortOff);
    // An index of -1 matches no entry when there is no binding. Each mark needs the kind as well
    // as the index, since a binding that is off commonly holds index 0.
    const int16_t index = port ? port->UseSerialPort : -1;
    items.push_back(Item(input ? "No Input" : "No Output", kPortItemNone, 0, false));
    items.push_back(Separator());
    if (s.haveMidi) {
        items.push_back(Header("OSX  Midi"));
        for (size_t i = 0; i < s.midiTexts.size(); ++i)
            items.push_back(Item(s.midiTexts[i], kPortItemMidi, static_cast<int>(i), kind == kPortMidi && index == static_cast<int>(i)));
    } else {
        items.push_back(Header("No OSX Midi Ports"));
    }
    items.push_back(Separator());
    items.push_back(Item("OSX  Serial Setup ...", kPortItemSerialSetup, 0, false));
    if (!s.serialTexts.empty()) {
        items.push_back(Header("Serial Ports"));
        for (size_t i = 0; i < s.serialTexts.size(); ++i)
            items.push_back(
                Item(s.serialTexts[i], kPortItemSerial, static_cast<int>(i), kind == kPortSerial && index == static_cast<int>(i)));
    } else {
        items.push_back(Header("No OSX Serial Ports"));
    }
    items.push_back(Header("TCPIP Ports"));
    for (size_t i = 0; i < s.ipTexts.size(); ++i)
        items.push_back(Item(s.ipTexts[i], kPortItemIP, static_cast<int>(i), kind == kPortIP && index == static_cast<int>(i)));
    return items;
}

short ApplyPortMenuChoice(SERIALDEVICE* port, const PORT_MENU_ITEM& item, const PORT_MENU_SOURCES& s) {
    if (port == nullptr || !item.enabled || item.reference == 0) return 0;
    const uint32_t code = item.reference & 0xFFFF;
    const size_t index = item.reference >> 16;
    if (code != kPortItemSerialSetup) port->awaitedKind = 0;  // a port chosen replaces a binding that waited
    switch (code) {
    case kPortItemNone:
        port->InputOutputType = kPortOff;
        port->UseSerialPort = 0;
        return 1;
    case kPortItemIP:
        // The index is checked against the snapshot passed in, so this has to be the one the item
        // was built from.
        if (index >= s.ipTexts.size()) return 0;
        port->InputOutputType = kPortIP;
        port->UseSerialPort = static_cast<int16_t>(index);
        return 1;
    case kPortItemMidi:
        if (index >= s.midiIDs.size()) return 0;
        port->InputOutputType = kPortMidi;
        port->UseSerialPort = static_cast<int16_t>(index);
        // The unique id is kept beside the index because the index is only a position in today's
        // list; CheckForCTBDeviceName finds the endpoint again by the id. The serial case keeps
        // the port's name for the same reason.
        port->uniqueID = static_cast<int32_t>(s.midiIDs[index]);
        return 1;
    case kPortItemSerialSetup:
        DeviceMenus().PortSetupDialog();
        return 2;
    case kPortItemSerial:
        if (index >= s.serialNames.size()) return 0;
        port->InputOutputType = kPortSerial;
        port->UseSerialPort = static_cast<int16_t>(index);
        std::snprintf(port->theSerialPortName, sizeof port->theSerialPortName, "%s", s.serialNames[index].c_str());
        return 1;
    default:
        return 0;
    }
}

std::vector<std::string> BuildChannelMenu() {
    std::vector<std::string> items{"Off"};
    for (int c = 1; c <= 16; ++c) items.push_back("Channel " + std::to_string(c) + " ");
    return items;
}

// Item 1 stores channel 0 (off) and item 17 stores channel 16; a position outside that range
// changes nothing.
void ApplyChannelMenuChoice(SERIALDEVICE* port, short item) {
    if (port == nullptr || item < 1 || item > 17) return;
    port->MidiChannel = static_cast<int16_t>(item - 1);
}

std::string SerialDeviceTextString(const SERIALDEVICE* port) {
    char text[256] = {};
    GetSerialDeviceText(port, text);
    char cut[64];
    std::snprintf(cut, sizeof cut, "%.50s", text);
    return cut;
}

std::string SerialChannelTextString(const SERIALDEVICE* port) {
    char text[16];
    // Padded to two places: channel 5 reads " 5", and a null binding reads " 0".
    std::snprintf(text, sizeof text, "%2d", port ? port->MidiChannel : 0);
    return text;
}

void ChooseSerialpDevice(short action, SERIALDEVICE* port, void* rect) {
    if (port == nullptr) return;
    if (action == 1) {
        const PORT_MENU_SOURCES sources = CurrentPortMenuSources();
        const auto items = BuildPortMenu(port, sources);
        const short chosen = DeviceMenus().PortPopUp(items, MarkedItem(items), rect);
        // The range test also catches 0, the answer when nothing was chosen, before it is turned
        // into a vector index.
        if (chosen >= 1 && chosen <= static_cast<short>(items.size()))
            ApplyPortMenuChoice(port, items[static_cast<size_t>(chosen - 1)], sources);
    } else if (action == 2) {
        std::vector<PORT_MENU_ITEM> items;
        for (const auto& t : BuildChannelMenu()) {
            PORT_MENU_ITEM i;
            i.text = t;
            // Nonzero because 0 stands for headers and separators; the choice below goes by
            // position and doesn't read it back.
            i.reference = 1;
            items.push_back(i);
        }
        // Channels count from 0 (off) and items from 1, so channel 5 puts item 6 under the cell.
        const short chosen = DeviceMenus().PortPopUp(items, static_cast<short>(port->MidiChannel + 1), rect);
        if (chosen >= 1) ApplyChannelMenuChoice(port, chosen);
    }
}

void ChooseSerialInputOutputpDevice(short action, SERIALDEVICE* input, SERIALDEVICE* output, void* rect) {
    if (input == nullptr) return;
    ChooseSerialpDevice(action, input, rect);
    if (output == nullptr) return;
    // The copy is made whether or not something was chosen, so a cancelled menu still brings the
    // output into line with the input.
    if (action == 1) {
        output->InputOutputType = input->InputOutputType;
        output->UseSerialPort = input->UseSerialPort;
        output->awaitedKind = input->awaitedKind;
        if (input->InputOutputType == kPortNone2) output->MidiChannel = input->MidiChannel;
    } else if (action == 2) {
        output->MidiChannel = input->MidiChannel;
    }
}

}  // namespace orv
