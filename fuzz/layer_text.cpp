// LIBS: orv_layers orv_engine orv_core
// Texts that layers draw come from peers (web texts, MSC cue texts, file names): the strict UTF-8
// decoder, the Mac OS Roman conversion and the block layout on arbitrary bytes. No crash, the
// decoder agrees with the core's UTF-8 check, and the layout keeps its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/textcodec.h"
#include "layers/text_drawing.h"
#include "layers/thick_wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Up to the first zero byte, as the drawing code sees a text.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

    const char* p = text.c_str();
    std::size_t characters = 0;
    while (p && *p) {
        std::int32_t code = -1;
        const char* next = orv::utf8_iterate(p, &code);
        if (next && (next <= p || next > text.c_str() + text.size() || code < 0 || code > 0x10FFFF)) std::abort();
        p = next;
        ++characters;
    }
    if ((p != nullptr) != orv::IsValidUtf8(text)) std::abort();

    auto converted = orv::SimpleConvertUTF8ToAppleRomanAscii(text.c_str());
    if (!converted || std::strlen(converted.get()) > text.size()) std::abort();

    orv::FONT_GLYPH_GRID font;
    font.glyphCount = 96;
    font.columns = 16;
    font.cellWidth = 8;
    font.cellHeight = 16;
    font.advance.fill(8);
    orv::ONE_GLTEXT_BLOCK block;
    orv::SetupGLTextBlock(&block, 107, size % 4, 0.05f, 0, 0xFFFFFFFF, 0, 0);
    block.wrapColumn = static_cast<std::int32_t>(size % 13);
    block.justification = static_cast<std::int32_t>(size % 3);
    std::size_t drawn = 0;
    orv::LayOutTextBlock(&block, font, 0, 0, text.c_str(), [&](std::span<const orv::TEXT_GLYPH> glyphs, float) {
        if (glyphs.size() > orv::kMaxLineGlyphs) std::abort();
        drawn += glyphs.size();
    });
    if (drawn > text.size() || block.lineCount < 0 || static_cast<std::size_t>(block.lineCount) > text.size() + 1) std::abort();
    (void)characters;
    return 0;
}
