/*
 * Keeps the layer records in one static array and gives the engine pointers into it, so callers
 * work on the live records and free nothing. GetGLMovie is the gate for the live layers: the
 * reset, image, loop-point and info-string functions go through it and do nothing for an index it
 * refuses. Resets do not touch the slots here but pass each default to the controller setter.
 * Copying a record goes field by field, because the atomics in it rule out plain assignment.
 */
#include "engine/layer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "engine/controllers.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"

namespace orv {
namespace {

std::array<ONEGLMOVIE, kMaxLayers> theGLMovie;

// Each record knows its own index from the start (start-up writes it again).
const bool gIndexesSet = [] {
    // Objects in one source file are initialised in the order they are defined, so the array above
    // is constructed before this runs. Keep this below the array.
    for (int i = 0; i < kMaxLayers; ++i) theGLMovie[static_cast<size_t>(i)].layerIndex = static_cast<int16_t>(i);
    return true;
}();

}  // namespace

// The index is checked against the live layer count alone, so that count must stay within
// kMaxLayers. The pointer leads into static storage and stays valid, but the same index is refused
// once the count drops to it or below.
ONEGLMOVIE* GetGLMovie(int32_t layer) {
    if (layer < 0 || layer >= GetNumOrv3Layers()) return nullptr;
    return &theGLMovie[static_cast<size_t>(layer)];
}

// With 8 live layers, index 20 gives a record here and null from GetGLMovie.
ONEGLMOVIE* GetGLMovieStorage(int32_t layer) {
    if (layer < 0 || layer >= kMaxLayers) return nullptr;
    return &theGLMovie[static_cast<size_t>(layer)];
}

void ResetLayerParameters(int32_t mode, int32_t layer) {
    // Used as a range check; the values are written by layer number further down.
    if (!GetGLMovie(layer)) return;
    for (int32_t p = 0; p < kNumLayerParameters; ++p) {
        // The information parameters are answered from the movie and never written.
        if (p == 42 || p == 79) continue;
        // A parameter without a default is skipped and keeps its present value.
        int32_t def = 0;
        if (GetOrvIIIParamDefaultControlValue(static_cast<uint32_t>(p), &def)) SetOrvIIIParamFromController(layer, p, def);
    }
    // These two come after the loop because it visits parameters 7 and 29 as well and would
    // overwrite them with their defaults. Other modes leave the plain defaults standing.
    if (mode == 1) SetOrvIIIParamFromController(layer, 7, 0);
    if (mode == 2) SetOrvIIIParamFromController(layer, 29, 1);
}

namespace {

// std::atomic cannot be assigned from another atomic, so the value is loaded and stored. Relaxed
// order keeps each value whole but sets no order between fields: values copied while another
// thread writes may come from different moments.
template <typename T>
void CopyAtomic(std::atomic<T>& to, const std::atomic<T>& from) {
    to.store(from.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// The fade fields are plain and belong to the render task, so this must not run while that task is
// changing the source slot.
void CopyParameter(ONE_PARAMETER& to, const ONE_PARAMETER& from) {
    CopyAtomic(to.value, from.value);
    CopyAtomic(to.rawInput, from.rawInput);
    CopyAtomic(to.angle, from.angle);
    CopyAtomic(to.spin, from.spin);
    to.fadeValue = from.fadeValue;
    to.fadeTarget = from.fadeTarget;
    to.fadeStep = from.fadeStep;
    to.fadePhase = from.fadePhase;
    to.fadeSeconds = from.fadeSeconds;
    to.fadeOption = from.fadeOption;
    to.fadeFrom = from.fadeFrom;
    to.fadeTo = from.fadeTo;
    to.fadeShape = from.fadeShape;
    to.holdFrames = from.holdFrames;
    to.stepsLeft = from.stepsLeft;
    to.holdCounter = from.holdCounter;
    to.repeatCount = from.repeatCount;
    to.repeatPeriod = from.repeatPeriod;
    // The entry and the atomic fadeType below have to travel together, since the second mirrors
    // the type inside the first; a copy with one of them would disagree about whether a fade runs.
    to.fadeEntry = from.fadeEntry;
    CopyAtomic(to.fadeType, from.fadeType);
    to.previousValue = from.previousValue;
    CopyAtomic(to.changeCounter, from.changeCounter);
}

}  // namespace

// A field added to ONEGLMOVIE must be added here too, or the copy silently keeps whatever the
// target held before. A null target, or copying a record onto itself, does nothing.
void CopyGLMovieRecord(ONEGLMOVIE* to, const ONEGLMOVIE& f) {
    if (!to || to == &f) return;
    ONEGLMOVIE& t = *to;
    t.layerIndex = f.layerIndex;
    t.movie = f.movie;
    t.movieTime = f.movieTime;
    t.movieDuration = f.movieDuration;
    t.currentMovieTime = f.currentMovieTime;
    t.videoTrack = f.videoTrack;
    t.videoMedia = f.videoMedia;
    t.codecType = f.codecType;
    t.mediaType = f.mediaType;
    t.soundTrackCount = f.soundTrackCount;
    t.frameDuration = f.frameDuration;
    t.needsMoviesTask = f.needsMoviesTask;
    CopyAtomic(t.frameCount, f.frameCount);
    t.hasTimecode = f.hasTimecode;
    // C arrays cannot be assigned, so these go element by element; source and target have the same
    // type and therefore the same length.
    std::copy(std::begin(f.timecodeDef), std::end(f.timecodeDef), std::begin(t.timecodeDef));
    std::copy(std::begin(f.startTimecode), std::end(f.startTimecode), std::begin(t.startTimecode));
    t.hasOverrideTimecode = f.hasOverrideTimecode;
    std::copy(std::begin(f.overrideTimecode), std::end(f.overrideTimecode), std::begin(t.overrideTimecode));
    std::copy(std::begin(f.syncTimecode), std::end(f.syncTimecode), std::begin(t.syncTimecode));
    t.timecodeResync = f.timecodeResync;
    t.imageBuffer = f.imageBuffer;
    t.pixelFormat = f.pixelFormat;
    t.movieBox = f.movieBox;
    t.movieHeight = f.movieHeight;
    t.movieWidth = f.movieWidth;
    CopyAtomic(t.movieTextureSize, f.movieTextureSize);
    t.sourceWidth = f.sourceWidth;
    t.sourceHeight = f.sourceHeight;
    CopyAtomic(t.placeholderRequest, f.placeholderRequest);
    t.vpX = f.vpX, t.vpY = f.vpY, t.vpW = f.vpW, t.vpH = f.vpH;
    t.currentTexture = f.currentTexture;
    t.textureA = f.textureA, t.textureB = f.textureB, t.textureC = f.textureC;
    t.previousTexture = f.previousTexture;
    CopyAtomic(t.newFrame, f.newFrame);
    CopyAtomic(t.uploadPending, f.uploadPending);
    CopyAtomic(t.textureLoadState, f.textureLoadState);
    t.uploadCount = f.uploadCount;
    t.requestedFrame = f.requestedFrame;
    t.uploadedFrame = f.uploadedFrame;
    t.stillLoadingCount = f.stillLoadingCount;
    CopyAtomic(t.playedFrames, f.playedFrames);
    t.playedFramesAtSample = f.playedFramesAtSample;
    t.playedFramesPerSecond = f.playedFramesPerSecond;
    CopyAtomic(t.waitedFrames, f.waitedFrames);
    t.waitedFramesAtSample = f.waitedFramesAtSample;
    t.waitedFramesPerSecond = f.waitedFramesPerSecond;
    t.playingWithAudio = f.playingWithAudio;
    t.textureReady = f.textureReady;
    t.inPointFrame = f.inPointFrame, t.outPointFrame = f.outPointFrame;
    CopyAtomic(t.loopStart, f.loopStart);
    CopyAtomic(t.loopEnd, f.loopEnd);
    std::copy(std::begin(f.infoString), std::end(f.infoString), std::begin(t.infoString));
    CopyAtomic(t.timecodeError, f.timecodeError);
    t.appliedRate = f.appliedRate;
    CopyAtomic(t.loadedMovieKey, f.loadedMovieKey);
    t.needsTextureSetUp = f.needsTextureSetUp;
    t.sinePhase = f.sinePhase;
    t.frameAccumulator = f.frameAccumulator;
    t.displayedFrame = f.displayedFrame;
    t.frameBlendFrameCount = f.frameBlendFrameCount;
    t.frameBlendTexture = f.frameBlendTexture;
    t.frameBlendToggle = f.frameBlendToggle;
    // These two flags are plain bytes in the record, so the source is read through atomic_ref to
    // get an atomic load. The target is written plainly, which requires that no other thread is
    // using the copy yet.
    t.videoInputActive = std::atomic_ref<const uint8_t>(f.videoInputActive).load();
    t.isVideoInput = std::atomic_ref<const uint8_t>(f.isVideoInput).load();
    t.strobeOn = f.strobeOn;
    t.strobeCounter = f.strobeCounter;
    CopyAtomic(t.layerFrameCounter, f.layerFrameCounter);
    t.directFrameLoading = f.directFrameLoading;
    for (size_t i = 0; i < t.parameters.size(); ++i) CopyParameter(t.parameters[i], f.parameters[i]);
    t.drawStrobeAlpha = f.drawStrobeAlpha;
    t.drawSize = f.drawSize, t.drawAbsSize = f.drawAbsSize;
    t.drawAspectY = f.drawAspectY, t.drawAspectX = f.drawAspectX;
    t.drawTextureAspect = f.drawTextureAspect;
    t.drawVideoAspect = f.drawVideoAspect;
    t.drawXPos = f.drawXPos, t.drawYPos = f.drawYPos;
    t.previousIntensity = f.previousIntensity;
    t.drawTextureWidth = f.drawTextureWidth, t.drawTextureHeight = f.drawTextureHeight;
    t.drawFxValue = f.drawFxValue;
    t.drawFxId = f.drawFxId;
    t.drawFxRow = f.drawFxRow;
    std::copy(std::begin(f.imageDescription), std::end(f.imageDescription), std::begin(t.imageDescription));
    t.frameTimes = f.frameTimes;
    t.fragmentTarget = f.fragmentTarget;
    CopyAtomic(t.previousFrame, f.previousFrame);
    CopyAtomic(t.nextFrame, f.nextFrame);
    t.previousPlayMode = f.previousPlayMode;
    t.bounceBackwards = f.bounceBackwards;
}

// -1 is the key a fresh record starts with, so no layer matches a loaded movie afterwards. Records
// at or above the live count keep their keys.
void ResetAllCurrentlyLoadedMovies() {
    ResetCurrentOrvaneControlPanelDisplayedFiles();
    const int32_t n = GetNumOrv3Layers();
    for (int32_t i = 0; i < n; ++i) theGLMovie[static_cast<size_t>(i)].loadedMovieKey.store(-1);
}

// The right and bottom edges serve as width and height, which holds for a box whose top and left
// are 0. movieBox belongs to the movie thread, so the call belongs there too. For a refused layer
// the result is null and both outputs stay unwritten; either output may be null.
ORV_IMAGE_BUFFER* GetOrvaneIIIMovieGWorld(int32_t layer, int32_t* width, int32_t* height) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return nullptr;
    if (width) *width = m->movieBox.right;
    if (height) *height = m->movieBox.bottom;
    return m->imageBuffer;
}

// Returns the frame count, so 0 means either a refused layer or nothing loaded; in the first case
// the outputs stay unwritten. Fractions are dropped: a loop end of 29.97 gives 29. The values are
// loaded one by one, so a change in between can pair an old start with a new end.
int32_t GetOrvIIIMovieLoopPoints(int32_t layer, int32_t* in, int32_t* out) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return 0;
    if (in) *in = TruncToInt32(m->loopStart.load());
    if (out) *out = TruncToInt32(m->loopEnd.load());
    return m->frameCount.load();
}

// A null text empties the string.
void SetOrvaneMovieInfoString(int32_t layer, const char* text) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return;
    if (!text) {
        m->infoString[0] = 0;
        return;
    }
    // strncpy writes no terminator when the text fills the space, hence the zero set by hand in
    // the last byte. Of a 600-character text the first 511 characters remain.
    std::strncpy(m->infoString, text, sizeof m->infoString - 1);
    m->infoString[sizeof m->infoString - 1] = 0;
}

}  // namespace orv
