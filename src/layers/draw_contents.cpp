/*
 * Draws the layers of an output or a mix on top of one another, and draws a single layer through
 * the geometry FX row that its parameter 13 picks. For each layer the compositing loop sets
 * viewport, projection, blending and colour FX and then calls DrawContents. Results travel in the
 * layer record rather than as arguments: the colour FX step comes first because DrawContents reads
 * fragmentTarget, and the per-draw fields must be filled before the row's function runs.
 */
#include "layers/draw_contents.h"

#include <atomic>
#include <cmath>

#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

void Enable(uint32_t target, bool on) {
    if (!target) return;
    if (on) glEnable(target);
    else glDisable(target);
}

}  // namespace

// At 0 both factors are 1. Up to 128 the X factor falls to 0, and above 128 X is 1 while Y climbs
// again from near 0: 64 gives 0.5 and 1, 192 gives 1 and 0.5.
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
        m->drawVideoAspect =
            EngineTextureSources().GetVideoInputAspectRatioCompensation(static_cast<int16_t>(TruncToInt32(P(29))));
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
        // Drawn under an identity modelview at a fixed half height of 0.7, so position, size and
        // rotation have no effect here. Texture coordinates count texels, as rectangle textures
        // need.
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
        // Effects that scale X by the absolute size and Y by the signed one turn the picture
        // upside down for a negative size: -0.5 gives 0.5 across and -0.5 up.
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
        else LayersDrawing().DrawBuiltInGeometryFX(m, v);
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

namespace {

// The projection of one composited layer by the output's draw mode: 6 and 7 the left and right
// half of a composite twice as wide; otherwise the screen view of the mix (draw mode 5: the mix
// of the output's own number), zoomed, squeezed by its aspect and turned.
void SetCompositeProjection(int32_t mode, int32_t mix, const ONEGLOUTPUT* o, double c) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (mode == 6 || mode == 7) {
        const double left = mode == 6 ? -2.0 : 0.0;
        glOrtho(left, left + 2.0, -c, c, 5, -5);
    } else {
        const int32_t viewMix = (mode == 5 && mix == 100) ? o->outputIndex : mix;
        MIX_VIEW v;
        LayersComposite().GetKelmarScreenView(viewMix, &v);
        // The view is 2 * c high, so scaling by c makes a Y offset of 1 half a view height, just
        // as an X offset of 1 is half its width.
        const double ex = v.xOffset, ey = v.yOffset * c;
        glOrtho(ex - 1.0, ex + 1.0, ey - c, ey + c, 5, -5);
        const float z = v.zoom, a = v.aspect;
        // An aspect of 2 halves Y and 0.5 halves X at zoom 1; 0 gets its own branch, where a
        // negative zoom mirrors X alone.
        if (a >= 1.0f) glScalef(z, z / a, 1);
        else if (a != 0.0f) glScalef(a * z, z, 1);
        else glScalef(z, std::fabs(z), 1);
        // Multiplied in after the scale, so the picture is turned first and the squeeze stays
        // along the screen's axes.
        glRotatef(-v.rotation, 0, 0, 1);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

void glContextDrawCompositedLayers(int32_t mix, ONEGLOUTPUT* o) {
    if (!o) return;
    o->clearedFlag.store(0);
    const int32_t layers = GetNumOrv3Layers();
    const ORV_BUFFER_RECT r = o->bufferRect;
    const double c = r.width > 0 ? static_cast<double>(r.height) / r.width : 1.0;
    const int32_t mode = o->drawMode.load();
    const int16_t output = static_cast<int16_t>(o->outputIndex);
    const bool allLayers = o->allLayersFlag.load() != 0;
    bool drawnAny = false;
    for (int32_t j = 0; j < layers; ++j) {
        const int16_t layer = static_cast<int16_t>(j);
        // Mix numbers from 48 to 99 and above 100 draw nothing unless the all-layers flag is set.
        const bool drawn = allLayers         ? true
                           : mix < 48        ? GetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(mix), layer)
                           : mix == 100      ? isThisLayerVisible(output, layer)
                                             : false;
        if (!drawn) continue;
        ONEGLMOVIE* m = GetGLMovie(j);
        if (!m) continue;
        glViewport(r.x, r.y, r.width, r.height);
        m->vpX = static_cast<float>(r.x);
        m->vpY = static_cast<float>(r.y);
        m->vpW = static_cast<float>(r.width);
        m->vpH = static_cast<float>(r.height);
        // Set again for each layer because some effects, the tiles and the donor text among them,
        // leave the projection at identity.
        SetCompositeProjection(mode, mix, o, c);
        // A second erase would wipe the layers already drawn. Parameter 38 at 0.75 passes 0.25.
        if (!drawnAny) {
            // The first layer's trails decide how much of the last frame stays.
            EraseScreenUsingGeometry(false, 1.0f - m->parameters[38].value.load());
            o->clearedFlag.store(1);
            drawnAny = true;
        }
        EraseScreenUsingGeometryClearsShitOn10_3_5();
        glEnable(GL_BLEND);
        // The donor text leaves additive blending behind, so the next layer needs this again.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The layer draws with the program kind in use unless its colour FX binds a program.
        m->fragmentTarget = GetglFragmentTextureMode();
        LayersComposite().DoColourShader(output, m, TruncToInt32(m->parameters[11].value.load()));
        DrawContents(m, layer, o->previewFlag.load() != 0);
    }
    LayersComposite().DrawEdgeBlendOntoMix(mix == 100 ? output : mix, r.x, r.y, r.width, r.height,
                                           static_cast<float>(c));
    // Without a drawn layer nothing in the loop set the view or erased the last frame, so both
    // happen here; clearedFlag stays 0.
    if (!drawnAny) {
        glViewport(r.x, r.y, r.width, r.height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -c, c, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        EraseScreenUsingGeometry(false, 1.0f);
    }
}

}  // namespace orv
