// The block renderer with a real glyph grid: the printable ASCII characters drawn at test time
// with Pango and Cairo into 16 cells a row, uploaded as the font texture and handed over as the
// interface image set will (the program has no font images yet).
#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <string>
#include <vector>

#include "core/seam.h"
#include "effect_fixture.h"
#include "layers/text_drawing.h"

namespace {

using namespace orv;
using orvtest::EffectGl;

constexpr int kCellW = 16, kCellH = 32, kColumns = 16, kGlyphs = 96;
GLuint gFont = 0;
std::array<float, 256> gAdvances{};

// Each glyph white on transparent in its cell, with Pango's own advance. As in the interface
// images' grids, glyph g sits one row below row g / 16 (row 0 at the top stays empty).
GLuint MakeGlyphGrid() {
    const int w = kCellW * kColumns, h = kCellH * (kGlyphs / kColumns + 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Mono 16px");
    pango_layout_set_font_description(layout, font);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    for (int g = 0; g < kGlyphs; ++g) {
        const char c[2] = {static_cast<char>(32 + g), 0};
        pango_layout_set_text(layout, c, 1);
        cairo_move_to(cr, (g % kColumns) * kCellW, (g / kColumns + 1) * kCellH + 4);
        pango_cairo_show_layout(cr, layout);
        int advance = 0, height = 0;
        pango_layout_get_pixel_size(layout, &advance, &height);
        gAdvances[static_cast<size_t>(g)] = static_cast<float>(advance);
    }
    cairo_surface_flush(surface);
    // Cairo's premultiplied BGRA, as straight RGBA.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = data + y * stride + x * 4;
            uint8_t* q = &rgba[static_cast<size_t>((y * w + x) * 4)];
            q[0] = q[1] = q[2] = 255;
            q[3] = p[3];
        }
    size_t inked = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) inked += rgba[i] > 128;
    EXPECT_GT(inked, 500u) << "Pango drew the glyphs";
    g_object_unref(layout);
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return t;
}

bool PangoGrid(int32_t image, FONT_GLYPH_GRID* f) {
    if (image != 107) return false;  // only the one font; others are missing
    f->texture = gFont;
    f->firstChar = 32;
    f->glyphCount = kGlyphs;
    f->columns = kColumns;
    f->cellWidth = kCellW;
    f->cellHeight = kCellH;
    f->advance = gAdvances;
    return true;
}

class GlyphGridGl : public EffectGl {
protected:
    // Lit pixels of one glyph drawn 0.5 units wide from (-0.25, 0.5) over black.
    int Ink(const char* text, int32_t font = 107) {
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ONE_GLTEXT_BLOCK block;
        SetupGLTextBlock(&block, font, 0, 0.5f, 1, 0xFFFFFFFF, 1, 1);
        block.alphaBlend = 1;
        DrawCompositedTextIntoLayer(&block, -0.25f, 0.5f, text);
        glFinish();
        const auto pixels = ctx->ReadPixels(0, 0, 64, 64);
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] > 128;
        return lit;
    }
};

TEST_F(GlyphGridGl, GlyphsComeFromTheirCells) {
    gFont = MakeGlyphGrid();
    const SeamFiller fill(Subsystem::Test);
    fill(LayersText().GetFontGlyphGrid, &PangoGrid);
    const int hash = Ink("#"), dot = Ink("."), space = Ink(" "), dash = Ink("-"), at = Ink("@");
    EXPECT_EQ(space, 0);
    EXPECT_GT(dot, 0);
    EXPECT_GT(dash, dot);
    EXPECT_GT(hash, dash);
    EXPECT_GT(at, dot);
    // The same glyph twice on a line doubles the ink; a font the image set lacks draws nothing.
    EXPECT_NEAR(Ink("##"), 2 * hash, hash / 5);
    EXPECT_EQ(Ink("#", 108), 0);
    glDeleteTextures(1, &gFont);
}

}  // namespace
