/*
 * Turns ranges of characters into a PNG atlas and a matching text description. One glyph list
 * carries the data through the steps: the first pass measures each character on a scratch surface,
 * packing then gives each glyph its place, and the last loop draws it and writes its line from the
 * same numbers. The atlas surface can only be created after packing, which settles its height. A
 * failure to write either file makes the result false.
 */
#include "glyph_atlas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPadding = 2;  // clear texels around every glyph, so linear filtering never bleeds

// Encodes one code point in one to three bytes: 0x621 gives 0xC0 | 0x18 and 0x80 | 0x21, so D8 A1.
// From 0x10000 up the string comes back empty.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

struct Glyph {
    char32_t code;
    // Both boxes are in pixels from the layout's top-left; ink bounds the visible marks, logical
    // gives the advance.
    PangoRectangle ink, logical;
    int x = 0, y = 0;  // top-left of the ink in the atlas
};

}  // namespace

bool WriteGlyphAtlas(const std::filesystem::path& folder, const GlyphAtlasSpec& spec) {
    // Measure every character on a scratch surface first.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* sc = cairo_create(scratch);
    PangoLayout* layout = pango_cairo_create_layout(sc);
    PangoFontDescription* face = pango_font_description_from_string(spec.face);
    // An absolute size is in device units, so the font resolution does not scale it as it would a
    // point size.
    pango_font_description_set_absolute_size(face, spec.pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, face);

    // Line height and baseline from a line of ordinary text.
    pango_layout_set_text(layout, "Hg", -1);
    PangoRectangle lineInk, lineLogical;
    pango_layout_get_pixel_extents(layout, &lineInk, &lineLogical);
    const int lineHeight = lineLogical.height;
    const int base = PANGO_PIXELS(pango_layout_get_baseline(layout));

    std::vector<Glyph> glyphs;
    for (const auto& range : spec.ranges)
        for (char32_t c = range.first; c <= range.second; ++c) {
            const std::string text = Utf8(c);
            pango_layout_set_text(layout, text.c_str(), -1);
            // Characters that no font can show are dropped before they reach the list, so they
            // take no atlas space and get no line.
            if (pango_layout_get_unknown_glyphs_count(layout) > 0) continue;
            Glyph g{c, {}, {}};
            pango_layout_get_pixel_extents(layout, &g.ink, &g.logical);
            glyphs.push_back(g);
        }

    // Shelf packing, widest first along rows of the atlas width.
    const int atlasWidth = spec.atlasWidth;
    int penX = kPadding, penY = kPadding, shelf = 0;
    for (Glyph& g : glyphs) {
        // A space has no ink but stays in the list, because its advance is still needed.
        const int w = std::max(g.ink.width, 0), h = std::max(g.ink.height, 0);
        // With a width of 256, penX 230 and a glyph 25 wide, 230 + 25 + 2 is 257, so a new row
        // starts below the tallest glyph of this one.
        if (penX + w + kPadding > atlasWidth) {
            penX = kPadding;
            penY += shelf + kPadding;
            shelf = 0;
        }
        g.x = penX, g.y = penY;
        penX += w + kPadding;
        shelf = std::max(shelf, h);
    }
    // The last row is still open, so its shelf is added: 100 + 30 + 2 needs 132, and doubling from
    // 16 stops at 256.
    int atlasHeight = 16;
    while (atlasHeight < penY + shelf + kPadding) atlasHeight *= 2;

    cairo_surface_t* atlas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, atlasWidth, atlasHeight);
    cairo_t* c = cairo_create(atlas);
    PangoLayout* draw = pango_cairo_create_layout(c);
    pango_layout_set_font_description(draw, face);
    cairo_set_source_rgba(c, spec.r, spec.g, spec.b, 1);

    std::string fnt;
    char line[256];
    std::snprintf(line, sizeof line, "info face=\"%s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 padding=0,0,0,0\n",
                  spec.face, spec.pixels);
    fnt += line;
    std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n", lineHeight,
                  base, atlasWidth, atlasHeight);
    fnt += line;
    std::snprintf(line, sizeof line, "page id=0 file=\"%s\"\n", spec.name);
    fnt += line;
    std::snprintf(line, sizeof line, "chars count=%zu\n", glyphs.size());
    fnt += line;
    for (const Glyph& g : glyphs) {
        const std::string text = Utf8(g.code);
        pango_layout_set_text(draw, text.c_str(), -1);
        // The layout's top-left goes where the ink's top-left lands at (g.x, g.y).
        cairo_move_to(c, g.x - g.ink.x, g.y - g.ink.y);
        pango_cairo_show_layout(c, draw);
        std::snprintf(line, sizeof line,
                      "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
                      static_cast<unsigned>(g.code), g.x, g.y, std::max(g.ink.width, 0), std::max(g.ink.height, 0),
                      g.ink.x, g.ink.y, g.logical.width);
        fnt += line;
    }
    cairo_surface_flush(atlas);

    bool ok = cairo_surface_write_to_png(atlas, (folder / spec.name).string().c_str()) == CAIRO_STATUS_SUCCESS;
    std::string base_name(spec.name);
    base_name.resize(base_name.find('.'));
    if (FILE* f = std::fopen((folder / (base_name + ".fnt")).string().c_str(), "wb")) {
        ok &= std::fwrite(fnt.data(), 1, fnt.size(), f) == fnt.size();
        // Buffered data may only fail to reach the disk here, so closing counts towards the result
        // too.
        ok &= std::fclose(f) == 0;
    } else {
        ok = false;
    }
    if (!ok) std::fprintf(stderr, "orvanetz-hud-artwork: cannot write the glyph font %s\n", spec.name);

    g_object_unref(draw);
    cairo_destroy(c);
    cairo_surface_destroy(atlas);
    pango_font_description_free(face);
    g_object_unref(layout);
    cairo_destroy(sc);
    cairo_surface_destroy(scratch);
    return ok;
}
