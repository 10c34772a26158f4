// Output draw modes: the output type chosen for an output becomes the draw mode and preview flag
// that the render task draws it by.
#pragma once

namespace orv {

struct ONEGLOUTPUT;

// Sets drawMode and previewFlag from the output's stageOption (render task, every frame).
void drawingLayersEnables(ONEGLOUTPUT* output);

}  // namespace orv
