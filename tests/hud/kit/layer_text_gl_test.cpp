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
#include "layers/user_texts.h"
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

// Geometry FX 97 "User Text": FX 1 = 0 draws user text 1 in the layer's colour (parameters 8-10)
// at its intensity; an unset text, a text index without a text and FX 2 = 7 (no font) draw
// nothing; a replaced text is drawn at once.
TEST_F(LayerTextGl, UserTextFXDrawsTheChosenText) {
    ClearVisFXTextCredits();
    SetVisFXTextCreditBoth(0, "HELLO\nWORLD");
    ONEGLMOVIE layer;
    layer.drawSize = layer.drawAbsSize = 3;
    layer.drawAspectX = layer.drawAspectY = 1;
    layer.drawXPos = -0.9f;
    layer.drawYPos = 0.9f;
    for (int p : {7, 8, 9, 10}) layer.parameters[static_cast<size_t>(p)].value = 1.0f;
    layer.parameters[9].value = 0;  // magenta
    auto draw = [&](float fx1, float fx2, int channel) {
        Clear();
        layer.parameters[35].value = fx1;
        layer.parameters[36].value = fx2;
        DrawUserTextOnLayer(&layer);
        glFinish();
        const auto pixels = ctx->ReadPixels(0, 0, 64, 64);
        int lit = 0;
        for (size_t i = 0; i < 64 * 64; ++i) lit += pixels[i * 4 + static_cast<size_t>(channel)] > 128;
        return lit;
    };
    const int red = draw(0, 0, 0);
    EXPECT_GT(red, 10);
    EXPECT_EQ(draw(0, 0, 1), 0) << "green is off";
    EXPECT_EQ(draw(0, 0, 2), red) << "blue as red";
    EXPECT_EQ(draw(1, 0, 0), 0) << "text 2 is unset";
    EXPECT_EQ(draw(0, 7, 0), 0) << "FX 2 = 7 is no font";
    EXPECT_GT(draw(0, 2, 0), 10) << "the pixel font";
    layer.parameters[7].value = 0;
    EXPECT_EQ(draw(0, 0, 0), 0) << "intensity 0";
    layer.parameters[7].value = 1;
    SetVisFXTextCreditBoth(0, "HELLO WORLD AND MORE\nHELLO WORLD AND MORE");
    EXPECT_GT(draw(0, 0, 0), red) << "the longer text replaced it";
    ClearVisFXTextCredits();
}

// The text settings FX 97 reads from the layer: kerning and line space 0 -> 0.7, 1 -> 0.1,
// 255 -> 2.0; the font rows give their image and option bits (only "Helv pixel" has bit 1);
// character scale 0 -> 0.06; shadow scaled by the intensity; justification from its table.
TEST(UserTextSettings, LayerParametersMapOntoTheTextBlock) {
    ONEGLMOVIE layer;
    auto set = [&](int p, float v) { layer.parameters[static_cast<size_t>(p)].value = v; };
    struct Case {
        float fx3, fx4;
        float kerning, lineSpace;
    };
    for (const Case& c : {Case{0, 0, 0.7f, 0.7f}, Case{1, 255, 0.1f, 2.0f}, Case{255, 1, 2.0f, 0.1f}, Case{128, 0, 1.05f, 0.7f}}) {
        set(44, c.fx3);
        set(45, c.fx4);
        ONE_GLTEXT_BLOCK b;
        ASSERT_TRUE(UserTextBlockForLayer(&layer, &b));
        EXPECT_NEAR(b.kerning, c.kerning, 1e-4) << c.fx3;
        EXPECT_NEAR(b.lineSpacing, c.lineSpace, 1e-4) << c.fx4;
    }
    for (int font = 0; font <= 8; ++font) {
        set(36, static_cast<float>(font));
        ONE_GLTEXT_BLOCK b;
        EXPECT_EQ(UserTextBlockForLayer(&layer, &b), font <= 6) << font;
        EXPECT_EQ(b.pixelFont, font == 2 ? 1 : 0) << font;
        static const int kImages[] = {107, 108, 113, 110, 111, 112, 114, 107, 107};
        EXPECT_EQ(b.fontImage, kImages[font]) << font;
    }
    set(36, 0);
    set(7, 0.5f);
    set(8, 1);
    set(9, 0.5f);
    set(10, 0);
    set(46, 2);
    set(47, 20);
    set(48, 255);
    set(49, 0);
    ONE_GLTEXT_BLOCK b;
    UserTextBlockForLayer(&layer, &b);
    EXPECT_EQ(b.colour, 0xFF7F007Fu);
    EXPECT_EQ(b.justification, 2);
    EXPECT_EQ(b.wrapColumn, 20);
    EXPECT_NEAR(b.charWidth, 0.06f, 1e-6);
    EXPECT_NEAR(b.shadowAlpha, 0.5f, 1e-6);
    EXPECT_EQ(b.shadow, 1);
    set(49, 255);
    set(48, 0);
    set(46, 9);  // no such justification: left
    UserTextBlockForLayer(&layer, &b);
    EXPECT_NEAR(b.charWidth, 0.3f, 1e-6);
    EXPECT_EQ(b.shadow, 0);
    EXPECT_EQ(b.justification, 0);

    // The texts shown for the FX's parameters.
    struct Label {
        int16_t selector;
        float fx1, fx2;
        const char* text;
    };
    for (const Label& l : {Label{5, 0, 0, "text index 1 - 256 "}, Label{5, 3, 0, "none"}, Label{6, 0, 2, "Helv pixel"},
                           Label{6, 0, 7, "none"}, Label{13, 0, 0, "kern"}, Label{15, 0, 0, "justification"},
                           Label{18, 0, 0, "char scale"}, Label{19, 0, 0, ""}}) {
        set(35, l.fx1);
        set(36, l.fx2);
        char text[64] = "";
        GetUserTextExtendedInformation(l.selector, &layer, text, nullptr);
        EXPECT_STREQ(text, l.text) << l.selector;
    }
}

}  // namespace
