#include "engine/event_timers.h"

#include <atomic>
#include <cstdio>

#include "core/logs.h"
#include "engine/texture_load.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/startup.h"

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

// The main thread's event loop takes timers only while the window toolkit runs; without it the
// engine has no main-thread timers and gives the movie timer a thread of its own.
int32_t AddLoopTimer(double first, double interval, void (*action)()) {
    if (!platform::ToolboxStarted()) return 0;
    return platform::AddTimer(first, interval, [action] { action(); });
}

}  // namespace

bool InstallOrvaneIIIEventTimer() {
    if (theTimer.load() == 0) theTimer.store(AddLoopTimer(kMovieTimerPoll, kMovieTimerPoll, MovieTimerAction));
    if (theTimer.load() == 0) return false;
    if (theMovieTaskTimer.load() == 0)
        theMovieTaskTimer.store(AddLoopTimer(kMoviesTaskPeriod, kMoviesTaskPeriod, MoviesTaskAction));
    return true;
}

void RemoveOrvaneIIIEventTimers() {
    if (const int32_t id = theTimer.exchange(0)) platform::RemoveTimer(id);
    if (const int32_t id = theMovieTaskTimer.exchange(0)) platform::RemoveTimer(id);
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

// In the start-up message window when there is one; in the start-up log (one entry per message)
// and on standard output otherwise.
void OrvaneIIIStartupMessage(const char* text) {
    if (text) {
        std::string step = std::string("engine: ") + text;
        for (char& c : step)
            if (c == '\r' || c == '\n') c = ' ';
        LogStartupStep(step.c_str());
    }
    if (ShellToolkit().WaitMessage.filled()) {
        // The message window may draw with a context of its own: the start-up goes on in the
        // context it had made current.
        const platform::GlCurrentSaved current;
        ShellToolkit().WaitMessage(3, text);
        current.Restore();
    } else if (text) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "%s", text);
        std::printf("%s\n", text);
        std::fflush(stdout);
    }
}

}  // namespace orv
