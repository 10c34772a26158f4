/*
 * Holds the single colour FX program registry, which callers reach through ColourFXPrograms().
 */
#include "colourfx/programs.h"

namespace orv {
namespace {
Registry<COLOUR_SHADER_PLUGIN> gColourFXPrograms("colour FX programs", Subsystem::ColourFx);
}  // namespace

Registry<COLOUR_SHADER_PLUGIN>& ColourFXPrograms() { return gColourFXPrograms; }

}  // namespace orv
