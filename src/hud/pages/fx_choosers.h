// The full-output FX choosers: the chosen layer drawn live through every colour FX or every
// geometry FX, sixteen cells a page, with one button per layer choosing the previewed layer and
// "<<" / ">>" paging. The render task draws them over a whole output for draw modes 1 and 2, and
// the HUD draws them while the output's HUD page is "Colour FX" or "Geometry FX". They share the
// Libraries window's per-output chooser settings (layer and page).
#pragma once

#include <cstdint>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

void glContextDrawColourFXPreview(ONEGLOUTPUT* output);
void glContextDrawGeometryFXPreview(ONEGLOUTPUT* output);
// The "File Libraries" page: its frame only.
void glContextDrawFilePreview(ONEGLOUTPUT* output);

// The page shown for a stored page field: field mod (count / 16 + 1), never negative.
int32_t ChooserPage(int32_t field, int32_t fxCount);
// Cell j (0..15) of a chooser over a viewport: column j mod 4, row j / 4 from the top.
CGRect ChooserCell(const CGRect& viewport, int32_t j);
// The layer button of layer i: x 130 + 25 i, 22 wide.
float ChooserLayerButtonX(int32_t layer);

// Click ids of the geometry chooser (the colour chooser uses the Libraries window's).
enum : int32_t { kClickGeometryChooserLayer = 1280, kClickGeometryChooserCell = 1282,
                 kClickGeometryChooserBack = 1283, kClickGeometryChooserForward = 1284 };

// The older page table's rows 14 "Colour FX", 15 "File Libraries" and 16 "Geometry FX". As the
// output's HUD page, a chooser shows the stored page moved on by the page's sub-page, which the
// output's sub-page cues step.
HUD_PAGE_DEF ColourFXChooserPage();
HUD_PAGE_DEF FileLibrariesPage();
HUD_PAGE_DEF GeometryFXChooserPage();

}  // namespace orv
