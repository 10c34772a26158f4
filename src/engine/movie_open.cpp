#include "engine/movie_open.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "core/logs.h"
#include "engine/movie_atoms.h"
#include "engine/movie_direct_reader.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "engine/texture_load.h"
#include "platform/files/files.h"
#include "platform/threads/threads.h"

namespace orv {
namespace {

using platform::FourCC;
using platform::MediaTrackKind;

std::array<IMAGE_BUFFER, kMaxLayers> theImageBuffers;
// Frame-time tables of the layers, made on the first scan of a layer and kept.
std::array<std::unique_ptr<int64_t[]>, kMaxLayers> theFrameTimes;
std::array<std::unique_ptr<ORV_MOVIE>, kMaxLayers> theMovies;

EngineMovieSourceSeam gSource;
std::atomic<bool> gSourceReported{false};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Movie messages also go to standard output: a movie that does not open leaves its layer black,
// and whoever runs the program should see why without opening the log page.
void MovieLog(const std::string& text, const std::string& detail) {
    InitPrintfDEBUG_INIT("%s%s\n", text.c_str(), detail.c_str());
}

}  // namespace

// ---- Decoding ahead ----------------------------------------------------------------------------
// Each open movie has a pipeline of two threads: one decodes the frames that follow the one last
// asked for, in frame order and a few ahead; the other converts them into the layer's pixel
// layout. The movie thread takes the frame it asks for from the converted ones: the layer's image
// then shows the frame's own memory (no copy) until the next frame. A forward-playing layer (at
// any speed that steps less than kReach frames) finds its frames ready; a request outside that
// reach starts the pipeline over at the frame asked for.
struct ORV_MOVIE_DECODER {
    // Frames decoded and converted ahead of the one asked for, and how far ahead a request still
    // waits for the pipeline instead of starting it over.
    static constexpr size_t kDecodedAhead = 2, kReadyAhead = 2;
    static constexpr int32_t kReach = 8;

    ORV_MOVIE_DECODER(platform::MediaFile* file, int track, int threads, platform::PixelLayout layout, int width,
                      int height, int rowBytes, int drawWidth, int drawHeight, std::vector<int64_t> times)
        : file_(file), track_(track), threads_(threads), layout_(layout), width_(width), height_(height),
          rowBytes_(rowBytes), drawWidth_(drawWidth), drawHeight_(drawHeight),
          bytes_(static_cast<size_t>(rowBytes) * static_cast<size_t>(height)), times_(std::move(times)) {
        decodeThread_ = std::thread([this] { DecodeLoop(); });
        convertThread_ = std::thread([this] { ConvertLoop(); });
    }
    ~ORV_MOVIE_DECODER() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        decodeThread_.join();
        convertThread_.join();
    }

    // Frame `index` (time `time`; index -1 when the time is not in the frame table), waiting for it
    // when it is not converted yet: its pixels, which stay until the next call (or the end of the
    // pipeline), or null when the frame cannot be decoded (the frame given out before stays).
    const uint8_t* Get(int32_t index, int64_t time) {
        if (index < 0 || index >= static_cast<int32_t>(times_.size()) || times_[static_cast<size_t>(index)] != time)
            index = IndexOf(time);
        std::unique_lock<std::mutex> lock(lock_);
        if (last_.buffer && Same(last_, index, time)) return last_.buffer.get();
        if (!Coming(index, time)) Restart(index, time);
        Ready got;
        for (;;) {
            // Frames before the one asked for are passed over; their buffers go back at once.
            while (!ready_.empty() && !Same(ready_.front(), index, time)) {
                if (ready_.front().buffer) free_.push_back(std::move(ready_.front().buffer));
                ready_.pop_front();
            }
            if (!ready_.empty()) {
                got = std::move(ready_.front());
                ready_.pop_front();
                break;
            }
            // Decoded frames before it need no converting (those after the one in conversion stay).
            const bool inConversion =
                converting_ && (index >= 0 ? convertingIndex_ == index : convertingIndex_ < 0 && convertingTime_ == time);
            if (!inConversion)
                while (!decoded_.empty() && !Same(decoded_.front(), index, time)) decoded_.pop_front();
            wake_.notify_all();
            wake_.wait(lock);
            if (!Coming(index, time)) Restart(index, time);  // should the pipeline have moved past it
        }
        if (!got.ok) {
            // The frame given out last stays: the image keeps showing it.
            if (got.buffer) free_.push_back(std::move(got.buffer));
            wake_.notify_all();
            return nullptr;
        }
        if (last_.buffer) free_.push_back(std::move(last_.buffer));
        last_ = std::move(got);
        wake_.notify_all();
        return last_.buffer.get();
    }

private:
    struct Decoded {
        int32_t index = -1;
        int64_t time = 0;
        bool ok = false;
        platform::DecodedPicture picture;
    };
    struct Ready {
        int32_t index = -1;
        int64_t time = 0;
        bool ok = false;
        std::unique_ptr<uint8_t[]> buffer;
    };

    int32_t Count() const { return static_cast<int32_t>(times_.size()); }
    int32_t IndexOf(int64_t time) const {
        const auto it = std::lower_bound(times_.begin(), times_.end(), time);
        return it != times_.end() && *it == time ? static_cast<int32_t>(it - times_.begin()) : -1;
    }
    template <typename T>
    static bool Same(const T& item, int32_t index, int64_t time) {
        return index >= 0 ? item.index == index : (item.index < 0 && item.time == time);
    }
    // Whether the pipeline holds the frame or reaches it soon (lock held).
    bool Coming(int32_t index, int64_t time) const {
        for (const auto& r : ready_)
            if (Same(r, index, time)) return true;
        for (const auto& d : decoded_)
            if (Same(d, index, time)) return true;
        if (decoding_ && (index >= 0 ? decodingIndex_ == index : decodingIndex_ < 0 && decodingTime_ == time)) return true;
        if (converting_ && (index >= 0 ? convertingIndex_ == index : convertingIndex_ < 0 && convertingTime_ == time))
            return true;
        if (index < 0) return singlePending_ && singleTime_ == time;
        if (next_ < 0) return false;
        const int32_t ahead = ((index - next_) % Count() + Count()) % Count();
        return ahead < kReach;
    }
    // Starts the pipeline over at the frame (lock held): what is queued or in work is dropped.
    void Restart(int32_t index, int64_t time) {
        ++generation_;
        decoded_.clear();
        for (auto& r : ready_)
            if (r.buffer) free_.push_back(std::move(r.buffer));
        ready_.clear();
        if (index >= 0) {
            next_ = index;
            singlePending_ = false;
        } else {
            next_ = -1;
            singlePending_ = true;
            singleTime_ = time;
        }
        wake_.notify_all();
    }

    void DecodeLoop() {
        platform::NameCurrentThread("orv-decode");
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            wake_.wait(lock, [&] {
                return stop_ || ((next_ >= 0 || singlePending_) && decoded_.size() < kDecodedAhead &&
                                 decoded_.size() + ready_.size() < kDecodedAhead + kReadyAhead);
            });
            if (stop_) return;
            const uint64_t generation = generation_;
            const int32_t index = singlePending_ ? -1 : next_;
            const int64_t time = index >= 0 ? times_[static_cast<size_t>(index)] : singleTime_;
            if (index >= 0) next_ = Count() > 1 ? (index + 1) % Count() : -1;
            singlePending_ = false;
            decoding_ = true;
            decodingIndex_ = index;
            decodingTime_ = time;
            lock.unlock();
            Decoded d;
            d.index = index;
            d.time = time;
            d.ok = file_->DecodeFrameAt(track_, time, &d.picture, threads_);
            lock.lock();
            decoding_ = false;
            if (generation == generation_) decoded_.push_back(std::move(d));
            wake_.notify_all();
        }
    }

    void ConvertLoop() {
        platform::NameCurrentThread("orv-convert");
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (!decoded_.empty() && ready_.size() < kReadyAhead); });
            if (stop_) return;
            const uint64_t generation = generation_;
            Decoded d = std::move(decoded_.front());
            decoded_.pop_front();
            Ready r;
            r.index = d.index;
            r.time = d.time;
            if (!free_.empty()) {
                r.buffer = std::move(free_.back());
                free_.pop_back();
            }
            converting_ = true;
            convertingIndex_ = d.index;
            convertingTime_ = d.time;
            wake_.notify_all();  // the decoder may go on
            lock.unlock();
            if (!r.buffer) r.buffer.reset(new (std::nothrow) uint8_t[bytes_]);
            r.ok = d.ok && r.buffer &&
                   (drawWidth_ == width_ && drawHeight_ == height_
                        ? converter_.Convert(d.picture, layout_, r.buffer.get(), rowBytes_, width_, height_)
                        : DrawPictureIntoImage(d.picture, layout_, r.buffer.get(), rowBytes_, width_, height_,
                                               drawWidth_, drawHeight_));
            d.picture = platform::DecodedPicture();  // the decoder's frame goes back before waiting
            lock.lock();
            converting_ = false;
            if (generation == generation_) ready_.push_back(std::move(r));  // without memory: a failed frame
            else if (r.buffer) free_.push_back(std::move(r.buffer));
            wake_.notify_all();
        }
    }

    platform::MediaFile* file_;
    const int track_, threads_;
    const platform::PixelLayout layout_;
    const int width_, height_, rowBytes_, drawWidth_, drawHeight_;
    const size_t bytes_;
    const std::vector<int64_t> times_;  // the layer's frame-time table when the pipeline was made
    platform::PictureConverter converter_;  // the converting thread's alone

    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    uint64_t generation_ = 0;
    int32_t next_ = -1;  // the next frame to decode, -1 when none
    bool singlePending_ = false;  // a frame by its time alone (not in the frame table)
    int64_t singleTime_ = 0;
    bool decoding_ = false, converting_ = false;
    int32_t decodingIndex_ = -1, convertingIndex_ = -1;
    int64_t decodingTime_ = 0, convertingTime_ = 0;
    std::deque<Decoded> decoded_;
    std::deque<Ready> ready_;
    std::vector<std::unique_ptr<uint8_t[]>> free_;
    Ready last_;  // the frame given out last (the layer's image shows it), kept for a repeated request
    std::thread decodeThread_, convertThread_;
};

ORV_MOVIE::ORV_MOVIE() = default;
ORV_MOVIE::~ORV_MOVIE() = default;

// ---- Seam --------------------------------------------------------------------------------------
bool EngineMovieSourceSeam::NoLibraryFile(int16_t, int16_t, std::string*, std::string*) {
    if (!gSourceReported.exchange(true)) MovieLog("Movies: no media library registered; layers find no movie files", "");
    return false;
}
EngineMovieSourceSeam& EngineMovieSource() { return gSource; }

// ---- Image buffers -----------------------------------------------------------------------------
bool CreateImageBuffer(IMAGE_BUFFER* b, uint32_t flags, uint32_t pixelFormat, int16_t width, int16_t height) {
    if (!b) return false;
    int32_t rowBytes = 0;
    if (pixelFormat == kPixelFormat2vuy || pixelFormat == kPixelFormatYuvs) {
        rowBytes = width * 2;
    } else {
        rowBytes = width * 4;
        pixelFormat = kPixelFormatARGB32;
    }
    if (rowBytes <= 0 || height <= 0) return false;
    if (!b->baseMemory) {
        uint64_t bytes = 0;
        if (flags & kImageBufferMovieMaximum) bytes = uint64_t{kMaxMovieWidth} * kMaxMovieHeight * 4 + 32;
        else if (flags & kImageBufferHD) bytes = 1920ull * 1080 * 4 + 32;
        else bytes = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) + 32;
        b->baseMemory.reset(new (std::nothrow) uint8_t[bytes]);
        if (!b->baseMemory) return false;
        b->byteSize = static_cast<uint32_t>(bytes);
        b->width = width;
        b->height = height;
        b->pixels = b->baseMemory.get();
    }
    b->offscreenImage.reset();
    b->bounds = ORV_RECT16{0, 0, height, width};
    // The image must fit the memory made for the first request: a larger one gets no image
    // rather than writing past the allocation.
    if (static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) > b->byteSize) return false;
    auto img = std::make_unique<ORV_IMAGE_BUFFER>();
    img->pixels = b->pixels;
    img->width = width;
    img->height = height;
    img->rowBytes = rowBytes;
    img->pixelFormat = pixelFormat;
    b->offscreenImage = std::move(img);
    return true;
}

int32_t DisposeImageBuffer(IMAGE_BUFFER* b) {
    if (!b) return 0;
    b->offscreenImage.reset();
    b->baseMemory.reset();
    b->pixels = nullptr;
    b->byteSize = 0;
    b->width = b->height = 0;
    return 0;
}

IMAGE_BUFFER* GetLayerImageBuffer(int32_t layer) {
    if (layer < 0 || layer >= kMaxLayers) return nullptr;
    return &theImageBuffers[static_cast<size_t>(layer)];
}

// ---- Tags and rules ----------------------------------------------------------------------------
bool ReadMovieSizeTag(const std::string& name, int32_t* width, int32_t* height) {
    const std::string low = Lower(name);
    const size_t at = low.find("[size");
    if (at == std::string::npos) return false;
    int w = 640, h = 480;
    char sep = 0;
    const int n = std::sscanf(name.c_str() + at + 5, "%d%c%d", &w, &sep, &h);
    if (n != 3) return false;
    if (w < 10 || w > 2048 || h < 10 || h > 2048) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool ReadMovieAspectTag(const std::string& name, float* aspect) {
    const std::string low = Lower(name);
    const size_t at = low.find("[asp=");
    if (at == std::string::npos) return false;
    float a = 1.0f;
    if (std::sscanf(name.c_str() + at + 5, "%f", &a) != 1) return false;
    if (aspect) *aspect = a;
    return true;
}

bool IsMovieSizeAccepted(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    if (width <= kMaxMovieWidth && height <= kMaxMovieHeight) return true;
    return int64_t{width} * height < int64_t{kMaxMovieWidth} * kMaxMovieHeight;
}

uint32_t PixelFormatForCodec(uint32_t codec) {
    static constexpr std::array<uint32_t, 40> kYuv = {
        FourCC("2vuy"), FourCC("IV41"), FourCC("SVQ3"), FourCC("apch"), FourCC("apcn"), FourCC("apco"), FourCC("apcs"),
        FourCC("avc1"), FourCC("avr "), FourCC("dv1n"), FourCC("dv1p"), FourCC("dv5n"), FourCC("dv5p"), FourCC("dvc "),
        FourCC("dvcp"), FourCC("dvh2"), FourCC("dvh5"), FourCC("dvh6"), FourCC("dvhp"), FourCC("dvhq"), FourCC("dvpp"),
        FourCC("h263"), FourCC("icod"), FourCC("jpeg"), FourCC("mjp2"), FourCC("mjpa"), FourCC("mjpb"), FourCC("myuv"),
        FourCC("r408"), FourCC("rpza"), FourCC("syv9"), FourCC("v210"), FourCC("v216"), FourCC("v308"), FourCC("v408"),
        FourCC("v410"), FourCC("y420"), FourCC("yuv2"), FourCC("yuvs"), FourCC("yuvu")};
    return std::find(kYuv.begin(), kYuv.end(), codec) != kYuv.end() ? kPixelFormat2vuy : kPixelFormatARGB32;
}

void MovieAspectDrawSize(float aspect, int32_t* drawWidth, int32_t* drawHeight) {
    auto side = [aspect](double base) {
        const double v = std::clamp(base * static_cast<double>(aspect), -1.0e6, 1.0e6);
        return static_cast<int32_t>(v);  // truncated toward zero
    };
    if (drawWidth) *drawWidth = side(640.0);
    if (drawHeight) *drawHeight = side(480.0);
}

// ---- Drawing into an image ---------------------------------------------------------------------
namespace {
// Black in the image's layout over the pixels [x0, x1) x [y0, y1).
void FillBlack(platform::PixelLayout layout, uint8_t* dest, int32_t rowBytes, int32_t x0, int32_t y0, int32_t x1,
               int32_t y1) {
    if (x1 <= x0 || y1 <= y0) return;
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* row = dest + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
        if (layout == platform::PixelLayout::UYVY422) {
            // Pairs of pixels share their colour bytes: an odd start begins inside a pair.
            for (int32_t x = x0; x < x1; ++x) {
                row[x * 2] = 128;      // U or V
                row[x * 2 + 1] = 16;   // luma, video range
            }
        } else if (layout == platform::PixelLayout::YUYV422) {
            for (int32_t x = x0; x < x1; ++x) {
                row[x * 2] = 16;        // luma, video range
                row[x * 2 + 1] = 128;   // U or V
            }
        } else {
            for (int32_t x = x0; x < x1; ++x) {
                uint8_t* p = row + static_cast<size_t>(x) * 4;
                p[0] = p[1] = p[2] = 0;
                p[3] = 255;
            }
        }
    }
}
}  // namespace

bool DrawPictureIntoImage(const platform::DecodedPicture& picture, platform::PixelLayout layout, uint8_t* dest,
                          int32_t rowBytes, int32_t width, int32_t height, int32_t drawWidth, int32_t drawHeight) {
    if (drawWidth == width && drawHeight == height)
        return picture.ConvertTo(layout, dest, rowBytes, width, height);
    if (!picture.valid() || !dest || width <= 0 || height <= 0) return false;
    // The part of the drawn picture that falls inside the image, and the part of the decoded
    // picture that it shows (all of it unless the picture is larger than the image).
    const int32_t shownW = std::min(width, drawWidth), shownH = std::min(height, drawHeight);
    if (shownW <= 0 || shownH <= 0) {
        FillBlack(layout, dest, rowBytes, 0, 0, width, height);
        return true;
    }
    auto sourceSide = [](int32_t shown, int32_t drawn, int32_t source) {
        if (shown >= drawn) return source;
        const double s = static_cast<double>(shown) * source / drawn;
        return std::clamp(static_cast<int32_t>(std::lround(s)), 1, source);
    };
    const int32_t srcW = sourceSide(shownW, drawWidth, picture.width());
    const int32_t srcH = sourceSide(shownH, drawHeight, picture.height());
    bool ok = false;
    if (srcW == picture.width() && srcH == picture.height()) {
        ok = picture.ConvertTo(layout, dest, rowBytes, shownW, shownH);
    } else {
        const platform::DecodedPicture part = picture.TopLeft(srcW, srcH);
        ok = part.ConvertTo(layout, dest, rowBytes, shownW, shownH);
    }
    if (!ok) return false;
    FillBlack(layout, dest, rowBytes, shownW, 0, width, shownH);
    FillBlack(layout, dest, rowBytes, 0, shownH, width, height);
    return true;
}

// ---- Opening -----------------------------------------------------------------------------------
void DisposeLayerMovie(ONEGLMOVIE* layer) {
    if (!layer || layer->layerIndex < 0 || layer->layerIndex >= kMaxLayers) return;
    // The image may show a frame of the movie's decoder: it gets its own memory back first.
    IMAGE_BUFFER& buffer = theImageBuffers[static_cast<size_t>(layer->layerIndex)];
    if (buffer.offscreenImage) buffer.offscreenImage->pixels = buffer.pixels;
    theMovies[static_cast<size_t>(layer->layerIndex)].reset();
    layer->movie = nullptr;
    layer->videoTrack = layer->videoMedia = nullptr;
    layer->movieDuration = 0;
    layer->frameDuration = 0;
    SetLayerFrameCount(layer, 0);
    layer->directFrameLoading = 0;
}

int32_t CountOrvIIIMovieFrames(ONEGLMOVIE* layer) {
    layer->videoTrack = nullptr;
    layer->videoMedia = nullptr;
    SetLayerFrameCount(layer, 0);
    layer->mediaType = 0;
    layer->hasTimecode = 0;
    layer->soundTrackCount = 0;
    ORV_MOVIE* mv = layer->movie;
    if (!mv || !mv->file) return 0;
    mv->videoTrack = -1;
    for (const auto& t : mv->file->tracks()) {
        layer->needsMoviesTask = 0;
        switch (t.kind) {
            case MediaTrackKind::Video:
                // A later video track replaces an earlier one: the last one wins.
                mv->videoTrack = t.index;
                mv->videoInfo = t;
                layer->videoTrack = layer->videoMedia = &mv->videoInfo;
                layer->mediaType = FourCC("vide");
                SetLayerFrameCount(layer, static_cast<int32_t>(std::min<int64_t>(t.sampleCount, 0x7FFFFFFF)));
                break;
            case MediaTrackKind::Audio: ++layer->soundTrackCount; break;
            case MediaTrackKind::Timecode: {
                layer->hasTimecode = 1;
                // The start timecode "hh:mm:ss:ff" (or ';' before the frames when drop-frame) as
                // the four bytes of the timecode record.
                int hh = 0, mm = 0, ss = 0, ff = 0;
                char sep = ':';
                if (std::sscanf(t.timecode.c_str(), "%d:%d:%d%c%d", &hh, &mm, &ss, &sep, &ff) == 5) {
                    layer->startTimecode[0] = static_cast<uint8_t>(hh);
                    layer->startTimecode[1] = static_cast<uint8_t>(mm);
                    layer->startTimecode[2] = static_cast<uint8_t>(ss);
                    layer->startTimecode[3] = static_cast<uint8_t>(ff);
                }
                std::memset(layer->timecodeDef, 0, sizeof layer->timecodeDef);
                if (sep == ';') layer->timecodeDef[3] = 1;  // drop-frame flag
                EngineClocks().MovieWithTimecodeLoaded(layer);
                break;
            }
            default: break;
        }
    }
    return layer->frameCount.load();
}

int32_t MovieScanFrameTimes(ONEGLMOVIE* layer) {
    ORV_MOVIE* mv = layer->movie;
    if (!mv || !mv->file || mv->videoTrack < 0) return 0;
    const size_t li = static_cast<size_t>(layer->layerIndex);
    layer->frameDuration = 20;
    int64_t first = 0, duration = 0;
    const int32_t counted = layer->frameCount.load();
    if (!mv->file->FirstSample(mv->videoTrack, &first, &duration)) {
        SetLayerFrameCount(layer, 0);
        return 0;
    }
    layer->frameDuration = static_cast<int32_t>(duration);
    // Constant rate: the duration is the first sample's duration times the sample count; the
    // times are computed, nothing more is read.
    const bool constant = duration > 0 && counted > 0 && int64_t{layer->movieDuration} == duration * counted;
    if (!theFrameTimes[li]) theFrameTimes[li].reset(new (std::nothrow) int64_t[kMaxMovieFrames]);
    int64_t* table = theFrameTimes[li].get();
    layer->frameTimes = table;
    if (constant) {
        const int32_t n = std::min(counted, kMaxMovieFrames);
        SetLayerFrameCount(layer, n);
        if (table)
            for (int32_t k = 0; k < n; ++k) table[k] = first + int64_t{k} * duration;
        return 0;
    }
    std::vector<int64_t> times;
    mv->file->ScanPresentationTimes(mv->videoTrack, kMaxMovieFrames, &times);
    const int32_t n = static_cast<int32_t>(std::min<size_t>(times.size(), kMaxMovieFrames));
    SetLayerFrameCount(layer, n);
    if (table) std::copy(times.begin(), times.begin() + n, table);
    return 0;
}

uint32_t CanWeUseYUVOnThisMovie(ONEGLMOVIE* layer) {
    if (!layer->videoMedia || !layer->movie) return kPixelFormatARGB32;
    const platform::MediaTrackInfo& t = layer->movie->videoInfo;
    layer->codecType = t.codecTag;
    // The first 86 bytes of an image description: size, format, then the fields we know.
    std::memset(layer->imageDescription, 0, sizeof layer->imageDescription);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) layer->imageDescription[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, 86);
    put32(4, t.codecTag);
    layer->imageDescription[32] = static_cast<uint8_t>(t.width >> 8);
    layer->imageDescription[33] = static_cast<uint8_t>(t.width);
    layer->imageDescription[34] = static_cast<uint8_t>(t.height >> 8);
    layer->imageDescription[35] = static_cast<uint8_t>(t.height);
    layer->imageDescription[83] = 24;
    return PixelFormatForCodec(t.codecTag);
}

bool GetMovieOrvIII(ONEGLMOVIE* layer, int16_t library, int16_t file, int32_t layerIndex) {
    if (!layer || layerIndex < 0 || layerIndex >= kMaxLayers) return false;
    if (layer->layerIndex != layerIndex) layer->layerIndex = static_cast<int16_t>(layerIndex);
    DisposeLayerMovie(layer);
    layer->directFrameLoading = 0;
    std::string path, name;
    layer->imageBuffer = nullptr;
    const EngineMovieSourceSeam& src = EngineMovieSource();
    if (!src.FindLibraryFile(library, file, &path, &name)) return false;
    std::string error;
    {
        // A movie file cut short, or one whose atoms claim more than the file holds, is refused
        // here rather than played until its frames run out.
        MOVIE_FILE_SOURCE check;
        if (check.OpenFile(path) && !CheckMovieFileAtoms(check, &error)) {
            MovieLog("Movie not opened (damaged file: " + error + "): ", name);
            return false;
        }
    }
    auto mv = std::make_unique<ORV_MOVIE>();
    mv->file = platform::MediaFile::Open(path, &error);
    if (!mv->file) {
        MovieLog("Movie not opened: ", name + ": " + error);
        return false;
    }
    src.CheckForOverrideTimecode(layer, library, file);
    // The chosen video track gives the natural size.
    const platform::MediaTrackInfo* video = nullptr;
    for (const auto& t : mv->file->tracks())
        if (t.kind == MediaTrackKind::Video) video = &t;
    if (!video) {
        MovieLog("Movie not opened (no video track): ", name);
        return false;
    }
    if (!video->canDecode) {
        MovieLog("Movie not opened (unknown codec '" + platform::FourCCText(video->codecTag) + "'): ", name);
        return false;
    }
    int32_t width = video->width, height = video->height;
    int32_t tw = 0, th = 0;
    if (ReadMovieSizeTag(name, &tw, &th)) {
        width = tw;
        height = th;
    }
    // "[ASP=a]": the picture is drawn at 640a x 480a from the image's top-left corner, while the
    // image (and the layer's width, height and bounds) keep their size.
    int32_t drawWidth = width, drawHeight = height;
    float aspect = 1.0f;
    if (ReadMovieAspectTag(name, &aspect)) {
        if (std::isfinite(aspect)) MovieAspectDrawSize(aspect, &drawWidth, &drawHeight);
        else MovieLog("Movie aspect tag ignored (not a number): ", name);
    }
    if (width <= 0 || height <= 0) {
        // A damaged still or movie whose picture size cannot be read.
        MovieLog("Movie not opened (no picture size): ", name);
        return false;
    }
    if (!IsMovieSizeAccepted(width, height) || width > 32767 || height > 32767) {
        MovieLog("Movie not opened (frame too large " + std::to_string(width) + "x" + std::to_string(height) + "): ", name);
        return false;
    }
    SetLayerMovieBox(layer, width, height);

    mv->drawWidth = drawWidth;
    mv->drawHeight = drawHeight;
    mv->name = name;
    ORV_MOVIE* raw = mv.get();
    theMovies[static_cast<size_t>(layerIndex)] = std::move(mv);
    layer->movie = raw;
    layer->movieTime = ORV_MOVIE_TIME{};
    layer->movieTime.scale = video->timeBaseNum == 1 ? video->timeBaseDen : video->timeBaseDen / std::max(1, video->timeBaseNum);
    layer->movieTime.base = raw;
    layer->movieDuration = static_cast<int32_t>(std::min<int64_t>(video->duration, 0x7FFFFFFF));
    CountOrvIIIMovieFrames(layer);
    const uint32_t suggested = CanWeUseYUVOnThisMovie(layer);
    const int32_t yuv = src.YUVMovieSetting();
    uint32_t format = (yuv != 0 && layer->frameCount.load() > 1) ? suggested : kPixelFormatARGB32;
    if (yuv == 2) format = kPixelFormat2vuy;
    // A movie stored as Y U Y V ('yuvs') keeps its own byte order in the image: its frames are
    // copied as they are instead of being reordered into U Y V Y.
    if (format == kPixelFormat2vuy && layer->codecType == kPixelFormatYuvs) format = kPixelFormatYuvs;
    layer->pixelFormat = static_cast<int32_t>(format);
    IMAGE_BUFFER* buffer = &theImageBuffers[static_cast<size_t>(layerIndex)];
    if (CreateImageBuffer(buffer, kImageBufferMovieMaximum, format, static_cast<int16_t>(width), static_cast<int16_t>(height)))
        layer->imageBuffer = buffer->offscreenImage.get();
    // "[LTR]" (exact case): keep the whole movie in memory. The system's file cache holds it:
    // ask it to read the file ahead now rather than copying gigabytes into our own memory.
    if (name.find("[LTR]") != std::string::npos) {
        platform::files::ReadAheadWholeFile(path);
        raw->holdInMemory = true;
    }
    MovieScanFrameTimes(layer);
    if (layer->frameCount.load() <= 0) {
        // A movie without frames shows nothing; keep no half-open movie behind.
        MovieLog("Movie not opened (no frames): ", name);
        DisposeLayerMovie(layer);
        layer->imageBuffer = nullptr;
        return false;
    }
    // The direct movie-file reader serves the layer when the engine's direct frame loading is on
    // and the reader accepts the file.
    if (GetDirectFrameLoading(nullptr) && examineMovie(static_cast<uint32_t>(layerIndex), path))
        layer->directFrameLoading = 1;
    return true;
}

// ---- Drawing frames ----------------------------------------------------------------------------
platform::PixelLayout PixelLayoutOfImage(uint32_t pixelFormat) {
    if (pixelFormat == kPixelFormat2vuy) return platform::PixelLayout::UYVY422;
    if (pixelFormat == kPixelFormatYuvs) return platform::PixelLayout::YUYV422;
    return platform::PixelLayout::BGRA32;
}

int32_t myOrvIIIMovieDrawingComplete(ORV_MOVIE*, int32_t refCon) {
    SetUpdateTexture(refCon);
    return 0;
}

bool DrawMovieFrameNow(int32_t layerIndex, int32_t frame) {
    ONEGLMOVIE* layer = GetGLMovieStorage(layerIndex);
    if (!layer || !layer->movie || !layer->frameTimes) return false;
    const int32_t count = layer->frameCount.load();
    if (count <= 0) return false;
    frame %= count;
    if (frame < 0) frame += count;
    layer->movie->requestedTime = layer->frameTimes[frame];
    layer->movie->requestedIndex = frame;
    layer->movie->drawPending = true;
    return OrvMovieTaskForLayer(layerIndex);
}

bool OrvMovieTaskForLayer(int32_t layerIndex) {
    ONEGLMOVIE* layer = GetGLMovieStorage(layerIndex);
    if (!layer || !layer->movie || !layer->movie->drawPending) return false;
    ORV_MOVIE* mv = layer->movie;
    mv->drawPending = false;
    ORV_IMAGE_BUFFER* img = layer->imageBuffer;
    if (!img) return false;
    const auto layout = PixelLayoutOfImage(img->pixelFormat);
    if (!mv->decoder) {
        // The frames after the one asked for are decoded while it is uploaded and shown.
        std::vector<int64_t> times;
        const int32_t count = layer->frameCount.load();
        if (layer->frameTimes && count > 0) times.assign(layer->frameTimes, layer->frameTimes + count);
        mv->decoder = std::make_unique<ORV_MOVIE_DECODER>(mv->file.get(), mv->videoTrack, mv->decodeThreads, layout,
                                                          img->width, img->height, img->rowBytes, mv->drawWidth,
                                                          mv->drawHeight, std::move(times));
    }
    // The image shows the decoded frame where it lies (until the next frame, or the movie's end).
    const uint8_t* pixels = mv->decoder->Get(mv->requestedIndex, mv->requestedTime);
    if (!pixels) {
        // A frame that cannot be decoded still ends its request, so the layer's textures move on
        // (and no upload stays pending for the render task to wait on): the image keeps the
        // picture it had, black for a movie's first frame.
        if (!mv->reportedUndecodable) {
            mv->reportedUndecodable = true;
            MovieLog("Movie frame " + std::to_string(mv->requestedIndex) + " could not be decoded: ", mv->name);
        }
        if (layer->needsTextureSetUp) FillBlack(layout, img->pixels, img->rowBytes, 0, 0, img->width, img->height);
        myOrvIIIMovieDrawingComplete(mv, layerIndex);
        return false;
    }
    img->pixels = const_cast<uint8_t*>(pixels);
    myOrvIIIMovieDrawingComplete(mv, layerIndex);
    return true;
}

}  // namespace orv
