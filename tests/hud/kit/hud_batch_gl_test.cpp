// The kit's batching read back from an offscreen buffer: a sequence of overlapping, half-clear
// fills, outlines, bevels, texts (kept and glyph by glyph) and images (scaled and one to one), with a narrowed view and a
// scissor set by code outside the kit between them, drawn once kit call by kit call and once
// batched: the pixels must be the same bytes, and the batched drawing must have merged draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/register.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"
#include "support/one_pixel_view.h"
#include "support/same_bytes.h"

namespace {

using namespace orv;

constexpr int kW = 160, kH = 96;
constexpr int16_t kImage = 77;  // also the stretched row 0's image

class HudBatchGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        // No image files: the fonts are the character grids rendered from the font table.
        folder = std::filesystem::temp_directory_path() / ("hud-batch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        LoadGraphicsImagesFrom(folder.string());
        RegisterHudKit();
        // A 16 by 16 image: a red and green check with a half-clear blue quarter.
        std::vector<uint8_t> texels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool quarter = x >= 8 && y >= 8, check = ((x / 4) + (y / 4)) % 2 == 0;
                texels.insert(texels.end(), {static_cast<uint8_t>(quarter ? 0 : check ? 255 : 0),
                                             static_cast<uint8_t>(quarter ? 0 : check ? 0 : 255),
                                             static_cast<uint8_t>(quarter ? 255 : 0),
                                             static_cast<uint8_t>(quarter ? 128 : 255)});
            }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(kImage);
        image.texture = texture;
        image.width = image.height = 16;
        image.target = GL_TEXTURE_RECTANGLE_ARB;
        image.pixels = texels;  // kept as BGRA, top row first
        for (size_t i = 0; i < image.pixels.size(); i += 4) std::swap(image.pixels[i], image.pixels[i + 2]);
    }
    void TearDown() override {
        ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(kImage);
        image.texture = 0;
        image.width = image.height = 0;
        image.pixels.clear();
        glDeleteTextures(1, &texture);
        UnloadGraphicsImages();
        std::filesystem::remove_all(folder);
    }
    // A HUD window's state over the whole buffer (one unit to one pixel, blending by alpha),
    // cleared to grey.
    void Clear() {
        orvtest::SetOnePixelBlendedView(kW, kH);
        glBlendEquation(GL_FUNC_ADD);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.25f, 0.25f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Every kind of kit quad, each overlapping the one before in a half-clear colour, so a quad
    // drawn out of order, or with another quad's texture or colour, changes pixels.
    void DrawSequence() {
        for (int pass = 0; pass < 3; ++pass) {  // texts are kept as textures from their second draw
            const float y = 4 + 30.0f * static_cast<float>(pass);
            DrawColouredGLRect(0xFF000080, 4, y, 60, 20);
            DrawColouredGLTextUsingTexture(91, kGLTextOutline | kGLTextRaised, 0xFFFF00C0, 0, 0x00FF00A0, "Batch 42",
                                           10, y + 4, 70, 14);
            DrawColouredGLRect(0x0000FF80, 30, y + 6, 40, 20);
            DrawTexturedGLRect(0, kImage, 50, static_cast<int16_t>(y), 24, 24, 0xFFFFFFB0);
            DrawColouredGLTextUsingTexture(91, kGLTextFill | kGLTextSunken, 0xFFFFFFFF, 0x00808080, 0, "over", 56,
                                           y + 8, 40, 14);
            DrawColouredGLRectOutline(0xFF00FFC0, 48, y - 2, 30, 28);
            const CGRect stretched{80, y, 40, 24};
            DrawStretchedGLTexture(0, 0, &stretched, 0xFFFFFF90);
            DrawColouredGLRect(0x00FFFF60, 70, y + 2, 30, 10);
            DrawTexturedGLRect(kImageFlagUpperHalf, kImage, 110, static_cast<int16_t>(y), 16, 16, 0xFFFFFFFF);
            DrawTexturedGLRect(kImageFlagNaturalSize, kImage, 96, static_cast<int16_t>(y + 8), 30, 30, 0xFFFFFFC0);
            DrawColouredGLTextUsingTexture(91, 0, 0x000000FF, 0, 0, std::to_string(pass).c_str(), 112, y + 2, 20, 14);
        }
        // Code outside the kit narrows the view and cuts with a scissor between kit calls.
        DrawColouredGLRect(0x80FF8080, 120, 60, 30, 30);
        SetSubClipRect(nullptr, CGRect{124, 64, 24, 24});
        DrawColouredGLRect(0x8000FFC0, 120, 60, 30, 30);
        DrawTexturedGLRect(0, kImage, 126, 66, 20, 20, 0xFFFFFF80);
        FlushHudBatch();
        glEnable(GL_SCISSOR_TEST);
        glScissor(130, 70, 10, 10);
        DrawColouredGLRect(0xFFFFFFFF, 120, 60, 30, 30);
        FlushHudBatch();
        glDisable(GL_SCISSOR_TEST);
        SetSubClipRect(nullptr, CGRect{0, 0, kW, kH});
        DrawColouredGLRect(0x00000040, 0, 0, kW, 3);
    }
    std::vector<uint8_t> Read() {
        FlushHudBatch();
        glFinish();
        return ctx->ReadPixels(0, 0, kW, kH);
    }

    // A run of the character at least half as wide as the shared texture of kept texts (1024 wide) in font 91.
    static std::string HalfTheSharedTexture(char c) {
        const float advance = std::nearbyint(GetGLImageTexture(91).advances[static_cast<size_t>(c - 32)]);
        return std::string(advance > 0 ? static_cast<size_t>(512 / advance) + 1 : 512, c);
    }

    std::unique_ptr<platform::GlContext> ctx;
    std::filesystem::path folder;
    GLuint texture = 0;
};

TEST_F(HudBatchGl, BatchedDrawingWritesTheBytesOfDrawingCallByCall) {
    Clear();
    const uint64_t before = HudBatchDrawsSent();
    DrawSequence();
    const uint64_t oneByOne = HudBatchDrawsSent() - before;
    const std::vector<uint8_t> unbatched = Read();

    Clear();
    const uint64_t start = HudBatchDrawsSent();
    {
        HudBatching batching(true);
        EXPECT_TRUE(HudBatchingOn());
        DrawSequence();
    }
    EXPECT_FALSE(HudBatchingOn());
    const uint64_t batched = HudBatchDrawsSent() - start;
    const std::vector<uint8_t> pixels = Read();

    EXPECT_TRUE(orvtest::SameBytes(pixels, unbatched, kW));
    // The fills, outlines and bevels next to one another went as one draw.
    EXPECT_LT(batched, oneByOne);
    // The sequence is not blank: the kept text's and the image's colours are in it.
    EXPECT_NE(unbatched[(static_cast<size_t>(70) * kW + 62) * 4], unbatched[(static_cast<size_t>(70) * kW + 2) * 4]);
}

// The shared texture takes back the space of texts no longer drawn. Once filled by texts that then
// went out of use, a working set that fits is uploaded once and drawn from it frame after frame,
// while texts that come and go beside it (a clock's seconds, each shown for two HUD draws) are each
// uploaded once into space given back. The working set, put where old texts were, keeps the pixels
// of its glyph by glyph drawing; a text kept after much coming and going is drawn with its glyphs'
// pixels, joined to the fills around it; an image whose copy was given back is copied again, with
// its pixels.
TEST_F(HudBatchGl, KeptTextsTakeBackTheSpaceOfTextsNoLongerDrawn) {
    DropKeptHudTexts(true);
    const ONEGL_IMAGE_TEXTURE& font = GetGLImageTexture(91);
    ASSERT_GT(font.cellHeight, 0);
    auto text = [](const std::string& s, float y) {
        DrawColouredGLTextUsingTexture(91, 0, 0xFFE080D0, 0, 0, s.c_str(), 4, y, 2000, 14);
    };
    auto frame = [&](const std::function<void()>& draw) {
        Clear();
        {
            HudBatching batching(true);
            draw();
        }
        std::vector<uint8_t> pixels = Read();
        AgeKeptHudTexts();
        return pixels;
    };
    // Texts wider than half the shared texture (one to a shelf), more of them than it has shelves,
    // drawn above the view in two draws each. Beside the first ones, an interface image drawn one
    // texel to one pixel (from its copy in the shared texture), then not again for a long while.
    auto image = [&] { DrawTexturedGLRect(0, kImage, 100, 40, 16, 16, 0xFFFFFFFF); };
    std::vector<uint8_t> imageFirst;
    const int oldTexts = 1024 / (font.cellHeight + 1) + 8;
    for (int i = 0; i < oldTexts; i += 8)
        for (int draw = 0; draw < 2; ++draw) {
            const bool withImage = i == 0 && draw == 1;
            std::vector<uint8_t> pixels = frame([&] {
                for (int k = i; k < i + 8; ++k) text("Old cue " + std::to_string(k) + ": " + HalfTheSharedTexture('x'), 200);
                if (withImage) image();
            });
            if (withImage) imageFirst = std::move(pixels);
        }
    // The working set, some of it in view (its first draw glyph by glyph), and the seconds above
    // the view. The shared texture is full of old texts: the working set takes back their space.
    constexpr int kWorkingSet = 20, kSecondsPerDraw = 10, kDraws = 80;
    std::vector<std::vector<uint8_t>> shown;
    std::vector<uint64_t> uploads;
    for (int f = 0; f < kDraws; ++f) {
        const uint64_t before = KeptHudTextUploads();
        shown.push_back(frame([&] {
            for (int k = 0; k < kWorkingSet; ++k) text("Layer " + std::to_string(k) + " clip name", 4 + 14.0f * k);
            for (int second = (f - 1) * kSecondsPerDraw; second < (f + 1) * kSecondsPerDraw; ++second)
                if (second >= 0)
                    text("Show time 00:" + std::to_string(second) + " " + std::string(50, '-'), 200);
        }));
        uploads.push_back(KeptHudTextUploads() - before);
    }
    // From the third draw on, only the seconds drawn for the second time are uploaded.
    for (int f = 2; f < kDraws; ++f) EXPECT_EQ(uploads[static_cast<size_t>(f)], kSecondsPerDraw) << "draw " << f;
    EXPECT_TRUE(shown.back() == shown.front());

    // A new text: glyph by glyph, then kept, then drawn from the shared texture in one draw with
    // the fills before and after it.
    std::vector<std::vector<uint8_t>> fresh;
    uint64_t draws = 0;
    for (int f = 0; f < 3; ++f) {
        const uint64_t before = HudBatchDrawsSent();
        fresh.push_back(frame([&] {
            DrawColouredGLRect(0x2040FF80, 2, 40, 30, 20);
            text("Fresh cue 7", 44);
            DrawColouredGLRect(0xFF204080, 20, 30, 30, 20);
        }));
        draws = HudBatchDrawsSent() - before;
    }
    EXPECT_EQ(draws, 1u);
    EXPECT_TRUE(fresh[1] == fresh[0]);
    EXPECT_TRUE(fresh[2] == fresh[0]);
    const std::vector<uint8_t> fillsOnly = frame([&] {
        DrawColouredGLRect(0x2040FF80, 2, 40, 30, 20);
        DrawColouredGLRect(0xFF204080, 20, 30, 30, 20);
    });
    EXPECT_FALSE(fresh[0] == fillsOnly);
    // The image's copy was given back too: drawn again, it is copied again and draws its pixels.
    const uint64_t before = KeptHudTextUploads();
    EXPECT_TRUE(frame(image) == imageFirst);
    EXPECT_EQ(KeptHudTextUploads() - before, 1u);
    DropKeptHudTexts(true);
}

// A working set of texts larger than the shared texture: those that find no room keep textures of
// their own, so after their second draw nothing is uploaded again, and every draw shows the pixels
// of the first one (glyph by glyph).
TEST_F(HudBatchGl, KeptTextsBeyondTheSharedTextureAreNotUploadedAgain) {
    DropKeptHudTexts(true);
    const ONEGL_IMAGE_TEXTURE& font = GetGLImageTexture(91);
    ASSERT_GT(font.cellHeight, 0);
    // Twice as many texts wider than half the shared texture as it has shelves.
    const int texts = 2 * (1024 / (font.cellHeight + 1));
    std::vector<std::vector<uint8_t>> shown;
    std::vector<uint64_t> uploads;
    for (int f = 0; f < 6; ++f) {
        const uint64_t before = KeptHudTextUploads();
        Clear();
        {
            HudBatching batching(true);
            for (int k = 0; k < texts; ++k)
                DrawColouredGLTextUsingTexture(91, 0, 0xFFE080D0, 0, 0,
                                               ("Cue " + std::to_string(k) + " " + HalfTheSharedTexture('o')).c_str(), 4,
                                               4 + 14.0f * static_cast<float>(k), 2000, 14);
        }
        shown.push_back(Read());
        AgeKeptHudTexts();
        uploads.push_back(KeptHudTextUploads() - before);
    }
    EXPECT_GE(uploads[1], static_cast<uint64_t>(texts));
    for (size_t f = 2; f < uploads.size(); ++f) EXPECT_EQ(uploads[f], 0u) << "draw " << f;
    for (size_t f = 1; f < shown.size(); ++f) EXPECT_TRUE(shown[f] == shown[0]) << "draw " << f;
    EXPECT_GT(KeptHudTextTextures(), texts - 1);
    DropKeptHudTexts(true);
}

// Rows as the FX designer draws them: a text of an additive font (93), then fills and texts of
// another font beside it, some of them over the additive text (drawn after it, so over it), the
// last one changing the binding and the colour. Batched, the additive texts are held back behind
// the quads that miss them: the same bytes, far fewer draws than two a row, and the binding and
// colour left as call by call leaves them.
TEST_F(HudBatchGl, AdditiveTextsHeldBehindQuadsElsewhereKeepTheBytesInFewerDraws) {
    constexpr int kRows = 6;
    auto rows = [] {
        for (int pass = 0; pass < 2; ++pass)  // texts are kept from their second draw
            for (int r = 0; r < kRows; ++r) {
                const float y = 2 + 15.0f * static_cast<float>(r);
                DrawColouredGLTextUsingTexture(93, 0, 0xFFC080FF, 0, 0, "Gain", 2, y, 60, 14);
                DrawColouredGLTextUsingTexture(91, kGLTextFill, 0x000000FF, 0x39F933C0, 0, std::to_string(r).c_str(),
                                               64, y, 30, 13);
                DrawColouredGLRect(0x3060FF80, 96, y + 2, 50, 8);
                if (r % 3 == 1) DrawColouredGLRect(0xFF00FF60, 10, y + 3, 12, 6);  // over the additive text
                if (r == kRows - 1) DrawTexturedGLRect(0, kImage, 120, static_cast<int16_t>(y), 16, 12, 0xFFFFFFA0);
            }
    };
    Clear();
    rows();
    const std::vector<uint8_t> unbatched = Read();
    GLint boundOneByOne = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &boundOneByOne);
    GLfloat colourOneByOne[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colourOneByOne);

    Clear();
    const uint64_t start = HudBatchDrawsSent();
    {
        HudBatching batching(true);
        rows();
    }
    const uint64_t batched = HudBatchDrawsSent() - start;
    const std::vector<uint8_t> pixels = Read();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);

    EXPECT_TRUE(orvtest::SameBytes(pixels, unbatched, kW));
    // Drawn in turn, every row takes at least two draws (the additive text, then the rest).
    EXPECT_LT(batched, static_cast<uint64_t>(2 * 2 * kRows));
    EXPECT_EQ(bound, boundOneByOne);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(colour[c], colourOneByOne[c]) << c;
    // The additive text is in the picture: its pixels are lighter than the grey around them.
    bool lit = false;
    for (int x = 4; x < 40 && !lit; ++x)
        for (int y = 2; y < 16 && !lit; ++y) lit = unbatched[(static_cast<size_t>(y) * kW + x) * 4] > 0x50;
    EXPECT_TRUE(lit);
}

}  // namespace
