/*
 * Turns the analysed sound input into changes of a layer's drawing, or into a drawing of the sound
 * itself. On the modifier path a channel level is smoothed, converted to decibels, limited by two
 * thresholds and scaled to an output, and the table row chosen by FX 1 decides which value that
 * output changes before the plane is drawn. The overlay comes after the plane and uses the
 * position and size written back to the layer. The spectrograph path first collects points in
 * shapes and then sends them to GL. The smoothed levels are the state kept between frames.
 */
#include "liveinput/sound_fx.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "colourfx/textures.h"
#include "core/util.h"
#include "engine/play_modes.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "layers/text_drawing.h"
#include "liveinput/sound_device.h"
#include "platform/gl/gl.h"

namespace orv {

namespace {

// Layer parameter numbers read here.
constexpr int kParamColourFX = 11, kParamFX1 = 35, kParamFX3 = 44, kParamFX4 = 45, kParamFX5 = 46, kParamFX6 = 47,
              kParamFX7 = 48, kParamLength = 79;
// Width of one of the 512 columns, so that a full row spans x from -0.5 to 0.5.
constexpr float kDx = 1.0f / 512.0f;

// Smoothed level by channel, carried from call to call by ParameterConvolution; layers that follow
// the same channel share one entry.
float zthFrequencyEnergy[kSoundMaxChannels];

constexpr uint32_t D = 0x21, R = 0x20;
// The number in each row is the mode that FX 1 holds. The pair at the end of a colour row gives
// the operation (0 output, 1 one minus output, 2 stored plus output, 3 stored minus output) and
// the parameter it works on, so mode 61 puts one minus the output into parameter 9. A new row
// without a pair needs its own case in ApplySoundModifier, because the default branch there reads
// the pair.
const PREFS_ATTRIBUTE_KEY_VALUE kModifierKeys[] = {
    {"Intensity up", "Intensity up", 0, D},
    {"Intensity down", "Intensity down", 1, R},
    {"Int current up", "Int current up", 2, R},
    {"Int current down", "Int current down", 3, R},
    {"xpos right", "xpos right", 10, R},
    {"xpos left", "xpos left", 11, R},
    {"xpos current right", "xpos current right", 12, R},
    {"xpos current left", "xpos current left", 13, R},
    {"ypos up", "ypos up", 20, R},
    {"ypos down", "ypos down", 21, R},
    {"ypos current up", "ypos current up", 22, R},
    {"ypos current down", "ypos current down", 23, R},
    {"scale up", "scale up", 30, R},
    {"scale down", "scale down", 31, R},
    {"scale current up", "scale current up", 32, R},
    {"scale current down", "scale current down", 33, R},
    {"inframe", "inframe", 40, 0},
    {"Red up", "Red up", 50, R, {0, 8}},
    {"Red down", "Red down", 51, R, {1, 8}},
    {"Red current up", "Red current up", 52, R, {2, 8}},
    {"Red current down", "Red current down", 53, R, {3, 8}},
    {"Green up", "Green up", 60, R, {0, 9}},
    {"Green down", "Green down", 61, R, {1, 9}},
    {"Green current up", "Green current up", 62, R, {2, 9}},
    {"Green current down", "Green current down", 63, R, {3, 9}},
    {"Blue up", "Blue up", 70, R, {0, 10}},
    {"Blue down", "Blue down", 71, R, {1, 10}},
    {"Blue current up", "Blue current up", 72, R, {2, 10}},
    {"Blue current down", "Blue current down", 73, R, {3, 10}},
    {"colfx4 up", "colfx4 up", 80, R, {0, 62}},
    {"colfx4 down", "colfx4 down", 81, R, {1, 62}},
    {"colfx4 current up", "colfx4 current up", 82, R, {2, 62}},
    {"colfx4 current down", "colfx4 current down", 83, R, {3, 62}},
    {"colfx5 up", "colfx5 up", 90, R, {0, 63}},
    {"colfx5 down", "colfx5 down", 91, R, {1, 63}},
    {"colfx5 current up", "colfx5 current up", 92, R, {2, 63}},
    {"colfx5 current down", "colfx5 current down", 93, R, {3, 63}},
};
static_assert(std::size(kModifierKeys) == 37);

const PREFS_ATTRIBUTE_KEY_VALUE kHudKeys[] = {
    {"HUD Off", "HUD Off", 0, D},
    {"HUD On", "HUD On", 1, R},
};

// Null marks a mode outside the table, and the layer is then drawn with its own values.
const PREFS_ATTRIBUTE_KEY_VALUE* FindModifier(int32_t mode) {
    for (const auto& k : kModifierKeys)
        if (k.value == mode) return &k;
    return nullptr;
}

float P(const ONEGLMOVIE* m, int n) { return m->parameters[static_cast<size_t>(n)].value.load(std::memory_order_relaxed); }

// A raw 0..255 FX value mapped from 1..255 onto 0..1 (0 stays for the callers' own default).
float FromByte(float v) { return fRescale(fLimitClamp(v, 1.0f, 255.0f), 1.0f, 255.0f, 0.0f, 1.0f); }

// The base is the channel's sample in frame 0, so a step of one frame is a step of one stride.
// Without the channel test, channel 1 of a mono buffer would show frame 1 of channel 0 as its own
// sound.
float SafeSample(const float* base, int32_t stride, int32_t frame, int32_t channel) {
    if (channel >= stride) return 0.0f;  // the last buffer has no such channel
    const float v = base[frame * stride];
    return std::isfinite(v) ? v : 0.0f;
}

// Appends 512 quads of one column each, reaching from centre + v to centre - v, so the band is
// symmetric about its centre line and a zero sample leaves a quad without height. A negative v
// only swaps the two edges.
void MirroredBand(SPECTROGRAPH_SHAPE* s, int32_t channel, float centre, bool spectrum) {
    int32_t stride = 0;
    const float* base = GetAudioInputdata(channel, &stride);
    float x = -0.5f;
    for (int32_t i = 0; i < 512; ++i) {
        const float v = spectrum ? GetSoundSpectrumRow(i) : SafeSample(base, std::max(stride, 1), i, channel);
        const float y0 = centre + v, y1 = centre - v;
        s->xy.insert(s->xy.end(), {x, y0, x + kDx, y0, x + kDx, y1, x, y1});
        x += kDx;
    }
}

// Builds a strip of two vertices per sample, set off to both sides of the curve along its normal.
// The argument n is the last index and not a count: 511 gives 512 samples and 1024 vertices. A
// thickness of 1 puts each edge 0.02 from the curve.
void DrawThickWave(const float* samples, int32_t n, int32_t stride, float x0, float dx, float yOffset, float yScale,
                   float thickness, std::vector<float>* xy) {
    const float half = thickness * 0.02f;
    for (int32_t i = 0; i <= n; ++i) {
        // The direction at a sample comes from its two neighbours, for sample 5 from 4 and 6. At
        // the ends the sample itself stands in for the missing neighbour, which keeps the reads
        // within 0..n.
        const int32_t a = std::max(i - 1, 0), b = std::min(i + 1, n);
        const float ax = x0 + a * dx, ay = yOffset + samples[a * stride] * yScale;
        const float bx = x0 + b * dx, by = yOffset + samples[b * stride] * yScale;
        float nx = -(by - ay), ny = bx - ax;
        const float len = std::sqrt(nx * nx + ny * ny);
        // The length is 0 when both neighbours are the same point, as with n = 0; dividing then
        // would give NaN.
        if (len > 0) {
            nx /= len;
            ny /= len;
        }
        const float px = x0 + i * dx;
        float s = samples[i * stride];
        if (!std::isfinite(s)) s = 0.0f;
        const float py = yOffset + s * yScale;
        xy->insert(xy->end(), {px + nx * half, py + ny * half, px - nx * half, py - ny * half});
    }
}

}  // namespace

// Approximates the base-2 logarithm from the float's bits: the unbiased exponent plus the mantissa
// fraction. Powers of two come out exact (0.5 gives -1) and values between them lie on a straight
// line, so 0.75 gives -0.5 where the true value is about -0.415.
float approxLn2(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, 4);
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
    return static_cast<float>(exponent) + static_cast<float>(bits & 0x7FFFFF) / 8388608.0f;
}

// The limits are passed as magnitudes below zero, so m = 60 and n = 0 hold the result within
// -60..0. An x of 0.5 gives -2.94, 0.25 gives -5.88, and 2.0 would give 2.94 but is cut to 0.
float convertIntensityToDBScale(float x, float m, float n) {
    if (!(x > 0.0f) || !std::isfinite(x)) return 0.0f;
    float d = 2.94f * approxLn2(x);
    if (d < -m) d = -m;
    if (d > -n) d = -n;
    return d;
}

// Moves the stored level a tenth of the way to the current one at each call: from 0 towards a
// steady 1 it goes 0.1, 0.19, 0.271. The speed therefore depends on how often it is called, and
// two layers on one channel move the same value twice per frame. The five unnamed arguments have
// no effect.
float ParameterConvolution(int32_t channel, int16_t, int16_t, int16_t, int16_t, int16_t) {
    if (channel < 0 || channel >= kSoundMaxChannels) return 0.0f;
    float& s = zthFrequencyEnergy[channel];
    s += (GetSoundChannelLevel(channel) - s) * 0.1f;
    // A NaN kept here would survive every later step, because each new value is computed from the
    // old one.
    if (!std::isfinite(s)) s = 0.0f;
    return fRescale(s, 0.0f, 1.0f, 0.0f, 1.0f);  // the layer intensity's own range
}

// Fills the whole record from its level, which the caller must set first. FX 4 uses the full
// 0..255 range since its 0 is a real minimum, while for FX 5 to FX 7 a raw 0 stands for the
// default and 1..255 carries the setting.
void DoAudioParameterClippingScaling(ONEGLMOVIE* m, AUDIO_INTENSITY_OVERLAY_INFO* info) {
    const float fx3 = P(m, kParamFX3), fx4 = P(m, kParamFX4), fx5 = P(m, kParamFX5), fx6 = P(m, kParamFX6),
                fx7 = P(m, kParamFX7);
    info->enabled = (fx3 != 0.0f && std::isfinite(fx3)) ? 1 : 0;
    info->scaleMin = fRescale(fLimitClamp(std::isfinite(fx4) ? fx4 : 0.0f, 0.0f, 255.0f), 0.0f, 255.0f, 0.0f, 1.0f);
    info->scaleMax = (fx5 == 0.0f || !std::isfinite(fx5)) ? 1.0f : FromByte(fx5);
    // A set threshold runs from -60 dB at 1 to 0 dB at 255; 128 maps to 0.5 and so to 0.5 * 60 -
    // 60 = -30 dB.
    info->thresholdMinDB = (fx6 == 0.0f || !std::isfinite(fx6)) ? -80.0f : FromByte(fx6) * 60.0f - 60.0f;
    info->thresholdMaxDB = (fx7 == 0.0f || !std::isfinite(fx7)) ? 0.0f : FromByte(fx7) * 60.0f - 60.0f;
    info->dB = convertIntensityToDBScale(info->level, 60.0f, 0.0f);
    const float lo = info->thresholdMinDB, hi = info->thresholdMaxDB;
    // The thresholds may be in reverse order, so the clamp sorts them while the mapping below does
    // not. With a minimum of -10 and a maximum of -50, a level at -10 dB gives the scale minimum
    // and one at -50 dB the scale maximum.
    const float clamped = fLimitClamp(info->dB, std::min(lo, hi), std::max(lo, hi));
    // Equal thresholds leave no range to map: the output is the scale minimum.
    info->output = fRescale(clamped, lo, hi, info->scaleMin, info->scaleMax);
}

bool ApplySoundModifier(ONEGLMOVIE* m, int32_t mode, const AUDIO_INTENSITY_OVERLAY_INFO& info, SOUND_MODIFIED_DRAW* d,
                        int32_t* colourParameter, float* colourValue) {
    const PREFS_ATTRIBUTE_KEY_VALUE* row = FindModifier(mode);
    if (!row) return false;
    const float o = info.output, s = info.level;
    // Size keeps the sign and absSize the magnitude, and the two must change together because the
    // plane is scaled by absSize across and by size vertically. In mode 33 a size of 0.5 with
    // output 0.8 becomes -0.3 and 0.3, which turns the picture upside down without mirroring it.
    auto setSize = [d](float size) {
        d->size = size;
        d->absSize = std::fabs(size);
    };
    // Parameter 0 tells the caller that no colour parameter is involved; the default branch alone
    // replaces it.
    if (colourParameter) *colourParameter = 0;
    switch (mode) {
    case 0: d->alpha = d->alpha * o; break;
    case 1: d->alpha = d->alpha * (1.0f - o); break;
    case 2: d->alpha = d->alpha + o; break;
    case 3: d->alpha = d->alpha - s; break;
    case 10: d->x = o; break;
    case 11: d->x = -o; break;
    case 12: d->x = d->x + o; break;
    case 13: d->x = d->x - o; break;
    case 20: d->y = o; break;
    case 21: d->y = -o; break;
    case 22: d->y = d->y + o; break;
    case 23: d->y = d->y - o; break;
    case 30: setSize(o + 1.0f); break;
    case 31: setSize(1.0f - o); break;
    case 32: setSize(d->size + o); break;
    case 33: setSize(d->size - o); break;
    // The output is taken as a fraction of the layer's length parameter: 0.5 of 200 selects frame
    // 100.
    case 40: {
        const int32_t frame = TruncToInt32(static_cast<double>(o) * P(m, kParamLength));
        SetCurrentFrameForMovie(m->layerIndex, std::max(frame, 0), "sound input...");
        break;
    }
    // The table lookup above has already rejected unknown modes, so what arrives here is a colour
    // row (50 to 93) with a filled pair.
    default: {
        const int32_t p = row->extra[1];
        const float stored = P(m, p);
        float v = stored;
        switch (row->extra[0]) {
        case 0: v = o; break;
        case 1: v = 1.0f - o; break;
        case 2: v = stored + o; break;
        default: v = stored - o; break;
        }
        if (colourParameter) *colourParameter = p;
        if (colourValue) *colourValue = v;
        break;
    }
    }
    return true;
}

// Works on a copy of the layer's drawing values. With the input off or an unknown mode the copy
// stays as it was, and the plane is drawn unmodified.
void DrawSomethingWithSoundModifiers(ONEGLMOVIE* m) {
    if (!m) return;
    SOUND_MODIFIED_DRAW d{m->drawStrobeAlpha, m->drawXPos, m->drawYPos, m->drawSize, m->drawAbsSize};
    AUDIO_INTENSITY_OVERLAY_INFO info;
    bool valid = false;
    int32_t mode = -1;
    if (GetIsOrvaneSoundInputOn(0)) {
        mode = TruncToInt32(P(m, kParamFX1));
        // The FX id selects a zero-based channel: id 112 reads channel 2. The clamp keeps the
        // index within the level table for other ids.
        const int32_t channel = std::clamp(m->drawFxId - kSoundModifierFirstFx, 0, kSoundMaxChannels - 1);
        if (FindModifier(mode)) {
            info.level = ParameterConvolution(channel, 100, 50, 0, 7, 0);
            DoAudioParameterClippingScaling(m, &info);
            int32_t p = 0;
            float v = 0;
            valid = ApplySoundModifier(m, mode, info, &d, &p, &v);
            // The shader set-up reads the layer's parameters, so the modified value is put there
            // just for this call and the stored one is put back. Left in place, modes that add to
            // the stored value would climb from frame to frame.
            if (p > 0) {
                auto& slot = m->parameters[static_cast<size_t>(p)].value;
                const float stored = slot.load();
                slot.store(v);
                LayersComposite().DoColourShader(0, m, TruncToInt32(P(m, kParamColourFX)));
                slot.store(stored);
            }
        }
    }
    // Written back because the overlay below takes its position and size from the layer. The alpha
    // is not written back and only reaches the GL colour.
    m->drawXPos = d.x;
    m->drawYPos = d.y;
    m->drawSize = d.size;
    m->drawAbsSize = d.absSize;
    // Only the intensity modes replace the current alpha; the colour components already set in GL
    // are read back and kept.
    if (valid && mode >= 0 && mode <= 3) {
        GLfloat c[4] = {1, 1, 1, 1};
        glGetFloatv(GL_CURRENT_COLOR, c);
        glColor4f(c[0], c[1], c[2], d.alpha);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL applies the last transform first: the plane is scaled, then rotated, then moved, so the
    // offset is not affected by size or rotation.
    glTranslatef(d.x, d.y, 0);
    DoLayerRotations(m);
    glScalef(d.absSize * m->drawAspectX, d.size * m->drawAspectY, 1.0f);
    DrawPlaneQuad(m);
    if (valid && GetIsOrvaneSoundInputOn(0)) DrawSoundInfoOverlay(m, info);
}

// The order is that of the overlay's line positions, top line first; DrawSoundInfoOverlay pairs
// them by index.
std::vector<std::string> SoundOverlayTexts(const AUDIO_INTENSITY_OVERLAY_INFO& info) {
    char a[64], b[64], c[64], e[64];
    std::snprintf(a, sizeof a, "Audio In  %4.1fdb", info.dB);
    std::snprintf(b, sizeof b, "dbMin %.1f dbMax %.1f", info.thresholdMinDB, info.thresholdMaxDB);
    std::snprintf(c, sizeof c, "scale min %.1f scale max %.1f", info.scaleMin, info.scaleMax);
    std::snprintf(e, sizeof e, "scale out  %2.2f", info.output);
    return {a, b, c, e};
}

// Repeats the plane's transform from the values stored in the layer, so the panel sits on the
// picture and follows it. It must run after those values are written back.
void DrawSoundInfoOverlay(ONEGLMOVIE* m, const AUDIO_INTENSITY_OVERLAY_INFO& info) {
    if (!info.enabled) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(m->drawXPos, m->drawYPos, 0);
    DoLayerRotations(m);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, 1.0f);
    // The panel's rectangles are flat colour, so texturing is switched off before they are drawn.
    if (const uint32_t fp = GetglFragmentTextureMode()) glDisable(fp);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    const float l = -m->drawSize * m->drawTextureAspect, r = m->drawSize * m->drawTextureAspect, b = -m->drawSize;
    auto rect = [](float x, float y, float w, float h, float red, float green, float blue, float alpha) {
        glColor4f(red, green, blue, alpha);
        glBegin(GL_QUADS);
        glVertex2f(x, y);
        glVertex2f(x + w, y);
        glVertex2f(x + w, y + h);
        glVertex2f(x, y + h);
        glEnd();
    };
    // The panel is four lines of 0.06, hence 0.24 high, starting at the lower left corner; the red
    // strip covers the top line, which holds the input level.
    rect(l, b, r - l, 0.24f, 0, 0, 0, 127 / 255.0f);
    rect(l, b + 0.18f, r - l, 0.06f, 1, 0, 0, 76 / 255.0f);
    // The four value lines, white at alpha 204 in font image 98, each above its own line's base.
    ONE_GLTEXT_BLOCK text;
    SetupGLTextBlock(&text, 98, 0, 0.06f, 1, 0xFFFFFFCC, 0.5f, 0);
    const std::vector<std::string> lines = SoundOverlayTexts(info);
    const float bases[4] = {b + 0.18f, b + 0.12f, b + 0.06f, b};
    for (size_t i = 0; i < lines.size() && i < 4; ++i) DrawCompositedTextIntoLayer(&text, l, bases[i] + 0.06f, lines[i].c_str());
    // Texturing goes off again after the text, or the bars below could be drawn with a texture.
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    const float bx = l + 0.7f;
    rect(bx, b + 0.195f, 0.5f, 0.03f, 0, 0, 0, 127 / 255.0f);
    // The bar is 0.5 wide at 0 dB and empty at -60 dB; -30 dB fills 0.25. The clamp keeps it
    // inside its dark background.
    rect(bx, b + 0.195f, fLimitClamp((info.dB + 60.0f) / 60.0f, 0.0f, 1.0f) * 0.5f, 0.03f, 1, 0, 0, 127 / 255.0f);
    rect(bx, b + 0.015f, 0.5f, 0.03f, 0, 0, 0, 127 / 255.0f);
    rect(bx, b + 0.015f, fLimitClamp(info.output, 0.0f, 1.0f) * 0.5f, 0.03f, 0, 0, 1, 127 / 255.0f);
    // All three matrices are left at identity, the projection included, so later drawing must set
    // up what it needs.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Each drawing mode yields exactly one shape, and an unknown mode leaves the list empty. A channel
// that the last buffer lacks reads as zeros, so its band collapses to a line.
void BuildSpectrographShapes(int32_t mode, std::vector<SPECTROGRAPH_SHAPE>* shapes) {
    shapes->clear();
    int32_t stride = 0;
    const float* ch0 = GetAudioInputdata(0, &stride);
    const float* ch1 = GetAudioInputdata(1, nullptr);
    stride = std::max(stride, 1);
    auto s = [&](const float* base, int32_t i, int32_t channel) { return SafeSample(base, stride, i, channel); };
    SPECTROGRAPH_SHAPE sh;
    float x = -0.5f;
    switch (mode) {
    case 0:
        sh.primitive = GL_QUADS;
        MirroredBand(&sh, 0, 0.0f, false);
        break;
    case 1:
        sh.primitive = GL_POINTS;
        for (int32_t i = 0; i < 512; ++i, x += kDx) sh.xy.insert(sh.xy.end(), {x, s(ch0, i, 0), x, -s(ch0, i, 0)});
        break;
    case 2:
        sh.primitive = GL_LINES;
        // Each vertical segment joins sample i to sample i + 1 at the same x. The loop stops at
        // 511 because the last sample has no successor.
        for (int32_t i = 0; i < 511; ++i, x += kDx) sh.xy.insert(sh.xy.end(), {x, s(ch0, i, 0), x, s(ch0, i + 1, 0)});
        break;
    case 3:
        sh.primitive = GL_LINES;
        // GL_LINES takes the points in pairs, so the 512 points make 256 separate segments: 0 to
        // 1, 2 to 3 and so on.
        for (int32_t i = 0; i < 512; ++i, x += kDx) sh.xy.insert(sh.xy.end(), {x, s(ch0, i, 0)});
        break;
    case 4:
        sh.primitive = GL_QUADS;
        MirroredBand(&sh, 0, 0.25f, false);
        MirroredBand(&sh, 1, -0.25f, false);
        break;
    case 5:
        sh.primitive = GL_QUADS;
        MirroredBand(&sh, 0, 0.0f, true);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        sh.primitive = mode <= 8 ? GL_LINE_LOOP : GL_POINTS;
        // Plots channel 1 across against channel 0 upwards. With a mono input x stays 0 and the
        // figure is a vertical line.
        for (int32_t i = 0; i < 512; ++i) sh.xy.insert(sh.xy.end(), {s(ch1, i, 1), s(ch0, i, 0)});
        break;
    case 12:
        sh.primitive = GL_POINTS;
        for (int32_t i = 0; i < 512; ++i, x += kDx) {
            const float f = GetSoundSpectrumRow(i);
            // The remainder keeps the sign of the value: a row of -0.001 gives -65, which the next
            // line moves to 191. A row of 0.01 gives 655 and so hue 143.
            int32_t hue = TruncToInt32(static_cast<double>(f) * 65535.0) % 256;
            if (hue < 0) hue += 256;  // the hue table has no negative entries
            float red = 1, green = 1, blue = 1;
            GetHueColour(hue, &red, &green, &blue);
            sh.xy.insert(sh.xy.end(), {x, 0.0f});
            sh.rgb.insert(sh.rgb.end(), {red, green, blue});
        }
        break;
    case 20:
        sh.primitive = GL_QUADS;
        MirroredBand(&sh, 0, 0.25f, false);
        MirroredBand(&sh, 1, 0.083f, false);
        MirroredBand(&sh, 2, -0.083f, false);
        MirroredBand(&sh, 3, -0.25f, false);
        break;
    case 21:
        sh.primitive = GL_TRIANGLE_STRIP;
        DrawThickWave(ch0, 511, stride, -0.5f, kDx, 0.25f, 1.0f, 1.0f, &sh.xy);
        break;
    default:
        return;
    }
    shapes->push_back(std::move(sh));
}

// The scale is multiplied onto the matrix that is current on entry, so the caller decides where
// the figure is placed.
void DrawSomethingWithAudio(ONEGLMOVIE* m) {
    if (!m || !GetIsOrvaneSoundInputOn(0)) return;
    const int32_t mode = TruncToInt32(P(m, kParamFX1));
    std::vector<SPECTROGRAPH_SHAPE> shapes;
    BuildSpectrographShapes(mode, &shapes);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, m->drawSize);
    glColor4f(1, 1, 1, m->drawStrobeAlpha);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    // A white texture lets the colour set by glColor4f come through unchanged while rectangle
    // texturing stays enabled.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    for (const SPECTROGRAPH_SHAPE& sh : shapes) {
        glBegin(sh.primitive);
        for (size_t i = 0; i + 1 < sh.xy.size(); i += 2) {
            // Here i counts floats in xy, so i / 2 is the point and i / 2 * 3 its colour: i = 4 is
            // point 2 with colours 6 to 8.
            if (!sh.rgb.empty()) glColor4f(sh.rgb[i / 2 * 3], sh.rgb[i / 2 * 3 + 1], sh.rgb[i / 2 * 3 + 2], m->drawStrobeAlpha);
            glVertex2f(sh.xy[i], sh.xy[i + 1]);
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

// The table is static and stays owned here; count receives the number of rows and may be null.
const PREFS_ATTRIBUTE_KEY_VALUE* GetSoundModifierParameterChannelKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kModifierKeys);
    return kModifierKeys;
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetSoundModifierHUDChannelKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = std::size(kHudKeys);
    return kHudKeys;
}

// Writes the label for one selector and leaves the text alone for others. The longest label takes
// 20 bytes with its terminator, so the buffer must hold at least that. Parameter values are
// truncated before the lookup, so 2.7 shows row 2.
int32_t GetSoundInputModifierExtendedInformation(int16_t selector, ONEGLMOVIE* m, char* text, char*) {
    if (!text) return 0;
    auto rowText = [](const PREFS_ATTRIBUTE_KEY_VALUE* table, size_t n, int32_t value) -> const char* {
        for (size_t i = 0; i < n; ++i)
            if (table[i].value == value) return table[i].menuText;
        return "none";
    };
    switch (selector) {
    case 5: std::strcpy(text, m ? rowText(kModifierKeys, std::size(kModifierKeys), TruncToInt32(P(m, kParamFX1))) : "none"); break;
    case 13: std::strcpy(text, m ? rowText(kHudKeys, std::size(kHudKeys), TruncToInt32(P(m, kParamFX3))) : "none"); break;
    case 14: std::strcpy(text, "scale min"); break;
    case 15: std::strcpy(text, "scale max"); break;
    case 16: std::strcpy(text, "db min"); break;
    case 17: std::strcpy(text, "db max"); break;
    default: break;
    }
    return 0;
}

// Writes from the same tables that drive the modes, so a row added there also appears here with
// the number to enter.
int32_t WriteVisFXSoundInputModifierHTML(unsigned long, std::FILE* file, unsigned long) {
    if (!file) return 0;
    auto table = [file](const PREFS_ATTRIBUTE_KEY_VALUE* rows, size_t n) {
        std::fputs("<table>\n", file);
        for (size_t i = 0; i < n; ++i) std::fprintf(file, "<tr><td>%d</td><td>%s</td></tr>\n", rows[i].value, rows[i].menuText);
        std::fputs("</table>\n", file);
    };
    std::fputs("<p>FX1 - input parameter</p>", file);
    table(kModifierKeys, std::size(kModifierKeys));
    std::fputs("<p>FX2 - frequency </p>", file);
    std::fputs("<p>FX3 - HUD</p>", file);
    table(kHudKeys, std::size(kHudKeys));
    std::fputs("<p>FX4 - output scale minimum value </p>", file);
    std::fputs("<p>FX5 - output scale maximum value </p>", file);
    std::fputs("<p>FX6 - input threshold minimum value </p>", file);
    std::fputs("<p>FX7 - input threshold maximum value </p>", file);
    return 0;
}

// The smoothing outlives a layer, so without this a test would start from the level the previous
// one left.
void ResetSoundFXForTest() { std::fill(std::begin(zthFrequencyEnergy), std::end(zthFrequencyEnergy), 0.0f); }

}  // namespace orv
