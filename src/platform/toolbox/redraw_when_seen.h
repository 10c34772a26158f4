// Drawing held back while nobody sees a window. A window is seen when it is shown by a backend
// that puts it on a screen and is not minimised there; on the offscreen backend no window is
// seen, and its pixels reach nobody until something reads them (Port::PixelAt, Data, SavePng, a
// CopyFrom out of it). Main thread only, as the rest of the toolbox.
#pragma once

#include <functional>

#include "platform/toolbox/toolbox.h"

namespace orv::platform {

bool WindowSeen(const Window* w);
// Drawing that only refreshes what a window shows (a clock, lamps, rows of values) and that a
// periodic pass repeats. Runs it now when the window is seen; otherwise keeps it as the window's
// stale content (the latest for each key replaces the one before) and runs it before the
// window's pixels are next read, or at the first event wait after the window comes into sight.
// Answers true when it ran now.
bool RedrawWhenSeen(Window* w, const void* key, std::function<void()> redraw);
// Runs the window's held-back redraws now (reading its pixels does it by itself).
void BringWindowUpToDate(Window* w);
// Forgets the held-back redraw of `key` (null: all of them): the window was drawn since.
void ForgetStaleRedraw(Window* w, const void* key = nullptr);
// True while the window holds redraws back.
bool WindowStale(const Window* w);

}  // namespace orv::platform
