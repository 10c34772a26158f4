#include "colourfx/register.h"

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
#include "layers/seams.h"

namespace orv {

namespace {

void ApplyColourFX(int16_t output, ONEGLMOVIE* layer, int32_t colourFX) { DoColourShader(output, layer, colourFX); }

// The render engine's start-up: the lookup textures and tone curves in the upload context, then
// the programs of the catalogue in every context; its frame draws each layer through its colour
// FX once warmed up and rebuilds edited edge curves; its parameter input reads the layer options.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::ColourFx);
    fill(EngineStartup().SetUpColourShaders, &SetUpColourShaders);
    fill(EngineStartup().SetUpArbProgramsPreContext, [](int16_t slot) { SetUpArbProgramsPreContext(slot); });
    fill(EngineDrawing().RunColourShaderOnce, [](ONEGLOUTPUT*) { RunColourShaderOnce(); });
    fill(EngineLayerOptions().GetLayerIntensitySmoothness, &GetLayerIntensitySmoothness);
    fill(EngineLayerOptions().GetLayerMovementOverideSmoothness, &GetLayerMovementOverideSmoothness);
    fill(EngineLayerOptions().GetLayerMovementSmoothnessEnables, &GetLayerMovementSmoothnessEnables);
    fill(EngineLayerOptions().GetLayerPlaySpeedOveride, &GetLayerPlaySpeedOveride);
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
