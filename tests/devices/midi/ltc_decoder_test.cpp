// The audio timecode decoder against LTC signals made by libltc: times, rates, freshness, logs.
#include "devices/midi/ltc_decoder.h"

#include <gtest/gtest.h>
#include <ltc.h>

#include "core/logs.h"

#include <string>
#include <vector>

namespace orv {
namespace {

uint32_t gOutputFrame = 0;
uint32_t OutputFrame() { return gOutputFrame; }

// `frames` LTC frames from h:m:s:f at `fps`, as float samples at `rate` (optionally inverted and
// scaled).
std::vector<float> Signal(double rate, double fps, int h, int m, int s, int f, int frames, float gain = 0.5f) {
    LTCEncoder* encoder = ltc_encoder_create(rate, fps, fps == 25 ? LTC_TV_625_50 : LTC_TV_525_60, 0);
    SMPTETimecode t{};
    t.hours = static_cast<unsigned char>(h);
    t.mins = static_cast<unsigned char>(m);
    t.secs = static_cast<unsigned char>(s);
    t.frame = static_cast<unsigned char>(f);
    ltc_encoder_set_timecode(encoder, &t);
    std::vector<float> out;
    std::vector<ltcsnd_sample_t> buffer(static_cast<size_t>(rate / fps) + 16);
    for (int i = 0; i < frames; ++i) {
        ltc_encoder_encode_frame(encoder);
        const int n = ltc_encoder_copy_buffer(encoder, buffer.data());
        for (int k = 0; k < n; ++k) out.push_back((static_cast<float>(buffer[static_cast<size_t>(k)]) - 128.0f) / 128.0f * gain * 2);
        ltc_encoder_inc_timecode(encoder);
    }
    ltc_encoder_free(encoder);
    return out;
}

std::string Text(const ENCODED_SMPTE_FRAME& t) {
    char s[32];
    std::snprintf(s, sizeof s, "%02d:%02d:%02d:%02d", t.hours, t.mins, t.secs, t.frames);
    return s;
}

class LTCDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSMPTEDecodersForTests();
        SetSMPTEOutputFrameCounter(&OutputFrame);
        SetSMPTEDecodeOn(true);
        gOutputFrame = 100;
    }
    void TearDown() override {
        ResetSMPTEDecodersForTests();
        SetSMPTEOutputFrameCounter(nullptr);
    }
    static std::string Raw(unsigned channel = 0) {
        ENCODED_SMPTE_FRAME t{};
        GetSMPTEAudioTime(2, static_cast<int16_t>(channel), &t);
        // Back to frames for reading.
        return Text(ENCODED_SMPTE_FRAME{t.hours, t.mins, t.secs,
                                        static_cast<int16_t>(GetSMPTEDecoder(channel)->is30.load() ? t.frames / 4 : -1)});
    }
};

TEST_F(LTCDecoderTest, ThirtyFpsFramesReadRightBeforeTheRateIsKnown) {
    // 30 fps from frame 20 of a second: frames 25 to 29 arrive before any second boundary.
    const std::vector<float> signal = Signal(48000, 30, 1, 0, 0, 20, 9);
    ScanSoundForSmpte(GetSMPTEDecoder(0), signal.data(), signal.size(), 1);
    ASSERT_EQ(GetSMPTEDecoder(0)->is30.load(), 0) << "no second boundary yet";
    int fps = 0;
    ENCODED_SMPTE_FRAME frames{}, ticks{};
    ASSERT_TRUE(GetSMPTEAudioTimeExactFrames(0, &fps, &frames, nullptr));
    ASSERT_GE(frames.frames, 25);
    ASSERT_TRUE(GetSMPTEAudioTime(2, 0, &ticks));
    EXPECT_EQ(ticks.frames, frames.frames * 4) << "not clamped to the 25 fps table's last frame";
}

TEST_F(LTCDecoderTest, DecodesEveryRateAndSampleRate) {
    struct Case {
        double rate, fps;
        int expectedFps;
    } cases[] = {{48000, 30, 30}, {44100, 30, 30}, {48000, 25, 25}, {44100, 25, 25}, {48000, 24, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz at " + std::to_string(c.fps) + " fps");
        ResetSMPTEDecodersForTests();
        SetSMPTEDecodeOn(true);
        // Two seconds from 01:02:03:00: the decoder reads every frame after the first.
        const int frames = static_cast<int>(c.fps) * 2;
        const std::vector<float> signal = Signal(c.rate, c.fps, 1, 2, 3, 0, frames);
        ScanSoundForSmpte(GetSMPTEDecoder(0), signal.data(), signal.size(), 1);
        int fps = 0;
        ENCODED_SMPTE_FRAME offset{};
        EXPECT_TRUE(GetSMPTEAudioTimeExactFrames(0, &fps, &offset, nullptr));
        EXPECT_EQ(fps, c.expectedFps);
        // The last frame encoded is 01:02:04 and fps-1; a frame is read at the transition that
        // ends its last bit, which for the very last frame never comes: the one before it shows.
        EXPECT_EQ(Text(offset), Text(ENCODED_SMPTE_FRAME{1, 2, 4, static_cast<int16_t>(c.fps - 2)}));
        EXPECT_LE(GetSMPTEDecoder(0)->bitErrors, 1) << "only the signal's first edge";
    }
}

TEST_F(LTCDecoderTest, FreshForThreeOutputFramesAndMeanFrameLength) {
    const std::vector<float> signal = Signal(48000, 25, 0, 0, 10, 0, 120);
    ScanSoundForSmpte(GetSMPTEDecoder(1), signal.data(), signal.size(), 1);
    float mean = 0;
    EXPECT_TRUE(GetSMPTEAudioTimeExactFrames(1, nullptr, nullptr, &mean));
    EXPECT_NEAR(mean, 1920.0f, 2.0f);
    ENCODED_SMPTE_FRAME t{};
    gOutputFrame += 2;
    EXPECT_TRUE(GetSMPTEAudioTime(1, 1, &t));
    gOutputFrame += 1;
    EXPECT_FALSE(GetSMPTEAudioTime(1, 1, &t)) << "stale after three output frames";
    EXPECT_FALSE(GetSMPTEAudioTimeExactFrames(1, nullptr, nullptr, nullptr));
    SetSMPTEDecodeOn(false);
    gOutputFrame = 0;
    EXPECT_FALSE(GetSMPTEAudioTime(1, 1, &t)) << "decoding off";
}

TEST_F(LTCDecoderTest, NoiseSilenceAndInversion) {
    // Noise below the threshold makes no transitions at all.
    std::vector<float> quiet(48000);
    for (size_t i = 0; i < quiet.size(); ++i) quiet[i] = (i % 7 < 3 ? 0.01f : -0.01f);
    ScanSoundForSmpte(GetSMPTEDecoder(0), quiet.data(), quiet.size(), 1);
    EXPECT_EQ(GetSMPTEDecoder(0)->bitCount, 0u);
    EXPECT_FALSE(GetSMPTEAudioTime(2, 0, nullptr));
    // An inverted signal decodes the same (biphase mark has no polarity).
    const std::vector<float> signal = Signal(48000, 30, 10, 0, 0, 0, 40, -0.5f);
    ScanSoundForSmpte(GetSMPTEDecoder(0), signal.data(), signal.size(), 1);
    ENCODED_SMPTE_FRAME offset{};
    EXPECT_TRUE(GetSMPTEAudioTimeExactFrames(0, nullptr, &offset, nullptr));
    EXPECT_EQ(Text(offset), "10:00:01:08");
}

TEST_F(LTCDecoderTest, ZeroTimeOffsetsClampAtZero) {
    SetSMPTEZeroTime(0, ENCODED_SMPTE_FRAME{1, 0, 0, 0});
    std::vector<float> signal = Signal(48000, 25, 0, 59, 59, 20, 4);
    ScanSoundForSmpte(GetSMPTEDecoder(0), signal.data(), signal.size(), 1);
    ENCODED_SMPTE_FRAME offset{};
    GetSMPTEAudioTimeExactFrames(0, nullptr, &offset, nullptr);
    EXPECT_EQ(Text(offset), "00:00:00:00");
    signal = Signal(48000, 25, 1, 0, 5, 0, 3);
    ScanSoundForSmpte(GetSMPTEDecoder(0), signal.data(), signal.size(), 1);
    GetSMPTEAudioTimeExactFrames(0, nullptr, &offset, nullptr);
    EXPECT_EQ(Text(offset), "00:00:05:01");
}

// The zero time's fourth field is in 1/120 s ticks (as the editor and cues keep it); the decoded
// time's is in frames: the zero time is taken in frames before it is subtracted.
TEST_F(LTCDecoderTest, AZeroTimeWithAFramePartIsSubtractedInFrames) {
    struct Case {
        const char* what;
        double fps;
        ENCODED_SMPTE_FRAME zero;
        const char* offset;  // of the last decoded of 40 frames from 00:00:02:00 (its 39th)
    } cases[] = {
        {"25 fps, half a second (frame 12)", 25, {0, 0, 1, 60}, "00:00:02:01"},
        {"30 fps, half a second (frame 15)", 30, {0, 0, 1, 60}, "00:00:01:23"},
        {"25 fps, on the second", 25, {0, 0, 1, 0}, "00:00:02:13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSMPTEDecodersForTests();
        SetSMPTEDecodeOn(true);
        SetSMPTEZeroTime(0, c.zero);
        // Two seconds of signal: the 30 fps rate is known after the first second boundary.
        const std::vector<float> lead = Signal(48000, c.fps, 0, 0, 0, 0, static_cast<int>(c.fps) * 2);
        ScanSoundForSmpte(GetSMPTEDecoder(0), lead.data(), lead.size(), 1);
        const std::vector<float> signal = Signal(48000, c.fps, 0, 0, 2, 0, 40);
        ScanSoundForSmpte(GetSMPTEDecoder(0), signal.data(), signal.size(), 1);
        ENCODED_SMPTE_FRAME offset{};
        GetSMPTEAudioTimeExactFrames(0, nullptr, &offset, nullptr);
        EXPECT_EQ(Text(offset), c.offset);
    }
}

// The sound-input thread only notes what the log should say; the lines are written by whoever
// reads the time next (the tick, the play modes), never while the samples are scanned.
TEST_F(LTCDecoderTest, LogLinesAreNotedWhileScanningAndWrittenByTheReaders) {
    clearLog(kLogSMPTE);
    auto lines = [] {
        std::string all;
        for (const std::string& l : CopyLogLines(findLog(kLogSMPTE))) all += l + "\n";
        return all;
    };
    std::vector<float> signal = Signal(48000, 25, 0, 0, 4, 20, 10);  // runs past 00:00:05:00
    const std::vector<float> jumped = Signal(48000, 25, 0, 0, 9, 10, 6);
    signal.insert(signal.end(), jumped.begin(), jumped.end());
    ScanSoundForSmpte(GetSMPTEDecoder(0), signal.data(), signal.size(), 1);
    EXPECT_GE(SMPTELogLinesWaiting(), 2u);
    EXPECT_EQ(lines().find("tc L"), std::string::npos) << "no line written on the scanning thread";

    ENCODED_SMPTE_FRAME t{};
    GetSMPTEAudioTime(1, 0, &t);  // a reader of the time writes them
    EXPECT_EQ(SMPTELogLinesWaiting(), 0u);
    const std::string log = lines();
    EXPECT_NE(log.find("tc L  -  0 : 0 : 5 : 0 "), std::string::npos) << log;
    EXPECT_NE(log.find("tc L break 0 : 0 : 9 : "), std::string::npos) << log;

    // More events than the ring holds before anyone reads: the rest are counted, not kept.
    const std::vector<float> minute = Signal(48000, 25, 0, 1, 0, 0, 25 * 70);
    ScanSoundForSmpte(GetSMPTEDecoder(0), minute.data(), minute.size(), 1);
    WriteSMPTELogLines();
    EXPECT_NE(lines().find("log lines lost"), std::string::npos) << lines();
}

TEST_F(LTCDecoderTest, InterleavedChannelsDecodeApart) {
    const std::vector<float> left = Signal(48000, 25, 2, 0, 0, 0, 10);
    const std::vector<float> right = Signal(48000, 25, 3, 0, 0, 0, 10);
    std::vector<float> both;
    for (size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        both.push_back(left[i]);
        both.push_back(right[i]);
    }
    ScanSoundForSmpte(GetSMPTEDecoder(0), both.data(), both.size() / 2, 2);
    ScanSoundForSmpte(GetSMPTEDecoder(1), both.data() + 1, both.size() / 2, 2);
    ENCODED_SMPTE_FRAME l{}, r{};
    GetSMPTEAudioTimeExactFrames(0, nullptr, &l, nullptr);
    GetSMPTEAudioTimeExactFrames(1, nullptr, &r, nullptr);
    EXPECT_EQ(l.hours, 2);
    EXPECT_EQ(r.hours, 3);
}

}  // namespace
}  // namespace orv
