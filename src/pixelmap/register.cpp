#include "pixelmap/register.h"

#include "control/control_seams.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "layers/geometry_fx.h"
#include "pixelmap/dotmura_fx.h"
#include "pixelmap/pixel_line_device.h"
#include "pixelmap/pixel_mapping.h"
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

void FillShellSeams() { RegisterPanelKind(kPanelPixelLine, &MakePixelLinePanelKind, Subsystem::PixelMap); }

void FillLayersRows() {
    GeometryDrawRows().Add(130, GeometryDrawRow{&DrawPerspectivePlaneWithDotmura, nullptr, nullptr}, Subsystem::PixelMap);
}

}  // namespace

void RegisterPixelMap() {
    FillEngineSeams();
    FillControlSeams();
    FillShellSeams();
    FillLayersRows();
}

}  // namespace orv
