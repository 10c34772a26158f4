#include "layers/draw_contents.h"
#include "layers/register.h"

#include <atomic>

#include "engine/seams.h"
#include "engine/texture_load.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

float NoVideoAspect(int16_t) { return 1.0f; }
std::atomic<float (*)(int16_t)> gVideoAspect{NoVideoAspect};
std::atomic<void (*)(ONEGLMOVIE*, int32_t)> gBuiltIn{nullptr};

void Enable(uint32_t target, bool on) {
    if (!target) return;
    if (on) glEnable(target);
    else glDisable(target);
}

}  // namespace

void RegisterVideoInputAspect(float (*aspect)(int16_t)) { gVideoAspect.store(aspect ? aspect : NoVideoAspect); }
void RegisterBuiltInGeometryFX(void (*draw)(ONEGLMOVIE*, int32_t)) { gBuiltIn.store(draw); }

void LayerAspectFactors(float A, float* aX, float* aY) {
    if (A > 128.0f) {
        *aY = (A - 128.0f) / 128.0f;
        *aX = 1.0f;
    } else {
        *aY = 1.0f;
        *aX = (128.0f - A) / 128.0f;
    }
}

void DrawContents(ONEGLMOVIE* m, int16_t, bool fullDraw) {
    if (!m) return;
    auto P = [m](int n) { return m->parameters[static_cast<size_t>(n)].value.load(); };
    // 1-3. Position, video aspect and the aspect factors.
    m->drawXPos = P(14);
    m->drawYPos = P(15);
    m->drawVideoAspect = 1.0f;
    if (std::atomic_ref<uint8_t>(m->isVideoInput).load())
        m->drawVideoAspect = gVideoAspect.load()(static_cast<int16_t>(TruncToInt32(P(29))));
    LayerAspectFactors(P(32), &m->drawAspectX, &m->drawAspectY);
    // 4-6. Texture.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    int32_t w = 1, h = 1;
    const uint32_t tex = GetTextureIDAndTextureSizeForLayerMovie(m, m->layerIndex, &w, &h);
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    m->drawTextureWidth = static_cast<int16_t>(w);
    m->drawTextureHeight = static_cast<int16_t>(h);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
    m->drawTextureAspect = m->drawVideoAspect * static_cast<float>(w) / static_cast<float>(h);
    const float T = m->drawTextureAspect;
    const uint32_t fp = m->fragmentTarget;
    if (!fullDraw) {
        // 7. A plain placeholder of the raw picture.
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        Enable(fp, false);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex3f(-0.7f * T, 0.7f, 0);
        glTexCoord2f(0, static_cast<float>(h)); glVertex3f(-0.7f * T, -0.7f, 0);
        glTexCoord2f(static_cast<float>(w), static_cast<float>(h)); glVertex3f(0.7f * T, -0.7f, 0);
        glTexCoord2f(static_cast<float>(w), 0); glVertex3f(0.7f * T, 0.7f, 0);
        glEnd();
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        Enable(fp, true);
    } else {
        // 8-12. Through the geometry FX.
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        Enable(fp, true);
        const float s = P(5);
        m->drawSize = s;
        m->drawAbsSize = s < 0 ? -s : s;
        glLoadIdentity();
        glTranslatef(m->drawXPos, m->drawYPos, 0);
        DoLayerRotations(m);
        m->drawStrobeAlpha = GetStrobeValue(m);
        glColor4f(1, 1, 1, m->drawStrobeAlpha);
        const int16_t v = static_cast<int16_t>(TruncToInt32(P(13)));
        const ONE_ORVANE_GENPLUGIN* row = GetGeometryLookup(v);
        m->drawFxValue = v;
        m->drawFxId = static_cast<int16_t>(row->fxId);
        m->drawFxRow = row;
        if (row->drawFunction) row->drawFunction(m);
        else if (auto builtIn = gBuiltIn.load()) builtIn(m, v);
    }
    // 13. Tear-down: units 1 to 3 off, unit 0 active.
    for (GLenum u = 1; u <= 3; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        Enable(fp, false);
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    Enable(fp, false);
}

void RegisterLayers() {
    EngineDrawingSeam seam{};
    seam.UpdateLayerStrobe = UpdateLayerStrobe;
    seam.UpdateRotations = UpdateRotations;
    seam.UpdateVideoInputMPFlag = UpdateVideoInputMPFlag;
    // The engine makes new contexts each time it starts: lists of earlier contexts are gone.
    seam.GenerateGeometryLists = [] {
        ForgetGeometryLists();
        GenerateGeometryLists();
    };
    RegisterEngineDrawing(seam);
    // The media-server device builds the table (again; building is idempotent) when it starts.
    EngineMediaServerSeam server{};
    server.SetUpGeometryLookup = SetUpGeometryLookup;
    RegisterEngineMediaServer(server);
    RegisterMovieTextures();
    SetUpGeometryLookup();
}

}  // namespace orv
