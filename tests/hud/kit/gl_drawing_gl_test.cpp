// The HUD's plain GL drawing read back from a 64x64 offscreen buffer: text boxes by their flags,
// and textured rectangles upright or flipped inside a narrowed view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

class GlDrawingGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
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

// Texts of 10,000 characters, with control bytes, with broken UTF-8 sequences or an embedded
// zero: each draws inside its box (or not at all) and leaves everything around it untouched.
TEST_F(GlDrawingGl, BadTextsStayInTheirBox) {
    const std::string texts[] = {
        std::string(10000, 'I'),
        std::string("\x01\x02I\x7F\x1B\x08I", 7),
        "\xC3",                // a lead byte with nothing after it
        "\xFF\xFE\xFDI",        // bytes that never start a sequence
        "\xE2\x82I",            // a three-byte sequence cut short
        "\xC0\xAFI",            // an overlong form
        std::string("I\0IIII", 6),
    };
    for (uint32_t flags : {0u, kGLTextUTF8}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(flags) + ": " + text.substr(0, 8));
            Clear();
            // The 30 by 12 box at (10, 20).
            DrawColouredGLTextUsingTexture(91, flags, 0xFFFFFFFF, 0, 0, text.c_str(), 10, 20, 30, 12);
            EXPECT_EQ(At(9, 25), 'k');
            EXPECT_EQ(At(40, 25), 'k');
            EXPECT_EQ(At(50, 25), 'k');
            EXPECT_EQ(At(20, 33), 'k');
            EXPECT_EQ(At(20, 18), 'k');
        }
    }
    // The long text still shows its first characters.
    Clear();
    DrawColouredGLTextUsingTexture(91, 0, 0xFFFFFFFF, 0, 0, texts[0].c_str(), 10, 20, 30, 12);
    EXPECT_EQ(At(14, 25), 'w');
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

// An interface image made of coloured blocks, put into the image table as the loader would (these
// rows have no artwork file in the test world).
GLuint MakeImage(int16_t index, int w, int h, char (*colourAt)(int x, int y)) {
    std::vector<uint8_t> texels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = colourAt(x, y);  // y = 0 is the image's top row
            texels.push_back(c == 'r' || c == 'w' ? 255 : 0);
            texels.push_back(c == 'g' || c == 'w' ? 255 : 0);
            texels.push_back(c == 'b' || c == 'w' ? 255 : 0);
            texels.push_back(255);
        }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(index);
    image.texture = tex;
    image.width = static_cast<int16_t>(w);
    image.height = static_cast<int16_t>(h);
    return tex;
}

void ForgetImage(int16_t index) {
    ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(index);
    glDeleteTextures(1, &image.texture);
    image.texture = 0;
    image.width = image.height = 0;
}

// The bevel: 0x20 lights the top and left edges and shades the right and bottom ones, 0x40 the
// other way round; both bits or neither draw nothing.
TEST_F(GlDrawingGl, BevelByFlags) {
    struct Case {
        uint32_t flags;
        const char* edges;  // top, left, right, bottom
    };
    const Case cases[] = {{0x20, "wwkk"}, {0x40, "kkww"}, {0x60, "bbbb"}, {0, "bbbb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Clear();
        DrawColouredGLRect(0x0000FFFF, 10, 10, 40, 40);
        const CGRect box{10, 10, 40, 40};
        DrawGLCGOutlineHilite(c.flags, &box);
        EXPECT_EQ((std::string{At(30, 49), At(10, 30), At(49, 30), At(30, 10)}), c.edges);
        EXPECT_EQ(At(30, 30), 'b');
    }
    // The text box takes the bevel of its flags too.
    Clear();
    DrawColouredGLTextUsingTexture(91, kGLTextFill | kGLTextRaised, 0xFFFFFFFF, 0x0000FFFF, 0, nullptr, 10, 10, 40, 40);
    EXPECT_EQ(At(30, 49), 'w');
    EXPECT_EQ(At(30, 10), 'k');
}

// Colours are 0xRRGGBBAA; alpha 0 changes nothing under normal blending.
TEST_F(GlDrawingGl, ColourWordsAndAlpha) {
    Clear();
    DrawColouredGLRect(0xFF0000FF, 0, 0, 32, 64);
    DrawColouredGLRect(0x00FF00FF, 32, 0, 32, 64);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawColouredGLRect(0xFFFFFF00, 0, 0, 64, 64);
    glDisable(GL_BLEND);
    EXPECT_EQ(At(10, 10), 'r');
    EXPECT_EQ(At(50, 10), 'g');
}

// Nine slices keep their 6-unit corners unscaled; three slices scale the caps to the height.
TEST_F(GlDrawingGl, StretchedImages) {
    // Image 77 (row 0): 16 by 16, its four 6 by 6 corners red, the rest green.
    MakeImage(77, 16, 16, [](int x, int y) { return (x < 6 || x >= 10) && (y < 6 || y >= 10) ? 'r' : 'g'; });
    Clear();
    const CGRect nine{8, 8, 48, 48};
    DrawStretchedGLTexture(0, 0, &nine, 0);
    EXPECT_EQ(At(13, 13), 'r');  // the corner's last unit
    EXPECT_EQ(At(14, 14), 'g');
    EXPECT_EQ(At(50, 50), 'r');
    EXPECT_EQ(At(49, 49), 'g');
    EXPECT_EQ(At(10, 30), 'g');  // the left edge stretches the middle rows only
    EXPECT_EQ(At(7, 7), 'k');
    ForgetImage(77);
    // Image 79 (row 2, cap 90 texels): 200 by 20, its left 90 columns red, right 90 blue. Into a
    // rectangle 4 high the caps are 4 x 90 / 20 = 18 units wide.
    MakeImage(79, 200, 20, [](int x, int) { return x < 90 ? 'r' : x >= 110 ? 'b' : 'g'; });
    Clear();
    const CGRect three{4, 10, 56, 4};
    DrawStretchedGLTexture(2, 0, &three, 0xFFFFFFFF);
    EXPECT_EQ((std::string{At(4, 11), At(21, 11), At(23, 11), At(40, 11), At(43, 11), At(59, 11), At(60, 11)}),
              "rrggbbk");
    ForgetImage(79);
    // An unloaded image draws nothing; an unknown row too.
    Clear();
    DrawStretchedGLTexture(0, 0, &nine, 0);
    DrawStretchedGLTexture(8, 0, &nine, 0);
    EXPECT_EQ(At(30, 30), 'k');
}

// Image flags: natural size draws the image at its own size but keeps the click box asked for;
// the halves pick the image's upper or lower half.
TEST_F(GlDrawingGl, ImageFlagsAndClickBoxes) {
    MakeImage(23, 8, 8, [](int, int y) { return y < 4 ? 'r' : 'b'; });  // upper half red
    Clear();
    InitClickBoxDraw(0);
    SetDrawingScreenClickBoxDraw(0, 1);
    DrawTexturedGLRectWithClickBox(kImageFlagNaturalSize, 23, 10, 10, 40, 40, 0xFFFFFFFF, 55, 1, 2);
    EndClickBoxDraw(0);
    EXPECT_EQ(At(12, 16), 'r');
    EXPECT_EQ(At(12, 12), 'b');
    EXPECT_EQ(At(20, 20), 'k');
    Point p;
    p.h = 45, p.v = 45;
    int32_t id = 0;
    EXPECT_TRUE(SearchCurrentClickBoxes(0, 1, p, &id, nullptr, nullptr, nullptr));
    EXPECT_EQ(id, 55);
    for (uint32_t half : {kImageFlagUpperHalf, kImageFlagLowerHalf}) {
        Clear();
        DrawTexturedGLRect(half, 23, 0, 0, 64, 64, 0xFFFFFFFF);
        EXPECT_EQ(At(32, 32), half == kImageFlagUpperHalf ? 'r' : 'b');
    }
    ForgetImage(23);
}

// A multi-line button draws each line 12 units lower, from a copy of the text; with 0x200 it
// leaves out the whole text and the click box.
TEST_F(GlDrawingGl, MultiLineTextButton) {
    char text[] = "B\n\nB";
    for (uint32_t flags : {kGLTextMultiLine | kGLTextNoSingleLine, kGLTextMultiLine}) {
        SCOPED_TRACE(flags);
        Clear();
        InitClickBoxDraw(0);
        DrawColouredGLTextUsingTextureClickBox(91, flags, 0xFFFFFFFF, 0, 0, text, 10, 40, 40, 12, 7, 0, 0);
        EXPECT_EQ(GetBuildingClickBoxCount(0), flags & kGLTextNoSingleLine ? 0 : 1);
        EXPECT_EQ(At(12, 45), 'w');  // the first line's B
        EXPECT_EQ(At(12, 33), 'w');  // the second line's, 12 lower (no empty line between)
        EXPECT_EQ(At(12, 21), 'k');
        EXPECT_STREQ(text, "B\n\nB");
    }
    // With no click id and flags 0 the click-box-only call draws nothing and registers the box.
    Clear();
    InitClickBoxDraw(0);
    DrawColouredGLTextClickBox(91, 0, 0, 0xFFFFFFFF, 0, "x", 10, 10, 20, 20, 3, 0, 0);
    EXPECT_EQ(GetBuildingClickBoxCount(0), 1);
    EXPECT_EQ(At(15, 15), 'k');
}

// The vertical slider's boxes: arrows at the ends, the thumb over the track where its value puts
// it (the first value at the top), and its scroller registered.
TEST_F(GlDrawingGl, VerticalSliderBoxes) {
    ClearGLScrollers();
    Clear();
    InitClickBoxDraw(0);
    SetDrawingScreenClickBoxDraw(0, 2);
    int32_t value = 0;
    // 224 high: a 192-unit track; the thumb is 192 x 12 / 35 long, hanging from the track's top.
    DrawGLVerticalSlider(0, 0, 0, 15, 224, 0, 35, 12, &value, 2, 600, 9, 0);
    EndClickBoxDraw(0);
    struct Probe {
        short v;
        int32_t part;
    };
    for (const Probe& p : {Probe{220, 0}, Probe{150, 4}, Probe{100, 5}, Probe{5, 1}}) {
        Point at;
        at.h = 5, at.v = p.v;
        int32_t id = 0, v1 = 0, v2 = -1;
        ASSERT_TRUE(SearchCurrentClickBoxes(0, 2, at, &id, &v1, &v2, nullptr)) << p.v;
        EXPECT_EQ(id, 600);
        EXPECT_EQ(v1, 9);
        EXPECT_EQ(v2, p.part) << p.v;
    }
    float scale = 0;
    int32_t* pointer = nullptr;
    ASSERT_TRUE(FindScrollerValuesForClick(2, 600, 9, nullptr, nullptr, nullptr, nullptr, &scale, &pointer));
    EXPECT_EQ(pointer, &value);
    EXPECT_FLOAT_EQ(scale, 192.0f / 35);
    ClearGLScrollers();
}

}  // namespace
