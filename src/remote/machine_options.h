// The render engine's options in the machine settings: the update speeds (fixed rates and rates
// locked to an output's display), the disc speed (texture storage mode) and the engineering
// options menu. The update-speed menu is one list written both as the control panel's pop-up
// menu and as the web panel's options, so the two always match.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/window/WindowTypes.h"

namespace orv {

// One item of a machine panel menu: its text, the value choosing it gives, a check mark and
// whether it can be chosen (separators cannot).
struct MACHINE_MENU_ITEM {
    std::string text;
    int32_t value = 0;
    bool marked = false;
    bool enabled = true;
};
using MachineMenu = std::vector<MACHINE_MENU_ITEM>;
inline MACHINE_MENU_ITEM MachineMenuSeparator() { return {"-", 0, false, false}; }

// Frames per second of an update speed code (lock-to-screen codes: the display link's rate for
// the stage and divider, 25 when it has none; unknown codes 25).
float GetUpdateSpeedRate(int32_t code);
// Screen (1..4) and divider (1..3) of a lock-to-screen code.
bool GetLockToScreenCode(int32_t code, int32_t* screen, int32_t* divider);

// The update-speed items appended to `menu` and/or written as web options to `file`; `current`
// carries the mark. The first argument is not used.
void MakeFPSMenu(int32_t spare, MachineMenu* menu, std::FILE* file, int32_t current);
// "Screen 1 div 2" for lock-to-screen codes, else "Playback %.2f FPS".
std::string UpdateSpeedButtonText(int32_t code);
// A chosen update speed: stored and given to the render engine; 25 and 30 Hz (codes 0 and 10)
// also re-measure the displays' refresh. The settings are saved.
void ChooseUpdateSpeed(int32_t code);

MachineMenu MakeDiscSpeedMenu();
std::string DiscSpeedButtonText();
// 22 slow (private storage), 23 fast (cached): every layer reloads its movie; settings saved.
void ChooseDiscSpeed(int32_t value);

// The engineering options menu and what choosing one of its values does (settings saved).
MachineMenu MakeEngineeringOptionsMenu();
void ApplyEngineeringOption(int32_t value);

// The panel's update-speed and disc-speed buttons (message 0 click, 4 draw) and the engineering
// menu (only with command, shift, option or control held: 0 otherwise).
short AccelerateMovieButtonPress(short message, short item, Rect* rect, bool pressed);
short DiscSpeedButtonPress(short message, short item, Rect* rect, bool pressed);
short doHiddenPrivateOptions(Rect* rect);

// Pops a menu up at a panel rectangle; the chosen item's value, or -1 when dismissed.
int32_t PopUpMachineMenu(const MachineMenu& menu, const Rect& rect);

}  // namespace orv
