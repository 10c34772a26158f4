#include "hud/pages/register.h"

#include <algorithm>

#include "control/control_seams.h"
#include "core/seam.h"
#include "engine/seams.h"
#include "hud/kit/hud_tables.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/layer_preview.h"
#include "hud/pages/layers_page.h"
#include "hud/pages/libraries_pages.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/screen_select.h"
#include "hud/pages/transport_page.h"
#include "library/library_seams.h"
#include "engine/render.h"
#include "hud/kit/colour_fx_pages.h"
#include "hud/kit/hud_persistence.h"
#include "hud/pages/performance_tests.h"
#include "hud/pages/stats_reports.h"
#include "hud/pages/stats_tabs.h"
#include "shell/menus.h"
#include "hud/pages/stats_window.h"
#include "hud/pages/uptime.h"
#include "remote/remote_seams.h"
#include "hud/pages/artnet_page.h"
#include "hud/pages/mix_options.h"
#include "hud/pages/mix_windows.h"
#include "hud/pages/fx_choosers.h"
#include "hud/pages/fx_designer.h"
#include "colourfx/editors.h"

namespace orv {

namespace {

// The seams of the render engine that the HUD pages fill.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::HudPages);
    // Output draw mode 4: every layer's thumbnail in a labelled grid.
    fill(EngineHud().glContextDrawNLayerPreview, &glContextDrawNLayerPreview);
    fill(EngineHud().glContextDotmuraDrawCompositedLayers, &glContextDotmuraDrawCompositedLayers);
    fill(EngineHud().glContextDrawColourFXPreview, &glContextDrawColourFXPreview);
    fill(EngineHud().glContextDrawGeometryFXPreview, &glContextDrawGeometryFXPreview);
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

// The statistics pages' entries: the uptime of the status answers, the hardware monitor, the
// Art-Net input timing, the graph settings and the performance tests' frame step.
void FillStatsSeams() {
    SeamFiller fill(Subsystem::HudPages);
    fill(RemoteStatus().GetUptimeString,
         [](char* text, int32_t size) { GetUptimeString(text, static_cast<int16_t>(std::min<int32_t>(size, 32767)), false); });
    fill(MachineSettings().SetupHardwareMonitoring, [] { SetupHardwareMonitoring(); });
    fill(ControlStats().LogAndTimeArtnetInput, &LogAndTimeArtnetInput);
    fill(MenuActions().PrintSystemProfile, &PrintSystemProfile);
    fill(ControlStats().PerformanceTestHoldsDMXInputs, &PerformanceTestHoldsDMXInputs);
    fill(HudStatsPrefs().SavePerformanceGraphs, &SavePerformanceGraphs);
    fill(HudStatsPrefs().LoadPerformanceGraphs, &LoadPerformanceGraphs);
    AddFrameStep(FramePhase::PerformanceTesting, &PerformanceTesting, Subsystem::HudPages);
}

// The pages of the HUD's own windows.
void AddHudWindowKinds() {
    MULTI_HUD_SCREENS screenSelect;
    screenSelect.draw = &HUDMultiHUDScreenSelect;
    screenSelect.batchedDrawing = true;
    HudWindowKinds().Add(kHudIDScreenSelect, screenSelect, Subsystem::HudPages);
    MULTI_HUD_SCREENS overlay;
    overlay.draw = &HUDMultiHUDDotmuraID;
    HudWindowKinds().Add(kHudIDOverlay, overlay, Subsystem::HudPages);
    MULTI_HUD_SCREENS layers;
    layers.draw = &MultiHUDLocalOrvane;
    layers.click = &HUDClickLayers;
    layers.size = &SizeLayersWindow;
    layers.batchedDrawing = true;
    HudWindowKinds().Add(kHudIDLayers, layers, Subsystem::HudPages);
    // The Libraries window: the FX choosers and the pages of other libraries it hosts.
    HudWindowKinds().Add(kHudIDLibraries, LibrariesWindowKind(), Subsystem::HudPages);
    MULTI_HUD_SCREENS stats;
    stats.draw = &HUDScreenPerformance2;
    stats.click = &HUDClickPerformance2;
    stats.size = &SizeStatsWindow;
    stats.batchedDrawing = true;
    HudWindowKinds().Add(kHudIDStats, stats, Subsystem::HudPages);
    MULTI_HUD_SCREENS screen;
    screen.draw = &HUDScreenOutputNameNumber2;
    screen.click = &HUDClickScreenGamma2;
    HudWindowKinds().Add(kHudIDScreen, screen, Subsystem::HudPages);
    HudWindowKinds().Add(kHudIDDMXArtnet, ArtnetWindowKind(), Subsystem::HudPages);
    // Windows 544 to 547 have no mix behind them and draw their frame only.
    for (int32_t id = kHudIDFirstMix; id < kHudIDFirstMix + 36; ++id)
        HudWindowKinds().Add(id, MixWindowKind(), Subsystem::HudPages);
    HudWindowKinds().Add(kHudIDMixes, MixesOptionsWindowKind(), Subsystem::HudPages);
    // The full-output FX choosers of the HUD's page steps.
    HudPages().Add(14, ColourFXChooserPage(), Subsystem::HudPages);
    HudPages().Add(15, FileLibrariesPage(), Subsystem::HudPages);
    HudPages().Add(16, GeometryFXChooserPage(), Subsystem::HudPages);
}

// The Libraries window's file thumbnails: made with each output's context, marked after every
// library scan, uploaded by the movie timer.
void FillLibrariesWindowSeams() {
    SeamFiller fill(Subsystem::HudPages);
    fill(EngineHud().SetUpFilePreviewTexturesMultiHUD, &SetUpFilePreviewTexturesMultiHUD);
    fill(EngineHud().UploadFileTexturesForPreviewWindowIfRequiredMultiHUD,
         &UploadFileTexturesForPreviewWindowIfRequiredMultiHUD);
    fill(LibraryHud().ForceFileTextureUpdateNow, &ForceFileTextureUpdateNow);
}

// The programmable designs' options open the designer, the Libraries window's "FX Edit" tab.
void FillColourFXSeams() {
    SeamFiller fill(Subsystem::HudPages);
    fill(ColourFXHud().ShowProgrammableFXEditPage, &ShowProgrammableFXEditPage);
}

}  // namespace

void RegisterHudPages() {
    FillEngineSeams();
    FillLibrarySeams();
    FillControlSeams();
    FillStatsSeams();
    AddHudWindowKinds();
    FillLibrariesWindowSeams();
    FillColourFXSeams();
}

}  // namespace orv
