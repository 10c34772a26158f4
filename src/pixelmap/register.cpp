#include "pixelmap/register.h"

#include "control/control_seams.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/hud_tables.h"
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

// A click on one of the page's click boxes. Menus, text fields and drags need the HUD kit's
// pop-ups and mouse tracking; until it has them such clicks pass no choice and change nothing.
void ClickPixelLineBox(MULTI_HUD_SCREENS*, int16_t, EventRecord*, long clickId, long value1, long, CGRect*) {
    PixelLineClick click;
    click.id = static_cast<int32_t>(clickId);
    click.value = static_cast<int32_t>(value1);
    HUDClickPixelLine(click);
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
