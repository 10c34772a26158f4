#include "engine/movie_sound.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/logs.h"
#include "core/prefs.h"
#include "engine/movie_open.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "engine/sound_voice.h"
#include "engine/texture_load.h"
#include "platform/audio/audio.h"
#include "platform/media/audio_decode.h"

namespace orv {
namespace {

namespace audio = platform::audio;

constexpr int kLayerIntensity = 7, kLayerPlayspeed = 1, kLayerPlaymode = 16, kLayerCurrentFrame = 37,
              kLayerVolume = 40;
// Below this intensity the "Int > 0" modes stop and the retrigger modes count as off.
constexpr float kSoundIntensityThreshold = 1.0f / 300.0f;

void SoundLog(const std::string& line) { printToLog(kLogWrite, kLogStartup, 0, 0, "Movie sound: %s", line.c_str()); }

// The layers' voices and the one output that plays them.
struct MovieSoundOutput {
    ~MovieSoundOutput() { Close(); }

    // What each opened stream's callback is given: the output, and whether the stream is still
    // the one that plays. A lost stream's callback may go on running on its own thread for a while
    // after the stand-in took over: it then plays silence, and never mixes the voices at the same
    // time as the stand-in (the voices' play positions belong to one mixing thread at a time).
    struct Tap {
        explicit Tap(MovieSoundOutput* o) : output(o) {}
        MovieSoundOutput* output;
        std::atomic<bool> live{true};
    };

    static void Render(void* context, float* out, size_t frames, int channels) {
        auto* tap = static_cast<Tap*>(context);
        if (!tap->live.load(std::memory_order_acquire)) return;
        MovieSoundOutput* self = tap->output;
        const std::unique_lock<std::mutex> mixing(self->mixLock, std::try_to_lock);
        if (!mixing.owns_lock()) return;  // the lost stream's last buffer: this one stays silent
        float* stereo = out;
        if (channels != kVoiceChannels) {
            if (self->scratch.size() < frames * kVoiceChannels) return;  // larger than the device said: skip
            stereo = self->scratch.data();
            std::memset(stereo, 0, frames * kVoiceChannels * sizeof(float));
        }
        for (SoundVoice& v : self->voices) v.Mix(stereo, frames);
        if (channels == kVoiceChannels) return;
        for (size_t f = 0; f < frames; ++f) {
            if (channels == 1) {
                out[f] = 0.5f * (stereo[2 * f] + stereo[2 * f + 1]);
            } else {
                out[f * static_cast<size_t>(channels)] = stereo[2 * f];
                out[f * static_cast<size_t>(channels) + 1] = stereo[2 * f + 1];
            }
        }
    }

    // Opens the output on first use: the chosen backend, falling back to the stand-in.
    bool Ensure() {
        if (stream && stream->IsRunning()) return true;
        if (stream) {
            SoundLog("the output " + stream->deviceName() + " stopped; movies go on without sound");
            const int rate = stream->sampleRate();
            // A lost device may still be closing itself on a thread of its own (a JACK server
            // that went away): the stream object is kept until shut-down, and plays no more.
            tap->live.store(false, std::memory_order_release);
            lostTaps.push_back(std::move(tap));
            lost.push_back(std::move(stream));
            return OpenStandIn(rate, false);
        }
        if (manualRate > 0) return OpenStandIn(manualRate, true);
        char setting[32] = {};
        GetCStringPreferences(kPrefsSettings, "audio/backend", setting, sizeof setting);
        std::string how;
        const audio::AudioBackendKind kind = audio::ChooseAudioBackend(setting, &how);
        if (kind == audio::AudioBackendKind::RtAudio) {
            std::string why;
            audio::AudioStreamFormat f;
            f.channels = kVoiceChannels;
            // The scratch for a device with other than two channels is made before the stream
            // runs (the callback never allocates); 8192 frames covers every buffer size asked.
            scratch.assign(8192 * kVoiceChannels, 0.0f);
            tap = std::make_unique<Tap>(this);
            stream = audio::OpenAudioOutput(kind, f, Render, tap.get(), &why);
            if (stream) {
                SoundLog("playing through " + stream->deviceName() + " at " + std::to_string(stream->sampleRate()) +
                         " Hz (" + how + ")");
                return true;
            }
            SoundLog("the sound output cannot be opened (" + why + "); movies play without sound");
            return OpenStandIn(48000, false);
        }
        SoundLog("no audio device (" + how + "); movies in the sound play modes keep their own rate without sound");
        return OpenStandIn(48000, false);
    }
    bool OpenStandIn(int rate, bool manual) {
        audio::AudioStreamFormat f;
        f.sampleRate = rate;
        f.channels = kVoiceChannels;
        f.manualClock = manual;
        std::string why;
        tap = std::make_unique<Tap>(this);
        stream = audio::OpenAudioOutput(audio::AudioBackendKind::None, f, Render, tap.get(), &why);
        return stream != nullptr;
    }
    void Close() {
        if (stream) stream->Stop();
        stream.reset();
        lost.clear();
        tap.reset();
        lostTaps.clear();
        for (SoundVoice& v : voices) v.Detach();
    }
    int rate() const { return stream ? stream->sampleRate() : 48000; }

    std::array<SoundVoice, kMaxLayers> voices;
    std::vector<float> scratch;
    int manualRate = 0;
    std::mutex mixLock;
    std::vector<std::unique_ptr<Tap>> lostTaps;
    std::unique_ptr<Tap> tap;
    // Declared last: the streams (and their callbacks) end before the voices and taps go.
    std::vector<std::unique_ptr<audio::AudioOutputStream>> lost;
    std::unique_ptr<audio::AudioOutputStream> stream;
};

MovieSoundOutput& Output() {
    static MovieSoundOutput output;
    return output;
}

// Which layers the movie timer played with sound in the current tick (movie thread only).
std::array<bool, kMaxLayers> gTouched{};

float P(const ONEGLMOVIE* m, int p) { return m->parameters[static_cast<size_t>(p)].value.load(); }

// Movie time units (the video track's time scale) and output frames.
int64_t UnitsToFrames(const ONEGLMOVIE* m, int64_t units, int rate) {
    const int64_t scale = m->movieTime.scale > 0 ? m->movieTime.scale : 600;
    return static_cast<int64_t>(std::llround(static_cast<double>(units) * rate / static_cast<double>(scale)));
}
int64_t FramesToUnits(const ONEGLMOVIE* m, int64_t frames, int rate) {
    const int64_t scale = m->movieTime.scale > 0 ? m->movieTime.scale : 600;
    return static_cast<int64_t>(std::floor(static_cast<double>(frames) * static_cast<double>(scale) / rate));
}

// The frame shown at movie time `units`: the last one that starts at or before it.
int32_t FrameAtTime(const ONEGLMOVIE* m, int64_t units) {
    const int32_t count = m->frameCount.load();
    if (count <= 0 || !m->frameTimes) return 0;
    const int64_t* end = m->frameTimes + count;
    const int64_t* it = std::upper_bound(m->frameTimes, end, units);
    return it == m->frameTimes ? 0 : static_cast<int32_t>(it - m->frameTimes - 1);
}

std::string MovieName(const ONEGLMOVIE* m) {
    if (!m->movie || !m->movie->file) return "the movie";
    return std::filesystem::path(m->movie->file->path()).filename().string();
}

// Opens the layer's movie sound for its voice, starting at the movie's current time.
void AttachLayerSound(ONEGLMOVIE* m, SoundVoice& voice, int rate) {
    std::unique_ptr<platform::MovieSoundDecoder> decoder;
    if (m->movie && m->movie->file) {
        platform::MovieSoundDecoder::OpenResult result{};
        std::string error;
        decoder = platform::MovieSoundDecoder::Open(m->movie->file->path(), rate, kVoiceChannels, &result, &error);
        if (!decoder) {
            if (result == platform::MovieSoundDecoder::OpenResult::NoSoundTrack)
                SoundLog(MovieName(m) + " has no sound track; layer " + std::to_string(m->layerIndex + 1) +
                         " plays its pictures at the movie's own rate");
            else
                SoundLog(MovieName(m) + ": the sound track cannot be played (" + error + "); layer " +
                         std::to_string(m->layerIndex + 1) + " plays its pictures at the movie's own rate");
        }
    }
    voice.Attach(std::move(decoder), UnitsToFrames(m, m->movieTime.value, rate));
}

}  // namespace

float MovieSoundGain(int32_t volume) {
    if (volume <= 0) return 0.0f;
    return static_cast<float>(std::min(volume, 256)) / 256.0f;
}

void DoSoundPlayModeForLayer(ONEGLMOVIE* m) {
    if (!m || m->layerIndex < 0 || m->layerIndex >= kMaxLayers || !m->movie) return;
    MovieSoundOutput& out = Output();
    if (!out.Ensure()) return;
    const int32_t i = m->layerIndex;
    const int rate = out.rate();
    SoundVoice& voice = out.voices[static_cast<size_t>(i)];
    gTouched[static_cast<size_t>(i)] = true;
    const int32_t mode = TruncToInt32(P(m, kLayerPlaymode));

    // Entering: the frames arrive as the movie plays, the first into texture C.
    if (!m->playingWithAudio || !voice.attached()) {
        if (!m->playingWithAudio) NewTextureLoadState(m, kC_LOAD);
        m->playingWithAudio = 1;
        AttachLayerSound(m, voice, rate);
    }
    voice.SetGain(MovieSoundGain(TruncToInt32(P(m, kLayerVolume))));

    // The movie's time, from the sound clock.
    m->currentMovieTime = static_cast<int32_t>(std::clamp<int64_t>(FramesToUnits(m, voice.Time(), rate), INT32_MIN, INT32_MAX));
    const int32_t count = m->frameCount.load();
    if (m->movieDuration > 0)
        m->parameters[kLayerCurrentFrame].value.store(static_cast<float>(count) * static_cast<float>(m->currentMovieTime) /
                                                      static_cast<float>(m->movieDuration));

    int32_t target = 0;  // 16.16
    if (count > 1 && m->frameTimes) {
        SetCurrentInOutPoints(i);
        const int32_t first = std::clamp(TruncToInt32(m->loopStart.load()), 0, count - 1);
        const int32_t last = std::clamp(TruncToInt32(m->loopEnd.load()) - 1, 0, count - 1);
        const int64_t inFrame = UnitsToFrames(m, m->frameTimes[first], rate);
        const int64_t outFrame = UnitsToFrames(m, m->frameTimes[last], rate);
        voice.SetSegment(inFrame, outFrame);

        const float speed = GetMoviePlayspeedTimingIncrementUserDefinable(i, TruncToInt32(P(m, kLayerPlayspeed)));
        target = speed == 1.0f ? 65536 : TruncToInt32(65536.0 * static_cast<double>(speed));
        float intensity = P(m, kLayerIntensity);
        if ((mode == 72 || mode == 74) && intensity <= kSoundIntensityThreshold) target = 0;
        if (mode == 73 || mode == 75) {
            if (intensity < kSoundIntensityThreshold) {
                target = 0;
                intensity = 0.0f;
            } else if (intensity > kSoundIntensityThreshold && !(m->previousIntensity > 0.0f)) {
                voice.SetTime(voice.inFrame());  // retrigger from the start of the play range
            }
            m->previousIntensity = intensity;
        }
        const bool looping = mode == 71 || mode == 74 || mode == 75;
        voice.SetLooping(looping);
        if (looping && voice.IsDone()) {
            // The output wraps a looping movie by itself; this catches a movie that stood at an
            // end of its range when the loop began (or played backwards into its start).
            voice.SetRate(0.0);
            const int64_t t = voice.Time();
            if (t <= voice.inFrame()) voice.SetTime(voice.outFrame());
            else if (t >= voice.outFrame()) voice.SetTime(voice.inFrame());
            voice.SetRate(static_cast<double>(target) / 65536.0);
        }
    }
    if (count > 1 && m->appliedRate != static_cast<float>(target)) {
        voice.SetRate(static_cast<double>(target) / 65536.0);
        m->appliedRate = static_cast<float>(target);
    }

    // The picture that belongs to the movie's time, when a texture is free for it. Layers fed
    // by the direct reader follow "Layer/CurrentFrame" on their own.
    if (count > 1 && !m->directFrameLoading) {
        const int32_t s = m->textureLoadState.load();
        if (s == kA_LOAD || s == kB_LOAD || s == kC_LOAD)
            SetOrvIIIMovieTimeFromFrame(i, FrameAtTime(m, FramesToUnits(m, voice.Time(), rate)));
    }
}

void StopUnusedMovieSounds() {
    MovieSoundOutput& out = Output();
    for (int32_t i = 0; i < kMaxLayers; ++i) {
        bool& touched = gTouched[static_cast<size_t>(i)];
        if (!touched && out.voices[static_cast<size_t>(i)].attached()) out.voices[static_cast<size_t>(i)].Detach();
        touched = false;
    }
}

void ShutDownMovieSound() {
    MovieSoundOutput& out = Output();
    out.Close();
    out.manualRate = 0;
    gTouched.fill(false);
}

bool GetMovieSoundStatus(int32_t layer, MOVIE_SOUND_STATUS* status) {
    if (layer < 0 || layer >= kMaxLayers || !status) return false;
    MovieSoundOutput& out = Output();
    const SoundVoice& v = out.voices[static_cast<size_t>(layer)];
    *status = MOVIE_SOUND_STATUS{};
    status->attached = v.attached();
    if (!status->attached) return false;
    status->hasSound = v.hasSound();
    status->rate = v.rate();
    status->timeFrames = v.Time();
    status->inFrame = v.inFrame();
    status->outFrame = v.outFrame();
    status->looping = v.looping();
    status->gain = v.gain();
    status->sampleRate = out.rate();
    return true;
}

void UseManualMovieSoundClock(int sampleRate) {
    MovieSoundOutput& out = Output();
    out.Close();
    out.manualRate = sampleRate > 0 ? sampleRate : 48000;
}

bool AdvanceMovieSoundClock(size_t frames, std::vector<float>* mixed) {
    MovieSoundOutput& out = Output();
    if (!out.stream) return false;
    if (mixed) mixed->assign(frames * kVoiceChannels, 0.0f);
    return out.stream->Advance(frames, mixed ? mixed->data() : nullptr);
}

bool WaitForMovieSoundBuffered(int32_t layer, int64_t frames, int timeoutMs) {
    if (layer < 0 || layer >= kMaxLayers) return false;
    const SoundVoice& v = Output().voices[static_cast<size_t>(layer)];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (v.Buffered() >= frames) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return v.Buffered() >= frames;
}

}  // namespace orv
