#include "outputs/register.h"

#include "core/seam.h"
#include "engine/seams.h"
#include "outputs/display_info.h"
#include "outputs/draw_modes.h"
#include "outputs/stages.h"

namespace orv {

namespace {

// The seams of the render engine that the outputs fill.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::Outputs);
    fill(EngineOutputs().GetIsOrvaneIIIFullScreen, &GetIsOrvaneIIIFullScreen);
    fill(EngineOutputs().GetOrvaneIIIPreviewWindowPtrForStage, &GetOrvaneIIIPreviewWindowPtrForStage);
    fill(EngineOutputs().drawingLayersEnables, &drawingLayersEnables);
    fill(EngineOutputs().GetDisplayLinkRefreshRate, &GetDisplayLinkRefreshRate);
    fill(EngineOutputs().DumpOpenGLInfo, &DumpOpenGLInfo);
    fill(EngineOutputs().InitDisplayLink, &InitDisplayLink);
    fill(EngineOutputs().StopDisplayLink, &StopDisplayLink);
    fill(EngineOutputs().GetOutputDisplayBeamPosition, &GetOutputDisplayBeamPosition);
}

}  // namespace

void RegisterOutputs() { FillEngineSeams(); }

}  // namespace orv
