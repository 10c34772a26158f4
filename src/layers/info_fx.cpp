/*
 * Draws status pages and a moving test chart as layer content. DrawInfoTextOnLayer turns FX 1 into
 * a row of theInfoTextKeys, draws the layer's picture beneath if the row asks for it, sets the
 * layer's transform and calls one page function. The pages read engine values and draw them
 * through the small fill, text, icon and picture helpers, which share the GL state: plain fills
 * need texturing off, so it is disabled before the pages and again after each picture. The capture
 * samples in gArrivals last from draw to draw, so their tint depends on how often it is asked for.
 */
#include "layers/info_fx.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/media_server_device.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "core/util.h"
#include "layers/fx_support.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "layers/text_drawing.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

LayersInfoSeam gLayersInfo;

// The "Video Inputs 2" page's sampling of each capture channel (render task only).
struct VIDEO_INPUT_ARRIVAL {
    // The frame count at the last sample, compared with the current one when the next sample is
    // due.
    uint32_t infoSampledFrames = 0;
    uint32_t infoDrawCounter = 0;
    // Holds the last comparison, so the tint stays steady between two samples.
    uint8_t infoFramesChanged = 0;
};
// One entry per channel, shared by all layers that show the page. Its size also limits how many
// channels VideoInputsPage draws.
std::array<VIDEO_INPUT_ARRIVAL, 20> gArrivals;

// `value` is the FX 1 number that selects the page; bit 0 of `overlay` makes the layer's own
// picture appear under the text.
PREFS_ATTRIBUTE_KEY_VALUE InfoKey(const char* key, const char* menu, int32_t value, uint32_t flags, int32_t overlay) {
    PREFS_ATTRIBUTE_KEY_VALUE k;
    k.keyText = key;
    k.menuText = menu;
    k.value = value;
    k.flags = flags;
    k.extra[0] = overlay;
    return k;
}

const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 8> theInfoTextKeys = {
    InfoKey("default", "default", 0, kAttrKeyDefault, 1),
    InfoKey("Overlay Playback with overlay", "Overlay Playback", 5, 0, 1),
    InfoKey("Playback", "Playback no overlay", 6, 0, 0),
    InfoKey("Mix Select", "Mix Select", 20, 0, 0),
    InfoKey("Layers", "Layers", 30, 0, 0),
    InfoKey("Mixes", "Mixes", 40, 0, 0),
    InfoKey("Video Inputs", "Video Inputs", 50, 0, 0),
    InfoKey("Video Inputs 2", "Video Inputs 2", 51, 0, 0),
};

// FX 1 is truncated, so 5.9 still selects page 5. A number between the pages, such as 7, or a
// non-finite value gives null, and the layer then shows only its picture.
const PREFS_ATTRIBUTE_KEY_VALUE* InfoRow(float v) {
    if (!std::isfinite(v)) return nullptr;
    const int32_t value = TruncToInt32(v);
    for (const auto& k : theInfoTextKeys)
        if (k.value == value) return &k;
    return nullptr;
}

// Cell numbers in a walk around a 2 x 2 square, so that each step moves to a neighbouring cell.
constexpr std::array<int32_t, 4> sequence2x2 = {0, 1, 3, 2};

// 0xRRGGBB with the alpha byte of the page intensity times k.
uint32_t Colour(uint32_t rgb, float intensity, float k) {
    // Clamped before the conversion, as turning a negative, huge or NaN float into an integer is
    // undefined. With rgb 0x00337F, intensity 1 and k 0.1 the alpha is 25, which gives 0x00337F19.
    float a = intensity * k * 255.0f;
    a = std::isfinite(a) ? (a < 0 ? 0 : a > 255 ? 255 : a) : 0;
    return (rgb << 8) | static_cast<uint32_t>(a);
}

// (x, y) is the corner with the smallest coordinates. The colour stays current in GL afterwards,
// so whatever is drawn next has to set its own.
void Fill(float x, float y, float w, float h, uint32_t c) {
    glColor4f(static_cast<float>(c >> 24) / 255.0f, static_cast<float>((c >> 16) & 255) / 255.0f,
              static_cast<float>((c >> 8) & 255) / 255.0f, static_cast<float>(c & 255) / 255.0f);
    glBegin(GL_QUADS);
    glVertex2f(x, y + h);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glEnd();
}

void Text(ONE_GLTEXT_BLOCK* block, float x, float y, const char* text) { DrawCompositedTextIntoLayer(block, x, y, text); }

// Starts at 0, so a call that stores nothing reads as 0, and NaN or infinity does too; the pages
// can convert the result to an integer.
float Param(int32_t layer, int32_t parameter) {
    float v = 0;
    GetOrvIIIParamForCueEdit(layer, parameter, &v, nullptr);
    return std::isfinite(v) ? v : 0.0f;
}

int32_t ControllerValue(int32_t layer, int32_t parameter) {
    int32_t v = 0;
    GetOrvIIIParamForController(layer, parameter, &v, nullptr);
    return v;
}

// The playback page: the shown layer's library and file, frames, in and out points, elapsed and
// remaining time in their boxes, its play mode, speed and rate.
void PlaybackPage(const ONEGLMOVIE* m, ONE_GLTEXT_BLOCK* T, float L, float R, float B, float I, int32_t fps) {
    // p counts from 0 while the title shows p + 1. FX 2 at 0 means the layer that draws the page.
    const int32_t p = InfoPlaybackLayer(m->layerIndex, TruncToInt32(FxValue(m, 36)));
    const ONEGLMOVIE* shown = GetGLMovie(p);
    if (!shown) return;
    char text[256];
    // The page is 0.24 high: a title line of 0.06 over three text lines of 0.06. The boxes are
    // 0.42 wide, so the columns start at L, L + 0.42, L + 0.84 and L + 1.26.
    Fill(L, B, R - L, 0.24f, Colour(0x000000, I, 0.3f));
    Fill(L, B + 0.18f, R - L, 0.06f, Colour(0xFF0000, I, 0.1f));
    std::snprintf(text, sizeof text, "Layer %2d -%03d/", p + 1, ControllerValue(p, 28));
    Text(T, L, B + 0.18f, text);
    char file[256] = {}, info[256] = {};
    GetOrvIIIStringForController(p, 29, Param(p, 29), file);
    GetOrvIIIStringForController(p, 42, Param(p, 42), info);
    // Each part is cut to 40 characters, so the line is at most 84 long and fits the buffer.
    std::snprintf(text, sizeof text, "%.40s -- %.40s", file, info);
    T->fontImage = 91;
    Text(T, L + 0.42f, B + 0.18f, text);
    // The block keeps its font image between calls, so it is switched back before the number
    // lines.
    T->fontImage = 97;
    Fill(L, B, 0.42f, 0.18f, Colour(0x0000FF, I, 0.1f));
    const int32_t current = ControllerValue(p, 37), length = TruncToInt32(Param(p, 79));
    std::snprintf(text, sizeof text, "%5d-%5d", current, length);
    Text(T, L, B + 0.12f, text);
    FormatInfoTime(text, sizeof text, current, fps);
    Text(T, L, B + 0.06f, text);
    FormatInfoTime(text, sizeof text, length, fps);
    Text(T, L, B, text);
    Fill(L + 0.42f, B, 0.42f, 0.18f, Colour(0x00337F, I, 0.1f));
    const int32_t in = ControllerValue(p, 30), out = ControllerValue(p, 31);
    std::snprintf(text, sizeof text, "%5d-%5d", in, out);
    Text(T, L + 0.42f, B + 0.12f, text);
    FormatInfoTime(text, sizeof text, in, fps);
    Text(T, L + 0.42f, B + 0.06f, text);
    FormatInfoTime(text, sizeof text, out, fps);
    Text(T, L + 0.42f, B, text);
    Fill(L + 0.84f, B, 0.42f, 0.18f, Colour(0x00664C, I, 0.1f));
    T->fontImage = 91;
    Text(T, L + 0.84f, B + 0.12f, "Elapse/Remain");
    T->fontImage = 97;
    // Elapsed counts from the loop start and remaining up to the loop end. At frame 100 of a loop
    // from 40 to 340 and 25 frames per second that is 60 frames, or 2 seconds 10, and 240 frames,
    // or 9 seconds 15.
    FormatInfoTime(text, sizeof text, TruncToInt32(static_cast<float>(current) - shown->loopStart.load()), fps);
    Text(T, L + 0.84f, B + 0.06f, text);
    FormatInfoTime(text, sizeof text, TruncToInt32(shown->loopEnd.load() - static_cast<float>(current)), fps);
    Text(T, L + 0.84f, B, text);
    T->fontImage = 91;
    const int32_t rows[3] = {16, 1, 41};
    for (int k = 0; k < 3; ++k) {
        // Emptied on each pass, so a parameter that delivers no text does not repeat the previous
        // line.
        text[0] = 0;
        GetOrvIIIStringForController(p, rows[k], Param(p, rows[k]), text);
        Text(T, L + 1.26f, B + 0.12f - 0.06f * static_cast<float>(k), text);
    }
}

void Icon(int32_t image, float x, float y, uint32_t colour) { gLayersInfo.DrawTexturedGLRectIntoLayer(image, x, y, 0.05f, colour); }

// A picture of w x h texels fitted (centred, aspect kept) into the box, drawn from `texture`.
void FittedPicture(uint32_t texture, float w, float h, float srcW, float srcH, float bx, float by, float bw, float bh,
                   float alpha, bool flipped) {
    // Written as a negation so that NaN is refused as well as zero and negative sizes; this also
    // keeps the divisions below valid.
    if (!(w > 0) || !(h > 0)) return;
    // The smaller ratio fits both sides. A 1920 x 1080 picture in a 0.1197 x 0.09 box is limited
    // by its width: it becomes 0.1197 x 0.0673 and sits about 0.0113 above the lower edge.
    const float scale = std::fmin(bw / w, bh / h), fw = w * scale, fh = h * scale;
    const float fx = bx + (bw - fw) / 2, fy = by + (bh - fh) / 2;
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(GetglFragmentTextureMode(), false);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    glColor4f(1, 1, 1, alpha);
    // Rectangle textures take coordinates in texels, hence the source size and not 0 to 1.
    // Unflipped, texture row 0 is at the upper edge; flipped, it is at the lower one.
    const float top = flipped ? srcH : 0, bottom = flipped ? 0 : srcH;
    glBegin(GL_QUADS);
    glTexCoord2f(0, top); glVertex2f(fx, fy + fh);
    glTexCoord2f(0, bottom); glVertex2f(fx, fy);
    glTexCoord2f(srcW, bottom); glVertex2f(fx + fw, fy);
    glTexCoord2f(srcW, top); glVertex2f(fx + fw, fy + fh);
    glEnd();
    // Texturing goes off again because Fill draws untextured quads.
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

ONE_GLTEXT_BLOCK NumberBlock(float I, float k) {
    ONE_GLTEXT_BLOCK N;
    SetupGLTextBlock(&N, 91, 0, 0.06f, 1, Colour(0x000000, I, k), 0.4f, 0);
    return N;
}

// Layer-to-mix enables: a column of 32 mix icons per layer, and the layer's intensity fader.
void MixSelectPage(float I) {
    ONE_GLTEXT_BLOCK N = NumberBlock(I, 0.8f);
    const int32_t n = GetNumOrv3Layers();
    // W is the vertical extent and H the horizontal one: layers run along x and mixes down y. W is
    // 0.22 + 1.92 = 2.14, so the page reaches from 1.07 down to -1.07 and is centred on the layer.
    const float W = 0.22f + 0.06f * 32, H = 0.08f * static_cast<float>(n);
    char number[8];
    for (int32_t i = 0; i < n; ++i) {
        const float x = -H / 2 + 0.08f * static_cast<float>(i);
        for (int16_t j = 0; j < 32; ++j) {
            const float y = W / 2 - 0.06f * static_cast<float>(j);
            const bool on = GetOrvIIILayerOutputEnableFromGUI(j, static_cast<int16_t>(i));
            // An internal source leaves the icon white; any other source tints it.
            const bool internal = GetOrvIIILayerOutputSourceIsInternal(j, static_cast<int16_t>(i));
            Icon(on ? 22 : 21, x, y, Colour(internal ? 0xFFFFFF : 0x99FFE5, I, 0.8f));
            Text(&N, x + 0.01f, y, qu3itoa(j + 1, number));
        }
        const float yb = W / 2 - 32 * 0.06f - 0.22f;
        Fill(x, yb, 0.045f, 0.22f, Colour(0x000000, I, 0.3f));
        // The icon travels 0.2 along the 0.22 bar as parameter 7 goes from 0 to 1.
        Icon(14, x - 0.005f, yb + Param(i, 7) * 0.2f, Colour(0xFFFFFF, I, 0.8f));
    }
}

// The layer list: an icon that changes tint every 16 frames while the layer plays, its number,
// its current frame and its picture.
void LayersListPage(float I) {
    ONE_GLTEXT_BLOCK N = NumberBlock(I, 1);
    const int32_t n = GetNumOrv3Layers();
    char number[8];
    for (int32_t i = 0; i < n; ++i) {
        const ONEGLMOVIE* layer = GetGLMovie(i);
        if (!layer) continue;
        const float y = 0.09f * static_cast<float>(n) / 2.0f - 0.09f * static_cast<float>(i);
        const int32_t frame = TruncToInt32(layer->parameters[37].value.load());
        // The tint goes by bit 4 of the frame number: frames 0 to 15 are white, 16 to 31 green,
        // then it starts again. A layer that stands still keeps its tint.
        Icon(22, 0, y, Colour((frame & 31) > 15 ? 0x4CFF99 : 0xFFFFFF, I, 1));
        // Set again for each layer, since the frame digits below change both the font and the
        // colour.
        N.fontImage = 91;
        N.colour = Colour(0x000000, I, 1);
        Text(&N, 0.01f, y, qu3itoa(i + 1, number));
        // Layers with a single frame show no frame number.
        if (layer->frameCount.load() > 1) {
            N.fontImage = 97;
            N.colour = Colour(0xFFFFFF, I, 1);
            char digits[8] = {};
            // The function takes an unsigned number, so a negative frame is shown as 0 instead of
            // wrapping to a huge value.
            qu5itoaKeepLeadingBlanks(static_cast<unsigned long>(frame < 0 ? 0 : frame), digits);
            Text(&N, 0.06f, y, digits);
        }
        if (layer->drawTextureWidth > 0) {
            const float aspect = layer->drawVideoAspect > 0 ? layer->drawVideoAspect : 1.0f;
            // The height is divided by the pixel aspect for the fit only; the texture coordinates
            // keep the real texel size.
            FittedPicture(layer->currentTexture, layer->drawTextureWidth, layer->drawTextureHeight / aspect,
                          layer->drawTextureWidth, layer->drawTextureHeight, 0.21f, y - 0.018f, 0.1197f, 0.09f, I, false);
        }
    }
}

// The mix list: each mix's number and its composited picture.
void MixesPage(float I) {
    ONE_GLTEXT_BLOCK N = NumberBlock(I, 1);
    char number[8];
    for (int32_t j = 0; j < 32; ++j) {
        const float y = 0.09f * 32 / 2 - 0.09f * static_cast<float>(j);
        Icon(22, 0, y, Colour(0xFFFFFF, I, 1));
        Text(&N, 0.01f, y, qu3itoa(j + 1, number));
        int32_t w = 0, h = 0;
        const uint32_t texture = EngineTextureSources().GetKelmarCompositeMixPBufferImage(j, &w, &h);
        // A width left at 0 means there is no picture, and the row keeps just its number. Mix
        // pictures are drawn flipped, unlike those of layers and inputs.
        if (w > 0) FittedPicture(texture, static_cast<float>(w), static_cast<float>(h), static_cast<float>(w), static_cast<float>(h),
                                 0.06f, y - 0.018f, 0.1197f, 0.09f, I, true);
    }
}

// The capture channels: a tint for arriving frames, the channel number, on page 50 the last
// three digits of its frame count and its picture.
void VideoInputsPage(float I, bool arrivals) {
    if (!gLayersInfo.GetIsVideoInputOn(0)) return;
    ONE_GLTEXT_BLOCK N = NumberBlock(I, 1);
    const int32_t n = gLayersInfo.GetTotalActiveSGMultiChannelInputs();
    char number[8];
    for (int32_t k = 0; k < n && k < static_cast<int32_t>(gArrivals.size()); ++k) {
        int32_t sourceKind = 0;
        uint32_t grabbed = 0;
        // A channel without counts is skipped but its line stays free, so the others keep their
        // places.
        if (!gLayersInfo.GetSGMultiChannelCounts(k, &sourceKind, &grabbed)) continue;
        const float y = 0.09f * static_cast<float>(n) / 2.0f - 0.09f * static_cast<float>(k);
        // Page 51 compares samples over time, while page 50 changes the tint every 16 grabbed
        // frames.
        const uint32_t tint = arrivals ? VideoInputArrivalTint(k, grabbed) : ((grabbed & 31) > 15 ? 0x4CFF99 : 0xFFFFFF);
        Icon(sourceKind != 0 ? 22 : 21, 0, y, Colour(tint, I, 1));
        N.fontImage = 91;
        N.colour = Colour(0x000000, I, 1);
        Text(&N, 0.01f, y, qu3itoa(k + 1, number));
        if (arrivals) continue;
        N.fontImage = 97;
        N.colour = Colour(0xFFFFFF, I, 1);
        // The number buffer takes three digits, so the count is reduced first: 12345 shows as 345.
        Text(&N, 0.11f, y, qu3itoa(static_cast<long>(grabbed % 1000), number));
        int32_t w = 640, h = 480;
        const uint32_t texture = EngineTextureSources().GetVideoInputpBufferIDSize(k, &w, &h);
        float aspect = EngineTextureSources().GetVideoInputAspectRatioCompensation(k);
        // Also catches NaN, which would otherwise spoil the division of the height.
        if (!(aspect > 0)) aspect = 1;
        if (w > 0)
            FittedPicture(texture, static_cast<float>(w), static_cast<float>(h) / aspect, static_cast<float>(w), static_cast<float>(h),
                          0.26f, y - 0.018f, 0.1197f, 0.09f, 1, false);
    }
}

}  // namespace

LayersInfoSeam& LayersInfo() { return gLayersInfo; }

// Each call counts as one draw of the channel, and every eleventh call compares `grabbed` with the
// previous sample; the calls between repeat that answer. A new channel is therefore red for ten
// calls and turns green on the eleventh if its count is no longer 0. Two layers showing the page
// halve the time between samples.
uint32_t VideoInputArrivalTint(int32_t k, uint32_t grabbed) {
    if (k < 0 || k >= static_cast<int32_t>(gArrivals.size())) return 0xFF4C4C;
    VIDEO_INPUT_ARRIVAL& c = gArrivals[static_cast<size_t>(k)];
    if (++c.infoDrawCounter > 10) {
        c.infoFramesChanged = c.infoSampledFrames != grabbed;
        c.infoDrawCounter = 0;
        c.infoSampledFrames = grabbed;
    }
    return c.infoFramesChanged ? 0x4CFF4C : 0xFF4C4C;
}

void ResetVideoInputArrival() { gArrivals.fill(VIDEO_INPUT_ARRIVAL{}); }

// Hands out the static table itself, so the caller must not free it. The first argument has no
// effect.
const PREFS_ATTRIBUTE_KEY_VALUE* GetInfoTextKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = theInfoTextKeys.size();
    return theInfoTextKeys.data();
}

// Turns a layer number counted from 1 into an index: with 10 layers, 3 gives index 2, while 11 or
// -1 gives the first layer.
int32_t InfoPlaybackLayer(int32_t drawingLayer, int32_t f) {
    if (f == 0) return drawingLayer;
    if (f >= 1 && f <= GetNumOrv3Layers()) return f - 1;
    return 0;
}

void FormatInfoTime(char* text, size_t size, int64_t frames, int32_t fps) {
    if (fps <= 0) fps = 25;
    const bool negative = frames < 0;
    // Working on the magnitude keeps minutes, seconds and frames from turning negative.
    const int64_t f = negative ? -frames : frames;
    // 93784 frames at 25 per second are 3751 seconds and 9 frames, printed as " 1: 2:31: 9"; the
    // fields are padded with blanks, not zeros.
    const int64_t hours = f / (3600LL * fps), minutes = f / (60LL * fps) % 60, seconds = f / fps % 60, rest = f % fps;
    std::snprintf(text, size, "%2d:%2d:%2d:%2d", static_cast<int>(negative ? -hours : hours), static_cast<int>(minutes),
                  static_cast<int>(seconds), static_cast<int>(rest));
}

void DrawInfoTextOnLayer(ONEGLMOVIE* m) {
    const PREFS_ATTRIBUTE_KEY_VALUE* row = InfoRow(FxValue(m, 35));
    if (!row) {
        DrawBasicOrthogonalPlane(m);
        return;
    }
    const float I = FxValue(m, 7);
    float L = -0.75f, R = 0.75f, B = -0.12f;
    if (row->extra[0] & 1) {
        DrawBasicOrthogonalPlane(m);
        // With the picture beneath, the page takes its left, right and lower edges from the
        // picture's size instead of the fixed box.
        L = -m->drawSize * m->drawTextureAspect;
        R = m->drawSize * m->drawTextureAspect;
        B = -m->drawSize;
    }
    glMatrixMode(GL_MODELVIEW);
    // The transform is built anew, so it does not depend on what the plane drawing left behind. GL
    // applies the calls to a point in reverse order: scale, rotation, then position.
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    DoLayerRotations(m);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1);
    ONE_GLTEXT_BLOCK T;
    SetupGLTextBlock(&T, 97, kTextClipRight, 0.06f, 1, Colour(0xFFFFFF, I, 0.8f), 0.5f, 0);
    T.clipRight = R;
    EnableTarget(GetglFragmentTextureMode(), false);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    const int32_t fps = GetTimecodeDisplayFPS();
    switch (row->value) {
        case 5:
        case 6: PlaybackPage(m, &T, L, R, B, I, fps); break;
        case 20: MixSelectPage(I); break;
        case 30: LayersListPage(I); break;
        case 40: MixesPage(I); break;
        case 50: VideoInputsPage(I, false); break;
        case 51: VideoInputsPage(I, true); break;
        default: break;
    }
    // GL_MODELVIEW comes last so that it is the current matrix when the function returns.
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

// Writes up to 64 bytes for selectors 5, 6 and 13 and leaves `text` alone for the others, so a
// caller should set it beforehand. The result is 0 in each case.
int32_t GetInfoTextExtendedInformation(int16_t selector, ONEGLMOVIE* m, char* text, char*) {
    if (!text || !m) return 0;
    switch (selector) {
        case 5: {
            const PREFS_ATTRIBUTE_KEY_VALUE* row = InfoRow(FxValue(m, 35));
            std::snprintf(text, 64, "%s", row ? row->menuText : "none");
            break;
        }
        case 6: std::snprintf(text, 64, "none"); break;
        case 13: std::snprintf(text, 64, "position"); break;
        default: break;
    }
    return 0;
}

// `s` is half the side: 0.1 gives a square 0.2 wide. Colour and texture are whatever the caller
// has set.
void ShowWhiteSquare(float s) {
    glBegin(GL_QUADS);
    glVertex3f(-s, s, 0);
    glVertex3f(-s, -s, 0);
    glVertex3f(s, -s, 0);
    glVertex3f(s, s, 0);
    glEnd();
}

// Frames 0, 1, 2, 3 give (column, row) as (0, 0), (1, 0), (1, 1), (0, 1), then the walk repeats.
void TestChartCell(uint32_t frame, int32_t* column, int32_t* row) {
    const int32_t c = sequence2x2[frame % 4];
    *column = c % 2;
    *row = c / 2;
}

void DrawUserTestChartsOnLayer(ONEGLMOVIE* m) {
    const int32_t mode = TruncToInt32(GetPlayModeForLayer(m->layerIndex));
    uint32_t frame = 0;
    // In these play modes the chart follows the movie's own frames; in the others it follows the
    // output's frame counter, so it moves even when the movie does not.
    if (mode >= 80 && mode <= 120) {
        // The layer's frame count belongs to its movie: the chart only reads the next frame.
        frame = static_cast<uint32_t>(m->nextFrame.load());
    } else {
        frame = GetOrvaneOutputFrameCount();
    }
    // Stored so that readers of the layer's current frame see the number the chart was drawn with.
    m->parameters[37].value = static_cast<float>(frame);
    int32_t column = 0, row = 0;
    TestChartCell(frame, &column, &row);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The squares are white whatever the layer shows: its picture is not drawn by this effect.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
    // ShowWhiteSquare sets no texture coordinates, so this one holds for all its corners.
    glTexCoord2f(0, 0);
    glTranslatef(m->drawXPos + 0.5f * static_cast<float>(column) - 0.5f, m->drawYPos + 0.5f * static_cast<float>(row) - 0.5f, 0);
    ShowWhiteSquare(0.1f);
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    // The larger square flashes for one frame in 60: frames 1, 61, 121 and so on.
    if (frame % 60 == 1) ShowWhiteSquare(0.3f);
}

}  // namespace orv
