// Context creation for the headless (EGL) and window (SDL2 + GLX) backends.
#include "platform/gl/gl.h"

#include <algorithm>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/display/gamma_ramp.h"
#include "platform/toolbox/toolbox.h"

namespace orv::platform {
namespace {

// Guards the pair below: gBackend counts only once gBackendSet is true, so both are read and
// written under this lock. A context copies the answer into backend_ when it is created, so a
// later SetGlBackend changes new contexts and leaves existing ones on the backend they have.
std::mutex gBackendLock;
bool gBackendSet = false;
GlBackend gBackend = GlBackend::Headless;

// Guards gSynthetic, the list answered on the headless backend in place of real outputs. The one
// entry here stands until SetSyntheticDisplays replaces the list.
std::mutex gDisplaysLock;
std::vector<GlDisplayInfo> gSynthetic{{0, 0, 0, 1920, 1080, 60, 32, true, "headless"}};

// One EGL display for the whole process, opened on first use.
struct EglState {
    // Stays EGL_NO_DISPLAY unless the whole set-up succeeded, so callers test this one field and
    // read `error` when it is unset.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    // False when no config matched; contexts are then created with EGL_NO_CONFIG_KHR instead of
    // failing.
    bool haveConfig = false;
    std::string error;
};

// call_once makes later callers wait for the first and then share its result. A failure is kept
// too: the display is not tried again in this process, and callers get the same error text.
EglState& Egl() {
    static EglState state;
    static std::once_flag once;
    std::call_once(once, [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // Asked without a display, EGL answers its client extensions, or null where it does not
        // support that query; null becomes an empty string and both platform routes are passed
        // over.
        const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        std::string ext = clientExt ? clientExt : "";
        EGLDisplay dpy = EGL_NO_DISPLAY;
        // The extension is checked beside the pointer because eglGetProcAddress may return a
        // non-null address for a function the library does not support.
        if (getPlatformDisplay && ext.find("EGL_MESA_platform_surfaceless") != std::string::npos)
            dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        // A surfaceless display that was obtained but will not initialise counts as none, so the
        // device route still gets its turn.
        if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
            dpy = EGL_NO_DISPLAY;
            // An EGL device (a render node, or Mesa's software device) next.
            auto queryDevices =
                reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
            if (getPlatformDisplay && queryDevices && ext.find("EGL_EXT_platform_device") != std::string::npos) {
                EGLDeviceEXT devices[8];
                EGLint count = 0;
                if (queryDevices(8, devices, &count)) {
                    // At most eight devices are looked at, and the first one that initialises
                    // wins; the dpy test in the loop condition ends the search there.
                    for (EGLint i = 0; i < count && dpy == EGL_NO_DISPLAY; ++i) {
                        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) dpy = d;
                    }
                }
            }
        }
        if (dpy == EGL_NO_DISPLAY) {
            state.error = "no EGL display (neither surfaceless nor device platform)";
            return;
        }
        // Returning here leaves state.display unset, so an initialised display that cannot serve
        // desktop OpenGL is reported as unavailable.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            state.error = "EGL cannot bind the desktop OpenGL API";
            return;
        }
        // The channel sizes are minimums, not exact values. No surface is asked for, since
        // headless contexts draw into a framebuffer object of their own.
        const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                  EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
        EGLint n = 0;
        if (eglChooseConfig(dpy, attribs, &state.config, 1, &n) && n > 0) state.haveConfig = true;
        state.display = dpy;
    });
    return state;
}

// SDL's video system is started once per process. The outcome stays in the two variables below, so
// after a failed start later calls report the same error without trying again.
std::once_flag gSdlOnce;
bool gSdlVideo = false;
std::string gSdlError;

bool InitSdlVideo(std::string* error) {
    std::call_once(gSdlOnce, [] {
        WatchDisplayConnection();  // a loss while SDL's video system comes up included
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            gSdlError = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        // SDL reads these attributes when a window or context is created, so they must be set
        // before Create reaches SDL_CreateWindow. The compatibility profile keeps the older
        // fixed-function calls available.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        // The outputs' windows may be the only ones on the display (the toolbox offscreen): the
        // loss of its connection must be seen all the same.
        WatchDisplayConnection();
        // Set last, after everything above succeeded. Code that asks SDL for the current context
        // tests this flag first, so a headless process never goes into SDL for it.
        gSdlVideo = true;
    });
    if (!gSdlVideo && error) *error = gSdlError;
    return gSdlVideo;
}

std::mutex gSdlCreateLock;  // SDL's share-with-current attribute is process state

// A window context's calls go to the X server. Once the connection to it is lost no thread may
// go into the display library again (it blocks there or aborts allocating an id), so every call
// below checks first; what is left undone is left to the end of the process.
bool WindowDisplayLost() { return DisplayConnectionLost(); }

}  // namespace

// A backend set by SetGlBackend wins, then the environment variable, then whether DISPLAY is
// non-empty. An unknown value in the variable is ignored: with "foo" and DISPLAY ":0" the answer
// is Window. The environment is read anew on each call until a backend is set.
GlBackend CurrentGlBackend() {
    std::lock_guard<std::mutex> lock(gBackendLock);
    if (gBackendSet) return gBackend;
    const char* choice = std::getenv("ORVANETZ_GL_BACKEND");
    if (choice && std::strcmp(choice, "window") == 0) return GlBackend::Window;
    if (choice && std::strcmp(choice, "headless") == 0) return GlBackend::Headless;
    const char* display = std::getenv("DISPLAY");
    return (display && *display) ? GlBackend::Window : GlBackend::Headless;
}

void SetGlBackend(GlBackend backend) {
    std::lock_guard<std::mutex> lock(gBackendLock);
    gBackend = backend;
    gBackendSet = true;
}

void SetSyntheticDisplays(std::vector<GlDisplayInfo> displays) {
    std::lock_guard<std::mutex> lock(gDisplaysLock);
    gSynthetic = std::move(displays);
}

// Headless answers a copy of the synthetic list, taken under its lock. On the window backend an
// SDL failure gives an empty list, and a display whose queries fail is still listed with the
// defaults for those fields, so position and index stay equal.
std::vector<GlDisplayInfo> ListGlDisplays() {
    if (CurrentGlBackend() == GlBackend::Headless) {
        std::lock_guard<std::mutex> lock(gDisplaysLock);
        return gSynthetic;
    }
    std::vector<GlDisplayInfo> out;
    if (!InitSdlVideo(nullptr)) return out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        GlDisplayInfo d;
        d.index = i;
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) == 0) {
            d.x = r.x;
            d.y = r.y;
            d.width = r.w;
            d.height = r.h;
        }
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
            d.refreshHz = mode.refresh_rate;
            d.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
            // A 24-bit format is reported as 32. The modes below get the same treatment, so the
            // current depth can be compared with theirs.
            if (d.bitsPerPixel == 24) d.bitsPerPixel = 32;
        }
        // The rate of the mode the CRTC runs now; a server that tells none leaves SDL's (often 0).
        if (const double hz = CurrentModeRefreshHz(d.x, d.y, d.width, d.height); hz > 0.0)
            d.refreshHz = static_cast<int>(hz + 0.5);
        const char* name = SDL_GetDisplayName(i);
        d.name = name ? name : "";
        // Negative when SDL fails, in which case the loop does not run and the mode list stays
        // empty.
        const int count = SDL_GetNumDisplayModes(i);
        for (int m = 0; m < count; ++m) {
            SDL_DisplayMode dm{};
            if (SDL_GetDisplayMode(i, m, &dm) != 0) continue;
            GlDisplayMode mode;
            mode.width = dm.w;
            mode.height = dm.h;
            mode.refreshHz = dm.refresh_rate;
            mode.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(dm.format));
            if (mode.bitsPerPixel == 24) mode.bitsPerPixel = 32;
            // SDL can list modes that become equal once their depth is folded to 32; only the
            // first of them is kept, in SDL's order.
            if (std::find(d.modes.begin(), d.modes.end(), mode) == d.modes.end()) d.modes.push_back(mode);
        }
        out.push_back(d);
    }
    return out;
}

// Brings up the chosen backend's library without making a context. Create runs the same one-time
// set-up, so calling this first is optional, but it reports a failure early.
bool PrepareGlLibrary(std::string* error) {
    if (CurrentGlBackend() == GlBackend::Window) return InitSdlVideo(error);
    EglState& egl = Egl();
    if (egl.display != EGL_NO_DISPLAY) return true;
    if (error) *error = egl.error;
    return false;
}

bool EnableMultithreadedGlEngine() { return false; }

namespace {
// Contexts that got a native handle. Create adds one after storing the handle and the destructor
// subtracts one only if a handle is there, so a Create that failed earlier does not disturb the
// count.
std::atomic<int> gLiveContexts{0};
}

int GlContext::LiveCount() { return gLiveContexts.load(); }

// Returns null with `error` filled when the library, window or context cannot be had. On success
// the new context is not left current, nor is one the thread had before on the same backend;
// callers call MakeCurrent before drawing, and GlCurrentSaved can bring back the earlier one.
std::unique_ptr<GlContext> GlContext::Create(const GlContext* share, const GlDrawableDesc& desc,
                                             std::string* error) {
    std::unique_ptr<GlContext> ctx(new GlContext());
    // Sharing works only between contexts of the same window-system API, so the partner's backend
    // overrides the process's choice.
    ctx->backend_ = share ? share->backend_ : CurrentGlBackend();
    // Sizes below 1 become 1, because a framebuffer attachment with a zero side is incomplete and
    // could not be drawn to.
    ctx->width_ = desc.width > 0 ? desc.width : 1;
    ctx->height_ = desc.height > 0 ? desc.height : 1;
    if (ctx->backend_ == GlBackend::Headless) {
        EglState& egl = Egl();
        if (egl.display == EGL_NO_DISPLAY) {
            if (error) *error = egl.error;
            return nullptr;
        }
        // With no profile named, a request for version 2 lets the driver give a newer version that
        // is compatible with it.
        const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
        EGLContext c = eglCreateContext(egl.display, egl.haveConfig ? egl.config : EGL_NO_CONFIG_KHR,
                                        share ? static_cast<EGLContext>(share->eglContext_) : EGL_NO_CONTEXT,
                                        attribs);
        if (c == EGL_NO_CONTEXT) {
            if (error) *error = "eglCreateContext failed (error 0x" + std::to_string(eglGetError()) + ")";
            return nullptr;
        }
        ctx->eglContext_ = c;
    } else {
        if (!InitSdlVideo(error)) return nullptr;
        if (WindowDisplayLost()) {
            if (error) *error = "the connection to the display was lost";
            return nullptr;
        }
        // Held until the context is made and the share attribute is back at 0; a second thread in
        // between could otherwise create its context with the wrong sharing.
        std::lock_guard<std::mutex> lock(gSdlCreateLock);
        Uint32 flags = SDL_WINDOW_OPENGL;
        int x = 0, y = 0;
        // A negative screen means an offscreen context: SDL still needs a window to make it on, so
        // a hidden one is used.
        if (desc.screen < 0) {
            flags |= SDL_WINDOW_HIDDEN;
        } else {
            flags |= SDL_WINDOW_SHOWN;
            if (desc.fullScreen) flags |= SDL_WINDOW_BORDERLESS;
            SDL_Rect r{};
            if (SDL_GetDisplayBounds(desc.screen, &r) != 0) {
                // Screens count from 0 in the code and from 1 in the message: index 2 reads "no
                // display 3".
                if (error) *error = "no display " + std::to_string(desc.screen + 1);
                return nullptr;
            }
            // The wanted position is relative to the display. With a display starting at x 1920
            // and desc.x 100, the window opens at 2020.
            x = r.x + desc.x;
            y = r.y + desc.y;
            // Full screen is a borderless window over the display's bounds, and the position and
            // size in `desc` give way to them. The size is stored so that width_ and height_ match
            // the real window.
            if (desc.fullScreen) {
                x = r.x;
                y = r.y;
                ctx->width_ = r.w;
                ctx->height_ = r.h;
            }
        }
        SDL_Window* w = SDL_CreateWindow(desc.title.c_str(), x, y, ctx->width_, ctx->height_, flags);
        if (!w) {
            if (error) *error = std::string("SDL window: ") + SDL_GetError();
            return nullptr;
        }
        if (share) {
            // SDL shares with whichever context is current, so the partner has to be made current
            // before the attribute is turned on.
            SDL_GL_MakeCurrent(static_cast<SDL_Window*>(share->sdlWindow_), share->sdlContext_);
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        } else {
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        }
        SDL_GLContext c = SDL_GL_CreateContext(w);
        // Back to 0 on success and failure alike, so that the next context does not share by
        // accident.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        if (!c) {
            if (error) *error = std::string("SDL GL context: ") + SDL_GetError();
            SDL_DestroyWindow(w);
            return nullptr;
        }
        ctx->sdlWindow_ = w;
        ctx->sdlContext_ = c;
        // SDL leaves a new context current on the creating thread. It is released because a
        // context can be current on one thread at a time and may be used from another.
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    gLiveContexts.fetch_add(1);
    // The renderer's name can only be asked for with the context current. If that fails the
    // context is still returned, with an empty renderer_. For a headless context this call also
    // builds its framebuffer.
    if (ctx->MakeCurrent()) {
        const GLubyte* r = glGetString(GL_RENDERER);
        ctx->renderer_ = r ? reinterpret_cast<const char*>(r) : "";
        ReleaseCurrent();
    }
    return ctx;
}

// Runs for half-made contexts too, when Create fails part way, so each handle is tested before it
// is released.
GlContext::~GlContext() {
    if (eglContext_ || sdlContext_) gLiveContexts.fetch_sub(1);
    if (backend_ == GlBackend::Headless) {
        if (eglContext_) {
            EglState& egl = Egl();
            // The framebuffer goes in this context; the thread's own current context (another
            // one) is current again afterwards, as if nothing had been destroyed.
            const EGLContext previous = eglGetCurrentContext();
            const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW), read = eglGetCurrentSurface(EGL_READ);
            // Names of framebuffer objects belong to one context, so deleting them while another
            // is current would hit that one's objects.
            if (fbo_ && MakeCurrent()) DestroyFramebuffer();
            // Goes back to the thread's earlier context, or to none if this one was current. EGL
            // puts off destroying a context while it is current, so it must be let go before the
            // call below.
            if (previous != EGL_NO_CONTEXT && previous != eglContext_)
                eglMakeCurrent(egl.display, draw, read, previous);
            else if (eglGetCurrentContext() == eglContext_)
                eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(egl.display, static_cast<EGLContext>(eglContext_));
        }
    } else {
        if (WindowDisplayLost()) return;  // nothing on a lost server is destroyed through it
        if (sdlContext_) {
            // Released first so that the thread is not left with a deleted context as its current
            // one.
            if (SDL_GL_GetCurrentContext() == sdlContext_) SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(sdlContext_);
        }
        if (sdlWindow_) SDL_DestroyWindow(static_cast<SDL_Window*>(sdlWindow_));
    }
}

// Also binds the context's drawing target: its own framebuffer when headless, the window's when
// not. A caller that bound another framebuffer gets the target back by calling this again. False
// means the context is not ready for drawing.
bool GlContext::MakeCurrent() {
    if (backend_ == GlBackend::Headless) {
        EglState& egl = Egl();
        if (!eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(eglContext_)))
            return false;
        // Needs the context current, hence after eglMakeCurrent. A size changed by Resize takes
        // effect here.
        EnsureFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        return true;
    }
    if (WindowDisplayLost()) return false;
    if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(sdlWindow_), sdlContext_) != 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// A number that tells the calling thread's current contexts apart, or 0 for none. EGL is asked
// first, and SDL only once its video system is up.
uintptr_t CurrentGlContextKey() {
    if (EGLContext c = eglGetCurrentContext(); c != EGL_NO_CONTEXT) return reinterpret_cast<uintptr_t>(c);
    if (gSdlVideo) return reinterpret_cast<uintptr_t>(SDL_GL_GetCurrentContext());
    return 0;
}

// Remembers what is current on this thread, from one API only. Restore belongs on the same thread
// and while the saved context still exists, since only handles are kept.
GlCurrentSaved::GlCurrentSaved() {
    if (EGLContext c = eglGetCurrentContext(); c != EGL_NO_CONTEXT) {
        eglDisplay_ = eglGetCurrentDisplay();
        eglDraw_ = eglGetCurrentSurface(EGL_DRAW);
        eglRead_ = eglGetCurrentSurface(EGL_READ);
        eglContext_ = c;
    } else if (gSdlVideo) {
        sdlWindow_ = SDL_GL_GetCurrentWindow();
        sdlContext_ = SDL_GL_GetCurrentContext();
    }
}

// Switches only when something else is current, which spares the flush a switch can bring. If
// nothing was current at saving time it does nothing, so a context made current since stays.
// Framebuffer bindings are part of a context's state and come back with it.
void GlCurrentSaved::Restore() const {
    if (eglContext_) {
        if (eglGetCurrentContext() != static_cast<EGLContext>(eglContext_) ||
            eglGetCurrentSurface(EGL_DRAW) != static_cast<EGLSurface>(eglDraw_))
            eglMakeCurrent(static_cast<EGLDisplay>(eglDisplay_), static_cast<EGLSurface>(eglDraw_),
                           static_cast<EGLSurface>(eglRead_), static_cast<EGLContext>(eglContext_));
    } else if (sdlContext_ && !WindowDisplayLost()) {
        if (SDL_GL_GetCurrentContext() != sdlContext_ || SDL_GL_GetCurrentWindow() != sdlWindow_)
            SDL_GL_MakeCurrent(static_cast<SDL_Window*>(sdlWindow_), sdlContext_);
    }
}

// Acts on whichever context the calling thread has, not on a particular object; with none current
// it does nothing.
void GlContext::ReleaseCurrent() {
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        eglMakeCurrent(Egl().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    } else if (gSdlVideo && SDL_GL_GetCurrentContext() && !WindowDisplayLost()) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
}

// Expects this context to be current. It returns at once while the size is unchanged; after a
// Resize from 800x600 to 1024x768 the old buffers are deleted and new ones made, so the earlier
// picture is lost.
void GlContext::EnsureFramebuffer() {
    if (fbo_ && fboWidth_ == width_ && fboHeight_ == height_) return;
    DestroyFramebuffer();
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colourRb_);
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colourRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    // Records the size the storage was made with, which the test at the top compares with the
    // wanted size.
    fboWidth_ = width_;
    fboHeight_ = height_;
}

// Expects the owning context to be current. Zeroing the names and sizes makes a second call
// harmless and has the next EnsureFramebuffer build anew.
void GlContext::DestroyFramebuffer() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colourRb_) glDeleteRenderbuffers(1, &colourRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    fbo_ = colourRb_ = depthRb_ = 0;
    fboWidth_ = fboHeight_ = 0;
}

// A headless context has no back buffer to show, so the queued commands are just sent on their
// way, without waiting for them to finish.
void GlContext::Swap() {
    if (backend_ == GlBackend::Headless) {
        glFlush();
        return;
    }
    if (WindowDisplayLost()) return;
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(sdlWindow_));
}

// SDL applies the interval to the calling thread's current context, so this one must be current.
// Headless contexts ignore it.
void GlContext::SetSwapInterval(int interval) {
    if (backend_ == GlBackend::Window && !WindowDisplayLost()) SDL_GL_SetSwapInterval(interval);
}

// Headless contexts only note the size here; their framebuffer is rebuilt by the next MakeCurrent,
// which is therefore needed even if the context is already current.
void GlContext::Resize(int width, int height) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    if (backend_ == GlBackend::Window && sdlWindow_ && !WindowDisplayLost())
        SDL_SetWindowSize(static_cast<SDL_Window*>(sdlWindow_), width_, height_);
}

// Changes an existing output in place, so the context and its GL objects live on. Without a window
// only the size is taken over; with the display lost or the screen unknown, nothing changes.
void GlContext::MoveTo(const GlDrawableDesc& desc) {
    if (backend_ == GlBackend::Headless || !sdlWindow_) {
        Resize(desc.width, desc.height);
        return;
    }
    if (WindowDisplayLost()) return;
    SDL_Window* w = static_cast<SDL_Window*>(sdlWindow_);
    if (desc.screen < 0) {
        SDL_HideWindow(w);
        Resize(desc.width, desc.height);
        return;
    }
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(desc.screen, &r) != 0) return;  // no such display: stay where it is
    if (desc.fullScreen) {
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, r.x, r.y);
        Resize(r.w, r.h);
        SDL_ShowWindow(w);
        SDL_RaiseWindow(w);  // a full-screen output covers every other window on its display
        return;
    } else {
        // The border is switched on again because the window may have been full screen before.
        SDL_SetWindowBordered(w, SDL_TRUE);
        SDL_SetWindowPosition(w, r.x + desc.x, r.y + desc.y);
        Resize(desc.width, desc.height);
    }
    SDL_ShowWindow(w);
}

// Returns four bytes a pixel, bottom row first as GL counts: 2 by 3 pixels give 24 bytes. A side
// of 0 or less gives an empty result with no GL call. The context must be current, and its read
// framebuffer binding is left changed.
std::vector<uint8_t> GlContext::ReadPixels(int x, int y, int w, int h) const {
    std::vector<uint8_t> out(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0) * 4);
    if (out.empty()) return out;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Window contexts have no fbo_ and are read from the back buffer, so read before Swap, after
    // which its contents are undefined.
    glReadBuffer(fbo_ ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // Rows are packed without padding, as the buffer size assumes. Under an alignment of 8, a
    // one-pixel row of 4 bytes would be padded to 8 and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Empty when GL gives no string, as with no context current; GlRendererVideoMemoryMB relies on
// that to stop early.
std::string GlExtensionString() {
    const GLubyte* e = glGetString(GL_EXTENSIONS);
    return e ? reinterpret_cast<const char*>(e) : "";
}

// Asks about the renderer of the current context and answers -1 when neither query gives a
// positive figure.
int GlRendererVideoMemoryMB() {
    const std::string ext = GlExtensionString();
    if (ext.empty()) return -1;
    // The window backend's contexts are GLX contexts made through SDL, which also finds the
    // renderer query of Mesa's GLX.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr) {
        using QueryInteger = int (*)(int attribute, unsigned int* value);
        const auto query = reinterpret_cast<QueryInteger>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
        unsigned int mb = 0;
        if (query && query(0x8187 /* GLX_RENDERER_VIDEO_MEMORY_MESA */, &mb) && mb > 0) return static_cast<int>(mb);
    }
    if (ext.find("GL_NVX_gpu_memory_info") != std::string::npos) {
        GLint kb = 0;
        glGetIntegerv(0x9047 /* GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX */, &kb);
        // Clears the error a refused query leaves behind, so that later checks do not find it.
        // Errors raised before this point are cleared as well.
        while (glGetError() != GL_NO_ERROR) {
        }
        // The figure is in kilobytes: 8388608 becomes 8192 MB.
        if (kb > 0) return kb / 1024;
    }
    return -1;
}

// Needs this context, or one sharing with it, to be current.
GlFence::~GlFence() {
    if (sync_) glDeleteSync(sync_);
}

// Replaces any earlier fence, so waits cover the commands issued up to the latest Insert. The
// flush matters when another context waits: an unflushed fence might never reach the GPU, and the
// wait would not end.
void GlFence::Insert() {
    if (sync_) glDeleteSync(sync_);
    sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

// The GPU holds back the current context's later commands until the fence passes, while the
// calling thread goes on. Without a fence nothing is held back.
void GlFence::ServerWait() {
    if (sync_) glWaitSync(sync_, 0, GL_TIMEOUT_IGNORED);
}

// True once the fence has passed, or when none was inserted. A timeout and a failed wait both give
// false; a timeout of 0 just polls.
bool GlFence::ClientWait(uint64_t timeoutNanoseconds) {
    if (!sync_) return true;
    GLenum r = glClientWaitSync(sync_, GL_SYNC_FLUSH_COMMANDS_BIT, timeoutNanoseconds);
    return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED;
}

struct SyntheticDisplayLink::Impl {
    Callback callback;
    std::thread thread;
    // The thread runs while this is true. Stop clears it, and the loop tests it both before and
    // after each sleep.
    std::atomic<bool> running{false};
    std::mutex lock;
    std::condition_variable wake;
};

// Only stores the callback; no thread exists until Start. The callback runs on the link's thread,
// or on the caller's when Tick is used.
SyntheticDisplayLink::SyntheticDisplayLink(double refreshHz, Callback callback)
    : refreshHz_(refreshHz), impl_(std::make_unique<Impl>()) {
    impl_->callback = std::move(callback);
}

// The thread uses this object through `this`, so it must be joined before impl_ goes.
SyntheticDisplayLink::~SyntheticDisplayLink() { Stop(); }

// True when the link is running, also if it already was; a rate of 0 or less gives false. It can
// be started again after Stop, which has joined the old thread.
bool SyntheticDisplayLink::Start() {
    if (impl_->running.load() || refreshHz_ <= 0) return impl_->running.load();
    impl_->running.store(true);
    impl_->thread = std::thread([this] {
        // 60 Hz gives 16666666 ns.
        const long periodNs = static_cast<long>(1e9 / refreshHz_);
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (impl_->running.load(std::memory_order_acquire)) {
            // Each deadline is counted from the last one, not from the present time, so time spent
            // in the callback does not add up to drift. After a slow callback, deadlines already
            // past fire at once until the link has caught up.
            next.tv_nsec += periodNs;
            // A loop because a period can exceed a second: at 0.5 Hz it is 2000000000 ns and
            // carries at least two seconds.
            while (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                ++next.tv_sec;
            }
            // The deadline is absolute, so a sleep broken by a signal resumes towards the same
            // moment.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
            }
            // Stop may have come during the sleep; without this test one more callback would
            // follow it.
            if (!impl_->running.load(std::memory_order_acquire)) break;
            if (impl_->callback) impl_->callback();
        }
    });
    return true;
}

// Waits for the thread, which can take the rest of a period plus a running callback; after that
// the link's thread makes no more calls. It must not be called from the callback, as a thread
// cannot join itself. A repeated call does nothing more.
void SyntheticDisplayLink::Stop() {
    if (!impl_) return;
    impl_->running.store(false, std::memory_order_release);
    if (impl_->thread.joinable()) impl_->thread.join();
}

// Runs the callback once on the calling thread, whether or not the link is started.
void SyntheticDisplayLink::Tick() {
    if (impl_->callback) impl_->callback();
}

}  // namespace orv::platform
