// Helpers the drawers share: the layer's transform, the white texel, thick lines, and the fast
// base-2 logarithm. The plug-in keeps its own copies of the program's float clamp, vector
// normalisation, segment normal and thick waveform so that it links nothing of the program.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugins/soundscope/soundscope.h"

namespace soundscope {

namespace {
uint32_t tinyWhiteTexture = 0xFFFFFFFFu;
// 0 means not made yet; GL never hands out 0 as a generated name.
GLuint tinyWhiteTextureID = 0;
uint32_t whiteTextureCreations = 0;
bool fastLogInit = false;

// Adds four vertices to a triangle strip the caller has already begun, two on either side of each
// end. From (0,0) to (1,0) with thickness 1 the normal is (0,1), so the edges lie at y -0.02 and
// +0.02. Consecutive pieces share one strip, so the triangles between them fill the gap at a bend.
void EmitQuadOfPiece(const float p0[2], const float p1[2], float thickness) {
    float n[3];
    calc2dNormal(p0, p1, n);
    const float nx = n[0] * thickness * 0.02f, ny = n[1] * thickness * 0.02f;
    glVertex3f(p0[0] - nx, p0[1] - ny, 0);
    glVertex3f(p0[0] + nx, p0[1] + ny, 0);
    glVertex3f(p1[0] - nx, p1[1] - ny, 0);
    glVertex3f(p1[0] + nx, p1[1] + ny, 0);
}
}  // namespace

// NaN fails both comparisons and comes back unchanged, so a caller that converts the result to an
// integer must filter it first, as WaterfallGrey does.
float fLimitClamp(float value, float minimum, float maximum) {
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    return value;
}

void ReduceToUnit(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is divided by 1 and stays zero instead of turning into NaN; a piece whose two
    // points coincide then has no width.
    if (length == 0.0f) length = 1.0f;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// The direction from p0 to p1 turned a quarter turn counterclockwise, then made unit length: (0,0)
// to (3,4) gives (-4,3), then (-0.8,0.6).
void calc2dNormal(const float p0[2], const float p1[2], float normal[3]) {
    normal[0] = p0[1] - p1[1];
    normal[1] = p1[0] - p0[0];
    normal[2] = 0;
    ReduceToUnit(normal);
}

// The cross product of the edges between three consecutive xyz points. Points running
// counterclockwise in the xy plane give (0,0,1); points on one line give the zero vector.
void calc3dNormal(const float p[9], float normal[3]) {
    const float a[3] = {p[0] - p[3], p[1] - p[4], p[2] - p[5]};
    const float b[3] = {p[3] - p[6], p[4] - p[7], p[5] - p[8]};
    normal[0] = a[1] * b[2] - a[2] * b[1];
    normal[1] = a[2] * b[0] - a[0] * b[2];
    normal[2] = a[0] * b[1] - a[1] * b[0];
    ReduceToUnit(normal);
}

// Reads segments + 1 samples, the last at index segments * stride: 3 segments with stride 2 read
// samples 0, 2, 4 and 6.
void DrawThickWave(void*, const float* samples, uint32_t segments, int32_t stride, float x0, float xStep, float y0,
                   float yScale, float thickness) {
    if (!samples || segments == 0) return;
    glBegin(GL_TRIANGLE_STRIP);
    for (uint32_t i = 0; i < segments; ++i) {
        const float p0[2] = {x0 + static_cast<float>(i) * xStep, y0 + samples[static_cast<size_t>(i) * stride] * yScale};
        const float p1[2] = {x0 + static_cast<float>(i + 1) * xStep,
                             y0 + samples[static_cast<size_t>(i + 1) * stride] * yScale};
        EmitQuadOfPiece(p0, p1, thickness);
    }
    glEnd();
}

void DrawThickLineFromPoints(uint32_t flags, const float* points, uint32_t segments, uint32_t stride, float thickness) {
    if (!points || segments == 0 || stride == 0) return;
    // An open line of 3 segments uses points 0 to 3. With bit 0 of the flags set, a fourth piece
    // joins point 3 to point 0 without the caller repeating that point.
    const uint32_t pieces = segments + ((flags & 1u) ? 1u : 0u);
    glBegin(GL_TRIANGLE_STRIP);
    for (uint32_t i = 0; i < pieces; ++i) {
        const uint32_t a = i, b = (i + 1 > segments) ? 0 : i + 1;  // the closing piece returns to point 0
        EmitQuadOfPiece(points + static_cast<size_t>(a) * stride, points + static_cast<size_t>(b) * stride, thickness);
    }
    glEnd();
}

// GL applies the last call to a vertex first: scale, then the z, y and x rotations, then the move
// to the layer's position. The texture matrix is reset so that texture coordinates pass unchanged,
// and the modelview matrix is left selected for the drawer.
int SetUpDefaultPerspectiveViewGeometry(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(b->drawXPos, b->drawYPos, 0);
    glRotatef(-b->xRotation, 1, 0, 0);
    glRotatef(-b->yRotation, 0, 1, 0);
    glRotatef(-b->zRotation, 0, 0, 1);
    glScalef(b->drawAbsSize * b->drawAspectX, b->drawSize * b->drawAspectY, 1);
    return 1;
}

int SetUpDefaultOrthogonalViewGeometry(const VISUALFX_PLUGIN_DRAW_BLOCK* b) { return SetUpDefaultPerspectiveViewGeometry(b); }

static void SetUpTinyWhiteTexture() {
    if (tinyWhiteTextureID != 0) return;
    glGenTextures(1, &tinyWhiteTextureID);
    ++whiteTextureCreations;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tinyWhiteTextureID);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &tinyWhiteTexture);
}

// Needs a current GL context on the first call, which also leaves the texture bound and rectangle
// texturing enabled. Later calls touch no GL state, so a drawer must bind the texture itself.
GLuint GetTinyWhiteTextureID() {
    if (tinyWhiteTextureID == 0) SetUpTinyWhiteTexture();
    return tinyWhiteTextureID;
}

uint32_t GetTinyWhiteTextureCreations() { return whiteTextureCreations; }

// The exponent and mantissa of the float's bit pattern. Values of 0 or less (and NaN) have no
// logarithm: they answer -127 instead of stopping the host, as an assertion would.
int floorOfLn2(float f) {
    // The negated test also catches NaN, which a plain f <= 0 would let through.
    if (!(f > 0.0f)) return -127;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // The stored exponent is biased by 127: 5.0 is 1.25 x 2^2, stored as 129, which gives 2.
    return static_cast<int>((bits >> 23) & 255u) - 127;
}

// Adds the mantissa fraction to the exponent, a straight line between powers of two. 5.0 gives 2 +
// 0.25 = 2.25 where the true logarithm is about 2.32. Powers of two are exact, and elsewhere the
// result is low by less than 0.09.
float approxLn2(float f) {
    if (!(f > 0.0f)) return -127.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return static_cast<float>(static_cast<int>((bits >> 23) & 255u) - 127) +
           static_cast<float>(bits & 0x7FFFFFu) / 8388608.0f;
}

// Prints the results once per load for reading by eye; it compares nothing and answers 0 in each
// case.
int testFastLog() {
    if (fastLogInit) return 0;
    fastLogInit = true;
    const struct {
        const char* label;
        float value;
    } cases[] = {{"0.1:", 0.1f}, {"1:", 1.0f}, {"2:", 2.0f}, {"5:", 5.0f}, {"100:", 100.0f}};
    for (const auto& c : cases)
        std::printf("%s\u00a0\u00a0%d\u00a0\u00a0%f\n", c.label, floorOfLn2(c.value), static_cast<double>(approxLn2(c.value)));
    return 0;
}

// The next GetTinyWhiteTextureID makes a new texture and the count starts again from 0.
void ResetUtilitiesForTest() {
    tinyWhiteTextureID = 0;
    whiteTextureCreations = 0;
}

}  // namespace soundscope
