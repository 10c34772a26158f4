// The HUD's plain GL drawing: filled and outlined rectangles, text boxes in the character-grid
// interface font, textured rectangles and the narrowing of an output's view to a HUD rectangle.
//
// Everything draws in the current projection, in the units the caller set up (HUD pages set one
// unit to one pixel), on the render task with an output's context current. Colours are 32-bit
// 0xRRGGBBAA.
#pragma once

#include <cstdint>

#include "shell/window/GenDrawing.h"

namespace orv {

struct ONEGLOUTPUT;

// Text box flags.
constexpr uint32_t kGLTextFill = 0x1;     // fill the box in the fill colour
constexpr uint32_t kGLTextOutline = 0x2;  // outline the box (outline colour 0: none)

// The current GL colour from 0xRRGGBBAA.
void SetGLColourRGBA(uint32_t colour);
void DrawColouredGLRect(uint32_t colour, float x, float y, float width, float height);
void DrawColouredGLCGRect(uint32_t colour, const CGRect& rect);
// A one-pixel frame whose outer edge is the rectangle.
void DrawColouredGLRectOutline(uint32_t colour, float x, float y, float width, float height);

// A text box: the fill (flag 1), the outline (flag 2) and the text from 2 units in, vertically
// centred, cut at the box's right edge; with no text only the box. Every font image draws with
// the built-in character grid (5 by 7 glyphs on a 6-pixel advance, one glyph pixel to one window
// pixel) until the interface font images are loaded. Texturing is left as the caller set it: HUD
// text is drawn with it off.
void DrawColouredGLTextUsingTexture(int16_t fontImage, uint32_t flags, uint32_t textColour, uint32_t fillColour,
                                    uint32_t outlineColour, const char* text, float x, float y, float width,
                                    float height);

// The character grid: 7 rows of 5 bits (top row first, bit 4 the leftmost column) of a printable
// ASCII character; null for any other character (drawn as a gap).
constexpr int kGridGlyphWidth = 5, kGridGlyphHeight = 7, kGridGlyphAdvance = 6, kGridTextInset = 2;
const uint8_t* GetGridFontGlyph(char c);

// The bound rectangle texture's texel rectangle `source` drawn into `rect`, upright (the texture's
// first row at the rectangle's top), or with the rows upside down.
void DrawGLCGRectWithTexture(uint32_t flags, const CGRect& rect, const CGRect& source);
void DrawFlippedGLCGRectWithTexture(uint32_t flags, const CGRect& rect, const CGRect& source);

// Narrows the GL viewport to a rectangle in the output's window coordinates and sets a projection
// in which that rectangle's own coordinates are pixels.
void SetSubClipRect(ONEGLOUTPUT* output, const CGRect& rect);

}  // namespace orv
