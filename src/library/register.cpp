#include "library/register.h"

#include <string>

#include "core/seam.h"
#include "engine/movie_open.h"
#include "engine/param_text.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "library/extra_folders.h"
#include "library/layer_cues.h"
#include "library/library_window.h"
#include "library/media_library.h"
#include "library/media_prefs.h"
#include "library/preset_commands.h"
#include "library/preset_devices.h"
#include "library/presets.h"
#include "shell/appleevents.h"
#include "shell/prefsdialog.h"
#include "shell/keyboard.h"

namespace orv {

namespace {

void StartupScan() { OrvaneIIIFindLibraryFiles(0, 0); }

// Layers find their movie and still files through the library index.
bool FindLayerFile(int16_t library, int16_t file, std::string* path, std::string* name) {
    LIBRARY_FILE_SPEC spec;
    if (!FindLibraryFileForLayer(library, file, &spec)) return false;
    if (path) *path = spec.path;
    if (name) *name = spec.name;
    return true;
}

// The seams and frame steps of the render engine that the library fills.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::Library);
    AddFrameStep(FramePhase::PresetCommands, &CheckForPresetCommandsMP, Subsystem::Library);
    fill(EngineControl().OrvaneIIIFindLibraryFiles, &StartupScan);
    fill(EngineMovieSource().FindLibraryFile, &FindLayerFile);
    // A file's stored timecode override, taken over by the layer that opens it.
    fill(EngineMovieSource().CheckForOverrideTimecode, &OrvVCheckForOverideTimecodeOrvaneFolderIndexed);
    // The extra library folders: stored with the layer device, enabled remotely by parameter.
    fill(EngineMediaServer().SecondaryLibrariesMessages, &SecondaryLibrariesMessages);
    fill(EngineMediaServer().SecondaryLibrariesCheckForRemoteEnables, &SecondaryLibrariesCheckForRemoteEnables);
    fill(EngineControl().SetOrvVLibraryFolderParameterValues, &SetOrvVLibraryFolderParameterValues);
    // The library window's lists (its window waits for the toolkit's panes); filling the preset
    // list reads the preset file.
    fill(EngineMediaServer().MakeOrvIIIFilelistWindow, &MakeOrvIIIFilelistWindow);
    fill(EngineMediaServer().SaveAllPresets, &SaveAllPresets);
    // The preset cue device (68): cues that run a preset.
    fill(EngineMediaServer().RegisterOrvIIIPresetDevice, &RegisterOrvIIIPresetDevice);
    // Device 60's layer cues.
    fill(EngineMediaServer().OrvaneIIICueListControlOut, &OrvaneIIICueListControlOut);
    fill(EngineMediaServer().OrvaneIIICueListCommandString, &OrvaneIIICueListCommandString);
    fill(EngineMediaServer().OrvaneIIICueListEditType, &OrvaneIIICueListEditType);
    fill(EngineMediaServer().OrvaneIIICueListSpecialData, &OrvaneIIICueListSpecialData);
    // Library and file names and the movie information in parameter texts.
    fill(EngineParamText().orvaneIIIFolderGetLibraryName, &orvaneIIIFolderGetLibraryName);
    fill(EngineParamText().OrvIIIFindFileInOrvaneFolderIndexed, &OrvIIIFindFileInOrvaneFolderIndexed);
    fill(EngineParamText().GetLibraryFileMovieInfoString, &GetLibraryFileMovieInfoString);
    fill(EngineParamText().CountLibraryFilesInThisFolder, &CountLibraryFilesInThisFolder);
}

// Control with a preset key runs that preset.
void FillShellSeams() {
    SeamFiller fill(Subsystem::Library);
    // A preset asked for by another program (the run-preset event).
    fill(AppleEventActions().PutPresetInCommandBuffer,
         +[](short source, short preset) { return PutPresetInCommandBuffer(source, preset); });
    fill(AppPreferenceSetters().SavePresetMode, [](short op, long v) -> long { return SavePresetMode(op, v); });
    // This machine's own preset id (0 none, 1-20).
    fill(AppPreferenceSetters().RemotePresetIDMode,
         [](short op, long v) -> long { return RemotePresetIDMode(op, static_cast<unsigned long>(v)); });
    fill(KeyHooks().dotmuraPresetButtonOveride, &OrvaneIIIPresetButtonPress);
}

}  // namespace

void RegisterLibrary() {
    FillEngineSeams();
    FillShellSeams();
}

}  // namespace orv
