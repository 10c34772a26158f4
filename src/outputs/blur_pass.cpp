/*
 * Blurs a layer's image in two passes through a pair of off-screen buffers and draws the outcome
 * as a textured quad. DrawBlurPBufferImage picks the working size, then runs the vertical pass,
 * which reads the layer's own texture, and the horizontal pass, which reads the first pass's
 * buffer. Both passes take their size from the layer's BLUR_WORK record, so it must be filled in
 * before either runs, and both end in DrawBlurFX. The fragment program and the tap distance are
 * shared by the layers and kept until ForgetBlurProgram.
 */
#include "outputs/blur_pass.h"

#include <array>
#include <cstring>

#include "colourfx/apply.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "layers/planes.h"
#include "platform/gl/gl.h"

namespace orv {

namespace {

constexpr int kBlurLayers = 32;
constexpr int16_t kPassHorizontal = 150, kPassVertical = 151;

// The blur working fields of each layer.
struct BLUR_WORK {
    // Working image size in pixels. The passes use it as their viewport, which may cover just a
    // corner of the buffer.
    int16_t width = 0, height = 0;
    // Height over width of the working image, written by PassSetUp and read back as the half
    // height of the pass's quad.
    float aspect = 0;
    int16_t pass = 0;
};
std::array<BLUR_WORK, kBlurLayers> gWork;

GLuint gBlurProgram = 0;
bool gDistanceRead = false;
float gBlurDistance = 0.01f;

constexpr const char* kBlurProgramText =
    "!!ARBfp1.0\n"
    "PARAM w = {0.125, 0.375, 1.0, 0.0};\n"
    "TEMP a, b, c, d, s;\n"
    "TEX a, fragment.texcoord[0], texture[0], RECT;\n"
    "TEX b, fragment.texcoord[1], texture[1], RECT;\n"
    "TEX c, fragment.texcoord[2], texture[2], RECT;\n"
    "TEX d, fragment.texcoord[3], texture[3], RECT;\n"
    "MUL s, a, w.x;\n"
    "MAD s, b, w.y, s;\n"
    "MAD s, c, w.y, s;\n"
    "MAD s, d, w.x, s;\n"
    "MOV result.color.xyz, s;\n"
    "MOV result.color.w, w.z;\n"
    "END\n";

// Gives null for a null layer or an index outside 0..31; the callers then draw nothing or use a
// default.
BLUR_WORK* Work(const ONEGLMOVIE* layer) {
    if (!layer || layer->layerIndex < 0 || layer->layerIndex >= kBlurLayers) return nullptr;
    return &gWork[static_cast<size_t>(layer->layerIndex)];
}

// Binds the same image to units 0 to 3, because the program reads tap k from unit k. Linear
// filtering lets a tap fall between two texels, so spacings below one texel still have an effect.
void SampleSceneSetupTextureCombiners(ONEGLMOVIE* layer) {
    for (GLenum unit = 0; unit < 4; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, layer->currentTexture);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glActiveTexture(GL_TEXTURE0);
}

void SampleSceneSetupFragmentShader(ONEGLMOVIE*) {
    // Built on the first pass that needs it. The id stays set even when the text is rejected, so
    // the errors are logged once and not at each frame.
    if (gBlurProgram == 0) {
        glGenProgramsARB(1, &gBlurProgram);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, gBlurProgram);
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                           static_cast<GLsizei>(std::strlen(kBlurProgramText)), kBlurProgramText);
        // GL reports -1 here when the program text was accepted, otherwise the offset of the error
        // in it.
        GLint position = -1;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        if (position != -1) {
            GLint native = 0;
            glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
            const GLubyte* error = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
            printToLog(kLogWrite, kLogStartup, 0, 0, "arb program native :%s\n", native ? "YES" : "NO");
            printToLog(kLogWrite, kLogStartup, 0, 0, "arb program error: %s pos%d\n",
                       error ? reinterpret_cast<const char*>(error) : "", position);
            for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
                printToLog(kLogWrite, kLogStartup, 0, 0, "glError: %s caught at %s:%u\n", "GL error", __FILE__, __LINE__);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, gBlurProgram);
}

void SampleSceneGenerateMesh(ONEGLMOVIE* layer, bool horizontal) {
    const BLUR_WORK* work = Work(layer);
    // Tap spacing in texels, since rectangle textures take unnormalised coordinates: a parameter
    // value of 100 with the default distance 0.01 gives a spacing of 1 texel.
    const float m = layer->parameters[35].value.load() * gBlurDistance;
    const float w = layer->drawTextureWidth, h = layer->drawTextureHeight;
    const float x = work ? work->aspect : 0.75f;
    auto vertex = [&](float vx, float vy, float s, float t) {
        for (int k = 0; k < 4; ++k) {
            // Places the taps evenly about the pixel: for k = 0 to 3 the offsets are 1.5m, 0.5m,
            // -0.5m and -1.5m. Just one axis is shifted, which is what makes the two passes
            // separable.
            const float offset = 1.5f * m - static_cast<float>(k) * m;
            glMultiTexCoord2f(GL_TEXTURE0 + static_cast<GLenum>(k), horizontal ? s - offset : s,
                              horizontal ? t : t - offset);
        }
        glVertex2f(vx, vy);
    };
    glBegin(GL_QUADS);
    vertex(0.5f, -x, w, h);
    vertex(0.5f, x, w, 0);
    vertex(-0.5f, x, 0, 0);
    vertex(-0.5f, -x, 0, h);
    glEnd();
}

void PassSetUp(ONEGLMOVIE* layer, BLUR_WORK* work) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, work->width, work->height);
    // The cast keeps the division from being done in integers, where 480 / 640 would be 0. With
    // 0.75 the projection spans -0.5..0.5 by -0.75..0.75, the same extent as the quad, so the quad
    // fills the viewport.
    const double x = static_cast<double>(work->height) / work->width;
    glOrtho(-0.5, 0.5, -x, x, 5, -5);
    work->aspect = static_cast<float>(x);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    (void)layer;
}

}  // namespace

void DrawBlurFX(ONEGLMOVIE* layer) {
    BLUR_WORK* work = Work(layer);
    if (!work) return;
    if (!gDistanceRead) {
        float f = 0;
        // The preference replaces the built-in distance when it is found; it is looked up once,
        // not at each draw.
        if (GetFloatPreferences(kPrefsFixedSettings, "bldistance_sfactor", &f)) gBlurDistance = f;
        gDistanceRead = true;
    }
    if (work->pass != kPassHorizontal && work->pass != kPassVertical) return;
    const GLenum programTarget = GetglFragmentTextureMode();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    // The layer's own fragment program mode, if there is one, is switched off for the pass and on
    // again below, so that it does not compete with the blur program.
    if (programTarget) glDisable(programTarget);
    SampleSceneSetupTextureCombiners(layer);
    SampleSceneSetupFragmentShader(layer);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, layer->currentTexture);
    SampleSceneGenerateMesh(layer, work->pass == kPassHorizontal);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    DisableTextureUnitsAfterDraw(3);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    if (programTarget) glEnable(programTarget);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawPixelBlurIntoPBuffer(ONEGLMOVIE* layer, PBUFFER_INFO*) {
    BLUR_WORK* work = Work(layer);
    if (!work) return;
    PassSetUp(layer, work);
    work->pass = kPassVertical;
    DrawBlurFX(layer);
    glFlush();
}

void DrawPixelBlurIntoSecondPBuffer(ONEGLMOVIE* layer, PBUFFER_INFO*) {
    BLUR_WORK* work = Work(layer);
    // The odd buffer of the layer's pair holds the vertical pass's output, so that pass must have
    // run first.
    const PBUFFER_INFO* intermediate = work ? GetFXPBuffer(2 * layer->layerIndex + 1) : nullptr;
    if (!work || !intermediate) return;
    PassSetUp(layer, work);
    work->pass = kPassHorizontal;
    const uint32_t texture = layer->currentTexture;
    const int16_t w = layer->drawTextureWidth, h = layer->drawTextureHeight;
    // DrawBlurFX reads its source from the layer, so the layer is pointed at the intermediate
    // image for this pass and put back afterwards. The size is the working size, because the first
    // pass filled no more than that part of the buffer.
    layer->currentTexture = intermediate->texture;
    layer->drawTextureWidth = work->width;
    layer->drawTextureHeight = work->height;
    DrawBlurFX(layer);
    layer->currentTexture = texture;
    layer->drawTextureWidth = w;
    layer->drawTextureHeight = h;
    glFlush();
}

void DrawBlurPBufferImage(ONEGLMOVIE* layer) {
    BLUR_WORK* work = Work(layer);
    if (!work) return;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    const int L = layer->layerIndex;
    PBUFFER_INFO* result = GetFXPBuffer(2 * L);
    PBUFFER_INFO* intermediate = GetFXPBuffer(2 * L + 1);
    const float amount = layer->parameters[35].value.load();
    if (amount > 0 && MakePBufferOnFirstUse(result) && MakePBufferOnFirstUse(intermediate)) {
        // Shrink factor: a parameter value of 50 gives 2, so a 640 x 480 buffer is worked at 320 x
        // 240.
        float f = layer->parameters[36].value.load() * 0.02f + 1.0f;
        // A shrink that would leave less than a pixel (or a value that is not a number) is held.
        if (!(f >= 1.0f)) f = 1.0f;
        // At 320 a 640 x 480 buffer still yields 2 x 1 pixels after truncation.
        if (f > 320.0f) f = 320.0f;
        work->width = static_cast<int16_t>(result->width / f);
        work->height = static_cast<int16_t>(result->height / f);
        DrawIntoPBufferUsing(&DrawPixelBlurIntoPBuffer, layer, intermediate);
        DrawIntoPBufferUsing(&DrawPixelBlurIntoSecondPBuffer, layer, result);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, result->texture);
    } else {
        // With no blur asked for, or no buffers to be had, no texture is bound here: the quad
        // shows the one already bound, at the layer's full texture size.
        work->width = layer->drawTextureWidth;
        work->height = layer->drawTextureHeight;
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glScalef(layer->drawAbsSize * layer->drawAspectX, layer->drawSize * layer->drawAspectY, 1.0f);
    const float s = layer->drawSize, T = layer->drawTextureAspect;
    const float w = work->width, h = work->height;
    // Texture coordinates run to the working size in texels, so the unused rest of a shrunk buffer
    // stays out of the picture.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(-s * T, s, 0);
    glTexCoord2f(0, h), glVertex3f(-s * T, -s, 0);
    glTexCoord2f(w, h), glVertex3f(s * T, -s, 0);
    glTexCoord2f(w, 0), glVertex3f(s * T, s, 0);
    glEnd();
}

void GetBlurWorkingSize(int16_t layer, int16_t* width, int16_t* height) {
    const bool ok = layer >= 0 && layer < kBlurLayers;
    // Either pointer may be null; a layer out of range reports 0 x 0.
    if (width) *width = ok ? gWork[static_cast<size_t>(layer)].width : 0;
    if (height) *height = ok ? gWork[static_cast<size_t>(layer)].height : 0;
}

void ForgetBlurProgram() {
    // The id is dropped without a GL delete. Zero makes the next pass build the program again in
    // the context current then.
    gBlurProgram = 0;
    gDistanceRead = false;
    gBlurDistance = 0.01f;
}

}  // namespace orv
