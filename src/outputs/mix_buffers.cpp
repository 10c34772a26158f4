/*
 * Keeps the offscreen images that mixes, layers and layer effects are drawn into, and composes
 * mixes there. SetupPBufferTest only fills in sizes and marks records pending; textures appear
 * when a draw first needs them with a GL context current. Drawing goes through
 * DrawIntoPBufferUsing, which attaches the image to a framebuffer object, runs a callback and puts
 * the caller's state back. The frame number stored in a buffer keeps the mix and layer images to
 * one drawing per frame; later requests in that frame reuse the texture. Edge blends come last in
 * a composite, on top of the placed layers.
 */
#include "outputs/mix_buffers.h"

#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>

#include "colourfx/gamma.h"
#include "colourfx/textures.h"
#include "core/logs.h"
#include "engine/media_server_device.h"
#include "layers/draw_contents.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "outputs/blur_pass.h"
#include "outputs/mix_screens.h"
#include "platform/gl/gl.h"

namespace orv {

namespace {

// Records are held by pointer, so the address a getter hands out stays the same while the vector
// grows. It ends when the set is cleared by ForgetPBuffers or a new SetupPBufferTest.
std::vector<std::unique_ptr<PBUFFER_INFO>> fxPBuffer;
std::array<PBUFFER_INFO, kMaxMixes> mixPBuffers;
std::vector<std::unique_ptr<PBUFFER_INFO>> layerPBuffers;

// Read by the benchmarks from other threads.
std::atomic<int16_t> gBufferCount{0};
std::atomic<uint64_t> gBufferBytes{0};
const int64_t gStartTime = std::chrono::steady_clock::now().time_since_epoch().count();

double SecondsSinceStart() {
    return static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count() - gStartTime) / 1e9;
}

// The output whose context draws the buffers at the moment (its colour FX program slot).
int16_t gDrawingOutput = 0;

// Builds a table row at compile time. The pixel size travels in extra[0] and extra[1], which
// GetEditablepBufferMixSize reads back once it has matched the row by its value.
constexpr PREFS_ATTRIBUTE_KEY_VALUE SizeRow(const char* key, const char* menu, int32_t value, int32_t w, int32_t h,
                                            uint32_t flags = 0) {
    PREFS_ATTRIBUTE_KEY_VALUE r;
    r.keyText = key;
    r.menuText = menu;
    r.value = value;
    r.flags = flags;
    r.extra[0] = w;
    r.extra[1] = h;
    return r;
}

// A mix stores the value of a row, not its position, so rows can be reordered but a value must
// keep its meaning. The 0 x 0 of value 300 is never used as a size: that row takes width and
// height from the mix's own screen record.
constexpr PREFS_ATTRIBUTE_KEY_VALUE kMixBufferSizes[] = {
    SizeRow("med_res_4_3", "medium res 4:3 1024x768", 0, 1024, 768, 1),
    SizeRow("med_res_1280_1024", "medium res 5:4  1280x1024", 2, 1280, 1024),
    SizeRow("med_res_16_9", "medium res 16:9 720p 1280x720", 1, 1280, 720),
    SizeRow("low_res_4_3", "low res 4:3 768x576", 10, 768, 576),
    SizeRow("low_res_16_9", "low res 16:9 1024x576", 11, 1024, 576),
    SizeRow("high_res_4_3", "high res 1400x1050", 40, 1400, 1050),
    SizeRow("high_res_4_3", "high res 1440x1080", 20, 1440, 1080),
    SizeRow("high_res_16_9", "high res 16:9 1080p 1920x1080", 21, 1920, 1080),
    SizeRow("high_res_16_10", "high res 16:10 1920x1200", 22, 1920, 1200),
    SizeRow("high_res_17_9", "high res 17:9 2048x1080", 23, 2048, 1080),
    SizeRow("high_res_17_9", "high res 2560x1080", 24, 2560, 1080),
    SizeRow("high_res_32_9", "high res 3840x1080", 25, 3840, 1080),
    SizeRow("low_res_3_3", "low res square 512x512", 60, 512, 512),
    SizeRow("med_res_3_3", "med res square 1024x1024", 61, 1024, 1024),
    SizeRow("hi_res_3_3", "high res square 2048x2048", 62, 2048, 2048),
    SizeRow("editable", "editable", 300, 0, 0),
};

constexpr PREFS_ATTRIBUTE_KEY_VALUE OffscreenRow(const char* key, const char* menu, int32_t value, uint32_t flags) {
    PREFS_ATTRIBUTE_KEY_VALUE r;
    r.keyText = key;
    r.menuText = menu;
    r.value = value;
    r.flags = flags;
    return r;
}

constexpr PREFS_ATTRIBUTE_KEY_VALUE kMixOffscreenModes[] = {
    OffscreenRow("visible only", "off - only visible", 0, 1),
    OffscreenRow("active mixes", "on - submixes - all active mixes", 10, 0),
};

// The largest buffer side a size setting may ask for; larger (or non-positive) sizes make nothing.
constexpr int kMaxBufferSide = 8192;

// One framebuffer object per context that draws buffers (framebuffer objects are not shared),
// made on first use and kept: making and deleting one per draw costs the driver more.
struct CONTEXT_FBO {
    // The key platform::CurrentGlContextKey gave when the object was made; 0 stands for no current
    // context and is never stored.
    uintptr_t context;
    GLuint fbo;
};
// Emptied by ForgetPBuffers. An entry that outlived its context could match a later context with
// the same key and name a framebuffer that context does not have.
std::vector<CONTEXT_FBO> gContextFbos;

// Returns 0 when no context is current or no name could be made, and DrawIntoPBufferUsing then
// draws nothing. A failed attempt is not remembered, so the next draw tries again.
GLuint FramebufferOfCurrentContext() {
    const uintptr_t key = platform::CurrentGlContextKey();
    if (key == 0) return 0;
    for (const CONTEXT_FBO& c : gContextFbos)
        if (c.context == key) return c.fbo;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    if (fbo) gContextFbos.push_back({key, fbo});
    return fbo;
}

// The once-per-frame rule: true (and the frame noted) when the buffer still needs this frame's image.
bool ClaimFrame(PBUFFER_INFO* b) {
    // The exchange tests and notes the frame in one step, so of two callers in the same frame just
    // one gets true. The frame is noted before the drawing starts: a request for the same buffer
    // from inside its own drawing gets false and does not start it again.
    const uint32_t frame = GetOrvaneOutputFrameCount();
    return b->lastFrame.exchange(frame) != frame;
}

// The view is 2 units wide and 2a high with a = height / width, so units are square: 1024 x 768
// gives a = 0.75 and y from -0.75 to 0.75. Depths from -5 to 5 are kept, which leaves room for
// layers turned out of the z = 0 plane.
void Ortho(double a) { glOrtho(-1, 1, -a, a, 5, -5); }

// The corners lie far outside the view of -1 to 1, so the quad covers the whole buffer without
// knowing its aspect. The caller sets texture, colour and blending first.
void MinusFiftyQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(-50, -50);
    glTexCoord2f(4, 0), glVertex2f(50, -50);
    glTexCoord2f(4, 4), glVertex2f(50, 50);
    glTexCoord2f(0, 4), glVertex2f(-50, 50);
    glEnd();
}

// Draws `layer` through its colour FX and geometry FX; a layer that is the drawing layer itself
// and whose effect shows a buffer draws with its geometry FX off, so it does not recurse.
void DrawLayerGuarded(ONEGLMOVIE* drawing, ONEGLMOVIE* layer) {
    // The effect number is read before it is switched off, because the same value has to go back
    // after the draw. A null drawing layer counts as having no effect.
    const float ownFX = drawing ? drawing->parameters[13].value.load() : 0.0f;
    const bool self = drawing == layer && ownFX != 0.0f;
    if (self) layer->parameters[13].value.store(0.0f);
    layer->fragmentTarget = GetglFragmentTextureMode();
    // The colour program is set up before the contents are drawn through it, and gDrawingOutput
    // picks the output's slot, so that variable has to be right before a buffer is drawn.
    LayersComposite().DoColourShader(gDrawingOutput, layer, TruncToInt32(layer->parameters[11].value.load()));
    DrawContents(layer, layer->layerIndex, true);
    if (self) layer->parameters[13].value.store(ownFX);
}

// Layers drawn into a buffer must take the buffer's rectangle as their viewport, not that of the
// output window they were last drawn in.
void SetLayerViewport(ONEGLMOVIE* layer, const PBUFFER_INFO* b) {
    layer->vpX = 0, layer->vpY = 0;
    layer->vpW = b->width, layer->vpH = b->height;
}

// Another layer into a layer buffer.
ONEGLMOVIE* gLayerRendererDrawing = nullptr;
// A callback for DrawIntoPBufferUsing, which passes only the source and the buffer. The layer that
// asked for the image therefore arrives through gLayerRendererDrawing, so that DrawLayerGuarded
// can tell a layer showing itself.
void DrawLayerIntoPBuffer(ONEGLMOVIE* source, PBUFFER_INFO* b) {
    const double a = static_cast<double>(b->height) / b->width;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, b->width, b->height);
    Ortho(a);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetLayerViewport(source, b);
    DrawLayerGuarded(gLayerRendererDrawing, source);
    glFlush();
}

// The layers of a mix into its buffer, with no placement, intensity or edge blend.
ONEGLMOVIE* gPlainMixDrawing = nullptr;
// A callback for DrawIntoPBufferUsing. The mix number comes in as parameter 35 of the shared
// record and is copied to a local at once, since the record is written again for the next mix
// asked for. Layers are drawn in index order, so a higher index lies on top.
void DrawPlainMixIntoPBuffer(ONEGLMOVIE* mixLayer, PBUFFER_INFO* b) {
    const int32_t mix = TruncToInt32(mixLayer->parameters[35].value.load());
    const double a = static_cast<double>(b->height) / b->width;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t j = 0; j < layers; ++j) {
        if (!GetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(mix), static_cast<int16_t>(j))) continue;
        ONEGLMOVIE* m = GetGLMovie(j);
        if (!m) continue;
        // Viewport, matrices and blending are set again for every layer, so that none inherits
        // what the layer before it left behind.
        SetLayerViewport(m, b);
        glViewport(0, 0, b->width, b->height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        Ortho(a);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawLayerGuarded(gPlainMixDrawing, m);
    }
    glFlush();
}

// A buffer's image on the drawing layer's plane, upright (the buffer's first row at the bottom).
void RenderPBufferOnPlane(ONEGLMOVIE* layer, const PBUFFER_INFO* b, float size, float absSize, float aspectX,
                          float aspectY) {
    // A buffer that could not be made shows nothing, and the GL state is left as it was.
    if (!b->texture || !b->made) return;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, b->texture);
    // Rectangle textures are addressed in pixels, not 0 to 1. The texture matrix must be the
    // identity for the coordinates up to w and h below to hit the image's corners.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // The size enters twice, here and in the corners below: with size 0.5 and aspectY 1 the top
    // edge lies at 0.5 * 0.5 = 0.25. Changing one of the two alone changes how large the image
    // appears.
    glScalef(absSize * aspectX, size * aspectY, 1.0f);
    // T widens the quad to the buffer's own shape, so pixels stay square: 1024 x 768 gives T =
    // 1.333.
    const float s = size, T = static_cast<float>(b->width) / b->height;
    const float w = b->width, h = b->height;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(-s * T, -s, 0);
    glTexCoord2f(w, 0), glVertex3f(s * T, -s, 0);
    glTexCoord2f(w, h), glVertex3f(s * T, s, 0);
    glTexCoord2f(0, h), glVertex3f(-s * T, s, 0);
    glEnd();
    (void)layer;
}

// The zeroed layer record through which a mix composite is asked for.
ONEGLMOVIE& MixLayerRecord() {
    // One record serves every mix, so callers set parameters 13 and 35 before each draw. It is not
    // a real layer; it only carries the mix number and viewport into the draw callbacks.
    static ONEGLMOVIE record;
    return record;
}

// Draws one blend strip in black. The c0 corners lie on the picture's edge and sample the curve at
// 1, the c1 corners lie on the inner side and sample it at 0. The corners must run around the
// strip, or the quad crosses itself.
void EdgeQuad(GLuint texture, float c0x0, float c0y0, float c0x1, float c0y1, float c1x0, float c1y0, float c1x1,
              float c1y1) {
    // In fixed-function texturing an enabled rectangle or 2D target takes precedence over a 1D
    // one. Both have to be off or the curve would not be sampled.
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, texture);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord1f(1), glVertex2f(c0x0, c0y0);
    glTexCoord1f(1), glVertex2f(c0x1, c0y1);
    glTexCoord1f(0), glVertex2f(c1x0, c1y0);
    glTexCoord1f(0), glVertex2f(c1x1, c1y1);
    glEnd();
    glDisable(GL_TEXTURE_1D);
    // The other quads drawn here use rectangle textures and expect that target to be enabled.
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

// Black quads that darken a composite (intensity, edge blends) blend the colour by their alpha but
// compose the alpha as "over": an opaque composite stays opaque. Blending the alpha like the colour
// left 1 - a + a * a behind, and whatever shows the composite then drew it darker than its curve.
void DarkenOnlyColour() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

// All four corners sample the same texture coordinate, so the band gets one flat colour from the
// current glColor.
void Band(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glTexCoord2f(1, 1), glVertex2f(x0, y0);
    glTexCoord2f(1, 1), glVertex2f(x1, y0);
    glTexCoord2f(1, 1), glVertex2f(x1, y1);
    glTexCoord2f(1, 1), glVertex2f(x0, y1);
    glEnd();
}

// The striped guides over one blend zone: seven bands along the edge.
void EdgeGuides(int edge, float size, double a) {
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
    // Left and right guides (edges 0 and 1) are magenta, top and bottom ones (2 and 3) cyan, so
    // crossing zones can be told apart.
    if (edge < 2) glColor4f(1, 0, 1, 1);
    else glColor4f(0, 1, 1, 1);
    // Steps of two leave a gap as long as each band. The first runs from -1 to -6/7, the next from
    // -5/7 to -4/7, and the last (i = 12) from 5/7 to 6/7.
    for (int i = 0; i <= 12; i += 2) {
        const float from = -1.0f + i / 7.0f, to = -1.0f + (i + 1) / 7.0f;
        // Sizes are fractions of the full picture, which is 2 wide and 2a high. A left size of
        // 0.25 reaches from -1 to -0.5; a top size of 0.2 with a = 0.75 reaches from 0.75 down to
        // 0.45.
        switch (edge) {
            case 0: Band(-1, from, -1 + 2 * size, to); break;
            case 1: Band(1 - 2 * size, from, 1, to); break;
            case 2: Band(from, static_cast<float>(a - 2 * a * size), to, static_cast<float>(a)); break;
            default: Band(from, static_cast<float>(-a), to, static_cast<float>(2 * a * size - a)); break;
        }
    }
}

}  // namespace

// ---- Buffers --------------------------------------------------------------------------------------
void SetUpGLpBuffer(uint32_t flags, PBUFFER_INFO* b) {
    // Width and height must be filled in and a GL context current before the call. The outcome is
    // read from b->made, as nothing is returned, and a buffer that is already made keeps its
    // images.
    if (!b) return;
    ++gBufferCount;
    b->flags = flags;
    if (b->made) return;
    // Sizes that SetupPBufferTest found out of range arrive here as 0. They are logged with "NO"
    // and the buffer stays unmade, so draws into it are skipped.
    if (b->width <= 0 || b->height <= 0 || b->width > kMaxBufferSide || b->height > kMaxBufferSide) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "PBuf %d (%.3f) -- End Create (%dx%d) %s, %s, %s \n", gBufferCount.load(),
                   SecondsSinceStart(), b->width, b->height, (flags & kPBufferDepth) ? "Depth" : "No Depth",
                   (flags & kPBufferDouble) ? "Double Buffer" : "Single Buffer", "NO");
        return;
    }
    // Four 32-bit floats take 16 bytes a pixel, four 8-bit channels take 4.
    int bytesPerPixel = (flags & kPBufferFloat) ? 16 : 4;
    // Errors left by earlier GL calls are used up first. Otherwise the check after the images are
    // made could blame them on this buffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Allocates storage without contents. A double buffer calls this twice, so that both images
    // have the same format and size and can change places.
    const auto makeImage = [&]() {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (flags & kPBufferFloat)
            glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA32F, b->width, b->height, 0, GL_RGBA, GL_FLOAT, nullptr);
        else
            glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, b->width, b->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        return t;
    };
    const GLuint t = makeImage();
    const GLuint back = (flags & kPBufferDouble) ? makeImage() : 0;
    // GL reports a refused format or size through glGetError, not through the texture name, so
    // both are checked. The back image counts only when a double buffer was asked for.
    bool good = t != 0 && (!(flags & kPBufferDouble) || back != 0) && glGetError() == GL_NO_ERROR;
    if (!good) {
        // A format or size the driver refuses: no image, nothing drawn into it.
        if (t) glDeleteTextures(1, &t);
        if (back) glDeleteTextures(1, &back);
    }
    // The depth buffer is made only once the colour images exist, so a refused buffer leaves no
    // renderbuffer behind.
    if (good && (flags & kPBufferDepth)) {
        bytesPerPixel += 4;
        GLuint d = 0;
        glGenRenderbuffers(1, &d);
        glBindRenderbuffer(GL_RENDERBUFFER, d);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, b->width, b->height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        b->depth = d;
    }
    if (flags & kPBufferDouble) bytesPerPixel *= 2;
    // On failure both names become 0, because the textures were deleted above. The getters hand
    // out the texture only when made is true, so made is set after it.
    b->texture = good ? t : 0;
    b->backTexture = good ? back : 0;
    b->made = good;
    printToLog(kLogWrite, kLogStartup, 0, 0, "PBuf %d (%.3f) -- End Create (%dx%d) %s, %s, %s \n", gBufferCount.load(),
               SecondsSinceStart(), b->width, b->height, (flags & kPBufferDepth) ? "Depth" : "No Depth",
               (flags & kPBufferDouble) ? "Double Buffer" : "Single Buffer", good ? "GOOD" : "NO");
    if (good) {
        // The product is taken in 64 bits: 8192 x 8192 at 32 bytes a pixel is 2^31, one more than
        // a signed 32-bit int holds. A plain 1024 x 768 buffer adds 3145728 bytes, logged as
        // 3.1MB.
        gBufferBytes += static_cast<uint64_t>(b->width) * static_cast<uint64_t>(b->height) * bytesPerPixel;
        printToLog(kLogWrite, kLogStartup, 0, 0, "PBuf (%.3f) -- Accumulated Size %.1fMB \n", SecondsSinceStart(),
                   static_cast<double>(gBufferBytes.load()) / 1000000.0);
    }
}

// Only reports whether there is an image to use; it binds nothing and makes nothing.
bool SetUpPBufferTextureTarget(PBUFFER_INFO* b) { return b && b->made && b->texture != 0; }

// Returns whether the buffer can be used now. Without a current context the request stays pending,
// so a later call can still make the buffer.
bool MakePBufferOnFirstUse(PBUFFER_INFO* b) {
    if (!b) return false;
    if (!b->made && b->pending && platform::CurrentGlContextKey() != 0) {
        // Made in the middle of a frame: the caller's texture and renderbuffer stay bound.
        GLint texture = 0, renderbuffer = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &texture);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        // Cleared before the attempt, so a size or format the driver refuses is tried once and not
        // again on every frame.
        b->pending = false;
        SetUpGLpBuffer(b->pendingFlags, b);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, static_cast<GLuint>(texture));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    }
    return b->made;
}

// Runs the callback with the buffer as render target. If the buffer, the framebuffer object or its
// completeness is missing, the callback is not called and the old image stays.
void DrawIntoPBufferUsing(void (*draw)(ONEGLMOVIE*, PBUFFER_INFO*), ONEGLMOVIE* layer, PBUFFER_INFO* b) {
    if (!draw || !MakePBufferOnFirstUse(b)) return;
    const GLuint fbo = FramebufferOfCurrentContext();
    if (!fbo) return;
    GLint drawFbo = 0, readFbo = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Binding GL_FRAMEBUFFER replaces both the draw and the read binding, which is why the two
    // were saved separately.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // With two images the drawing goes to the back one, so readers keep getting the last finished
    // image in the meantime.
    const bool twoImages = (b->flags & kPBufferDouble) && b->backTexture != 0;
    const GLuint target = twoImages ? b->backTexture : b->texture.load();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, target, 0);
    bool drawn = false;
    // One framebuffer object serves all buffers of a context, so both attachments are set on every
    // draw. A depth of 0 detaches the renderbuffer of the buffer drawn before, which may have
    // another size.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b->depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // The callbacks change matrices, blending, textures and programs freely, often in the
        // middle of someone else's frame. Attributes and the three matrix stacks are pushed so
        // that the caller finds them as they were.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        draw(layer, b);
        drawn = true;
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // Popped after the matrices, because the attributes include the matrix mode, which the
        // pops above have just changed.
        glPopAttrib();
    }
    // Other contexts of the share group read the texture after this flush.
    glFlush();
    // Without a finished drawing the images do not change places. With front 7 and back 8, a draw
    // goes into 8, and afterwards 8 is the front and 7 the next target.
    if (drawn && twoImages) {
        // The swap: the finished image becomes the one readers get.
        b->backTexture = b->texture.exchange(target);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void SetupPBufferTest() {
    // Each render start makes the sets anew in its share group; the records of an earlier start
    // name textures of contexts that are gone.
    ForgetPBuffers();
    // The edge curves' textures: the settings load that reads the curves runs before the engine
    // has its contexts, so the textures are made here when they are still missing. Their upload
    // runs in a context of its own and leaves none current: the caller's upload context is made
    // current again for the buffers. Names made earlier in a context outside the engine's share
    // group are forgotten first, so the blends never sample a texture these contexts do not have.
    ForgetForeignEdgeBlendGammaTextures();
    // The texture of mix 0, edge 0 stands for the whole set: if it is there, the curves are taken
    // as uploaded.
    if (GetEdgeBlendGammaTextureID(0, 0) == 0) {
        const uintptr_t caller = platform::CurrentGlContextKey();
        SetUpEdgeBlendGammaTextures();
        if (caller != 0 && platform::CurrentGlContextKey() != caller)
            if (platform::GlContext* upload = GetTextureUploadContext()) upload->MakeCurrent();
    }
    const int layers = GetNumOrv3Layers();
    fxPBuffer.clear();
    // Two records per layer. None of the three sets makes a texture here; each record only waits
    // as pending for its first draw.
    for (int i = 0; i < 2 * layers; ++i) {
        auto b = std::make_unique<PBUFFER_INFO>();
        b->width = 640, b->height = 480;
        b->pending = true;
        fxPBuffer.push_back(std::move(b));
    }
    for (int m = 0; m < kMaxMixes; ++m) {
        // These defaults stay in force when the mix's size value matches no row, since
        // GetEditablepBufferMixSize then leaves both outputs untouched.
        int w = 1024, h = 768;
        GetEditablepBufferMixSize(static_cast<unsigned>(m), &w, &h);
        PBUFFER_INFO& b = mixPBuffers[static_cast<size_t>(m)];
        // A side outside 1 to 8192 becomes 0, which SetUpGLpBuffer refuses: an editable width of
        // 9000 makes no buffer, not a clipped one. The limit also keeps the value within 16 bits.
        b.width = static_cast<int16_t>(w > 0 && w <= kMaxBufferSide ? w : 0);
        b.height = static_cast<int16_t>(h > 0 && h <= kMaxBufferSide ? h : 0);
        // No flags means a single 8-bit RGBA image without depth.
        b.pendingFlags = 0;
        b.pending = true;
    }
    layerPBuffers.clear();
    for (int i = 0; i < layers; ++i) {
        auto b = std::make_unique<PBUFFER_INFO>();
        b->width = 1024, b->height = 768;
        b->pending = true;
        layerPBuffers.push_back(std::move(b));
    }
}

// Mix records live in a fixed array, so the pointer itself stays valid across render starts,
// though the contents are reset.
PBUFFER_INFO* GetMixPBuffer(int mix) {
    if (mix < 0 || mix >= kMaxMixes) return nullptr;
    return &mixPBuffers[static_cast<size_t>(mix)];
}
// Null for an index out of range and for every index before SetupPBufferTest has run. Do not keep
// the pointer beyond the next setup, which frees the record.
PBUFFER_INFO* GetLayerPBuffer(int layer) {
    if (layer < 0 || static_cast<size_t>(layer) >= layerPBuffers.size()) return nullptr;
    return layerPBuffers[static_cast<size_t>(layer)].get();
}
PBUFFER_INFO* GetFXPBuffer(int index) {
    if (index < 0 || static_cast<size_t>(index) >= fxPBuffer.size()) return nullptr;
    return fxPBuffer[static_cast<size_t>(index)].get();
}
int GetPBufferCount() { return gBufferCount; }
uint64_t GetPBufferBytes() { return gBufferBytes; }

// Drops the records without deleting any GL names: their contexts are gone, and the same numbers
// could belong to something else in a new context.
void ForgetPBuffers() {
    ForgetBlurProgram();
    // Their contexts are gone with the old buffers (a new render start makes new ones).
    gContextFbos.clear();
    fxPBuffer.clear();
    layerPBuffers.clear();
    // The mix records are not destroyed like the other two sets, so their fields are reset by
    // hand. A lastFrame of 0 reads as "never drawn" in GetMixLastUpdatedTime.
    for (auto& b : mixPBuffers) {
        b.made = false;
        b.pending = false;
        b.texture = 0;
        b.backTexture = 0;
        b.depth = 0;
        b.width = b.height = 0;
        b.lastFrame = 0;
    }
    gBufferCount = 0;
    gBufferBytes = 0;
}

// ---- Sizes ------------------------------------------------------------------------------------------
bool GetEditablepBufferMixSize(unsigned mix, int* width, int* height) {
    // There are three outcomes: a mix out of range gives 1024 x 768 and false, a known size value
    // gives its size and true, and an unknown value gives false without writing the outputs.
    // Either pointer may be null.
    if (mix >= static_cast<unsigned>(kMaxMixes)) {
        if (width) *width = 1024;
        if (height) *height = 768;
        return false;
    }
    const ONE_KELMAR_SCREEN* s = GetKelmarScreen(static_cast<int16_t>(mix));
    const int32_t value = s->mixRenderBufferSize.load();
    for (const auto& row : kMixBufferSizes) {
        if (row.value != value) continue;
        // The editable size is passed on as stored, without a range check; SetupPBufferTest does
        // that before using it.
        if (value == 300) {
            if (width) *width = s->mixRenderPBufferWidth.load();
            if (height) *height = s->mixRenderPBufferHeight.load();
        } else {
            if (width) *width = row.extra[0];
            if (height) *height = row.extra[1];
        }
        return true;
    }
    return false;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetMixBufferSizeKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kMixBufferSizes);
    return kMixBufferSizes;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetMixRenderOffscreenKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kMixOffscreenModes);
    return kMixOffscreenModes;
}

// ---- Mix images ---------------------------------------------------------------------------------
uint32_t DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(int16_t mix, int16_t* width, int16_t* height) {
    // Returns the mix's texture with its edge blends, drawing it if this frame has no image yet.
    // The result is 0 when the mix or its buffer does not exist.
    PBUFFER_INFO* b = GetMixPBuffer(mix);
    if (!b) return 0;
    // The order matters: a buffer that cannot be made yet must not use up the frame, or lastFrame
    // would report an image that was never drawn.
    if (MakePBufferOnFirstUse(b) && ClaimFrame(b)) {
        ONEGLMOVIE& record = MixLayerRecord();
        record.parameters[13].value = 0.0f;
        record.parameters[35].value = static_cast<float>(mix);
        DrawIntoPBufferUsing(&DrawEdgeBlendedMixIntoPBuffer, &record, b);
    }
    if (width) *width = b->width;
    if (height) *height = b->height;
    return b->made ? b->texture.load() : 0u;
}

// Only looks the image up and draws nothing, so it may be from an earlier frame. Width and height
// are written even when no texture exists yet and the result is 0.
uint32_t GetKelmarCompositeMixPBufferImage(int16_t mix, int16_t* width, int16_t* height) {
    const PBUFFER_INFO* b = GetMixPBuffer(mix);
    if (!b) return 0;
    if (width) *width = b->width;
    if (height) *height = b->height;
    return b->made ? b->texture.load() : 0u;
}

uint32_t GetMixInfoFromPBuffer(int16_t mix, int16_t* width, int16_t* height) {
    return GetKelmarCompositeMixPBufferImage(mix, width, height);
}

bool GetMixLastUpdatedTime(int16_t mix) {
    const PBUFFER_INFO* b = GetMixPBuffer(mix);
    if (!b) return false;
    // Counted from the drawing, so the first ten frames of a run are not taken for "long ago".
    const uint32_t last = b->lastFrame.load();
    // The unsigned difference stays right when the frame counter wraps: last = 0xFFFFFFFE and a
    // current frame of 3 give 5. An image of frame 100 counts as recent up to frame 109.
    return last != 0 && GetOrvaneOutputFrameCount() - last < 10u;
}

// Draws the mixes that are set to render offscreen and that nothing has asked for in this frame.
// Run it after the visible mixes are drawn, or it draws them first with this output's colour
// program slot.
void OrvaneVCheckUndrawnMixes(ONEGLOUTPUT* output) {
    if (!output) return;
    const int32_t layers = GetNumOrv3Layers();
    const uint32_t frame = GetOrvaneOutputFrameCount();
    for (int16_t m = 0; m < kMaxMixes; ++m) {
        const ONE_KELMAR_SCREEN* s = GetKelmarScreen(m);
        if (s->mixOffscreenRendering.load() != kMixRenderActiveMixes) continue;
        const PBUFFER_INFO* b = GetMixPBuffer(m);
        // Skips mixes that have no buffer and none pending, as well as those already drawn this
        // frame.
        if ((!b->made && !b->pending) || b->lastFrame.load() == frame) continue;
        // A mix without an enabled layer is not drawn, so its buffer keeps the last image.
        bool any = false;
        for (int32_t j = 0; j < layers && !any; ++j) any = GetOrvIIILayerOutputEnableFromGUI(m, static_cast<int16_t>(j));
        if (!any) continue;
        // Set before the draw, because DrawLayerGuarded reads it when it sets up each layer's
        // colour program.
        gDrawingOutput = static_cast<int16_t>(output->outputIndex);
        DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(m, nullptr, nullptr);
    }
}

// ---- Geometry FX 104 and 105 ---------------------------------------------------------------------
void DrawCompositeLayerIntoPBufferImage(ONEGLMOVIE* layer) {
    // Shows another layer's image on this layer's plane. Parameter 35 picks the source, which also
    // picks the buffer, so several layers showing the same source share one drawing per frame.
    if (!layer) return;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    const int32_t source = TruncToInt32(layer->parameters[35].value.load());
    ONEGLMOVIE* src = GetGLMovie(source);
    PBUFFER_INFO* b = GetLayerPBuffer(source);
    if (!src || !b) return;
    // The inner draw writes the per-draw fields of the source, which may be this layer.
    const float size = layer->drawSize, absSize = layer->drawAbsSize, ax = layer->drawAspectX, ay = layer->drawAspectY;
    if (ClaimFrame(b)) {
        // The callback learns who asked through this global. The earlier value is put back because
        // such draws can be started from within one another.
        ONEGLMOVIE* outer = gLayerRendererDrawing;
        gLayerRendererDrawing = layer;
        DrawIntoPBufferUsing(&DrawLayerIntoPBuffer, src, b);
        gLayerRendererDrawing = outer;
    }
    RenderPBufferOnPlane(layer, b, size, absSize, ax, ay);
}

// Shows a mix on a layer's plane. It uses the same buffer and frame mark as the edge-blended
// composite of that mix, so whichever is asked for first in a frame supplies the image for both.
void DrawCompositeMixIntoPBufferImage(ONEGLMOVIE* layer) {
    if (!layer) return;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    const int32_t mix = TruncToInt32(layer->parameters[35].value.load());
    PBUFFER_INFO* b = GetMixPBuffer(mix);
    if (!b) return;
    // Copied before the draw, because this layer may itself be part of the mix and get its
    // per-draw fields rewritten there.
    const float size = layer->drawSize, absSize = layer->drawAbsSize, ax = layer->drawAspectX, ay = layer->drawAspectY;
    if (MakePBufferOnFirstUse(b) && ClaimFrame(b)) {
        ONEGLMOVIE& record = MixLayerRecord();
        record.parameters[13].value = 0.0f;
        record.parameters[35].value = static_cast<float>(mix);
        ONEGLMOVIE* outer = gPlainMixDrawing;
        gPlainMixDrawing = layer;
        DrawIntoPBufferUsing(&DrawPlainMixIntoPBuffer, &record, b);
        gPlainMixDrawing = outer;
    }
    RenderPBufferOnPlane(layer, b, size, absSize, ax, ay);
}

// ---- Composition -----------------------------------------------------------------------------------
void DrawEdgeBlendedMixIntoPBuffer(ONEGLMOVIE* mixLayer, PBUFFER_INFO* b) {
    // Composes a mix in a fixed order: trails or clear, placed layers, opaque alpha, intensity,
    // edge blends. The size check also guards the division for the aspect below.
    if (!mixLayer || !b || b->width <= 0 || b->height <= 0) return;
    const int32_t mix = TruncToInt32(mixLayer->parameters[35].value.load());
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(static_cast<int16_t>(mix));
    glClearColor(0, 0, 0, 0);
    if (!s) return;
    const double a = static_cast<double>(b->height) / b->width;
    const int32_t layers = GetNumOrv3Layers();
    auto enabled = [&](int32_t j) {
        return GetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(mix), static_cast<int16_t>(j));
    };
    // Trails: the first enabled, lit layer with trails darkens the last image instead of erasing it.
    float trails = 0.0f;
    for (int32_t j = 0; j < layers; ++j) {
        const ONEGLMOVIE* m = GetGLMovie(j);
        if (!m || !enabled(j) || !(m->parameters[7].value.load() > 0.0f)) continue;
        const float t = m->parameters[38].value.load();
        // The comparison of t with itself is false only for NaN. Such a value, like 0, counts as
        // no trails, and the search goes on with the next layer.
        if (t != 0.0f && t == t) {
            trails = t;
            break;
        }
    }
    // View and matrices are set before the background step, since the trails quad is drawn through
    // them.
    glViewport(0, 0, b->width, b->height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    Ortho(a);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (trails != 0.0f) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
        // Black at alpha 1 - trails keeps that share of the old image: trails of 0.9 leave 90
        // percent after one frame and 81 percent after two. A value of 1 would never fade.
        glColor4f(0, 0, 0, 1.0f - trails);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        MinusFiftyQuad();
    } else {
        // Depth is cleared only on this path, together with the colour; the transparent clear
        // colour was set at the top.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The y offset is scaled by a, so an offset of 1 means half the picture's extent in both
    // directions.
    const float xo = s->mixXOffsetPosition.load(), yo = s->mixYOffsetPosition.load() * static_cast<float>(a);
    const float scale = s->mixRawScale.load(), aspect = s->mixRawAspectRatio.load();
    float sx = scale, sy = scale;
    // The aspect ratio only ever shrinks one side: at scale 1, an aspect of 2 gives 1 x 0.5 and an
    // aspect of 0.5 gives 0.5 x 1. An aspect of 0 leaves both sides at the scale.
    if (aspect >= 1.0f) sy = scale / aspect;
    else if (aspect != 0.0f) sx = aspect * scale;
    for (int32_t j = 0; j < layers; ++j) {
        if (!enabled(j)) continue;
        ONEGLMOVIE* m = GetGLMovie(j);
        if (!m) continue;
        mixLayer->vpX = 0, mixLayer->vpY = 0, mixLayer->vpW = b->width, mixLayer->vpH = b->height;
        m->vpX = mixLayer->vpX, m->vpY = mixLayer->vpY, m->vpW = mixLayer->vpW, m->vpH = mixLayer->vpH;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glViewport(0, 0, b->width, b->height);
        // Moving the view window moves the picture the other way: xo = 0.5 shows x from -0.5 to
        // 1.5, so the layers' centre appears left of the middle.
        glOrtho(xo - 1.0, xo + 1.0, yo - a, yo + a, 5, -5);
        // Only the height loses its sign, so a negative scale mirrors the mix left to right and
        // does not also turn it upside down. GL applies the last matrix first: layers are rotated,
        // then scaled.
        glScalef(sx, std::fabs(sy), 1);
        glRotatef(-s->mixRawRotate.load(), 0, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawLayerGuarded(mixLayer, m);
    }
    // The placement of the mix is dropped again, so the passes below cover the whole buffer
    // wherever the layers were moved.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, b->width, b->height);
    Ortho(a);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (s->blendingGlitches.load() == 2) {
        // Adds 1 to every pixel's alpha and nothing to its colour: the composite becomes opaque.
        glBlendFunc(GL_ONE, GL_ONE);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyBlack255TextureID());
        glColor4f(1, 1, 1, 1);
        MinusFiftyQuad();
    }
    const float intensity = s->mixRawIntensity.load();
    // The value is an amount of darkening, not brightness: 0.3 leaves 70 percent of the colour,
    // and 0 skips the step.
    if (intensity != 0.0f) {
        DarkenOnlyColour();
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyBlack255TextureID());
        glColor4f(1, 1, 1, intensity);
        MinusFiftyQuad();
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawEdgeBlendOntoMix(static_cast<int16_t>(mix), mixLayer->vpX, mixLayer->vpY, mixLayer->vpW, mixLayer->vpH, a);
    glFlush();
}

namespace {
void DrawEdgeBlends(int16_t mix, float x, float y, float width, float height, double a);
}  // namespace

// The blend function is reset out here because DrawEdgeBlends has several returns, one of them
// after it has already switched to the darkening blend.
void DrawEdgeBlendOntoMix(int16_t mix, float x, float y, float width, float height, double a) {
    DrawEdgeBlends(mix, x, y, width, height, a);
    // Callers draw on with the plain blend.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

namespace {
void DrawEdgeBlends(int16_t mix, float x, float y, float width, float height, double a) {
    const ONE_KELMAR_SCREEN* s = GetKelmarScreen(mix);
    if (!s) return;
    const float L = s->edgeBlendLeftSize.load(), R = s->edgeBlendRightSize.load();
    const float T = s->edgeBlendTopSize.load(), B = s->edgeBlendBottomSize.load();
    // With no blend size set, the function leaves before it changes any viewport, matrix or
    // texture state.
    if (L == 0 && R == 0 && T == 0 && B == 0) return;
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    DarkenOnlyColour();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    Ortho(a);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
    const uint32_t flags = s->flags.load();
    // Sizes alone draw nothing: the mix must also have its edge blend flag set. The guides depend
    // on the same flag and on their own.
    if (!(flags & kMixFlagEdgeBlend)) return;
    const bool guides = (flags & kMixFlagEdgeBlendHUD) != 0;
    const float fa = static_cast<float>(a);
    // Sizes are fractions of the full picture: L = 0.1 makes a strip from x = -1 to -0.8. The y
    // range of 30 reaches well past the view, so the strip runs the full height. Where two strips
    // cross, both darken: two halves leave a quarter.
    if (L != 0) {
        EdgeQuad(GetEdgeBlendGammaTextureID(mix, 0), -1, 30, -1, -30, -1 + 2 * L, -30, -1 + 2 * L, 30);
        // Drawn after the strip so that the bands lie on top of the black.
        if (guides) EdgeGuides(0, L, a);
    }
    if (R != 0) {
        EdgeQuad(GetEdgeBlendGammaTextureID(mix, 1), 1, 30, 1, -30, 1 - 2 * R, -30, 1 - 2 * R, 30);
        if (guides) EdgeGuides(1, R, a);
    }
    if (T != 0) {
        // The view is 2a high, so a = 0.75 and T = 0.1 give h = 0.15, a strip from y = 0.75 down
        // to 0.6.
        const float h = 2 * fa * T;
        EdgeQuad(GetEdgeBlendGammaTextureID(mix, 2), 1, fa, -1, fa, -1, fa - h, 1, fa - h);
        if (guides) EdgeGuides(2, T, a);
    }
    if (B != 0) {
        // Mirrors the top strip: with the same numbers it runs from y = -0.75 up to -0.6. The last
        // argument of the texture call counts the edges as EdgeGuides does: left, right, top,
        // bottom.
        const float h = 2 * fa * B;
        EdgeQuad(GetEdgeBlendGammaTextureID(mix, 3), 1, -fa, -1, -fa, -1, h - fa, 1, h - fa);
        if (guides) EdgeGuides(3, B, a);
    }
}

}  // namespace

}  // namespace orv
