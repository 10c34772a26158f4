#include "outputs/draw_modes.h"

#include "engine/render.h"

namespace orv {

void drawingLayersEnables(ONEGLOUTPUT* output) {
    if (!output) return;
    int32_t mode = 0;
    uint8_t preview = 0;
    switch (output->stageOption.load()) {
        // "No output" clears both: an output switched from a preview type to it must not keep
        // that type's preview flag.
        case 0: mode = 0; preview = 0; break;
        case 11: mode = 4; preview = 0; break;
        case 12: mode = 4; preview = 1; break;
        case 101: mode = 5; preview = 1; break;
        case 102: mode = 6; preview = 1; break;
        case 103: mode = 7; preview = 1; break;
        default:
            // Anything the menu does not offer: clear; the preview flag stays.
            output->drawMode.store(0);
            return;
    }
    output->drawMode.store(mode);
    output->previewFlag.store(preview);
}

}  // namespace orv
