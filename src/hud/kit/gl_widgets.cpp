/*
 * Draws HUD buttons that brighten under the mouse, and images turned about their own centre, on
 * top of the kit's drawing calls. The pull-down is the hover button with preset flags and colours;
 * the hover button picks its fill, then hands over to the kit's text button, which registers the
 * click box. The rotated image changes the modelview matrix, so it has to flush the batch on both
 * sides of that change.
 */
#include "hud/kit/gl_widgets.h"

#include <algorithm>

#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/multi_hud.h"
#include "platform/gl/gl.h"

namespace orv {

// Integer division keeps each channel at or below 255: 0x000000B2 becomes 0x3F3F3FB2, as 0 + 255 /
// 4 is 63 and alpha 0xB2 already exceeds 0x80.
uint32_t HoverFillColour(uint32_t fill) {
    // A quarter of the way to white, at least half opaque.
    uint32_t out = 0;
    for (int shift = 8; shift <= 24; shift += 8) {
        const uint32_t c = (fill >> shift) & 0xFF;
        out |= (c + (255 - c) / 4) << shift;
    }
    return out | std::max<uint32_t>(fill & 0xFF, 0x80);
}

void DrawColouredGLTextUsingTextureClickBoxMouseTest(int16_t output, int16_t font, uint32_t flags,
                                                     uint32_t textColour, uint32_t fillColour,
                                                     uint32_t outlineColour, const char* text, int16_t x, int16_t y,
                                                     int16_t w, int16_t h, int32_t clickID, int32_t value1,
                                                     int32_t value2) {
    if ((flags & kGLTextFillAgain) && MultiHUDTestMouseInRect(output, x, y, w, h))
        fillColour = HoverFillColour(fillColour);
    // With kGLTextFill also set, the box is filled here and again by the call below, both in the
    // hover colour when the mouse is inside.
    if (flags & kGLTextFillAgain) DrawColouredGLRect(fillColour, x, y, w, h);
    DrawColouredGLTextUsingTextureClickBox(font, flags & ~kGLTextFillAgain, textColour, fillColour, outlineColour,
                                           text, x, y, w, h, clickID, value1, value2);
}

// The unnamed int16_t after the font is ignored.
void DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(int16_t output, const char* text, int16_t x, int16_t y,
                                                             int16_t w, int16_t h, int16_t font, int16_t,
                                                             int32_t clickID, int32_t value1, int32_t value2) {
    DrawColouredGLTextUsingTextureClickBoxMouseTest(output, font,
                                                    kGLTextFill | kGLTextOutline | kGLTextArrow | kGLTextFillAgain,
                                                    0x00FF00FF, 0x000000B2, 0x00FF00FF, text, x, y, w, h, clickID,
                                                    value1, value2);
}

void DrawTexturedRotatedGLRect(uint32_t flags, int16_t image, float x, float y, float w, float h, float degrees,
                               uint32_t colour) {
    const ONEGL_IMAGE_TEXTURE& row = GetGLImageTexture(image);
    if (row.texture == 0 || row.width <= 0 || row.height <= 0) {
        // An image never loaded draws nothing: the batch around goes on unbroken, and the matrix
        // mode is left as drawing it would leave it.
        glMatrixMode(GL_MODELVIEW);
        return;
    }
    float dw = w, dh = h;
    if (flags & kImageFlagNaturalSize) dw = row.width, dh = row.height;
    const float cx = x - dw / 2, cy = y - dh / 2;
    // Quads still waiting were asked for under the old matrix and must reach GL before it changes.
    FlushHudBatch();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(cx, cy, 0);
    glRotatef(degrees, 0, 0, 1);
    // The size is already settled in dw and dh, so the natural-size flag is removed. The casts
    // drop fractions: a width of 25 starts at -12, not -12.5.
    DrawTexturedGLRect(flags & ~kImageFlagNaturalSize, image, static_cast<int16_t>(-dw / 2),
                       static_cast<int16_t>(-dh / 2), static_cast<int16_t>(dw), static_cast<int16_t>(dh), colour);
    // Sends the image while the rotation is still in force; popping first would draw a waiting
    // quad unrotated.
    FlushHudBatch();
    glPopMatrix();
}

}  // namespace orv
