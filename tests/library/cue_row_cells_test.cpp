// The layer-cue and preset-cue devices' cells in a cue row: while a grid draws the row they paint
// their fields and answer no text; outside drawing they answer their texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/wiring.h"
#include "engine/engine.h"
#include "engine/seams.h"
#include "library/layer_cues.h"
#include "library/preset_devices.h"
#include "library/presets.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;

// Gives the test an 800 by 40 pixel port to paint into and one cell, 490 pixels wide, standing at
// 300 across and 10 down.
class CueRowCells : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        WireProgram(WiringOptions{false});
        ResetPresetStore();
        // Ten pixels wider than the cell's right edge, so the pixel just past a field that fills
        // the cell (300 + 490 = 790) can still be read.
        port = std::make_unique<platform::Port>(800, 40);
        platform::SetCurrentPort(port.get());
        Rect all{0, 0, 40, 800};
        EraseCRect(&all, 0, 0xFFFFFFFF);
        item.cell = Rect{10, 300, 30, 790};  // top, left, bottom, right
        item.lineHeight = 20;
    }
    void TearDown() override {
        // The draw item and the port are held by plain pointer, so both are let go before the
        // objects behind them are destroyed.
        SetCurrentDrawItem(nullptr);
        platform::SetCurrentPort(nullptr);
        port.reset();
        ToolkitTest::TearDown();
    }
    // `h` counts from the port's left edge, not the cell's. The sampled row is 30 - 17 = 13, three
    // pixels below the cell's top, and the mask drops the top byte so only the colour is compared.
    uint32_t At(int h) const { return port->PixelAt(h, item.cell.bottom - 17) & 0xFFFFFF; }
    std::unique_ptr<platform::Port> port;
    DRAWGRIDITEM item;
};

TEST_F(CueRowCells, DevicesPaintTheirFieldsWhileDrawnAndAnswerTextsOtherwise) {
    struct Field {
        // `right` is the first pixel past the field: {120, 200} covers 420 to 499 in the port, and
        // 500 must have another colour.
        int left, right;  // pixels from the cell's left edge
        uint32_t rgb;
    };
    struct Case {
        const char* what;
        char* (*cell)(THE_SEQ_CUE*, char*);
        int16_t device, unit, data1;
        std::vector<Field> fields;
        // Null means the text is checked only for its start, " 5 - ", which is Data1 = 4 counted
        // from one.
        const char* text;  // outside drawing
    };
    const Case cases[] = {
        {"layer cue command", OrvaneIIICueListCommandString, 60, 1, 7,
         {{0, 120, 0xBEC396}, {120, 200, 0xC8C8AA}}, "Cue 7"},
        {"preset cue command", OrvaneIIIPresetCommandString, 68, 0, 4,
         {{0, 180, 0xBEC396}, {185, 235, 0x96C878}}, nullptr},
        {"preset cue device", OrvIIIPresetDeviceString, 68, 3, 4, {{20, 490, 0xC8C8C8}}, "Orvane Preset ID 3"},
    };
    for (const Case& c : cases) {
        Rect all{0, 0, 40, 800};
        // Wipes the port, so pixels left by the previous case cannot satisfy this one.
        EraseCRect(&all, 0, 0xFFFFFFFF);
        THE_SEQ_CUE cue{};
        cue.DeviceType = c.device;
        cue.DeviceID = c.unit;
        cue.Command = 1;
        cue.Data1 = c.data1;
        // Filled beforehand, so a cell that hands back the buffer without emptying it fails the
        // no-text check.
        char text[512] = "untouched";
        SetCurrentDrawItem(&item);
        char* answer = c.cell(&cue, text);
        SetCurrentDrawItem(nullptr);
        EXPECT_TRUE(answer == nullptr || answer[0] == '\0') << c.what << ": drawn cells give no text";
        for (const Field& f : c.fields) {
            EXPECT_EQ(At(item.cell.left + f.left), f.rgb) << c.what << " field starts at " << f.left;
            EXPECT_EQ(At(item.cell.left + f.right - 1), f.rgb) << c.what << " field ends at " << f.right;
            EXPECT_NE(At(item.cell.left + f.right), f.rgb) << c.what << " field ends at " << f.right;
        }
        answer = c.cell(&cue, text);
        ASSERT_NE(answer, nullptr) << c.what;
        if (c.text != nullptr) EXPECT_STREQ(answer, c.text) << c.what;
        else EXPECT_EQ(std::string(answer).rfind(" 5 - ", 0), 0u) << c.what << ": " << answer;
    }
}

}  // namespace
