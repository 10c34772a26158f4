// The Sound tab of the inputs HUD window: the sound input's switch and, while input is on, a
// scrolling panel of three sections: the default input device (its line, the stream pull-down
// and a level meter per channel of the preferred stream), the audio timecode reader (its switch,
// both channels' times, rates, zero times and settings, the layers that chase it, its decoder
// diagnostics and waveform, its log) and every input channel of every device.
//
// Drawn on the render task inside the HUD; clicks (17162 to 17173, the scroller 29715) on the
// main thread, where menus and editors open only where the window toolkit runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/attrkeys.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/WindowTypes.h"

namespace orv {

struct MULTI_HUD_SCREENS;
struct ONEGLOUTPUT;
struct ENCODED_SMPTE_FRAME;

enum : long {
    kClickSoundInputSwitch = 17162,
    kClickSMPTEOnOff = 17163,
    kClickSMPTELog = 17164,
    kClickSMPTEWaveforms = 17165,
    kClickSMPTELayers = 17166,
    kClickSoundStream = 17167,
    kClickSMPTESlop = 17168,
    kClickSMPTEPlaySpeed = 17169,
    kClickSMPTEAdjust = 17170,
    kClickSMPTELoop = 17171,
    kClickSMPTEZero = 17172,
    kClickSMPTEInOffset = 17173,
    kClickSoundScroller = 29715,
};

// The tab below the window's top line, in its content rectangle (2, 2, W - 4, H - 36).
void SoundInputTab(ONEGLOUTPUT* output, int16_t top);
void SoundInputHUD(ONEGLOUTPUT* output, const CGRect* tab);
void HUDClickSoundInput(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                        long value2, CGRect* box);
void DrawSoundDefaultInput(ONEGLOUTPUT* output, CGRect* section, int32_t, int32_t);
void DrawSoundTimecode(ONEGLOUTPUT* output, CGRect* section, int32_t, int32_t);
void DrawSoundAllChannels(ONEGLOUTPUT* output, CGRect* section, int32_t, int32_t);
void drawSoundWaveform(const CGRect* rect);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSoundInputStreamKeysAutoInit(unsigned long flags, unsigned long* count);

// The level meter's width for a level: 20 pixels a halving, 200 at 1, empty at 2^-10 and below.
int32_t SoundLevelMeterWidth(float level);
// What the timecode section shows of a channel (0 L, 1 R): its time, its zero-time line, "%dfps
// OK" or "%dfps --", and 44100 over the mean samples per frame ("%2.4f").
struct SOUND_TIMECODE_TEXTS {
    std::string time, zero, rate, measured;
};
SOUND_TIMECODE_TEXTS SoundTimecodeTexts(int16_t channel);
// The timecode section's title ("SMPTE Audio Timecode" or "SMPTE control panel disabled").
const char* SoundTimecodeTitle();
// The layer table: whether its title row shows, and one row of texts per chasing layer.
struct SOUND_LAYER_ROW {
    int32_t layer = 0;
    std::vector<std::string> texts;
};
std::vector<SOUND_LAYER_ROW> SoundTimecodeLayerRows(bool* titleShown);
// The lines of the timecode reader's log that its box shows, top to bottom: the newest first,
// as many as the box holds.
std::vector<std::string> SoundLogBoxLines();
// A zero time edited on the tab: hours held to 0..31.
void SoundTabSetZeroTime(int16_t channel, ENCODED_SMPTE_FRAME zero);
// The panel's scroll position on an output and the content height of its last drawing (tests).
int32_t* SoundPanelScroll(int16_t output);
int32_t SoundPanelContentHeight();
// The display switches back to their start (tests).
void ResetSoundTabForTest();

}  // namespace orv
