// The information box of one media library file, drawn over its tile on the Libraries window's
// file page: the library and file names, the movie's two information lines, the start timecode
// the movie carries and the operator's own start timecode for the file, which a click sets (the
// in-place timecode editor) or removes (a one-item menu). Drawing on the render task in the HUD
// window's local coordinates; clicks on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/attrkeys.h"
#include "hud/kit/hud_tables.h"
#include "shell/window/GenDrawing.h"

namespace orv {

struct ONEGLOUTPUT;

// Click ids of the box: the timecode button (value 1 library, value 2 file) and its "--".
constexpr int32_t kClickFileTimecode = 1549, kClickFileTimecodeRemove = 1550;
constexpr uint32_t kFileBoxSelected = 0x1;

// The box of (library, file) in `rect` (cut to whole pixels in place); flag 1 draws it selected.
void OrvaneIIIFileScreenMultiHUD(ONEGLOUTPUT* output, uint32_t flags, int16_t library, int16_t file, CGRect* rect);
// Click ids 1549 and 1550; others do nothing.
void HUDClickFileEdit(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long value1,
                      long value2, CGRect* box);
// What the timecode button's editor and the "--" menu do: the file's own start time set (its
// settings made when missing) or removed (the settings kept, cleared); either makes every layer
// reload its movie so the start time in force takes effect. False without settings to change.
bool SetOwnFileTimecode(uint32_t library, uint32_t file, int hours, int minutes, int seconds, int frames);
bool RemoveOwnFileTimecode(uint32_t library, uint32_t file);
// The one-row menu of the "--" button: "Remove timecode", value 1.
const PREFS_ATTRIBUTE_KEY_VALUE* GetTCEditMenuKeysAutoInit(unsigned long selector, unsigned long* count);

// "HH:MM:SS:FF nFPS " followed by the flag words ("DF:", "24hr:", "-hr:", "counter").
std::string FileBoxTimecodeText(int hours, int minutes, int seconds, int frames, int fps, uint32_t flags);

}  // namespace orv
