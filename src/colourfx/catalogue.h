// The colour FX catalogue: the fixed lists of built-in colour FX (the ARB fragment program list
// and the ATI text shader list), the one in use for the run, the queries menus, panels, web pages
// and the HUD make of it, and the program objects made from it in every GL context.
#pragma once

#include <cstdint>
#include <cstdio>

#include "colourfx/programs.h"

namespace orv {

struct ONEGLMOVIE;

// Program targets, which also name the two lists.
constexpr int32_t kArbFragmentProgram = 0x8804;   // GL_FRAGMENT_PROGRAM_ARB: the ARB list
constexpr int32_t kAtiTextFragmentShader = 0x8200; // GL_TEXT_FRAGMENT_SHADER_ATI: the ATI list
constexpr short kNumArbColourShaders = 167;
constexpr short kNumAtiColourShaders = 64;
constexpr int kColourProgramSlots = 5;

// One catalogue entry: its colour FX id and its row (name, flags, program, labels, callbacks).
struct COLOUR_SHADER_ENTRY {
    int32_t id = 0;
    COLOUR_SHADER_PLUGIN plugin;
};

// The catalogue choice: the list in use for this run, and the one to store.
int32_t GetColourShaderVersionInUse();
void SetglFragmentTextureMode(int mode);
int32_t GetSavedglFragmentTextureMode();
// Reads the stored choice ('CLsh' 5000) once per process; SaveColourShaderPrefs stores it.
void LoadColourShadersPrefs();
void SaveColourShaderPrefs();
// Lets the next LoadColourShadersPrefs read the stored choice again (an engine started anew).
void ForgetColourShadersPrefs();

// Queries of the list in use.
const COLOUR_SHADER_ENTRY* GetColourShadersList();
short GetNumColourShaderPlugins();
int32_t GetIndexedColourFXID(short position);
short GetColourFXIDIndex(long id);
const char* GetColourShaderPluginName(long id);
// The ARB entry's name as the catalogue gives it (designs: "FX Design 8"), not rewritten by its
// labels callback; other ids as GetColourShaderPluginName.
const char* GetColourShaderPluginGivenName(long id);
bool HasColourShaderInfoDialog(long id);
uint8_t DoPluginColourFXInfoDialog(short output, long id);
long GetColourPluginExtendedParameterNameLabels(short selector, ONEGLMOVIE* layer, char* text, long extra);
const COLOUR_SHADER_ENTRY* GetColourShaderPluginFlagsLabels(long id, uint32_t* flags, const char** label1,
                                                             const char** label2, const char** label3);
uint32_t GetColourProgramID(short slot, short position);
// The same, with the entry's program text loaded into the object first when it is not yet (the
// texts load when an entry is first drawn in a slot, not at set-up). Render task, in the slot's
// context; the bound fragment program is left as it was.
uint32_t GetLoadedColourProgramID(short slot, short position);
// Replaces a slot's program object at that position by a new, empty one (bound to the fragment
// program target) and answers its name; 0 out of range. Render task, in the slot's context.
uint32_t RenewColourProgramID(short slot, short position);
int32_t GetDefaultTextureProgramTargetType();
// Where the last load of a slot's program at that position failed (-1: it loaded).
int32_t GetColourProgramErrorPosition(short slot, short position);

// Callbacks of the catalogue's own entries (the editors themselves: editors.h).
// The colour FX id an output's gamma curve editor is working on (0 when none).
long GetEditedGammaShaderColourFX(int16_t output);
void GetTestColourPluginExtendedParameterNameLabels(int16_t selector, ONEGLMOVIE* layer, char* text, long extra);
int WriteColFXMask141HTML(unsigned long message, std::FILE* file, unsigned long extra);

// The message hook of all program code: formats nothing and keeps nothing.
template <typename... Args>
inline void SHADER_LOG(const char*, const Args&...) {}

// After a program load: when the GL has an error pending, logs the native-limits flag, the
// program error string with its position, and each pending error (file and line of the check).
void ReportProgramErrors(uint32_t target, const char* file, unsigned line);

// GL set-up per program slot with its context current: names the slot's program objects (their
// texts load on first use) (after SetUpColourShaders, textures.h,
// in the texture-upload context, which also keeps what it read of the GL).
void SetUpArbProgramsPreContext(short slot);

}  // namespace orv
