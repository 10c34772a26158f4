#include "hud/pages/register.h"

#include "core/seam.h"
#include "engine/seams.h"
#include "hud/pages/layer_preview.h"

namespace orv {

namespace {

// The seams of the render engine that the HUD pages fill.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::HudPages);
    // Output draw mode 4: every layer's thumbnail in a labelled grid.
    fill(EngineHud().glContextDrawNLayerPreview, &glContextDrawNLayerPreview);
}

}  // namespace

void RegisterHudPages() { FillEngineSeams(); }

}  // namespace orv
