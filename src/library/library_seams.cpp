#include "library/library_seams.h"
#include "library/register.h"

#include "engine/movie_open.h"
#include "engine/seams.h"
#include "library/media_library.h"
#include "library/presets.h"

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

void StartupScan() { OrvaneIIIFindLibraryFiles(0, 0); }

// Layers find their movie and still files through the library index.
bool FindLibraryFileForLayer(int16_t library, int16_t file, std::string* path, std::string* name) {
    LIBRARY_FILE_SPEC spec;
    if (!OrvaneIIIfindFileInOrvaneFolderIndexing(&spec, library, file)) return false;
    if (path) *path = spec.path;
    if (name) *name = spec.name;
    return true;
}

}  // namespace

ServiceSeam<LibraryRemoteServices> gLibraryRemoteServices(
    "presets: machine settings and broadcast", LibraryRemoteServices{NoSetting, NoSetting, NoQueuePreset, NoKeys});
ServiceSeam<LibrarySequencerServices> gLibrarySequencerServices("presets: show cue of a preset",
                                                                LibrarySequencerServices{NoShowCue});
ServiceSeam<LibraryKeyPatchServices> gLibraryKeyPatchServices("presets: key-patch keys",
                                                              LibraryKeyPatchServices{NoKey});
ServiceSeam<LibraryHudServices> gLibraryHudServices("presets: HUD highlight",
                                                    LibraryHudServices{NoHighlight, NoTextures, NoInputs});

void RegisterLibrary() {
    EngineControlSeam control{};
    control.CheckForPresetCommandsMP = CheckForPresetCommandsMP;
    control.OrvaneIIIFindLibraryFiles = StartupScan;
    RegisterEngineControl(control);
    EngineMovieSourceSeam movies{};
    movies.FindLibraryFile = FindLibraryFileForLayer;
    RegisterEngineMovieSource(movies);
    EngineMediaServerSeam server{};
    // The library window itself is not made here; its lists are: the preset list reads the
    // preset file and installs the preset keys.
    server.MakeOrvIIIFilelistWindow = AddPresetFXToPresetFXList;
    server.SaveAllPresets = SaveAllPresets;
    RegisterEngineMediaServer(server);
}

}  // namespace orv
