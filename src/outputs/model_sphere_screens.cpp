/*
 * Draws a mix on a 3D model, or wrapped round a disc or ring, and keeps the records both need in
 * two arrays indexed by mix number. The model path marks the screen with the mix and leaves the
 * drawing to the MixModels seam. The sphere path renders the mix's composite into a texture and
 * maps it onto a grid of segments and rings. Ring spacing comes from a table computed from curve
 * points, so UpdateSphericalBiasCurve has to run after the points change and before the next draw.
 * The settings functions copy both arrays to and from the preferences.
 */
#include "outputs/model_sphere_screens.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "colourfx/apply.h"
#include "colourfx/gamma.h"
#include "colourfx/textures.h"
#include "core/geometry.h"
#include "core/prefs.h"
#include "core/util.h"
#include "layers/planes.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_screens.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"

namespace orv {

// Defined here and only declared in the header, so code that includes just the header reaches the
// curve through GetSphereBiasCurve.
struct ONE_SPHERE_SCREEN {
    ONE_GAMMA_SHADER biasCurve;
};

namespace {

// A zeroed record selects model slot 0, which the model menu numbers 1.
std::array<ONE_MODEL_SCREEN, kMaxMixes> theModelScreens;
std::array<ONE_SPHERE_SCREEN, kMaxMixes> theSphereScreens;
MixModelsSeam gMixModels;

// One movie object serves the colour effects of every sphere mix. It is built on the first call,
// not at program start.
ONEGLMOVIE& SphereGLMovie() {
    static ONEGLMOVIE movie;
    return movie;
}

// Saves the GL attributes and both matrices, then sets up a projection where one unit is one pixel
// and (0, 0) is the bottom left corner of the output's buffer. Each call needs a matching
// ScreenEnd, or the GL stacks grow with every frame.
void ScreenBegin(ONEGLOUTPUT* o) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glViewport(o->bufferRect.x, o->bufferRect.y, o->bufferRect.width, o->bufferRect.height);
    // Near 5 and far -5 keep z values from -5 to 5 visible, so drawing at z 0 lies in the middle
    // of the range.
    glOrtho(0, o->bufferRect.width, 0, o->bufferRect.height, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// The matrix stacks are not part of the pushed attributes, so each is popped by hand. The
// attribute pop comes last and also brings back the matrix mode and viewport that were set before
// ScreenBegin.
void ScreenEnd() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// The label of a mix window: a 120 x 20 box in the middle of the drawing area.
void DrawScreenLabel(const ONEGLOUTPUT* o, const char* format, int16_t mix, int32_t clickId) {
    char label[32];
    std::snprintf(label, sizeof label, format, mix + 1);
    // For a 1920 x 1080 buffer the box starts at x 900 and y 530. The mix is passed on from 0,
    // while the text counts from 1.
    MixHudKit().DrawColouredGLTextUsingTextureClickBox(
        103, 3, 0xFFFFFFFF, 0x191919CC, 0x19FF19FF, label, static_cast<int16_t>(o->bufferRect.width / 2 - 60),
        static_cast<int16_t>(o->bufferRect.height / 2 - 10), 120, 20, clickId, mix, 0);
}

}  // namespace

MixModelsSeam& MixModels() { return gMixModels; }

ONE_MODEL_SCREEN* GetCurrentModelScreen(int16_t mix) {
    if (mix < 0 || mix >= kMaxMixes) return nullptr;
    return &theModelScreens[static_cast<size_t>(mix)];
}

// Never returns null: a mix out of range and a model without a name both read "no model". The text
// may be a literal, so callers must not free it.
const char* GetCurrentModelNameForScreen(int16_t mix) {
    const ONE_MODEL_SCREEN* m = GetCurrentModelScreen(mix);
    const char* name = m ? MixModels().GetOBJModelName(m->whichModel) : nullptr;
    return name ? name : "no model";
}

// Unlike the sphere path, the model is drawn outside ScreenBegin and ScreenEnd; only the label
// needs the pixel projection.
void DrawOneModelScreenForMixWindow(ONEGLOUTPUT* o, ONE_KELMAR_SCREEN* screen, int16_t mix) {
    const ONE_MODEL_SCREEN* m = GetCurrentModelScreen(mix);
    if (!o || !screen || !m) return;
    screen->layerDisplayType = 2;
    screen->layerDisplayIndex = mix;
    // A stored model number that names no slot draws no model (the label still shows).
    if (m->whichModel >= 0 && m->whichModel < kModelSlots) {
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        MixModels().DrawOneModelForEditorPanel(o, screen, m->whichModel, mix);
    }
    // Clears whatever the model drawing left in the texture matrix, which would otherwise shift or
    // scale the label's texture. The matrix mode then returns to modelview.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    if (screen->flags.load() & kMixFlagShowOutline) {
        ScreenBegin(o);
        DrawScreenLabel(o, "Model Mix %d", mix, kClickModelLabel);
        ScreenEnd();
    }
}

// Gives one item per slot, 20 in all, including slots without a model, so an item's place in the
// list matches its slot number. The list is empty only when the mix is out of range, and
// DoModelMenu relies on that.
std::vector<MODEL_MENU_ITEM> BuildModelMenu(int16_t mix) {
    std::vector<MODEL_MENU_ITEM> items;
    const ONE_MODEL_SCREEN* m = GetCurrentModelScreen(mix);
    if (!m) return items;
    for (int32_t n = 0; n < kModelSlots; ++n) {
        const char* name = MixModels().GetOBJModelName(n);
        char text[160];
        // Slot 0 reads "1 - " and its name. Text beyond 159 characters is cut.
        std::snprintf(text, sizeof text, "%d - %s", n + 1, name ? name : "no model");
        items.push_back({text, n, n == m->whichModel});
    }
    return items;
}

void DoModelMenu(int16_t mix, short left, short top) {
    const std::vector<MODEL_MENU_ITEM> items = BuildModelMenu(mix);
    if (items.empty()) return;
    platform::Menu menu;
    menu.id = 2400;
    for (const MODEL_MENU_ITEM& item : items) {
        platform::MenuItemDef def;
        def.text = item.text;
        def.mark = item.checked ? '\x12' : 0;
        menu.items.push_back(def);
    }
    platform::TbPoint at;
    at.h = static_cast<short>(left + 5);
    at.v = top;
    // The result holds the menu id in its high 16 bits and the item number, counted from 1, in its
    // low 16. For example 157286403 is 2400 * 65536 + 3: item 3, so items[2] and model 2.
    const long chosen = platform::TrackPopUpMenu(menu, at, 0);
    const long item = chosen & 0xFFFF;
    // A result with another menu id or an item outside the list leaves the mix's model as it was.
    if ((chosen >> 16) != 2400 || item < 1 || item > static_cast<long>(items.size())) return;
    // The record can't be null here: BuildModelMenu gave items, so the mix is in range.
    GetCurrentModelScreen(mix)->whichModel = items[static_cast<size_t>(item - 1)].model;
}

ONE_GAMMA_SHADER* GetSphereBiasCurve(ONE_SPHERE_SCREEN* sphere) { return sphere ? &sphere->biasCurve : nullptr; }

ONE_SPHERE_SCREEN* GetSphereScreenForMix(int16_t mix) {
    if (mix < 0 || mix >= kMaxMixes) return nullptr;
    return &theSphereScreens[static_cast<size_t>(mix)];
}

// Rebuilds table 0 from the points of curve 0, the only curve that the ring radii use. Changing
// the points alone does not move the rings.
void UpdateSphericalBiasCurve(int16_t mix) {
    ONE_SPHERE_SCREEN* s = GetSphereScreenForMix(mix);
    if (!s) return;
    DoNaturalSpline(s->biasCurve.points[0], kGammaCurvePoints, s->biasCurve.tables[0], kGammaTableSize);
}

// Takes the evenly spaced radius of boundary k, turns it into a table index, and turns the table's
// value back into a radius. With radii 100 and 460, k 18 gives 280 and index 127; if the table
// holds 127 there, the result is about 279.3. A table that returns its own index therefore spaces
// the rings almost evenly.
float GetSphereRingRadius(const ONE_KELMAR_SCREEN* screen, const ONE_SPHERE_SCREEN* sphere, int k) {
    if (!screen || !sphere) return 0.0f;
    const float inner = screen->sphereInnerRadius.load(), outer = screen->sphereOuterRadius.load();
    // The factor is 1/36, one step per ring, so it has to change together with kSphereRings.
    // Boundary 0 lies at the inner radius and boundary 36 at the outer one before the curve is
    // applied.
    const float f = static_cast<float>(k) * 0.027777778f;
    const float rLin = inner + f * (outer - inner);
    // Equal radii leave a span of zero in which no position can be worked out, so the first table
    // entry is used.
    int index = inner == outer ? 0 : static_cast<int>(fRescale(rLin, inner, outer, 0, 255));
    // The table has 256 values; a radius outside the two (never for k 0..36) reads its nearest end.
    if (index < 0) index = 0;
    if (index > 255) index = 255;
    return fRescale(sphere->biasCurve.tables[0][index], 0, 255, inner, outer);
}

// Takes the mix from the screen's layerDisplayIndex, not from a parameter, so the caller has to
// set that first. It also draws in pixels and needs the projection of ScreenBegin.
void doSphere(ONEGLOUTPUT* o, ONE_KELMAR_SCREEN* screen) {
    if (!o || !screen) return;
    const int16_t mix = screen->layerDisplayIndex.load();
    const ONE_SPHERE_SCREEN* sphere = GetSphereScreenForMix(mix);
    if (!sphere) return;
    const float W = static_cast<float>(o->bufferRect.width), H = static_cast<float>(o->bufferRect.height);
    // The stored centre is an offset from the middle of the buffer: on a 1920 pixel wide output an
    // offset of 100 puts cx at 1060.
    const float cx = screen->mixCentre_x.load() + W / 2, cy = screen->mixCentre_y.load() + H / 2;
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
    int16_t w = 0, h = 0;
    // A result of 0 means there is no picture to map. The textured part is then skipped, but the
    // outline can still be drawn.
    const uint32_t texture = DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(mix, &w, &h);
    // 36 rings have 37 boundaries, hence the extra entry; the angle arrays have one more for the
    // same reason.
    float radius[kSphereRings + 1];
    for (int k = 0; k <= kSphereRings; ++k) radius[k] = GetSphereRingRadius(screen, sphere, k);
    float sinA[kSphereSegments + 1], cosA[kSphereSegments + 1];
    // Angle 0 points straight up, because x uses the sine and y the cosine, and the segments run
    // clockwise: i 18 points right. Entry 72 closes the circle.
    for (int i = 0; i <= kSphereSegments; ++i) {
        const double a = static_cast<float>(static_cast<float>(i) / kSphereSegments) * 6.28318530717958;
        sinA[i] = static_cast<float>(std::sin(a));
        cosA[i] = static_cast<float>(std::cos(a));
    }
    if (texture) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        RunMixScreenColourFX(SphereGLMovie(), screen, texture, w, h, static_cast<int16_t>(o->outputIndex),
                             GetglFragmentTextureMode());
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        for (int i = 0; i < kSphereSegments; ++i) {
            // Rectangle textures are addressed in pixels, not 0 to 1. With w 1025, segment 18
            // starts at s 256.
            const float s0 = (w - 1) * static_cast<float>(i) / kSphereSegments;
            const float s1 = (w - 1) * static_cast<float>(i + 1) / kSphereSegments;
            for (int j = 0; j < kSphereRings; ++j) {
                const float t0 = (h - 1) * static_cast<float>(j) / kSphereRings;
                const float t1 = (h - 1) * static_cast<float>(j + 1) / kSphereRings;
                // Each quad covers one segment of one ring. The picture's width goes once round
                // the circle, and its height runs from boundary 0 to boundary 36.
                glTexCoord2f(s0, t0), glVertex3f(cx + radius[j] * sinA[i], cy + radius[j] * cosA[i], 0);
                glTexCoord2f(s0, t1), glVertex3f(cx + radius[j + 1] * sinA[i], cy + radius[j + 1] * cosA[i], 0);
                glTexCoord2f(s1, t1), glVertex3f(cx + radius[j + 1] * sinA[i + 1], cy + radius[j + 1] * cosA[i + 1], 0);
                glTexCoord2f(s1, t0), glVertex3f(cx + radius[j] * sinA[i + 1], cy + radius[j] * cosA[i + 1], 0);
            }
        }
        glEnd();
    }
    // Goes back to texture unit 0 with the white texture bound, so the outline takes its colour
    // from glColor4f and not from the composite.
    DisableTextureUnitsAfterDraw(3);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GetglFragmentTextureMode());
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
    if (screen->flags.load() & kMixFlagShowOutline) {
        glColor4f(0.2f, 0.2f, 1.0f, 0.7f);
        glBegin(GL_LINES);
        // Each cell draws its spoke and its side on boundary j. The other two sides belong to the
        // next segment and the next ring, so shared lines are not drawn twice.
        for (int i = 0; i < kSphereSegments; ++i)
            for (int j = 0; j < kSphereRings; ++j) {
                glVertex2f(cx + radius[j] * sinA[i], cy + radius[j] * cosA[i]);
                glVertex2f(cx + radius[j + 1] * sinA[i], cy + radius[j + 1] * cosA[i]);
                glVertex2f(cx + radius[j] * sinA[i], cy + radius[j] * cosA[i]);
                glVertex2f(cx + radius[j] * sinA[i + 1], cy + radius[j] * cosA[i + 1]);
            }
        glEnd();
    }
}

void DrawOneSphereScreenForMixWindow(ONEGLOUTPUT* o, ONE_KELMAR_SCREEN* screen, int16_t mix) {
    if (!o || !screen || mix < 0 || mix >= kMaxMixes) return;
    // Set before doSphere, which reads the mix back from layerDisplayIndex.
    screen->layerDisplayType = 2;
    screen->layerDisplayIndex = mix;
    ScreenBegin(o);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(mix, nullptr, nullptr);
    doSphere(o, screen);
    // The label drags the screen centre, as the curved screen's does.
    if (screen->flags.load() & kMixFlagShowOutline) DrawScreenLabel(o, "Sphere Mix %d", mix, kClickBezierLabel);
    ScreenEnd();
}

// The model number is written for every mix, even when it is 0, while floats of 0 are left out. An
// untouched mix therefore adds a single key.
void SaveModelMixSettings() {
    for (int m = 0; m < kMaxMixes; ++m) {
        const ONE_MODEL_SCREEN& s = theModelScreens[static_cast<size_t>(m)];
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "modelMix/whichModel", m, s.whichModel);
        const std::pair<const char*, float> floats[] = {{"modelMix/zoom", s.zoom},       {"modelMix/xScale", s.xScale},
                                                        {"modelMix/yScale", s.yScale},   {"modelMix/xpos", s.xpos},
                                                        {"modelMix/ypos", s.ypos},       {"modelMix/zRotate", s.zRotate},
                                                        {"modelMix/xRotate", s.xRotate}, {"modelMix/yRotate", s.yRotate}};
        for (const auto& [key, value] : floats)
            if (value != 0) SaveFloatWithKeyIndexPreferences(kPrefsSettings, key, m, value);
    }
}

// Key names have to match those in SaveModelMixSettings. The model number is taken as stored, with
// no range check here; DrawOneModelScreenForMixWindow checks it before drawing.
void LoadModelMixSettings() {
    for (int m = 0; m < kMaxMixes; ++m) {
        ONE_MODEL_SCREEN& s = theModelScreens[static_cast<size_t>(m)];
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "modelMix/whichModel", m, 4, &s.whichModel);
        const std::pair<const char*, float*> floats[] = {{"modelMix/zoom", &s.zoom},       {"modelMix/xScale", &s.xScale},
                                                         {"modelMix/yScale", &s.yScale},   {"modelMix/xpos", &s.xpos},
                                                         {"modelMix/ypos", &s.ypos},       {"modelMix/zRotate", &s.zRotate},
                                                         {"modelMix/xRotate", &s.xRotate}, {"modelMix/yRotate", &s.yRotate}};
        for (const auto& [key, field] : floats) GetFloatWithKeyIndexPreferences(kPrefsSettings, key, m, field);
    }
}

// Writes flags and points that are not 0, with each point keyed by mix, curve and point number.
// The tables are left out because loading computes the one the rings use.
void SaveSphereMixSettings() {
    for (int m = 0; m < kMaxMixes; ++m) {
        const ONE_GAMMA_SHADER& c = theSphereScreens[static_cast<size_t>(m)].biasCurve;
        if (c.sFlags != 0) SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "sphereMix/shaderFlags", m, c.sFlags);
        if (c.cFlags != 0) SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "sphereMix/curveFlags", m, c.cFlags);
        for (int curve = 0; curve < kGammaCurveCount; ++curve)
            for (int p = 0; p < kGammaCurvePoints; ++p) {
                if (c.points[curve][p].x != 0)
                    SaveFloatWith3DKeyIndexPreferences(kPrefsSettings, "sphereMix/x", m, curve, p, c.points[curve][p].x);
                if (c.points[curve][p].y != 0)
                    SaveFloatWith3DKeyIndexPreferences(kPrefsSettings, "sphereMix/y", m, curve, p, c.points[curve][p].y);
            }
    }
}

void LoadSphereMixSettings() {
    for (int16_t m = 0; m < kMaxMixes; ++m) {
        ONE_GAMMA_SHADER& c = theSphereScreens[static_cast<size_t>(m)].biasCurve;
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "sphereMix/shaderFlags", m, 4, &c.sFlags);
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, "sphereMix/curveFlags", m, 4, &c.cFlags);
        for (int curve = 0; curve < kGammaCurveCount; ++curve)
            for (int p = 0; p < kGammaCurvePoints; ++p) {
                GetFloatWith3DKeyIndexPreferences(kPrefsSettings, "sphereMix/x", m, curve, p, &c.points[curve][p].x);
                GetFloatWith3DKeyIndexPreferences(kPrefsSettings, "sphereMix/y", m, curve, p, &c.points[curve][p].y);
            }
        // Without this flag the record has no points of its own, so curve 0 gets the default ones.
        // Setting the flag makes the next save write it, and a later load then keeps the saved
        // points.
        if (!(c.cFlags & kGammaPointsSet)) {
            std::memcpy(c.points[0], kDefaultGammaPoints, sizeof(kDefaultGammaPoints));
            c.cFlags |= kGammaPointsSet;
        }
        // Has to follow the points, whether loaded or default, since the table is not stored.
        UpdateSphericalBiasCurve(m);
    }
}

// Clearing the curve flags also clears kGammaPointsSet, so a later load without stored flags puts
// the default points back. Until a table is rebuilt its zeros place every boundary at the inner
// radius.
void ResetModelSphereScreens() {
    for (auto& s : theModelScreens) s = ONE_MODEL_SCREEN{};
    for (auto& s : theSphereScreens) {
        s.biasCurve.sFlags = 0;
        s.biasCurve.cFlags = 0;
        std::memset(s.biasCurve.points, 0, sizeof s.biasCurve.points);
        std::memset(s.biasCurve.tables, 0, sizeof s.biasCurve.tables);
    }
}

}  // namespace orv
