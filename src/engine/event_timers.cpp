#include "engine/event_timers.h"

#include <atomic>
#include <cstdio>

#include "core/logs.h"
#include "engine/texture_load.h"
#include "platform/gl/gl.h"
#include "shell/startup.h"

namespace orv {
// Both movie timers run on the movie thread, whether or not the window toolkit runs an event
// loop: the movie timer as soon as the render task fires it, the movies task every 20 ms between
// firings. On the main thread's event loop the firing waited for the loop's next look (every
// 2 ms) and for a processor at normal priority behind everything else the loop does.
void InstallOrvaneIIIMovieTimers() { InstallTaskNeededSoonerCallback(true); }

void StopOrvaneIIIMovieTimers() { StopMovieTimerThread(); }

bool OrvaneIIIEventTimersInstalled() { return MovieTimerThreadRunning(); }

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
