/*
 * Turns a stretch of a movie's sound into a sound resource: a 20-byte head, a 64-byte extended
 * header, then interleaved 16-bit big-endian frames. Opening probes the file for its own rate and
 * channel count, then opens a second decoder that runs at exactly those. Each extraction converts
 * the requested time span to frames, reads floats into a scratch buffer kept between calls,
 * converts them to integers and hands them to the resource builder. The decoder's read position
 * carries over from one extraction to the next, so consecutive stretches avoid seeking.
 */
#include "platform/media/sound_resource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/media/audio_decode.h"

namespace orv::platform {

namespace {

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// The resource's head: format 1, one modifier (sampled synthesiser), one buffer command whose
// second parameter is the header's offset.
void PutResourceHead(uint8_t* p) {
    Put16(p, 1);
    Put16(p + 2, 1);
    Put16(p + 4, 5);
    Put32(p + 6, 0x80);
    Put16(p + 10, 1);
    Put16(p + 12, 0x8051);
    Put16(p + 14, 0);
    // The head fills bytes 0 to 19, so the header it points at follows directly at byte 20.
    Put32(p + 16, static_cast<uint32_t>(kSndHeaderAt));
}

}  // namespace

void MakeExtendedSoundResource(const uint8_t* frames, size_t frameCount, int channels, int rate,
                               std::vector<uint8_t>* snd) {
    if (snd == nullptr) return;
    const size_t bytes = frameCount * static_cast<size_t>(channels) * 2;
    // Zero-filling first means header fields not written below read as 0, and the samples are
    // silence if no frames are given.
    snd->assign(kSndHeaderAt + kSndHeaderExtSamples + bytes, 0);
    uint8_t* p = snd->data();
    PutResourceHead(p);
    uint8_t* h = p + kSndHeaderAt;
    Put32(h + kSndHeaderNumChannels, static_cast<uint32_t>(channels));
    // Unsigned 16.16 keeps the whole rate in the upper half: 44100 becomes 0xAC440000.
    Put32(h + kSndHeaderSampleRate, static_cast<uint32_t>(rate) << 16);
    h[kSndHeaderEncode] = kSndEncodeExtended;
    h[21] = 60;  // base frequency: middle C
    Put32(h + kSndHeaderNumFrames, static_cast<uint32_t>(frameCount));
    Put16(h + kSndHeaderSampleSize, 16);
    if (bytes > 0 && frames != nullptr) std::memcpy(h + kSndHeaderExtSamples, frames, bytes);
}

MovieSoundExtractor::MovieSoundExtractor() = default;
MovieSoundExtractor::~MovieSoundExtractor() = default;

std::unique_ptr<MovieSoundExtractor> MovieSoundExtractor::Open(const std::string& path, bool* noSound,
                                                               std::string* error) {
    if (noSound != nullptr) *noSound = false;
    MovieSoundDecoder::OpenResult result{};
    // A first look gives the track's own format; the decoder that reads runs at exactly that.
    auto probe = MovieSoundDecoder::Open(path, 44100, 2, &result, error);
    if (probe == nullptr) {
        if (noSound != nullptr) *noSound = result == MovieSoundDecoder::OpenResult::NoSoundTrack;
        return nullptr;
    }
    const int rate = probe->sourceRate();
    // The clamped count is what the second decoder is asked for, and it later sizes the scratch
    // buffer, so it must be at least 1.
    const int channels = std::clamp(probe->sourceChannels(), 1, 32);
    const int bits = probe->sourceSampleBits();
    probe.reset();
    std::unique_ptr<MovieSoundExtractor> x(new MovieSoundExtractor());
    x->fileSampleBits_ = bits;
    x->decoder_ = MovieSoundDecoder::Open(path, rate, channels, &result, error);
    if (x->decoder_ == nullptr) return nullptr;
    return x;
}

int MovieSoundExtractor::rate() const { return decoder_->outRate(); }
int MovieSoundExtractor::channels() const { return decoder_->outChannels(); }
int64_t MovieSoundExtractor::duration() const { return decoder_->durationFrames(); }

int MovieSoundExtractor::Extract(int64_t start, int64_t span, int64_t scale, std::vector<uint8_t>* snd) {
    if (snd == nullptr || scale <= 0 || start < 0 || span <= 0) return kSoundInvalidDuration;
    const int r = rate();
    // Time units become frames: start 300 at scale 600 and rate 44100 gives frame 22050.
    const int64_t first = static_cast<int64_t>(std::llround(static_cast<double>(start) * r / static_cast<double>(scale)));
    int64_t count = static_cast<int64_t>(std::llround(static_cast<double>(span) * r / static_cast<double>(scale)));
    const int64_t total = duration();
    // A total of 0 means the length is unknown; the stretch is then cut only by where reading
    // ends.
    if (total > 0) {
        if (first >= total) return kSoundInvalidDuration;
        count = std::min(count, total - first);
    }
    if (count <= 0) return kSoundInvalidDuration;
    // Reading on from where the last stretch ended needs no seek.
    if (decoder_->position() != first && !decoder_->Seek(first)) return -1;
    const size_t ch = static_cast<size_t>(channels());
    scratch_.resize(static_cast<size_t>(count) * ch);
    size_t got = 0;
    // A read may give fewer frames than asked for, so it repeats until the stretch is full or a
    // read gives none.
    while (got < static_cast<size_t>(count)) {
        const size_t n = decoder_->Read(scratch_.data() + got * ch, static_cast<size_t>(count) - got);
        if (n == 0) break;
        got += n;
    }
    // With a known length the start was already checked to lie inside, so getting nothing is a
    // failure; with an unknown length the start may simply lie past the end.
    if (got == 0) return total > 0 ? -1 : kSoundInvalidDuration;
    std::vector<uint8_t> frames(got * ch * 2);
    for (size_t i = 0; i < got * ch; ++i) {
        const float s = std::clamp(scratch_[i], -1.0f, 1.0f);
        // Full scale is asymmetric: -1.0 gives -32768, while 1.0 would give 32768 and is held at
        // 32767.
        const auto v = static_cast<int16_t>(std::lround(std::max(-32768.0f, std::min(32767.0f, s * 32768.0f))));
        Put16(frames.data() + 2 * i, static_cast<uint16_t>(v));
    }
    MakeExtendedSoundResource(frames.data(), got, static_cast<int>(ch), r, snd);
    return 0;
}

}  // namespace orv::platform
