// The audio playback channels' files and buffers: each channel holds one file and plays it from
// two memory buffers of one second each. AIFF files of 16-bit stereo 44.1 kHz sound are read
// straight from the file (a reader thread, asked by the play-bar tick); any other file's sound
// is decoded on the main thread. The output engine's callbacks mix the playing buffer of every
// channel into their devices and switch to the other buffer at each second; the loaders refill
// whichever buffer the mixer is not using.
//
// Threads: the mixer on the output devices' threads; decoding and opening on the main thread;
// direct reads asked for on the tick and done by the reader thread; start, stop, locate, loop
// and mute from cues on the tick or the main thread. The shared state is atomics; a buffer is
// handed over through its descriptor's "holds audio" and "in use" bytes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devices/framework/timecode.h"

namespace orv {

namespace platform {
class MovieSoundExtractor;
}
struct AUDIO_OUTPUT_DEVICE;

constexpr int kMaxCAChannels = 32;
constexpr uint32_t kCABytesPerSecond = 176400;  // 44,100 frames of two 16-bit samples
constexpr uint32_t kCAReadMargin = 30000;
constexpr size_t kCABufferBytes = 224000;  // a second and a quarter (decoded sound) and a little

constexpr uint32_t kSourceDirect = 0x41325342;   // 'A2SB'
constexpr uint32_t kSourceDecoded = 0x51325342;  // 'Q2SB'

struct PLAYBACK_BUFFER {
    std::atomic<uint8_t> holdsAudio{0};
    std::atomic<uint8_t> inUse{0};
    std::atomic<int32_t> firstSecond{0};
    std::atomic<int16_t> seconds{0};
    std::atomic<uint32_t> dataAt{0};  // offset of the first sample byte in the buffer
    std::atomic<uint32_t> dataBytes{0};  // bytes of sound from dataAt
};

struct PLAYBACK {
    int16_t index = 0;
    std::atomic<int16_t> valid{0};
    int32_t timeScale = 0;
    int64_t duration = 0;
    std::string file;
    std::unique_ptr<platform::MovieSoundExtractor> movie;
    std::atomic<uint32_t> sourceTag{0};
    std::atomic<uint8_t> direct{0};
    std::atomic<uint64_t> dataOffset{0};  // file offset of the first sample byte (direct reads)
    std::atomic<uint64_t> dataSize{0};    // bytes of sound
    std::array<std::atomic<uint32_t>, 2> carry{};
    std::array<std::vector<uint8_t>, 2> buffers;
    std::array<PLAYBACK_BUFFER, 2> descriptors;
    std::array<std::atomic<uint8_t>, 2> readPending{};  // a direct read of the buffer is queued
    std::atomic<int32_t> requestedSecond{0};
    std::atomic<int32_t> wantedSecond{0};
    std::atomic<int32_t> currentSecond{0};
    std::atomic<int16_t> ready{0};
    std::atomic<int16_t> playing{0};
    std::atomic<int16_t> currentBuffer{0};
    std::atomic<uint32_t> offset{0};
    std::atomic<uint64_t> position{0};  // frames
    std::atomic<int32_t> length{0};     // whole seconds, rounded up
    int16_t sampleSize = 0;
    int32_t soundChannels = 0;
    uint32_t rate = 0;  // 16.16
    uint8_t headerKind = 0;
    int fd = -1;  // the AIFF file kept open for direct reading
    std::mutex fileMutex;  // the file and its fields: main thread against the reader
    std::atomic<uint8_t> looping{0};
    std::atomic<uint8_t> muted{0};
    std::atomic<uint8_t> locatePending{0};
    std::atomic<int32_t> locateSecond{0};
    std::atomic<uint8_t> mixing{0};       // the mixer is inside this channel's buffers
    std::atomic<uint8_t> stoppedLate{0};  // the next second was not there in time (logged on the main thread)
};

// What the AIFF probe finds in the first bytes of a file (at most 2000): whether its sound may be
// read straight (16-bit stereo 44.1 kHz) and where: the first sound byte and how many there are,
// cut at the end of a file of `fileSize` bytes.
struct AIFF_PROBE {
    bool direct = false;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
};
AIFF_PROBE ProbeAIFFHeader(const uint8_t* head, size_t size, uint64_t fileSize);

PLAYBACK* GetPlayback(int n);
void StartPlayback(int16_t n);
void StopPlayback(int16_t n);
uint8_t IsCAPlaying(int16_t n);
uint8_t IsCALooping(int16_t n);
void SetCALooping(int16_t n, uint8_t on);
uint8_t IsCAMuted(int16_t n);
void SetCAMuted(int16_t n, uint8_t on);
void CARewindToZero(int16_t n);
void CAGotoTime(int16_t n, const ENCODED_SMPTE_FRAME& time);
short GetCATime(int16_t n, ENCODED_SMPTE_FRAME* time);
void GetThisCALength(int16_t n, ENCODED_SMPTE_FRAME* time);
void AllocateCAPlaybackBuffers();
short LoadABitOfAudio(int16_t n, const std::string& file);
short CheckIsAIFFFile(int16_t n);
short LoadSoundIntoBuffer(int16_t n, int16_t buffer, int32_t second, int16_t seconds);
short LoadCAPlaybackBuffers(int16_t n, short fromTick);
short SearchPlaybackBufferForTimeContainingAudio(PLAYBACK* record, int32_t second, int16_t* index);
short SearchForUnusedPlaybackBuffer(PLAYBACK* record, int16_t* index);
void DoEndOfCallbackBufferProcessing(PLAYBACK* record);
// The mixer: adds every channel routed to this device into its buffer of `frames` frames of
// `channels` interleaved floats.
short filePlayCallback(const AUDIO_OUTPUT_DEVICE* client, float* out, size_t frames, int channels);

// Waits until the reader thread has done every direct read asked for so far (tests, shut-down).
void WaitForCADirectReads();
// Logs the channels that stopped because a second was not loaded in time (main thread).
void LogLateCAChannels();
// Ends the reader thread and closes every file (shut-down, tests).
void ShutDownCAPlayback();

}  // namespace orv
