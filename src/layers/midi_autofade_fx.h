// Two geometry FX that are controllers rather than pictures. "Midigraph 3" draws the incoming MIDI
// notes as a block of cells whose brightness follows each note on and off with an exponential
// decay; "Autofade test" makes its layer play two other layers one after the other with
// crossfades, driving their intensities and frames every frame, and draws nothing itself.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"
#include "engine/layer.h"

namespace orv {

// From the MIDI control input's thread: note on (type 1) or off (2) of channel 0..15, note
// 0..127; anything else changes nothing. Lock-free; a note arriving during a draw is taken on the
// next draw.
bool SendMidiNotesToVisualFXNonPlugin(int16_t channel, int16_t type, int16_t note, int16_t velocity);
void DrawSomethingWithMidiInput3(ONEGLMOVIE* layer);
// A note's current brightness (0 outside the ranges), as the last draw left it.
float GetMidiNoteLevel(int32_t channel, int32_t note);
// Forgets every note (tests).
void ResetMidiNotes();

// Render task, once per frame: every layer showing FX 91 drives its layers A and B.
void DoLayerAutoFadeFX();
void DoAutoXFadeOnLayers(ONEGLMOVIE* layer, uint32_t a, uint32_t b);
void DrawAutoFadeFX(ONEGLMOVIE* layer);
int32_t GetAutoFadeFXExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);
const PREFS_ATTRIBUTE_KEY_VALUE* GetAutoFadeLayerKeysAutoInit(unsigned long flags, unsigned long* count);

}  // namespace orv
