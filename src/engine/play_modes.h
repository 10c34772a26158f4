// Which movie frame each layer shows: play modes, play speed, in and out points, external clocks
// and sync ids. The step runs once per rendered frame on the render task.
#pragma once

#include <cstdint>

#include "engine/seams.h"

namespace orv {

struct ONE_VIDEO_PLAY_MODE {
    const char* name;  // null for a menu separator
    int16_t mode;
};

struct ONE_PLAY_SPEED_RANGE {
    int32_t from, to;
    float speedFrom, speedTo;
};

struct ONE_PLAY_SPEED_TABLE {
    int32_t code;
    const char* name;
    int32_t reserved;
    int32_t count;
    const ONE_PLAY_SPEED_RANGE* entries;
};

int32_t GetNumVideoPlayModes();
int16_t GetVideoPlayModeFromIndex(int32_t row);
const char* GetPlayModeStringForIndex(int32_t row);
int32_t FindCurrentVideoPlayModeIndex(int32_t mode);
const char* FindCurrentVideoPlayModeNameFromPlayMode(int32_t mode);
float GetPlayModeForLayer(int32_t layer);

void SetCurrentFrameForMovie(int32_t layer, int32_t frame, const char* reason);
float GetMoviePlayspeedTimingIncrement(int32_t v);
float GetMoviePlayspeedTimingIncrementUserDefinable(int32_t layer, int32_t v);
const ONE_PLAY_SPEED_TABLE* GetPlayspeedOverideIndex(int32_t index);

bool SetCurrentInOutPoints(int32_t layer);
void SetMoviePlayLoopStartStop(int32_t layer, float start, float stop);
bool SetMoviePlayLoopCurrentFrame(int32_t layer, float frame);
bool DoInOutPointPlayModeStuff(int32_t layer);
void CalculateCurrentNextMovieFrame_4_06(int32_t layer);
bool DoInOutPointPlayModeStuff_4_06(int32_t layer);
// Sets the movie to a frame: the layer's open movie is asked for that frame's time.
bool SetOrvIIIMovieTimeFromFrame(int32_t layer, int32_t frame);

void SampleClockSources();
void SampleSyncFrameTimesNOW();
bool DoFindSyncIDInputFrame(int32_t syncId, int32_t* frame);
bool DoGetSampledSyncIDInputFrame(int32_t layer, int32_t* frame);
void ReCalculateCurrentNextMovieFrameIfAnySyncLayersOnThisComputer_4_06();
void ResetPlaybackSMPTEFramesForMultiMachineSync();
void GetOrvaneLayerTime(int32_t layer, ORV_CLOCK_TIME* time);

}  // namespace orv
