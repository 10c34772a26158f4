#include "pixelmap/register.h"

#include <vector>

#include "control/control_seams.h"
#include "core/seam.h"
#include "devices/framework/services.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_tables.h"
#include "hud/kit/multi_hud.h"
#include "platform/toolbox/toolbox.h"
#include "layers/geometry_fx.h"
#include "pixelmap/dotmura_fx.h"
#include "pixelmap/hud_clicks.h"
#include "pixelmap/hud_page.h"
#include "pixelmap/pixel_line_device.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/pixelmap_seams.h"
#include "pixelmap/unit_editing.h"
#include "pixelmap/unit_window.h"
#include "shell/menus.h"
#include "shell/startup.h"

namespace orv {

namespace {

// Output 0, once it is drawn and before its swap; the step itself checks full screen.
void PixelMappingFrameStep() { DoDarerIzuza(GetGLOutput(0)); }

void FillEngineSeams() {
    SeamFiller fill(Subsystem::PixelMap);
    fill(EngineStartup().SetUpDarerIzuzaOpenGL, &SetUpDarerIzuzaOpenGL);
    AddFrameStep(FramePhase::OutputZeroDrawn, &PixelMappingFrameStep, Subsystem::PixelMap);
}

// The Art-Net node asks pixel mapping for this machine's address and reports every send.
void FillControlSeams() {
    SeamFiller fill(Subsystem::PixelMap);
    fill(ControlPixelMap().GetMachineArtnetTCPIPfAddress, &GetMachineArtnetTCPIPfAddress);
    fill(ControlPixelMap().SetArtnetSendError, &SetArtnetSendError);
    fill(ControlPixelMap().GetIsDotmuraOn, &GetIsDotmuraOn);
}

// The port setup dialog shows the machine's network status.
void FillDeviceFrameworkSeams() {
    SeamFiller fill(Subsystem::PixelMap);
    fill(DeviceNetworkStatus().GetNetworkConnectionInfo, &GetNetworkConnectionInfo);
}

void MakePixelLinePanelKind() { MakePixelLineControlWindow(); }

// The pixel-mapping menu's "Edit Fixtures ..." opens the unit editor on the live units.
void FillShellSeams() {
    SeamFiller fill(Subsystem::PixelMap);
    RegisterPanelKind(kPanelPixelLine, &MakePixelLinePanelKind, Subsystem::PixelMap);
    fill(MenuActions().DoEditPixelUnits, [] { DoEditPixelUnits(); });
}

// The unit editor's window runs over the window toolkit.
void FillPixelMapSeams() {
    SeamFiller fill(Subsystem::PixelMap);
    fill(PixelMapServices().RunEditPixelUnitsDialog, &RunEditPixelUnitsWindow);
}

void FillLayersRows() {
    GeometryDrawRows().Add(130, GeometryDrawRow{&DrawPerspectivePlaneWithDotmura, nullptr, nullptr}, Subsystem::PixelMap);
}

// The window takes the size its resize box was given.
void PixelLineWindowSize(int16_t, int16_t* width, int16_t* height) {
    int32_t w = 0, h = 0;
    GetPixelLineHUDWindowSize(&w, &h);
    if (w > 0 && h > 0 && width && height) *width = static_cast<int16_t>(w), *height = static_cast<int16_t>(h);
}

// HUD window kind 13, the pixel-mapping page; enabled while the pixel-line device runs.
void FillHudRows() {
    MULTI_HUD_SCREENS row;
    row.draw = &HUDPixelLine;
    row.click = &ClickPixelLineBox;
    row.kind = 1;
    row.width = 600;
    row.height = 400;
    row.title = "pixel Mixes";
    row.size = &PixelLineWindowSize;
    HudWindowKinds().Add(kPixelMixesHudWindowId, row, Subsystem::PixelMap);
}

}  // namespace

void RegisterPixelMap() {
    FillEngineSeams();
    FillControlSeams();
    FillDeviceFrameworkSeams();
    FillShellSeams();
    FillPixelMapSeams();
    FillLayersRows();
    FillHudRows();
}

}  // namespace orv
