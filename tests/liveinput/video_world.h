// The video inputs' test world: a fresh settings folder, the program's registration of the live
// inputs, the video-input panel kind declared and started as the start-up does with `inputs`
// instances, and a scripted capture device list.
#pragma once

#include <filesystem>
#include <vector>

#include "core/prefs.h"
#include "core/seam.h"
#include "layers/geometry_fx.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/engine.h"
#include "liveinput/register.h"
#include "liveinput/video_input.h"
#include "platform/media/capture.h"
#include "shell/startup.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace orvtest {

inline orv::platform::media::CaptureDeviceDesc ScriptedDevice(const char* name, int width, int height,
                                                             std::vector<std::string> inputs = {"In"}) {
    orv::platform::media::CaptureDeviceDesc d;
    d.name = name;
    d.inputs = std::move(inputs);
    d.sourceWidth = width;
    d.sourceHeight = height;
    return d;
}

class VideoWorld {
public:
    explicit VideoWorld(short inputs = 1) {
        UseFreshSettingsFolder(dir_.path() / "app");
        orv::ResetVideoInputsForTest();
        orv::ResetControlPanelRegistry();
        orv::InitDeviceList();
        orv::SetMaxOrvLayers(2, 32);
        orv::RegisterLiveInput();
        const auto* row = orv::PanelKinds().Find(orv::kPanelSG);
        if (!row) return;
        row->make();
        orv::LoadControlPanelEnablePrefs();
        orv::SetNumberControlPanelDevices(orv::kVideoInputPanelCode, inputs);
        orv::InitSGDevice();
    }
    ~VideoWorld() {
        orv::ResetVideoInputsForTest();
        orv::platform::media::ClearCaptureDevicesForTest();
        orv::ResetDeviceListForTests();
        orv::ResetControlPanelRegistry();
        orv::PanelKinds().Clear();
        orv::GeometryDrawRows().Clear();
        orv::ResetAllSeams();
        orv::ResetPreferencesStore();
        orv::SetApplicationFolders("");
    }
    // Channel j of input i takes its frames from entry `entry` of the device list.
    static void UseDevice(short input, short channel, const char* device, const char* deviceInput) {
        orv::MULTI_CHANNEL_INPUT& c = orv::GetSGInputPanel(input)->capture.channels[channel];
        c.on = 1;
        c.sourceKind = orv::kSourceGrabber;
        std::snprintf(c.sourceName, sizeof c.sourceName, "%s", device);
        std::snprintf(c.sourceInputName, sizeof c.sourceInputName, "%s", deviceInput);
    }

private:
    TempDir dir_;
};

}  // namespace orvtest
