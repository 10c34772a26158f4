// Composition renderers: a renderer would draw a motion-graphics composition file (type "qtz")
// into an offscreen image bound to a texture of another GL context, and a preview window would
// show it with layer 1's intensity fed in. The composition runtime is not available on this
// platform, so these are stand-ins: the checks of the arguments are kept, and creating a renderer
// always answers none, with one log line saying why. Nothing in the program creates one; no layer
// draws a composition.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orv {

constexpr uint32_t kQCTexture2D = 0x0DE1;         // GL_TEXTURE_2D
constexpr uint32_t kQCTextureRectangle = 0x84F5;  // GL_TEXTURE_RECTANGLE_EXT

// A renderer of one composition. Never made here (see above).
struct PBufferRenderer2 {
    uint32_t textureTarget = 0;
    uint32_t textureName = 0;
    int32_t textureWidth = 0, textureHeight = 0;
};

// Creating a renderer: a path, a 2D or rectangle target, width and height of at least 16 and a
// context are required (else none, quietly); with all of them it is still none, and the log says
// "Quartz Composer renderer not available" once per call.
std::unique_ptr<PBufferRenderer2> NewPBufferRenderer2(const std::string& compositionPath, uint32_t textureTarget,
                                                      int32_t width, int32_t height, const void* openGLContext);

// Layer 1's intensity (parameter 7), the value the preview window would feed in.
float GetLayerOneIntensity();

}  // namespace orv
