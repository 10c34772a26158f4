// The thumbnail kinds and the grid sizes by item count.
#include <gtest/gtest.h>

#include <string>

#include "engine/media_server_device.h"
#include "hud/pages/layer_preview.h"

namespace {

using namespace orv;

// Each change of grid is tested from both sides: 12 items still fit 4 by 3 and 13 need 4 by 4, 32
// stay in 6 by 6 and 33 go to 8 by 6. Zero and negative counts give no cells, and at 49 the grid
// drops to 4 by 4, fewer cells than items.
TEST(ThumbnailGrid, ColumnsByRowsForEachItemCount) {
    struct Case {
        int32_t items, columns, rows;
    };
    const Case cases[] = {
        {-1, 0, 0}, {0, 0, 0}, {1, 1, 1},  {2, 2, 1},  {3, 2, 2},  {4, 2, 2},  {5, 3, 2},  {6, 3, 2},
        {7, 3, 3},  {9, 3, 3}, {10, 4, 3}, {12, 4, 3}, {13, 4, 4}, {16, 4, 4}, {17, 5, 5}, {25, 5, 5},
        {26, 6, 6}, {32, 6, 6}, {33, 8, 6}, {48, 8, 6}, {49, 4, 4}, {1000, 4, 4},
    };
    for (const Case& c : cases) {
        const THUMBNAIL_GRID g = GetNLayerPreviewGrid(c.items);
        EXPECT_EQ(g.columns, c.columns) << c.items << " items";
        EXPECT_EQ(g.rows, c.rows) << c.items << " items";
    }
}

TEST(ThumbnailGrid, KindsByCode) {
    SetMaxOrvLayers(2, 7);
    struct Case {
        int32_t code;
        ThumbnailItems items;
        bool withFX, overHUD;
        int32_t count;
        std::string label;
    };
    // Codes 0, 29 and 51 have no kind of their own and must get the same answers as 31. The Layers
    // kinds count 7 because of the call above.
    const Case cases[] = {
        {30, ThumbnailItems::Layers, true, false, 7, "Layer"},
        {31, ThumbnailItems::Layers, false, false, 7, "Layer No FX"},
        // As many video inputs as may run at once (20 unless the machine setting says fewer).
        {40, ThumbnailItems::VideoInputs, false, true, 20, "Video Input"},
        {50, ThumbnailItems::Mixes, false, true, 32, "Mix"},
        {0, ThumbnailItems::Layers, false, false, 7, "Layer No FX"},
        {29, ThumbnailItems::Layers, false, false, 7, "Layer No FX"},
        {51, ThumbnailItems::Layers, false, false, 7, "Layer No FX"},
    };
    for (const Case& c : cases) {
        const THUMBNAIL_KIND& k = GetThumbnailKind(c.code);
        EXPECT_EQ(k.items, c.items) << c.code;
        EXPECT_EQ(k.withFX, c.withFX) << c.code;
        EXPECT_EQ(k.overHUD, c.overHUD) << c.code;
        EXPECT_EQ(k.count(), c.count) << c.code;
        EXPECT_EQ(k.label, c.label) << c.code;
    }
    // The layer count is the engine's, at most 32.
    SetMaxOrvLayers(2, 49);
    // The count is worked out when asked, so code 31, which gave 7 above, now gives 32.
    EXPECT_EQ(GetThumbnailKind(31).count(), 32);
    // The layer count is shared by the whole process and no fixture resets it here, so this value
    // stays for the tests that follow.
    SetMaxOrvLayers(2, 32);
}

}  // namespace
