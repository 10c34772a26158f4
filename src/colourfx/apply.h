// Applying a layer's colour FX: the GL state that makes the next drawing of a layer pass through
// its catalogue entry's program, with its lookup textures, other layers' pictures and locals.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace orv {

struct ONEGLMOVIE;

// slot: the program slot of the current context; colourFXid: normally the layer's own.
void DoColourShader(short slot, ONEGLMOVIE* layer, long colourFXid);

// The shader type of user gamma preset `preset` (0..49), 0 when slot is outside 0..4 or there is
// no such preset. When the type has a custom definition not yet loaded into this slot's program
// object, marks it loaded and, when text is not null, points *text at the definition's program.
int GetShaderStringAndTypeForCustomColourFX(short slot, short preset, const char** text);

// On its first call only: the default program kind on, and entry 0 applied once on slot 0 to a
// blank layer, so the first real draw finds the program machinery warmed up.
void RunColourShaderOnce();

// The composite mode of the luminance key as its label names it: (int)(C6 x 255), 0 from 4 on.
int32_t LuminanceKeyMode(float c6);

}  // namespace orv
