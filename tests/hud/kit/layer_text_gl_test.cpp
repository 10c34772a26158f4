// Text drawn into layers with the program's own character grids: the kit renders the grids at
// start-up and hands them to the layers' text drawing through its registration. Read back from a
// 64x64 offscreen buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/layer.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/register.h"
#include "layers/text_drawing.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

class LayerTextGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        // No image files: only the character grids, which are rendered from the font table.
        folder = std::filesystem::temp_directory_path() / ("layer-text-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        LoadGraphicsImagesFrom(folder.string());
        RegisterHudKit();
    }
    void TearDown() override {
        UnloadGraphicsImages();
        std::filesystem::remove_all(folder);
    }
    void Clear() {
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // As the layers are drawn: blended by the source alpha.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Lit pixels in rows [y0, y1) (y upwards).
    int Ink(int y0, int y1) {
        glFinish();
        const auto pixels = ctx->ReadPixels(0, 0, 64, 64);
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 64; ++x) lit += pixels[static_cast<size_t>(y * 64 + x) * 4] > 128;
        return lit;
    }
    std::unique_ptr<platform::GlContext> ctx;
    std::filesystem::path folder;
};

// One glyph 1 unit wide with its top at y 0.9: a capital and a caret have their ink above an
// underscore's, and a space has none (a glyph taken from the wrong grid row shows nothing or the
// wrong heights).
TEST_F(LayerTextGl, GlyphsComeFromTheGridCellsOfTheirCodes) {
    for (int32_t font : {107, 113, 91}) {
        FONT_GLYPH_GRID grid;
        ASSERT_TRUE(LayersText().GetFontGlyphGrid(font, &grid)) << font;
        // The lit pixel count and mean lit row of a text.
        auto draw = [&](const char* text, double* meanRow) {
            Clear();
            ONE_GLTEXT_BLOCK block;
            SetupGLTextBlock(&block, font, 0, 1.0f, 1, 0xFFFFFFFF, 1, 1);
            DrawCompositedTextIntoLayer(&block, -0.5f, 0.9f, text);
            int lit = 0;
            double rows = 0;
            for (int y = 0; y < 64; ++y) {
                const int n = Ink(y, y + 1);
                lit += n;
                rows += static_cast<double>(n) * y;
            }
            *meanRow = lit ? rows / lit : -1;
            return lit;
        };
        double t = 0, caret = 0, underscore = 0, space = 0;
        EXPECT_GT(draw("T", &t), 8) << font;
        EXPECT_GT(draw("^", &caret), 2) << font;
        EXPECT_GT(draw("_", &underscore), 0) << font;
        EXPECT_GT(t, underscore + 2) << font;
        EXPECT_GT(caret, t) << font;
        EXPECT_EQ(draw(" ", &space), 0) << font;
    }
}

// Geometry FX 95 with FX 1 = 0 shows the three lines of its greeting in the layer's white, scaled
// by the layer's size; an FX 1 with no text and a layer at alpha 0 show nothing.
TEST_F(LayerTextGl, SystemTextFXDrawsItsLines) {
    constexpr float kSize = 3, kTop = 0.9f;
    ONEGLMOVIE layer;
    layer.drawSize = layer.drawAbsSize = kSize;
    layer.drawAspectX = layer.drawAspectY = 1;
    layer.drawXPos = -0.9f;
    layer.drawYPos = kTop;
    auto draw = [&](float fx1, float alpha) {
        Clear();
        layer.parameters[35].value = fx1;
        layer.drawStrobeAlpha = alpha;
        DrawTextOnLayer(&layer);
        return Ink(0, 64);
    };
    EXPECT_GT(draw(0, 1), 60);
    // Lines 0.07 apart (line spacing 0.7) of glyphs 0.08 wide: the lowest ink lies in the third
    // line's glyph box, whose top is 0.14 below the first's.
    FONT_GLYPH_GRID grid;
    ASSERT_TRUE(LayersText().GetFontGlyphGrid(107, &grid));
    const float glyphHeight = kSize * 0.08f * grid.cellHeight / grid.cellWidth;
    int lowest = -1;
    for (int y = 63; y >= 0; --y)
        if (Ink(y, y + 1) > 0) lowest = y;
    const float thirdTop = kTop - kSize * 0.14f;
    EXPECT_LE(lowest, static_cast<int>((thirdTop + 1) * 32));
    EXPECT_GE(lowest, static_cast<int>((thirdTop - glyphHeight + 1) * 32) - 1);
    EXPECT_EQ(draw(2, 1), 0);
    EXPECT_EQ(draw(0, 0), 0);
}

}  // namespace
