// OpenGL contexts for the render engine.
//
// Two backends, chosen at run time (never at compile time):
//  - headless: EGL contexts without any window system (surfaceless Mesa, or an EGL device),
//    all in one share group; each output context draws into its own framebuffer object, which
//    stands in for the window and can be read back;
//  - window: SDL2 windows with GLX contexts on an X11 display, one window per output, plus a
//    hidden window for the texture-upload context.
// A context is current on one thread at a time; the thread that made it current owns it until it
// releases it. Texture, program and display-list objects are shared between every context made
// with a share partner; framebuffer objects are not, so each context keeps its own.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform {

enum class GlBackend { Headless, Window };

// The backend that new contexts use: ORVANETZ_GL_BACKEND=window or headless; without the variable,
// window when an X display is named in DISPLAY, else headless. SetGlBackend overrides both.
GlBackend CurrentGlBackend();
void SetGlBackend(GlBackend backend);

// Readies the GL library of the current backend before any context is made, for contexts that are
// made on one thread and used on others: opens its display connection and sets the attributes every
// context is made with, once (later calls change nothing). False, with the reason in `error`,
// when the library cannot be used; context creation then fails with the same reason.
bool PrepareGlLibrary(std::string* error);

// Switches the current context to the driver's multi-threaded command dispatch. Mesa chooses that
// dispatch itself when it makes a context (from its driver configuration), and a context already
// made cannot switch: the answer here is always false.
bool EnableMultithreadedGlEngine();

// One mode a display can be set to.
struct GlDisplayMode {
    int width = 0, height = 0;
    int refreshHz = 0;
    int bitsPerPixel = 32;
    bool operator==(const GlDisplayMode&) const = default;
};

// One physical (or, headless, synthetic) display.
struct GlDisplayInfo {
    int index = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int refreshHz = 0;
    int bitsPerPixel = 32;
    bool accelerated = true;  // has a renderer that can hold our contexts (llvmpipe counts)
    std::string name;
    // Every mode the display offers, largest first; empty when the system lists none (then the
    // current mode above is the only one).
    std::vector<GlDisplayMode> modes = {};
};

// The displays of the current backend. Headless, the synthetic list set below (one 1920x1080 60 Hz
// display unless changed).
std::vector<GlDisplayInfo> ListGlDisplays();
void SetSyntheticDisplays(std::vector<GlDisplayInfo> displays);

// Where a context draws.
struct GlDrawableDesc {
    int width = 64, height = 64;   // size of the offscreen buffer or the window
    int screen = -1;               // window backend: display index to open on; -1 = hidden window
    int x = 0, y = 0;              // window backend: position relative to that display
    bool fullScreen = false;       // window backend: borderless window covering the display
    std::string title;
};

class GlContext {
public:
    // Makes a context sharing objects with `share` (may be null). Returns null and writes a reason
    // into `error` when no context can be made.
    static std::unique_ptr<GlContext> Create(const GlContext* share, const GlDrawableDesc& desc,
                                             std::string* error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    GlBackend backend() const { return backend_; }
    // Makes the context current on the calling thread and binds its drawable (its framebuffer
    // object headless, the window's back buffer otherwise).
    bool MakeCurrent();
    // Releases whatever context is current on the calling thread.
    static void ReleaseCurrent();
    // Presents the frame: the window's buffer swap, a flush headless.
    void Swap();
    void SetSwapInterval(int interval);
    // Changes the drawable size (headless: re-creates the buffers at the next MakeCurrent).
    void Resize(int width, int height);
    // Puts the drawable where the description says: a window moves to its screen (borderless over the
    // whole display when full screen, hidden for screen -1); headless it takes the new size.
    void MoveTo(const GlDrawableDesc& desc);
    int width() const { return width_; }
    int height() const { return height_; }
    // The framebuffer to bind for drawing on this context's drawable (0 for a window).
    GLuint drawFramebuffer() const { return fbo_; }
    // Reads RGBA bytes of the drawable (bottom row first); the context must be current.
    std::vector<uint8_t> ReadPixels(int x, int y, int w, int h) const;
    // Renderer strings, read once at creation.
    const std::string& rendererName() const { return renderer_; }
    // How many contexts exist in the process: every one must be gone before the program exits
    // (a context left to a static destructor outlives the driver's own exit handlers).
    static int LiveCount();

private:
    GlContext() = default;
    void EnsureFramebuffer();
    void DestroyFramebuffer();

    GlBackend backend_ = GlBackend::Headless;
    void* eglContext_ = nullptr;
    void* sdlWindow_ = nullptr;
    void* sdlContext_ = nullptr;
    int width_ = 0, height_ = 0;
    GLuint fbo_ = 0, colourRb_ = 0, depthRb_ = 0;
    int fboWidth_ = 0, fboHeight_ = 0;
    std::string renderer_;
};

// A fence placed in one context's command stream; another context waits for it before using what
// the first one wrote (a texture upload, for example).
class GlFence {
public:
    GlFence() = default;
    ~GlFence();
    GlFence(const GlFence&) = delete;
    GlFence& operator=(const GlFence&) = delete;
    // Inserts the fence into the current context and flushes it.
    void Insert();
    // Makes the current context's server wait for the fence (returns at once on the client).
    void ServerWait();
    // Blocks the calling thread until the fence has passed or the time-out ends; true when passed.
    bool ClientWait(uint64_t timeoutNanoseconds);
    bool valid() const { return sync_ != nullptr; }

private:
    GLsync sync_ = nullptr;
};

// Stands in for a display's refresh signal: calls the callback once per refresh period on its own
// thread (absolute deadlines on the monotonic clock), or only when Tick() is called for tests.
class SyntheticDisplayLink {
public:
    using Callback = std::function<void()>;
    SyntheticDisplayLink(double refreshHz, Callback callback);
    ~SyntheticDisplayLink();
    SyntheticDisplayLink(const SyntheticDisplayLink&) = delete;
    SyntheticDisplayLink& operator=(const SyntheticDisplayLink&) = delete;
    bool Start();
    void Stop();
    void Tick();  // one refresh, on the calling thread
    double refreshPeriodSeconds() const { return refreshHz_ > 0 ? 1.0 / refreshHz_ : 0.0; }

private:
    struct Impl;
    double refreshHz_;
    std::unique_ptr<Impl> impl_;
};

// A value naming the context current on the calling thread (0 when none): the key for objects
// each context keeps for itself, such as framebuffer objects.
uintptr_t CurrentGlContextKey();

// The context current on the calling thread with its drawables, noted so that it can be made
// current again after code that may switch to a context of its own (a toolkit window drawing a
// progress message).
class GlCurrentSaved {
public:
    GlCurrentSaved();
    // Makes the noted context current again; nothing when none was current.
    void Restore() const;

private:
    void* eglDisplay_ = nullptr;
    void* eglDraw_ = nullptr;
    void* eglRead_ = nullptr;
    void* eglContext_ = nullptr;
    void* sdlWindow_ = nullptr;
    void* sdlContext_ = nullptr;
};

// The extension string of the current context (compatibility profile: one string).
std::string GlExtensionString();
// The video memory of the current context's renderer in MB, as the driver tells it (Mesa's GLX
// renderer query, or the driver's own memory query); -1 when it tells none.
int GlRendererVideoMemoryMB();

}  // namespace orv::platform
