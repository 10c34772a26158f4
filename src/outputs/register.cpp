#include "outputs/register.h"

#include "colourfx/gamma.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "outputs/display_info.h"
#include "outputs/draw_modes.h"
#include "outputs/output_capture.h"
#include "outputs/output_device.h"
#include "outputs/stages.h"

namespace orv {

namespace {

// The seams of the render engine that the outputs fill.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::Outputs);
    fill(EngineOutputs().GetIsOrvaneIIIStageShown, &GetIsOrvaneIIIStageShown);
    fill(EngineOutputs().GetOrvaneIIIPreviewWindowPtrForStage, &GetOrvaneIIIPreviewWindowPtrForStage);
    fill(EngineOutputs().drawingLayersEnables, &drawingLayersEnables);
    fill(EngineOutputs().GetDisplayLinkRefreshRate, &GetDisplayLinkRefreshRate);
    fill(EngineOutputs().DumpOpenGLInfo, &DumpOpenGLInfo);
    fill(EngineOutputs().InitDisplayLink, &InitDisplayLink);
    fill(EngineOutputs().StopDisplayLink, &StopDisplayLink);
    fill(EngineOutputs().GetOutputDisplayBeamPosition, &GetOutputDisplayBeamPosition);
    // The output device starts with the media-server device.
    fill(EngineMediaServer().InitOrvaneIIIPreviewDevice, &InitOrvaneIIIPreviewDevice);
    // Output 0's picture, copied before its swap when a test or the capture file asks for it.
    AddFrameStep(FramePhase::OutputZeroDrawn, &CaptureOutputZeroPicture, Subsystem::Outputs);
}

// The output device's load and save messages reach the colour presets' curves.
void ColourPresetsMessages(int16_t message) { ColourShaderPreferencesMessages(message); }

// The output device's own seams that the colour FX library below answers.
void FillOutputDeviceSeams() {
    SeamFiller fill(Subsystem::Outputs);
    fill(OutputDeviceServices().ColourShaderPreferencesMessages, &ColourPresetsMessages);
}

}  // namespace

void RegisterOutputs() {
    FillEngineSeams();
    FillOutputDeviceSeams();
}

}  // namespace orv
