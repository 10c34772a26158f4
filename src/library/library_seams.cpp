#include "library/library_seams.h"

namespace orv {
namespace {

bool NoSetting() { return false; }
void NoQueuePreset(int32_t, int32_t, int32_t) {}
void NoKeys() {}
bool NoShowCue(const char*) { return false; }
void NoHighlight(int16_t) {}
void NoTextures() {}
int32_t NoInputs() { return 0; }
bool NoKey(int16_t, int16_t*) { return false; }

}  // namespace

ServiceSeam<LibraryRemoteServices> gLibraryRemoteServices(
    "presets: machine settings and broadcast", LibraryRemoteServices{NoSetting, NoSetting, NoQueuePreset, NoKeys});
ServiceSeam<LibrarySequencerServices> gLibrarySequencerServices("presets: show cue of a preset",
                                                                LibrarySequencerServices{NoShowCue});
ServiceSeam<LibraryKeyPatchServices> gLibraryKeyPatchServices("presets: key-patch keys",
                                                              LibraryKeyPatchServices{NoKey});
ServiceSeam<LibraryHudServices> gLibraryHudServices("presets: HUD highlight",
                                                    LibraryHudServices{NoHighlight, NoTextures, NoInputs});

}  // namespace orv
