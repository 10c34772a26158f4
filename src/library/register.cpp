#include "library/register.h"

#include <string>

#include "engine/movie_open.h"
#include "engine/seams.h"
#include "library/media_library.h"
#include "library/presets.h"
#include "shell/keyboard.h"

namespace orv {
namespace {

void StartupScan() { OrvaneIIIFindLibraryFiles(0, 0); }

// Layers find their movie and still files through the library index.
bool FindLibraryFileForLayer(int16_t library, int16_t file, std::string* path, std::string* name) {
    LIBRARY_FILE_SPEC spec;
    if (!OrvaneIIIfindFileInOrvaneFolderIndexing(&spec, library, file)) return false;
    if (path) *path = spec.path;
    if (name) *name = spec.name;
    return true;
}

void FillEngineSeams() {
    EngineControlSeam control{};
    control.CheckForPresetCommandsMP = CheckForPresetCommandsMP;
    control.OrvaneIIIFindLibraryFiles = StartupScan;
    RegisterEngineControl(control);
    EngineMovieSourceSeam movies{};
    movies.FindLibraryFile = FindLibraryFileForLayer;
    RegisterEngineMovieSource(movies);
    EngineMediaServerSeam server{};
    // The library window itself is not made here; its lists are: the preset list reads the
    // preset file.
    server.MakeOrvIIIFilelistWindow = AddPresetFXToPresetFXList;
    server.SaveAllPresets = SaveAllPresets;
    RegisterEngineMediaServer(server);
}

// Control with a preset key runs that preset.
void FillShellSeams() {
    SeamFiller fill(Subsystem::Library);
    fill(KeyHooks().dotmuraPresetButtonOveride, &OrvaneIIIPresetButtonPress);
}

}  // namespace

void RegisterLibrary() {
    FillEngineSeams();
    FillShellSeams();
}

}  // namespace orv
