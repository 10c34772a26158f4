// The 3D pixel-grid and volume-slice effects drawn through the layers' own registration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/seam.h"
#include "effect_fixture.h"
#include "hud/kit/interface_images.h"
#include "layers/volume_fx.h"

namespace {

using namespace orv;
using orvtest::EffectGl;

TEST(VolumeFx, MarbleImagesAndLabels) {
    struct Case {
        float fx1;
        int32_t image;
    };
    for (const Case& c : {Case{0, 28}, Case{1, 28}, Case{2, 29}, Case{3, 30}, Case{4, 31}, Case{9, 28}, Case{-1, 28},
                          Case{std::numeric_limits<float>::quiet_NaN(), 28}, Case{1e9f, 28}})
        EXPECT_EQ(MarbleImageForFX(c.fx1), c.image) << c.fx1;
    char text[64] = "unchanged";
    QV2008GetDotmura3d_TextureExperiments_ExtendedInformation(20, nullptr, text, nullptr);
    EXPECT_STREQ(text, "z rot");
    QV2008GetDotmura3d_TextureExperiments_ExtendedInformation(13, nullptr, text, nullptr);
    EXPECT_STREQ(text, "y pos");
    QV2008GetDotmura3d_TextureExperiments_ExtendedInformation(21, nullptr, text, nullptr);
    EXPECT_STREQ(text, "y pos") << "other selectors leave the text";
    GetDotmura3dExtendedInformation(5, nullptr, text, nullptr);
    EXPECT_STREQ(text, "pixel size");
}

class DotmuraGl : public EffectGl {
protected:
    void SetUp() override {
        EffectGl::SetUp();
        ForgetDotmuraLists();
        // The depth layers' columns (40k..40k+11) red, the columns between them blue: only red
        // shows when every square takes its own texel.
        std::vector<uint8_t> texels(240 * 288 * 4);
        for (int r = 0; r < 288; ++r)
            for (int c = 0; c < 240; ++c) {
                uint8_t* p = &texels[static_cast<size_t>((r * 240 + c) * 4)];
                p[0] = c % 40 < 12 ? 255 : 0;
                p[2] = c % 40 < 12 ? 0 : 255;
                p[3] = 255;
            }
        grid = MakeTexture(240, 288, texels.data());
        for (int layer : {0, 1}) {
            ONEGLMOVIE* g = GetGLMovie(layer);
            g->currentTexture = grid;
            SetLayerMovieBox(g, 240, 288);
            g->textureLoadState = kD_LOADED;
            g->fragmentTarget = 0;
            g->strobeOn = 1;
            g->parameters[7].value = 1;
            g->parameters[5].value = 1;
        }
    }
    void TearDown() override {
        glDeleteTextures(1, &grid);
        ForgetDotmuraLists();
        EffectGl::TearDown();
    }
    void DrawLayer(int layer, float fx1) {
        m = GetGLMovie(layer);
        Set(35, fx1);
        Draw(131);
    }
    GLuint grid = 0;
};

// One list of 20,736 squares per FX values, built while it is first drawn and replayed after;
// two layers with different pixel sizes each keep theirs and both show on every draw.
TEST_F(DotmuraGl, ListsPerValuesShowOnEveryDraw) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    DrawLayer(0, 83);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    glDeleteQueries(1, &query);
    EXPECT_TRUE(primitives == kDotmuraSquares || primitives == 2u * kDotmuraSquares) << primitives;
    EXPECT_EQ(At(32, 32), 'r') << "drawn while the list is built";
    EXPECT_EQ(GetDotmuraListBuilds(), 1u);
    for (int round = 0; round < 3; ++round) {
        DrawLayer(1, 50);
        EXPECT_EQ(At(32, 32), 'r') << round;
        DrawLayer(0, 83);
        EXPECT_EQ(At(32, 32), 'r') << round;
    }
    EXPECT_EQ(GetDotmuraListBuilds(), 2u) << "one list per FX values, replayed";
    DrawLayer(0, 0);
    EXPECT_EQ(At(32, 32), '.') << "squares of no size";
}

// The marble test shows the slices of the chosen movie volume of the program's interface images
// (loaded through the program's wiring, as at the engine's start); without them it draws no slices.
TEST_F(EffectGl, MarbleShowsTheChosenVolume) {
    for (int p : {36, 44, 45, 49, 50, 51}) Set(p, 127);
    for (int p : {46, 47, 48}) Set(p, 100);
    Set(35, 2);  // image 29, the cone
    Draw(133);
    EXPECT_EQ(At(32, 32), '.') << "no volumes loaded: no slices";
    WireProgram(WiringOptions{.startWindowToolkit = false});
    SetApplicationFolders("", "");
    LoadGraphicsImages();  // as at the engine's start, with a context current
    ASSERT_NE(GetInterfaceImage3DTexture(29), 0u);
    std::vector<std::vector<uint8_t>> pictures;
    for (int fx1 : {2, 1, 0}) {  // images 29 and 28, the last with the slices' outlines
        Set(35, static_cast<float>(fx1));
        Draw(133);
        EXPECT_NE(At(32, 32), '.') << "the slices of the volume over the background, FX 1 = " << fx1;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
        pictures.push_back(ctx->ReadPixels(0, 0, 64, 64));
    }
    EXPECT_NE(pictures[0], pictures[1]) << "the cone's slices are not the cube's";
    UnloadGraphicsImages();
    Draw(133);
    EXPECT_EQ(At(32, 32), '.') << "volumes unloaded: no slices";
}

}  // namespace
