// The spectrum, level, waveform, vectorscope and round-sound drawers. Each draws one layer in
// the layer's own space (x from -1 to +1, baseline y = 0) with the GL context the host made
// current, on the render task. Damped values are static state shared by every layer showing the
// same effect.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "plugins/soundscope/soundscope.h"

namespace soundscope {

void ResetAnalysisForTest();
void ResetUtilitiesForTest();
void ResetWaterfallForTest();

namespace {

constexpr int kBands = 32;
constexpr float kBandWidth = 0.0625f;
constexpr float kBandDamping = 0.1f;
constexpr float kLineDamping = 0.5f;
constexpr uint32_t kVectorscopePoints = 512;
constexpr uint32_t kRoundSoundPoints = 1024;

float currentFrequencyInput = 0;
float blobValues[kBands];
float bandValues[kBands];
float vuBandLevels[kBands];
float sineBandLevels[kBands];
float oneChannelLevels[kAnalysedChannels];
float allChannelLevels[kAnalysedChannels];
float vectorscopePhase[kAnalysedChannels];
float roundSoundPhase[kAnalysedChannels];
float sineLookup[1600];
bool sineInit = false;
// One channel of the newest buffer, made safe to draw (render task only).
float channelSamples[kSlotFloats];
float linePoints[kRoundSoundPoints * 2];

float Damp(float d, float target, float k) { return d + (target - d) * k; }

float SafeSpectrumSum(const float* spectrum, int band) {
    const float s = HanningWindowConvolveAtFrequency(spectrum, static_cast<int16_t>(32 * band));
    return std::isfinite(s) ? s : 0.0f;
}

// The channel's samples of the newest buffer in channelSamples; answers the frame count.
uint32_t CopyChannel(const NewestSoundBuffer& b, int16_t channel) {
    for (uint32_t j = 0; j < b.frames; ++j) channelSamples[j] = SampleOf(b, j, channel);
    DoneWithSoundBuffers();
    return b.frames;
}

void UseWhiteTexture() {
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
}

float ChannelPeak(const NewestSoundBuffer& b, int channel) {
    float peak = 0;  // negative samples do not count
    for (uint32_t j = 0; j < b.frames; ++j) peak = std::max(peak, SampleOf(b, j, channel));
    DoneWithSoundBuffers();
    return peak;
}

// A textured bar from (x0, 0) to (x1, level) showing texture columns s0 to s1 and rows H down to
// H - level x H, corners lower left, lower right, upper right, upper left.
void TexturedBar(float x0, float x1, float level, int s0, int s1, float H) {
    const float t0 = std::trunc(H), t1 = std::trunc(H - level * H);
    glTexCoord2f(static_cast<float>(s0), t0);
    glVertex3f(x0, 0, 0);
    glTexCoord2f(static_cast<float>(s1), t0);
    glVertex3f(x1, 0, 0);
    glTexCoord2f(static_cast<float>(s1), t1);
    glVertex3f(x1, level, 0);
    glTexCoord2f(static_cast<float>(s0), t1);
    glVertex3f(x0, level, 0);
}

// A quad from (x0, 0) to (x1, level), corners lower left, lower right, upper right, upper left.
void PlainBar(float x0, float x1, float level) {
    glVertex3f(x0, 0, 0);
    glVertex3f(x1, 0, 0);
    glVertex3f(x1, level, 0);
    glVertex3f(x0, level, 0);
}

// A row of bars from the baseline, one per band, each as tall as its damped band value in `values`.
void DampedBandBars(float* values, const float* spectrum, const float* hann) {
    glBegin(GL_QUADS);
    for (int band = 0; band < kBands; ++band) {
        values[band] = Damp(values[band], SafeSpectrumSum(spectrum, band) * hann[band], kBandDamping);
        const float x0 = static_cast<float>(band) * kBandWidth - 1.0f;
        PlainBar(x0, x0 + kBandWidth, values[band]);
    }
    glEnd();
}

// A row of squares, one per band, whose alpha is its damped band value (a 32nd of the band's
// sum) in `values` times `opacity`.
void DampedBandBlobs(float* values, const float* spectrum, const float* hann, float opacity) {
    glBegin(GL_QUADS);
    for (int band = 0; band < kBands; ++band) {
        values[band] = Damp(values[band], SafeSpectrumSum(spectrum, band) * hann[band] * 0.03125f, kBandDamping);
        glColor4f(1, 1, 1, values[band] * opacity);
        const float x0 = static_cast<float>(band) * kBandWidth - 1.0f;
        PlainBar(x0, x0 + kBandWidth, kBandWidth);
    }
    glEnd();
}

float TextureSize(float v) { return std::isfinite(v) && v > 0 ? std::min(v, 65536.0f) : 0.0f; }

}  // namespace

bool ChannelFromParameter(float value, int16_t* channel) {
    // Negative values and NaN select nothing, as values of 8 and above do.
    if (!(value >= 0.0f) || value >= 8.0f) return false;
    *channel = static_cast<int16_t>(value);
    return true;
}

float ParameterInRange(float value) { return std::isfinite(value) ? fLimitClamp(value, 0.0f, 255.0f) : 0.0f; }

float ThicknessFromParameter(float value) { return ParameterInRange(value) * 0.015625f + 0.01f; }

float DecibelBandLevel(float bandValue) {
    const float v = bandValue * GetHanningNormalise();
    const float dB = (std::isfinite(v) && v > 0.0f) ? 10.0f * std::log10(v) : -10.0f;
    return (fLimitClamp(dB, -10.0f, 0.0f) + 10.0f) / 10.0f;
}

// 220: the newest buffer of the channel as a thick line across the layer.
void DrawWaveformFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    currentFrequencyInput = ParameterInRange(b->fxParameters1to8[1]) * 10.0f;
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    UseWhiteTexture();
    const NewestSoundBuffer buf = GetNewestSoundBuffer();
    const uint32_t n = CopyChannel(buf, channel);
    if (n < 2) return;  // before the first buffer there is no line to draw
    DrawThickWave(nullptr, channelSamples, n - 1, 1, -1.0f, 2.0f / static_cast<float>(n), 0.0f, 1.0f,
                  ThicknessFromParameter(b->fxParameters1to8[1]));
}

// 221: one damped vertical line per spectrum bin.
void DrawFFTFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    DoFFTOnSoundBuffers(static_cast<uint32_t>(b->layerFrameCounter), channel);
    currentFrequencyInput = ParameterInRange(b->fxParameters1to8[1]) * 10.0f;
    const float* spectrum = GetFFTOutputBuffer(channel);
    float* damped = GetFFTDampedOutputBuffer(channel);
    UseWhiteTexture();
    glBegin(GL_LINES);
    for (int i = 0; i < kSpectrumBins; ++i) {
        damped[i] = Damp(damped[i], spectrum[i], kLineDamping);
        const float x = static_cast<float>(i) / 1024.0f - 1.0f;
        glVertex3f(x, 0, 0);
        glVertex3f(x, damped[i] * 0.01f, 0);
    }
    glEnd();
}

// 223: a row of squares whose alpha follows the bands.
void DrawEQBlobsFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    DoFFTOnSoundBuffers(static_cast<uint32_t>(b->layerFrameCounter), channel);
    const float* spectrum = GetFFTOutputBuffer(channel);
    const float* hann = GetHanningWindow();
    const float opacity = std::isfinite(b->drawStrobeAlpha) ? b->drawStrobeAlpha : 0.0f;
    UseWhiteTexture();
    DampedBandBlobs(blobValues, spectrum, hann, opacity);
}

// 224: bars of the damped linear band values.
void DrawEQBandsFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    DoFFTOnSoundBuffers(static_cast<uint32_t>(b->layerFrameCounter), channel);
    const float* spectrum = GetFFTOutputBuffer(channel);
    const float* hann = GetHanningWindow();
    UseWhiteTexture();
    DampedBandBars(bandValues, spectrum, hann);
}

// 227: bars of damped decibel band levels, each showing its slice of the layer's picture.
void DrawVUMeterFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    DoFFTOnSoundBuffers(static_cast<uint32_t>(b->layerFrameCounter), channel);
    currentFrequencyInput = ParameterInRange(b->fxParameters1to8[1]) * 10.0f;
    const float* spectrum = GetFFTOutputBuffer(channel);
    const float* hann = GetHanningWindow();
    const float W = TextureSize(b->textureWidth), H = TextureSize(b->textureHeight);
    glBegin(GL_QUADS);
    for (int band = 0; band < kBands; ++band) {
        vuBandLevels[band] =
            Damp(vuBandLevels[band], DecibelBandLevel(SafeSpectrumSum(spectrum, band) * hann[band]), kBandDamping);
        const float x0 = static_cast<float>(band) * kBandWidth - 1.0f;
        TexturedBar(x0, x0 + kBandWidth, vuBandLevels[band], static_cast<int>(W * static_cast<float>(band) / 32.0f),
                    static_cast<int>(W * static_cast<float>(band + 1) / 32.0f), H);
    }
    glEnd();
}

// 230: four sine waves whose amplitudes follow the four lowest bands.
void DrawVUMeterSineBounceFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    DoFFTOnSoundBuffers(static_cast<uint32_t>(b->layerFrameCounter), channel);
    currentFrequencyInput = ParameterInRange(b->fxParameters1to8[1]) * 10.0f;
    const float* spectrum = GetFFTOutputBuffer(channel);
    const float* hann = GetHanningWindow();
    for (int band = 0; band < kBands; ++band)
        sineBandLevels[band] =
            Damp(sineBandLevels[band], DecibelBandLevel(SafeSpectrumSum(spectrum, band) * hann[band]), kBandDamping);
    if (!sineInit) {
        for (int k = 0; k < 1600; ++k) sineLookup[k] = static_cast<float>(std::sin(k / 1600.0 * 201.0619264));
        sineInit = true;
    }
    const float t = ThicknessFromParameter(b->fxParameters1to8[1]);
    for (int band = 0; band < 4; ++band) {
        const uint32_t n = 50u * static_cast<uint32_t>(band + 1);
        DrawThickWave(nullptr, sineLookup, n, 1, -1.0f, 2.0f / static_cast<float>(n), 0.0f, sineBandLevels[band] * 4.0f, t);
    }
}

// 228: one bar of the channel's damped peak level.
void DrawSoundInputLevelFromOneChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    const NewestSoundBuffer buf = GetNewestSoundBuffer();
    oneChannelLevels[channel] = Damp(oneChannelLevels[channel], ChannelPeak(buf, channel), kBandDamping);
    const float W = TextureSize(b->textureWidth), H = TextureSize(b->textureHeight);
    glBegin(GL_QUADS);
    TexturedBar(-1.0f, 1.0f, oneChannelLevels[channel], 0, static_cast<int>(W), H);
    glEnd();
}

// 229: one bar per input channel (the first eight).
void DrawSoundInputLevelFromAllChannels(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    SetUpDefaultPerspectiveViewGeometry(b);
    const NewestSoundBuffer buf = GetNewestSoundBuffer();
    // Only eight levels are kept: an input with more channels shows its first eight.
    const int shown = static_cast<int>(std::min<uint32_t>(buf.channels, kAnalysedChannels));
    if (shown == 0) return;
    const float W = TextureSize(b->textureWidth), H = TextureSize(b->textureHeight);
    const float width = 2.0f / static_cast<float>(shown);
    glBegin(GL_QUADS);
    for (int c = 0; c < shown; ++c) {
        allChannelLevels[c] = Damp(allChannelLevels[c], ChannelPeak(buf, c), kBandDamping);
        const float x0 = static_cast<float>(c) * width - 1.0f;
        TexturedBar(x0, x0 + width, allChannelLevels[c], static_cast<int>(W * static_cast<float>(c) / shown),
                    static_cast<int>(W * static_cast<float>(c + 1) / shown), H);
    }
    glEnd();
}

namespace {

// The vectorscope's and the round sound's line through `n` points: with the thickness parameter
// at 0 a smoothed GL line loop through them all, else a thick line (`flags` for
// DrawThickLineFromPoints) through the first `most`. `pointAt(j)` answers point j as an (x, y)
// pair; it is asked once per point, in order.
template <class PointAt>
void DrawChannelLine(const VISUALFX_PLUGIN_DRAW_BLOCK* b, uint32_t flags, uint32_t n, uint32_t most, PointAt pointAt) {
    const bool smooth = ParameterInRange(b->fxParameters1to8[1]) == 0.0f;
    if (smooth) {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glLineWidth(2.0f);
        glBegin(GL_LINE_LOOP);
    }
    uint32_t kept = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const auto [x, y] = pointAt(j);
        if (smooth) {
            glVertex3f(x, y, 0);
        } else if (kept < most) {
            linePoints[2 * kept] = x;
            linePoints[2 * kept + 1] = y;
            ++kept;
        }
    }
    if (smooth) {
        glEnd();
        glLineWidth(1.0f);
        glDisable(GL_LINE_SMOOTH);
    } else if (kept >= 2) {
        DrawThickLineFromPoints(flags, linePoints, kept - 1, 2, ThicknessFromParameter(b->fxParameters1to8[1]));
    }
}

}  // namespace

// 225: the channel against a 250 Hz reference sine.
void DrawPhaseVectorscopeFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    const float step = static_cast<float>(2.0 * 250.0 * 3.14159265359 / 44100.0);
    UseWhiteTexture();
    const NewestSoundBuffer buf = GetNewestSoundBuffer();
    const uint32_t n = CopyChannel(buf, channel);
    if (n == 0) return;
    float& phase = vectorscopePhase[channel];
    DrawChannelLine(b, 0, n, kVectorscopePoints, [&](uint32_t j) {
        const float x = channelSamples[j], y = std::sin(phase) * 0.5f;
        phase += step;
        if (phase > 10000000.0f) phase = 0;
        return std::pair{x, y};
    });
}

// 226: the channel wrapped once around a circle of radius 1 + sample, from the top, clockwise.
void DrawRoundSoundFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    DoFFTOnSoundBuffers(static_cast<uint32_t>(b->layerFrameCounter), channel);
    const NewestSoundBuffer buf = GetNewestSoundBuffer();
    const uint32_t n = CopyChannel(buf, channel);
    if (n == 0) return;  // no buffer yet: no circle to go round
    const float step = 6.28318530718f / static_cast<float>(n);
    float& phase = roundSoundPhase[channel];
    phase = 0;
    UseWhiteTexture();
    DrawChannelLine(b, 1, n, kRoundSoundPoints, [&](uint32_t j) {
        const float r = channelSamples[j] + 1.0f;
        const float x = r * std::sin(phase), y = r * std::cos(phase);
        phase += step;
        return std::pair{x, y};
    });
}

namespace {
// Nothing writes the envelope store (its hook is empty): it stays zero.
float incomingSoundEnvelope[kAnalysedChannels][kEnvelopePoints];
int32_t whichSoundInputDevice = 0;
float envelopePhase = 0;
float envelopeBands[kBands];
float envelopeBlobs[kBands];
float envelopeLevels[kAnalysedChannels];

void EnvelopeLines() {
    glBegin(GL_LINES);
    for (int i = 0; i < kEnvelopePoints; ++i)
        glVertex3f(static_cast<float>(i) * 0.01f - 1.0f, incomingSoundEnvelope[0][i] * 10.0f, 0);
    glEnd();
}

}  // namespace

int SetWhichTolvarSoundInputDevice(int32_t device) {
    whichSoundInputDevice = device;
    return 0;
}

void DrawSoundEnvelopeFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    SetUpDefaultPerspectiveViewGeometry(b);
    EnvelopeLines();
}

int DrawSoundEnvelope(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    const float p1 = b->fxParameters1to8[0];
    const int mode = std::isfinite(p1) ? static_cast<int>(fLimitClamp(p1, -1.0f, 255.0f)) : -1;
    SetUpDefaultPerspectiveViewGeometry(b);
    glPointSize(2.0f);
    glColor4f(1, 1, 1, 1);
    currentFrequencyInput = ParameterInRange(b->fxParameters1to8[1]) * 10.0f;
    const NewestSoundBuffer buf = GetNewestSoundBuffer();
    const float* hann = GetHanningWindow();
    switch (mode) {
        case 0: EnvelopeLines(); break;
        case 1: {
            const uint32_t C = std::min<uint32_t>(buf.channels, kAnalysedChannels);
            if (C == 0 || buf.frames == 0) break;
            glBegin(GL_POINTS);
            for (uint32_t c = 0; c < C; ++c) {
                const float yc = static_cast<float>(c) * 2.0f / static_cast<float>(C) - 1.0f;
                for (uint32_t j = 0; j < buf.frames; ++j)
                    glVertex3f(static_cast<float>(j) * 2.0f / static_cast<float>(buf.frames) - 1.0f,
                               yc + SampleOf(buf, j, static_cast<int>(c)), 0);
            }
            glEnd();
            break;
        }
        case 3: DrawWaterfall(b); break;
        case 4: {
            if (buf.frames == 0) break;
            glColor4f(0, 0, 1, 1);
            glBegin(GL_LINE_LOOP);
            for (uint32_t j = 0; j < buf.frames; ++j) {
                glVertex3f(SampleOf(buf, j, 0), std::sin(envelopePhase) * 0.1f, 0);
                envelopePhase += currentFrequencyInput * 2.0f * 3.14159265359f / 44100.0f;
                if (envelopePhase > 10000000.0f) envelopePhase = 0;  // kept in a range a float can step
            }
            glEnd();
            break;
        }
        case 5:
        case 6: {
            DoFFTOnSoundBuffers(static_cast<uint32_t>(b->layerFrameCounter), 0);
            const float* spectrum = GetFFTOutputBuffer(0);
            if (mode == 5) DampedBandBars(envelopeBands, spectrum, hann);
            DampedBandBlobs(envelopeBlobs, spectrum, hann, 1.0f);
            break;
        }
        case 7: {
            const int shown = static_cast<int>(std::min<uint32_t>(buf.channels, kAnalysedChannels));
            if (shown == 0) break;
            const float width = 2.0f / static_cast<float>(shown);
            glBegin(GL_QUADS);
            for (int c = 0; c < shown; ++c) {
                envelopeLevels[c] = Damp(envelopeLevels[c], ChannelPeak(buf, c), kBandDamping);
                const float x0 = static_cast<float>(c) * width - 1.0f;
                PlainBar(x0, x0 + width, envelopeLevels[c]);
            }
            glEnd();
            break;
        }
        default: break;
    }
    DoneWithSoundBuffers();
    return 1;
}

const float* GetEnvelopeBandValues() { return envelopeBands; }
const float* GetEnvelopeBlobValues() { return envelopeBlobs; }

Drawer DrawerForFX(int fxId) {
    static constexpr Drawer kDrawers[11] = {
        &DrawWaveformFromChannel,         &DrawFFTFromChannel,
        &DrawWaterfall,                   &DrawEQBlobsFromChannel,
        &DrawEQBandsFromChannel,          &DrawPhaseVectorscopeFromChannel,
        &DrawRoundSoundFromChannel,       &DrawVUMeterFromChannel,
        &DrawSoundInputLevelFromOneChannel, &DrawSoundInputLevelFromAllChannels,
        &DrawVUMeterSineBounceFromChannel,
    };
    if (fxId < 220 || fxId > 230) return nullptr;
    return kDrawers[fxId - 220];
}

const float* GetBlobValues() { return blobValues; }
const float* GetBandValues() { return bandValues; }
const float* GetVUBandLevels() { return vuBandLevels; }
const float* GetSineBandLevels() { return sineBandLevels; }
const float* GetOneChannelLevels() { return oneChannelLevels; }
const float* GetAllChannelLevels() { return allChannelLevels; }
float GetCurrentFrequencyInput() { return currentFrequencyInput; }

void ResetSoundscopeForTest() {
    ResetAnalysisForTest();
    ResetUtilitiesForTest();
    ResetWaterfallForTest();
    currentFrequencyInput = 0;
    std::memset(blobValues, 0, sizeof blobValues);
    std::memset(bandValues, 0, sizeof bandValues);
    std::memset(vuBandLevels, 0, sizeof vuBandLevels);
    std::memset(sineBandLevels, 0, sizeof sineBandLevels);
    std::memset(oneChannelLevels, 0, sizeof oneChannelLevels);
    std::memset(allChannelLevels, 0, sizeof allChannelLevels);
    std::memset(vectorscopePhase, 0, sizeof vectorscopePhase);
    std::memset(roundSoundPhase, 0, sizeof roundSoundPhase);
    std::memset(envelopeBands, 0, sizeof envelopeBands);
    std::memset(envelopeBlobs, 0, sizeof envelopeBlobs);
    std::memset(envelopeLevels, 0, sizeof envelopeLevels);
    envelopePhase = 0;
    whichSoundInputDevice = 0;
}

}  // namespace soundscope
