#include "outputs/register.h"

#include <cstdint>
#include <string>
#include <vector>

#include "colourfx/gamma.h"
#include "core/seam.h"
#include "engine/param_text.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "engine/texture_load.h"
#include "layers/geometry_fx.h"
#include "layers/seams.h"
#include "outputs/blur_pass.h"
#include "outputs/display_info.h"
#include "outputs/draw_modes.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_parameters.h"
#include "outputs/mix_screens.h"
#include "outputs/mix_settings.h"
#include "outputs/output_capture.h"
#include "outputs/output_device.h"
#include "outputs/screen_gamma.h"
#include "outputs/stages.h"
#include "platform/toolbox/cursor_hold.h"
#include "platform/toolbox/toolbox.h"
#include "platform/toolbox/window_places.h"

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
    fill(EngineOutputs().SetupPBufferTest, &SetupPBufferTest);
    fill(EngineOutputs().OrvaneVCheckUndrawnMixes, &OrvaneVCheckUndrawnMixes);
    fill(EngineOutputs().SetOrvIIIMixParameterValues, [](int32_t mix, int32_t parameter, float value) {
        if (mix >= 0 && parameter >= 0)
            SetOrvIIIMixParameterValues(static_cast<unsigned>(mix), static_cast<unsigned>(parameter), value);
    });
    fill(EngineOutputs().SetOrvIIIMixParameterValuesFromCue,
         [](int32_t mix, int32_t parameter, float value, const ONEORVANEIIICUEPARAMETER* entry) {
             if (mix >= 0 && parameter >= 0)
                 SetOrvIIIMixParameterValuesFromCue(static_cast<unsigned>(mix), static_cast<unsigned>(parameter), value,
                                                    entry);
         });
    fill(EngineOutputs().GetMixParametersForCueEdit, [](int32_t mix, int32_t parameter, float* value) {
        return mix >= 0 && parameter >= 0 &&
               GetMixParametersForCueEdit(static_cast<unsigned>(mix), static_cast<unsigned>(parameter), value);
    });
    fill(EngineMediaServer().LoadKelmarSettings, &LoadKelmarSettings);
    fill(EngineTextureSources().GetKelmarCompositeMixPBufferImage, [](int32_t mix, int32_t* width, int32_t* height) {
        if (mix < -32768 || mix > 32767) return 0u;
        int16_t w = 0, h = 0;
        const uint32_t t = GetKelmarCompositeMixPBufferImage(static_cast<int16_t>(mix), &w, &h);
        if (t && width) *width = w;
        if (t && height) *height = h;
        return t;
    });
    AddFrameStep(FramePhase::MixFades, &UpdateOrvVMixFades, Subsystem::Outputs);
    // Output 0's picture, copied before its swap when a test or the capture file asks for it.
    AddFrameStep(FramePhase::OutputZeroDrawn, &CaptureOutputZeroPicture, Subsystem::Outputs);
}

// The output device's load and save messages reach the colour presets' curves. The render start
// has made the edge textures already, from the curves known then (the load makes only missing
// ones): after a load the render task rebuilds them from the curves just read.
void ColourPresetsMessages(int16_t message) {
    ColourShaderPreferencesMessages(message);
    if (message == 1) SetUpdatedEdgeBlendedGammaTextures();
}

// The output device's own seams that the colour FX library below answers.
// The names the parameter texts show for the mix type (112) and the curved-shape preset (119).
void FillEngineParamTextSeams() {
    SeamFiller fill(Subsystem::Outputs);
    fill(EngineParamText().GetMixModeString, [](int32_t mode, std::string* name) {
        // A type without a row is named "n/a".
        if (name) *name = GetMixModeString(mode);
        return true;
    });
    fill(EngineParamText().GetBezierPresetName, [](int32_t preset, std::string* name) {
        const char* text = preset >= INT16_MIN && preset <= INT16_MAX ? GetBezierPresetName(static_cast<int16_t>(preset)) : nullptr;
        if (!text) return false;
        if (name) *name = text;
        return true;
    });
}

void FillOutputDeviceSeams() {
    SeamFiller fill(Subsystem::Outputs);
    fill(OutputDeviceServices().ColourShaderPreferencesMessages, &ColourPresetsMessages);
    fill(OutputDeviceServices().KelmarScreenCommands, &KelmarScreenCommands);
    fill(OutputDeviceServices().SetMixLocked, &SetMixLocked);
    fill(OutputDeviceServices().ScreenGammaPresetsMessages, &ScreenGammaPresetsMessages);
    fill(OutputDeviceServices().UpdateScreenGammaTable, &UpdateScreenGammaTable);
    // The pointer hides over full-screen outputs through the window toolkit, held hidden while it
    // moves there until the device shows it again.
    fill(OutputDeviceServices().ShowOutputCursor, [](uint8_t visible) { platform::HoldCursorHidden(visible == 0); });
}

// The mix view and edge blends of the layers' composite, and the two geometry FX that show
// another layer or a mix.
void FillLayersSeams() {
    SeamFiller fill(Subsystem::Outputs);
    fill(LayersComposite().GetKelmarScreenView, [](int32_t mix, MIX_VIEW* view) {
        const ONE_KELMAR_SCREEN* s = mix >= 0 && mix < kMaxMixes ? GetKelmarScreen(static_cast<int16_t>(mix)) : nullptr;
        if (!s || !view) return false;
        view->xOffset = s->mixXOffsetPosition.load();
        view->yOffset = s->mixYOffsetPosition.load();
        view->zoom = s->mixRawScale.load();
        view->aspect = s->mixRawAspectRatio.load();
        view->rotation = s->mixRawRotate.load();
        return true;
    });
    fill(LayersComposite().DrawEdgeBlendOntoMix,
         [](int32_t mix, int32_t x, int32_t y, int32_t width, int32_t height, float aspect) {
             if (mix < 0 || mix >= kMaxMixes) return;
             DrawEdgeBlendOntoMix(static_cast<int16_t>(mix), static_cast<float>(x), static_cast<float>(y),
                                  static_cast<float>(width), static_cast<float>(height), aspect);
         });
    fill(LayersDrawing().DrawBlurPBufferImage, &DrawBlurPBufferImage);
    GeometryDrawRow layer, mix;
    layer.draw = &DrawCompositeLayerIntoPBufferImage;
    mix.draw = &DrawCompositeMixIntoPBufferImage;
    if (!GeometryDrawRows().Find(104)) GeometryDrawRows().Add(104, layer, Subsystem::Outputs);
    if (!GeometryDrawRows().Find(105)) GeometryDrawRows().Add(105, mix, Subsystem::Outputs);
}

// The outputs' windows are GL windows the window toolbox does not own: windows it opens keep
// clear of those shown (a movie preview opened under output 1 played unseen).
std::vector<platform::TbRect> OutputWindowFrames() {
    constexpr int kTitleBar = 20;
    std::vector<platform::TbRect> frames;
    for (int16_t output = 0; output < kMaxOutputs; ++output) {
        const ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
        if (!stage || stage->fullScreen.load() || !stage->windowVisible.load()) continue;
        const ORV_PORT port = GetOrvaneIIIPreviewWindowPtrForStage(output);
        if (port.fullScreen || port.screen != 0) continue;  // no window on the screen
        const int left = port.bounds.left + port.windowLeft, top = port.bounds.top + port.windowTop;
        frames.push_back(platform::MakeRect(left, top - kTitleBar, left + port.bounds.right - port.bounds.left,
                                            top + port.bounds.bottom - port.bounds.top));
    }
    return frames;
}

}  // namespace

void RegisterOutputs() {
    FillEngineSeams();
    FillEngineParamTextSeams();
    FillOutputDeviceSeams();
    FillLayersSeams();
    platform::SetOtherWindowFrames(&OutputWindowFrames);
}

}  // namespace orv
