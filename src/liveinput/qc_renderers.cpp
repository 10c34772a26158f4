/*
 * Checks the arguments of a composition renderer, logs that it cannot be made and returns none,
 * and reads layer 1's intensity from the engine's layer table.
 */
#include "liveinput/qc_renderers.h"

#include "core/logs.h"
#include "engine/layer.h"

namespace orv {

std::unique_ptr<PBufferRenderer2> NewPBufferRenderer2(const std::string& compositionPath, uint32_t textureTarget,
                                                      int32_t width, int32_t height, const void* openGLContext) {
    if (compositionPath.empty() || (textureTarget != kQCTexture2D && textureTarget != kQCTextureRectangle) ||
        width < 16 || height < 16 || !openGLContext)
        return nullptr;
    printToLog(kLogWrite, kLogStartup, 0, 0, "Quartz Composer renderer not available: %s is not rendered",
               compositionPath.c_str());
    return nullptr;
}

float GetLayerOneIntensity() {
    // Index 0 is layer 1; without that layer the answer is 0.
    const ONEGLMOVIE* m = GetGLMovie(0);
    return m ? m->parameters[7].value.load() : 0.0f;
}

}  // namespace orv
