#include "hud/pages/tile_labels.h"

#include <algorithm>

#include "core/util.h"
#include "hud/kit/gl_drawing.h"
#include "layers/planes.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

constexpr int16_t kLabelFontImage = 91;
constexpr float kLabelHeight = 12;
constexpr float kNumberWidth = 22;
// The options marker's interface image.
constexpr int16_t kMarkerImage = 48;

// Outputs draw at one pixel per point.
constexpr float kOutputPixelScale = 1.0f;

void EnableCap(uint32_t cap, bool on) {
    if (!cap) return;
    if (on) glEnable(cap);
    else glDisable(cap);
}

void CutToWholePixels(CGRect* r) {
    r->x = static_cast<float>(static_cast<int32_t>(r->x));
    r->y = static_cast<float>(static_cast<int32_t>(r->y));
    r->width = static_cast<float>(static_cast<int32_t>(r->width));
    r->height = static_cast<float>(static_cast<int32_t>(r->height));
}

void DrawLabel(ONEGLOUTPUT* output, uint32_t flags, int32_t number, const char* name, bool drawName, CGRect* rect) {
    if (!rect) return;
    CutToWholePixels(rect);
    const CGRect r = *rect;
    SetUpLocalViewPort(output, r);
    const uint32_t fp = GetglFragmentTextureMode();
    EnableCap(fp, false);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);

    const bool selected = flags & kTileLabelSelected;
    const float top = r.y + r.height - kLabelHeight;
    char digits[4];
    qitoa(number, digits);
    const uint32_t numberText = selected ? 0x001933E5u : 0xFFFFFFFFu, numberFill = selected ? 0xFFFFFFFFu : 0x001933E5u;
    const uint32_t nameText = selected ? 0x001900FFu : 0xFF4C4CE5u, nameFill = selected ? 0xFF4C4CE5u : 0x001933FFu;
    const float numberX = r.x + 1, nameX = r.x + 23, nameWidth = r.width - 12;
    // The number's glyph quads may reach into the name's fill (which is drawn over them), the
    // name's own start 4 units in. Where they reach no further than that, the name's fill is
    // drawn in two parts: the part clear of the number before the texts, the part over the
    // number's quads after them (clear of the name's text); every pixel then takes what it takes
    // drawn box by box, and while batching the fills and the texts each reach GL as one draw, not
    // four (call by call, the split would only add one).
    float numberRight = 0;
    const bool split = HudBatchingOn() && drawName && nameWidth > 0 &&
                       GridTextQuadsRightEdge(kLabelFontImage, 0, digits, numberX, kNumberWidth, &numberRight) &&
                       numberRight <= nameX + 4;
    const float cut = split ? std::clamp(numberRight, nameX, nameX + nameWidth) : nameX;
    if (split) {
        DrawColouredGLRect(numberFill, numberX, top, kNumberWidth, kLabelHeight);
        if (cut < nameX + nameWidth) DrawColouredGLRect(nameFill, cut, top, nameX + nameWidth - cut, kLabelHeight);
        DrawColouredGLTextUsingTexture(kLabelFontImage, 0, numberText, 0, 0, digits, numberX, top, kNumberWidth,
                                       kLabelHeight);
        DrawColouredGLTextUsingTexture(kLabelFontImage, 0, nameText, 0, 0, name ? name : "", nameX, top, nameWidth,
                                       kLabelHeight);
        if (cut > nameX) DrawColouredGLRect(nameFill, nameX, top, cut - nameX, kLabelHeight);
    } else {
        DrawColouredGLTextUsingTexture(kLabelFontImage, kGLTextFill, numberText, numberFill, 0, digits, numberX, top,
                                       kNumberWidth, kLabelHeight);
        if (drawName)
            DrawColouredGLTextUsingTexture(kLabelFontImage, kGLTextFill, nameText, nameFill, 0, name ? name : "", nameX,
                                           top, nameWidth, kLabelHeight);
    }
    if (flags & kTileLabelMarker) {
        const bool lit = flags & kTileLabelMarkerLit;
        DrawColouredGLRect(lit ? 0xFFFF007Fu : 0x4C4CFF7Fu, r.x + 2, r.y + 2, 24, 24);
        DrawTexturedGLRect(0, kMarkerImage, static_cast<int16_t>(r.x + 6), static_cast<int16_t>(r.y + 6), 17, 17,
                           lit ? 0x1934FEFFu : 0xFFFFFFCCu);
        FlushHudBatch();
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glDisable(GL_TEXTURE_2D);
    }
    DrawColouredGLRectOutline(0x330000FF, r.x + 1, r.y + 1, r.width - 1, r.height - 1);

    // The tile drawing that follows expects its usual state back.
    FlushHudBatch();
    glEnable(GL_BLEND);
    EnableCap(fp, true);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

}  // namespace

void SetUpLocalViewPort(ONEGLOUTPUT*, const CGRect& r) {
    FlushHudBatch();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(r.x, r.x + r.width, r.y, r.y + r.height, -1, 1);
    glScalef(kOutputPixelScale, kOutputPixelScale, 1);
    glMatrixMode(GL_MODELVIEW);
}

void OrvaneIIIFXDebugScreen(ONEGLOUTPUT* output, int32_t number, const char* name, bool selected, CGRect* rect) {
    DrawLabel(output, selected ? kTileLabelSelected : 0, number, name, name != nullptr, rect);
}

void OrvaneIIIFXDebugScreen2(ONEGLOUTPUT* output, uint32_t flags, int32_t number, const char* name, CGRect* rect) {
    DrawLabel(output, flags, number, name, true, rect);
}

}  // namespace orv
