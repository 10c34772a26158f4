#include "colourfx/register.h"

#include <cstdio>

#include "colourfx/apply.h"
#include "colourfx/catalogue.h"
#include "engine/param_text.h"
#include "colourfx/designs.h"
#include "colourfx/gamma.h"
#include "colourfx/options.h"
#include "colourfx/textures.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "layers/geometry_fx.h"
#include "layers/seams.h"

namespace orv {

namespace {

void ApplyColourFX(int16_t output, ONEGLMOVIE* layer, int32_t colourFX) { DoColourShader(output, layer, colourFX); }

void CopyLabel(const char* label, char* text, size_t size) {
    if (!text || size == 0) return;
    std::snprintf(text, size, "%s", label ? label : "");
}

// The label a colour FX gives its parameter 1, 2 or 3 (which 0 to 2); empty for any other.
void ColourFXParameterLabel(int32_t fxId, int32_t which, char* text, size_t size) {
    const char* labels[3] = {nullptr, nullptr, nullptr};
    GetColourShaderPluginFlagsLabels(fxId, nullptr, &labels[0], &labels[1], &labels[2]);
    CopyLabel(which >= 0 && which < 3 ? labels[which] : nullptr, text, size);
}

// The label a geometry FX gives its FX 1 (selector 5) or FX 2 (6) at the layer's values.
void GeometryFXParameterLabel(int32_t fxId, int32_t selector, int32_t fx1, int32_t fx2, char* text, size_t size) {
    CopyLabel(nullptr, text, size);
    if ((selector != 5 && selector != 6) || fxId < 0 || fxId > 255) return;
    char label1[256] = {}, value1[256] = {}, label2[256] = {}, value2[256] = {};
    GetGeometryPluginParameterNameLabels(static_cast<int16_t>(selector), static_cast<int16_t>(fxId),
                                         static_cast<float>(fx1), static_cast<float>(fx2), label1, value1, label2,
                                         value2);
    CopyLabel(selector == 5 ? label1 : label2, text, size);
}

// The render engine's start-up: the lookup textures and tone curves in the upload context, then
// the programs of the catalogue in every context; its frame draws each layer through its colour
// FX once warmed up and rebuilds edited edge curves; its parameter input reads the layer options.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::ColourFx);
    fill(EngineStartup().SetUpColourShaders, &SetUpColourShaders);
    fill(EngineStartup().SetUpArbProgramsPreContext, [](int16_t slot) { SetUpArbProgramsPreContext(slot); });
    fill(EngineStartup().ReleaseSharedContexts, &ReleaseGammaUploadContext);
    fill(EngineDrawing().RunColourShaderOnce, [](ONEGLOUTPUT*) { RunColourShaderOnce(); });
    fill(EngineLayerOptions().GetLayerIntensitySmoothness, &GetLayerIntensitySmoothness);
    fill(EngineLayerOptions().GetLayerMovementOverideSmoothness, &GetLayerMovementOverideSmoothness);
    fill(EngineLayerOptions().GetLayerMovementSmoothnessEnables, &GetLayerMovementSmoothnessEnables);
    fill(EngineLayerOptions().GetLayerPlaySpeedOveride, &GetLayerPlaySpeedOveride);
    fill(EngineLayerOptions().GetColourFXParameterLabel, &ColourFXParameterLabel);
    fill(EngineLayerOptions().GetGeometryFXParameterLabel, &GeometryFXParameterLabel);
    // Colour FX names and labels in parameter texts.
    fill(EngineParamText().GetColourShaderPluginName, [](long id) -> const char* {
        const short index = GetColourFXIDIndex(id);
        return index >= 0 && index < GetNumColourShaderPlugins() ? GetColourShaderPluginName(id) : nullptr;
    });
    fill(EngineParamText().GetColourPluginExtendedParameterNameLabels, &GetColourPluginExtendedParameterNameLabels);
    AddFrameStep(FramePhase::EdgeBlendGamma, &CheckForUpdatedEdgeBlendGammaTextures, Subsystem::ColourFx);
    AddFrameStep(FramePhase::EdgeBlendGamma, &CheckForUpdatedProgrammableShaders, Subsystem::ColourFx);
}

// The composite draws each layer through its colour FX.
void FillLayersSeams() {
    SeamFiller fill(Subsystem::ColourFx);
    fill(LayersComposite().DoColourShader, &ApplyColourFX);
}

// The built-in entries, by id, for readers that look a colour FX up by its id.
void AddColourFXPrograms() {
    const COLOUR_SHADER_ENTRY* list = GetColourShadersList();
    for (short i = 0; i < GetNumColourShaderPlugins(); ++i)
        if (!ColourFXPrograms().Find(list[i].id)) ColourFXPrograms().Add(list[i].id, list[i].plugin, Subsystem::ColourFx);
}

}  // namespace

void RegisterColourFX() {
    FillEngineSeams();
    FillLayersSeams();
    AddColourFXPrograms();
}

}  // namespace orv
