// The sound-driven geometry FX: "Sound Intensity ch1" to "ch8" (ids 110..117) let the smoothed
// level of one input channel change one drawing value of the layer (intensity, position, size,
// current frame or a colour FX parameter), with an optional overlay of the level, thresholds and
// output; "Spectrograph" (id 123) draws the sound itself in the layer's place. Render task only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/attrkeys.h"
#include "engine/layer.h"

namespace orv {

constexpr int32_t kSoundModifierFirstFx = 110;
constexpr int32_t kSpectrographFx = 123;

struct AUDIO_INTENSITY_OVERLAY_INFO {
    uint8_t enabled = 0;
    float level = 0;  // the smoothed level, the input
    float dB = 0;
    float output = 0;  // the scaled value the modes apply
    float scaleMin = 0, scaleMax = 0;
    float thresholdMinDB = 0, thresholdMaxDB = 0;
};

// The drawing values a modifier may change for this frame.
struct SOUND_MODIFIED_DRAW {
    float alpha = 0;
    float x = 0, y = 0;
    float size = 0, absSize = 0;
};

void DrawSomethingWithSoundModifiers(ONEGLMOVIE* layer);
void DrawSomethingWithAudio(ONEGLMOVIE* layer);
float ParameterConvolution(int32_t channel, int16_t a = 100, int16_t b = 50, int16_t c = 0, int16_t d = 7, int16_t e = 0);
void DoAudioParameterClippingScaling(ONEGLMOVIE* layer, AUDIO_INTENSITY_OVERLAY_INFO* info);
float convertIntensityToDBScale(float x, float floorMagnitude, float ceilingMagnitude);
float approxLn2(float x);
// Applies mode `mode` (FX 1) to the drawing values; false (nothing changed) for a value outside
// the table. Mode 40 sets the layer's current frame; the colour modes answer the temporary value
// of their colour FX parameter in *colourValue and its number in *colourParameter.
bool ApplySoundModifier(ONEGLMOVIE* layer, int32_t mode, const AUDIO_INTENSITY_OVERLAY_INFO& info,
                        SOUND_MODIFIED_DRAW* draw, int32_t* colourParameter, float* colourValue);
// The overlay's four texts, top to bottom.
std::vector<std::string> SoundOverlayTexts(const AUDIO_INTENSITY_OVERLAY_INFO& info);
void DrawSoundInfoOverlay(ONEGLMOVIE* layer, const AUDIO_INTENSITY_OVERLAY_INFO& info);

// The shapes of the spectrograph: one primitive (GL_QUADS, GL_POINTS, GL_LINES, GL_LINE_LOOP,
// GL_TRIANGLE_STRIP) and its points; colours only for mode 12. Empty for modes that draw nothing.
struct SPECTROGRAPH_SHAPE {
    uint32_t primitive = 0;
    std::vector<float> xy;     // x, y pairs
    std::vector<float> rgb;    // per point (mode 12)
};
void BuildSpectrographShapes(int32_t mode, std::vector<SPECTROGRAPH_SHAPE>* shapes);

const PREFS_ATTRIBUTE_KEY_VALUE* GetSoundModifierParameterChannelKeysAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSoundModifierHUDChannelKeysAutoInit(unsigned long flags, unsigned long* count);
int32_t GetSoundInputModifierExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);
int32_t WriteVisFXSoundInputModifierHTML(unsigned long flags, std::FILE* file, unsigned long ignored);

// The smoothed levels back to 0 (tests).
void ResetSoundFXForTest();

}  // namespace orv
