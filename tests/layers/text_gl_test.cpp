// "System Text" drawn through the layers' own registration: with the program's glyph grids (the
// interface images, loaded through the program's wiring) the text starts at the layer's origin and
// runs right and down; without them nothing is drawn.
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

TEST_F(EffectGl, SystemTextDrawsFromTheLayerOrigin) {
    // Pixels of the box (x0, y0) to (x1, y1), exclusive, that are not the grey background.
    const auto inked = [this](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) != '.';
        return n;
    };
    Set(5, 1.0f);
    Set(35, 0);  // "Hello"
    Draw(95);
    EXPECT_EQ(At(32 + 3, 32 - 3), '.') << "no glyph grid: nothing drawn";

    WireProgram(WiringOptions{.startWindowToolkit = false});
    SetApplicationFolders("", "");
    LoadGraphicsImages();  // as at the engine's start, with a context current
    Draw(95);
    // The text lies right of and below the origin, none of it above or to the left.
    EXPECT_GT(inked(32, 0, 64, 32), 5) << "the text right of and below the origin";
    EXPECT_EQ(inked(0, 0, 31, 64), 0) << "nothing left of the origin";
    EXPECT_EQ(inked(0, 33, 64, 64), 0) << "nothing above the origin";
    Set(35, 99);  // a value without a text
    Draw(95);
    EXPECT_EQ(inked(0, 0, 64, 64), 0);
    UnloadGraphicsImages();
}

}  // namespace
