// The built-in effects' test world: the layers registered as in the program, layer 0 showing a
// 2x2 picture (red, green on its top row; blue, white below) with nearest-texel filtering, drawn
// through DrawContents into a 64x64 offscreen buffer cleared to mid grey, and probed pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "layers/register.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "support/layer_picture.h"

namespace orvtest {

class EffectGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineState();
        orv::platform::SetGlBackend(orv::platform::GlBackend::Headless);
        std::string err;
        orv::platform::GlDrawableDesc desc;
        desc.width = desc.height = 64;
        ctx = orv::platform::GlContext::Create(nullptr, desc, &err);
        ASSERT_TRUE(ctx) << err;
        ASSERT_TRUE(ctx->MakeCurrent());
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        tex = MakeTexture(2, 2, texels);
        orv::ResetGeometryTable();
        orv::RegisterLayers();
        m = orv::GetGLMovie(0);
        m->currentTexture = tex;
        orv::SetLayerMovieBox(m, 2, 2);
        m->textureLoadState = orv::kD_LOADED;
        m->fragmentTarget = 0;
        m->strobeOn = 1;
        m->strobeCounter = 0;
        Set(7, 1.0f);
        Set(5, 0.5f);
    }
    void TearDown() override {
        glDeleteTextures(1, &tex);
        orv::ResetGeometryTable();
        orv::ResetAllSeams();
        ctx.reset();
    }
    static GLuint MakeTexture(int w, int h, const uint8_t* rgba) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return t;
    }
    void Set(int p, float v) { m->parameters[static_cast<size_t>(p)].value = v; }
    // Draws layer 0 with geometry FX `fx` over a grey background.
    void Draw(int fx) {
        Set(13, static_cast<float>(fx));
        EXPECT_EQ(DrawLayerOverGrey(m, 64, 0.5f), static_cast<GLenum>(GL_NO_ERROR)) << "effect " << fx;
    }
    // 'r', 'g', 'b', 'w', 'k' (black), 'y', 'c', 'm' (magenta), '.' (the grey background) or '?'.
    char At(int x, int y) const {
        auto p = ctx->ReadPixels(x, y, 1, 1);
        auto level = [](uint8_t v) { return v > 192 ? 2 : v < 64 ? 0 : 1; };
        const int r = level(p[0]), g = level(p[1]), b = level(p[2]);
        if (r == 1 && g == 1 && b == 1) return '.';
        if (r == 1 || g == 1 || b == 1) return '?';
        static const char kNames[8] = {'k', 'b', 'g', 'c', 'r', 'm', 'y', 'w'};
        return kNames[(r ? 4 : 0) + (g ? 2 : 0) + (b ? 1 : 0)];
    }
    // Upper left, upper right, lower left, lower right at distance d from the centre.
    std::string Quadrants(int d) const {
        return {At(32 - d, 32 + d - 1), At(32 + d - 1, 32 + d - 1), At(32 - d, 32 - d), At(32 + d - 1, 32 - d)};
    }
    // The column x from the bottom to the top, one probe every `step` pixels starting at step/2.
    std::string Column(int x, int step) const {
        std::string s;
        for (int y = step / 2; y < 64; y += step) s += At(x, y);
        return s;
    }
    std::string Row(int y, int step) const {
        std::string s;
        for (int x = step / 2; x < 64; x += step) s += At(x, y);
        return s;
    }

    std::unique_ptr<orv::platform::GlContext> ctx;
    GLuint tex = 0;
    orv::ONEGLMOVIE* m = nullptr;
};

}  // namespace orvtest
