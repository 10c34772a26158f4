#include "models/register.h"

#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "layers/geometry_fx.h"
#include "models/exactmap/exactmap.h"
#include "models/model_editor.h"
#include "models/model_editor_controls.h"
#include "models/model_settings.h"
#include "models/model_slots.h"
#include "outputs/mix_settings.h"
#include "outputs/model_sphere_screens.h"

namespace orv {

namespace {

const char* ModelNameForMixes(int32_t model) {
    if (model < -32768 || model > 32767) return "no model";
    return GetOBJModelName(static_cast<short>(model));
}

// Mix screens of the model type pass their model number: configuration n shows slot n.
void DrawModelScreen(ONEGLOUTPUT* output, ONE_KELMAR_SCREEN*, int32_t model, int16_t) {
    DrawOneModelForMixScreen(output, model);
}

void FillSeams() {
    SeamFiller fill(Subsystem::Models);
    fill(EngineStartup().InitialiseAndLoadOBJModels, &InitialiseAndLoadOBJModels);
    fill(MixModels().GetOBJModelName, &ModelNameForMixes);
    fill(MixModels().DrawOneModelForEditorPanel, &DrawModelScreen);
    // Parameters 400 and 401 of the exact-map kind set the 80 exact-map controller slots.
    fill(EngineControl().SetExactMapControllerFXFromParameter, &SetExactMapControllerFXFromParameter);
    // The exact maps and the editor's configurations are kept with the mix settings.
    fill(MixSettings().SaveExactMapMixSettings, &SaveExactMapMixSettings);
    fill(MixSettings().LoadExactMapMixSettings, &LoadExactMapMixSettings);
    fill(MixSettings().SaveModelEditorSettings, &SaveModelEditorSettings);
    fill(MixSettings().LoadModelEditorSettings, &LoadModelEditorSettings);
}

void AddGeometryRows() {
    for (int32_t n = 0; n < kNumOBJModels; ++n) {
        const int32_t fx = kFirstModelFx + n;
        if (GeometryDrawRows().Find(fx)) continue;  // registered before (a second start)
        GeometryDrawRows().Add(fx, GeometryDrawRow{&DrawModel, nullptr, nullptr}, Subsystem::Models);
    }
}

}  // namespace

void RegisterModels() {
    FillSeams();
    AddGeometryRows();
    // A reload's slots are taken by the render task at the head of its next frame.
    AddFrameStep(FramePhase::PresetCommands, &ApplyPendingOBJModels, Subsystem::Models);
}

}  // namespace orv
