// The two movie timers of the render engine: the movie timer, which the render task fires once per
// frame to hand the frame's movie control to the movie thread, and the movies-task timer, which
// gives the movies their decoding time. Both run on the movie thread.
#pragma once

#include <cstdint>

namespace orv {

// Installs the movie timers for a started engine on the movie thread (the texture-upload context
// current, real-time priority right below the render task), with or without a window toolkit.
// Installed once; StopOrvaneIIIMovieTimers stops the thread (shut-down, before the contexts go).
void InstallOrvaneIIIMovieTimers();
void StopOrvaneIIIMovieTimers();
// Whether the movie thread runs the timers.
bool OrvaneIIIEventTimersInstalled();

// A step of the engine's start-up in the start-up message window (and the start-up log).
void OrvaneIIIStartupMessage(const char* text);

}  // namespace orv
