#include "colourfx/register.h"

#include "colourfx/gamma.h"
#include "colourfx/options.h"
#include "colourfx/textures.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"

namespace orv {

namespace {

// Lookup textures, tone curves and layer options: the render engine's start-up makes the
// textures, its frame rebuilds edited edge curves, its parameter input reads the options.
void FillEngineSeamsForTexturesAndOptions() {
    SeamFiller fill(Subsystem::ColourFx);
    fill(EngineStartup().SetUpColourShaders, &SetUpColourShaders);
    fill(EngineLayerOptions().GetLayerIntensitySmoothness, &GetLayerIntensitySmoothness);
    fill(EngineLayerOptions().GetLayerMovementOverideSmoothness, &GetLayerMovementOverideSmoothness);
    fill(EngineLayerOptions().GetLayerMovementSmoothnessEnables, &GetLayerMovementSmoothnessEnables);
    fill(EngineLayerOptions().GetLayerPlaySpeedOveride, &GetLayerPlaySpeedOveride);
    AddFrameStep(FramePhase::EdgeBlendGamma, &CheckForUpdatedEdgeBlendGammaTextures, Subsystem::ColourFx);
}

}  // namespace

void RegisterColourFX() { FillEngineSeamsForTexturesAndOptions(); }

}  // namespace orv
