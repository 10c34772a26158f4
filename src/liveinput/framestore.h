// The frame store: a ring of up to 400 stored frames that record control layers (geometry FX 88)
// fill from a video input, a layer or a mix, and playback layers (geometry FX 80) show, tiled.
// Driven only by layer parameters: FX 1 the source, Play Mode the direction, In/Out the window,
// Frame the record head, Playback Speed the frame clock.
//
// The entries' images are GL textures with framebuffers, made on the render task at their first
// recording; the head movement, windows, clocks and sources work without GL (tests).
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/attrkeys.h"
#include "engine/layer.h"

namespace orv {

constexpr int32_t kFrameStoreMaxEntries = 400;
constexpr int32_t kFramestorePlaybackFx = 80;
constexpr int32_t kFramestoreControlFx = 88;

struct FRAMESTORE_ENTRY {
    int16_t width = 0, height = 0;
    uint32_t texture = 0, framebuffer = 0;  // render task only
    int32_t recordedBy = 0;   // layer + 1 that last recorded here; 0 never
    uint32_t recordedAt = 0;  // output frame count of the last recording
    uint32_t shownAt[32] = {};
};

int16_t FrameStoreMode(int16_t op, int32_t value);
int32_t FrameStoreSizeMode(int16_t op, int32_t value);
const PREFS_ATTRIBUTE_KEY_VALUE* GetVideoInputRecordKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetFrameStoreSourceKeysAutoInit(unsigned long selector, unsigned long* count);
// Creates the store once when enabled (the settings "Framestore/Enable" and "Framestore/sizes"
// are applied first when the preference dialog did not apply them).
int32_t InitializeVideoInputRecordPBuffers();
uint32_t GetInputRecordFrameCount();
FRAMESTORE_ENTRY* GetVideoInputRecordFrame(uint32_t n);
bool GetFrameStoreInfo(int32_t* width, int32_t* height, int32_t* frames);
void GetVideoPlaybackFrameStoreInframeOutFrame(const ONEGLMOVIE* layer, uint32_t* in, uint32_t* out);
int16_t GetRecordPlaybackNewFrameIncrement(ONEGLMOVIE* layer);
// A recording pass over every record control layer; `videoBuffer` the video-input buffer just
// handed over, or -1.
void RecordVideoInputFrame(ONEGLMOVIE* unused, int32_t videoBuffer);
// Moves the control layer's head; the entry to record into, or -1 (mode 0/1, or beyond the count).
int32_t AdvanceRecordHead(ONEGLMOVIE* control);
bool FindCurrentRecordFrameOnControlChannel(const ONEGLMOVIE* playback, uint32_t* frame);
void DrawVideoInputRecordPlayback(ONEGLMOVIE* layer);
void DrawVideoInputRecordControl(ONEGLMOVIE* layer);
int32_t GetFramestoreControlExtendedInformation(int16_t message, ONEGLMOVIE* layer, char* text, char* extra);
int32_t WriteVisFXFramestoreControlHTML(unsigned long selector, std::FILE* file, unsigned long extra);
int32_t InitializeLayerDrawingRecordPBuffers();
// The number of recordings the store made (tests: one per source per output frame).
uint64_t FrameStoreRecordings();
// Back to before creation (tests).
void ResetFrameStoreForTest();

}  // namespace orv
