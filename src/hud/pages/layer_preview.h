// Thumbnail grids: every layer (drawn live, with or without its colour FX), every video input or
// every mix in a labelled grid of cells, over a whole output (its layer-preview draw mode) or
// inside a HUD window. Render task, with the output's context current.
#pragma once

#include <cstdint>

#include "shell/window/GenDrawing.h"

namespace orv {

struct ONEGLOUTPUT;
struct ONEGLMOVIE;

// Thumbnail codes.
constexpr int32_t kThumbLayersWithFX = 30;
constexpr int32_t kThumbLayersNoFX = 31;
constexpr int32_t kThumbVideoInputs = 40;
constexpr int32_t kThumbMixes = 50;

enum class ThumbnailItems : uint8_t { Layers, VideoInputs, Mixes };

// One kind of thumbnail: what its cells show, how many there are now and how they are labelled.
struct THUMBNAIL_KIND {
    int32_t code;
    ThumbnailItems items;
    bool withFX;
    bool overHUD;  // always drawn inside the HUD window
    int32_t (*count)();
    const char* label;
};
// The kind of a code; any code without a row of its own draws the layers without colour FX.
const THUMBNAIL_KIND& GetThumbnailKind(int32_t code);

// Columns by rows for a number of items; 0 by 0 (nothing drawn) for no items.
struct THUMBNAIL_GRID {
    int32_t columns = 0, rows = 0;
};
THUMBNAIL_GRID GetNLayerPreviewGrid(int32_t items);

// The grid of `code`'s items. overHUD 1 lays it over the output's HUD window viewport, 0 over the
// whole output (each cell inset by 5 pixels); video inputs and mixes always use the HUD window.
// Item i sits in column i mod columns, counted from the top row; each cell gets an opaque
// dark-blue backdrop and the label "<i + 1> <kind's label>". `withFX` is the callers' copy of
// the choice the code makes.
void glContextDrawNLayerPreview(ONEGLOUTPUT* output, int32_t code, int32_t overHUD, int32_t withFX);

// Covers the view (-1..1 with margin) with a dark quad: black, or dark blue with `tint`, at alpha
// amount squared (2/255 at least). Texture units 1 to 3 are left off; unit 0 keeps the white
// texture bound, with rectangle textures and the fragment program kind in use switched on again.
void SimpleEraseScreenUsingGeometry(bool tint, float amount);

// The current picture of a layer in a rectangle of output pixels (origin bottom left), through its
// colour FX when `colourFX` is not 0: machine 0 is this machine's live layer; machine n + 1 the
// layer of remote machine slot n, drawn from a private copy as a white shape with the remote's
// parameters (remote pictures are never transferred). Leaves its own viewport and projection set:
// callers set theirs again.
void ShowMoviePreviewFromParameter(ONEGLOUTPUT* output, int32_t machine, int32_t layer, const CGRect& rect,
                                   int32_t colourFX);

// The 32 one-pixel white placeholder textures of remote layers, made once in the current context.
void SetUpFakeRemotePreviewTextures();
// Copies what drawing reads of a layer record (parameters, texture, per-draw values) into `to`,
// so that a preview can draw the copy with other values and leave the live layer untouched.
void CopyLayerForPreview(const ONEGLMOVIE& from, ONEGLMOVIE* to);
// A remote machine's value for a local parameter: NaN dropped (false), the rest held to the
// parameter's range.
bool SanitiseRemoteParameter(int32_t parameter, float* value);

}  // namespace orv
