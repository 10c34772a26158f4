// Frame-grabber inputs (capture channels of source kind 2): up to 20 board inputs, each opened
// when its channel is set up, given a video mode from a table of six types, two images over the
// board's two frame buffers, acquisition switched with the input's on flag, a grab requested on
// every idle pass, and each captured frame handed to the channel's video-input buffer.
//
// The board libraries are not part of this program. Which stands in for them is the main setting
// "VideoInput/BoardLibrary": "none" (the default; no board is here, so every input fails to open
// with one log line) or "scripted" (boards in memory whose frames and events the calls at the end
// of this header feed: tests and demonstrations).
//
// Start, stop, idle, menus and settings run on the main thread; frame events arrive on the
// library's thread (the scripted events on the caller's).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "shell/window/WindowTypes.h"

namespace orv {

struct ONESGINPUTCHANNEL;


constexpr int kMaxLFGInputs = 20;
constexpr uint32_t kPixelFormatYUVS = 0x79757673;  // 'yuvs'
constexpr uint32_t kLFGNoSignalWord = 0x7223D423;
constexpr uint32_t kLFGBlackWord = 0x80208020;
constexpr uint32_t kLFGPixelFormatYUV422 = 0x1F0D0003;

// Which board library the inputs use.
enum class BoardLibrary { None, Scripted };
BoardLibrary GetBoardLibrary();
// Tests: overrides the setting (reset with ResetFrameGrabberForTest).
void SetBoardLibraryForTest(BoardLibrary library);

// The library's parameter block, the fields this program writes or reads.
struct LFG_PARAMS {
    int32_t boardNumber = 0;  // 1-based
    uint32_t magic = 0;
    int32_t triggerMode = 0;  // 1: a grab per request
    int32_t reserved200 = 0;
    uint32_t mode = 0;        // acquisition mode
    int32_t width = 0, height = 0, bytesPerLine = 0;
    uint32_t requestedPixelFormat = 0, pixelFormat = 0;
    uint8_t brightness = 0x80, contrast = 0x80, saturation = 0x80;
    int32_t acquisitionEnable = 0;
    int32_t reserved336 = 0;
};

struct LFG_INPUT_TYPE {
    uint32_t typeID;
    uint32_t mode;
    uint32_t textureFormat;
    uint32_t pixelFormat;
    const char* name;
};
extern const std::array<LFG_INPUT_TYPE, 6> theLFGInputTypes;

struct ONE_LFG_CHANNEL {
    int32_t input = 0;
    int32_t channel = 0;
    uint8_t open = 0;
    std::atomic<uint8_t> inputOn{0};
    LFG_PARAMS params;
    LFG_PARAMS* paramsPtr = nullptr;
    uint32_t handle = 0;
    std::array<int32_t, 2> images{};  // image numbers over frame buffers 1 and 2; 0 when none
    uint32_t texturePixelFormat = 0;
    int16_t startStatus = 0;
    ONESGINPUTCHANNEL* captureRecord = nullptr;
    std::atomic<uint8_t> armed{0};
    uint8_t acquiring = 0;
    uint32_t idleCount = 0;
    int32_t lastTriggerResult = 0;
    int32_t openResult = 0;
    std::atomic<int32_t> currentBuffer{0};
    int32_t typeRow = 0;
    uint32_t typeID = 0;
    char errorText[256] = {};
    char imageErrorText[256] = {};
    std::atomic<uint32_t> lastEvent{0};
    std::atomic<uint32_t> framesHandedOver{0};
};

int16_t LFG4StartChannel(ONESGINPUTCHANNEL* capture, int32_t channel, int32_t n);
int32_t LFG4Stop();
int32_t LFG4Idle(ONESGINPUTCHANNEL* capture);
void LFGDoStateChanges(ONE_LFG_CHANNEL* input);
int32_t LFGMessages(int16_t message);
void LFG4EventHandler(uint32_t handle, uint32_t flags, uint32_t extra, ONE_LFG_CHANNEL* input);
void LFG_ErrorEventHandler(int32_t board, const char* function, uint32_t status, const char* message);
void myTMG_ErrorHandlerDefault(int32_t board, const char* function, uint32_t status, const char* message);
const char* GetLFGInitError(int32_t n);
const char* GetTMGInitError(int32_t n);
const char* GetLFGTypeName(int32_t n);
uint32_t GetLFGBrightness(int32_t n);
uint32_t GetLFGContrast(int32_t n);
uint32_t GetLFGSaturation(int32_t n);
int32_t SetLFGBrightness(int32_t n, uint32_t value);
int32_t SetLFGContrast(int32_t n, uint32_t value);
int32_t SetLFGSaturation(int32_t n, uint32_t value);
uint8_t SetLFGInputIsOn(int32_t n, uint8_t on);
uint8_t LFGInputIsOn(int32_t n);
// The type pop-up at the mouse (null rectangle) or the rectangle: 1 when a type was chosen.
int16_t LFGSourceTypeMenu(const Rect* rect, int32_t n);
// The type table's row for a type id: the first with that id, row 0 for none; 0 answers the
// default row of the settings.
int32_t LFGTypeRowForID(uint32_t typeID);
// The buffer flags of a frame by the acquisition mode.
uint16_t LFGBufferFlagsForMode(uint32_t mode);
// Input n's record (tests and the options list); null outside 0 to 19.
ONE_LFG_CHANNEL* GetLFGChannel(int32_t n);

// ---- The scripted board (tests) -------------------------------------------------------------
// Frame buffer b (0 or 1) of input n's board memory while it is open (the two buffers lie back to
// back, as on the board), and its size in bytes; null otherwise.
uint8_t* LFGScriptedFrameBuffer(int32_t n, int32_t b, size_t* bytes);
// A frame event from the board of input n with these flags (bit 0 a frame, bit 12 buffer 2).
void LFGScriptedEvent(int32_t n, uint32_t flags);
// Grab requests the scripted board of input n has received.
uint32_t LFGScriptedTriggers(int32_t n);

void ResetFrameGrabberForTest();

}  // namespace orv
