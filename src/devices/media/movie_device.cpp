// The movie players: the device record, the hand-off of cues to the main thread, the command
// step, clips, volume fades, settings, the clip's text form, the clock sources, and our own
// movie objects (time base, decoding thread, picture hand-off).
#include "devices/media/movie_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "core/util.h"
#include "devices/av/router_repeater.h"
#include "devices/framework/capture.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/settings.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_engine.h"
#include "devices/media/movie_windows.h"
#include "engine/movie_sound.h"
#include "engine/sound_voice.h"
#include "platform/media/audio_decode.h"
#include "platform/media/media.h"
#include "platform/net/netpolicy.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/GridList.h"
#include "sequencer/queues.h"
#include "sequencer/timed_faders.h"
#include "shell/filedialogs.h"

namespace orv {

// Makes a deep copy: the name is owned through a pointer, so the target gets its own string and
// the two clips can be freed apart. The self check also keeps memcpy from being given the same
// buffer as source and target.
MOVIE_CLIP& MOVIE_CLIP::operator=(const MOVIE_CLIP& o) {
    if (this == &o) return *this;
    magic = o.magic;
    inTime = o.inTime;
    outTime = o.outTime;
    ratePercent = o.ratePercent;
    flags = o.flags;
    memoryMode = o.memoryMode;
    std::memcpy(movieFile, o.movieFile, sizeof movieFile);
    // Forces the terminator, so code that reads movieFile as a C string stops inside the array
    // even when the source filled all of it.
    movieFile[sizeof movieFile - 1] = 0;
    name = o.name ? std::make_unique<std::string>(*o.name) : nullptr;
    return *this;
}

namespace {

// The steady clock is not moved when the wall clock is set, so a playing movie does not jump when
// the machine's time is corrected.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
// Atomic because the decoding threads read the clock while SetMovieClockForTests may swap it.
std::atomic<double (*)()> gClock{&SteadySeconds};
double Now() { return gClock.load()(); }

}  // namespace

// The time is worked out afresh from the anchor on each call, so no rounding error builds up. The
// rate is 16.16 fixed point, 0x10000 being normal speed. With scale 600, rate 0x8000 and anchor
// value 100, two seconds later the result is 100 + 2 * 600 * 0.5 = 700. A standing movie answers
// its anchor value as it is, even when that lies outside start and stop.
int64_t MovieTimeBase::TimeAt(double seconds) const {
    if (rate == 0) return anchorValue;
    // A clock reading from before the anchor counts as no time passed, not as play backwards.
    const double elapsed = std::max(0.0, seconds - anchorSeconds);
    int64_t t = anchorValue + static_cast<int64_t>(std::floor(elapsed * static_cast<double>(scale) * rate / 65536.0));
    const int64_t length = stop - start;
    if (t >= stop || t < start) {
        if ((flags & 3) != 0 && length > 0) {
            // Folds the time into two passes of the range. With start 0, stop 100 and t = 130 the
            // offset is 130: a plain loop answers 30, while a palindrome (bit 2) is on its way
            // back and answers 100 - 30 = 70. When both bits are set the palindrome wins.
            int64_t offset = (t - start) % (2 * length);
            // The % operator keeps the sign of its left side, so backwards play gives negative
            // offsets. For t = -30 and length 100, -30 becomes 170: 70 in a loop, 30 in a
            // palindrome.
            if (offset < 0) offset += 2 * length;
            if ((flags & 2) != 0 && offset >= length) return stop - (offset - length);
            return start + offset % length;
        }
        // std::clamp is undefined when its upper bound is below the lower one, so a range whose
        // stop lies before its start collapses to the start.
        return std::clamp(t, start, std::max(start, stop));
    }
    return t;
}

// ---- Our movie object --------------------------------------------------------------------------

// One open movie: what the file holds, the time base, the play hints, the stretch held in
// memory, and the decoding thread that keeps the picture of the time base's present time ready
// for the main thread.
class MovieObject {
public:
    static std::unique_ptr<MovieObject> Open(const std::string& path, std::string* why);
    // The thread uses the members, so it must be joined before they are destroyed; destroying a
    // std::thread that is still joinable would also end the program.
    ~MovieObject() { StopThread(); }

    int64_t scale = kMovieDefaultScale;
    int64_t duration = 0;
    int naturalWidth = 0, naturalHeight = 0;
    double fps = 25;
    platform::TbRect box;
    int16_t volume = 256;
    uint32_t hints = 0;
    // The start is -1 while no stretch is held; both values are in movie time units, not frames.
    int64_t memoryStart = -1, memoryDuration = 0;
    int64_t prerolledAt = -1;
    int32_t prerollRate = 0;
    // Counts the draws that reached a window, redraws included. DrawNewMoviePictures compares it
    // before and after a draw to learn whether anything was drawn.
    uint64_t picturesShown = 0;
    int64_t lastShownTime = -1;
    short stage = 0;

    // Answers a copy taken under the lock, so a caller that needs time, range and rate together
    // sees values that belong together.
    MovieTimeBase TimeBase() const {
        std::lock_guard lock(tbMutex_);
        return tb_;
    }
    int64_t Time() const {
        std::lock_guard lock(tbMutex_);
        return tb_.TimeAt(Now());
    }
    // Time-base changes re-anchor at the present time, so the movie does not jump.
    void SetRate(int32_t rate) {
        // The present time must be read with the old rate before the new one is stored. At scale
        // 600, ten seconds at normal speed stand at 6000; halving the rate with the old anchor
        // would make the movie read 3000. The notify ends the decoder's sleep, so the new rate
        // takes effect there at once.
        std::lock_guard lock(tbMutex_);
        const double now = Now();
        tb_.anchorValue = tb_.TimeAt(now);
        tb_.anchorSeconds = now;
        tb_.rate = rate;
        wake_.notify_all();
    }
    // Limits the value to the whole movie, not to start and stop. A time outside the range is
    // folded or clamped by TimeAt once the rate is not zero. The rate itself is left as it was.
    void SetTime(int64_t value) {
        std::lock_guard lock(tbMutex_);
        tb_.anchorValue = std::clamp<int64_t>(value, 0, duration);
        tb_.anchorSeconds = Now();
        wake_.notify_all();
    }
    // Does not check the new start against stop; TimeAt copes with an empty or reversed range.
    // Callers that want a proper range, such as SetMovieRangeStart, check before calling.
    void SetStart(int64_t v) {
        std::lock_guard lock(tbMutex_);
        const double now = Now();
        tb_.anchorValue = tb_.TimeAt(now);
        tb_.anchorSeconds = now;
        tb_.start = v;
    }
    void SetStop(int64_t v) {
        std::lock_guard lock(tbMutex_);
        const double now = Now();
        tb_.anchorValue = tb_.TimeAt(now);
        tb_.anchorSeconds = now;
        tb_.stop = v;
    }
    void SetFlags(uint32_t f) {
        std::lock_guard lock(tbMutex_);
        const double now = Now();
        tb_.anchorValue = tb_.TimeAt(now);
        tb_.anchorSeconds = now;
        tb_.flags = f;
    }
    // A play that reached the end of its range without looping stands still there.
    void StopAtEnds() {
        // TimeAt already clamps to the range, so reaching an end shows as equality with it.
        // Setting the rate to 0 here is what makes IsMoviePlaying turn false at the end of a play.
        // Looping and palindrome movies are left alone.
        std::lock_guard lock(tbMutex_);
        if (tb_.rate == 0 || (tb_.flags & 3) != 0) return;
        const int64_t t = tb_.TimeAt(Now());
        if ((tb_.rate > 0 && t >= tb_.stop) || (tb_.rate < 0 && t <= tb_.start)) {
            tb_.anchorValue = t;
            tb_.anchorSeconds = Now();
            tb_.rate = 0;
        }
    }
    // Stops the movie and moves it by whole frames within the range. With scale 600 and 25
    // pictures a second a frame is 24 units, so three frames forward add 72. The minimum of one
    // unit makes a step move even when the scale is coarser than the frame rate.
    void Step(int frames) {
        const int64_t perFrame = std::max<int64_t>(1, static_cast<int64_t>(std::llround(static_cast<double>(scale) / fps)));
        std::lock_guard lock(tbMutex_);
        const double now = Now();
        const int64_t t = tb_.TimeAt(now);
        tb_.rate = 0;
        tb_.anchorValue = std::clamp<int64_t>(t + perFrame * frames, tb_.start, std::max(tb_.start, tb_.stop));
        tb_.anchorSeconds = now;
        wake_.notify_all();
    }

    // The newest decoded picture when it is newer than `seen` (main thread).
    bool TakePicture(uint64_t* seen, platform::DecodedPicture* picture, int64_t* time) {
        // The hand-off holds one picture: a newer one replaces one not yet taken, so a slow main
        // thread skips pictures and does not fall behind. The picture is moved out and can be
        // taken once only.
        std::lock_guard lock(pictureMutex_);
        if (pictureSeq_ == *seen || !picture_.valid()) return false;
        *seen = pictureSeq_;
        *picture = std::move(picture_);
        // Puts the slot into a known empty state, because the valid() test above relies on it and
        // a moved-from object need not read as empty.
        picture_ = platform::DecodedPicture();
        *time = pictureTime_;
        return true;
    }
    uint64_t seenPicture = 0;
    // The picture last drawn (main thread), drawn again when its window is; the conversion into
    // the window's layout is made on the main thread, straight into the window where the box
    // fits it unscaled.
    platform::DecodedPicture shown;
    platform::PictureConverter converter;
    // Kept between draws so its memory is used again; only boxes that reach past the window need
    // it.
    std::vector<uint8_t> scaled;

    // The movie's picture frame at movie time t, and the last one the movie has.
    int64_t FrameOf(int64_t t) const {
        // The small addition keeps a time that lies exactly on a frame's start from falling into
        // the frame before through floating-point rounding.
        const double seconds = static_cast<double>(t) / static_cast<double>(scale);
        return static_cast<int64_t>(std::floor(seconds * fps + 1e-6));
    }
    // The duration is the first time after the movie, so the last unit inside is used. With
    // duration 6000, scale 600 and 25 pictures a second, 5999 gives frame 249, while 6000 itself
    // would give 250.
    int64_t LastFrame() const { return std::max<int64_t>(0, FrameOf(std::max<int64_t>(0, duration - 1))); }

    // Prepares playing from movie time t: the picture there is decoded now (or taken from the
    // stretch held in memory) and handed to the main thread, and the decoder stands right after
    // it, so a Play that follows shows its first pictures without waiting for a seek.
    void Preroll(int64_t t, int32_t rate) {
        // Works on the calling thread and does not move the time base. Publishing also records the
        // frame as handed over, so the decoding thread does not decode it a second time. When
        // decoding fails, nothing is recorded and the picture handed over before stays.
        const int64_t frame = std::clamp<int64_t>(FrameOf(t), 0, LastFrame());
        platform::DecodedPicture picture;
        if (!HeldPicture(frame, &picture) && !Decode(frame, &picture)) return;
        prerolledAt = t;
        prerollRate = rate;
        preparedFrame.store(frame);
        Publish(std::move(picture), t, frame);
    }

    // Holds the pictures of movie times [start, start + length) in memory, decoded. Refused (with
    // the reason) when they would take more than `limit` bytes; the pictures decoded so far are
    // kept when the file ends early. Main thread.
    bool Hold(int64_t start, int64_t length, uint64_t limit, std::string* why) {
        // The old stretch goes first, so its memory does not add to the new one's. It follows that
        // a refused or failed hold leaves nothing held.
        Release();
        if (length <= 0) {
            *why = "the stretch is empty";
            return false;
        }
        const int64_t first = std::clamp<int64_t>(FrameOf(start), 0, LastFrame());
        // The stretch is half open, so its last unit is start + length - 1. At scale 600 and 25
        // pictures a second, start 600 and length 600 cover frames 25 to 49, which is 25 pictures
        // and not 26.
        const int64_t last = std::clamp<int64_t>(FrameOf(start + length - 1), first, LastFrame());
        const uint64_t count = static_cast<uint64_t>(last - first + 1);
        // What a decoded picture takes at most: four bytes a pixel.
        const uint64_t bytes = count * static_cast<uint64_t>(naturalWidth) * static_cast<uint64_t>(naturalHeight) * 4;
        // Checked before anything is decoded. A 1920 x 1080 picture counts as 8,294,400 bytes, so
        // a limit of 512 MB admits 64 of them and refuses 65.
        if (bytes > limit) {
            *why = std::to_string(count) + " pictures of " + std::to_string(naturalWidth) + " x " +
                   std::to_string(naturalHeight) + " would take " + std::to_string(bytes >> 20) + " MB, more than the " +
                   std::to_string(limit >> 20) + " MB a player may hold";
            return false;
        }
        // Decoded into a local list without heldMutex_, so HeldPicture is not blocked during the
        // long work. Only the finished list is moved in under that lock.
        std::vector<platform::DecodedPicture> pictures;
        pictures.reserve(static_cast<size_t>(count));
        {
            // The file stays ours for the whole stretch, so it is read straight through.
            std::lock_guard lock(fileMutex_);
            for (int64_t k = first; k <= last; ++k) {
                platform::DecodedPicture picture;
                // Stopping at the first failure keeps the list without gaps, which HeldPicture
                // needs: it finds a picture by its distance from heldFirst_.
                if (!DecodeLocked(k, &picture)) break;
                pictures.push_back(std::move(picture));
            }
        }
        if (pictures.empty()) {
            *why = "its pictures cannot be decoded";
            return false;
        }
        std::lock_guard lock(heldMutex_);
        held_ = std::move(pictures);
        heldFirst_ = first;
        return true;
    }
    void Release() {
        // Declared before the lock, so it is destroyed after it: the pictures are freed once the
        // mutex is free again, and the decoding thread does not wait for that.
        std::vector<platform::DecodedPicture> old;
        std::lock_guard lock(heldMutex_);
        old.swap(held_);
        heldFirst_ = -1;
    }
    // The held picture of `frame`, sharing its pixels; false outside the stretch.
    bool HeldPicture(int64_t frame, platform::DecodedPicture* out) const {
        std::lock_guard lock(heldMutex_);
        // With heldFirst_ 25 and 25 pictures, frames 25 to 49 are found and frame 30 is entry 5.
        // After Release heldFirst_ is -1 and no frame matches.
        if (heldFirst_ < 0 || frame < heldFirst_ || frame >= heldFirst_ + static_cast<int64_t>(held_.size())) return false;
        const platform::DecodedPicture& p = held_[static_cast<size_t>(frame - heldFirst_)];
        *out = p.TopLeft(p.width(), p.height());
        return out->valid();
    }
    int64_t HandedFrame() const { return lastFrame_.load(); }
    size_t HeldCount(int64_t* first) const {
        std::lock_guard lock(heldMutex_);
        *first = heldFirst_;
        return held_.size();
    }
    std::atomic<uint64_t> decodeCalls{0};  // pictures asked of the decoder
    std::atomic<int64_t> preparedFrame{-1};  // the frame the last preroll prepared

    // Call it once the movie is fully set up, as the thread starts reading the file and the time
    // base at once. LoadMovie prerolls first, so the opening picture is already handed over by
    // then.
    void StartThread() {
        if (videoTrack_ < 0) return;
        stop_ = false;
        thread_ = std::thread([this] { DecodeLoop(); });
    }
    void StopThread() {
        {
            // The flag is set under the mutex the loop waits with. The loop tests it under the
            // same mutex just before sleeping, so the notify cannot fall between the test and the
            // sleep. The join then waits for a decode in progress to end; a second call finds
            // nothing to join.
            std::lock_guard lock(tbMutex_);
            stop_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    void DecodeLoop();
    // One picture from the file (the decoding thread and the main thread's preroll and hold).
    bool Decode(int64_t frame, platform::DecodedPicture* picture) {
        std::lock_guard lock(fileMutex_);
        return DecodeLocked(frame, picture);
    }
    // The caller must hold fileMutex_. Hold uses this form to keep the lock over a whole run of
    // frames.
    bool DecodeLocked(int64_t frame, platform::DecodedPicture* picture) {
        // Turns a frame number into the track's own time units, rounded to the nearest. At 25
        // pictures a second and a time base of 1/12800, frame 10 is 0.4 s and becomes 5120.
        const int64_t pts = static_cast<int64_t>(std::floor(static_cast<double>(frame) / fps * timeDen / timeNum_ + 0.5));
        decodeCalls.fetch_add(1);
        return file_->DecodeFrameAt(videoTrack_, pts, picture, 0) && picture->valid();
    }
    // Called from the decoding thread and, through Preroll, from the main thread. The new sequence
    // number is what tells TakePicture that the slot was filled again.
    void Publish(platform::DecodedPicture picture, int64_t t, int64_t frame) {
        std::lock_guard lock(pictureMutex_);
        picture_ = std::move(picture);
        pictureTime_ = t;
        ++pictureSeq_;
        lastFrame_.store(frame);
    }

    // Guards the file's decoder, which the decoding thread shares with Preroll and Hold on the
    // main thread.
    std::mutex fileMutex_;
    std::unique_ptr<platform::MediaFile> file_;
    // Guards held_ and heldFirst_, which must change together. It is not held while fileMutex_ is,
    // so the two cannot deadlock.
    mutable std::mutex heldMutex_;
    std::vector<platform::DecodedPicture> held_;
    int64_t heldFirst_ = -1;
    // Atomic because DecodeLoop and HandedFrame read it without taking pictureMutex_.
    std::atomic<int64_t> lastFrame_{-1};  // the frame last handed to the main thread
    int videoTrack_ = -1;
    int timeNum_ = 1, timeDen = 1;
    // Guards tb_ and stop_, and is the mutex wake_ waits with. Decoding is done without it, so
    // time-base calls do not wait for a picture.
    mutable std::mutex tbMutex_;
    std::condition_variable wake_;
    MovieTimeBase tb_;
    bool stop_ = false;
    std::thread thread_;
    // Guards picture_, pictureTime_ and pictureSeq_, the slot between the threads.
    std::mutex pictureMutex_;
    platform::DecodedPicture picture_;
    int64_t pictureTime_ = -1;
    // Starts equal to seenPicture, so nothing counts as new before the first Publish.
    uint64_t pictureSeq_ = 0;
};

namespace {

// At this size four bytes a pixel make 268,435,456 bytes, so sizes and strides worked out from an
// accepted movie still fit an int.
constexpr int kMaxMovieSide = 8192;

// Numbers in movie files are big-endian whatever the machine is; the bytes 00 00 02 58 read as
// 600.
uint32_t BE32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

// The movie header's time scale and duration ('moov'/'mvhd'), read with every size checked.
bool ReadMovieHeader(const std::string& path, int64_t* scale, int64_t* duration) {
    // The two outputs may have been written even when the answer is false, so the caller must use
    // them only on true, as Open does.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bool found = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        // A failed ftell gives -1, and the loop below then does not start.
        const long end = std::ftell(f);
        // Top-level atoms, then the children of 'moov'.
        long at = 0, limit = end;
        bool inMoov = false;
        // Visits at most 4096 atoms, so a file made of countless tiny atoms cannot keep the loader
        // busy. The other condition leaves room for one whole atom header.
        for (int guard = 0; guard < 4096 && at + 8 <= limit; ++guard) {
            uint8_t h[16];
            if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8) break;
            uint64_t size = BE32(h);
            const uint32_t type = BE32(h + 4);
            long header = 8;
            // A 32-bit size of 1 means that a 64-bit size follows the type, which makes the header
            // 16 bytes long. A size of 0 means that the atom runs to the end of what encloses it.
            if (size == 1) {
                if (std::fread(h + 8, 1, 8, f) != 8) break;
                size = (uint64_t{BE32(h + 8)} << 32) | BE32(h + 12);
                header = 16;
            } else if (size == 0) {
                size = static_cast<uint64_t>(limit - at);
            }
            // A size below its own header would leave the walk standing or send it into the middle
            // of the atom; one past the limit would leave the container. The check also makes the
            // casts to long below fit.
            if (size < static_cast<uint64_t>(header) || size > static_cast<uint64_t>(limit - at)) break;
            // Goes into the atom by narrowing the limit to its end and stepping over its header
            // only. From then on the loop sees its children, and the search ends with the last of
            // them.
            if (!inMoov && type == platform::FourCC("moov")) {
                inMoov = true;
                limit = at + static_cast<long>(size);
                at += header;
                continue;
            }
            if (inMoov && type == platform::FourCC("mvhd")) {
                uint8_t b[32];
                // The long form of the header needs 32 bytes, the short form 20.
                const size_t want = size >= static_cast<uint64_t>(header + 32) ? 32 : 20;
                if (std::fread(b, 1, want, f) != want) break;
                // The first byte is the version. Version 1 has 64-bit creation and modification
                // times, so the scale stands at 20 and a 64-bit duration at 24. Version 0 has
                // 32-bit ones, with the scale at 12 and the duration at 16.
                if (b[0] == 1 && want == 32) {
                    *scale = BE32(b + 20);
                    *duration = static_cast<int64_t>((uint64_t{BE32(b + 24)} << 32) | BE32(b + 28));
                } else if (b[0] == 0) {
                    *scale = BE32(b + 12);
                    *duration = BE32(b + 16);
                } else {
                    break;
                }
                // A scale of zero is refused because times are divided by it. A duration of zero
                // passes here and is turned down by Open as an empty movie.
                found = *scale > 0 && *duration >= 0;
                break;
            }
            at += static_cast<long>(size);
        }
    }
    std::fclose(f);
    return found;
}

}  // namespace

// Builds the object step by step and answers null, with the reason in `why`, as soon as a check
// fails; the half-built object is then dropped. Nothing of a player is touched here, so LoadMovie
// can keep the old movie when the new one is refused. The decoding thread is not started yet.
std::unique_ptr<MovieObject> MovieObject::Open(const std::string& path, std::string* why) {
    std::string error;
    auto file = platform::MediaFile::Open(path, &error);
    if (!file) {
        *why = error.empty() ? "it cannot be read" : error;
        return nullptr;
    }
    auto movie = std::unique_ptr<MovieObject>(new MovieObject());
    double seconds = 0;
    for (const platform::MediaTrackInfo& t : file->tracks()) {
        // A track's length in seconds: 128,000 units of 1/12800 are 10 s. The longest track
        // counts, sound included, and is used only when the movie header gives no usable duration.
        const double s = t.timeBaseDen > 0 ? static_cast<double>(t.duration) * t.timeBaseNum / t.timeBaseDen : 0;
        seconds = std::max(seconds, s);
        // The first video track sets size, rate and time base; later ones add only their length.
        if (t.kind == platform::MediaTrackKind::Video && movie->videoTrack_ < 0) {
            if (!t.canDecode) {
                *why = "its video cannot be decoded";
                return nullptr;
            }
            if (t.width <= 0 || t.height <= 0 || t.width > kMaxMovieSide || t.height > kMaxMovieSide) {
                *why = "its picture of " + std::to_string(t.width) + " x " + std::to_string(t.height) +
                       " is too large (at most " + std::to_string(kMaxMovieSide) + " a side)";
                return nullptr;
            }
            movie->videoTrack_ = t.index;
            movie->naturalWidth = t.width;
            movie->naturalHeight = t.height;
            // Kept at 1 or more because DecodeLocked divides by the numerator, and a zero
            // denominator would turn every frame into time 0.
            movie->timeNum_ = std::max(1, t.timeBaseNum);
            movie->timeDen = std::max(1, t.timeBaseDen);
            if (t.frameRate > 0) movie->fps = t.frameRate;
        }
    }
    if (movie->videoTrack_ < 0) {
        *why = "it has no picture";
        return nullptr;
    }
    int64_t scale = 0, duration = 0;
    // A header that cannot be read, or a scale above a thousand million, falls back to the default
    // scale and the length taken from the tracks.
    if (ReadMovieHeader(path, &scale, &duration) && scale <= 1000000000) {
        movie->scale = scale;
        movie->duration = duration;
    } else {
        movie->scale = kMovieDefaultScale;
        movie->duration = static_cast<int64_t>(std::llround(seconds * kMovieDefaultScale));
    }
    if (movie->duration <= 0) {
        *why = "it is empty";
        return nullptr;
    }
    // LoadMovie stores the duration in 32 signed bits, so it is cut to the largest such value
    // here.
    movie->duration = std::min<int64_t>(movie->duration, 0x7FFFFFFF);
    movie->file_ = std::move(file);
    movie->tb_.scale = movie->scale;
    movie->tb_.stop = movie->duration;
    movie->tb_.anchorSeconds = Now();
    movie->box = platform::MakeRect(0, 0, movie->naturalWidth, movie->naturalHeight);
    return movie;
}

// Each pass takes a copy of time and rate under the lock, decodes without the lock, hands the
// picture over and sleeps. It goes for the frame of the present time and keeps no queue, so when
// decoding is slower than the movie, frames are skipped and the picture does not lag behind.
void MovieObject::DecodeLoop() {
    int failures = 0;
    for (;;) {
        int64_t t = 0;
        int32_t rate = 0;
        {
            std::unique_lock lock(tbMutex_);
            if (stop_) return;
            t = tb_.TimeAt(Now());
            rate = tb_.rate;
        }
        // The track's frame for movie time t: from the stretch held in memory when it lies
        // there, else decoded.
        const int64_t frame = FrameOf(t);
        // A frame that fails is tried again on later passes. After 50 failures in a row the thread
        // asks for no more pictures and only sleeps until it is stopped; one success before that
        // sets the count back to 0.
        if (frame != lastFrame_.load() && failures < 50) {
            platform::DecodedPicture picture;
            if (HeldPicture(frame, &picture) || Decode(frame, &picture)) {
                Publish(std::move(picture), t, frame);
                failures = 0;
            } else if (++failures == 50) {
                printToLog(kLogWrite, kLogStartup, 0, 0, "Movie: pictures of a movie cannot be decoded past %.2f s",
                           static_cast<double>(t) / static_cast<double>(scale));
            }
        }
        // Sleep until the next frame is due (or a change of the time base wakes us).
        std::unique_lock lock(tbMutex_);
        // Asked again because the stop may have come while a picture was being decoded.
        if (stop_) return;
        // Half a frame's time at the present speed, kept between 1 and 50 ms: 20 ms at 25 pictures
        // a second, 10 ms at double speed. The lower bound on the rate avoids dividing by nearly
        // zero. Waking early does no harm, as the next pass works the time out again.
        const double wait = rate == 0 ? 0.05 : std::clamp(0.5 / fps / std::max(0.05, std::fabs(rate / 65536.0)), 0.001, 0.05);
        wake_.wait_for(lock, std::chrono::duration<double>(wait));
    }
}

// ---- The device ---------------------------------------------------------------------------------

namespace {

// A cue handed from wherever ControlOut runs to the main thread, with what its special data
// said copied in (the cue's own block stays in its list).
struct MovieCueNode {
    THE_SEQ_CUE cue{};
    bool hasClip = false;
    MOVIE_CLIP clip;
    bool hasFile = false;
    // The path is carried as text in a fixed buffer of the pooled node, and becomes a FILE_SPEC
    // again only on the main thread.
    char fileText[1024] = {};
};

struct APPMOVIE {
    std::atomic<int16_t> ready{0};
    int16_t panelUnit = 0;
    FILE_SPEC pendingLoad;
    std::array<ONEMOVIE, kMaxMovies> players;
    std::unique_ptr<AUTOFADE> faders;
    // The pool of 100 nodes: taken by ControlOut (two threads), drained on the main thread.
    std::mutex bufferMutex;
    // The two lists below hold indices into this array. An index is in the free list, in the
    // queue, or in the hands of AnyMovieCommands while its cue is carried out.
    std::array<MovieCueNode, kMovieCueBufferSize> nodes;
    std::vector<int> freeNodes;
    std::vector<int> queued;
    // Counts the cues lost because the pool was empty.
    std::atomic<uint32_t> dropped{0};
    std::atomic<int> realTimeCounter{0};
    bool entered = false;
    int timer = 0;
};

APPMOVIE& AppMovie() {
    static APPMOVIE a;
    return a;
}
std::atomic<int16_t> NumMovies{0};

void CreateMovieCueBuffer() {
    APPMOVIE& a = AppMovie();
    std::lock_guard lock(a.bufferMutex);
    a.freeNodes.clear();
    a.queued.clear();
    // Both lists get room for the whole pool now, so moving an index between them on the tick does
    // not allocate.
    a.freeNodes.reserve(kMovieCueBufferSize);
    a.queued.reserve(kMovieCueBufferSize);
    // Filled from the top down because nodes are taken from the back: node 0 is used first.
    for (int i = kMovieCueBufferSize - 1; i >= 0; --i) a.freeNodes.push_back(i);
}

// The index is the cue's command number; an empty text means that the command has no name to show.
const char* const kCommandNames[] = {"",       "Stop", "Play", "Goto Zero", "Play at", "Clip", "Load Movie", "Goto",
                                     "Volume", "",     "",     "",          "Step",    "",     "",           "FX Play"};

std::string DottedHost(uint32_t address) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 255, (address >> 16) & 255, (address >> 8) & 255,
                  address & 255);
    return text;
}

bool ParseDotted(const char* text, uint32_t* out) {
    unsigned a, b, c, d;
    char tail;
    // The extra %c catches anything after the fourth number: such a text makes sscanf answer 5,
    // not 4, and is refused. Host names are refused too, so no name lookup happens here.
    if (text == nullptr || std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 ||
        c > 255 || d > 255)
        return false;
    *out = (a << 24) | (b << 16) | (c << 8) | d;
    return true;
}

// A cue for the player on another machine: the host passes the network policy first.
void SendToRemote(const char* host, THE_SEQ_CUE* cue) {
    uint32_t address = 0;
    if (!ParseDotted(host, &address)) return;
    address = platform::net::ApplyNetworkPolicy(address, platform::net::AddressUse::Destination);
    BrixRemoteOutputFromMovie(DottedHost(address).c_str(), cue);
}

// The fader set calls this for each volume step. It leaves the movie object alone and only stores
// the value and sets a bit, which AnyMovieCommands acts on.
void UpdateMovieFaders(TIMEDCHANGES* channel) {
    if (channel == nullptr) return;
    const int16_t n = channel->channel;
    if (n < 0 || n >= NumMovies.load()) return;
    ONEMOVIE& p = AppMovie().players[static_cast<size_t>(n)];
    // The player's movie is only looked at on the main thread: the volume is applied there.
    p.volume.store(static_cast<int16_t>(std::clamp(channel->current, 0, 32767)));
    // The bit comes after the value, so a main thread that sees the bit reads this volume or a
    // newer one.
    p.pending.fetch_or(kMovieSetVolume);
}

// What one player may hold in memory of decoded pictures.
constexpr uint64_t kMovieHoldLimit = uint64_t{512} << 20;
std::atomic<uint64_t> gHoldLimit{kMovieHoldLimit};

// ---- The players' sound tracks ----------------------------------------------------------------
// A player's sound track plays as a voice of the audio engine's movie output, at the engine's
// rate. The time base stays the master: each main-thread pass gives the voice the time base's
// range, loop, rate and the player's volume, and pulls the voice back in step when it drifts.

int64_t UnitsToSoundFrames(int64_t units, int64_t scale, int rate) {
    // At 600 units a second and 48,000 frames a second, 300 units become 24,000 frames. A scale
    // below 1 is taken as 1 to avoid dividing by zero.
    return static_cast<int64_t>(std::llround(static_cast<double>(units) * rate / static_cast<double>(std::max<int64_t>(1, scale))));
}

// A movie without a sound track plays silently without a log line; one whose sound track cannot
// be decoded gets one.
void AttachPlayerSound(short n, const std::string& path) {
    SoundVoice* voice = GetCAMovieVoice(n);
    if (voice == nullptr) return;
    // Done before opening the new file, so a movie without sound does not go on with the track of
    // the one before it.
    voice->Detach();
    platform::MovieSoundDecoder::OpenResult result{};
    std::string error;
    auto decoder = platform::MovieSoundDecoder::Open(path, GetCAMovieSoundRate(), 2, &result, &error);
    if (!decoder) {
        if (result != platform::MovieSoundDecoder::OpenResult::NoSoundTrack)
            printToLog(kLogWrite, kLogStartup, 0, 0, "Movie %d: the sound track is not played (%s)", n + 1, error.c_str());
        return;
    }
    // The track is attached even so; SyncPlayerSound leaves the voice alone until an output runs.
    if (GetCAMovieOutput() < 0)
        printToLog(kLogWrite, kLogStartup, 0, 0, "Movie %d: no compatible audio output; the sound track is not heard", n + 1);
    voice->SetGainRamp(true);  // the volume moves in fader steps
    voice->Attach(std::move(decoder), 0);
}

void DetachPlayerSound(short n) {
    if (SoundVoice* voice = GetCAMovieVoice(n)) voice->Detach();
}

// Brings player n's voice in step with its time base. `jumped`: the time base was set to a new
// time in this pass, so the voice goes there at once.
void SyncPlayerSound(short n, ONEMOVIE& p, bool jumped) {
    // Works in the engine's sound frames: it gives the voice gain, range, loop and rate, measures
    // how far it is from the time base, and then either sets its time or bends its rate a little.
    // Called on each pass of AnyMovieCommands, and by LoadMovie right after the sound is attached.
    SoundVoice* voice = GetCAMovieVoice(n);
    if (voice == nullptr || !voice->attached() || !p.movie) return;
    // Without a running output the voice's clock stands; it is set again when one runs.
    if (!IsCAMovieOutputRunning()) return;
    const MovieObject& m = *p.movie;
    const MovieTimeBase tb = m.TimeBase();
    const double now = Now();
    const int rate = GetCAMovieSoundRate();
    const int64_t t = tb.TimeAt(now);
    voice->SetGain(MovieSoundGain(m.volume));
    const int64_t in = UnitsToSoundFrames(tb.start, tb.scale, rate);
    const int64_t out = UnitsToSoundFrames(std::max(tb.start, tb.stop), tb.scale, rate);
    voice->SetSegment(in, out);
    // A loop plays on through the voice's own wrap; a palindrome's way back is silent (as any
    // backwards play), the voice following the time base by its rate.
    const bool palindrome = (tb.flags & 2) != 0;
    voice->SetLooping((tb.flags & 1) != 0 && !palindrome);
    double r = tb.rate / 65536.0;
    // TimeAt answers only the folded time, not the direction, so the unfolded time is worked out
    // again here. With a range of 0 to 100 and a raw time of 130 the movie is on its way back, and
    // the voice's rate takes the opposite sign.
    if (palindrome && tb.rate != 0 && tb.stop > tb.start) {
        const double elapsed = std::max(0.0, now - tb.anchorSeconds);
        const int64_t raw = tb.anchorValue + static_cast<int64_t>(std::floor(elapsed * static_cast<double>(tb.scale) * tb.rate / 65536.0));
        const int64_t length = tb.stop - tb.start;
        int64_t offset = (raw - tb.start) % (2 * length);
        if (offset < 0) offset += 2 * length;
        if (offset >= length) r = -r;
    }
    // At an end of a range that does not loop the time base stands still.
    if ((tb.flags & 3) == 0 && ((r > 0 && t >= tb.stop) || (r < 0 && t <= tb.start))) r = 0;
    const int64_t target = UnitsToSoundFrames(t, tb.scale, rate);
    int64_t drift = voice->Time() - target;
    const int64_t length = out - in;
    // In a loop the short way round counts. With a length of 48,000, a voice at 47,900 and a time
    // base already at 100, the plain difference is 47,800; it becomes -200, since the voice is
    // only 200 frames behind the wrap.
    if (voice->looping() && length > 0) {
        drift %= length;
        if (drift > length / 2) drift -= length;
        if (drift < -length / 2) drift += length;
    }
    // Further apart than this the voice goes to the time base's time; closer, its rate is
    // trimmed by up to 2 % until it is back in step.
    const int64_t far = rate / 12;
    // At 48,000 frames a second the limit is 4,000 frames, about 83 ms. A standing voice cannot be
    // brought back by its rate, so any difference is then set right at once.
    if (jumped || std::llabs(drift) > far || (r == 0 && drift != 0)) {
        voice->SetTime(target);
        drift = 0;
    }
    // Being 480 frames ahead at 48,000 a second is 0.01 s and gives a rate of 0.995; the full 2 %
    // is reached at 0.04 s. The sign of the drift makes a voice that is ahead slower and one that
    // is behind faster.
    if (r > 0) r *= 1.0 - std::clamp(static_cast<double>(drift) / rate * 0.5, -0.02, 0.02);
    voice->SetRate(r);
}

// Needs a loaded movie. The order matters: stop, range, time, loop flags, pictures in memory,
// preroll and the start last. The range falls back to the present one where the clip sets no start
// or stop, and the clip's cue has reset that to the whole movie just before.
void ApplyClip(short n, ONEMOVIE& p) {
    MovieObject& m = *p.movie;
    const MOVIE_CLIP& clip = p.clip;
    // 150 percent becomes 98,304, which is 1.5 in 16.16 fixed point. A negative percentage plays
    // backwards. Without the rate flag the clip plays at normal speed.
    const int32_t R = (clip.flags & kClipUseRate) ? static_cast<int32_t>(std::trunc(65536.0 * clip.ratePercent / 100.0))
                                                  : 0x10000;
    // The movie stands while the clip is set up, so the time does not run on during decoding.
    m.SetRate(0);
    const int64_t in = SMPTEToTimeRecord(p.duration.load(), &clip.inTime, p.timeScale);
    const int64_t out = SMPTEToTimeRecord(p.duration.load(), &clip.outTime, p.timeScale);
    // A clip may have its in point after its out point, for playing backwards. The range needs the
    // lower value first, while the start time below is still the in point itself.
    const int64_t low = std::min(in, out), high = std::max(in, out);
    const MovieTimeBase tb = m.TimeBase();
    int64_t segmentStart = std::max<int64_t>(0, tb.start);
    int64_t segmentEnd = tb.stop > tb.start ? tb.stop : p.duration.load();
    if (clip.flags & kClipSetStart) {
        segmentStart = low;
        m.SetStart(low);
    }
    if (clip.flags & kClipSetStop) {
        segmentEnd = high;
        m.SetStop(high);
    }
    if (clip.flags & kClipSetStart) m.SetTime(in);
    uint32_t flags = 0;
    if (clip.flags & kClipLoop) flags |= 1;
    if (clip.flags & kClipPalindrome) flags |= 2;
    // Replaces both loop bits, so a clip without them ends the looping set by an earlier one.
    m.SetFlags(flags);
    auto hint = [&](uint32_t bit, bool on) { m.hints = on ? (m.hints | bit) : (m.hints & ~bit); };
    hint(2, (clip.flags & kClipLoop) != 0);
    if (clip.memoryMode != 0) {
        if (p.inMemory) {
            m.Release();
            m.memoryStart = -1;
            m.memoryDuration = 0;
        }
        p.inMemory = 0;
        // Mode 1 holds one second from the start of the segment, since the time scale is the
        // number of units in a second; the other modes hold the whole segment. Mode 0 does not
        // come here and leaves an earlier stretch in memory.
        const int64_t length = clip.memoryMode == 1 ? p.timeScale.load() : segmentEnd - segmentStart;
        // The stretch is decoded now, picture by picture; playing inside it decodes nothing.
        std::string why;
        platform::SetCursorShape(4);
        const bool held = m.Hold(segmentStart, length, gHoldLimit.load(), &why);
        platform::SetCursorShape(1);
        // The stretch is recorded only when it is held. Otherwise the clip is still carried out.
        if (held) {
            p.memoryStart = static_cast<int32_t>(segmentStart);
            p.memoryDuration = static_cast<int32_t>(length);
            m.memoryStart = p.memoryStart;
            m.memoryDuration = p.memoryDuration;
            p.inMemory = 1;
        } else {
            printToLog(kLogWrite, kLogCommands, 0, 0, "Movie %d: the clip's stretch is not held in memory (%s); it plays from the file",
                       n + 1, why.c_str());
        }
    }
    hint(256, (clip.flags & kClipHighQuality) != 0);
    if (clip.flags & kClipPreroll) {
        platform::SetCursorShape(4);
        m.Preroll(low, R);
        platform::SetCursorShape(1);
    }
    hint(262144, (clip.flags & kClipEveryFrame) != 0);
    // Comes last because the clock runs on from here; started earlier, the movie would have moved
    // on by the time spent decoding.
    if (clip.flags & kClipPlay) m.SetRate(R);
}

}  // namespace

// Defined here because destroying the player destroys its MovieObject, whose full definition
// stands in this source file.
ONEMOVIE::ONEMOVIE() = default;
ONEMOVIE::~ONEMOVIE() = default;

// ---- Times -----------------------------------------------------------------------------------------

long SMPTEToTimeRecord(long limit, const ENCODED_SMPTE_FRAME* time, int64_t scale, int64_t* record) {
    // Frames are 120ths of a second. At scale 600, 1 minute, 2 seconds and 60 frames are 36,000 +
    // 1,200 + 300 = 37,500 units. A null time answers 0 and leaves the record untouched.
    if (time == nullptr) return 0;
    const int64_t s = scale;
    const int64_t fraction = s == 25 ? Lookup120to25Frames(time->frames) : static_cast<int64_t>(time->frames) * s / 120;
    // The fields are read as unsigned 16-bit numbers, so a count of seconds above 32,767 stays
    // positive. The sum is made in 64 bits, so that it cannot overflow before the check below.
    const int64_t value = fraction + static_cast<int64_t>(static_cast<uint16_t>(time->secs)) * s +
                          static_cast<int64_t>(static_cast<uint16_t>(time->mins)) * s * 60 +
                          static_cast<int64_t>(static_cast<uint16_t>(time->hours)) * s * 3600;
    uint32_t v = static_cast<uint32_t>(value);
    // A time at or past the limit becomes the limit, the end of the movie. So does a negative one,
    // which negative frames can produce.
    if (value < 0 || value > 0xFFFFFFFFLL || v >= static_cast<uint32_t>(limit)) v = static_cast<uint32_t>(limit);
    if (record != nullptr) *record = v;
    return static_cast<long>(v);
}

void TimeValueToSmpte(long value, long scale, ENCODED_SMPTE_FRAME* out) {
    // The way back from SMPTEToTimeRecord: 37,500 at scale 600 gives 62 whole seconds and 300 left
    // over, shown as 1 minute, 2 seconds and 60 frames. A scale of 0 answers a zero time and is
    // not divided by.
    if (out == nullptr) return;
    *out = ENCODED_SMPTE_FRAME{};
    if (scale == 0) return;
    const long q = value / scale;
    // The remainder keeps all its bits: cut to 16 bits it would be wrong above a scale of 65,535.
    const long r = value % scale;
    long ticks = 0;
    // Units are divided by whole units per tick, 5 at scale 600. Scales below 120 have less than
    // one unit a tick, so there the remainder is multiplied first.
    if (scale >= 120) ticks = r / (scale / 120);
    else if (scale == 25) ticks = Lookup25to120Frames(static_cast<int16_t>(r));
    else ticks = r * 120 / scale;
    const int16_t seconds = static_cast<int16_t>(q);
    out->hours = static_cast<int16_t>(seconds / 3600);
    out->mins = static_cast<int16_t>((seconds / 60) % 60);
    out->secs = static_cast<int16_t>(seconds % 60);
    // At a scale that is no multiple of 120 the tick is rounded down, so the last units can pass
    // 119: at scale 1000 a tick is 8 units and a remainder of 999 gives 124.
    out->frames = static_cast<int16_t>(std::clamp<long>(ticks, -119, 119));
}

// ---- Registration ---------------------------------------------------------------------------------

short GetNumMovies() { return NumMovies.load(); }
bool IsMovieDeviceReady() { return AppMovie().ready.load() != 0; }

bool IsQuickTimeInstalled() { return true; }

short GetMovieFileName(FILE_SPEC* out) {
    FILE_DIALOG_REPLY reply;
    // A cancelled dialog leaves *out as it was and answers 0, which GetMovie takes as nothing to
    // load.
    if (out == nullptr || DoOpenDocument(&reply) != 0 || reply.good == 0 || reply.path.empty()) return 0;
    *out = FileSpecFromPath(reply.path);
    return 1;
}

void DoEnterMovies() {
    APPMOVIE& a = AppMovie();
    if (a.entered) return;
    a.entered = true;
}

short MakeMovieWindow() {
    const short n = RegisterControlPanel(
        kMoviePanelKind, kMaxMovies,
        "Quicktime playback#Apple#Video/Firewire/Audio#For controlling and playing back quicktime movie files# #movie",
        InitMoviesDevice);
    MakePreviewControlWindow();
    return n;
}

// The order counts. The number of players comes first because the range checks use it, and the cue
// pool must be ready before the device is registered and cues can arrive. Settings come before the
// loading loop, which takes its files from them, and the audio engine comes before it too, since
// loading a movie attaches its sound to an engine voice.
void InitMoviesDevice() {
    const short n = ControlPanelInstanceCount(kMoviePanelKind, kMaxMovies);
    NumMovies.store(n);
    if (n == 0) return;
    InitQTPreviewDevice();
    CreateMovieCueBuffer();
    CONTROL_DEVICE d{};
    d.ControlOut = MoviesRealTimeControlOut;
    d.CommandString = MoviesCommandString;
    d.DeviceString = MoviesDeviceString;
    d.EditType = MoviesEditType;
    d.SpecialData = MoviesSpecialData;
    d.RealTimeProcess = MoviesRealTime;
    d.DeviceMessages = MovieDeviceMessages;
    d.commandCount = 16;
    d.window = MovieWindowDef();
    APPMOVIE& a = AppMovie();
    // The fader set exists before the tick can reach the device's real-time operation.
    if (IsQuickTimeInstalled() && !a.faders) a.faders = CreateAUTOFADE(nullptr, UpdateMovieFaders, kMaxMovies);
    if (a.faders) PresetGenFaders(a.faders.get(), 255);
    RegisterDeviceWithUnits(kMovieDevice, &d, n);
    OpenMoviePanel();
    if (!IsQuickTimeInstalled()) return;
    DoEnterMovies();
    // Until this is set, MoviesControlOutNode drops the cues it is given.
    a.ready.store(1);
    LoadMovieSettings();
    CanSetOutputToFirewire();
    // The players' sound tracks play through the audio engine, opened here when the audio
    // channels have not opened it.
    if (GetHaveCA() == 0) SetupCoreAudioPlayback();
    for (short j = 0; j < n; ++j) {
        ONEMOVIE& p = a.players[static_cast<size_t>(j)];
        if (!p.movieFile.empty()) LoadMovie(j, p.movieFile);
    }
    // Pictures reach the stage windows at the movies' rate, not only at the interface timer's.
    if (a.timer == 0 && platform::ToolboxStarted())
        a.timer = platform::AddTimer(0.01, 0.01, [] { DrawNewMoviePictures(); });
}

// ---- Clock sources --------------------------------------------------------------------------------

void GetThisMovieTime(int16_t n, ENCODED_SMPTE_FRAME* out) {
    if (out == nullptr) return;
    // A player that does not exist reads zero.
    if (n < 0 || n >= NumMovies.load()) {
        *out = ENCODED_SMPTE_FRAME{};
        return;
    }
    const ONEMOVIE& p = AppMovie().players[static_cast<size_t>(n)];
    TimeValueToSmpte(p.currentTime.load(), static_cast<long>(p.timeScale), out);
}

void SetMovieCurrentTime(int16_t n, const ENCODED_SMPTE_FRAME* time) {
    // Sent as a cue, so the movie itself is changed only on the main thread. Command 9 leaves the
    // rate alone, so a playing movie goes on from the new time; command 7 would stop it.
    if (time == nullptr) return;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMovieDevice;
    cue.DeviceID = n;
    cue.Command = 9;
    cue.CueEnd = *time;
    PutCueInControlPanelOutputBuffer(&cue);
}

int16_t SetMoviePlayStop(int16_t n, int16_t state) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMovieDevice;
    cue.DeviceID = n;
    // State 0 stops and states 1 and 2 play; other values send nothing. The answer is 1 in each
    // case.
    if (state == 0) cue.Command = 1;
    else if (state == 1 || state == 2) cue.Command = 2;
    else return 1;
    PutCueInControlPanelOutputBuffer(&cue);
    return 1;
}

// ---- Device operations ----------------------------------------------------------------------------

short MoviesRealTimeControlOut(THE_SEQ_CUE* cue) {
    // Runs on the sequencer's side and must not touch a movie object. Status requests and replies
    // (commands 18 and 19) are dealt with on the spot, cues for a remote player are sent on, and
    // all others are copied into a pooled node for AnyMovieCommands.
    if (cue == nullptr) return 1;
    const short n = NumMovies.load();
    if (cue->DeviceID < 0 || cue->DeviceID >= n) return 1;
    APPMOVIE& a = AppMovie();
    ONEMOVIE& p = a.players[static_cast<size_t>(cue->DeviceID)];
    if (cue->Command == 18) {
        if (cue->ScratchValue == 0) return 1;  // the sender's address: a request without one is ignored
        // The reply starts as a copy of the request, so Data1, the asking side's own player
        // number, goes back unchanged. Command 19 uses it to find the player to update.
        THE_SEQ_CUE reply = *cue;
        reply.Command = 19;
        reply.Data2 = p.volume.load();
        reply.Data3 = static_cast<int16_t>(p.timeScale);
        reply.lData5 = p.currentTime.load();
        reply.lData6 = p.duration.load();
        reply.lData7 = p.remoteState.load();
        SendToRemote(DottedHost(static_cast<uint32_t>(cue->ScratchValue)).c_str(), &reply);
        return 1;
    }
    if (cue->Command == 19) {
        // Data1 comes from another machine and is used as an index, so it needs its own range
        // check beside that of DeviceID.
        if (cue->Data1 < 0 || cue->Data1 >= n) return 1;
        ONEMOVIE& q = a.players[static_cast<size_t>(cue->Data1)];
        q.volume.store(cue->Data2);
        q.currentTime.store(cue->lData5);
        q.duration.store(cue->lData6);
        q.remoteState.store(cue->lData7);
        return 1;
    }
    if (p.remote) {
        THE_SEQ_CUE remote = *cue;
        // The player's number on the other machine may differ from its number here.
        remote.DeviceID = p.remotePlayer;
        char host[25];
        std::memcpy(host, p.remoteHost, sizeof host);
        host[24] = 0;
        SendToRemote(host, &remote);
        return 1;
    }
    std::lock_guard lock(a.bufferMutex);
    // With no free node the cue is counted and dropped; waiting or allocating here would hold up
    // the tick.
    if (a.freeNodes.empty()) {
        a.dropped.fetch_add(1);
        return 1;
    }
    const int index = a.freeNodes.back();
    a.freeNodes.pop_back();
    MovieCueNode& node = a.nodes[static_cast<size_t>(index)];
    node.cue = *cue;
    // The node outlives this call, while the blocks behind these pointers belong to the cue's list
    // and may be gone when the main thread gets there.
    node.cue.SpecialCueData = nullptr;
    node.cue.CueNumber = node.cue.Comment = node.cue.Macro_s = node.cue.Macro2_s = node.cue.Macro3_s = nullptr;
    node.cue.InputRange = nullptr;
    // Nodes are used again, so the marks of the cue before must be cleared.
    node.hasClip = node.hasFile = false;
    if (cue->SpecialCueData != nullptr && cue->Command == 5) {
        const auto* clip = static_cast<const MOVIE_CLIP*>(cue->SpecialCueData);
        // The fixed fields only: the name is not needed to apply a clip, and copying it would
        // allocate on the tick.
        node.clip.magic = clip->magic;
        node.clip.inTime = clip->inTime;
        node.clip.outTime = clip->outTime;
        node.clip.ratePercent = clip->ratePercent;
        node.clip.flags = clip->flags;
        node.clip.memoryMode = clip->memoryMode;
        std::memcpy(node.clip.movieFile, clip->movieFile, sizeof node.clip.movieFile);
        node.clip.movieFile[sizeof node.clip.movieFile - 1] = 0;
        node.hasClip = true;
    } else if (cue->SpecialCueData != nullptr && cue->Command == 6) {
        node.hasFile = FSSpecToString(node.fileText, sizeof node.fileText, static_cast<const FILE_SPEC*>(cue->SpecialCueData)) > 0 ||
                       node.fileText[0] != 0;
    }
    // Pushed under the same lock as the taking of the node, so cues are carried out in the order
    // they came.
    a.queued.push_back(index);
    return 1;
}

namespace {

// The command step for one handed-over node (main thread).
void MoviesControlOutNode(MovieCueNode& node) {
    // Only writes the player's fields and sets pending bits; AnyMovieCommands does the work after
    // the whole queue has been read. Several cues for one player in one pass therefore combine:
    // Play followed by Stop leaves a rate of 0, and the movie does not start.
    THE_SEQ_CUE* cue = &node.cue;
    APPMOVIE& a = AppMovie();
    if (!a.ready.load() || cue->DeviceID < 0 || cue->DeviceID >= NumMovies.load()) return;
    ONEMOVIE& p = a.players[static_cast<size_t>(cue->DeviceID)];
    switch (cue->Command) {
        case 1:
            p.rate = 0;
            p.pending.fetch_or(kMovieSetRate);
            break;
        case 2:
            p.rate = 0x10000;
            // A Data1 other than 0 asks for the present picture to be prepared before the movie
            // starts.
            p.pending.fetch_or(cue->Data1 != 0 ? (kMovieSetRate | kMoviePreroll) : kMovieSetRate);
            break;
        case 3: {
            // Goes to the start of the present range, which is not time 0 when a clip has set one.
            // Without a movie it is 0.
            int64_t start = 0;
            if (p.movie) start = p.movie->TimeBase().start;
            TimeValueToSmpte(static_cast<long>(start), static_cast<long>(p.timeScale), &p.gotoTime);
            p.pending.fetch_or(kMovieSetTime);
            break;
        }
        case 4:
            // Data1 is the whole part and Data2 the fraction of a 16.16 rate: 1 and 0x8000 give
            // 0x18000, speed 1.5, and -1 and 0 give normal speed backwards. The unsigned cast
            // keeps a Data2 with its top bit set from spreading its sign over the whole part.
            p.rate = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(cue->Data1)) << 16 |
                                          static_cast<uint16_t>(cue->Data2));
            p.pending.fetch_or(kMovieSetRate);
            break;
        case 5:
            if (!node.hasClip) break;
            p.clip = node.clip;
            // The range is first set back to the whole movie, so a start or stop from an earlier
            // clip does not stay when this clip sets none.
            p.pending.fetch_or(kMovieWholeRange | kMovieApplyClip | ((node.clip.flags & kClipLoadFile) ? kMovieLoadClipFile : 0));
            break;
        case 6:
            if (!node.hasFile) break;
            // A file that is not there sets no bit, so the movie already loaded stays.
            if (StringToFSSpec(node.fileText, &a.pendingLoad) != 0) {
                printToLog(kLogWrite, kLogCommands, 0, 0, "Movie %d: the movie file of a Load Movie cue is not there",
                           cue->DeviceID + 1);
                break;
            }
            p.pending.fetch_or(kMovieLoad);
            break;
        case 7:
            p.gotoTime = cue->CueEnd;
            // Goto stops the movie at its time; command 9 below moves it and lets it run on.
            p.rate = 0;
            p.pending.fetch_or(kMovieSetTime | kMovieSetRate | kMovieWholeRange);
            break;
        case 8: {
            if (!a.faders) break;
            TIMEDCHANGES* channel = &a.faders->channels[static_cast<size_t>(cue->DeviceID)];
            // UpdateMovieFaders is given only this record, so the player's number must be in it
            // before the fade starts.
            channel->channel = cue->DeviceID;
            const ENCODED_SMPTE_FRAME& t = cue->CueEnd;
            // The fade's length in tenths of a second; twelve 120ths make a tenth. 2 seconds and
            // 60 frames give 20 + 5 = 25.
            const long tenths = ((static_cast<long>(t.hours) * 60 + t.mins) * 60 + t.secs) * 10 + t.frames / 12;
            if (tenths >= 0) StartGenFader(channel, cue->Data1, tenths);
            break;
        }
        case 9:
            p.gotoTime = cue->CueEnd;
            p.pending.fetch_or(kMovieSetTime | kMovieWholeRange);
            break;
        case 12:
            p.stepCount = cue->Data1;
            p.pending.fetch_or(kMovieStep);
            break;
        case 15:
            p.effectMode = cue->Data1;
            if (p.remoteState.load() != 0) {
                p.rate = 0;
                p.pending.fetch_or(kMovieSetRate);
            }
            if (cue->Data1 == 5) p.effectValue = -3.0;
            break;
        default: break;
    }
}

// Clears the bit and tests its old value in one atomic step, so a bit set by another thread in
// between is not lost but stays for the next pass.
bool TakeBit(ONEMOVIE& p, uint16_t bit) { return (p.pending.fetch_and(static_cast<uint16_t>(~bit)) & bit) != 0; }

}  // namespace

// The direct way, for the main thread: no pool and no forwarding to another machine. The cue's
// data is copied whole, the clip's name included. It still sets only pending bits, which take
// effect in the next AnyMovieCommands.
short MoviesControlOut(THE_SEQ_CUE* cue) {
    if (cue == nullptr) return 1;
    MovieCueNode node;
    node.cue = *cue;
    if (cue->Command == 5 && cue->SpecialCueData != nullptr) {
        node.clip = *static_cast<const MOVIE_CLIP*>(cue->SpecialCueData);
        node.hasClip = true;
    } else if (cue->Command == 6 && cue->SpecialCueData != nullptr) {
        FSSpecToString(node.fileText, sizeof node.fileText, static_cast<const FILE_SPEC*>(cue->SpecialCueData));
        node.hasFile = node.fileText[0] != 0;
    }
    MoviesControlOutNode(node);
    return 1;
}

// The main thread's pass: it empties the cue queue first and then works through each player's bits
// in a fixed order. File loads come before the range, and the range before rate, time and clip, so
// that each step finds what it builds on. The sound and the published time come last.
void AnyMovieCommands() {
    APPMOVIE& a = AppMovie();
    for (;;) {
        int index = -1;
        {
            std::lock_guard lock(a.bufferMutex);
            if (a.queued.empty()) break;
            index = a.queued.front();
            a.queued.erase(a.queued.begin());
        }
        // Runs without the lock, so the tick can queue more cues meanwhile. The node is in neither
        // list during this time and cannot be handed out again.
        MoviesControlOutNode(a.nodes[static_cast<size_t>(index)]);
        std::lock_guard lock(a.bufferMutex);
        a.freeNodes.push_back(index);
    }
    for (short n = 0; n < NumMovies.load(); ++n) {
        ONEMOVIE& p = a.players[static_cast<size_t>(n)];
        // Asked before the load bit, so the clip's file is loaded in this same pass. When the file
        // is missing, the clip is applied to the movie already there.
        if (TakeBit(p, kMovieLoadClipFile)) {
            if (StringToFSSpec(p.clip.movieFile, &a.pendingLoad) == 0) p.pending.fetch_or(kMovieLoad);
            else
                printToLog(kLogWrite, kLogCommands, 0, 0, "Movie %d: the clip's movie file \"%.80s\" is not there", n + 1,
                           p.clip.movieFile);
        }
        if (TakeBit(p, kMovieLoad)) {
            LoadMovie(n, a.pendingLoad);
            p.pending.fetch_or(kMoviePanelRedraw | kMovieChanged);
        }
        // The remaining bits stay set while the player has no movie, so a Play sent to an empty
        // player takes effect once a movie is loaded.
        if (!p.movie) continue;
        MovieObject& m = *p.movie;
        // Must come before the clip, which may then narrow the range again.
        if (TakeBit(p, kMovieWholeRange)) {
            SetTimeBaseToMovieDuration(&p);
            p.pending.fetch_or(kMoviePanelRedraw | kMovieChanged);
        }
        bool jumped = false;
        if (TakeBit(p, kMoviePreroll)) m.Preroll(m.Time(), p.rate);
        if (TakeBit(p, kMovieSetRate)) {
            m.SetRate(p.rate);
            p.pending.fetch_or(kMoviePanelRedraw);
        }
        if (TakeBit(p, kMovieSetTime)) {
            m.SetTime(SMPTEToTimeRecord(p.duration.load(), &p.gotoTime, p.timeScale));
            p.pending.fetch_or(kMovieChanged);
            jumped = true;
        }
        if (TakeBit(p, kMovieApplyClip)) {
            ApplyClip(n, p);
            p.pending.fetch_or(kMoviePanelRedraw | kMovieChanged);
            jumped = true;
        }
        if (TakeBit(p, kMovieSetVolume)) {
            m.volume = p.volume.load();
            p.pending.fetch_or(kMovieChanged);
        }
        if (TakeBit(p, kMovieStep)) {
            m.Step(std::clamp<int>(p.stepCount, -20000, 20000));
            jumped = true;
        }
        // Before the sound is brought in step, so the voice finds a rate of 0 when the movie has
        // just reached its end.
        m.StopAtEnds();
        SyncPlayerSound(n, p, jumped);
        // The time of a remote player comes from the other machine's replies and must not be
        // overwritten here.
        if (!p.remote) p.currentTime.store(static_cast<int32_t>(m.Time()));
    }
}

// Opens the new file before giving up the old movie, so a refused file leaves the old one loaded,
// though stopped. On success the player's fields are filled, the first picture is prepared, and
// only then do the thread and the sound start.
short LoadMovie(short n, const FILE_SPEC& file) {
    ONEMOVIE* p = MoviePlayer(n);
    if (p == nullptr) return 0;
    if (p->movie) p->movie->SetRate(0);
    if (SoundVoice* voice = GetCAMovieVoice(n)) voice->SetRate(0.0);
    platform::Window* window = GetMoviesPreviewWindowPtrForStage(p->stage);
    p->hasWindow = window != nullptr;
    std::string why;
    const std::string path = file.path();
    auto movie = MovieObject::Open(path, &why);
    if (!movie) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "Movie %d: \"%.200s\" was not loaded: %s", n + 1, file.name.c_str(),
                   why.c_str());
        // The wanted file is remembered even when it cannot be loaded, so saving the settings
        // keeps it.
        p->movieFile = file;
        p->nameChanged.store(1);
        return 0;
    }
    DetachPlayerSound(n);
    // Destroying the old movie waits until its decoding thread has ended.
    p->movie.reset();
    p->movieFile = file;
    p->naturalWidth = static_cast<int16_t>(movie->naturalWidth);
    p->naturalHeight = static_cast<int16_t>(movie->naturalHeight);
    p->timeScale = movie->scale;
    // Fits, because Open has cut the duration to 32 signed bits.
    p->duration.store(static_cast<int32_t>(movie->duration));
    p->currentTime.store(0);
    p->inMemory = 0;
    movie->volume = p->volume.load();
    movie->stage = p->stage;
    p->movie = std::move(movie);
    SetTimeBaseToMovieDuration(p);
    p->shownVolume = -1;
    SetMoviePositionInWindow(p);
    SetupFireWireOutput(n);
    if (p->videoOutputDevice != 0) SetSoundToFirewireIfOpen(n);
    // Before the thread starts, so the first picture is ready at once and the thread finds frame 0
    // already handed over.
    p->movie->Preroll(0, 0x10000);
    p->movie->StartThread();
    AttachPlayerSound(n, path);
    SyncPlayerSound(n, *p, true);
    p->nameChanged.store(1);
    printToLog(kLogWrite, kLogStartup, 0, 0, "Movie %d: \"%.200s\" loaded, %d x %d, time scale %lld, duration %d", n + 1,
               file.name.c_str(), p->naturalWidth, p->naturalHeight, static_cast<long long>(p->timeScale),
               p->duration.load());
    return 1;
}

short GetMovie(short n) {
    if (MoviePlayer(n) == nullptr) return 0;
    FILE_SPEC file;
    if (GetMovieFileName(&file) == 0) return 0;
    return LoadMovie(n, file);
}

void ShutDownMovies() {
    // Goes through all player slots, not just the ones in use, and takes the voice off before its
    // movie goes.
    for (short n = 0; n < kMaxMovies; ++n) {
        DetachPlayerSound(n);
        AppMovie().players[static_cast<size_t>(n)].movie.reset();
    }
    // The audio engine opened for the players alone ends with them.
    if (GetNumCA() == 0) StopCoreAudioPlayback();
}

bool IsMoviePlaying(const ONEMOVIE* player) {
    return player != nullptr && player->movie && player->movie->TimeBase().rate != 0;
}

void SetTimeBaseToMovieDuration(ONEMOVIE* player) {
    if (player == nullptr || !player->movie) return;
    player->movie->SetStart(0);
    player->movie->SetStop(player->duration.load());
}

// The range-checked way to a player; null for a number that does not exist. The players live in
// static storage, so the pointer stays good when a movie is unloaded.
ONEMOVIE* MoviePlayer(short n) {
    if (n < 0 || n >= NumMovies.load()) return nullptr;
    return &AppMovie().players[static_cast<size_t>(n)];
}

short MoviePanelUnit(short op, short unit) {
    if (op == 2 || op == 3) AppMovie().panelUnit = unit;
    return AppMovie().panelUnit;
}

// The bounds keep the index inside the table of 16 names; command 17 is named by
// MoviesCommandString.
const char* MovieCommandName(int command) { return command >= 1 && command <= 15 ? kCommandNames[command] : ""; }

// Null means that the name was drawn into the current cell and there is no text left to show. For
// a command without a name the caller's text comes back unchanged. The buffer must hold 64
// characters.
char* MoviesCommandString(THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr || text == nullptr) return text;
    const char* name = MovieCommandName(cue->Command);
    if (cue->Command == 17) name = "Goto URL";
    if (name[0] == 0) return text;
    std::snprintf(text, 64, "%s", name);
    if (GetCurrentDrawItem() != nullptr) {
        MoviesDrawCommandCell(cue, name);
        return nullptr;
    }
    return text;
}

char* MoviesDeviceString(THE_SEQ_CUE* cue, char* text) {
    if (text == nullptr) return nullptr;
    std::snprintf(text, 64, "Movie %d", (cue ? cue->DeviceID : 0) + 1);
    if (cue != nullptr && MoviesDrawDeviceCell(cue, text)) return nullptr;
    return text;
}

// ---- The clip's text form ------------------------------------------------------------------------

std::string MovieClipToText(MOVIE_CLIP& clip) {
    // The form is [magic$in$out$rate$flags$memory$name]file, with each time as
    // hours:minutes:seconds:frames and *** for a missing name or file. The magic is written into
    // the clip first, since MovieClipFromText refuses a text without it.
    clip.magic = kMovieClipMagic;
    const std::string name = clip.name && !clip.name->empty() ? *clip.name : "***";
    const std::string file = clip.movieFile[0] != 0 ? std::string(clip.movieFile) : "***";
    char head[256];
    std::snprintf(head, sizeof head, "[%ld$%d:%d:%d:%d$%d:%d:%d:%d$%f$%ld$%d$", static_cast<long>(clip.magic),
                  clip.inTime.hours, clip.inTime.mins, clip.inTime.secs, clip.inTime.frames, clip.outTime.hours,
                  clip.outTime.mins, clip.outTime.secs, clip.outTime.frames, static_cast<double>(clip.ratePercent),
                  static_cast<long>(clip.flags), clip.memoryMode);
    return head + name + "]" + file;
}

bool MovieClipFromText(const char* text, MOVIE_CLIP* clip) {
    // Reads into a local clip and assigns it at the end, so *clip is unchanged when the text is
    // refused.
    if (text == nullptr || clip == nullptr) return false;
    MOVIE_CLIP r;
    long magic = 0, flags = 0;
    int t[8] = {}, memory = 0, used = -1;
    float rate = 0;
    // The %n does not count in sscanf's answer, so 12 fields alone do not prove that the last $
    // was there. `used` stays -1 in that case; otherwise it is where the name begins.
    if (std::sscanf(text, "[%ld$%d:%d:%d:%d$%d:%d:%d:%d$%f$%ld$%d$%n", &magic, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5],
                    &t[6], &t[7], &rate, &flags, &memory, &used) < 12 ||
        used < 0)
        return false;
    if (static_cast<uint32_t>(magic) != kMovieClipMagic) return false;
    auto c16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    r.inTime = ENCODED_SMPTE_FRAME{c16(t[0]), c16(t[1]), c16(t[2]), c16(t[3])};
    r.outTime = ENCODED_SMPTE_FRAME{c16(t[4]), c16(t[5]), c16(t[6]), c16(t[7])};
    // A rate that is infinite or not a number becomes 100 percent, since ApplyClip turns it into
    // an integer.
    r.ratePercent = std::isfinite(rate) ? rate : 100.0f;
    r.flags = static_cast<uint32_t>(flags);
    r.memoryMode = static_cast<int16_t>(std::clamp(memory, 0, 2));
    const char* p = text + used;
    // The name ends at the bracket or at one of the other listed characters, and one that begins
    // with * counts as missing. It is cut to 255 characters, but the reading position moves over
    // its whole length so that the file is still found.
    const size_t nameLength = std::strcspn(p, "$,]\n");
    if (nameLength > 0 && p[0] != '*') r.name = std::make_unique<std::string>(p, std::min<size_t>(nameLength, 255));
    p += nameLength;
    if (*p != 0 && *p != '\n') ++p;
    const size_t fileLength = std::strcspn(p, "]\r\n");
    std::string file(p, fileLength);
    if (file == "***") file.clear();
    // Cuts a path that is too long and always writes the terminator.
    std::snprintf(r.movieFile, sizeof r.movieFile, "%s", file.c_str());
    *clip = r;
    return true;
}

// Looks after the block behind a cue's SpecialCueData: message 1 copies it, 2 frees it, 3 builds
// it from text and 4 writes it as text. Load Movie cues use the common file-name handling;
// commands other than 5 and 6 have no such block here.
void* MoviesSpecialData(short message, THE_SEQ_CUE* cue, char* text) {
    if (cue == nullptr) return nullptr;
    if (cue->Command == 6) {
        if (message == 4) {
            if (cue->SpecialCueData == nullptr) return nullptr;
            const char* shared = static_cast<const char*>(FileNameToSpecialCueData(4, cue, text));
            // Duplicated so that message 4 answers a separately allocated text for files just as
            // it does for clips.
            return shared ? mystrdup(shared) : nullptr;
        }
        return FileNameToSpecialCueData(message, cue, text);
    }
    if (cue->Command != 5) return nullptr;
    auto* clip = static_cast<MOVIE_CLIP*>(cue->SpecialCueData);
    switch (message) {
        case 1:
            if (clip == nullptr) return nullptr;
            return std::make_unique<MOVIE_CLIP>(*clip).release();  // the copied cue owns it
        case 2:
            std::unique_ptr<MOVIE_CLIP>(clip).reset();
            // Cleared so that a second free finds nothing; a clip that was null already is also
            // fine here.
            cue->SpecialCueData = nullptr;
            return nullptr;
        case 3: {
            MOVIE_CLIP parsed;
            if (!MovieClipFromText(text, &parsed)) {
                printToLog(kLogWrite, kLogStartup, 0, 0, "Movie: a clip text that cannot be read was left out: \"%.60s\"",
                           text ? text : "");
                return nullptr;
            }
            // An existing clip is overwritten in place, so its address stays the same; only a cue
            // without one gets a new block.
            if (clip == nullptr) cue->SpecialCueData = std::make_unique<MOVIE_CLIP>(parsed).release();
            else *clip = parsed;
            return cue->SpecialCueData;
        }
        case 4:
            if (clip == nullptr) return nullptr;
            return mystrdup(MovieClipToText(*clip).c_str());
        default: return nullptr;
    }
}

short MoviesRealTime() {
    APPMOVIE& a = AppMovie();
    if (!a.faders) return 0;
    // The counter runs 1, 2, 3, 4 and starts again, and only the call that makes it 1 goes on. The
    // fades and the requests to remote players thus run on every fourth call.
    const int count = a.realTimeCounter.fetch_add(1) + 1;
    if (count >= 4) a.realTimeCounter.store(0);
    if (count != 1) return 0;
    for (short n = 0; n < NumMovies.load(); ++n) {
        ONEMOVIE& p = a.players[static_cast<size_t>(n)];
        if (!p.remote) continue;
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMovieDevice;
        cue.DeviceID = p.remotePlayer;
        cue.Command = 18;
        // This machine's own player number; it returns in the reply's Data1 and shows which player
        // the answer is for.
        cue.Data1 = n;
        char host[25];
        std::memcpy(host, p.remoteHost, sizeof host);
        host[24] = 0;
        SendToRemote(host, &cue);
    }
    DoActiveGenFaders(a.faders.get());
    return 0;
}

// ---- Settings ---------------------------------------------------------------------------------------

std::array<uint8_t, kMovieSettingsSize> MovieSettingsRecord(const ONEMOVIE& p) {
    // Starts as all zeros, so the bytes between the fields (526, 527 and 559) and those after the
    // path are the same on each save. The offsets must match MovieSettingsFromRecord.
    std::array<uint8_t, kMovieSettingsSize> b{};
    if (!p.movieFile.empty()) {
        char text[512] = {};
        FSSpecToString(text, sizeof text, &p.movieFile);
        text[511] = 0;
        std::memcpy(b.data(), text, sizeof text);
    }
    // memcpy writes the value in the machine's byte order and needs no alignment of the target.
    auto put16 = [&](size_t at, int16_t v) { std::memcpy(b.data() + at, &v, 2); };
    put16(512, p.topOffset);
    put16(514, p.leftOffset);
    put16(516, p.height);
    put16(518, p.width);
    put16(520, p.windowFlags);
    put16(522, p.volume.load());
    put16(524, p.keptA);
    std::memcpy(b.data() + 528, &p.videoOutputDevice, 4);
    put16(532, p.remote);
    std::memcpy(b.data() + 534, p.remoteHost, 25);
    b[534 + 24] = 0;
    put16(560, p.remotePlayer);
    put16(562, p.stage);
    put16(564, p.keptB);
    return b;
}

bool MovieSettingsFromRecord(const uint8_t* data, size_t size, ONEMOVIE* p) {
    // Only a record of exactly the right size is read; otherwise the player is left untouched and
    // LoadMovieSettings gives its warning.
    if (data == nullptr || p == nullptr || size != kMovieSettingsSize) return false;
    auto get16 = [&](size_t at) {
        int16_t v;
        std::memcpy(&v, data + at, 2);
        return v;
    };
    char text[512];
    std::memcpy(text, data, sizeof text);
    text[511] = 0;
    FILE_SPEC spec;
    // A path that does not resolve leaves the player without a file, and InitMoviesDevice then
    // loads nothing for it.
    if (text[0] != 0 && StringToFSSpec(text, &spec) == 0) p->movieFile = spec;
    else p->movieFile = FILE_SPEC{};
    p->topOffset = get16(512);
    p->leftOffset = get16(514);
    p->height = get16(516);
    p->width = get16(518);
    p->windowFlags = get16(520);
    p->volume.store(get16(522));
    p->keptA = get16(524);
    std::memcpy(&p->videoOutputDevice, data + 528, 4);
    p->remote = get16(532);
    std::memcpy(p->remoteHost, data + 534, 25);
    p->remoteHost[24] = 0;
    p->remotePlayer = get16(560);
    // Limited to the stages there are, so a damaged record cannot name one outside them.
    p->stage = static_cast<int16_t>(std::clamp<int>(get16(562), 0, kMaxStages - 1));
    p->keptB = get16(564);
    return true;
}

void LoadMovieSettings() {
    bool warn = false;
    for (short n = 0; n < NumMovies.load(); ++n) {
        // The first player's record has number 128, the next 129 and so on. A missing record keeps
        // the player's defaults and is no reason for the warning.
        SettingsBlock block = LoadSettingsResource(SettingsType("rbMf"), static_cast<short>(128 + n));
        if (!block) continue;
        if (!MovieSettingsFromRecord(block->data(), block->size(), &AppMovie().players[static_cast<size_t>(n)])) warn = true;
    }
    if (warn) SettingsNotLoaded("Movie Options");
}

void SaveMovieSettings() {
    for (short n = 0; n < NumMovies.load(); ++n) {
        const auto record = MovieSettingsRecord(AppMovie().players[static_cast<size_t>(n)]);
        auto block = std::make_unique<std::vector<uint8_t>>(record.begin(), record.end());
        UpdateSettingsResource(std::move(block), SettingsType("rbMf"), static_cast<short>(128 + n));
    }
}

short MovieDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    switch (message) {
        case kDeviceMsgShutDown: {
            APPMOVIE& a = AppMovie();
            // The timer goes first, so no drawing pass runs while the movies are taken down. The
            // settings come from the players' own fields, which stay after their movies are gone.
            if (a.timer != 0) platform::RemoveTimer(a.timer);
            a.timer = 0;
            ShutDownMovies();
            SaveMovieSettings();
            CloseVideoOutputs();
            return 0;
        }
        case kDeviceMsgRowHeight: {
            const platform::PictureResource* picture = platform::FindPicture(183);
            // 64 is used when the picture is missing or has no height.
            return picture != nullptr && picture->height > 0 ? static_cast<short>(picture->height) : 64;
        }
        default: return 0;
    }
}

// ---- Views for the panel and the tests ---------------------------------------------------------------

bool GetMovieTimeBaseView(short n, MOVIE_TIMEBASE_VIEW* view) {
    ONEMOVIE* p = MoviePlayer(n);
    if (p == nullptr || !p->movie || view == nullptr) return false;
    const MovieObject& m = *p->movie;
    // One copy serves all the time-base values, so time, range and rate in the view belong to the
    // same moment.
    const MovieTimeBase tb = m.TimeBase();
    view->time = tb.TimeAt(Now());
    view->start = tb.start;
    view->stop = tb.stop;
    view->scale = tb.scale;
    view->rate = tb.rate;
    view->flags = tb.flags;
    view->hints = m.hints;
    view->memoryStart = m.memoryStart;
    view->memoryDuration = m.memoryDuration;
    view->volume = m.volume;
    view->prerolledAt = m.prerolledAt;
    view->prerollRate = m.prerollRate;
    view->naturalWidth = m.naturalWidth;
    view->naturalHeight = m.naturalHeight;
    view->boxLeft = m.box.left;
    view->boxTop = m.box.top;
    view->boxRight = m.box.right;
    view->boxBottom = m.box.bottom;
    view->picturesShown = m.picturesShown;
    view->lastPictureTime = m.lastShownTime;
    view->picturesDecoded = m.decodeCalls.load();
    view->heldPictures = m.HeldCount(&view->heldFirstFrame);
    view->preparedFrame = m.preparedFrame.load();
    view->handedFrame = m.HandedFrame();
    // Without an attached voice the sound fields of the view keep what the caller put there.
    if (const SoundVoice* voice = GetCAMovieVoice(n); voice != nullptr && voice->attached()) {
        view->soundPlaying = voice->hasSound();
        view->soundRate = voice->rate();
        view->soundGain = voice->gain();
        view->soundTime = voice->Time();
        view->soundBuffered = voice->Buffered();
        view->soundSampleRate = GetCAMovieSoundRate();
    }
    return true;
}

void SetMovieLoopFlag(short n, bool on) {
    ONEMOVIE* p = MoviePlayer(n);
    if (p == nullptr || !p->movie) return;
    const uint32_t f = p->movie->TimeBase().flags;
    // Changes bit 1 only; the palindrome bit stays as it was, and while it is set TimeAt goes on
    // turning back at the end.
    p->movie->SetFlags(on ? (f | 1) : (f & ~1u));
}

bool SetMovieRangeStart(short n, int64_t value) {
    ONEMOVIE* p = MoviePlayer(n);
    // A start at or past the stop is refused, which keeps the range from becoming empty. On
    // success the movie also goes to the new start.
    if (p == nullptr || !p->movie || value >= p->movie->TimeBase().stop) return false;
    p->movie->SetTime(value);
    p->movie->SetStart(value);
    return true;
}

bool SetMovieRangeStop(short n, int64_t value) {
    ONEMOVIE* p = MoviePlayer(n);
    // The stop must stay after the start. Unlike SetMovieRangeStart, this does not send the movie
    // to the new value.
    if (p == nullptr || !p->movie || value <= p->movie->TimeBase().start) return false;
    p->movie->SetStop(value);
    return true;
}

void SetMovieBox(ONEMOVIE* p, const platform::TbRect& box);
void SetMovieBox(ONEMOVIE* p, const platform::TbRect& box) {
    if (p != nullptr && p->movie) p->movie->box = box;
}
bool MovieBoxOf(const ONEMOVIE* p, platform::TbRect* box);
bool MovieBoxOf(const ONEMOVIE* p, platform::TbRect* box) {
    if (p == nullptr || !p->movie) return false;
    *box = p->movie->box;
    return true;
}
void SetMovieStage(ONEMOVIE* p, short stage);
void SetMovieStage(ONEMOVIE* p, short stage) {
    if (p != nullptr && p->movie) p->movie->stage = stage;
}

namespace {

void DrawShownPicture(short n, MovieObject& m) {
    // Each way out without drawing leaves picturesShown as it was, which is how
    // DrawNewMoviePictures tells a drawn picture from one that was not.
    if (!m.shown.valid()) return;
    // Each movie draws into its own stage's window (or the video output it was sent to).
    platform::Window* window = GetMoviesPreviewWindowPtrForStage(m.stage);
    if (window == nullptr || !platform::WindowAlive(window) || (GetVideoOutputState().drawsToOutput & (1 << n)) != 0)
        return;
    platform::Port& port = window->GetPort();
    const platform::TbRect box = m.box;
    if (box.Empty()) return;
    const bool inside = box.left >= 0 && box.top >= 0 && box.right <= port.Width() && box.bottom <= port.Height();
    if (inside) {
        uint8_t* pixels = port.PixelsForWriting();
        const int stride = port.Stride();
        // The target is the box's top left corner at four bytes a pixel: with a stride of 4096,
        // left 10 and top 20 give 20 * 4096 + 40 = 81,960. This is only allowed when the whole box
        // lies inside the window, since the converter writes the full box.
        if (pixels != nullptr &&
            m.converter.Convert(m.shown, platform::PixelLayout::BGRA32,
                                pixels + static_cast<size_t>(box.top) * static_cast<size_t>(stride) + static_cast<size_t>(box.left) * 4,
                                stride, box.Width(), box.Height())) {
            port.PixelsWritten(box);
            ++m.picturesShown;
        }
        return;
    }
    // A box that reaches past the window: converted at its size, drawn clipped.
    const int w = box.Width(), h = box.Height();
    // Keeps the buffer to 256 MB at most; a larger box is not drawn.
    if (w > 8192 || h > 8192) return;
    m.scaled.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (!m.converter.Convert(m.shown, platform::PixelLayout::BGRA32, m.scaled.data(), w * 4, w, h)) return;
    port.DrawPixels32(m.scaled.data(), w, h, w * 4, box);
    ++m.picturesShown;
}

}  // namespace

int DrawNewMoviePictures() {
    int drawn = 0;
    for (short n = 0; n < NumMovies.load(); ++n) {
        ONEMOVIE& p = AppMovie().players[static_cast<size_t>(n)];
        if (!p.movie) continue;
        MovieObject& m = *p.movie;
        int64_t time = 0;
        // The picture is taken into `shown` even if it cannot be drawn now, so RedrawMoviePictures
        // can still draw it later.
        if (!m.TakePicture(&m.seenPicture, &m.shown, &time)) continue;
        const uint64_t before = m.picturesShown;
        DrawShownPicture(n, m);
        // Only a picture that reached the window sets the shown time and counts in the answer.
        if (m.picturesShown != before) {
            m.lastShownTime = time;
            ++drawn;
        }
    }
    return drawn;
}

void RedrawMoviePictures(short stage);
void RedrawMoviePictures(short stage) {
    // Draws the pictures already taken and takes no new ones, so the next DrawNewMoviePictures
    // still finds what is waiting.
    for (short n = 0; n < NumMovies.load(); ++n) {
        ONEMOVIE& p = AppMovie().players[static_cast<size_t>(n)];
        if (p.movie && p.movie->stage == stage) DrawShownPicture(n, *p.movie);
    }
}

// A null clock brings back the steady one. Time bases anchored on the old clock keep their anchor
// seconds, so set the clock before loading a movie.
void SetMovieClockForTests(double (*clock)()) { gClock.store(clock ? clock : &SteadySeconds); }

void SetMovieHoldLimitForTests(uint64_t bytes) { gHoldLimit.store(bytes != 0 ? bytes : kMovieHoldLimit); }

bool GetHeldMoviePixel(short n, int64_t frame, int x, int y, uint32_t* bgra) {
    ONEMOVIE* p = MoviePlayer(n);
    if (p == nullptr || !p->movie || bgra == nullptr) return false;
    platform::DecodedPicture picture;
    if (!p->movie->HeldPicture(frame, &picture)) return false;
    const int w = picture.width(), h = picture.height();
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    // Converts the whole picture to read a single pixel, with rows packed at w * 4 bytes. The
    // frame must lie inside the held stretch; nothing is decoded from the file.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (!picture.ConvertTo(platform::PixelLayout::BGRA32, pixels.data(), w * 4, w, h)) return false;
    std::memcpy(bgra, pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4, 4);
    return true;
}

void ResetMoviesForTests(short count) {
    APPMOVIE& a = AppMovie();
    // All voices are taken off before any movie goes, for all slots and not only for `count` of
    // them.
    for (short n = 0; n < kMaxMovies; ++n) DetachPlayerSound(n);
    for (ONEMOVIE& p : a.players) {
        p.movie.reset();
        p.pending.store(0);
        p.timeScale = kMovieDefaultScale;
        p.duration.store(0);
        p.currentTime.store(0);
        p.clip = MOVIE_CLIP{};
        p.movieFile = FILE_SPEC{};
        p.topOffset = p.leftOffset = p.height = p.width = 0;
        p.windowFlags = 0;
        p.stage = 0;
        p.volume.store(256);
        p.remote = 0;
        p.remoteHost[0] = 0;
        p.remotePlayer = 0;
        p.inMemory = 0;
        p.memoryStart = p.memoryDuration = 0;
        p.videoOutputDevice = 0;
        p.soundRouted = 0;
        p.rate = 0x10000;
        p.effectMode = 0;
        p.effectValue = 0;
        p.remoteState.store(0);
    }
    NumMovies.store(count);
    // Puts all nodes back into the free list and forgets the cues still waiting.
    CreateMovieCueBuffer();
    a.dropped.store(0);
    a.ready.store(count > 0 ? 1 : 0);
    // A new fader set replaces the old one, so no fade from an earlier test goes on.
    a.faders = CreateAUTOFADE(nullptr, UpdateMovieFaders, kMaxMovies);
    if (a.faders) PresetGenFaders(a.faders.get(), 255);
    a.realTimeCounter.store(0);
}

}  // namespace orv
