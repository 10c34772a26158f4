// The analysis of one library file: what the full scan learns by opening it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "library/media_library.h"
#include "platform/media/media.h"

namespace orv {
namespace {

namespace media = platform;

constexpr int kPictureSide = 96;
constexpr int32_t kPictureDepth = 24;

void PutBE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The codec as four characters: the sample description's code when the container has one, else
// the decoder's name (a still image read by itself has no code), padded with blanks.
void CodecType(const media::MediaTrackInfo& track, char out[4]) {
    std::string text = track.codecTag != 0 ? media::FourCCText(track.codecTag) : track.codecName;
    text.resize(4, ' ');
    for (size_t i = 0; i < 4; ++i) out[i] = text[i];
}

// The 86-byte video sample description, big-endian as movie files store it: size, codec type,
// reserved, data reference, version, revision, vendor, temporal and spatial quality, width,
// height, resolutions (72 dpi), data size, frames per sample, codec name (length-prefixed, 32
// bytes), depth and colour table id (-1: none).
void FillImageDescription(const INDEXED_FILES_CATALOG& r, const std::string& codecName, std::array<uint8_t, 86>& d) {
    d.fill(0);
    PutBE32(&d[0], 86);
    for (size_t i = 0; i < 4; ++i) d[4 + i] = static_cast<uint8_t>(r.codecType[i]);
    PutBE16(&d[14], 1);
    PutBE32(&d[28], static_cast<uint32_t>(r.spatialQuality));
    PutBE16(&d[32], static_cast<uint16_t>(r.width));
    PutBE16(&d[34], static_cast<uint16_t>(r.height));
    PutBE32(&d[36], 72u << 16);
    PutBE32(&d[40], 72u << 16);
    PutBE16(&d[48], 1);
    const size_t n = std::min<size_t>(codecName.size(), 31);
    d[50] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) d[51 + i] = static_cast<uint8_t>(codecName[i]);
    PutBE16(&d[82], static_cast<uint16_t>(r.depth));
    PutBE16(&d[84], 0xFFFF);
}

// "hh:mm:ss:ff" (or ";" before the frames for drop-frame counting) into four numbers.
bool ParseTimecode(const std::string& text, uint8_t out[4]) {
    int h = 0, m = 0, s = 0, f = 0;
    char a = 0, b = 0, c = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%c%d", &h, &a, &m, &b, &s, &c, &f) != 7) return false;
    if (h < 0 || h > 255 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f > 255) return false;
    out[0] = static_cast<uint8_t>(h);
    out[1] = static_cast<uint8_t>(m);
    out[2] = static_cast<uint8_t>(s);
    out[3] = static_cast<uint8_t>(f);
    return true;
}

// The first frame, scaled to fit 96 by 96 with its proportions kept.
std::unique_ptr<LIBRARY_PICTURE> FirstFramePicture(media::MediaFile& movie, const media::MediaTrackInfo& track) {
    if (track.width <= 0 || track.height <= 0) return nullptr;
    int64_t pts = 0, duration = 0;
    if (!movie.FirstSample(track.index, &pts, &duration)) pts = 0;
    media::DecodedPicture frame;
    if (!movie.DecodeFrameAt(track.index, pts, &frame, 1) || !frame.valid()) return nullptr;
    auto picture = std::make_unique<LIBRARY_PICTURE>();
    const double scale = std::min(static_cast<double>(kPictureSide) / track.width, static_cast<double>(kPictureSide) / track.height);
    picture->width = std::max(1, static_cast<int>(track.width * scale + 0.5));
    picture->height = std::max(1, static_cast<int>(track.height * scale + 0.5));
    picture->pixels.assign(static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4, 0);
    if (!frame.ConvertTo(media::PixelLayout::BGRA32, picture->pixels.data(), picture->width * 4, picture->width,
                         picture->height))
        return nullptr;
    return picture;
}

}  // namespace

bool AnalyseLibraryFile(INDEXED_FILES_CATALOG* record) {
    if (record == nullptr || !record->fileSpec) return false;
    record->changedByExport = 0;
    std::string error;
    std::unique_ptr<media::MediaFile> movie = media::MediaFile::Open(record->fileSpec->path, &error);
    if (!movie) return false;
    const media::MediaTrackInfo* video = nullptr;
    const media::MediaTrackInfo* timecode = nullptr;
    for (const media::MediaTrackInfo& t : movie->tracks()) {
        if (t.kind == media::MediaTrackKind::Video && video == nullptr) video = &t;
        if (t.kind == media::MediaTrackKind::Timecode && timecode == nullptr) timecode = &t;
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(record->fileSpec->path, ec);
    record->dataSizeKB = ec ? 0 : static_cast<int32_t>(std::min<uintmax_t>(bytes / 1024, INT32_MAX));

    // A timecode track may carry its start on the track or (as most writers do) on the movie.
    std::string start;
    for (const media::MediaTrackInfo& t : movie->tracks())
        if (!t.timecode.empty()) {
            start = t.timecode;
            break;
        }
    if (timecode != nullptr || !start.empty()) {
        record->timecodeText = "tc " + (start.empty() ? std::string("--:--:--:--") : start);
        record->hasTimecodeText = true;
        record->hasTimecode = !start.empty() && ParseTimecode(start, record->startTimecode) ? 1 : 0;
    }
    if (video == nullptr) return true;  // a sound file: no picture to describe

    CodecType(*video, record->codecType);
    record->width = static_cast<int16_t>(std::clamp(video->width, 0, 32767));
    record->height = static_cast<int16_t>(std::clamp(video->height, 0, 32767));
    record->depth = kPictureDepth;
    record->spatialQuality = 0;  // the decoders do not say how a file was compressed
    int64_t frames = video->sampleCount;
    if (frames <= 0 && video->duration > 0) frames = 1;  // a still, or a container without a count
    if (frames <= 0) frames = 1;
    record->frameCount = static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX));
    record->movieTimeScale = video->timeBaseNum > 0 ? video->timeBaseDen / video->timeBaseNum : video->timeBaseDen;

    auto description = std::make_unique<std::array<uint8_t, 86>>();
    FillImageDescription(*record, video->codecName, *description);
    record->imageDescription = std::move(description);

    char text[256];
    const long percent = static_cast<long>((record->spatialQuality * 100) >> 10);
    std::snprintf(text, sizeof text, "%.4s %s (%ld%%)", record->codecType, video->codecName.c_str(), percent);
    record->info1Text = text;
    record->hasInfo1 = true;
    const unsigned long perFrame =
        static_cast<unsigned long>(record->frameCount ? record->dataSizeKB / record->frameCount : 0);
    std::snprintf(text, sizeof text, "%.1fMb %dx%d %dbit %luk/fr %ld frames ", record->dataSizeKB / 1024.0, record->width,
                  record->height, record->depth, perFrame, static_cast<long>(record->frameCount));
    record->info2Text = text;
    record->hasInfo2 = true;

    record->thumbnailWorld = FirstFramePicture(*movie, *video);
    return true;
}

}  // namespace orv
