// A movie's sound as a sound resource: a stretch of the first sound track, at the track's own
// rate and channel count, as 16-bit big-endian frames behind an extended sound header, in the
// layout the sound-envelope and audio-channel code reads (format 1, one buffer command, the
// header at byte 20, its samples at header byte 64).
//
// One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform {

class MovieSoundDecoder;

// Header layout of the extended sound header (offsets within the header).
constexpr size_t kSndHeaderAt = 20;
constexpr size_t kSndHeaderNumChannels = 4;
constexpr size_t kSndHeaderSampleRate = 8;  // unsigned 16.16
constexpr size_t kSndHeaderEncode = 20;
constexpr size_t kSndHeaderNumFrames = 22;
constexpr size_t kSndHeaderSampleSize = 48;
constexpr size_t kSndHeaderExtSamples = 64;
constexpr size_t kSndHeaderStdSamples = 22;
constexpr uint8_t kSndEncodeStandard = 0x00;
constexpr uint8_t kSndEncodeCompressed = 0xFE;
constexpr uint8_t kSndEncodeExtended = 0xFF;

// The "invalid duration" status: a stretch that starts at or after the end of the sound.
constexpr int kSoundInvalidDuration = -2014;

class MovieSoundExtractor {
public:
    // Null when the file cannot be opened or has no sound track (*error says which).
    static std::unique_ptr<MovieSoundExtractor> Open(const std::string& path, bool* noSound, std::string* error);
    ~MovieSoundExtractor();
    MovieSoundExtractor(const MovieSoundExtractor&) = delete;
    MovieSoundExtractor& operator=(const MovieSoundExtractor&) = delete;

    int rate() const;      // the track's frames per second (also its time scale here)
    int channels() const;  // the track's channels
    int64_t duration() const;  // the track's length in frames
    int fileSampleBits() const { return fileSampleBits_; }  // bits per sample as the file stores them

    // The sound from `start` over `span` time units of `scale` units a second into `snd` as a
    // sound resource; the stretch is cut at the end of the sound. 0, kSoundInvalidDuration when
    // nothing of it lies inside the sound, another negative number when decoding failed.
    int Extract(int64_t start, int64_t span, int64_t scale, std::vector<uint8_t>* snd);

private:
    MovieSoundExtractor();
    std::unique_ptr<MovieSoundDecoder> decoder_;
    std::vector<float> scratch_;
    int fileSampleBits_ = 16;
};

// Builds a resource around 16-bit big-endian frames (tests make them by hand as well).
void MakeExtendedSoundResource(const uint8_t* frames, size_t frameCount, int channels, int rate,
                               std::vector<uint8_t>* snd);

}  // namespace orv::platform
