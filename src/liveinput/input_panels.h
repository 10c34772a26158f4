// The control panels of the video input (4864) and the sound input (5138) as toolkit windows:
// the panel picture, the status text box and the on/off picture button. They open with their
// device where the window toolkit runs and the templates exist; an idle pass keeps the shown
// on-state current when the remote or the HUD switch the input.
#pragma once

#include <cstdint>

namespace orv {

struct WINDOWDEF;
struct GRID_VIEW;
struct GRID_ITEM;

constexpr short kVideoInputPanelDialog = 4864;
constexpr short kVideoInputPictureOff = 542, kVideoInputPictureOn = 543;
constexpr short kSoundInputPanelDialog = 5138;
constexpr short kSoundInputPictureOff = 706, kSoundInputPictureOn = 707;
constexpr short kSoundChannelMenuID = 2336;

// ---- Video input ------------------------------------------------------------------------------
WINDOWDEF* GetSGWindowDef();
// Opens the panel (once; nothing without the toolkit or the template).
short OpenSGControlPanel();
// The idle pass: the open panels follow switches made elsewhere (remote, HUD).
void InputPanelsIdle(short flags);
// The height of the panel picture (the device's row height).
short SGPanelHeight();
// Clicks and state queries of the on/off button: 5 answers the current input's on flag; 1 (a
// completed click) switches the input over and saves the device's settings.
short VideoInputButtonPress(short type, short item);
short SGSetCurrentEdit(short operation, short value);
short UpdateDisplayedSG(WINDOWDEF* window, GRID_VIEW* grid, GRID_ITEM* item, short input, short value);

// ---- Sound input ------------------------------------------------------------------------------
WINDOWDEF* GetSoundInputWindowDef();
short OpenSoundInputControlPanel();
short SoundInputPanelHeight();
short UpdateDisplayedSoundInput(WINDOWDEF* window, GRID_VIEW* grid, GRID_ITEM* item, short instance, short value);

// Both panels closed and forgotten (tests).
void ResetInputPanelsForTest();

}  // namespace orv
