// Sound input: the source choice, the WAV reader and the file-fed stand-in input.
#include "platform/audio/audio_input.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace orv::platform::audio {

// Turns a source description into a device list or an opened stream, leaving JACK work to the two
// functions declared here and serving sound files itself. ReadSoundFile decodes a WAV into floats;
// FileInput then owns those samples and hands them to the callback buffer by buffer, looping at
// the end. The buffers come either from a thread paced by the steady clock or from Advance on the
// caller's thread, never both. Opening does not start the stream, so nothing is delivered before
// Start.
std::vector<AudioInputDevice> ListRtAudioInputDevices(size_t limit, std::string* why);
std::unique_ptr<AudioInputStream> OpenRtAudioInput(const AudioInputSource& source, int device, AudioInputProc proc,
                                                   void* context, std::string* why);

namespace {

// At most this many samples are kept of a file (about 170 s of 8 channels at 48 kHz).
constexpr size_t kMaxFileSamples = size_t{64} << 20;

// Each byte is widened to unsigned before its shift, since 0x80 moved up 24 places would not fit a
// signed int.
uint32_t Le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FileInput final : public AudioInputStream {
public:
    // Members are initialised in the order they are declared, so data_ and frames_ are ready when
    // buffer_ takes its size from them: 2 channels and 256 frames give 512 floats.
    FileInput(SoundFileData data, const AudioInputSource& source, AudioInputProc proc, void* context)
        : data_(std::move(data)),
          name_(FileName(source.path)),
          frames_(static_cast<size_t>(std::clamp(source.bufferFrames, 16, 8192))),
          manual_(source.manualClock),
          proc_(proc),
          context_(context),
          buffer_(frames_ * static_cast<size_t>(data_.channels)) {}
    ~FileInput() override { Stop(); }

    std::string deviceName() const override { return name_; }
    int sampleRate() const override { return data_.sampleRate; }
    int channels() const override { return data_.channels; }
    int bufferFrames() const override { return static_cast<int>(frames_); }
    bool Start() override {
        // The exchange makes a second Start do nothing, so a running thread_ is not overwritten.
        // position_ is left alone: a restart goes on where Stop left the file.
        if (running_.exchange(true)) return true;
        if (!manual_) thread_ = std::thread([this] { Run(); });
        return true;
    }
    void Stop() override {
        // The flag must drop before the join, or Run would not end. The callback must not call
        // Stop, as the thread would then wait for itself.
        running_.store(false);
        if (thread_.joinable()) thread_.join();
    }
    bool IsRunning() const override { return running_.load(); }
    bool Advance(size_t buffers) override {
        if (!manual_ || !running_.load()) return false;
        for (size_t i = 0; i < buffers; ++i) DeliverOne();
        return true;
    }

private:
    // Needs at least one frame in data_, which ReadSoundFile guarantees. Copying frame by frame
    // lets the wrap fall anywhere in a buffer: a 100-frame file fills a 256-frame buffer with two
    // whole passes and 56 frames, and the next buffer begins at frame 56.
    void DeliverOne() {
        const size_t ch = static_cast<size_t>(data_.channels);
        const size_t total = data_.frames();
        for (size_t f = 0; f < frames_; ++f) {
            std::memcpy(&buffer_[f * ch], &data_.samples[position_ * ch], ch * sizeof(float));
            if (++position_ >= total) position_ = 0;  // the file loops
        }
        if (proc_) proc_(context_, buffer_.data(), frames_, data_.channels);
    }
    // Real rate: each buffer is due when its frames have sounded since the start.
    void Run() {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        uint64_t delivered = 0;
        while (running_.load()) {
            DeliverOne();
            delivered += frames_;
            // Due times count from the start, not from the last buffer, so rounding and late
            // wake-ups do not add up. At 48000 Hz with 256 frames, the first two are 5333 and
            // 10666 microseconds.
            const auto due = start + std::chrono::microseconds(delivered * 1'000'000 / static_cast<uint64_t>(data_.sampleRate));
            // Sleeping at most 5 ms at a time lets Stop take effect soon, even when a long buffer
            // is pending.
            while (running_.load() && clock::now() < due)
                std::this_thread::sleep_for(std::min<clock::duration>(due - clock::now(), std::chrono::milliseconds(5)));
        }
    }

    SoundFileData data_;
    std::string name_;
    size_t frames_;
    bool manual_;
    AudioInputProc proc_;
    void* context_;
    std::vector<float> buffer_;
    size_t position_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace

// Writes only kind and path, and nothing when it returns false, so the caller's other settings
// stay.
bool ParseAudioInputSource(const std::string& text, AudioInputSource* source) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "jack" || lower == "rtaudio") {
        source->kind = AudioInputKind::RtAudio;
        return true;
    }
    if (lower == "none") {
        source->kind = AudioInputKind::None;
        return true;
    }
    if (lower.rfind("file:", 0) == 0 && text.size() > 5) {
        source->kind = AudioInputKind::File;
        // Cut from text, not from lower, to keep the case of the path: FILE:/Tmp/A.wav gives
        // /Tmp/A.wav.
        source->path = text.substr(5);
        return true;
    }
    return false;
}

// Walks the chunks up to the first data chunk and returns there. data is written only after every
// check has passed, so a failure leaves it as it was.
bool ReadSoundFile(const std::string& path, SoundFileData* data, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the file");
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    while (true) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) return fail("no sound data");
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            const uint32_t take = std::min<uint32_t>(size, sizeof fmt);
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), take)) return fail("bad format chunk");
            // Skips what did not fit in fmt, plus the pad byte that follows an odd-sized chunk: a
            // size of 41 reads 40 bytes and skips 2.
            in.seekg(static_cast<std::streamoff>(size - take + (size & 1)), std::ios::cur);
            format = Le16(fmt);
            channels = Le16(fmt + 2);
            rate = Le32(fmt + 4);
            bits = Le16(fmt + 14);
            if (format == 0xFFFE && size >= 26) format = Le16(fmt + 24);  // extensible: the sub-format
            haveFormat = true;
            continue;
        }
        if (std::memcmp(chunk, "data", 4) != 0) {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
            continue;
        }
        if (!haveFormat) return fail("data before format");
        if (channels < 1 || channels > 64) return fail("channel count outside 1..64");
        if (rate < 1000 || rate > 384000) return fail("sample rate outside 1 kHz..384 kHz");
        const bool isFloat = format == 3 && bits == 32;
        const bool isPcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        if (!isFloat && !isPcm) return fail("not PCM or 32-bit float samples");
        const size_t bytesPerSample = static_cast<size_t>(bits / 8);
        const size_t frameBytes = bytesPerSample * static_cast<size_t>(channels);
        // The header's size is only a claim, so the buffer is capped and gcount tells what was
        // really read. In 16-bit stereo, 10 bytes give 2 frames of 4 bytes and the last 2 bytes
        // are dropped.
        std::vector<unsigned char> raw(std::min<size_t>(size, kMaxFileSamples * bytesPerSample));
        in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        const size_t frames = got / frameBytes;
        if (frames == 0) return fail("no whole sound frame");
        data->sampleRate = static_cast<int>(rate);
        data->channels = channels;
        data->samples.resize(frames * static_cast<size_t>(channels));
        for (size_t i = 0; i < data->samples.size(); ++i) {
            const unsigned char* p = &raw[i * bytesPerSample];
            float v = 0;
            if (isFloat) {
                std::memcpy(&v, p, 4);
                if (!(v == v)) v = 0;  // NaN
            } else if (bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1 and 255
                // about 0.992.
                v = (static_cast<int>(p[0]) - 128) / 128.0f;
            } else if (bits == 16) {
                v = static_cast<int16_t>(Le16(p)) / 32768.0f;
            } else if (bits == 24) {
                // The bytes go to the top of the word so that the shift back down carries the
                // sign: FF FF FF becomes 0xFFFFFF00, then -1.
                const int32_t s = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24)) >> 8;
                v = static_cast<float>(s) / 8388608.0f;
            } else {
                v = static_cast<float>(static_cast<int32_t>(Le32(p))) / 2147483648.0f;
            }
            data->samples[i] = v;
        }
        return true;
    }
}

std::vector<AudioInputDevice> ListAudioInputDevices(const AudioInputSource& source, size_t limit, std::string* why) {
    std::vector<AudioInputDevice> list;
    switch (source.kind) {
    case AudioInputKind::None:
        if (why) *why = "no sound input";
        return list;
    case AudioInputKind::RtAudio:
        list = ListRtAudioInputDevices(limit, why);
        return list;
    case AudioInputKind::File: {
        SoundFileData data;
        // Reads the whole file just to list it, so an unreadable file is not offered, and the rate
        // and channels come from its own header.
        if (!ReadSoundFile(source.path, &data, why)) return list;
        AudioInputDevice d;
        d.name = FileName(source.path);
        d.maker = "Sound file";
        d.sampleRate = data.sampleRate;
        d.inputChannels = data.channels;
        d.bufferFrames = std::clamp(source.bufferFrames, 16, 8192);
        d.isDefaultInput = true;
        if (limit > 0) list.push_back(d);
        return list;
    }
    }
    return list;
}

std::unique_ptr<AudioInputStream> OpenAudioInput(const AudioInputSource& source, int device, AudioInputProc proc,
                                                 void* context, std::string* why) {
    switch (source.kind) {
    case AudioInputKind::None:
        if (why) *why = "no sound input";
        return nullptr;
    case AudioInputKind::RtAudio:
        return OpenRtAudioInput(source, device, proc, context, why);
    case AudioInputKind::File: {
        // A file source lists a single device, so only index 0 exists.
        if (device != 0) {
            if (why) *why = "no such device";
            return nullptr;
        }
        SoundFileData data;
        if (!ReadSoundFile(source.path, &data, why)) return nullptr;
        return std::make_unique<FileInput>(std::move(data), source, proc, context);
    }
    }
    return nullptr;
}

}  // namespace orv::platform::audio
