/*
 * Turns the first sound track of a file into interleaved float frames on a timeline counted at the
 * output rate. Open sets up the FFmpeg demuxer, decoder and resampler; Read then copies from the
 * pending buffer and calls Refill when it is empty, which feeds packets to the decoder and hands
 * decoded frames to Convert. Convert resamples a frame and gives it its place on the timeline.
 * Seek moves the file and resets the shared state, so that the next converted frame is placed by
 * its own time and trimmed or padded to the frame asked for.
 */
#include "platform/media/audio_decode.h"

#include "platform/media/av_common.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orv::platform {

namespace {

// A gap after a seek larger than this is taken as where the track really starts, not filled.
constexpr int64_t kMaxFilledGapSeconds = 10;

}  // namespace

struct MovieSoundDecoder::Impl {
    // The FFmpeg free functions accept null, so an object given up halfway through Open is
    // released the same way.
    ~Impl() {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        av_channel_layout_uninit(&outLayout);
        av_channel_layout_uninit(&inLayout);
    }

    // inLayout, inFormat and inRate record what the converter was built for; Convert compares them
    // with each frame. A layout that is unspecified or invalid is replaced by the default for its
    // channel count, with at least one channel.
    bool ConfigureResampler(const AVChannelLayout& layout, int fmt, int rate) {
        swr_free(&swr);
        av_channel_layout_uninit(&inLayout);
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0)
            av_channel_layout_default(&inLayout, std::max(1, layout.nb_channels));
        else
            av_channel_layout_copy(&inLayout, &layout);
        inFormat = fmt;
        inRate = rate;
        if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout,
                                static_cast<AVSampleFormat>(fmt), rate, 0, nullptr) < 0)
            return false;
        return swr && swr_init(swr) >= 0;
    }

    // Decodes the next frame of sound into `pending`; false at the end of the track.
    bool Refill() {
        pending.clear();
        pendingOffset = 0;
        while (!ended) {
            // Frames are asked for before packets are read, as one packet can yield several.
            // EAGAIN means the decoder wants more input, and only then is the next packet read.
            const int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                const bool produced = Convert();
                av_frame_unref(frame);
                if (produced) return true;
                // Convert gives false for a frame that lies wholly before the seek target, among
                // other cases; the loop then tries the next one.
                continue;
            }
            if (r == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (r != AVERROR(EAGAIN)) {
                ended = true;
                break;
            }
            if (draining) {
                ended = true;
                break;
            }
            const int rr = av_read_frame(format, packet);
            // A failed read, end of file included, starts draining: the null packet makes the
            // decoder give out the frames it still holds and then AVERROR_EOF.
            if (rr < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                // A damaged packet is skipped; the decoder goes on with the next one.
                (void)avcodec_send_packet(codec, packet);
            }
            av_packet_unref(packet);
        }
        return false;
    }

    // Converts the decoded frame; places it on the output timeline. True when frames remain.
    bool Convert() {
        // A track can change its format midway, so the resampler is rebuilt when a frame differs
        // from what it was built for.
        if (!swr || frame->sample_rate != inRate || frame->format != inFormat ||
            av_channel_layout_compare(&frame->ch_layout, &inLayout) != 0) {
            if (frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0) return false;
            if (!ConfigureResampler(frame->ch_layout, frame->format, frame->sample_rate)) return false;
        }
        // This is an upper bound that also counts samples buffered in the resampler; n below is
        // the number really written.
        const int cap = swr_get_out_samples(swr, frame->nb_samples);
        if (cap <= 0) return false;
        convert.resize(static_cast<size_t>(cap) * static_cast<size_t>(outChannels));
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(convert.data())};
        const int n = swr_convert(swr, outPlanes, cap, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (n <= 0) return false;
        // Without a timestamp the frame keeps nextPosition, which Seek set to the place asked for.
        int64_t start = nextPosition;
        if (placeByTime) {
            // The first frame after opening or a seek is placed by its own time; the rest follow
            // on without gaps.
            const int64_t pts = frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE) {
                const AVRational tb = format->streams[stream]->time_base;
                // At 48000 output frames a second, a pts of 90000 in units of 1/90000 s gives
                // frame 48000.
                start = av_rescale_q_rnd(pts, tb, AVRational{1, outRate},
                                         static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
            }
            placeByTime = false;
        }
        const size_t ch = static_cast<size_t>(outChannels);
        size_t skip = 0, gap = 0;
        if (dropBefore >= 0) {
            // After opening or a seek: frames before the place asked for are dropped, and a
            // short gap before the first sound is filled with silence.
            if (start + n <= dropBefore) {
                // dropBefore stays set, so the following frames are tested too until one reaches
                // past it.
                nextPosition = start + n;
                return false;
            }
            // With dropBefore 96000, a frame of 1024 starting at 95232 has skip 768 and leaves
            // 256; one starting at 96480 has gap 480. Both make pendingStart 96000. A start beyond
            // the gap limit gets no silence, and pendingStart is then that later start.
            if (start < dropBefore) skip = static_cast<size_t>(dropBefore - start);
            else if (start - dropBefore <= kMaxFilledGapSeconds * outRate) gap = static_cast<size_t>(start - dropBefore);
            dropBefore = -1;
        }
        pending.assign(gap * ch, 0.0f);
        pending.insert(pending.end(), convert.begin() + static_cast<std::ptrdiff_t>(skip * ch),
                       convert.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(n) * ch));
        pendingStart = start + static_cast<int64_t>(skip) - static_cast<int64_t>(gap);
        nextPosition = start + n;
        return !pending.empty();
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    AVChannelLayout outLayout{};
    AVChannelLayout inLayout{};
    int inFormat = -1, inRate = 0;
    int outRate = 48000, outChannels = 2;
    int sourceRate = 0, sourceChannels = 0, sourceBits = 16;
    std::string codecName;
    int64_t durationFrames = 0;

    std::vector<float> convert;
    std::vector<float> pending;  // converted frames not yet read
    size_t pendingOffset = 0;    // in frames
    int64_t pendingStart = 0;    // output position of pending's first frame
    int64_t nextPosition = 0;    // output position after the last converted frame
    int64_t dropBefore = 0;      // after a seek: frames before this are dropped, a gap is filled
    bool placeByTime = true;
    // draining means no more packets will come, ended that no more frames will. Seek clears both.
    bool draining = false, ended = false;
};

MovieSoundDecoder::MovieSoundDecoder() : impl_(std::make_unique<Impl>()) {}
MovieSoundDecoder::~MovieSoundDecoder() = default;

std::unique_ptr<MovieSoundDecoder> MovieSoundDecoder::Open(const std::string& path, int outRate, int outChannels,
                                                           OpenResult* result, std::string* error) {
    // Each failure returns through here, and d, once made, takes what was opened with it.
    auto fail = [&](OpenResult r, const std::string& why) -> std::unique_ptr<MovieSoundDecoder> {
        if (result) *result = r;
        if (error) *error = why;
        return nullptr;
    };
    if (outRate <= 0 || outChannels <= 0 || outChannels > 32) return fail(OpenResult::Failed, "bad output format");
    av::QuietLibraryLogs();
    std::unique_ptr<MovieSoundDecoder> d(new MovieSoundDecoder());
    Impl& m = *d->impl_;
    m.outRate = outRate;
    m.outChannels = outChannels;
    av_channel_layout_default(&m.outLayout, outChannels);
    int r = av::OpenLocalFile(path, &m.format);
    if (r < 0) return fail(OpenResult::Failed, av::ErrorText(r));
    r = avformat_find_stream_info(m.format, nullptr);
    if (r < 0) return fail(OpenResult::Failed, av::ErrorText(r));
    for (unsigned i = 0; i < m.format->nb_streams; ++i) {
        if (m.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m.stream = static_cast<int>(i);
            break;
        }
    }
    if (m.stream < 0) return fail(OpenResult::NoSoundTrack, "no sound track");
    AVStream* st = m.format->streams[m.stream];
    // Only the sound track is read.
    for (unsigned i = 0; i < m.format->nb_streams; ++i)
        if (static_cast<int>(i) != m.stream) m.format->streams[i]->discard = AVDISCARD_ALL;
    const AVCodec* c = avcodec_find_decoder(st->codecpar->codec_id);
    if (!c) return fail(OpenResult::Failed, "no decoder for the sound track");
    m.codecName = c->name;
    m.codec = avcodec_alloc_context3(c);
    if (!m.codec || avcodec_parameters_to_context(m.codec, st->codecpar) < 0)
        return fail(OpenResult::Failed, "cannot set up the sound decoder");
    m.codec->pkt_timebase = st->time_base;
    r = avcodec_open2(m.codec, c, nullptr);
    if (r < 0) return fail(OpenResult::Failed, av::ErrorText(r));
    m.sourceRate = m.codec->sample_rate;
    m.sourceChannels = m.codec->ch_layout.nb_channels;
    if (m.sourceRate <= 0 || m.sourceChannels <= 0) return fail(OpenResult::Failed, "sound track without a format");
    // The bits of a stored sample: a PCM track's width, a lossless codec's depth; the sound of a
    // lossy codec decodes to 16 bits, as the system's own sound does.
    const AVCodecID id = st->codecpar->codec_id;
    // A 24-bit PCM track gives 24 from its codec id. Other codecs start at 0 and take the raw
    // sample width of the stream's parameters, or 16 if that is 0 as well.
    int bits = id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT ? av_get_bits_per_sample(id) : 0;
    if (bits <= 0) bits = st->codecpar->bits_per_raw_sample;
    m.sourceBits = bits > 0 ? bits : 16;
    if (!m.ConfigureResampler(m.codec->ch_layout, m.codec->sample_fmt, m.sourceRate))
        return fail(OpenResult::Failed, "cannot convert the sound track");
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.packet || !m.frame) return fail(OpenResult::Failed, "out of memory");
    // The track's own length comes first: 180000 units of 1/90000 s become 96000 frames at 48000.
    // The container's length, in AV_TIME_BASE units, may be that of another track and serves as
    // the fallback.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        m.durationFrames = av_rescale_q(st->duration, st->time_base, AVRational{1, outRate});
    else if (m.format->duration != AV_NOPTS_VALUE && m.format->duration > 0)
        m.durationFrames = av_rescale_q(m.format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, outRate});
    if (result) *result = OpenResult::Opened;
    return d;
}

int MovieSoundDecoder::outRate() const { return impl_->outRate; }
int MovieSoundDecoder::outChannels() const { return impl_->outChannels; }
int MovieSoundDecoder::sourceRate() const { return impl_->sourceRate; }
int MovieSoundDecoder::sourceChannels() const { return impl_->sourceChannels; }
int MovieSoundDecoder::sourceSampleBits() const { return impl_->sourceBits; }
const std::string& MovieSoundDecoder::codecName() const { return impl_->codecName; }
int64_t MovieSoundDecoder::durationFrames() const { return impl_->durationFrames; }

int64_t MovieSoundDecoder::position() const {
    const Impl& m = *impl_;
    // Three cases: the next unread pending frame, the target of a seek not yet reached, or the end
    // of what was converted last. With pendingStart 96000 and 100 frames read, the answer is
    // 96100.
    if (m.pendingOffset * static_cast<size_t>(m.outChannels) < m.pending.size())
        return m.pendingStart + static_cast<int64_t>(m.pendingOffset);
    return m.dropBefore >= 0 ? m.dropBefore : m.nextPosition;
}

bool MovieSoundDecoder::Seek(int64_t frame) {
    Impl& m = *impl_;
    if (frame < 0) frame = 0;
    AVStream* st = m.format->streams[m.stream];
    const int64_t ts = av_rescale_q(frame, AVRational{1, m.outRate}, st->time_base);
    // BACKWARD lands at or before the target, and Convert drops the surplus. The second try also
    // accepts a place that is not a key frame. The pending frames and positions stay untouched
    // until one try succeeds.
    if (av_seek_frame(m.format, m.stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(m.format, m.stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    // The flush discards frames of the old place and lets a drained decoder take packets again.
    avcodec_flush_buffers(m.codec);
    // Anything the resampler still holds belongs to the old place.
    if (m.swr) swr_init(m.swr);
    m.pending.clear();
    m.pendingOffset = 0;
    // dropBefore and placeByTime work as a pair: the next frame's own time decides how much of it
    // lies before the target.
    m.dropBefore = frame;
    m.nextPosition = frame;
    m.placeByTime = true;
    m.draining = false;
    m.ended = false;
    return true;
}

size_t MovieSoundDecoder::Read(float* out, size_t maxFrames) {
    Impl& m = *impl_;
    const size_t ch = static_cast<size_t>(m.outChannels);
    size_t written = 0;
    while (written < maxFrames) {
        const size_t have = m.pending.size() / ch - m.pendingOffset;
        if (have == 0) {
            // Refill returns true only with frames in pending, so the next pass has something to
            // copy.
            if (!m.Refill()) break;
            continue;
        }
        const size_t n = std::min(have, maxFrames - written);
        std::memcpy(out + written * ch, m.pending.data() + m.pendingOffset * ch, n * ch * sizeof(float));
        m.pendingOffset += n;
        written += n;
    }
    return written;
}

}  // namespace orv::platform
