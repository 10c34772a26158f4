// The label strip of a preview tile (its number, its name and a frame) and the 2D view that maps a
// tile's rectangle onto the current viewport. The FX pages, the file page and the layer previews
// label their tiles with it. Render task, with the output's context current.
#pragma once

#include <cstdint>

#include "shell/window/GenDrawing.h"

namespace orv {

struct ONEGLOUTPUT;

// Label flags.
constexpr uint32_t kTileLabelSelected = 0x1;
constexpr uint32_t kTileLabelMarker = 0x2;     // a marker square in the lower left corner
constexpr uint32_t kTileLabelMarkerLit = 0x4;

// Identity model-view and projection, then a projection in which `rect` (output window
// coordinates) spans the current viewport; the model-view matrix is left current.
void SetUpLocalViewPort(ONEGLOUTPUT* output, const CGRect& rect);

// The label of a colour FX or geometry FX tile; `name` may be null. The rectangle is cut to whole
// pixels (toward zero) in place.
void OrvaneIIIFXDebugScreen(ONEGLOUTPUT* output, int32_t number, const char* name, bool selected, CGRect* rect);
// The same with label flags, the name always drawn (null draws an empty name box).
void OrvaneIIIFXDebugScreen2(ONEGLOUTPUT* output, uint32_t flags, int32_t number, const char* name, CGRect* rect);

}  // namespace orv
