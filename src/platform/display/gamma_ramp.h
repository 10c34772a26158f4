// A display's colour transfer table (gamma ramp) and current mode through the X server's RandR
// extension: the CRTC that drives the display. Without an X display (headless) nothing can be set or read.
#pragma once

#include <vector>

namespace orv::platform {

// Display `index` (0 first; the CRTC of the primary output first, then the other active CRTCs in
// the server's order) gets the three tables, each of `count` values 0..1, resampled to the CRTC's
// ramp size. False when there is no X display, no such CRTC or the server refuses.
bool SetDisplayGammaRamp(int index, const float* red, const float* green, const float* blue, int count);

// The CRTC's ramp as values 0..1 (each table as long as the CRTC's ramp); false as above.
bool GetDisplayGammaRamp(int index, std::vector<float>* red, std::vector<float>* green, std::vector<float>* blue);

// The refresh rate of the current mode of the X server's CRTC that shows exactly this rectangle of
// the desktop, in Hz (from the mode's pixel clock and totals). 0 when there is no X display, no
// such CRTC, or its mode tells no clock (virtual servers).
double CurrentModeRefreshHz(int x, int y, int width, int height);

}  // namespace orv::platform
