// "System Text" drawn through the layers' own registration: with a glyph grid the text starts at
// the layer's origin and runs right and down; without one (the interface font images are not in
// the program yet) nothing is drawn.
#include <gtest/gtest.h>

#include <vector>

#include "core/seam.h"
#include "effect_fixture.h"
#include "layers/text_drawing.h"

namespace {

using namespace orv;
using orvtest::EffectGl;

GLuint gGlyphTexture = 0;

// Every cell opaque white, so each drawn glyph is a white box.
bool WhiteGlyphGrid(int32_t, FONT_GLYPH_GRID* f) {
    f->texture = gGlyphTexture;
    f->firstChar = 32;
    f->glyphCount = 96;
    f->columns = 16;
    f->cellWidth = 10;
    f->cellHeight = 20;
    f->advance.fill(10);
    return true;
}

TEST_F(EffectGl, SystemTextDrawsFromTheLayerOrigin) {
    Set(5, 1.0f);
    Set(35, 0);  // "Hello"
    Draw(95);
    EXPECT_EQ(At(32 + 3, 32 - 3), '.') << "no glyph grid: nothing drawn";

    const std::vector<uint8_t> white(160 * 120 * 4, 255);
    gGlyphTexture = MakeTexture(160, 120, white.data());
    // The interface image set that will hand over the glyph grids is not in the program yet.
    const SeamFiller fill(Subsystem::Test);
    fill(LayersText().GetFontGlyphGrid, &WhiteGlyphGrid);
    Draw(95);
    EXPECT_EQ(At(32 + 3, 32 - 3), 'w') << "the first '*' right of and below the origin";
    EXPECT_EQ(At(32 - 3, 32 - 3), '.');
    EXPECT_EQ(At(32 + 3, 32 + 3), '.');
    Set(35, 99);  // a value without a text
    Draw(95);
    EXPECT_EQ(At(32 + 3, 32 - 3), '.');
    glDeleteTextures(1, &gGlyphTexture);
}

}  // namespace
