// Capture-board inputs (capture channels of source kind 4): up to six SDI / HD-SDI boards, each
// opened with a camera configuration file chosen from a table of 19, its picture geometry read,
// acquisition started with an event callback; a buffer-ready event copies the frame (on the
// library's thread) and the idle pass hands the newest frame to the channel's video-input buffer
// (main thread). Optional modes: every second frame only (half frame rate) and three kept frames
// of which the newest is uploaded (triple buffering). Sync losses and FIFO overflows are counted.
//
// The board library is not part of this program: the main setting "VideoInput/BoardLibrary"
// chooses "none" (the default: no board is here, a start does nothing) or "scripted" (boards in
// memory fed by the calls at the end of this header). The configuration files are read from the
// resources folder's "pdf for performance tests" folder; the scripted board reads lines
// "width N", "height N" and "format 0x..." (capture format) from them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shell/window/WindowTypes.h"

namespace orv {

struct ONESGINPUTCHANNEL;

constexpr int kMaxPhoenixBoards = 6;

struct PHOENIX_CONFIG {
    int32_t id;
    const char* file;
    const char* menuText;
    uint32_t flags;  // bit 0 triple buffering, bit 1 half frame rate
};
extern const std::array<PHOENIX_CONFIG, 19> phoenixConfig;

struct PHX_FRAME_SLOT {
    std::vector<uint8_t> image;
    uint64_t arrival = 0, copied = 0;
    const uint8_t* frameAddress = nullptr;
};

struct tMyApp {
    int32_t board = 0;
    int32_t channel = 0;
    std::atomic<uint8_t> running{0};
    const uint8_t* frameAddress = nullptr;
    std::atomic<uint8_t> newFrameSeen{0};
    std::atomic<uint8_t> grabEnabled{0};
    std::atomic<uint8_t> grabbing{0};
    int32_t configurationID = 0;
    int32_t captureMode = 0;
    uint8_t tripleBuffering = 0;
    int32_t currentSlot = 0;
    std::array<PHX_FRAME_SLOT, 3> slots;
    std::vector<uint8_t> mainImage;  // 1920 x 1080 'yuvs'
    ONESGINPUTCHANNEL* captureRecord = nullptr;
    std::atomic<uint32_t> fifoOverflows{0}, syncLosses{0};
    std::atomic<uint32_t> framesGrabbed{0};
    uint32_t framesUploaded = 0;
    uint8_t halfFrameRate = 0;
    int32_t halfRateToggle = 1;
    std::atomic<uint8_t> grabThisFrame{0};
    uint32_t cameraHandle = 0;
    int32_t width = 0, height = 0;
    uint32_t colourFormat = 0, bitDepth = 0, bufferCount = 0, captureFormat = 0;
    std::atomic<uint32_t> otherEvents{0};
    std::mutex imageLock;  // the copy into the main image and its hand-over never overlap
    uint32_t framesHandedOver = 0;
    uint16_t lastHandOverFlags = 0;
};

void SG_Phoenix_Init(ONESGINPUTCHANNEL* capture, int32_t channel, int32_t board);
void SG_Phoenix_ShutDown();
int32_t SG_Phoenix_Idle();
void EventCallback(uint32_t handle, uint32_t flags, tMyApp* record);
int32_t GrabImageFromPhoenix(tMyApp* record);
int32_t UploadImageToTexture(tMyApp* record);
const PHOENIX_CONFIG& LookupPhoenixConfigFromID(int32_t id);
const char* GetPHXTypeName(int32_t board);
char* GetPHXError_s(int32_t board, char* text);
void GetPhoenixPrefs();
void SavePhoenixPrefs();
int16_t PHXSourceTypeMenu(const Rect* rect, int32_t board);
// The hand-over's buffer flags for a capture format and the channel's own buffer flags.
uint16_t PHXBufferFlags(uint32_t captureFormat, uint16_t channelFlags);
// Board b's record (tests, the options list); null outside 0 to 5.
tMyApp* GetPHXBoard(int32_t board);

// ---- The scripted board (tests) -------------------------------------------------------------
// The frame board b lends on the next grab (width x height x 2 bytes), while it is open.
uint8_t* PHXScriptedFrame(int32_t board, size_t* bytes);
// An event from board b (bit 1 buffer ready, bit 2 FIFO overflow, bit 12 sync lost).
void PHXScriptedEvent(int32_t board, uint32_t flags);
// The next start of board b fails when acquisition is started.
void PHXScriptedFailNextStart(int32_t board);

void ResetCaptureBoardsForTest();

}  // namespace orv
