// LIBS: orv_wiring
// The first picture, in the running program's own threads (the program's wiring; the render task
// and the movie thread on threads of their own, the web server on its task):
//
// 1. From "/commands/?RunPreset=N" sent to this machine's web server to the first frame of output
//    0 whose pixels changed: p50 and p99 over 200 requests, next to the frame period (target p99
//    <= 2 frame periods). Two kinds of preset: one that switches layer 1 between two movies (the
//    new movie is opened, its first frame decoded and uploaded), and one that switches the layer's
//    intensity (the render task alone). Output 0 is a 640x360 offscreen output, so the figure is
//    the latency of the path, not the renderer's fill rate; the frame rate is 25 per second.
//
// 2. The composite of 8 layers, each showing a 1920x1080 still of the media library, onto a
//    1920x1080 output, in frames per second of the render task, next to a minimal loop that draws
//    the same passes (an erase and 8 textured quads of 1920x1080 textures) with plain GL on a
//    context of the same kind; the ratio (target >= 0.9). Each of the engine's layers opened the
//    still for itself and draws a texture of its own, so the plain loop the ratio is taken against
//    draws 8 textures too (the same 64 MB of texels read a frame). The plain loop over one texture
//    drawn 8 times, as bench/render's plain figure, is printed beside it: it reads one 8 MB texture
//    that stays largely in the processor's caches. The render task runs at its fastest frame rate
//    for this figure (the plain loop is not paced). Runs in a second process of this program
//    (argument "composite"), with an output of that size.
//
// Where the composite's time goes (Mesa llvmpipe, 8 cores shared with other builds, load 4 to 9):
// nearly all of it is in llvmpipe's rasterizer threads, running the layer's fragment code; the
// render task itself takes under 1 % of the process's samples. Measured as processor time per
// frame of the whole process: engine 195 to 218 ms, plain loop over one texture 162 to 170 ms,
// over 8 textures 246 to 272 ms. The plain loop drawn with the engine's state (projection, the
// layer quad wider than the output, the erase quad, the colour FX program, BGRA texels) costs as
// much as the plain loop itself, and leaving out the HUD, the off-screen erase quads or the
// program does not change the engine's time. Against one texture the ratio stayed at 0.62 to
// 0.86: the difference between reading one texture and reading eight, not work the engine adds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/engine.h"
#include "engine/texture_load.h"
#include "library/presets.h"
#include "outputs/output_capture.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "plain_gl_loop.h"
#include "remote/http_server.h"
#include "shell/startup.h"
#include "support/free_port.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRequests = 200;
constexpr int kCompositeLayers = 8;
constexpr double kCompositeSeconds = 5.0;

bool RunFfmpeg(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A movie of `frames` frames of one generated source at `size` into the media library.
bool MakeMovie(const fs::path& path, const std::string& source, const std::string& size, int frames, const char* codec) {
    return RunFfmpeg({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                      source + (source.find('=') == std::string::npos ? "=" : ":") + "size=" + size + ":rate=25",
                      "-frames:v", std::to_string(frames), "-c:v", codec, "-f", "mov", path.string()});
}

// The program's start as it runs headless, with an application folder of its own, output 0 full
// screen on a display of `width` x `height` showing its layers ("Mixed All Layers with FX").
bool StartProgram(const fs::path& app, int width, int height, int layers) {
    SetApplicationFolders(app.string());
    LoadStartupPreferences();
    platform::SetGlBackend(platform::GlBackend::Headless);
    platform::SetSyntheticDisplays({{0, 0, 0, width, height, 60, 32, true, "output 1"}});
    WireProgram(WiringOptions{.startWindowToolkit = false});
    SetStagesToFirstTwoScreens();
    OrvaneIIIEnterFullScreen(0);
    SetStageOutputType(0, 101);
    SetMaxOrvLayers(2, layers);
    const PanelKindRow* row = PanelKinds().Find(kPanelOrvControl);
    if (!row) return false;
    row->make();
    SetNumberControlPanelDevices(kMediaServerPanelKind, static_cast<short>(layers));
    DeviceFrameworkStartup().OpenControlPanelWindows();
    if (!IsRunningGL()) {
        std::fprintf(stderr, "render engine did not start: %s\n", GetRenderEngineStartupError().c_str());
        return false;
    }
    for (int layer = 0; layer < layers; ++layer) SetOrvIIILayerOutputEnableFromGUI(0, static_cast<int16_t>(layer), 1);
    return true;
}

void StopProgram() {
    SendDeviceMessage(kMediaServerDevice, 2, nullptr);
    UnwireProgram();
}

// Waits until `layer` shows library 1's file `file` from its textures.
bool WaitLoaded(int layer, int file, double seconds) {
    const ONEGLMOVIE* m = GetGLMovie(layer);
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (m->loadedMovieKey.load() == ((1 << 16) | file) && m->textureLoadState.load() != kBlack) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// ---- 1. RunPreset to the first changed frame ----------------------------------------------------
struct Centre {
    uint32_t frame = 0;
    uint8_t r = 0, g = 0, b = 0;
};
bool ReadCentre(Centre* c) {
    ORV_OUTPUT_PICTURE p;
    if (!GetOutputZeroPicture(&p) || p.width <= 0 || p.height <= 0) return false;
    const size_t at = (static_cast<size_t>(p.height / 2) * static_cast<size_t>(p.width) + static_cast<size_t>(p.width / 2)) * 4;
    *c = Centre{p.frame, p.rgba[at], p.rgba[at + 1], p.rgba[at + 2]};
    return true;
}

// One request; the seconds from its send to the first output frame whose centre differs from
// the centre before it (negative when none came within 3 s).
double PresetToChangedFrame(int port, int preset) {
    Centre before;
    ReadCentre(&before);
    const std::string request = "GET /commands/?RunPreset=" + std::to_string(preset) + " HTTP/1.0\r\n\r\n";
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    const auto sent = Clock::now();
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    double seconds = -1;
    while (Clock::now() - sent < std::chrono::seconds(3)) {
        Centre now;
        if (ReadCentre(&now) && now.frame != before.frame && (now.r != before.r || now.g != before.g || now.b != before.b)) {
            seconds = std::chrono::duration<double>(Clock::now() - sent).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    char buffer[512];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(fd);
    return seconds;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// A preset whose layer 1 block snaps the given parameters.
void MakePreset(int preset, const std::vector<std::pair<int32_t, float>>& values) {
    ONE_CUE_PARAMETER_BLOCK& block = GetOrvanePreset(static_cast<unsigned long>(preset - 1))->layers[0];
    block = ONE_CUE_PARAMETER_BLOCK{};
    block.flags = kBlockHasData;
    size_t i = 0;
    for (const auto& [parameter, value] : values) block.entries[i++] = ONEORVANEIIICUEPARAMETER{parameter, 1, value, 0, 0, 0, {0, 0}};
}

int FirstFrame(const fs::path& app) {
    const fs::path clips = app / kMediaLibraryFolderName / "001 Clips";
    fs::create_directories(clips);
    if (!MakeMovie(clips / "001 red.mov", "color=c=red", "640x360", 10, "mjpeg") ||
        !MakeMovie(clips / "002 blue.mov", "color=c=blue", "640x360", 10, "mjpeg")) {
        std::fprintf(stderr, "ffmpeg could not make the movies\n");
        return 1;
    }
    if (!StartProgram(app, 640, 360, 1)) return 1;
    SetOutputCaptureEnabled(true);
    WEB_SERVER_SETTINGS web;
    web.bindAddress = 0x7F000001u;
    web.firstPort = orvtest::FreeLoopbackPort(SOCK_STREAM);
    web.portCount = 1;
    SetWebServerSettings(web);
    SetupWebServer2(0);
    for (int i = 0; i < 400 && GetWebServerPort() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int port = GetWebServerPort();
    if (port == 0) {
        std::fprintf(stderr, "the web server did not start\n");
        return 1;
    }
    // Presets 1 and 2 show the red and the blue movie (its first frame) on layer 1; 3 and 4 set the
    // layer's intensity to 0 and 1.
    MakePreset(1, {{28, 1}, {29, 1}, {16, 0}, {5, 1}, {7, 1}});
    MakePreset(2, {{28, 1}, {29, 2}, {16, 0}, {5, 1}, {7, 1}});
    MakePreset(3, {{7, 0}});
    MakePreset(4, {{7, 1}});
    PresetToChangedFrame(port, 1);
    if (!WaitLoaded(0, 1, 20)) {
        std::fprintf(stderr, "layer 1 did not show its movie\n");
        return 1;
    }
    const double period = getGLUpdateSpeed() / 1e6;
    std::printf("first frame: RunPreset over HTTP to the first changed frame of a 640x360 output, %d requests\n", kRequests);
    std::printf("%-28s %10s %10s %14s %14s %8s\n", "preset", "p50 ms", "p99 ms", "frame period", "p99 / period", "missed");
    struct Row {
        const char* name;
        int a, b;
    };
    for (const Row& row : {Row{"switch movie (open+upload)", 2, 1}, Row{"switch intensity", 3, 4}}) {
        std::vector<double> times;
        int missed = 0;
        for (int i = 0; i < kRequests; ++i) {
            const double t = PresetToChangedFrame(port, i % 2 == 0 ? row.a : row.b);
            if (t < 0) ++missed;
            else times.push_back(t);
            // The next request starts from a settled picture.
            std::this_thread::sleep_for(std::chrono::duration<double>(period * 1.5));
        }
        const double p99 = Percentile(times, 0.99);
        std::printf("%-28s %10.1f %10.1f %11.1f ms %14.2f %8d\n", row.name, Percentile(times, 0.5) * 1e3, p99 * 1e3,
                    period * 1e3, p99 / period, missed);
        std::fflush(stdout);
    }
    StopWebServer();
    SetOutputCaptureEnabled(false);
    StopProgram();
    return 0;
}

// ---- 2. The composite of 8 layers ----------------------------------------------------------------
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int32_t kFastestUpdateSpeedCode = 14;  // 100 frames per second

// The plain loop's frames per second over `layers` layers: each layer a texture of its own (as
// each of the engine's layers holds the still it opened), or one texture drawn `layers` times.
double PlainLoop(platform::GlContext* ctx, int layers, bool textureALayer) {
    double fps = 0;
    std::thread([&] {
        ctx->MakeCurrent();
        std::vector<GLuint> textures(textureALayer ? static_cast<size_t>(layers) : 1u);
        for (GLuint& t : textures) t = orvbench::MakePatternTexture(kWidth, kHeight);
        const std::vector<GLuint> drawn = textureALayer ? textures : std::vector<GLuint>(static_cast<size_t>(layers), textures[0]);
        glViewport(0, 0, kWidth, kHeight);
        int frames = 0;
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < kCompositeSeconds) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            orvbench::DrawPlainLayers(drawn, kWidth, kHeight);
            glFinish();
            ++frames;
        }
        fps = frames / std::chrono::duration<double>(Clock::now() - start).count();
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        platform::GlContext::ReleaseCurrent();
    }).join();
    return fps;
}

int Composite(const fs::path& app) {
    const fs::path clips = app / kMediaLibraryFolderName / "001 Clips";
    fs::create_directories(clips);
    if (!MakeMovie(clips / "001 still.mov", "testsrc2", "1920x1080", 1, "png")) {
        std::fprintf(stderr, "ffmpeg could not make the still\n");
        return 1;
    }
    SetLoopSwapBufferPoint(1);  // finish each output after drawing it, like the plain loop
    if (!StartProgram(app, kWidth, kHeight, kCompositeLayers)) return 1;
    for (int layer = 0; layer < kCompositeLayers; ++layer) {
        SetOrvIIParamFromRemoteInput(layer, 28, 1);
        SetOrvIIParamFromRemoteInput(layer, 29, 1);
        SetOrvIIParamFromRemoteInput(layer, 5, 1);
        SetOrvIIParamFromRemoteInput(layer, 7, 1);
    }
    for (int layer = 0; layer < kCompositeLayers; ++layer)
        if (!WaitLoaded(layer, 1, 60)) {
            std::fprintf(stderr, "layer %d did not show the still\n", layer + 1);
            return 1;
        }
    // The plain loop while the render task idles, then the render task alone.
    SetGLLoopRunning(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string err;
    platform::GlDrawableDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    auto plain = platform::GlContext::Create(GetTextureUploadContext(), desc, &err);
    if (!plain) {
        std::fprintf(stderr, "no context for the plain loop: %s\n", err.c_str());
        return 1;
    }
    const double base = PlainLoop(plain.get(), kCompositeLayers, true);
    const double oneTexture = PlainLoop(plain.get(), kCompositeLayers, false);
    plain.reset();
    // The render task paces its frames to the show's frame rate (25 per second by default), which
    // would cap the figure below the plain loop's unpaced rate: measure it at the fastest rate the
    // program offers (100 frames per second), so that the drawing, not the pacing, sets the figure.
    const int32_t speedCode = getGLUpdateSpeedCode();
    SetGLUpdateSpeedCode(kFastestUpdateSpeedCode);
    SetGLLoopRunning(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint32_t from = GetOrvaneOutputFrameCount();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kCompositeSeconds));
    const double engine = (GetOrvaneOutputFrameCount() - from) / std::chrono::duration<double>(Clock::now() - start).count();
    SetGLUpdateSpeedCode(speedCode);
    std::printf("composite: %d layers of a 1920x1080 still onto a %dx%d output (the render task's own frames)\n",
                kCompositeLayers, kWidth, kHeight);
    std::printf("%8s %14s %26s %8s %26s %8s\n", "layers", "engine fps", "plain GL fps (8 textures)", "ratio",
                "plain GL fps (1 texture)", "ratio");
    std::printf("%8d %14.1f %26.1f %8.3f %26.1f %8.3f\n", kCompositeLayers, engine, base, base > 0 ? engine / base : 0.0,
                oneTexture, oneTexture > 0 ? engine / oneTexture : 0.0);
    std::fflush(stdout);
    StopProgram();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    std::string pattern = (fs::temp_directory_path() / "orv-first-frame-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path app = pattern;
    // The program's start-up lines go to standard output; the figures are what is asked for here.
    std::fflush(stdout);
    int rc = 0;
    if (argc > 1 && std::string(argv[1]) == "composite") {
        rc = Composite(app);
    } else {
        rc = FirstFrame(app);
        if (rc == 0) {
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0) {
                execl("/proc/self/exe", argv[0], "composite", static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            rc = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        }
    }
    std::error_code ec;
    fs::remove_all(app, ec);
    // A run that stopped half-way leaves the program's threads running: end without unwinding.
    std::fflush(stdout);
    std::_Exit(rc);
}
