/*
 * Hands output 0's picture from the render task to the main thread and on to a file.
 * CaptureOutputZeroPicture fills gPicture under gLock, and WriteOutputCaptureIfNew takes its own
 * copy under the same lock, then writes after releasing it, so rendering does not wait for the
 * disk. StopOutputCapture writes the last picture before it clears the file name, because the
 * writer returns at once when the name is empty.
 */
#include "outputs/output_capture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/logs.h"
#include "engine/render.h"

namespace orv {
namespace {

std::atomic<bool> gEnabled{false};
std::mutex gLock;
ORV_OUTPUT_PICTURE gPicture;      // under gLock
bool gHavePicture = false;        // under gLock
std::string gCaptureFile;         // main thread
uint32_t gLastWrittenFrame = 0;   // main thread
bool gWroteOnce = false;          // main thread
bool gWriteFailed = false;        // main thread

}  // namespace

void SetOutputCaptureEnabled(bool on) { gEnabled.store(on); }
bool GetOutputCaptureEnabled() { return gEnabled.load(); }

bool GetOutputZeroPicture(ORV_OUTPUT_PICTURE* out) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gHavePicture) return false;
    if (out) *out = gPicture;
    return true;
}

void CaptureOutputZeroPicture() {
    if (!gEnabled.load(std::memory_order_relaxed)) return;
    ONEGLOUTPUT* o = GetGLOutput(0);
    if (!o || !o->context) return;
    const int w = o->context->width(), h = o->context->height();
    // Read before the lock is taken, so the main thread is not held up by the transfer.
    std::vector<uint8_t> bottomUp = o->context->ReadPixels(0, 0, w, h);
    // A read of the wrong size leaves the previous picture in place.
    if (bottomUp.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return;
    const size_t row = static_cast<size_t>(w) * 4;
    std::lock_guard<std::mutex> lock(gLock);
    gPicture.width = w;
    gPicture.height = h;
    gPicture.frame = GetOrvaneOutputFrameCount();
    gPicture.rgba.resize(bottomUp.size());
    // GL delivers the bottom row first. With h 3, row 0 of the copy comes from row 2.
    for (int y = 0; y < h; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(h - 1 - y) * row, row, gPicture.rgba.data() + static_cast<size_t>(y) * row);
    gHavePicture = true;
}

void StartOutputCapture() {
    const char* file = std::getenv("ORVANETZ_OUTPUT_CAPTURE");
    // An empty variable counts as unset.
    if (!file || !*file) return;
    gCaptureFile = file;
    gWroteOnce = false;
    gWriteFailed = false;
    SetOutputCaptureEnabled(true);
    InitPrintfDEBUG_INIT("Outputs: output 1's picture is written to %s\n", file);
}

void StopOutputCapture() {
    if (gCaptureFile.empty()) return;
    WriteOutputCaptureIfNew();
    gCaptureFile.clear();
    SetOutputCaptureEnabled(false);
}

void WriteOutputCaptureIfNew() {
    if (gCaptureFile.empty() || gWriteFailed) return;
    ORV_OUTPUT_PICTURE picture;
    {
        std::lock_guard<std::mutex> lock(gLock);
        // Frame 0 equals the starting value of gLastWrittenFrame, so gWroteOnce is needed to let a
        // first picture with that number through.
        if (!gHavePicture || (gWroteOnce && gPicture.frame == gLastWrittenFrame)) return;
        picture = gPicture;
    }
    if (!WriteOutputPicturePPM(picture, gCaptureFile)) {
        // Said once; the program runs on without the copies.
        gWriteFailed = true;
        printToLog(kLogWrite, kLogStartup, 0, 0, "Outputs: cannot write output 1's picture to %s", gCaptureFile.c_str());
        return;
    }
    gWroteOnce = true;
    gLastWrittenFrame = picture.frame;
}

bool WriteOutputPicturePPM(const ORV_OUTPUT_PICTURE& picture, const std::string& path) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4)
        return false;
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n# frame %u\n%d %d\n255\n", picture.frame, picture.width, picture.height);
    std::vector<uint8_t> rgb(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    // Drops every fourth byte, the alpha, which PPM has no place for.
    for (size_t i = 0, j = 0; i < picture.rgba.size(); i += 4, j += 3) {
        rgb[j] = picture.rgba[i];
        rgb[j + 1] = picture.rgba[i + 1];
        rgb[j + 2] = picture.rgba[i + 2];
    }
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // Closing flushes buffered data and can fail even when fwrite succeeded, so both results
    // count. A failed temporary file is removed and the old picture stays.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace orv
