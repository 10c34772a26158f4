// A movie's sound decoded to interleaved float at the output's rate: length, pitch, channel
// mapping, exact seeking, and movies without (playable) sound.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/media/audio_decode.h"
#include "support/test_movies.h"

namespace {

using orv::platform::MovieSoundDecoder;

std::vector<float> ReadAll(MovieSoundDecoder& d) {
    std::vector<float> all, block(777 * static_cast<size_t>(d.outChannels()));
    for (;;) {
        const size_t n = d.Read(block.data(), 777);
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * static_cast<size_t>(d.outChannels())));
        if (n < 777) break;
    }
    return all;
}

// Sign changes of one channel over [from, to) frames.
int Crossings(const std::vector<float>& s, int channels, size_t from, size_t to, int channel = 0) {
    int n = 0;
    for (size_t f = from + 1; f < to; ++f) {
        const float a = s[(f - 1) * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        const float b = s[f * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        if ((a < 0) != (b < 0)) ++n;
    }
    return n;
}

class MovieSoundDecode : public ::testing::Test {
protected:
    std::string Make(const orvtest::MovieSpec& spec, const char* name) {
        const auto path = dir.path() / name;
        std::string log;
        EXPECT_TRUE(orvtest::MakeTestMovie(path, spec, &log)) << log;
        return path.string();
    }
    orvtest::TempDir dir;
};

// A 2-second movie (50 frames at 25 fps) with a 440 Hz tone, in several sound formats, decoded
// at 48 kHz stereo: two seconds of sound at the right pitch in both channels.
TEST_F(MovieSoundDecode, WholeTrackAtTheOutputRate) {
    struct Row {
        int rate, channels;
        const char* codec;
    };
    for (const Row& r : {Row{48000, 1, "pcm_s16le"}, Row{44100, 2, "pcm_s16le"}, Row{44100, 1, "aac"}}) {
        SCOPED_TRACE(std::string(r.codec) + " " + std::to_string(r.rate) + " Hz " + std::to_string(r.channels) + " ch");
        orvtest::MovieSpec spec;
        spec.frames = 50;
        spec.fps = 25;
        spec.audio = true;
        spec.toneHz = 440;
        spec.audioRate = r.rate;
        spec.audioChannels = r.channels;
        spec.audioCodec = r.codec;
        const std::string path = Make(spec, "tone.mov");
        MovieSoundDecoder::OpenResult result{};
        std::string error;
        auto d = MovieSoundDecoder::Open(path, 48000, 2, &result, &error);
        ASSERT_TRUE(d) << error;
        EXPECT_EQ(result, MovieSoundDecoder::OpenResult::Opened);
        EXPECT_EQ(d->sourceRate(), r.rate);
        EXPECT_EQ(d->sourceChannels(), r.channels);
        EXPECT_EQ(d->position(), 0);
        const std::vector<float> s = ReadAll(*d);
        const size_t frames = s.size() / 2;
        EXPECT_NEAR(static_cast<double>(frames), 96000.0, 2400.0);
        EXPECT_EQ(d->position(), static_cast<int64_t>(frames));
        std::vector<float> more(64 * 2);
        EXPECT_EQ(d->Read(more.data(), 64), 0u) << "the track has ended";
        // 440 Hz: 880 sign changes a second, in both channels, away from the ends.
        EXPECT_NEAR(Crossings(s, 2, 4800, 52800, 0), 880, 4);
        EXPECT_NEAR(Crossings(s, 2, 4800, 52800, 1), 880, 4);
        float peak = 0;
        for (size_t i = 4800 * 2; i < 52800 * 2; ++i) peak = std::max(peak, std::fabs(s[i]));
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 1.0f);
    }
}

// Seeking lands on the exact frame: the sound read after a seek is the sound read straight
// through at that place, also backwards and again from the start.
TEST_F(MovieSoundDecode, SeekIsFrameExact) {
    orvtest::MovieSpec spec;
    spec.frames = 50;
    spec.fps = 25;
    spec.audio = true;
    spec.toneHz = 440;
    spec.audioRate = 44100;
    auto d = MovieSoundDecoder::Open(Make(spec, "tone.mov"), 48000, 2, nullptr, nullptr);
    ASSERT_TRUE(d);
    const std::vector<float> all = ReadAll(*d);
    for (int64_t at : {int64_t{48000}, int64_t{12345}, int64_t{0}, int64_t{90001}}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(d->Seek(at));
        EXPECT_EQ(d->position(), at);
        std::vector<float> got(500 * 2);
        ASSERT_EQ(d->Read(got.data(), 500), 500u);
        EXPECT_EQ(d->position(), at + 500);
        // Resampling from 44.1 kHz starts afresh after a seek: allow its first few frames.
        for (size_t f = 32; f < 500; ++f)
            EXPECT_NEAR(got[f * 2], all[static_cast<size_t>(at + static_cast<int64_t>(f)) * 2], 0.01f) << "frame " << f;
    }
    // Past the end: nothing more to read.
    ASSERT_TRUE(d->Seek(500000));
    std::vector<float> got(100 * 2);
    EXPECT_EQ(d->Read(got.data(), 100), 0u);
}

TEST_F(MovieSoundDecode, MoviesWithoutPlayableSound) {
    orvtest::MovieSpec spec;
    spec.frames = 5;
    const std::string silent = Make(spec, "pictures.mov");
    MovieSoundDecoder::OpenResult result{};
    std::string error;
    EXPECT_EQ(MovieSoundDecoder::Open(silent, 48000, 2, &result, &error), nullptr);
    EXPECT_EQ(result, MovieSoundDecoder::OpenResult::NoSoundTrack);
    EXPECT_EQ(error, "no sound track");

    EXPECT_EQ(MovieSoundDecoder::Open((dir.path() / "missing.mov").string(), 48000, 2, &result, &error), nullptr);
    EXPECT_EQ(result, MovieSoundDecoder::OpenResult::Failed);
    EXPECT_FALSE(error.empty());

    orvtest::WriteFile(dir.path() / "junk.mov", std::string(4096, '\x5a'));
    EXPECT_EQ(MovieSoundDecoder::Open((dir.path() / "junk.mov").string(), 48000, 2, &result, &error), nullptr);
    EXPECT_EQ(result, MovieSoundDecoder::OpenResult::Failed);

    EXPECT_EQ(MovieSoundDecoder::Open(silent, 0, 2, &result, &error), nullptr);
    EXPECT_EQ(result, MovieSoundDecoder::OpenResult::Failed);
}

// A name is a file of the file system: a protocol prefix in front of a real movie with sound does
// not make FFmpeg read it (or anything else) through that protocol.
TEST_F(MovieSoundDecode, ProtocolPrefixesAreFileNames) {
    orvtest::MovieSpec spec;
    spec.frames = 5;
    spec.audio = true;
    const std::string tone = Make(spec, "tone.mov");
    ASSERT_TRUE(MovieSoundDecoder::Open(tone, 48000, 2, nullptr, nullptr));
    for (const std::string& name : {"concat:" + tone, "subfile,,start,0,end,0,,:" + tone}) {
        MovieSoundDecoder::OpenResult result{};
        EXPECT_EQ(MovieSoundDecoder::Open(name, 48000, 2, &result, nullptr), nullptr) << name;
        EXPECT_EQ(result, MovieSoundDecoder::OpenResult::Failed) << name;
    }
}

}  // namespace
