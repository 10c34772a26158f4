// The label strip of a preview tile, drawn 1:1 into a small offscreen buffer and read back: its
// texts are read glyph by glyph against the interface's character grid.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/util.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/register.h"
#include "hud/pages/tile_labels.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"
#include "support/same_bytes.h"

namespace {

using namespace orv;

constexpr int kW = 160, kH = 40;

struct Rgb {
    int r, g, b;
};

class TileLabelGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
    }
    void Clear() {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void Read() {
        glFinish();
        pixels = ctx->ReadPixels(0, 0, kW, kH);
    }
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // The characters of a 12-high text box whose lower left corner is (x, y), read by `lit`.
    template <typename Lit>
    std::string Text(int x, int y, int characters, Lit lit) const {
        std::string text;
        const int baseline = y + 2;
        for (int k = 0; k < characters; ++k) {
            const int x0 = x + kGridTextInset + k * kGridGlyphAdvance;
            uint8_t rows[kGridGlyphHeight] = {};
            for (int row = 0; row < kGridGlyphHeight; ++row)
                for (int column = 0; column < kGridGlyphWidth; ++column)
                    if (lit(At(x0 + column, baseline + kGridGlyphHeight - 1 - row)))
                        rows[row] = static_cast<uint8_t>(rows[row] | (0x10 >> column));
            char found = '?';
            for (char c = 0x20; c < 0x7F; ++c)
                if (std::equal(rows, rows + kGridGlyphHeight, GetGridFontGlyph(c))) {
                    found = c;
                    break;
                }
            text += found;
        }
        return text;
    }

    std::unique_ptr<platform::GlContext> ctx;
    std::vector<uint8_t> pixels;
};

void ExpectNear(Rgb seen, Rgb want, const char* what) {
    EXPECT_NEAR(seen.r, want.r, 3) << what;
    EXPECT_NEAR(seen.g, want.g, 3) << what;
    EXPECT_NEAR(seen.b, want.b, 3) << what;
}

bool White(Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }
bool Dark(Rgb p) { return p.r < 40 && p.g < 60 && p.b < 80; }
bool Reddish(Rgb p) { return p.r > 150 && p.g < 120 && p.b < 120; }

// The number box, the name box and the frame, normal and selected; the texts as they read back.
TEST_F(TileLabelGl, NumberNameAndFrame) {
    struct Case {
        uint32_t flags;
        int32_t number;
        const char* name;
        std::string number_text, name_text;
        bool (*number_lit)(Rgb);
        bool (*name_lit)(Rgb);
        Rgb number_box, name_box;
    };
    const Case cases[] = {
        // Boxes at 0xE5 and 0xFF alpha over black.
        {0, 7, "Layer No FX", "  7", "Layer No FX", &White, &Reddish, {0, 22, 46}, {0, 25, 51}},
        {0, 123, "Mix", "123", "Mix", &White, &Reddish, {0, 22, 46}, {0, 25, 51}},
        {0, 1000, "Video Input", "  0", "Video Input", &White, &Reddish, {0, 22, 46}, {0, 25, 51}},
        {kTileLabelSelected, 32, "Layer", " 32", "Layer", &Dark, &Dark, {255, 255, 255}, {229, 68, 68}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name_text);
        Clear();
        CGRect rect{0, 0, kW, kH};
        OrvaneIIIFXDebugScreen2(nullptr, c.flags, c.number, c.name, &rect);
        Read();
        // Both boxes run along the top 12 rows; their texts start 2 pixels in.
        EXPECT_EQ(Text(1, kH - 12, 3, c.number_lit), c.number_text);
        EXPECT_EQ(Text(23, kH - 12, static_cast<int>(c.name_text.size()), c.name_lit), c.name_text);
        ExpectNear(At(21, kH - 11), c.number_box, "number box");
        ExpectNear(At(150, kH - 11), c.name_box, "name box");
        // The frame: one pixel in from the tile's edges.
        ExpectNear(At(1, 15), {51, 0, 0}, "left edge");
        ExpectNear(At(kW - 1, 15), {51, 0, 0}, "right edge");
        ExpectNear(At(80, 1), {51, 0, 0}, "bottom edge");
        ExpectNear(At(0, 15), {0, 0, 0}, "outside the frame");
        ExpectNear(At(80, 0), {0, 0, 0}, "below the frame");
        ExpectNear(At(80, 15), {0, 0, 0}, "inside the frame");
    }
}

// The marker square, plain and lit, under the frame; without a name the colour FX label leaves
// the name box out.
TEST_F(TileLabelGl, MarkerAndMissingName) {
    struct Case {
        uint32_t flags;
        Rgb marker;
    };
    for (const Case& c : {Case{0, {0, 0, 0}}, Case{kTileLabelMarker, {38, 38, 127}},
                          Case{kTileLabelMarker | kTileLabelMarkerLit, {127, 127, 0}}}) {
        Clear();
        CGRect rect{0, 0, kW, kH};
        OrvaneIIIFXDebugScreen2(nullptr, c.flags, 1, "x", &rect);
        Read();
        ExpectNear(At(14, 14), c.marker, "marker");
        ExpectNear(At(30, 14), {0, 0, 0}, "right of the marker");
    }
    Clear();
    CGRect rect{0, 0, kW, kH};
    OrvaneIIIFXDebugScreen(nullptr, 4, nullptr, false, &rect);
    Read();
    EXPECT_EQ(Text(1, kH - 12, 3, &White), "  4");
    ExpectNear(At(150, kH - 11), {0, 0, 0}, "no name box");
    Clear();
    OrvaneIIIFXDebugScreen(nullptr, 4, "Sepia", true, &rect);
    Read();
    EXPECT_EQ(Text(23, kH - 12, 5, &Dark), "Sepia");
    ExpectNear(At(150, kH - 11), {229, 68, 68}, "selected name box");
}

// A rectangle with fractions is drawn on whole pixels, and the caller's copy holds the whole values.
TEST_F(TileLabelGl, FractionalRectangleIsCutToWholePixels) {
    Clear();
    glViewport(10, 5, 100, 30);
    CGRect rect{10.7f, 5.2f, 100.9f, 30.6f};
    OrvaneIIIFXDebugScreen2(nullptr, 0, 5, "Mix", &rect);
    EXPECT_EQ(rect.x, 10);
    EXPECT_EQ(rect.y, 5);
    EXPECT_EQ(rect.width, 100);
    EXPECT_EQ(rect.height, 30);
    Read();
    EXPECT_EQ(Text(11, 35 - 12, 3, &White), "  5");
    ExpectNear(At(11, 20), {51, 0, 0}, "frame");
    ExpectNear(At(10, 20), {0, 0, 0}, "outside");
}

// With the interface fonts loaded (the character grids rendered from the font table), in a view
// a little smaller than the tile as the Libraries pages' cells have it (so the glyphs are scaled
// and filtered): the label reads back byte for byte as its boxes drawn one after the other, the
// number box and its text, the name box and its text, then the frame; drawn call by call and
// batched, in which the label's fills and texts take fewer draws than box by box.
class TileLabelLoadedFontGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        folder = std::filesystem::temp_directory_path() / ("tile-label-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        LoadGraphicsImagesFrom(folder.string());
        RegisterHudKit();
    }
    void TearDown() override {
        UnloadGraphicsImages();
        std::filesystem::remove_all(folder);
    }
    void Clear(const GLint* view) {
        glViewport(0, 0, kW, kH);
        glClearColor(0.1f, 0.2f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(view[0], view[1], view[2], view[3]);
    }
    std::vector<uint8_t> Read() {
        FlushHudBatch();
        glFinish();
        return ctx->ReadPixels(0, 0, kW, kH);
    }
    std::unique_ptr<platform::GlContext> ctx;
    std::filesystem::path folder;
};

// The label's boxes one after the other, in the label's state.
void DrawBoxByBox(bool selected, int32_t number, const char* name, const CGRect& r) {
    SetUpLocalViewPort(nullptr, r);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    char digits[4];
    qitoa(number, digits);
    const float top = r.y + r.height - 12;
    DrawColouredGLTextUsingTexture(91, kGLTextFill, selected ? 0x001933E5u : 0xFFFFFFFFu,
                                   selected ? 0xFFFFFFFFu : 0x001933E5u, 0, digits, r.x + 1, top, 22, 12);
    DrawColouredGLTextUsingTexture(91, kGLTextFill, selected ? 0x001900FFu : 0xFF4C4CE5u,
                                   selected ? 0xFF4C4CE5u : 0x001933FFu, 0, name, r.x + 23, top, r.width - 12, 12);
    DrawColouredGLRectOutline(0x330000FF, r.x + 1, r.y + 1, r.width - 1, r.height - 1);
    FlushHudBatch();
}

TEST_F(TileLabelLoadedFontGl, ScaledLabelKeepsTheBytesOfItsBoxesDrawnInTurn) {
    ASSERT_EQ(GetGLImageTexture(91).kind, kImageKindGrid);
    struct Case {
        bool selected;
        int32_t number;
        const char* name;
    };
    const Case cases[] = {{false, 1, "Sepia Tone"}, {false, 7, "W"}, {true, 4, "Invert"}, {false, 12, "Mix"},
                          {false, 123, "Layer"}, {true, 0, ""}};
    // A cell's view a little smaller than the tile, and one twice its size (the label's top left
    // quarter in the buffer), where a pixel takes a texel's share from its neighbours.
    const GLint views[2][4] = {{2, 2, kW - 4, kH - 4}, {0, -kH, 2 * kW, 2 * kH}};
    for (const GLint* view : views)
    for (const bool batched : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.number) + (batched ? " batched" : "") + " view " + std::to_string(view[2]));
            Clear(view);
            const uint64_t before = HudBatchDrawsSent();
            {
                HudBatching batching(batched);
                DrawBoxByBox(c.selected, c.number, c.name, CGRect{0, 0, kW, kH});
            }
            const uint64_t boxByBox = HudBatchDrawsSent() - before;
            const std::vector<uint8_t> want = Read();
            Clear(view);
            const uint64_t start = HudBatchDrawsSent();
            {
                HudBatching batching(batched);
                CGRect rect{0, 0, kW, kH};
                OrvaneIIIFXDebugScreen2(nullptr, c.selected ? kTileLabelSelected : 0, c.number, c.name, &rect);
            }
            const uint64_t label = HudBatchDrawsSent() - start;
            const std::vector<uint8_t> seen = Read();
            EXPECT_TRUE(orvtest::SameBytes(seen, want, kW));
            EXPECT_LE(label, boxByBox);
            // Batched, a one-digit number's quads end before the name's text: the fills and the
            // texts draw once each.
            if (batched && c.number < 10 && *c.name) EXPECT_LT(label, boxByBox);
        }
}

}  // namespace
