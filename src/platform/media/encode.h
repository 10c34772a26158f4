// Writing movie files and still images, backed by FFmpeg (libavformat, libavcodec, libswscale).
//
// Used to make media (the demo application folder's library, test material): pictures are handed
// in as 24-bit RGB rows, sound as interleaved 16-bit samples. Movies are QuickTime files ('.mov')
// with one video track (H.264 or Motion JPEG) and, when asked for, one sound track of
// uncompressed 16-bit PCM. Stills are PNG files.
//
// No FFmpeg type appears in this header. One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orv::platform {

// H.264, Motion JPEG, ProRes (profile 0 proxy, 1 LT, 2 422, 3 HQ), MPEG-4 part 2, DV.
enum class MovieVideoCodec { H264, MotionJPEG, ProRes, MPEG4, DV };

struct MovieWriterSettings {
    MovieVideoCodec codec = MovieVideoCodec::H264;
    int width = 640, height = 480;  // even sizes
    int fps = 25;
    int keyFrameInterval = 25;  // H.264: a sync sample at least this often (frames)
    int quality = 20;           // H.264: constant rate factor; Motion JPEG, MPEG-4: quantiser (2 best .. 31)
    int proresProfile = 2;      // ProRes: 0 proxy, 1 LT, 2 422, 3 HQ
    int audioRate = 0;          // samples per second of the sound track; 0: no sound track
    int audioChannels = 2;      // 1 or 2
};

class MovieWriter {
public:
    // Null (with the reason) when the file cannot be made or no encoder exists.
    static std::unique_ptr<MovieWriter> Create(const std::string& path, const MovieWriterSettings& settings,
                                               std::string* error);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // The next picture: width x height RGB pixels, `rowBytes` per row.
    bool WriteVideoFrame(const uint8_t* rgb, int rowBytes, std::string* error);
    // More sound: `frames` sample frames of `audioChannels` interleaved 16-bit samples each.
    bool WriteAudio(const int16_t* samples, int frames, std::string* error);
    // Drains the encoders and closes the file; without it the file is left incomplete.
    bool Finish(std::string* error);

private:
    MovieWriter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes a PNG file of width x height RGB pixels.
bool WriteStillImagePNG(const std::string& path, const uint8_t* rgb, int rowBytes, int width, int height,
                        std::string* error);

// Writes a baseline JPEG file of width x height RGB pixels; quality 0 (smallest) to 1023 (best).
bool WriteStillImageJPEG(const std::string& path, const uint8_t* rgb, int rowBytes, int width, int height, int quality,
                         std::string* error);

}  // namespace orv::platform
