// Glyph fonts for the HUD: a picture holding the glyphs of a font face, packed in shelves, and a
// text description beside it ("<name up to its first dot>.fnt") with one "common" line (line height,
// baseline, atlas size) and one "char id=..." line per glyph (its rectangle in the atlas, its
// offsets from the pen at the line's top and its advance), drawn with Pango.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

struct GlyphAtlasSpec {
    const char* name;   // the atlas file name; the description takes its stem
    const char* face;   // a Pango face description, e.g. "DejaVu Sans Bold"
    int pixels;         // the face's size in pixels
    double r, g, b;     // the glyphs' colour
    int atlasWidth;     // texels across; the height is the next power of two that holds every glyph
    std::vector<std::pair<char32_t, char32_t>> ranges;  // inclusive code-point ranges, each below 2000
};

bool WriteGlyphAtlas(const std::filesystem::path& folder, const GlyphAtlasSpec& spec);
