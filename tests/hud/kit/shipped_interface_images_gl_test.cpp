// The interface images the program ships: loaded from the resources folder the program itself
// finds (the one linked next to the build's programs), every row whose kind is made at start-up
// ends with a texture; the resource row and the on-demand pictures are the rows left without one.
// The shipped glyph fonts parse and draw, the sprite table reads, and each movie volume holds 32
// slices.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/seam.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

class ShippedInterfaceImagesGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ctx = orvtest::CurrentHeadlessGl(128, 64);
        if (!ctx) return;
        SetApplicationFolders("", "");
        LoadGraphicsImages();
    }
    static void TearDownTestSuite() {
        UnloadGraphicsImages();
        ResetAllSeams();
        ctx.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(ctx);
        ASSERT_FALSE(ResourcesFolder().empty()) << "no resources folder next to the test program";
    }
    static std::unique_ptr<platform::GlContext> ctx;
};

std::unique_ptr<platform::GlContext> ShippedInterfaceImagesGl::ctx;

TEST_F(ShippedInterfaceImagesGl, EveryRowMadeAtStartUpHasATexture) {
    std::vector<int> missing;
    for (int16_t i = 0; i < kInterfaceImageCount; ++i) {
        const ONEGL_IMAGE_TEXTURE& row = GetGLImageTexture(i);
        if (row.kind == kImageKindResource || row.kind == kImageKindPicture) {
            // Not made at start-up by design: no resource file holds row 76's picture, and rows
            // 122 and 123 are drawn from their files when first asked for.
            EXPECT_EQ(row.texture, 0u) << "row " << i;
            continue;
        }
        if (row.texture == 0 || row.width <= 0 || row.height <= 0) missing.push_back(i);
    }
    EXPECT_TRUE(missing.empty()) << "rows without a texture: " << ::testing::PrintToString(missing);
    for (int i : {76, 122, 123})
        EXPECT_TRUE(GetGLImageTexture(static_cast<int16_t>(i)).kind == kImageKindResource ||
                    GetGLImageTexture(static_cast<int16_t>(i)).kind == kImageKindPicture);
    // The on-demand pictures' files are shipped all the same.
    for (int i : {122, 123})
        EXPECT_TRUE(std::filesystem::is_regular_file(ResourcesFolder() + "/finished elements/" +
                                                     GetGLImageTexture(static_cast<int16_t>(i)).name + ".png"))
            << "row " << i;
    // Rows whose drawing depends on their shape: the tab and the on/off toggle are drawn by halves,
    // the lozenge by 90-texel caps.
    EXPECT_EQ(GetGLImageTexture(63).height % 2, 0);
    EXPECT_EQ(GetGLImageTexture(62).height % 2, 0);
    EXPECT_GT(GetGLImageTexture(79).width, 180);
    EXPECT_EQ(GetGLImageTexture(71).target, static_cast<uint32_t>(GL_TEXTURE_2D));
}

TEST_F(ShippedInterfaceImagesGl, GlyphFontsAndSpriteTable) {
    for (int i : {1, 2, 115, 116, 117, 119, 120, 121}) {
        const ONEGL_IMAGE_TEXTURE& font = GetGLImageTexture(static_cast<int16_t>(i));
        ASSERT_TRUE(font.glyphTable) << "row " << i;
        const BM_GLYPH_TABLE& table = *font.glyphTable;
        EXPECT_GT(table.lineHeight, 0) << "row " << i;
        EXPECT_GT(table.base, 0) << "row " << i;
        EXPECT_EQ(table.scaleWidth, font.width) << "row " << i;
        EXPECT_EQ(table.scaleHeight, font.height) << "row " << i;
        // Every ASCII letter and digit has a glyph inside the atlas.
        for (char32_t c : std::u32string(U"AZaz09")) {
            const BM_GLYPH& g = table.glyphs[c];
            EXPECT_EQ(g.id, static_cast<int16_t>(c)) << "row " << i;
            EXPECT_GT(g.width, 0) << "row " << i;
            EXPECT_GT(g.xAdvance, 0) << "row " << i;
            EXPECT_LE(g.x + g.width, font.width) << "row " << i;
            EXPECT_LE(g.y + g.height, font.height) << "row " << i;
        }
    }
    // Latin-1 letters for UTF-8 text, and the Arabic letters of the Arabic body font.
    EXPECT_GT(GetGLImageTexture(121).glyphTable->glyphs[0xE9].width, 0);
    EXPECT_GT(GetGLImageTexture(1).glyphTable->glyphs[0x628].width, 0);

    const ONEGL_IMAGE_TEXTURE& coins = GetGLImageTexture(118);
    ASSERT_TRUE(coins.spriteTable);
    ASSERT_GT(coins.spriteTable->count, 0);
    for (int i = 0; i < coins.spriteTable->count; ++i) {
        const SPRITE_ENTRY& e = coins.spriteTable->entries[static_cast<size_t>(i)];
        EXPECT_FALSE(e.name.empty());
        // x (b) and y (a) place the sprite of width c and height d inside the sheet.
        EXPECT_GT(e.c, 0);
        EXPECT_GT(e.d, 0);
        EXPECT_LE(e.b + e.c, coins.width) << e.name;
        EXPECT_LE(e.a + e.d, coins.height) << e.name;
    }
}

// A shipped glyph font draws UTF-8 text through the glyph-text call: pixels light inside the box,
// none before its left edge.
TEST_F(ShippedInterfaceImagesGl, ShippedGlyphFontDrawsText) {
    glViewport(0, 0, 128, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 128, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int font : {116, 119, 121}) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawColouredGLTextUsingBMTexture(static_cast<int16_t>(font), kGLTextUTF8, 0xFFFFFFFF, 0, 0, "Hé", 20, 50, 100,
                                         40);
        glFinish();
        const auto pixels = ctx->ReadPixels(0, 0, 128, 64);
        int lit = 0, left = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                if (pixels[static_cast<size_t>(y * 128 + x) * 4] > 100) (x < 18 ? left : lit)++;
        EXPECT_GT(lit, 10) << "font row " << font;
        EXPECT_EQ(left, 0) << "font row " << font;
    }
    glDisable(GL_BLEND);
}

// Texts of the shipped character grids drawn again are drawn from a kept texture of the whole
// text: every pixel stays as the glyph by glyph drawing left it (over a coloured ground, with a
// translucent text colour, additive fonts included), and a text placed between pixels, drawn
// through a scaling projection or drawn without blending (by a font that does not blend its own)
// is still drawn glyph by glyph, with the same pixels as its first drawing. The font's texture stays bound afterwards, as after the glyphs.
TEST_F(ShippedInterfaceImagesGl, TextDrawnAgainKeepsEveryPixel) {
    struct PLACE {
        float x, y, scale;
        bool blend, kept;
    };
    // Without blending the glyphs' empty texels overwrite pixels: those texts too stay glyph by glyph.
    const PLACE places[] = {
        {3, 20, 1, true, true}, {3.5f, 20, 1, true, false}, {3, 20, 0.75f, true, false}, {3, 20, 1, false, false}};
    const char* text = "Render 12.5 ms |Wj@_~ 0%";
    int grids = 0, kept = 0;
    for (int16_t font = 0; font < kInterfaceImageCount; ++font) {
        const ONEGL_IMAGE_TEXTURE& grid = GetGLImageTexture(font);
        if (grid.kind != kImageKindGrid || grid.texture == 0) continue;
        ++grids;
        for (const PLACE& place : places) {
            DropKeptHudTexts(true);
            std::vector<std::vector<uint8_t>> frames;
            for (int pass = 0; pass < 3; ++pass) {
                glViewport(0, 0, 128, 64);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(0, 128 * place.scale, 0, 64 * place.scale, -1, 1);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                glDisable(GL_TEXTURE_RECTANGLE_ARB);
                if (place.blend) glEnable(GL_BLEND);
                else glDisable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glClearColor(0.2f, 0.4f, 0.6f, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                DrawColouredGLTextUsingTexture(font, kGLTextFill, 0xFFCC40D0, 0x40102080, 0, text, place.x, place.y,
                                               120, 16);
                GLint bound = 0;
                glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
                EXPECT_EQ(static_cast<uint32_t>(bound), grid.texture) << grid.name;
                glFinish();
                frames.push_back(ctx->ReadPixels(0, 0, 128, 64));
            }
            // A font whose glyphs' ink overlaps (an italic) keeps drawing glyph by glyph.
            const std::string where = std::string(grid.name) + " at " + std::to_string(place.x) + " x" +
                                      std::to_string(place.scale) + (place.blend ? "" : " unblended");
            if (place.kept) {
                kept += KeptHudTextTextures();
            } else if (place.blend || !(grid.flags & kInterfaceImageAdditive)) {
                EXPECT_EQ(KeptHudTextTextures(), 0) << where;
            }
            EXPECT_TRUE(frames[1] == frames[0]) << where;
            EXPECT_TRUE(frames[2] == frames[0]) << where;
        }
    }
    EXPECT_GT(grids, 0);
    EXPECT_GT(kept, grids / 2);
    glDisable(GL_BLEND);
    DropKeptHudTexts(true);
}

// The transport buttons as the Transport tab draws them: the light button face, then the symbol
// 10 texels wide in the page's dark tints. Each shipped symbol shows as dark ink on the face, and
// the four (play, play backwards, rewind, stop) differ from each other: artwork on a dark round
// plate made all four the same dark dot.
TEST_F(ShippedInterfaceImagesGl, TransportSymbolsReadOnTheButtonFace) {
    glViewport(0, 0, 128, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 128, 64, 0, -1, 1);  // y down, as the HUD draws
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    struct Symbol {
        int16_t image;
        uint32_t tint;
    };
    const Symbol symbols[] = {{72, 0x00004CFF}, {73, 0x00004CFF}, {74, 0x000019FF}, {75, 0x000033FF}};
    for (int i = 0; i < 4; ++i) {
        const CGRect face{static_cast<float>(4 + 30 * i), 20, 24, 22};
        DrawStretchedGLTexture(6, 0, &face, 0xFFFFFFFF);
        DrawTexturedGLRect(8, symbols[i].image, static_cast<int16_t>(4 + 30 * i + 7), 26, 10, 10, symbols[i].tint);
    }
    glFinish();
    const auto pixels = ctx->ReadPixels(0, 0, 128, 64);
    // Read back bottom row first: the HUD's y (down) is 63 - y.
    auto brightness = [&](int x, int y) {
        const uint8_t* p = &pixels[static_cast<size_t>((63 - y) * 128 + x) * 4];
        return (p[0] + p[1] + p[2]) / 3;
    };
    std::vector<std::vector<bool>> masks;
    for (int i = 0; i < 4; ++i) {
        std::vector<bool> dark;
        int inked = 0, face = 0;
        for (int y = 26; y < 36; ++y)
            for (int x = 4 + 30 * i + 7; x < 4 + 30 * i + 17; ++x) {
                const int b = brightness(x, y);
                dark.push_back(b < 50);
                inked += b < 50;
                face += b > 80;
            }
        EXPECT_GE(inked, 12) << "symbol " << i << " shows dark ink";
        EXPECT_GE(face, 20) << "symbol " << i << " leaves the light face round it";
        EXPECT_LE(inked, 80) << "symbol " << i << " is more than a dark block";
        masks.push_back(dark);
    }
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            int differ = 0;
            for (size_t k = 0; k < masks[a].size(); ++k) differ += masks[a][k] != masks[b][k];
            EXPECT_GE(differ, 8) << "symbols " << a << " and " << b << " look alike";
        }
    glDisable(GL_BLEND);
}

// Each shipped movie volume fills all 32 slices: a movie short of frames would leave the last
// slices black.
TEST_F(ShippedInterfaceImagesGl, MovieVolumesHave32Slices) {
    for (int i = 28; i <= 31; ++i) {
        const ONEGL_IMAGE_TEXTURE& row = GetGLImageTexture(static_cast<int16_t>(i));
        ASSERT_EQ(row.target, static_cast<uint32_t>(GL_TEXTURE_3D)) << row.name;
        ASSERT_NE(GetInterfaceImage3DTexture(i), 0u) << row.name;
        glBindTexture(GL_TEXTURE_3D, row.texture);
        GLint w = 0, h = 0, d = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &d);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 64);
        EXPECT_EQ(d, 32);
        std::vector<uint8_t> texels(static_cast<size_t>(64) * 64 * 32 * 4);
        glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_3D, 0);
        int litSlices = 0;
        for (int s = 0; s < 32; ++s) {
            bool lit = false;
            for (size_t t = static_cast<size_t>(s) * 64 * 64; t < static_cast<size_t>(s + 1) * 64 * 64 && !lit; ++t)
                lit = texels[t * 4] > 40 || texels[t * 4 + 1] > 40 || texels[t * 4 + 2] > 40;
            litSlices += lit;
        }
        // The tube crosses every slice; the other solids at least half of them.
        if (i == 30) EXPECT_EQ(litSlices, 32) << row.name;
        else EXPECT_GE(litSlices, 16) << row.name;
    }
}

}  // namespace
