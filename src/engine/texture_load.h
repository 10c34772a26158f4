// Layer textures: the three movie textures of a layer (A, B, C) in rotation, their load states,
// the upload of a drawn frame, the texture a layer shows, and the movie timer that asks each
// layer's movie for its next frame.
//
// Threads. The render task only rotates (TextureDoubleBufferFlags(1)) and asks whether uploads
// are pending (mode 3); it is also the only writer of `currentTexture`. Everything else runs on
// the movie thread (the thread that fires the movie timer, with the texture-upload context
// current). The hand-off is the layer's atomic `textureLoadState`; each transition has one
// writer: the movie thread moves X_LOAD -> X_LOADING -> X_LOCKEDUPLOAD -> X_LOADED and makes the
// load-time states, the render task moves X_LOADED -> next X_LOAD.
#pragma once

#include <array>
#include <cstdint>

#include "core/seam.h"
#include "engine/layer.h"
#include "platform/gl/gl.h"

namespace orv {

enum TextureLoadStates : int32_t {
    kNewMovie = 0,
    kBlack = 1,
    kA_LOAD = 2, kA_LOADING = 3, kA_LOCKEDUPLOAD = 4, kA_LOADED = 5,
    kB_LOAD = 6, kB_LOADING = 7, kB_LOCKEDUPLOAD = 8, kB_LOADED = 9,
    kC_LOAD = 10, kC_LOADING = 11, kC_LOCKEDUPLOAD = 12, kC_LOADED = 13,
    kD_LOAD = 14, kD_LOADING = 15, kD_LOCKEDUPLOAD = 16, kD_LOADED = 17,
};
extern const std::array<const char*, 18> loadState_s;

void NewTextureLoadState(ONEGLMOVIE* layer, uint32_t state);
bool TextureDoubleBufferFlags(int16_t mode);
uint32_t GetLastLoadedMovieTexture(ONEGLMOVIE* layer);
bool UpdateBuffersWhenPlayingAudio(ONEGLMOVIE* layer);
void UpdateTexture(int32_t layerIndex);
void UpdateTheCurrentFrame(ONEGLMOVIE* layer);

// Texture formats of a pixel format code; false (nothing written) for an unknown code.
bool GetGLMovieTextureAttributes(uint32_t code, GLint* internalFormat, GLenum* format, GLenum* type);
void SetUpMovieTexture(ONEGLMOVIE* layer);
// Movie thread (or before the threads start): the layer's textures become the 1 x 1 black
// placeholder.
void SetUpDummyTinyMovieTexture(ONEGLMOVIE* layer);
// Render task: asks the movie thread for the placeholder at its next firing.
void RequestDummyTinyMovieTexture(ONEGLMOVIE* layer);
// Movie thread (or before the threads start): sets the movie's image size (`movieBox`,
// `movieWidth`, `movieHeight`) and publishes it as the size of the layer's movie textures.
void SetLayerMovieBox(ONEGLMOVIE* layer, int32_t width, int32_t height);
// Render task: the size of the picture the layer shows: its source's when it takes one from
// elsewhere, else its movie textures'.
void GetLayerTextureSize(const ONEGLMOVIE* layer, int32_t* width, int32_t* height);
uint32_t GetTextureIDAndTextureSizeForLayerMovie(ONEGLMOVIE* layer, int32_t layerIndex, int32_t* width, int32_t* height);
// The layer's visibility in a mix or output as its control panel holds it (solo layer included).
bool isThisLayerVisible(int16_t mix, int16_t layer);
// The shared 1 x 1 black and white rectangle textures of movie layers (made on first use in the
// upload context).
uint32_t GetTinyBlackTextureForMovieLayerID();
uint32_t GetTinyWhiteTextureForMovieLayerID();
// A layer with nothing to show (no movie, a file that did not open, a live input not yet there)
// shows this fully transparent texel: it draws nothing over the layers under it. The tiny black
// texture stays opaque for the open-white setting's "black".
uint32_t GetNoPictureTextureForMovieLayerID();

// Texture sources of the subsystems above the engine: the composited mixes, the live video
// inputs (and their idle time) and the open-white preference. Each answers "nothing there" until
// they are filled.
struct EngineTextureSourceSeam : SeamTable {
    EngineTextureSourceSeam() : SeamTable("EngineTextureSources", Subsystem::Engine) {}
    SeamFn<int32_t()> OpenWhiteMode{this, "OpenWhiteMode"};  // 0 off, 1 white, 2 black
    SeamFn<uint32_t(int32_t mix, int32_t* width, int32_t* height)> GetKelmarCompositeMixPBufferImage{
        this, "GetKelmarCompositeMixPBufferImage"};
    SeamFn<uint32_t(int32_t input, int32_t* width, int32_t* height)> GetVideoInputpBufferIDSize{
        this, "GetVideoInputpBufferIDSize"};
    SeamFn<float(int32_t input)> GetVideoInputAspectRatioCompensation{
        this, "GetVideoInputAspectRatioCompensation", [](int32_t) { return 1.0f; }};
    // The video inputs' idle time, given when `source` is the timer chosen for it; the movie
    // timer calls it with source 1 on every firing.
    SeamFn<int16_t(int16_t source)> VideoInputNullProcess{this, "VideoInputNullProcess"};
};
EngineTextureSourceSeam& EngineTextureSources();

// The movie timer (fired once per render frame) and the movies-task timer.
void orvaneIIITimerAction();
void orvaneIIITimerMoviesTask();
// How often the movies task has run since the process started.
uint64_t GetMoviesTaskRunCount();
// When `ownThread` is set, starts the movie thread: it runs the movie timer at once whenever the
// render task fires it, and the movies task every 20 ms when no firing came in that time. Without
// it the program (or a test) calls ServiceMovieTimer on its own thread.
bool InstallTaskNeededSoonerCallback(bool ownThread = false);
bool MovieTimerThreadRunning();
// Marks the movie timer due: the render task hands the frame's movie control to the movie timer.
void FireUserLoopNow();
// Asks the layer's open movie for frame `frame` at movie time `time`; false without a movie.
bool SeekLayerMovie(int32_t layer, int32_t frame, int64_t time);
// Forgets every GL texture name of the movie layers (after the contexts were made anew).
void ForgetMovieTextureNames();
void StopMovieTimerThread();
// Runs the movie timer when the render task fired it since the last call; true when it ran.
bool ServiceMovieTimer();

// Whether the YUV upload path is available (GL_MESA_ycbcr_texture); '2vuy' and 'yuvs' images
// are uploaded as BGRA converted on the movie thread when it is not.
bool HaveYCbCrTextures();

}  // namespace orv
