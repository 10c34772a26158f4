// The buttons of an output's control panel: the full-screen menu (full screen, HUD, mix lock,
// start-up and display choices), the HUD menu and the key letters beside them. Every change goes
// through the output device's own cues (device 62), queued like a control-panel press.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/seam.h"

namespace orv {

// The cue lists' queue of panel presses and the mix lock, which the outputs cannot name.
struct OutputPanelActionsSeam : SeamTable {
    OutputPanelActionsSeam() : SeamTable("OutputPanelActions", Subsystem::Outputs) {}
    SeamFn<void(int16_t device, int16_t unit, int16_t command, int16_t data1, int16_t data2)>
        ControlPanelButtonPressSeqCue{this, "ControlPanelButtonPressSeqCue"};
    SeamFn<uint8_t(int16_t mix)> GetIsMixLocked{this, "GetIsMixLocked"};
};
OutputPanelActionsSeam& OutputPanelActions();

struct OUTPUT_PANEL_MENU_ITEM {
    std::string text;  // "(-" a separator
    long value = -1;
    bool checked = false;
};

// The full-screen menu of an output and what a choice does (the reference value of its item).
std::vector<OUTPUT_PANEL_MENU_ITEM> FullScreenMenuItems(int16_t output);
void FullScreenMenuChoice(int16_t output, long value);
std::vector<OUTPUT_PANEL_MENU_ITEM> HUDMenuItems(int16_t output);
void HUDMenuChoice(int16_t output, long value);
// The key letters drawn beside the full-screen and HUD buttons of outputs 0 to 3 (which 0 or 1);
// "" for other outputs.
const char* FullScreenKeyLetter(int16_t output, int which);
const char* HUDKeyLetter(int16_t output, int which);

// The buttons' message handlers (0 and 14 press, pop the menu up at the rectangle).
short PreviewButtonPress(short message, short code, int16_t output, const void* rect);
short HUDOnOffButtonPress(short message, short code, int16_t output, const void* rect);

}  // namespace orv
