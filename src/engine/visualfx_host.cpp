/*
 * Registers external visual-effect plug-ins and passes engine calls through to them. A bundle
 * found by the search or loaded by path must pass the interface checks before it is started and
 * given a slot; later calls find it by slot index or by effect id. Drawing copies the layer's
 * state into a block and hands that to the plug-in's draw entry. In the other direction, plug-ins
 * call back through one shared function table, and sound requests made before the sound service
 * exists wait in a queue until InstallPendingVisualFXSoundProcs replays them.
 */
#include "engine/visualfx_host.h"

#include <cstring>
#include <memory>

#include "core/logs.h"
#include "engine/media_server_device.h"
#include "engine/texture_load.h"
#include "shell/keyboard.h"

namespace orv {
namespace {

// Slots 0 to orvanePlugInLoadedCount - 1 are filled without gaps, so the loops below use them
// without a null test.
std::array<std::unique_ptr<ONE_EXTERNAL_PLUGIN>, kMaxExternalPlugins> theExternalPlugins;
int16_t orvanePlugInLoadedCount = 0;
bool gSearched = false;

EngineVisualFXHostSeam gHostServices;

// Looks the service up at call time, so a plug-in started before the service was filled in still
// reaches it later.
int32_t HostArtNet(int16_t u, const uint8_t** d) { return gHostServices.ArtNetInput(u, d); }
struct PendingSoundProc {
    void* context = nullptr;
    void (*proc)(void*) = nullptr;
};
// Requests are kept in order of arrival, with room for ten; a null procedure is not stored.
std::array<PendingSoundProc, 10> gPendingSoundProcs;
size_t gPendingSoundProcCount = 0;

int32_t HostSound(void* c, void (*p)(void*)) {
    // Before the sound input has filled the entry the request would go nowhere: keep it.
    if (gHostServices.SoundInput.get() == gHostServices.SoundInput.fallback()) {
        if (p && gPendingSoundProcCount < gPendingSoundProcs.size()) gPendingSoundProcs[gPendingSoundProcCount++] = {c, p};
        return 1;
    }
    return gHostServices.SoundInput(c, p);
}
int32_t HostParameter(int16_t layer, int32_t selector, float* value) {
    return GetLayerParameterValueTranslatedForPlugin(layer, selector, value) ? 1 : 0;
}

// One table serves every plug-in. It has static storage, so a plug-in may keep the pointer it
// receives at start.
VISUALFX_HOST_FUNCTIONS pluginExternalFunctions{};

void PluginLog(const std::string& path, const char* why) {
    printToLog(kLogWrite, kLogStartup, 0, 0, "Visual FX plug-in refused (%s): %s", why, path.c_str());
}

// An entry point may be absent: the result is then null, and callers test it before the call.
template <typename F>
F Entry(const PluginBundle& b, const char* name) {
    return reinterpret_cast<F>(b.Symbol(name));
}

}  // namespace

EngineVisualFXHostSeam& EngineVisualFXHost() { return gHostServices; }

// Does nothing while the sound service is still the fallback, leaving the queue intact for a later
// call. After a replay the count is zero, so calling again does not install the same procedures
// twice.
void InstallPendingVisualFXSoundProcs() {
    if (gHostServices.SoundInput.get() == gHostServices.SoundInput.fallback()) return;
    for (size_t i = 0; i < gPendingSoundProcCount; ++i)
        gHostServices.SoundInput(gPendingSoundProcs[i].context, gPendingSoundProcs[i].proc);
    gPendingSoundProcCount = 0;
}

bool TestForGeometryPlugin(PluginBundle& bundle) {
    // The interface description comes first: nothing else is touched when it is wrong.
    const auto* iface = static_cast<const VISUALFX_PLUGIN_INTERFACE*>(bundle.Symbol("VisualFXPlugin_Interface"));
    const auto* defs = static_cast<const VISUALFX_PLUGIN_DEF*>(bundle.Symbol("VisualFXPlugin_Definitions"));
    if (!defs) {
        PluginLog(bundle.path(), "no VisualFXPlugin_Definitions");
        return false;
    }
    if (!iface) {
        PluginLog(bundle.path(), "no VisualFXPlugin_Interface");
        return false;
    }
    if (iface->magic != VISUALFX_INTERFACE_MAGIC || iface->version != VISUALFX_INTERFACE_VERSION) {
        PluginLog(bundle.path(), "wrong interface version");
        return false;
    }
    // These structures cross the binary boundary by pointer. With a different definition size, for
    // example, stepping to the next entry of the definitions table would land in the middle of
    // one.
    if (iface->definitionSize != sizeof(VISUALFX_PLUGIN_DEF) || iface->drawBlockSize != sizeof(VISUALFX_PLUGIN_DRAW_BLOCK) ||
        iface->hostFunctionsSize != sizeof(VISUALFX_HOST_FUNCTIONS) ||
        iface->parameterInfoSize != sizeof(VISUALFX_PARAMETER_INFO_BLOCK)) {
        PluginLog(bundle.path(), "structure sizes differ from this program's");
        return false;
    }
    // Tested before the start message is sent, so a plug-in without a free slot is refused without
    // having been started.
    if (orvanePlugInLoadedCount >= kMaxExternalPlugins) {
        PluginLog(bundle.path(), "too many plug-ins");
        return false;
    }
    auto p = std::make_unique<ONE_EXTERNAL_PLUGIN>();
    p->definitions = defs;
    p->messages = Entry<VisualFXPlugin_MessagesProc>(bundle, "VisualFXPlugin_Messages");
    // The table must be complete before the start message below, because the plug-in can call back
    // from inside it.
    pluginExternalFunctions.GetArtNetUniverseInputData = HostArtNet;
    pluginExternalFunctions.InstallTheExternalDefaultSoundInputProcessingProc = HostSound;
    pluginExternalFunctions.GetLayerParameterValueTranslatedForPlugin = HostParameter;
    pluginExternalFunctions.layerCount = GetNumOrv3Layers();
    p->draw = Entry<VisualFXPlugin_DrawProc>(bundle, "VisualFXPlugin_Draw");
    p->optionsDialog = Entry<VisualFXPlugin_DoUserOptionsDialogProc>(bundle, "VisualFXPlugin_DoUserOptionsDialog");
    p->threadTick = Entry<VisualFXPlugin_DoUserThreadTickProc>(bundle, "VisualFXPlugin_DoUserThreadTick");
    p->midiInput = Entry<VisualFXPlugin_MidiInputProc>(bundle, "VisualFXPlugin_MidiInput");
    // The start result is only recorded; registration goes on whatever it is.
    if (p->messages)
        p->initResult = static_cast<int16_t>(p->messages(VISUALFX_MESSAGE_START, &p->bundle, &pluginExternalFunctions));
    // The definitions and entry points lie inside the loaded library, so the record has to own the
    // bundle for as long as they are used.
    p->bundle = std::move(bundle);
    theExternalPlugins[static_cast<size_t>(orvanePlugInLoadedCount++)] = std::move(p);
    return true;
}

void FindAllOrvaneGeometryPlugin() {
    if (gSearched) return;
    // Later calls return at once until UnloadAllVisualFXPlugins clears the flag.
    gSearched = true;
    FindAllPlugins([](PluginBundle& b) { return TestForGeometryPlugin(b); });
}

bool LoadVisualFXPluginFile(const std::string& path) {
    PluginBundle b = PluginBundle::Load(path);
    if (!b.loaded()) {
        PluginLog(path, "cannot be loaded");
        return false;
    }
    return TestForGeometryPlugin(b);  // a refused bundle is unloaded when `b` goes
}

int16_t GetNumExternalPlugins() { return orvanePlugInLoadedCount; }

// The pointer stays owned by the registry and is valid until the plug-ins are unloaded.
const ONE_EXTERNAL_PLUGIN* GetExternalPlugin(int32_t index) {
    if (index < 0 || index >= orvanePlugInLoadedCount) return nullptr;
    return theExternalPlugins[static_cast<size_t>(index)].get();
}

const ONE_EXTERNAL_PLUGIN* FindExternalPluginForFX(int32_t fxId) {
    for (int i = 0; i < orvanePlugInLoadedCount; ++i) {
        const ONE_EXTERNAL_PLUGIN* p = theExternalPlugins[static_cast<size_t>(i)].get();
        // The table has no count: it ends at the first entry whose magic differs. If two plug-ins
        // define the same effect id, the one loaded first is returned.
        for (const VISUALFX_PLUGIN_DEF* d = p->definitions; d && d->magic == VISUALFX_DEF_MAGIC; ++d)
            if (d->fxId == fxId) return p;
    }
    return nullptr;
}

void FillVisualFXDrawBlock(const ONEGLMOVIE* m, const VISUALFX_PLUGIN_DEF* defs, VISUALFX_PLUGIN_DRAW_BLOCK* b) {
    // Clears padding and any field not set below, so the plug-in does not read stale stack
    // contents.
    std::memset(b, 0, sizeof *b);
    // Each parameter is loaded separately, so the block is not one atomic snapshot of the layer.
    auto P = [m](int n) { return m->parameters[static_cast<size_t>(n)].value.load(); };
    b->definitions = defs;
    b->layerFrameCounter = m->layerFrameCounter.load();
    b->currentTexture = m->currentTexture;
    b->viewport[0] = m->vpX;
    b->viewport[1] = m->vpY;
    b->viewport[2] = m->vpW;
    b->viewport[3] = m->vpH;
    int32_t textureWidth = 0, textureHeight = 0;
    GetLayerTextureSize(m, &textureWidth, &textureHeight);
    b->textureWidth = static_cast<float>(textureWidth);
    b->textureHeight = static_cast<float>(textureHeight);
    b->drawSize = m->drawSize;
    b->drawAbsSize = m->drawAbsSize;
    b->drawAspectY = m->drawAspectY;
    b->drawAspectX = m->drawAspectX;
    b->drawStrobeAlpha = m->drawStrobeAlpha;
    b->drawXPos = m->drawXPos;
    b->drawYPos = m->drawYPos;
    b->zRotation = m->parameters[2].angle.load();
    b->xRotation = m->parameters[3].angle.load();
    b->yRotation = m->parameters[4].angle.load();
    b->drawTextureAspect = m->drawTextureAspect;
    for (int i = 0; i < 8; ++i) b->corners[i] = P(19 + i);
    b->intensity = P(7);
    b->colourFxId = static_cast<int16_t>(TruncToInt32(P(11)));
    for (int i = 0; i < 3; ++i) b->colourFxParameters[i] = P(8 + i);
    b->geometryFxId = static_cast<int16_t>(TruncToInt32(P(13)));
    // The first eight effect parameters are not contiguous in the layer: two sit at 35 and 36, the
    // other six at 44 to 49. Parameters 9 to 20 are the unbroken run 50 to 61.
    static constexpr int kFx[8] = {35, 36, 44, 45, 46, 47, 48, 49};
    for (int i = 0; i < 8; ++i) b->fxParameters1to8[i] = P(kFx[i]);
    b->layerIndex = m->layerIndex;
    b->layerCount = GetNumOrv3Layers();
    b->fragmentTarget = m->fragmentTarget;
    for (int i = 0; i < 12; ++i) b->fxParameters9to20[i] = P(50 + i);
}

bool RunRealPlugin(ONEGLMOVIE* layer) {
    if (!layer) return false;
    const ONE_EXTERNAL_PLUGIN* p = FindExternalPluginForFX(layer->drawFxId);
    if (!p || !p->draw) return false;
    // The block lives on this stack frame, so the plug-in may use it only during the draw call.
    VISUALFX_PLUGIN_DRAW_BLOCK block;
    FillVisualFXDrawBlock(layer, p->definitions, &block);
    // Only the low byte of the plug-in's answer counts: 0x100 reads as false, 0x101 as true.
    return (p->draw(&block) & 0xFF) != 0;
}

bool OpenVisualFXPluginUserInfo(const ONE_EXTERNAL_PLUGIN* p, uint32_t pluginCode, int16_t) {
    // The plug-in's dialog takes the keyboard: the application's own key handling is off while
    // it is up, and on again afterwards.
    KeyChecking(0);
    bool result = false;
    // A missing plug-in or dialog entry leaves the result false and still reaches the call that
    // turns key handling back on.
    if (p && p->optionsDialog) result = (p->optionsDialog(const_cast<PluginBundle*>(&p->bundle), pluginCode) & 0xFF) != 0;
    KeyChecking(1);
    return result;
}

// Uses the same message entry as the start message, with the caller's block as first argument and
// no host table.
bool GetVisualFXPluginParameterInfo(const ONE_EXTERNAL_PLUGIN* p, uint8_t* block) {
    if (!p || !p->messages || !block) return false;
    return (p->messages(VISUALFX_MESSAGE_PARAMETER_INFO, block, nullptr) & 0xFF) != 0;
}

bool SendMidiNotesToVisualFXPlugin(int16_t channel, int16_t kind, int16_t data1, int16_t data2) {
    // Translates the kind into a MIDI status byte with the channel bits left zero, since the
    // channel travels as its own argument. Kind 1 gives 0x90, note on; kind 9 gives 0xE0, pitch
    // bend. Unknown kinds reach no plug-in.
    int16_t status = 0;
    switch (kind) {
        case 1: status = 0x90; break;
        case 2: status = 0x80; break;
        case 4: status = 0xC0; break;
        case 7: status = 0xB0; break;
        case 8: status = 0xA0; break;
        case 9: status = 0xE0; break;
        default: return false;
    }
    bool result = false;
    for (int i = 0; i < orvanePlugInLoadedCount; ++i) {
        const ONE_EXTERNAL_PLUGIN* p = theExternalPlugins[static_cast<size_t>(i)].get();
        // Every plug-in with a MIDI entry gets the message; the value returned is the answer of
        // the last one.
        if (p->midiInput) result = (p->midiInput(channel, status, data1, data2) & 0xFF) != 0;
    }
    return result;
}

// Maps the plug-in interface's selector numbers to the engine's parameter indices: selector 24
// reads parameter 16, for example. On a bad layer, unknown selector or null pointer it returns 0
// and leaves the output untouched.
int32_t GetLayerParameterValueTranslatedForPlugin(int16_t layer, int32_t selector, float* value) {
    if (layer < 0 || layer >= kMaxLayers || !value) return 0;
    int parameter = -1;
    switch (selector) {
        case 20: parameter = 28; break;
        case 21: parameter = 29; break;
        case 22: parameter = 30; break;
        case 23: parameter = 31; break;
        case 24: parameter = 16; break;
        case 25: parameter = 1; break;
        case 30: parameter = 39; break;
        case 47: parameter = 33; break;
        case 100: parameter = 37; break;
        default: return 0;
    }
    *value = GetGLMovieStorage(layer)->parameters[static_cast<size_t>(parameter)].value.load();
    return 1;
}

void UnloadAllVisualFXPlugins() {
    // Queued sound procedures point into plug-in code, so they are dropped before the libraries
    // go.
    gPendingSoundProcCount = 0;
    for (auto& p : theExternalPlugins) p.reset();
    orvanePlugInLoadedCount = 0;
    gSearched = false;
}

}  // namespace orv
