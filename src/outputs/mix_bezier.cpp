/*
 * Bends the picture of a mix over a curved surface. Each mix owns a 4 x 4 net of control points,
 * which is worked out into a fine grid of positions, and the composite texture of the mix is drawn
 * over that grid as 29 x 29 quads. Parameters, preset recalls, drags and loading change the net
 * and clear its tessellated flag; the next draw sees the cleared flag and rebuilds the grid.
 * Presets use the same structure as the screens, and their scale is multiplied into the points on
 * recall. Drags run through one shared record in the order begin, move, end.
 */
#include "outputs/mix_bezier.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "colourfx/apply.h"
#include "colourfx/textures.h"
#include "core/prefs.h"
#include "layers/planes.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_screens.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"

namespace orv {

namespace {

// One net per mix, indexed by mix number. Other code should go through GetCurrentBezierScreen,
// which does the range check.
std::array<ONE_BEZIER_SCREEN, kMaxMixes> theBezierScreens;
// Entries 0 to 11 are built in; the rest are user presets, told apart by bit 1 of presetFlags.
std::array<ONE_BEZIER_SCREEN, kBezierPresetCount> bezierPresets;
// Storage behind the names of the user presets: the name field is only a pointer, so the text has
// to live as long as the presets do.
std::array<char[16], kBezierPresetCount - 12> gUserNames;

// The scale is applied on recall, where 0 counts as 1. The base net spans 150 units, so a scale of
// 4 by 2.25 gives 600 by 337.5, which is 16:9.
struct PresetDef {
    const char* name;
    float scaleX, scaleY;
    int shape;  // 0 base layout, 1 curved rectangle, 2 circle, 3 cylinder 1, 4 cylinder 2
};
constexpr PresetDef kBuiltIn[12] = {
    {"Small square", 0, 0, 0},         {"Medium square", 2, 2, 0},         {"Large square", 4, 4, 0},
    {"Large Rectangle 4:3", 4, 3, 0},  {"Large Rectangle 16:9", 4, 2.25f, 0}, {"Large Rectangle 16:10", 4, 2.5f, 0},
    {"Large Rectangle 17:9", 4.25f, 2.25f, 0}, {"Large Curved Rectangle", 2, 2, 1}, {"circle", 2, 2, 2},
    {"ellipse", 3, 2, 2},              {"Cylinder 1", 2, 2, 3},            {"Cylinder 2", 2, 2, 4},
};

// Groups (1..5) and flags of the base layout, by row then column.
constexpr int kGroups[4][4] = {{1, 1, 2, 2}, {1, 5, 5, 2}, {4, 5, 5, 3}, {4, 4, 3, 3}};
// Flag bits: 1 is a corner, 2 an edge point, 4 an inner point. A corner and the two edge points
// beside it share a group, so group 1 is (0,0), (0,1) and (1,0). Dragging and the handle lines
// rely on this pairing. Groups 1 to 4 also run round the outline in order, which the outline
// drawing needs.
constexpr int kFlags[4][4] = {{1, 2, 2, 1}, {2, 4, 4, 2}, {2, 4, 4, 2}, {1, 2, 2, 1}};

// Rows run along y and columns along x, both at -75, -25, 25 and 75, so the net is centred on the
// origin and scaling keeps it centred.
void BaseLayout(ONE_BEZIER_SCREEN* s) {
    s->iPointCount = 4;
    s->jPointCount = 4;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            BEZIER_POINT& p = s->points[r][c];
            // Clears the fields not set below too, such as z and the drag start.
            p = BEZIER_POINT{};
            p.x = -75.0f + 50.0f * c;
            p.y = -75.0f + 50.0f * r;
            p.whichPoint = kGroups[r][c];
            p.pointFlags = kFlags[r][c];
        }
}

// The eight edge points of a shape, by row and column: (0,1) (0,2) (1,0) (1,3) (2,0) (2,3) (3,1) (3,2).
void EdgePoints(ONE_BEZIER_SCREEN* s, const float (&xy)[8][2]) {
    // Corners and inner points keep their base positions, and groups and flags are untouched, so
    // call this after BaseLayout.
    constexpr int at[8][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 3}, {2, 0}, {2, 3}, {3, 1}, {3, 2}};
    for (int i = 0; i < 8; ++i) {
        s->points[at[i][0]][at[i][1]].x = xy[i][0];
        s->points[at[i][0]][at[i][1]].y = xy[i][1];
    }
}

// Rebuilds every preset from scratch, so calling it again also puts user presets back to the base
// layout.
void MakePresets() {
    for (int n = 0; n < kBezierPresetCount; ++n) {
        ONE_BEZIER_SCREEN& p = bezierPresets[static_cast<size_t>(n)];
        BaseLayout(&p);
        p.tessellated = 0;
        if (n < 12) {
            const PresetDef& d = kBuiltIn[n];
            p.name = d.name;
            p.presetFlags = 0;
            p.recallScaleX = d.scaleX;
            p.recallScaleY = d.scaleY;
            if (d.shape == 1)
                EdgePoints(&p, {{-25, -125}, {25, -125}, {-125, -25}, {125, -25}, {-125, 25}, {125, 25}, {-25, 125}, {25, 125}});
            // With corners at (75, 75), about 106 from the centre, edge points at 114 bring the
            // middle of a side to (75 + 3*114 + 3*114 + 75) / 8 = 104.25, which is close to a
            // circle. The ellipse is this same shape with unequal scales.
            if (d.shape == 2)
                EdgePoints(&p, {{-36, -114}, {36, -114}, {-114, -36}, {114, -36}, {-114, 36}, {114, 36}, {-36, 114}, {36, 114}});
            if (d.shape == 3 || d.shape == 4) {
                // Row 0 bows to y = -97.5 at its middle. With 45 the last row bows the same way,
                // to 52.5, so the height stays 150 all along; with 105 it bows outwards, to 97.5.
                // The left and right sides stay straight.
                const float bottom = d.shape == 3 ? 45.0f : 105.0f;
                p.points[0][1].y = -105, p.points[0][1].x = -25;
                p.points[0][2].y = -105, p.points[0][2].x = 25;
                p.points[3][1].y = bottom, p.points[3][1].x = -25;
                p.points[3][2].y = bottom, p.points[3][2].x = 25;
            }
        } else {
            // Numbering starts at 1: index 12 becomes "User 1".
            std::snprintf(gUserNames[static_cast<size_t>(n - 12)], sizeof gUserNames[0], "User %d", n - 11);
            p.name = gUserNames[static_cast<size_t>(n - 12)];
            // This bit admits a preset to the store menu and to the saved settings.
            p.presetFlags = 1;
            p.recallScaleX = 0;
            p.recallScaleY = 0;
        }
    }
}

// Runs MakePresets during static initialisation. It has to stay below the arrays it fills, since
// objects in one source file are initialised in order of definition.
const bool gPresetsMade = (MakePresets(), true);

// The one drag in progress: what is dragged, the mouse position at the click, and the value at the
// click. Moves are computed from these starts, not from the previous move. A mix of -1 means no
// drag, and MoveBezierDrag then returns at once because no screen matches.
struct BEZIER_DRAG {
    int32_t id = 0;
    int16_t mix = -1;
    int row = 0, column = 0;
    int h0 = 0, v0 = 0;
    int startX = 0, startY = 0;
    // False until the first move, which is when the net's points record their own start positions.
    bool started = false;
};
BEZIER_DRAG gBezierDrag;

// One object shared by all mixes for the colour effects, created on first use.
ONEGLMOVIE& BezierGLMovie() {
    static ONEGLMOVIE movie;
    return movie;
}

}  // namespace

// Returns null for a mix out of range; the callers here depend on that as their range check.
ONE_BEZIER_SCREEN* GetCurrentBezierScreen(int16_t mix) {
    if (mix < 0 || mix >= kMaxMixes) return nullptr;
    return &theBezierScreens[static_cast<size_t>(mix)];
}

int32_t GetLastBezierPresetRecalled(int16_t mix) {
    const ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(mix);
    return s ? s->lastPresetRecalled.load() : 0;
}

// Parameters 130 to 161 are the 16 points row by row, x before y. Number 143 gives i = 13, so
// point 6, which is row 1, column 2, and y because 13 is odd. Other numbers are ignored.
void SetBezierPointFromParameter(int16_t mix, unsigned long number, float value) {
    ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(mix);
    if (!s || number < 130 || number > 161) return;
    const unsigned long i = number - 130;
    BEZIER_POINT& p = s->points[(i / 2) / 4][(i / 2) % 4];
    if (i % 2 == 0) p.x = value;
    else p.y = value;
    // Without this the next draw would reuse the old grid.
    s->tessellated = 0;
}

float GetBezierPointFromParameter(int16_t mix, unsigned long number) {
    const ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(mix);
    if (!s || number < 130 || number > 161) return 0.0f;
    const unsigned long i = number - 130;
    const BEZIER_POINT& p = s->points[(i / 2) / 4][(i / 2) % 4];
    return i % 2 == 0 ? p.x : p.y;
}

// Copies the preset into the mix with its scale already multiplied in, so the mix's points are
// final positions and drawing needs no scale. An unknown preset leaves the net as it was.
void RecallBezierPresetToMixScreen(int16_t preset, int16_t mix) {
    ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(mix);
    if (!s) return;
    s->lastPresetRecalled = preset;
    const ONE_BEZIER_SCREEN* p = GetBezierPreset(preset);
    if (!p) return;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            BEZIER_POINT& d = s->points[r][c];
            const BEZIER_POINT& from = p->points[r][c];
            // A scale of 0 means unscaled; multiplying by it would collapse the net to a point.
            // For "Medium square", -75 becomes -150.
            d.x = from.x * (p->recallScaleX != 0 ? p->recallScaleX : 1.0f);
            d.y = from.y * (p->recallScaleY != 0 ? p->recallScaleY : 1.0f);
            d.whichPoint = from.whichPoint;
            d.pointFlags = from.pointFlags;
        }
    s->iPointCount = p->iPointCount;
    s->jPointCount = p->jPointCount;
    s->tessellated = 0;
}

// Keeps the preset's name and flags and replaces only its shape. It accepts built-in numbers too;
// the restriction to user presets is made in DoBezierPresetMenuChoice.
void StoreBezierPresetFromMixScreen(int16_t preset, int16_t mix) {
    const ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(mix);
    if (!s || preset < 0 || preset >= kBezierPresetCount) return;
    ONE_BEZIER_SCREEN& p = bezierPresets[static_cast<size_t>(preset)];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            p.points[r][c].x = s->points[r][c].x;
            p.points[r][c].y = s->points[r][c].y;
            p.points[r][c].whichPoint = s->points[r][c].whichPoint;
            p.points[r][c].pointFlags = s->points[r][c].pointFlags;
        }
    // The points copied from the mix are already at full size, so any other scale would enlarge
    // them again on recall.
    p.recallScaleX = 1;
    p.recallScaleY = 1;
    p.iPointCount = s->iPointCount;
    p.jPointCount = s->jPointCount;
}

int GetBezierPresetCount() { return kBezierPresetCount; }

const ONE_BEZIER_SCREEN* GetBezierPreset(int16_t number) {
    if (number < 0 || number >= kBezierPresetCount) return nullptr;
    return &bezierPresets[static_cast<size_t>(number)];
}

const char* GetBezierPresetName(int16_t number) {
    const ONE_BEZIER_SCREEN* p = GetBezierPreset(number);
    return p ? p->name : nullptr;
}

// The Bernstein weight C(n,k) * t^k * (1-t)^(n-k). The loop builds the binomial step by step: for
// n = 3, k = 2 it goes 1, 2, 3.
double BezierBlend(int16_t k, double t, int16_t n) {
    double c = 1;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    double b = c;
    // A zero exponent leaves the factor at 1. At t = 0 only k = 0 has weight, and at t = 1 only k
    // = n, so the surface passes exactly through the four corner points.
    if (k != 0) b *= std::pow(t, k);
    if (k != n) b *= std::pow(1 - t, n - k);
    return b;
}

void DoBezierPB(int16_t mix) {
    ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(mix);
    // Reads and sets the flag in one step, before the work. An edit made during the loops clears
    // it again, so the following call rebuilds the grid with the new points.
    if (!s || s->tessellated.exchange(1)) return;
    for (int j = 0; j < kBezierGrid; ++j)
        for (int k = 0; k < kBezierGrid; ++k) {
            // Grid index 0 maps to 0 and 29 to 1, so the outermost grid points lie on the edges of
            // the surface.
            const double u = j / 29.0, v = k / 29.0;
            float x = 0, y = 0, z = 0;
            for (int16_t l = 0; l < 4; ++l)
                for (int16_t m = 0; m < 4; ++m) {
                    // The 16 weights add up to 1 at every grid point, so moving all control points
                    // by some amount moves the surface by exactly that amount.
                    const double w = BezierBlend(l, u, 3) * BezierBlend(m, v, 3);
                    x += static_cast<float>(w * s->points[l][m].x);
                    y += static_cast<float>(w * s->points[l][m].y);
                    z += static_cast<float>(w * s->points[l][m].z);
                }
            s->grid[j][k].x = x, s->grid[j][k].y = y, s->grid[j][k].z = z;
        }
}

// Draws in layers: while editing, a faint checkerboard first, then the picture, then the outline
// and handles on top. The mix comes from the screen's layerDisplayIndex, which the caller must
// have set.
void doBezier(ONEGLOUTPUT* o, ONE_KELMAR_SCREEN* screen) {
    if (!o || !screen) return;
    const int16_t mix = screen->layerDisplayIndex.load();
    ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(mix);
    if (!s) return;
    DoBezierPB(mix);
    const float W = static_cast<float>(o->bufferRect.width), H = static_cast<float>(o->bufferRect.height);
    // The mix centre is an offset from the middle of the buffer: with offset 0 and a width of
    // 1920, net x = 0 lands at 960.
    const float cx = screen->mixCentre_x.load() + W / 2, cy = screen->mixCentre_y.load() + H / 2;
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
    const bool editing = (screen->flags.load() & kMixFlagShowOutline) != 0;
    if (editing) {
        // The colour flips after every quad. As a row has 29, an odd number, the next row starts
        // with the other colour and a checkerboard results.
        bool white = true;
        glBegin(GL_QUADS);
        for (int k = 0; k < 29; ++k)
            for (int l = 0; l < 29; ++l, white = !white) {
                const float g = white ? 1.0f : 0.0f;
                glColor4f(g, g, g, 0.3f);
                for (auto [r, c] : {std::pair{k, l}, {k, l + 1}, {k + 1, l + 1}, {k + 1, l}})
                    glTexCoord2f(1, 1), glVertex3f(s->grid[r][c].x + cx, s->grid[r][c].y + cy, 0);
            }
        glEnd();
    }
    int16_t w = 0, h = 0;
    const uint32_t texture = DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(mix, &w, &h);
    // With no texture the picture is skipped, but the outline and handles are still drawn, so the
    // net can be edited without an image.
    if (texture) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        RunMixScreenColourFX(BezierGLMovie(), screen, texture, w, h, static_cast<int16_t>(o->outputIndex),
                             GetglFragmentTextureMode());
        if (screen->blendingGlitches.load() == 1) {
            // Each channel is weighted by its own brightness: a source of 0.5 over 1.0 gives 0.25
            // + 0.5 = 0.75, and black leaves what lies beneath.
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        }
        glColor4f(1, 1, 1, 1);
        // Rectangle textures are addressed in texels, not 0 to 1. For w = 1160 each quad is 40
        // texels wide, and column 2 starts at 80.
        const float dw = w / 29.0f, dh = h / 29.0f;
        glBegin(GL_QUADS);
        for (int k = 0; k < 29; ++k)
            for (int l = 0; l < 29; ++l) {
                const float ts = w * l / 29.0f, tt = h * k / 29.0f;
                glTexCoord2f(ts, tt), glVertex3f(s->grid[k][l].x + cx, s->grid[k][l].y + cy, 0);
                glTexCoord2f(ts + dw, tt), glVertex3f(s->grid[k][l + 1].x + cx, s->grid[k][l + 1].y + cy, 0);
                glTexCoord2f(ts + dw, tt + dh), glVertex3f(s->grid[k + 1][l + 1].x + cx, s->grid[k + 1][l + 1].y + cy, 0);
                glTexCoord2f(ts, tt + dh), glVertex3f(s->grid[k + 1][l].x + cx, s->grid[k + 1][l].y + cy, 0);
            }
        glEnd();
    }
    // Back to ordinary alpha blending, which the translucent outline and handles need; the branch
    // above may have changed it.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DisableTextureUnitsAfterDraw(3);
    glActiveTexture(GL_TEXTURE0);
    // Keep this before the enable below: if this mode is the rectangle target itself, the other
    // order would leave it disabled.
    glDisable(GetglFragmentTextureMode());
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
    if (editing) {
        glColor4f(0.3f, 0.7f, 1.0f, 0.8f);
        glBegin(GL_LINE_LOOP);
        // Going by group visits the corners round the outline: (0,0), (0,3), (3,3), (3,0). Plain
        // row order would cross the lines over.
        for (int group = 1; group <= 4; ++group)
            for (auto& row : s->points)
                for (auto& p : row)
                    if (p.whichPoint == group && (p.pointFlags & 1)) glTexCoord2f(1, 1), glVertex2f(p.x + cx, p.y + cy);
        glEnd();
        // The handles, row by row, through the interface kit; an edge point first gets a line to
        // its group's corner.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                const BEZIER_POINT& p = s->points[row][col];
                const float px = p.x + cx, py = p.y + cy;
                // Subtracting 6 centres the 12-unit box on the point. The step through int32_t
                // matters because converting a float beyond the 16-bit range straight to int16_t
                // is undefined.
                const auto bx = static_cast<int16_t>(static_cast<int32_t>(px - 6));
                const auto by = static_cast<int16_t>(static_cast<int32_t>(py - 6));
                // The click carries the point as one number, which BeginBezierDrag splits again: 6
                // is row 1, column 2.
                const int32_t value = row * 4 + col;
                if (p.pointFlags & 1) {
                    MixHudKit().DrawTexturedGLRectWithClickBox(0, kBezierCornerImage, bx, by, 12, 12, 0x00FFFFFF,
                                                               kClickBezierPoint, mix, value);
                } else if (p.pointFlags & 2) {
                    // Looks for the corner of the same group; if there is none, the handle is
                    // drawn without a line.
                    const BEZIER_POINT* corner = nullptr;
                    for (int r = 0; r < 4 && !corner; ++r)
                        for (int k = 0; k < 4 && !corner; ++k)
                            if ((s->points[r][k].pointFlags & 1) && s->points[r][k].whichPoint == p.whichPoint)
                                corner = &s->points[r][k];
                    if (corner) MixHudKit().DrawColouredGLLine(0x66B2FFCC, px, py, corner->x - p.x, corner->y - p.y);
                    MixHudKit().DrawTexturedGLRectWithClickBox(0, kBezierPointImage, bx, by, 12, 12, 0xFF4C33FF,
                                                               kClickBezierPoint, mix, value);
                } else if (p.pointFlags & 4) {
                    MixHudKit().DrawTexturedGLRectWithClickBox(0, kBezierPointImage, bx, by, 12, 12, 0x334CFFFF,
                                                               kClickBezierPoint, mix, value);
                }
            }
    }
}

// Sets up a pixel projection with the origin at the bottom left of the buffer, draws the mix, and
// restores the state of the caller.
void DrawOneBezierScreenForMixWindow(ONEGLOUTPUT* o, ONE_KELMAR_SCREEN* screen, int16_t mix) {
    if (!o || !screen || mix < 0 || mix >= kMaxMixes) return;
    screen->layerDisplayType = 2;
    // Must come before doBezier, which takes its mix number from here.
    screen->layerDisplayIndex = mix;
    // Attributes do not include the matrices themselves, so both stacks are pushed separately.
    // Each push needs its pop at the end, and an early return in between would leave the stacks
    // unbalanced.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glViewport(o->bufferRect.x, o->bufferRect.y, o->bufferRect.width, o->bufferRect.height);
    glOrtho(0, o->bufferRect.width, 0, o->bufferRect.height, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(mix, nullptr, nullptr);
    doBezier(o, screen);
    if (screen->flags.load() & kMixFlagShowOutline) {
        // The label in the middle of the drawing area, whatever the centre offset; it drags the centre.
        char label[32];
        std::snprintf(label, sizeof label, "Curved Mix %d", mix + 1);
        MixHudKit().DrawColouredGLTextUsingTextureClickBox(
            103, 3, 0xFFFFFFFF, 0x191919CC, 0x19FF19FF, label, static_cast<int16_t>(o->bufferRect.width / 2 - 60),
            static_cast<int16_t>(o->bufferRect.height / 2 - 10), 120, 20, kClickBezierLabel, mix, 0);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

namespace {

// Writes the counts first, then each point under index, row and column. With counts of 0, as after
// a reset, no points are written.
void SavePoints(const char* prefix, int index, const ONE_BEZIER_SCREEN& s) {
    char key[64];
    std::snprintf(key, sizeof key, "%s/iPointCount", prefix);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, key, index, s.iPointCount);
    std::snprintf(key, sizeof key, "%s/jPointCount", prefix);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, key, index, s.jPointCount);
    // The limit of 4 keeps the loops inside the array whatever the counts say.
    for (int r = 0; r < s.iPointCount && r < 4; ++r)
        for (int c = 0; c < s.jPointCount && c < 4; ++c) {
            const BEZIER_POINT& p = s.points[r][c];
            std::snprintf(key, sizeof key, "%s/x", prefix);
            SaveFloatWith3DKeyIndexPreferences(kPrefsSettings, key, index, r, c, p.x);
            std::snprintf(key, sizeof key, "%s/y", prefix);
            SaveFloatWith3DKeyIndexPreferences(kPrefsSettings, key, index, r, c, p.y);
            std::snprintf(key, sizeof key, "%s/whichPoint", prefix);
            SaveIntegerWith3DKeyIndexPreferences(kPrefsSettings, key, index, r, c, p.whichPoint);
            std::snprintf(key, sizeof key, "%s/pointFlags", prefix);
            SaveIntegerWith3DKeyIndexPreferences(kPrefsSettings, key, index, r, c, p.pointFlags);
        }
}

// Reads the counts and, when both are 4, the 16 points; false when the counts are not 4.
bool LoadPoints(const char* prefix, int index, ONE_BEZIER_SCREEN* s) {
    char key[64];
    std::snprintf(key, sizeof key, "%s/iPointCount", prefix);
    // The counts go straight into s before they are tested, so after a false return s may hold
    // unusable ones. The caller must then refill it or throw it away.
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, index, 2, &s->iPointCount);
    std::snprintf(key, sizeof key, "%s/jPointCount", prefix);
    GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, index, 2, &s->jPointCount);
    if (s->iPointCount != 4 || s->jPointCount != 4) return false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            BEZIER_POINT& p = s->points[r][c];
            std::snprintf(key, sizeof key, "%s/x", prefix);
            GetFloatWith3DKeyIndexPreferences(kPrefsSettings, key, index, r, c, &p.x);
            std::snprintf(key, sizeof key, "%s/y", prefix);
            GetFloatWith3DKeyIndexPreferences(kPrefsSettings, key, index, r, c, &p.y);
            std::snprintf(key, sizeof key, "%s/whichPoint", prefix);
            GetIntegerWith3DKeyIndexPreferences(kPrefsSettings, key, index, r, c, 4, &p.whichPoint);
            std::snprintf(key, sizeof key, "%s/pointFlags", prefix);
            GetIntegerWith3DKeyIndexPreferences(kPrefsSettings, key, index, r, c, 4, &p.pointFlags);
        }
    s->tessellated = 0;
    return true;
}

}  // namespace

// Fills a local record and publishes it only on success, so a refused click leaves the current
// record alone. 21504 drags a point, 21505 the centre of the mix, 21508 scales the whole net.
bool BeginBezierDrag(int32_t clickId, int16_t mix, int32_t value, int h, int v) {
    ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(mix);
    ONE_KELMAR_SCREEN* screen = GetKelmarScreen(mix);
    if (!s || !screen) return false;
    BEZIER_DRAG d;
    d.id = clickId;
    d.mix = mix;
    d.h0 = h, d.v0 = v;
    switch (clickId) {
        case 21504: {
            // Counts are 0 after a reset; falling back to 4 avoids a division by zero.
            const int i = s->iPointCount > 0 ? s->iPointCount : 4, j = s->jPointCount > 0 ? s->jPointCount : 4;
            d.row = value / i;
            d.column = value % j;
            // The value comes from outside, so it is checked before it is used as an index: 16
            // would give row 4.
            if (value < 0 || d.row > 3 || d.column > 3) return false;
            d.startX = TruncToInt32(s->points[d.row][d.column].x);
            d.startY = TruncToInt32(s->points[d.row][d.column].y);
            break;
        }
        case 21505:
            d.startX = TruncToInt32(screen->mixCentre_x.load());
            d.startY = TruncToInt32(screen->mixCentre_y.load());
            break;
        case 21508: break;
        default: return false;
    }
    gBezierDrag = d;
    return true;
}

// Each call works from the start of the drag, so rounding does not build up and returning the
// mouse returns the value.
void MoveBezierDrag(int h, int v) {
    BEZIER_DRAG& d = gBezierDrag;
    ONE_BEZIER_SCREEN* s = GetCurrentBezierScreen(d.mix);
    ONE_KELMAR_SCREEN* screen = GetKelmarScreen(d.mix);
    if (!s || !screen) return;
    // The vertical difference is reversed, because a growing v has to lower y in the y-up drawing
    // area.
    const int dh = h - d.h0, dv = d.v0 - v;
    const bool first = !d.started;
    d.started = true;
    if (d.id == 21505) {
        screen->mixCentre_x = static_cast<float>(static_cast<int16_t>(d.startX + dh));
        screen->mixCentre_y = static_cast<float>(static_cast<int16_t>(d.startY + dv));
        return;
    }
    if (d.id == 21508) {
        // Half a percent per unit, here with v growing to enlarge: 100 units give 1.5, and back at
        // the start the factor is 1 again.
        const double factor = 1.0 + 0.005 * (v - d.v0);
        for (auto& row : s->points)
            for (auto& p : row) {
                // Taken once, on the first move. Taken on every move, the factor would compound.
                if (first) p.dragStartX = p.x, p.dragStartY = p.y;
                p.x = static_cast<float>(p.dragStartX * factor);
                p.y = static_cast<float>(p.dragStartY * factor);
            }
        s->tessellated = 0;
        return;
    }
    BEZIER_POINT& point = s->points[d.row][d.column];
    // A corner takes its two edge points along, which keeps the curve's direction at the corner.
    // Corner (0,0) carries (0,1) and (1,0); edge and inner points move alone.
    if (point.pointFlags & 1) {
        for (auto& row : s->points)
            for (auto& p : row) {
                if (&p == &point || !(p.pointFlags & 2) || p.whichPoint != point.whichPoint) continue;
                if (first) p.dragStartX = p.x, p.dragStartY = p.y;
                p.x = p.dragStartX + static_cast<float>(dh);
                p.y = p.dragStartY + static_cast<float>(dv);
            }
    }
    point.x = static_cast<float>(static_cast<int16_t>(d.startX + dh));
    point.y = static_cast<float>(static_cast<int16_t>(d.startY + dv));
    s->tessellated = 0;
}

// Puts the mix back to -1, so a late move does nothing.
void EndBezierDrag() { gBezierDrag = BEZIER_DRAG{}; }

// 21506 lists every preset for recall, 21507 only the user presets for storing; other ids give an
// empty list. Each item carries its preset number, because in the store menu position and number
// differ: its first line is "13 User 1", which is preset 12.
std::vector<BEZIER_MENU_ITEM> BuildBezierPresetMenu(int32_t clickId) {
    std::vector<BEZIER_MENU_ITEM> items;
    if (clickId != 21506 && clickId != 21507) return items;
    for (int16_t n = 0; n < kBezierPresetCount; ++n) {
        const ONE_BEZIER_SCREEN& p = bezierPresets[static_cast<size_t>(n)];
        if (clickId == 21507 && !(p.presetFlags & 1)) continue;
        char text[96];
        std::snprintf(text, sizeof text, "%d %s", n + 1, p.name ? p.name : "");
        items.push_back({text, n});
    }
    return items;
}

void DoBezierPresetMenuChoice(int32_t clickId, int16_t mix, int16_t preset) {
    if (clickId == 21506) RecallBezierPresetToMixScreen(preset, mix);
    // Only user presets are offered for storing.
    else if (clickId == 21507 && GetBezierPreset(preset) && (GetBezierPreset(preset)->presetFlags & 1))
        StoreBezierPresetFromMixScreen(preset, mix);
}

// Shows the menu and acts on the choice; an id without a menu returns before anything is shown.
void DoBezierPresetMenu(int32_t clickId, int16_t mix, short left, short top) {
    const std::vector<BEZIER_MENU_ITEM> items = BuildBezierPresetMenu(clickId);
    if (items.empty()) return;
    platform::Menu menu;
    menu.id = 2400;
    for (const BEZIER_MENU_ITEM& item : items) {
        platform::MenuItemDef def;
        def.text = item.text;
        menu.items.push_back(def);
    }
    platform::TbPoint at;
    at.h = static_cast<short>(left + 5);
    at.v = top;
    const long chosen = platform::TrackPopUpMenu(menu, at, 0);
    // The result holds the menu id in the high word and the item, counted from 1, in the low word.
    // Item 3 of the store menu is items[2], preset 14. A result of 0 fails the id test and changes
    // nothing.
    const long item = chosen & 0xFFFF;
    if ((chosen >> 16) != 2400 || item < 1 || item > static_cast<long>(items.size())) return;
    DoBezierPresetMenuChoice(clickId, mix, items[static_cast<size_t>(item - 1)].preset);
}

// Built-in presets are left out because MakePresets recreates them. The recall scale is not saved
// either: for a user preset it is 0 or 1, and both recall unscaled.
void SaveBezierMixSettings() {
    for (int m = 0; m < kMaxMixes; ++m) SavePoints("bezierMix", m, theBezierScreens[static_cast<size_t>(m)]);
    for (int n = 0; n < kBezierPresetCount; ++n)
        if (bezierPresets[static_cast<size_t>(n)].presetFlags & 1) SavePoints("bezierPreset", n, bezierPresets[static_cast<size_t>(n)]);
}

// A mix without a usable 4 x 4 net gets preset 0, so that it has a shape to draw. The presets must
// already exist at this point.
void LoadBezierMixSettings() {
    for (int16_t m = 0; m < kMaxMixes; ++m)
        if (!LoadPoints("bezierMix", m, &theBezierScreens[static_cast<size_t>(m)])) RecallBezierPresetToMixScreen(0, m);
    for (int n = 0; n < kBezierPresetCount; ++n) {
        ONE_BEZIER_SCREEN& p = bezierPresets[static_cast<size_t>(n)];
        if (!(p.presetFlags & 1)) continue;
        // Reads into a scratch screen that starts with the preset's present points, so a failed
        // read cannot damage the preset.
        ONE_BEZIER_SCREEN read;
        read.iPointCount = p.iPointCount, read.jPointCount = p.jPointCount;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) read.points[r][c] = p.points[r][c];
        if (LoadPoints("bezierPreset", n, &read)) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) p.points[r][c] = read.points[r][c];
        }
        // Counts other than 4 are kept out of the preset: it stays a usable 4 x 4 net.
    }
}

// Leaves each mix with all points at the origin and counts of 0, so there is no visible surface
// until a recall, a load or new point values.
void ResetBezierScreens() {
    MakePresets();
    gBezierDrag = BEZIER_DRAG{};
    for (auto& s : theBezierScreens) {
        s.iPointCount = s.jPointCount = 0;
        for (auto& row : s.points)
            for (auto& p : row) p = BEZIER_POINT{};
        s.tessellated = 0;
        s.lastPresetRecalled = 0;
    }
}

}  // namespace orv
