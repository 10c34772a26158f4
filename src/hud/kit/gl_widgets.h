// Kit calls built on the plain drawing: text buttons that light up under the pointer, a pull-down
// button, and an interface image drawn rotated about its centre.
#pragma once

#include <cstdint>

namespace orv {

// The fill of a text button under the pointer (flag 0x100 with the pointer over the box).
uint32_t HoverFillColour(uint32_t fill);

// As DrawColouredGLTextUsingTextureClickBox; with flag 0x100 the fill is laid a second time, in
// the hover fill while the output's pointer is over the box.
void DrawColouredGLTextUsingTextureClickBoxMouseTest(int16_t output, int16_t font, uint32_t flags,
                                                     uint32_t textColour, uint32_t fillColour,
                                                     uint32_t outlineColour, const char* text, int16_t x, int16_t y,
                                                     int16_t w, int16_t h, int32_t clickID, int32_t value1,
                                                     int32_t value2);
// A pull-down button: its text in `font`, the arrow at its right end, the box lit under the
// pointer; `menuFont` is the font of the menu it opens.
void DrawColouredGLTextPulldownUsingTextureClickBoxMouseTest(int16_t output, const char* text, int16_t x, int16_t y,
                                                             int16_t w, int16_t h, int16_t font, int16_t menuFont,
                                                             int32_t clickID, int32_t value1, int32_t value2);

// The image in its natural size (flag 2) or at w by h, lying left of and below (x, y) (its top
// right corner there) and turned by `degrees` (anticlockwise) about its own centre.
void DrawTexturedRotatedGLRect(uint32_t flags, int16_t image, float x, float y, float w, float h, float degrees,
                               uint32_t colour);

}  // namespace orv
