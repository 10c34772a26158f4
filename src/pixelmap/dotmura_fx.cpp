// The geometry FX "Dotmura out" (id 130): one small square for every canvas pixel a unit covers,
// coloured from pixel mix 0's texture, on a plane seen in perspective, so that a layer on any
// output shows the LED layout as it will look.
#include "pixelmap/dotmura_fx.h"

#include <cmath>

#include "engine/layer.h"
#include "pixelmap/pixel_mapping.h"
#include "platform/gl/gl.h"

namespace orv {

namespace {

// The FX's display list (render task; display lists are shared by every output context).
GLuint threeDDotmuraDisplayList = 0;

constexpr int kDistanceParameter = 36;  // the layer's second geometry FX parameter

void RecordUnitSquares() {
    std::shared_ptr<const DOTMURA_SNAPSHOT> snapshot = GetDotmuraSnapshot();
    if (!snapshot || snapshot->lookup.empty() || !TheDarerIzuza.mixes) return;
    constexpr float W = kDotmuraCanvasWidth, H = kDotmuraCanvasHeight;
    const float mx = TheDarerIzuza.mixes[0].xPosition.load(), my = TheDarerIzuza.mixes[0].yPosition.load();
    glBegin(GL_QUADS);
    for (int x = 0; x < kDotmuraCanvasWidth; ++x) {
        for (int y = 0; y < kDotmuraCanvasHeight; ++y) {
            if (snapshot->lookup[static_cast<size_t>(x) * kDotmuraCanvasHeight + static_cast<size_t>(y)].flags == 0) continue;
            const float x0 = x / W - 0.5f, y0 = y / H - 0.5f;
            const float x1 = x0 + 0.75f / W, y1 = y0 + 0.75f / H;
            glTexCoord2f(x + 0.5f - mx, y + 0.5f - my);
            glVertex2f(x0, y0);
            glVertex2f(x1, y0);
            glVertex2f(x1, y1);
            glVertex2f(x0, y1);
        }
    }
    glEnd();
}

}  // namespace

void DrawPerspectivePlaneWithDotmura(ONEGLMOVIE* layer) {
    if (!layer || !GetIsDotmuraOn() || !TheDarerIzuza.mixes) return;
    const float distance = layer->parameters[kDistanceParameter].value.load();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 16-degree field of view, aspect 1, near 0.5, far 1000; the eye on the z axis at
    // 1 + distance / 50 looking at the origin, y up.
    const double top = 0.5 * std::tan(8.0 * 3.14159265358979323846 / 180.0);
    glFrustum(-top, top, -top, top, 0.5, 1000.0);
    glTranslated(0.0, 0.0, -(1.0 + distance / 50.0));
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // The layer pipeline has placed and turned the plane; the FX gives it the layer's size.
    glScalef(layer->drawAbsSize * layer->drawAspectX, layer->drawSize * layer->drawAspectY, 1.0f);
    glBindTexture(GL_TEXTURE_RECTANGLE, TheDarerIzuza.mixes[0].texture.load());
    glEnable(GL_TEXTURE_RECTANGLE);
    glColor4f(1, 1, 1, layer->drawStrobeAlpha);
    if (TakeDotmuraFXRebuild() || threeDDotmuraDisplayList == 0) {
        // The frame that records the list draws nothing of the FX.
        if (threeDDotmuraDisplayList != 0) glDeleteLists(threeDDotmuraDisplayList, 1);
        threeDDotmuraDisplayList = glGenLists(1);
        if (threeDDotmuraDisplayList == 0) return;
        glNewList(threeDDotmuraDisplayList, GL_COMPILE);
        RecordUnitSquares();
        glEndList();
        return;
    }
    glCallList(threeDDotmuraDisplayList);
}

void ForgetDotmuraFXList() { threeDDotmuraDisplayList = 0; }

}  // namespace orv
