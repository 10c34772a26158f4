// Shared set-up of the engine tests: 32 live layers with default parameters, default seams,
// 25 frames per second.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/seam.h"
#include "engine/engine.h"
#include "engine/movie_open.h"
#include "engine/render.h"

namespace orvtest {

inline void ResetEngineState() {
    orv::ResetEngineSeams();
    orv::SetMaxOrvLayers(2, 32);
    orv::SetGLUpdateSpeedCode(orv::kDefaultUpdateSpeedCode);
    orv::SetSoloChannel(0);
    for (int o = 0; o < 4; ++o) orv::SetOutputOptions(o, 0, 0);
    for (int layer = 0; layer < 32; ++layer) {
        orv::ONEGLMOVIE* m = orv::GetGLMovie(layer);
        m->frameCount = 0;
        m->previousPlayMode = 0;
        m->frameAccumulator = 0;
        m->sinePhase = 0;
        m->bounceBackwards = 0;
        m->previousIntensity = 0;
        m->loopStart = 0;
        m->loopEnd = 0;
        m->nextFrame = 0;
        m->previousFrame = 0;
        for (auto& slot : m->parameters) {
            slot.value = 0.0f;
            orv::SetUpAutoFadingMove(&slot, nullptr, 0.0f);
            slot.changeCounter = 0;
            slot.previousValue = 0;
        }
        orv::ResetLayerParameters(0, layer);
        for (short row = 0; row < 32; ++row) orv::SetOrvIIILayerOutputEnableFromGUI(row, static_cast<short>(layer), 0);
    }
}

// One render-task parameter step of one layer, as the render task does it.
inline void StepLayer(int layer) {
    orv::ONEGLMOVIE* m = orv::GetGLMovie(layer);
    for (auto& slot : m->parameters) orv::UpdateOrvaneIIIAutoFades(&slot);
}

// The media library as the engine tests see it: (library, file) -> the file's path and the name
// the library gives it. Fixtures fill it and clear it; FindLibraryFile is the engine's file look-up
// over it (the movie source seam's FindLibraryFile).
struct LibraryFile {
    std::string path;
    std::string name;
};
inline std::map<std::pair<int, int>, LibraryFile>& LibraryFiles() {
    static std::map<std::pair<int, int>, LibraryFile> files;
    return files;
}
inline bool FindLibraryFile(int16_t library, int16_t file, std::string* path, std::string* name) {
    const auto it = LibraryFiles().find({library, file});
    if (it == LibraryFiles().end()) return false;
    *path = it->second.path;
    *name = it->second.name;
    return true;
}

// The media library's answers to the movie code in the engine's own tests (the library, which
// fills them in the program, sits above the engine): the files of LibraryFiles() and the YUV
// setting of the machine settings (null: the default, off); `direct` is the engine's own direct
// frame loading setting (0: off).
inline void FillTestMovieSource(int32_t (*yuv)() = nullptr, int32_t direct = 0) {
    const orv::SeamFiller fill(orv::Subsystem::Test);
    fill(orv::EngineMovieSource().FindLibraryFile, &FindLibraryFile);
    fill(orv::EngineMovieSource().YUVMovieSetting, yuv);
    orv::SetDirectFrameLoading(direct);
}

}  // namespace orvtest
