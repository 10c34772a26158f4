// Live video inputs: the video-input panel kind (4864) and device 59 with up to 20 inputs, each
// with up to 20 capture channels fed by a capture device input, a copy of another channel, or
// nothing; the settings of every input and channel; the 5 ms capture idle on the main thread; and
// the 20 video-input buffers that layers with library 255 show (file n = buffer n).
//
// A captured frame is handed over on the main thread into its buffer's picture (crop bars,
// offsets, field mode, half width and frame skipping applied on the way, under the buffer's
// lock); the render task uploads a buffer's newest picture into its texture when a layer asks for
// it, so no GL context is needed on the capture side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/attrkeys.h"
#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "platform/media/capture.h"

namespace orv {

constexpr int kMaxVideoInputs = 20;
constexpr int kMaxVideoChannels = 20;
constexpr int kMaxCaptureDeviceInputs = 300;
constexpr short kVideoInputPanelCode = 4864;
constexpr short kVideoInputDevice = 59;
constexpr int kVideoBufferWidth = 1920, kVideoBufferHeight = 1080;

enum VideoSourceKind : int32_t { kSourceOff = 0, kSourceGrabber = 1, kSourceFrameGrabber = 2, kSourceCopy = 3, kSourceBoard = 4, kSourceSDI = 25 };
// Buffer flags of a channel.
constexpr uint16_t kBufferFieldMode = 1, kBufferRawPixels = 4, kBufferHalfWidth = 16;

struct MULTI_CHANNEL_INPUT {
    uint8_t on = 0;
    int32_t sourceKind = 0;
    int32_t channelNumber = 0;
    int32_t copiedChannel = 0;
    std::unique_ptr<platform::media::CaptureChannel> capture;  // kind 1 while the input runs
    uint8_t setUp = 0;  // the channel has a capture source (or is a copy)
    uint32_t pixelFormat = 0;
    int32_t frameCount = 0;
    int16_t width = 0, height = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t inputCount = 0;
    uint16_t currentControls[7] = {};
    uint16_t wantedControls[7] = {};
    uint8_t controlAvailable[8] = {};
    int16_t currentInput = 0;
    char sourceName[256] = {};
    char sourceInputName[256] = {};
    int32_t topCrop = 0, bottomCrop = 0, leftCrop = 0, rightCrop = 0, leftOffset = 0, topOffset = 0;
    uint8_t clearRequest = 0;
    int32_t inputFX[6] = {};  // colour FX, red, green, blue, smear on, smear mix
    int32_t format = 0;       // 1 PAL, 2 SECAM, 3 NTSC
    uint16_t bufferFlags = 0;
    int16_t source = 0;
    int32_t frameGrabberInput = 0, boardInput = 0, sdiInput = 0, sdiInputType = 0;
    uint8_t hudPreview = 1;
    uint8_t noSignal = 0;
};

struct ONESGINPUTCHANNEL {
    int16_t inputNumber = 0;
    uint8_t grabber = 0;  // the input runs
    MULTI_CHANNEL_INPUT channels[kMaxVideoChannels];
};

struct ONESGINPUT {
    int16_t inputNumber = 0;
    uint8_t on = 0, cropOn = 0, fxOn = 0, shownOn = 0, previewOn = 0;
    ONESGINPUTCHANNEL capture;
    uint8_t digitise = 0;
    int16_t output = 0;
    char name[256] = {};
};

struct SG_DEVICE_INPUT_ENTRY {
    std::string device, input;
    int32_t deviceIndex = 0, inputIndex = 0;
};

// ---- Device and panel -------------------------------------------------------------------------
short MakeSGControlWindow();
void InitSGDevice();
// The idle pass: the video inputs' 5 ms work once the device has installed its timer (2 s after).
void VideoInputIdle(short flags);
ONESGINPUT* GetSGInputPanel(int16_t input);
int16_t GetNumSGInput();
uint8_t GetIsVideoInputOn(int16_t input);
uint8_t GetIsVideoCropInputOn(int16_t input);
uint8_t GetIsVideoInputFXOn(int16_t input);
int16_t SetVideoInputOn(int16_t input, uint8_t on);
int16_t SetVideoCropInputOn(int16_t input, uint8_t on);
int16_t SetVideoInputFXOn(int16_t input, uint8_t on);
uint8_t SetVideoDigitiseOnOff(int16_t input, uint8_t on);
int16_t VideoInputOnOff(int16_t input, bool on);
int16_t VideoInputSGIdle(int16_t input);
int16_t VideoInputNullProcess(int16_t caller);
int32_t SetMaxActiveVideoInputs(int16_t operation, int32_t value);
int32_t GetTotalActiveSGMultiChannelInputs();
MULTI_CHANNEL_INPUT* GetSGMultiChannelIndex(int32_t globalChannel, int32_t* localChannel);
short SGMessages(short message, const DEVICE_MESSAGE_ARGS* args);
char* SGDeviceString(THE_SEQ_CUE* cue, char* text);
// The panel's text pane: "No Input" or "%d Video channels".
std::string SGInfoText(int16_t input);
// Remote commands 200 (on) and 201 (off) of video input 1.
void RemoteVideoInputOnOff(int16_t command, int16_t value);

// ---- Input FX (colour FX kept for the layers' use; the smear drawn into the buffer) ------------
int16_t LoadVideoInputChannelFXPrefs(int16_t input, int16_t channel);
void SaveVideoInputChannelFXPrefs(int16_t input, int16_t channel);
const PREFS_ATTRIBUTE_KEY_VALUE* GetVideoInputFXKeysAutoInit(unsigned long flags, unsigned long* count);

// ---- Capture channels -------------------------------------------------------------------------
int32_t initSGMultiInput(ONESGINPUTCHANNEL* capture, int16_t input, int16_t output);
int32_t shutDownSGInput(ONESGINPUTCHANNEL* capture);
void doSGIdle(ONESGINPUTCHANNEL* capture);
void CreateSGInputDeviceList();
const std::vector<SG_DEVICE_INPUT_ENTRY>& GetSGInputDeviceList();
int32_t SeqGrabberMultiSetoutputIndex(ONESGINPUTCHANNEL* capture, int16_t channel, int16_t wantedInput, int32_t standard,
                                      uint16_t flags);
void SetSequenceGrabberChannelUsingProxyInput(ONESGINPUTCHANNEL* capture, int16_t channel);
void SetSGMultiInputFormatStandard(int32_t globalChannel, int32_t standard);
// The source menu of a channel: its items (value -1 for separators and disabled lines) with the
// current choice ticked, and the choice.
struct SG_MENU_ITEM {
    std::string text;
    int32_t value;
    bool ticked;
    bool enabled;
};
std::vector<SG_MENU_ITEM> SGInputDeviceMenuItems(const MULTI_CHANNEL_INPUT* channel);
int16_t SGInputSelectInputDeviceFromDeviceListMenu(ONESGINPUTCHANNEL* capture, MULTI_CHANNEL_INPUT* channel, int32_t value);
// The colour controls (brightness 0, contrast 1, hue 2, sharpness 3, saturation 4, black 5,
// white 6): kind 1 reads and sets the device, every kind records the value set.
int16_t SGVDGetControl(MULTI_CHANNEL_INPUT* channel, int control, uint16_t* value);
int16_t SGVDSetControl(MULTI_CHANNEL_INPUT* channel, int control, uint16_t value);

// ---- Video-input buffers ----------------------------------------------------------------------
struct PBUFFER_VIDEO_INPUT {
    int16_t bufferNumber = 0;
    uint32_t flags = 0;
    int32_t frameCount = 0;
    float skipAccumulator = 0;
    uint32_t texture = 0;        // render task only
    int16_t width = 0, height = 0;                // captured size
    int16_t pictureWidth = 0, pictureHeight = 0;  // the picture as drawn (half height in field mode)
    int16_t previousWidth = 0, previousHeight = 0;
    uint8_t initialised = 0, ready = 0, cleared = 0;
    float verticalScale = 1.0f;
    std::vector<uint8_t> picture;  // BGRA, pictureWidth x pictureHeight
    uint64_t pictureSerial = 0;    // changes with every drawn picture
    uint64_t uploadedSerial = 0;   // render task only
    int16_t uploadedWidth = 0, uploadedHeight = 0;  // render task only
    std::mutex lock;
};

// Takes one frame of channel `buffer` (Playback Speed, crop, offsets and smear of the channel as
// set; copies of the channel receive it too).
void SetUppBufferMultiChanVideoInputTexture(int16_t buffer, const uint8_t* pixels, uint32_t pixelFormat, int16_t width,
                                            int16_t height, uint16_t flags);
// The same for a whole BGRA picture of width x height held in *pixels, whose memory the caller
// hands over: when the picture replaces the buffer's picture unchanged (no field mode, crop,
// frame skipping or smear) the buffer keeps that memory and *pixels gets the buffer's previous
// memory back, of the same size, to write the next picture into; otherwise it is copied as above.
void HandOverVideoInputPicture(int16_t buffer, std::vector<uint8_t>* pixels, int16_t width, int16_t height,
                               uint16_t flags);
PBUFFER_VIDEO_INPUT* GetVideoInputBuffer(int16_t buffer);
// Render task, with a GL context current: the buffer's texture (the newest picture uploaded
// first) and its size; 0 for a buffer without a picture or a number of 20 or more.
uint32_t GetVideoInputpBufferIDSize(int32_t buffer, int32_t* width, int32_t* height);
float GetVideoInputAspectRatioCompensation(int32_t buffer);
// A copy of a buffer's newest picture (tests, thumbnails); false without one.
bool CopyVideoInputPicture(int16_t buffer, std::vector<uint8_t>* pixels, int* width, int* height, uint64_t* serial);

// Whatever shows buffer `buffer`'s picture (a layer, the frame store, a panel) notes it each time it
// draws it; the two getters above note it themselves. A capture channel makes frames only while
// its buffer, or a copy of it, was noted within the last second: nothing shown, nothing made.
void NoteVideoInputShown(int32_t buffer);
bool VideoInputChannelShown(int32_t buffer);

// Every input stopped, every table back to start (tests).
void ResetVideoInputsForTest();

}  // namespace orv
