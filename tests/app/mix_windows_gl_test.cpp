// The mix windows in the program's wiring, drawn on output 0 in an offscreen GL buffer and read
// back: locked, a window shows only its mix; unlocked, its controls and, with pixel mapping reading
// from the mix, the pixel-mix area, which pixel mapping reads where the window drew it. The area's
// drags keep to their ranges; windows past the 32 mixes draw only
// their frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/mix_lock.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/mix_options.h"
#include "hud/pages/mix_windows.h"
#include "outputs/mix_screens.h"
#include "outputs/stages.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/pixelmap_seams.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr int kW = 1024, kH = 768;

TEST(MixWindows, AreaDragsKeepToTheirRanges) {
    struct Drag {
        int16_t sx, sy;
        int32_t dx, dy;
        int16_t x, y;
    };
    // Screen y grows downwards, offsets upwards.
    for (const Drag d : {Drag{0, 0, 30, 20, 30, -20}, Drag{400, -400, 900, 900, 500, -500}, Drag{-490, 490, -50, -50, -500, 500}}) {
        int16_t x = 0, y = 0;
        PixMixDragOffsets(d.sx, d.sy, d.dx, d.dy, &x, &y);
        EXPECT_EQ(x, d.x) << d.dx;
        EXPECT_EQ(y, d.y) << d.dy;
    }
    int16_t w = 0, h = 0;
    PixMixResizeSize(40, 40, -100, -100, 1920, 1080, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    PixMixResizeSize(40, 40, 5000, 5000, 1920, 1080, &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);

    EXPECT_STREQ(GetMixBGColourString(8), "Yellow");
    EXPECT_STREQ(GetMixBGColourString(9), "");
    EXPECT_STREQ(GetMixBGColourString(-1), "");
}

class MixWindowsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        ResetMultiHUD();
        ResetHUDPages();
        ResetMixWindows();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kW, kH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDFirstMix, true);
        // Pixel mapping on, reading pixel mix 1 from mix 1.
        SetUpDarerIzuza();
        TheDarerIzuza.outputOn.store(1);
        TheDarerIzuza.mixes[0].enable.store(1);
        SetOffsetsFromImageCentre(0, 20, -10, 60, 40);
    }
    void TearDown() override {
        SetMixLocked(0, 1);
        SetMixPositionLock(0, true);
        ResetMixWindows();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        ResetMultiHUD();
        ResetHUDPages();
        ResetDarerIzuzaForTest();
        ctx.reset();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    CGRect Draw(int32_t id = kHudIDFirstMix) {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(id))->out[0].drawn;
    }
    uint32_t At(float x, float y) {
        auto p = ctx->ReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1);
        return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
    static int32_t BoxID(int32_t window, float x, float y) {
        Point p;
        p.h = static_cast<short>(x);
        p.v = static_cast<short>(y);
        int32_t id = 0, a = 0, b = 0;
        CGRect r;
        return SearchCurrentClickBoxes(0, static_cast<uint32_t>(window), p, &id, &a, &b, &r) ? id : 0;
    }
    orvtest::TempDir dir_;
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(MixWindowsGl, LockedShowsOnlyTheMixUnlockedItsControlsAndTheArea) {
    SetMixLocked(0, 1);
    CGRect w = Draw();
    ASSERT_EQ(w.width, 320);
    ASSERT_EQ(w.height, 240);
    const float W = w.width, H = w.height;
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{55, H - 12}, {W - 15, H - 12}, {W - 12, 4}, {W / 2, H / 2}})
        EXPECT_EQ(BoxID(kHudIDFirstMix, x, y), 0) << x << "," << y;
    // The area's toggle and drags do nothing while locked.
    HUDClickMixes(nullptr, 0, nullptr, kClickPixelMixArea, 0, 0, nullptr);
    EXPECT_FALSE(GetShowPixelmixArea());

    // Unlocked, with the mix positions free: the window controls and the area's handles.
    SetMixLocked(0, 0);
    SetMixPositionLock(0, false);
    HUDClickMixes(nullptr, 0, nullptr, kClickPixelMixArea, 0, 0, nullptr);
    ASSERT_TRUE(GetShowPixelmixArea());
    w = Draw();
    EXPECT_EQ(BoxID(kHudIDFirstMix, 55, H - 12), kClickMixOptions);
    EXPECT_EQ(BoxID(kHudIDFirstMix, W - 15, H - 12), kClickMixLock);
    EXPECT_EQ(BoxID(kHudIDFirstMix, W - 12, 4), kClickMixWindowResize);
    // The area: 60 x 40 about the window's centre moved by (20, -10), its resize handle in its
    // bottom right corner; pixel mapping reads about the same point.
    const float cx = W / 2 + 20, cy = H / 2 - 10;
    EXPECT_EQ(BoxID(kHudIDFirstMix, cx - 20, cy), kClickPixelMixDrag);
    EXPECT_EQ(BoxID(kHudIDFirstMix, cx + 25, cy - 15), kClickPixelMixResize);
    int32_t px = 0, py = 0;
    PixelMapServices().GetPixelMixCompositedCentre(0, &px, &py);
    EXPECT_EQ(px, static_cast<int32_t>(w.x + W / 2));
    EXPECT_EQ(py, static_cast<int32_t>(w.y + H / 2));
    const uint32_t inside = At(w.x + cx - 20, w.y + cy + 5), outside = At(w.x + cx - 40, w.y + cy + 5);
    EXPECT_GT(inside & 0xFF, (outside & 0xFF) + 8) << std::hex << inside << " " << outside
                                                    << ": pixel mix 1's blue fill where pixel mapping reads";

    // Locking from the lock icon hides the area again.
    ASSERT_TRUE(MultiHUDClickAt(0, w.x + W - 15, w.y + H - 12, 0));
    EXPECT_NE(GetMixLocked(), 0);
    EXPECT_FALSE(GetShowPixelmixArea());
}

// On a full-screen output of the main screen the program's menu bar lies over the output's top
// rows and takes the clicks there: a mix window placed under it (0, 0 is every mix window's first
// place) moves just below it, title bar and controls included, and keeps that place. On another
// display, and below the bar, a place stays as it is.
TEST_F(MixWindowsGl, AMixWindowUnderTheMenuBarMovesJustBelowIt) {
    SetMixLocked(0, 0);
    SetMixPositionLock(0, false);
    ONEORV3STAGE* stage = GetOrvaneIIIStage(0);
    const uint32_t display = stage->displayID.load();
    const float screenHeight = stage->displayBounds[3];
    struct Case {
        uint32_t display;    // 1: the main screen
        float screenHeight;  // the output drawn at kH rows, scaled onto the screen
        int16_t y;
        int16_t placed;
    };
    for (const Case c : {Case{1, kH, 0, 22}, Case{1, kH, 21, 22}, Case{1, kH, 22, 22}, Case{1, kH, 300, 300},
                         Case{1, kH * 2, 0, 11}, Case{2, kH, 0, 0}}) {
        stage->displayID = c.display;
        stage->displayBounds[3] = c.screenHeight;
        const CGRect at{40, static_cast<float>(c.y), 0, 0};
        SetHUDPresetPosition(0, kHudIDFirstMix, 0x3, &at);
        const CGRect w = Draw();
        CGRect place;
        GetHUDPosition(0, kHudIDFirstMix, &place);
        EXPECT_EQ(place.y, c.placed) << c.display << " " << c.y;
        EXPECT_EQ(place.x, 40) << c.display << " " << c.y;
        EXPECT_EQ(kH - (w.y + w.height), c.placed) << "the window's top row, " << c.display << " " << c.y;
        // The lock icon in the title bar is where a click reaches it.
        EXPECT_EQ(BoxID(kHudIDFirstMix, w.width - 15, w.height - 12), kClickMixLock);
    }
    stage->displayID = display;
    stage->displayBounds[3] = screenHeight;
}

TEST_F(MixWindowsGl, WindowsPastTheMixesDrawTheirFrameOnlyAndASizeLayoutKeepsThePlace) {
    SetMixLocked(0, 0);
    EnableDisableMultiHUDScreen(kHudIDFirstMix + 32, true);
    RebuildMultiHUDWindowList();
    SetMultiHUDScreenOn(0, kHudIDFirstMix + 32, true);
    const CGRect w = Draw(kHudIDFirstMix + 32);
    EXPECT_EQ(BoxID(kHudIDFirstMix + 32, 55, w.height - 12), 0);
    EXPECT_EQ(BoxID(kHudIDFirstMix + 32, w.width / 2, w.height / 2), 0);

    CGRect before;
    GetHUDPosition(0, kHudIDFirstMix, &before);
    const std::vector<MIX_LOCK_ITEM> items = MixLockMenuItems();
    int32_t item = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == "size mix to 640 x 480") item = static_cast<int32_t>(i);
    ASSERT_GE(item, 0);
    DoMixLockMenuChoice(0, kHudIDFirstMix, item);
    CGRect after;
    GetHUDPosition(0, kHudIDFirstMix, &after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, 640);
    EXPECT_EQ(after.height, 480);
}

TEST_F(MixWindowsGl, ModelMixesDrawTheirModelScreenAndExactMapMixesTheirOptionRows) {
    SetMixLocked(0, 0);
    // Mix 2 of the model type: its window draws the model screen with its label in the middle.
    GetKelmarScreen(1)->drawMixCompositedLayersMode = kMixTypeModel;
    SetMultiHUDScreenOn(0, kHudIDFirstMix + 1, true);
    CGRect w = Draw(kHudIDFirstMix + 1);
    EXPECT_EQ(BoxID(kHudIDFirstMix + 1, w.width / 2, w.height / 2), kClickModelLabel);
    // Mix 3 of the exact-map type: the Mixes options window shows the type's rows in its third
    // section, below the sub-mix section and the layers.
    GetKelmarScreen(2)->drawMixCompositedLayersMode = kMixTypeExactMap;
    OpenMixEditOptions(0, 2);
    int32_t rows = 0;
    for (int32_t scroll = 0; scroll < 3000 && rows == 0; scroll += 100) {
        *MixOptionsScrollPosition(0) = scroll;
        Draw(kHudIDMixes);
        w = Draw(kHudIDMixes);
        ASSERT_GT(w.width, 300);
        for (float y = 0; y < w.height; y += 2) {
            const int32_t id = BoxID(kHudIDMixes, 2 + 10 + 80 + 20, y);
            rows += id == 21760 || id == 21764 ? 1 : 0;
        }
    }
    EXPECT_GT(rows, 4) << "the config and show pull-downs";
    // For mix 1, which pixel mapping reads, the pixel-mix section near the end has the "Pixel Mix
    // Area" switch.
    OpenMixEditOptions(0, 0);
    *MixOptionsScrollPosition(0) = 100000;
    Draw(kHudIDMixes);
    w = Draw(kHudIDMixes);
    bool area = false;
    for (float y = 0; y < w.height && !area; y += 2) area = BoxID(kHudIDMixes, 2 + 60 + 20, y) == kClickPixelMixArea;
    EXPECT_TRUE(area);
    *MixOptionsScrollPosition(0) = 0;
}

TEST_F(MixWindowsGl, BadClickValuesChangeNothing) {
    SetMixLocked(0, 0);
    // Mixes and edges out of range: nothing happens, nothing is read outside the tables.
    for (long mix : {-1L, 32L, 100000L}) {
        HUDClickMixes(nullptr, 0, nullptr, kClickMixOffsetX, mix, 0, nullptr);
        HUDClickMixes(nullptr, 0, nullptr, kClickMixEdgeSize, mix, 2, nullptr);
        HUDClickMixes(nullptr, 0, nullptr, kClickPixelMixDrag, mix, 0, nullptr);
    }
    HUDClickMixes(nullptr, 0, nullptr, kClickMixEdgeSize, 0, 9, nullptr);
    HUDClickMixes(nullptr, 9, nullptr, kClickMixLock, 0, 0, nullptr);
    EXPECT_EQ(GetMixLocked(), 0);
    SUCCEED();
}

}  // namespace
