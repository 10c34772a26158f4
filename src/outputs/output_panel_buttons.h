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

// The panel window of the output device: dialog 281 with its background, picture and six
// buttons (full screen, screen-on indicator, screen mode and display map, output type, HUD,
// Show). One window serves every output; the output shown is the panel's current edit.
constexpr short kOutputPanelDialog = 281;
struct WINDOWDEF;
WINDOWDEF* GetOutputPanelWindowDef();
// The output the panel shows (0..3); messages 2 and 3 choose another.
short SetOutputPanelCurrentEdit(short message, short instance);
// Opens the panel where the window toolkit runs and its dialog exists.
void OpenOutputPanelWindow();

// What the faces show, for the output the panel shows (the drawing uses the same texts and
// colours): the full-screen and HUD button texts and colours, and the output-type label.
struct OUTPUT_BUTTON_FACE {
    std::string text;
    uint32_t colour = 0;
    std::string keys[2];
};
OUTPUT_BUTTON_FACE FullScreenButtonFace(int16_t output, bool pressed);
OUTPUT_BUTTON_FACE HUDButtonFace(int16_t output, bool pressed);
std::string OutputTypeLabel(int16_t output);
// The Show button's click: opens or closes the output window unless the output is full screen.
void ShowButtonClick(int16_t output);

}  // namespace orv
