// The two main-thread timers of the render engine: the movie timer, which the render task fires
// once per frame to hand the frame's movie control to the main thread, and the movies-task timer,
// which gives the movies their decoding time. Both live on the main thread's event loop.
#pragma once

#include <cstdint>

namespace orv {

// Installs both timers once on the event loop (through the engine's main-thread seam). Answers
// true when they run there; false when no event loop takes timers, in which case the caller gives
// the movie timer a thread of its own.
bool InstallOrvaneIIIEventTimer();
// Removes both timers (shut-down; before the contexts they use are destroyed).
void RemoveOrvaneIIIEventTimers();
bool OrvaneIIIEventTimersInstalled();
// The event-loop ids of the movie timer and the movies-task timer; 0 when not installed.
int32_t GetOrvaneIIIMovieLoopTimer();
int32_t GetOrvaneIIIMoviesTaskTimer();
// Installs the movie timers for a started engine: on the event loop when it takes timers,
// otherwise on the movie thread. Stops whichever runs with StopOrvaneIIIMovieTimers.
void InstallOrvaneIIIMovieTimers();
void StopOrvaneIIIMovieTimers();

// A step of the engine's start-up in the start-up message window (and the start-up log).
void OrvaneIIIStartupMessage(const char* text);

}  // namespace orv
