// LIBS: orv_layers
// Movie playback: a generated 1920x1080 movie (H.264, and intra-only MJPEG) played in 1 and in 8
// layers through the whole movie path (open, decode, convert, upload into the layer textures,
// texture rotation, layer drawing onto a small offscreen output), in decoded-and-uploaded frames
// per second; next to plain libavcodec decode loops of the same file with the same thread count
// (the physical limit): one loop for one layer, eight loops running at once for eight layers (each
// layer has a decoder of its own). Prints both and the ratio (target >= 0.9), and the render task's
// worst frame time while the playback runs (the render step never waits for a decode).
//
// Each figure is the best of kRuns runs, baseline and playback in turn (the machine may be busy with
// other work); the worst render frame is the worst of all runs.
//
// Arguments pick cases: any of "h264", "mjpeg", "bgra", "yuv", "1", "8" (all cases without any).
//
// The render step and the movie timer run in turn on one thread here, as a program with one
// core for both would; the render frame time is measured without the movie timer's work.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "engine/engine.h"
#include "engine/movie_open.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 150;
constexpr int kMovieSeconds = 6;  // 180 frames
constexpr int kRuns = 3;
std::string gPath;
int32_t gYuv = 0;

bool RunFfmpeg(const std::vector<std::string>& args) {
    const pid_t pid = fork();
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

bool MakeMovie(const std::string& path, const char* codec) {
    std::vector<std::string> a = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(kMovieSeconds)};
    if (std::string(codec) == "h264") a.insert(a.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30"});
    else a.insert(a.end(), {"-c:v", "mjpeg", "-q:v", "3"});
    a.insert(a.end(), {"-f", "mov", path});
    return RunFfmpeg(a);
}

// The physical limit: demux and decode every frame, nothing else. Counts the frames and the time
// from `start` (the moment every loop of a run may begin) to the last frame.
int PlainDecode(const std::string& path, int threads, Clock::time_point start, double* secs) {
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(f, nullptr);
    const int s = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(f->streams[s]->codecpar->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, f->streams[s]->codecpar);
    c->thread_count = threads;
    c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    avcodec_open2(c, codec, nullptr);
    AVPacket* p = av_packet_alloc();
    AVFrame* fr = av_frame_alloc();
    int frames = 0;
    std::this_thread::sleep_until(start);
    while (av_read_frame(f, p) >= 0) {
        if (p->stream_index == s) {
            avcodec_send_packet(c, p);
            while (avcodec_receive_frame(c, fr) >= 0) ++frames;
        }
        av_packet_unref(p);
    }
    avcodec_send_packet(c, nullptr);
    while (avcodec_receive_frame(c, fr) >= 0) ++frames;
    *secs = std::chrono::duration<double>(Clock::now() - start).count();
    av_frame_free(&fr);
    av_packet_free(&p);
    avcodec_free_context(&c);
    avformat_close_input(&f);
    return frames;
}

// `loops` plain decode loops at once, one per layer: all their frames over the time until the
// last one ends.
double PlainDecodeFps(const std::string& path, int threads, int loops) {
    std::vector<int> frames(static_cast<size_t>(loops));
    std::vector<double> secs(static_cast<size_t>(loops));
    const auto start = Clock::now() + std::chrono::milliseconds(200);  // every decoder opened by then
    std::vector<std::thread> run;
    for (int i = 0; i < loops; ++i)
        run.emplace_back([&, i] { frames[size_t(i)] = PlainDecode(path, threads, start, &secs[size_t(i)]); });
    for (auto& t : run) t.join();
    int total = 0;
    double longest = 0;
    for (int i = 0; i < loops; ++i) {
        total += frames[size_t(i)];
        longest = std::max(longest, secs[size_t(i)]);
    }
    return longest > 0 ? total / longest : 0;
}

bool FindFile(int16_t, int16_t, std::string* path, std::string* name) {
    *path = gPath;
    *name = "bench";
    return true;
}

void DrawLayers(int32_t, ONEGLOUTPUT* o) {
    const int w = o->context->width(), h = o->context->height();
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -static_cast<double>(h) / w, static_cast<double>(h) / w, 5, -5);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int i = 0; i < GetNumOrv3Layers(); ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        m->fragmentTarget = 0;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        DrawContents(m, static_cast<int16_t>(i), true);
    }
}

struct Result {
    double fps = 0;
    double worstRenderMs = 0;
};

Result PlayInLayers(int layers) {
    SetMaxOrvLayers(2, layers);
    for (int i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        m->parameters[28].value = 1;
        m->parameters[29].value = 1;
        m->parameters[16].value = 2;  // looping forward
        m->parameters[7].value = 1;
        m->parameters[5].value = 0.5f;
        m->loadedMovieKey = -1;
        m->playedFrames = 0;
    }
    // Open the movies first (not part of the playback figure).
    for (int i = 0; i < 3; ++i) {
        RenderOneFrame();
        ServiceMovieTimer();
    }
    int uploadedBefore = 0;
    for (int i = 0; i < layers; ++i) uploadedBefore += GetGLMovie(i)->playedFrames.load();
    double worst = 0;
    const auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) {
        const auto r0 = Clock::now();
        RenderOneFrame();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - r0).count());
        ServiceMovieTimer();
    }
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    int uploaded = 0;
    for (int i = 0; i < layers; ++i) uploaded += GetGLMovie(i)->playedFrames.load();
    return {(uploaded - uploadedBefore) / secs, worst};
}

}  // namespace

int main(int argc, char** argv) {
    auto wanted = [&](const std::string& word, std::initializer_list<const char*> group) {
        bool anyOfGroup = false;
        for (int i = 1; i < argc; ++i)
            for (const char* g : group)
                if (std::string(argv[i]) == g) {
                    anyOfGroup = true;
                    if (word == g) return true;
                }
        return !anyOfGroup;
    };
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const auto dir = std::filesystem::temp_directory_path() / ("orv_bench_playback_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    RegisterEngineMovieSource({FindFile, nullptr, [] { return gYuv; }, nullptr});
    EngineOutputsSeam outputs{};
    outputs.GetIsOrvaneIIIFullScreen = [](int16_t) -> uint8_t { return 1; };
    RegisterEngineOutputs(outputs);
    EngineHudSeam hud{};
    hud.glContextDrawCompositedLayers = DrawLayers;
    RegisterEngineHud(hud);
    platform::SetGlBackend(platform::GlBackend::Headless);
    SetRenderTaskThreadEnabled(false);
    ORV_PORT port;
    port.bounds = ORV_RECT16{0, 0, 180, 320};
    SetOrvIIICurrentVisiblePort(0, port, nullptr);
    if (OrvaneIIIMain() != 1) {
        std::fprintf(stderr, "no GL: %s\n", GetRenderEngineStartupError().c_str());
        return 1;
    }
    GetGLOutput(0)->drawMode = 5;
    ForgetMovieTextureNames();
    InstallTaskNeededSoonerCallback(false);
    RegisterLayerDrawing();
    std::printf("movie playback, 1920x1080, %d frames, %d render frames per run, best of %d runs, decoder threads: FFmpeg's choice\n",
                kMovieSeconds * 30, kFrames, kRuns);
    for (const char* codec : {"h264", "mjpeg"}) {
        if (!wanted(codec, {"h264", "mjpeg"})) continue;
        gPath = (dir / (std::string(codec) + ".mov")).string();
        if (!MakeMovie(gPath, codec)) {
            std::fprintf(stderr, "could not make the %s movie\n", codec);
            continue;
        }
        for (int yuv : {0, 2})
            for (int layers : {1, 8}) {
                if (!wanted(yuv ? "yuv" : "bgra", {"bgra", "yuv"}) || !wanted(std::to_string(layers), {"1", "8"})) continue;
                gYuv = yuv;
                // Baseline and playback runs take turns, so that both meet the same load.
                double plain = 0;
                Result r;
                for (int run = 0; run < kRuns; ++run) {
                    plain = std::max(plain, PlainDecodeFps(gPath, 0, layers));
                    const Result one = PlayInLayers(layers);
                    r.fps = std::max(r.fps, one.fps);
                    r.worstRenderMs = std::max(r.worstRenderMs, one.worstRenderMs);
                }
                std::printf("%-6s %s %d layer%s: %8.1f frames/s decoded+uploaded   plain decode x%d %8.1f frames/s   ratio %.2f   "
                            "worst render frame %.1f ms\n",
                            codec, yuv ? "YUV " : "BGRA", layers, layers == 1 ? " " : "s", r.fps, layers, plain,
                            plain > 0 ? r.fps / plain : 0.0, r.worstRenderMs);
                std::fflush(stdout);
            }
    }
    OrvaneIIIShutDown();
    std::filesystem::remove_all(dir);
    return 0;
}
