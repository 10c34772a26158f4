// LIBS: orv_platform_media orv_platform_toolbox
// The movie player's picture path: a 1080p H.264 movie decoded frame after frame and converted
// into a 1920 x 1080 stage window's pixels, in frames per second;
// the baseline is the media layer's bare decode loop over the same frames. Ratio = player / bare
// (the player keeps up when it is near 1).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/media/encode.h"
#include "platform/media/media.h"
#include "platform/toolbox/toolbox.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 150;

bool MakeMovie(const std::string& path) {
    orv::platform::MovieWriterSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.fps = 25;
    std::string error;
    auto writer = orv::platform::MovieWriter::Create(path, s, &error);
    if (!writer) {
        std::fprintf(stderr, "cannot make the movie: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int k = 0; k < kFrames; ++k) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
                p[0] = static_cast<uint8_t>(x + k * 4);
                p[1] = static_cast<uint8_t>(y + k * 2);
                p[2] = static_cast<uint8_t>((x ^ y) + k);
            }
        if (!writer->WriteVideoFrame(rgb.data(), kWidth * 3, &error)) return false;
    }
    return writer->Finish(&error);
}

struct Track {
    int index = -1, num = 1, den = 1, fps = 25;
};

Track VideoTrack(orv::platform::MediaFile& f) {
    Track t;
    for (const auto& info : f.tracks())
        if (info.kind == orv::platform::MediaTrackKind::Video) {
            t.index = info.index;
            t.num = info.timeBaseNum;
            t.den = info.timeBaseDen;
            t.fps = info.frameRate > 0 ? info.frameRate : 25;
            break;
        }
    return t;
}

int64_t Pts(const Track& t, int frame) {
    return static_cast<int64_t>(static_cast<double>(frame) / t.fps * t.den / t.num + 0.5);
}

// Frames per second of the bare decode loop.
double Bare(const std::string& path) {
    std::string error;
    auto file = orv::platform::MediaFile::Open(path, &error);
    if (!file) return 0;
    const Track t = VideoTrack(*file);
    orv::platform::DecodedPicture picture;
    const auto start = Clock::now();
    int done = 0;
    for (int k = 0; k < kFrames; ++k) {
        if (!file->DecodeFrameAt(t.index, Pts(t, k), &picture, 0)) break;
        ++done;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds > 0 ? done / seconds : 0;
}

// Frames per second as the player shows them: its decoding thread decodes each frame and hands
// the picture over; the main thread converts the newest picture straight into the stage window's
// pixels. Every frame is handed over (the decoder waits for the main thread), so the figure is the
// rate at which all frames reach the window. `convertMs`: the main thread's time per frame.
double Player(const std::string& path, orv::platform::Port* port, double* convertMs) {
    std::string error;
    auto file = orv::platform::MediaFile::Open(path, &error);
    if (!file) return 0;
    const Track t = VideoTrack(*file);
    std::mutex m;
    std::condition_variable cv;
    orv::platform::DecodedPicture ready;
    bool full = false, ended = false;
    double convertSeconds = 0;
    const auto start = Clock::now();
    std::thread decoder([&] {
        orv::platform::DecodedPicture picture;
        for (int k = 0; k < kFrames; ++k) {
            if (!file->DecodeFrameAt(t.index, Pts(t, k), &picture, 0)) break;
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return !full; });
            ready = std::move(picture);
            picture = orv::platform::DecodedPicture();
            full = true;
            cv.notify_all();
        }
        std::lock_guard lock(m);
        ended = true;
        cv.notify_all();
    });
    orv::platform::PictureConverter converter;
    orv::platform::DecodedPicture shown;
    int done = 0;
    for (;;) {
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return full || ended; });
            if (!full) break;
            shown = std::move(ready);
            ready = orv::platform::DecodedPicture();
            full = false;
            cv.notify_all();
        }
        const auto c0 = Clock::now();
        converter.Convert(shown, orv::platform::PixelLayout::BGRA32, port->PixelsForWriting(), port->Stride(), kWidth, kHeight);
        port->PixelsWritten(orv::platform::MakeRect(0, 0, kWidth, kHeight));
        convertSeconds += std::chrono::duration<double>(Clock::now() - c0).count();
        ++done;
    }
    decoder.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (done > 0) *convertMs = convertSeconds * 1000 / done;
    return seconds > 0 ? done / seconds : 0;
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("orv-bench-movie-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "1080p.mov").string();
    if (!MakeMovie(path)) return 1;
    orv::platform::Port stage(kWidth, kHeight);  // a stage window's port of the movie's size
    double convertMs = 0;
    Player(path, &stage, &convertMs);  // warm-up (decoder threads, caches)
    const double bare = Bare(path);
    const double player = Player(path, &stage, &convertMs);
    std::printf("per frame on the main thread: conversion into the window %.2f ms\n", convertMs);
    std::printf("movie player 1080p H.264: %.1f frames/s decoded and drawn into a stage\n", player);
    std::printf("baseline (media layer's bare decode loop): %.1f frames/s\n", bare);
    std::printf("ratio: %.2f (target >= 0.7)\n", bare > 0 ? player / bare : 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
