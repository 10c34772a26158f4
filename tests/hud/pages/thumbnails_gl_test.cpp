// The layer thumbnails of an output whose type shows them: the program's registrations (engine,
// outputs, layers, HUD pages, media library, machine settings) on one full-screen 640x480
// offscreen output, the render task run by hand on this thread. Every layer shows a 1x1 texture
// of its own colour, so each cell's picture tells which layer it holds.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "colourfx/register.h"
#include "engine/engine.h"
#include "engine/register.h"
#include "engine/texture_load.h"
#include "hud/pages/layer_preview.h"
#include "hud/pages/register.h"
#include "hud/pages/tile_labels.h"
#include "layers/geometry_fx.h"
#include "layers/register.h"
#include "layers/seams.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"

namespace {

using namespace orv;

constexpr int kW = 640, kH = 480;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Never white nor red enough to pass for label text; neighbours apart by more than the tolerance.
Rgb LayerColour(int layer) { return {10 + 3 * layer, 220 - 4 * layer, 40 + 5 * layer}; }

bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3; }

// Where item i of a grid lands over the whole output: its cell and the viewport inset 5 pixels.
struct Cell {
    int x, y, w, h;
    int vx, vy, vw, vh;
};
Cell CellOf(int i, int columns, int rows) {
    const int w = kW / columns, h = kH / rows;
    const int column = i % columns, row = rows - 1 - (i / columns) % rows;
    return {column * w, row * h, w, h, column * w + 5, row * h + 5, w - 10, h - 10};
}

class ThumbnailsGl : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        orvtest::UseTestMediaLibrary();
        RegisterEngine();
        RegisterOutputs();
        RegisterColourFX();
        platform::SetGlBackend(platform::GlBackend::Headless);
        platform::SetSyntheticDisplays({{0, 0, 0, kW, kH, 60, 32, true, "thumbnails"}});
        SetStagesToFirstTwoScreens();
        OrvaneIIIEnterFullScreen(0);
        ASSERT_EQ(GetIsOrvaneIIIFullScreen(0), 1);
        SetStageOutputType(0, 11);  // "Layer Preview"
        SetRenderTaskThreadEnabled(false);
        ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
        ResetGeometryTable();
        RegisterLayers();
        RegisterHudPages();
        o = GetGLOutput(0);
        ASSERT_EQ(o->context->width(), kW);
        ASSERT_EQ(o->context->height(), kH);
        o->context->MakeCurrent();
        textures.resize(32);
        glGenTextures(32, textures.data());
        for (int i = 0; i < 32; ++i) {
            const Rgb c = LayerColour(i);
            const uint8_t texel[4] = {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), 255};
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, textures[static_cast<size_t>(i)]);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            ONEGLMOVIE* m = GetGLMovie(i);
            m->currentTexture = textures[static_cast<size_t>(i)];
            SetLayerMovieBox(m, 1, 1);
            m->textureLoadState = kD_LOADED;  // a state the rotation leaves alone
        }
    }
    void TearDown() override {
        if (o && o->context) {
            o->context->MakeCurrent();
            glDeleteTextures(32, textures.data());
        }
        OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
    }
    void Frame() {
        RenderOneFrame();
        o->context->MakeCurrent();
        glFinish();
        pixels = o->context->ReadPixels(0, 0, kW, kH);
    }
    Rgb At(int x, int y) const { return At(pixels, x, y); }
    static Rgb At(const std::vector<uint8_t>& p, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return {p[i], p[i + 1], p[i + 2]};
    }
    // The label strip's text pixels at the top of a cell's viewport: white number digits, red name.
    static std::string LabelMask(const std::vector<uint8_t>& p, const Cell& c) {
        std::string mask;
        for (int y = c.vy + c.vh - 16; y < c.vy + c.vh; ++y)
            for (int x = c.vx; x < c.vx + c.vw; ++x) {
                const Rgb q = At(p, x, y);
                mask += (q.r > 200 && q.g > 200 && q.b > 200) ? 'n' : (q.r > 150 && q.g < 120 && q.b < 120) ? 't' : '.';
            }
        return mask;
    }
    // The strip the label of item i alone draws in the same place, over black.
    std::string ExpectedLabelMask(int i, const Cell& c, const char* label) {
        o->context->MakeCurrent();
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(c.vx, c.vy, c.vw, c.vh);
        CGRect rect{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.w), static_cast<float>(c.h)};
        OrvaneIIIFXDebugScreen2(o, 0, i + 1, label, &rect);
        glFinish();
        return LabelMask(o->context->ReadPixels(0, 0, kW, kH), c);
    }
    size_t NonBlackPixels() const {
        size_t n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) n += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        return n;
    }

    ONEGLOUTPUT* o = nullptr;
    std::vector<GLuint> textures;
    std::vector<uint8_t> pixels;
};

const Rgb kBackdrop{0, 0, 51};  // the opaque dark-blue erase
const Rgb kBlack{0, 0, 0};

// Draw mode 4 without colour FX: the grid the layer count gives, layer 1 top left, row by row;
// every cell its backdrop, its layer's picture and its label, with black between the cells.
TEST_F(ThumbnailsGl, GridAndLabelsByLayerCount) {
    struct Case {
        int layers;
        int columns, rows;
        int drawn;
    };
    const Case cases[] = {
        {1, 1, 1, 1},  {2, 2, 1, 2},   {5, 3, 2, 5}, {7, 3, 3, 7},
        {10, 4, 3, 10}, {32, 6, 6, 32},
        // The engine holds at most 32 layers: asking for 49 gives 32, in their 6 by 6 grid.
        {49, 6, 6, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layers) + " layers");
        SetMaxOrvLayers(2, c.layers);
        Frame();
        EXPECT_EQ(o->drawMode.load(), 4);
        const std::vector<uint8_t> frame = pixels;
        for (int i = 0; i < c.columns * c.rows; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            const Cell cell = CellOf(i, c.columns, c.rows);
            const Rgb centre = At(frame, cell.vx + cell.vw / 2, cell.vy + cell.vh / 2);
            if (i >= c.drawn) {
                EXPECT_EQ(centre, kBlack);
                continue;
            }
            EXPECT_TRUE(Near(centre, LayerColour(i))) << centre.r << "," << centre.g << "," << centre.b;
            EXPECT_EQ(At(frame, cell.vx + 2, cell.vy + cell.vh / 2), kBackdrop);
            EXPECT_EQ(At(frame, cell.x + 2, cell.y + cell.h / 2), kBlack);      // the inset
            EXPECT_EQ(At(frame, cell.x + cell.w / 2, cell.y + 2), kBlack);
            const std::string seen = LabelMask(frame, cell);
            EXPECT_NE(seen.find('n'), std::string::npos);
            EXPECT_NE(seen.find('t'), std::string::npos);
            EXPECT_EQ(seen, ExpectedLabelMask(i, cell, "Layer No FX"));
        }
    }
}

// With colour FX the layers go through their geometry FX: size and intensity count, where the
// plain thumbnail ignores both.
TEST_F(ThumbnailsGl, WithFXDrawsThroughTheGeometryFX) {
    SetMaxOrvLayers(2, 2);
    SetStageOutputType(0, 12);  // "Layer Preview with FX"
    for (int i = 0; i < 2; ++i) {
        auto& p = GetGLMovie(i)->parameters;
        p[7].value = 1.0f;  // intensity
        p[5].value = 0.5f;  // size: a quarter of the view wide
    }
    // "RGB inverted colour": each layer's colour FX applies, on output 0.
    GetGLMovie(0)->parameters[11].value = 10;
    GetGLMovie(1)->parameters[11].value = 10;
    Frame();
    EXPECT_EQ(o->drawMode.load(), 4);
    EXPECT_EQ(o->previewFlag.load(), 1);
    for (int i = 0; i < 2; ++i) {
        const Cell cell = CellOf(i, 2, 1);
        const int cx = cell.vx + cell.vw / 2, cy = cell.vy + cell.vh / 2;
        const Rgb c = LayerColour(i);
        EXPECT_TRUE(Near(At(cx, cy), Rgb{255 - c.r, 255 - c.g, 255 - c.b})) << i;
        EXPECT_EQ(At(cx + cell.vw * 3 / 10, cy), kBackdrop) << i;  // inside the plain thumbnail's square
    }
    GetGLMovie(1)->parameters[7].value = 0.0f;
    Frame();
    const Cell cell = CellOf(1, 2, 1);
    EXPECT_EQ(At(cell.vx + cell.vw / 2, cell.vy + cell.vh / 2), kBackdrop);
    // The same layers without FX: the plain square, whatever their intensity and size; no colour FX.
    SetStageOutputType(0, 11);
    Frame();
    EXPECT_TRUE(Near(At(cell.vx + cell.vw / 2 + cell.vw * 3 / 10, cell.vy + cell.vh / 2), LayerColour(1)));
}

// The render engine stopped and started again in the same process (the control panels'
// rebuild does it) has new contexts: the cells draw their backdrop and pictures as before.
TEST_F(ThumbnailsGl, ARestartedEngineDrawsTheCellsAsBefore) {
    TearDown();
    SetUp();
    SetMaxOrvLayers(2, 2);
    Frame();
    for (int i = 0; i < 2; ++i) {
        const Cell cell = CellOf(i, 2, 1);
        EXPECT_EQ(At(cell.vx + 2, cell.vy + cell.vh / 2), kBackdrop) << i;
        const Rgb centre = At(cell.vx + cell.vw / 2, cell.vy + cell.vh / 2);
        EXPECT_TRUE(Near(centre, LayerColour(i))) << i << ": " << centre.r << "," << centre.g << "," << centre.b;
    }
}

// No layers: nothing but the output's black.
TEST_F(ThumbnailsGl, NoLayersDrawNothing) {
    SetMaxOrvLayers(2, 0);
    Frame();
    EXPECT_EQ(o->drawMode.load(), 4);
    EXPECT_EQ(NonBlackPixels(), 0u);
}

// Mixes always lay their grid over the HUD window's viewport, uninset; a mix that was not
// composited lately fills its cell dark blue under its label. Video inputs: none run, nothing drawn.
TEST_F(ThumbnailsGl, MixesAndVideoInputsOverTheHudWindow) {
    RenderOneFrame();  // the engine's per-frame set-up of the output
    o->context->MakeCurrent();
    o->viewport = ORV_VIEWPORT{40, 30, 300, 240};
    auto draw = [&](int32_t code) {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glContextDrawNLayerPreview(o, code, 0, 0);
        glFinish();
        pixels = o->context->ReadPixels(0, 0, kW, kH);
    };
    // As many video inputs as may run at once (20): a 5 by 5 grid over the window, each cell its
    // dark-blue backdrop (no input runs, so no picture); the last row stays empty.
    draw(kThumbVideoInputs);
    for (int i : {0, 4, 19}) {
        const int x = 40 + (i % 5) * 60, y = 30 + (4 - i / 5) * 48;
        EXPECT_TRUE(Near(At(x + 30, y + 30), {0, 0, 51})) << "video input " << i;
    }
    EXPECT_EQ(At(40 + 30, 30 + 24), kBlack) << "no sixth row";
    draw(kThumbMixes);
    for (int i = 0; i < 32; ++i) {
        const int x = 40 + (i % 6) * 50, y = 30 + (5 - i / 6) * 40;
        EXPECT_TRUE(Near(At(x + 25, y + 14), {26, 26, 77})) << "mix " << i;
        EXPECT_TRUE(Near(At(x + 1, y + 14), {51, 0, 0})) << "mix " << i << " frame";
        int text = 0;
        for (int dx = 23; dx < 48; ++dx)
            for (int dy = 30; dy < 38; ++dy) {
                const Rgb q = At(x + dx, y + dy);
                text += q.r > 150 && q.g < 120;
            }
        EXPECT_GT(text, 10) << "mix " << i << " label";
    }
    // Cells 32 to 35 of the 6 by 6 grid stay empty; nothing outside the window.
    EXPECT_EQ(At(40 + 2 * 50 + 25, 30 + 14), kBlack);
    EXPECT_EQ(At(20, 20), kBlack);
    EXPECT_EQ(At(400, 300), kBlack);
}

// The erase: a dark quad over the whole view, at alpha amount squared with a floor of 2/255.
TEST_F(ThumbnailsGl, EraseCoversTheViewAtAmountSquared) {
    struct Case {
        bool tint;
        float amount;
        Rgb seen;  // over red
    };
    const Case cases[] = {
        {true, 1.0f, {0, 0, 51}},    {false, 1.0f, {0, 0, 0}},     {true, 0.5f, {191, 0, 13}},
        {false, 0.5f, {191, 0, 0}},  {false, 0.0f, {253, 0, 0}},   {true, 0.001f, {253, 0, 0}},
    };
    o->context->MakeCurrent();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + (c.tint ? " tinted" : ""));
        glViewport(0, 0, kW, kH);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // A view 3 units high: the quad's margin still covers it.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -2.9, 2.9, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0);  // the erase draws from identity whatever the caller left
        glActiveTexture(GL_TEXTURE2);
        glEnable(GL_TEXTURE_2D);      // and turns the other units off
        glActiveTexture(GL_TEXTURE0);
        SimpleEraseScreenUsingGeometry(c.tint, c.amount);
        glFinish();
        pixels = o->context->ReadPixels(0, 0, kW, kH);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{kW - 1, kH - 1}, std::pair{kW / 2, kH / 2}, std::pair{0, kH - 1}})
            EXPECT_TRUE(Near(At(x, y), c.seen)) << x << "," << y << ": " << At(x, y).r << "," << At(x, y).b;
        GLboolean on = GL_TRUE;
        glActiveTexture(GL_TEXTURE2);
        glGetBooleanv(GL_TEXTURE_2D, &on);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_FALSE(on);
    }
}

}  // namespace
