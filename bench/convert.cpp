// LIBS: orv_wiring
// The movie conversion of the library (the export dialog's path for one file) through the
// program's wiring: a generated 640x360 H.264 movie of 100 frames in the media library converted
// to Photo-JPEG at full quality and the source's size, in frames per second, next to the same 100
// pictures handed straight to the media layer's writer with the same codec, size and quantiser
// (the encode alone, frames already in memory: the baseline), with the ratio. The conversion
// decodes each frame, turns it into RGB and encodes it; the ratio shows what the decode and the
// program's own steps add to the encode.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "library/media_library.h"
#include "library/movie_export.h"
#include "platform/media/encode.h"

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 640, kHeight = 360, kFrames = 100, kRounds = 3;
constexpr int kPhotoJpegFullSameSize = 44;  // "Photojpeg 100% - same size as source"

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A moving gradient with a bar, different in every frame.
std::vector<std::vector<uint8_t>> MakeFrames() {
    std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(kWidth * kHeight * 3));
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &frames[f][(y * kWidth + x) * 3];
                const bool bar = ((x + f * 6) % kWidth) < 40;
                p[0] = bar ? 255 : static_cast<uint8_t>((x + f) & 0xFF);
                p[1] = bar ? 255 : static_cast<uint8_t>((y * 2 + f) & 0xFF);
                p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
            }
    return frames;
}

bool Encode(const std::string& path, const platform::MovieWriterSettings& s, const std::vector<std::vector<uint8_t>>& frames) {
    std::string error;
    auto writer = platform::MovieWriter::Create(path, s, &error);
    if (!writer) {
        std::printf("no writer: %s\n", error.c_str());
        return false;
    }
    for (const auto& f : frames)
        if (!writer->WriteVideoFrame(f.data(), kWidth * 3, &error)) return false;
    return writer->Finish(&error);
}

}  // namespace

int main() {
    WiringOptions options;
    options.startWindowToolkit = false;
    WireProgram(options);

    const fs::path root = fs::temp_directory_path() / ("orv_bench_convert_" + std::to_string(::getpid()));
    const fs::path app = root / "bundle" / "app";
    const fs::path clips = root / "Media Library" / "003 Clips";
    fs::create_directories(app / kDocumentsFolderName);
    fs::create_directories(clips);
    SetApplicationFolders(app.string());
    LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = (root / "Media Library").string();
    SetLibraryScanSources(&sources);

    const auto frames = MakeFrames();
    platform::MovieWriterSettings h264;
    h264.width = kWidth;
    h264.height = kHeight;
    if (!Encode((clips / "001 source.mov").string(), h264, frames)) return 1;
    OrvaneIIIFindLibraryFiles(0, 0);

    double convert = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        auto rows = GetExportSettings();
        MOVIE_EXPORT_SETTINGS row = rows[kPhotoJpegFullSameSize];
        const auto t0 = Clock::now();
        const int16_t result = ConvertOrvaneFileToSomethingElse(&row, 3, 1, static_cast<int16_t>(10 + r), 1);
        const double s = Seconds(t0);
        if (result != kConvertDone || GetLastConvertedFilePath().empty()) {
            std::printf("the conversion failed (%d); see %s\n", result, (app.parent_path() / "MovieExportLog.txt").c_str());
            return 1;
        }
        convert = std::min(convert, s);
    }

    // The writer with what the conversion asks of it for this row: Motion JPEG, quantiser 2.
    platform::MovieWriterSettings mjpeg;
    mjpeg.codec = platform::MovieVideoCodec::MotionJPEG;
    mjpeg.width = kWidth;
    mjpeg.height = kHeight;
    mjpeg.quality = 2;
    double encode = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = Clock::now();
        if (!Encode((root / "plain.mov").string(), mjpeg, frames)) return 1;
        encode = std::min(encode, Seconds(t0));
    }
    const double convertFps = kFrames / convert, encodeFps = kFrames / encode;
    std::printf("%d frames %dx%d H.264 -> Photo-JPEG 100%% same size (best of %d)\n", kFrames, kWidth, kHeight, kRounds);
    std::printf("conversion: %.1f frames/s (%.1f ms); plain encode of the same frames (baseline): %.1f frames/s "
                "(%.1f ms); ratio %.2f\n",
                convertFps, convert * 1000, encodeFps, encode * 1000, convertFps / encodeFps);

    SetLibraryScanSources(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
    UnwireProgram();
    return 0;
}
