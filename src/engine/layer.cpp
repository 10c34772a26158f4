#include "engine/layer.h"

#include <cstring>

#include "engine/controllers.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"

namespace orv {
namespace {

std::array<ONEGLMOVIE, kMaxLayers> theGLMovie;

// Each record knows its own index from the start (start-up writes it again).
const bool gIndexesSet = [] {
    for (int i = 0; i < kMaxLayers; ++i) theGLMovie[static_cast<size_t>(i)].layerIndex = static_cast<int16_t>(i);
    return true;
}();

}  // namespace

ONEGLMOVIE* GetGLMovie(int32_t layer) {
    if (layer < 0 || layer >= GetNumOrv3Layers()) return nullptr;
    return &theGLMovie[static_cast<size_t>(layer)];
}

ONEGLMOVIE* GetGLMovieStorage(int32_t layer) {
    if (layer < 0 || layer >= kMaxLayers) return nullptr;
    return &theGLMovie[static_cast<size_t>(layer)];
}

void ResetLayerParameters(int32_t mode, int32_t layer) {
    if (!GetGLMovie(layer)) return;
    for (int32_t p = 0; p < kNumLayerParameters; ++p) {
        // The information parameters are answered from the movie and never written.
        if (p == 42 || p == 79) continue;
        int32_t def = 0;
        if (GetOrvIIIParamDefaultControlValue(static_cast<uint32_t>(p), &def)) SetOrvIIIParamFromController(layer, p, def);
    }
    if (mode == 1) SetOrvIIIParamFromController(layer, 7, 0);
    if (mode == 2) SetOrvIIIParamFromController(layer, 29, 1);
}

void ResetAllCurrentlyLoadedMovies() {
    ResetCurrentOrvaneControlPanelDisplayedFiles();
    const int32_t n = GetNumOrv3Layers();
    for (int32_t i = 0; i < n; ++i) theGLMovie[static_cast<size_t>(i)].loadedMovieKey.store(-1);
}

ORV_IMAGE_BUFFER* GetOrvaneIIIMovieGWorld(int32_t layer, int32_t* width, int32_t* height) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return nullptr;
    if (width) *width = m->movieBox.right;
    if (height) *height = m->movieBox.bottom;
    return m->imageBuffer;
}

int32_t GetOrvIIIMovieLoopPoints(int32_t layer, int32_t* in, int32_t* out) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return 0;
    if (in) *in = TruncToInt32(m->loopStart.load());
    if (out) *out = TruncToInt32(m->loopEnd.load());
    return m->frameCount.load();
}

void SetOrvaneMovieInfoString(int32_t layer, const char* text) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return;
    if (!text) {
        m->infoString[0] = 0;
        return;
    }
    std::strncpy(m->infoString, text, sizeof m->infoString - 1);
    m->infoString[sizeof m->infoString - 1] = 0;
}

}  // namespace orv
