// The sound visualiser's own parts: its copy of the sound input, the spectra made from it, the
// eleven drawers and the small drawing helpers they share. Everything here is internal to the
// plug-in (hidden visibility); plugin_entry.cpp exports the entry points the host looks up.
//
// Threads: AdvancedSoundInput runs on the host's sound-input thread and only copies into the ring;
// everything else runs on the host's render task (or the thread that loads the plug-in, for the
// start message), one call at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/visualfx_plugin_api.h"
#include "platform/gl/gl.h"

namespace soundscope {

// ---- Sound input ring -------------------------------------------------------------------------

// Enough slots that the newest 4096 frames are held even when the input delivers 64-frame
// buffers, with the slot being written and one more to spare.
constexpr int kRingSlots = 80;
constexpr uint32_t kSlotBytes = 200000;
constexpr uint32_t kSlotFloats = kSlotBytes / 4;
constexpr int kAnalysedChannels = 8;
constexpr int kFFTSize = 4096;
constexpr int kSpectrumBins = kFFTSize / 2;

struct SOUND_SLOT {
    uint32_t mNumberChannels = 0;
    uint32_t mDataByteSize = 0;
    uint32_t numSamplesInBuffer = 0;  // frames held by this slot
    float* mData = nullptr;
};

struct SOUND_INPUT_RING {
    SOUND_SLOT slots[kRingSlots];
    // Index of the newest filled slot, published after the slot is written (release) and read
    // before a slot is looked at (acquire).
    std::atomic<int16_t> currentBuffer{0};
    // Set when the writer first comes back to slot 0: the ring holds a full turn of buffers.
    std::atomic<bool> wrapped{false};
    std::atomic<bool> anyBuffer{false};
    // Counted up (release) each time the render task has finished reading slots, and read
    // (acquire) by the writer before it reuses a slot: reads of a slot happen before the writer
    // overwrites it, one turn of the ring later.
    std::atomic<uint32_t> readsDone{0};
};
extern SOUND_INPUT_RING soundInputChannelsData;

int InitialiseAdvancedSoundInput();
void AdvancedSoundInput(void* bufferList);  // a VISUALFX_SOUND_BUFFER_LIST*
bool IsAdvancedSoundInputInitialised();

// The newest buffer as the drawers see it: frames of `channels` interleaved floats; 0 frames
// before the first buffer.
struct NewestSoundBuffer {
    const float* data = nullptr;
    uint32_t channels = 0;
    uint32_t frames = 0;
};
NewestSoundBuffer GetNewestSoundBuffer();
// The render task has finished reading what GetNewestSoundBuffer gave it.
void DoneWithSoundBuffers();
// Sample `frame` of `channel` of a buffer: 0 for a channel the buffer lacks and for a sample that
// is not a finite number.
float SampleOf(const NewestSoundBuffer& b, uint32_t frame, int channel);

// ---- Analysis ---------------------------------------------------------------------------------

void InitialiseFFT();
void DoFFTOnSoundBuffers(uint32_t frameCounter, int16_t channel);
void DoFFTOnAudioBuffer(float* samples, float* spectrum, int16_t count);
float* GetFFTInputBuffer(int16_t channel);
float* GetFFTOutputBuffer(int16_t channel);
float* GetFFTDampedOutputBuffer(int16_t channel);
void SetUpHammingWindow(float* window, int16_t n);
void SetUpHanningWindow(float* window, int16_t n);
const float* GetHanningWindow();
float GetHanningNormalise();
float HanningWindowConvolveAtFrequency(const float* spectrum, int16_t firstBin);
float getCurrentMaximumValue();
// Analyses run since load (tests count them).
uint32_t GetFFTRunCount();

// ---- Drawers ----------------------------------------------------------------------------------

// FX parameter 1 as a channel 0 to 7; false (nothing to draw) for anything else, NaN included.
bool ChannelFromParameter(float value, int16_t* channel);
// FX parameter 2 held to the host's range 0 to 255 (0 when not a number).
float ParameterInRange(float value);
float ThicknessFromParameter(float value);

void DrawWaveformFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawFFTFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawWaterfall(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawEQBlobsFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawEQBandsFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawPhaseVectorscopeFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawRoundSoundFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawVUMeterFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawSoundInputLevelFromOneChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawSoundInputLevelFromAllChannels(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
void DrawVUMeterSineBounceFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);

// Two drawers no FX id selects: the envelope line (the store stays zero: nothing writes it) and
// the multi-mode drawer whose mode is FX parameter 1 (0 envelope, 1 points of every channel,
// 3 waterfall, 4 a line loop against FX 2 x 10 Hz, 5 bands and blobs, 6 blobs, 7 channel levels).
void DrawSoundEnvelopeFromChannel(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
int DrawSoundEnvelope(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
int SetWhichTolvarSoundInputDevice(int32_t device);
constexpr int kEnvelopePoints = 200;
const float* GetEnvelopeBandValues();
const float* GetEnvelopeBlobValues();

// The drawer of an FX id, or null outside 220 to 230.
using Drawer = void (*)(const VISUALFX_PLUGIN_DRAW_BLOCK*);
Drawer DrawerForFX(int fxId);

// Damped state the tests look at.
const float* GetBlobValues();
const float* GetBandValues();
const float* GetVUBandLevels();
const float* GetSineBandLevels();
const float* GetOneChannelLevels();
const float* GetAllChannelLevels();
float GetCurrentFrequencyInput();
// The decibel level of a band value S x h, 0 to 1.
float DecibelBandLevel(float bandValue);

// ---- Waterfall --------------------------------------------------------------------------------

constexpr int kWaterfallColumns = 1024;
constexpr int kWaterfallRows = 512;
struct WATERFALL_CHART {
    int16_t column = 0;
    GLuint textureID = 0;
    uint32_t lastFrameCounter = 0;
    uint32_t* pixels = nullptr;  // kWaterfallColumns x kWaterfallRows words 0xAARRGGBB, static storage
    float lastIntensity = 0;
    uint32_t clears = 0;  // times cleared (tests)
};
WATERFALL_CHART* GetWaterfallChart(int16_t channel);
void SetUpWaterfallTexture();
void ClearWaterfall(WATERFALL_CHART* chart);
void UpdateRowOfWaterfallChart(WATERFALL_CHART* chart, const float* spectrum, int16_t count);
// The grey level of one spectrum value in a waterfall column.
uint8_t WaterfallGrey(float value);

// ---- Drawing helpers --------------------------------------------------------------------------

float fLimitClamp(float value, float minimum, float maximum);
void ReduceToUnit(float vector[3]);
void calc2dNormal(const float p0[2], const float p1[2], float normal[3]);
void calc3dNormal(const float points[9], float normal[3]);
void DrawThickWave(void* ignored, const float* samples, uint32_t segments, int32_t stride, float x0, float xStep,
                   float y0, float yScale, float thickness);
void DrawThickLineFromPoints(uint32_t flags, const float* points, uint32_t segments, uint32_t stride, float thickness);
int SetUpDefaultPerspectiveViewGeometry(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
int SetUpDefaultOrthogonalViewGeometry(const VISUALFX_PLUGIN_DRAW_BLOCK* b);
GLuint GetTinyWhiteTextureID();
uint32_t GetTinyWhiteTextureCreations();
int floorOfLn2(float f);
float approxLn2(float f);
int testFastLog();

// Every piece of state back to load time (tests; GL names are forgotten, not deleted).
void ResetSoundscopeForTest();

}  // namespace soundscope
