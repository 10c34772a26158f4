// Devices' drawing of cue-list cells: the field each helper erases and where its text starts.
#include "devices/framework/cell_drawing.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// Draws into a 700 by 60 port painted white, with one cell at columns 300 to 690 and rows 10 to
// 30, and checks the result pixel by pixel.
class CellDrawing : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        port = std::make_unique<platform::Port>(700, 60);
        platform::SetCurrentPort(port.get());
        Rect all{0, 0, 60, 700};
        EraseCRect(&all, 0, 0xFFFFFFFF);
        item.cell = Rect{10, 300, 30, 690};  // top, left, bottom, right
        item.lineHeight = 20;
    }
    void TearDown() override {
        // The port is deselected before it is freed, so the toolbox isn't left with a pointer to a
        // dead port.
        platform::SetCurrentPort(nullptr);
        port.reset();
        ToolkitTest::TearDown();
    }
    // The columns painted with the field colour on the row just above the cell's bottom.
    std::pair<int, int> Painted(uint32_t rgb) {
        // Returns a half-open range, so a field from 420 to 539 gives {420, 540}; a colour not
        // found gives {-1, 0}. Only the outermost matches count, so gaps made by text don't
        // matter.
        int first = -1, last = -1;
        for (int h = 0; h < 700; ++h)
            if (port->PixelAt(h, item.cell.bottom - 2) == rgb) {
                if (first < 0) first = h;
                last = h;
            }
        return {first, last + 1};
    }
    // Searches column by column over rows 12 to 28, so the result is the leftmost pixel that
    // differs from the background, or -1 when nothing is drawn.
    int FirstInk(int from, int to, uint32_t background) {
        for (int h = from; h < to; ++h)
            for (int v = item.cell.bottom - 18; v < item.cell.bottom - 1; ++v)
                if (port->PixelAt(h, v) != background) return h;
        return -1;
    }
    std::unique_ptr<platform::Port> port;
    DRAWGRIDITEM item;
};

TEST_F(CellDrawing, TheCommandFieldSitsAtItsOffsetInTheCell) {
    GenericCommandStringDraw(&item, 3, 0xFF000000, 0xFFC8C8C8, 120, 120, "Play");
    // The field starts at the cell's left edge plus the offset, 300 + 120 = 420, and is 120 wide.
    EXPECT_EQ(Painted(0xC8C8C8), std::make_pair(420, 540));
    const int ink = FirstInk(420, 540, 0xC8C8C8);
    EXPECT_GE(ink, 424) << "the text starts 4 pixels into the field";
    EXPECT_LT(ink, 432);
    EXPECT_EQ(port->PixelAt(420, item.cell.bottom - 19), 0xFFFFFFu) << "the field is the cell's bottom 17 rows";
    EXPECT_EQ(port->PixelAt(420, item.cell.bottom - 18), 0xC8C8C8u);
}

TEST_F(CellDrawing, TheDeviceFieldIsTheWholeCellAndIconZeroPlacesTextAsWithout) {
    GenericDeviceStringDraw(&item, 3, 0xFF000000, 0xFFC8C8C8, "Movie");
    EXPECT_EQ(Painted(0xC8C8C8), std::make_pair(300, 690));
    const int plain = FirstInk(300, 690, 0xC8C8C8);
    Rect all{0, 0, 60, 700};
    // Wipes the first drawing, so the second search can't find its ink.
    EraseCRect(&all, 0, 0xFFFFFFFF);
    GenericDeviceStringDrawWithIcon(&item, 3, 0xFF000000, 0xFFC8C8C8, 0, "Movie");
    EXPECT_EQ(FirstInk(300, 690, 0xC8C8C8), plain);
    // Also rules out the case where neither call drew any text and both searches returned -1.
    EXPECT_GE(plain, 308);
}

// Flags bit 0 keeps the corner mark off and bit 1 the current font; with both clear the field
// gets the mark at its bottom right and the row font is selected.
TEST_F(CellDrawing, FlagsKeepTheMarkAndTheFont) {
    constexpr uint32_t kMark = 0x505050;
    // Looks only at the last 7 columns of the field that ends at 540. The callers draw an empty
    // text, so no letter can be taken for the mark.
    auto markShown = [&] {
        for (int h = 533; h < 540; ++h)
            for (int v = item.cell.bottom - 7; v < item.cell.bottom - 1; ++v)
                if ((port->PixelAt(h, v) & 0xFFFFFF) == kMark) return true;
        return false;
    };
    item.drawFlag = 1;
    SetDFont(16);
    GenericCommandStringDraw(&item, 3, 0xFF000000, 0xFFC8C8C8, 120, 120, "");
    EXPECT_FALSE(markShown());
    EXPECT_EQ(GetLastDFont(), 16) << "flags 3 keep the font";
    GenericCommandStringDraw(&item, 0, 0xFF000000, 0xFFC8C8C8, 120, 120, "");
    EXPECT_TRUE(markShown()) << "the corner mark of an editable field";
    EXPECT_EQ(GetLastDFont(), 31);
    item.drawFlag = 0;
    GenericCommandStringDraw(&item, 0, 0xFF000000, 0xFFC8C8C8, 120, 120, "");
    EXPECT_FALSE(markShown()) << "no mark when the row is drawn without it";
}

}  // namespace
