// Effect 222: a scrolling spectrogram per channel, one 1024 x 512 grey chart whose newest column
// sits at the right edge of a square in the middle of the layer.
#include <cmath>
#include <cstring>

#include "plugins/soundscope/soundscope.h"

namespace soundscope {

namespace {
// The charts' pixels are static storage (16 MB), never allocated at run time.
uint32_t gChartPixels[kAnalysedChannels][kWaterfallColumns * kWaterfallRows];
WATERFALL_CHART theWaterfalls[kAnalysedChannels];
uint32_t oneUpdatedWaterfallLine[kWaterfallRows];

void DefineWholeImage(WATERFALL_CHART* chart) {
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, chart->textureID);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, kWaterfallColumns, kWaterfallRows, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, chart->pixels);
}
}  // namespace

WATERFALL_CHART* GetWaterfallChart(int16_t channel) {
    if (channel < 0 || channel >= kAnalysedChannels) return nullptr;
    WATERFALL_CHART* c = &theWaterfalls[channel];
    if (!c->pixels) c->pixels = gChartPixels[channel];
    return c;
}

void SetUpWaterfallTexture() {
    for (int16_t i = 0; i < kAnalysedChannels; ++i) {
        WATERFALL_CHART* chart = GetWaterfallChart(i);
        if (chart->textureID != 0) continue;
        glGenTextures(1, &chart->textureID);
        DefineWholeImage(chart);
    }
}

void ClearWaterfall(WATERFALL_CHART* chart) {
    if (!chart || chart->textureID == 0) return;
    for (int i = 0; i < kWaterfallColumns * kWaterfallRows; ++i) chart->pixels[i] = 0xFF000000u;
    DefineWholeImage(chart);
    ++chart->clears;
}

uint8_t WaterfallGrey(float value) {
    // A sample that is not a number reaches the spectrum as such: it counts as silence here
    // rather than going through the integer conversion.
    if (!std::isfinite(value)) return 0;
    const float v = fLimitClamp(value * 10.0f, 0.0f, 255.0f);
    return static_cast<uint8_t>(v);
}

void UpdateRowOfWaterfallChart(WATERFALL_CHART* chart, const float* spectrum, int16_t) {
    if (!chart || !spectrum) return;
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, chart->textureID);
    for (int i = 0; i < kWaterfallRows; ++i) {
        const uint32_t g = WaterfallGrey(spectrum[i]);
        oneUpdatedWaterfallLine[i] = 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, chart->column, 0, 1, kWaterfallRows, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, oneUpdatedWaterfallLine);
    chart->column = static_cast<int16_t>(chart->column + 1);
    if (chart->column >= kWaterfallColumns) chart->column = 0;
}

void DrawWaterfall(const VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    int16_t channel;
    if (!ChannelFromParameter(b->fxParameters1to8[0], &channel)) return;
    WATERFALL_CHART* chart = GetWaterfallChart(channel);
    SetUpWaterfallTexture();
    const float intensity = std::isfinite(b->intensity) ? b->intensity : 0.0f;
    // Fading the layer up from 0 starts an empty chart.
    if (chart->lastIntensity == 0.0f && intensity > chart->lastIntensity) {
        ClearWaterfall(chart);
        chart->column = 0;
    }
    chart->lastIntensity = intensity;
    const uint32_t counter = static_cast<uint32_t>(b->layerFrameCounter);
    DoFFTOnSoundBuffers(counter, channel);
    if (chart->lastFrameCounter != counter) {
        chart->lastFrameCounter = counter;
        UpdateRowOfWaterfallChart(chart, GetFFTOutputBuffer(channel), kWaterfallRows);
    }
    SetUpDefaultPerspectiveViewGeometry(b);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, chart->textureID);
    const float column = static_cast<float>(chart->column);
    const float f = 1.0f - column / 1023.0f;
    glBegin(GL_QUADS);
    // The newer part, columns 0 to `column`, at the right.
    glTexCoord2f(0, 0);
    glVertex3f(f - 0.5f, -0.5f, 0);
    glTexCoord2f(column, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glTexCoord2f(column, 512);
    glVertex3f(0.5f, 0.5f, 0);
    glTexCoord2f(0, 512);
    glVertex3f(f - 0.5f, 0.5f, 0);
    // The older part, columns `column` + 1 to 1024, at the left.
    glTexCoord2f(column + 1, 0);
    glVertex3f(-0.5f, -0.5f, 0);
    glTexCoord2f(1024, 0);
    glVertex3f(f - 0.5f, -0.5f, 0);
    glTexCoord2f(1024, 512);
    glVertex3f(f - 0.5f, 0.5f, 0);
    glTexCoord2f(column + 1, 512);
    glVertex3f(-0.5f, 0.5f, 0);
    glEnd();
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

void ResetWaterfallForTest() {
    for (int i = 0; i < kAnalysedChannels; ++i) {
        theWaterfalls[i] = WATERFALL_CHART{};
        std::memset(gChartPixels[i], 0, sizeof gChartPixels[i]);
    }
}

}  // namespace soundscope
