#include "platform/media/media.h"

#include "platform/media/av_common.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace orv::platform {
namespace {

using av::CodecDeleter;
using av::FrameDeleter;
using av::PacketDeleter;
struct FormatDeleter {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FormatPtr = std::unique_ptr<AVFormatContext, FormatDeleter>;


// Sample description codes are big-endian four-character codes; FFmpeg's tag tables hold them in
// memory order.
uint32_t ToAvTag(uint32_t code) {
    return ((code >> 24) & 0xFF) | (((code >> 16) & 0xFF) << 8) | (((code >> 8) & 0xFF) << 16) | ((code & 0xFF) << 24);
}

AVCodecID CodecIdForTag(uint32_t code) {
    const AVCodecTag* tables[] = {avformat_get_mov_video_tags(), avformat_get_riff_video_tags(), nullptr};
    return av_codec_get_id(tables, ToAvTag(code));
}

CodecPtr OpenDecoder(const AVCodecParameters* par, int threads, std::string* error) {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        if (error) *error = "no decoder for this codec";
        return nullptr;
    }
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        if (error) *error = "out of memory";
        return nullptr;
    }
    if (avcodec_parameters_to_context(ctx.get(), par) < 0) {
        if (error) *error = "bad codec parameters";
        return nullptr;
    }
    ctx->thread_count = threads;
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    const int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) {
        if (error) *error = "cannot open decoder: " + av::ErrorText(rc);
        return nullptr;
    }
    return ctx;
}

// Back to the track's first sample. (A seek to the smallest time the type can hold confuses the
// movie demuxer; the first index entry's time is exact.)
bool Rewind(AVFormatContext* f, int track) {
    AVStream* st = f->streams[track];
    int64_t ts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (const AVIndexEntry* e = avformat_index_get_entry(st, 0)) ts = std::min(ts, e->timestamp);
    return av_seek_frame(f, track, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0 ||
           av_seek_frame(f, track, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

// Pictures larger than this are refused before any conversion (16384 is the largest texture a
// context is asked to hold; anything wider is damaged or not meant for playback).
constexpr int kMaxPictureSide = 16384;

}  // namespace

std::string FourCCText(uint32_t code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        s[static_cast<size_t>(i)] = (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// ---- Conversion --------------------------------------------------------------------------------
namespace {

// Range tables: full-range (0..255) luma and chroma into the video range (16..235, 16..240).
struct VideoRangeTables {
    uint8_t luma[256], chroma[256];
    VideoRangeTables() {
        for (int v = 0; v < 256; ++v) {
            luma[v] = static_cast<uint8_t>(16 + (v * 219 + 127) / 255);
            const int c = v - 128;
            chroma[v] = static_cast<uint8_t>(128 + (c * 224 + (c < 0 ? -127 : 127)) / 255);
        }
    }
};

// Planar 8-bit 4:2:0 or 4:2:2 into U Y V Y at the same size. Full-range pictures are brought into
// the video range on the way: swscale's own packer for these formats leaves the range as it is
// (full-range movies came out too contrasty), and its general path is twenty times slower.
bool PackUyvy(const AVFrame* f, bool halfHeightChroma, bool fullRange, uint8_t* dest, int rowBytes) {
    static const VideoRangeTables tables;
    const int w = f->width, h = f->height, pairs = w / 2;
    for (int y = 0; y < h; ++y) {
        const int cy = halfHeightChroma ? y / 2 : y;
        const uint8_t* Y = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        const uint8_t* U = f->data[1] + static_cast<ptrdiff_t>(cy) * f->linesize[1];
        const uint8_t* V = f->data[2] + static_cast<ptrdiff_t>(cy) * f->linesize[2];
        uint8_t* d = dest + static_cast<ptrdiff_t>(y) * rowBytes;
        if (fullRange) {
            const uint8_t* L = tables.luma;
            const uint8_t* C = tables.chroma;
            for (int x = 0; x < pairs; ++x) {
                d[4 * x] = C[U[x]];
                d[4 * x + 1] = L[Y[2 * x]];
                d[4 * x + 2] = C[V[x]];
                d[4 * x + 3] = L[Y[2 * x + 1]];
            }
            if (w & 1) {
                d[4 * pairs] = C[U[pairs]];
                d[4 * pairs + 1] = L[Y[2 * pairs]];
            }
        } else {
            for (int x = 0; x < pairs; ++x) {
                d[4 * x] = U[x];
                d[4 * x + 1] = Y[2 * x];
                d[4 * x + 2] = V[x];
                d[4 * x + 3] = Y[2 * x + 1];
            }
            if (w & 1) {
                d[4 * pairs] = U[pairs];
                d[4 * pairs + 1] = Y[2 * pairs];
            }
        }
    }
    return true;
}

// One conversion set-up: the shape it was made for and the scaler context.
struct Conversion {
    SwsContext* sws = nullptr;
    int srcW = 0, srcH = 0, srcFormat = -1, srcSpace = -1, srcRange = -1;
    int dstW = 0, dstH = 0;
    PixelLayout layout = PixelLayout::BGRA32;
    ~Conversion() { sws_freeContext(sws); }

    bool Run(const AVFrame* f, PixelLayout out, uint8_t* dest, int rowBytes, int width, int height) {
        if (!f || !dest || width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
        if (rowBytes < RowBytesFor(out, width)) return false;
        AVPixelFormat in = static_cast<AVPixelFormat>(f->format);
        // The full-range JPEG formats are deprecated in swscale; name them by their layout and say
        // the range instead.
        bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
        switch (in) {
            case AV_PIX_FMT_YUVJ420P: in = AV_PIX_FMT_YUV420P; fullRange = true; break;
            case AV_PIX_FMT_YUVJ422P: in = AV_PIX_FMT_YUV422P; fullRange = true; break;
            case AV_PIX_FMT_YUVJ444P: in = AV_PIX_FMT_YUV444P; fullRange = true; break;
            default: break;
        }
        if (out == PixelLayout::UYVY422 && width == f->width && height == f->height &&
            (in == AV_PIX_FMT_YUV420P || in == AV_PIX_FMT_YUV422P))
            return PackUyvy(f, in == AV_PIX_FMT_YUV420P, fullRange, dest, rowBytes);
        // Pictures stored as Y U Y V (uncompressed 'yuvs') keep their bytes: a row copy.
        if (out == PixelLayout::YUYV422 && in == AV_PIX_FMT_YUYV422 && !fullRange && width == f->width &&
            height == f->height) {
            for (int y = 0; y < height; ++y)
                std::memcpy(dest + static_cast<ptrdiff_t>(y) * rowBytes,
                            f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], static_cast<size_t>(width) * 2);
            return true;
        }
        const int space = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        if (!sws || srcW != f->width || srcH != f->height || srcFormat != in || srcSpace != space ||
            srcRange != (fullRange ? 1 : 0) || dstW != width || dstH != height || layout != out) {
            sws_freeContext(sws);
            sws = MakeContext(f->width, f->height, in, width, height, out, space, fullRange);
            if (!sws) return false;
            srcW = f->width;
            srcH = f->height;
            srcFormat = in;
            srcSpace = space;
            srcRange = fullRange ? 1 : 0;
            dstW = width;
            dstH = height;
            layout = out;
        }
        uint8_t* planes[4] = {dest, nullptr, nullptr, nullptr};
        int strides[4] = {rowBytes, 0, 0, 0};
        return sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides) == height;
    }

    SwsContext* MakeContext(int w, int h, AVPixelFormat in, int width, int height, PixelLayout out, int space,
                            bool fullRange) const {
        SwsContext* c = sws_alloc_context();
        if (!c) return nullptr;
        const AVPixelFormat outFormat = out == PixelLayout::UYVY422   ? AV_PIX_FMT_UYVY422
                                       : out == PixelLayout::YUYV422 ? AV_PIX_FMT_YUYV422
                                                                     : AV_PIX_FMT_BGRA;
        av_opt_set_int(c, "srcw", w, 0);
        av_opt_set_int(c, "srch", h, 0);
        av_opt_set_int(c, "src_format", in, 0);
        av_opt_set_int(c, "dstw", width, 0);
        av_opt_set_int(c, "dsth", height, 0);
        av_opt_set_int(c, "dst_format", outFormat, 0);
        av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
        // The ranges are known before the set-up chooses its path: set afterwards, a YUV to YUV
        // path that cannot change the range would already be chosen.
        av_opt_set_int(c, "src_range", fullRange ? 1 : 0, 0);
        av_opt_set_int(c, "dst_range", out == PixelLayout::BGRA32 ? 1 : 0, 0);
        if (sws_init_context(c, nullptr, nullptr) < 0) {
            sws_freeContext(c);
            return nullptr;
        }
        const int* coeffs = sws_getCoefficients(space);
        // YUV to YUV keeps the video range; YUV to RGB expands it.
        sws_setColorspaceDetails(c, coeffs, fullRange ? 1 : 0, coeffs, out == PixelLayout::BGRA32 ? 1 : 0, 0, 1 << 16,
                                 1 << 16);
        return c;
    }
};

}  // namespace

// ---- Decoded pictures --------------------------------------------------------------------------
struct DecodedPicture::Impl {
    FramePtr frame;
};

DecodedPicture::DecodedPicture() : impl(std::make_unique<Impl>()) {}
DecodedPicture::~DecodedPicture() = default;
DecodedPicture::DecodedPicture(DecodedPicture&&) noexcept = default;
DecodedPicture& DecodedPicture::operator=(DecodedPicture&&) noexcept = default;
bool DecodedPicture::valid() const { return impl && impl->frame && impl->frame->width > 0; }
int DecodedPicture::width() const { return valid() ? impl->frame->width : 0; }
int DecodedPicture::height() const { return valid() ? impl->frame->height : 0; }
int64_t DecodedPicture::pts() const {
    if (!valid()) return 0;
    return impl->frame->best_effort_timestamp != AV_NOPTS_VALUE ? impl->frame->best_effort_timestamp : impl->frame->pts;
}

bool DecodedPicture::ConvertTo(PixelLayout layout, uint8_t* dest, int rowBytes, int width, int height) const {
    if (!valid()) return false;
    Conversion once;
    return once.Run(impl->frame.get(), layout, dest, rowBytes, width, height);
}

// ---- Converter of picture after picture --------------------------------------------------------
struct PictureConverter::Impl {
    Conversion conversion;
};

PictureConverter::PictureConverter() : impl_(std::make_unique<Impl>()) {}
PictureConverter::~PictureConverter() = default;

bool PictureConverter::Convert(const DecodedPicture& picture, PixelLayout layout, uint8_t* dest, int rowBytes, int width,
                               int height) {
    if (!picture.valid()) return false;
    return impl_->conversion.Run(picture.impl->frame.get(), layout, dest, rowBytes, width, height);
}

DecodedPicture DecodedPicture::TopLeft(int width, int height) const {
    DecodedPicture part;
    if (!valid() || width <= 0 || height <= 0) return part;
    FramePtr f(av_frame_alloc());
    if (!f || av_frame_ref(f.get(), impl->frame.get()) < 0) return part;
    // The planes start at the top-left corner already: a smaller size is the whole crop.
    f->width = std::min(width, f->width);
    f->height = std::min(height, f->height);
    part.impl->frame = std::move(f);
    return part;
}

// ---- Decoder of caller-read samples ------------------------------------------------------------
struct VideoDecoder::Impl {
    CodecPtr ctx;
    PacketPtr packet{av_packet_alloc()};
};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Create(uint32_t codecTag, const std::vector<uint8_t>& setup, int width,
                                                   int height, int threads, std::string* error) {
    av::QuietLibraryLogs();
    const AVCodecID id = CodecIdForTag(codecTag);
    if (id == AV_CODEC_ID_NONE) {
        if (error) *error = "unknown codec '" + FourCCText(codecTag) + "'";
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        if (error) *error = "unsupported frame size " + std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    AVCodecParameters* par = avcodec_parameters_alloc();
    if (!par) return nullptr;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = id;
    par->codec_tag = ToAvTag(codecTag);
    par->width = width;
    par->height = height;
    if (!setup.empty()) {
        par->extradata = static_cast<uint8_t*>(av_mallocz(setup.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (par->extradata) {
            std::memcpy(par->extradata, setup.data(), setup.size());
            par->extradata_size = static_cast<int>(setup.size());
        }
    }
    std::unique_ptr<VideoDecoder> d(new VideoDecoder());
    d->impl_->ctx = OpenDecoder(par, threads, error);
    avcodec_parameters_free(&par);
    if (!d->impl_->ctx || !d->impl_->packet) return nullptr;
    return d;
}

bool VideoDecoder::Send(const uint8_t* data, size_t size, int64_t pts) {
    if (!data || size == 0 || size > 0x7FFFFFFF) return false;
    AVPacket* p = impl_->packet.get();
    if (av_new_packet(p, static_cast<int>(size)) < 0) return false;
    std::memcpy(p->data, data, size);
    p->pts = pts;
    p->dts = AV_NOPTS_VALUE;
    p->flags = 0;
    int rc = avcodec_send_packet(impl_->ctx.get(), p);
    av_packet_unref(p);
    return rc >= 0 || rc == AVERROR(EAGAIN);
}

bool VideoDecoder::SendEnd() { return avcodec_send_packet(impl_->ctx.get(), nullptr) >= 0; }

bool VideoDecoder::Receive(DecodedPicture* picture) {
    FramePtr f(av_frame_alloc());
    if (!f) return false;
    if (avcodec_receive_frame(impl_->ctx.get(), f.get()) < 0) return false;
    if (f->width > kMaxPictureSide || f->height > kMaxPictureSide) return false;
    if (picture) picture->impl->frame = std::move(f);
    return true;
}

void VideoDecoder::Flush() { avcodec_flush_buffers(impl_->ctx.get()); }

// ---- Movie files -------------------------------------------------------------------------------
struct MediaFile::Impl {
    std::string path;
    FormatPtr fmt;
    std::vector<MediaTrackInfo> tracks;
    // Decoding state of one video track.
    int decodeTrack = -1;
    int decodeThreads = -1;
    CodecPtr ctx;
    FramePtr held;         // last picture received and not yet given out
    int64_t lastPts = AV_NOPTS_VALUE;  // presentation time of the last picture given out
    bool atEnd = false;
};

MediaFile::MediaFile() : impl_(std::make_unique<Impl>()) {}
MediaFile::~MediaFile() = default;
const std::vector<MediaTrackInfo>& MediaFile::tracks() const { return impl_->tracks; }
const std::string& MediaFile::path() const { return impl_->path; }

std::unique_ptr<MediaFile> MediaFile::Open(const std::string& path, std::string* error) {
    av::QuietLibraryLogs();
    AVFormatContext* raw = nullptr;
    const int rc = av::OpenLocalFile(path, &raw);
    if (rc < 0) {
        if (error) *error = "cannot open movie: " + av::ErrorText(rc);
        return nullptr;
    }
    std::unique_ptr<MediaFile> m(new MediaFile());
    m->impl_->fmt.reset(raw);
    m->impl_->path = path;
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        if (error) *error = "cannot read the movie's tracks";
        return nullptr;
    }
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream* st = raw->streams[i];
        const AVCodecParameters* par = st->codecpar;
        MediaTrackInfo t;
        t.index = static_cast<int>(i);
        t.codecTag = ToAvTag(par->codec_tag);  // the same swap turns it back into a big-endian code
        t.timeBaseNum = st->time_base.num;
        t.timeBaseDen = st->time_base.den;
        t.duration = st->duration != AV_NOPTS_VALUE ? st->duration : 0;
        t.sampleCount = st->nb_frames;
        const AVDictionaryEntry* tc = av_dict_get(st->metadata, "timecode", nullptr, 0);
        switch (par->codec_type) {
            case AVMEDIA_TYPE_VIDEO:
                t.kind = MediaTrackKind::Video;
                t.width = par->width;
                t.height = par->height;
                if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
                    t.frameRate = static_cast<int>(av_q2d(st->avg_frame_rate) + 0.5);
                if (const AVCodec* c = avcodec_find_decoder(par->codec_id)) {
                    t.codecName = c->name;
                    t.canDecode = true;
                }
                break;
            case AVMEDIA_TYPE_AUDIO:
                t.kind = MediaTrackKind::Audio;
                t.audioChannels = par->ch_layout.nb_channels;
                t.audioRate = par->sample_rate;
                t.audioBits = par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : av_get_bits_per_sample(par->codec_id);
                break;
            case AVMEDIA_TYPE_SUBTITLE: t.kind = MediaTrackKind::Text; break;
            case AVMEDIA_TYPE_DATA:
                t.kind = par->codec_tag == ToAvTag(FourCC("tmcd")) || tc ? MediaTrackKind::Timecode : MediaTrackKind::Data;
                break;
            default: t.kind = MediaTrackKind::Other; break;
        }
        if (tc && tc->value) t.timecode = tc->value;
        m->impl_->tracks.push_back(t);
    }
    return m;
}

bool MediaFile::ScanPresentationTimes(int track, size_t max, std::vector<int64_t>* times) {
    if (!times || track < 0 || track >= static_cast<int>(impl_->tracks.size())) return false;
    times->clear();
    AVFormatContext* f = impl_->fmt.get();
    Rewind(f, track);
    PacketPtr p(av_packet_alloc());
    if (!p) return false;
    // Reordered codecs store samples in decode order; reading a little past `max` and sorting
    // keeps the first `max` presentation times right.
    const size_t limit = max > SIZE_MAX - 64 ? max : max + 64;
    while (times->size() < limit && av_read_frame(f, p.get()) >= 0) {
        if (p->stream_index == track) {
            const int64_t t = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            if (t != AV_NOPTS_VALUE) times->push_back(t);
        }
        av_packet_unref(p.get());
    }
    std::sort(times->begin(), times->end());
    if (times->size() > max) times->resize(max);
    impl_->decodeTrack = -1;  // the read position moved: the next decode seeks
    return true;
}

namespace {

int16_t BE16s(const uint8_t* b) { return static_cast<int16_t>((b[0] << 8) | b[1]); }
uint32_t BE32u(const uint8_t* b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// A text sample: a 16-bit length, the text, then modifier boxes (size, type, contents). Only the
// hyperlink and the text box are read; other boxes and anything cut short are skipped.
void ParseTextSample(const uint8_t* data, size_t size, MediaTextSample* out) {
    constexpr size_t kMaxText = 4096;
    if (data == nullptr || size < 2) return;
    const size_t length = std::min<size_t>((size_t{data[0]} << 8) | data[1], size - 2);
    out->text.assign(reinterpret_cast<const char*>(data + 2), std::min(length, kMaxText));
    size_t at = 2 + length;
    while (at + 8 <= size) {
        const uint32_t boxSize = BE32u(data + at);
        const uint32_t type = BE32u(data + at + 4);
        if (boxSize < 8 || boxSize > size - at) break;
        const uint8_t* body = data + at + 8;
        const size_t bodySize = boxSize - 8;
        if (type == FourCC("tbox") && bodySize >= 8) {
            out->boxTop = BE16s(body);
            out->boxLeft = BE16s(body + 2);
            out->boxBottom = BE16s(body + 4);
            out->boxRight = BE16s(body + 6);
        } else if (type == FourCC("href") && bodySize >= 5) {
            const size_t urlLength = std::min<size_t>(body[4], bodySize - 5);
            out->link.assign(reinterpret_cast<const char*>(body + 5), urlLength);
        }
        at += boxSize;
    }
}

}  // namespace

bool MediaFile::ReadTextSamples(int track, size_t max, std::vector<MediaTextSample>* samples) {
    if (!samples || track < 0 || track >= static_cast<int>(impl_->tracks.size())) return false;
    samples->clear();
    if (impl_->tracks[static_cast<size_t>(track)].kind != MediaTrackKind::Text) return false;
    AVFormatContext* f = impl_->fmt.get();
    const AVCodecParameters* par = f->streams[track]->codecpar;
    // The track's default text box, from its sample description: after the display flags, the
    // justification and the background colour. 3GPP text has two 8-bit justifications and a
    // 4-byte colour (the box at 10); QuickTime text a 32-bit justification (0, 1 or -1) and a
    // 6-byte colour (the box at 14). Writers put either layout under the 'text' code.
    int16_t box[4] = {};
    size_t boxAt = 10;
    if (par->codec_tag == ToAvTag(FourCC("text")) && par->extradata != nullptr && par->extradata_size >= 8) {
        const uint32_t justification = BE32u(par->extradata + 4);
        if (justification == 0 || justification == 1 || justification == 0xFFFFFFFFu) boxAt = 14;
    }
    if (par->extradata != nullptr && static_cast<size_t>(par->extradata_size) >= boxAt + 8)
        for (int i = 0; i < 4; ++i) box[i] = BE16s(par->extradata + boxAt + 2 * i);
    Rewind(f, track);
    PacketPtr p(av_packet_alloc());
    if (!p) return false;
    while (samples->size() < max && av_read_frame(f, p.get()) >= 0) {
        if (p->stream_index == track) {
            MediaTextSample s;
            s.pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            s.duration = p->duration;
            s.boxTop = box[0];
            s.boxLeft = box[1];
            s.boxBottom = box[2];
            s.boxRight = box[3];
            ParseTextSample(p->data, static_cast<size_t>(p->size), &s);
            if (s.pts != AV_NOPTS_VALUE) samples->push_back(std::move(s));
        }
        av_packet_unref(p.get());
    }
    impl_->decodeTrack = -1;
    return true;
}

bool MediaFile::FirstSample(int track, int64_t* pts, int64_t* duration) {
    if (track < 0 || track >= static_cast<int>(impl_->tracks.size())) return false;
    AVFormatContext* f = impl_->fmt.get();
    Rewind(f, track);
    PacketPtr p(av_packet_alloc());
    if (!p) return false;
    // The earliest presentation time among the first few samples (reordered codecs store a later
    // frame first); its duration is the sample's own.
    bool found = false;
    int64_t best = 0, bestDuration = 0;
    int seen = 0;
    while (seen < 16 && av_read_frame(f, p.get()) >= 0) {
        if (p->stream_index == track) {
            const int64_t t = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            if (t != AV_NOPTS_VALUE && (!found || t < best)) {
                best = t;
                bestDuration = p->duration;
                found = true;
            }
            ++seen;
        }
        av_packet_unref(p.get());
    }
    impl_->decodeTrack = -1;
    if (!found) return false;
    if (pts) *pts = best;
    if (duration) *duration = bestDuration;
    return true;
}

bool MediaFile::DecodeFrameAt(int track, int64_t pts, DecodedPicture* picture, int threads) {
    Impl& s = *impl_;
    if (!picture || track < 0 || track >= static_cast<int>(s.tracks.size())) return false;
    if (s.tracks[static_cast<size_t>(track)].kind != MediaTrackKind::Video) return false;
    AVFormatContext* f = s.fmt.get();
    AVStream* st = f->streams[track];
    if (st->codecpar->width > kMaxPictureSide || st->codecpar->height > kMaxPictureSide) return false;
    if (s.decodeTrack != track || s.decodeThreads != threads || !s.ctx) {
        s.ctx = OpenDecoder(st->codecpar, threads, nullptr);
        if (!s.ctx) return false;
        s.decodeThreads = threads;
        s.decodeTrack = -1;
    }
    // Reading on is enough when the wanted frame lies ahead of the last one given out and not
    // too far; otherwise seek to the sync sample at or before it.
    const bool readOn = s.decodeTrack == track && s.lastPts != AV_NOPTS_VALUE && pts > s.lastPts && !s.atEnd;
    if (!readOn) {
        if (av_seek_frame(f, track, pts, AVSEEK_FLAG_BACKWARD) < 0 && !Rewind(f, track)) return false;
        avcodec_flush_buffers(s.ctx.get());
        s.held.reset();
        s.atEnd = false;
        s.decodeTrack = track;
    }
    s.lastPts = AV_NOPTS_VALUE;
    PacketPtr p(av_packet_alloc());
    FramePtr best;  // the latest picture at or before the wanted time
    bool sentEnd = false;
    auto take = [&](FramePtr fr) -> bool {  // true when the search is over
        const int64_t t = fr->best_effort_timestamp != AV_NOPTS_VALUE ? fr->best_effort_timestamp : fr->pts;
        if (t <= pts || !best) {
            // A first picture after the wanted time still stands in when nothing came before it.
            const bool after = t > pts;
            best = std::move(fr);
            return t == pts || after;
        }
        s.held = std::move(fr);  // belongs to a later request
        return true;
    };
    if (s.held) {
        if (take(std::move(s.held))) goto done;
    }
    for (;;) {
        FramePtr fr(av_frame_alloc());
        if (!fr) return false;
        const int rc = avcodec_receive_frame(s.ctx.get(), fr.get());
        if (rc >= 0) {
            if (take(std::move(fr))) break;
            continue;
        }
        if (rc == AVERROR_EOF) {
            s.atEnd = true;
            break;
        }
        if (sentEnd) break;
        // The decoder wants more input.
        bool sent = false;
        while (!sent) {
            const int r = av_read_frame(f, p.get());
            if (r < 0) {
                avcodec_send_packet(s.ctx.get(), nullptr);
                sentEnd = true;
                sent = true;
                break;
            }
            if (p->stream_index == track) {
                avcodec_send_packet(s.ctx.get(), p.get());  // a damaged sample only loses that frame
                sent = true;
            }
            av_packet_unref(p.get());
        }
    }
done:
    if (!best) return false;
    s.lastPts = best->best_effort_timestamp != AV_NOPTS_VALUE ? best->best_effort_timestamp : best->pts;
    picture->impl->frame = std::move(best);
    return true;
}

}  // namespace orv::platform
