// The Transport tab of the Layers window: a scrolling list with one 80-pixel row per layer, a live
// preview on its left and 15 controls beside it (layer number, source, information line, current
// frame, in and out points and length as timecodes, a position bar to scrub, and the transport
// buttons). The buttons send transport commands, which set the layer's play mode, speed and
// frame; the control surfaces send the same commands.
#pragma once

#include <array>
#include <cstdint>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

// Transport commands.
enum : int32_t {
    kTransportGoToIn = 8192,
    kTransportStop = 8193,
    kTransportPlay = 8194,
    kTransportPlayReverse = 8195,
    kTransportLoop = 8196,
    kTransportAudio = 8197,
    kTransportShowIn = 8208,
    kTransportShowOut = 8209,
    kTransportFastForward = 8448,
    kTransportFastReverse = 8704,
};

// Control kinds of a transport row.
enum : int32_t {
    kTransportKindText = 5,
    kTransportKindLayer = 8,
    kTransportKindPosition = 11,
    kTransportKindButton = 13,
    kTransportKindTimecodeMarked = 14,
    kTransportKindTimecode = 15,
    kTransportKindLoop = 16,
    kTransportKindAudio = 8197,
};

constexpr int32_t kClickIDTransport = 65536;
constexpr int32_t kTransportRowHeight = 80;

struct INFO_PLAYBACK_DISPLAY {
    const char* label = nullptr;
    int32_t parameter = 0;  // value cells: the parameter; position bar: 11; buttons: the command
    int32_t kind = 0;
    uint32_t flags = 0;     // 0x10: the pull-down arrow on a text cell
    int16_t x = 0, y = 0, width = 0, height = 0;
    uint32_t textColour = 0, fillColour = 0;
};

const std::array<INFO_PLAYBACK_DISPLAY, 15>& GetVideoPlaybackParameters();

void HUDLocalPlaybacks2(ONEGLOUTPUT* output);
void TransportDisplayDrawController(ONEGLOUTPUT* output, const INFO_PLAYBACK_DISPLAY* control, uint32_t layer,
                                    int16_t x, int16_t y);
// Main thread: value 1 the layer, value 2 the command (11: scrub the position bar until release).
void HUDClickTransportButton(int16_t output, EventRecord* event, long clickID, long layer, long parameter,
                             CGRect* box);
// Any thread: one command on a 0-based layer; layers outside the ones in use and unknown commands
// do nothing.
void DoTransportButtons(int16_t layer, int32_t command);
// Click id 13569 goes to the scroll view's click handler; 13568 and 13570 do nothing.
void HUDClickPlaybackHUD(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long value1,
                         long value2, CGRect* box);

// The per-layer loop flag of the transport (clear at start).
bool GetTransportLoopFlag(int32_t layer);
void ResetTransportLoopFlags();

// The frame a scrub at `x` pixels into a bar `width` wide gives for a movie of `frames` frames.
int32_t TransportScrubFrame(int32_t x, int32_t width, int32_t frames);

}  // namespace orv
