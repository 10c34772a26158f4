// Movies with sound: the sound play modes of a layer (70 "PLAudio" to 75 "PL AudioLoop
// Retrigger > 0"). In these modes the movie plays at its own rate with its first sound track,
// and its time comes from the sound output's clock: every tick of the movie timer reads the
// movie's time, shows the frame that belongs to it and keeps rate, volume, play range, looping
// and the intensity rules of the mode up to date.
//
// One sound output serves every layer (the platform's audio output, or its stand-in that keeps
// the real rate without a sound card). Each layer has a voice: a decoding thread fills a ring of
// sound ahead of the playing position, and the output's callback mixes the voices and moves
// their positions on; a movie without a sound track gets a voice that only keeps time.
//
// Threads: everything here runs on the movie thread (the movie timer's thread) except the
// output callback and the voices' decoding threads, which share only atomics and the rings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/layer.h"

namespace orv {

constexpr int32_t kFirstSoundPlayMode = 70, kLastSoundPlayMode = 75;
inline bool IsSoundPlayMode(int32_t mode) { return mode >= kFirstSoundPlayMode && mode <= kLastSoundPlayMode; }

// The movie timer's work for a layer with a movie in a sound play mode.
void DoSoundPlayModeForLayer(ONEGLMOVIE* layer);
// After the movie timer went through the layers: silences the voices of layers it did not play
// with sound in this tick (they left the sound modes, lost their movie or changed source).
void StopUnusedMovieSounds();
// Stops every voice and closes the sound output (engine shut-down).
void ShutDownMovieSound();

// A "Layer/volume" value as the gain of the layer's movie sound: 256 is full volume (so the
// default 255 plays at 255/256), 0 or below is silent.
float MovieSoundGain(int32_t volume);

// A layer's movie sound as the last tick left it (statistics, tests).
struct MOVIE_SOUND_STATUS {
    bool attached = false;    // the layer has a voice
    bool hasSound = false;    // its movie has a sound track that plays
    double rate = 0;          // 1.0 = the movie's own rate
    int64_t timeFrames = 0;   // movie time in frames of the output
    int64_t inFrame = 0, outFrame = 0;  // the active segment in output frames
    bool looping = false;
    float gain = 0;
    int sampleRate = 0;       // of the output
};
bool GetMovieSoundStatus(int32_t layer, MOVIE_SOUND_STATUS* status);

// Tests: the sound output becomes a stand-in whose clock moves only by AdvanceMovieSoundClock
// (which mixes `frames` frames on the calling thread, into `out` as interleaved stereo when
// given). ShutDownMovieSound ends this.
void UseManualMovieSoundClock(int sampleRate);
bool AdvanceMovieSoundClock(size_t frames, std::vector<float>* out = nullptr);
// Tests: waits until the layer's voice holds at least `frames` frames of sound ahead of its
// position; false after `timeoutMs`.
bool WaitForMovieSoundBuffered(int32_t layer, int64_t frames, int timeoutMs);

}  // namespace orv
