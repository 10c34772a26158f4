/*
 * Turns strings into textured quads cut from a font's glyph grid, picks the string for the system
 * text effect, and stores a few shared strings for other code. For a layer, the chosen string goes
 * into a per-thread buffer, a text block is set up from the layer's FX values, and the block is
 * drawn line by line inside one glBegin. Layout is kept apart from GL: it passes finished lines to
 * a callback, so the same code serves drawing and callers that want only the glyph positions. The
 * key tables name the choices, and the font table also supplies the font image to draw with.
 */
#include "layers/text_drawing.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/logs.h"
#include "core/util.h"
#include "engine/seams.h"
#include "layers/fx_support.h"
#include "layers/layer_updates.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

LayersTextSeam gLayersText;

// Byte 0x80 + k of the glyph grids stands for the Latin-1 code point in entry k (or a close
// Windows-1252 stand-in); the pairs of UTF-8 for U+0080..U+00FF map back through it.
constexpr std::array<uint8_t, 121> kMacRomanTable = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8, 0xEA, 0xEB, 0xED,
    0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC, 0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0xB7,
    0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x80, 0xC6, 0xD8, 0x80, 0xB1, 0x80, 0x80, 0xA5, 0xB5, 0x80, 0x80, 0x80,
    0x80, 0x80, 0xAA, 0xBA, 0x80, 0xE6, 0xF8, 0xBF, 0xA1, 0xAC, 0x80, 0x83, 0x80, 0x80, 0xAB, 0xBB, 0x85, 0x80, 0xC0,
    0xC3, 0xD5, 0x8C, 0x9C, 0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x80, 0xFF, 0x9F, 0x80, 0x94, 0x8B, 0x9B, 0x80,
    0x80, 0x80, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4, 0x80, 0xD2,
    0xD4, 0xDB, 0xD9, 0x80, 0x88, 0x98, 0x96};

constexpr const char* kHelloText = "*** Hello World ***\n ** Hello World ** \n  *  Orva-ne  *  ";
constexpr const char* kCharSetText =
    "01234567890\n!@\xC2\xA3$%^&*()\nQWERTYUIOP{}\nqwertyuiop[]\nASDFGHJKL:\"|\nasdfghjkl;'\nZXCVBNM<>\nzxcvbnm,./";

PREFS_ATTRIBUTE_KEY_VALUE Key(const char* key, const char* menu, int32_t value, uint32_t flags = 0, int32_t e0 = 0,
                              int32_t e1 = 0) {
    PREFS_ATTRIBUTE_KEY_VALUE k;
    k.keyText = key;
    k.menuText = menu;
    k.value = value;
    k.flags = flags;
    k.extra[0] = e0;
    k.extra[1] = e1;
    return k;
}

// Values have gaps, so rows are found by value and not by index. The extra number of the date and
// time rows equals the format GetSystemTextForFX passes as a literal, so the two have to change
// together.
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 14> kSystemTextKeys = {
    Key("Hello", "Hello", 0, kAttrKeyDefault),
    Key("char set 1", "char set 1", 1),
    Key("date time ", "date time", 10, 0, 3),
    Key("date ", "date", 11, 0, 1),
    Key("time", "time", 12, 0, 2),
    Key("date time 2", "date time 2", 13, 0, 4),
    Key("MTC 1 time", "MTC 1 time", 20),
    Key("MTC 2 time", "MTC 2 time", 21),
    Key("SMPTE L time", "SMPTE L time", 25),
    Key("SMPTE R time", "SMPTE R time", 26),
    Key("Last Preset", "Last Preset", 30),
    Key("Last MSC Trigger", "Last MSC Trigger", 35),
    Key("Last MSC Cue", "Last MSC Cue", 36),
    Key("Last MSC Output cue", "Last MSC Output cue", 38),
};
// The first extra is the font image and the second the pixel-font flag; DrawTextOnLayer reads
// both. Value 2 gives image 113 with the flag set.
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 7> kFontKeys = {
    Key("Courier Hard", "Courier Hard", 0, kAttrKeyDefault, 107), Key("Courier soft", "Courier soft", 1, 0, 108),
    Key("Helv pixel", "Helv pixel", 2, 0, 113, 1),                Key("Helv italic", "Helv italic", 3, 0, 110),
    Key("Futura", "Futura", 4, 0, 111),                           Key("Futura bold", "Futura bold", 5, 0, 112),
    Key("Arial", "Arial", 6, 0, 114),
};
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 2> kRangeKeys = {Key("default", "default", 0, kAttrKeyDefault),
                                                              Key("range 1- 255", "range 1- 255", 1)};
// The values are the justification codes that LayOut tests: 1 for right, 2 for centre.
const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 3> kJustificationKeys = {
    Key("left", "left", 0, kAttrKeyDefault), Key("right", "right", 1), Key("center", "center", 2)};

template <size_t N>
const PREFS_ATTRIBUTE_KEY_VALUE* Table(const std::array<PREFS_ATTRIBUTE_KEY_VALUE, N>& t, unsigned long* count) {
    if (count) *count = N;
    return t.data();
}

const PREFS_ATTRIBUTE_KEY_VALUE* Row(const PREFS_ATTRIBUTE_KEY_VALUE* t, unsigned long n, int32_t value) {
    for (unsigned long i = 0; i < n; ++i)
        if (t[i].value == value) return &t[i];
    return nullptr;
}

// The web texts, replaced whole under a lock; readers keep their copy alive while they use it.
std::mutex gVisFXTextLock;
// A slot is null until its first SetVisFXTextString, and a reader has to expect that.
std::array<std::shared_ptr<const std::string>, 5> visFXTextArray;

std::atomic<bool> gNoFontLogged{false};

void LogMissingFont(int32_t image) {
    // exchange returns the old flag, so one thread alone gets to log. The flag is shared by all
    // images: a second missing font stays silent.
    if (gNoFontLogged.exchange(true)) return;
    printToLog(kLogWrite, kLogGLDebug, 0, 0, "text drawing: no glyph grid for font image %d: text is not drawn", image);
}

void Glyph(const TEXT_GLYPH& g, float dx, float dy) {
    const float x = g.dstX + dx, y = g.dstY + dy;
    glTexCoord2f(g.srcX, g.srcY); glVertex2f(x, y);
    glTexCoord2f(g.srcX, g.srcY + g.srcH); glVertex2f(x, y - g.dstH);
    glTexCoord2f(g.srcX + g.srcW, g.srcY + g.srcH); glVertex2f(x + g.dstW, y - g.dstH);
    glTexCoord2f(g.srcX + g.srcW, g.srcY); glVertex2f(x + g.dstW, y);
}

// The layout shared by the block renderer and FX 95 (which uses the whole cell width).
void LayOut(ONE_GLTEXT_BLOCK* b, const FONT_GLYPH_GRID& font, float x0, float y0, const char* text, bool fullCell,
            const std::function<void(std::span<const TEXT_GLYPH>, float)>& emit) {
    // Null text leaves the block's results untouched, whereas empty text sets them to 0 lines,
    // endY = y0 and height 0.
    if (!text) return;
    // The buffer is reused by each layout on this thread. An emit callback must therefore not keep
    // the span after it returns, nor start another layout itself.
    static thread_local std::vector<TEXT_GLYPH> lineCharactersDef;
    lineCharactersDef.clear();
    lineCharactersDef.reserve(kMaxLineGlyphs);
    auto advanceOf = [&font](int32_t g) {
        return g >= 0 && g < font.glyphCount && g < 256 ? font.advance[static_cast<size_t>(g)] : 0.0f;
    };
    // The advance of 'm' is the unit of width, so charWidth is the step of an 'm' before kerning.
    // The fallbacks below keep the later division away from zero.
    float refWidth = advanceOf('m' - font.firstChar);
    if (!(refWidth > 0)) refWidth = font.cellWidth > 0 ? font.cellWidth : 1.0f;
    const float cellAspect = font.cellWidth > 0 ? font.cellHeight / font.cellWidth : 1.0f;
    const int32_t columns = font.columns > 0 ? font.columns : 1;
    float x = x0, y = y0;
    int32_t lines = 0;
    auto endLine = [&] {
        ++lines;
        float width = 0;
        for (const TEXT_GLYPH& g : lineCharactersDef) width += g.advance;
        const bool clipped = (b->clipFlags & kTextClipHeight) && (y < -b->clipHalfHeight || y > b->clipHalfHeight);
        if (!clipped && !lineCharactersDef.empty()) {
            // x0 is the left edge, right edge or middle of the line. A width of 0.4 shifts by -0.4
            // for right and -0.2 for centre; the shift comes this late because the width is known
            // only once the line is complete.
            const float shift = b->justification == 1 ? -width : b->justification == 2 ? -width / 2 : 0.0f;
            emit(lineCharactersDef, shift);
        }
        lineCharactersDef.clear();
        y -= 0.1f * b->lineSpacing;
        x = x0;
    };
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\n') {
            endLine();
            continue;
        }
        // 0xA4 is drawn as a space, but the wrap test below looks at the original code, so a line
        // never breaks there.
        const uint8_t drawn = c == 0xA4 ? ' ' : c;
        const int32_t g = drawn - font.firstChar;
        TEXT_GLYPH glyph;
        glyph.code = c;
        glyph.fontImage = b->fontImage;
        glyph.dstX = x;
        glyph.dstY = y;
        glyph.dstW = b->charWidth;
        glyph.dstH = b->charWidth * cellAspect;
        // With charWidth 0.08, an 'm' advance of 20, a glyph advance of 10 and kerning 0.7, the
        // step is 0.08 * 10 / 20 * 0.7 = 0.028.
        glyph.advance = b->charWidth * advanceOf(g) / refWidth * b->kerning;
        x += glyph.advance;
        // A line breaks at the first space after it holds wrapColumn glyphs, never inside a word:
        // with 10, a 12-letter word stays whole. The breaking space is dropped, and 0 turns
        // wrapping off.
        const bool wraps = b->wrapColumn != 0 && lineCharactersDef.size() >= static_cast<size_t>(b->wrapColumn) && c == ' ';
        // Codes outside the font have no glyph: they are skipped (their advance is 0).
        const bool inFont = g >= 0 && g < font.glyphCount;
        // Tested before the justification shift is applied. A clipped glyph is left out but has
        // already moved x on.
        const bool clippedRight = (b->clipFlags & kTextClipRight) && glyph.dstX + glyph.dstW > b->clipRight;
        if (!wraps && inFont && !clippedRight && lineCharactersDef.size() < kMaxLineGlyphs) {
            const int32_t column = g % columns, row = g / columns;
            // With 16 columns and 32 x 40 cells, glyph 35 is column 3, row 2, so srcX = 96 and
            // srcY = 120 plus the offset. Without fullCell the source is two texels narrower while
            // the quad keeps its width, so the glyph is stretched slightly.
            glyph.srcX = static_cast<float>(column) * font.cellWidth;
            glyph.srcY = static_cast<float>(row + 1) * font.cellHeight + font.verticalOffset;
            glyph.srcW = fullCell ? font.cellWidth : font.cellWidth - 2;
            glyph.srcH = font.cellHeight;
            lineCharactersDef.push_back(glyph);
        }
        // The last character closes the line unless it is a newline, which has closed it already:
        // "a" and "a\n" both count one line.
        if (wraps || i + 1 == n) endLine();
    }
    b->lineCount = lines;
    b->endY = y;
    b->textHeight = std::fabs(y0 - y);
}

// Draws through the layout with GL; false (nothing drawn) without the font's glyph grid.
bool DrawBlock(ONE_GLTEXT_BLOCK* b, float x0, float y0, const char* text, bool fullCell) {
    if (!text) return false;
    FONT_GLYPH_GRID font;
    if (!gLayersText.GetFontGlyphGrid(b->fontImage, &font)) {
        LogMissingFont(b->fontImage);
        // Laying out an empty string still resets lineCount, endY and textHeight, so a reused
        // block does not keep the results of an earlier text.
        LayOut(b, font, x0, y0, "", fullCell, [](std::span<const TEXT_GLYPH>, float) {});
        return false;
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, font.texture);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    if (b->alphaBlend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
    }
    // The colour is packed as red, green, blue, alpha from the top byte down: 0xFF800040 is full
    // red, about half green, no blue and a quarter alpha.
    const float r = static_cast<float>((b->colour >> 24) & 255) / 255.0f, g = static_cast<float>((b->colour >> 16) & 255) / 255.0f;
    const float bl = static_cast<float>((b->colour >> 8) & 255) / 255.0f, a = static_cast<float>(b->colour & 255) / 255.0f;
    if (b->pixelFont) {
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // The whole layout runs inside this glBegin, so the callback may issue only vertex attributes;
    // texture, filter and blend state has to be set before it.
    glBegin(GL_QUADS);
    LayOut(b, font, x0, y0, text, fullCell, [&](std::span<const TEXT_GLYPH> glyphs, float shift) {
        // The shadows of a whole line go first, so none falls on top of a neighbouring letter in
        // that line.
        if (b->shadow) {
            glColor4f(0, 0, 0, b->shadowAlpha);
            for (const TEXT_GLYPH& gl : glyphs) Glyph(gl, shift + 0.004f, -0.004f);
        }
        glColor4f(r, g, bl, a);
        for (const TEXT_GLYPH& gl : glyphs) Glyph(gl, shift, 0);
    });
    glEnd();
    // Filters belong to the texture object, not to this draw, so nearest would otherwise stay in
    // force for later text from the same texture.
    if (b->pixelFont) {
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    return true;
}

void FormatTime(char* text, size_t size, const ORV_CLOCK_TIME& t, int32_t rate, bool ok) {
    std::snprintf(text, size, "%.2d:%.2d:%.2d:%.2d %dfps %s", t.hours & 31, t.minutes, t.seconds, t.frames, rate,
                  ok ? "OK" : "--");
}

}  // namespace

LayersTextSeam& LayersText() { return gLayersText; }

// Resets the whole block first, so justification, wrapping, clip limits, shadow and blending have
// to be set after this call. A kerning or line spacing of 0 means the default 0.7.
ONE_GLTEXT_BLOCK* SetupGLTextBlock(ONE_GLTEXT_BLOCK* b, int32_t fontImage, uint32_t clipFlags, float charWidth,
                                   uint8_t pixelFont, uint32_t colour, float kerning, float lineSpacing) {
    if (!b) return nullptr;
    *b = ONE_GLTEXT_BLOCK{};
    b->fontImage = fontImage;
    b->clipFlags = clipFlags;
    b->charWidth = charWidth;
    b->pixelFont = pixelFont;
    b->colour = colour;
    b->kerning = kerning == 0 ? 0.7f : kerning;
    b->lineSpacing = lineSpacing == 0 ? 0.7f : lineSpacing;
    return b;
}

// Runs the layout without any GL. The receiver adds the float it is given to each glyph's dstX, as
// Glyph does when drawing.
void LayOutTextBlock(ONE_GLTEXT_BLOCK* b, const FONT_GLYPH_GRID& font, float x0, float y0, const char* text,
                     const std::function<void(std::span<const TEXT_GLYPH>, float)>& line) {
    if (b) LayOut(b, font, x0, y0, text, false, line);
}

void DrawCompositedTextIntoLayer(ONE_GLTEXT_BLOCK* b, float x, float y, const char* text) {
    if (b) DrawBlock(b, x, y, text, false);
}

// Counts newlines, not lines, with a minimum of 1 for any non-null text: "a", "a\n" and "a\nb" all
// give 1, and null gives 0.
int32_t CountCarriageReturns(const char* text) {
    if (!text) return 0;
    int32_t n = 0;
    for (const char* p = text; *p; ++p) n += *p == '\n';
    return n ? n : 1;
}

// Each step reads at least one byte and writes at most one, so n + 1 bytes are enough.
std::unique_ptr<char[]> SimpleConvertUTF8ToAppleRomanAscii(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    auto out = std::make_unique<char[]>(n + 1);
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 0x80) {
            out[o++] = static_cast<char>(c);
        } else if (c == 0xC2 || c == 0xC3) {
            const auto next = static_cast<uint8_t>(text[i + 1]);  // the terminator when at the end
            if (next >= 0x80 && next <= 0xBF) {
                // The bytes C3 A9 give 0xC0 + 0x29 = 0xE9. The first table entry k that holds the
                // code is written as 0x80 + k; a code not in the table becomes 0x80.
                const int32_t code = (c == 0xC2 ? 0x80 : 0xC0) + (next - 0x80);
                uint8_t byte = 0x80;
                for (size_t k = 0; k < kMacRomanTable.size(); ++k)
                    if (kMacRomanTable[k] == code) {
                        byte = static_cast<uint8_t>(0x80 + k);
                        break;
                    }
                out[o++] = static_cast<char>(byte);
            }
            if (next != 0) ++i;  // both bytes are used (or dropped)
        } else {
            // Replaced byte by byte, so a three-byte character such as the euro sign comes out as
            // three asterisks.
            out[o++] = '*';
        }
    }
    out[o] = 0;
    return out;
}

// Maps 1..255 linearly onto 0.1..2.0, with larger values held at 255: 128 gives 0.1 + 127 * 1.9 /
// 254 = 1.05.
float SystemTextScale(float v) {
    if (!(v >= 1.0f)) return 0.7f;  // 0, negative and NaN
    if (v > 255.0f) v = 255.0f;
    return 0.1f + (v - 1.0f) * (1.9f / 254.0f);
}

// The buffer ends up terminated for any non-zero size. A value with no case leaves it empty, and
// DrawTextOnLayer then draws nothing.
void GetSystemTextForFX(int32_t fx1, char* text, size_t size) {
    if (!text || size == 0) return;
    text[0] = 0;
    ORV_CLOCK_TIME t;
    int32_t rate = 0;
    switch (fx1) {
        case 0: std::snprintf(text, size, "%s", kHelloText); break;
        case 1: std::snprintf(text, size, "%s", kCharSetText); break;
        case 10: GetDateTimeStringNowMP(text, size, 3); break;
        case 11: GetDateTimeStringNowMP(text, size, 1); break;
        case 12: GetDateTimeStringNowMP(text, size, 2); break;
        case 13: GetDateTimeStringNowMP(text, size, 4); break;
        case 20:
        case 21: {
            const int32_t source = fx1 - 20;
            if (EngineClocks().GetMTCSampledTimeNoConvert(&t, source, &rate)) {
                // A time that was sampled but is not valid is still shown, with 0fps and "--" in
                // place of the rate and "OK".
                const bool valid = EngineClocks().GetIsMTCValid(source);
                FormatTime(text, size, t, valid ? rate : 0, valid);
            } else {
                std::snprintf(text, size, "MTC Input not active");
            }
            break;
        }
        case 25:
        case 26: {
            const bool valid = EngineClocks().GetSMPTEAudioTimeExactFrames(fx1 - 25, &rate, &t);
            FormatTime(text, size, t, rate, valid);
            break;
        }
        case 30:
            if (!gLayersText.FormatLastActivatedPreset(text, size)) std::snprintf(text, size, "Preset - none activated");
            break;
        case 35:
        case 36: gLayersText.FormatMSCInputTriggers(fx1 == 35, text, size); break;
        case 37:
        case 38: {
            const char* cue = gLayersText.GetLastMSCOutputCue();
            std::snprintf(text, size, "%s", cue ? cue : "");
            break;
        }
        default: break;
    }
    text[size - 1] = 0;
}

void DrawTextOnLayer(ONEGLMOVIE* m) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    DoLayerRotations(m);
    // Issued last and therefore applied first: the text is scaled, then rotated, then moved to its
    // position.
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1);
    static thread_local std::array<char, kSystemTextBytes> text;
    GetSystemTextForFX(FxByte(m, 35), text.data(), text.size());
    const int32_t fontValue = TruncToInt32(FxValue(m, 36));
    int32_t image = 107;
    uint8_t pixel = 0;
    // The bound equals the number of rows in kFontKeys and has to grow with it; other values keep
    // image 107 with linear filtering.
    if (fontValue >= 0 && fontValue < 7)
        if (const PREFS_ATTRIBUTE_KEY_VALUE* row = Row(kFontKeys.data(), kFontKeys.size(), fontValue)) {
            image = row->extra[0];
            pixel = static_cast<uint8_t>(row->extra[1]);
        }
    float alpha = m->drawStrobeAlpha;
    // Clamped first because converting a negative, huge or non-finite float to an unsigned integer
    // is undefined. An alpha of 0.5 becomes 127, giving 0xFFFFFF7F.
    alpha = std::isfinite(alpha) ? (alpha < 0 ? 0 : alpha > 1 ? 1 : alpha) : 0;
    const uint32_t colour = 0xFFFFFF00u | static_cast<uint32_t>(alpha * 255.0f);
    ONE_GLTEXT_BLOCK block;
    SetupGLTextBlock(&block, image, 0, 0.08f, pixel, colour, SystemTextScale(FxValue(m, 44)), SystemTextScale(FxValue(m, 45)));
    if (text[0]) DrawBlock(&block, 0, 0, text.data(), true);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

// The buffer needs room for 64 bytes. Selectors without a case leave it unchanged, and the result
// is 0 in every case. A value that is not finite is looked up as -1, which matches no row and
// reads "none".
int32_t GetSystemTextExtendedInformation(int16_t selector, ONEGLMOVIE* m, char* text, char*) {
    if (!text || !m) return 0;
    auto menu = [](const PREFS_ATTRIBUTE_KEY_VALUE* t, unsigned long n, float v) {
        const float f = std::isfinite(v) ? v : -1.0f;
        const PREFS_ATTRIBUTE_KEY_VALUE* row = Row(t, n, TruncToInt32(f));
        return row ? row->menuText : "none";
    };
    switch (selector) {
        case 5: std::snprintf(text, 64, "%s", menu(kSystemTextKeys.data(), kSystemTextKeys.size(), FxValue(m, 35))); break;
        case 6: std::snprintf(text, 64, "%s", menu(kFontKeys.data(), kFontKeys.size(), FxValue(m, 36))); break;
        case 13: std::snprintf(text, 64, "kern"); break;
        case 14: std::snprintf(text, 64, "line height"); break;
        default: break;
    }
    return 0;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemTextKeysAutoInit(unsigned long, unsigned long* count) { return Table(kSystemTextKeys, count); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemFontTextKeysAutoInit(unsigned long, unsigned long* count) { return Table(kFontKeys, count); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemTextKerningKeysAutoInit(unsigned long, unsigned long* count) { return Table(kRangeKeys, count); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemTextLineSpaceKeysAutoInit(unsigned long, unsigned long* count) { return Table(kRangeKeys, count); }
const PREFS_ATTRIBUTE_KEY_VALUE* GetSystemJustificationKeysAutoInit(unsigned long, unsigned long* count) {
    return Table(kJustificationKeys, count);
}

// Null is stored as an empty string. The copy is made before the lock is taken, so readers do not
// wait for the allocation.
void SetVisFXTextString(int32_t index, const char* text) {
    if (index < 0 || index >= static_cast<int32_t>(visFXTextArray.size())) return;
    auto copy = std::make_shared<const std::string>(text ? text : "");
    std::lock_guard<std::mutex> lock(gVisFXTextLock);
    visFXTextArray[static_cast<size_t>(index)] = std::move(copy);
}

// Returns null for a bad index or a slot not yet set. The returned pointer keeps its string alive
// and unchanged even if the slot is replaced meanwhile.
std::shared_ptr<const std::string> GetVisFXTextString(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(visFXTextArray.size())) return nullptr;
    std::lock_guard<std::mutex> lock(gVisFXTextLock);
    return visFXTextArray[static_cast<size_t>(index)];
}

}  // namespace orv
