#include "engine/event_timers.h"

#include <atomic>

#include "engine/seams.h"
#include "engine/texture_load.h"

namespace orv {
namespace {

// The render task cannot touch the event loop (it belongs to the main thread), so it only marks
// the movie timer due; the movie timer looks at that mark every 2 ms, the shortest period the
// movies ever ask for, and runs the frame's movie control when it is set.
constexpr double kMovieTimerPoll = 0.002;
// Decoding time for the movies between frames.
constexpr double kMoviesTaskPeriod = 0.02;

std::atomic<int32_t> theTimer{0};
std::atomic<int32_t> theMovieTaskTimer{0};
std::atomic<bool> gOnOwnThread{false};

void MovieTimerAction() { ServiceMovieTimer(); }
void MoviesTaskAction() { orvaneIIITimerMoviesTask(); }

}  // namespace

bool InstallOrvaneIIIEventTimer() {
    const EngineMainThreadSeam& loop = EngineMainThread();
    if (theTimer.load() == 0) theTimer.store(loop.AddTimer(kMovieTimerPoll, kMovieTimerPoll, MovieTimerAction));
    if (theTimer.load() == 0) return false;
    if (theMovieTaskTimer.load() == 0)
        theMovieTaskTimer.store(loop.AddTimer(kMoviesTaskPeriod, kMoviesTaskPeriod, MoviesTaskAction));
    return true;
}

void RemoveOrvaneIIIEventTimers() {
    const EngineMainThreadSeam& loop = EngineMainThread();
    if (const int32_t id = theTimer.exchange(0)) loop.RemoveTimer(id);
    if (const int32_t id = theMovieTaskTimer.exchange(0)) loop.RemoveTimer(id);
}

bool OrvaneIIIEventTimersInstalled() { return theTimer.load() != 0; }
int32_t GetOrvaneIIIMovieLoopTimer() { return theTimer.load(); }
int32_t GetOrvaneIIIMoviesTaskTimer() { return theMovieTaskTimer.load(); }

void InstallOrvaneIIIMovieTimers() {
    const bool onLoop = InstallOrvaneIIIEventTimer();
    gOnOwnThread.store(!onLoop);
    InstallTaskNeededSoonerCallback(!onLoop);
}

void StopOrvaneIIIMovieTimers() {
    RemoveOrvaneIIIEventTimers();
    if (gOnOwnThread.exchange(false)) StopMovieTimerThread();
}

void OrvaneIIIStartupMessage(const char* text) { EngineMainThread().WaitMessage(3, text); }

}  // namespace orv
