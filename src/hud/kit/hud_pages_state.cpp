/*
 * Keeps, for each output, whether its HUD is on, which page it shows and a sub-page for every
 * page, all in atomics so that one thread can switch while another reads. The current page is
 * stored as a row of the fixed table: callers select a page by its id, which is looked up to a
 * row, or step from row to row past those whose disabled bit is set. The setters ignore an output
 * that is out of range.
 */
#include "hud/kit/hud_pages_state.h"

#include <array>
#include <atomic>

namespace orv {
namespace {

constexpr std::array<HUD_PAGE_ROW, kHudPageCount> theHUDScreens = {{
    {10, "Software", 1, 240, 150},
    {11, "Output", 1, 320, 320},
    {17, "DMX Input Devices", 5, 500, 160},
    {18, "OIB Input", 1, 600, 320},
    {128, "Presets", 6, 800, 400},
    {19, "ArtNet Inputs", 1, 600, 500},
    {12, "Performance", 1, 350, 420},
    {23, "Playbacks", 1, 700, 250},
    {14, "Colour FX", 1, 600, 600},
    {16, "Geometry FX", 1, 600, 600},
    {15, "File Libraries", 1, 600, 600},
    {20, "This Machine", 1, 720, 720},
    {21, "Remote Machines", 1, 720, 720},
}};
constexpr int16_t kArtNetInputsRow = 5;

struct PAGE_STATE {
    std::atomic<uint32_t> flags{0};  // bit 0: disabled
    std::array<std::atomic<int16_t>, kHudOutputs> subPage{};
};
struct STAGE_HUD_SCREEN {
    std::atomic<int16_t> page{0};
    std::atomic<uint8_t> on{0};
};

std::array<PAGE_STATE, kHudPageCount> gPages;
std::array<STAGE_HUD_SCREEN, kHudOutputs> theStageHUDScreen;

// Sets the disabled bit of row 5 before main; the zero initialisers alone would leave that page
// enabled.
struct INITIAL {
    INITIAL() { ResetHUDPages(); }
} gInitial;

bool ValidOutput(int16_t output) { return output >= 0 && output < kHudOutputs; }

int16_t RowOfID(int32_t id) {
    for (int16_t i = 0; i < kHudPageCount; ++i)
        if (theHUDScreens[static_cast<size_t>(i)].id == id) return i;
    return -1;
}

}  // namespace

const HUD_PAGE_ROW* GetHUDPageRow(int16_t row) {
    if (row < 0 || row >= kHudPageCount) return nullptr;
    return &theHUDScreens[static_cast<size_t>(row)];
}

bool GetHUDPageDisabled(int16_t row) {
    if (row < 0 || row >= kHudPageCount) return true;
    return gPages[static_cast<size_t>(row)].flags.load() & 1;
}

void SetHUDOnOff(int16_t output, uint8_t on) {
    if (ValidOutput(output)) theStageHUDScreen[static_cast<size_t>(output)].on = on ? 1 : 0;
}

uint8_t GetOrvaneHUDScreen(int16_t output, int16_t* page) {
    if (!ValidOutput(output)) return 0;
    const STAGE_HUD_SCREEN& s = theStageHUDScreen[static_cast<size_t>(output)];
    if (page) *page = s.page.load();
    return s.on.load();
}

void ScrollHUDPage(int16_t output, int16_t step) {
    if (!ValidOutput(output)) return;
    STAGE_HUD_SCREEN& s = theStageHUDScreen[static_cast<size_t>(output)];
    if (!s.on) return;
    int32_t page = s.page;
    // At most 13 tries, so the loop ends even with every page disabled, and the page then stays as
    // it was. From row 4 a step of +1 finds row 5 disabled at start and lands on row 6.
    for (int i = 0; i < kHudPageCount; ++i) {
        page += step;
        // The overshoot is dropped: from row 11 a step of 3 gives 14 and then row 0, not row 1.
        if (page < 0) page = kHudPageCount - 1;
        else if (page >= kHudPageCount) page = 0;
        if (!GetHUDPageDisabled(static_cast<int16_t>(page))) {
            s.page = static_cast<int16_t>(page);
            return;
        }
    }
}

void ScrollHUDSubPage(int16_t output, int16_t step) {
    if (!ValidOutput(output)) return;
    const STAGE_HUD_SCREEN& s = theStageHUDScreen[static_cast<size_t>(output)];
    if (!s.on) return;
    // The stored page needs no range check: stepping wraps it and SetHUDScreenAndSubPage stores
    // only a row it has found.
    std::atomic<int16_t>& sub = gPages[static_cast<size_t>(s.page.load())].subPage[static_cast<size_t>(output)];
    int32_t value = sub + step;
    if (value > 255) value = 0;
    else if (value < 0) value = 255;
    sub = static_cast<int16_t>(value);
}

int16_t GetHUDSubPage(int16_t output) {
    if (!ValidOutput(output)) return 0;
    const int16_t page = theStageHUDScreen[static_cast<size_t>(output)].page;
    return gPages[static_cast<size_t>(page)].subPage[static_cast<size_t>(output)];
}

// Disabling moves no output off the page, and SetHUDScreenAndSubPage can still select it.
int32_t EnableDisableHUDScreen(int32_t id, bool enable) {
    const int16_t row = RowOfID(id);
    if (row < 0) return 1;
    if (enable) gPages[static_cast<size_t>(row)].flags &= ~1u;
    else gPages[static_cast<size_t>(row)].flags |= 1u;
    return 1;
}

int32_t SetHUDScreenAndSubPage(int16_t output, int32_t id, int16_t subPage, bool switchOn) {
    const int16_t row = RowOfID(id);
    if (row < 0 || !ValidOutput(output)) return 1;
    // The sub-page goes in before the page, so a reader that sees the new page also finds its
    // sub-page.
    gPages[static_cast<size_t>(row)].subPage[static_cast<size_t>(output)] = subPage;
    theStageHUDScreen[static_cast<size_t>(output)].page = row;
    if (switchOn) theStageHUDScreen[static_cast<size_t>(output)].on = 1;
    return 1;
}

void ResetHUDPages() {
    for (size_t i = 0; i < gPages.size(); ++i) {
        gPages[i].flags = i == kArtNetInputsRow ? 1u : 0u;
        for (auto& sub : gPages[i].subPage) sub = 0;
    }
    for (auto& s : theStageHUDScreen) s.page = 0, s.on = 0;
}

}  // namespace orv
