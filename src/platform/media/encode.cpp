/*
 * Writes QuickTime movies and PNG or JPEG stills through FFmpeg. MovieWriter::Create sets up the
 * container, the encoders and the file and writes the header. WriteVideoFrame and WriteAudio then
 * turn the caller's data into frames, and Drain moves the resulting packets into the file.
 * Timestamps come from two counters in Impl, so timing depends on how much was written, not on
 * when. Finish empties the encoders and writes the trailer, after which further data is refused.
 * The still writers fill a single frame and share EncodePictureToFile.
 */
#include "platform/media/encode.h"

#include "platform/media/av_common.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orv::platform {
namespace {

using av::CodecDeleter;
using av::FrameDeleter;
using av::PacketDeleter;
struct ScaleDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleDeleter>;

// Returns false in all cases, so a caller can report and leave in one statement. A code of 0 means
// there is no FFmpeg text to add, and error may be null.
bool Fail(std::string* error, const std::string& what, int code = 0) {
    if (error) *error = code ? what + ": " + av::ErrorText(code) : what;
    return false;
}

// Encodes one still picture and writes its one packet as the whole file; `kind` names the
// encoder in the reasons.
bool EncodePictureToFile(AVCodecContext* codec, AVFrame* frame, const std::string& kind, const std::string& path,
                         std::string* error) {
    frame->pts = 0;
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return Fail(error, "the " + kind + " encoder refused the picture", rc);
    // A null frame marks the end of input, so that an encoder which holds pictures back gives this
    // one out now.
    avcodec_send_frame(codec, nullptr);
    PacketPtr p(av_packet_alloc());
    if (!p || avcodec_receive_packet(codec, p.get()) < 0) return Fail(error, "the " + kind + " encoder gave nothing");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return Fail(error, "the file could not be made");
    const bool written = std::fwrite(p->data, 1, static_cast<size_t>(p->size), out) == static_cast<size_t>(p->size);
    // The file is closed even after a short write. The result counts too, because buffered bytes
    // may fail to reach the disk only at this point.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) return Fail(error, "the file could not be written");
    return true;
}

// Sends one frame (null: the end) and writes every packet the encoder gives back.
// Opens an encoder and adds the stream that carries its packets to the file; null (with the
// reason) when either fails.
AVStream* OpenEncoderStream(AVFormatContext* format, AVCodecContext* codec, const AVCodec* encoder,
                            const char* openFailure, std::string* error) {
    // Opened before the stream is filled in, because opening may add header data to the context
    // that the stream's parameters must carry.
    const int rc = avcodec_open2(codec, encoder, nullptr);
    if (rc < 0) {
        Fail(error, openFailure, rc);
        return nullptr;
    }
    // The stream belongs to format and is freed with it, so callers keep a plain pointer.
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream) {
        Fail(error, "out of memory");
        return nullptr;
    }
    // Only a proposal: writing the file header may choose another time base, which is why Drain
    // converts the times of each packet.
    stream->time_base = codec->time_base;
    avcodec_parameters_from_context(stream->codecpar, codec);
    return stream;
}

// A null frame tells the encoder that no more will come and brings out what it still holds. One
// frame may give no packet or several, hence the loop.
bool Drain(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string* error) {
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return Fail(error, "the encoder refused a frame", rc);
    PacketPtr packet(av_packet_alloc());
    if (!packet) return Fail(error, "out of memory");
    for (;;) {
        rc = avcodec_receive_packet(codec, packet.get());
        // Both are normal ends: EAGAIN means the encoder wants another frame first, EOF that it is
        // empty after the null frame.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return Fail(error, "the encoder failed", rc);
        // Every picture lasts one frame time: a last sample without a duration is cut off by the
        // movie's edit list, and the movie loses its last frame.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0) packet->duration = 1;
        // Comes after the duration fix, since that 1 is in encoder units. With an encoder base of
        // 1/25 and a stream base of 1/12800, time 3 becomes 1536.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round.
        rc = av_interleaved_write_frame(format, packet.get());
        if (rc < 0) return Fail(error, "the movie could not be written", rc);
    }
}

}  // namespace

struct MovieWriter::Impl {
    MovieWriterSettings settings;
    AVFormatContext* format = nullptr;
    // Tells the destructor whether a trailer is due; a trailer may only follow a header.
    bool headerWritten = false;
    bool finished = false;
    CodecPtr video, audio;
    // Both streams are owned by format and must not be freed separately.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    FramePtr picture;
    ScalePtr scale;
    // The number of pictures written so far, which is the next picture's time in frame units.
    int64_t nextPicture = 0;
    // The same for sound, counted in samples per channel.
    int64_t nextSample = 0;

    // Also serves a Create that failed halfway, so each step is conditional. Without Finish the
    // trailer is still written, but the encoders are not drained. The output is closed separately,
    // because freeing the format context does not close it.
    ~Impl() {
        if (!format) return;
        if (headerWritten && !finished) av_write_trailer(format);
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

MovieWriter::MovieWriter() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type and can be deleted.
MovieWriter::~MovieWriter() = default;

std::unique_ptr<MovieWriter> MovieWriter::Create(const std::string& path, const MovieWriterSettings& s,
                                                 std::string* error) {
    av::QuietLibraryLogs();
    // The or has its lowest bit set when either size is odd, so 640 x 481 is refused. Formats with
    // halved colour planes need even sizes.
    if (s.width <= 0 || s.height <= 0 || (s.width | s.height) & 1 || s.fps <= 0) {
        Fail(error, "the picture size must be even and the rate positive");
        return nullptr;
    }
    std::unique_ptr<MovieWriter> w(new MovieWriter());  // the constructor is private: no make_unique
    Impl& m = *w->impl_;
    m.settings = s;
    // The container is named outright, so the extension of the path has no influence.
    int rc = avformat_alloc_output_context2(&m.format, nullptr, "mov", nullptr);
    if (rc < 0 || !m.format) {
        Fail(error, "no QuickTime writer", rc);
        return nullptr;
    }

    const bool h264 = s.codec == MovieVideoCodec::H264;
    const AVCodec* vc = nullptr;
    // The values before the switch are those for Motion JPEG; the other cases replace them.
    const char* missing = "no Motion JPEG encoder";
    AVPixelFormat format = AV_PIX_FMT_YUVJ420P;
    switch (s.codec) {
        case MovieVideoCodec::H264:
            vc = avcodec_find_encoder_by_name("libx264");
            missing = "no H.264 encoder";
            format = AV_PIX_FMT_YUV420P;
            break;
        case MovieVideoCodec::MotionJPEG: vc = avcodec_find_encoder(AV_CODEC_ID_MJPEG); break;
        case MovieVideoCodec::ProRes:
            vc = avcodec_find_encoder_by_name("prores_ks");
            missing = "no ProRes encoder";
            format = AV_PIX_FMT_YUV422P10LE;
            break;
        case MovieVideoCodec::MPEG4:
            vc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
            missing = "no MPEG-4 encoder";
            format = AV_PIX_FMT_YUV420P;
            break;
        case MovieVideoCodec::DV:
            vc = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
            missing = "no DV encoder";
            // DV with 480 lines stores colour as 4:1:1; other heights are given 4:2:0 here.
            format = s.height == 480 ? AV_PIX_FMT_YUV411P : AV_PIX_FMT_YUV420P;
            break;
    }
    if (!vc) {
        Fail(error, missing);
        return nullptr;
    }
    m.video.reset(avcodec_alloc_context3(vc));
    AVCodecContext* v = m.video.get();
    v->width = s.width;
    v->height = s.height;
    // One tick is one frame, so a picture's timestamp is simply its number.
    v->time_base = AVRational{1, s.fps};
    v->framerate = AVRational{s.fps, 1};
    // DV with 480 lines runs at 30000/1001 frames a second, so the caller's fps is not used for
    // it.
    if (s.codec == MovieVideoCodec::DV && s.height == 480) {
        v->time_base = AVRational{1001, 30000};
        v->framerate = AVRational{30000, 1001};
    }
    v->pix_fmt = format;
    v->color_range = format == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // Such a container keeps codec headers once for the whole stream. The flag must be set before
    // the encoder is opened.
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (h264) {
        v->gop_size = std::max(1, s.keyFrameInterval);
        av_opt_set(v->priv_data, "preset", "ultrafast", 0);
        // For H.264 quality is passed on as the CRF value without clamping; the quantiser branch
        // below limits it to 2 to 31. In both, a lower number means a better picture.
        av_opt_set(v->priv_data, "crf", std::to_string(s.quality).c_str(), 0);
    } else if (s.codec == MovieVideoCodec::ProRes) {
        // Profiles outside 0 to 3 move to the nearest end, so 5 becomes 3.
        av_opt_set(v->priv_data, "profile", std::to_string(std::clamp(s.proresProfile, 0, 3)).c_str(), 0);
    } else if (s.codec != MovieVideoCodec::DV) {
        v->flags |= AV_CODEC_FLAG_QSCALE;
        // FFmpeg expects the quantiser in lambda units, 118 per step: quality 5 becomes 590. DV is
        // left out of this branch and gets no quality setting.
        v->global_quality = FF_QP2LAMBDA * std::clamp(s.quality, 2, 31);
    }
    m.videoStream = OpenEncoderStream(m.format, v, vc, "the video encoder could not be opened", error);
    if (!m.videoStream) return nullptr;

    // Without a rate there is no sound track, and audio stays null; WriteAudio and Finish test for
    // that.
    if (s.audioRate > 0) {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!ac) {
            Fail(error, "no PCM encoder");
            return nullptr;
        }
        m.audio.reset(avcodec_alloc_context3(ac));
        AVCodecContext* a = m.audio.get();
        a->sample_fmt = AV_SAMPLE_FMT_S16;
        a->sample_rate = s.audioRate;
        // A channel count other than 1 is treated as stereo.
        av_channel_layout_default(&a->ch_layout, s.audioChannels == 1 ? 1 : 2);
        a->time_base = AVRational{1, s.audioRate};
        m.audioStream = OpenEncoderStream(m.format, a, ac, "the sound encoder could not be opened", error);
        if (!m.audioStream) return nullptr;
    }

    // A local file only: no protocol prefix in the name may turn it into anything else.
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    rc = avio_open2(&m.format->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE, nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        Fail(error, "the file could not be made", rc);
        return nullptr;
    }
    // Comes after both streams were added, because the header describes them and fixes their time
    // bases.
    if ((rc = avformat_write_header(m.format, nullptr)) < 0) {
        Fail(error, "the movie header could not be written", rc);
        return nullptr;
    }
    m.headerWritten = true;

    m.picture.reset(av_frame_alloc());
    if (!m.picture) {
        Fail(error, "out of memory");
        return nullptr;
    }
    m.picture->format = v->pix_fmt;
    m.picture->width = s.width;
    m.picture->height = s.height;
    // The buffer is sized from format, width and height, so these must be set first.
    if (av_frame_get_buffer(m.picture.get(), 0) < 0) {
        Fail(error, "out of memory");
        return nullptr;
    }
    // Source and target sizes are equal; only the pixel format changes, from RGB to the encoder's.
    m.scale.reset(sws_getContext(s.width, s.height, AV_PIX_FMT_RGB24, s.width, s.height, v->pix_fmt, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr));
    if (!m.scale) {
        Fail(error, "no picture converter");
        return nullptr;
    }
    return w;
}

bool MovieWriter::WriteVideoFrame(const uint8_t* rgb, int rowBytes, std::string* error) {
    Impl& m = *impl_;
    if (m.finished || !rgb) return Fail(error, "the movie is finished");
    // The encoder may still hold the previous picture's buffer. In that case this gives the frame
    // a new one; otherwise the conversion below would overwrite a picture not yet encoded.
    if (av_frame_make_writable(m.picture.get()) < 0) return Fail(error, "out of memory");
    const uint8_t* src[1] = {rgb};
    const int stride[1] = {rowBytes};
    sws_scale(m.scale.get(), src, stride, 0, m.settings.height, m.picture->data, m.picture->linesize);
    // Numbers run 0, 1, 2 and so on: at 25 frames a second picture 50 is shown at 2 s.
    m.picture->pts = m.nextPicture++;
    m.picture->quality = m.video->global_quality;  // the Motion JPEG quantiser is taken per picture
    return Drain(m.format, m.video.get(), m.videoStream, m.picture.get(), error);
}

bool MovieWriter::WriteAudio(const int16_t* samples, int frames, std::string* error) {
    Impl& m = *impl_;
    if (!m.audio) return Fail(error, "the movie has no sound track");
    if (m.finished) return Fail(error, "the movie is finished");
    // Nothing to write is a success and leaves the sample counter alone.
    if (frames <= 0) return true;
    FramePtr f(av_frame_alloc());
    if (!f) return Fail(error, "out of memory");
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = m.settings.audioRate;
    av_channel_layout_copy(&f->ch_layout, &m.audio->ch_layout);
    f->nb_samples = frames;
    if (av_frame_get_buffer(f.get(), 0) < 0) return Fail(error, "out of memory");
    // The samples are interleaved and frames counts per channel, so 1024 stereo frames are 1024 *
    // 2 * 2 = 4096 bytes. The channel count comes from the encoder, which may differ from the
    // number in the settings.
    std::memcpy(f->data[0], samples, static_cast<size_t>(frames) * static_cast<size_t>(m.audio->ch_layout.nb_channels) * 2);
    // The time is the count of samples before this block. After a first block of 1024 at 48000 Hz,
    // the second starts at 1024/48000, about 21 ms.
    f->pts = m.nextSample;
    m.nextSample += frames;
    return Drain(m.format, m.audio.get(), m.audioStream, f.get(), error);
}

bool MovieWriter::Finish(std::string* error) {
    Impl& m = *impl_;
    // A repeated call does nothing and reports success, whatever the first one returned.
    if (m.finished) return true;
    bool ok = Drain(m.format, m.video.get(), m.videoStream, nullptr, error);
    if (ok && m.audio) ok = Drain(m.format, m.audio.get(), m.audioStream, nullptr, error);
    // Set before the trailer is written, so that the destructor does not write a second one even
    // if this one fails.
    m.finished = true;
    const int rc = av_write_trailer(m.format);
    // The trailer is tried even after a failed drain, but error keeps the first reason because
    // later ones are reported only while ok is true.
    if (ok && rc < 0) ok = Fail(error, "the movie could not be finished", rc);
    // The file is closed in either case, as ok is tested last. The call also clears pb, so the
    // destructor does not close it again.
    if (m.format->pb && avio_closep(&m.format->pb) < 0 && ok) ok = Fail(error, "the file could not be closed");
    return ok;
}

bool WriteStillImagePNG(const std::string& path, const uint8_t* rgb, int rowBytes, int width, int height,
                        std::string* error) {
    av::QuietLibraryLogs();
    const AVCodec* pc = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!pc) return Fail(error, "no PNG encoder");
    CodecPtr c(avcodec_alloc_context3(pc));
    if (!c) return Fail(error, "out of memory");
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_RGB24;
    // A still has no timing, but the encoder needs a valid time base to open.
    c->time_base = AVRational{1, 25};
    const int rc = avcodec_open2(c.get(), pc, nullptr);
    if (rc < 0) return Fail(error, "the PNG encoder could not be opened", rc);
    FramePtr f(av_frame_alloc());
    if (!f) return Fail(error, "out of memory");
    f->format = AV_PIX_FMT_RGB24;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return Fail(error, "out of memory");
    // Copied row by row, because the caller's rows and the frame's rows may have different
    // padding. At width 5 only 15 bytes per row are pixels.
    for (int y = 0; y < height; ++y)
        std::memcpy(f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], rgb + static_cast<ptrdiff_t>(y) * rowBytes,
                    static_cast<size_t>(width) * 3);
    return EncodePictureToFile(c.get(), f.get(), "PNG", path, error);
}

bool WriteStillImageJPEG(const std::string& path, const uint8_t* rgb, int rowBytes, int width, int height, int quality,
                         std::string* error) {
    av::QuietLibraryLogs();
    if (width <= 0 || height <= 0) return Fail(error, "the picture is empty");
    const AVCodec* jc = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!jc) return Fail(error, "no JPEG encoder");
    CodecPtr c(avcodec_alloc_context3(jc));
    if (!c) return Fail(error, "out of memory");
    c->width = width;
    c->height = height;
    // Full colour resolution: every pixel has its own U and V, so odd sizes need no special care.
    c->pix_fmt = AV_PIX_FMT_YUVJ444P;
    c->time_base = AVRational{1, 25};
    c->color_range = AVCOL_RANGE_JPEG;
    // Quality 1023 is quantiser 2, quality 0 quantiser 31.
    const int q = 31 - std::clamp(quality, 0, 1023) * 29 / 1023;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * q;
    const int rc = avcodec_open2(c.get(), jc, nullptr);
    if (rc < 0) return Fail(error, "the JPEG encoder could not be opened", rc);
    FramePtr f(av_frame_alloc());
    if (!f) return Fail(error, "out of memory");
    f->format = AV_PIX_FMT_YUVJ444P;
    f->width = width;
    f->height = height;
    // Set on the frame as well, since the encoder shared with Motion JPEG reads the quantiser from
    // each picture.
    f->quality = c->global_quality;
    if (av_frame_get_buffer(f.get(), 0) < 0) return Fail(error, "out of memory");
    // Full-range BT.601, as JPEG files carry it.
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = rgb + static_cast<ptrdiff_t>(y) * rowBytes;
        uint8_t* py = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        uint8_t* pu = f->data[1] + static_cast<ptrdiff_t>(y) * f->linesize[1];
        uint8_t* pv = f->data[2] + static_cast<ptrdiff_t>(y) * f->linesize[2];
        for (int x = 0; x < width; ++x, s += 3) {
            const double r = s[0], g = s[1], b = s[2];
            // Adding 0.5 rounds to nearest, because the cast cuts off the fraction. The clamp is
            // needed at the edges: pure red gives V = 128 + 127.5 + 0.5 = 256, which does not fit
            // in a byte and is held at 255.
            py[x] = static_cast<uint8_t>(std::clamp(0.299 * r + 0.587 * g + 0.114 * b + 0.5, 0.0, 255.0));
            pu[x] = static_cast<uint8_t>(std::clamp(128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b + 0.5, 0.0, 255.0));
            pv[x] = static_cast<uint8_t>(std::clamp(128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b + 0.5, 0.0, 255.0));
        }
    }
    return EncodePictureToFile(c.get(), f.get(), "JPEG", path, error);
}

}  // namespace orv::platform
