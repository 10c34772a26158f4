/*
 * Connects the device framework to the shell and to its own callers by storing functions in shared
 * slots. RegisterDeviceFramework runs two fillers and then adds three idle rows, all under the
 * DevicesFramework subsystem. The stored functions do their work later, when the owner of a slot
 * calls them. Functions that fit a slot are stored directly; the others go through small wrappers
 * or lambdas that convert arguments, fix a value or drop a result.
 */
#include "devices/framework/register.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "devices/framework/capture.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/control_panels_dialog.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/timecode.h"
#include "shell/appleevents.h"
#include "shell/menus.h"
#include "devices/framework/device_table.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/net/bonjour.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/port_list.h"
#include "devices/framework/net/port_setup_dialog.h"
#include "devices/framework/net/libcurl_queue.h"
#include "devices/framework/net/stream_client.h"
#include "devices/framework/net/transports.h"
#include "devices/framework/popups.h"
#include "devices/framework/ports.h"
#include "devices/framework/realtime.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"
#include "devices/framework/settings.h"
#include "devices/framework/devices_window.h"
#include "devices/framework/tcpip_panel.h"
#include "devices/framework/timecode.h"
#include "shell/eventloop.h"
#include "shell/prefsdialog.h"
#include "shell/startup.h"
#include "shell/window/TimecodeEditors.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// This and the next two wrappers give the start-up slots functions with no argument and no result;
// whatever the wrapped calls answer is dropped.
void MakeDevicesWindow() { MakeBrixCommandsWindow(); }
void LoadVariables() { LoadSavedVariables(); }
void StoreVariables() { SaveVariables(); }

// The shell's timecode editors keep their times in the same four fields as ours.
ENCODED_SMPTE_FRAME Encoded(const SMPTE_FIELDS* t) { return ENCODED_SMPTE_FRAME{t->hours, t->mins, t->secs, t->frames}; }
// Both conversions list the fields by position, so hours, mins, secs, frames must stay in the
// order in which both structures declare them.
void Store(const ENCODED_SMPTE_FRAME& e, SMPTE_FIELDS* t) { *t = SMPTE_FIELDS{e.hours, e.mins, e.secs, e.frames}; }

void FillShellSeams() {
    SeamFiller fill(Subsystem::DevicesFramework);
    // The preferences dialog's list of control-panel kinds and their counts.
    fill(PrefsDialogViews().GetPreferencesView, &GetPreferencesView);
    fill(PrefsDialogViews().SaveEditableControlPanelCounts, &SaveEditableControlPanelCounts);
    TimecodeEditingSeam& tc = TimecodeEditing();
    fill(tc.GetCurrentFrames, &GetCurrentFrames);
    fill(tc.GetCurrentFrameIncrement, &GetCurrentFrameIncrement);
    fill(tc.FramesLookup, &FramesLookup);
    fill(tc.ConvertFramesForTimeEditing, &ConvertFramesForTimeEditing);
    // Works on a copy and stores it back, so the caller's time changes only after nAdjustMTC has
    // returned.
    fill(tc.nAdjustMTC, [](SMPTE_FIELDS* t, int16_t fps, int16_t add) {
        ENCODED_SMPTE_FRAME e = Encoded(t);
        nAdjustMTC(&e, fps, add);
        Store(e, t);
    });
    // Both operands are copied before the result is stored, so r may be the same object as a or b.
    fill(tc.AddSmpteTime, [](SMPTE_FIELDS* r, const SMPTE_FIELDS* a, const SMPTE_FIELDS* b) {
        ENCODED_SMPTE_FRAME x = Encoded(a), y = Encoded(b), out{};
        AddSmpteTime(&out, &x, &y);
        Store(out, r);
    });
    // Passes a before b, since a difference, unlike a sum, depends on the order.
    fill(tc.SubtractSmpteTime, [](SMPTE_FIELDS* r, const SMPTE_FIELDS* a, const SMPTE_FIELDS* b) {
        ENCODED_SMPTE_FRAME x = Encoded(a), y = Encoded(b), out{};
        SubtractSmpteTime(&out, &x, &y);
        Store(out, r);
    });
    DeviceFrameworkStartupSeam& s = DeviceFrameworkStartup();
    fill(s.SetDeviceControlWindowName, &SetDeviceControlWindowName);
    fill(s.SetAppSettingsFilenameGlobal, [](const char* n) { SetAppSettingsFilenameGlobal(n); });
    fill(s.SetAppResourceFilenameGlobal, [](const char* n) { SetAppResourceFilenameGlobal(n); });
    fill(s.SetCurrentResourceFile, &SetCurrentResourceFile);
    // The menu commands of the time display and the control panels.
    fill(MenuActions().DisplayTimeFrameMode, [](short op, short mode) -> short { return DisplayTimeFrameMode(op, mode); });
    fill(MenuActions().ReinitialiseControlPanels, &ReinitialiseControlPanels);
    // This and the next three entries serve two pairs of slots: one pair runs
    // NewCommsToolboxSerialSetup, the other ControlPanelsEnable. A change to either function
    // therefore shows through both of its routes.
    fill(MenuActions().NewCommsToolboxSerialSetup, [] { NewCommsToolboxSerialSetup(); });
    fill(DeviceMenus().PortSetupDialog, [] { NewCommsToolboxSerialSetup(); });
    fill(MenuActions().ControlPanelsEnable, [] { ControlPanelsEnable(); });
    fill(DeviceMenus().ControlPanelsDialog, &ControlPanelsEnable);
    fill(DeviceMenus().MarkDisplayTimeMenu, [](std::int16_t mode) { SetDisplayTimeMenu(mode); });
    // The order of these lines does not set the order of start-up or shutdown. They only store
    // functions; the code that calls the slots decides when each one runs.
    fill(s.InitSerialBuffers, &InitSerialBuffers);
    fill(s.LoadControlPanelEnablePrefs, &LoadControlPanelEnablePrefs);
    fill(s.MakeBrixCommandsWindow, &MakeDevicesWindow);
    fill(s.LoadSavedVariables, &LoadVariables);
    fill(s.StartupSerialPorts, &StartupSerialPorts);
    fill(s.LoadTCPIPPrefs, &LoadTCPIPPrefs);
    fill(s.StartupTCPIP, &StartupTCPIP);
    fill(s.OpenControlPanelWindows, &OpenControlPanelWindows);
    fill(s.GetDevicesPreferences, &GetDevicesPreferences);
    fill(s.InitRealTimeProcess, &InitRealTimeProcess);
    fill(s.AddAllPortsToSerialPortList, &AddAllPortsToSerialPortList);
    fill(s.CloseSettingsResFile, &CloseSettingsResFile);
    fill(s.StopRealTimeProcess, &StopRealTimeProcess);
    fill(s.ShutDownDevices, &ShutDownDevices);
    fill(s.ShutdownSocketsTCPIP, &ShutdownSocketsTCPIP);
    fill(s.SaveControlPanelEnablePrefs, &SaveControlPanelEnablePrefs);
    fill(s.SaveVariables, &StoreVariables);
    // The slot takes no argument, so the lambda fixes it to kAllDevices.
    fill(s.SaveDevicePreferences, [] { SaveDevicePreferencesNow(kAllDevices); });
    fill(s.ShutDownSerialPorts, &ShutDownSerialPorts);

    // Window positions and split offsets live in the settings records of the main settings file.
    fill(WindowSettingsRecords().Load, [](long type, short id, uint8_t* out, long capacity) -> long {
        SettingsBlock block = LoadSettingsResource(type, id);
        // A missing record answers -1, which keeps it apart from an empty one, whose size is 0.
        if (!block) return -1;
        long size = static_cast<long>(block->size());
        // Copies no more than capacity but answers the full size: a 40-byte record with a capacity
        // of 16 copies 16 bytes and answers 40. A null out pointer or a capacity of 0 thus asks
        // for the size alone.
        if (out && capacity > 0) std::copy_n(block->begin(), std::min(size, capacity), out);
        return size;
    });
    fill(WindowSettingsRecords().Update, [](const uint8_t* bytes, long size, long type, short id) -> short {
        // A null pointer is refused even when the size is 0, while a valid pointer with size 0
        // stores an empty record.
        if (!bytes || size < 0) return -1;
        // The bytes are copied into a new vector that is handed over, so the caller keeps its own
        // buffer.
        return UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(bytes, bytes + size), type, id);
    });

    // The Status window of the I/O capture monitor, made with the other windows at start-up; its
    // records of other programs' commands.
    RegisterPanelKind(kPanelCapture, &MakeCaptureControlWindow, Subsystem::DevicesFramework);
    // Only the maker is registered; the window is not built at this point.
    RegisterPanelKind(kPanelTCPIPSerial, [] { MakeTCPIPSerialControlWindow(); }, Subsystem::DevicesFramework);
    fill(AppleEventActions().CaptureForDebug, &CaptureForDebug);
}

// The capture monitor's producers, called by the framework's own ports, input and dispatch.
void FillDeviceFrameworkSeams() {
    SeamFiller fill(Subsystem::DevicesFramework);
    // The port, channel and command pop-ups, with the toolkit's pop-up menus.
    fill(DeviceMenus().PortPopUp, &PortMenuPopUp);
    fill(DeviceMenus().CommandPopUp, &CommandMenuPopUp);
    // The three capture lambdas pass their pointers on without a copy, so the monitor sees the
    // producer's own record and not a snapshot of it.
    fill(CaptureServices().CaptureSequencerOutput, [](THE_SEQ_CUE* cue) { CaptureSequencerOutput(cue); });
    fill(CaptureServices().CaptureSerialBytesIn, [](PARSEMIDIIN* record) { CaptureSerialBytesIn(record); });
    fill(CaptureServices().CaptureOutputPacket, [](DATAPACKET* packet, SERIALDEVICE* port) { CaptureOutputPacket(packet, port); });
    fill(CaptureServices().InitCaptureDevice, &InitCaptureDevice);
}

}  // namespace

// Has to run before anything calls through these slots, because they hold the framework's
// functions only afterwards.
void RegisterDeviceFramework() {
    FillShellSeams();
    FillDeviceFrameworkSeams();
    // The interface timer's idle pass delivers HTTP results, stream events and discovery
    // results on the main thread; the devices window and the TCP/IP port panel follow their
    // devices while they are open.
    AddIdlePassRow(Subsystem::DevicesFramework, 0, [](short) { PortTransportsIdle(); });
    // The lambda drops the short that the idle pass hands over, whereas TCPIPPanelIdle in the next
    // row receives it. The three rows carry different numbers, 0 to 2, within the subsystem.
    AddIdlePassRow(Subsystem::DevicesFramework, 1, [](short) { BrixCommandsNullProcess(); });
    AddIdlePassRow(Subsystem::DevicesFramework, 2, &TCPIPPanelIdle);
}

}  // namespace orv
