// The HUD's plain GL drawing read back from a 64x64 offscreen buffer: text boxes by their flags,
// and textured rectangles upright or flipped inside a narrowed view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hud/kit/gl_drawing.h"
#include "platform/gl/gl.h"

namespace {

using namespace orv;

class GlDrawingGl : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetGlBackend(platform::GlBackend::Headless);
        std::string err;
        platform::GlDrawableDesc desc;
        desc.width = desc.height = 64;
        ctx = platform::GlContext::Create(nullptr, desc, &err);
        ASSERT_TRUE(ctx) << err;
        ASSERT_TRUE(ctx->MakeCurrent());
    }
    // A pixel projection over the whole buffer, cleared to black.
    void Clear() {
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 64, 0, 64, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // 'r', 'g', 'b', 'w' or 'k' at a pixel, y upwards.
    char At(int x, int y) {
        glFinish();
        auto p = ctx->ReadPixels(x, y, 1, 1);
        const bool r = p[0] > 128, g = p[1] > 128, b = p[2] > 128;
        if (r && g && b) return 'w';
        if (r && !g && !b) return 'r';
        if (!r && g && !b) return 'g';
        if (!r && !g && b) return 'b';
        if (!r && !g && !b) return 'k';
        return '?';
    }
    std::unique_ptr<platform::GlContext> ctx;
};

// Fill (flag 1), outline (flag 2, none for colour 0) and text, each only when asked for.
TEST_F(GlDrawingGl, TextBoxByFlags) {
    struct Case {
        uint32_t flags;
        uint32_t outline;
        const char* text;
        char inside, edge, glyph;  // a fill pixel, the box's left edge, a lit pixel of the first glyph
    };
    const Case cases[] = {
        {kGLTextFill, 0x00FF00FF, "I", 'b', 'b', 'w'},
        {kGLTextFill | kGLTextOutline, 0x00FF00FF, "I", 'b', 'g', 'w'},
        {kGLTextFill | kGLTextOutline, 0, "I", 'b', 'b', 'w'},
        {kGLTextOutline, 0xFF0000FF, "I", 'k', 'r', 'w'},
        {kGLTextFill, 0, nullptr, 'b', 'b', 'b'},
        {0, 0, "", 'k', 'k', 'k'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Clear();
        // A 30 by 12 box at (10, 20): its text starts at x 12, the glyph's rows at y 22 to 28.
        DrawColouredGLTextUsingTexture(91, c.flags, 0xFFFFFFFF, 0x0000FFFF, c.outline, c.text, 10, 20, 30, 12);
        EXPECT_EQ(At(35, 30), c.inside);
        EXPECT_EQ(At(10, 25), c.edge);
        EXPECT_EQ(At(14, 25), c.glyph);  // the middle column of "I"
        EXPECT_EQ(At(9, 25), 'k');       // nothing outside the box
    }
    // Text longer than its box stops at the last character that fits.
    Clear();
    DrawColouredGLTextUsingTexture(91, 0, 0xFFFFFFFF, 0, 0, "IIIIIIII", 10, 20, 20, 12);
    EXPECT_EQ(At(14 + 2 * kGridGlyphAdvance, 25), 'w');
    EXPECT_EQ(At(14 + 3 * kGridGlyphAdvance, 25), 'k');
}

// The texture's first row at the top of the rectangle, or at its bottom when flipped; the view
// narrowed to the rectangle keeps everything else untouched.
TEST_F(GlDrawingGl, TexturedRectanglesUprightAndFlipped) {
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    const CGRect cell{16, 8, 32, 40};
    const CGRect source{0, 0, 2, 2};
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "upright");
        Clear();
        SetSubClipRect(nullptr, cell);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glColor4f(1, 1, 1, 1);
        // Drawn larger than the cell: the narrowed view cuts it.
        const CGRect bigger{0, 0, 64, 64};
        if (flipped) DrawFlippedGLCGRectWithTexture(0, cell, source);
        else DrawGLCGRectWithTexture(0, cell, source);
        const std::string quadrants = {At(20, 44), At(44, 44), At(20, 12), At(44, 12)};
        EXPECT_EQ(quadrants, flipped ? "bwrg" : "rgbw");
        EXPECT_EQ(At(8, 30), 'k');
        SetSubClipRect(nullptr, cell);
        DrawGLCGRectWithTexture(0, bigger, source);
        EXPECT_EQ(At(8, 30), 'k');
        EXPECT_EQ(At(56, 30), 'k');
        EXPECT_EQ(At(30, 4), 'k');
    }
    glDeleteTextures(1, &tex);
}

}  // namespace
