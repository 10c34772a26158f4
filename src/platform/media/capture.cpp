// Capture devices: the V4L2 nodes through libavdevice and the generated stand-in.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/version_major.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/media/capture.h"

namespace orv::platform::media {

namespace {

// Guards gScripted, which a test may change while another thread lists devices.
std::mutex gListLock;
// Unset means the real devices are listed. A set but empty vector still counts as a script and
// gives a list without devices.
std::optional<std::vector<CaptureDeviceDesc>> gScripted;

// libavdevice (and the ~80 libraries it brings: filters, sound servers, screen grabbers) is loaded
// on the first open of a capture node rather than with the program: every process that links the
// media layer would otherwise pay for loading it at start, and only V4L2 capture uses it.
bool RegisterCaptureFormats(std::string* why) {
    // Concurrent first opens wait here for one load. The outcome is kept: after a failed load,
    // later calls report the same failure without trying again.
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        // The major version comes from the headers compiled against, so the loaded library has the
        // matching binary interface.
        const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
        void* lib = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        // dlsym is skipped when dlopen failed, so dlerror below still gives dlopen's reason.
        void* entry = lib ? ::dlsym(lib, "avdevice_register_all") : nullptr;
        if (!entry) {
            const char* err = ::dlerror();
            failure = "cannot load " + name + (err ? std::string(": ") + err : std::string());
            return;
        }
        reinterpret_cast<void (*)()>(entry)();  // the library stays loaded: its formats are now registered
    });
    // Written only inside call_once, so it can be read here without a lock.
    if (!failure.empty() && why) *why = failure;
    return failure.empty();
}

// The fields not set here keep the defaults of CaptureDeviceDesc. The size variable counts only
// when both numbers parse and lie in 1 to 16384: "640x480" is taken, while "640" or "0x480" leaves
// 720 x 576.
CaptureDeviceDesc GeneratedDevice() {
    CaptureDeviceDesc d;
    d.name = "Generated Signal";
    d.inputs = {"Colour Bars", "Frame Colours"};
    if (const char* size = std::getenv("ORVANETZ_CAPTURE_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
            d.sourceWidth = w;
            d.sourceHeight = h;
        }
    }
    return d;
}

// A scripted or stand-in source: bars or frame colours, made on every Grab.
class GeneratedChannel final : public CaptureChannel {
public:
    // Frames start at the source's own size, and the controls start at 32768, the middle of their
    // 16-bit range.
    GeneratedChannel(const CaptureDeviceDesc& d, int input) : desc_(d), input_(input) {
        width_ = d.sourceWidth;
        height_ = d.sourceHeight;
        for (int c = 0; c < kNumControls; ++c) controls_[c] = 32768;
    }
    int inputCount() const override { return static_cast<int>(desc_.inputs.size()); }
    int input() const override { return input_; }
    // A refused index leaves the current input as it was. A change shows in the next Grab, which
    // picks its pattern by input_.
    bool SelectInput(int input) override {
        if (input < 0 || input >= inputCount()) return false;
        input_ = input;
        return true;
    }
    bool SetStandard(CaptureStandard s) override {
        // The enum values are not the bit numbers: NTSC is 3 but has bit 0, so each standard is
        // mapped by hand. None maps to 0 and is refused. Nothing is stored; the result only tells
        // whether the source lists the standard. With standards 0x2, PAL alone succeeds.
        const uint32_t bit = s == CaptureStandard::NTSC ? 1u : s == CaptureStandard::PAL ? 2u : s == CaptureStandard::SECAM ? 4u : 0u;
        return bit && (desc_.standards & bit);
    }
    uint32_t standards() const override { return desc_.standards; }
    // A null v only asks whether the control can be read. The values are kept for reading back;
    // Grab does not use them.
    bool GetControl(CaptureControl c, uint16_t* v) const override {
        if (c < 0 || c >= kNumControls || !desc_.controlReadable[c]) return false;
        if (v) *v = controls_[c];
        return true;
    }
    // Uses the same flag as GetControl, so a control that cannot be read cannot be set either.
    bool SetControl(CaptureControl c, uint16_t v) override {
        if (c < 0 || c >= kNumControls || !desc_.controlReadable[c]) return false;
        controls_[c] = v;
        return true;
    }
    void sourceSize(int* w, int* h) const override {
        if (w) *w = desc_.sourceWidth;
        if (h) *h = desc_.sourceHeight;
    }
    // Zero or a negative size becomes 1, which keeps Grab's division by width_ valid. The buffer
    // itself changes at the next Grab, so a frame already handed out keeps its size.
    void SetFrameSize(int w, int h) override {
        width_ = std::clamp(w, 1, 16384);
        height_ = std::clamp(h, 1, 16384);
    }
    bool Grab(CaptureFrame* f) override {
        const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
        // Checked on every call, because SetFrameSize may have changed the size or the receiver
        // may have swapped the vector. Old contents do not matter: the loop below writes all four
        // bytes of every pixel.
        if (pixels_.size() != bytes) pixels_.assign(bytes, 0);
        // Bars need a second input beside them. A scripted device with a single input therefore
        // shows frame colours, from which a test can tell the frame number modulo 256.
        const bool bars = input_ == 0 && desc_.inputs.size() > 1;
        static constexpr uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                                {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
        // Frame 300 gives 300 & 255 = 44, so red is 44 and green 211.
        const uint8_t r = static_cast<uint8_t>(index_ & 0xFF), g = static_cast<uint8_t>(255 - (index_ & 0xFF)), b = 128;
        for (int y = 0; y < height_; ++y) {
            uint8_t* row = &pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) * 4];
            for (int x = 0; x < width_; ++x) {
                uint8_t* p = row + static_cast<size_t>(x) * 4;
                if (bars) {
                    // At width 720 each bar is 90 pixels wide: x = 89 gives 712 / 720 = 0, and x =
                    // 90 gives 1. Widths below eight skip bars: width 4 shows bars 0, 2, 4 and 6.
                    const auto& c = kBars[std::min(7, x * 8 / width_)];
                    // The table is in red, green, blue order and the frame in blue, green, red, so
                    // the indices run backwards.
                    p[0] = c[2];
                    p[1] = c[1];
                    p[2] = c[0];
                } else {
                    p[0] = b;
                    p[1] = g;
                    p[2] = r;
                }
                p[3] = 255;
            }
        }
        f->pixels = pixels_.data();
        f->storage = &pixels_;
        f->width = width_;
        f->height = height_;
        f->index = index_++;
        return true;
    }

private:
    CaptureDeviceDesc desc_;
    int input_;
    int width_ = 0, height_ = 0;
    uint16_t controls_[kNumControls];
    std::vector<uint8_t> pixels_;
    int64_t index_ = 0;
};

// What the V4L2 node and the movie file share: one input and no standards or controls, a libav
// demuxer and decoder, and the decoded picture converted to BGRA at the asked size.
class DecodedChannel : public CaptureChannel {
public:
    // Each pointer stays null until Open reaches its step, so this also cleans up after an Open
    // that failed halfway. The Open methods rely on it and just return false.
    ~DecodedChannel() override {
        if (sws_) sws_freeContext(sws_);
        if (frame_) av_frame_free(&frame_);
        if (packet_) av_packet_free(&packet_);
        if (codec_) avcodec_free_context(&codec_);
        if (format_) avformat_close_input(&format_);
    }
    int inputCount() const override { return 1; }
    int input() const override { return 0; }
    bool SelectInput(int input) override { return input == 0; }
    bool SetStandard(CaptureStandard) override { return false; }
    uint32_t standards() const override { return 0; }
    bool GetControl(CaptureControl, uint16_t*) const override { return false; }
    bool SetControl(CaptureControl, uint16_t) override { return false; }
    void sourceSize(int* w, int* h) const override {
        if (w) *w = desc_.sourceWidth;
        if (h) *h = desc_.sourceHeight;
    }
    // Takes effect at the next delivered frame, where the scaler and the buffer are matched to the
    // new size.
    void SetFrameSize(int w, int h) override {
        width_ = std::clamp(w, 1, 16384);
        height_ = std::clamp(h, 1, 16384);
    }

protected:
    // The decoded frame_ converted into pixels_ and handed out as the next frame.
    bool DeliverDecodedFrame(CaptureFrame* f) {
        // The scaler is reused while sizes and pixel format stay the same, and replaced when one
        // changes. The source side is taken from the decoded frame, not from desc_, so a stream
        // that changes its picture size is still scaled correctly. The call frees an outdated
        // scaler itself, so its result must go straight back into sws_, even when null.
        sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format), width_,
                                    height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return false;
        // Done for each frame, since the size may have changed or the receiver may have swapped in
        // its own vector.
        pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        uint8_t* dst[1] = {pixels_.data()};
        const int stride[1] = {width_ * 4};
        sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, stride);
        f->pixels = pixels_.data();
        f->storage = &pixels_;
        f->width = width_;
        f->height = height_;
        // Counts delivered pictures only. MovieFileChannel also uses this number as its position
        // in time, so it must not advance when nothing was delivered.
        f->index = index_++;
        return true;
    }

    CaptureDeviceDesc desc_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    // The size frames are delivered at, which may differ from the source size in desc_.
    int width_ = 0, height_ = 0;
    int64_t index_ = 0;

private:
    SwsContext* sws_ = nullptr;
    std::vector<uint8_t> pixels_;
};

// A V4L2 node read through libavdevice; frames converted to BGRA at the asked size.
class V4L2Channel final : public DecodedChannel {
public:
    bool Open(const CaptureDeviceDesc& d, std::string* why) {
        desc_ = d;
        // Must come before the lookup below: FFmpeg knows the "video4linux2" format only once
        // libavdevice has registered it.
        if (!RegisterCaptureFormats(why)) return false;
        const AVInputFormat* v4l2 = av_find_input_format("video4linux2");
        if (!v4l2 || avformat_open_input(&format_, d.path.c_str(), v4l2, nullptr) < 0) {
            if (why) *why = "cannot open " + d.path;
            return false;
        }
        if (avformat_find_stream_info(format_, nullptr) < 0 || format_->nb_streams < 1) {
            if (why) *why = "no video stream";
            return false;
        }
        // The first stream is taken without a search, which is why at least one was required
        // above.
        const AVCodecParameters* par = format_->streams[0]->codecpar;
        const AVCodec* dec = avcodec_find_decoder(par->codec_id);
        codec_ = dec ? avcodec_alloc_context3(dec) : nullptr;
        // The order matters: the stream's parameters must be in the context before the decoder is
        // opened with it.
        if (!codec_ || avcodec_parameters_to_context(codec_, par) < 0 || avcodec_open2(codec_, dec, nullptr) < 0) {
            if (why) *why = "no decoder";
            return false;
        }
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        // The size the device really delivers replaces the default from the list, and is also the
        // delivery size until SetFrameSize is called.
        desc_.sourceWidth = width_ = par->width;
        desc_.sourceHeight = height_ = par->height;
        return frame_ && packet_;
    }
    bool Grab(CaptureFrame* f) override {
        if (av_read_frame(format_, packet_) < 0) return false;
        // The result is kept aside so that the packet is released whether or not the decoder took
        // it.
        const bool sent = avcodec_send_packet(codec_, packet_) >= 0;
        av_packet_unref(packet_);
        // One packet is read per call. If the decoder wants more input before it gives a picture,
        // this call returns false and the next one goes on with another packet.
        if (!sent || avcodec_receive_frame(codec_, frame_) < 0) return false;
        return DeliverDecodedFrame(f);
    }
};

// The movie file stand-in: the file named by ORVANETZ_CAPTURE_MOVIE, when it exists, as a device
// of one input (the file's name) at the movie's own size.
std::optional<CaptureDeviceDesc> MovieFileDevice() {
    const char* path = std::getenv("ORVANETZ_CAPTURE_MOVIE");
    std::error_code ec;
    // With the error code argument a missing or unreachable path does not throw; it simply means
    // there is no movie device.
    if (!path || !*path || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    CaptureDeviceDesc d;
    d.name = "Movie File";
    d.inputs = {std::filesystem::path(path).filename().string()};
    d.path = path;
    d.generated = false;
    d.movieFile = true;
    // The defaults describe the generated source, so its controls and standards are taken away
    // here to match what DecodedChannel answers.
    for (bool& r : d.controlReadable) r = false;
    d.standards = 0;
    return d;
}

// A movie file played in a loop at its own frame rate, as a camera would deliver it: Grab gives the
// frame that is due by the clock (none when the next is not due yet) and starts again from the
// first frame at the end. Frames converted to BGRA at the asked size.
class MovieFileChannel final : public DecodedChannel {
public:
    bool Open(const CaptureDeviceDesc& d, std::string* why) {
        desc_ = d;
        // No input format is named, so FFmpeg finds the container type from the file.
        if (avformat_open_input(&format_, d.path.c_str(), nullptr, nullptr) < 0) {
            if (why) *why = "cannot open " + d.path;
            return false;
        }
        if (avformat_find_stream_info(format_, nullptr) < 0) {
            if (why) *why = "not a movie: " + d.path;
            return false;
        }
        const AVCodec* dec = nullptr;
        // Chooses the video track and its decoder together. The track need not be stream 0, for
        // example when sound comes first, so the index is kept for DecodeNext to sort packets by.
        // A negative result is an error and must not be used as an index.
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        if (stream_ < 0 || !dec) {
            if (why) *why = "no video track: " + d.path;
            return false;
        }
        const AVStream* s = format_->streams[stream_];
        codec_ = avcodec_alloc_context3(dec);
        if (!codec_ || avcodec_parameters_to_context(codec_, s->codecpar) < 0 || avcodec_open2(codec_, dec, nullptr) < 0) {
            if (why) *why = "no decoder: " + d.path;
            return false;
        }
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (s->codecpar->width <= 0 || s->codecpar->height <= 0) {
            if (why) *why = "no picture size: " + d.path;
            return false;
        }
        desc_.sourceWidth = width_ = s->codecpar->width;
        desc_.sourceHeight = height_ = s->codecpar->height;
        // The average rate is preferred, then r_frame_rate, then 25. A rate of 30000/1001 gives a
        // period of about 0.0334 s. Rates outside 0.5 to 1000 are not believed and give 0.04 s.
        const AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
        const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
        period_ = fps > 0.5 && fps < 1000 ? 1.0 / fps : 0.04;
        return frame_ && packet_;
    }
    bool Grab(CaptureFrame* f) override {
        const auto now = std::chrono::steady_clock::now();
        // The clock starts at the first Grab, not at Open, so time spent between the two does not
        // count as delay.
        if (index_ == 0) start_ = now;
        else {
            // Frame n is due at start_ + n * period_. At 25 frames a second frame 10 is due at 0.4
            // s: a call at 0.35 s gets nothing, a call at 0.45 s gets the frame. Up to one second
            // of delay is caught up one frame per call. Beyond that start_ moves: at 5 s it
            // becomes now - 0.4 s, so frame 10 is due at once and frame 11 comes 0.04 s later.
            const double behind = std::chrono::duration<double>(now - start_).count() - static_cast<double>(index_) * period_;
            if (behind < 0) return false;
            // Not read for a while (nothing showed it): it goes on from now, as a camera does,
            // instead of racing through the frames it missed.
            if (behind > 1.0)
                start_ = now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(index_) * period_));
        }
        // Decoding comes after the clock check, so a call that is too early does not use up a
        // picture.
        if (!DecodeNext()) return false;
        return DeliverDecodedFrame(f);
    }

private:
    // The next picture of the file into frame_, from the start again after its last one.
    bool DecodeNext() {
        // One rewind is the normal loop. A second end without a picture in between means the file
        // yields none, and the limit keeps this from running forever.
        for (int rewinds = 0; rewinds < 2;) {
            // Pictures the decoder already holds are taken before it is fed again; EAGAIN means
            // that it needs another packet.
            const int got = avcodec_receive_frame(codec_, frame_);
            if (got >= 0) return true;
            if (got == AVERROR_EOF) {
                // The end: back to the first frame.
                av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
                // After reporting its end the decoder accepts no packets until it is flushed, so
                // seeking alone would not restart the movie.
                avcodec_flush_buffers(codec_);
                ++rewinds;
                continue;
            }
            if (got != AVERROR(EAGAIN)) return false;
            const int read = av_read_frame(format_, packet_);
            if (read < 0) {
                // A read error is handled like the end of the file. The following rounds first
                // collect the held pictures and then reach the rewind above.
                avcodec_send_packet(codec_, nullptr);  // drain what the decoder holds, then EOF
                continue;
            }
            // Packets of other tracks, such as sound, are dropped. So is one the decoder refuses,
            // and the loop reads on.
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
        return false;
    }

    int stream_ = -1;
    double period_ = 0.04;
    // The moment frame 0 was due; Grab moves it forward after a long pause.
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

// The position in this list is the device number OpenCaptureChannel takes. The lock is held only
// while the script is copied, not while /dev is read.
std::vector<CaptureDeviceDesc> ListCaptureDevices() {
    {
        std::lock_guard lock(gListLock);
        if (gScripted) return *gScripted;
    }
    std::vector<CaptureDeviceDesc> list;
    std::error_code ec;
    std::vector<std::string> nodes;
    // With the error code, a /dev that cannot be opened gives an empty walk instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("video", 0) == 0) nodes.push_back(e.path().string());
    }
    // Directory order is not defined, so sorting keeps device numbers the same between calls. It
    // sorts as text: /dev/video10 comes before /dev/video2.
    std::sort(nodes.begin(), nodes.end());
    for (const std::string& node : nodes) {
        CaptureDeviceDesc d;
        d.name = "V4L2 " + node;
        d.inputs = {"Camera"};
        d.path = node;
        d.generated = false;
        for (bool& r : d.controlReadable) r = false;
        d.standards = 0;
        list.push_back(d);
    }
    // Follows the nodes, so with two of them the generated signal is device 2 and a movie file
    // device 3.
    list.push_back(GeneratedDevice());
    if (std::optional<CaptureDeviceDesc> movie = MovieFileDevice()) list.push_back(*movie);
    return list;
}

// Keeps a copy and replaces an earlier script. Channels that are already open hold their own
// descriptor and do not change.
void SetCaptureDevicesForTest(const std::vector<CaptureDeviceDesc>& devices) {
    std::lock_guard lock(gListLock);
    gScripted = devices;
}

void ClearCaptureDevicesForTest() {
    std::lock_guard lock(gListLock);
    gScripted.reset();
}

std::unique_ptr<CaptureChannel> OpenCaptureChannel(int device, int input, std::string* why) {
    // The list is made afresh, so the number refers to the devices present now; a node that came
    // or went since the caller's listing shifts the later ones.
    const std::vector<CaptureDeviceDesc> list = ListCaptureDevices();
    if (device < 0 || device >= static_cast<int>(list.size())) {
        if (why) *why = "no such device";
        return nullptr;
    }
    const CaptureDeviceDesc& d = list[static_cast<size_t>(device)];
    // Tested before generated, because that flag is true by default and a scripted movie device
    // may leave it so.
    if (d.movieFile) {
        auto c = std::make_unique<MovieFileChannel>();
        // Dropping the channel here runs its destructor, which frees whatever Open had already
        // made.
        if (!c->Open(d, why)) return nullptr;
        return c;
    }
    if (!d.generated) {
        auto c = std::make_unique<V4L2Channel>();
        if (!c->Open(d, why)) return nullptr;
        return c;
    }
    // An input out of range is moved to the nearest one instead of being refused: with two inputs
    // 5 becomes 1 and -1 becomes 0. The inner max keeps the upper bound at 0 for a device without
    // inputs. The other two kinds have one input and ignore the argument.
    auto c = std::make_unique<GeneratedChannel>(d, std::clamp(input, 0, std::max(0, static_cast<int>(d.inputs.size()) - 1)));
    return c;
}

}  // namespace orv::platform::media
