/*
 * Plays sound files on numbered channels, one second at a time out of two buffers a channel: while
 * the mixer plays one, the other is filled with the second that follows. LoadABitOfAudio opens and
 * checks a file and leaves a locate pending; LoadCAPlaybackBuffers carries the locate out and then
 * loads the seconds the mixer asks for through wantedSecond. Plain AIFF sound is read straight
 * from disk by a reader thread, other files are decoded on the calling thread. filePlayCallback
 * mixes on the device's thread and shares the records with the loaders through atomics: holdsAudio
 * lets a buffer be played, inUse keeps it from being refilled.
 */
#include "devices/media/audio_files.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <thread>

#include "core/logs.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_engine.h"
#include "platform/files/files.h"
#include "platform/media/sound_resource.h"
#include "shell/window/Alerts.h"

namespace orv {

namespace {

std::array<PLAYBACK, kMaxCAChannels>& Records() {
    static std::array<PLAYBACK, kMaxCAChannels> r;
    return r;
}

// Bounded by the configured channel count as well as by the array, unlike GetPlayback, which
// checks the array alone.
bool InRange(int n) { return n >= 0 && n < GetNumCA() && n < kMaxCAChannels; }

uint32_t Get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The 80-bit extended sample rate of an AIFF's COMM chunk, as whole hertz.
uint32_t ExtendedRate(const uint8_t* p) {
    // The sign bit is masked off and the bias 16383 removed. For 44100 Hz the exponent field is
    // 0x400E, which gives 15, and the mantissa starts with 0xAC44; shifting it right by 63 - 15 =
    // 48 leaves 0xAC44 = 44100.
    const int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | p[2 + i];
    // A rate below 1 Hz or too large for the 64-bit mantissa comes back as 0, which fails the
    // caller's comparison with 44100.
    if (exponent < 0 || exponent > 63) return 0;
    const int shift = 63 - exponent;
    return static_cast<uint32_t>(shift >= 64 ? 0 : mantissa >> shift);
}

// Waits out a mixer that is inside the channel's buffers (a few microseconds at most).
void WaitForMixer(PLAYBACK& p) {
    while (p.mixing.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

// ---- The reader thread of direct reads -------------------------------------------------------

struct DirectReader {
    // Guards queue, stop and busy. It is not held during a file read, so a request can be queued
    // while the disk is slow.
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::pair<int16_t, int16_t>> queue;  // channel, buffer
    std::thread thread;
    bool stop = false;
    int busy = 0;

    // A std::thread that is destroyed while still joinable terminates the program, so the worker
    // is joined first.
    ~DirectReader() { End(); }
    // May be called before every request: it does nothing while the thread exists, and starts a
    // fresh one after End has joined the last.
    void Ensure() {
        std::lock_guard lock(mutex);
        if (thread.joinable()) return;
        stop = false;
        thread = std::thread([this] { Run(); });
    }
    // The join happens without the mutex, because Run needs it to wake up and leave. Requests
    // still queued are dropped, and their readPending flags stay set until ShutDownCAPlayback
    // clears them.
    void End() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
        std::lock_guard lock(mutex);
        queue.clear();
    }
    void Ask(int16_t n, int16_t b) {
        {
            std::lock_guard lock(mutex);
            queue.emplace_back(n, b);
        }
        wake.notify_one();
    }
    // An empty queue is not enough, since the last request has left it while its read still runs;
    // busy covers that time. Without a thread there is nothing to wait for, and the call returns
    // at once.
    void Drain() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [&] { return (queue.empty() && busy == 0) || !thread.joinable(); });
    }
    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || !queue.empty(); });
            if (stop) break;
            const auto [n, b] = queue.front();
            queue.pop_front();
            // Counted before the mutex is released, so that Drain cannot see an empty queue and
            // return in the middle of this read.
            ++busy;
            lock.unlock();
            Read(n, b);
            lock.lock();
            --busy;
            if (queue.empty() && busy == 0) idle.notify_all();
        }
        busy = 0;
        idle.notify_all();
    }
    static void Read(int16_t n, int16_t b);
};

DirectReader& Reader() {
    static DirectReader r;
    return r;
}

// Runs on the reader thread. The file mutex is held for the whole read, so the descriptor cannot
// be closed or replaced by a load of another file meanwhile.
void DirectReader::Read(int16_t n, int16_t b) {
    PLAYBACK& p = Records()[static_cast<size_t>(n)];
    PLAYBACK_BUFFER& d = p.descriptors[static_cast<size_t>(b)];
    const int32_t second = d.firstSecond.load();
    const int16_t seconds = std::max<int16_t>(1, d.seconds.load());
    std::lock_guard lock(p.fileMutex);
    std::vector<uint8_t>& buffer = p.buffers[static_cast<size_t>(b)];
    if (p.fd >= 0 && !buffer.empty()) {
        // The request cleared holdsAudio before it was queued, but a callback that had already
        // passed that check may still be reading these bytes.
        WaitForMixer(p);
        std::fill(buffer.begin(), buffer.end(), 0);
        const size_t want = std::min<size_t>(buffer.size(), size_t(seconds) * kCABytesPerSecond + kCAReadMargin);
        // The read stops at the end of the sound data: what lies behind it in the file (other
        // chunks) is not sound.
        const uint64_t from = uint64_t(second) * kCABytesPerSecond;
        const uint64_t size = p.dataSize.load();
        // At 176400 bytes a second and 200000 bytes of sound, second 1 starts at 176400 and takes
        // the remaining 23600; the rest of the buffer stays zero. A second wholly behind the end
        // takes nothing and is silence.
        const size_t take = from >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(want, size - from));
        size_t got = 0;
        while (got < take) {
            const long r = platform::files::ReadAt(p.fd, buffer.data() + got, take - got, p.dataOffset.load() + from + got);
            if (r <= 0) break;  // past the end of the file: silence
            got += static_cast<size_t>(r);
        }
        d.dataAt.store(0);
        d.dataBytes.store(static_cast<uint32_t>(want));
        // Stored last and with release order: the mixer's acquire load of this flag then also sees
        // the samples, dataAt and dataBytes.
        d.holdsAudio.store(1, std::memory_order_release);
    }
    // Cleared even when no file was open, or xLoadSoundIntoBuffer would refuse this buffer from
    // then on.
    p.readPending[static_cast<size_t>(b)].store(0);
}

// The direct way: it describes the second in the buffer's descriptor and queues the read, so a
// result of 1 means asked for, not loaded. While a read of the same buffer is pending it changes
// nothing and returns 0, because the reader takes the second from that descriptor.
short xLoadSoundIntoBuffer(int16_t n, int16_t b, int32_t second, int16_t seconds) {
    PLAYBACK& p = Records()[static_cast<size_t>(n)];
    if (p.readPending[static_cast<size_t>(b)].load() != 0) return 0;
    PLAYBACK_BUFFER& d = p.descriptors[static_cast<size_t>(b)];
    // Until the read is done the buffer holds nothing the mixer may play.
    d.holdsAudio.store(0);
    d.inUse.store(1);
    d.firstSecond.store(second);
    d.seconds.store(seconds);
    // The bytes from the end of this second to the next multiple of 512 frames. For second 0 and a
    // length of 1, 44100 % 512 is 68, so 444 frames or 1776 bytes.
    p.carry[static_cast<size_t>(b)].store((512 - ((uint32_t(second) + uint32_t(seconds)) * 44100u) % 512) * 4);
    p.sampleSize = 16;
    p.soundChannels = 2;
    // The rate is 16.16 fixed point: 0xAC44 in the upper half is 44100.
    p.rate = 0xAC440000u;
    p.headerKind = 0;
    p.readPending[static_cast<size_t>(b)].store(1);
    Reader().Ensure();
    Reader().Ask(n, b);
    return 1;
}

// The decoding way, finished when it returns: the movie's sound is extracted into a sound
// resource, whose header gives the format and whose samples are copied into the buffer.
// LoadABitOfAudio also relies on the format fields set here to judge a new file.
short yLoadSoundIntoBuffer(int16_t n, int16_t b, int32_t second, int16_t seconds) {
    PLAYBACK& p = Records()[static_cast<size_t>(n)];
    if (!p.movie) return 0;
    const int64_t scale = p.timeScale;
    const int64_t start = int64_t(second) * scale;
    // A quarter second more than asked for, because the mixer's last block of a second usually
    // runs past it. At a time scale of 600, one second asks for 600 + 150 = 750 units, less where
    // the file ends sooner.
    int64_t span = int64_t(seconds) * scale + scale / 4;
    if (start + span > p.duration) span = p.duration - start;
    std::vector<uint8_t> snd;
    if (p.movie->Extract(start, span, scale, &snd) != 0) return 0;
    if (snd.size() < platform::kSndHeaderAt + platform::kSndHeaderExtSamples) return 0;
    const uint8_t* h = snd.data() + platform::kSndHeaderAt;
    p.headerKind = h[platform::kSndHeaderEncode];
    if (p.headerKind != platform::kSndEncodeExtended && p.headerKind != platform::kSndEncodeCompressed) return 0;
    p.soundChannels = static_cast<int32_t>(Get32(h + platform::kSndHeaderNumChannels));
    p.rate = Get32(h + platform::kSndHeaderSampleRate);
    p.sampleSize = static_cast<int16_t>(Get16(h + (p.headerKind == platform::kSndEncodeCompressed ? 62 : platform::kSndHeaderSampleSize)));
    const uint8_t* samples = h + platform::kSndHeaderExtSamples;
    const size_t bytes = snd.size() - platform::kSndHeaderAt - platform::kSndHeaderExtSamples;
    PLAYBACK_BUFFER& d = p.descriptors[static_cast<size_t>(b)];
    std::vector<uint8_t>& buffer = p.buffers[static_cast<size_t>(b)];
    WaitForMixer(p);
    d.holdsAudio.store(0);
    if (!buffer.empty()) {
        std::fill(buffer.begin(), buffer.end(), 0);
        std::memcpy(buffer.data(), samples, std::min(bytes, buffer.size()));
    }
    p.carry[static_cast<size_t>(b)].store((512 - ((uint32_t(second) + uint32_t(seconds)) * 44100u) % 512) * 4);
    // The length as bytes of 16-bit stereo at 44.1 kHz, the unit in which the mixer compares its
    // position. A duration of 90000 at scale 600 is 150 seconds, or 26460000 bytes.
    if (p.timeScale > 0)
        p.dataSize.store(static_cast<uint64_t>(static_cast<double>(p.duration) / static_cast<double>(p.timeScale) * 44100.0 * 4.0));
    d.inUse.store(1);
    d.firstSecond.store(second);
    d.seconds.store(seconds);
    d.dataAt.store(0);
    d.dataBytes.store(static_cast<uint32_t>(std::min(bytes, buffer.size())));
    d.holdsAudio.store(buffer.empty() ? 0 : 1, std::memory_order_release);
    return 1;
}

}  // namespace

AIFF_PROBE ProbeAIFFHeader(const uint8_t* head, size_t size, uint64_t fileSize) {
    AIFF_PROBE out;
    if (head == nullptr) return out;
    size = std::min<size_t>(size, 2000);
    // Scans byte by byte for a tag instead of walking the chunks, and gives -1 when the tag does
    // not start within the bytes at hand.
    auto find = [&](const char* tag, size_t from) -> long {
        for (size_t i = from; i + 4 <= size; ++i)
            if (std::memcmp(head + i, tag, 4) == 0) return static_cast<long>(i);
        return -1;
    };
    long form = -1;
    // A FORM of another type does not end the search; it goes on one byte further, so an AIFF form
    // that lies deeper in the header is still found.
    for (long at = find("FORM", 0); at >= 0; at = find("FORM", static_cast<size_t>(at) + 1)) {
        if (static_cast<size_t>(at) + 12 <= size && std::memcmp(head + at + 8, "AIFF", 4) == 0) {
            form = at;
            break;
        }
    }
    const long comm = form >= 0 ? find("COMM", 0) : -1;
    const long ssnd = comm >= 0 ? find("SSND", 0) : -1;
    // Straight reads only for what the mixer plays as it is: 16-bit stereo at 44.1 kHz. Any
    // other AIFF goes through the decoder, which reports its format.
    if (ssnd < 0 || static_cast<size_t>(comm) + 26 > size || static_cast<size_t>(ssnd) + 16 > size) return out;
    const uint8_t* c = head + comm;
    if (Get16(c + 8) != 2 || Get16(c + 14) != 16 || ExtendedRate(c + 16) != 44100) return out;
    // The chunk's length counts its offset and block-size fields. With SSND at byte 38, a length
    // of 176408 and offset 0, the sound starts at 54 and has 176400 bytes, one second.
    const uint64_t chunk = Get32(head + ssnd + 4);
    const uint64_t offset = Get32(head + ssnd + 8);
    const uint64_t first = uint64_t(ssnd) + 16 + offset;
    // An offset past the end of the file leaves no sound to read straight: the decoder decides.
    if (first >= fileSize) return out;
    // The sound: the chunk's bytes after its offset and block-size fields, cut at the end of the
    // file when the chunk says more than there is.
    uint64_t bytes = chunk >= 8 + offset ? chunk - 8 - offset : 0;
    bytes = std::min<uint64_t>(bytes, fileSize > first ? fileSize - first : 0);
    out.direct = true;
    out.dataOffset = first;
    out.dataSize = bytes;
    return out;
}

PLAYBACK* GetPlayback(int n) {
    if (n < 0 || n >= kMaxCAChannels) return nullptr;
    return &Records()[static_cast<size_t>(n)];
}

// Sets a flag that the mixer looks at in its next callback. Stopping leaves the offset and the
// buffers as they are, so a later start goes on from the same place.
void StartPlayback(int16_t n) {
    if (PLAYBACK* p = GetPlayback(n)) p->playing.store(1);
}
void StopPlayback(int16_t n) {
    if (PLAYBACK* p = GetPlayback(n)) p->playing.store(0);
}
uint8_t IsCAPlaying(int16_t n) {
    PLAYBACK* p = GetPlayback(n);
    return p ? static_cast<uint8_t>(p->playing.load() & 0xFF) : 0;
}
uint8_t IsCALooping(int16_t n) {
    PLAYBACK* p = GetPlayback(n);
    return p ? p->looping.load() : 0;
}
void SetCALooping(int16_t n, uint8_t on) {
    if (PLAYBACK* p = GetPlayback(n)) p->looping.store(on);
}
uint8_t IsCAMuted(int16_t n) {
    PLAYBACK* p = GetPlayback(n);
    return p ? p->muted.load() : 0;
}
void SetCAMuted(int16_t n, uint8_t on) {
    if (PLAYBACK* p = GetPlayback(n)) p->muted.store(on);
}

void CARewindToZero(int16_t n) { CAGotoTime(n, ENCODED_SMPTE_FRAME{0, 0, 0, 0}); }

// The first half of a locate: it stops the channel, empties its buffers and sets the clock, so
// GetCATime shows the new time at once. The sound itself is loaded by the next
// LoadCAPlaybackBuffers that serves this channel.
void CAGotoTime(int16_t n, const ENCODED_SMPTE_FRAME& time) {
    if (!InRange(n)) return;
    PLAYBACK& p = Records()[static_cast<size_t>(n)];
    const int64_t second64 = int64_t(time.hours) * 3600 + int64_t(time.mins) * 60 + time.secs;
    if (second64 < 0 || second64 > INT32_MAX) return;
    const auto second = static_cast<int32_t>(second64);
    // Time frames are 120ths of a second: frame 60 becomes 22050 sound frames. The clamp keeps the
    // offset inside the second, whatever frame number comes in.
    const int64_t frames = std::clamp<int64_t>(int64_t(time.frames) * 44100 / 120, 0, 44099);
    if (second == p.requestedSecond.load()) return;
    p.playing.store(0);
    // Both buffers are emptied: a Play before the refill plays silence, never the old sound.
    WaitForMixer(p);
    for (PLAYBACK_BUFFER& d : p.descriptors) {
        d.holdsAudio.store(0);
        d.inUse.store(0);
    }
    p.currentBuffer.store(0);
    p.locateSecond.store(second);
    p.currentSecond.store(second);
    p.offset.store(static_cast<uint32_t>(frames * 4));
    p.position.store(uint64_t(second) * 44100 + uint64_t(frames));
    // Set last, so that a loader which takes the request finds the new locateSecond.
    p.locatePending.store(1);
}

// The reverse of CAGotoTime's sum. Position 5314050 is 120 whole seconds and 22050 frames, so 0
// hours, 2 minutes, 0 seconds, frame 60. A null time with a channel in range still gives 1.
short GetCATime(int16_t n, ENCODED_SMPTE_FRAME* time) {
    if (n < 0 || n >= kMaxCAChannels) return 0;
    if (time == nullptr) return 1;
    const uint64_t position = Records()[static_cast<size_t>(n)].position.load();
    const uint64_t seconds = position / 44100, r = position % 44100;
    const uint64_t minutes = seconds / 60, hours = minutes / 60;
    time->hours = static_cast<int16_t>(std::min<uint64_t>(hours, INT16_MAX));
    time->mins = static_cast<int16_t>(minutes % 60);
    time->secs = static_cast<int16_t>(seconds % 60);
    time->frames = static_cast<int16_t>(r * 120 / 44100);
    return 1;
}

void GetThisCALength(int16_t n, ENCODED_SMPTE_FRAME* time) {
    if (time == nullptr) return;
    *time = ENCODED_SMPTE_FRAME{0, 0, 0, 0};
    PLAYBACK* p = GetPlayback(n);
    if (p == nullptr || p->valid.load() == 0 || p->timeScale <= 0) return;
    const int64_t scale = p->timeScale;
    const int64_t seconds = p->duration / scale;
    time->hours = static_cast<int16_t>(std::min<int64_t>(seconds / 3600, INT16_MAX));
    time->mins = static_cast<int16_t>(seconds / 60 % 60);
    time->secs = static_cast<int16_t>(seconds % 60);
    // The part of a second left over, in 120ths: a duration of 1500 at scale 600 is 2 seconds and
    // 300 units, which is frame 60.
    time->frames = static_cast<int16_t>(p->duration % scale * 120 / scale);
}

void AllocateCAPlaybackBuffers() {
    for (int n = 0; n < GetNumCA() && n < kMaxCAChannels; ++n) {
        // Buffers that already have the right size keep their contents, so a repeated call does
        // not wipe loaded sound.
        PLAYBACK& p = Records()[static_cast<size_t>(n)];
        for (auto& b : p.buffers)
            if (b.size() != kCABufferBytes) b.assign(kCABufferBytes, 0);
    }
    Reader().Ensure();
}

// Decides between straight reads and the decoder. The answer is in p.direct and in the descriptor,
// which stays open for direct files alone; the return value is 0 either way.
short CheckIsAIFFFile(int16_t n) {
    PLAYBACK& p = Records()[static_cast<size_t>(n)];
    std::lock_guard lock(p.fileMutex);
    p.direct.store(0);
    if (p.fd >= 0) platform::files::CloseFile(p.fd);
    p.fd = platform::files::OpenForReading(p.file);
    if (p.fd < 0) return 0;
    uint8_t head[2000];
    long got = platform::files::ReadAt(p.fd, head, sizeof head, 0);
    if (got < 0) got = 0;
    std::error_code ec;
    const uint64_t fileSize = std::filesystem::file_size(p.file, ec);
    // When the size cannot be had it is passed as 0, which makes the probe refuse and leaves the
    // file to the decoder.
    const AIFF_PROBE probe = ProbeAIFFHeader(head, static_cast<size_t>(got), ec ? 0 : fileSize);
    const bool direct = probe.direct;
    if (direct) {
        p.dataOffset.store(probe.dataOffset);
        p.dataSize.store(probe.dataSize);
        p.sourceTag.store(kSourceDirect);
        p.direct.store(1);
    }
    if (!direct) {
        platform::files::CloseFile(p.fd);
        p.fd = -1;
    }
    return 0;
}

short LoadABitOfAudio(int16_t n, const std::string& file) {
    PLAYBACK* pp = GetPlayback(n);
    if (pp == nullptr) return 0;
    PLAYBACK& p = *pp;
    // Reads queued for the old file must be finished before the buffers and the path change hands,
    // or old sound could land in the new file's buffers.
    WaitForCADirectReads();
    p.valid.store(0);
    p.ready.store(0);
    p.playing.store(0);
    p.sourceTag.store(0);
    p.file = file;
    p.index = n;
    p.movie.reset();
    bool noSound = false;
    std::string why;
    auto movie = platform::MovieSoundExtractor::Open(file, &noSound, &why);
    // A file that opens but has no sound passes this test and gets the alert further down; one
    // that cannot be opened is logged and ends here.
    if (movie == nullptr && !noSound) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Audio channel %d: %s cannot be opened (%s)", n + 1, file.c_str(), why.c_str());
        std::lock_guard lock(p.fileMutex);
        if (p.fd >= 0) platform::files::CloseFile(p.fd);
        p.fd = -1;
        p.direct.store(0);
        return 0;
    }
    p.movie = std::move(movie);
    CheckIsAIFFFile(n);
    p.timeScale = p.movie ? p.movie->rate() : 0;
    p.duration = p.movie ? p.movie->duration() : 0;
    // Rounded up, so that a partial last second is played too: 1500 units at scale 600 count as 3
    // seconds.
    const int64_t whole = p.timeScale > 0 ? p.duration / p.timeScale + (p.duration % p.timeScale ? 1 : 0) : 0;
    p.length.store(static_cast<int32_t>(std::min<int64_t>(whole, INT32_MAX)));
    p.headerKind = 0;
    p.sampleSize = 0;
    p.soundChannels = 0;
    p.rate = 0;
    for (auto& b : p.buffers)
        if (b.size() != kCABufferBytes) b.assign(kCABufferBytes, 0);
    for (PLAYBACK_BUFFER& d : p.descriptors) {
        d.holdsAudio.store(0);
        d.inUse.store(0);
    }
    // The first second is decoded whatever the file (this also checks its format).
    const short loaded = p.movie ? yLoadSoundIntoBuffer(n, 0, 0, 1) : 0;
    if (!loaded) {
        NewVaStopAlert(0, "ASIO Playback %d\r\rCould not get any audio from file.\r", n + 1);
    } else if (p.headerKind != platform::kSndEncodeExtended && p.headerKind != platform::kSndEncodeCompressed) {
        NewVaStopAlert(0, "File audio type not recognised.\r\rFile Sound Header is %d,\r", p.headerKind);
    } else {
        // One rule for every file, read straight or decoded: the file's own sound must be 16-bit
        // stereo 44.1 kHz, and the alert names the file's own format. (The decoder widens 8-bit
        // sound to 16 bits: judged by its output, 8-bit stereo played while 8-bit mono was refused
        // as "16bit".)
        p.sampleSize = static_cast<int16_t>(p.movie->fileSampleBits());
        if (p.sampleSize == 16 && p.rate == 0xAC440000u && p.soundChannels == 2) {
            p.valid.store(1);
        } else {
            NewVaStopAlert(0,
                           "File audio type not loadable.\rFile must be 16bit, stereo, 44.1khz\r\rThis file is %dbit, %ld "
                           "channel %u hz",
                           p.sampleSize, static_cast<long>(p.soundChannels), p.rate >> 16);
        }
    }
    // A refused file leaves nothing behind that could play: the descriptor is closed and the
    // second decoded for the check is disowned.
    if (p.valid.load() == 0) {
        std::lock_guard lock(p.fileMutex);
        if (p.fd >= 0) platform::files::CloseFile(p.fd);
        p.fd = -1;
        p.direct.store(0);
        for (PLAYBACK_BUFFER& d : p.descriptors) d.holdsAudio.store(0);
        return 0;
    }
    if (p.direct.load() == 0) p.sourceTag.store(kSourceDecoded);
    // A second copy of the tag for the mixer: both kinds mix.
    p.ready.store(1);
    p.requestedSecond.store(0);
    p.wantedSecond.store(0);
    p.currentBuffer.store(0);
    p.currentSecond.store(0);
    p.offset.store(0);
    p.position.store(0);
    p.locateSecond.store(0);
    for (PLAYBACK_BUFFER& d : p.descriptors) {
        d.holdsAudio.store(0);
        d.inUse.store(0);
    }
    // The trial second has been discarded above. This pending locate makes LoadCAPlaybackBuffers
    // load seconds 0 and 1 in the regular way, although requestedSecond and wantedSecond are
    // equal.
    p.locatePending.store(1);
    return 1;
}

// For a direct channel the result says that the read was queued, for a decoded one that the sound
// is in the buffer.
short LoadSoundIntoBuffer(int16_t n, int16_t buffer, int32_t second, int16_t seconds) {
    PLAYBACK* p = GetPlayback(n);
    if (p == nullptr || buffer < 0 || buffer > 1) return 0;
    return p->direct.load() ? xLoadSoundIntoBuffer(n, buffer, second, seconds) : yLoadSoundIntoBuffer(n, buffer, second, seconds);
}

// Looks at the first second of each buffer, which is enough because the refill loads one second at
// a time. A buffer whose read is still under way does not count.
short SearchPlaybackBufferForTimeContainingAudio(PLAYBACK* record, int32_t second, int16_t* index) {
    if (record == nullptr) return 0;
    for (int16_t b = 0; b < 2; ++b) {
        const PLAYBACK_BUFFER& d = record->descriptors[static_cast<size_t>(b)];
        if (d.holdsAudio.load(std::memory_order_acquire) && d.firstSecond.load() == second) {
            if (index) *index = b;
            return 1;
        }
    }
    return 0;
}

// Goes by inUse, not by holdsAudio: a buffer whose read is pending is taken although it holds
// nothing yet, and one just played out is free although its sound is still there.
short SearchForUnusedPlaybackBuffer(PLAYBACK* record, int16_t* index) {
    if (record == nullptr) return 0;
    for (int16_t b = 1; b >= 0; --b) {
        if (record->descriptors[static_cast<size_t>(b)].inUse.load() == 0) {
            if (index) *index = b;
            return 1;
        }
    }
    return 0;
}

short LoadCAPlaybackBuffers(int16_t n, short fromTick) {
    PLAYBACK* pp = GetPlayback(n);
    if (pp == nullptr || !InRange(n)) return 0;
    PLAYBACK& p = *pp;
    // Direct channels are served when fromTick is 1 and decoded ones otherwise, so a channel is
    // filled from one kind of call and not from both.
    if ((p.direct.load() != 0) != (fromTick == 1)) return 0;
    if (GetHaveCA() == 0 || p.valid.load() == 0 || p.ready.load() == 0) return 0;
    short result = 0;
    // The exchange takes the request once; a locate that comes in after it sets the flag again and
    // is handled by the next call.
    if (p.locatePending.exchange(0) != 0) {
        const int32_t s = p.locateSecond.load();
        p.requestedSecond.store(s);
        LoadSoundIntoBuffer(n, 0, s, 1);
        LoadSoundIntoBuffer(n, 1, s + 1, 1);
        p.currentSecond.store(s);
        p.wantedSecond.store(s);
        result = 1;
    }
    // The mixer moves wantedSecond when it changes buffers, and requestedSecond remembers what was
    // last asked for. Going from second 0 to 1 sets wantedSecond to 2, and second 2 is loaded into
    // the buffer just freed.
    if (p.requestedSecond.load() != p.wantedSecond.load()) {
        int32_t want = p.wantedSecond.load();
        p.requestedSecond.store(want);
        int16_t b = 0;
        if (want < p.length.load()) {
            if (SearchForUnusedPlaybackBuffer(&p, &b)) LoadSoundIntoBuffer(n, b, want, 1);
            result = 1;
        } else if (p.looping.load()) {
            if (SearchForUnusedPlaybackBuffer(&p, &b)) {
                want = want == 0 ? 1 : 0;
                // Past the end of a looping file the start is loaded ahead. With a length of 3,
                // wanting second 3 loads second 0; recording 0 here lets the mixer's next wish,
                // second 1, count as new.
                p.requestedSecond.store(want);
                LoadSoundIntoBuffer(n, b, want, 1);
            }
            result = 1;
        }
    }
    return result;
}

// Called by the mixer after each block it has played or counted as silent; it changes buffers once
// the offset is past the second. It runs on the audio thread, so a missing second is noted in
// stoppedLate and logged by LogLateCAChannels.
void DoEndOfCallbackBufferProcessing(PLAYBACK* record) {
    if (record == nullptr) return;
    PLAYBACK& p = *record;
    const uint32_t offset = p.offset.load();
    if (offset <= kCABytesPerSecond) return;
    const int16_t current = p.currentBuffer.load();
    p.descriptors[static_cast<size_t>(current)].inUse.store(0);
    // The next buffer is entered where this one's last block ended past the second (the
    // overshoot, whatever the device's block size).
    const uint32_t carry = offset - kCABytesPerSecond;
    int16_t found = 0;
    const int32_t second = p.currentSecond.load();
    if (second < p.length.load() - 1) {
        if (SearchPlaybackBufferForTimeContainingAudio(&p, second + 1, &found)) {
            p.currentSecond.store(second + 1);
            // This is the signal to the loader, which fills the buffer released above while the
            // found one plays.
            p.wantedSecond.store(second + 2);
            p.offset.store(carry);
            p.currentBuffer.store(found);
        } else {
            p.playing.store(0);
            p.stoppedLate.store(1);
        }
    } else if (p.looping.load()) {
        if (SearchPlaybackBufferForTimeContainingAudio(&p, 0, &found)) {
            p.currentSecond.store(0);
            p.wantedSecond.store(1);
            p.currentBuffer.store(found);
            p.offset.store(carry);
        } else {
            p.playing.store(0);
            p.stoppedLate.store(1);
        }
    } else {
        p.playing.store(0);
    }
}

// Called for one device's block. It adds to the buffer instead of overwriting it, so channels sent
// to the same output sum up, and it leaves out channels whose output belongs to another device.
short filePlayCallback(const AUDIO_OUTPUT_DEVICE* client, float* out, size_t frames, int channels) {
    if (client == nullptr || out == nullptr || channels <= 0) return 0;
    const int count = std::min<int>(GetNumCA(), kMaxCAChannels);
    for (int ch = 0; ch < count; ++ch) {
        ONE_CA_CHANNEL* c = GetCAChannel(ch);
        if (c == nullptr) continue;
        const MY_AUDIO_OUTPUT* o = GetPlaybackAudioOutputBuffer(c->output.load());
        if (o == nullptr || o->deviceID != client->deviceID || o->channels != 2) continue;
        if (o->channelOffset + 2 > channels) continue;  // nothing outside the device's frame
        PLAYBACK& p = Records()[static_cast<size_t>(ch)];
        // WaitForMixer spins on this flag, so every way out from here has to clear it, or a loader
        // would wait for good.
        p.mixing.store(1, std::memory_order_seq_cst);
        const bool muted = p.muted.load() != 0;
        const int16_t current = p.currentBuffer.load();
        PLAYBACK_BUFFER& d = p.descriptors[static_cast<size_t>(current)];
        d.inUse.store(1);
        if (p.playing.load() == 0 || d.holdsAudio.load(std::memory_order_acquire) == 0) {
            p.mixing.store(0, std::memory_order_release);
            continue;
        }
        // Volume 512 is full level and 256 is half.
        const double gain = static_cast<double>(c->volume.load()) / 512.0;
        const uint32_t offset = p.offset.load();
        const std::vector<uint8_t>& buffer = p.buffers[static_cast<size_t>(current)];
        const uint64_t position = uint64_t(p.currentSecond.load()) * kCABytesPerSecond + offset;
        const uint32_t tag = p.sourceTag.load();
        const size_t bytes = frames * 4;
        const size_t at = d.dataAt.load() + offset;
        // A muted channel, or a block that would reach the end of the sound or of the buffer, adds
        // nothing, yet position and offset still move on below, so the channel's clock keeps
        // running.
        if (position + bytes < p.dataSize.load() && !muted && (tag == kSourceDirect || tag == kSourceDecoded) &&
            at + bytes <= buffer.size()) {
            const uint8_t* src = buffer.data() + at;
            float* dst = out + o->channelOffset;
            int32_t peak = c->peak.load(std::memory_order_relaxed);
            const double scale = gain / 32768.0;
            for (size_t f = 0; f < frames; ++f, src += 4, dst += channels) {
                const auto l = static_cast<int16_t>(Get16(src));
                const auto r = static_cast<int16_t>(Get16(src + 2));
                if (l > peak) peak = l;
                dst[0] += static_cast<float>(l * scale);
                dst[1] += static_cast<float>(r * scale);
            }
            int32_t old = c->peak.load(std::memory_order_relaxed);
            // A failed exchange reloads old, so the loop ends as soon as the stored peak is at
            // least as high, and a higher value from elsewhere is not lowered.
            while (peak > old && !c->peak.compare_exchange_weak(old, peak, std::memory_order_relaxed)) {
            }
        }
        // In sound frames of four bytes, and the start of the block just mixed, not its end.
        p.position.store(position / 4);
        p.offset.store(static_cast<uint32_t>(offset + bytes));
        DoEndOfCallbackBufferProcessing(&p);
        p.mixing.store(0, std::memory_order_release);
    }
    return 0;
}

void WaitForCADirectReads() { Reader().Drain(); }

// The exchange clears the mark, so one late stop is logged once however often this is called.
void LogLateCAChannels() {
    for (int n = 0; n < kMaxCAChannels; ++n) {
        PLAYBACK& p = Records()[static_cast<size_t>(n)];
        if (p.stoppedLate.exchange(0) != 0)
            printToLog(kLogWrite, kLogStartup, 0, 0, "Audio channel %d stopped: second %d was not loaded in time", n + 1,
                       p.currentSecond.load() + 1);
    }
}

// The reader is joined first, so no read is using a descriptor or buffer when the files are
// closed. The sample buffers stay allocated, and the next Ensure starts the reader again.
void ShutDownCAPlayback() {
    Reader().End();
    for (PLAYBACK& p : Records()) {
        std::lock_guard lock(p.fileMutex);
        if (p.fd >= 0) platform::files::CloseFile(p.fd);
        p.fd = -1;
        p.direct.store(0);
        p.movie.reset();
        p.valid.store(0);
        p.ready.store(0);
        p.playing.store(0);
        p.looping.store(0);
        p.muted.store(0);
        p.locatePending.store(0);
        p.requestedSecond.store(0);
        p.wantedSecond.store(0);
        p.currentSecond.store(0);
        p.offset.store(0);
        p.position.store(0);
        p.sourceTag.store(0);
        p.file.clear();
        for (PLAYBACK_BUFFER& d : p.descriptors) {
            d.holdsAudio.store(0);
            d.inUse.store(0);
        }
        // Requests that End dropped were not read, so their flags would otherwise block direct
        // loads after a restart.
        for (auto& r : p.readPending) r.store(0);
    }
}

}  // namespace orv
