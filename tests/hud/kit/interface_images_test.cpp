// The interface image table's rows and the text files that come with glyph fonts and sprites.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "hud/kit/interface_images.h"

namespace {

using namespace orv;

// Row addresses are compared, not contents, so the fallback has to return row 0 itself. Index 123
// is the last with a row of its own; 124 and -1 both land on row 0.
TEST(InterfaceImages, IndexesOutsideTheTableGiveRowZero) {
    EXPECT_EQ(&GetGLImageTexture(124), &GetGLImageTexture(0));
    EXPECT_EQ(&GetGLImageTexture(-1), &GetGLImageTexture(0));
    EXPECT_NE(&GetGLImageTexture(123), &GetGLImageTexture(0));
    // Starting at 5 and 6 makes a write visible: when the returned texture is 0, the caller's
    // sizes must stay as they were.
    int16_t w = 5, h = 6;
    EXPECT_EQ(GetTextureIDAndTextureSizeForImage(124, &w, &h), 0u);
    EXPECT_EQ(GetTextureIDAndTextureSizeForImage(23, &w, &h), 0u);  // not loaded
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    // Rows by kind: files, grids with their font and baseline, glyph fonts, volumes.
    EXPECT_STREQ(GetGLImageTexture(37).name, "scrollup.tif");
    EXPECT_EQ(GetGLImageTexture(37).kind, kImageKindFile);
    EXPECT_EQ(GetGLImageTexture(91).kind, kImageKindGrid);
    EXPECT_EQ(GetGLImageTexture(91).font, 16);
    EXPECT_EQ(GetGLImageTexture(114).baselineOffset, 10);
    EXPECT_EQ(GetGLImageTexture(93).flags, 0x1u);
    EXPECT_EQ(GetGLImageTexture(115).kind, kImageKindGlyphFont);
    EXPECT_EQ(GetGLImageTexture(30).kind, kImageKindVolume);
    EXPECT_EQ(GetGLImageTexture(118).flags, kImageSpriteTable);
    EXPECT_EQ(GetGLImageTexture(122).kind, kImageKindPicture);
}

TEST(InterfaceImages, GlyphFontLines) {
    // One table is carried through the whole test, so each parsed line adds to what earlier lines
    // left there.
    auto table = std::make_unique<BM_GLYPH_TABLE>();
    ParseBMFontLine("common lineHeight=52 base=40 scaleW=512 scaleH=256 pages=1 packed=0", table.get());
    EXPECT_EQ(table->lineHeight, 52);
    EXPECT_EQ(table->base, 40);
    EXPECT_EQ(table->scaleWidth, 512);
    EXPECT_EQ(table->scaleHeight, 256);
    ParseBMFontLine("char id=65   x=10    y=20    width=8     height=12    xoffset=1     yoffset=2     xadvance=9     "
                    "page=0  chnl=15",
                    table.get());
    // A glyph is stored at the index equal to its id, and runs of spaces between the fields do not
    // disturb the parse.
    const BM_GLYPH& a = table->glyphs[65];
    EXPECT_EQ((std::array<int16_t, 8>{a.id, a.x, a.y, a.width, a.height, a.xOffset, a.yOffset, a.xAdvance}),
              (std::array<int16_t, 8>{65, 10, 20, 8, 12, 1, 2, 9}));
    // Ids outside the table, missing numbers and other lines change nothing.
    const auto before = std::make_unique<BM_GLYPH_TABLE>(*table);
    // "chars count=95" begins with the same four letters as a glyph line, so matching on "char"
    // alone is not enough to accept a line.
    for (const char* line : {"char id=2000 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15",
                             "char id=-1 x=1", "char id=x x=1", "chars count=95", "kerning first=32 second=65",
                             "info face=\"Arial\" size=50", ""}) {
        ParseBMFontLine(line, table.get());
    }
    // Comparing bytes catches a write to any glyph slot, not just 65. The size is right only while
    // the glyphs are held inline in the table.
    EXPECT_EQ(std::memcmp(before->glyphs.data(), table->glyphs.data(), sizeof table->glyphs), 0);
    // Negative offsets are kept.
    ParseBMFontLine("char id=66 x=0 y=0 width=4 height=4 xoffset=-2 yoffset=-3 xadvance=5 page=0 chnl=15",
                    table.get());
    EXPECT_EQ(table->glyphs[66].xOffset, -2);
    EXPECT_EQ(table->glyphs[66].yOffset, -3);
}

TEST(InterfaceImages, SpriteLines) {
    SPRITE_TABLE table;
    // The first two numbers are stored swapped: "1:2:3:4" gives b = 1, a = 2, c = 3, d = 4. The
    // line ending does not spoil the last number.
    ParseSpriteLine("coin:1:2:3:4\r\n", &table);
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.entries[0].name, "coin");
    EXPECT_EQ((std::array<int32_t, 4>{table.entries[0].a, table.entries[0].b, table.entries[0].c,
                                      table.entries[0].d}),
              (std::array<int32_t, 4>{2, 1, 3, 4}));
    // A name needs exactly four numbers after it; three, five or an empty line add no entry.
    ParseSpriteLine("four:1:2:3", &table);
    ParseSpriteLine("six:1:2:3:4:5", &table);
    ParseSpriteLine("", &table);
    EXPECT_EQ(table.count, 1);
    // With "coin" already stored, 29 of these 40 lines fit before the table is full at 30, and the
    // other 11 are dropped.
    for (int i = 0; i < 40; ++i) ParseSpriteLine("more:1:2:3:4", &table);
    EXPECT_EQ(table.count, 30);
}

// Sixteen such cells each way make the 224 by 272 texture of a 9 point grid.
TEST(InterfaceImages, GridCellsFollowThePointSize) {
    const GRID_CELL cell = GridCellForPointSize(9);
    EXPECT_EQ(cell.width, 14);
    EXPECT_EQ(cell.height, 17);
}

}  // namespace
