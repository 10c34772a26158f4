// Geometry FX 98, the donor text: a long text (a list of donors, credits) that scrolls up over
// the layer. The donor-text device holds the text and its settings and hands them here; the FX
// draws the held copy in the layer's colour. The web server replaces the text while the render
// task draws it: the text is swapped in whole and a draw keeps the copy it started with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/layer.h"

namespace orv {

struct DONOR_SCROLL_SETTINGS {
    int32_t scrollSpeed = 50;  // 0..200: text heights per minute at 100 (0 stands still)
    int32_t lineWidth = 0;     // 0 no wrapping, else the characters of a line
    int32_t lineSpace = 0;     // 0 the font's spacing, 1..200 0.1 to 2.0
    int32_t playMode = 0;      // 0 stopped, 1 scrolling
    int32_t shadow = 0;        // 0..255 shadow transparency
    int32_t font = 0;          // row of the system font table
};

// The UTF-8 text as posted; the drawn copy (the glyph grids' character set) is made here.
void SetDonorScrollText(const std::string& text);
std::shared_ptr<const std::string> GetDonorScrollDrawnText();
void SetDonorScrollSettings(const DONOR_SCROLL_SETTINGS& settings);
DONOR_SCROLL_SETTINGS GetDonorScrollSettings();
// The scroll position (layer units above the start), advanced by each draw while playing.
float GetDonorScrollPosition();
void ResetDonorScrollPosition();

void DrawDonorScrollTextOnLayer(ONEGLMOVIE* layer);

}  // namespace orv
