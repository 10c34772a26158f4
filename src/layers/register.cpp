#include "layers/register.h"

#include "core/seam.h"
#include "engine/param_text.h"
#include "engine/seams.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "shell/prefsdialog.h"

namespace orv {

namespace {

// The engine makes new contexts each time it starts: lists of earlier contexts are gone.
void MakeGeometryListsAnew() {
    ForgetGeometryLists();
    GenerateGeometryLists();
}

// The media-server device's start, with the settings loaded: the geometry FX table (again;
// building is idempotent) and the blur switch from its saved preference.
void StartLayerDrawing() {
    SetUpGeometryLookup();
    LoadBlurModePreference();
}

// The seams of the render engine that the layer drawing fills.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::Layers);
    fill(EngineDrawing().UpdateLayerStrobe, &UpdateLayerStrobe);
    fill(EngineDrawing().UpdateRotations, &UpdateRotations);
    fill(EngineDrawing().UpdateVideoInputMPFlag, &UpdateVideoInputMPFlag);
    fill(EngineDrawing().GenerateGeometryLists, &MakeGeometryListsAnew);
    fill(EngineMediaServer().SetUpGeometryLookup, &StartLayerDrawing);
    // Output draw modes 5 to 7: the live layers on the output.
    fill(EngineHud().glContextDrawCompositedLayers, &glContextDrawCompositedLayers);

    // Geometry FX and flicker names in parameter texts.
    EngineParamTextSeam& text = EngineParamText();
    fill(text.GetGeometryPluginName, [](int16_t fx) -> const char* {
        return GetGeometryFXIDIndex(fx) < GetNumGeometryPlugins() && GetGeometryFXIDIndex(fx) >= 0
                   ? GetGeometryPluginName(0, fx)
                   : nullptr;
    });
    fill(text.HasGeometryPluginExtendedParameterNameLabels, &HasGeometryPluginExtendedParameterNameLabels);
    fill(text.GetGeometryPluginParameterNameLabels,
         [](int16_t selector, int16_t fx, float fx1, float fx2, char* label1, char* label2) {
             GetGeometryPluginParameterNameLabels(selector, fx, fx1, fx2, label1, nullptr, label2, nullptr);
         });
    fill(text.GetGeometryPluginExtendedParameterNameLabels, [](int16_t selector, ONEGLMOVIE* layer, char* label) {
        GetGeometryPluginExtendedParameterNameLabels(selector, layer, label, nullptr);
    });
    fill(text.GetFlickerName, &GetFlickerName);
}

// The blur FX switch in the preferences.
void FillShellSeams() {
    SeamFiller fill(Subsystem::Layers);
    fill(AppPreferenceSetters().BlurMode, [](short op, long v) -> long { return BlurMode(op, static_cast<int32_t>(v)); });
}

}  // namespace

void RegisterLayers() {
    FillEngineSeams();
    FillShellSeams();
    SetUpGeometryLookup();
}

}  // namespace orv
