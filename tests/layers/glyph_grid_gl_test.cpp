// The block renderer with the program's own glyph grids: the interface images, loaded through the
// program's wiring as at the engine's start, hand the layers the character grid of a font.
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/seam.h"
#include "effect_fixture.h"
#include "hud/kit/interface_images.h"
#include "layers/text_drawing.h"

namespace {

using namespace orv;
using orvtest::EffectGl;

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

// Row 107 is the 36-point Courier grid; row 0 is a picture, not a grid: a font the layers cannot
// draw with.
TEST_F(GlyphGridGl, GlyphsComeFromTheirCells) {
    WireProgram(WiringOptions{.startWindowToolkit = false});
    SetApplicationFolders("", "");
    LoadGraphicsImages();  // as at the engine's start, with a context current
    const int hash = Ink("#"), dot = Ink("."), space = Ink(" "), dash = Ink("-"), at = Ink("@");
    EXPECT_EQ(space, 0);
    EXPECT_GT(dot, 0);
    EXPECT_GT(dash, dot);
    EXPECT_GT(hash, dash);
    EXPECT_GT(at, dot);
    // The same glyph twice on a line doubles the ink; a font the image set lacks draws nothing.
    EXPECT_NEAR(Ink("##"), 2 * hash, hash / 5);
    EXPECT_EQ(Ink("#", 0), 0);
    UnloadGraphicsImages();
}

}  // namespace
