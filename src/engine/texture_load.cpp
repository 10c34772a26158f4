#include "engine/texture_load.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/logs.h"
#include "engine/layer_thumbnails.h"
#include "engine/media_server_device.h"
#include "engine/movie_direct_reader.h"
#include "engine/movie_open.h"
#include "engine/movie_sound.h"
#include "engine/play_modes.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "platform/threads/threads.h"

#ifndef GL_YCBCR_MESA
#define GL_YCBCR_MESA 0x8757
#endif
#ifndef GL_UNSIGNED_SHORT_8_8_MESA
#define GL_UNSIGNED_SHORT_8_8_MESA 0x85BA
#endif
#ifndef GL_UNSIGNED_SHORT_8_8_REV_MESA
#define GL_UNSIGNED_SHORT_8_8_REV_MESA 0x85BB
#endif

namespace orv {

const std::array<const char*, 18> loadState_s = {
    "NewMovie", "black",  "A_LOAD", "A_LOADING", "A_LOCKEDUPLOAD", "A_LOADED", "B_LOAD", "B_LOADING", "B_LOCKEDUPLOAD",
    "B_LOADED", "C_LOAD", "C_LOADING", "C_LOCKEDUPLOAD", "C_LOADED", "D_LOAD", "D_LOADING", "D_LOCKEDUPLOAD", "D_LOADED"};

namespace {

constexpr int kLayerLibrary = 28, kLayerFile = 29, kLayerCurrentFrame = 37;

std::atomic<uint32_t> gTinyBlack{0}, gTinyWhite{0}, gNoPicture{0};
std::atomic<int> gHaveYCbCr{-1};
std::atomic<bool> gInstalled{false};

// The movie thread (optional) and the firing hand-off.
std::mutex gTimerLock;
std::condition_variable gTimerWake;
std::atomic<bool> gTimerDue{false};
std::atomic<bool> gTimerThreadRun{false};
std::thread gTimerThread;

// The movies task: its period on the movie thread, its runs and the time of the last one.
using MovieClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kMoviesTaskPeriod{20};
std::atomic<uint64_t> gMoviesTaskRuns{0};
std::atomic<MovieClock::rep> gMoviesTaskLast{0};
MovieClock::time_point MoviesTaskLastRun() { return MovieClock::time_point(MovieClock::duration(gMoviesTaskLast.load())); }

EngineTextureSourceSeam gTextureSources;

// The movie thread's real-time priority, below the render task's (40).
constexpr int kMovieThreadPriority = 39;

// How long an upload waits at most for the drawing in flight (see UpdateTexture).
constexpr uint64_t kUploadFenceTimeout = 100ull * 1000 * 1000;

// Scratch for the BGRA fallback of YUV images (movie thread only).
std::vector<uint8_t> gConvertScratch;

uint32_t MakeTinyTexture(uint8_t value, uint8_t alpha = 255) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
    const uint8_t px[4] = {value, value, value, alpha};
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    return t;
}

void TimerThreadBody() {
    platform::NameCurrentThread("orv-movies");  // for top, debuggers and profilers
    // Every frame's upload lies between the render task's frame and the next one shown: the thread
    // runs right below the render task. At normal priority it waited for a processor behind every
    // other busy process after each wake-up (milliseconds per frame on a loaded machine). A refusal
    // is reported once by the threads layer and the thread runs on at normal priority.
    platform::RequestFifoPriority(platform::CurrentThread(), kMovieThreadPriority);
    platform::GlContext* upload = GetTextureUploadContext();
    if (upload) upload->MakeCurrent();
    while (gTimerThreadRun.load()) {
        {
            std::unique_lock<std::mutex> lock(gTimerLock);
            gTimerWake.wait_for(lock, kMoviesTaskPeriod, [] { return gTimerDue.load() || !gTimerThreadRun.load(); });
        }
        if (!gTimerThreadRun.load()) break;
        // The frame's movie control (which ends with the movies task); without a firing, the
        // movies still get their decoding time every period.
        if (!ServiceMovieTimer() && MovieClock::now() - MoviesTaskLastRun() >= kMoviesTaskPeriod) orvaneIIITimerMoviesTask();
    }
    platform::GlContext::ReleaseCurrent();
}

}  // namespace

// ---- Load states -------------------------------------------------------------------------------
void NewTextureLoadState(ONEGLMOVIE* layer, uint32_t state) {
    if (!layer || state >= loadState_s.size()) return;
    layer->textureLoadState.store(static_cast<int32_t>(state));
}

bool TextureDoubleBufferFlags(int16_t mode) {
    const int32_t layers = GetNumOrv3Layers();
    if (mode == 3) {
        for (int32_t i = 0; i < layers; ++i) {
            const int32_t s = GetGLMovie(i)->textureLoadState.load();
            if (s == kA_LOADING || s == kB_LOADING || s == kC_LOADING) return true;
        }
        return false;
    }
    if (mode != 1) return false;
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        const int32_t s = m->textureLoadState.load();
        switch (s) {
            case kNewMovie:
            case kBlack: m->currentTexture = GetNoPictureTextureForMovieLayerID(); break;
            case kA_LOADING: m->currentTexture = m->textureC; m->waitedFrames.fetch_add(1); break;
            case kA_LOADED: m->currentTexture = m->textureA; m->textureLoadState.store(kB_LOAD); break;
            case kB_LOADING: m->currentTexture = m->textureA; m->waitedFrames.fetch_add(1); break;
            case kB_LOADED: m->currentTexture = m->textureB; m->textureLoadState.store(kC_LOAD); break;
            case kC_LOADING: m->currentTexture = m->textureB; m->waitedFrames.fetch_add(1); break;
            case kC_LOADED: m->currentTexture = m->textureC; m->textureLoadState.store(kA_LOAD); break;
            default: break;
        }
    }
    return false;
}

uint32_t GetLastLoadedMovieTexture(ONEGLMOVIE* layer) {
    if (!layer) return GetTinyBlackTextureForMovieLayerID();
    const uint32_t c = layer->currentTexture;
    if (c != 0) {
        if (c == layer->textureA) return layer->textureC;
        if (c == layer->textureB) return layer->textureA;
        if (c == layer->textureC) return layer->textureB;
    }
    return GetTinyBlackTextureForMovieLayerID();
}

bool UpdateBuffersWhenPlayingAudio(ONEGLMOVIE* layer) {
    if (!layer->playingWithAudio) return false;
    int32_t s = layer->textureLoadState.load();
    if (s == kA_LOAD || s == kB_LOAD || s == kC_LOAD) layer->textureLoadState.compare_exchange_strong(s, s + 1);
    return true;
}

// ---- Texture formats and set-up ----------------------------------------------------------------
bool HaveYCbCrTextures() {
    int v = gHaveYCbCr.load();
    if (v < 0) {
        v = platform::GlExtensionString().find("GL_MESA_ycbcr_texture") != std::string::npos ? 1 : 0;
        gHaveYCbCr.store(v);
    }
    return v == 1;
}

bool GetGLMovieTextureAttributes(uint32_t code, GLint* internalFormat, GLenum* format, GLenum* type) {
    GLint i = 0;
    GLenum f = 0, t = 0;
    if (code == kPixelFormatARGB32) {
        // 32-bit images are BGRA bytes in memory. The unsized internal format lets the driver
        // keep them as they are: a sized GL_RGBA8 is stored as RGBA on Mesa and costs a swizzle of
        // every pixel on each upload (ten times the time of the copy).
        i = GL_RGBA;
        f = GL_BGRA;
        t = GL_UNSIGNED_BYTE;
    } else if (code == 40) {
        i = GL_LUMINANCE;
        f = GL_LUMINANCE;
        t = GL_UNSIGNED_BYTE;
    } else if (code == kPixelFormat2vuy) {
        // Bytes U Y V Y: on a little-endian machine each 16-bit unit holds luma in its high byte.
        i = GL_YCBCR_MESA;
        f = GL_YCBCR_MESA;
        t = GL_UNSIGNED_SHORT_8_8_MESA;
    } else if (code == kPixelFormatYuvs) {
        // Bytes Y U Y V: luma in the low byte of each 16-bit unit.
        i = GL_YCBCR_MESA;
        f = GL_YCBCR_MESA;
        t = GL_UNSIGNED_SHORT_8_8_REV_MESA;
    } else {
        return false;
    }
    if (internalFormat) *internalFormat = i;
    if (format) *format = f;
    if (type) *type = t;
    return true;
}

uint32_t GetTinyBlackTextureForMovieLayerID() {
    uint32_t t = gTinyBlack.load();
    if (!t) {
        uint32_t made = MakeTinyTexture(0), expected = 0;
        if (!gTinyBlack.compare_exchange_strong(expected, made)) glDeleteTextures(1, &made);
        t = gTinyBlack.load();
    }
    return t;
}
uint32_t GetNoPictureTextureForMovieLayerID() {
    uint32_t t = gNoPicture.load();
    if (!t) {
        uint32_t made = MakeTinyTexture(0, 0), expected = 0;
        if (!gNoPicture.compare_exchange_strong(expected, made)) glDeleteTextures(1, &made);
        t = gNoPicture.load();
    }
    return t;
}
uint32_t GetTinyWhiteTextureForMovieLayerID() {
    uint32_t t = gTinyWhite.load();
    if (!t) {
        uint32_t made = MakeTinyTexture(255), expected = 0;
        if (!gTinyWhite.compare_exchange_strong(expected, made)) glDeleteTextures(1, &made);
        t = gTinyWhite.load();
    }
    return t;
}

static bool IsYuv422(uint32_t code) { return code == kPixelFormat2vuy || code == kPixelFormatYuvs; }

// The pixel format the texture is defined with: YUV images go up as YUV where the driver takes
// it, else as BGRA converted here.
static uint32_t UploadFormatFor(const ONEGLMOVIE* layer) {
    if (IsYuv422(static_cast<uint32_t>(layer->pixelFormat)) && !HaveYCbCrTextures()) return kPixelFormatARGB32;
    return static_cast<uint32_t>(layer->pixelFormat);
}

static const uint8_t* UploadPixels(const ONEGLMOVIE* layer, const ORV_IMAGE_BUFFER* img) {
    if (static_cast<uint32_t>(img->pixelFormat) == UploadFormatFor(layer)) return img->pixels;
    // U Y V Y or Y U Y V to BGRA, video range, BT.601.
    const bool lumaFirst = img->pixelFormat == kPixelFormatYuvs;
    const int yAt = lumaFirst ? 0 : 1, uAt = lumaFirst ? 1 : 0, vAt = lumaFirst ? 3 : 2;
    const int w = img->width, h = img->height;
    gConvertScratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = img->pixels + static_cast<size_t>(y) * static_cast<size_t>(img->rowBytes);
        uint8_t* d = gConvertScratch.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        for (int x = 0; x < w; ++x) {
            const int pair = x & ~1;
            const int u = s[pair * 2 + uAt] - 128, v = s[pair * 2 + vAt] - 128;
            const int yy = (s[x * 2 + yAt] - 16) * 298;
            auto clamp = [](int c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
            d[x * 4 + 2] = clamp((yy + 409 * v + 128) >> 8);
            d[x * 4 + 1] = clamp((yy - 100 * u - 208 * v + 128) >> 8);
            d[x * 4 + 0] = clamp((yy + 516 * u + 128) >> 8);
            d[x * 4 + 3] = 255;
        }
    }
    return gConvertScratch.data();
}

void SetUpMovieTexture(ONEGLMOVIE* layer) {
    if (!layer || !layer->imageBuffer) return;
    const ORV_IMAGE_BUFFER* img = layer->imageBuffer;
    GLint internal = GL_RGBA;
    GLenum format = GL_BGRA, type = GL_UNSIGNED_BYTE;
    const uint32_t code = UploadFormatFor(layer);
    GetGLMovieTextureAttributes(code, &internal, &format, &type);
    const int w = layer->movieBox.right, h = layer->movieBox.bottom;
    if (w <= 0 || h <= 0) return;
    const uint8_t* px = UploadPixels(layer, img);
    const int rowPixels = code == static_cast<uint32_t>(img->pixelFormat) ? img->rowBytes / (IsYuv422(code) ? 2 : 4) : w;
    const int32_t frames = layer->frameCount.load();
    uint32_t* names[3] = {&layer->textureA, &layer->textureB, &layer->textureC};
    for (int i = 0; i < 3; ++i) {
        if (*names[i] == 0) glGenTextures(1, names[i]);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, *names[i]);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
        // A still needs only texture A at full size; a two-frame movie only A and B.
        const bool full = i == 0 || frames > i;
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, internal, full ? w : 1, full ? h : 1, 0, format, type, px);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glFlush();
    layer->uploadPending.store(0);
    layer->textureLoadState.store(kA_LOADED);
}

void SetLayerMovieBox(ONEGLMOVIE* layer, int32_t width, int32_t height) {
    if (!layer) return;
    const auto w = static_cast<int16_t>(width), h = static_cast<int16_t>(height);
    layer->movieBox = ORV_RECT16{0, 0, h, w};
    layer->movieWidth = w;
    layer->movieHeight = h;
    layer->movieTextureSize.store((static_cast<uint32_t>(static_cast<uint16_t>(w)) << 16) | static_cast<uint16_t>(h));
}

void GetLayerTextureSize(const ONEGLMOVIE* layer, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    if (layer && layer->sourceWidth > 0 && layer->sourceHeight > 0) {
        w = layer->sourceWidth;
        h = layer->sourceHeight;
    } else if (layer) {
        const uint32_t size = layer->movieTextureSize.load();
        w = static_cast<int16_t>(size >> 16);
        h = static_cast<int16_t>(size & 0xFFFF);
    }
    if (width) *width = w;
    if (height) *height = h;
}

void RequestDummyTinyMovieTexture(ONEGLMOVIE* layer) {
    if (layer) layer->placeholderRequest.store(1);
}

void SetUpDummyTinyMovieTexture(ONEGLMOVIE* layer) {
    if (!layer) return;
    layer->pixelFormat = static_cast<int32_t>(kPixelFormatARGB32);
    SetLayerMovieBox(layer, 1, 1);
    // The render task shows the transparent no-picture texel for this state (it alone writes
    // currentTexture).
    GetNoPictureTextureForMovieLayerID();
    layer->needsTextureSetUp = 0;
    SetLayerFrameCount(layer, 1);
    layer->textureLoadState.store(kBlack);
}

void SetUpdateTexture(int32_t layerIndex) {
    ONEGLMOVIE* m = GetGLMovieStorage(layerIndex);
    if (!m) return;
    m->uploadedFrame = m->requestedFrame;
    m->newFrame.store(1);
    if (m->needsTextureSetUp) {
        SetUpMovieTexture(m);
        m->needsTextureSetUp = 0;
    } else {
        UpdateTexture(layerIndex);
    }
    // The same hand-over gives the preview viewers their small copy of the frame.
    SampleLayerThumbnail(m);
}

EngineTextureSourceSeam& EngineTextureSources() { return gTextureSources; }

uint32_t GetTextureIDAndTextureSizeForLayerMovie(ONEGLMOVIE* layer, int32_t layerIndex, int32_t* width, int32_t* height) {
    if (!layer) layer = GetGLMovie(layerIndex);
    if (!layer) return 0;
    // A picture from elsewhere sets the source size (a source that is not there keeps what the
    // layer had); a movie library clears it, so the movie textures' size counts again.
    auto source = [layer](int32_t w, int32_t h) {
        layer->sourceWidth = static_cast<int16_t>(w);
        layer->sourceHeight = static_cast<int16_t>(h);
    };
    const int16_t L = static_cast<int16_t>(TruncToInt32(layer->parameters[kLayerLibrary].value.load()));
    const int16_t F = static_cast<int16_t>(TruncToInt32(layer->parameters[kLayerFile].value.load()));
    if (L == 0 && F == 0) {
        const int32_t mode = gTextureSources.OpenWhiteMode();
        if (mode == 1 || mode == 2) {
            source(1, 1);
            layer->currentTexture = mode == 1 ? GetTinyWhiteTextureForMovieLayerID() : GetTinyBlackTextureForMovieLayerID();
        }
    } else if (L == 254) {
        if (F >= 0 && F < GetNumOrv3Layers()) {
            // Another layer's picture at its size.
            const ONEGLMOVIE* other = GetGLMovie(F);
            int32_t w = 0, h = 0;
            GetLayerTextureSize(other, &w, &h);
            source(w, h);
            layer->currentTexture = other->currentTexture;
            const int32_t otherLibrary = TruncToInt32(other->parameters[kLayerLibrary].value.load());
            if (otherLibrary == 255)
                layer->drawVideoAspect =
                    gTextureSources.GetVideoInputAspectRatioCompensation(TruncToInt32(other->parameters[kLayerFile].value.load()));
        } else if (F >= 60 && F <= 91) {
            int32_t w = 0, h = 0;
            const uint32_t t = gTextureSources.GetKelmarCompositeMixPBufferImage(F - 60, &w, &h);
            if (t) {
                layer->currentTexture = t;
                source(w, h);
            }
        }
    } else if (L == 255) {
        int32_t w = 0, h = 0;
        const uint32_t t = gTextureSources.GetVideoInputpBufferIDSize(F, &w, &h);
        if (t) {
            layer->currentTexture = t;
            source(w, h);
        }
    } else {
        source(0, 0);
    }
    GetLayerTextureSize(layer, width, height);
    return layer->currentTexture;
}

bool isThisLayerVisible(int16_t mix, int16_t layer) { return GetLayerVisibilityFromGUI(mix, layer); }

// ---- Upload ------------------------------------------------------------------------------------
void UpdateTexture(int32_t layerIndex) {
    if (layerIndex < 0 || layerIndex >= kMaxLayers) return;
    // The layer's upload timer runs from here to the flush; an upload that returns early leaves it
    // started, to be restarted by the next one.
    const int16_t timer = static_cast<int16_t>(kTimerFrameUpload + layerIndex);
    EngineStats().glPerformance(kPerfStart, timer);
    platform::GlContext* upload = GetTextureUploadContext();
    if (!upload) return;
    ONEGLMOVIE* m = GetGLMovieStorage(layerIndex);
    if (!m || !m->imageBuffer) return;
    UpdateBuffersWhenPlayingAudio(m);
    int32_t s = m->textureLoadState.load();
    uint32_t target = m->textureA;
    if (s == kA_LOADING || s == kB_LOADING || s == kC_LOADING) {
        target = s == kA_LOADING ? m->textureA : s == kB_LOADING ? m->textureB : m->textureC;
        m->textureLoadState.store(s + 1);
        s = s + 1;
    }
    if (target == 0) return;
    const ORV_IMAGE_BUFFER* img = m->imageBuffer;
    GLint internal = 0;
    GLenum format = GL_BGRA, type = GL_UNSIGNED_BYTE;
    const uint32_t code = UploadFormatFor(m);
    if (!GetGLMovieTextureAttributes(code, &internal, &format, &type)) return;
    const uint8_t* px = UploadPixels(m, img);
    const int rowPixels = code == static_cast<uint32_t>(img->pixelFormat) ? img->rowBytes / (IsYuv422(code) ? 2 : 4)
                                                                          : img->width;
    // A software renderer (Mesa's llvmpipe) lets a texture upload wait, inside the call, until
    // everything drawn so far in any context is finished: it keeps listing a texture as in use by
    // drawings long done. It waits holding the lock of the shared textures, which every draw of the
    // render task also takes, so the render task would stand still for the whole wait. The wait
    // happens here first, on a fence, without that lock; the upload then only copies. (A fence of
    // this context alone is passed at once where a GPU does the drawing.)
    {
        platform::GlFence drawn;
        drawn.Insert();
        drawn.ClientWait(kUploadFenceTimeout);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, target);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, m->movieBox.right, m->movieBox.bottom, format, type, px);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glFlush();
    EngineStats().glPerformance(kPerfStop, timer);
    if (s == kA_LOCKEDUPLOAD || s == kB_LOCKEDUPLOAD || s == kC_LOCKEDUPLOAD) m->textureLoadState.store(s + 1);
}

void UpdateTheCurrentFrame(ONEGLMOVIE* layer) {
    if (layer->frameCount.load() <= 1) return;
    const int32_t s = layer->textureLoadState.load();
    if (s == kA_LOAD || s == kB_LOAD || s == kC_LOAD) {
        // The play modes say whether the layer moved; the setter itself does nothing for the
        // frame already asked for, so a layer that stands still asks for nothing.
        DoInOutPointPlayModeStuff_4_06(layer->layerIndex);
        const int32_t frame = TruncToInt32(layer->parameters[kLayerCurrentFrame].value.load());
        if (SetOrvIIIMovieTimeFromFrame(layer->layerIndex, frame)) layer->textureLoadState.store(s + 1);
    } else if (s == kA_LOADING || s == kB_LOADING || s == kC_LOADING) {
        ++layer->stillLoadingCount;
    }
}

// ---- Timers ------------------------------------------------------------------------------------
void orvaneIIITimerAction() {
    gTextureSources.VideoInputNullProcess(1);
    platform::GlContext* upload = GetTextureUploadContext();
    if (!upload) return;
    if (!upload->MakeCurrent()) {
        // The upload context is current on another thread: uploads cannot happen here.
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            printToLog(kLogWrite, kLogStartup, 0, 0, "Movies: the texture-upload context cannot be made current on the movie thread");
        return;
    }
    EngineHud().UploadFileTexturesForPreviewWindowIfRequiredMultiHUD();
    const EngineStatsSeam& stats = EngineStats();
    // The placeholders exist before any layer needs them (the render task may have no context
    // current when it first rotates).
    GetTinyBlackTextureForMovieLayerID();
    GetTinyWhiteTextureForMovieLayerID();
    GetNoPictureTextureForMovieLayerID();
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        // The index is fixed when the engine starts; it is only repaired here, never rewritten
        // while the render task reads it.
        if (m->layerIndex != i) m->layerIndex = static_cast<int16_t>(i);
        // The render task saw the layer move between a live input and a movie.
        if (m->placeholderRequest.exchange(0)) SetUpDummyTinyMovieTexture(m);
        const int32_t library = TruncToInt32(m->parameters[kLayerLibrary].value.load());
        const int32_t file = TruncToInt32(m->parameters[kLayerFile].value.load());
        const int32_t key = (library << 16) | (file & 0xFFFF);
        const int16_t loadTimer = static_cast<int16_t>(kTimerMovieLoad + i);
        if (library == 255) {
            if (!(std::atomic_ref<uint8_t>(m->isVideoInput).load() && m->loadedMovieKey.load() == key)) {
                stats.glPerformance(kPerfStart, loadTimer);
                SetUpDummyTinyMovieTexture(m);
                m->loadedMovieKey.store(key);
                m->appliedRate = -1;
                SetLayerFrameCount(m, 2);
                m->needsTextureSetUp = 0;
                stats.glPerformance(kPerfStop, loadTimer);
            }
            continue;
        }
        // The render task has not yet seen the library change.
        if (std::atomic_ref<uint8_t>(m->isVideoInput).load()) continue;
        if (m->loadedMovieKey.load() != key) {
            stats.glPerformance(kPerfStart, loadTimer);
            NewTextureLoadState(m, kNewMovie);
            SetUpDummyTinyMovieTexture(m);
            m->needsTextureSetUp = 1;
            GetMovieOrvIII(m, static_cast<int16_t>(library), static_cast<int16_t>(file), i);
            m->requestedFrame = -1;
            m->loadedMovieKey.store(key);
            SetCurrentFrameForMovie(i, 0, "Movie Loaded");
            m->appliedRate = 0;
            m->playingWithAudio = 0;
            if (!m->movie) {
                SetUpDummyTinyMovieTexture(m);
                m->needsTextureSetUp = 0;
                NewTextureLoadState(m, kBlack);
            } else {
                // The first frame makes the three textures and leaves the state at A_LOADED.
                if (m->directFrameLoading) {
                    GetDirectMovie(i)->lastShownFrame = -1;
                    DoDodgyDecompress(i, 0);
                } else {
                    DrawMovieFrameNow(i, 0);
                }
                m->requestedFrame = -1;
            }
            stats.glPerformance(kPerfStop, loadTimer);
        }
        if (!m->movie) continue;
        // The sound play modes: the movie plays at its own rate with its sound.
        if (IsSoundPlayMode(TruncToInt32(GetPlayModeForLayer(i)))) {
            DoSoundPlayModeForLayer(m);
            continue;
        }
        // Just left a sound mode: the movie is opened anew and stepped from frame 0.
        if (m->playingWithAudio) {
            m->loadedMovieKey.store(-1);
            m->playingWithAudio = 0;
            NewTextureLoadState(m, kA_LOAD);
            SetCurrentInOutPoints(i);
            m->parameters[kLayerCurrentFrame].value.store(0.0f);
        }
        if (!m->directFrameLoading) UpdateTheCurrentFrame(m);
    }
    StopUnusedMovieSounds();
    orvaneIIITimerMoviesTask();
}

void orvaneIIITimerMoviesTask() {
    gMoviesTaskLast.store(MovieClock::now().time_since_epoch().count());
    gMoviesTaskRuns.fetch_add(1);
    DodgyMoviesTask();
    const EngineStatsSeam& stats = EngineStats();
    stats.glPerformance(kPerfStart, kTimerMoviesTask);
    const int32_t layers = GetNumOrv3Layers();
    const int32_t type = getMoviesTaskType();
    switch (type) {
        case 0:
            // "nil": one task for every open movie, those of the direct reader's layers too.
            for (int32_t i = 0; i < layers; ++i) OrvMovieTaskForLayer(i);
            break;
        case 1:
            // "forwards": layer by layer from the first; the direct reader serves its own layers.
            for (int32_t i = 0; i < layers; ++i)
                if (!GetGLMovie(i)->directFrameLoading) OrvMovieTaskForLayer(i);
            break;
        case 2:
            // "palindrome": layer by layer from the last.
            for (int32_t i = layers - 1; i >= 0; --i)
                if (!GetGLMovie(i)->directFrameLoading) OrvMovieTaskForLayer(i);
            break;
        default: {
            // A type the settings do not know gives the movies no time: their frames stay
            // requested. Said once, since the layers stand still because of it.
            static std::atomic<int32_t> reported{-1};
            if (reported.exchange(type) != type)
                printToLog(kLogWrite, kLogStartup, 0, 0, "Movies: movies task type %d unknown; movies get no task time",
                           static_cast<int>(type));
            break;
        }
    }
    stats.glPerformance(kPerfStop, kTimerMoviesTask);
}

uint64_t GetMoviesTaskRunCount() { return gMoviesTaskRuns.load(); }
bool MovieTimerThreadRunning() { return gTimerThreadRun.load(); }

bool ServiceMovieTimer() {
    if (!gTimerDue.exchange(false, std::memory_order_acq_rel)) return false;
    orvaneIIITimerAction();
    return true;
}

void FireUserLoopNow() {
    gTimerDue.store(true, std::memory_order_release);
    if (gTimerThreadRun.load()) {
        std::lock_guard<std::mutex> lock(gTimerLock);
        gTimerWake.notify_one();
    }
}

bool SeekLayerMovie(int32_t layer, int32_t frame, int64_t time) {
    ONEGLMOVIE* m = GetGLMovieStorage(layer);
    if (!m || !m->movie) return false;
    m->movie->requestedTime = time;
    m->movie->requestedIndex = frame;
    m->movie->drawPending = true;
    return true;
}

void ForgetMovieTextureNames() {
    gTinyBlack.store(0);
    gTinyWhite.store(0);
    gNoPicture.store(0);
    gHaveYCbCr.store(-1);
    for (int32_t i = 0; i < kMaxLayers; ++i) {
        ONEGLMOVIE* m = GetGLMovieStorage(i);
        m->textureA = m->textureB = m->textureC = 0;
        m->currentTexture = 0;
        m->needsTextureSetUp = 1;
        m->textureLoadState.store(kBlack);
        m->loadedMovieKey.store(-1);
    }
}

bool InstallTaskNeededSoonerCallback(bool ownThread) {
    gInstalled.store(true);
    if (ownThread && !gTimerThreadRun.exchange(true)) gTimerThread = std::thread(TimerThreadBody);
    return true;
}

void StopMovieTimerThread() {
    if (!gTimerThreadRun.exchange(false)) return;
    {
        std::lock_guard<std::mutex> lock(gTimerLock);
        gTimerWake.notify_all();
    }
    if (gTimerThread.joinable()) gTimerThread.join();
    gInstalled.store(false);
}

}  // namespace orv
