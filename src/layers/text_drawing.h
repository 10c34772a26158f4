// Text drawn into layers: the block renderer (word wrap, justification, clipping, a drop shadow)
// that every part of the program uses to put text into a layer, its settings record, the small
// UTF-8 to Mac OS Roman conversion the glyph grids need, and geometry FX 95 "System Text", which
// shows a live system text (clock, timecodes, last preset, MSC triggers) in the layer's font.
//
// Glyphs come from font images: a grid of glyph cells in one rectangle texture (row 0 at the top)
// with an advance width per glyph, handed over by the interface image set through
// LayersText().GetFontGlyphGrid. Without it nothing is drawn (logged once).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/attrkeys.h"
#include "core/seam.h"
#include "engine/layer.h"

namespace orv {

struct ONE_GLTEXT_BLOCK {
    uint32_t clipFlags = 0;  // bit 0: drop glyphs past clipRight; bit 1: skip lines outside ±clipHalfHeight
    float charWidth = 0;     // glyph quad width in layer units
    float kerning = 0;       // advance scale (0.7 when given as 0)
    float lineSpacing = 0;   // line step scale (0.7 when given as 0)
    int32_t wrapColumn = 0;  // break at the first space once a line holds this many characters; 0 never
    uint8_t pixelFont = 0;   // nearest-texel filtering
    uint32_t colour = 0;     // 0xRRGGBBAA
    int32_t fontImage = 0;
    uint8_t alphaBlend = 0;
    uint8_t shadow = 0;
    float shadowAlpha = 0;
    float clipRight = 0;
    float clipHalfHeight = 0;
    int32_t justification = 0;  // 0 left, 1 right, 2 centre
    int32_t lineCount = 0;      // out: lines ended by the last draw
    float textHeight = 0;       // out: |start y - final y|
    float endY = 0;             // out: y after the last line
};
constexpr uint32_t kTextClipRight = 1, kTextClipHeight = 2;

// A font image as a glyph grid.
struct FONT_GLYPH_GRID {
    uint32_t texture = 0;  // rectangle texture, row 0 at the top
    int32_t firstChar = 32;
    int32_t glyphCount = 0;
    int32_t columns = 1;
    float cellWidth = 1, cellHeight = 1;  // pixels
    float verticalOffset = 0;
    std::array<float, 256> advance{};  // per glyph index, pixels
};

// One laid-out glyph: code, advance (layer units), font, source cell (texture pixels; y is the
// cell's top row, so glyph index g is found one grid row below row g / columns, where the glyph
// grids of the interface images draw it) and destination (top-left x, y and size in layer units).
struct TEXT_GLYPH {
    uint8_t code = 0;
    float advance = 0;
    int32_t fontImage = 0;
    float srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    float dstX = 0, dstY = 0, dstW = 0, dstH = 0;
};
constexpr size_t kMaxLineGlyphs = 1024;
constexpr size_t kSystemTextBytes = 8192;

// Where the font images, the last preset and the MSC texts come from (libraries above).
struct LayersTextSeam : SeamTable {
    LayersTextSeam() : SeamTable("LayersText", Subsystem::Layers) {}
    // The glyph grid of interface image `fontImage`; false when there is none.
    SeamFn<bool(int32_t fontImage, FONT_GLYPH_GRID* font)> GetFontGlyphGrid{this, "GetFontGlyphGrid"};
    // "Preset %d - %s\n%s - %s" of the last activated preset; false when none was activated.
    SeamFn<bool(char* text, size_t size)> FormatLastActivatedPreset{this, "FormatLastActivatedPreset"};
    // The MSC input triggers' lines (detail true: with found state and extra text); empty when none.
    SeamFn<void(bool detail, char* text, size_t size)> FormatMSCInputTriggers{this, "FormatMSCInputTriggers"};
    // The cue text of the last MSC output cue, or null.
    SeamFn<const char*()> GetLastMSCOutputCue{this, "GetLastMSCOutputCue"};
};
LayersTextSeam& LayersText();

ONE_GLTEXT_BLOCK* SetupGLTextBlock(ONE_GLTEXT_BLOCK* block, int32_t fontImage, uint32_t clipFlags, float charWidth,
                                   uint8_t pixelFont, uint32_t colour, float kerning, float lineSpacing);

// Lays the text out as the block renderer draws it, handing each line that is drawn (its glyphs
// and the justification shift on x) to `line`; writes lineCount, textHeight and endY. A null text
// changes nothing; an empty one reports no lines.
void LayOutTextBlock(ONE_GLTEXT_BLOCK* block, const FONT_GLYPH_GRID& font, float x0, float y0, const char* text,
                     const std::function<void(std::span<const TEXT_GLYPH> glyphs, float shift)>& line);
// Draws the text with its top-left glyph at (x, y) in the current model-view space.
void DrawCompositedTextIntoLayer(ONE_GLTEXT_BLOCK* block, float x, float y, const char* text);

int32_t CountCarriageReturns(const char* text);
// A converted copy (null for a null text); bytes of the Mac OS Roman set that the glyph grids use.
std::unique_ptr<char[]> SimpleConvertUTF8ToAppleRomanAscii(const char* text);

// Geometry FX 95.
void DrawTextOnLayer(ONEGLMOVIE* layer);
// The text FX 95 shows for its FX 1 value (empty when the value has no text).
void GetSystemTextForFX(int32_t fx1, char* text, size_t size);
// FX parameter 3 or 4 (0..255) as the kerning or line spacing scale: 0.7 at 0, else 0.1..2.0.
float SystemTextScale(float parameter);
int32_t GetSystemTextExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);

const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemTextKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemFontTextKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemTextKerningKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemTextLineSpaceKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemJustificationKeysAutoInit(unsigned long selector, unsigned long* count);

// The five web texts (index 0..4; others ignored). The web server replaces them while the render
// task reads: readers take a shared copy that stays valid while they hold it.
void SetVisFXTextString(int32_t index, const char* text);
std::shared_ptr<const std::string> GetVisFXTextString(int32_t index);

}  // namespace orv
