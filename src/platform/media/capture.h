// Video capture devices: a list of devices with their inputs, and per opened channel the input
// standard, seven colour controls, the source size and one frame at a time, pulled on the
// caller's thread.
//
// Devices, in list order:
// - V4L2 devices (/dev/video*), listed with one input each; capture through FFmpeg's libavdevice
//   with the device's own size, frames converted to BGRA.
// - "Generated Signal", a stand-in that always exists, with two inputs: "Colour Bars" (eight
//   vertical bars) and "Frame Colours" (frame k a plain colour: red k mod 256, green 255 - k mod
//   256, blue 128, alpha 255). It has all seven controls and every standard; its size is 720 x 576
//   unless ORVANETZ_CAPTURE_SIZE ("WxH") says otherwise.
// - "Movie File", when ORVANETZ_CAPTURE_MOVIE names a file: one input (the file's name) that plays
//   the movie in a loop at its own frame rate and size, a stand-in for a camera.
// A test may replace the whole list with a scripted one (SetCaptureDevicesForTest); a scripted
// device with `movieFile` set reads its `path`.
//
// Frames are BGRA ('BGRA'), 4 bytes per pixel, rows top first. There is no YCbCr ('2vuy' or
// 'yuv2') delivery: Mesa has no texture format for 'yuv2', and BGRA uploads everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform::media {

enum class CaptureStandard : int { None = 0, PAL = 1, SECAM = 2, NTSC = 3 };

// The seven colour controls in this order.
enum CaptureControl : int { kBrightness, kContrast, kHue, kSharpness, kSaturation, kBlackLevel, kWhiteLevel, kNumControls };

struct CaptureDeviceDesc {
    std::string name;
    std::vector<std::string> inputs;
    std::vector<bool> inputAvailable;  // empty: every input available
    bool available = true;
    int sourceWidth = 720, sourceHeight = 576;
    bool controlReadable[kNumControls] = {true, true, true, true, true, true, true};
    uint32_t standards = 0x7;  // bit 0 NTSC, bit 1 PAL, bit 2 SECAM
    std::string path;          // V4L2 node or movie file; empty for generated stand-ins
    bool generated = true;     // frames made here (stand-in or scripted device)
    bool movieFile = false;    // frames read from the movie file at `path`, in a loop
};

std::vector<CaptureDeviceDesc> ListCaptureDevices();
void SetCaptureDevicesForTest(const std::vector<CaptureDeviceDesc>& devices);
void ClearCaptureDevicesForTest();

struct CaptureFrame {
    const uint8_t* pixels = nullptr;  // BGRA, width x height x 4, valid until the next Grab
    // The channel's own buffer behind `pixels`. A receiver may swap it for another buffer of the
    // same size instead of copying the picture: the channel writes every byte of whatever buffer
    // it holds at its next Grab.
    std::vector<uint8_t>* storage = nullptr;
    int width = 0, height = 0;
    int64_t index = 0;  // frames delivered by this channel so far, from 0
};

class CaptureChannel {
public:
    virtual ~CaptureChannel() = default;
    virtual int inputCount() const = 0;
    virtual int input() const = 0;
    virtual bool SelectInput(int input) = 0;
    virtual bool SetStandard(CaptureStandard standard) = 0;
    virtual uint32_t standards() const = 0;
    // False when the control cannot be read on this source.
    virtual bool GetControl(CaptureControl control, uint16_t* value) const = 0;
    virtual bool SetControl(CaptureControl control, uint16_t value) = 0;
    virtual void sourceSize(int* width, int* height) const = 0;
    // The size frames are delivered at (the source size unless changed).
    virtual void SetFrameSize(int width, int height) = 0;
    // The next frame when one is due (generated sources: one per call), else false.
    virtual bool Grab(CaptureFrame* frame) = 0;
};

// Opens input `input` of device `device` (an index of ListCaptureDevices); null with *why.
std::unique_ptr<CaptureChannel> OpenCaptureChannel(int device, int input, std::string* why);

}  // namespace orv::platform::media
