// Movies and stills written by the encoding layer read back through the decoding layer: the
// tracks the file holds, and pictures whose colours survive the round trip.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/media/encode.h"
#include "platform/media/media.h"
#include "support/test_support.h"

namespace {

using namespace orv::platform;

// The width must stay even, since MovieWriter::Create is expected to refuse 63.
constexpr int kWidth = 64, kHeight = 48;

// Frame k is one solid colour, different enough from its neighbours to name it.
std::vector<uint8_t> SolidFrame(int k) {
    std::vector<uint8_t> rgb(kWidth * kHeight * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        // Each channel stays within 30 to 229, so the cast to a byte loses nothing. Frame 3 gives
        // red 201 % 200 + 30 = 31, green 87 + 30 = 117 and blue 303 % 200 + 30 = 133.
        rgb[i] = static_cast<uint8_t>((k * 67) % 200 + 30);
        rgb[i + 1] = static_cast<uint8_t>((k * 29) % 200 + 30);
        rgb[i + 2] = static_cast<uint8_t>((k * 101) % 200 + 30);
    }
    return rgb;
}

// The centre pixel of a decoded picture as red, green, blue.
std::array<int, 3> Centre(const DecodedPicture& p) {
    std::vector<uint8_t> bgra(static_cast<size_t>(p.width() * p.height() * 4));
    EXPECT_TRUE(p.ConvertTo(PixelLayout::BGRA32, bgra.data(), p.width() * 4, p.width(), p.height()));
    // Rows are packed without padding, so for 64 by 48 this is (24 * 64 + 32) * 4 = 6272. The
    // bytes there lie blue first, hence the reversed indices below.
    const size_t at = (static_cast<size_t>(p.height() / 2 * p.width() + p.width() / 2)) * 4;
    return {bgra[at + 2], bgra[at + 1], bgra[at]};
}

struct MovieCase {
    const char* name;
    MovieVideoCodec codec;
    uint32_t tag;
    // 0 stands for a movie without a sound track.
    int audioRate;
};

class MovieWriterRoundTrip : public ::testing::TestWithParam<MovieCase> {};

TEST_P(MovieWriterRoundTrip, EveryFrameReadsBackWithItsColour) {
    orvtest::TempDir dir;
    const std::string path = (dir.path() / "movie.mov").string();
    MovieWriterSettings s;
    s.codec = GetParam().codec;
    s.width = kWidth;
    s.height = kHeight;
    s.fps = 25;
    s.keyFrameInterval = 10;
    s.quality = GetParam().codec == MovieVideoCodec::H264 ? 10 : 2;
    s.audioRate = GetParam().audioRate;
    constexpr int kFrames = 30;
    std::string error;
    auto writer = MovieWriter::Create(path, s, &error);
    ASSERT_TRUE(writer) << error;
    // At 48000 Hz and 25 fps each picture gets 1920 sample frames of two values, so 3840 values in
    // all. At rate 0 the buffer is empty and the loop below skips the sound.
    std::vector<int16_t> sound(static_cast<size_t>(s.audioRate / s.fps) * 2, 1000);
    for (int k = 0; k < kFrames; ++k) {
        // The temporary picture dies at the end of this statement, so its pointer is good only
        // during the call.
        ASSERT_TRUE(writer->WriteVideoFrame(SolidFrame(k).data(), kWidth * 3, &error)) << error;
        if (s.audioRate) {
            ASSERT_TRUE(writer->WriteAudio(sound.data(), s.audioRate / s.fps, &error)) << error;
        }
    }
    ASSERT_TRUE(writer->Finish(&error)) << error;

    auto file = MediaFile::Open(path, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->tracks().size(), s.audioRate ? 2u : 1u);
    const MediaTrackInfo& video = file->tracks()[0];
    EXPECT_EQ(video.kind, MediaTrackKind::Video);
    EXPECT_EQ(video.codecTag, GetParam().tag) << FourCCText(video.codecTag);
    EXPECT_EQ(video.width, kWidth);
    EXPECT_EQ(video.height, kHeight);
    EXPECT_EQ(video.sampleCount, kFrames);
    if (s.audioRate) {
        EXPECT_EQ(file->tracks()[1].kind, MediaTrackKind::Audio);
    }
    // Frames are asked for by the times the file itself reports, so the test needs no knowledge of
    // the track's time units.
    std::vector<int64_t> times;
    ASSERT_TRUE(file->ScanPresentationTimes(0, 100, &times));
    ASSERT_EQ(times.size(), static_cast<size_t>(kFrames));
    // Out of order, across sync samples: each frame is the one written at that time.
    for (int k : {0, 1, 17, 5, 29, 12}) {
        DecodedPicture p;
        ASSERT_TRUE(file->DecodeFrameAt(0, times[static_cast<size_t>(k)], &p)) << "frame " << k;
        const auto c = Centre(p);
        const std::vector<uint8_t> want = SolidFrame(k);
        // Lossy coding and colour conversion shift the values a little, hence the tolerance of 8.
        // A neighbouring frame would still fail, being at least 29 away in every channel. All
        // three channels are needed: frames 0 and 3 differ by only 1 in red (30 and 31) but by 87
        // in green.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[static_cast<size_t>(i)], want[static_cast<size_t>(i)], 8) << "frame " << k;
    }
}

// The names become part of the gtest test names, so they must be unique and hold only letters,
// digits and underscores. Only the last case runs the sound branches of the test.
INSTANTIATE_TEST_SUITE_P(Codecs, MovieWriterRoundTrip,
                         ::testing::Values(MovieCase{"h264", MovieVideoCodec::H264, FourCC("avc1"), 0},
                                           MovieCase{"mjpeg", MovieVideoCodec::MotionJPEG, FourCC("jpeg"), 0},
                                           MovieCase{"h264_with_sound", MovieVideoCodec::H264, FourCC("avc1"), 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MovieWriter, RefusesOddSizesAndWritesNothingAfterFinish) {
    orvtest::TempDir dir;
    MovieWriterSettings s;
    s.width = 63;
    std::string error;
    EXPECT_FALSE(MovieWriter::Create((dir.path() / "odd.mov").string(), s, &error));
    EXPECT_FALSE(error.empty());
    s.width = 64;
    s.height = 48;
    auto writer = MovieWriter::Create((dir.path() / "a.mov").string(), s, &error);
    ASSERT_TRUE(writer) << error;
    const auto frame = SolidFrame(0);
    ASSERT_TRUE(writer->WriteVideoFrame(frame.data(), 64 * 3, &error)) << error;
    EXPECT_FALSE(writer->WriteAudio(nullptr, 10, &error)) << "the movie has no sound track";
    ASSERT_TRUE(writer->Finish(&error)) << error;
    // The same picture was accepted before Finish, so the refusal here comes from the finished
    // state and not from the data.
    EXPECT_FALSE(writer->WriteVideoFrame(frame.data(), 64 * 3, &error));
    // A folder that does not exist.
    EXPECT_FALSE(MovieWriter::Create((dir.path() / "none" / "b.mov").string(), s, &error));
}

TEST(StillImage, PngReadsBackAsOnePictureOfItsColour) {
    orvtest::TempDir dir;
    const std::string path = (dir.path() / "still.png").string();
    const auto rgb = SolidFrame(3);
    std::string error;
    ASSERT_TRUE(WriteStillImagePNG(path, rgb.data(), kWidth * 3, kWidth, kHeight, &error)) << error;
    auto file = MediaFile::Open(path, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->tracks().size(), 1u);
    EXPECT_EQ(file->tracks()[0].width, kWidth);
    int64_t pts = 0, duration = 0;
    ASSERT_TRUE(file->FirstSample(0, &pts, &duration));
    DecodedPicture p;
    ASSERT_TRUE(file->DecodeFrameAt(0, pts, &p));
    const auto c = Centre(p);
    // PNG is lossless, so the tolerance is tighter than for the movies. The first three bytes of
    // rgb can stand for the centre because the whole picture is one colour.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[static_cast<size_t>(i)], rgb[static_cast<size_t>(i)], 2);
    EXPECT_FALSE(WriteStillImagePNG((dir.path() / "none" / "x.png").string(), rgb.data(), kWidth * 3, kWidth, kHeight, &error));
}

}  // namespace
