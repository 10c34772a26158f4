// The colour FX programs: one row per colour FX id (0..239) with its name, flags, fragment program
// text and parameter labels. The colour FX library owns the registry; the rows come from the
// libraries that provide programs, added from their register.cpp (the built-in lists and the
// programmable designs). The engine's per-output colour FX work looks a layer's id up here.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/registry.h"

namespace orv {

struct ONEGLMOVIE;

// An entry's own editor on an output (its result's low byte is answered); the writer of a
// parameter label or, for selector 500, of the entry's name; extra HTML help for message 5.
using ColourFXOptionsCallback = long (*)(int16_t output, long id);
using ColourFXLabelsCallback = void (*)(int16_t selector, ONEGLMOVIE* layer, char* text, long extra);
using ColourFXHelpCallback = int (*)(unsigned long message, std::FILE* file, unsigned long extra);

// Flag bits of a row.
constexpr uint32_t kColourFXKeys = 0x01;          // keys parts of the picture into transparency
constexpr uint32_t kColourFXMaskAlpha = 0x02;     // a mask whose alpha ignores the layer's fade
constexpr uint32_t kColourFXBetweenLayers = 0x08; // a between-layers blend
constexpr uint32_t kColourFXArbProgram = 0x10;    // an ARB fragment program (clear: ATI text shader)

struct COLOUR_SHADER_PLUGIN {
    uint32_t flags = 0;
    const char* name = "";
    const char* program = nullptr;  // zero-terminated program text; rows may share one text
    // Labels of colour FX parameters 1 to 3; null means the default "Red", "Green", "Blue".
    const char* label1 = nullptr;
    const char* label2 = nullptr;
    const char* label3 = nullptr;
    ColourFXOptionsCallback optionsCallback = nullptr;
    ColourFXLabelsCallback labelsCallback = nullptr;
    ColourFXHelpCallback helpCallback = nullptr;
};

Registry<COLOUR_SHADER_PLUGIN>& ColourFXPrograms();

}  // namespace orv
