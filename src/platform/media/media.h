// Movie files and video decoding, backed by FFmpeg (libavformat, libavcodec, libswscale).
//
// The layer decodes only. It answers what a movie holds (its tracks in file order, their kind,
// codec, size, time scale and sample count), the presentation times of a track's samples, and
// decodes frames: either the frame at a presentation time of an open file (frame-exact, also for
// codecs whose frames depend on earlier ones), or compressed samples handed in by a caller that
// reads the file itself. Text tracks give their samples as text, with the link and box a sample
// may carry. Decoded pictures are converted into caller-owned memory as 32-bit BGRA
// or 8-bit 4:2:2 YUV (byte order U Y V Y, or Y U Y V), once (DecodedPicture::ConvertTo) or picture after
// picture by a converter that keeps its set-up (PictureConverter).
//
// No FFmpeg type appears in this header. One object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform {

enum class MediaTrackKind { Video, Audio, Timecode, Data, Other, Text };

struct MediaTrackInfo {
    int index = 0;                 // stream index in the file, 0-based, file order
    MediaTrackKind kind = MediaTrackKind::Other;
    uint32_t codecTag = 0;         // the sample description's four-character code ('avc1', 'jpeg', ...)
    std::string codecName;         // decoder name, empty when no decoder exists
    bool canDecode = false;
    int width = 0, height = 0;
    int timeBaseNum = 1, timeBaseDen = 1;  // one time unit = num/den seconds
    int64_t duration = 0;          // in time units, 0 when unknown
    int64_t sampleCount = 0;       // 0 when the container does not say
    std::string timecode;          // timecode tracks: the start timecode "hh:mm:ss:ff" when known
    int audioChannels = 0, audioBits = 0, audioRate = 0;  // sound tracks: channels, bits per sample, rate
    int frameRate = 0;             // video tracks: frames per second (rounded), 0 when unknown
};

// One sample of a text track: its time span (the track's time units), its text, and what it
// adds to it: a hyperlink (the URL of an 'href' modifier, empty when none) and a text box (a
// 'tbox' modifier, else the track's default box; all zero when neither gives one).
struct MediaTextSample {
    int64_t pts = 0, duration = 0;
    std::string text;
    std::string link;
    int16_t boxTop = 0, boxLeft = 0, boxBottom = 0, boxRight = 0;
};

// Pixel layouts a picture can be converted into.
enum class PixelLayout { BGRA32, UYVY422, YUYV422 };

// Bytes per row of a picture of this width in that layout.
inline int RowBytesFor(PixelLayout layout, int width) { return layout == PixelLayout::BGRA32 ? width * 4 : width * 2; }

// One decoded picture (owned; move-only).
class DecodedPicture {
public:
    DecodedPicture();
    ~DecodedPicture();
    DecodedPicture(DecodedPicture&&) noexcept;
    DecodedPicture& operator=(DecodedPicture&&) noexcept;
    bool valid() const;
    int width() const;
    int height() const;
    int64_t pts() const;  // presentation time in the track's time units (or what the caller gave)
    // Converts (and scales) into `dest`: `width` x `height` pixels, `rowBytes` per row.
    bool ConvertTo(PixelLayout layout, uint8_t* dest, int rowBytes, int width, int height) const;
    // The top-left `width` x `height` part of the picture (within its size), sharing its pixels;
    // an invalid picture when there is none.
    DecodedPicture TopLeft(int width, int height) const;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Converts pictures one after another, keeping the conversion set-up while the pictures' shape
// stays the same.
class PictureConverter {
public:
    PictureConverter();
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;
    // As DecodedPicture::ConvertTo.
    bool Convert(const DecodedPicture& picture, PixelLayout layout, uint8_t* dest, int rowBytes, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes compressed samples of one video track. Made from the sample description's codec tag
// and the codec set-up bytes the description carries (for example the contents of an 'avcC' box).
class VideoDecoder {
public:
    // Null (with the reason) when no decoder exists for the tag or it cannot be opened.
    // threads: 0 = FFmpeg's choice, otherwise that many decoding threads.
    static std::unique_ptr<VideoDecoder> Create(uint32_t codecTag, const std::vector<uint8_t>& setup, int width,
                                                int height, int threads, std::string* error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Hands one compressed sample to the decoder, tagged with `pts`. False on a decode error.
    bool Send(const uint8_t* data, size_t size, int64_t pts);
    // Marks the end of the input: pictures held back for reordering come out.
    bool SendEnd();
    // The next decoded picture, if one is ready.
    bool Receive(DecodedPicture* picture);
    // Forgets everything sent (before decoding from another sync sample).
    void Flush();

private:
    VideoDecoder();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An open movie file.
class MediaFile {
public:
    static std::unique_ptr<MediaFile> Open(const std::string& path, std::string* error);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    const std::vector<MediaTrackInfo>& tracks() const;
    const std::string& path() const;

    // The first sample of a track in presentation order: its time and duration (time units).
    bool FirstSample(int track, int64_t* pts, int64_t* duration);
    // The presentation times of the track's samples in ascending order, at most `max` of them.
    bool ScanPresentationTimes(int track, size_t max, std::vector<int64_t>* times);

    // The samples of a text track in file order, at most `max` of them (each text at most 4096
    // bytes). False for a track that is not a text track.
    bool ReadTextSamples(int track, size_t max, std::vector<MediaTextSample>* samples);

    // Decodes the frame of a video track whose presentation time is `pts` (or, when none is
    // exactly there, the last frame before it): seeks to the sync sample before it and decodes
    // forward. Reading on from the previous frame needs no seek. threads as for VideoDecoder.
    bool DecodeFrameAt(int track, int64_t pts, DecodedPicture* picture, int threads = 0);

private:
    MediaFile();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Four-character code from text, and back ("avc1" <-> 'avc1').
constexpr uint32_t FourCC(const char (&s)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}
std::string FourCCText(uint32_t code);

}  // namespace orv::platform
