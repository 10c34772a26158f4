#include "layers/info_fx.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "layers/fx_support.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "layers/text_drawing.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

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

const PREFS_ATTRIBUTE_KEY_VALUE* InfoRow(float v) {
    if (!std::isfinite(v)) return nullptr;
    const int32_t value = TruncToInt32(v);
    for (const auto& k : theInfoTextKeys)
        if (k.value == value) return &k;
    return nullptr;
}

constexpr std::array<int32_t, 4> sequence2x2 = {0, 1, 3, 2};

// 0xRRGGBB with the alpha byte of the page intensity times k.
uint32_t Colour(uint32_t rgb, float intensity, float k) {
    float a = intensity * k * 255.0f;
    a = std::isfinite(a) ? (a < 0 ? 0 : a > 255 ? 255 : a) : 0;
    return (rgb << 8) | static_cast<uint32_t>(a);
}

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
// remaining time in their boxes. Texts of controller values (file name, play mode, speed, rate)
// need the controller string table, which the program does not have yet: they are left out.
void PlaybackPage(const ONEGLMOVIE* m, ONE_GLTEXT_BLOCK* T, float L, float R, float B, float I, int32_t fps) {
    const int32_t p = InfoPlaybackLayer(m->layerIndex, TruncToInt32(FxValue(m, 36)));
    const ONEGLMOVIE* shown = GetGLMovie(p);
    if (!shown) return;
    char text[256];
    Fill(L, B, R - L, 0.24f, Colour(0x000000, I, 0.3f));
    Fill(L, B + 0.18f, R - L, 0.06f, Colour(0xFF0000, I, 0.1f));
    std::snprintf(text, sizeof text, "Layer %2d -%03d/", p + 1, ControllerValue(p, 28));
    Text(T, L, B + 0.18f, text);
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
    FormatInfoTime(text, sizeof text, TruncToInt32(static_cast<float>(current) - shown->loopStart.load()), fps);
    Text(T, L + 0.84f, B + 0.06f, text);
    FormatInfoTime(text, sizeof text, TruncToInt32(shown->loopEnd.load() - static_cast<float>(current)), fps);
    Text(T, L + 0.84f, B, text);
}

// The layers page's pictures: each layer's current picture fitted into its row's box.
void LayersPage(float I) {
    const int32_t n = GetNumOrv3Layers();
    for (int32_t i = 0; i < n; ++i) {
        const ONEGLMOVIE* layer = GetGLMovie(i);
        if (!layer || layer->drawTextureWidth <= 0) continue;
        const float y = 0.09f * static_cast<float>(n) / 2.0f - 0.09f * static_cast<float>(i);
        const float w = layer->drawTextureWidth, h = layer->drawTextureHeight / (layer->drawVideoAspect > 0 ? layer->drawVideoAspect : 1.0f);
        // Fit w x h into (0.21, y - 0.018, 0.1197, 0.09), centred.
        const float bw = 0.1197f, bh = 0.09f, scale = std::fmin(bw / w, bh / h);
        const float fw = w * scale, fh = h * scale, fx = 0.21f + (bw - fw) / 2, fy = y - 0.018f + (bh - fh) / 2;
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        EnableTarget(GetglFragmentTextureMode(), false);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, layer->currentTexture);
        glColor4f(1, 1, 1, I);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(fx, fy + fh);
        glTexCoord2f(0, static_cast<float>(layer->drawTextureHeight)); glVertex2f(fx, fy);
        glTexCoord2f(static_cast<float>(layer->drawTextureWidth), static_cast<float>(layer->drawTextureHeight)); glVertex2f(fx + fw, fy);
        glTexCoord2f(static_cast<float>(layer->drawTextureWidth), 0); glVertex2f(fx + fw, fy + fh);
        glEnd();
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
    }
}

}  // namespace

const PREFS_ATTRIBUTE_KEY_VALUE* GetInfoTextKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = theInfoTextKeys.size();
    return theInfoTextKeys.data();
}

int32_t InfoPlaybackLayer(int32_t drawingLayer, int32_t f) {
    if (f == 0) return drawingLayer;
    if (f >= 1 && f <= GetNumOrv3Layers()) return f - 1;
    return 0;
}

void FormatInfoTime(char* text, size_t size, int64_t frames, int32_t fps) {
    if (fps <= 0) fps = 25;
    const bool negative = frames < 0;
    const int64_t f = negative ? -frames : frames;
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
        L = -m->drawSize * m->drawTextureAspect;
        R = m->drawSize * m->drawTextureAspect;
        B = -m->drawSize;
    }
    glMatrixMode(GL_MODELVIEW);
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
        case 30: LayersPage(I); break;
        default: break;  // the mix and video input pages need the interface icons, not in the program yet
    }
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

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

void ShowWhiteSquare(float s) {
    glBegin(GL_QUADS);
    glVertex3f(-s, s, 0);
    glVertex3f(-s, -s, 0);
    glVertex3f(s, -s, 0);
    glVertex3f(s, s, 0);
    glEnd();
}

void TestChartCell(uint32_t frame, int32_t* column, int32_t* row) {
    const int32_t c = sequence2x2[frame % 4];
    *column = c % 2;
    *row = c / 2;
}

void DrawUserTestChartsOnLayer(ONEGLMOVIE* m) {
    const int32_t mode = TruncToInt32(GetPlayModeForLayer(m->layerIndex));
    uint32_t frame = 0;
    if (mode >= 80 && mode <= 120) {
        // The layer's frame count belongs to its movie: the chart only reads the next frame.
        frame = static_cast<uint32_t>(m->nextFrame.load());
    } else {
        frame = GetOrvaneOutputFrameCount();
    }
    m->parameters[37].value = static_cast<float>(frame);
    int32_t column = 0, row = 0;
    TestChartCell(frame, &column, &row);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The squares are white whatever the layer shows: its picture is not drawn by this effect.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
    glTexCoord2f(0, 0);
    glTranslatef(m->drawXPos + 0.5f * static_cast<float>(column) - 0.5f, m->drawYPos + 0.5f * static_cast<float>(row) - 0.5f, 0);
    ShowWhiteSquare(0.1f);
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    if (frame % 60 == 1) ShowWhiteSquare(0.3f);
}

}  // namespace orv
