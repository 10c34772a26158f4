#include "colourfx/register.h"

#include "colourfx/apply.h"
#include "colourfx/catalogue.h"
#include "core/seam.h"
#include "engine/seams.h"
#include "layers/seams.h"

namespace orv {

namespace {

void ApplyColourFX(int16_t output, ONEGLMOVIE* layer, int32_t colourFX) { DoColourShader(output, layer, colourFX); }

// The render engine's start-up: the programs of the catalogue in every context.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::ColourFx);
    fill(EngineStartup().SetUpColourShaders, &SetUpColourShaders);
    fill(EngineStartup().SetUpArbProgramsPreContext, [](int16_t slot) { SetUpArbProgramsPreContext(slot); });
    fill(EngineDrawing().RunColourShaderOnce, [](ONEGLOUTPUT*) { RunColourShaderOnce(); });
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
