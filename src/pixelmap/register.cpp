#include "pixelmap/register.h"

#include <vector>

#include "control/control_seams.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_tables.h"
#include "hud/kit/multi_hud.h"
#include "platform/toolbox/toolbox.h"
#include "layers/geometry_fx.h"
#include "pixelmap/dotmura_fx.h"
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

// A click on one of the page's click boxes. The scrollers are the HUD kit's; the resize box
// follows the pointer while the button is down; menus and the name field take no choice here
// (the HUD has no pop-up menus or text fields of its own), so they change nothing.
void ClickPixelLineBox(MULTI_HUD_SCREENS*, int16_t output, EventRecord*, long clickId, long value1, long value2,
                       CGRect* box) {
    if (clickId == 4115 || clickId == 4116 || clickId == 4119) {
        float x = 0, y = 0;
        GetMultiHUDLastClick(output, &x, &y);
        HUDClickInGLScroller(output, static_cast<int32_t>(clickId), static_cast<int32_t>(value1),
                             static_cast<int32_t>(value2), box, x, y);
        return;
    }
    PixelLineClick click;
    click.id = static_cast<int32_t>(clickId);
    click.value = static_cast<int32_t>(value1);
    std::vector<PixelPoint> drag;
    if (clickId == 4105 && output >= 0 && output < kMultiHudOutputs) {
        // The window's size grows with the pointer's travel from the click.
        const CGRect& window = GetHudDrawState(output).viewport;
        const platform::TbPoint start = platform::MouseGlobal();
        const ORV_BUFFER_RECT& out = GetGLOutput(output)->bufferRect;
        click.outputWidth = out.width;
        click.outputHeight = out.height;
        do {
            const platform::TbPoint now = platform::MouseGlobal();
            drag.push_back({static_cast<int32_t>(window.width) + (now.h - start.h),
                            static_cast<int32_t>(window.height) + (now.v - start.v)});
            platform::TbEvent e;
            if (platform::TakePendingEvent(1u << platform::kEvMouseUp, e)) break;
        } while (platform::MouseButtonIsDown() && drag.size() < 100000);
        click.drag = drag;
    }
    HUDClickPixelLine(click);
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
    FillShellSeams();
    FillPixelMapSeams();
    FillLayersRows();
    FillHudRows();
}

}  // namespace orv
