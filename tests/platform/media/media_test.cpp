#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "platform/media/media.h"
#include "support/test_movies.h"

namespace {

using orv::platform::DecodedPicture;
using orv::platform::MediaFile;
using orv::platform::MediaTrackKind;
using orv::platform::PictureConverter;
using orv::platform::PixelLayout;
using orv::platform::VideoDecoder;

// Centre pixel of a picture as RGB.
orvtest::Rgb CentreBGRA(const DecodedPicture& p) {
    const int w = p.width(), h = p.height();
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    EXPECT_TRUE(p.ConvertTo(PixelLayout::BGRA32, px.data(), w * 4, w, h));
    const size_t at = (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4;
    return {px[at + 2], px[at + 1], px[at]};
}

struct CodecCase {
    const char* codec;
    uint32_t tag;
};

class DecodeEveryCodec : public ::testing::TestWithParam<CodecCase> {};

// Frames come out frame-exact whatever the order they are asked for in: forward, backward, and
// jumps across sync samples of codecs whose frames depend on earlier ones.
TEST_P(DecodeEveryCodec, FramesInAnyOrderHaveTheirOwnColour) {
    orvtest::TempDir dir;
    orvtest::MovieSpec spec;
    spec.codec = GetParam().codec;
    const auto path = dir.path() / "movie.mov";
    std::string log;
    ASSERT_TRUE(orvtest::MakeTestMovie(path, spec, &log)) << log;
    std::string err;
    auto file = MediaFile::Open(path.string(), &err);
    ASSERT_TRUE(file) << err;
    ASSERT_EQ(file->tracks().size(), 1u);
    const auto& t = file->tracks()[0];
    EXPECT_EQ(t.kind, MediaTrackKind::Video);
    EXPECT_EQ(t.codecTag, GetParam().tag) << orv::platform::FourCCText(t.codecTag);
    EXPECT_EQ(t.sampleCount, 30);
    EXPECT_EQ(t.width, 64);
    EXPECT_TRUE(t.canDecode);
    std::vector<int64_t> times;
    ASSERT_TRUE(file->ScanPresentationTimes(0, 1000, &times));
    ASSERT_EQ(times.size(), 30u);
    for (int k : {0, 1, 2, 17, 3, 29, 28, 12, 13, 14, 0, 25}) {
        DecodedPicture pic;
        ASSERT_TRUE(file->DecodeFrameAt(0, times[static_cast<size_t>(k)], &pic)) << "frame " << k;
        EXPECT_EQ(pic.pts(), times[static_cast<size_t>(k)]);
        const orvtest::Rgb c = CentreBGRA(pic);
        int d = 0;
        EXPECT_EQ(orvtest::NearestFrame(c.r, c.g, c.b, 30, &d), k) << spec.codec;
        EXPECT_LE(d, 12) << spec.codec << " frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, DecodeEveryCodec,
                         ::testing::Values(CodecCase{"mjpeg", orv::platform::FourCC("jpeg")},
                                           CodecCase{"prores", orv::platform::FourCC("apcn")},
                                           CodecCase{"h264", orv::platform::FourCC("avc1")}),
                         [](const auto& info) { return std::string(info.param.codec); });

class ConvertEveryLayout : public ::testing::TestWithParam<const char*> {};

// The two ways a picture reaches a texture give the same colours: BGRA, and 4:2:2 YUV turned
// back into RGB with the video-range BT.601 formulas the upload uses. Full-range sources (JPEG,
// 4:2:0 and 4:2:2) come into the video range; a converter that keeps its set-up gives the same
// bytes as a one-off conversion, also when the shape changes between pictures.
TEST_P(ConvertEveryLayout, YuvAndBgraGiveTheSameColours) {
    orvtest::TempDir dir;
    orvtest::MovieSpec spec;
    spec.codec = GetParam();
    spec.frames = 4;
    const auto path = dir.path() / "m.mov";
    std::string log;
    ASSERT_TRUE(orvtest::MakeTestMovie(path, spec, &log)) << log;
    std::string err;
    auto file = MediaFile::Open(path.string(), &err);
    ASSERT_TRUE(file) << err;
    std::vector<int64_t> times;
    file->ScanPresentationTimes(0, 10, &times);
    PictureConverter kept;
    for (int k = 0; k < 4; ++k) {
        DecodedPicture pic;
        ASSERT_TRUE(file->DecodeFrameAt(0, times[static_cast<size_t>(k)], &pic));
        const orvtest::Rgb bgra = CentreBGRA(pic);
        std::vector<uint8_t> yuv(64 * 48 * 2);
        ASSERT_TRUE(pic.ConvertTo(PixelLayout::UYVY422, yuv.data(), 128, 64, 48));
        const size_t at = (24 * 64 + 32) * 2;
        const int u = yuv[at] - 128, y = (yuv[at + 1] - 16) * 298, v = yuv[at + 2] - 128;
        const int r = (y + 409 * v + 128) >> 8, g = (y - 100 * u - 208 * v + 128) >> 8, b = (y + 516 * u + 128) >> 8;
        EXPECT_NEAR(r, bgra.r, 6) << "frame " << k;
        EXPECT_NEAR(g, bgra.g, 6) << "frame " << k;
        EXPECT_NEAR(b, bgra.b, 6) << "frame " << k;
        for (const auto& [layout, w, h] : {std::tuple{PixelLayout::UYVY422, 64, 48}, std::tuple{PixelLayout::BGRA32, 64, 48},
                                           std::tuple{PixelLayout::BGRA32, 20, 10}}) {
            const int row = orv::platform::RowBytesFor(layout, w);
            std::vector<uint8_t> once(static_cast<size_t>(row * h)), kept1(once.size());
            ASSERT_TRUE(pic.ConvertTo(layout, once.data(), row, w, h));
            ASSERT_TRUE(kept.Convert(pic, layout, kept1.data(), row, w, h));
            EXPECT_EQ(kept1, once) << "frame " << k << " width " << w;
        }
    }
    // Scaling on the way (a size tag) keeps the colour.
    DecodedPicture pic;
    ASSERT_TRUE(file->DecodeFrameAt(0, times[2], &pic));
    std::vector<uint8_t> small(20 * 10 * 4);
    ASSERT_TRUE(pic.ConvertTo(PixelLayout::BGRA32, small.data(), 80, 20, 10));
    EXPECT_NEAR(small[(5 * 20 + 10) * 4 + 2], orvtest::FrameColour(2).r, 12);
    // A row too short for the width is refused, not overrun.
    EXPECT_FALSE(pic.ConvertTo(PixelLayout::BGRA32, small.data(), 40, 20, 10));
    EXPECT_FALSE(kept.Convert(pic, PixelLayout::UYVY422, small.data(), 20, 20, 10));
}

INSTANTIATE_TEST_SUITE_P(Sources, ConvertEveryLayout, ::testing::Values("mjpeg", "mjpeg422", "h264"));

TEST(MediaBadInput, RefusedWithAReason) {
    orvtest::TempDir dir;
    orvtest::MovieSpec spec;
    const auto good = dir.path() / "good.mov";
    ASSERT_TRUE(orvtest::MakeTestMovie(good, spec));
    const std::string bytes = orvtest::ReadFile(good);
    orvtest::WriteFile(dir.path() / "truncated.mov", bytes.substr(0, bytes.size() / 3));
    orvtest::WriteFile(dir.path() / "text.mov", "this is not a movie at all\n");
    std::string err;
    EXPECT_FALSE(MediaFile::Open((dir.path() / "missing.mov").string(), &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(MediaFile::Open((dir.path() / "text.mov").string(), &err));
    // A URL-looking name is a file name, never a network address.
    EXPECT_FALSE(MediaFile::Open("http://127.0.0.1:9/x.mov", &err));
    EXPECT_FALSE(MediaFile::Open("concat:" + good.string(), &err));
    // A truncated movie opens or not, but never decodes frames it does not hold.
    if (auto t = MediaFile::Open((dir.path() / "truncated.mov").string(), &err)) {
        DecodedPicture pic;
        (void)t->DecodeFrameAt(0, 29, &pic);
    }
    // Decoders: an unknown codec and a frame no texture can hold.
    EXPECT_FALSE(VideoDecoder::Create(orv::platform::FourCC("zzzz"), {}, 64, 48, 1, &err));
    EXPECT_NE(err.find("unknown codec"), std::string::npos) << err;
    EXPECT_FALSE(VideoDecoder::Create(orv::platform::FourCC("jpeg"), {}, 20000, 16, 1, &err));
    // Garbage samples are a decode failure, not a crash.
    auto d = VideoDecoder::Create(orv::platform::FourCC("jpeg"), {}, 64, 48, 1, &err);
    ASSERT_TRUE(d) << err;
    const std::vector<uint8_t> junk(300, 0xAB);
    d->Send(junk.data(), junk.size(), 0);
    d->SendEnd();
    DecodedPicture pic;
    while (d->Receive(&pic)) {
    }
    EXPECT_FALSE(d->Send(nullptr, 0, 0));
}

}  // namespace
