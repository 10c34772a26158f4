// LIBS: orv_layers orv_outputs orv_library orv_remote orv_shell
// Movie playback: a generated 1920x1080 movie (H.264, and intra-only MJPEG) played in 1 and in 8
// layers through the whole movie path (open, decode, convert, upload into the layer textures,
// texture rotation, layer drawing onto a small offscreen output), in decoded-and-uploaded frames
// per second; next to two baselines with the same thread count, one loop or eight at once (each
// layer has a decoder of its own):
// - plain libavcodec decode loops of the same file: the decoders' limit alone;
// - a minimal GL loop: the same frames decoded, converted, uploaded and drawn by the same threads
//   and nothing else (see MinimalGlLoopFps): the machine's own limit for this work.
// Prints the figures and the ratio against each (target >= 0.9 against the GL loop), and the render
// task's worst frame time while the playback runs (the render step never waits for a decode).
//
// The threads are the program's own: the engine starts its render task on a thread of its own
// and the movie timer runs on the movie thread with the texture-upload context current, as
// start-up installs them (with or without a window toolkit); both run at real-time priority where
// the system grants it (the movie thread right below the render task), and so do the minimal GL
// loop's drawing and uploading threads and the stand-in for the screen's refresh.
// The render task is paced by a display link, as when its update speed is locked to a screen:
// here the "screen" refreshes as soon as every layer's next frame is in its texture (at the
// latest after 100 ms), so the figure is the fastest render rate at which every render frame
// shows a new frame of every layer; the render task draws a frame while the movie thread uploads
// the next one. The worst render frame is the longest time from a frame's start to the end of its
// last output's drawing (the wait for the display is not part of it).
//
// The shipped path: the program always starts a window toolkit (offscreen windows when there is
// no display) before the engine, and its main thread runs the toolkit's event loop while the
// movies play. Each case is also played that way ("shipped path (toolkit event loop running)"):
// the offscreen toolkit started as start-up starts it, the movie timers on the movie thread, and
// this thread (at the main thread's normal priority) running the program's own event loop; a
// timer of the loop every 50 ms takes the measuring points. The figure is against the same
// baselines.
// Until the movie timers moved to the movie thread in the program too, the shipped path had them
// on the event loop (a look every 2 ms whether the render task had asked for the next frames, the
// movies task every 20 ms, both at the main thread's normal priority): one layer reached 0.37-0.87
// of the GL loop, eight layers 0.46-0.69 (8-core machine, load 12-24); the main thread waited for a
// processor behind the other work, as the movie thread had at normal priority.
// Measured with the movie timers on the movie thread (8-core machine, load 19-30 from other work,
// H.264 BGRA, best of 3 runs, three such sets): the shipped path, one layer 0.72-0.95 of the GL
// loop (149-253 frames/s), eight layers 0.90-1.56 (357-403); the movie-thread playback in the same
// sets, one layer 0.67-0.84, eight layers 0.89-1.51. The shipped path is now the movie-thread
// playback with the event loop running beside it (0.97-1.42 of it, within the spread between
// runs). Under perf the movie thread's copy into the texture (inside the driver) takes about as
// long per frame as the GL loop's uploading thread's (about 1.3-1.6 ms BGRA at that load, from the
// samples): the gap for one layer is the chain of hand-offs below, not the copy.
//
// With the argument "serial" the render step and the movie timer run in turn on this one thread
// instead (as a program with one core for both would): the sum of the two per frame.
//
// What limits the figures on Mesa's llvmpipe (measured, loaded 8-core machine):
// - Each upload waits for the rasterizer to finish everything drawn so far in any context:
//   llvmpipe keeps finished scenes (up to 64 per context) with their texture references until it
//   reuses them, so A, B and C always count as in use. Copying a 1920x1080 frame takes 0.4 ms of
//   processor time (UYVY; 0.9 ms BGRA); into a texture never drawn the call takes about as long,
//   into A, B or C 3-5 ms. The render task's frame (four output contexts: four scenes) takes
//   3.5-5 ms to rasterize while the decoders keep every core busy (glFinish after each output:
//   1.3 ms each). One layer therefore runs at 1 / (render 0.2 + rasterizing 3.5-5 + copy 0.5)
//   ms, about 200-260 frames/s; with LP_NUM_THREADS=1 or 2 (fewer rasterizer threads to schedule
//   among the decoders' threads) about 380. The upload waits on a fence before it copies, so the
//   render task no longer stands still for that wait (it did: the wait held the lock of the
//   shared textures that every draw takes).
// - Eight layers: the movie thread copies eight frames per render frame (0.4-0.9 ms each, 1-1.2 ms
//   of wall time among the decoders), waits once for the rasterizer and for the decoders that
//   are behind: 13-16 ms per render frame, 450-600 frames/s. Eight plain loops decode 800-1700.
//   With one decoding thread per movie instead of FFmpeg's choice (nine each), eight plain H.264
//   loops reach about 1050 frames/s while the playback figure stays where it is.
// - Tried and dropped (Mesa 22.3): uploads from a pixel-buffer ring (llvmpipe copies a buffer
//   into the texture on the processor too, about 1 ms, after the same wait); a texture made anew for
//   each frame (allocating 8 MB costs 4-15 ms under load); drawing one output instead of four (the
//   same figures: the wait is for the rasterizer, not for the number of scenes).
// - Against the minimal GL loop (8-core machine under a load of 30-33 from other work, so the
//   figures move by a third between runs): one layer 0.92-1.07, eight layers 1.45-1.64. With one
//   layer every frame is a chain of three hand-offs (render task, movie thread, display) where
//   the loop has two, and the render task draws four outputs where the loop draws one; with
//   eight layers the chain is shared by eight uploads. A movie thread at normal priority waited
//   2-3.5 ms for a processor after each wake-up at that load (one layer then ran at 0.5-0.7).
// - Where one layer's frame goes (8-core machine, load 13-14 from other work, H.264 BGRA, timed
//   inside the threads, with the upload ahead below in place): the render task's frame takes
//   0.6-1 ms and then it waits 4-7 ms for the display's refresh, which waits for the upload, not
//   for the render task, and reaches the render task in 0.1-0.2 ms; the movie thread is busy the
//   whole time, per frame 3.3 ms on its fence (the rasterizer finishing the render frame's
//   scenes) and 2.2 ms copying. The figure is one render frame's rasterizing and one copy, one
//   after the other (171 frames/s, 5.8 ms a frame; the GL loop in the same run 226 frames/s,
//   4.4 ms a frame for the same copy and the rasterizing of its one output). Without the upload
//   ahead (load 18-22): 3.7-4.5 ms on the fence, then 0.8-1 ms more for the scenes of the outputs
//   drawn meanwhile (a second fence shows it), then 0.8 ms copying, at 149-169 frames/s; the GL
//   loop in the same runs 159-184 frames/s. The process has one rasterizer, eight threads at the
//   normal priority shared by every context (the GL loop's too): under load each render frame's
//   scenes wait for those threads to get a processor, the GL loop's one scene as well.
// - The movie's decoding threads (the pipeline's decoding and converting threads and FFmpeg's
//   own, eleven for one H.264 movie) were started from the movie thread and so ran at its
//   real-time priority, while the GL loop's ran at the normal priority: under load that favoured
//   the playback, the more so with eight layers, and the figures above and below were taken so.
//   They now run at the normal priority, as the GL loop's do.
// - Tried and dropped: uploading one frame ahead. Once a layer's next frame was in its texture,
//   the movie thread put the frame its last two (equal) steps pointed to into the texture after
//   it, without waiting for the render task's next firing; when the layer's clock then asked for
//   that frame its upload was already done, and any other frame went up as before. Almost every
//   frame was found ahead (318 of 320 with one layer), but the figures did not move: the upload
//   ahead waits for the rasterizing of the render frame in flight just as the upload after the
//   firing did, so the movie thread spends the same time per frame. Runs of each in turn at a
//   load of 8-24, medians in frames/s (movie thread / shipped path): one layer 158 / 168 with
//   it, 162 / 166 without (15 and 16 runs); eight layers 390 / 374 with it, 382 / 366 without (8
//   and 9 runs), within the spread between runs (a third and more). A fourth texture per layer
//   would not shorten the wait either: it is for the rasterizer, whichever texture the upload
//   goes to.
// - With the program as it is, at a load of 13-24: one layer 0.45-1.05 of the GL loop (shipped
//   path 0.38-1.07), eight layers 0.80-1.52 (0.71-1.40), the loop's own one-layer figure moving
//   from 155 to 373 frames/s between runs; figures from a load below about 5 cannot be compared
//   with these.
// - Tried in the minimal GL loop, and kept there for comparison (argument "upload"): no
//   processor-side write into a texture at all (Mesa 22.3 has persistent buffers and texture
//   buffers). The uploading thread copies each converted frame into the next of three
//   persistently mapped, coherent buffers per layer; the drawing thread, at the start of its
//   frame, draws the newest buffer, read as a texture buffer of RGBA8 texels, 1:1 into the
//   layer's one rectangle texture through a framebuffer object (BGRA swizzled, UYVY turned into
//   RGB as the driver's YCbCr texture does it), and then draws the layer from that texture as
//   before; a fence after the pass keeps the uploading thread from writing into a buffer whose
//   pass (three frames back) is not done. The drawn pixels are the texture upload's exactly, but
//   the loop runs at 0.22-0.47 of its speed (H.264, BGRA and UYVY, 1 and 8 layers, best of 3
//   runs each, six sets at loads of 6-35): the pass rasterizes every pixel of the frame,
//   12.6-16.5 ms for a 1920x1080 frame at a load of 15-22 (a pass that only writes a colour
//   still takes 5.5-7.5 ms; about 3 ms with nothing decoding), far more than the upload into
//   the texture costs the loop (1-3 ms a frame, its wait included) or waits in the playback
//   (3-5 ms). The
//   rasterizer is already the part everything waits for, and the pass adds to it. In frames/s
//   (texture upload / copy pass / buffer sampled, below) at a load of 6-11: BGRA one layer
//   431 / 194 / 503, eight layers 603 / 199 / 632; UYVY one layer 467 / 190 / 454, eight layers
//   723 / 251 / 890. At 18-35: BGRA 178 / 79 / 204 and 275 / 66 / 261; UYVY 230 / 59 / 230 and
//   306 / 68 / 257.
//   Without the copy pass, the layer's drawing sampling the buffer itself (a shader filtering it
//   as the rectangle texture is filtered; pixels within 1 of the texture upload's): 0.84-1.33 of
//   the texture upload in the same sets, most often 1.0-1.2, within the spread between runs. The
//   upload's wait is gone, but the loop then waits for something else: one layer mostly for the
//   converted frames (3.8-4.7 ms of a 5-5.7 ms frame at a load of 22-28), eight layers for the
//   rasterizer (4-7 ms per frame on the fences at a load of 6-11: each drawn pixel now fetches
//   four texels through the buffer and filters them in the shader). With each layer's first
//   frame uploaded over and over (argument "held": nothing decoding, load 13-17) it reaches
//   1.42-1.76 of the texture upload (the copy pass 0.19-0.30).
//   Converting each frame straight into its mapped buffer (argument "inplace": six buffers per
//   layer, as the converting thread runs two frames ahead; no copy on the uploading thread,
//   which saved 0.3-0.8 ms a frame per layer) moved nothing beyond the spread: sampled 0.81-1.37,
//   copy pass 0.22-0.44 (three sets, load 10-19, each next to a set without it).
//   The MJPEG movie (one set, load 15-21): copy pass 0.22-0.60, sampled 0.94-1.21; one layer is
//   its decoding's limit there whatever the path (the uploading thread waits 3-5.6 ms of a 4.5-7
//   ms frame for the converted frame; the upload into the texture takes 0.3-1 ms).
//   So for the program: a copy pass into the layer textures costs more than the wait it removes;
//   sampling the buffers removes the wait, but every drawing of a movie layer would have to read
//   a buffer instead of a texture, for a gain that shows only where decoding is not the limit.
//
// Each figure is from one run (the best of 3 with "all"), the baselines and the playback in turn (the machine may be
// busy with other work); the worst render frame is the worst of all runs.
//
// Without arguments it runs the H.264 movie in BGRA in 1 and 8 layers, one run each (under a minute);
// "all" runs the full set (both codecs, BGRA and YUV, 1 and 8 layers: a few minutes). Arguments
// also pick cases: any of "h264", "mjpeg", "bgra", "yuv", "1", "8" (a group not named takes all
// its cases with "all", else the default's).
// "upload" runs only the minimal GL loop, with each of its upload paths in turn (the texture
// upload, mapped buffers with a copy pass, mapped buffers sampled; 3 runs each, 5 with "all"),
// by default the H.264 movie in BGRA and UYVY in 1 and 8 layers, and compares each path's last
// drawn frame with the texture upload's (the exit status is 1 when a channel is off by more than
// 1). With it, "times" prints where each run's frame time goes, "held" uploads each layer's first
// frame over and over (no decoding), "inplace" converts the frames straight into the mapped
// buffers, and "finishcopy" makes the drawing thread wait for each copy pass (timing its
// rasterizing).
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/seam.h"
#include "engine/engine.h"
#include "engine/register.h"
#include "layers/register.h"
#include "engine/event_timers.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "engine/movie_open.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "library/media_library.h"
#include "library/register.h"
#include "outputs/display_info.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/media/media.h"
#include "remote/machine.h"
#include "remote/register.h"
#include "platform/threads/threads.h"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 150;
constexpr int kWarmUpFrames = 10;
constexpr int kMovieSeconds = 6;  // 180 frames
int gRuns = 1;  // 3 with "all"
// The program's priorities (SCHED_FIFO where the system grants it): the render task's, and the
// movie thread's right below it. The minimal GL loop's drawing and uploading threads get the same,
// so that both meet other work on the machine alike.
constexpr int kRenderTaskPriority = 40;
constexpr int kMovieThreadPriority = 39;
constexpr int32_t kScreenLockedSpeedCode = 31;  // paced by screen 1's display link
std::string gPath;
bool gSerial = false;
bool gUploadTimes = false;     // "times": where the minimal loop's frame time goes
bool gHeldFrames = false;      // "held": the minimal loop uploads each layer's first frame over and over (no decoding)
bool gConvertIntoBuffers = false;  // "inplace": the buffer paths convert straight into the mapped buffers
bool gFinishCopyPass = false;  // "finishcopy": the copy pass is waited for (its rasterizing timed)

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

// ---- The machine's own limit: a minimal GL loop ---------------------------------------------
// The same frames decoded, converted, uploaded and drawn by the same threads as in the playback,
// and nothing else: per layer a decoding thread (FFmpeg's choice of decoder threads, its own open
// file) and a converting thread into the layer's pixel layout, two frames ahead each; one
// uploading thread with a texture-upload context of its own (sharing textures with the drawing
// context) that puts every layer's next frame into the next of its three textures and flushes;
// one drawing thread that draws every layer's newest frame at size 0.5 onto one 640x360
// offscreen buffer and flushes. Upload and drawing overlap by one frame, as the texture rotation
// lets them. No parameters, load states, colour FX, mixes or outputs: what this machine does with
// these frames, the column the playback is measured against.
class LayerFeed {
public:
    LayerFeed(const std::string& path, platform::PixelLayout layout) : layout_(layout) {
        std::string error;
        file_ = platform::MediaFile::Open(path, &error);
        if (!file_) return;
        for (const auto& t : file_->tracks())
            if (t.kind == platform::MediaTrackKind::Video) {
                track_ = t.index;
                width_ = t.width;
                height_ = t.height;
            }
        if (track_ < 0) return;
        file_->ScanPresentationTimes(track_, 1u << 20, &times_);
        if (times_.empty()) return;
        rowBytes_ = platform::RowBytesFor(layout_, width_);
    }
    // Starts decoding and converting. With `slots`, frame k is converted straight into
    // slots[k % slots.size()] once Release has been called for frame k - slots.size() (TakeSlot
    // then hands out frame numbers); else into buffers of the feed's own (Take).
    void Start(std::vector<uint8_t*> slots = {}) {
        slots_ = std::move(slots);
        decodeThread_ = std::thread([this] { DecodeLoop(); });
        convertThread_ = std::thread([this] { ConvertLoop(); });
    }
    ~LayerFeed() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        if (decodeThread_.joinable()) decodeThread_.join();
        if (convertThread_.joinable()) convertThread_.join();
    }
    bool ok() const { return !times_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int rowBytes() const { return rowBytes_; }
    // The next converted frame (null once stopped); give it back when uploaded.
    std::unique_ptr<uint8_t[]> Take() {
        std::unique_lock<std::mutex> lock(lock_);
        wake_.wait(lock, [&] { return stop_ || !ready_.empty(); });
        if (ready_.empty()) return nullptr;
        auto b = std::move(ready_.front());
        ready_.pop_front();
        wake_.notify_all();
        return b;
    }
    void Give(std::unique_ptr<uint8_t[]> b) {
        std::lock_guard<std::mutex> lock(lock_);
        free_.push_back(std::move(b));
    }
    // The number of the next converted frame, in its slot (-1 once stopped).
    int64_t TakeSlot() {
        std::unique_lock<std::mutex> lock(lock_);
        wake_.wait(lock, [&] { return stop_ || converted_ > taken_; });
        if (converted_ <= taken_) return -1;
        wake_.notify_all();
        return taken_++;
    }
    // Frame `frame` and every one before it are no longer read: their slots may be reused.
    void Release(int64_t frame) {
        std::lock_guard<std::mutex> lock(lock_);
        released_ = std::max(released_, frame + 1);
        wake_.notify_all();
    }
    void Stop() {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
        wake_.notify_all();
    }

private:
    static constexpr size_t kAhead = 2;
    void DecodeLoop() {
        for (size_t k = 0;; k = (k + 1) % times_.size()) {
            platform::DecodedPicture picture;
            file_->DecodeFrameAt(track_, times_[k], &picture, 0);
            std::unique_lock<std::mutex> lock(lock_);
            wake_.wait(lock, [&] { return stop_ || decoded_.size() < kAhead; });
            if (stop_) return;
            decoded_.push_back(std::move(picture));
            wake_.notify_all();
        }
    }
    void ConvertLoop() {
        platform::PictureConverter converter;
        const size_t bytes = static_cast<size_t>(rowBytes_) * static_cast<size_t>(height_);
        const int64_t ring = static_cast<int64_t>(slots_.size());
        for (int64_t k = 0;; ++k) {
            platform::DecodedPicture picture;
            std::unique_ptr<uint8_t[]> buffer;
            uint8_t* into = nullptr;
            {
                std::unique_lock<std::mutex> lock(lock_);
                wake_.wait(lock, [&] {
                    const size_t queued = ring ? static_cast<size_t>(converted_ - taken_) : ready_.size();
                    return stop_ || (!decoded_.empty() && queued < kAhead && (!ring || released_ > k - ring));
                });
                if (stop_) return;
                picture = std::move(decoded_.front());
                decoded_.pop_front();
                if (ring) {
                    into = slots_[static_cast<size_t>(k % ring)];
                } else if (!free_.empty()) {
                    buffer = std::move(free_.back());
                    free_.pop_back();
                }
                wake_.notify_all();
            }
            if (!ring) {
                if (!buffer) buffer.reset(new uint8_t[bytes]);
                into = buffer.get();
            }
            converter.Convert(picture, layout_, into, rowBytes_, width_, height_);
            picture = platform::DecodedPicture();
            std::lock_guard<std::mutex> lock(lock_);
            if (ring) ++converted_;
            else ready_.push_back(std::move(buffer));
            wake_.notify_all();
        }
    }

    const platform::PixelLayout layout_;
    std::unique_ptr<platform::MediaFile> file_;
    int track_ = -1, width_ = 0, height_ = 0, rowBytes_ = 0;
    std::vector<int64_t> times_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::deque<platform::DecodedPicture> decoded_;
    std::deque<std::unique_ptr<uint8_t[]>> ready_;
    std::vector<std::unique_ptr<uint8_t[]>> free_;
    std::vector<uint8_t*> slots_;
    int64_t converted_ = 0, taken_ = 0, released_ = 0;  // frames, with slots
    std::thread decodeThread_, convertThread_;
};

// How the minimal loop puts a frame into a layer's texture.
enum class UploadPath {
    // glTexSubImage2D from the converted frame into the next of the layer's three textures (the
    // program's own way).
    TexSubImage,
    // The uploading thread copies the frame into the next of three persistently mapped buffers; the
    // drawing thread, at the start of its frame, draws that buffer (read as a texture buffer) 1:1
    // into the layer's one rectangle texture through a framebuffer object, and then draws the
    // layer from the texture as before. No processor-side write into a texture.
    BufferCopyPass,
    // As BufferCopyPass without the copy pass: the layer's drawing samples the buffer itself (a
    // shader filtering it as the texture would be).
    BufferSampled,
};

const char* UploadPathName(UploadPath p) {
    switch (p) {
        case UploadPath::TexSubImage: return "texture upload";
        case UploadPath::BufferCopyPass: return "mapped buffer + copy pass";
        case UploadPath::BufferSampled: return "mapped buffer sampled";
    }
    return "";
}

// A program from a vertex and a fragment shader (0, with the log on stderr, when it fails).
GLuint BuildProgram(const char* vertex, const char* fragment) {
    auto compile = [](GLenum kind, const char* source) -> GLuint {
        const GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            std::fprintf(stderr, "shader: %s\n", log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    const GLuint v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
    if (!v || !f) return 0;
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        std::fprintf(stderr, "program: %s\n", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The texel of the frame at integer pixel `p` of the buffer `frame` (rows of `rowTexels` RGBA8
// texels), as the movie texture gives it: BGRA bytes swizzled, or packed U Y0 V Y1 turned into
// RGB as the driver's YCbCr texture does (limited range, BT.601 factors in 1/256ths).
constexpr const char* kFetchPixel = R"(
uniform samplerBuffer frame;
uniform int rowTexels;
uniform ivec2 size;
vec4 Pixel(ivec2 p) {
#if EDGES
    p = clamp(p, ivec2(0), size - 1);
#endif
#if YUV
    ivec4 t = ivec4(texelFetch(frame, p.y * rowTexels + p.x / 2) * 255.0 + 0.5);
    int y = 298 * (((p.x & 1) == 0 ? t.g : t.a) - 16), u = t.r - 128, v = t.b - 128;
    ivec3 c = clamp((ivec3(y + 409 * v, y - 100 * u - 208 * v, y + 516 * u) + 128) >> 8, 0, 255);
    return vec4(vec3(c) / 255.0, 1.0);
#else
    return texelFetch(frame, p.y * rowTexels + p.x).bgra;
#endif
}
)";

// Frames of every layer drawn per second by the minimal loop (0 when it cannot run). With
// `readback`, the last frame drawn (RGBA, bottom row first).
double MinimalGlLoopFps(const std::string& path, int layers, bool yuv, UploadPath upload = UploadPath::TexSubImage,
                        std::vector<uint8_t>* readback = nullptr) {
    const bool buffered = upload != UploadPath::TexSubImage;
    const platform::PixelLayout layout = yuv ? platform::PixelLayout::UYVY422 : platform::PixelLayout::BGRA32;
    const uint32_t code = yuv ? kPixelFormat2vuy : kPixelFormatARGB32;
    std::string error;
    platform::GlDrawableDesc desc;
    desc.width = 640;
    desc.height = 360;
    auto drawContext = platform::GlContext::Create(nullptr, desc, &error);
    if (!drawContext) return 0;
    desc.width = desc.height = 16;
    auto uploadContext = platform::GlContext::Create(drawContext.get(), desc, &error);
    if (!uploadContext) return 0;
    std::vector<std::unique_ptr<LayerFeed>> feeds;
    for (int i = 0; i < layers; ++i) {
        feeds.push_back(std::make_unique<LayerFeed>(path, layout));
        if (!feeds.back()->ok()) return 0;
    }
    const int w = feeds[0]->width(), h = feeds[0]->height();
    const int rowBytes = feeds[0]->rowBytes();
    const size_t frameBytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(h);
    // The textures, defined once in the upload context (three per layer; one per layer drawn into
    // by the copy pass; none when the drawing samples the buffers).
    const int texturesPerLayer = upload == UploadPath::TexSubImage ? 3 : upload == UploadPath::BufferCopyPass ? 1 : 0;
    std::vector<GLuint> textures(static_cast<size_t>(layers * texturesPerLayer));
    // The mapped buffers (three per layer; six when the frames are converted straight into them, as
    // the converting thread runs two frames ahead of the upload), each with a texture-buffer view
    // of RGBA8 texels.
    const bool inPlace = buffered && gConvertIntoBuffers && !gHeldFrames;
    const int kRing = inPlace ? 6 : 3;
    std::vector<GLuint> buffers, bufferTextures;
    std::vector<uint8_t*> mapped;
    GLint internal = 0;
    GLenum format = 0, type = 0;
    uploadContext->MakeCurrent();
    if (yuv && !buffered && !HaveYCbCrTextures()) return 0;
    if (buffered) {
        const std::string ext = platform::GlExtensionString();
        if (ext.find("GL_ARB_buffer_storage") == std::string::npos ||
            ext.find("GL_ARB_texture_buffer_object") == std::string::npos) {
            std::fprintf(stderr, "no persistent buffers or texture buffers (%s)\n",
                         reinterpret_cast<const char*>(glGetString(GL_VERSION)));
            platform::GlContext::ReleaseCurrent();
            return 0;
        }
        // The copy pass renders RGBA8 (a YCbCr texture cannot be drawn into: UYVY frames are
        // turned into RGB by the pass).
        internal = GL_RGBA8;
        format = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        buffers.resize(static_cast<size_t>(layers * kRing));
        bufferTextures.resize(buffers.size());
        glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        glGenTextures(static_cast<GLsizei>(bufferTextures.size()), bufferTextures.data());
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        for (size_t b = 0; b < buffers.size(); ++b) {
            glBindBuffer(GL_TEXTURE_BUFFER, buffers[b]);
            glBufferStorage(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(frameBytes), nullptr, flags);
            mapped.push_back(static_cast<uint8_t*>(glMapBufferRange(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(frameBytes), flags)));
            if (!mapped.back()) {
                std::fprintf(stderr, "could not map a buffer (GL error 0x%x)\n", glGetError());
                platform::GlContext::ReleaseCurrent();
                return 0;
            }
            glBindTexture(GL_TEXTURE_BUFFER, bufferTextures[b]);
            glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA8, buffers[b]);
        }
        glBindBuffer(GL_TEXTURE_BUFFER, 0);
        glBindTexture(GL_TEXTURE_BUFFER, 0);
    } else {
        GetGLMovieTextureAttributes(code, &internal, &format, &type);
    }
    if (!textures.empty()) glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, internal, w, h, 0, format, type, nullptr);
    }
    glFinish();
    platform::GlContext::ReleaseCurrent();
    for (int i = 0; i < layers; ++i) {
        std::vector<uint8_t*> slots;
        if (inPlace) slots.assign(mapped.begin() + i * kRing, mapped.begin() + (i + 1) * kRing);
        feeds[static_cast<size_t>(i)]->Start(std::move(slots));
    }

    // Frame n: uploaded when `uploaded` > n; the drawing of frame n has begun when `drawing` > n.
    // With buffers, fences[k] passes once the last pass reading the buffers of ring slot k is done.
    std::mutex lock;
    std::condition_variable wake;
    int64_t uploaded = 0, drawing = 0;
    bool stop = false;
    std::vector<GLsync> fences(static_cast<size_t>(kRing));
    // Where the time goes: the uploading thread's waits for fences and for converted frames, its
    // copies (into a buffer, or into a texture with the driver's waits), the drawing thread's copy passes.
    int64_t fenceWaitNs = 0, takeWaitNs = 0, copyInNs = 0, copyNs = 0;
    const int64_t total = kWarmUpFrames + kFrames;
    Clock::time_point measureStart, measureEnd;

    std::vector<std::unique_ptr<uint8_t[]>> held(static_cast<size_t>(layers));  // "held": each layer's first frame
    std::thread uploader([&] {
        platform::RequestFifoPriority(platform::CurrentThread(), kMovieThreadPriority);
        uploadContext->MakeCurrent();
        for (int64_t n = 0; n < total + 1; ++n) {
            GLsync pending = nullptr;
            {
                // The texture of frame n is the one frame n - 3 was drawn from, and the upload
                // runs while frame n - 1 is drawn. So is the buffer of frame n, whose last reader's
                // fence is waited for.
                std::unique_lock<std::mutex> l(lock);
                wake.wait(l, [&] { return stop || drawing >= n; });
                if (stop) break;
                pending = fences[static_cast<size_t>((n + kRing - 3) % kRing)];  // frame n - 3's
            }
            const auto w0 = Clock::now();
            if (pending) glClientWaitSync(pending, 0, GL_TIMEOUT_IGNORED);
            if (n > kWarmUpFrames) fenceWaitNs += (Clock::now() - w0).count();
            if (inPlace) {
                // Frame n is converted into its slot already (or will be): nothing to copy.
                for (auto& f : feeds) f->Release(n - 3);
                const auto t0 = Clock::now();
                bool all = true;
                for (auto& f : feeds) all = all && f->TakeSlot() == n;
                if (n > kWarmUpFrames) takeWaitNs += (Clock::now() - t0).count();
                if (!all) break;
            }
            for (int i = 0; !inPlace && i < layers; ++i) {
                const auto t0 = Clock::now();
                auto& keep = held[static_cast<size_t>(i)];
                auto frame = keep ? nullptr : feeds[static_cast<size_t>(i)]->Take();
                if (!frame && !keep) break;
                if (gHeldFrames && !keep) keep = std::move(frame);
                const uint8_t* pixels = keep ? keep.get() : frame.get();
                const auto t1 = Clock::now();
                if (n > kWarmUpFrames) takeWaitNs += (t1 - t0).count();
                if (buffered) {
                    std::memcpy(mapped[static_cast<size_t>(i * kRing + n % kRing)], pixels, frameBytes);
                } else {
                    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, textures[static_cast<size_t>(i * 3 + n % 3)]);
                    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowBytes / (yuv ? 2 : 4));
                    glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, w, h, format, type, pixels);
                }
                if (n > kWarmUpFrames) copyInNs += (Clock::now() - t1).count();
                if (frame) feeds[static_cast<size_t>(i)]->Give(std::move(frame));
            }
            if (!buffered) glFlush();
            std::lock_guard<std::mutex> l(lock);
            uploaded = n + 1;
            wake.notify_all();
        }
        platform::GlContext::ReleaseCurrent();
    });
    std::thread drawer([&] {
        platform::RequestFifoPriority(platform::CurrentThread(), kRenderTaskPriority);
        drawContext->MakeCurrent();
        // The copy pass: one quad over the texture, each pixel fetched 1:1 from the buffer.
        GLuint copyProgram = 0, sampleProgram = 0;
        const std::string yuvDefine = yuv ? "#define YUV 1\n" : "#define YUV 0\n";
        std::vector<GLuint> copyTargets;
        if (upload == UploadPath::BufferCopyPass) {
            copyProgram = BuildProgram("#version 150 compatibility\nvoid main() { gl_Position = gl_Vertex; }\n",
                                       (std::string("#version 150 compatibility\n#define EDGES 0\n") + yuvDefine + kFetchPixel +
                                        "void main() { gl_FragColor = Pixel(ivec2(gl_FragCoord.xy)); }\n")
                                           .c_str());
            copyTargets.resize(textures.size());
            glGenFramebuffers(static_cast<GLsizei>(copyTargets.size()), copyTargets.data());
            for (size_t t = 0; t < textures.size(); ++t) {
                glBindFramebuffer(GL_FRAMEBUFFER, copyTargets[t]);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, textures[t], 0);
                if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) copyProgram = 0;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, drawContext->drawFramebuffer());
        } else if (upload == UploadPath::BufferSampled) {
            // The layer's drawing: the fixed-function texturing of a rectangle texture with linear
            // filtering (texel centres at half pixels, edges clamped), times the colour.
            sampleProgram = BuildProgram(
                "#version 150 compatibility\nvoid main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0;"
                " gl_FrontColor = gl_Color; }\n",
                (std::string("#version 150 compatibility\n#define EDGES 1\n") + yuvDefine + kFetchPixel +
                 "void main() {\n"
                 "    vec2 p = gl_TexCoord[0].xy - 0.5;\n"
                 "    ivec2 i = ivec2(floor(p));\n"
                 "    vec2 f = p - floor(p);\n"
                 "    vec4 c = mix(mix(Pixel(i), Pixel(i + ivec2(1, 0)), f.x),\n"
                 "                 mix(Pixel(i + ivec2(0, 1)), Pixel(i + ivec2(1, 1)), f.x), f.y);\n"
                 "    gl_FragColor = c * gl_Color;\n"
                 "}\n")
                    .c_str());
        }
        const GLuint program = copyProgram ? copyProgram : sampleProgram;
        if (buffered && program) {
            glUseProgram(program);
            glUniform1i(glGetUniformLocation(program, "frame"), 0);
            glUniform1i(glGetUniformLocation(program, "rowTexels"), rowBytes / 4);
            glUniform2i(glGetUniformLocation(program, "size"), w, h);
            glUseProgram(0);
        }
        const bool ready = !buffered || program;
        glViewport(0, 0, 640, 360);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -0.5625, 0.5625, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (int64_t n = 0; ready && n < total; ++n) {
            {
                std::unique_lock<std::mutex> l(lock);
                wake.wait(l, [&] { return stop || uploaded > n; });
                if (stop) break;
                drawing = n + 1;
                wake.notify_all();
            }
            if (n == kWarmUpFrames) measureStart = Clock::now();
            const size_t slot = static_cast<size_t>(n % kRing);
            const auto c0 = Clock::now();
            if (copyProgram) {
                // Every layer's newest buffer into its texture, queued ahead of the drawing.
                glDisable(GL_BLEND);
                glDisable(GL_TEXTURE_RECTANGLE_ARB);
                glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
                glUseProgram(copyProgram);
                glViewport(0, 0, w, h);
                for (int i = 0; i < layers; ++i) {
                    glBindFramebuffer(GL_FRAMEBUFFER, copyTargets[static_cast<size_t>(i)]);
                    glBindTexture(GL_TEXTURE_BUFFER, bufferTextures[static_cast<size_t>(i * kRing) + slot]);
                    glBegin(GL_QUADS);
                    glVertex2f(-1, -1); glVertex2f(1, -1); glVertex2f(1, 1); glVertex2f(-1, 1);
                    glEnd();
                }
                glUseProgram(0);
                glBindTexture(GL_TEXTURE_BUFFER, 0);
                glBindFramebuffer(GL_FRAMEBUFFER, drawContext->drawFramebuffer());
                glViewport(0, 0, 640, 360);
                glEnable(GL_TEXTURE_RECTANGLE_ARB);
                glEnable(GL_BLEND);
                if (gFinishCopyPass) glFinish();
                if (n >= kWarmUpFrames) copyNs += (Clock::now() - c0).count();
                GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                std::lock_guard<std::mutex> l(lock);
                if (fences[slot]) glDeleteSync(fences[slot]);
                fences[slot] = fence;
            }
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            const float x = 0.5f * 16.0f / 9.0f * 0.5f, y = 0.25f;
            if (sampleProgram) glUseProgram(sampleProgram);
            for (int i = 0; i < layers; ++i) {
                if (sampleProgram)
                    glBindTexture(GL_TEXTURE_BUFFER, bufferTextures[static_cast<size_t>(i * kRing) + slot]);
                else
                    glBindTexture(GL_TEXTURE_RECTANGLE_ARB,
                                  textures[static_cast<size_t>(i * texturesPerLayer) + (copyProgram ? 0 : static_cast<size_t>(n % 3))]);
                glColor4f(1, 1, 1, 1);
                glBegin(GL_QUADS);
                glTexCoord2f(0, 0); glVertex2f(-x, y);
                glTexCoord2f(0, static_cast<float>(h)); glVertex2f(-x, -y);
                glTexCoord2f(static_cast<float>(w), static_cast<float>(h)); glVertex2f(x, -y);
                glTexCoord2f(static_cast<float>(w), 0); glVertex2f(x, y);
                glEnd();
            }
            if (sampleProgram) {
                glUseProgram(0);
                GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                std::lock_guard<std::mutex> l(lock);
                if (fences[slot]) glDeleteSync(fences[slot]);
                fences[slot] = fence;
            }
            glFlush();
        }
        glFinish();
        measureEnd = Clock::now();
        if (readback && ready) *readback = drawContext->ReadPixels(0, 0, 640, 360);
        for (GLsync& f : fences)
            if (f) glDeleteSync(f), f = nullptr;
        if (!copyTargets.empty()) glDeleteFramebuffers(static_cast<GLsizei>(copyTargets.size()), copyTargets.data());
        if (program) glDeleteProgram(program);
        if (!ready) measureEnd = measureStart = Clock::now();
        platform::GlContext::ReleaseCurrent();
        std::lock_guard<std::mutex> l(lock);
        stop = true;
        wake.notify_all();
    });
    drawer.join();
    for (auto& f : feeds) f->Stop();  // an upload waiting for a frame ends
    uploader.join();
    feeds.clear();
    uploadContext->MakeCurrent();
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    for (GLuint b : buffers) {
        glBindBuffer(GL_TEXTURE_BUFFER, b);
        glUnmapBuffer(GL_TEXTURE_BUFFER);
    }
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    if (!bufferTextures.empty()) glDeleteTextures(static_cast<GLsizei>(bufferTextures.size()), bufferTextures.data());
    if (!buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    platform::GlContext::ReleaseCurrent();
    const double secs = std::chrono::duration<double>(measureEnd - measureStart).count();
    if (gUploadTimes)
        std::printf("    (%s: per frame %.2f ms; the uploading thread waited %.2f ms on fences and %.2f ms for "
                    "converted frames, and copied for %.2f ms; the drawing thread's copy pass %.2f ms%s)\n",
                    UploadPathName(upload), secs * 1e3 / kFrames, fenceWaitNs / 1e6 / kFrames, takeWaitNs / 1e6 / kFrames,
                    copyInNs / 1e6 / kFrames, copyNs / 1e6 / kFrames, gFinishCopyPass ? " with its rasterizing" : "");
    return secs > 0 ? static_cast<double>(kFrames) * layers / secs : 0;
}

// The media library: library 1, file 1 is the movie of the run (a link to it), found through the
// library's own index.
void FileTheMovie(const std::filesystem::path& media, const std::string& movie) {
    const auto folder = media / "001 Bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(movie, folder / "001 bench.mov");
    OrvaneIIIFindLibraryFiles(1, 0);
}

// ---- What the render task reports -----------------------------------------------------------
std::atomic<int64_t> gDrawn{0};           // frames whose layers were drawn
std::atomic<int64_t> gFrameStartNs{0};    // start of the render task's current frame
std::atomic<int64_t> gWorstFrameNs{0};    // while measuring
std::atomic<bool> gMeasuring{false};

// The render task's clock: the monotonic clock; it reads the time once at each frame's start.
class FrameClock final : public platform::TickClock {
public:
    platform::MonoNanos Now() override {
        const platform::MonoNanos t = real_.Now();
        gFrameStartNs.store(t);
        return t;
    }
    bool SleepUntil(platform::MonoNanos deadline) override { return real_.SleepUntil(deadline); }
    void Wake() override {}

private:
    platform::MonotonicClock real_;
};
FrameClock gFrameClock;

// The last output's drawing is the end of the frame's work (only the swap, a flush, follows).
// Output 0's composite counts the frames drawn.
void FrameDrawn(ONEGLOUTPUT* o) {
    if (o->outputIndex == 0) gDrawn.fetch_add(1);
    if (o->outputIndex != kMaxOutputs - 1 || !gMeasuring.load()) return;
    const int64_t took = platform::MonotonicClock().Now() - gFrameStartNs.load();
    int64_t worst = gWorstFrameNs.load();
    while (took > worst && !gWorstFrameNs.compare_exchange_weak(worst, took)) {
    }
}

// ---- The display that refreshes as soon as the movies are ready -----------------------------
bool EveryLayerLoaded() {
    for (int i = 0; i < GetNumOrv3Layers(); ++i) {
        const int32_t s = GetGLMovie(i)->textureLoadState.load();
        if (s != kA_LOADED && s != kB_LOADED && s != kC_LOADED && s != kBlack) return false;
    }
    return true;
}

class EagerDisplay {
public:
    void Start() {
        run_.store(true);
        thread_ = std::thread([this] { Body(); });
    }
    void Stop() {
        run_.store(false);
        if (thread_.joinable()) thread_.join();
    }

private:
    void Body() {
        prctl(PR_SET_TIMERSLACK, 1000UL);  // polls of a few tens of microseconds
        // A screen's refresh does not wait for a processor: neither does its stand-in.
        platform::RequestFifoPriority(platform::CurrentThread(), kRenderTaskPriority + 1);
        int64_t refreshedAfter = gDrawn.load() - 1;
        while (run_.load()) {
            // A refresh after the render task has rotated and drawn, once the next frames are in.
            const auto since = Clock::now();
            while (run_.load() && (gDrawn.load() <= refreshedAfter || !EveryLayerLoaded()) &&
                   Clock::now() - since < std::chrono::milliseconds(100))
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            refreshedAfter = gDrawn.load();
            SetDrawLoopSemaphore();
        }
    }
    std::atomic<bool> run_{false};
    std::thread thread_;
};

// The display link of the eager display measures a refresh of 1 ms.
void SetEagerDisplayRefresh() {
    for (int16_t o = 0; o < kMaxOutputs; ++o) GetDisplayLinkRecord(o)->refreshPeriod.store(0.001);
}

// ---- Runs ------------------------------------------------------------------------------------
struct Result {
    double fps = 0;
    double worstRenderMs = 0;
};

void SetUpLayers(int layers) {
    SetMaxOrvLayers(2, layers);
    for (int i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        m->parameters[28].value = 1;
        m->parameters[29].value = 1;
        m->parameters[16].value = 2;  // looping forward
        m->parameters[7].value = 1;
        m->parameters[5].value = 0.5f;
        m->loadedMovieKey = -1;
        SetOrvIIILayerOutputEnableFromGUI(0, static_cast<int16_t>(i), 1);  // visible on output 0
    }
}

int UploadedFrames(int layers) {
    int n = 0;
    for (int i = 0; i < layers; ++i) n += GetGLMovie(i)->playedFrames.load();
    return n;
}

// Render task and movie thread on this thread, in turn.
Result PlaySerial(int layers) {
    SetUpLayers(layers);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        RenderOneFrame();
        ServiceMovieTimer();
    }
    const int before = UploadedFrames(layers);
    gWorstFrameNs.store(0);
    gMeasuring.store(true);
    const auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) {
        RenderOneFrame();
        ServiceMovieTimer();
    }
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    gMeasuring.store(false);
    return {(UploadedFrames(layers) - before) / secs, gWorstFrameNs.load() / 1e6};
}

void WaitForFrames(int64_t frames) {
    while (gDrawn.load() < frames) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Render task and movie thread on their own threads; the render task is stopped between runs.
Result PlayThreaded(int layers) {
    SetUpLayers(layers);
    EagerDisplay display;
    display.Start();
    SetGLLoopRunning(true);
    // The movies open, then play a few frames.
    const int opened = UploadedFrames(layers);
    while (UploadedFrames(layers) < opened + kWarmUpFrames * layers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = UploadedFrames(layers);
    const int64_t first = gDrawn.load();
    gWorstFrameNs.store(0);
    gMeasuring.store(true);
    const auto t0 = Clock::now();
    WaitForFrames(first + kFrames);
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    gMeasuring.store(false);
    const int uploaded = UploadedFrames(layers) - before;
    SetGLLoopRunning(false);
    display.Stop();
    // The task finishes the frame it is in (the 100 ms wait at most) and then only idles.
    for (int64_t seen = -1; seen != gDrawn.load();) {
        seen = gDrawn.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return {uploaded / secs, gWorstFrameNs.load() / 1e6};
}

// ---- The shipped path: the window toolkit's event loop on this thread --------------------
// As PlayThreaded, with this thread running the window toolkit's event loop meanwhile, as the
// program's main thread does (the movie timers stay on the movie thread).
Result PlayShipped(int layers) {
    if (!OrvaneIIIEventTimersInstalled()) {
        std::fprintf(stderr, "the movie timers are not on the movie thread\n");
        std::exit(1);
    }
    SetUpLayers(layers);
    EagerDisplay display;
    display.Start();
    SetGLLoopRunning(true);
    const int opened = UploadedFrames(layers);
    int before = 0;
    int64_t first = 0;
    Clock::time_point t0, t1;
    int stage = 0;  // 0 warming up, 1 measuring, 2 done
    const auto giveUp = Clock::now() + std::chrono::seconds(120);
    gWorstFrameNs.store(0);
    const int check = platform::AddTimer(0.05, 0.05, [&] {
        if (stage == 0 && UploadedFrames(layers) >= opened + kWarmUpFrames * layers) {
            before = UploadedFrames(layers);
            first = gDrawn.load();
            gWorstFrameNs.store(0);
            gMeasuring.store(true);
            t0 = Clock::now();
            stage = 1;
        } else if (stage == 1 && gDrawn.load() >= first + kFrames) {
            t1 = Clock::now();
            gMeasuring.store(false);
            stage = 2;
        }
        if (stage == 2 || Clock::now() > giveUp) platform::QuitEventLoop();
    });
    EventLoop(0);
    platform::RemoveTimer(check);
    const double secs = stage == 2 ? std::chrono::duration<double>(t1 - t0).count() : 0;
    const int uploaded = UploadedFrames(layers) - before;
    gMeasuring.store(false);
    SetGLLoopRunning(false);
    display.Stop();
    for (int64_t seen = -1; seen != gDrawn.load();) {
        seen = gDrawn.load();
        EventLoop(0.15);
    }
    return {secs > 0 ? uploaded / secs : 0, gWorstFrameNs.load() / 1e6};
}

// ---- The upload paths of the minimal GL loop side by side ("upload") -------------------------
// Each case runs the loop with each upload path in turn, `runs` times; prints every run, the best
// of each path and its ratio to the texture upload's best, and how far the last drawn frame of
// each path's first run is from the texture upload's (largest difference of a channel, 0-255).
template <typename Wanted>
int CompareUploadPaths(const std::filesystem::path& dir, Wanted wanted, int runs) {
    const UploadPath paths[] = {UploadPath::TexSubImage, UploadPath::BufferCopyPass, UploadPath::BufferSampled};
    std::printf("upload paths of the minimal GL loop, 1920x1080, %d frames drawn per run, %d runs each in turn\n", kFrames,
                runs);
    int failed = 0;
    for (const char* codec : {"h264", "mjpeg"}) {
        if (!wanted(codec, {"h264", "mjpeg"}, std::string(codec) == "h264")) continue;
        const std::string path = (dir / (std::string(codec) + ".mov")).string();
        if (!MakeMovie(path, codec)) {
            std::fprintf(stderr, "could not make the %s movie\n", codec);
            return 1;
        }
        for (int yuv : {0, 1})
            for (int layers : {1, 8}) {
                if (!wanted(yuv ? "yuv" : "bgra", {"bgra", "yuv"}, true) || !wanted(std::to_string(layers), {"1", "8"}, true))
                    continue;
                double best[3] = {};
                std::vector<double> all[3];
                std::vector<uint8_t> pixels[3];
                for (int run = 0; run < runs; ++run)
                    for (int k = 0; k < 3; ++k) {
                        const double fps = MinimalGlLoopFps(path, layers, yuv != 0, paths[k], run == 0 ? &pixels[k] : nullptr);
                        all[k].push_back(fps);
                        best[k] = std::max(best[k], fps);
                    }
                for (int k = 0; k < 3; ++k) {
                    int worst = -1;
                    if (pixels[k].size() == pixels[0].size() && !pixels[0].empty()) {
                        worst = 0;
                        for (size_t b = 0; b < pixels[0].size(); ++b)
                            worst = std::max(worst, std::abs(int(pixels[k][b]) - int(pixels[0][b])));
                    }
                    std::string each;
                    for (double f : all[k]) each += (each.empty() ? "" : " ") + std::to_string(int(f + 0.5));
                    std::printf("%-6s %s %d layer%s: %-26s %7.1f frames/s (runs: %s), ratio to texture upload %.2f, "
                                "pixels off by %d at most\n",
                                codec, yuv ? "UYVY" : "BGRA", layers, layers == 1 ? " " : "s", UploadPathName(paths[k]), best[k],
                                each.c_str(), best[0] > 0 ? best[k] / best[0] : 0.0, worst);
                    if (worst < 0 || worst > 1) ++failed;
                }
                std::fflush(stdout);
            }
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool all = false;
    for (int i = 1; i < argc; ++i) all = all || std::string(argv[i]) == "all";
    if (all) gRuns = 3;
    // A case is run when its group names it, or when the group is not named and the case is in
    // the default run (or "all" was given).
    auto wanted = [&](const std::string& word, std::initializer_list<const char*> group, bool inDefault) {
        bool anyOfGroup = false;
        for (int i = 1; i < argc; ++i)
            for (const char* g : group)
                if (std::string(argv[i]) == g) {
                    anyOfGroup = true;
                    if (word == g) return true;
                }
        return !anyOfGroup && (all || inDefault);
    };
    for (int i = 1; i < argc; ++i) gSerial = gSerial || std::string(argv[i]) == "serial";
    bool upload = false;
    for (int i = 1; i < argc; ++i) {
        upload = upload || std::string(argv[i]) == "upload";
        gUploadTimes = gUploadTimes || std::string(argv[i]) == "times";
        gFinishCopyPass = gFinishCopyPass || std::string(argv[i]) == "finishcopy";
        gHeldFrames = gHeldFrames || std::string(argv[i]) == "held";
        gConvertIntoBuffers = gConvertIntoBuffers || std::string(argv[i]) == "inplace";
    }
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const auto dir = std::filesystem::temp_directory_path() / ("orv_bench_playback_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (upload) {
        platform::SetGlBackend(platform::GlBackend::Headless);
        const int code = CompareUploadPaths(dir, wanted, all ? 5 : 3);
        std::filesystem::remove_all(dir);
        return code;
    }
    // The engine, the media library, the machine settings (YUV movies), the outputs, the layers and
    // their composite are the program's own, registered as it does. The four outputs are full
    // screen on displays of 640x360 that report no refresh rate (no display link of their own:
    // the eager display below paces the render task). The mixes are not built yet: where the
    // render task asks them for undrawn mixes, a stand-in notes the drawn frames.
    const auto media = dir / "media";
    RegisterEngine();
    RegisterLibrary();
    RegisterRemote();
    RegisterOutputs();
    LIBRARY_SCAN_SOURCES sources;
    sources.mainLibrary = media.string();
    SetLibraryScanSources(&sources);
    const SeamFiller fill(Subsystem::Test);
    fill(EngineOutputs().OrvaneVCheckUndrawnMixes, &FrameDrawn);
    platform::SetGlBackend(platform::GlBackend::Headless);
    std::vector<platform::GlDisplayInfo> displays;
    for (int d = 0; d < kMaxOutputs; ++d) displays.push_back({d, d * 640, 0, 640, 360, 0, 32, true, "output"});
    platform::SetSyntheticDisplays(displays);
    SetStagesToFirstTwoScreens();
    for (int16_t o = 0; o < kMaxOutputs; ++o) OrvaneIIIEnterFullScreen(o);
    SetStageOutputType(0, 101);  // "Mixed All Layers with FX"
    SetRenderClock(&gFrameClock);
    ForgetMovieTextureNames();
    RegisterLayers();
    if (gSerial) {
        SetRenderTaskThreadEnabled(false);
    } else {
        SetGLUpdateSpeedCode(kScreenLockedSpeedCode);
    }
    // The program starts its window toolkit (offscreen without a display) before the engine.
    if (!gSerial && !InitWindowToolkit("offscreen", "")) {
        std::fprintf(stderr, "the offscreen window toolkit did not start\n");
        return 1;
    }
    if (OrvaneIIIMain() != 1) {
        std::fprintf(stderr, "no GL: %s\n", GetRenderEngineStartupError().c_str());
        return 1;
    }
    if (!gSerial) {
        SetGLLoopRunning(false);  // started for each run
        SetEagerDisplayRefresh();
    }
    // The movie timers on the movie thread, as at start-up.
    if (gSerial) InstallTaskNeededSoonerCallback(false);
    else InstallOrvaneIIIMovieTimers();
    std::printf("movie playback, 1920x1080, %d frames, %d render frames per run, best of %d runs, decoder threads: "
                "FFmpeg's choice, %s\n",
                kMovieSeconds * 30, kFrames, gRuns,
                gSerial ? "render step and movie timer in turn on one thread"
                        : "render task and movie thread on their own threads");
    for (const char* codec : {"h264", "mjpeg"}) {
        if (!wanted(codec, {"h264", "mjpeg"}, std::string(codec) == "h264")) continue;
        gPath = (dir / (std::string(codec) + ".mov")).string();
        if (!MakeMovie(gPath, codec)) {
            std::fprintf(stderr, "could not make the %s movie\n", codec);
            continue;
        }
        FileTheMovie(media, gPath);
        for (int yuv : {0, 2})
            for (int layers : {1, 8}) {
                if (!wanted(yuv ? "yuv" : "bgra", {"bgra", "yuv"}, yuv == 0) ||
                    !wanted(std::to_string(layers), {"1", "8"}, true))
                    continue;
                TheOIB.yuvMovies.store(static_cast<int16_t>(yuv));
                // Baseline and playback runs take turns, so that both meet the same load.
                double plain = 0, glLoop = 0;
                Result r, shipped;
                for (int run = 0; run < gRuns; ++run) {
                    plain = std::max(plain, PlainDecodeFps(gPath, 0, layers));
                    glLoop = std::max(glLoop, MinimalGlLoopFps(gPath, layers, yuv != 0));
                    const Result one = gSerial ? PlaySerial(layers) : PlayThreaded(layers);
                    r.fps = std::max(r.fps, one.fps);
                    r.worstRenderMs = std::max(r.worstRenderMs, one.worstRenderMs);
                    if (!gSerial) {
                        const Result s = PlayShipped(layers);
                        shipped.fps = std::max(shipped.fps, s.fps);
                        shipped.worstRenderMs = std::max(shipped.worstRenderMs, s.worstRenderMs);
                    }
                }
                // The machine limit (the minimal GL loop) is the baseline the target is set against;
                // the decoders' limit says how far below plain decoding both stay.
                std::printf("%-6s %s %d layer%s: playback %7.1f frames/s decoded+uploaded | machine limit (minimal GL "
                            "loop x%d) %7.1f frames/s, ratio %.2f (target >= 0.9) | decoders' limit (plain decode "
                            "x%d) %7.1f frames/s, ratio %.2f | worst render frame %.1f ms\n",
                            codec, yuv ? "YUV " : "BGRA", layers, layers == 1 ? " " : "s", r.fps, layers, glLoop,
                            glLoop > 0 ? r.fps / glLoop : 0.0, layers, plain, plain > 0 ? r.fps / plain : 0.0,
                            r.worstRenderMs);
                if (!gSerial)
                    std::printf("%-6s %s %d layer%s: shipped path (toolkit event loop running) %7.1f frames/s decoded+uploaded "
                                "| machine limit (minimal GL loop x%d) %7.1f frames/s, ratio %.2f (target >= 0.9) | "
                                "ratio to the movie-thread playback %.2f | worst render frame %.1f ms\n",
                                codec, yuv ? "YUV " : "BGRA", layers, layers == 1 ? " " : "s", shipped.fps, layers,
                                glLoop, glLoop > 0 ? shipped.fps / glLoop : 0.0, r.fps > 0 ? shipped.fps / r.fps : 0.0,
                                shipped.worstRenderMs);
                std::fflush(stdout);
            }
    }
    StopMovieTimerThread();
    OrvaneIIIShutDown();
    if (platform::ToolboxStarted()) ShutdownWindowToolkit();
    std::filesystem::remove_all(dir);
    return 0;
}
