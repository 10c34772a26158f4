// Each output's HUD: whether it is shown, its current page out of the 13 HUD pages, and a
// sub-page per page and output (the preview pages page through libraries and FX with it). The main
// thread switches; the render task reads while drawing (every field is an atomic word).
#pragma once

#include <cstdint>

namespace orv {

constexpr int16_t kHudPageCount = 13;
constexpr int16_t kHudOutputs = 4;

// One page row: its HUD_SCREEN_IDS id, title and the window it opens in.
struct HUD_PAGE_ROW {
    int32_t id;
    const char* title;
    int32_t kind;
    int16_t width, height;
};
// Row 0 to 12; null outside.
const HUD_PAGE_ROW* GetHUDPageRow(int16_t row);
bool GetHUDPageDisabled(int16_t row);

void SetHUDOnOff(int16_t output, uint8_t on);
// The on flag; the page index into `page` when it is not null. Outputs outside 0 to 3: off.
uint8_t GetOrvaneHUDScreen(int16_t output, int16_t* page);
// Steps to the next enabled page (+1) or back (-1), wrapping 12 <-> 0; nothing while the HUD is off.
void ScrollHUDPage(int16_t output, int16_t step);
// Adds the step to the current page's sub-page, past 255 to 0 and below 0 to 255; nothing while off.
void ScrollHUDSubPage(int16_t output, int16_t step);
int16_t GetHUDSubPage(int16_t output);
// Clears (enable) or sets the disabled bit of the row with this id; 1 also when no row has it.
int32_t EnableDisableHUDScreen(int32_t id, bool enable);
// Makes the row with this id the output's page with the sub-page, switching the HUD on when asked.
int32_t SetHUDScreenAndSubPage(int16_t output, int32_t id, int16_t subPage, bool switchOn);
// Everything back to its start: HUD off, page 0, sub-pages 0, row 5 disabled (tests).
void ResetHUDPages();

}  // namespace orv
