// The 32 layer records and their 82 parameter slots.
//
// Threads (see engine.h for the whole model): fields that more than one thread reads or writes
// while the render task runs are std::atomic (a slot's value, the hand-off frames, the texture
// load state, the play range). The fade state of a slot belongs to the render task; other threads
// never write it directly but post their set-ups (parameters.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/cue_parameter.h"

namespace orv {

constexpr int kMaxLayers = 32;
constexpr int kMaxOutputs = 4;
constexpr int kMaxMixes = 32;

// Opaque handles of the media layer, filled by movie opening.
struct ORV_MOVIE;
struct ORV_IMAGE_BUFFER;
struct ONE_ORVANE_GENPLUGIN;

struct ORV_MOVIE_TIME {
    int64_t value = 0;
    int32_t scale = 0;
    void* base = nullptr;
};

struct ORV_RECT16 {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
};

struct ONE_PARAMETER {
    std::atomic<float> value{0.0f};      // current value, internal scale; what every reader uses
    std::atomic<int32_t> rawInput{0};    // last raw DMX value
    std::atomic<float> angle{0.0f};      // rotation parameters: applied angle in degrees
    std::atomic<float> spin{0.0f};       // rotation parameters: degrees added each frame
    // Fade state (render task only).
    float fadeValue = 0.0f;
    float fadeTarget = 0.0f;
    float fadeStep = 0.0f;
    float fadePhase = 0.0f;
    float fadeSeconds = 0.0f;
    float fadeOption = 0.0f;
    float fadeFrom = 0.0f;
    float fadeTo = 0.0f;
    float fadeShape = 0.0f;
    int16_t holdFrames = 0;
    int32_t stepsLeft = 0;
    int32_t holdCounter = 0;
    int32_t repeatCount = 0, repeatPeriod = 0;
    ONEORVANEIIICUEPARAMETER fadeEntry;  // running fade's entry; fadeType 0 = no fade
    std::atomic<int32_t> fadeType{0};    // copy of fadeEntry.fadeType readable from any thread
    float previousValue = 0.0f;          // value at the previous frame's change check
    std::atomic<int16_t> changeCounter{0};
};

struct ONEGLMOVIE {
    int16_t layerIndex = 0;
    ORV_MOVIE* movie = nullptr;
    ORV_MOVIE_TIME movieTime;
    int32_t movieDuration = 0;
    int32_t currentMovieTime = 0;
    void* videoTrack = nullptr;
    void* videoMedia = nullptr;
    uint32_t codecType = 0;
    uint32_t mediaType = 0;
    int32_t soundTrackCount = 0;
    int32_t frameDuration = 0;
    uint8_t needsMoviesTask = 0;
    std::atomic<int32_t> frameCount{0};  // 0 nothing, 1 still, >1 movie
    uint8_t hasTimecode = 0;
    uint8_t timecodeDef[14] = {};
    uint8_t startTimecode[4] = {};
    uint8_t hasOverrideTimecode = 0;
    uint8_t overrideTimecode[4] = {};
    int16_t syncTimecode[4] = {};
    uint8_t timecodeResync = 0;
    ORV_IMAGE_BUFFER* imageBuffer = nullptr;
    // The movie's image: its pixel format and size belong to the movie thread (movie opening,
    // the placeholder texture and the uploads); the render task never reads or writes them. It
    // reads the size of the layer's movie textures from `movieTextureSize`, which the movie thread
    // publishes whenever it sets `movieBox` (SetLayerMovieBox, texture_load.h).
    int32_t pixelFormat = 32;
    ORV_RECT16 movieBox;
    int16_t movieHeight = 0, movieWidth = 0;
    std::atomic<uint32_t> movieTextureSize{0x00010001u};  // (width << 16) | height
    // The size of a picture the layer takes from elsewhere (another layer, a mix, a live input,
    // the open-white texture); 0 while it shows its own movie. Render task only.
    int16_t sourceWidth = 0, sourceHeight = 0;
    // Set by the render task when the layer's source changes between a live input and a movie:
    // the movie thread then replaces the layer's textures by the placeholder.
    std::atomic<uint8_t> placeholderRequest{0};
    float vpX = 0, vpY = 0, vpW = 0, vpH = 0;
    uint32_t currentTexture = 0;
    uint32_t textureA = 0, textureB = 0, textureC = 0;
    uint32_t previousTexture = 0;
    std::atomic<uint8_t> newFrame{0};
    std::atomic<uint8_t> uploadPending{0};
    std::atomic<int32_t> textureLoadState{0};
    float uploadCount = 0;
    int32_t requestedFrame = -1;
    int32_t uploadedFrame = 0;
    int32_t stillLoadingCount = 0;
    std::atomic<int32_t> playedFrames{0};
    int32_t playedFramesAtSample = 0;
    int16_t playedFramesPerSecond = 0;
    std::atomic<int32_t> waitedFrames{0};
    int32_t waitedFramesAtSample = 0;
    int16_t waitedFramesPerSecond = 0;
    uint8_t playingWithAudio = 0;
    uint8_t textureReady = 0;
    float inPointFrame = 0, outPointFrame = 0;
    std::atomic<float> loopStart{0.0f}, loopEnd{0.0f};
    char infoString[512] = {};
    std::atomic<int16_t> timecodeError{0};
    float appliedRate = 0;
    std::atomic<int32_t> loadedMovieKey{-1};
    uint8_t needsTextureSetUp = 0;  // movie thread only
    float sinePhase = 0;
    float frameAccumulator = 0;
    float displayedFrame = 0;
    // Frame blending of the colour FX designs: the output frame at which the layer's texture was
    // last examined, the texture seen then, and a flag flipped at every texture change.
    int32_t frameBlendFrameCount = 0;
    uint32_t frameBlendTexture = 0;
    uint8_t frameBlendToggle = 0;
    uint8_t videoInputActive = 0, isVideoInput = 0;
    uint8_t strobeOn = 0;
    int32_t strobeCounter = 0;
    std::atomic<int32_t> layerFrameCounter{0};
    uint8_t directFrameLoading = 0;
    std::array<ONE_PARAMETER, 82> parameters;
    float drawStrobeAlpha = 0;
    float drawSize = 0, drawAbsSize = 0;
    float drawAspectY = 0, drawAspectX = 0;
    float drawTextureAspect = 0;
    float drawVideoAspect = 1.0f;
    float drawXPos = 0, drawYPos = 0;
    float previousIntensity = 0;
    int16_t drawTextureWidth = 0, drawTextureHeight = 0;
    int16_t drawFxValue = 0;
    int16_t drawFxId = 0;
    const ONE_ORVANE_GENPLUGIN* drawFxRow = nullptr;
    uint8_t imageDescription[86] = {};
    const int64_t* frameTimes = nullptr;
    uint32_t fragmentTarget = 0x8804;
    std::atomic<int32_t> previousFrame{0}, nextFrame{0};
    int32_t previousPlayMode = 0;
    uint8_t bounceBackwards = 0;
};

// The integer part of a value (toward zero), held to the 32-bit range; 0 for NaN. Slot values
// can hold anything a float can, so every conversion to an integer goes through here.
inline int32_t TruncToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}
// The same into 0..0xFFFFFFFF (bit sets kept in a float).
inline uint32_t TruncToUInt32(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

// Sets the layer's frame count and its "Layer/MovieLength" slot (79) together: effects that scale
// by the movie's length (the sound modifier's "inframe") read the slot like any other parameter.
inline void SetLayerFrameCount(ONEGLMOVIE* layer, int32_t frames) {
    layer->frameCount.store(frames);
    layer->parameters[79].value.store(static_cast<float>(frames));
}

// The layer record, or null when the index is negative or not below the current layer count.
ONEGLMOVIE* GetGLMovie(int32_t layer);
// The record whatever the layer count (0..31), for start-up and tests; null outside.
ONEGLMOVIE* GetGLMovieStorage(int32_t layer);

// A private copy of a whole layer record (every field, the parameters' values and fade state
// included) for pages that draw a layer with changed settings and must leave the live record
// alone. The copy shares the original's movie and textures; it owns nothing.
void CopyGLMovieRecord(ONEGLMOVIE* to, const ONEGLMOVIE& from);

// Sets every layer parameter with a default back to it (cancelling fades); mode 1 then sets the
// intensity to 0, mode 2 the file to 1.
void ResetLayerParameters(int32_t mode, int32_t layer);
// Makes every live layer reload its movie and the panels forget their displayed files.
void ResetAllCurrentlyLoadedMovies();
ORV_IMAGE_BUFFER* GetOrvaneIIIMovieGWorld(int32_t layer, int32_t* width, int32_t* height);
int32_t GetOrvIIIMovieLoopPoints(int32_t layer, int32_t* in, int32_t* out);
void SetOrvaneMovieInfoString(int32_t layer, const char* text);

}  // namespace orv
