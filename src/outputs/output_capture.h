// Copies of output 0's picture as the render task drew it, taken just before the swap. Tests read
// them in the process; the program writes them to a file when ORVANETZ_OUTPUT_CAPTURE names one
// (a binary PPM, replaced whole with each new frame), so a test that runs the program can see
// what its first output shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct ORV_OUTPUT_PICTURE {
    int32_t width = 0, height = 0;
    uint32_t frame = 0;          // output 0's frame count when it was drawn
    std::vector<uint8_t> rgba;   // top row first, 4 bytes a pixel
};

// Switches the copies on (also on when the start-up environment names a capture file).
void SetOutputCaptureEnabled(bool on);
bool GetOutputCaptureEnabled();
// The last copy; false when none was taken yet.
bool GetOutputZeroPicture(ORV_OUTPUT_PICTURE* out);
// The frame step (render task, output 0's context current, before its swap).
void CaptureOutputZeroPicture();

// Start-up and shut-down of the output device: reads ORVANETZ_OUTPUT_CAPTURE.
void StartOutputCapture();
void StopOutputCapture();
// Main thread: writes the newest copy to the capture file when it is newer than the last written.
void WriteOutputCaptureIfNew();
// Writes a picture as a binary PPM ("P6", a "# frame N" comment line) through a temporary file
// renamed over `path`. False when it could not be written.
bool WriteOutputPicturePPM(const ORV_OUTPUT_PICTURE& picture, const std::string& path);

}  // namespace orv
