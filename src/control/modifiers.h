// Values that move layer parameters every frame without a fade:
// - General controllers: 100 named rescaling channels (index 2000 + n, "gc1".."gc100") between
//   raw inputs (the MIDI note controllers, the controllers HUD page) and their readers (geometry
//   FX 127 "GC Controller", the 3D models). A global switch turns them all on or off.
// - MIDI input modifiers: geometry FX 125 "Midi Controller" takes a layer parameter from a
//   controller value received by a MIDI controller unit of surface type 48.
// - MIDI note controllers: 128 note-driven values that feed the general controllers.
//
// Threads: the render task applies the modifiers once per frame and reads the scaled values;
// inputs arrive from the main thread (HUD) and the render task. Each shared value is one atomic
// word written whole.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/attrkeys.h"

namespace orv {

struct ONEGLMOVIE;
struct ONEMIDICONTROLLER;

constexpr int kNumGenControllers = 100;
constexpr uint32_t kGenControllerFirstIndex = 2000;
constexpr int kGeometryMidiModifier = 125;
constexpr int kGeometryGCModifier = 127;

// Input sources of SetGeneralControllerParamFromInput.
enum : uint32_t { kGCSourceMidiNotes = 5, kGCSourceHUD = 20 };

struct GEN_CONTROLLER_VIEW {
    char name[256];
    float inputMin, inputMax, outputMin, outputMax;
    float input, scaled;
    uint32_t lastInputFrame;
    uint32_t source;
};

// ---- General controllers ----
void SetGeneralControllerParamFromInput(uint32_t source, uint32_t index, float value, float value2);
void GCCalcuateScaling(uint32_t n);
float GetOneGenControllerParamScaled(uint32_t index);
void GeneralControlerCheckParameterModifiers();
void SetGeneralControllersOn(bool on);
bool GetGeneralControllersOn();
// Ranges and names (editing the ranges does not rescale until the next input).
void SetGeneralControllerRange(uint32_t n, float inputMin, float inputMax, float outputMin, float outputMax);
void SetGeneralControllerName(uint32_t n, const char* name);
bool GetGeneralController(uint32_t n, GEN_CONTROLLER_VIEW* out);
const PREFS_ATTRIBUTE_KEY_VALUE* GetGCControllerParamKeysAutoInit(unsigned long flags, unsigned long* count);
int32_t GetGeneralControllerModifierExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);
int32_t WriteVisFXGeneralControllerModifierHTML(unsigned long, std::FILE* file, unsigned long);
void DoGCControllerDraw(ONEGLMOVIE* layer);
void LoadGeneralControllersSettings();
void SaveGeneralControllersSettings();
// The controllers HUD page's actions with the value as argument: the switch (17176), a range
// field (17179-17182: input min, input max, output min, output max; limits ±400000), a dragged
// input (17178: start value plus pixels moved up).
void HUDToggleGeneralControllers();
bool HUDEditGeneralControllerRange(uint32_t n, long clickId, float value);
void HUDDragGeneralControllerInput(uint32_t n, float startValue, int clickY, int mouseY);

// ---- MIDI input modifiers and note controllers ----
const PREFS_ATTRIBUTE_KEY_VALUE* GetMidiModifierParameterChannelKeysAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetMidiModifierLayerAutoInit(unsigned long flags, unsigned long* count);
void CheckMidiInputModifiers(ONEMIDICONTROLLER* unit, short index);
short MidiTriggerCheckModifiers();
void MidiControlerCheckParameterModifiers();
int32_t GetMidiInputModifierExtendedInformation(int16_t what, ONEGLMOVIE* layer, char* text, char* extra);
int32_t WriteVisFXMidiInputModifierHTML(unsigned long, std::FILE* file, unsigned long);
void DoMidiControllerModifiers(ONEGLMOVIE* layer);
// Note controllers: the switch (click 17185) and a note row's general-controller parameter (17186).
void SetMidiNoteControllersOn(bool on);
bool GetMidiNoteControllersOn();
void SetMidiNoteControllerParameter(int note, int32_t parameter);
// A note row as the HUD page shows it: its general-controller parameter, whether the note is
// held and its value (the value as the render task last left it). False outside 0-127.
bool GetMidiNoteController(int note, int32_t* parameter, bool* held, float* value);

// The per-frame step of every modifier, in order: MIDI input modifiers, note controllers,
// general controllers.
void ApplyControllerModifiers();

// Everything back to its start state (tests).
void ResetModifiersForTests();

}  // namespace orv
