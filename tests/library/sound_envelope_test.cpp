// The movie sound envelope: 120 entries a whole second of the first channel, the spare entry, the
// 8-bit and 16-bit sample forms.
#include "library/sound_envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media/sound_resource.h"
#include "platform/toolbox/toolbox.h"
#include "shell/keyboard.h"
#include "support/toolkit_fixture.h"
#include "support/test_support.h"

using namespace orv;

namespace {

// A standard header (8-bit, one channel) around `samples`.
std::vector<uint8_t> Standard(const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> r(20 + 22 + samples.size(), 0);
    uint8_t* h = r.data() + 20;
    const auto n = static_cast<uint32_t>(samples.size());
    h[4] = uint8_t(n >> 24);
    h[5] = uint8_t(n >> 16);
    h[6] = uint8_t(n >> 8);
    h[7] = uint8_t(n);
    h[20] = 0;
    std::copy(samples.begin(), samples.end(), r.begin() + 42);
    return r;
}

TEST(SoundEnvelope, EightBitSecondGives120EntriesOf183Samples) {
    // 22050 bytes: 120 stretches of 183, the last 90 bytes never read (they would raise the max).
    std::vector<uint8_t> samples(22050, 128);
    samples[182] = 200;  // the end of the first stretch
    samples[183] = 10;   // the start of the second
    for (size_t i = 183 * 120; i < samples.size(); ++i) samples[i] = 255;
    const std::vector<uint8_t> snd = Standard(samples);
    std::vector<MINMAX> env(1201, MINMAX{0, 0});
    EXPECT_EQ(GetSoundEnvelopeFromRsrc(snd.data(), snd.size(), env.data(), 1200, 0), 120);
    EXPECT_EQ(env[0].max, 200);
    EXPECT_EQ(env[0].min, 128);
    EXPECT_EQ(env[1].max, 128);
    EXPECT_EQ(env[1].min, 10);
    EXPECT_EQ(env[119].max, 128);
}

TEST(SoundEnvelope, SixteenBitFirstChannelScalesToBytes) {
    constexpr size_t kFrames = 44100;
    std::vector<uint8_t> frames(kFrames * 4);
    for (size_t i = 0; i < kFrames; ++i) {
        // First channel a full-scale sine, second channel silent... but loud would not count.
        const auto v = static_cast<int16_t>(std::lround(32767 * std::sin(2 * M_PI * 1000.0 * i / 44100.0)));
        frames[4 * i] = uint8_t(uint16_t(v) >> 8);
        frames[4 * i + 1] = uint8_t(v);
        frames[4 * i + 2] = 0x7F;
        frames[4 * i + 3] = 0xFF;
    }
    std::vector<uint8_t> snd;
    platform::MakeExtendedSoundResource(frames.data(), kFrames, 2, 44100, &snd);
    std::vector<MINMAX> env(121, MINMAX{0, 0});
    EXPECT_EQ(GetSoundEnvelopeFromRsrc(snd.data(), snd.size(), env.data(), 120, 0), 120);
    for (int e = 0; e < 120; ++e) {
        EXPECT_EQ(env[e].max, 255) << e;
        EXPECT_EQ(env[e].min, 0) << e;
    }
    // Silence on the first channel: 128 and 128.
    for (size_t i = 0; i < kFrames; ++i) frames[4 * i] = frames[4 * i + 1] = 0;
    platform::MakeExtendedSoundResource(frames.data(), kFrames, 2, 44100, &snd);
    GetSoundEnvelopeFromRsrc(snd.data(), snd.size(), env.data(), 120, 0);
    EXPECT_EQ(env[5].max, 128);
    EXPECT_EQ(env[5].min, 128);
}

// 10.7 s of sound: 1200 entries for the whole seconds, and the first stretch of the last 0.7 s
// in the spare entry.
TEST(SoundEnvelope, AMovieOf10Point7SecondsGives1200EntriesAndTheSpare) {
    if (!orvtest::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    orvtest::TempDir dir;
    const std::string file = (dir.path() / "s.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 10.7 sine 1000 2>/dev/null").c_str()), 0);
    std::vector<MINMAX> env;
    long n = 0;
    ASSERT_TRUE(LoadMovieEnvelope(file, &env, &n));
    EXPECT_EQ(n, 1200);
    ASSERT_EQ(env.size(), 1201u);
    EXPECT_GT(env[1199].max, 200);
    EXPECT_GT(env[1200].max, 200);  // the spare took the 0.7 s
    EXPECT_LT(env[1200].min, 60);
}

class SoundEnvelopeStop : public orvtest::ToolkitTest {};

// Escape during the build (seen after the sixth second) leaves no envelope.
TEST_F(SoundEnvelopeStop, EscapeLeavesNoEnvelope) {
    if (!orvtest::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    orvtest::TempDir dir;
    const std::string file = (dir.path() / "s.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 8000 -b 16 -c 1 '" + file + "' synth 20 sine 300 2>/dev/null").c_str()), 0);
    EventRecord esc;
    esc.what = keyDown;
    esc.message = 27;
    platform::PostToolboxEvent(esc);
    std::vector<MINMAX> env(5, MINMAX{1, 1});
    long n = 7;
    EXPECT_FALSE(LoadMovieEnvelope(file, &env, &n));
    EXPECT_TRUE(env.empty());
    EXPECT_EQ(n, 0);
}

}  // namespace
