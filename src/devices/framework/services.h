// What the device framework calls in the subsystems above it, one seam table each (see
// core/seam.h). Each subsystem fills its entries from its register.cpp; until then the entries
// do nothing and answer zero (or the default named below), and the start-up seam map says so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/seam.h"
#include "devices/framework/timecode.h"

namespace orv {

struct THE_SEQ_CUE;
struct DATAPACKET;
struct SERIALDEVICE;
struct PARSEMIDIIN;
struct LINKEDLIST;
struct PORT_MENU_ITEM;
struct GRID_VIEW;

// Cue lists, tracks and show files.
struct SequencerServicesSeam : SeamTable {
    SequencerServicesSeam() : SeamTable("SequencerServices", Subsystem::DevicesFramework) {}
    SeamFn<void()> PlayBarTick{this, "PlayBarTick"};  // every third real-time tick
    // The current cue list's time; unchanged when none.
    SeamFn<void(ENCODED_SMPTE_FRAME*)> GetRealRecordTime{this, "GetRealRecordTime"};
    SeamFn<void(ENCODED_SMPTE_FRAME*)> GetAbsoluteTime{this, "GetAbsoluteTime"};  // the play bar's absolute clock
    SeamFn<void()> InitInternalDevice{this, "InitInternalDevice"};                // registers devices 0 and 88
    SeamFn<short(LINKEDLIST*)> RegisterLoadSaveDataList{this, "RegisterLoadSaveDataList"};  // a show-file section
    // Changes every selected cue of the current cue list of `device` (message 4 Command,
    // 8 Data1, 16 Data2); answers how many changed.
    SeamFn<short(short message, short device, long value)> SearchAllSelectedCuesCurrentSeq{
        this, "SearchAllSelectedCuesCurrentSeq"};
    SeamFn<void()> TSMenuCreate{this, "TSMenuCreate"};  // play-bar clock and clock-source menu
    // The Status window's "Cue Lists" page: a grid of the cue lists, one row each (null: the page
    // stays empty), and its periodic refresh, run on the main thread while the page shows.
    SeamFn<GRID_VIEW*()> StatusCueListsView{this, "StatusCueListsView"};
    SeamFn<void()> RefreshStatusCueLists{this, "RefreshStatusCueLists"};
};
SequencerServicesSeam& SequencerServices();

// MIDI, MSC and timecode devices.
struct MidiDeviceServicesSeam : SeamTable {
    MidiDeviceServicesSeam() : SeamTable("MidiDeviceServices", Subsystem::DevicesFramework) {}
    SeamFn<void()> MTCOutputRealTime{this, "MTCOutputRealTime"};  // every real-time tick
};
MidiDeviceServicesSeam& MidiDeviceServices();

// Serial, network and AV control devices.
struct AVDeviceServicesSeam : SeamTable {
    AVDeviceServicesSeam() : SeamTable("AVDeviceServices", Subsystem::DevicesFramework) {}
    SeamFn<short(DATAPACKET*, SERIALDEVICE* written)> BrixRepeaterOutputEcho{this, "BrixRepeaterOutputEcho"};
    SeamFn<void()> InitSerialInBuffers{this, "InitSerialInBuffers"};
};
AVDeviceServicesSeam& AVDeviceServices();

// The I/O capture monitor.
struct CaptureServicesSeam : SeamTable {
    CaptureServicesSeam() : SeamTable("CaptureServices", Subsystem::DevicesFramework) {}
    SeamFn<void(THE_SEQ_CUE*)> CaptureSequencerOutput{this, "CaptureSequencerOutput"};
    SeamFn<void(PARSEMIDIIN*)> CaptureSerialBytesIn{this, "CaptureSerialBytesIn"};
    SeamFn<void(DATAPACKET*, SERIALDEVICE*)> CaptureOutputPacket{this, "CaptureOutputPacket"};
    SeamFn<void()> InitCaptureDevice{this, "InitCaptureDevice"};
};
CaptureServicesSeam& CaptureServices();

// The menus and dialogs of the application above the framework: the pop-ups of a port binding
// and of a cue's command, the control-panels dialog, the display-time menu's mark. Until they
// are filled nothing is chosen and nothing is marked.
struct DeviceMenusSeam : SeamTable {
    DeviceMenusSeam() : SeamTable("DeviceMenus", Subsystem::DevicesFramework) {}
    // The port and channel pop-ups: the item texts (separators as "-"), the 1-based item to show
    // under the mouse and the rect; answers the 1-based item chosen or 0.
    SeamFn<short(const std::vector<PORT_MENU_ITEM>& items, short markedItem, void* rect)> PortPopUp{this,
                                                                                                  "PortPopUp"};
    // The port setup dialog, opened from the port menu.
    SeamFn<void()> PortSetupDialog{this, "PortSetupDialog"};
    // The command pop-up: answers the 1-based item chosen, 0 for none.
    SeamFn<short(const std::vector<std::string>& items, short checkedItem, void* rect)> CommandPopUp{
        this, "CommandPopUp"};
    // The control-panels dialog: 2 applies the new counts.
    SeamFn<short()> ControlPanelsDialog{this, "ControlPanelsDialog"};
    // Check-marks the display-time mode in the application's menu.
    SeamFn<void(std::int16_t mode)> MarkDisplayTimeMenu{this, "MarkDisplayTimeMenu"};
};
DeviceMenusSeam& DeviceMenus();

// The web server's panel elements, for the web panels of the framework's own devices.
struct DeviceWebPanelsSeam : SeamTable {
    DeviceWebPanelsSeam() : SeamTable("DeviceWebPanels", Subsystem::DevicesFramework) {}
    // One element of a device's panel in the given style (see the web server's panels).
    SeamFn<void(std::FILE* stream, const char* label, int32_t device, int32_t unit, int32_t command, int32_t data1,
                int32_t on, int32_t style)>
        InsertHTMLDeviceCommandButton{this, "InsertHTMLDeviceCommandButton"};
};
DeviceWebPanelsSeam& DeviceWebPanels();

// The machine's network status as the pixel-mapping settings see it, for the port dialogs.
struct DeviceNetworkStatusSeam : SeamTable {
    DeviceNetworkStatusSeam() : SeamTable("DeviceNetworkStatus", Subsystem::DevicesFramework) {}
    // The status text into `out` (at least 256 bytes); until filled the text stays empty.
    SeamFn<bool(char* out)> GetNetworkConnectionInfo{this, "GetNetworkConnectionInfo"};
};
DeviceNetworkStatusSeam& DeviceNetworkStatus();

}  // namespace orv
