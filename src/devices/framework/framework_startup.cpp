/*
 * Fills a table of function pointers with the device framework's start-up and quit steps and
 * installs it for the shell. Nothing is started here: each step runs later, when the shell calls
 * through its entry, so the order of the assignments carries no meaning. The small functions in
 * the unnamed namespace are adapters that forward to the window, settings, capture and transport
 * code.
 */
#include "devices/framework/framework_startup.h"

#include "devices/framework/control_panels.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/input.h"
#include "devices/framework/ports.h"
#include "devices/framework/realtime.h"
#include "devices/framework/services.h"
#include "devices/framework/settings.h"
#include "shell/startup.h"

namespace orv {

namespace {

void MakeDevicesWindow() { MakeBrixCommandsWindow(); }
void LoadVariables() { LoadSavedVariables(); }
void StoreVariables() { SaveVariables(); }
// gCaptureServices is reached when the step runs, not when it is registered, so those services
// only have to be in place by the time the shell calls this. CloseIPPorts relies on
// gPortTransportServices in the same way.
void MakeCaptureWindow() { gCaptureServices->MakeCaptureControlWindow(); }
void CloseIPPorts() { gPortTransportServices->ShutdownSocketsTCPIP(); }
void NoPortList() {}

}  // namespace

void RegisterDeviceFrameworkWithShell() {
    // The braces set every entry to null first, so a step that gets no assignment below reads as
    // null rather than as a stray pointer.
    DeviceFrameworkStartupServices s{};
    s.SetDeviceControlWindowName = &SetDeviceControlWindowName;
    s.SetAppSettingsFilenameGlobal = [](const char* n) { SetAppSettingsFilenameGlobal(n); };
    s.SetAppResourceFilenameGlobal = [](const char* n) { SetAppResourceFilenameGlobal(n); };
    s.SetCurrentResourceFile = &SetCurrentResourceFile;
    s.InitSerialBuffers = &InitSerialBuffers;
    s.LoadControlPanelEnablePrefs = &LoadControlPanelEnablePrefs;
    s.MakeBrixCommandsWindow = &MakeDevicesWindow;
    s.MakeCaptureControlWindow = &MakeCaptureWindow;
    s.MakeTCPIPSerialControlWindow = nullptr;  // the IP-port panel registers with the transports
    s.LoadSavedVariables = &LoadVariables;
    s.StartupSerialPorts = &StartupSerialPorts;
    s.LoadTCPIPPrefs = &LoadTCPIPPrefs;
    s.StartupTCPIP = &StartupTCPIP;
    s.OpenControlPanelWindows = &OpenControlPanelWindows;
    s.GetDevicesPreferences = &GetDevicesPreferences;
    s.InitRealTimeProcess = &InitRealTimeProcess;
    s.AddAllPortsToSerialPortList = &NoPortList;  // the port setup dialog's list comes with the transports
    s.CloseSettingsResFile = &CloseSettingsResFile;
    s.StopRealTimeProcess = &StopRealTimeProcess;
    s.ShutDownDevices = &ShutDownDevices;
    s.ShutdownSocketsTCPIP = &CloseIPPorts;
    s.SaveControlPanelEnablePrefs = &SaveControlPanelEnablePrefs;
    s.SaveVariables = &StoreVariables;
    s.ShutDownSerialPorts = &ShutDownSerialPorts;
    gDeviceFrameworkStartupServices.Install(s);
}

}  // namespace orv
