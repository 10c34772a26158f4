/*
 * Turns the frame store's state into a plain description of one panel: header, scroll range and up
 * to 49 cells with their labels. BuildFrameStorePanel reads the store afresh on each call and
 * draws nothing itself. The first visible row is the state shared between calls: a click stores it
 * unbounded above, and the next build clamps it to the rows that exist and writes it back.
 */
#include "liveinput/framestore_panel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/engine.h"
#include "engine/render.h"
#include "liveinput/framestore.h"

namespace orv {

namespace {

// Written by the scroller on the main thread, read by the drawing on the render task.
int32_t scollerPosition = 0;

// Pads to three characters so the numbers line up, 7 becoming two spaces and a 7; values outside 0
// to 999 are clamped to keep that width.
std::string RightAligned3(int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", std::clamp(n, 0, 999));
    return text;
}

}  // namespace

FS_PANEL BuildFrameStorePanel(int32_t W, int32_t H) {
    FS_PANEL p;
    int32_t w = 0, h = 0, frames = 0;
    const bool exists = GetFrameStoreInfo(&w, &h, &frames);
    const bool enabled = FrameStoreMode(1, 0) != 0;
    const uint32_t count = GetInputRecordFrameCount();
    if (enabled) {
        char text[96];
        const uint32_t mb = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * static_cast<uint32_t>(frames) * 4u / 1000000u;
        std::snprintf(text, sizeof text, "%d x %d %d frames %uMB", w, h, frames, mb);
        p.header = text;
    } else {
        p.disabled = "Framestore Disabled";
    }
    p.gridX = 2;
    p.gridY = 2;
    p.gridWidth = static_cast<float>(W - 16);
    p.gridHeight = static_cast<float>(H - 62);
    // One row beyond the full ones, to hold a remainder: 400 frames give 400 / 7 + 1 = 58 rows, so
    // the scroll stops at 51 and the top row starts at frame 357.
    p.rows = static_cast<int32_t>((exists ? count : 0) / 7 + 1);
    std::atomic_ref<int32_t> position(scollerPosition);
    int32_t scroll = position.load();
    if (scroll != 0) scroll = std::clamp(scroll, 0, std::max(0, p.rows - 7));
    position.store(scroll);
    p.scroll = scroll;
    if (!enabled) return p;
    const float cw = p.gridWidth / 7, ch = p.gridHeight / 7;
    const uint32_t now = GetOrvaneOutputFrameCount();
    // Capped at 32 because shownAt has 32 slots and is indexed by layer below.
    const int32_t layers = std::min<int32_t>(GetNumOrv3Layers(), 32);
    for (int32_t m = 0; m < 49; ++m) {
        const int32_t f = m + 7 * scroll;
        if (f < 0 || static_cast<uint32_t>(f) >= count) continue;
        const FRAMESTORE_ENTRY* e = GetVideoInputRecordFrame(static_cast<uint32_t>(f));
        if (!e) continue;
        FS_PANEL_CELL c;
        c.frame = f;
        c.x = static_cast<int32_t>(p.gridX + (m % 7) * cw);
        // y grows upwards, so the row is flipped: m = 0 lands at 6 * ch, the top row, and m = 48
        // at the bottom.
        c.y = static_cast<int32_t>(p.gridY + (6 - m / 7) * ch);
        c.width = static_cast<int32_t>(cw - 1);
        c.height = static_cast<int32_t>(ch - 1);
        c.texture = e->texture;
        c.imageWidth = e->width;
        c.imageHeight = e->height;
        const float top = static_cast<float>(c.y + c.height);
        c.labels.push_back({RightAligned3(f), 0xFFFFFFFFu, 0x001933E5u, c.x + 2.0f, top - 10, 22, 10});
        if (e->recordedBy != 0) {
            // A frame recorded at output frame 100 stays highlighted up to and including 102.
            const bool now2 = now <= e->recordedAt + 2;
            c.labels.push_back({RightAligned3(e->recordedBy), now2 ? 0x191933FFu : 0xFF1919FFu, now2 ? 0xFF0000FFu : 0x001919B2u,
                                c.x + 2.0f, top - 22, 22, 10});
        }
        float x = c.x + 2.0f;
        for (int32_t k = 0; k < layers; ++k) {
            // With now at 100, a layer that showed the frame at 98 is listed and one at 97 is not;
            // 0 means it was never shown.
            if (!(e->shownAt[k] > now - 3) || e->shownAt[k] == 0) continue;
            c.labels.push_back({std::to_string(k + 1), 0x191933FFu, 0x19FF00FFu, x, top - 34, 15, 10});
            x += 15;
        }
        p.cells.push_back(std::move(c));
    }
    return p;
}

int32_t HUDClickEditFrameBufferControlFX(int32_t clickId, int32_t value1, int32_t) {
    // Only the lower bound is applied here, since the row count is worked out in the build.
    if (clickId == kFrameStoreScrollerClick) std::atomic_ref<int32_t>(scollerPosition).store(std::max(0, value1));
    return 0;
}

int32_t* FrameStoreScrollerValue() { return &scollerPosition; }

void ResetFrameStorePanelForTest() { std::atomic_ref<int32_t>(scollerPosition).store(0); }

}  // namespace orv
