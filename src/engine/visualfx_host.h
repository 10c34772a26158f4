// The visual-FX plug-in host: loads the plug-ins of the program's plug-in folders, checks their
// interface version and layout before calling anything, introduces itself with the host
// function table, draws layers through them, asks them for parameter texts and forwards MIDI.
//
// Loading runs on the main thread before the render task starts; drawing on the render task.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/folders.h"
#include "core/seam.h"
#include "engine/layer.h"
#include "engine/visualfx_plugin_api.h"

namespace orv {

constexpr int kMaxExternalPlugins = 256;

struct ONE_EXTERNAL_PLUGIN {
    PluginBundle bundle;
    VisualFXPlugin_DrawProc draw = nullptr;
    VisualFXPlugin_MessagesProc messages = nullptr;
    int16_t initResult = 0;
    VisualFXPlugin_DoUserOptionsDialogProc optionsDialog = nullptr;
    VisualFXPlugin_DoUserThreadTickProc threadTick = nullptr;
    VisualFXPlugin_MidiInputProc midiInput = nullptr;
    const VISUALFX_PLUGIN_DEF* definitions = nullptr;
};

// Loads every plug-in of the plug-in folders (once; later calls do nothing).
void FindAllOrvaneGeometryPlugin();
// The filter: accepts and registers a visual-FX plug-in; false (with a log line) otherwise.
bool TestForGeometryPlugin(PluginBundle& bundle);
// Loads one plug-in file through the same filter (tests, and plug-ins named on the command line).
bool LoadVisualFXPluginFile(const std::string& path);
int16_t GetNumExternalPlugins();
const ONE_EXTERNAL_PLUGIN* GetExternalPlugin(int32_t index);
// The loaded plug-in that defines `fxId` (the first in load order), or null.
const ONE_EXTERNAL_PLUGIN* FindExternalPluginForFX(int32_t fxId);

bool RunRealPlugin(ONEGLMOVIE* layer);
bool OpenVisualFXPluginUserInfo(const ONE_EXTERNAL_PLUGIN* plugin, uint32_t pluginCode, int16_t outputIndex);
bool GetVisualFXPluginParameterInfo(const ONE_EXTERNAL_PLUGIN* plugin, uint8_t* block2696);
bool SendMidiNotesToVisualFXPlugin(int16_t channel, int16_t kind, int16_t data1, int16_t data2);
int32_t GetLayerParameterValueTranslatedForPlugin(int16_t layer, int32_t selector, float* value);
// Fills a draw block from the layer as it is being drawn.
void FillVisualFXDrawBlock(const ONEGLMOVIE* layer, const VISUALFX_PLUGIN_DEF* definitions, VISUALFX_PLUGIN_DRAW_BLOCK* block);

// The two host functions that reach higher subsystems (Art-Net input, sound input); they answer
// 0 until those subsystems fill them.
struct EngineVisualFXHostSeam : SeamTable {
    EngineVisualFXHostSeam() : SeamTable("EngineVisualFXHost", Subsystem::Engine) {}
    // The last DMX frame of Art-Net universe `universe`.
    SeamFn<int32_t(int16_t universe, const uint8_t** dmx)> ArtNetInput{this, "ArtNetInput"};
    // Starts sound input that calls `proc(context)` with each block.
    SeamFn<int32_t(void* context, void (*proc)(void*))> SoundInput{this, "SoundInput"};
};
EngineVisualFXHostSeam& EngineVisualFXHost();
// Plug-ins are started while the program registers its libraries, which can be before the sound
// input has filled `SoundInput`: a sound procedure asked for then is kept (10 at most) and
// installed by this call, which the sound input makes once it has filled the entry.
void InstallPendingVisualFXSoundProcs();

// Unloads every plug-in (tests; the program keeps them until it exits).
void UnloadAllVisualFXPlugins();

}  // namespace orv
