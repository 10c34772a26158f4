// The frame-store panel: the store's size, a scrollable grid of its frames (7 per row, 7 rows
// visible) with each frame's number, the layer that recorded it (on red when that was within the
// last two output frames) and the layers showing it now (on green). A viewer: it changes nothing.
//
// The panel is built here as its rows, texts, colours and rectangles (HUD coordinates, origin at
// the lower left, y up); the inputs HUD's Framestore tab draws them with the HUD kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct FS_PANEL_LABEL {
    std::string text;
    uint32_t textColour = 0, fillColour = 0;
    float x = 0, y = 0, width = 0, height = 0;
};

struct FS_PANEL_CELL {
    int32_t frame = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t texture = 0;
    int16_t imageWidth = 0, imageHeight = 0;
    std::vector<FS_PANEL_LABEL> labels;  // the number, the recorder, the players
};

struct FS_PANEL {
    std::string header;    // "%d x %d %d frames %dMB", empty when disabled
    std::string disabled;  // "Framestore Disabled" when disabled
    float gridX = 0, gridY = 0, gridWidth = 0, gridHeight = 0;
    int32_t rows = 0;
    int32_t scroll = 0;
    std::vector<FS_PANEL_CELL> cells;
};

constexpr int32_t kFrameStoreScrollerClick = 29711;

FS_PANEL BuildFrameStorePanel(int32_t width, int32_t height);
// The scroller's clicks (id 29711, value 1 the new first row); other ids are ignored.
int32_t HUDClickEditFrameBufferControlFX(int32_t clickId, int32_t value1, int32_t value2);
// The first visible row, for the HUD kit's scroller (which moves it on the main thread).
int32_t* FrameStoreScrollerValue();
void ResetFrameStorePanelForTest();

}  // namespace orv
