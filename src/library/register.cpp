#include "library/register.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/layer_panel_editing.h"
#include "engine/movie_open.h"
#include "engine/param_text.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "library/cue_editor_window.h"
#include "library/extra_folders.h"
#include "library/layer_cues.h"
#include "library/library_window.h"
#include "library/library_window_ui.h"
#include "library/media_library.h"
#include "library/media_prefs.h"
#include "library/preset_commands.h"
#include "library/preset_devices.h"
#include "library/presets.h"
#include "shell/appleevents.h"
#include "shell/eventloop.h"
#include "shell/prefsdialog.h"
#include "shell/keyboard.h"
#include "shell/window/GenDrawing.h"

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
// The layer control panel's FX lists (in the library's sorted order) and its file preview.
void FillLayerPanelSeams() {
    SeamFiller fill(Subsystem::Library);
    LayerPanelListsSeam& s = LayerPanelLists();
    fill(s.SortedColourFXIds, [] {
        std::vector<int32_t> ids;
        const int32_t n = AddColourFXToColourFXList();
        for (int16_t i = 0; i < n; ++i) ids.push_back(FindIndexedColourFXIDFromSortedList(i));
        return ids;
    });
    fill(s.SortedGeometryFXIds, [] {
        std::vector<int32_t> ids;
        const int32_t n = AddGeometryFXToGeometryFXList();
        for (int16_t i = 0; i < n; ++i) ids.push_back(FindIndexedGeometryFXIDFromSortedList(i));
        return ids;
    });
    fill(s.EditOrvaneIIIParameterScrollingNumberCueEditWindow, &EditOrvaneIIIParameterScrollingNumberCueEditWindow);
    fill(s.DrawMovieFilePicturePreview, [](int16_t library, int16_t file, Rect* rect) {
        const LIBRARY_PICTURE* picture = GetLibraryMovieGWorldPictFromFile(library, file);
        if (picture == nullptr || rect == nullptr || picture->width <= 0 || picture->height <= 0) return;
        // Fitted into the rect, nearest texel per pixel.
        const int w = rect->right - rect->left, h = rect->bottom - rect->top;
        const double scale = std::min(static_cast<double>(w) / picture->width, static_cast<double>(h) / picture->height);
        const int dw = static_cast<int>(picture->width * scale), dh = static_cast<int>(picture->height * scale);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                const size_t at = (static_cast<size_t>(y * picture->height / dh) * static_cast<size_t>(picture->width) +
                                   static_cast<size_t>(x * picture->width / dw)) * 4;
                if (at + 2 >= picture->pixels.size()) continue;
                const uint32_t argb = 0xFF000000u | (static_cast<uint32_t>(picture->pixels[at + 2]) << 16) |
                                      (static_cast<uint32_t>(picture->pixels[at + 1]) << 8) | picture->pixels[at];
                const short h0 = static_cast<short>(rect->left + x), v0 = static_cast<short>(rect->top + y);
                Rect dot{v0, h0, static_cast<short>(v0 + 1), static_cast<short>(h0 + 1)};
                EraseCRect(&dot, 0, argb);
            }
    });
}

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
    AddIdlePassRow(Subsystem::Library, 0, &LibraryWindowIdle);
    FillEngineSeams();
    FillShellSeams();
    FillLayerPanelSeams();
}

}  // namespace orv
