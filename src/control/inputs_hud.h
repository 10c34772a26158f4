// The inputs HUD window (window id 81, "Inputs"): its title, close box and tab bar, the live
// inputs' tabs first (click 17156, value 2 the tab: 0 Video, 1 Sound, 10 Framestore, the
// selection kept as "inputs/InputSelectedType" with the HUD window settings), then three tabs of
// the control inputs drawn with the HUD kit over an output:
// - Controllers: the general controllers' switch (click 17176) and, ten at a time, each
//   controller's name (17177), its input, dragged up and down (17178), its four range bounds
//   (17179-17182) and its scaled value.
// - MIDI notes: the note controllers' switch (17185) and, sixteen notes at a time, each note's
//   general controller (17186, a pop-up of "off" and gc1-gc100), whether it is held and its value.
// - Motion: the motion, Kinesys and test-packet switches, the address (131336) and the 15 axes
//   (131330-131342).
// Tabs are click 17188 (value: the tab), page steps 17189 (value: -1 or +1).
//
// The draw function runs on the render task; the click functions run on the main thread, where
// pop-ups and editors open at the click (only where the window toolkit runs: elsewhere a click
// that needs an editor does nothing).
#pragma once

#include <cstdint>

#include "hud/kit/hud_tables.h"

namespace orv {

constexpr int32_t kInputsHudWindowID = 81;
enum : long {
    kClickGCSwitch = 17176,
    kClickGCName = 17177,
    kClickGCDrag = 17178,
    kClickGCInputMin = 17179,
    kClickGCOutputMax = 17182,
    kClickNoteControllersSwitch = 17185,
    kClickNoteControllerParameter = 17186,
    kClickInputSelectedType = 17156,
    kClickInputsTab = 17188,
    kClickInputsPage = 17189,
    kClickMotionFirst = 131329,
    kClickMotionAddress = 131336,
    kClickMotionLast = 131342
};
enum : int32_t { kInputsTabControllers = 0, kInputsTabNotes = 1, kInputsTabMotion = 2 };

void DrawInputsHUD(ONEGLOUTPUT* output);
void HUDClickInputs(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                    long value2, CGRect* box);
// The window's opening size.
void SizeInputsHUD(int16_t output, int16_t* width, int16_t* height);

// The pages' own click handlers, reached from the window's click function.
void HUDClickControllersInput(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId,
                              long controller, long index, CGRect* box);
void HUDClickMidiControllersInput(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId,
                                  long value, long, CGRect* box);
void HUDClickMotionHUD(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, unsigned long clickId,
                       long axis, long, CGRect* box);

// The live inputs' tabs, added by the library that draws them and keyed by their value of the
// selected type (0 Video, 1 Sound, 10 Framestore): the tab's title, its drawing below the top
// line y (render task) and its clicks (main thread; every click id but the tab bars' and the
// control tabs' own).
struct INPUTS_HUD_TAB {
    const char* title = "";
    void (*draw)(ONEGLOUTPUT* output, int16_t top) = nullptr;
    HudClickFunction click = nullptr;
};
Registry<INPUTS_HUD_TAB>& InputsHudTabs();

// The live inputs' tab chosen (one for every output); a value without a tab falls back to 0 when
// the window is next drawn.
int32_t GetInputSelectedType();
void SetInputSelectedType(int32_t value);
// Written and read with the HUD window settings: "inputs/InputSelectedType", index 0.
void SaveInputsPrefs();
int16_t LoadInputsPrefs();
// Whether an output shows one of the control tabs (chosen last, or no live-input tab exists).
bool GetInputsHudShowsControlTab(int16_t output);

// The control tab and first row shown on an output.
int32_t GetInputsHudTab(int16_t output);
int32_t GetInputsHudFirstRow(int16_t output);
void ResetInputsHudForTests();

}  // namespace orv
