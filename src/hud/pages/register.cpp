#include "hud/pages/register.h"

#include "control/control_seams.h"
#include "core/seam.h"
#include "engine/seams.h"
#include "hud/kit/hud_tables.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/layer_preview.h"
#include "hud/pages/layers_page.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/screen_select.h"
#include "hud/pages/transport_page.h"
#include "library/library_seams.h"

namespace orv {

namespace {

// The seams of the render engine that the HUD pages fill.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::HudPages);
    // Output draw mode 4: every layer's thumbnail in a labelled grid.
    fill(EngineHud().glContextDrawNLayerPreview, &glContextDrawNLayerPreview);
}

// The preset queue lights the key of a preset it runs.
void FillLibrarySeams() {
    SeamFiller fill(Subsystem::HudPages);
    fill(LibraryHud().HUDPresetSetCurrentActivePreset, &HUDPresetSetCurrentActivePreset);
}

// The control surfaces' transport keys run the Transport tab's commands.
void FillControlSeams() {
    SeamFiller fill(Subsystem::HudPages);
    fill(ControlTransport().DoTransportButtons, &DoTransportButtons);
}

// The pages of the HUD's own windows.
void AddHudWindowKinds() {
    MULTI_HUD_SCREENS screenSelect;
    screenSelect.draw = &HUDMultiHUDScreenSelect;
    HudWindowKinds().Add(kHudIDScreenSelect, screenSelect, Subsystem::HudPages);
    MULTI_HUD_SCREENS overlay;
    overlay.draw = &HUDMultiHUDDotmuraID;
    HudWindowKinds().Add(kHudIDOverlay, overlay, Subsystem::HudPages);
    MULTI_HUD_SCREENS layers;
    layers.draw = &MultiHUDLocalOrvane;
    layers.click = &HUDClickLayers;
    layers.size = &SizeLayersWindow;
    HudWindowKinds().Add(kHudIDLayers, layers, Subsystem::HudPages);
    // The Libraries window: the FX choosers and the pages of other libraries it hosts.
    HudWindowKinds().Add(kHudIDLibraries, LibrariesWindowKind(), Subsystem::HudPages);
}

}  // namespace

void RegisterHudPages() {
    FillEngineSeams();
    FillLibrarySeams();
    FillControlSeams();
    AddHudWindowKinds();
}

}  // namespace orv
