// The layer panel's area: which element a click reaches, and the lists that choose a layer's
// library, file, play mode and sync ID.
#include "engine/layer_panel.h"

#include <gtest/gtest.h>

#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "support/engine_test_support.h"

using namespace orv;

namespace {

class LayerPanel : public ::testing::Test {
protected:
    void SetUp() override { orvtest::ResetEngineState(); }
    void TearDown() override { orvtest::ResetEngineState(); }
};

TEST_F(LayerPanel, AClickReachesTheFirstRowWithAParameterUnderIt) {
    struct Case {
        int16_t page, h, v;
        int16_t parameter;  // 0: none
    };
    const Case cases[] = {
        {1, 110, 30, 28},   // library
        {1, 240, 30, 29},   // file
        {1, 200, 78, 0},    // the position bar edits nothing
        {1, 200, 50, 0},    // the information strip edits nothing
        {8, 302, 31, 19},   // a corner handle inside the keystone box
        {8, 330, 60, 0},    // the keystone box itself
        {2, 150, 26, 14},   // x pos
        {4, 150, 26, 0},    // nothing of page 4 there
        {1, 330, 86, 39},   // sync ID
    };
    for (const Case& c : cases) {
        const int row = OrvGuiRowAt(c.page, c.h, c.v);
        EXPECT_EQ(row < 0 ? 0 : OrvGuiRows()[static_cast<size_t>(row)].parameter, c.parameter)
            << c.page << " " << c.h << "," << c.v;
    }
}

TEST_F(LayerPanel, FileListsOfTheLayerAndVideoInputLibraries) {
    SetOrvIIIParamFromController(0, 28, 254);
    LAYER_PANEL_LIST files = LayerPanelList(0, 29);
    ASSERT_EQ(files.items.size(), 256u);
    EXPECT_EQ(files.items[0], "0 - Use Layer 1");
    EXPECT_EQ(files.items[31], "31 - Use Layer 32");
    EXPECT_EQ(files.items[40], "40");
    EXPECT_EQ(files.items[60], "60 - Use Mix 1");
    EXPECT_EQ(files.items[91], "91 - Use Mix 32");
    SetOrvIIIParamFromController(0, 28, 255);
    files = LayerPanelList(0, 29);
    EXPECT_EQ(files.items[19], "19 - Video Input Source 20");
    EXPECT_EQ(files.items[20], "20 - ");
    EXPECT_EQ(files.values[20], 20) << "a chosen item stores its index";
}

TEST_F(LayerPanel, LibrarySyncAndPlayModeLists) {
    // Without a media library no library has files: only the current one and 254, 255 show.
    SetOrvIIIParamFromController(2, 28, 7);
    LAYER_PANEL_LIST libraries = LayerPanelList(2, 28);
    ASSERT_EQ(libraries.items.size(), 3u);
    EXPECT_EQ(libraries.items[0], " 7 ");
    EXPECT_EQ(libraries.items[1], "254 Use Layer / Mix");
    EXPECT_EQ(libraries.items[2], "255 Video Input");
    EXPECT_EQ(libraries.openAt, 1);
    EXPECT_EQ(libraries.values[2], 255);

    const LAYER_PANEL_LIST sync = LayerPanelList(2, 39);
    ASSERT_EQ(sync.items.size(), 41u);
    EXPECT_EQ(sync.items[0], "Sync Off");
    EXPECT_EQ(sync.items[40], "Sync ID40");
    EXPECT_EQ(sync.values[2], 2) << "the third item sets sync ID 2";

    const LAYER_PANEL_LIST modes = LayerPanelList(2, 16);
    ASSERT_FALSE(modes.items.empty());
    EXPECT_EQ(modes.items[0], "0 - InFrame");
    EXPECT_TRUE(LayerPanelList(2, 14).items.empty());
    EXPECT_EQ(WhichLayerList().items.size(), static_cast<size_t>(GetNumOrv3Layers()));
}

}  // namespace
