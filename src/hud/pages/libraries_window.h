// The "Libraries" HUD window (window 14): its title and tab bar, and the pages the tabs switch
// between. The Colour FX page shows the chosen layer drawn live through every colour FX of the
// catalogue, one cell per FX: a click on a cell gives the layer that colour FX, a click on the
// marker in the corner of a cell whose FX has an editor opens that editor on the output. The
// Servers page hosts the network servers panel of the remote control. The window's click
// function also routes the click ids of the pages it hosts (and of the older full-output FX
// choosers) to their handlers.
//
// Drawn by the render task under the HUD's lock; clicked on the main thread, which takes the same
// lock to change the per-output page settings the drawing reads.
#pragma once

#include <cstdint>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

// The tabs, by the number stored in the output's libraries page choice. The FX Edit page is the
// programmable colour FX designer (fx_designer.h).
enum : int32_t {
    kLibrariesTabFiles = 0,
    kLibrariesTabColourFX = 1,
    kLibrariesTabVisualFX = 2,
    kLibrariesTabPresets = 3,
    kLibrariesTabFXEdit = 4,
    kLibrariesTabServers = 5,
    kLibrariesTabModels = 6,
    kLibrariesTabExactMap = 7,
    kLibrariesTabCount = 8,
};

// Click ids of the window.
enum : int32_t {
    kClickColourFXPreviewLayerButton = 29696,
    kClickColourFXPreviewLayerMenu = 29697,
    kClickColourFXCell = 29698,
    kClickColourFXPageBack = 29699,
    kClickColourFXPageForward = 29700,
    kClickColourFXScroller = 29701,
    kClickLibrariesTab = 29707,
    kClickColourFXCellOptions = 29710,
};

// Colour FX page layout: 5 by 5 cells, the options marker's box in a cell's lower left corner.
constexpr int32_t kColourFXColumns = 5, kColourFXRows = 5;
constexpr float kColourFXOptionsBox = 18;

// Draw and click functions of window 14.
void glContextDrawFXPreview(ONEGLOUTPUT* output);
void HUDClickColourFileGeometry(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID,
                                long value1, long value2, CGRect* box);

// The title and the tab bar.
void drawLibraryScreenSwitches(ONEGLOUTPUT* output);
// Makes `tab` the output's page; answers it.
int16_t ChangeVisualFXType(int16_t output, int32_t tab);
// The output's page (the stored choice as it is), its colour FX preview layer and first grid row.
int32_t GetLibrariesTab(int16_t output);
int32_t GetColourFXPreviewLayer(int16_t output);
int32_t GetColourFXPageRow(int16_t output);

// The colour FX page, its tool row starting at (x0, y0) of the window.
void glContextDrawColourFXPreviewMultiHUD(ONEGLOUTPUT* output, float x0, float y0);
// The Presets tab: a scrolling grid of the 800 presets (number, shortcut, name, the layers and
// mixes each holds), the last preset run above it and the edit lock; a click on a cell runs its
// preset, and with the lock off its name and strips open their editors.
void glContextDrawPresetsMultiHUD(ONEGLOUTPUT* output);

// The colour FX id at a position of the chooser's list (the library's sorted list); 0 past its end.
int32_t ColourFXChooserID(int32_t position);

// Window 14's row of the HUD window kinds.
MULTI_HUD_SCREENS LibrariesWindowKind();

}  // namespace orv
