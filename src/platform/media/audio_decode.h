// Decoding a movie's sound, backed by FFmpeg (libavformat, libavcodec, libswresample).
//
// The first sound track of a movie file is decoded and converted to interleaved 32-bit float
// frames at the rate and channel count the caller plays at. Positions are frames at that output
// rate counted from the movie's time 0, so frame p sounds at p / rate seconds of movie time.
//
// No FFmpeg type appears in this header. One object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::platform {

class MovieSoundDecoder {
public:
    enum class OpenResult { Opened, NoSoundTrack, Failed };

    // Opens the first sound track of the file. Null when there is none (*result NoSoundTrack) or
    // it cannot be decoded (*result Failed); *error says why.
    static std::unique_ptr<MovieSoundDecoder> Open(const std::string& path, int outRate, int outChannels,
                                                   OpenResult* result, std::string* error);
    ~MovieSoundDecoder();
    MovieSoundDecoder(const MovieSoundDecoder&) = delete;
    MovieSoundDecoder& operator=(const MovieSoundDecoder&) = delete;

    int outRate() const;
    int outChannels() const;
    int sourceRate() const;
    int sourceChannels() const;
    // Bits per sample as the file stores them (16 for codecs whose sound has no such width).
    int sourceSampleBits() const;
    const std::string& codecName() const;
    // The track's length in output frames (0 when the file does not say).
    int64_t durationFrames() const;

    // Goes to output frame `frame` (the next Read starts exactly there). False when the file
    // cannot seek; the position is then unchanged.
    bool Seek(int64_t frame);
    // The output frame the next Read starts at.
    int64_t position() const;
    // Decodes up to `maxFrames` frames into `out` (maxFrames x outChannels floats). Returns the
    // frames written: fewer only at the end of the track (0 once it has ended) or on an error
    // that ends decoding.
    size_t Read(float* out, size_t maxFrames);

private:
    MovieSoundDecoder();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv::platform
