// The pixel-mapping HUD page (HUD window kind 13, "pixel Mixes"): what the page shows for the
// current state, laid out for a window of a given size, in the HUD's coordinates (y upward). The
// HUD kit's drawing turns this into buttons, tiles and the zoomable preview; every element carries
// the click id and value that HUDClickPixelLine takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixelmap/pixel_mapping.h"

namespace orv {

constexpr int16_t kPixelMixesHudWindowId = 13;
constexpr int32_t kMaxPixelUnitClickBoxes = 15000 - 2000;

struct PixelHudRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// A button or label of the left column and the top bar.
struct PixelHudElement {
    int32_t clickId = 0;  // 0: a label
    int32_t value = 0;
    std::string text;
    bool on = false;      // bright text on a coloured ground
};

// One tile of the fixture list.
struct PixelHudTile {
    int32_t slot = 0;
    uint32_t ground = 0;  // 0xff7f4ccc current, 0xffffffcc with a kind, 0x7f7f99b2 empty
    std::vector<PixelHudElement> texts;
};

struct PixelHudPage {
    PixelHudRect background, preview, list, divider;
    int32_t pixelSize = 2;
    int32_t visibleColumns = 0, visibleRows = 0;
    std::vector<PixelHudElement> buttons;
    std::vector<PixelHudTile> tiles;
    std::vector<PixelHudRect> mixAreas;  // enabled mixes, in canvas pixels (click box 520)
    int32_t unitClickBoxes = 0;          // one-pixel click boxes 4102 of the unit pixels
    bool currentUnitShown = false;       // the blinking current unit in its visible phase
};

// The page for a window of w x h in frame `frame` (the blink phases). Stores the layout and the
// click-box count in TheDarerIzuza, as the drawing does.
PixelHudPage BuildPixelLinePage(int32_t width, int32_t height, uint32_t frame);

// The draw function of the HUD window table's row (its click function is HUDClickPixelLine).
void HUDPixelLine(ONEGLOUTPUT* output);

}  // namespace orv
