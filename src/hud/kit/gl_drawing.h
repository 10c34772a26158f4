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

// Text and button flags.
constexpr uint32_t kGLTextFill = 0x1;     // fill the box in the fill colour
constexpr uint32_t kGLTextOutline = 0x2;  // outline the box (outline colour 0: none)
constexpr uint32_t kGLTextArrow = 0x4;    // pull-down arrow at the box's right end
constexpr uint32_t kGLTextRaised = 0x20;  // bevel lit from the top left (only without 0x40)
constexpr uint32_t kGLTextSunken = 0x40;  // bevel shaded at the top left (only without 0x20)
constexpr uint32_t kGLTextFillAgain = 0x100;
constexpr uint32_t kGLTextNoSingleLine = 0x200;    // button: no whole text, arrow or click box
constexpr uint32_t kGLTextDebugCoords = 0x10000;   // button: the box's coordinates beside it
constexpr uint32_t kGLTextMultiLine = 0x20000;     // button: one line per line feed, 12 units apart

// Image flags, applied in the order listed.
constexpr uint32_t kImageFlagTexelForTexel = 0x1;  // texture rectangle = the drawn size, from the top left
constexpr uint32_t kImageFlagLowerHalf = 0x10;
constexpr uint32_t kImageFlagUpperHalf = 0x20;
constexpr uint32_t kImageFlagNaturalSize = 0x2;    // drawn at the texture rectangle's size

// Kit drawing is gathered into batches: consecutive quads drawn with the same texture and blending
// reach GL as one draw, in the order they were asked for, so the pixels are those of drawing them
// one by one. With batching on (a HudBatching scope, which the window manager opens around the
// windows that allow it) quads may wait until a quad of another kind, a FlushHudBatch() or the
// end of the scope; with it off (the default) every kit call has drawn when it returns.
// While batching is on, code that makes its own GL calls (state, matrices, viewport, scissor, its
// own primitives, reading pixels) or calls code that does must call FlushHudBatch() first; a
// flush with nothing waiting costs nothing. The kit also keeps what it read of the matrices, the
// viewport and the blending for its text decisions until the next FlushHudBatch().
void FlushHudBatch();
class HudBatching {
public:
    explicit HudBatching(bool on);  // flushes, then batches (or not) until the scope ends
    ~HudBatching();                 // flushes and puts the previous setting back
    HudBatching(const HudBatching&) = delete;
    HudBatching& operator=(const HudBatching&) = delete;

private:
    bool was_;
};
bool HudBatchingOn();
uint64_t HudBatchDrawsSent();  // the kit's batched draws sent to GL on this thread so far

// The current GL colour from 0xRRGGBBAA (flushes the batch first).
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

// Where the quads of DrawColouredGLTextUsingTexture's text end on the right (in the caller's
// units) when the font is a loaded character grid: the right edge of its last glyph's cell (a
// text kept as one quad ends there too). False, `right` untouched, for another font or a text
// with no glyph drawn. Lets a caller that draws a fill beside a text tell which part of the fill
// lies clear of the text's quads.
bool GridTextQuadsRightEdge(int16_t fontImage, uint32_t flags, const char* text, float x, float width, float* right);

// The character grid: 7 rows of 5 bits (top row first, bit 4 the leftmost column) of a printable
// ASCII character; null for any other character (drawn as a gap).
// Text in a glyph-table font (an image with its glyph table loaded): box, colour, texture and
// pen start as above; glyphs hang below y (the top of the line) and are emitted while their
// advance ends left of the box's right edge. Flag 0x1000 reads the text as UTF-8 (an ill-formed
// sequence ends it), else each byte is one code; 0x2000, 0x4000, 0x8000 scale the glyphs by 1/2,
// 1/3, 1/4 (not their x offsets). Codes without a table entry are skipped. Without a loaded table
// the text falls back to the character-grid call.
constexpr uint32_t kGLTextUTF8 = 0x1000;
void DrawColouredGLTextUsingBMTexture(int16_t fontImage, uint32_t flags, uint32_t textColour, uint32_t fillColour,
                                      uint32_t outlineColour, const char* text, float x, float y, float width,
                                      float height);

// Texts of the loaded character grids are kept as textures once drawn twice (drawn as one quad
// where that writes the same pixels as their glyphs), side by side in one shared texture while it
// has room. Aged once per HUD draw: a text unused for 600 draws is dropped, and the shared
// texture's space of texts and copies not drawn in the last few draws is taken back for new ones
// when it runs out (beyond that, texts get textures of their own). Dropped all at once when the
// interface images go (with the context current, deleting the textures) or are loaded anew
// (forgetting them: the context they were made in may be gone).
void AgeKeptHudTexts();
void DropKeptHudTexts(bool deleteTextures);
int32_t KeptHudTextTextures();  // how many texts are kept as textures now
uint64_t KeptHudTextUploads();  // pictures of kept texts and shared-texture copies uploaded so far

constexpr int kGridGlyphWidth = 5, kGridGlyphHeight = 7, kGridGlyphAdvance = 6, kGridTextInset = 2;
const uint8_t* GetGridFontGlyph(char c);

// The bound rectangle texture's texel rectangle `source` drawn into `rect`, upright (the texture's
// first row at the rectangle's top), or with the rows upside down.
void DrawGLCGRectWithTexture(uint32_t flags, const CGRect& rect, const CGRect& source);
void DrawFlippedGLCGRectWithTexture(uint32_t flags, const CGRect& rect, const CGRect& source);

// Lines and bevels, one unit wide.
void DrawColouredGLCGRectOutline(uint32_t colour, const CGRect* rect);
void DrawColouredGLLine(uint32_t colour, float x, float y, float dx, float dy);
// Style 0: 0xB2B2B266 then black 2 units higher; style 1: 0x191919B2 then black 1 unit higher.
void DrawShadowedGLLine(int32_t style, float x, float y, float dx, float dy);
// The bevel of flags 0x20 (raised) or 0x40 (sunken) around the rectangle; nothing for both or none.
void DrawGLCGOutlineHilite(uint32_t flags, const CGRect* rect);

// Interface images (see interface_images.h) tinted with the colour; the click box covers
// (x, y, w, h) whatever size the image is drawn at. Click id 0 registers nothing.
void DrawTexturedGLRectWithClickBox(uint32_t flags, int16_t image, int16_t x, int16_t y, int16_t w, int16_t h,
                                    uint32_t colour, int32_t clickID, int32_t value1, int32_t value2);
void DrawTexturedGLRect(uint32_t flags, int16_t image, int16_t x, int16_t y, int16_t w, int16_t h, uint32_t colour);
// The click box is the rectangle cut to the gui clip.
void DrawTexturedGLRectWithClickBoxGUIClip(uint32_t flags, int16_t image, const CGRect* rect, const CGRect* guiClip,
                                           uint32_t colour, int32_t clickID, int32_t value1, int32_t value2);

// The whole image into (x, y, w, w x image height / image width), tinted.
void DrawTexturedGLRectIntoLayer(void* reserved, int16_t image, float x, float y, float w, uint32_t colour);

// Stretched images: a row of theStrectDefs drawn nine-sliced (6-unit corners kept unscaled) or
// three-sliced (caps of the row's width in texels, scaled to the rectangle's height).
struct STRETCH_DEF {
    int32_t row, image, reserved1, partsMask, capWidth, reserved2;
};
constexpr int32_t kStretchRows = 8;
const STRETCH_DEF* GetStretchDef(int32_t row);  // null outside 0 to 7
void DrawStretchedGLTexture(int32_t row, int32_t reserved, const CGRect* rect, uint32_t colour);

// The text button: the text box as DrawColouredGLTextUsingTexture, with flag 0x4 the pull-down
// arrow, then the click box. Flag 0x20000 draws one line per line feed (a copy is split, never
// the caller's text); 0x200 leaves out the whole text, the arrow and the click box.
void DrawColouredGLTextUsingTextureClickBox(int16_t font, uint32_t flags, uint32_t textColour, uint32_t fillColour,
                                            uint32_t outlineColour, const char* text, int16_t x, int16_t y,
                                            int16_t w, int16_t h, int32_t clickID, int32_t value1, int32_t value2);
// Only the fill, outline and arrow of the flags, then the click box.
void DrawColouredGLTextClickBox(int16_t font, uint32_t flags, uint32_t textColour, uint32_t fillColour,
                                uint32_t outlineColour, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                                int32_t clickID, int32_t value1, int32_t value2);
// A tab: image 63's lower half, or its upper half when flags has 0x80 (selected), then its label
// in the text colour, from (textDX, textDY) to the tab's right edge.
void DrawColouredGLSelectTabUsingTextureClickBox(int16_t font, uint32_t flags, uint32_t textColour,
                                                 uint32_t fillColour, uint32_t outlineColour, const char* text,
                                                 int16_t x, int16_t y, int16_t w, int16_t h, int16_t textDX,
                                                 int16_t textDY, int32_t clickID, int32_t value1, int32_t value2);

// The largest rectangle of rect's aspect ratio inside bounds, at the bounds' origin; flag bit 0
// centres it along the axis with room to spare. A rect or bounds with no area is left as it is.
void FitConstantAspectRatioToRect(uint32_t flags, const CGRect* bounds, CGRect* rect);

// Narrows the GL viewport to a rectangle in the output's window coordinates and sets a projection
// in which that rectangle's own coordinates are pixels.
void SetSubClipRect(ONEGLOUTPUT* output, const CGRect& rect);

}  // namespace orv
