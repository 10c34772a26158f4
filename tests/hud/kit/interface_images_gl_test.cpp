// Loading the interface images from a folder of files: image files into textures (a truncated or
// missing file leaves its row unloaded), glyph fonts with their ".fnt" text, sprite tables and
// character grids rendered from the font table; text drawn with a loaded grid, read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/register.h"
#include "layers/volume_fx.h"
#include "platform/gl/gl.h"
#include "platform/media/encode.h"
#include "platform/toolbox/toolbox.h"
#include "core/textcodec.h"
#include "shell/fonts.h"
#include "support/test_movies.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

class InterfaceImagesGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        folder = std::filesystem::temp_directory_path() /
                 ("hud-images-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        UnloadGraphicsImages();
        ResetAllSeams();
        std::filesystem::remove_all(folder);
    }
    void WritePng(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgb;
        for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
        std::string err;
        ASSERT_TRUE(platform::WriteStillImagePNG((folder / name).string(), rgb.data(), w * 3, w, h, &err)) << err;
    }
    void WriteText(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    std::unique_ptr<platform::GlContext> ctx;
    std::filesystem::path folder;
};

TEST_F(InterfaceImagesGl, FilesFontsAndGrids) {
    WritePng("loop.png", 12, 7, 255, 0, 0);
    WritePng("volume.png", 4, 4, 0, 255, 0);
    {
        // A truncated file: its row stays unloaded.
        std::ifstream in(folder / "volume.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(folder / "volume.png", std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
    }
    WritePng("arial50_orange100813fnt.png", 16, 16, 255, 255, 255);
    WriteText("arial50_orange100813fnt.fnt",
              "info face=\"x\" size=50\ncommon lineHeight=52 base=40 scaleW=16 scaleH=16 pages=1\n"
              "char id=65 x=10 y=20 width=8 height=12 xoffset=1 yoffset=2 xadvance=9 page=0 chnl=15\n" +
                  std::string(1500, 'z') + "\nchar id=66 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n");
    WriteText("Quillmere Coins.txt", "coin:1:2:3:4\nbad:1:2:3\n");
    LoadGraphicsImagesFrom(folder.string());

    int16_t w = 0, h = 0;
    EXPECT_NE(GetTextureIDAndTextureSizeForImage(68, &w, &h), 0u);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(GetTextureIDAndTextureSizeForImage(69, nullptr, nullptr), 0u);   // truncated
    EXPECT_EQ(GetTextureIDAndTextureSizeForImage(37, nullptr, nullptr), 0u);   // missing
    const ONEGL_IMAGE_TEXTURE& font = GetGLImageTexture(115);
    ASSERT_TRUE(font.glyphTable);
    EXPECT_EQ(font.glyphTable->lineHeight, 52);
    EXPECT_EQ(font.glyphTable->glyphs[65].xAdvance, 9);
    EXPECT_EQ(font.glyphTable->glyphs[66].id, 0);  // after a line past 1024 bytes nothing more is read
    ASSERT_TRUE(GetGLImageTexture(118).spriteTable);
    EXPECT_EQ(GetGLImageTexture(118).spriteTable->count, 1);
    EXPECT_EQ(GetGLImageTexture(118).spriteTable->entries[0].a, 2);
    // Font 16 (row 91) is 9 points: 14 by 17 cells in a 224 by 272 texture.
    const ONEGL_IMAGE_TEXTURE& grid = GetGLImageTexture(91);
    EXPECT_NE(grid.texture, 0u);
    EXPECT_EQ(grid.cellWidth, 14);
    EXPECT_EQ(grid.cellHeight, 17);
    EXPECT_EQ(grid.width, 224);
    EXPECT_EQ(grid.height, 272);
    EXPECT_GT(grid.advances['M' - 32], 3.0f);

    // Text in the loaded grid lights pixels inside its box and none past its right edge.
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawColouredGLTextUsingTexture(91, 0, 0xFFFFFFFF, 0, 0, "MMMMMMMMMM", 0, 20, 30, 17);
    glFinish();
    const auto pixels = ctx->ReadPixels(0, 0, 64, 64);
    int lit = 0, beyond = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (pixels[static_cast<size_t>(y * 64 + x) * 4] > 100) (x < 30 ? lit : beyond)++;
    EXPECT_GT(lit, 10);
    EXPECT_EQ(beyond, 0);
}

// The aliased character grids (fonts without the smoothing flag) keep every stroke of each glyph:
// the glyph is read back from the grid and compared with the same character drawn smoothed by
// the text rasteriser at the same size and place. Each pixel the reference inks at least 45 % has
// a lit texel within one pixel in the grid (a cut at half coverage dropped thin strokes: "e" read
// "c", "0" read "C"), every glyph lights something, and nothing far from the reference's ink.
TEST_F(InterfaceImagesGl, AliasedGridGlyphsKeepEveryStroke) {
    LoadGraphicsImagesFrom(folder.string());
    const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz&%@";
    int rowsChecked = 0;
    for (int16_t index = 89; index <= 114; ++index) {
        const ONEGL_IMAGE_TEXTURE& grid = GetGLImageTexture(index);
        if (grid.kind != kImageKindGrid || (grid.flags & kInterfaceImageAdditive)) continue;
        ASSERT_EQ(grid.pixels.size(), static_cast<size_t>(grid.width) * grid.height * 4) << index;
        ++rowsChecked;
        short family = 0, size = 0, style = 0;
        GetFontDInfo(grid.font, &family, &size, &style);
        if (size <= 0) size = 9;
        if (!family) family = platform::FindFontFamily("Sans");
        const std::string face = family ? platform::FontFamilyFace(family) : std::string("Sans");
        auto lit = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return false;
            return grid.pixels[(static_cast<size_t>(y) * grid.width + x) * 4 + 3] >= 128;
        };
        // The reference: every character of the table drawn smoothed at its place in the grid.
        platform::Port reference(grid.width, grid.height);
        reference.FillRect(platform::MakeRect(0, 0, grid.width, grid.height), 0x000000);
        cairo_t* cr = reference.BeginVector();
        platform::draw::SetSourceRGBA(cr, 1, 1, 1, 1);
        for (int c = 32; c < 255; ++c)
            platform::DrawTextAt(cr, face, size, style, (c % 16) * grid.cellWidth, (c / 16) * grid.cellHeight,
                                 MacRomanToUtf8(std::string(1, static_cast<char>(c))));
        reference.EndVector();
        auto ink = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return 0;
            return static_cast<int>(reference.PixelAt(x, y) >> 8 & 0xFF);
        };
        std::string missing, stray;
        for (char ch : chars) {
            const int c = static_cast<unsigned char>(ch);
            const int x0 = (c % 16) * grid.cellWidth, y0 = (c / 16) * grid.cellHeight;
            int uncovered = 0, gridLit = 0, far = 0;
            // The glyph's cell: above its baseline and a little below it.
            for (int y = y0 - grid.cellHeight; y < y0 + 4; ++y)
                for (int x = x0; x < x0 + grid.cellWidth; ++x) {
                    bool nearLit = false, nearInk = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            nearLit |= lit(x + dx, y + dy);
                            nearInk |= ink(x + dx, y + dy) >= 26;
                        }
                    if (ink(x, y) >= 115) uncovered += !nearLit;
                    if (lit(x, y)) gridLit++, far += !nearInk;
                }
            if (uncovered > 0) missing += ch;
            // The grid (left) beside the reference (right) of a glyph that fails.
            if (uncovered > 0 || far > 0) {
                std::printf("row %d '%c' size %d\n", index, ch, size);
                for (int y = y0 - grid.cellHeight; y < y0 + 4; ++y) {
                    for (int x = x0; x < x0 + grid.cellWidth; ++x) std::printf("%c", lit(x, y) ? '#' : '.');
                    std::printf("   ");
                    for (int x = x0; x < x0 + grid.cellWidth; ++x) std::printf("%c", " .:-=+*%@#"[ink(x, y) * 9 / 255]);
                    std::printf("\n");
                }
            }
            if (gridLit == 0 || far > 0) stray += ch;
        }
        EXPECT_EQ(missing, "") << "row " << index << " (font " << grid.font << ", " << size
                               << " pt): strokes lost from these glyphs";
        EXPECT_EQ(stray, "") << "row " << index << ": glyphs with pixels away from the character's shape";
    }
    EXPECT_GE(rowsChecked, 10);
}

// Glyph-table text: each glyph's rectangle of the font picture hangs below the line's top, the
// pen moves by the advance, glyphs past the box's right edge are left out; the scale flags shrink
// the glyphs; with the UTF-8 flag a two-byte character finds its entry and an ill-formed byte ends
// the text.
TEST_F(InterfaceImagesGl, GlyphTableText) {
    // A 24 x 8 picture: red, green and blue 8 x 8 squares for 'A', 'B' and U+00E9.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) rgb.insert(rgb.end(), {uint8_t(x < 8 ? 255 : 0), uint8_t(x >= 8 && x < 16 ? 255 : 0),
                                                             uint8_t(x >= 16 ? 255 : 0)});
    std::string err;
    ASSERT_TRUE(platform::WriteStillImagePNG((folder / "arial50_orange100813fnt.png").string(), rgb.data(), 24 * 3, 24, 8, &err))
        << err;
    WriteText("arial50_orange100813fnt.fnt",
              "common lineHeight=8 base=8 scaleW=24 scaleH=8\n"
              "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
              "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
              "char id=233 x=16 y=0 width=8 height=8 xoffset=2 yoffset=0 xadvance=10 page=0 chnl=15\n");
    LoadGraphicsImagesFrom(folder.string());
    ASSERT_TRUE(GetGLImageTexture(115).glyphTable);
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    auto draw = [&](uint32_t flags, const char* text, float width) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawColouredGLTextUsingBMTexture(115, flags | 0x8, 0xFFFFFFFF, 0, 0, text, 10, 50, width, 10);
        glFinish();
        return ctx->ReadPixels(0, 0, 64, 64);
    };
    auto at = [](const std::vector<uint8_t>& p, int x, int y) {
        const uint8_t* q = &p[static_cast<size_t>(y * 64 + x) * 4];
        return std::string(q[0] > 128 ? "r" : "") + (q[1] > 128 ? "g" : "") + (q[2] > 128 ? "b" : "");
    };
    auto p = draw(0, "ABA", 25);
    EXPECT_EQ(at(p, 14, 46), "r");
    EXPECT_EQ(at(p, 24, 46), "g");
    EXPECT_EQ(at(p, 14, 52), "");   // nothing above the line's top
    EXPECT_EQ(at(p, 34, 46), "");   // the third glyph's advance ends past the box
    p = draw(0x2000, "A", 25);      // half size: 4 x 4 below the top
    EXPECT_EQ(at(p, 12, 48), "r");
    EXPECT_EQ(at(p, 12, 44), "");
    p = draw(kGLTextUTF8, "B\xC3\xA9\xFF" "A", 40);
    EXPECT_EQ(at(p, 14, 46), "g");
    EXPECT_EQ(at(p, 25, 46), "b");  // after its x offset of 2
    EXPECT_EQ(at(p, 34, 46), "");   // the ill-formed byte ended the text
    p = draw(0, "\xC3\xA9", 40);  // bytes as codes: 0xC3 has no entry, 0xA9 neither
    EXPECT_EQ(at(p, 14, 46), "");
}

// Movie volumes: the first 32 frames of a movie, each scaled to 64 x 64, as the slices of a 3-D
// texture that the layers' volume FX find through the kit's registration. A 3-frame movie stacks
// what it has (the other slices stay empty) and a broken one leaves its row unloaded.
TEST_F(InterfaceImagesGl, MovieVolumes) {
    orvtest::MovieSpec spec;
    spec.frames = 40;
    spec.width = 80;
    spec.height = 60;
    std::string log;
    ASSERT_TRUE(orvtest::MakeTestMovie(folder / GetGLImageTexture(28).name, spec, &log)) << log;
    spec.frames = 3;
    ASSERT_TRUE(orvtest::MakeTestMovie(folder / GetGLImageTexture(29).name, spec, &log)) << log;
    WriteText(GetGLImageTexture(30).name, "not a movie");
    LoadGraphicsImagesFrom(folder.string());
    RegisterHudKit();
    EXPECT_EQ(LayersImages().GetInterfaceImage3DTexture(30), 0u);
    EXPECT_EQ(LayersImages().GetInterfaceImage3DTexture(31), 0u);  // missing
    EXPECT_EQ(LayersImages().GetInterfaceImage3DTexture(69), 0u);  // a flat image
    struct Case {
        int32_t image, frames;
    };
    for (const Case c : {Case{28, 32}, Case{29, 3}}) {
        const uint32_t texture = LayersImages().GetInterfaceImage3DTexture(c.image);
        ASSERT_NE(texture, 0u) << c.image;
        glBindTexture(GL_TEXTURE_3D, texture);
        GLint w = 0, h = 0, d = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &d);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 64);
        EXPECT_EQ(d, 32);
        std::vector<uint8_t> texels(64 * 64 * 32 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_3D, 0);
        for (int k = 0; k < 32; ++k) {
            const uint8_t* centre = &texels[(static_cast<size_t>(k) * 64 * 64 + 32 * 64 + 32) * 4];
            if (k < c.frames) {
                int distance = 0;
                EXPECT_EQ(orvtest::NearestFrame(centre[0], centre[1], centre[2], 40, &distance), k) << c.image;
                EXPECT_LT(distance, 16);
                EXPECT_EQ(centre[3], 255);
            } else {
                EXPECT_EQ(centre[3], 0) << c.image << " slice " << k;
            }
        }
    }
}

}  // namespace
